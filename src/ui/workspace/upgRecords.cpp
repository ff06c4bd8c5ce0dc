/*
 * Builds the page shared by the key and lock lists. It has a picture column with insert, delete
 * and import buttons, and a splitter with the search box and record grid on one side and the job
 * panel on the other. Subclasses supply the grid, the current record's id and version, and the
 * picture. TRecordPageNames chooses object names, optional panels and whether locks or keys are
 * handled. RefreshPage creates the grid on first use; after that, grid selection changes run
 * SelectionChanged, which redraws the picture and reloads the quantity box and the stamped-copies
 * table. A one-shot timer applies typed search text to the grid's filter.
 */
#include "ui/workspace/upgRecords.h"

#include "core/engine/uSystemType.h"
#include "core/jobs/uJobFormat.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "core/workspace/uRecordPageModel.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/common/uQtPlatform.h"
#include "ui/common/uTranslateWidgets.h"
#include "ui/engine/udlgEnterNumber.h"
#include "ui/io/ufrmImportCSV.h"
#include "ui/workspace/uRecordGrid.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// A function-local static that stays empty until SetJobWindowOpener installs a callable;
// InstanceDoubleClicked tests it before calling.
TJobWindowOpener& JobWindowOpener()
{
    static TJobWindowOpener opener;
    return opener;
}

TTumbralFile& Project()
{
    return Global().ProjectFile();
}

} // namespace

void SetJobWindowOpener(TJobWindowOpener opener)
{
    // One opener is shared by every records page, keys and locks alike.
    JobWindowOpener() = std::move(opener);
}

// The stamped copies of the current record: stamping and job title, coloured by the job.
class TInstanceTableModel : public QAbstractTableModel
{
public:
    struct TRow
    {
        int64_t JobId = 0;
        QString Stamping;
        QString Title;
        QColor Colour;
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent) const override
    {
        // A flat table: only the invalid root index has rows.
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }

    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // rowCount({}) asks for the root, so this bounds the row against the list size.
        if (!index.isValid() || index.row() >= rowCount({}))
            return {};
        const TRow& r = m_rows[static_cast<size_t>(index.row())];
        if (role == Qt::DisplayRole)
            return index.column() == 0 ? r.Stamping : r.Title;
        if (role == Qt::ForegroundRole)
            return r.Colour;
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only the two horizontal sections have captions.
        if (orientation != Qt::Horizontal || section < 0 || section > 1)
            return {};
        if (role == Qt::DisplayRole)
            return m_captions[section];
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return {};
    }

    void SetCaptions(const QString& stamping, const QString& job)
    {
        m_captions[0] = stamping;
        m_captions[1] = job;
        // Signals a header change only, so views repaint the captions without a model reset.
        emit headerDataChanged(Qt::Horizontal, 0, 1);
    }

    void SetRows(std::vector<TRow> rows)
    {
        // A full reset, because each load replaces the previous record's rows wholesale.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }

    const TRow* RowAt(int row) const
    {
        // Null for a row outside the list, so a stale index cannot read past the vector.
        return row >= 0 && row < rowCount({}) ? &m_rows[static_cast<size_t>(row)] : nullptr;
    }

private:
    std::vector<TRow> m_rows;
    QString m_captions[2];
};

// The current record's picture, drawn at its top-left corner. Not a label: pictures have no
// caption to translate.
class TPictureBox : public QWidget
{
public:
    using QWidget::QWidget;

    void SetImage(const QImage& image)
    {
        // The fixed size lets the layout, and through it the picture column's size hint, follow
        // the drawing; the constructor's empty image gives a blank 100 x 100 box.
        m_image = image;
        // At least 100 x 100 pixels, else as large as the drawing.
        setFixedSize(std::max(100, image.width()), std::max(100, image.height()));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Drawn unscaled; a null image draws nothing.
        p.drawImage(0, 0, m_image);
    }

private:
    QImage m_image;
};

namespace {

// Instance texts sit 5 pixels inside their cells, vertically centred, in their row's colour.
class TInstanceDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void
    paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        // Works on a copy so the index's text and font metrics fill it without touching the view's
        // option.
        initStyleOption(&o, index);
        p->save();
        // Painted by hand, so the model's foreground colour applies only to unselected rows;
        // selected rows use the palette's highlight pair.
        p->fillRect(o.rect,
                    o.state & QStyle::State_Selected ? o.palette.color(QPalette::Highlight)
                                                     : o.palette.color(QPalette::Base));
        const QVariant colour = index.data(Qt::ForegroundRole);
        p->setPen(o.state & QStyle::State_Selected ? o.palette.color(QPalette::HighlightedText)
                  : colour.isValid()               ? colour.value<QColor>()
                                                   : o.palette.color(QPalette::Text));
        // The elide width subtracts the 5-pixel inset on both sides.
        p->drawText(o.rect.adjusted(5, 0, -5, 0),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    o.fontMetrics.elidedText(o.text, Qt::ElideRight, o.rect.width() - 10));
        p->restore();
    }
};

QToolButton* ActionButton(QWidget* parent, const char* name, QAction* action)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    // The button takes its text, enabled state and clicks from the action, so disabling the action
    // also disables the button.
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

TpgRecords::TpgRecords(QWidget* parent, const TRecordPageNames& names)
    : TfrmTumbralBase(parent)
    , m_names(names)
{
    setObjectName(names.Form);
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(5, 5, 5, 5);
    columns->setSpacing(5);

    m_picturePanel = new QWidget(this);
    m_picturePanel->setObjectName(names.PicturePanel);
    auto* left = new QVBoxLayout(m_picturePanel);
    left->setContentsMargins(0, 0, 0, 0);
    m_picture = new TPictureBox(m_picturePanel);
    m_picture->setObjectName(names.Picture);
    m_picture->SetImage({});
    left->addWidget(m_picture);
    QWidget* buttonParent = m_picturePanel;
    QVBoxLayout* buttons = left;
    // Only the locks page names a button panel; for keys, the buttons go straight into the picture
    // column's layout.
    if (names.ButtonPanel) {
        buttonParent = new QWidget(m_picturePanel);
        buttonParent->setObjectName(names.ButtonPanel);
        buttons = new QVBoxLayout(buttonParent);
        buttons->setContentsMargins(0, 0, 0, 0);
        left->addWidget(buttonParent);
    }
    auto action = [this](const char* name) {
        auto* a = new QAction(this);
        a->setObjectName(name);
        return a;
    };
    // The actions are children of the page, and their triggers run inside Guarded like every
    // handler here.
    m_actInsert = action(names.InsertAction);
    m_actDelete = action(names.DeleteAction);
    m_actImport = action(names.ImportAction);
    btnInsert = ActionButton(buttonParent, "btnInsert", m_actInsert);
    btnDelete = ActionButton(buttonParent, "btnDelete", m_actDelete);
    btnImportCSV = ActionButton(buttonParent, "btnImportCSV", m_actImport);
    for (QToolButton* b : {btnInsert, btnDelete, btnImportCSV})
        buttons->addWidget(b);
    left->addStretch(1);
    connect(
        m_actInsert, &QAction::triggered, this, [this] { Guarded([this] { InsertClicked(); }); });
    connect(
        m_actDelete, &QAction::triggered, this, [this] { Guarded([this] { DeleteClicked(); }); });
    connect(
        m_actImport, &QAction::triggered, this, [this] { Guarded([this] { ImportClicked(); }); });
    columns->addWidget(m_picturePanel);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(names.Splitter);
    m_splitter->setChildrenCollapsible(false);
    columns->addWidget(m_splitter, 1);

    m_listPanel = new QWidget(m_splitter);
    m_listPanel->setObjectName(names.ListPanel);
    // A floor that RefreshPage raises once the grid exists, to fit its columns.
    m_listPanel->setMinimumWidth(350);
    auto* middle = new QVBoxLayout(m_listPanel);
    middle->setContentsMargins(0, 0, 0, 0);
    gbSearch = new QGroupBox(m_listPanel);
    gbSearch->setObjectName("gbSearch");
    auto* search = new QVBoxLayout(gbSearch);
    edtSearch = new QLineEdit(gbSearch);
    edtSearch->setObjectName("edtSearch");
    // The filter lets eventFilter swallow Enter in the search box.
    edtSearch->installEventFilter(this);
    search->addWidget(edtSearch);
    middle->addWidget(gbSearch);
    // textEdited fires only on user edits, so setText in SearchChanged and the clearing in
    // InsertClicked do not restart the timer.
    connect(edtSearch, &QLineEdit::textEdited, this, [this] { SearchChanged(); });
    // Without a separate grid panel, the list panel and its vertical layout hold the grid, so
    // m_gridPanel->layout() in RefreshPage is never null.
    if (names.GridPanel) {
        m_gridPanel = new QWidget(m_listPanel);
        m_gridPanel->setObjectName(names.GridPanel);
        auto* grid = new QVBoxLayout(m_gridPanel);
        grid->setContentsMargins(0, 0, 0, 0);
        middle->addWidget(m_gridPanel, 1);
    } else {
        m_gridPanel = m_listPanel;
    }

    m_jobPanel = new QWidget(m_splitter);
    m_jobPanel->setObjectName(names.JobPanel);
    auto* right = new QVBoxLayout(m_jobPanel);
    right->setContentsMargins(0, 0, 0, 0);
    gbJobDetails = new QGroupBox(m_jobPanel);
    gbJobDetails->setObjectName("gbJobDetails");
    SetInnerBorder(gbJobDetails, 6);
    cbxJob = new QComboBox(gbJobDetails);
    cbxJob->setObjectName("cbxJob");
    cbxJob->setMinimumWidth(20 * fontMetrics().horizontalAdvance('0'));
    lblQuantity = new QLabel(gbJobDetails);
    lblQuantity->setObjectName("lblQuantity");
    edtQuantity = new QLineEdit(gbJobDetails);
    edtQuantity->setObjectName("edtQuantity");
    edtQuantity->setFixedWidth(10 * fontMetrics().horizontalAdvance('0'));
    // Enter here commits through eventFilter. Because the filter consumes Enter, editingFinished
    // then fires only on focus loss, and an unchanged value makes that call a no-op.
    edtQuantity->installEventFilter(this);
    connect(edtQuantity, &QLineEdit::textEdited, this, [this] { QuantityEdited(); });
    connect(edtQuantity, &QLineEdit::editingFinished, this, [this] {
        Guarded([this] { CommitQuantity(); });
    });
    // FillJobList blocks this signal while it refills the list, so the handler runs for user
    // choices.
    connect(cbxJob, &QComboBox::currentIndexChanged, this, [this] {
        Guarded([this] { JobChanged(); });
    });
    for (QWidget* w : {static_cast<QWidget*>(cbxJob),
                       static_cast<QWidget*>(lblQuantity),
                       static_cast<QWidget*>(edtQuantity)})
        SetBorderSpacingAround(w, 2);
    right->addWidget(gbJobDetails);
    grdIssues = new QTableView(m_jobPanel);
    grdIssues->setObjectName("grdIssues");
    // The model is a child of the view and is destroyed with it.
    m_instances = new TInstanceTableModel(grdIssues);
    grdIssues->setModel(m_instances);
    grdIssues->setItemDelegate(new TInstanceDelegate(grdIssues));
    grdIssues->verticalHeader()->hide();
    grdIssues->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdIssues->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grdIssues->setShowGrid(true);
    grdIssues->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grdIssues->horizontalHeader()->setHighlightSections(false);
    right->addWidget(grdIssues, 1);
    connect(grdIssues, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        Guarded([this, index] { InstanceDoubleClicked(index.row(), index.column()); });
    });
    m_splitter->addWidget(m_listPanel);
    m_splitter->addWidget(m_jobPanel);
    // The list side takes any extra width; the job panel keeps its own size.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);

    // The search is applied a second after the first change, once for a burst of typing; the
    // timer also runs once from the page's creation.
    tmrUpdate = new QTimer(this);
    tmrUpdate->setObjectName("tmrUpdate");
    tmrUpdate->setSingleShot(true);
    tmrUpdate->setInterval(1000);
    connect(tmrUpdate, &QTimer::timeout, this, [this] { Guarded([this] { TimerFired(); }); });
    // The first firing can come before RefreshPage has created the grid; TimerFired then returns
    // without doing anything.
    tmrUpdate->start();
}

QWidget* TpgRecords::PictureBox() const
{
    return m_picture;
}

void TpgRecords::RefreshPage()
{
    m_instances->SetCaptions(Tr("colStamping"), Tr("colJobName"));
    const std::string search = edtSearch->text().toStdString();
    // The first refresh creates the grid with whatever search text is already typed. Later
    // refreshes relist with an unchanged filter, or apply the new text.
    if (!m_grid) {
        m_grid = CreateGrid(m_gridPanel);
        m_gridPanel->layout()->addWidget(m_grid);
        connect(m_grid, &TRecordGrid::OnSelectionChange, this, [this] {
            Guarded([this] { SelectionChanged(); });
        });
        m_grid->SetFilter(search);
        // At least wide enough for every grid column plus 32 pixels, and never under 350.
        m_listPanel->setMinimumWidth(std::max(350, m_grid->ColumnWidthsSum() + 32));
    } else if (search == m_grid->PageModel().FilterText()) {
        m_grid->Relist();
    } else {
        m_grid->SetFilter(search);
    }
    FillJobList();
    // Rerun because relisting or a job-list change can alter the current record, its quantity and
    // its copies.
    SelectionChanged();
    const int zero = fontMetrics().horizontalAdvance('0');
    grdIssues->setColumnWidth(0, 15 * zero);
    grdIssues->setColumnWidth(1, 20 * zero);
    // The copies table is fixed to its two columns (15 and 20 zero-digit widths) plus 32 pixels.
    grdIssues->setFixedWidth(grdIssues->columnWidth(0) + grdIssues->columnWidth(1) + 32);
    ArrangeControls();
}

void TpgRecords::SearchChanged()
{
    // The box shows what is typed in lower case.
    const QString lower = edtSearch->text().toLower();
    if (lower != edtSearch->text()) {
        // setText moves the cursor to the end, so the typing position is restored.
        const int cursor = edtSearch->cursorPosition();
        edtSearch->setText(lower);
        edtSearch->setCursorPosition(cursor);
    }
    // Started only when idle, so keystrokes during the wait do not push the search back.
    if (!tmrUpdate->isActive())
        tmrUpdate->start();
}

void TpgRecords::TimerFired()
{
    tmrUpdate->stop();
    if (!m_grid)
        return;
    const std::string search = edtSearch->text().toStdString();
    // With unchanged text, the grid only relists; the firing from page creation takes this path
    // once the grid exists.
    if (search == m_grid->PageModel().FilterText())
        m_grid->Relist();
    else
        m_grid->SetFilter(search);
}

void TpgRecords::SelectionChanged()
{
    int64_t id = 0, version = 0;
    const bool has = CurrentRecord(id, version);
    // Delete is enabled only for a record with version 0 or less, while ordering in
    // UpdateQuantityBox needs a version above 0, so no record is both deletable and orderable.
    m_actDelete->setEnabled(has && version <= 0);
    ShowPicture();
    UpdateQuantityBox();
    LoadInstances();
    // The picture column never shrinks below the widest picture shown.
    const int width = m_picturePanel->sizeHint().width();
    if (m_picturePanel->minimumWidth() < width)
        m_picturePanel->setMinimumWidth(width);
}

void TpgRecords::ShowPicture()
{
    m_image = DrawPicture();
    m_picture->SetImage(m_image);
}

QImage TpgRecords::DrawOn(
    int width,
    int height,
    const std::function<void(TSystemType& type, TCanvas& canvas, TRect& used)>& draw) const
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Without an open project and system type, used stays 10 x 10, so the result is a 10 x 10
    // white image.
    TRect used{0, 0, 10, 10};
    TTumbralFile& file = Project();
    if (file.IsOpen() && file.GetSystemType()) {
        used = TRect{0, 0, width, height};
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The size the pictures are drawn at everywhere (the command-line tool draws alike).
        QFont f = font();
        f.setPixelSize(16);
        painter.setFont(f);
        TQtCanvas canvas(painter, width, height);
        // The callback may shrink used to the part it drew. Example: on a 600 x 400 canvas, a key
        // leaving right 350 and bottom 120 is cropped to 350 x 120, and a right of 700 is clamped
        // to 600.
        draw(*file.GetSystemType(), canvas, used);
    }
    const int w = std::clamp(used.right, 0, width), h = std::clamp(used.bottom, 0, height);
    // Nothing drawn (a key without cuts): an empty picture. QImage::copy would take an empty
    // rectangle for the whole image.
    if (w == 0 || h == 0)
        return {};
    return image.copy(0, 0, w, h);
}

void TpgRecords::InsertClicked()
{
    if (!m_grid || !Project().IsOpen())
        return;
    // Grid rows are one more than model rows, as row - 1 here and RowOf + 1 below show.
    const int top = m_grid->TopRow();
    const int row = m_grid->Row() - 1;
    const std::vector<std::string> numbers = TdlgEnterNumber::AskNumbers(this, m_names.Locks);
    // An empty list (a cancelled dialog) inserts nothing.
    if (numbers.empty())
        return;
    // The new records go after the selected one. Insert's result is mapped back by RowOf to find
    // the last inserted record.
    const int64_t last = m_grid->PageModel().Insert(row, numbers);
    {
        // The search is cleared so the new records are listed unfiltered. The timer is stopped so
        // a pending search cannot reapply the old text.
        const QSignalBlocker block(edtSearch);
        edtSearch->clear();
    }
    tmrUpdate->stop();
    m_grid->SetFilter({});
    m_grid->SetTopRow(top);
    // Selects the last inserted record's description cell, keeping the previous scroll position.
    m_grid->SelectRow(m_grid->PageModel().RowOf(last) + 1, lcDescription);
}

void TpgRecords::ImportClicked()
{
    if (!Project().IsOpen())
        return;
    // Relisted whatever the window did: an import that failed inside its writes has read the
    // tables again.
    RunCsvImport(this, m_names.Locks);
    // RefreshPage also reloads the job list, selection details and copies.
    RefreshPage();
}

void TpgRecords::DeleteClicked()
{
    if (!m_grid)
        return;
    const int row = m_grid->Row();
    const int top = m_grid->TopRow();
    // When Delete refuses, the grid and selection stay as they were.
    if (!m_grid->PageModel().Delete(row - 1))
        return;
    m_grid->SetFilter(edtSearch->text().toStdString());
    const int last = m_grid->RowCount() - 1;
    // Scroll position and selection clamp to the new last row, so deleting the bottom record
    // selects the one above it; the column is kept but is at least 1.
    m_grid->SetTopRow(std::min(top, last));
    m_grid->SelectRow(std::min(row, last), std::max(m_grid->Col(), 1));
}

int64_t TpgRecords::SelectedJobId() const
{
    // No current item reads as job 0, which every caller treats as no job.
    return cbxJob->currentIndex() < 0 ? 0 : cbxJob->currentData().toLongLong();
}

void TpgRecords::FillJobList()
{
    TTumbralFile& file = Project();
    {
        const QSignalBlocker block(cbxJob);
        cbxJob->clear();
        if (file.IsOpen()) {
            // Read first: another window may have added, closed or deleted jobs.
            file.LoadJobs();
            const std::vector<const RJob*> open = file.OpenJobs();
            // Entry 0 is a placeholder with id 0, followed by the open jobs in the order OpenJobs
            // returns them.
            cbxJob->addItem(open.empty() ? Tr("NoJobsAvailable") : QStringLiteral("---"),
                            QVariant::fromValue<qlonglong>(0));
            for (const RJob* job : open)
                cbxJob->addItem(QString::fromStdString(job->title),
                                QVariant::fromValue<qlonglong>(job->job_id));
            const int last = cbxJob->findData(QVariant::fromValue<qlonglong>(file.LastJobId()));
            // A last job that is closed, deleted or absent is not found (-1), so the placeholder
            // is chosen.
            cbxJob->setCurrentIndex(std::max(last, 0));
        } else {
            cbxJob->addItem(Tr("NoJobsAvailable"), QVariant::fromValue<qlonglong>(0));
        }
    }
    // The signal blocker suppressed JobChanged, so the quantity box is refreshed here directly.
    UpdateQuantityBox();
}

void TpgRecords::JobChanged()
{
    UpdateQuantityBox();
    TTumbralFile& file = Project();
    // Both pages share the choice through the project.
    if (file.IsOpen() && file.LastJobId() != SelectedJobId())
        file.SetInfo("LastJobId", std::to_string(SelectedJobId()));
    // Only recolours the loaded copies for the new job; nothing is read from the project.
    ShowInstances();
}

void TpgRecords::UpdateQuantityBox()
{
    // Saved and restored rather than cleared, so a caller that already set the flag keeps it.
    const bool wasUpdating = m_updating;
    m_updating = true;
    int64_t id = 0, version = 0;
    const int64_t job = SelectedJobId();
    // Only records frozen in a release can be ordered.
    if (Project().IsOpen() && CurrentRecord(id, version) && version > 0 && job != 0) {
        // CommitQuantity writes to these remembered ids and compares against this stored quantity,
        // not against the current selection.
        m_quantityRecord = id;
        m_quantityJob = job;
        m_quantity =
            m_names.Locks ? Project().GetLockQuantity(job, id) : Project().GetKeyQuantity(job, id);
        edtQuantity->setText(QString::number(m_quantity));
        edtQuantity->setEnabled(true);
        edtQuantity->setVisible(true);
    } else {
        m_quantityRecord = m_quantityJob = m_quantity = 0;
        edtQuantity->clear();
        edtQuantity->setEnabled(false);
        edtQuantity->setVisible(false);
    }
    // Clears any not-a-number colouring left by QuantityEdited.
    SetEditorColour(edtQuantity, false);
    m_updating = wasUpdating;
}

void TpgRecords::QuantityEdited()
{
    int64_t q = 0;
    // Colours the box while its text does not read as a whole number; nothing is stored until
    // commit.
    SetEditorColour(edtQuantity, !TryReadInt64(edtQuantity->text().toStdString(), q));
}

void TpgRecords::CommitQuantity()
{
    // Ignored while the box is being filled, or when it shows no record and job.
    if (m_updating || m_quantityRecord == 0 || m_quantityJob == 0 || !Project().IsOpen())
        return;
    int64_t q = 0;
    // A text that is not a whole number is refused rather than taken as 0: only an explicit 0
    // (or a negative number) removes the line and its stamped copies.
    if (!TryReadInt64(edtQuantity->text().toStdString(), q)) {
        UpdateQuantityBox();
        return;
    }
    // Example: with 4 stored, typing 4 changes nothing; with 0 stored, typing -3 has nothing to
    // remove. Both just reload the box.
    if (q == m_quantity || (q < 0 && m_quantity == 0)) {
        UpdateQuantityBox();
        return;
    }
    try {
        if (m_names.Locks)
            Project().SetLockQuantity(m_quantityJob, m_quantityRecord, q);
        else
            Project().SetKeyQuantity(m_quantityJob, m_quantityRecord, q);
    } catch (...) {
        // Refused (too large, job closed meanwhile): the box shows what is stored.
        UpdateQuantityBox();
        LoadInstances();
        // Rethrown to the caller once the box and copies show what is stored.
        throw;
    }
    UpdateQuantityBox();
    LoadInstances();
}

void TpgRecords::LoadInstances()
{
    int64_t id = 0, version = 0;
    // With no project or no current record, the table is emptied.
    if (!Project().IsOpen() || !CurrentRecord(id, version))
        m_instanceList.clear();
    else
        m_instanceList =
            m_names.Locks ? Project().GetLockInstances(id) : Project().GetKeyInstances(id);
    ShowInstances();
}

void TpgRecords::ShowInstances()
{
    const int64_t selected = SelectedJobId();
    std::vector<TInstanceTableModel::TRow> rows;
    rows.reserve(m_instanceList.size());
    for (const RJobInstance& i : m_instanceList) {
        TInstanceTableModel::TRow row;
        row.JobId = i.job_id;
        row.Stamping = QString::fromStdString(i.stamping);
        // Only a known job in quote status counts as open.
        const bool open = i.job_known && i.job_status == TJobStatus::js_Quote;
        if (i.job_known)
            row.Title = QString::fromStdString(i.job_title);
        // Blue: the chosen job's copies; grey: another open job's; black: closed or unknown.
        row.Colour = !open                  ? QColor(0, 0, 0)
                     : i.job_id == selected ? QColor(0, 0, 255)
                                            : QColor(80, 80, 80);
        rows.push_back(std::move(row));
    }
    m_instances->SetRows(std::move(rows));
}

void TpgRecords::InstanceDoubleClicked(int row, int col)
{
    const TInstanceTableModel::TRow* instance = m_instances->RowAt(row);
    // Only the job-title column opens a job; a stale row gives null and is ignored.
    if (col != 1 || !instance)
        return;
    // The job window opens here once it is installed; until then a double click does nothing.
    if (!JobWindowOpener())
        return;
    JobWindowOpener()(this, instance->JobId);
    // The job window may have changed quantities, stampings, titles or statuses.
    FillJobList();
    SelectionChanged();
}

void TpgRecords::ArrangeControls()
{
    TQtLayout grid;
    grid.AddRow({cbxJob});
    grid.AddRow({lblQuantity, edtQuantity});
    grid.SetRowAlignment(TLayoutAlign::Centre, -1);
    grid.Arrange(gbJobDetails);
    // The arranged size becomes the group's minimum, so the splitter cannot squeeze the job box
    // below it.
    gbJobDetails->setMinimumSize(gbJobDetails->size());
}

bool TpgRecords::eventFilter(QObject* watched, QEvent* e)
{
    // Enter is consumed in both boxes: the search waits for the timer, and the quantity box
    // commits here.
    if (e->type() == QEvent::KeyPress && (watched == edtSearch || watched == edtQuantity)) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == edtQuantity)
                Guarded([this] { CommitQuantity(); });
            return true;
        }
    }
    return TfrmTumbralBase::eventFilter(watched, e);
}

void TpgRecords::keyPressEvent(QKeyEvent* e)
{
    // An embedded page neither closes on Escape nor accepts on Enter.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    TfrmTumbralBase::keyPressEvent(e);
}
