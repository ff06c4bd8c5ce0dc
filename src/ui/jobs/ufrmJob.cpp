/*
 * Builds and runs the modal job window: a details page with text fields, prices and totals, and
 * two line pages (keys and locks), each with a lines grid and an instances grid whose models call
 * back into the window. Edits to the details are not saved at once: each change restarts the
 * one-second single-shot tmrChanged, and its timeout runs SaveDetails, which copies every field
 * into the owned TTumbralJob, recalculates the totals and saves. FlushChanges forces that save
 * early and writes pending quantities; it runs before loading, reloading, printing, exporting a
 * workbook and closing. FillControls works the other way, copying the job into the controls while
 * m_filling is set so the change handlers stay quiet. Most slot handlers run inside Guarded.
 */
#include "ui/jobs/ufrmJob.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uPrompts.h"
#include "core/engine/uSystemType.h"
#include "core/jobs/uHardwareTotals.h"
#include "core/jobs/uJobCreation.h"
#include "core/jobs/uJobFormat.h"
#include "core/jobs/uTumbralJob.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uTranslateWidgets.h"
#include "ui/io/ufrmExportSpreadsheet.h"
#include "ui/jobs/ufrmJob_Widgets.h"
#include "ui/reports/ufrmPrint.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The project file held by Global(), shared by the constructor's job and by the project info and
// hardware totals calls below.
TTumbralFile& Project()
{
    return Global().ProjectFile();
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Red while the text cannot be stored.
void ShowRefused(QLineEdit* edit, bool refused)
{
    // An empty style sheet gives the edit back its normal look, so passing false undoes an earlier
    // red.
    edit->setStyleSheet(refused ? QString("background: #ff0000; color: white;") : QString());
}

} // namespace

// The job is created against the project file before any widget exists, so the Fill methods called
// later always have a job to read.
TfrmJob::TfrmJob(QWidget* parent)
    : TfrmTumbralBase(parent)
    , m_job(std::make_unique<TTumbralJob>(Project()))
{
    setObjectName("frmJob");
    // Turning auto-default off keeps a focused button from becoming the dialog's default button,
    // which Return in an editor would otherwise press.
    auto button = [](QWidget* parent, const char* name) {
        auto* b = new QPushButton(parent);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };

    // The bottom control bar holds the open/closed lock panel, the action buttons, a stretch, and
    // then btnClose at the far right.
    _pnlControl = new QWidget(this);
    _pnlControl->setObjectName("_pnlControl");
    btnPrint = button(_pnlControl, "btnPrint");
    _pnlLockJob = new QFrame(_pnlControl);
    _pnlLockJob->setObjectName("_pnlLockJob");
    _pnlLockJob->setFrameShape(QFrame::Panel);
    _pnlLockJob->setLineWidth(2);
    _pnlLockJob->setAutoFillBackground(true);
    // Only one of the two images is visible at a time; FillStatusControls swaps them to match the
    // job's status.
    imgOpen = new TJobStatusImage(_pnlLockJob, true);
    imgOpen->setObjectName("imgOpen");
    imgClosed = new TJobStatusImage(_pnlLockJob, false);
    imgClosed->setObjectName("imgClosed");
    auto* lockLayout = new QHBoxLayout(_pnlLockJob);
    lockLayout->setContentsMargins(4, 4, 4, 4);
    lockLayout->addWidget(imgOpen);
    lockLayout->addWidget(imgClosed);
    btnAddKey = button(_pnlControl, "btnAddKey");
    btnAddLock = button(_pnlControl, "btnAddLock");
    btnExportSpreadsheet = button(_pnlControl, "btnExportSpreadsheet");
    btnCSVExport = button(_pnlControl, "btnCSVExport");
    btnMachineExports = button(_pnlControl, "btnMachineExports");
    _mnuMachineExports = new QMenu(this);
    _mnuMachineExports->setObjectName("_mnuMachineExports");
    _mnuMachineExports->addAction(Tr("mnuSSIExport.Caption"))->setObjectName("mnuSSIExport");
    btnClose = button(_pnlControl, "btnClose");
    // The machine files come with their own window.
    for (QPushButton* b : {btnMachineExports})
        b->hide();
    auto* controls = new QHBoxLayout(_pnlControl);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->addWidget(_pnlLockJob);
    for (QPushButton* b :
         {btnPrint, btnAddKey, btnAddLock, btnExportSpreadsheet, btnCSVExport, btnMachineExports})
        controls->addWidget(b);
    controls->addStretch(1);
    controls->addWidget(btnClose);

    // The three tabs are added in the same order as the TPage enum (pgDetails 0, pgKeys 1, pgLocks
    // 2); ShowPage and ActivePage cast between tab index and TPage, so reordering the tabs breaks
    // both.
    _pc = new QTabWidget(this);
    _pc->setObjectName("_pc");
    tsJobDetails = new QWidget;
    tsJobDetails->setObjectName("tsJobDetails");
    tsJobKeys = new QWidget;
    tsJobKeys->setObjectName("tsJobKeys");
    tsJobLocks = new QWidget;
    tsJobLocks->setObjectName("tsJobLocks");
    _pc->addTab(tsJobDetails, QString());
    _pc->addTab(tsJobKeys, QString());
    _pc->addTab(tsJobLocks, QString());

    // The save timer debounces typing: every change restarts it, so a save happens one second
    // after the last edit rather than on each keystroke.
    tmrChanged = new QTimer(this);
    tmrChanged->setObjectName("tmrChanged");
    tmrChanged->setSingleShot(true);
    tmrChanged->setInterval(1000);

    // The pages must be built before the connections below and before InitializeForm, because
    // those reach the grids, models and part labels that the Build methods create.
    BuildDetailsPage();
    BuildLinesPage(false);
    BuildLinesPage(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_pc, 1);
    layout->addWidget(_pnlControl);

    connect(tmrChanged, &QTimer::timeout, this, [this] { Guarded([this] { SaveDetails(); }); });
    connect(_pc, &QTabWidget::currentChanged, this, [this] { Guarded([this] { PageChanged(); }); });
    // Clicking the visible image flips the status: the open image closes the job and the closed
    // image reopens it.
    imgOpen->OnClick = [this] { SetOpen(false); };
    imgClosed->OnClick = [this] { SetOpen(true); };
    connect(btnAddKey, &QPushButton::clicked, this, [this] { Guarded([this] { AddKeys(); }); });
    connect(btnAddLock, &QPushButton::clicked, this, [this] { Guarded([this] { AddLocks(); }); });
    connect(
        btnCSVExport, &QPushButton::clicked, this, [this] { Guarded([this] { ExportCsv(); }); });
    connect(btnExportSpreadsheet, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            // The workbook shows the quantities as the lines hold them now.
            FlushChanges();
            TfrmExportSpreadsheet form(m_job.get(), this);
            form.exec();
        });
    });
    // Closing goes through accept and therefore through done, which flushes pending edits before
    // the dialog ends.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnPrint, &QPushButton::clicked, this, [this] { Guarded([this] { Print(); }); });
    resize(980, 640);
    InitializeForm();
}

TfrmJob::~TfrmJob() = default;

void TfrmJob::BuildDetailsPage()
{
    auto label = [](QWidget* parent, const char* name) {
        auto* l = new QLabel(parent);
        l->setObjectName(name);
        return l;
    };
    // Plain text edits report to DetailsChanged, while the price and minute edits built further
    // down go through PriceEdited, which also checks the text.
    auto edit = [this](QWidget* parent, const char* name) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(name);
        connect(e, &QLineEdit::textChanged, this, [this] { DetailsChanged(); });
        return e;
    };
    auto memo = [this](QWidget* parent, const char* name) {
        auto* m = new QPlainTextEdit(parent);
        m->setObjectName(name);
        m->setTabChangesFocus(true);
        connect(m, &QPlainTextEdit::textChanged, this, [this] { DetailsChanged(); });
        return m;
    };
    QWidget* page = tsJobDetails;
    lblJobTitle = label(page, "lblJobTitle");
    edtJobTitle = edit(page, "edtJobTitle");
    lblTheirReference = label(page, "lblTheirReference");
    edtTheirReference = edit(page, "edtTheirReference");
    lblOurReference = label(page, "lblOurReference");
    edtOurReference = edit(page, "edtOurReference");
    lblContactName = label(page, "lblContactName");
    edtContactName = edit(page, "edtContactName");
    lblContactEmail = label(page, "lblContactEmail");
    edtContactEmail = edit(page, "edtContactEmail");
    lblContactNumber = label(page, "lblContactNumber");
    edtContactNumber = edit(page, "edtContactNumber");
    lblAddress = label(page, "lblAddress");
    memAddress = memo(page, "memAddress");
    lblNotes = label(page, "lblNotes");
    memNotes = memo(page, "memNotes");

    gbPrices = new QGroupBox(page);
    gbPrices->setObjectName("gbPrices");
    // Each call makes one label and edit pair inside the prices box and stores both through the
    // reference parameters, so the member pointers are set once the call returns.
    auto price = [&](const char* labelName, const char* editName, QLabel*& l, QLineEdit*& e) {
        l = label(gbPrices, labelName);
        e = new QLineEdit(gbPrices);
        e->setObjectName(editName);
        e->setMaximumWidth(100);
        connect(e, &QLineEdit::textChanged, this, [this, e] { PriceEdited(e); });
    };
    price("lblKeyPrice", "edtKeyPrice", lblKeyPrice, edtKeyPrice);
    price("lblLockPrice", "edtLockPrice", lblLockPrice, edtLockPrice);
    price("lblLabourPrice", "edtLabourPrice", lblLabourPrice, edtLabourPrice);
    price("lblCutMinutes", "edtCutMinutes", lblCutMinutes, edtCutMinutes);
    price("lblPinMinutes", "edtPinMinutes", lblPinMinutes, edtPinMinutes);
    price("lblFitMinutes", "edtFitMinutes", lblFitMinutes, edtFitMinutes);
    cbxExcludeLabour = new QCheckBox(gbPrices);
    cbxExcludeLabour->setObjectName("cbxExcludeLabour");
    cbxExcludeFitting = new QCheckBox(gbPrices);
    cbxExcludeFitting->setObjectName("cbxExcludeFitting");
    for (QCheckBox* c : {cbxExcludeLabour, cbxExcludeFitting})
        connect(c, &QCheckBox::toggled, this, [this] { DetailsChanged(); });
    auto* prices = new QGridLayout(gbPrices);
    prices->addWidget(lblKeyPrice, 0, 0);
    prices->addWidget(edtKeyPrice, 0, 1);
    prices->addWidget(lblCutMinutes, 0, 2);
    prices->addWidget(edtCutMinutes, 0, 3);
    prices->addWidget(lblLockPrice, 1, 0);
    prices->addWidget(edtLockPrice, 1, 1);
    prices->addWidget(lblPinMinutes, 1, 2);
    prices->addWidget(edtPinMinutes, 1, 3);
    prices->addWidget(lblLabourPrice, 2, 0);
    prices->addWidget(edtLabourPrice, 2, 1);
    prices->addWidget(lblFitMinutes, 2, 2);
    prices->addWidget(edtFitMinutes, 2, 3);
    prices->addWidget(cbxExcludeLabour, 3, 0, 1, 2);
    prices->addWidget(cbxExcludeFitting, 3, 2, 1, 2);

    gbTotals = new QGroupBox(page);
    gbTotals->setObjectName("gbTotals");
    auto* totals = new QGridLayout(gbTotals);
    // Rows are appended by reading rowCount, so the totals appear in the order of the calls below:
    // keys, locks, labour, price.
    auto total = [&](const char* labelName, const char* valueName, QLabel*& l, QLabel*& v) {
        l = label(gbTotals, labelName);
        v = label(gbTotals, valueName);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const int row = totals->rowCount();
        totals->addWidget(l, row, 0);
        totals->addWidget(v, row, 1);
    };
    total("lblTotalKeys", "_lblTotalKeys", lblTotalKeys, _lblTotalKeys);
    total("lblTotalLocks", "_lblTotalLocks", lblTotalLocks, _lblTotalLocks);
    total("lblTotalLabour", "_lblTotalLabour", lblTotalLabour, _lblTotalLabour);
    total("lblTotalPrice", "_lblTotalPrice", lblTotalPrice, _lblTotalPrice);
    QFont bold = _lblTotalPrice->font();
    bold.setBold(true);
    _lblTotalPrice->setFont(bold);
    lblTotalPrice->setFont(bold);

    // A read-only, headerless, unselectable three-column table (count, times, caption) that
    // FillHardwareTotals refills on each refresh.
    grdHardware = new QTableWidget(page);
    grdHardware->setObjectName("grdHardware");
    grdHardware->setColumnCount(3);
    grdHardware->horizontalHeader()->hide();
    grdHardware->verticalHeader()->hide();
    grdHardware->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdHardware->setSelectionMode(QAbstractItemView::NoSelection);
    grdHardware->setShowGrid(false);
    grdHardware->setFocusPolicy(Qt::NoFocus);

    auto* grid = new QGridLayout(page);
    int row = 0;
    for (auto [l, e] : {std::pair<QLabel*, QLineEdit*>{lblJobTitle, edtJobTitle},
                        {lblTheirReference, edtTheirReference},
                        {lblOurReference, edtOurReference},
                        {lblContactName, edtContactName},
                        {lblContactEmail, edtContactEmail},
                        {lblContactNumber, edtContactNumber}}) {
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row, 1);
        ++row;
    }
    grid->addWidget(lblAddress, row, 0, Qt::AlignTop);
    grid->addWidget(memAddress, row++, 1);
    grid->addWidget(lblNotes, row, 0, Qt::AlignTop);
    grid->addWidget(memNotes, row++, 1);
    auto* money = new QHBoxLayout;
    money->addWidget(gbPrices);
    money->addWidget(gbTotals);
    money->addStretch(1);
    grid->addLayout(money, row++, 0, 1, 2);
    // After the loop, row is 9 (six edits, address, notes, the money row), so the hardware table
    // spans every row of the third column.
    grid->addWidget(grdHardware, 0, 2, row, 1);
    grid->setColumnStretch(1, 1);
}

// Called once for keys and once for locks; the locks flag picks the page, the object names and the
// member fields the new widgets are stored in.
void TfrmJob::BuildLinesPage(bool locks)
{
    QWidget* page = locks ? tsJobLocks : tsJobKeys;
    auto* details = new QWidget(page);
    details->setObjectName(locks ? "_pnlLockDetails" : "_pnlKeyDetails");
    auto* picture = new TJobPicture(details);
    picture->setObjectName(locks ? "imgPins" : "imgKey");
    auto* lines = new QTableView(page);
    lines->setObjectName(locks ? "grdLocks" : "grdKeys");
    auto* instances = new QTableView(page);
    instances->setObjectName(locks ? "grdLockInstances" : "grdKeyInstances");
    // Both models are given the window and the flag, so the grids read and edit the job through
    // this window.
    auto* linesModel = new TJobLinesModel(this, locks);
    auto* instancesModel = new TJobInstancesModel(this, locks);
    lines->setModel(linesModel);
    lines->setItemDelegate(new TJobLinesDelegate(this, locks));
    lines->setSelectionBehavior(QAbstractItemView::SelectRows);
    lines->setSelectionMode(QAbstractItemView::SingleSelection);
    lines->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed);
    lines->verticalHeader()->hide();
    lines->setWordWrap(false);
    instances->setModel(instancesModel);
    instances->setSelectionMode(QAbstractItemView::SingleSelection);
    instances->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed);
    instances->verticalHeader()->hide();
    instances->horizontalHeader()->setStretchLastSection(true);
    // A change of current row refreshes the picture and instances for that line; KeyRowSelected or
    // LockRowSelected is chosen by the flag captured here.
    connect(lines->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this, locks] {
        Guarded([this, locks] {
            if (locks)
                LockRowSelected();
            else
                KeyRowSelected();
        });
    });

    auto* detailsLayout = new QVBoxLayout(details);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsLayout->addWidget(picture);
    // Only the lock page gets the part number and description labels; PageChanged clears them on
    // every tab change.
    if (locks) {
        _lblPartNumber = new QLabel(details);
        _lblPartNumber->setObjectName("_lblPartNumber");
        QFont bold = _lblPartNumber->font();
        bold.setBold(true);
        _lblPartNumber->setFont(bold);
        _lblPartDescription = new QLabel(details);
        _lblPartDescription->setObjectName("_lblPartDescription");
        detailsLayout->addWidget(_lblPartNumber);
        detailsLayout->addWidget(_lblPartDescription);
    }
    auto* left = new QVBoxLayout;
    left->addWidget(details);
    left->addSpacing(5);
    left->addWidget(lines, 1);
    auto* layout = new QHBoxLayout(page);
    // The picture and lines take three parts of the width and the instances grid takes one.
    layout->addLayout(left, 3);
    layout->addWidget(instances, 1);

    if (locks) {
        _pnlLockDetails = details;
        imgPins = picture;
        grdLocks = lines;
        grdLockInstances = instances;
        m_lockLines = linesModel;
        m_lockInstances = instancesModel;
    } else {
        _pnlKeyDetails = details;
        imgKey = picture;
        grdKeys = lines;
        grdKeyInstances = instances;
        m_keyLines = linesModel;
        m_keyInstances = instancesModel;
    }
}

void TfrmJob::TranslateForm()
{
    TfrmTumbralBase::TranslateForm();
    _pc->setTabText(pgDetails, Tr("tsJobDetails.Caption"));
    _pc->setTabText(pgKeys, Tr("tsJobKeys.Caption"));
    _pc->setTabText(pgLocks, Tr("tsJobLocks.Caption"));
    _pnlLockJob->setToolTip(Tr("pnlLockJob.Hint"));
    _mnuMachineExports->actions().front()->setText(Tr("mnuSSIExport.Caption"));
    // The lines models rebuild their column headings and the instance models their caption from
    // the current language.
    m_keyLines->SetCaptions();
    m_lockLines->SetCaptions();
    m_keyInstances->SetCaption();
    m_lockInstances->SetCaption();
    setWindowTitle(Tr("frmJob.Caption")
                   + (m_job->Title.empty() ? QString() : " - " + Q(m_job->Title)));
}

void TfrmJob::ArrangeControls()
{
    // Sizes follow the font: with a font height of 16, h is 26, so rows are 26 high and the four
    // columns start at 78, 208, 78 and 78 pixels.
    const QFontMetrics fm(font());
    const int h = fm.height() + 10;
    const int zero = fm.horizontalAdvance('0');
    for (QTableView* grid : {grdKeys, grdLocks}) {
        grid->verticalHeader()->setDefaultSectionSize(h);
        grid->horizontalHeader()->setDefaultSectionSize(3 * h);
        grid->setColumnWidth(0, 3 * h);
        grid->setColumnWidth(1, 8 * h);
        grid->setColumnWidth(2, 3 * h);
        grid->setColumnWidth(3, 3 * h);
        // A translated heading longer than its column widens it rather than being cut.
        const QFontMetrics header(grid->horizontalHeader()->font());
        for (int c = 0; c < 4; ++c) {
            const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
            // A heading 120 pixels wide with a '0' 7 pixels wide asks for 134, so a 78-pixel
            // column grows to 134; columns are never made narrower here.
            grid->setColumnWidth(
                c, std::max(grid->columnWidth(c), header.horizontalAdvance(title) + 2 * zero));
        }
    }
    // The first line's cuts decide the width of the cuts column.
    if (!m_job->KeysByOrder().empty()) {
        const QString cuts = m_keyLines->index(0, 2).data().toString();
        grdKeys->setColumnWidth(2, std::max(3 * h, fm.horizontalAdvance(cuts) + 10));
    }
    for (QTableView* grid : {grdKeys, grdLocks}) {
        // The minimum width is the four columns plus 32 pixels; with the widths from the example
        // above that gives 32 + 442 = 474.
        int width = 32;
        for (int c = 0; c < 4; ++c)
            width += grid->columnWidth(c);
        grid->setMinimumWidth(width);
    }
    for (QTableView* grid : {grdKeyInstances, grdLockInstances}) {
        grid->verticalHeader()->setDefaultSectionSize(h);
        // The instances grids get at least twenty '0' widths plus 4: with a 7-pixel '0' that is
        // 144, and never less than 64.
        grid->setMinimumWidth(std::max(60, 20 * zero) + 4);
    }
}

void TfrmJob::CreateNew(const std::string& title)
{
    // The new job's id is stored as the project's LastJobId, and m_created marks it so the first
    // show applies the web order once.
    m_job->CreateNew(title);
    m_created = true;
    Project().SetInfo("LastJobId", std::to_string(m_job->JobId));
    FillControls();
}

void TfrmJob::Load(int64_t jobId)
{
    // Flushing first means edits pending on the current job are written before m_job loads another
    // job and they would be lost.
    FlushChanges();
    m_job->Load(jobId);
    FillControls();
}

void TfrmJob::showEvent(QShowEvent* e)
{
    TfrmTumbralBase::showEvent(e);
    // Only the first show does this work; later shows, for example after the window is hidden and
    // shown again, change nothing.
    if (m_activated)
        return;
    m_activated = true;
    ShowPage(pgDetails);
    // The web order is applied before FillControls, so the filled controls already show the lines
    // the order added.
    ApplyWebOrder();
    Guarded([this] { FillControls(); });
    Guarded([this] { PageChanged(); });
}

void TfrmJob::ApplyWebOrder()
{
    // Only for a job this window made: reopening a job never applies the order again.
    if (!m_created)
        return;
    // The flag is cleared before the order is applied, so even a failing apply is not tried again
    // on a later call.
    m_created = false;
    Guarded([this] { ::ApplyWebOrder(*m_job); });
}

void TfrmJob::FillControls()
{
    // The previous value is kept rather than false, so a nested FillControls leaves the flag set
    // for the outer call.
    const bool was = m_filling;
    m_filling = true;

    // The guard's destructor puts the flag back even if a Fill step throws; otherwise every later
    // edit would be ignored as filling.
    struct TRestore
    {
        bool& flag;
        bool value;

        ~TRestore() { flag = value; }
    } restore{m_filling, was};

    edtJobTitle->setText(Q(m_job->Title));
    memAddress->setPlainText(Q(m_job->Address));
    memNotes->setPlainText(Q(m_job->Notes));
    edtContactName->setText(Q(m_job->ContactName));
    edtContactEmail->setText(Q(m_job->ContactEmail));
    edtContactNumber->setText(Q(m_job->ContactNumber));
    edtTheirReference->setText(Q(m_job->TheirReference));
    edtOurReference->setText(Q(m_job->OurReference));
    FillPrices();
    FillLineGrids();
    FillHardwareTotals();
    FillTotals();
    FillStatusControls();
    ArrangeControls();
    setWindowTitle(Tr("frmJob.Caption")
                   + (m_job->Title.empty() ? QString() : " - " + Q(m_job->Title)));
}

// Prices are shown with two decimals and minutes as whole numbers, and the check boxes show the
// inverse of the job's Include flags.
void TfrmJob::FillPrices()
{
    edtKeyPrice->setText(Q(CurrencyToText(m_job->KeyPrice, 2)));
    edtLockPrice->setText(Q(CurrencyToText(m_job->LockPrice, 2)));
    edtLabourPrice->setText(Q(CurrencyToText(m_job->LabourPrice, 2)));
    edtCutMinutes->setText(QString::number(m_job->CutMinutes));
    edtPinMinutes->setText(QString::number(m_job->PinMinutes));
    edtFitMinutes->setText(QString::number(m_job->FitMinutes));
    cbxExcludeLabour->setChecked(!m_job->IncludeLabour);
    cbxExcludeFitting->setChecked(!m_job->IncludeFitting);
    for (QLineEdit* e :
         {edtKeyPrice, edtLockPrice, edtLabourPrice, edtCutMinutes, edtPinMinutes, edtFitMinutes})
        ShowRefused(e, false);
}

void TfrmJob::FillLineGrids()
{
    // A grid with no current row reports -1, which becomes 0; after the reset the old row is
    // clamped, so row 5 with three lines left selects row 2.
    const int keyRow = std::max(0, grdKeys->currentIndex().row());
    const int lockRow = std::max(0, grdLocks->currentIndex().row());
    m_keyLines->Reset();
    m_lockLines->Reset();
    if (m_keyLines->rowCount() > 0)
        grdKeys->setCurrentIndex(
            m_keyLines->index(std::min(keyRow, m_keyLines->rowCount() - 1), 0));
    if (m_lockLines->rowCount() > 0)
        grdLocks->setCurrentIndex(
            m_lockLines->index(std::min(lockRow, m_lockLines->rowCount() - 1), 0));
    // Both are called even when a grid is empty, so the pictures and instance grids follow the new
    // selection or lack of one.
    KeyRowSelected();
    LockRowSelected();
}

void TfrmJob::FillHardwareTotals()
{
    AHardwareTotalsRows rows;
    // With no project open the rows stay empty, the table is cleared to zero rows and only the
    // minimum width remains.
    if (Project().IsOpen())
        rows = JobHardwareTotals(*m_job, THardwareTotalsStyle::Window());
    grdHardware->clearContents();
    grdHardware->setRowCount(static_cast<int>(rows.size()));
    QFont bold = grdHardware->font();
    bold.setBold(true);
    const QFontMetrics fm(grdHardware->font());
    const QFontMetrics fmBold(bold);
    int widths[3] = {0, 0, 0};
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const RHardwareTotalsRow& row = rows[static_cast<size_t>(r)];
        const QString cells[3] = {Q(row.Count), Q(row.Times), Q(row.Caption)};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(c == 0   ? Qt::AlignRight | Qt::AlignVCenter
                                   : c == 1 ? Qt::AlignHCenter | Qt::AlignVCenter
                                            : Qt::AlignLeft | Qt::AlignVCenter);
            // Heading rows are drawn bold and measured with the bold metrics, so their wider text
            // sets the column width.
            if (row.IsHeading())
                item->setFont(bold);
            grdHardware->setItem(r, c, item);
            widths[c] =
                std::max(widths[c], (row.IsHeading() ? fmBold : fm).horizontalAdvance(cells[c]));
        }
    }
    const int zero = fm.horizontalAdvance('0');
    // Each column gets its widest text plus two '0' widths; the minimum width is those sums plus
    // 4.
    int total = 4;
    for (int c = 0; c < 3; ++c) {
        grdHardware->setColumnWidth(c, widths[c] + 2 * zero);
        total += widths[c] + 2 * zero;
    }
    grdHardware->setMinimumWidth(total);
}

void TfrmJob::FillTotals()
{
    const RJobTotals& t = m_job->Totals;
    // Each total reads as count = cost; labour shows its minutes followed by min = cost, all taken
    // from the job's Totals as last recalculated.
    _lblTotalKeys->setText(QString::number(t.key_count) + " = " + Q(CurrencyToText(t.key_cost, 2)));
    _lblTotalLocks->setText(QString::number(t.lock_count) + " = "
                            + Q(CurrencyToText(t.lock_cost, 2)));
    _lblTotalLabour->setText(QString::number(t.total_minutes)
                             + " min = " + Q(CurrencyToText(t.labour_cost, 2)));
    _lblTotalPrice->setText(Q(CurrencyToText(t.total_price, 2)));
}

void TfrmJob::FillStatusControls()
{
    const bool open = m_job->IsOpen();
    imgOpen->setVisible(open);
    imgClosed->setVisible(!open);
    _pnlLockJob->setFrameShadow(open ? QFrame::Raised : QFrame::Sunken);
    QPalette p = _pnlLockJob->palette();
    // The frame is green and raised while the job is open, red and sunken once it is closed.
    p.setColor(QPalette::Window, open ? QColor(0, 200, 0) : QColor(220, 0, 0));
    _pnlLockJob->setPalette(p);
    btnAddKey->setEnabled(open);
    btnAddLock->setEnabled(open);
    // The grids ask the job whether their cells are editable.
    m_keyLines->Reset();
    m_lockLines->Reset();
    // Setting each instance model's own list back onto it reloads its rows, so their editability
    // is asked again under the new status.
    m_keyInstances->SetInstances(m_keyInstances->Instances());
    m_lockInstances->SetInstances(m_lockInstances->Instances());
}

void TfrmJob::RefreshView()
{
    // CSV export applies only to the line pages, so it is off while the details page is shown.
    btnCSVExport->setEnabled(ActivePage() != pgDetails);
}

void TfrmJob::DetailsChanged()
{
    // Changes made while FillControls writes the controls are not the user's, so they must not
    // start a save.
    if (m_filling)
        return;
    tmrChanged->start();
}

void TfrmJob::PriceEdited(QLineEdit* edit)
{
    if (m_filling)
        return;
    const std::string text = edit->text().toStdString();
    bool ok = false;
    // The edit pointer decides the format: the three prices must read as currency and the three
    // minute fields as 32-bit integers.
    if (edit == edtKeyPrice || edit == edtLockPrice || edit == edtLabourPrice) {
        TCurrency value = 0;
        ok = TryReadCurrency(text, value);
    } else {
        int32_t value = 0;
        ok = TryReadInt32(text, value);
    }
    // A text that is not a number turns red and is not saved.
    ShowRefused(edit, !ok);
    // The timer starts even for refused text; SaveDetails then skips that field and keeps its last
    // good value.
    tmrChanged->start();
}

void TfrmJob::SaveDetails()
{
    // Stopping the timer here means a save called directly, through FlushChanges, does not run a
    // second time when the timer fires.
    tmrChanged->stop();
    TTumbralJob& job = *m_job;
    job.Title = edtJobTitle->text().toStdString();
    job.Address = memAddress->toPlainText().toStdString();
    job.Notes = memNotes->toPlainText().toStdString();
    job.ContactName = edtContactName->text().toStdString();
    job.ContactEmail = edtContactEmail->text().toStdString();
    job.ContactNumber = edtContactNumber->text().toStdString();
    job.TheirReference = edtTheirReference->text().toStdString();
    job.OurReference = edtOurReference->text().toStdString();
    const std::pair<QLineEdit*, TCurrency*> prices[] = {{edtKeyPrice, &job.KeyPrice},
                                                        {edtLockPrice, &job.LockPrice},
                                                        {edtLabourPrice, &job.LabourPrice}};
    for (auto [edit, field] : prices) {
        TCurrency value = 0;
        // Stored with two decimals: the totals use the amount as it will be read back.
        if (TryReadCurrency(edit->text().toStdString(), value)
            && !TryReadCurrency(CurrencyToText(value, 2), *field))
            *field = value;
    }
    const std::pair<QLineEdit*, int32_t*> minutes[] = {{edtCutMinutes, &job.CutMinutes},
                                                       {edtPinMinutes, &job.PinMinutes},
                                                       {edtFitMinutes, &job.FitMinutes}};
    // A minutes text that does not read as a whole number leaves its field unchanged.
    for (auto [edit, field] : minutes) {
        int32_t value = 0;
        if (TryReadInt32(edit->text().toStdString(), value))
            *field = value;
    }
    job.IncludeLabour = !cbxExcludeLabour->isChecked();
    job.IncludeFitting = !cbxExcludeFitting->isChecked();
    // Totals are recalculated from the new prices before saving, and the totals labels are
    // refreshed from them afterwards.
    job.RecalcTotals();
    job.Save();
    FillTotals();
}

void TfrmJob::SetOpen(bool open)
{
    // Open maps to js_Quote and closed to js_Done; the status is saved through the timer like any
    // other detail.
    m_job->Status = open ? TJobStatus::js_Quote : TJobStatus::js_Done;
    tmrChanged->start();
    // Refreshing the status controls also resets the grid models, so cells turn editable or
    // read-only at once.
    FillStatusControls();
}

void TfrmJob::FlushChanges()
{
    // Only a running timer means unsaved details, so an idle window skips the save and writes just
    // the pending quantities.
    if (tmrChanged->isActive())
        SaveDetails();
    WritePendingQuantities();
}

void TfrmJob::done(int result)
{
    // The flag keeps the flush to one run even if done is called again during closing.
    if (!m_closing) {
        m_closing = true;
        // Editors still open hand in their text first.
        setFocus();
        // Guarded keeps a failing save from stopping the dialog from closing.
        Guarded([this] { FlushChanges(); });
    }
    TfrmTumbralBase::done(result);
}

void TfrmJob::closeEvent(QCloseEvent* e)
{
    // Closing with the window's close button does not go through accept, so the flush is repeated
    // here.
    Guarded([this] { FlushChanges(); });
    TfrmTumbralBase::closeEvent(e);
}

void TfrmJob::ShowPage(TPage page)
{
    _pc->setCurrentIndex(page);
}

TfrmJob::TPage TfrmJob::ActivePage() const
{
    return static_cast<TPage>(_pc->currentIndex());
}

void TfrmJob::PageChanged()
{
    // The part labels are cleared on every tab change; on the locks page LockRowSelected fills
    // them again for the current line.
    _lblPartNumber->clear();
    _lblPartDescription->clear();
    if (ActivePage() == pgDetails) {
        // Quantities typed on a line page are written before the totals are recalculated, so the
        // details page shows totals that include them.
        WritePendingQuantities();
        m_job->RecalcTotals();
        FillHardwareTotals();
        FillTotals();
    } else if (ActivePage() == pgLocks) {
        LockRowSelected();
    }
    RefreshView();
}

void TfrmJob::Print()
{
    // The report reads the job as stored: pending quantities and details go in first.
    ReloadJob();
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    TfrmPrint form(&printer, this);
    // The print window is given the freshly reloaded job, so it prints what was just saved.
    form.UseJob(*m_job);
    form.exec();
}

void TfrmJob::ReloadJob()
{
    // The id is read after the flush, which saves the current job, and the same id is then loaded
    // back from storage.
    FlushChanges();
    const int64_t id = m_job->JobId;
    m_job->Load(id);
    FillControls();
}
