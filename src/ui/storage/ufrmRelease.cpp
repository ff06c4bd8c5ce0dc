/*
 * Shows one stored release on three tabs: its number, date and notes, the keys it holds and the
 * locks it holds, with a drawing of the selected key or lock. SetRelease and the first show load
 * the release from the open project into m_keys and m_locks. Two table models read these arrays by
 * pointer when painted, so Load resets both models after replacing them. Selecting a row draws the
 * key's cuts or the lock's pins through the project's system type into an image kept for
 * KeyPicture and LockPicture. The buttons save changed notes, print, export the current tab's list
 * as CSV, roll the project back to this release or create a job from it; Close, rollback and job
 * creation end the dialog as accepted.
 */
#include "ui/storage/ufrmRelease.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uPrompts.h"
#include "core/engine/uSystemType.h"
#include "core/io/uDataReaderWriter.h"
#include "core/io/uReleaseExport.h"
#include "core/jobs/uJobCreation.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uRecordTraits.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uFileDialogs.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/common/uQtPlatform.h"
#include "ui/common/uTranslateWidgets.h"
#include "ui/jobs/upgJobs.h"
#include "ui/reports/ufrmPrint.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

TTumbralFile& Project()
{
    return Global().ProjectFile();
}

// The picture of a record on white, cut to the extent the drawing reports.
QImage
DrawOn(int width, int height, const std::function<void(TSystemType&, TCanvas&, TRect&)>& draw)
{
    TTumbralFile& file = Project();
    // Without an open project or a system type the picture is an empty image.
    if (!file.IsOpen() || !file.GetSystemType())
        return {};
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    // used starts as the whole canvas; the draw callback leaves in its right and bottom the extent
    // it drew.
    TRect used{0, 0, width, height};
    {
        // The painter lives in its own scope, so its painting is finished before the image is cut.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont f = painter.font();
        f.setPixelSize(16);
        painter.setFont(f);
        TQtCanvas canvas(painter, width, height);
        draw(*file.GetSystemType(), canvas, used);
    }
    // The extent is clamped to the canvas. A key drawn to right 450 and bottom 520 on a 600 by 400
    // canvas gives a 450 by 400 image. A zero width or height gives an empty image.
    const int w = std::clamp(used.right, 0, width), h = std::clamp(used.bottom, 0, height);
    if (w == 0 || h == 0)
        return {};
    return image.copy(0, 0, w, h);
}

} // namespace

// The rows of the key or lock list, read from the window's arrays when painted.
class TReleaseRowsModel : public QAbstractTableModel
{
public:
    // Each model in this file gets one array and null for the other; a non-null keys pointer makes
    // it a key list.
    TReleaseRowsModel(QObject* parent, const AKeys* keys, const ALocks* locks)
        : QAbstractTableModel(parent)
        , m_keys(keys)
        , m_locks(locks)
    {}

    // The arrays are replaced outside the model, and the reset makes the views read the row count
    // and every cell again.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override
    {
        if (parent.isValid())
            return 0;
        // The row count comes from the array each time it is asked for.
        return static_cast<int>(m_keys ? m_keys->size() : m_locks->size());
    }

    int columnCount(const QModelIndex& parent) const override
    {
        // Keys have number, description and cuts; locks have number and description.
        return parent.isValid() ? 0 : (m_keys ? 3 : 2);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const size_t row = static_cast<size_t>(index.row());
        if (m_keys) {
            // A row past the end of the array shows nothing.
            if (row >= m_keys->size())
                return {};
            const RKey& k = (*m_keys)[row];
            switch (index.column()) {
            case 0:
                return QString::fromStdString(k.key_number);
            case 1:
                return QString::fromStdString(k.key_description);
            // The cuts column shows the system type's display text for the cuts when the project
            // has a type, and the raw cuts otherwise.
            default: {
                TSystemType* type = Project().GetSystemType();
                return QString::fromStdString(type ? type->KeyCutsDisplayText(k.key_cuts)
                                                   : k.key_cuts);
            }
            }
        }
        if (row >= m_locks->size())
            return {};
        const RLock& l = (*m_locks)[row];
        // Column 0 is the lock number; every other column shows the description.
        return QString::fromStdString(index.column() == 0 ? l.lock_number : l.lock_description);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        static const char* const kKeys[] = {"colKeyNumber", "colKeyDescription", "colKeyCuts"};
        static const char* const kLocks[] = {"colLockNumber", "colLockDescription"};
        // The section indexes the column names, 0 to 2 for keys and 0 to 1 for locks, and TrS
        // gives the caption.
        return TrS(m_keys ? kKeys[section] : kLocks[section]);
    }

private:
    const AKeys* m_keys;
    const ALocks* m_locks;
};

namespace {

QTableView* MakeGrid(QWidget* parent, const char* name, TReleaseRowsModel* model)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    // Whole rows are selected, one at a time, and cells cannot be edited.
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->setWordWrap(false);
    // Text 5 pixels inside its cell; one height for every row.
    grid->setStyleSheet("QTableView::item { padding-left: 5px; }");
    // Every row is the font height plus 10 pixels: 26 for a 16-pixel font.
    const int h = QFontMetrics(grid->font()).height() + 10;
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(h);
    grid->horizontalHeader()->setHighlightSections(false);
    // The last column takes the width that is left.
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

QLabel* MakeLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    SetBorderSpacingAround(label, 5);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    // Buttons made here are not auto-default, so Enter does not press them.
    button->setAutoDefault(false);
    SetBorderSpacingAround(button, 5);
    return button;
}

// A page of a grid beside a picture in a scroll box.
QWidget*
GridPage(QTabWidget* pc, const char* name, QTableView* grid, QWidget* details, QLabel* picture)
{
    auto* page = new QWidget(pc);
    page->setObjectName(name);
    auto* row = new QHBoxLayout(page);
    // The grid is moved onto the page and takes the left half; the details panel takes the right
    // half with equal stretch.
    grid->setParent(page);
    row->addWidget(grid, 1);
    auto* scroller = new QScrollArea(details);
    // The scroll area's name is "_scr" with the page name after it, giving "_scrtsKeys".
    scroller->setObjectName(QString("_scr") + name);
    scroller->setFrameShape(QFrame::NoFrame);
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroller->setWidget(picture);
    // The label fills the scroll area and its picture sits at the top left.
    scroller->setWidgetResizable(true);
    auto* inner = new QVBoxLayout(details);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(scroller);
    details->setParent(page);
    row->addWidget(details, 1);
    return page;
}

} // namespace

TfrmRelease::TfrmRelease(QWidget* parent)
    : TfrmTumbralBase(parent)
{
    setObjectName("frmRelease");
    // The models point at the member arrays, so a Reset after Load is enough for the grids to show
    // new contents.
    m_keysModel = new TReleaseRowsModel(this, &m_keys, nullptr);
    m_locksModel = new TReleaseRowsModel(this, nullptr, &m_locks);

    auto* layout = new QVBoxLayout(this);
    _pc = new QTabWidget(this);
    _pc->setObjectName("_pc");
    layout->addWidget(_pc, 1);

    tsRelease = new QWidget(_pc);
    tsRelease->setObjectName("tsRelease");
    lblReleaseNumber = MakeLabel(tsRelease, "lblReleaseNumber");
    _lblReleaseNumber = MakeLabel(tsRelease, "_lblReleaseNumber");
    lblReleaseDate = MakeLabel(tsRelease, "lblReleaseDate");
    _lblReleaseDate = MakeLabel(tsRelease, "_lblReleaseDate");
    lblReleaseNotes = MakeLabel(tsRelease, "lblReleaseNotes");
    memNotes = new QPlainTextEdit(tsRelease);
    memNotes->setObjectName("memNotes");
    btnSave = MakeButton(tsRelease, "btnSave");
    {
        // On the release tab the notes span three columns and take the extra height; the stretched
        // column 2 pushes Save to the right.
        auto* grid = new QGridLayout(tsRelease);
        grid->addWidget(lblReleaseNumber, 0, 0);
        grid->addWidget(_lblReleaseNumber, 0, 1);
        grid->addWidget(lblReleaseDate, 1, 0);
        grid->addWidget(_lblReleaseDate, 1, 1);
        grid->addWidget(lblReleaseNotes, 2, 0, 1, 2);
        grid->addWidget(memNotes, 3, 0, 1, 3);
        grid->addWidget(btnSave, 4, 2, Qt::AlignRight);
        grid->setColumnStretch(2, 1);
        grid->setRowStretch(3, 1);
    }
    // The tab titles are set in TranslateForm.
    _pc->addTab(tsRelease, QString());

    // The grid is made with the dialog as parent and moved into its page by GridPage.
    grdKeys = MakeGrid(this, "grdKeys", m_keysModel);
    _pnlKeyDetails = new QWidget(this);
    _pnlKeyDetails->setObjectName("_pnlKeyDetails");
    imgKey = new QLabel(this);
    imgKey->setObjectName("imgKey");
    tsKeys = GridPage(_pc, "tsKeys", grdKeys, _pnlKeyDetails, imgKey);
    _pc->addTab(tsKeys, QString());

    grdLocks = MakeGrid(this, "grdLocks", m_locksModel);
    _pnlLockDetails = new QWidget(this);
    _pnlLockDetails->setObjectName("_pnlLockDetails");
    imgPins = new QLabel(this);
    imgPins->setObjectName("imgPins");
    tsLocks = GridPage(_pc, "tsLocks", grdLocks, _pnlLockDetails, imgPins);
    _pc->addTab(tsLocks, QString());

    _pnlControl = new QWidget(this);
    _pnlControl->setObjectName("_pnlControl");
    btnClose = MakeButton(_pnlControl, "btnClose");
    btnPrint = MakeButton(_pnlControl, "btnPrint");
    btnRollBackToRelease = MakeButton(_pnlControl, "btnRollBackToRelease");
    btnCreateJob = MakeButton(_pnlControl, "btnCreateJob");
    btnCSVExport = MakeButton(_pnlControl, "btnCSVExport");
    layout->addWidget(_pnlControl);

    // Each edit of the notes rechecks whether Save is offered.
    connect(memNotes, &QPlainTextEdit::textChanged, this, [this] { RefreshView(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { Guarded([this] { SaveNotes(); }); });
    // Close also accepts, like RollBack and CreateJob; of the three, only RollBack sets
    // m_rolledBack.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnPrint, &QPushButton::clicked, this, [this] { Guarded([this] { Print(); }); });
    connect(
        btnCSVExport, &QPushButton::clicked, this, [this] { Guarded([this] { ExportCsv(); }); });
    connect(btnRollBackToRelease, &QPushButton::clicked, this, [this] {
        Guarded([this] { RollBack(); });
    });
    connect(
        btnCreateJob, &QPushButton::clicked, this, [this] { Guarded([this] { CreateJob(); }); });
    // A change of tab rechecks CSV export.
    connect(_pc, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
    // A change of the current row redraws the picture; drawing errors go to the error handler.
    connect(grdKeys->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        Guarded([this] { ShowKey(); });
    });
    connect(grdLocks->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        Guarded([this] { ShowLock(); });
    });

    // Column widths are counted in row heights: with h 26 they are 78, 208 and 78. The window is
    // 100 zeros wide and 25 rows tall.
    const int h = QFontMetrics(font()).height() + 10;
    grdKeys->setColumnWidth(0, 3 * h);
    grdKeys->setColumnWidth(1, 8 * h);
    grdKeys->setColumnWidth(2, 3 * h);
    grdLocks->setColumnWidth(0, 3 * h);
    grdLocks->setColumnWidth(1, 8 * h);
    resize(100 * QFontMetrics(font()).horizontalAdvance('0'), 25 * h);
    InitializeForm();
}

TfrmRelease::~TfrmRelease() = default;

void TfrmRelease::TranslateForm()
{
    TfrmTumbralBase::TranslateForm();
    // Tab indexes 0 to 2 follow the order of addTab.
    _pc->setTabText(0, Tr("tsRelease.Caption"));
    _pc->setTabText(1, Tr("tsKeys.Caption"));
    _pc->setTabText(2, Tr("tsLocks.Caption"));
}

void TfrmRelease::SetRelease(int32_t release)
{
    // The release is loaded at once, even before the dialog is shown; the first show loads it
    // again.
    m_release = release;
    Load();
}

void TfrmRelease::showEvent(QShowEvent* event)
{
    TfrmTumbralBase::showEvent(event);
    // On the first show the release tab is brought to the front and the release is read again.
    if (!m_shown) {
        m_shown = true;
        _pc->setCurrentWidget(tsRelease);
        Guarded([this] { Load(); });
    }
}

void TfrmRelease::Load()
{
    TTumbralFile& file = Project();
    RRelease r;
    // found is true only when the project is open and the release could be read. Otherwise the
    // labels, notes and lists are emptied and rollback and job creation are disabled.
    const bool found = file.IsOpen() && file.ReadRelease(m_release, r);
    m_dateText = found ? ReleaseDateText(r) : std::string();
    m_savedNotes = found ? r.release_notes : std::string();
    _lblReleaseNumber->setText(found ? QString::number(r.release_id) : QString());
    _lblReleaseDate->setText(QString::fromStdString(m_dateText));
    {
        // textChanged is blocked while the notes are loaded; RefreshView runs once at the end
        // instead.
        const QSignalBlocker block(memNotes);
        memNotes->setPlainText(QString::fromStdString(m_savedNotes));
    }
    // Rollback is offered only when the project allows it for this release.
    btnRollBackToRelease->setEnabled(found && file.CanRollBack(m_release));
    btnCreateJob->setEnabled(found);
    m_keys = found ? file.ReadReleaseKeys(m_release) : AKeys();
    m_locks = found ? file.ReadReleaseLocks(m_release) : ALocks();
    m_keysModel->Reset();
    m_locksModel->Reset();
    // The pictures belonged to rows of the old arrays.
    imgKey->clear();
    imgPins->clear();
    RefreshView();
}

void TfrmRelease::RefreshView()
{
    // Save is offered for a positive release number whose text differs from what was last loaded
    // or saved. If "a" was loaded, typing "ab" enables Save and deleting the "b" disables it
    // again.
    btnSave->setEnabled(m_release > 0 && memNotes->toPlainText().toStdString() != m_savedNotes);
    PageChanged();
}

void TfrmRelease::PageChanged()
{
    QWidget* page = _pc->currentWidget();
    // Export is offered only on the key or lock tab, and only when that list has rows.
    btnCSVExport->setEnabled((page == tsKeys && !m_keys.empty())
                             || (page == tsLocks && !m_locks.empty()));
}

void TfrmRelease::ArrangeControls()
{
    if (!btnCSVExport)
        return;
    TQtLayout buttons;
    buttons.AddRow({btnClose, btnPrint, btnRollBackToRelease, btnCreateJob, btnCSVExport});
    buttons.Arrange(_pnlControl);
    // The panel keeps at least the height the button row needs, so the vertical layout cannot
    // squeeze it.
    _pnlControl->setMinimumHeight(_pnlControl->height());
}

void TfrmRelease::SaveNotes()
{
    if (m_release <= 0)
        return;
    const std::string notes = memNotes->toPlainText().toStdString();
    Project().SetReleaseNotes(m_release, notes);
    // The saved text becomes the new baseline, so Save turns off.
    m_savedNotes = notes;
    RefreshView();
}

void TfrmRelease::ExportCsv()
{
    const bool locks = _pc->currentWidget() == tsLocks;
    // The same test as PageChanged: nothing is exported from the release tab or from an empty
    // list.
    if ((locks && m_locks.empty())
        || (!locks && (_pc->currentWidget() != tsKeys || m_keys.empty())))
        return;
    TFileDialogRequest request;
    request.Name = "dlgSaveReleaseCSV";
    request.Save = true;
    request.Filter = "CSV (*.csv);;All (*)";
    request.DefaultSuffix = "csv";
    const std::string path = GlobalFileDialogs().Choose(this, request);
    // An empty path means the file choice was cancelled.
    if (path.empty())
        return;
    TDRW_Text out;
    TTumbralFile& file = Project();
    if (locks)
        WriteReleaseLocksCsv(file, m_locks, out);
    else
        WriteReleaseKeysCsv(m_keys, out);
    // The project's file name is passed only when a real file is behind the project, and an empty
    // string otherwise.
    out.SaveToFile(path, file.HasRealFile() ? file.FileName() : std::string());
}

void TfrmRelease::RollBack()
{
    if (m_release <= 0)
        return;
    // When the user declines, nothing changes and the dialog stays open.
    if (!GlobalPrompts().Question(Translate("RollBackWarning_Title"),
                                  Translate("RollBackWarning_Text")))
        return;
    // The project's tables are read again before this returns.
    Project().RollBackToRelease(m_release);
    // The flag is set before accept, so it is already set when exec returns.
    m_rolledBack = true;
    accept();
}

void TfrmRelease::CreateJob()
{
    if (m_release <= 0)
        return;
    std::string webOrderError;
    // Any error with the web order is written to webOrderError; the job id comes back in either
    // case.
    const int64_t id = CreateJobFromRelease(Project(), m_release, &webOrderError);
    // The job is made either way; a malformed web order is told before its window opens.
    if (!webOrderError.empty())
        HandleError(webOrderError);
    // The new job's window opens, then this dialog closes as accepted.
    OpenJobWindow(this, id);
    accept();
}

QImage TfrmRelease::KeyPicture() const
{
    return m_keyImage;
}

QImage TfrmRelease::LockPicture() const
{
    return m_lockImage;
}

void TfrmRelease::ShowKey()
{
    // With no current row the row is -1; that, or a row past the array, clears the picture.
    const int row = grdKeys->currentIndex().row();
    if (row < 0 || row >= static_cast<int>(m_keys.size())) {
        m_keyImage = {};
        imgKey->clear();
        return;
    }
    // The record is copied, so the drawing callback refers to a local value.
    const RKey key = m_keys[static_cast<size_t>(row)];
    // Keys are drawn on a 600 by 400 canvas, locks on 400 by 600.
    m_keyImage = DrawOn(600, 400, [&key](TSystemType& type, TCanvas& canvas, TRect& used) {
        type.DrawKey(canvas, &key, used);
    });
    imgKey->setPixmap(QPixmap::fromImage(m_keyImage));
}

void TfrmRelease::ShowLock()
{
    const int row = grdLocks->currentIndex().row();
    if (row < 0 || row >= static_cast<int>(m_locks.size())) {
        m_lockImage = {};
        imgPins->clear();
        return;
    }
    const RLock lock = m_locks[static_cast<size_t>(row)];
    m_lockImage = DrawOn(400, 600, [&lock](TSystemType& type, TCanvas& canvas, TRect& used) {
        type.DrawLockPins(canvas, &lock, used);
    });
    imgPins->setPixmap(QPixmap::fromImage(m_lockImage));
}

void TfrmRelease::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    // Printing to a file is offered in the print dialog.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    TfrmPrint form(&printer, this);
    // The printout uses what the dialog shows: the label texts, the trimmed notes including
    // unsaved edits, and the loaded lists.
    form.UseRelease(_lblReleaseNumber->text().toStdString(),
                    _lblReleaseDate->text().toStdString(),
                    TrimmedText(memNotes->toPlainText().toStdString()),
                    m_keys,
                    m_locks);
    form.exec();
}
