/*
 * Drives the main window's commands with scripted prompts and file dialogs and checks the global
 * project file, settings and widgets afterwards. The covered paths are opening a file given as an
 * argument, restoring and saving the window placement, and the unsaved-changes question before
 * close, open, new and drop. They also cover save and save-as name suggestions, open errors,
 * coding and the phantom check (including what stays usable while coding runs), title, status,
 * counts, recent projects, shortcuts, the progress window, and the real message box. All tests
 * share one QApplication, the global project file and the settings, so SetUp and Finish reset
 * them; Start must come before any window use.
 */
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "core/common/TumbralTranslate.h"
#include "core/common/uPlatform.h"
#include "core/common/uProgress.h"
#include "core/common/uPrompts.h"
#include "core/engine/uNumbering.h"
#include "core/engine/uSystemType.h"
#include "core/engine/uWizards.h"
#include "core/shell/uGlobal.h"
#include "core/shell/uRecentProjects.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uFileDialogs.h"
#include "ui/common/uQtPlatform.h"
#include "ui/common/ufrmProgress.h"
#include "ui/engine/ufrmSelectWizard.h"
#include "ui/engine/ufrmWizard_Simple.h"
#include "ui/shell/ufrmTumbralMain.h"
#include "ui/workspace/uKeyMatrix.h"
#include "ui/workspace/ufrmProject.h"
#include "ui/workspace/upgGeneral.h"
#include "ui/workspace/upgKeyMatrix.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// The main window on a screen of a chosen size.
class TTestMainWindow : public TfrmTumbralMain
{
public:
    using TfrmTumbralMain::TfrmTumbralMain;

    // The default 1920 by 1080 screen is what the placement expectations are computed against.
    QSize screenSize{1920, 1080};

    // The toolkit routes a drop only inside a real drag; the handler is what is tested.
    void Drop(QDropEvent& event) { dropEvent(&event); }

protected:
    // The window asks this override instead of the real display, so placement results do not
    // depend on the machine.
    QSize ScreenSize() const override { return screenSize; }
};

// A progress window that lets a test act while a long operation runs.
class TInterferingProgress : public TSilentProgress
{
public:
    // Runs after the caption is recorded, while the long operation is under way. This lets a test
    // fire commands at the busy window.
    std::function<void()> onShow;
    // A null handler is passed on but not called.
    bool abortAtOnce = false; // presses Abort as soon as it is offered
    std::vector<std::string> captions;

    void Show(const std::string& caption) override
    {
        TSilentProgress::Show(caption);
        captions.push_back(caption);
        if (onShow)
            onShow();
    }

    void SetAbortHandler(std::function<void()> handler) override
    {
        TSilentProgress::SetAbortHandler(handler);
        if (abortAtOnce && handler)
            handler();
    }
};

class MainWindowCommands : public ::testing::Test
{
protected:
    // One application serves the whole suite, created only if none exists yet. argc and argv are
    // static because QApplication keeps references to them for its lifetime.
    static void SetUpTestSuite()
    {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "tumbral_ui_tests";
            static char* argv[] = {name, nullptr};
            static QApplication app(argc, argv);
        }
    }

    void SetUp() override
    {
        // Blank placement settings mean a maximized start, and a blank DefaultPath gives no
        // starting folder.
        File().Close();
        for (const char* name :
             {"WindowLeft", "WindowTop", "WindowWidth", "WindowHeight", "Maximized", "DefaultPath"})
            Global().SetSetting(name, "");
        // The prompts in place before the test are kept and put back in TearDown.
        m_previousPrompts = &GlobalPrompts();
        SetGlobalPrompts(&prompts);
        SetGlobalFileDialogs(&dialogs);
        // Recent projects are cleared so the recent-menu test sees only the project it opened.
        ClearRecentProjects(Global());
    }

    void TearDown() override
    {
        // Finish runs first because closing the window may ask the unsaved-changes question, which
        // needs the scripted prompts still installed.
        Finish();
        SetGlobalPrompts(m_previousPrompts);
        SetGlobalProgress(nullptr);
        SetGlobalFileDialogs(nullptr);
    }

    // Closes the window (dropping unsaved changes) and the project.
    void Finish()
    {
        if (window) {
            // No answers a possible unsaved-changes question, so closing neither saves nor stays
            // open.
            prompts.choices = {TAnswer::No};
            window->close();
            window.reset();
        }
        // Widgets scheduled with deleteLater are destroyed now, before the next window is built.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        File().Close();
        prompts.shown.clear();
        prompts.choices.clear();
        dialogs.asked.clear();
        dialogs.answers.clear();
    }

    // The component names of the file dialogs run so far.
    QStringList DialogNames() const
    {
        QStringList names;
        for (const auto& r : dialogs.asked)
            names << QString::fromStdString(r.Name);
        return names;
    }

    static TTumbralFile& File() { return Global().ProjectFile(); }

    // Shows the window and waits for its first activation (which opens a file argument).
    TTestMainWindow& Start(QStringList arguments = {})
    {
        window = std::make_unique<TTestMainWindow>(arguments);
        window->show();
        QElapsedTimer clock;
        clock.start();
        // Polls up to 5 s with 5 ms sleeps. The check is EXPECT, not ASSERT, so the test goes on
        // and reports what follows.
        while (!window->FirstActivationDone() && clock.elapsed() < 5000) {
            QApplication::processEvents();
            QThread::msleep(5);
        }
        EXPECT_TRUE(window->FirstActivationDone());
        return *window;
    }

    // A saved project with one key, closed again.
    std::string MakeProjectFile(const std::string& name)
    {
        // The project is created without a name, written to the path by SaveAS, then closed, so
        // tests open it through the window.
        const std::string path = FreshDir("main") + "/" + name;
        File().NewFile();
        RKey key;
        key.key_number = "K1";
        File().InsertKey(key);
        File().SaveAS(path);
        File().Close();
        return path;
    }

    // True when any recorded prompt has both this kind and this title.
    static bool Shown(const TScriptedPrompts& p, const std::string& kind, const std::string& title)
    {
        for (const auto& s : p.shown)
            if (s.kind == kind && s.title == title)
                return true;
        return false;
    }

    TScriptedPrompts prompts;
    TScriptedFileDialogs dialogs;
    std::unique_ptr<TTestMainWindow> window;

private:
    TPrompts* m_previousPrompts = nullptr;
};

TEST_F(MainWindowCommands, OpensTheProjectOfExactlyOneArgument)
{
    const std::string path = MakeProjectFile("argument.tmb");

    struct TCase
    {
        QStringList arguments;
        bool opened;
    };

    // Only exactly one argument opens a project; with two, even an existing first file is not
    // opened and no prompt is shown.
    const TCase cases[] = {
        {{}, false},
        {{QString::fromStdString(path)}, true},
        {{QString::fromStdString(path), "second.tmb"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        TTestMainWindow& w = Start(c.arguments);
        EXPECT_EQ(File().IsOpen(), c.opened);
        EXPECT_EQ(w.ProjectWindow() != nullptr, c.opened);
        EXPECT_EQ(w.actFileClose->isEnabled(), c.opened);
        EXPECT_EQ(w.actCodeSystem->isEnabled(), c.opened);
        EXPECT_TRUE(w.actFileOpen->isEnabled());
        EXPECT_FALSE(w.actSave->isEnabled()); // nothing changed yet
        if (c.opened) {
            EXPECT_EQ(File().FileName(), path);
            TfrmProject* project = w.ProjectWindow();
            ASSERT_NE(project, nullptr);
            // Two rows: the header row plus the one key from MakeProjectFile.
            EXPECT_EQ(project->KeyMatrixPage()->Grid()->RowCount(), 2); // the header and one key
        }
        EXPECT_TRUE(prompts.shown.empty());
        Finish();
    }
}

TEST_F(MainWindowCommands, RestoresAndSavesThePlacement)
{
    struct TCase
    {
        const char *left, *top, *width, *height, *maximized;
        int expectLeft, expectTop, expectWidth, expectHeight;
        bool expectMaximized;
    };

    // In the first case, 1856 and 1016 are the screen's 1920 and 1080 less 64. Left is only
    // checked when expectLeft is not -1, and size only when expectWidth is not -1. The "x12" case
    // skips left and shows a 10 by 10 size raised to 750 by 550.
    const TCase cases[] = {
        {"5000", "3000", "900", "600", "no", 1856, 1016, 900, 600, false},
        {"-40", "-1", "", "", "no", 0, 0, 801, 572, false},
        {"120", "80", "1000", "700", "no", 120, 80, 1000, 700, false},
        {"x12", "80", "10", "10", "no", -1, 80, 750, 550, false}, // not a number; minimum size
        {"", "", "", "", "", -1, -1, -1, -1, true},               // no setting: maximized
        {"", "", "", "", "No", -1, -1, -1, -1, true},             // only exactly "no" is normal
        {"", "", "", "", "yes", -1, -1, -1, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " " + c.top + " " + c.maximized);
        Global().SetSetting("WindowLeft", c.left);
        Global().SetSetting("WindowTop", c.top);
        Global().SetSetting("WindowWidth", c.width);
        Global().SetSetting("WindowHeight", c.height);
        Global().SetSetting("Maximized", c.maximized);
        TTestMainWindow& w = Start();
        QApplication::processEvents();
        EXPECT_EQ(w.isMaximized(), c.expectMaximized);
        if (!c.expectMaximized) {
            if (c.expectLeft >= 0) {
                EXPECT_EQ(w.x(), c.expectLeft);
            }
            EXPECT_EQ(w.y(), c.expectTop);
            if (c.expectWidth >= 0) {
                EXPECT_EQ(w.width(), c.expectWidth);
                EXPECT_EQ(w.height(), c.expectHeight);
            }
        }
        // A maximized window's saved position is that of its normal geometry.
        const QPoint pos = w.isMaximized() ? w.normalGeometry().topLeft() : w.pos();
        EXPECT_TRUE(w.close());
        // Closing writes "yes" or "no" and the position, whatever was stored before.
        EXPECT_EQ(Global().GetSetting("Maximized"), c.expectMaximized ? "yes" : "no");
        EXPECT_EQ(Global().GetSetting("WindowLeft"), std::to_string(pos.x()));
        EXPECT_EQ(Global().GetSetting("WindowTop"), std::to_string(pos.y()));
        EXPECT_FALSE(Global().GetSetting("WindowWidth").empty());
        EXPECT_FALSE(Global().GetSetting("WindowHeight").empty());
        // Finish is not used inside the loop, so the window is dropped here and the next case
        // starts afresh.
        window.reset();
    }
}

TEST_F(MainWindowCommands, AsksAboutUnsavedChanges)
{
    TTestMainWindow& w = Start();
    const std::string notSavedTitle = Translate("NotSaved_Title");

    // Cancel (as Escape or the box's close button): nothing is closed and nothing is lost.
    File().NewFile();
    File().SetInfo("SystemName", "Riverside");
    w.UpdateActions();
    // Each scripted choice answers one question in turn.
    prompts.choices = {TAnswer::Cancel};
    w.actFileClose->trigger();
    EXPECT_TRUE(Shown(prompts, "question", notSavedTitle));
    EXPECT_TRUE(File().IsOpen());
    EXPECT_TRUE(File().Modified());
    EXPECT_EQ(File().GetInfo("SystemName"), "Riverside");
    // No file dialog was asked for.
    EXPECT_TRUE(DialogNames().isEmpty());

    // No: the changes are dropped and the project closes.
    prompts.choices = {TAnswer::No};
    w.actFileClose->trigger();
    EXPECT_FALSE(File().IsOpen());
    EXPECT_TRUE(DialogNames().isEmpty());

    // Yes on a project without a file runs Save As; cancelling it keeps the project and stops.
    File().NewFile();
    File().SetInfo("SystemNumber", "47/11");
    File().SetInfo("SystemName", "Rathaus \"West\" M\xC3\xBCnchen");
    w.UpdateActions();
    prompts.choices = {TAnswer::Yes};
    w.actFileClose->trigger();
    EXPECT_TRUE(File().IsOpen());
    EXPECT_TRUE(File().Modified());
    ASSERT_EQ(DialogNames(), QStringList{"dlgSave"});
    // The suggestion carries the default extension.
    EXPECT_EQ(dialogs.asked.front().SuggestedName, "4711-Rathaus West Mnchen.tmb");

    // Yes again, this time saving: the project is written and then closed.
    const std::string path = FreshDir("unsaved") + "/saved.tmb";
    prompts.choices = {TAnswer::Yes};
    // This time the save dialog answers with a path, so saving succeeds and the close goes on.
    dialogs.answers = {path};
    w.actFileClose->trigger();
    EXPECT_FALSE(File().IsOpen());
    EXPECT_TRUE(std::filesystem::exists(path));

    // Nothing changed: no question at all.
    File().OpenFile(path);
    w.UpdateActions();
    prompts.shown.clear();
    w.actFileClose->trigger();
    EXPECT_FALSE(File().IsOpen());
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(MainWindowCommands, CancelledOpenOrNewLeavesTheProjectOpen)
{
    const std::string other = MakeProjectFile("other.tmb");
    TTestMainWindow& w = Start();
    File().NewFile();
    File().SetInfo("SystemName", "Riverside");
    w.SetProjectWindow(w.CreateProjectWindow());
    w.UpdateActions();
    TfrmProject* project = w.ProjectWindow();

    // The question first (No keeps the changes for now), then the cancelled dialog: the project
    // stays open as it was, changes and window included.
    prompts.choices = {TAnswer::No};
    w.actFileOpen->trigger();
    EXPECT_TRUE(Shown(prompts, "question", Translate("NotSaved_Title")));
    EXPECT_EQ(DialogNames(), QStringList{"dlgOpen"});
    EXPECT_TRUE(File().IsOpen());
    EXPECT_EQ(File().GetInfo("SystemName"), "Riverside");
    EXPECT_TRUE(File().Modified());
    EXPECT_EQ(w.ProjectWindow(), project);

    // The new-project dialog, cancelled at once.
    prompts.choices = {TAnswer::No};
    // A zero timer fires inside the modal loop of the new-project dialog and closes it, which
    // counts as cancelling.
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    w.actFileNew->trigger();
    EXPECT_TRUE(File().IsOpen());
    EXPECT_EQ(File().GetInfo("SystemName"), "Riverside");
    EXPECT_EQ(w.ProjectWindow(), project);
    EXPECT_FALSE(w.IsBusy());

    // A wizard started and cancelled, then the dialog cancelled: the project comes back with
    // its changes (its window is made anew).
    Global().SetSetting("LastSystemType", "Weiser");
    prompts.choices = {TAnswer::No};
    // Nested handlers chain the dialogs: select the first wizard, cancel that wizard, then reject
    // the selection dialog shown again. After that the old project is restored with a new window.
    WhenShown<TfrmSelectWizard>([](TfrmSelectWizard* d) {
        WhenShown<TfrmWizard_Simple>([](TfrmWizard_Simple* f) {
            WhenShown<TfrmSelectWizard>([](TfrmSelectWizard* again) { again->reject(); });
            QTest::mouseClick(f->btnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(d->WizardButtons[0], Qt::LeftButton);
    });
    w.actFileNew->trigger();
    EXPECT_TRUE(File().IsOpen());
    EXPECT_EQ(File().GetInfo("SystemName"), "Riverside");
    EXPECT_TRUE(File().Modified());
    EXPECT_NE(w.ProjectWindow(), nullptr);
    EXPECT_FALSE(w.IsBusy());

    // A project that is built replaces it.
    prompts.choices = {TAnswer::No};
    // Choosing the fourth wizard button builds a new project, so SystemName is empty afterwards.
    WhenShown<TfrmSelectWizard>(
        [](TfrmSelectWizard* d) { QTest::mouseClick(d->WizardButtons[3], Qt::LeftButton); });
    w.actFileNew->trigger();
    EXPECT_TRUE(File().IsOpen());
    EXPECT_EQ(File().GetInfo("SystemName"), "");
    EXPECT_NE(w.ProjectWindow(), nullptr);

    // Cancel at the question: no dialog at all.
    prompts.choices = {TAnswer::Cancel};
    w.actFileOpen->trigger();
    // asked is not cleared between commands, so still exactly one "dlgOpen" shows that Cancel
    // opened no dialog.
    EXPECT_EQ(DialogNames(), QStringList{"dlgOpen"});

    // Choosing a file replaces the project.
    prompts.choices = {TAnswer::No};
    dialogs.answers = {other};
    w.actFileOpen->trigger();
    EXPECT_EQ(File().FileName(), other);
    EXPECT_NE(w.ProjectWindow(), nullptr);
}

TEST_F(MainWindowCommands, SaveFollowsChangesAndSaveAsSuggestsTheFileName)
{
    // The parentheses and the '#' in this name are dropped from the Save As suggestion.
    const std::string path = MakeProjectFile("Plan (old)#1.tmb");
    TTestMainWindow& w = Start({QString::fromStdString(path)});
    ASSERT_TRUE(File().IsOpen());
    EXPECT_FALSE(w.actSave->isEnabled());
    EXPECT_FALSE(w.btnSave->isEnabled());

    RKey key;
    key.key_number = "K2";
    // Inserting a key enables Save without UpdateActions, so the window follows changes to the
    // file.
    File().InsertKey(key);
    EXPECT_TRUE(w.actSave->isEnabled());
    EXPECT_TRUE(w.btnSave->isEnabled());

    // A project with a file saves in place, without a dialog.
    w.actSave->trigger();
    EXPECT_TRUE(DialogNames().isEmpty());
    EXPECT_FALSE(w.actSave->isEnabled());

    w.actFileSaveAs->trigger();
    ASSERT_EQ(DialogNames(), QStringList{"dlgSave"});
    EXPECT_EQ(dialogs.asked.front().SuggestedName, "Plan old1.tmb");
    EXPECT_EQ(File().FileName(), path);

    // The toolkit's own labels inside a file dialog are left as they are, also when the window
    // is activated (and translated) while the dialog is up.
    auto dialog = TQtFileDialogs::Make(&w, dialogs.asked.front());
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&w, &activate);
    const auto labels = dialog->findChildren<QLabel*>();
    EXPECT_FALSE(labels.isEmpty());
    for (const QLabel* label : labels)
        EXPECT_FALSE(label->text().contains(".Caption")) << label->text().toStdString();
    EXPECT_EQ(dialog->windowTitle().toStdString(), Translate("dlgSave.Title"));
    EXPECT_EQ(dialog->selectedFiles().value(0).section('/', -1).toStdString(), "Plan old1.tmb");
}

TEST_F(MainWindowCommands, ErrorsOfACommandAreShownAndTheWindowStaysUsable)
{
    TTestMainWindow& w = Start();
    const std::string dir = FreshDir("broken");
    {
        std::ofstream out(dir + "/garbage.tmb");
        out << "not a database";
    }

    // A missing file and a file that is no project: both name the file and say what is wrong
    // in words, without the database layer's class names.
    struct TCase
    {
        std::string name, reason;
    };

    // The missing file lies in a subfolder that does not exist.
    const TCase cases[] = {{"none/such.tmb", Translate("OpenFailure_Missing")},
                           {"garbage.tmb", Translate("OpenFailure_NotADatabase")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.shown.clear();
        dialogs.answers = {dir + "/" + c.name};
        w.actFileOpen->trigger();
        ASSERT_EQ(prompts.shown.size(), 1u);
        const std::string text = prompts.shown.front().text;
        EXPECT_EQ(prompts.shown.front().kind, "error");
        EXPECT_EQ(prompts.shown.front().title, Translate("Error_Title"));
        EXPECT_NE(text.find(c.name), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        // The message must not expose class names, whether a name starting "TSqlite" or one in
        // "[T...]" brackets.
        EXPECT_EQ(text.find("TSqlite"), std::string::npos) << text;
        EXPECT_EQ(text.find("[T"), std::string::npos) << text;
        EXPECT_FALSE(File().IsOpen());
        EXPECT_EQ(w.ProjectWindow(), nullptr);
        EXPECT_FALSE(w.IsBusy());
        EXPECT_TRUE(w.isEnabled());
        EXPECT_FALSE(GlobalProgress().IsShown());
    }

    // The next command works.
    const std::string path = MakeProjectFile("good.tmb");
    dialogs.answers = {path};
    w.actFileOpen->trigger();
    EXPECT_TRUE(File().IsOpen());
    EXPECT_NE(w.ProjectWindow(), nullptr);
    // Still one prompt, left from the last case, because the successful open adds none.
    EXPECT_EQ(prompts.shown.size(), 1u);
}

TEST_F(MainWindowCommands, CodesAWizardProjectWithoutPhantoms)
{
    TTestMainWindow& w = Start();
    File().NewFile();
    auto numbering = CreateWizardNumbering();
    BuildSimpleWizard(File(), *numbering, 2, 3);
    w.SetProjectWindow(w.CreateProjectWindow());
    w.UpdateActions();
    // More than six keys are needed so the coding result covers a real system.
    ASSERT_GT(File().KeyCount(), 6);
    ASSERT_TRUE(w.actCodeSystem->isEnabled());
    ASSERT_TRUE(w.actPhantomCheck->isEnabled());

    w.actCodeSystem->trigger();
    EXPECT_TRUE(prompts.shown.empty());
    // After coding, every key has cuts.
    for (int i = 0; i < File().KeyCount(); ++i)
        EXPECT_FALSE(File().KeyAt(i)->key_cuts.empty()) << File().KeyAt(i)->key_number;
    EXPECT_TRUE(w._gbControls->isEnabled());
    EXPECT_TRUE(w.ProjectWindow()->isEnabled());
    EXPECT_FALSE(w.IsBusy());

    w.actPhantomCheck->trigger();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown.back().kind, "information");
    EXPECT_EQ(prompts.shown.back().title, Translate("NoPhantoms.Title"));
    // The tooltip starts with the phantom count, 0, followed by the action's text.
    EXPECT_TRUE(w.btnPhantomCheck->toolTip().startsWith("0 " + w.actPhantomCheck->text()));

    // A key with another key's cuts but none of its locks opens them all the same.
    PKey twin = nullptr;
    {
        RKey key;
        key.key_number = "TWIN";
        // The new key copies the last key's cuts but has no locks. Its order puts it after all
        // existing keys.
        key.key_cuts = File().KeysByOrder().back()->key_cuts;
        key.key_order = File().KeyCount();
        twin = File().InsertKey(key);
    }
    w.actPhantomCheck->trigger();
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown.back().kind, "warning");
    EXPECT_EQ(prompts.shown.back().title, Translate("PhantomsFound.Title"));
    const QStringList hint = w.btnPhantomCheck->toolTip().split('\n');
    ASSERT_GE(hint.size(), 2);
    // The first word of the tooltip's first line is the number of phantoms found.
    const int found = hint.front().section(' ', 0, 0).toInt();
    EXPECT_GE(found, 1);
    // At most ten keys are listed after the count line: 3 found gives 4 lines, 12 found gives 11.
    EXPECT_EQ(hint.size(), 1 + std::min(found, 10));
    const std::string cuts = File().GetSystemType()->KeyCutsDisplayText(twin->key_cuts);
    EXPECT_TRUE(hint.contains(QString::fromStdString("TWIN [" + cuts + "]")))
        << hint.join('|').toStdString();
}

TEST_F(MainWindowCommands, WhileCodingOnlyAbortActs)
{
    TTestMainWindow& w = Start();
    File().NewFile();
    auto numbering = CreateWizardNumbering();
    BuildSimpleWizard(File(), *numbering, 2, 2);
    w.SetProjectWindow(w.CreateProjectWindow());
    w.UpdateActions();

    TInterferingProgress progress;
    SetGlobalProgress(&progress);
    bool closed = true;
    // While the coding progress is shown, close, new, the refresh timer and closing the window
    // must all do nothing. close() returning false shows the window refused.
    progress.onShow = [&]() {
        EXPECT_TRUE(w.IsBusy());
        w.actFileClose->trigger();
        w.actFileNew->trigger();
        w.tmrRefreshFile->start(0);
        QApplication::processEvents();
        closed = w.close();
    };
    w.actCodeSystem->trigger();
    EXPECT_EQ(progress.captions, std::vector<std::string>{Translate("Progress_CodingSystem")});
    EXPECT_FALSE(closed);
    EXPECT_TRUE(File().IsOpen());
    EXPECT_TRUE(prompts.shown.empty());
    // The progress window is hidden again once coding ends.
    EXPECT_FALSE(progress.IsShown());
    std::vector<std::string> cuts;
    for (int i = 0; i < File().KeyCount(); ++i) {
        cuts.push_back(File().KeyAt(i)->key_cuts);
        EXPECT_FALSE(cuts.back().empty());
    }

    // Abort ends the run silently and leaves the keys as they were.
    progress.onShow = nullptr;
    progress.abortAtOnce = true;
    // The last key's cuts are cleared. An aborted run must leave them empty and every other key
    // unchanged.
    File().KeyAt(File().KeyCount() - 1)->key_cuts.clear();
    cuts.back().clear();
    w.actCodeSystem->trigger();
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_FALSE(w.IsBusy());
    EXPECT_TRUE(w._gbControls->isEnabled());
    EXPECT_FALSE(progress.IsShown());
    for (int i = 0; i < File().KeyCount(); ++i)
        EXPECT_EQ(File().KeyAt(i)->key_cuts, cuts[i]);
    SetGlobalProgress(nullptr);
}

TEST_F(MainWindowCommands, DroppedFileIsOpenedAfterAskingAboutChanges)
{
    const std::string path = MakeProjectFile("dropped.tmb");
    TTestMainWindow& w = Start();
    File().NewFile();
    w.UpdateActions();
    auto drop = [&]() {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        // A copy drop carrying the project file's URL, given straight to the handler.
        QDropEvent event(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        w.Drop(event);
    };

    // Yes, then cancelling Save As: the new project stays.
    prompts.choices = {TAnswer::Yes};
    drop();
    EXPECT_EQ(File().FileName(), ":memory:");
    EXPECT_TRUE(Shown(prompts, "question", Translate("NotSaved_Title")));

    // No: the dropped file replaces it.
    prompts.choices = {TAnswer::No};
    drop();
    EXPECT_EQ(File().FileName(), path);
    EXPECT_NE(w.ProjectWindow(), nullptr);
}

TEST_F(MainWindowCommands, ExitWritesTheMissingPhraseCodes)
{
    // The old file is removed so anything found in it comes from this run.
    const std::string missingFile = GetConfigDir(true) + "Missing.txt";
    std::filesystem::remove(missingFile);
    TTestMainWindow& w = Start();
    // Asking for a code the database lacks records it as missing.
    Translate("MainWindowTest.NoSuchPhrase");
    w.actFileExit->trigger();
    EXPECT_FALSE(w.isVisible());
    std::ifstream in(missingFile);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("MainWindowTest.NoSuchPhrase"), std::string::npos);
    // The recorded code is cleared so later tests do not write it again.
    TumbralTranslator().ClearMissingCodes();
    std::filesystem::remove(missingFile);
}

} // namespace

namespace {

TEST_F(MainWindowCommands, TitleStatusBarAndRecentProjects)
{
    const std::string path = MakeProjectFile("Riverside.tmb");
    TTestMainWindow& w = Start();
    EXPECT_EQ(w.windowTitle().toStdString(), "Tumbral");
    EXPECT_TRUE(w.CountsText().isEmpty());

    dialogs.answers = {path};
    w.actFileOpen->trigger();
    ASSERT_TRUE(File().IsOpen());
    // Qt's convention: "[*]" marks where the modified mark goes.
    EXPECT_EQ(w.windowTitle().toStdString(), "Riverside.tmb[*] \u2014 Tumbral");
    EXPECT_FALSE(w.isWindowModified());
    EXPECT_EQ(w.StatusText().toStdString(), "Opened Riverside.tmb");
    // Counts use singular and plural forms.
    EXPECT_EQ(w.CountsText().toStdString(), "1 key, 0 cylinders");

    File().InsertKeys(-1, {"K2"});
    File().InsertLocks(-1, {"L1"});
    EXPECT_TRUE(w.isWindowModified());
    EXPECT_EQ(w.CountsText().toStdString(), "2 keys, 1 cylinder");
    w.actSave->trigger();
    EXPECT_FALSE(w.isWindowModified());
    EXPECT_EQ(w.StatusText().toStdString(), "Saved Riverside.tmb");

    // The recent projects: the one opened, offered in the menu; choosing it opens it again.
    ASSERT_EQ(RecentProjects(Global()), std::vector<std::string>{path});
    w.actFileClose->trigger();
    EXPECT_EQ(w.windowTitle().toStdString(), "Tumbral");
    // Emitting aboutToShow makes the menu rebuild its entries from the recent list.
    emit w.mnuRecentProjects->aboutToShow();
    QAction* first = nullptr;
    for (QAction* a : w.mnuRecentProjects->actions())
        if (a->objectName() == "_mnuRecent1")
            first = a;
    ASSERT_NE(first, nullptr);
    // The leading "&1" makes the digit the entry's keyboard accelerator, and the tooltip gives the
    // full path.
    EXPECT_EQ(first->text().toStdString(), "&1 Riverside.tmb");
    EXPECT_EQ(first->toolTip().toStdString(), path);
    first->trigger();
    EXPECT_EQ(File().FileName(), path);
    EXPECT_NE(w.ProjectWindow(), nullptr);

    // Open starts in the folder of the last project.
    w.actFileClose->trigger();
    w.actFileOpen->trigger();
    ASSERT_FALSE(dialogs.asked.empty());
    // The open dialog starts in the folder of the last project.
    EXPECT_EQ(dialogs.asked.back().Directory, std::filesystem::path(path).parent_path().string());

    // A project that is gone says so and leaves the list.
    std::filesystem::remove(path);
    // With the file deleted, choosing its entry shows the missing-file error and removes it from
    // the list.
    emit w.mnuRecentProjects->aboutToShow();
    for (QAction* a : w.mnuRecentProjects->actions())
        if (a->objectName() == "_mnuRecent1")
            a->trigger();
    ASSERT_FALSE(prompts.shown.empty());
    EXPECT_EQ(prompts.shown.back().kind, "error");
    EXPECT_NE(prompts.shown.back().text.find(Translate("OpenFailure_Missing")), std::string::npos);
    EXPECT_TRUE(RecentProjects(Global()).empty());
}

TEST_F(MainWindowCommands, ShortcutsAreShownInTooltipsAndMenus)
{
    TTestMainWindow& w = Start();

    struct TCase
    {
        QAction* action;
        QKeySequence keys;
    };

    const TCase cases[] = {
        {w.actSave, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {w.actFileSaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {w.actFileClose, QKeySequence(Qt::CTRL | Qt::Key_W)},
        {w.actCodeSystem, QKeySequence(Qt::Key_F9)},
        {w.actPhantomCheck, QKeySequence(Qt::Key_F7)},
        {w.actOpenManual, QKeySequence(Qt::Key_F1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action->objectName().toStdString());
        EXPECT_EQ(c.action->shortcut(), c.keys);
        // Each tooltip ends with the shortcut in the platform's native notation, in parentheses.
        EXPECT_TRUE(
            c.action->toolTip().endsWith(" (" + c.keys.toString(QKeySequence::NativeText) + ")"))
            << c.action->toolTip().toStdString();
    }
    EXPECT_TRUE(w.btnCodeSystem->toolTip().endsWith("(F9)"));
}

TEST_F(MainWindowCommands, SaveIsOfferedWhileAnEditWaitsAndCtrlSWritesIt)
{
    const std::string path = MakeProjectFile("pending.tmb");
    TTestMainWindow& w = Start({QString::fromStdString(path)});
    ASSERT_TRUE(File().IsOpen());
    EXPECT_FALSE(w.actSave->isEnabled());
    w.activateWindow();

    // Typing on the General page: the save waits a second, Save is offered at once.
    auto* name = w.ProjectWindow()->findChild<QLineEdit*>("edtSystemName");
    ASSERT_NE(name, nullptr);
    // Typing starts the page's one-second save timer, and Save is offered at once.
    QTest::keyClicks(name, "North");
    EXPECT_TRUE(w.ProjectWindow()->GeneralPage()->SaveTimer()->isActive());
    EXPECT_TRUE(w.actSave->isEnabled());
    EXPECT_TRUE(w.isWindowModified());

    // Ctrl+S in the edit stops the timer, writes the pending text into the file and saves it.
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(w.ProjectWindow()->GeneralPage()->SaveTimer()->isActive());
    EXPECT_FALSE(File().Modified());
    EXPECT_FALSE(w.actSave->isEnabled());
    w.actFileClose->trigger();
    // Reopening from disk proves the typed name was written.
    File().OpenFile(path);
    EXPECT_EQ(File().GetInfo("SystemName"), "North");
}

TEST_F(MainWindowCommands, CodingRefreshesThePagesAndReportsTheResult)
{
    TTestMainWindow& w = Start();
    File().NewFile();
    auto numbering = CreateWizardNumbering();
    BuildSimpleWizard(File(), *numbering, 2, 3);
    w.SetProjectWindow(w.CreateProjectWindow());
    w.UpdateActions();
    TfrmProject* project = w.ProjectWindow();
    // The key matrix page is shown and events processed before a cell is selected. Row 1 is the
    // first key below the header.
    project->ShowPage(TfrmProject::tsKeyMatrix);
    QApplication::processEvents();
    TKeyMatrix* grid = project->KeyMatrixPage()->Grid();
    ASSERT_TRUE(grid->SelectCell(1, 2));
    auto* coding = project->KeyMatrixPage()->findChild<QLineEdit*>("edtCoding");
    EXPECT_TRUE(coding->text().isEmpty());

    w.actCodeSystem->trigger();
    PKey key = grid->SelectedKey();
    ASSERT_NE(key, nullptr);
    ASSERT_FALSE(key->key_cuts.empty());
    // Coding refreshes the selected key's coding field in the system type's display order, and the
    // page stays active.
    EXPECT_EQ(coding->text().toStdString(), File().GetSystemType()->DisplayOrder(key->key_cuts));
    EXPECT_EQ(project->ActivePage(), TfrmProject::tsKeyMatrix);
    const QString status = w.StatusText();
    // The status reports the key and cylinder counts and the elapsed time, ending in " s".
    EXPECT_TRUE(status.startsWith(QString("Coded %1 keys and %2 cylinders in ")
                                      .arg(File().KeyCount())
                                      .arg(File().LockCount())))
        << status.toStdString();
    EXPECT_TRUE(status.endsWith(" s"));

    w.actPhantomCheck->trigger();
    EXPECT_EQ(w.StatusText().toStdString(), "No phantoms");
}

TEST_F(MainWindowCommands, PhantomResultListsTheKeysAndTheCylindersTheyOpen)
{
    TTestMainWindow& w = Start();
    File().NewFile();
    auto* type = File().GetSystemType();
    File().InsertKeys(-1, {"A", "B", "C"});
    File().InsertLocks(-1, {"L1", "L2"});
    // The key is linked to the lock, then the lock's pinning is updated from its keys.
    auto link = [&](const char* key, const char* lock) {
        PLock l = File().FindLockByNumber(lock);
        File().SetKeyLock(File().FindKeyByNumber(key)->key_id, l->lock_id, true);
        type->UpdateLockPinning(l, true);
    };
    // B and C are cut alike: each opens the other's cylinder too.
    File().FindKeyByNumber("A")->key_cuts = "135246";
    File().FindKeyByNumber("B")->key_cuts = "135248";
    File().FindKeyByNumber("C")->key_cuts = "135248";
    link("B", "L1");
    link("C", "L2");
    w.SetProjectWindow(w.CreateProjectWindow());
    w.UpdateActions();

    w.actPhantomCheck->trigger();
    ASSERT_EQ(prompts.shown.size(), 1u);
    const auto& shown = prompts.shown.back();
    EXPECT_EQ(shown.kind, "warning");
    EXPECT_EQ(shown.text, "2 keys open cylinders they are not meant to open:");
    EXPECT_EQ(
        shown.lines,
        (std::vector<std::string>{"B [" + type->KeyCutsDisplayText("135248") + "] opens L2",
                                  "C [" + type->KeyCutsDisplayText("135248") + "] opens L1"}));
    EXPECT_EQ(w.StatusText().toStdString(), "Phantoms: 2 keys open cylinders they should not");
}

TEST_F(MainWindowCommands, TheProgressWindowIsFramedAndCentredOnTheMainWindow)
{
    TTestMainWindow& w = Start();
    // A normal, fixed geometry gives the main window a known centre to compare with.
    w.setWindowState(Qt::WindowNoState);
    w.setGeometry(200, 150, 900, 640);
    QApplication::processEvents();
    TfrmProgress progress(&w);
    progress.Show("Coding the system...");
    EXPECT_TRUE(progress.isVisible());
    EXPECT_NE(progress.frameShape(), QFrame::NoFrame);
    // The main window is disabled while the progress window is shown.
    EXPECT_FALSE(w.isEnabled());
    const QPoint centre = progress.frameGeometry().center();
    const QPoint mainCentre = w.frameGeometry().center();
    EXPECT_LE((centre - mainCentre).manhattanLength(), 4)
        << centre.x() << "," << centre.y() << " vs " << mainCentre.x() << "," << mainCentre.y();
    // The keyboard comes back to the main window (after the wizard the page shortcuts were
    // dead when nothing gave it back).
    progress.activateWindow();
    QApplication::processEvents();
    progress.Hide();
    QApplication::processEvents();
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(w.isActiveWindow());
}

// The message box itself: Escape, like its close button, is Cancel.
TEST_F(MainWindowCommands, EscapeOnTheUnsavedChangesQuestionIsCancel)
{
    // The real Qt prompts are used here, not the scripted ones.
    TQtPrompts qtPrompts;

    struct TCase
    {
        int key; // 0: press the button instead
        QMessageBox::StandardButton button;
        TAnswer expected;
    };

    const TCase cases[] = {{Qt::Key_Escape, QMessageBox::NoButton, TAnswer::Cancel},
                           {0, QMessageBox::No, TAnswer::No},
                           {0, QMessageBox::Yes, TAnswer::Yes}};
    for (const auto& c : cases) {
        // A zero timer fires inside the message box's modal loop. c is captured by value because
        // the lambda runs later.
        QTimer::singleShot(0, [c] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // The box must offer Cancel, which Escape maps to.
            EXPECT_NE(box->button(QMessageBox::Cancel), nullptr);
            if (c.key)
                QTest::keyClick(box, Qt::Key(c.key));
            else
                box->button(c.button)->click();
        });
        // The call blocks until the timer's key press or click closes the box.
        EXPECT_EQ(qtPrompts.QuestionYesNoCancel("Unsaved changes", "Save?"), c.expected);
    }
}

} // namespace
