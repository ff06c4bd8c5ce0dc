#pragma once

#include "ui/common/uCommandHost.h"
#include "ui/common/uErrorHandler.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QGroupBox;
class QIcon;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;
class QVBoxLayout;
class TfrmProject;
class TTumbralFile;
struct TFileDialogRequest;

// The program's only top-level window: the toolbar, the popup menu with every further command,
// the status bar, and the client area that holds the project window while a project is open. It
// owns the command flow around the project file (unsaved changes, open, new, save, close) and
// shows every error that reaches the event loop. Its file commands are in
// ufrmTumbralMain_Files.cpp, coding and the phantom check in ufrmTumbralMain_Coding.cpp.
class TfrmTumbralMain
    : public QMainWindow
    , public TCommandHost
{
    Q_OBJECT

public:
    // arguments: the command-line arguments without the program name.
    explicit TfrmTumbralMain(QStringList arguments = {}, QWidget* parent = nullptr);
    ~TfrmTumbralMain() override;

    // Embeds a project window into the client area (null removes the current one).
    void SetProjectWindow(TfrmProject* window);

    TfrmProject* ProjectWindow() const;

    // The window that shows the open project.
    TfrmProject* CreateProjectWindow();
    void OpenProject(const std::string& fileName);

    // --- TCommandHost ---
    QWidget* CommandParent() override { return this; }

    // Asks about unsaved changes (Yes / No / Cancel); false when the caller must not go on.
    bool CheckSaved() override;
    void ReplaceProject(const std::function<void()>& work) override;

    void RemoveProjectWindow() override { SetProjectWindow(nullptr); }

    void ShowStatus(const std::string& text) override;
    void UpdateActions() override;

    // Reloads the project from its in-memory database shortly (after a change behind the
    // in-memory tables, such as rolling back a release).
    void RequestRefreshFile();

    // A long operation (loading, building, generating) is running: only Abort may act.
    bool IsBusy() const { return m_busy > 0; }

    bool FirstActivationDone() const { return !m_firstActivation; }

    // The last action's report and the counts of the open project, as the status bar shows them.
    QString StatusText() const;
    QString CountsText() const;

    // --- components ---
    QGroupBox* _gbControls;
    QToolButton* btnMenu;
    QToolButton* btnNew;
    QToolButton* btnOpen;
    QToolButton* btnSave;
    QToolButton* btnClose;
    QToolButton* btnCodeSystem;
    QToolButton* btnPhantomCheck;
    QToolButton* btnInstallUpdate;
    QToolButton* btnExit;
    QWidget* imgCorner;

    QMenu* mnuMain;
    QMenu* mnuRecentProjects;
    QMenu* mnuFileImport;
    QMenu* mnuExport;
    QAction* _mnuRandom;

    QAction* actFileNew;
    QAction* actFileOpen;
    QAction* actSave;
    QAction* actFileSaveAs;
    QAction* actRecreateAs;
    QAction* actImportCutwise;
    QAction* actImportJson;
    QAction* actImportSpreadsheet;
    QAction* actImportIC;
    QAction* actImportLockroll;
    QAction* actExportCSV;
    QAction* actExportXML;
    QAction* actExportHTML;
    QAction* actExportSpreadsheet;
    QAction* actPrint;
    QAction* actPresets;
    QAction* actCreateMultiAxisSystem;
    QAction* actSetupLocksmith;
    QAction* actHelpAbout;
    QAction* actOpenManual;
    QAction* actCheckUpdates;
    QAction* actInstallUpdates;
    QAction* actCodeSystem;
    QAction* actPhantomCheck;
    QAction* actFileClose;
    QAction* actFileExit;
    QAction* actClearRecentProjects;

    QTimer* tmrCheckBackground;
    QTimer* tmrRefreshFile;

protected:
    // The size of the screen the window is placed on.
    virtual QSize ScreenSize() const;

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One command of the window: its action (named for translation), icon, shortcut and
    // handler; the handler runs inside Command.
    QAction* AddCommand(const char* name,
                        const QIcon& icon,
                        std::function<void()> handler,
                        const QKeySequence& shortcut = {});
    // A command whose body lives in its subsystem; an empty body keeps the action hidden.
    QAction* AddCommand(const char* name, TCommandBody body, const QIcon& icon = {});
    QToolButton* MakeButton(const char* name, QAction* action);
    void CreateActions();
    void CreateMenu();
    void CreateToolbar();
    void CreateStatusBar();
    void CreateTimers();

    // The entry of every command: refused while busy, errors shown, nothing escapes.
    void Command(const std::function<void()>& work);
    void Activated();
    void FirstActivation();
    void RestorePlacement();
    void SavePlacement();
    void Retranslate();
    void ShowMenu();
    void PlaceCornerImage();
    // Save, the title's modified mark and the counts after a change (or a pending one).
    void RefreshSaveState();
    void RefreshTitle();
    void RefreshCounts();
    void SavePending();

    void DoFileNew();
    void DoFileOpen();
    void DoSave();
    void DoSaveAs();
    void DoFileClose();
    void DoFileExit();
    void DoOpenRecent(const std::string& fileName);
    void DoClearRecent();
    void FillRecentMenu();
    void DoCodeSystem();
    void DoPhantomCheck();
    void DoPresets();
    void DoOpenManual();
    void DoHelpAbout();
    void DoCheckBackground();
    void DoRefreshFile();

    // A dialog for a project file ("dlgOpen", "dlgSave").
    TFileDialogRequest ProjectFileDialog(const char* name, bool save) const;
    std::string SuggestedFileName();
    void CloseProject();
    void ShowOpenProject();

    TTumbralFile& File() const;

    QStringList m_arguments;
    QWidget* m_client;
    QVBoxLayout* m_clientLayout;
    QLabel* m_status;
    QLabel* m_counts;
    QPointer<TfrmProject> m_projectWindow;
    bool m_firstActivation = true;
    int m_busy = 0;
    // Edits are waiting for their debounced save: the project has changes not in it yet.
    bool m_savePending = false;
    QString m_phantomHint;
    // Actions whose body is not built: hidden whatever the state.
    std::vector<QAction*> m_unbuilt;
    TErrorHandler m_previousErrorHandler;
    std::function<void()> m_previousSavePending;
    std::function<void(TTumbralFile*)> m_previousOnModified;

    // Marks the window busy for one scope.
    class TBusyScope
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
};
