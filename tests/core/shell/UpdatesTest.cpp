// The update check: versions, the server's answers, the worker against a local HTTPS server,
// and installing signed (and hostile) archives into a program folder.
#include "UpdatesTestServer.h"
#include "core/common/uTumbralException.h"
#include "core/shell/uGlobal.h"
#include "core/shell/uUpdates.h"
#include "core/shell/uUpdates_Http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using namespace updates_test;

namespace {

// CompareVersions compares versions part by part as numbers. "2.10" is above "2.9" because 10 > 9.
// A trailing ".0" part makes "1.2.0" greater than "1.2". The part "x" compares equal to 0. The
// empty string is below "1".
TEST(Updates, CompareVersions)
{
    struct TCase
    {
        const char *a, *b;
        int sign;
    };

    const TCase cases[] = {
        {"2.10", "2.9", 1},
        {"1.2", "1.2.0", -1},
        {"1.x", "1.0", 0},
        {"1.0.0", "1.0.0", 0},
        {"1.0.0", "1.1", -1},
        {"10", "9.9.9", 1},
        {"1.2.0", "1.2", 1},
        {"", "1", -1},
    };
    for (const auto& c : cases) {
        int r = CompareVersions(c.a, c.b);
        // (r > 0) - (r < 0) folds any int into -1, 0 or 1, so only the sign of CompareVersions is
        // checked, never its size.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(Updates, DayNumbers)
{
    // Day 0 is 1899-12-30, so 2024-01-01 is day 45292.
    EXPECT_EQ(UpdateDayNumber(2024, 1, 1), 45292);
    EXPECT_EQ(UpdateDayNumber(1899, 12, 30), 0);
    // 2024 is a leap year, so 28 February and 1 March are two days apart because 29 February lies
    // between them.
    EXPECT_EQ(UpdateDayNumber(2024, 3, 1) - UpdateDayNumber(2024, 2, 28), 2);
}

// An answer is a comma-separated list of Key=Value pairs. Every case with an empty error expects
// the same offer: version 1.1, file Tumbral-1.1.tar.gz, size 5000.
TEST(Updates, CheckAnswers)
{
    struct TCase
    {
        std::string answer;
        std::string error; // empty: an offer
    };

    // Spaces around keys and values and a trailing CR LF are trimmed. An empty ERROR value counts
    // as no error, but a non-empty one gives Error_UpdateServer. Error_UpdateAnswer comes from a
    // name holding a slash or "..", a .zip name, sizes of 0, below 0 or above 1073741824 (2^30), a
    // version holding ";", a missing FileVersion, or a reply that is not pairs at all.
    const TCase cases[] = {
        {"FileVersion=1.1,FileName=Tumbral-1.1.tar.gz,FileSize=5000", ""},
        {" FileVersion = 1.1 , FileName=Tumbral-1.1.tar.gz,FileSize=5000\r\n", ""},
        {"ERROR=,FileVersion=1.1,FileName=Tumbral-1.1.tar.gz,FileSize=5000", ""},
        {"ERROR=Product unknown", "Error_UpdateServer"},
        {"FileVersion=1.1,FileName=../Tumbral.tar.gz,FileSize=5000", "Error_UpdateAnswer"},
        {"FileVersion=1.1,FileName=a/b.tar.gz,FileSize=5000", "Error_UpdateAnswer"},
        {"FileVersion=1.1,FileName=a..b.tar.gz,FileSize=5000", "Error_UpdateAnswer"},
        {"FileVersion=1.1,FileName=Tumbral.zip,FileSize=5000", "Error_UpdateAnswer"},
        {"FileVersion=1.1,FileName=Tumbral.tar.gz,FileSize=0", "Error_UpdateAnswer"},
        {"FileVersion=1.1,FileName=Tumbral.tar.gz,FileSize=1073741825", "Error_UpdateAnswer"},
        {"FileVersion=1.1,FileName=Tumbral.tar.gz,FileSize=-5", "Error_UpdateAnswer"},
        {"FileVersion=1.1;x,FileName=Tumbral.tar.gz,FileSize=5", "Error_UpdateAnswer"},
        {"FileName=Tumbral.tar.gz,FileSize=5", "Error_UpdateAnswer"},
        {"<html>Welcome</html>", "Error_UpdateAnswer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        RUpdateOffer offer;
        RUpdateError error;
        // The result is true exactly when no error is expected, and error.Code stays empty on
        // success.
        EXPECT_EQ(ReadUpdateOffer(c.answer, offer, error), c.error.empty());
        EXPECT_EQ(error.Code, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(offer.Version, "1.1");
            EXPECT_EQ(offer.FileName, "Tumbral-1.1.tar.gz");
            EXPECT_EQ(offer.FileSize, 5000);
        }
    }
    // ParseUpdateAnswer returns the raw key-value map, so the ERROR text comes back unchanged,
    // inner space included.
    EXPECT_EQ(ParseUpdateAnswer("ERROR=Product unknown")["ERROR"], "Product unknown");
}

// IsUpdateUrl accepts only https with a host, an optional port and an optional path. It refuses
// plain http, other schemes, a bare host, a missing host, a query string and the empty string.
TEST(Updates, OnlyHttpsAddressesAreAsked)
{
    for (const char* good : {"https://updates.example.com", "https://127.0.0.1:8443/mirror/"})
        EXPECT_TRUE(IsUpdateUrl(good)) << good;
    for (const char* bad : {"http://updates.example.com",
                            "ftp://updates.example.com",
                            "file:///etc/passwd",
                            "https://",
                            "updates.example.com",
                            "https://h/x?y=1",
                            ""})
        EXPECT_FALSE(IsUpdateUrl(bad)) << bad;
}

TEST(Updates, ConfigurationFromTheSettings)
{
    // Surrounding spaces in the URL are trimmed. A connect timeout of 0 is raised to 1, and a
    // stall timeout that is not a number falls back to 30 seconds.
    Global().SetSetting("UpdateURL", " https://mirror.example.com/tumbral ");
    Global().SetSetting("UpdateCAFile", "/etc/mirror-ca.pem");
    Global().SetSetting("UpdateConnectTimeout", "0");
    Global().SetSetting("UpdateStallTimeout", "soon");
    RUpdateConfig c = UpdateConfigFromSettings();
    EXPECT_EQ(c.Url, "https://mirror.example.com/tumbral");
    EXPECT_EQ(c.CAFile, "/etc/mirror-ca.pem");
    EXPECT_EQ(c.ConnectTimeout, 1);
    EXPECT_EQ(c.StallTimeout, 30);
    // The public key and program version are not read from these settings: they are always the
    // built-in key and the running program's version.
    EXPECT_EQ(c.PublicKey, BuiltInUpdateKey());
    EXPECT_EQ(c.ProgramVersion, ProgramVersion());
    // With these settings cleared, the built-in URL and a 15-second connect timeout come back.
    for (const char* name :
         {"UpdateURL", "UpdateCAFile", "UpdateConnectTimeout", "UpdateStallTimeout"})
        Global().SetSetting(name, "");
    c = UpdateConfigFromSettings();
    EXPECT_EQ(c.Url, BuiltInUpdateUrl());
    EXPECT_EQ(c.ConnectTimeout, 15);
}

// ---- the worker against a local HTTPS server ----

const char* const kName = "Tumbral-1.1.tar.gz";

// Each test gets a fresh folder holding its own local HTTPS server and a config folder. The
// configuration trusts that server's certificate and the test's key pair, and reports version
// 1.0.0 so that an offered 1.1 counts as newer.
class UpdatesServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = FreshDir("updates");
        m_server = std::make_unique<TUpdateServer>(m_dir + "/server");
        ASSERT_TRUE(m_server->Running());
        m_folder = m_dir + "/config/";
        fs::create_directories(m_folder);
        m_config.Url = m_server->Url;
        m_config.CAFile = m_server->Cert;
        m_config.PublicKey = m_keys.PublicHex();
        m_config.ConnectTimeout = 5;
        m_config.StallTimeout = 5;
        m_config.Folder = m_folder;
        m_config.ProgramVersion = "1.0.0";
        // These global settings hold the next check day and the ready update. They are cleared so
        // that a value left by an earlier test cannot make a run skip its check or find an update
        // already ready.
        Global().SetSetting("NextUpdateCheck", "");
        Global().SetSetting("UpdateVersion", "");
        Global().SetSetting("UpdateFileName", "");
    }

    // The server offers the bytes (signed with the test's key) as version 1.1.
    void Offer(const std::string& bytes, RServerConfig server = {})
    {
        m_payload = bytes;
        // The archive and its ".sig" signature go into the server's file folder under kName.
        m_keys.WriteSigned(m_server->Files + "/" + kName, bytes);
        // Without an explicit check answer, the server announces version 1.1 with the real byte
        // count, so the announced size matches the payload.
        if (server.Check.empty())
            server.Check = std::string("FileVersion=1.1,FileName=") + kName
                           + ",FileSize=" + std::to_string(bytes.size());
        m_server->Configure(server);
    }

    // One full run on the current configuration, waiting until the worker ends. Start must succeed
    // and Busy must be false after Wait, so the returned state is final.
    TUpdateState RunOnce(TUpdates& updates)
    {
        updates.Configure(m_config);
        EXPECT_TRUE(updates.Start());
        updates.Wait();
        EXPECT_FALSE(updates.Busy());
        return updates.State();
    }

    // The offsets of the download requests for the archive, in order.
    std::vector<std::string> DownloadOffsets()
    {
        std::vector<std::string> offsets;
        // TakeRequests empties the server's request log, so later calls see only newer requests.
        // The marker ends in "&Offset=" right after kName, so requests for the ".sig" file do not
        // match.
        for (const auto& r : m_server->TakeRequests()) {
            const std::string marker = std::string("FileName=") + kName + "&Offset=";
            size_t at = r.find(marker);
            if (at != std::string::npos)
                offsets.push_back(r.substr(at + marker.size()));
        }
        return offsets;
    }

    // The partial download sits next to the final archive with a "$part$" suffix. Tests write into
    // it to stand for an interrupted earlier run.
    std::string Part() const { return m_folder + kName + "$part$"; }

    // m_payload keeps the bytes last offered, so downloads can be compared with them.
    std::string m_dir, m_folder, m_payload;
    std::unique_ptr<TUpdateServer> m_server;
    TKeys m_keys;
    RUpdateConfig m_config;
};

// With 1500-byte blocks, 5000 bytes take four requests at offsets 0, 1500, 3000 and 4500, the last
// one for 500 bytes. Add the check and the signature download and there are six requests in all.
TEST_F(UpdatesServerTest, NewerVersionIsDownloadedInBlocksAndReady)
{
    RServerConfig server;
    server.Block = 1500;
    Offer(Payload(5000), server);
    TUpdates updates;
    ASSERT_EQ(RunOnce(updates), TUpdateState::Ready) << updates.LastError().Code;
    const auto requests = m_server->TakeRequests();
    ASSERT_EQ(requests.size(), 6u);
    // The check sends the product, platform and running version as query parameters, and the test
    // pins their exact order.
    EXPECT_EQ(requests[0], "/Updates/?act=Check&CPU=x86_64&OS=Linux&Product=Tumbral&Version=1.0.0");
    EXPECT_EQ(requests[1],
              "/Updates/?act=Download&Product=Tumbral&OS=Linux&CPU=x86_64&FileName=Tumbral-1.1."
              "tar.gz&Offset=0");
    EXPECT_NE(requests[4].find("&Offset=4500"), std::string::npos);
    EXPECT_NE(requests[5].find("FileName=Tumbral-1.1.tar.gz.sig&Offset=0"), std::string::npos);
    EXPECT_EQ(updates.ReadyArchive(), m_folder + kName);
    EXPECT_EQ(ReadAll(m_folder + kName), m_payload);
    // Once the download completes, no part file remains next to the archive.
    EXPECT_FALSE(fs::exists(Part()));
    EXPECT_EQ(updates.OfferedVersion(), "1.1");
    EXPECT_EQ(updates.FileSize(), 5000);
    // The offer is recorded in the global settings, which lets a later TUpdates see it without a
    // run.
    EXPECT_EQ(Global().GetSetting("UpdateVersion"), "1.1");
    EXPECT_EQ(Global().GetSetting("UpdateFileName"), kName);
    EXPECT_EQ(updates.Status().Code, "ReadToInstall");
    EXPECT_EQ(updates.Status().Args, std::vector<std::string>{"1.1"});

    // The next run finds it ready: only the check is asked, and the next check is tomorrow.
    ASSERT_EQ(RunOnce(updates), TUpdateState::Ready);
    // Only the check is asked: the archive already in place is not downloaded again.
    EXPECT_EQ(m_server->TakeRequests().size(), 1u);
    // A run ending in Ready sets the next check to today's day number plus one.
    EXPECT_EQ(Global().GetSetting("NextUpdateCheck"), std::to_string(TodayDayNumber() + 1));

    // A program started later shows the download of this session as ready, without a run.
    TUpdates later;
    // This object is configured but never started, so UpdateReady here relies on what the first
    // run left behind.
    later.Configure(m_config);
    EXPECT_TRUE(later.UpdateReady());
    EXPECT_EQ(later.OfferedVersion(), "1.1");
}

// The part file already holds the first 3000 bytes, so with 1000-byte blocks only offsets 3000 and
// 4000 are asked for, and the result still equals the whole payload.
TEST_F(UpdatesServerTest, ResumesFromThePartFile)
{
    RServerConfig server;
    server.Block = 1000;
    Offer(Payload(5000), server);
    WriteAll(Part(), m_payload.substr(0, 3000));
    TUpdates updates;
    ASSERT_EQ(RunOnce(updates), TUpdateState::Ready) << updates.LastError().Code;
    EXPECT_EQ(DownloadOffsets(), (std::vector<std::string>{"3000", "4000"}));
    EXPECT_EQ(ReadAll(m_folder + kName), m_payload);
}

// The server offers the running version 1.0.0, so nothing is downloaded and the folder is tidied.
// Regular files ending in .tar.gz, .tar.gz.sig or .tar.gz$part$ are removed. Other names stay, as
// do a folder and a symlink with archive names, and the symlink's target outside the folder is
// untouched.
TEST_F(UpdatesServerTest, OwnVersionTidiesLeftovers)
{
    // The braces set the check answer as the first member of RServerConfig.
    m_server->Configure({"FileVersion=1.0.0,FileName=Tumbral-1.0.0.tar.gz,FileSize=10"});
    const std::string outside = m_dir + "/elsewhere.tar.gz";
    WriteAll(outside, "not ours");
    for (const char* name : {"old.tar.gz", "old.tar.gz.sig", "old.tar.gz$part$", "notes.txt"})
        WriteAll(m_folder + name, "x");
    fs::create_directories(m_folder + "folder.tar.gz");
    fs::create_symlink(outside, m_folder + "link.tar.gz");
    TUpdates updates;
    ASSERT_EQ(RunOnce(updates), TUpdateState::UpToDate) << updates.LastError().Code;
    for (const char* gone : {"old.tar.gz", "old.tar.gz.sig", "old.tar.gz$part$"})
        EXPECT_FALSE(fs::exists(m_folder + gone)) << gone;
    EXPECT_TRUE(fs::exists(m_folder + "notes.txt"));
    EXPECT_TRUE(fs::is_directory(m_folder + "folder.tar.gz"));
    EXPECT_TRUE(fs::is_symlink(m_folder + "link.tar.gz"));
    EXPECT_EQ(ReadAll(outside), "not ours");
    EXPECT_EQ(Global().GetSetting("NextUpdateCheck"), std::to_string(TodayDayNumber() + 1));
    EXPECT_FALSE(updates.UpdateReady());
    EXPECT_EQ(updates.Status().Code, "UpToDate");
}

// An ERROR answer ends the run as Failed, with the server's text as the error's argument, and
// still moves the next check to tomorrow.
TEST_F(UpdatesServerTest, ErrorAnswerFailsUntilTomorrow)
{
    m_server->Configure({"ERROR=Product unknown"});
    TUpdates updates;
    ASSERT_EQ(RunOnce(updates), TUpdateState::Failed);
    EXPECT_TRUE(updates.Failed());
    EXPECT_EQ(updates.LastError().Code, "Error_UpdateServer");
    EXPECT_EQ(updates.LastError().Args, std::vector<std::string>{"Product unknown"});
    EXPECT_EQ(Global().GetSetting("NextUpdateCheck"), std::to_string(TodayDayNumber() + 1));
    EXPECT_EQ(m_server->TakeRequests().size(), 1u);
    EXPECT_EQ(updates.Status().Code, "Failed");
    EXPECT_EQ(updates.Status().Reason.Code, "Error_UpdateServer");
}

// An answer over 70000 bytes is refused with its own error code, and no download follows even
// though the answer begins with a valid offer.
TEST_F(UpdatesServerTest, OverlongCheckAnswerIsRefused)
{
    m_server->Configure({"FileVersion=1.1,FileName=Tumbral-1.1.tar.gz,FileSize=10,Notes="
                         + std::string(70000, 'x')});
    TUpdates updates;
    ASSERT_EQ(RunOnce(updates), TUpdateState::Failed);
    EXPECT_EQ(updates.LastError().Code, "Error_UpdateAnswerTooLarge");
    EXPECT_TRUE(DownloadOffsets().empty());
}

// The server sends its answers with chunked transfer encoding, and the worker must still read the
// 700-byte offer from it.
TEST_F(UpdatesServerTest, ChunkedCheckAnswer)
{
    RServerConfig server;
    server.Chunked = true;
    Offer(Payload(700), server);
    TUpdates updates;
    EXPECT_EQ(RunOnce(updates), TUpdateState::Ready) << updates.LastError().Code;
    EXPECT_EQ(updates.FileSize(), 700);
}

// A 404 status and an ERROR reply to a download block both end the run as Incomplete, not Failed.
// The 3000 bytes already in the part file stay as they were, and only offset 3000 is asked for.
TEST_F(UpdatesServerTest, FailedBlockKeepsThePartFile)
{
    // Each pair names a server download mode and the error code expected for it.
    for (const auto& [mode, code] :
         {std::pair<std::string, std::string>{"404", "Error_UpdateStatus"},
          {"error", "Error_UpdateServer"}}) {
        SCOPED_TRACE(mode);
        RServerConfig server;
        server.Download = mode;
        Offer(Payload(5000), server);
        WriteAll(Part(), m_payload.substr(0, 3000));
        TUpdates updates;
        ASSERT_EQ(RunOnce(updates), TUpdateState::Incomplete);
        EXPECT_EQ(updates.LastError().Code, code);
        EXPECT_EQ(ReadAll(Part()), m_payload.substr(0, 3000));
        EXPECT_EQ(DownloadOffsets(), std::vector<std::string>{"3000"});
        EXPECT_FALSE(updates.UpdateReady());
    }
}

// A ".." file name stops the run right after the check. No download is asked, nothing is written
// to the config folder, and no part file appears one level above it.
TEST_F(UpdatesServerTest, HostileNameIsNeverAskedFor)
{
    Offer(Payload(100), {"FileVersion=1.1,FileName=../evil.tar.gz,FileSize=100"});
    TUpdates updates;
    ASSERT_EQ(RunOnce(updates), TUpdateState::Failed);
    EXPECT_EQ(updates.LastError().Code, "Error_UpdateAnswer");
    EXPECT_EQ(m_server->TakeRequests().size(), 1u);
    EXPECT_TRUE(fs::is_empty(m_folder));
    EXPECT_FALSE(fs::exists(m_dir + "/evil.tar.gz$part$"));
}

// Each refusal comes before any request reaches the server and before anything is written. The
// three cases are plain http, no URL at all, and a certificate that an empty CA file gives no way
// to trust.
TEST_F(UpdatesServerTest, RefusedAddressesAndCertificates)
{
    Offer(Payload(100));

    struct TCase
    {
        std::string url, caFile, code;
    };

    // The same local server and port, addressed over plain http.
    const std::string http = "http://127.0.0.1:" + m_server->Port;
    const TCase cases[] = {
        {http, m_server->Cert, "Error_UpdateAddress"},
        {"", m_server->Cert, "Error_UpdateNoServer"},
        // Without the test's CA file its certificate is trusted by nobody.
        {m_server->Url, "", "Error_UpdateCertificate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + " " + c.caFile);
        m_config.Url = c.url;
        m_config.CAFile = c.caFile;
        TUpdates updates;
        ASSERT_EQ(RunOnce(updates), TUpdateState::Failed);
        EXPECT_EQ(updates.LastError().Code, c.code);
        EXPECT_TRUE(m_server->TakeRequests().empty());
        EXPECT_TRUE(fs::is_empty(m_folder));
    }
}

// In "extra" mode the server sends more bytes than were announced. The whole download, including
// the 500 bytes from before, is then deleted instead of being kept for resuming.
TEST_F(UpdatesServerTest, TooManyBytesDeleteTheDownload)
{
    RServerConfig server;
    server.Download = "extra";
    Offer(Payload(2000), server);
    WriteAll(Part(), m_payload.substr(0, 500));
    TUpdates updates;
    ASSERT_EQ(RunOnce(updates), TUpdateState::Incomplete);
    EXPECT_EQ(updates.LastError().Code, "Error_UpdateTooLarge");
    EXPECT_FALSE(fs::exists(Part()));
    EXPECT_FALSE(fs::exists(m_folder + kName));
}

// A signature from another key replaces the one Offer wrote. The archive downloads fully but fails
// verification, and both the part file and the archive are removed.
TEST_F(UpdatesServerTest, WrongSignatureDeletesTheDownload)
{
    Offer(Payload(2000));
    TKeys other;
    WriteAll(m_server->Files + "/" + kName + ".sig", other.Sign(m_payload));
    TUpdates updates;
    ASSERT_EQ(RunOnce(updates), TUpdateState::Incomplete);
    EXPECT_EQ(updates.LastError().Code, "Error_UpdateSignature");
    EXPECT_FALSE(fs::exists(Part()));
    EXPECT_FALSE(fs::exists(m_folder + kName));
    EXPECT_FALSE(updates.UpdateReady());
    // A download that ended without a ready update shows as failed, with the reason.
    EXPECT_EQ(updates.Status().Code, "Failed");
    EXPECT_EQ(updates.Status().Reason.Code, "Error_UpdateSignature");
}

// With no public key, the run stops before any download and leaves the folder empty. The state is
// Incomplete, not Failed.
TEST_F(UpdatesServerTest, WithoutAKeyNothingIsDownloaded)
{
    Offer(Payload(2000));
    m_config.PublicKey.clear();
    TUpdates updates;
    ASSERT_EQ(RunOnce(updates), TUpdateState::Incomplete);
    EXPECT_EQ(updates.LastError().Code, "Error_UpdateNoKey");
    EXPECT_TRUE(DownloadOffsets().empty());
    EXPECT_TRUE(fs::is_empty(m_folder));
}

// The server stalls on the check answer. With a 1-second stall timeout, the run must give up well
// within 4 seconds.
TEST_F(UpdatesServerTest, StalledServerIsAbandoned)
{
    using Clock = std::chrono::steady_clock;
    RServerConfig server;
    server.StallCheck = true;
    Offer(Payload(2000), server);
    m_config.StallTimeout = 1;
    TUpdates updates;
    auto start = Clock::now();
    ASSERT_EQ(RunOnce(updates), TUpdateState::Failed);
    EXPECT_EQ(updates.LastError().Code, "Error_UpdateTimeout");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));

    // A stalled block keeps what arrived for the next run.
    server.StallCheck = false;
    // In "stall" mode the download stops partway, and the test expects the first 10 bytes to stay
    // in the part file.
    server.Download = "stall";
    // Offer is called again with the same payload only to reconfigure the server.
    Offer(m_payload, server);
    // The same TUpdates object runs a second time after a Failed run.
    ASSERT_EQ(RunOnce(updates), TUpdateState::Incomplete);
    EXPECT_EQ(updates.LastError().Code, "Error_UpdateTimeout");
    EXPECT_EQ(ReadAll(Part()), m_payload.substr(0, 10));
}

// The server stalls for 20 seconds and the stall timeout is 30, so only destroying the TUpdates
// object can end the worker quickly. The destructor must stop it within 3 seconds.
TEST_F(UpdatesServerTest, DestroyingTheStateStopsTheWorker)
{
    using Clock = std::chrono::steady_clock;
    RServerConfig server;
    server.StallCheck = true;
    server.StallSeconds = 20;
    Offer(Payload(2000), server);
    m_config.StallTimeout = 30;
    auto updates = std::make_unique<TUpdates>();
    updates->Configure(m_config);
    ASSERT_TRUE(updates->Start());
    // A second Start while the worker is running is refused.
    EXPECT_FALSE(updates->Start());
    // The pause lets the worker reach the stalled request, so Busy is true when the object is
    // destroyed.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(updates->Busy());
    auto start = Clock::now();
    updates.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
}

// StartIfDue stays idle while the stored day is tomorrow and starts once it is today.
TEST_F(UpdatesServerTest, BackgroundRunsWhenTheDayHasCome)
{
    Offer(Payload(300));
    TUpdates updates;
    updates.Configure(m_config);
    Global().SetSetting("NextUpdateCheck", std::to_string(TodayDayNumber() + 1));
    EXPECT_FALSE(updates.StartIfDue());
    Global().SetSetting("NextUpdateCheck", std::to_string(TodayDayNumber()));
    ASSERT_TRUE(updates.StartIfDue());
    updates.Wait();
    EXPECT_TRUE(updates.UpdateReady());
    // With the URL cleared, StartIfDue does not start even though the day setting is empty.
    Global().SetSetting("NextUpdateCheck", "");
    m_config.Url.clear();
    updates.Configure(m_config);
    EXPECT_FALSE(updates.StartIfDue());
}

// The archive holds only the program file under one top folder, and installing it replaces the
// program in ProgramDir.
TEST_F(UpdatesServerTest, InstallingTheReadyUpdateEndsTheChecks)
{
    // An archive entry gives a path, a type character ('f' file, 'd' folder, 'l' symlink, 'h' hard
    // link, 'p' fifo), the content or link target, and a mode.
    Offer(MakeArchive({{"Tumbral-2023/tumbral", 'f', "new program", 0755}}));
    const std::string program = m_dir + "/program";
    fs::create_directories(program);
    m_config.ProgramDir = program;
    TUpdates updates;
    ASSERT_EQ(RunOnce(updates), TUpdateState::Ready) << updates.LastError().Code;
    updates.InstallReady();
    EXPECT_EQ(ReadAll(program + "/tumbral"), "new program");
    // The program on disk is now newer than the one running: nothing more to offer or fetch.
    EXPECT_FALSE(updates.UpdateReady());
    // After installing, both a background start and an explicit check are refused.
    EXPECT_FALSE(updates.StartIfDue());
    EXPECT_FALSE(updates.CheckNow());
    EXPECT_EQ(updates.Status().Code, "InstallUpdate_Restart");
    // A second install of the same update throws.
    EXPECT_THROW(updates.InstallReady(), TTumbralException);
}

// ---- installing into a program folder ----

class UpdatesInstallTest : public ::testing::Test
{
protected:
    // The program folder starts with an executable "tumbral" at 0755, a lib folder with a file no
    // archive names, a data.txt the good archive replaces, and a plugins folder that serves for
    // the file-versus-folder clash.
    void SetUp() override
    {
        m_program = FreshDir("program") + "/";
        m_work = FreshDir("work");
        m_archives = FreshDir("archives") + "/";
        WriteAll(m_program + "tumbral", "old program");
        fs::permissions(m_program + "tumbral", fs::perms(0755));
        fs::create_directories(m_program + "lib");
        WriteAll(m_program + "lib/keep.txt", "keep");
        WriteAll(m_program + "data.txt", "old data");
        fs::create_directories(m_program + "plugins");
        WriteAll(m_program + "plugins/a.txt", "plug-in");
    }

    // All entries sit under the single top folder "Tumbral-2023". They hold the program, a script,
    // a library with a relative symlink to it, a replacement data file, and a file whose path has
    // a "./" prefix.
    static std::vector<RArchiveEntry> GoodEntries()
    {
        return {
            {"Tumbral-2023/", 'd', "", 0755},
            {"Tumbral-2023/tumbral", 'f', "new program", 0700},
            {"Tumbral-2023/Tumbral", 'f', "#!/bin/sh\n", 0644},
            {"Tumbral-2023/lib/", 'd', "", 0755},
            {"Tumbral-2023/lib/new.so", 'f', "library", 0644},
            {"Tumbral-2023/lib/current", 'l', "new.so"},
            {"Tumbral-2023/data.txt", 'f', "new data", 0644},
            {"./Tumbral-2023/share/x.txt", 'f', "shared", 0644},
        };
    }

    std::string Write(const std::string& name, const std::string& bytes, const TKeys& keys)
    {
        keys.WriteSigned(m_archives + name, bytes);
        return m_archives + name;
    }

    // InstallUpdate receives the program folder, the test's public key and the work folder, and
    // the archive's ".sig" file lies next to it.
    void Install(const std::string& archive)
    {
        InstallUpdate(archive, {m_program, m_keys.PublicHex(), m_work});
    }

    std::string m_program, m_work, m_archives;
    TKeys m_keys;
};

// Both "tumbral" (0700 in the archive) and "Tumbral" (0644) end up at 0755. The relative symlink
// keeps its target, keep.txt stays, the "./" prefix is dropped, and the work folder is left empty.
TEST_F(UpdatesInstallTest, GoodArchiveIsInstalled)
{
    const std::string archive = Write("good.tar.gz", MakeArchive(GoodEntries()), m_keys);
    ASSERT_NO_THROW(Install(archive));
    EXPECT_EQ(ReadAll(m_program + "tumbral"), "new program");
    EXPECT_EQ(ReadAll(m_program + "tumbral_Old"), "old program");
    EXPECT_EQ(fs::status(m_program + "tumbral").permissions(), fs::perms(0755));
    EXPECT_EQ(fs::status(m_program + "Tumbral").permissions(), fs::perms(0755));
    EXPECT_EQ(ReadAll(m_program + "lib/new.so"), "library");
    EXPECT_EQ(fs::read_symlink(m_program + "lib/current"), "new.so");
    EXPECT_EQ(ReadAll(m_program + "data.txt"), "new data");
    EXPECT_EQ(ReadAll(m_program + "lib/keep.txt"), "keep");
    EXPECT_EQ(ReadAll(m_program + "share/x.txt"), "shared");
    // A "$" in any path would be a leftover working name, such as the "$old$" or "$part$" forms.
    for (const auto& e : fs::recursive_directory_iterator(m_program))
        EXPECT_EQ(e.path().string().find('$'), std::string::npos) << e.path();
    EXPECT_TRUE(fs::is_empty(m_work));

    // Again: the earlier "_Old" copy gives way to the program just replaced.
    ASSERT_NO_THROW(Install(archive));
    // On the second install the program just replaced becomes the "_Old" copy.
    EXPECT_EQ(ReadAll(m_program + "tumbral_Old"), "new program");
}

// Each case either adds hostile entries to a good archive or damages its signature. Every one must
// throw Error_UpdateFailed naming the archive file, leave the program folder's snapshot unchanged,
// leave the work folder empty, and write nothing to the absolute path.
TEST_F(UpdatesInstallTest, TamperedOrHostileArchivesLeaveTheProgramAsItWas)
{
    TKeys other;

    struct TCase
    {
        std::string name;
        std::vector<RArchiveEntry> add;
        // flip changes the archive after signing, so the signature no longer matches.
        bool flip = false;
        // A null signer means the test's own key.
        const TKeys* signer = nullptr;
    };

    // The cases cover path escapes, escaping or chained symlinks, a second top folder, a hard
    // link, a fifo, a set-id mode, entries under a link or a file, and type clashes with what the
    // program folder holds.
    const TCase cases[] = {
        {"flipped byte", {}, true},
        {"another key", {}, false, &other},
        {"dot-dot", {{"Tumbral-2023/../x", 'f', "x"}}},
        {"dot-dot on top", {{"../x", 'f', "x"}}},
        {"absolute path", {{"/tmp/tumbral-update-x", 'f', "x"}}},
        {"escaping symlink", {{"Tumbral-2023/lib/evil", 'l', "../../x"}}},
        {"absolute symlink", {{"Tumbral-2023/evil", 'l', "/etc/passwd"}}},
        {"symlink through a symlink",
         {{"Tumbral-2023/here", 'l', "."}, {"Tumbral-2023/evil", 'l', "here/../x"}}},
        {"second top folder", {{"Other/x", 'f', "x"}}},
        {"hard link", {{"Tumbral-2023/hard", 'h', "Tumbral-2023/tumbral"}}},
        {"fifo", {{"Tumbral-2023/fifo", 'p', ""}}},
        {"set-id bit", {{"Tumbral-2023/suid", 'f', "x", 04755}}},
        {"entry under a link", {{"Tumbral-2023/lib/current/x", 'f', "x"}}},
        {"entry under a file", {{"Tumbral-2023/data.txt/x", 'f', "x"}}},
        {"file where a folder is", {{"Tumbral-2023/plugins", 'f', "x"}}},
        {"folder where a file is", {{"Tumbral-2023/lib/keep.txt/", 'd', ""}}},
    };
    const std::string before = FolderSnapshot(m_program);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto entries = GoodEntries();
        entries.insert(entries.end(), c.add.begin(), c.add.end());
        std::string bytes = MakeArchive(entries);
        const TKeys& signer = c.signer ? *c.signer : m_keys;
        std::string sig = signer.Sign(bytes);
        if (c.flip)
            bytes[bytes.size() / 2] ^= 0x01;
        const std::string archive = m_archives + "hostile.tar.gz";
        WriteAll(archive, bytes);
        WriteAll(archive + ".sig", sig);
        try {
            Install(archive);
            ADD_FAILURE() << "installed";
        } catch (const TTumbralException& e) {
            EXPECT_EQ(e.Code(), "Error_UpdateFailed");
            EXPECT_EQ(e.Args().at(0), "hostile.tar.gz");
        }
        EXPECT_EQ(FolderSnapshot(m_program), before);
        EXPECT_TRUE(fs::is_empty(m_work));
        // This is the path the "absolute path" case tries to write.
        EXPECT_FALSE(fs::exists("/tmp/tumbral-update-x"));
    }
}

// Erasing index 1 removes "Tumbral-2023/tumbral", the program itself, so the archive is refused
// even though its signature is good.
TEST_F(UpdatesInstallTest, ArchiveWithoutTheProgramIsRefused)
{
    auto entries = GoodEntries();
    entries.erase(entries.begin() + 1);
    const std::string before = FolderSnapshot(m_program);
    EXPECT_THROW(Install(Write("empty.tar.gz", MakeArchive(entries), m_keys)), TTumbralException);
    EXPECT_EQ(FolderSnapshot(m_program), before);
}

TEST_F(UpdatesInstallTest, FailureHalfwayPutsEverythingBack)
{
    // The last file cannot take its place (a folder holds its backup name): every file renamed
    // before it goes back.
    WriteAll(m_program + "zz.txt", "old zz");
    fs::create_directories(m_program + "zz.txt.$old$/blocker");
    auto entries = GoodEntries();
    // Appended after all of GoodEntries, so every other file has been handled before zz.txt is
    // reached.
    entries.push_back({"Tumbral-2023/zz.txt", 'f', "new zz"});
    const std::string before = FolderSnapshot(m_program);
    EXPECT_THROW(Install(Write("halfway.tar.gz", MakeArchive(entries), m_keys)), TTumbralException);
    EXPECT_EQ(FolderSnapshot(m_program), before);
    EXPECT_TRUE(fs::is_empty(m_work));
}

} // namespace
