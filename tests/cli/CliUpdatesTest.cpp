// tumbral-cli update-check and update-install against a local HTTPS server and signed archives.
#include "UpdatesTestServer.h"
#include "core/shell/uUpdates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace updates_test;

namespace {

// Exit code and captured standard output and error of one CLI run.
struct TRun
{
    int code = 0;
    std::string out, err;
};

TRun Cli(const std::string& args)
{
    TRun r;
    r.code = RunCommand(std::string("'") + TUMBRAL_CLI + "' " + args, &r.out, &r.err);
    return r;
}

// Name of the offered archive, used on the server and in the expected output.
const char* const kName = "Tumbral-1.1.tar.gz";

class CliUpdatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a local HTTPS server, a program folder holding an old "tumbral" and an
        // archive whose files sit under a single top folder; the new binary carries mode 0755.
        m_dir = FreshDir("cli-updates");
        m_server = std::make_unique<TUpdateServer>(m_dir + "/server");
        ASSERT_TRUE(m_server->Running());
        m_program = m_dir + "/program/";
        fs::create_directories(m_program);
        WriteAll(m_program + "tumbral", "old program");
        m_archive = MakeArchive({{"Tumbral-2023/tumbral", 'f', "new program", 0755},
                                 {"Tumbral-2023/tmb.lng", 'f', "phrases"}});
    }

    // The served file is signed by signer; the check reply offers version 1.1 under kName and
    // gives the size of the unsigned bytes, the same size update-check prints.
    void Offer(const std::string& bytes, const TKeys& signer)
    {
        signer.WriteSigned(m_server->Files + "/" + kName, bytes);
        RServerConfig server;
        server.Check = std::string("FileVersion=1.1,FileName=") + kName
                       + ",FileSize=" + std::to_string(bytes.size());
        server.Block = 700;
        m_server->Configure(server);
    }

    // The CA file lets the client accept the local server's certificate; the public key is the
    // test's own signer, so only archives signed by m_keys pass.
    std::string Options(const std::string& url) const
    {
        return "--url '" + url + "' --ca-file '" + m_server->Cert + "' --public-key "
               + m_keys.PublicHex();
    }

    std::string m_dir, m_program, m_archive;
    std::unique_ptr<TUpdateServer> m_server;
    TKeys m_keys;
};

TEST_F(CliUpdatesTest, ChecksDownloadsAndInstalls)
{
    Offer(m_archive, m_keys);
    TRun r = Cli("update-check " + Options(m_server->Url));
    ASSERT_EQ(r.code, 0) << r.err;
    // A passing check prints the running version, the offer, the file, its size and "ready".
    EXPECT_EQ(r.out,
              "version\t" + ProgramVersion() + "\noffered\t1.1\nfile\t" + kName + "\nsize\t"
                  + std::to_string(m_archive.size()) + "\nstate\tready\n");

    // No archive is named, so the install takes the one fetched by the check just before.
    r = Cli("update-install --program-dir='" + m_program + "' --public-key=" + m_keys.PublicHex());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("installed\t", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(std::string("/.Tumbral/") + kName), std::string::npos) << r.out;
    // The top folder is stripped, the old binary is kept as tumbral_Old, and the new one keeps
    // mode 0755.
    EXPECT_EQ(ReadAll(m_program + "tumbral"), "new program");
    EXPECT_EQ(ReadAll(m_program + "tumbral_Old"), "old program");
    EXPECT_EQ(ReadAll(m_program + "tmb.lng"), "phrases");
    EXPECT_EQ(fs::status(m_program + "tumbral").permissions(), fs::perms(0755));
}

TEST_F(CliUpdatesTest, CheckFailuresSayWhy)
{
    // The archive is signed by a key other than the one given on the command line.
    TKeys other;
    Offer(m_archive, other);

    struct TCase
    {
        std::string options, state, message;
    };

    // Plain http is refused; without the CA file the server is not trusted; a reachable offer with
    // the wrong signer ends "incomplete". All exit 1, yet the state line is still printed.
    const TCase cases[] = {
        {Options("http://127.0.0.1:" + m_server->Port), "failed", "only https"},
        {"--url " + m_server->Url + " --public-key " + m_keys.PublicHex(), "failed", "not trusted"},
        {Options(m_server->Url), "incomplete", "signature"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        TRun r = Cli("update-check " + c.options);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find("state\t" + c.state + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Only a short public key and no URL: a usage error, exit 2.
    EXPECT_EQ(Cli("update-check --public-key=12ab").code, 2);
}

TEST_F(CliUpdatesTest, HostileArchiveLeavesTheProgramFolder)
{
    const std::string archive = m_dir + "/hostile.tar.gz";
    // Signed with the right key, so only the entry that climbs out through "../.." can stop it.
    m_keys.WriteSigned(archive,
                       MakeArchive({{"Tumbral-2023/tumbral", 'f', "new program"},
                                    {"Tumbral-2023/../../evil", 'f', "x"}}));
    const std::string before = FolderSnapshot(m_program);
    TRun r = Cli("update-install '" + archive + "' --program-dir '" + m_program + "' --public-key "
                 + m_keys.PublicHex());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("\"hostile.tar.gz\" could not be installed"), std::string::npos) << r.err;
    // The refused install leaves the program folder byte for byte as it was.
    EXPECT_EQ(FolderSnapshot(m_program), before);

    // Nothing downloaded and no archive named: nothing to install.
    r = Cli("update-install --program-dir '" + m_program + "' --public-key " + m_keys.PublicHex());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(FolderSnapshot(m_program), before);
}

} // namespace
