#pragma once

#include "core/common/TumbralTypes.h"
#include "ui/common/ufrmTumbralBase.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QAction;
class QMenu;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class QTabWidget;
class QTimer;
class TJobLinesModel;
class TJobInstancesModel;
class TJobPicture;
class TJobStatusImage;
class TTumbralJob;

// The job window: the job's details with its prices and totals, its key lines and lock lines with
// their stamped instances, and the job's exports. Modal; it owns its job.
class TfrmJob : public TfrmTumbralBase
{
    Q_OBJECT

public:
    enum TPage
    {
        pgDetails,
        pgKeys,
        pgLocks
    };

    explicit TfrmJob(QWidget* parent = nullptr);
    ~TfrmJob() override;

    // A new job with this title: stored at once; the web order is applied when the window is
    // first shown (it is the project's first job).
    void CreateNew(const std::string& title);
    // A stored job.
    void Load(int64_t jobId);

    TTumbralJob& Job() { return *m_job; }

    void TranslateForm() override;
    void ArrangeControls() override;
    void RefreshView() override;

    // Copies the job into the controls (the filling flag keeps change events quiet).
    void FillControls();
    // The details typed so far into the job, saved (what tmrChanged does when it fires).
    void SaveDetails();
    // Writes the pending quantity changes of both kinds.
    void WritePendingQuantities();
    // Fires tmrChanged if it runs and writes the pending quantities (before closing, printing or
    // reloading).
    void FlushChanges();
    // btnPrint: the job as stored, the print dialog, then the print window with its lines.
    void Print();
    void SetOpen(bool open);
    void AddKeys();
    void AddLocks();
    void ExportCsv();
    void ShowPage(TPage page);
    TPage ActivePage() const;

    // The quantity editor's text of a line row (the window keeps the pending change).
    void QuantityTextChanged(bool locks, int row, const QString& text);
    // Editing of a line grid ended: its pending change is written.
    void QuantityEditFinished(bool locks);
    // A stamping typed into an instance row; ending the edit applies it.
    void StampingEdited(bool locks, int row, const QString& text);
    // The hardware pick of a lock line (0: none).
    void LockHardwarePicked(int row, int64_t hardwareId);

    // --- components ---
    QWidget* _pnlControl = nullptr;
    QPushButton* btnPrint = nullptr;
    QFrame* _pnlLockJob = nullptr;
    TJobStatusImage* imgOpen = nullptr;
    TJobStatusImage* imgClosed = nullptr;
    QPushButton* btnAddKey = nullptr;
    QPushButton* btnAddLock = nullptr;
    QPushButton* btnExportSpreadsheet = nullptr;
    QPushButton* btnCSVExport = nullptr;
    QPushButton* btnMachineExports = nullptr;
    QMenu* _mnuMachineExports = nullptr;
    QAction* mnuSSIExport = nullptr;
    QPushButton* btnClose = nullptr;
    QTabWidget* _pc = nullptr;
    QWidget* tsJobDetails = nullptr;
    QWidget* tsJobKeys = nullptr;
    QWidget* tsJobLocks = nullptr;
    QLabel* lblJobTitle = nullptr;
    QLineEdit* edtJobTitle = nullptr;
    QLabel* lblAddress = nullptr;
    QPlainTextEdit* memAddress = nullptr;
    QLabel* lblNotes = nullptr;
    QPlainTextEdit* memNotes = nullptr;
    QLabel* lblContactName = nullptr;
    QLineEdit* edtContactName = nullptr;
    QLabel* lblContactEmail = nullptr;
    QLineEdit* edtContactEmail = nullptr;
    QLabel* lblContactNumber = nullptr;
    QLineEdit* edtContactNumber = nullptr;
    QLabel* lblTheirReference = nullptr;
    QLineEdit* edtTheirReference = nullptr;
    QLabel* lblOurReference = nullptr;
    QLineEdit* edtOurReference = nullptr;
    QGroupBox* gbPrices = nullptr;
    QLabel* lblKeyPrice = nullptr;
    QLineEdit* edtKeyPrice = nullptr;
    QLabel* lblLockPrice = nullptr;
    QLineEdit* edtLockPrice = nullptr;
    QLabel* lblLabourPrice = nullptr;
    QLineEdit* edtLabourPrice = nullptr;
    QLabel* lblCutMinutes = nullptr;
    QLineEdit* edtCutMinutes = nullptr;
    QLabel* lblPinMinutes = nullptr;
    QLineEdit* edtPinMinutes = nullptr;
    QLabel* lblFitMinutes = nullptr;
    QLineEdit* edtFitMinutes = nullptr;
    QCheckBox* cbxExcludeLabour = nullptr;
    QCheckBox* cbxExcludeFitting = nullptr;
    QGroupBox* gbTotals = nullptr;
    QLabel* lblTotalKeys = nullptr;
    QLabel* _lblTotalKeys = nullptr;
    QLabel* lblTotalLocks = nullptr;
    QLabel* _lblTotalLocks = nullptr;
    QLabel* lblTotalLabour = nullptr;
    QLabel* _lblTotalLabour = nullptr;
    QLabel* lblTotalPrice = nullptr;
    QLabel* _lblTotalPrice = nullptr;
    QTableWidget* grdHardware = nullptr;
    QWidget* _pnlKeyDetails = nullptr;
    TJobPicture* imgKey = nullptr;
    QTableView* grdKeys = nullptr;
    QTableView* grdKeyInstances = nullptr;
    QWidget* _pnlLockDetails = nullptr;
    TJobPicture* imgPins = nullptr;
    QLabel* _lblPartNumber = nullptr;
    QLabel* _lblPartDescription = nullptr;
    QTableView* grdLocks = nullptr;
    QTableView* grdLockInstances = nullptr;
    QTimer* tmrChanged = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void BuildDetailsPage();
    void BuildLinesPage(bool locks);
    void DetailsChanged();
    void PriceEdited(QLineEdit* edit);
    void FillPrices();
    void FillLineGrids();
    void FillHardwareTotals();
    void FillTotals();
    void FillStatusControls();
    void FillMachineExports();
    void ExportSSI();
    void PageChanged();
    void KeyRowSelected();
    void LockRowSelected();
    void ShowInstances(bool locks);
    void ReloadJob();
    void ApplyWebOrder();
    // The row's line id, or 0.
    int64_t LineIdAt(bool locks, int row) const;
    QImage DrawLine(bool locks, int row) const;

    struct TPending
    {
        int64_t LineId = 0; // 0: none
        int32_t Quantity = 0;
    };

    std::unique_ptr<TTumbralJob> m_job;
    TJobLinesModel* m_keyLines = nullptr;
    TJobLinesModel* m_lockLines = nullptr;
    TJobInstancesModel* m_keyInstances = nullptr;
    TJobInstancesModel* m_lockInstances = nullptr;
    TPending m_pendingKey, m_pendingLock;
    bool m_filling = false;
    bool m_activated = false;
    bool m_created = false; // made by this window: the web order may apply
    bool m_closing = false;
};
