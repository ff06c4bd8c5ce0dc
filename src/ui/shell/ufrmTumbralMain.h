#pragma once

#include "ui/common/uErrorHandler.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QFileDialog;
class QGroupBox;
class QIcon;
class QMenu;
class QTimer;
class QToolButton;
class QVBoxLayout;
class TTumbralFile;

// The program's only top-level window: the toolbar, the popup menu with every further command,
// and the client area that holds the project window while a project is open. It owns the
// command flow around the project file (unsaved changes, open, new, save, close) and shows every
// error that reaches the event loop.
class TfrmTumbralMain : public QMainWindow
{
    Q_OBJECT

public:
    // arguments: the command-line arguments without the program name.
    explicit TfrmTumbralMain(QStringList arguments = {}, QWidget* parent = nullptr);
    ~TfrmTumbralMain() override;

    // Embeds a project window into the client area (null removes the current one).
    void SetProjectWindow(QWidget* window);

    QWidget* ProjectWindow() const { return m_projectWindow; }

    // The window that shows the open project. The one place that decides its class.
    QWidget* CreateProjectWindow();
    void OpenProject(const std::string& fileName);
    // Asks about unsaved changes; false when the caller must not go on.
    bool CheckSaved();
    void UpdateActions();
    // Reloads the project from its in-memory database shortly (after a change behind the
    // in-memory tables, such as rolling back a release).
    void RequestRefreshFile();

    // A long operation (loading, building, generating) is running: only Abort may act.
    bool IsBusy() const { return m_busy > 0; }

    bool FirstActivationDone() const { return !m_firstActivation; }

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

    QTimer* tmrCheckBackground;
    QTimer* tmrRefreshFile;

protected:
    // Runs a file dialog; the chosen file, or empty when cancelled. Tests answer it.
    virtual QString ExecuteFileDialog(QFileDialog& dialog);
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
    QAction* MakeAction(const char* name, const QIcon& icon = {});
    QToolButton* MakeButton(const char* name, QAction* action);
    void CreateActions();
    void CreateMenu();
    void CreateToolbar();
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

    void DoFileNew();
    void DoFileOpen();
    void DoSave();
    void DoSaveAs();
    void DoFileClose();
    void DoFileExit();
    void DoCodeSystem();
    void DoPhantomCheck();
    void DoPresets();
    void DoOpenManual();
    void DoHelpAbout();
    void DoCheckBackground();
    void DoRefreshFile();

    // A file dialog of the window ("dlgOpen", "dlgSave"): made for one use, so no translation
    // pass ever walks into the toolkit's own widgets inside it.
    std::unique_ptr<QFileDialog> MakeFileDialog(const char* name, bool save);
    std::string SuggestedFileName();

    TTumbralFile& File() const;

    QStringList m_arguments;
    QWidget* m_client;
    QVBoxLayout* m_clientLayout;
    QPointer<QWidget> m_projectWindow;
    bool m_firstActivation = true;
    int m_busy = 0;
    QString m_phantomHint;
    TErrorHandler m_previousErrorHandler;
    std::function<void(TTumbralFile*)> m_previousOnModified;

    class TBusyScope;
};
