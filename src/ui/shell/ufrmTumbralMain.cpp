#include "ui/shell/ufrmTumbralMain.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uFileNames.h"
#include "core/common/uPlatform.h"
#include "core/common/uPrompts.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uTranslateWidgets.h"
#include "ui/common/ufrmTumbralBase.h"
#include "ui/engine/ufrmPresets.h"
#include "ui/engine/ufrmSelectWizard.h"
#include "ui/shell/uCornerImage.h"
#include "ui/shell/uEmblem.h"
#include "ui/workspace/ufrmProject.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <filesystem>

#ifndef TUMBRAL_VERSION
#define TUMBRAL_VERSION "1.0.0"
#endif

namespace {

const char* const kManualName = "Tumbral - Manual - English.pdf";
const char* const kProjectFilter = "Tumbral (*.tmb)";

// A whole decimal integer, as the placement settings are written.
bool ParseInteger(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    const char* first = text.data();
    const char* last = first + text.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last;
}

// Runs its action when the scope ends, also when it ends by an exception.
class TFinally
{
public:
    explicit TFinally(std::function<void()> action)
        : m_action(std::move(action))
    {}

    TFinally(const TFinally&) = delete;
    TFinally& operator=(const TFinally&) = delete;

    ~TFinally()
    {
        try {
            m_action();
        } catch (...) {
            // Clean-up must not replace the error that is on its way to the handler.
        }
    }

private:
    std::function<void()> m_action;
};

} // namespace

class TfrmTumbralMain::TBusyScope
{
public:
    explicit TBusyScope(TfrmTumbralMain& window)
        : m_window(window)
    {
        ++m_window.m_busy;
    }

    ~TBusyScope() { --m_window.m_busy; }

    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    TfrmTumbralMain& m_window;
};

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

    CreateActions();
    CreateMenu();
    CreateToolbar();
    column->addWidget(_gbControls);

    m_client = new QWidget(central);
    m_client->setObjectName("_pnlClient");
    m_clientLayout = new QVBoxLayout(m_client);
    m_clientLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_client, 1);
    imgCorner = new TCornerImage(m_client);
    imgCorner->setObjectName("imgCorner");
    m_client->installEventFilter(this);

    CreateTimers();

    resize(801, 572);
    setMinimumSize(750, 550);
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect area = s->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }

    m_previousErrorHandler =
        SetErrorHandler([](const std::string& message) { ShowErrorBox(message); });
    m_previousOnModified = File().OnModified;
    // A running operation (a wizard building the project) updates the window when it ends.
    File().OnModified = [this](TTumbralFile*) {
        if (!IsBusy())
            actSave->setEnabled(true);
    };
    Global().AddObserver(this, [this](TTumbralFile*, const std::string& event) {
        if (event == "Close") {
            SetProjectWindow(nullptr);
            m_phantomHint.clear();
        }
        // A running operation updates the window when it ends.
        if (!IsBusy())
            UpdateActions();
    });

    Retranslate();
    UpdateActions();
}

TfrmTumbralMain::~TfrmTumbralMain()
{
    if (TGlobal::Exists()) {
        Global().RemoveObserver(this);
        File().OnModified = m_previousOnModified;
    }
    SetErrorHandler(std::move(m_previousErrorHandler));
}

TTumbralFile& TfrmTumbralMain::File() const
{
    return Global().ProjectFile();
}

QAction* TfrmTumbralMain::MakeAction(const char* name, const QIcon& icon)
{
    auto* action = new QAction(icon, QString(), this);
    action->setObjectName(name);
    addAction(action); // shortcuts work while the popup menu is closed
    return action;
}

void TfrmTumbralMain::CreateActions()
{
    QStyle* st = style();
    actFileNew = MakeAction("actFileNew", st->standardIcon(QStyle::SP_FileIcon));
    actFileNew->setShortcut(QKeySequence::New);
    connect(
        actFileNew, &QAction::triggered, this, [this]() { Command([this]() { DoFileNew(); }); });
    actFileOpen = MakeAction("actFileOpen", st->standardIcon(QStyle::SP_DialogOpenButton));
    actFileOpen->setShortcut(QKeySequence::Open);
    connect(
        actFileOpen, &QAction::triggered, this, [this]() { Command([this]() { DoFileOpen(); }); });
    actSave = MakeAction("actSave", st->standardIcon(QStyle::SP_DialogSaveButton));
    actSave->setShortcut(QKeySequence::Save);
    connect(actSave, &QAction::triggered, this, [this]() { Command([this]() { DoSave(); }); });
    actFileSaveAs = MakeAction("actFileSaveAs");
    actFileSaveAs->setShortcut(QKeySequence::SaveAs);
    connect(
        actFileSaveAs, &QAction::triggered, this, [this]() { Command([this]() { DoSaveAs(); }); });
    actFileClose = MakeAction("actFileClose", st->standardIcon(QStyle::SP_DialogCloseButton));
    connect(actFileClose, &QAction::triggered, this, [this]() {
        Command([this]() { DoFileClose(); });
    });
    actFileExit = MakeAction("actFileExit", st->standardIcon(QStyle::SP_DialogCancelButton));
    actFileExit->setShortcut(QKeySequence::Quit);
    connect(
        actFileExit, &QAction::triggered, this, [this]() { Command([this]() { DoFileExit(); }); });
    actCodeSystem = MakeAction("actCodeSystem", st->standardIcon(QStyle::SP_DialogApplyButton));
    connect(actCodeSystem, &QAction::triggered, this, [this]() {
        Command([this]() { DoCodeSystem(); });
    });
    actPhantomCheck = MakeAction("actPhantomCheck", st->standardIcon(QStyle::SP_MessageBoxWarning));
    connect(actPhantomCheck, &QAction::triggered, this, [this]() {
        Command([this]() { DoPhantomCheck(); });
    });
    actPresets = MakeAction("actPresets");
    connect(
        actPresets, &QAction::triggered, this, [this]() { Command([this]() { DoPresets(); }); });
    actHelpAbout = MakeAction("actHelpAbout");
    connect(actHelpAbout, &QAction::triggered, this, [this]() {
        Command([this]() { DoHelpAbout(); });
    });
    actOpenManual = MakeAction("actOpenManual");
    actOpenManual->setShortcut(QKeySequence::HelpContents);
    connect(actOpenManual, &QAction::triggered, this, [this]() {
        Command([this]() { DoOpenManual(); });
    });

    // Commands whose windows come with later work: present under their names, never shown, so
    // no visible command does nothing.
    actRecreateAs = MakeAction("actRecreateAs");
    actImportCutwise = MakeAction("actImportCutwise");
    actImportJson = MakeAction("actImportJson");
    actImportSpreadsheet = MakeAction("actImportSpreadsheet");
    actImportIC = MakeAction("actImportIC");
    actImportLockroll = MakeAction("actImportLockroll");
    actExportCSV = MakeAction("actExportCSV");
    actExportXML = MakeAction("actExportXML");
    actExportHTML = MakeAction("actExportHTML");
    actExportSpreadsheet = MakeAction("actExportSpreadsheet");
    actPrint = MakeAction("actPrint");
    actCreateMultiAxisSystem = MakeAction("actCreateMultiAxisSystem");
    actSetupLocksmith = MakeAction("actSetupLocksmith");
    actCheckUpdates = MakeAction("actCheckUpdates");
    actInstallUpdates = MakeAction("actInstallUpdates", st->standardIcon(QStyle::SP_ArrowDown));
    for (QAction* a : {actRecreateAs,
                       actImportCutwise,
                       actImportJson,
                       actImportSpreadsheet,
                       actImportIC,
                       actImportLockroll,
                       actExportCSV,
                       actExportXML,
                       actExportHTML,
                       actExportSpreadsheet,
                       actPrint,
                       actCreateMultiAxisSystem,
                       actSetupLocksmith,
                       actCheckUpdates,
                       actInstallUpdates})
        a->setVisible(false);
}

void TfrmTumbralMain::CreateMenu()
{
    mnuMain = new QMenu(this);
    mnuMain->setObjectName("mnuMain");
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
    connect(btnMenu, &QToolButton::clicked, this, [this]() { Command([this]() { ShowMenu(); }); });
    btnNew = MakeButton("btnNew", actFileNew);
    btnOpen = MakeButton("btnOpen", actFileOpen);
    btnSave = MakeButton("btnSave", actSave);
    btnClose = MakeButton("btnClose", actFileClose);
    btnCodeSystem = MakeButton("btnCodeSystem", actCodeSystem);
    btnPhantomCheck = MakeButton("btnPhantomCheck", actPhantomCheck);
    btnInstallUpdate = MakeButton("btnInstallUpdate", actInstallUpdates);
    btnExit = MakeButton("btnExit", actFileExit);
    for (QToolButton* b :
         {btnMenu, btnNew, btnOpen, btnSave, btnClose, btnCodeSystem, btnPhantomCheck})
        row->addWidget(b);
    row->addStretch(1);
    row->addWidget(btnInstallUpdate);
    row->addWidget(btnExit);
}

void TfrmTumbralMain::CreateTimers()
{
    tmrCheckBackground = new QTimer(this);
    tmrCheckBackground->setObjectName("tmrCheckBackground");
    tmrCheckBackground->setInterval(5000);
    connect(tmrCheckBackground, &QTimer::timeout, this, [this]() { DoCheckBackground(); });
    tmrCheckBackground->start();

    tmrRefreshFile = new QTimer(this);
    tmrRefreshFile->setObjectName("tmrRefreshFile");
    tmrRefreshFile->setInterval(100);
    tmrRefreshFile->setSingleShot(true);
    connect(tmrRefreshFile, &QTimer::timeout, this, [this]() { DoRefreshFile(); });
}

void TfrmTumbralMain::Command(const std::function<void()>& work)
{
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
    if (m_arguments.size() == 1)
        Guarded([this]() { OpenProject(m_arguments.front().toStdString()); });
    Guarded([this]() { RestorePlacement(); });
}

QSize TfrmTumbralMain::ScreenSize() const
{
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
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
    left = std::clamp(left, 0, std::max(0, screenSize.width() - 64));
    top = std::clamp(top, 0, std::max(0, screenSize.height() - 64));
    int width = this->width();
    int height = this->height();
    if (ParseInteger(g.GetSetting("WindowWidth"), value))
        width = value;
    if (ParseInteger(g.GetSetting("WindowHeight"), value))
        height = value;
    const bool maximized = g.GetSetting("Maximized") != "no";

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
    Guarded([&]() { canClose = CheckSaved(); });
    if (!canClose) {
        e->ignore();
        return;
    }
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
    imgCorner->move(m_client->width() - imgCorner->width() - 8,
                    m_client->height() - imgCorner->height() - 8);
}

void TfrmTumbralMain::dragEnterEvent(QDragEnterEvent* e)
{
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
    if (_mnuRandom)
        _mnuRandom->setText(Tr("mnuRandom.Caption"));
    if (!m_phantomHint.isEmpty())
        actPhantomCheck->setToolTip(m_phantomHint);
}

void TfrmTumbralMain::ShowMenu()
{
    mnuMain->popup(btnMenu->mapToGlobal(QPoint(0, btnMenu->height())));
}

// --- the project window ---

QWidget* TfrmTumbralMain::CreateProjectWindow()
{
    return new TfrmProject;
}

void TfrmTumbralMain::SetProjectWindow(QWidget* window)
{
    if (window == m_projectWindow)
        return;
    if (QWidget* old = m_projectWindow) {
        m_projectWindow = nullptr;
        // Later: the old window may be the one whose command led here.
        old->hide();
        m_clientLayout->removeWidget(old);
        old->deleteLater();
    }
    if (!window) {
        imgCorner->show();
        return;
    }
    m_projectWindow = window;
    window->setParent(m_client, Qt::Widget);
    TranslateTree(window);
    m_clientLayout->addWidget(window);
    imgCorner->hide();
    window->show();
}

void TfrmTumbralMain::OpenProject(const std::string& fileName)
{
    SetProjectWindow(nullptr);
    TBusyScope busy(*this);
    TFinally done([this]() {
        Global().HideProgress();
        UpdateActions();
    });
    Global().ShowProgress(Translate("Progress_Loading"));
    try {
        File().OpenFile(fileName);
    } catch (const TTumbralException&) {
        throw;
    } catch (const TAbortException&) {
        throw;
    } catch (const std::exception& e) {
        // The database layer speaks of its own calls; say which file failed to open.
        throw TTumbralException("Error_OpenProject", {fileName, e.what()});
    }
    if (File().IsOpen())
        SetProjectWindow(CreateProjectWindow());
}

void TfrmTumbralMain::UpdateActions()
{
    TTumbralFile& file = File();
    const bool open = file.IsOpen();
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
    actSave->setEnabled(open && file.Modified());
    TSystemType* type = open ? file.GetSystemType() : nullptr;
    actPhantomCheck->setEnabled(type && type->SupportsPhantomCheck());
    // No update checker yet: nothing is ever ready to install.
    actInstallUpdates->setVisible(false);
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
    if (!open && m_projectWindow)
        SetProjectWindow(nullptr);
    if (m_projectWindow)
        QMetaObject::invokeMethod(m_projectWindow, "RefreshView");
    const QString caption = Tr("frmTumbralMain.Caption");
    setWindowTitle(caption);
    QGuiApplication::setApplicationDisplayName(caption);
}

bool TfrmTumbralMain::CheckSaved()
{
    TTumbralFile& file = File();
    if (!file.IsOpen() || !file.Modified())
        return true;
    if (!GlobalPrompts().Question(Translate("NotSaved_Title"), Translate("NotSaved_Text")))
        return true;
    DoSave();
    return !file.IsOpen() || !file.Modified();
}

void TfrmTumbralMain::RequestRefreshFile()
{
    tmrRefreshFile->start();
}

// --- commands ---

std::unique_ptr<QFileDialog> TfrmTumbralMain::MakeFileDialog(const char* name, bool save)
{
    auto dialog = std::make_unique<QFileDialog>(this);
    dialog->setObjectName(name);
    TranslateComponent(dialog.get());
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setDefaultSuffix("tmb");
    dialog->setNameFilter(kProjectFilter);
    const std::string defaultPath = Global().GetSetting("DefaultPath");
    dialog->setDirectory(defaultPath.empty() ? QDir::homePath()
                                             : QString::fromStdString(defaultPath));
    return dialog;
}

QString TfrmTumbralMain::ExecuteFileDialog(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

void TfrmTumbralMain::DoFileNew()
{
    if (!CheckSaved())
        return;
    {
        TBusyScope busy(*this);
        File().Close();
        SetProjectWindow(nullptr);
        RunNewProjectDialog(this);
        if (File().IsOpen())
            SetProjectWindow(CreateProjectWindow());
    }
    UpdateActions();
    update();
}

void TfrmTumbralMain::DoFileOpen()
{
    if (!CheckSaved())
        return;
    SetProjectWindow(nullptr);
    File().Close();
    auto dialog = MakeFileDialog("dlgOpen", false);
    const QString chosen = ExecuteFileDialog(*dialog);
    if (!chosen.isEmpty())
        OpenProject(chosen.toStdString());
    else
        UpdateActions();
}

void TfrmTumbralMain::DoSave()
{
    TTumbralFile& file = File();
    if (file.IsOpen() && file.HasRealFile()) {
        file.Save();
        UpdateActions();
    } else {
        DoSaveAs();
    }
}

std::string TfrmTumbralMain::SuggestedFileName()
{
    TTumbralFile& file = File();
    std::string name;
    if (file.HasRealFile())
        name = std::filesystem::path(file.FileName()).filename().string();
    else
        name = ProjectFileSuggestion(file.GetInfo("SystemNumber"), file.GetInfo("SystemName"));
    return CleanFileName(name);
}

void TfrmTumbralMain::DoSaveAs()
{
    TTumbralFile& file = File();
    if (!file.IsOpen())
        return;
    auto dialog = MakeFileDialog("dlgSave", true);
    dialog->selectFile(QString::fromStdString(SuggestedFileName()));
    const QString chosen = ExecuteFileDialog(*dialog);
    if (!chosen.isEmpty())
        file.SaveAS(chosen.toStdString());
    UpdateActions();
}

void TfrmTumbralMain::DoFileClose()
{
    if (!CheckSaved())
        return;
    SetProjectWindow(nullptr);
    File().Close();
    UpdateActions();
    update();
}

void TfrmTumbralMain::DoFileExit()
{
    TumbralTranslator().WriteMissingCodes(GetConfigDir(true));
    close();
}

void TfrmTumbralMain::DoCodeSystem()
{
    TTumbralFile& file = File();
    TSystemType* type = file.IsOpen() ? file.GetSystemType() : nullptr;
    if (!type)
        return;
    TBusyScope busy(*this);
    QPointer<QWidget> projectWindow = m_projectWindow;
    _gbControls->setEnabled(false);
    if (projectWindow)
        projectWindow->setEnabled(false);
    TFinally done([this, projectWindow]() {
        _gbControls->setEnabled(true);
        if (projectWindow)
            projectWindow->setEnabled(true);
        Global().HideProgress();
        update();
        UpdateActions();
    });
    Global().ShowProgress(Translate("Progress_CodingSystem"));
    type->Generate();
}

void TfrmTumbralMain::DoPhantomCheck()
{
    TTumbralFile& file = File();
    TSystemType* type = file.IsOpen() ? file.GetSystemType() : nullptr;
    if (!type || !type->SupportsPhantomCheck())
        return;
    int found = 0;
    {
        TBusyScope busy(*this);
        TFinally done([]() { Global().HideProgress(); });
        Global().ShowProgress(Translate("Progress_PhantomCheck"));
        found = type->FindKeysWithPhantoms();
    }
    TPrompts& prompts = GlobalPrompts();
    if (found == 0)
        prompts.Information(Translate("NoPhantoms.Title"), Translate("NoPhantoms.Text"));
    else
        prompts.Warning(Translate("PhantomsFound.Title"),
                        TumbralFormat(Translate("PhantomsFound.Text"), {std::to_string(found)}));

    QString hint = QString::number(found) + " " + actPhantomCheck->text().remove('&');
    int listed = 0;
    for (int64_t id : type->KeysWithPhantomIds) {
        if (listed == 10)
            break;
        if (PKey key = file.FindKey(id)) {
            hint += "\n" + QString::fromStdString(key->key_number) + " ["
                    + QString::fromStdString(type->KeyCutsDisplayText(key->key_cuts)) + "]";
            ++listed;
        }
    }
    m_phantomHint = hint;
    actPhantomCheck->setToolTip(hint);
    UpdateActions();
}

void TfrmTumbralMain::DoPresets()
{
    TfrmTumbralBase::Execute<TfrmPresets>();
    UpdateActions();
}

void TfrmTumbralMain::DoOpenManual()
{
    const std::string path = GetProgramDir() + kManualName;
    if (!FileExists(path))
        throw TTumbralException("Manual_NotFound", {path});
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path))))
        throw TTumbralException("Manual_CannotOpen", {path});
}

void TfrmTumbralMain::DoHelpAbout()
{
    GlobalPrompts().Information(Translate("About.Title"),
                                TumbralFormat(Translate("About.Text"), {TUMBRAL_VERSION}));
}

void TfrmTumbralMain::DoCheckBackground()
{
    tmrCheckBackground->stop();
    tmrCheckBackground->setInterval(60000);
    if (!IsBusy())
        Guarded([this]() { UpdateActions(); });
    tmrCheckBackground->start();
}

void TfrmTumbralMain::DoRefreshFile()
{
    tmrRefreshFile->stop();
    if (IsBusy()) {
        // Never reload under a running operation; try again once it is over.
        tmrRefreshFile->start();
        return;
    }
    Guarded([this]() {
        if (File().IsOpen())
            File().LoadFile();
        UpdateActions();
    });
}
