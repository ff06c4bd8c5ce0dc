#pragma once

#include "core/common/TumbralTypes.h"
#include "ui/common/ufrmTumbralBase.h"

#include <QImage>

#include <cstdint>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class TReleaseRowsModel;

// One release: its number, date and notes (editable), the keys and locks it froze with their
// pictures, their CSV, and rolling the project back to it.
class TfrmRelease : public TfrmTumbralBase
{
    Q_OBJECT

public:
    explicit TfrmRelease(QWidget* parent = nullptr);
    ~TfrmRelease() override;

    // Loads the release (labels and lists empty when there is no such release).
    void SetRelease(int32_t release);

    int32_t Release() const { return m_release; }

    const AKeys& Keys() const { return m_keys; }

    const ALocks& Locks() const { return m_locks; }

    // True once the project was rolled back to this release from here.
    bool RolledBack() const { return m_rolledBack; }

    void TranslateForm() override;
    void RefreshView() override;
    void ArrangeControls() override;

    void SaveNotes();
    // btnPrint: the print dialog, then the print window with the release's keys and locks.
    void Print();
    // Writes the active page's list to a file chosen with dlgSave.
    void ExportCsv();
    // Asks first; rolls back and closes the window on OK.
    void RollBack();
    // A job of the release's keys and locks, shown in the job window; the release window closes.
    void CreateJob();
    // The picture of the selected key (lock), as shown.
    QImage KeyPicture() const;
    QImage LockPicture() const;

    QTabWidget* _pc;
    QWidget* tsRelease;
    QLabel* lblReleaseNumber;
    QLabel* _lblReleaseNumber;
    QLabel* lblReleaseDate;
    QLabel* _lblReleaseDate;
    QLabel* lblReleaseNotes;
    QPlainTextEdit* memNotes;
    QPushButton* btnSave;
    QWidget* tsKeys;
    QTableView* grdKeys;
    QWidget* _pnlKeyDetails;
    QLabel* imgKey;
    QWidget* tsLocks;
    QTableView* grdLocks;
    QWidget* _pnlLockDetails;
    QLabel* imgPins;
    QWidget* _pnlControl;
    QPushButton* btnClose;
    QPushButton* btnPrint;
    QPushButton* btnRollBackToRelease;
    QPushButton* btnCreateJob;
    QPushButton* btnCSVExport;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Load();
    void ShowKey();
    void ShowLock();
    void PageChanged();

    int32_t m_release = 0;
    std::string m_dateText;
    std::string m_savedNotes;
    AKeys m_keys;
    ALocks m_locks;
    TReleaseRowsModel* m_keysModel;
    TReleaseRowsModel* m_locksModel;
    QImage m_keyImage;
    QImage m_lockImage;
    bool m_shown = false;
    bool m_rolledBack = false;
};
