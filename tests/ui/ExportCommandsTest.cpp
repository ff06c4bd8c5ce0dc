// The main window's HTML and XML export commands: dialog, question, file, errors.
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "core/common/TumbralTranslate.h"
#include "core/common/uPrompts.h"
#include "core/common/uTumbralException.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uFileDialogs.h"
#include "ui/shell/ufrmTumbralMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <fstream>
#include <sstream>

namespace {

// Returns the file's bytes unchanged; a file that cannot be opened yields an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Each test starts with a saved project on disk, with the system name "River side" and one key
// "K1" with cuts "123456", and with a main window. Prompts and file dialogs are scripted, and
// their records show what was asked.
class ExportCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        m_previousPrompts = &GlobalPrompts();
        SetGlobalPrompts(&prompts);
        SetGlobalFileDialogs(&dialogs);
        // Emptied before each test so a stored default path cannot carry over between runs.
        Global().SetSetting("DefaultPath", "");
        dir = FreshDir("export-commands");
        // The suggested export names are derived from this file name ("Riverside"), not from the
        // system name "River side".
        project = dir + "/Riverside.tmb";
        File().NewFile();
        File().SetInfo("SystemName", "River side");
        RKey key;
        key.key_number = "K1";
        key.key_cuts = "123456";
        File().InsertKey(key);
        // Saving gives the project a real path, which the XML test then tries to write over.
        File().SaveAS(project);
        window = std::make_unique<TfrmTumbralMain>();
    }

    void TearDown() override
    {
        // The window goes first, its deferred deletions are flushed, and only then is the project
        // closed and the globals restored.
        window.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        File().Close();
        SetGlobalPrompts(m_previousPrompts);
        SetGlobalFileDialogs(nullptr);
    }

    static TTumbralFile& File() { return Global().ProjectFile(); }

    TScriptedPrompts prompts;
    TScriptedFileDialogs dialogs;
    std::unique_ptr<TfrmTumbralMain> window;
    std::string dir, project;

private:
    TPrompts* m_previousPrompts = nullptr;
};

TEST_F(ExportCommands, ShownInTheExportMenuAndEnabledWithAProject)
{
    // Action states are refreshed explicitly before they are read.
    window->UpdateActions();
    EXPECT_TRUE(window->mnuExport->menuAction()->isVisible());
    for (QAction* a : {window->actExportHTML, window->actExportXML}) {
        EXPECT_TRUE(a->isVisible()) << a->objectName().toStdString();
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_TRUE(window->mnuExport->actions().contains(a));
    }
    // With the project closed, both exports are disabled.
    File().Close();
    window->UpdateActions();
    EXPECT_FALSE(window->actExportHTML->isEnabled());
    EXPECT_FALSE(window->actExportXML->isEnabled());
}

TEST_F(ExportCommands, HtmlAsksForTheFileThenForCodes)
{
    const std::string page = dir + "/page.html";
    // Yes: with codes.
    dialogs.answers = {page};
    prompts.answers = {true};
    window->actExportHTML->trigger();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    const TFileDialogRequest& request = dialogs.asked.front();
    EXPECT_EQ(request.Name, "dlgExportHTML");
    EXPECT_TRUE(request.Save);
    EXPECT_EQ(request.Filter, "html (*.html);;All (*)");
    EXPECT_EQ(request.DefaultSuffix, "html");
    EXPECT_EQ(request.SuggestedName, "Riverside.html");
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, "question");
    EXPECT_EQ(prompts.shown[0].title, Translate("dlgConfirm"));
    EXPECT_EQ(prompts.shown[0].text, Translate("dlgConfirm_ExportCodes"));
    // With codes, the key's cuts appear as a table cell.
    EXPECT_NE(ReadAll(page).find("<td>123456</td>"), std::string::npos);
    EXPECT_EQ(window->StatusText().toStdString(),
              TumbralFormat(Translate("Status_Exported"), {"page.html"}));

    // No: the page without codes.
    dialogs.answers = {page};
    // With No, the same file is written again; the key number stays but its cuts are left out.
    prompts.answers = {false};
    window->actExportHTML->trigger();
    const std::string text = ReadAll(page);
    EXPECT_NE(text.find("<td>K1</td>"), std::string::npos);
    EXPECT_EQ(text.find("123456"), std::string::npos);

    // A cancelled dialog asks nothing and writes nothing.
    prompts.shown.clear();
    window->actExportHTML->trigger();
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(ReadAll(page), text);
}

TEST_F(ExportCommands, XmlWritesTheFileButNeverOntoTheProject)
{
    const std::string xml = dir + "/system.xml";
    dialogs.answers = {xml};
    window->actExportXML->trigger();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked.front().Name, "dlgExportXML");
    EXPECT_EQ(dialogs.asked.front().SuggestedName, "Riverside.xml");
    EXPECT_EQ(dialogs.asked.front().Filter, "XML (*.xml);;All (*)");
    // The XML export asks no question.
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_NE(ReadAll(xml).find("<Key ID="), std::string::npos);

    // The saved project is read first so the refused export can be shown to leave it byte for
    // byte.
    const std::string saved = ReadAll(project);
    // Choosing the open project itself as the target gives an error naming the path, and the
    // project stays open.
    dialogs.answers = {project};
    window->actExportXML->trigger();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, "error");
    EXPECT_EQ(prompts.shown[0].text,
              TumbralFormat(Translate("Error_WriteOntoOpenProject"), {project}));
    EXPECT_EQ(ReadAll(project), saved);
    EXPECT_TRUE(File().IsOpen());
}

} // namespace
