// The update check on the desktop: the status window's texts against a local HTTPS server, and
// the main window's install command while an update is ready.
#include "UiTestSupport.h"
#include "UpdatesTestServer.h"
#include "core/common/uPrompts.h"
#include "core/shell/uGlobal.h"
#include "core/shell/uUpdates.h"
#include "ui/shell/ufrmTumbralMain.h"
#include "ui/shell/updates/uUpdateCommands.h"
#include "ui/shell/updates/ufrmCheckUpdates.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <memory>

namespace fs = std::filesystem;
using namespace updates_test;

namespace {

// The update file's name, used on the server, in the offer text and in the local download folder.
const char* const kName = "Tumbral-1.1.tar.gz";

// Pumps events in 10 ms steps until done() holds or ms milliseconds pass, then asks done() once
// more, so a result reached right at the deadline still counts.
bool WaitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    return done();
}

class UpdatesUi : public ::testing::Test
{
protected:
    // Every test points the update code through ConfigSource at a fresh config folder and a
    // program folder holding an old "tumbral", with a new signing key, program version 1.0.0, and
    // the remembered check date and download cleared, so nothing carries over from an earlier run.
    void SetUp() override
    {
        App();
        m_dir = FreshDir("updates-ui");
        m_folder = m_dir + "/config/";
        fs::create_directories(m_folder);
        m_config.CAFile.clear();
        m_config.PublicKey = m_keys.PublicHex();
        m_config.ConnectTimeout = 5;
        m_config.StallTimeout = 10;
        m_config.Folder = m_folder;
        m_config.ProgramVersion = "1.0.0";
        m_config.ProgramDir = m_dir + "/program/";
        fs::create_directories(m_config.ProgramDir);
        WriteAll(m_config.ProgramDir + "tumbral", "old program");
        for (const char* name : {"NextUpdateCheck", "UpdateVersion", "UpdateFileName"})
            Global().SetSetting(name, "");
        ProgramUpdates().ConfigSource = [this] { return m_config; };
        m_previousPrompts = &GlobalPrompts();
        SetGlobalPrompts(&m_prompts);
    }

    void TearDown() override
    {
        // Any running check is stopped and waited for before the updates object is ended, so no
        // worker is left using the fixture's folders.
        ProgramUpdates().RequestStop();
        ProgramUpdates().Wait();
        EndProgramUpdates();
        SetGlobalPrompts(m_previousPrompts);
    }

    std::string m_dir, m_folder;
    TKeys m_keys;
    RUpdateConfig m_config;
    TScriptedPrompts m_prompts;

private:
    TPrompts* m_previousPrompts = nullptr;
};

TEST_F(UpdatesUi, StatusWindowShowsWhatTheCheckDoes)
{
    TUpdateServer server(m_dir + "/server");
    ASSERT_TRUE(server.Running());
    m_config.Url = server.Url;
    m_config.CAFile = server.Cert;
    // The server holds 2000 signed bytes, and the offer text names version 1.1 with that size.
    const std::string payload = Payload(2000);
    m_keys.WriteSigned(server.Files + "/" + kName, payload);
    const std::string offer = std::string("FileVersion=1.1,FileName=") + kName + ",FileSize=2000";

    struct TCase
    {
        std::string name;
        RServerConfig server;
        std::string text; // the status shown
        int percent;
    };

    RServerConfig checking{offer};
    checking.StallCheck = true;
    checking.StallSeconds = 3;
    RServerConfig downloading{offer};
    downloading.Download = "stall";
    downloading.StallSeconds = 3;
    // Each case sets the server's behaviour and the status and percent the window must reach: a
    // stalled check stays at "Checking", and a stalled download, with 990 of the 2000 bytes
    // already on disk, shows 50.
    const TCase cases[] = {
        {"checking", checking, "Checking for a new version...", 0},
        {"downloading", downloading, "Downloading version 1.1...", 50},
        {"up to date",
         {"FileVersion=1.0.0,FileName=Tumbral-1.0.0.tar.gz,FileSize=10"},
         "Version 1.0.0 is the newest version.",
         0},
        {"failed",
         {"ERROR=Product unknown"},
         "The check for updates failed.\nThe update server answered: Product unknown",
         0},
        {"ready", {offer}, "Version 1.1 is ready to install.", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For the download case the first 990 bytes are written under the $part$ name before the
        // window opens.
        server.Configure(c.server);
        if (c.name == "downloading")
            WriteAll(m_folder + kName + "$part$", payload.substr(0, 990));
        // A new window per case starts its own check; Close must hide it, and Wait lets that check
        // end before the server is set up for the next case.
        TfrmCheckUpdates window(ProgramUpdates());
        window.show();
        EXPECT_TRUE(WaitFor([&] {
            return window._lblStatus->text().toStdString() == c.text
                   && window.pg->value() == c.percent;
        })) << window._lblStatus->text().toStdString()
            << " " << window.pg->value();
        window.btnClose->click();
        EXPECT_FALSE(window.isVisible());
        ProgramUpdates().Wait();
    }
    // Opening the window asked today; the fresh download leaves it so.
    EXPECT_EQ(Global().GetSetting("NextUpdateCheck"), std::to_string(TodayDayNumber()));
}

TEST_F(UpdatesUi, ReadyUpdateIsOfferedAndInstalled)
{
    // A signed archive with a new "tumbral" already lies in the download folder, but no setting
    // names it yet, so the install action stays hidden.
    m_keys.WriteSigned(m_folder + kName,
                       MakeArchive({{"Tumbral-2023/tumbral", 'f', "new program", 0755}}));
    TfrmTumbralMain window;
    window.UpdateActions();
    EXPECT_FALSE(window.actInstallUpdates->isVisible());

    // A download of an earlier session, as the settings remember it.
    Global().SetSetting("UpdateVersion", "1.1");
    Global().SetSetting("UpdateFileName", kName);
    // With the remembered version and file name, Configure takes up the earlier download, and both
    // the action and the toolbar button appear.
    ProgramUpdates().Configure(m_config);
    window.UpdateActions();
    EXPECT_TRUE(window.actInstallUpdates->isVisible());
    EXPECT_FALSE(window.btnInstallUpdate->isHidden());

    // No: nothing happens.
    window.actInstallUpdates->trigger();
    EXPECT_EQ(ReadAll(m_config.ProgramDir + "tumbral"), "old program");
    // A true answer accepts the install question, so the program is replaced from the archive,
    // "Update installed" is shown and the action hides again.
    m_prompts.answers.push_back(true);
    window.actInstallUpdates->trigger();
    EXPECT_EQ(ReadAll(m_config.ProgramDir + "tumbral"), "new program");
    ASSERT_FALSE(m_prompts.shown.empty());
    EXPECT_EQ(m_prompts.shown.back().title, "Update installed");
    EXPECT_FALSE(window.actInstallUpdates->isVisible());
}

} // namespace
