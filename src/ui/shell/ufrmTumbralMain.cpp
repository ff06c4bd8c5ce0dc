/*
 * The main window: a toolbar of tool buttons above a client area, a popup main menu and a status
 * bar, with every command and toolbar click routed through Command so nothing starts while an
 * operation is busy. It takes over the error handler, the project file's OnModified callback and
 * the save-pending handler, keeping the previous ones to restore when it is destroyed, and
 * observes global events. UpdateActions recomputes which commands are enabled and visible, while
 * RefreshSaveState and SavePending keep the Save command and the title's modified mark current. A
 * background check first fires after 5 seconds and then every minute, and a single-shot timer
 * reloads the file, waiting while an operation runs. The start-up work (opening a project given as
 * the only argument and restoring the saved placement) runs once, on the first activation or just
 * after the first show.
 */
#include "ui/shell/ufrmTumbralMain.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/shell/uGlobal.h"
#include "core/shell/uStatusTexts.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uPendingSaves.h"
#include "ui/common/uTranslateWidgets.h"
#include "ui/io/uIoCommands.h"
#include "ui/manufacturers/uDesignerCommands.h"
#include "ui/reports/uReportCommands.h"
#include "ui/shell/uCornerImage.h"
#include "ui/shell/uEmblem.h"
#include "ui/shell/uLocksmithCommands.h"
#include "ui/shell/updates/uUpdateCommands.h"
#include "ui/workspace/ufrmProject.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace {

// A whole decimal integer, as the placement settings are written.
bool ParseInteger(const std::string& text, int& value)
{
    // Empty text is refused before parsing, so a setting with no text keeps the window's current
    // position or size.
    if (text.empty())
        return false;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars accepts no leading '+' or spaces, and after "12px" it has already stored 12 in
    // value while this returns false, so callers must use value only on true.
    auto [ptr, ec] = std::from_chars(first, last, value);
    // The whole text must be consumed: "640" passes, "640px" stops at 'p' and fails, and a number
    // beyond int sets result_out_of_range and fails.
    return ec == std::errc() && ptr == last;
}

} // namespace

TfrmTumbralMain::TfrmTumbralMain(QStringList arguments, QWidget* parent)
    : QMainWindow(parent)
    , m_arguments(std::move(arguments))
{
    setObjectName("frmTumbralMain");
    setWindowIcon(TumbralIcon());
    setAcceptDrops(true);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    setCentralWidget(central);

    // The actions must exist before the menu and toolbar, because menu entries and buttons take
    // them as default actions and the Open button takes the recent-projects menu; _gbControls
    // exists only after CreateToolbar, so it is added to the column afterwards.
    CreateActions();
    CreateMenu();
    CreateToolbar();
    CreateStatusBar();
    column->addWidget(_gbControls);

    m_client = new QWidget(central);
    m_client->setObjectName("_pnlClient");
    m_clientLayout = new QVBoxLayout(m_client);
    m_clientLayout->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the client area all the height the toolbar does not use.
    column->addWidget(m_client, 1);
    imgCorner = new TCornerImage(m_client);
    imgCorner->setObjectName("imgCorner");
    // The corner image is a child of the client area and is moved back to its corner by
    // eventFilter whenever the client area is resized.
    m_client->installEventFilter(this);

    CreateTimers();

    resize(801, 572);
    setMinimumSize(750, 550);
    // The start size is centred on the available area of the window's screen, or of the primary
    // screen. On a 1920×1040 area at the origin the centre is (959,519), so the window moves to
    // (559,233); RestorePlacement replaces this on the first activation.
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect area = s->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }

    // The previous handler is kept and handed back in the destructor, so errors reach the earlier
    // handler again once this window is gone.
    m_previousErrorHandler =
        SetErrorHandler([](const std::string& message) { ShowErrorBox(message); });
    m_previousOnModified = File().OnModified;
    // A running operation (a wizard building the project) updates the window when it ends.
    File().OnModified = [this](TTumbralFile*) {
        if (!IsBusy())
            RefreshSaveState();
    };
    m_previousSavePending = SetSavePendingHandler([this] { SavePending(); });
    // On "Close" the project window is dropped and the phantom hint cleared, so Retranslate no
    // longer puts the old hint back on the phantom check tooltip.
    Global().AddObserver(this, [this](TTumbralFile*, const std::string& event) {
        if (event == "Close") {
            SetProjectWindow(nullptr);
            m_phantomHint.clear();
        }
        // A running operation updates the window when it ends.
        if (!IsBusy())
            UpdateActions();
    });

    // Texts are set before the enabled and visible states, which build the title from translated
    // captions.
    Retranslate();
    UpdateActions();
}

TfrmTumbralMain::~TfrmTumbralMain()
{
    // The global object may already be gone during shutdown, so the observer and the file callback
    // are only unhooked while it exists; the save-pending and error handlers are restored either
    // way.
    if (TGlobal::Exists()) {
        Global().RemoveObserver(this);
        File().OnModified = m_previousOnModified;
    }
    SetSavePendingHandler(std::move(m_previousSavePending));
    SetErrorHandler(std::move(m_previousErrorHandler));
}

TTumbralFile& TfrmTumbralMain::File() const
{
    return Global().ProjectFile();
}

QAction* TfrmTumbralMain::AddCommand(const char* name,
                                     const QIcon& icon,
                                     std::function<void()> handler,
                                     const QKeySequence& shortcut)
{
    // The text is left empty here; only the icon and the object name are set.
    auto* action = new QAction(icon, QString(), this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    // Adding the action to the window keeps its shortcut live while the popup menu is closed. Each
    // trigger goes through Command, so a shortcut pressed during a busy operation does nothing.
    addAction(action); // shortcuts work while the popup menu is closed
    connect(action, &QAction::triggered, this, [this, handler = std::move(handler)]() {
        Command(handler);
    });
    return action;
}

QAction* TfrmTumbralMain::AddCommand(const char* name, TCommandBody body, const QIcon& icon)
{
    // An empty body stands for a command its subsystem does not offer: it gets a no-op action, is
    // hidden and recorded in m_unbuilt, and UpdateActions hides it again on every refresh so it
    // never shows up.
    if (!body) {
        QAction* action = AddCommand(name, icon, [] {});
        action->setVisible(false);
        m_unbuilt.push_back(action);
        return action;
    }
    // A built command's body receives the window itself.
    return AddCommand(name, icon, [this, body = std::move(body)]() { body(*this); });
}

void TfrmTumbralMain::CreateActions()
{
    QStyle* st = style();
    actFileNew = AddCommand(
        "actFileNew",
        st->standardIcon(QStyle::SP_FileIcon),
        [this] { DoFileNew(); },
        Qt::CTRL | Qt::Key_N);
    actFileOpen = AddCommand(
        "actFileOpen",
        st->standardIcon(QStyle::SP_DialogOpenButton),
        [this] { DoFileOpen(); },
        Qt::CTRL | Qt::Key_O);
    actSave = AddCommand(
        "actSave",
        st->standardIcon(QStyle::SP_DialogSaveButton),
        [this] { DoSave(); },
        Qt::CTRL | Qt::Key_S);
    actFileSaveAs = AddCommand(
        "actFileSaveAs", {}, [this] { DoSaveAs(); }, Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    actFileClose = AddCommand(
        "actFileClose",
        st->standardIcon(QStyle::SP_DialogCloseButton),
        [this] { DoFileClose(); },
        Qt::CTRL | Qt::Key_W);
    actFileExit = AddCommand(
        "actFileExit",
        st->standardIcon(QStyle::SP_DialogCancelButton),
        [this] { DoFileExit(); },
        Qt::CTRL | Qt::Key_Q);
    actCodeSystem = AddCommand(
        "actCodeSystem",
        st->standardIcon(QStyle::SP_DialogApplyButton),
        [this] { DoCodeSystem(); },
        Qt::Key_F9);
    actPhantomCheck = AddCommand(
        "actPhantomCheck",
        st->standardIcon(QStyle::SP_MessageBoxWarning),
        [this] { DoPhantomCheck(); },
        Qt::Key_F7);
    actPresets = AddCommand("actPresets", {}, [this] { DoPresets(); });
    actHelpAbout = AddCommand("actHelpAbout", {}, [this] { DoHelpAbout(); });
    actOpenManual = AddCommand(
        "actOpenManual", {}, [this] { DoOpenManual(); }, Qt::Key_F1);
    actClearRecentProjects = AddCommand("actClearRecentProjects", {}, [this] { DoClearRecent(); });

    // Commands whose bodies live in their subsystems.
    TIoCommands io = IoCommands();
    actImportCutwise = AddCommand("actImportCutwise", io.ImportCutwise);
    actImportJson = AddCommand("actImportJson", io.ImportJson);
    actImportSpreadsheet = AddCommand("actImportSpreadsheet", io.ImportSpreadsheet);
    actImportIC = AddCommand("actImportIC", io.ImportIC);
    actImportLockroll = AddCommand("actImportLockroll", io.ImportLockroll);
    actExportCSV = AddCommand("actExportCSV", io.ExportCSV);
    actExportXML = AddCommand("actExportXML", io.ExportXML);
    actExportHTML = AddCommand("actExportHTML", io.ExportHTML);
    actExportSpreadsheet = AddCommand("actExportSpreadsheet", io.ExportSpreadsheet);
    TReportCommands reports = ReportCommands();
    actPrint = AddCommand("actPrint", reports.Print);
    TDesignerCommands designer = DesignerCommands();
    actRecreateAs = AddCommand("actRecreateAs", designer.RecreateAs);
    actCreateMultiAxisSystem =
        AddCommand("actCreateMultiAxisSystem", designer.CreateMultiAxisSystem);
    actSetupLocksmith = AddCommand("actSetupLocksmith", SetupLocksmithCommand());
    TUpdateCommands updates = UpdateCommands();
    actCheckUpdates = AddCommand("actCheckUpdates", updates.CheckUpdates);
    actInstallUpdates = AddCommand(
        "actInstallUpdates", updates.InstallUpdates, st->standardIcon(QStyle::SP_ArrowDown));
}

void TfrmTumbralMain::CreateMenu()
{
    mnuMain = new QMenu(this);
    mnuMain->setObjectName("mnuMain");
    mnuRecentProjects = new QMenu(mnuMain);
    mnuRecentProjects->setObjectName("mnuRecentProjects");
    // The recent list is refilled each time the menu is about to open, and the refill runs inside
    // Guarded.
    connect(mnuRecentProjects, &QMenu::aboutToShow, this, [this] {
        Guarded([this] { FillRecentMenu(); });
    });
    mnuMain->addMenu(mnuRecentProjects);
    mnuMain->addAction(actSave);
    mnuMain->addAction(actFileSaveAs);
    mnuMain->addAction(actRecreateAs);
    mnuMain->addSeparator();
    mnuFileImport = new QMenu(mnuMain);
    mnuFileImport->setObjectName("mnuFileImport");
    mnuFileImport->addActions(
        {actImportCutwise, actImportJson, actImportSpreadsheet, actImportIC, actImportLockroll});
    mnuMain->addMenu(mnuFileImport);
    mnuExport = new QMenu(mnuMain);
    mnuExport->setObjectName("mnuExport");
    mnuExport->addActions({actExportCSV, actExportXML, actExportHTML, actExportSpreadsheet});
    mnuMain->addMenu(mnuExport);
    mnuMain->addAction(actPrint);
    mnuMain->addSeparator();
    mnuMain->addAction(actPresets);
    mnuMain->addAction(actCreateMultiAxisSystem);
    // This entry has no handler; Retranslate gives it its caption and UpdateActions keeps it
    // hidden.
    _mnuRandom = new QAction(this);
    _mnuRandom->setObjectName("_mnuRandom");
    _mnuRandom->setVisible(false);
    mnuMain->addAction(_mnuRandom);
    mnuMain->addAction(actSetupLocksmith);
    mnuMain->addSeparator();
    mnuMain->addAction(actOpenManual);
    mnuMain->addAction(actHelpAbout);
    mnuMain->addAction(actCheckUpdates);
    mnuMain->addSeparator();
    mnuMain->addAction(actFileExit);
}

// Every button gets this window as its event filter so Enter cannot press it; a null action lets a
// button carry its own click handler instead of a default action.
QToolButton* TfrmTumbralMain::MakeButton(const char* name, QAction* action)
{
    auto* button = new QToolButton(_gbControls);
    button->setObjectName(name);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    button->setMinimumWidth(64);
    button->installEventFilter(this);
    if (action)
        button->setDefaultAction(action);
    return button;
}

void TfrmTumbralMain::CreateToolbar()
{
    _gbControls = new QGroupBox(this);
    _gbControls->setObjectName("_gbControls");
    auto* row = new QHBoxLayout(_gbControls);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    btnMenu = MakeButton("btnMenu", nullptr);
    btnMenu->setIcon(style()->standardIcon(QStyle::SP_TitleBarUnshadeButton));
    // The menu button has no action, so its click goes through Command on its own, like the
    // actions do.
    connect(btnMenu, &QToolButton::clicked, this, [this]() { Command([this]() { ShowMenu(); }); });
    btnNew = MakeButton("btnNew", actFileNew);
    btnOpen = MakeButton("btnOpen", actFileOpen);
    // The recent projects drop down from the Open button too.
    btnOpen->setMenu(mnuRecentProjects);
    btnOpen->setPopupMode(QToolButton::MenuButtonPopup);
    btnSave = MakeButton("btnSave", actSave);
    btnClose = MakeButton("btnClose", actFileClose);
    btnCodeSystem = MakeButton("btnCodeSystem", actCodeSystem);
    btnPhantomCheck = MakeButton("btnPhantomCheck", actPhantomCheck);
    btnInstallUpdate = MakeButton("btnInstallUpdate", actInstallUpdates);
    btnExit = MakeButton("btnExit", actFileExit);
    for (QToolButton* b :
         {btnMenu, btnNew, btnOpen, btnSave, btnClose, btnCodeSystem, btnPhantomCheck})
        row->addWidget(b);
    // The stretch pushes the install-update and exit buttons to the right end of the row.
    row->addStretch(1);
    row->addWidget(btnInstallUpdate);
    row->addWidget(btnExit);
}

void TfrmTumbralMain::CreateStatusBar()
{
    m_status = new QLabel(this);
    m_status->setObjectName("_lblStatus");
    // Plain text keeps a file name containing markup characters from being rendered as markup.
    m_status->setTextFormat(Qt::PlainText);
    m_counts = new QLabel(this);
    m_counts->setObjectName("_lblCounts");
    m_counts->setTextFormat(Qt::PlainText);
    statusBar()->setObjectName("_sbStatus");
    // The status text takes the spare width, and the counts stay as a permanent widget at the
    // right end.
    statusBar()->addWidget(m_status, 1);
    statusBar()->addPermanentWidget(m_counts);
}

void TfrmTumbralMain::CreateTimers()
{
    tmrCheckBackground = new QTimer(this);
    tmrCheckBackground->setObjectName("tmrCheckBackground");
    // 5 seconds applies to the first check only; DoCheckBackground raises the interval to a
    // minute.
    tmrCheckBackground->setInterval(5000);
    connect(tmrCheckBackground, &QTimer::timeout, this, [this]() { DoCheckBackground(); });
    tmrCheckBackground->start();

    tmrRefreshFile = new QTimer(this);
    tmrRefreshFile->setObjectName("tmrRefreshFile");
    tmrRefreshFile->setInterval(100);
    // Being single-shot, a start while the timer is pending restarts it, so a burst of requests
    // within 100 ms leads to one reload.
    tmrRefreshFile->setSingleShot(true);
    connect(tmrRefreshFile, &QTimer::timeout, this, [this]() { DoRefreshFile(); });
}

void TfrmTumbralMain::Command(const std::function<void()>& work)
{
    // A command asked for during a running operation is dropped, not queued.
    if (IsBusy())
        return;
    Guarded(work);
}

// --- activation, placement and closing ---

bool TfrmTumbralMain::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        Activated();
    return QMainWindow::event(e);
}

void TfrmTumbralMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // A display without a window manager may never activate the window; the start-up work
    // must not depend on it.
    if (m_firstActivation)
        QTimer::singleShot(0, this, [this]() {
            if (m_firstActivation)
                Activated();
        });
}

void TfrmTumbralMain::Activated()
{
    if (m_firstActivation) {
        // The flag is cleared before the start-up work, so an activation caused by that work (a
        // dialog while opening a project) does not repeat it.
        m_firstActivation = false;
        FirstActivation();
    }
    // The progress window and the dialogs of a running operation activate the window too; it is
    // brought up to date when the operation ends.
    if (IsBusy())
        return;
    Guarded([this]() {
        Retranslate();
        UpdateActions();
    });
}

void TfrmTumbralMain::FirstActivation()
{
    // A project is opened only when exactly one argument was given; none or several open nothing.
    if (m_arguments.size() == 1)
        Guarded([this]() { OpenProject(m_arguments.front().toStdString()); });
    // Placement is restored in its own Guarded call, after and apart from the project opening.
    Guarded([this]() { RestorePlacement(); });
}

QSize TfrmTumbralMain::ScreenSize() const
{
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    // Without any screen a 1024×768 size is assumed.
    return s ? s->geometry().size() : QSize(1024, 768);
}

void TfrmTumbralMain::RestorePlacement()
{
    TGlobal& g = Global();
    const QSize screenSize = ScreenSize();
    int left = x();
    int top = y();
    int value = 0;
    if (ParseInteger(g.GetSetting("WindowLeft"), value))
        left = std::max(0, value);
    if (ParseInteger(g.GetSetting("WindowTop"), value))
        top = std::max(0, value);
    // The top-left corner is kept at least 64 pixels inside the screen: on a 1920-pixel-wide
    // screen a saved left of 3000 becomes 1856, and a negative value becomes 0.
    left = std::clamp(left, 0, std::max(0, screenSize.width() - 64));
    top = std::clamp(top, 0, std::max(0, screenSize.height() - 64));
    int width = this->width();
    int height = this->height();
    // Width and height are taken as stored; only the minimum size set in the constructor bounds
    // them.
    if (ParseInteger(g.GetSetting("WindowWidth"), value))
        width = value;
    if (ParseInteger(g.GetSetting("WindowHeight"), value))
        height = value;
    // Any stored text other than "no" restores the window maximized.
    const bool maximized = g.GetSetting("Maximized") != "no";

    // The maximized state is cleared first so that move and resize set the normal geometry, then
    // it is put back on top of it.
    setWindowState(windowState() & ~Qt::WindowMaximized);
    move(left, top);
    resize(width, height);
    if (maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmTumbralMain::SavePlacement()
{
    const bool maximized = isMaximized();
    // The normal placement is what the next start restores beneath the maximized state.
    const QRect normal =
        maximized && normalGeometry().isValid() ? normalGeometry() : QRect(pos(), size());
    TGlobal& g = Global();
    g.BeginSettings();
    try {
        g.SetSetting("Maximized", maximized ? "yes" : "no");
        g.SetSetting("WindowLeft", std::to_string(normal.x()));
        g.SetSetting("WindowTop", std::to_string(normal.y()));
        g.SetSetting("WindowWidth", std::to_string(normal.width()));
        g.SetSetting("WindowHeight", std::to_string(normal.height()));
    } catch (...) {
        // Settings are committed even when a SetSetting throws, and the exception then goes on, so
        // a BeginSettings is never left without its commit.
        g.CommitSettings();
        throw;
    }
    g.CommitSettings();
}

void TfrmTumbralMain::closeEvent(QCloseEvent* e)
{
    if (IsBusy()) {
        e->ignore();
        return;
    }
    bool canClose = false;
    // canClose starts false, so a save check that does not finish keeps the window open.
    Guarded([&]() { canClose = CheckSaved(); });
    if (!canClose) {
        e->ignore();
        return;
    }
    // Placement is only stored once closing is certain, and it runs inside Guarded just before the
    // close is accepted.
    Guarded([this]() { SavePlacement(); });
    e->accept();
}

void TfrmTumbralMain::keyPressEvent(QKeyEvent* e)
{
    // Enter never presses a toolbar button by accident.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

bool TfrmTumbralMain::eventFilter(QObject* watched, QEvent* e)
{
    // Toolbar buttons send their key presses here through the filter set in MakeButton; Enter and
    // Return on them are swallowed.
    if (e->type() == QEvent::KeyPress && qobject_cast<QToolButton*>(watched)) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return true;
    }
    if (watched == m_client && e->type() == QEvent::Resize)
        PlaceCornerImage();
    return QMainWindow::eventFilter(watched, e);
}

void TfrmTumbralMain::PlaceCornerImage()
{
    // The image sits 8 pixels in from the client area's bottom-right corner.
    imgCorner->move(m_client->width() - imgCorner->width() - 8,
                    m_client->height() - imgCorner->height() - 8);
}

void TfrmTumbralMain::dragEnterEvent(QDragEnterEvent* e)
{
    // While busy, or when nothing local is offered, the drag is left unaccepted, so no drop is
    // offered either.
    if (IsBusy() || !e->mimeData()->hasUrls())
        return;
    for (const QUrl& url : e->mimeData()->urls()) {
        if (url.isLocalFile()) {
            e->acceptProposedAction();
            return;
        }
    }
}

void TfrmTumbralMain::dropEvent(QDropEvent* e)
{
    QStringList files;
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    if (files.isEmpty())
        return;
    // Only the first local file is opened, and only after CheckSaved agrees; a drop while busy is
    // ignored by Command.
    e->acceptProposedAction();
    Command([&]() {
        if (!CheckSaved())
            return;
        OpenProject(files.front().toStdString());
    });
}

void TfrmTumbralMain::Retranslate()
{
    // A dialog open over the window translates itself; the toolkit's own (file dialogs, message
    // boxes) name their parts too, and a pass over them would put phrase codes on their labels.
    for (QObject* child : children())
        if (!qobject_cast<QDialog*>(child))
            TranslateTree(child);
    TranslateComponent(this);
    // The hidden placeholder gets its caption directly.
    if (_mnuRandom)
        _mnuRandom->setText(Tr("mnuRandom.Caption"));
    // The phantom hint is reapplied after the translation pass so the tooltip keeps it.
    if (!m_phantomHint.isEmpty())
        actPhantomCheck->setToolTip(m_phantomHint);
}

void TfrmTumbralMain::ShowMenu()
{
    // The menu drops from the bottom-left corner of the menu button.
    mnuMain->popup(btnMenu->mapToGlobal(QPoint(0, btnMenu->height())));
}

// --- the state shown ---

void TfrmTumbralMain::UpdateActions()
{
    TTumbralFile& file = File();
    const bool open = file.IsOpen();
    // Open stays available at all times; the commands in the list below need an open project.
    actFileOpen->setEnabled(true);
    for (QAction* a : {actFileClose,
                       actFileSaveAs,
                       actCodeSystem,
                       actExportCSV,
                       actExportXML,
                       actExportHTML,
                       actExportSpreadsheet,
                       actRecreateAs,
                       actPrint})
        a->setEnabled(open);
    TSystemType* type = open ? file.GetSystemType() : nullptr;
    // Phantom check needs an open project whose system type supports it.
    actPhantomCheck->setEnabled(type && type->SupportsPhantomCheck());
    const auto built = [this](QAction* a) {
        return std::find(m_unbuilt.begin(), m_unbuilt.end(), a) == m_unbuilt.end();
    };
    for (QAction* a : m_unbuilt)
        a->setVisible(false);
    // The install-updates command shows only when its subsystem is built and an update is ready.
    if (built(actInstallUpdates))
        actInstallUpdates->setVisible(UpdateReady());
    // These two imports and the placeholder entry stay hidden whatever the state.
    actImportLockroll->setVisible(false);
    actImportIC->setVisible(false);
    _mnuRandom->setVisible(false);
    // A standalone tool button does not follow its action's visibility by itself.
    for (QToolButton* b : {btnNew,
                           btnOpen,
                           btnSave,
                           btnClose,
                           btnCodeSystem,
                           btnPhantomCheck,
                           btnInstallUpdate,
                           btnExit})
        b->setVisible(b->defaultAction()->isVisible());
    // A submenu whose commands are all hidden is hidden with them.
    for (QMenu* menu : {mnuFileImport, mnuExport}) {
        const auto entries = menu->actions();
        menu->menuAction()->setVisible(
            std::any_of(entries.begin(), entries.end(), [](QAction* a) { return a->isVisible(); }));
    }
    // A closed file takes its project window with it; otherwise the project window is redrawn.
    if (!open && m_projectWindow)
        SetProjectWindow(nullptr);
    if (m_projectWindow)
        m_projectWindow->RefreshView();
    RefreshTitle();
    // Reading the modified state writes what is pending first.
    m_savePending = false;
    RefreshSaveState();
}

void TfrmTumbralMain::RefreshSaveState()
{
    TTumbralFile& file = File();
    const bool open = file.IsOpen();
    // Save is enabled for edits not yet written (m_savePending) as well as for a modified file.
    const bool unsaved = open && (m_savePending || file.Modified());
    actSave->setEnabled(unsaved);
    // The mark needs the title of an open project.
    if (open != windowTitle().contains("[*]"))
        RefreshTitle();
    setWindowModified(unsaved);
    RefreshCounts();
}

void TfrmTumbralMain::SavePending()
{
    // Nothing is marked while busy or with no project open; the file callback and UpdateActions
    // bring the state up to date later.
    if (IsBusy() || !File().IsOpen())
        return;
    // Save is offered at once; it writes the pending edits before the file.
    m_savePending = true;
    actSave->setEnabled(true);
    if (!windowTitle().contains("[*]"))
        RefreshTitle();
    setWindowModified(true);
}

void TfrmTumbralMain::RefreshTitle()
{
    TTumbralFile& file = File();
    const QString caption = Tr("frmTumbralMain.Caption");
    if (file.IsOpen()) {
        const std::string name = file.HasRealFile()
                                     ? std::filesystem::path(file.FileName()).filename().string()
                                     : Translate("MainTitle_Untitled");
        // "[*]" is where the toolkit shows the modified mark.
        setWindowTitle(QString::fromStdString(
            TumbralFormat(Translate("MainTitle_Project"), {name + "[*]", caption.toStdString()})));
    } else {
        setWindowTitle(caption);
        // The closed title has no "[*]" to carry the mark, so it is cleared here.
        setWindowModified(false);
    }
    // The caption also becomes the application display name.
    QGuiApplication::setApplicationDisplayName(caption);
}

void TfrmTumbralMain::RefreshCounts()
{
    TTumbralFile& file = File();
    // The counts are empty while no project is open.
    m_counts->setText(
        file.IsOpen() ? QString::fromStdString(ProjectCountsText(file.KeyCount(), file.LockCount()))
                      : QString());
}

void TfrmTumbralMain::ShowStatus(const std::string& text)
{
    m_status->setText(QString::fromStdString(text));
}

QString TfrmTumbralMain::StatusText() const
{
    return m_status->text();
}

QString TfrmTumbralMain::CountsText() const
{
    return m_counts->text();
}

void TfrmTumbralMain::RequestRefreshFile()
{
    // Restarting the pending single-shot timer puts off the reload by another 100 ms.
    tmrRefreshFile->start();
}

void TfrmTumbralMain::DoCheckBackground()
{
    // Stopping and restarting makes the new one-minute interval count from now; the timer restarts
    // even while busy, so the check keeps recurring.
    tmrCheckBackground->stop();
    tmrCheckBackground->setInterval(60000);
    if (!IsBusy())
        Guarded([this]() {
            UpdateBackgroundWork();
            UpdateActions();
        });
    tmrCheckBackground->start();
}

void TfrmTumbralMain::DoRefreshFile()
{
    tmrRefreshFile->stop();
    // While busy the reload is retried every 100 ms until the operation ends.
    if (IsBusy()) {
        // Never reload under a running operation; try again once it is over.
        tmrRefreshFile->start();
        return;
    }
    Guarded([this]() {
        // The file is reloaded only while a project is open, but the actions are refreshed either
        // way.
        if (File().IsOpen())
            File().LoadFile();
        UpdateActions();
    });
}
