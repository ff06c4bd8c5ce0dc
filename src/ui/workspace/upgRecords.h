#pragma once

#include "core/common/TumbralTypes.h"
#include "ui/common/ufrmTumbralBase.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSplitter;
class QTableView;
class QTimer;
class QToolButton;
class TInstanceTableModel;
class TPictureBox;
class TRecordGrid;
class TCanvas;
class TSystemType;
struct TRect;

// Opens the job window on a job, modally (installed by the job window). Until one is
// installed a double click on an instance opens nothing.
using TJobWindowOpener = std::function<void(QWidget* parent, int64_t jobId)>;
void SetJobWindowOpener(TJobWindowOpener opener);

// The names of one page's components: the Keys and Locks pages are built alike.
struct TRecordPageNames
{
    const char* Form;
    bool Locks;
    const char* PicturePanel; // the left column: picture and buttons
    const char* Picture;
    const char* ButtonPanel; // the buttons' own panel, or null for none
    const char* ListPanel;   // the middle column: search and grid
    const char* GridPanel;   // the grid's own panel, or null: the grid fills the list panel
    const char* Splitter;
    const char* JobPanel;     // the right column: job details and instances
    const char* InsertAction; // the buttons show actions, named by kind
    const char* DeleteAction;
    const char* ImportAction;
};

// What the Keys and Locks pages share: on the left the current record's picture and the insert,
// delete and import buttons; in the middle the search box over the grid; behind a splitter on the
// right the record's quantity in a chosen open job and every stamped copy of it in any job.
class TpgRecords : public TfrmTumbralBase
{
    Q_OBJECT

public:
    // The refresh the project window runs when the page is shown or the project reloaded.
    void RefreshPage();
    void ArrangeControls() override;

    TRecordGrid* Grid() const { return m_grid; }

    QLineEdit* SearchBox() const { return edtSearch; }

    QTimer* UpdateTimer() const { return tmrUpdate; }

    QWidget* PictureBox() const;

    QImage Picture() const { return m_image; }

    QToolButton* InsertButton() const { return btnInsert; }

    QToolButton* DeleteButton() const { return btnDelete; }

    QToolButton* ImportButton() const { return btnImportCSV; }

    QComboBox* JobList() const { return cbxJob; }

    QLineEdit* QuantityBox() const { return edtQuantity; }

    QTableView* InstanceGrid() const { return grdIssues; }

    QSplitter* Splitter() const { return m_splitter; }

    // The button commands, as a click runs them (tests call them too).
    void InsertClicked();
    void DeleteClicked();
    // Asks for a CSV file and runs the import window on it; the page shows what came in.
    void ImportClicked();
    // Writes the quantity box's text as the current record's quantity in the selected job, as
    // leaving the box or Enter does.
    void CommitQuantity();
    // The job chosen in the job list (0 for none).
    int64_t SelectedJobId() const;

protected:
    TpgRecords(QWidget* parent, const TRecordPageNames& names);

    // The kind's grid, made on the first refresh.
    virtual TRecordGrid* CreateGrid(QWidget* parent) = 0;
    // The current record's id and version; false when there is none.
    virtual bool CurrentRecord(int64_t& id, int64_t& version) const = 0;
    // Draws the current record (as shown, with the text being typed) on a white picture and
    // gives the part that was drawn on.
    virtual QImage DrawPicture() const = 0;
    // A white picture of the size with the type's drawing from its top-left corner, cut to what
    // the drawing used (10 x 10 without an open project).
    QImage
    DrawOn(int width,
           int height,
           const std::function<void(TSystemType& type, TCanvas& canvas, TRect& used)>& draw) const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SearchChanged();
    void TimerFired();
    void SelectionChanged();
    void ShowPicture();
    void FillJobList();
    void JobChanged();
    void UpdateQuantityBox();
    void QuantityEdited();
    void LoadInstances();
    void ShowInstances();
    void InstanceDoubleClicked(int row, int col);

    TRecordPageNames m_names;
    QWidget* m_picturePanel = nullptr;
    TPictureBox* m_picture = nullptr;
    QImage m_image;
    QToolButton* btnInsert = nullptr;
    QToolButton* btnDelete = nullptr;
    QToolButton* btnImportCSV = nullptr;
    QAction* m_actInsert = nullptr;
    QAction* m_actDelete = nullptr;
    QAction* m_actImport = nullptr;
    QWidget* m_listPanel = nullptr;
    QWidget* m_gridPanel = nullptr;
    QGroupBox* gbSearch = nullptr;
    QLineEdit* edtSearch = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_jobPanel = nullptr;
    QGroupBox* gbJobDetails = nullptr;
    QComboBox* cbxJob = nullptr;
    QLabel* lblQuantity = nullptr;
    QLineEdit* edtQuantity = nullptr;
    QTableView* grdIssues = nullptr;
    TInstanceTableModel* m_instances = nullptr;
    std::vector<RJobInstance> m_instanceList;
    // The record and job whose quantity the box shows, and that quantity: a commit writes to
    // these even when the selection moved meanwhile.
    int64_t m_quantityRecord = 0;
    int64_t m_quantityJob = 0;
    int64_t m_quantity = 0;
    QTimer* tmrUpdate = nullptr;
    TRecordGrid* m_grid = nullptr;
    // The job list and quantity box are being filled: their change handlers stay quiet.
    bool m_updating = false;
};
