/*
 * Builds the project workspace: a panel of page buttons on the left and a stacked widget of
 * sheets, each sheet later holding one page form. A button click or a Ctrl+digit shortcut goes
 * through PageButtonClick and sets the stacked widget's index. The widget's currentChanged signal
 * then reaches PageChanged, which moves the outline frame and refreshes the page now shown. The
 * page forms are made only in BuildPages, called from TranslateForm, so the page getters and
 * PageChanged see null until then. The outline's colour is checked against the button panel's
 * background on construction and on the first window activation.
 */
#include "ui/workspace/ufrmProject.h"

#include "core/common/uColours.h"
#include "ui/common/uQtPlatform.h"
#include "ui/jobs/upgJobs.h"
#include "ui/storage/upgReleases.h"
#include "ui/workspace/upgGeneral.h"
#include "ui/workspace/upgHardware.h"
#include "ui/workspace/upgKeyMatrix.h"
#include "ui/workspace/upgKeySystem.h"
#include "ui/workspace/upgKeys.h"
#include "ui/workspace/upgLocks.h"
#include "ui/workspace/upgRecords.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

// The frame around the active page's button.
class TShapeOutline : public QWidget
{
public:
    explicit TShapeOutline(QWidget* parent)
        : QWidget(parent)
    {
        // The frame lies over the edges of a button, so clicks must pass through it to the button
        // beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Colour of the 2-pixel frame. It starts as the palette highlight and is replaced by
    // CheckOutlineColour.
    QColor PenColour;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(PenColour, 2));
        p.setBrush(Qt::NoBrush);
        // The rectangle is inset by 1 because a 2-pixel pen is centred on the edge; at 0 half of
        // it would be clipped.
        p.drawRect(QRectF(1, 1, width() - 2, height() - 2));
    }
};

namespace {

// One page button: its object name, the sheet it shows and whether it is shown at all.
struct TButtonDef
{
    const char* name;
    TfrmProject::TSheet sheet;
    bool built; // the page exists in this program
};

// Panel order, which is not sheet order: Key System comes before Key Matrix here, while the enum
// puts Key Matrix first. m_buttons follows this order, so PageButton must search rather than
// index.
constexpr TButtonDef kButtons[] = {
    {"btnGeneralTab", TfrmProject::tsGeneral, true},
    {"btnHardware", TfrmProject::tsHardware, true},
    {"btnKeySystemTab", TfrmProject::tsKeySystem, true},
    {"btnKeyMatrixTab", TfrmProject::tsKeyMatrix, true},
    {"btnKeysTab", TfrmProject::tsKeys, true},
    {"btnLocksTab", TfrmProject::tsLocks, true},
    {"btnReleasesTab", TfrmProject::tsReleases, true},
    {"btnJobsTab", TfrmProject::tsJobs, true},
};

// Object names of the sheets, indexed by TSheet, so this list must keep the enum's order.
constexpr const char* kSheetNames[] = {"tsGeneral",
                                       "tsHardware",
                                       "tsKeyMatrix",
                                       "tsKeySystem",
                                       "tsKeys",
                                       "tsLocks",
                                       "tsReleases",
                                       "tsJobs"};

// Makes a page form a plain child of its sheet. A page that keeps its own size scrolls when the
// sheet is smaller than the page.
void EmbedPage(QWidget* page, QWidget* sheet, bool fill)
{
    // Setting the flags makes the form a child widget instead of a top-level window; it also hides
    // the widget, which is why it is shown again at the end.
    page->setWindowFlags(Qt::Widget);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    if (fill) {
        page->setParent(sheet);
        layout->addWidget(page);
    } else {
        // The scroll area takes the page as its widget and shows scroll bars when the sheet is
        // smaller than the page's own size. For example, the sheet tsGeneral gets a scroll area
        // named "_scrtsGeneral".
        auto* scroller = new QScrollArea(sheet);
        scroller->setObjectName(QString("_scr") + sheet->objectName());
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidget(page);
        layout->addWidget(scroller);
        page->move(0, 0);
    }
    // Needed because setWindowFlags left the page hidden.
    page->show();
}

} // namespace

TfrmProject::TfrmProject(QWidget* parent)
    : TfrmTumbralBase(parent)
{
    setObjectName("frmProject");
    setMinimumSize(700, 500);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _pnlPageButtons = new QWidget(this);
    _pnlPageButtons->setObjectName("_pnlPageButtons");
    _pnlPageButtons->setAutoFillBackground(true);
    layout->addWidget(_pnlPageButtons);
    // Each slot of m_buttons pairs a button with its sheet. The lambda captures the sheet by
    // value, so each button shows its own page.
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        auto* button = new QPushButton(_pnlPageButtons);
        button->setObjectName(kButtons[i].name);
        button->setAutoDefault(false);
        // Tab focus only, so clicking a page button does not take the keyboard focus from the page
        // being edited.
        button->setFocusPolicy(Qt::TabFocus);
        // Pages that this program does not have yet show no button rather than an empty page.
        button->setVisible(kButtons[i].built);
        TSheet sheet = kButtons[i].sheet;
        connect(button, &QPushButton::clicked, this, [this, sheet] { PageButtonClick(sheet); });
        m_buttons[i] = {button, sheet};
    }
    // A child of the button panel, so its geometry is in the same coordinates as the buttons it
    // frames.
    shpCurrentTab = new TShapeOutline(_pnlPageButtons);
    shpCurrentTab->setObjectName("shpCurrentTab");
    shpCurrentTab->PenColour = palette().color(QPalette::Highlight);

    _pc = new QStackedWidget(this);
    _pc->setObjectName("_pc");
    layout->addWidget(_pc, 1);
    // Sheets are added in enum order, so a sheet's stack index equals its TSheet value. ShowPage
    // and ActivePage rely on that.
    for (int i = 0; i < kSheetCount; ++i) {
        m_sheets[i] = new QWidget(_pc);
        m_sheets[i]->setObjectName(kSheetNames[i]);
        _pc->addWidget(m_sheets[i]);
    }
    // Runs on every index change, whether it comes from a button, a shortcut or ShowPage.
    connect(_pc, &QStackedWidget::currentChanged, this, [this] { PageChanged(); });

    // A page whose PageShortcut is empty, such as a tenth built page, gets no shortcut object.
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        const TSheet sheet = kButtons[i].sheet;
        const QKeySequence keys = PageShortcut(sheet);
        if (keys.isEmpty())
            continue;
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this, sheet] { PageButtonClick(sheet); });
    }

    // The instance grids of the Keys and Locks pages open jobs in the job window.
    SetJobWindowOpener(OpenJobWindow);
    InitializeForm();
    _pc->setCurrentIndex(tsGeneral);
    // The palette highlight may not stand out against the panel's background; this check adjusts
    // it.
    CheckOutlineColour();
}

TfrmProject::~TfrmProject() = default;

// Makes each page at most once, so later calls do nothing. The forms that keep their own size
// (General, Hardware, Key System) go into scroll areas; the others fill their sheet.
void TfrmProject::BuildPages()
{
    if (!m_pgGeneral) {
        m_pgGeneral = new TpgGeneral(m_sheets[tsGeneral]);
        EmbedPage(m_pgGeneral, m_sheets[tsGeneral], false);
    }
    if (!m_pgHardware) {
        m_pgHardware = new TpgHardware(m_sheets[tsHardware]);
        EmbedPage(m_pgHardware, m_sheets[tsHardware], false);
    }
    if (!m_pgKeySystem) {
        m_pgKeySystem = new TpgKeySystem(m_sheets[tsKeySystem]);
        EmbedPage(m_pgKeySystem, m_sheets[tsKeySystem], false);
    }
    if (!m_pgKeyMatrix) {
        m_pgKeyMatrix = new TpgKeyMatrix(m_sheets[tsKeyMatrix]);
        EmbedPage(m_pgKeyMatrix, m_sheets[tsKeyMatrix], true);
    }
    if (!m_pgKeys) {
        m_pgKeys = new TpgKeys(m_sheets[tsKeys]);
        EmbedPage(m_pgKeys, m_sheets[tsKeys], true);
    }
    if (!m_pgLocks) {
        m_pgLocks = new TpgLocks(m_sheets[tsLocks]);
        EmbedPage(m_pgLocks, m_sheets[tsLocks], true);
    }
    if (!m_pgReleases) {
        m_pgReleases = new TpgReleases(m_sheets[tsReleases]);
        EmbedPage(m_pgReleases, m_sheets[tsReleases], true);
        // A roll-back read the tables again: every page shows them anew.
        connect(m_pgReleases, &TpgReleases::ProjectReloaded, this, [this] { ReloadPages(); });
    }
    if (!m_pgJobs) {
        m_pgJobs = new TpgJobs(m_sheets[tsJobs]);
        EmbedPage(m_pgJobs, m_sheets[tsJobs], true);
    }
}

void TfrmProject::TranslateForm()
{
    // The pages must exist before they are loaded and before the base form translates them.
    BuildPages();
    ReloadPages();
    TfrmTumbralBase::TranslateForm();
    // The page buttons name their shortcuts.
    for (auto& [button, sheet] : m_buttons) {
        // Set after the base translation, since the tooltip is built from the button's translated
        // text. For example, a Keys button reads "Keys (Ctrl+5)".
        const QKeySequence keys = PageShortcut(sheet);
        button->setToolTip(keys.isEmpty() ? QString()
                                          : button->text() + " ("
                                                + keys.toString(QKeySequence::NativeText) + ")");
    }
}

QKeySequence TfrmProject::PageShortcut(TSheet sheet) const
{
    // Ctrl+1, Ctrl+2, ... for the pages this program has, in the order of their buttons.
    int number = 0;
    // Only built buttons are counted, so a hidden button takes no number. For example, tsKeys is
    // the fifth built button, giving Ctrl+5.
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        if (!kButtons[i].built)
            continue;
        ++number;
        if (kButtons[i].sheet == sheet)
            return number <= 9 ? QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + number))
                               : QKeySequence();
    }
    // The sheet has no built button.
    return {};
}

// Must run after BuildPages: every page pointer is used without a null check. It ends with
// RefreshView so the outline matches the page shown.
void TfrmProject::ReloadPages()
{
    m_pgGeneral->LoadFromProject();
    m_pgKeySystem->SetupSettingsPanel();
    m_pgKeyMatrix->RefreshPage();
    m_pgKeys->RefreshPage();
    m_pgLocks->RefreshPage();
    m_pgReleases->RefreshPage();
    m_pgJobs->RefreshPage();
    RefreshView();
}

// Every visible button gets the width of the widest size hint. They stack 5 pixels apart from y 5.
// For example, hints 80 and 95 wide, both 24 high, give two 95-wide buttons at y 5 and 34, and a
// panel 105 wide.
void TfrmProject::ArrangeControls()
{
    TfrmTumbralBase::ArrangeControls();
    int width = 0;
    for (auto& [button, sheet] : m_buttons)
        if (!button->isHidden())
            width = std::max(width, button->sizeHint().width());
    int top = 5;
    for (auto& [button, sheet] : m_buttons) {
        if (button->isHidden())
            continue;
        button->setGeometry(5, top, width, button->sizeHint().height());
        top += button->height() + 5;
    }
    _pnlPageButtons->setFixedWidth(width + 10);
    // The buttons have moved, so the outline is placed again.
    RefreshView();
}

void TfrmProject::RefreshView()
{
    // The frame sits 2 pixels outside the active page's button, and is hidden when that button is
    // hidden or missing.
    QPushButton* active = PageButton(ActivePage());
    if (!active || active->isHidden()) {
        shpCurrentTab->hide();
        return;
    }
    QRect r = active->geometry();
    shpCurrentTab->setGeometry(r.left() - 2, r.top() - 2, r.width() + 4, r.height() + 4);
    shpCurrentTab->show();
    // Raised so the frame stays drawn over the button it surrounds.
    shpCurrentTab->raise();
    shpCurrentTab->update();
}

void TfrmProject::ShowPage(TSheet sheet)
{
    // Only the index changes here; PageChanged, reached through currentChanged, moves the outline
    // and refreshes the page.
    _pc->setCurrentIndex(sheet);
}

TfrmProject::TSheet TfrmProject::ActivePage() const
{
    // Valid because the sheets were added in enum order.
    return static_cast<TSheet>(_pc->currentIndex());
}

QPushButton* TfrmProject::PageButton(TSheet sheet) const
{
    // The first button showing the sheet, or null when no button does.
    for (auto& [button, s] : m_buttons)
        if (s == sheet)
            return button;
    return nullptr;
}

QWidget* TfrmProject::CurrentTabOutline() const
{
    return shpCurrentTab;
}

QColor TfrmProject::OutlineColour() const
{
    return shpCurrentTab->PenColour;
}

void TfrmProject::CheckOutlineColour()
{
    // The panel's background and the current pen go through the program's TColor. The pen becomes
    // whatever VisibleOutlineColour returns for them.
    TColor panel = FromQColor(_pnlPageButtons->palette().color(_pnlPageButtons->backgroundRole()));
    shpCurrentTab->PenColour =
        ToQColor(VisibleOutlineColour(panel, FromQColor(shpCurrentTab->PenColour)));
    shpCurrentTab->update();
}

void TfrmProject::PageButtonClick(TSheet sheet)
{
    // Blocks a nested call while a page switch is under way.
    if (m_handlingClick)
        return;
    m_handlingClick = true;

    // The guard clears the flag on every exit, an exception included, so later clicks are never
    // locked out.
    struct TClear
    {
        bool& flag;

        ~TClear() { flag = false; }
    } clear{m_handlingClick};

    _pc->setCurrentIndex(sheet);
    // Clicking the button of the page already shown changes no index and emits nothing, so the
    // outline is placed here as well.
    RefreshView();
}

void TfrmProject::PageChanged()
{
    RefreshView();
    // Each page is refreshed only when it is shown, and only if it has been built. Showing General
    // reloads it from the project, which first writes any save still pending.
    switch (ActivePage()) {
    case tsGeneral:
        if (m_pgGeneral)
            m_pgGeneral->LoadFromProject();
        break;
    case tsHardware:
        if (m_pgHardware)
            m_pgHardware->RefreshPage();
        break;
    case tsKeySystem:
        if (m_pgKeySystem)
            m_pgKeySystem->RefreshView();
        break;
    case tsKeyMatrix:
        if (m_pgKeyMatrix)
            m_pgKeyMatrix->RefreshPage();
        break;
    case tsKeys:
        if (m_pgKeys)
            m_pgKeys->RefreshPage();
        break;
    case tsLocks:
        if (m_pgLocks)
            m_pgLocks->RefreshPage();
        break;
    case tsReleases:
        if (m_pgReleases)
            m_pgReleases->RefreshPage();
        break;
    case tsJobs:
        if (m_pgJobs)
            m_pgJobs->RefreshPage();
        break;
    default:
        break;
    }
}

bool TfrmProject::event(QEvent* e)
{
    // The first activation only checks the outline: the window was made on the General page,
    // and an activation that comes later (a dialog closing) must not take the user's page away.
    if (e->type() == QEvent::WindowActivate && !m_activated) {
        // Set before the checks, so a later activation never repeats them.
        m_activated = true;
        CheckOutlineColour();
        RefreshView();
    }
    return TfrmTumbralBase::event(e);
}

void TfrmProject::resizeEvent(QResizeEvent* e)
{
    // The outline follows the buttons when the window changes size.
    TfrmTumbralBase::resizeEvent(e);
    RefreshView();
}

void TfrmProject::keyPressEvent(QKeyEvent* e)
{
    // Embedded in the main window: Escape must not close it, nor Enter press a button.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    TfrmTumbralBase::keyPressEvent(e);
}
