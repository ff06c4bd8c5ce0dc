// tumbral-cli on keys, locks, links, hardware and settings: a round trip through a real file.
#include "TestSupport.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

// Wraps the executable path in single quotes so the shell line survives spaces in the build path.
// The arguments are appended as given, so callers quote file names themselves.
std::string Cli(const std::string& args)
{
    return std::string("'") + TUMBRAL_CLI + "' " + args;
}

// Runs a command that must succeed and returns its output.
std::string Ok(const std::string& args)
{
    std::string out, err;
    // A failure is reported through EXPECT rather than ASSERT, so the test carries on. The message
    // shows the arguments and the command's standard error.
    int rc = RunCommand(Cli(args), &out, &err);
    EXPECT_EQ(rc, 0) << args << "\n" << err;
    return out;
}

TEST(CliKeysTest, KeysLocksLinksAndHardwareRoundTrip)
{
    const std::string dir = FreshDir("cli-keys");
    const std::string file = dir + "/system.tmb";
    // The quoted file name ends in a space so that further arguments can be appended directly.
    const std::string f = "'" + file + "' ";
    Ok("new " + f);
    Ok("add-key " + f + "K1 K2 K3");
    // "--after 0" places X after the key at order 0. The order becomes K1, X, K2, K3, as the next
    // listing shows.
    Ok("add-key " + f + "X --after 0");
    Ok("add-lock " + f + "L1 L2 L3");
    // Each key row is number, description, cuts and version, separated by tabs. A new key has an
    // empty description, no cuts and version 0.
    EXPECT_EQ(Ok("keys " + f), "K1\t\t\t0\nX\t\t\t0\nK2\t\t\t0\nK3\t\t\t0\n");
    Ok("link " + f + "K1 L1");
    Ok("link " + f + "X L1");
    Ok("link " + f + "X L2");
    // After this, K1 opens L1 and X opens only L2. That makes the two links counted further down.
    Ok("unlink " + f + "X L1");
    Ok("delete-key " + f + "K2");
    Ok("delete-lock " + f + "L3");
    // The pinning column is the system type's; check the others.
    std::string locks = Ok("locks " + f);
    // The rows start with L1 then L2. Each row has three tabs, so the two remaining locks give six
    // tabs in all; only the pinning column's content is left unchecked.
    EXPECT_EQ(locks.substr(0, 4), "L1\t\t");
    EXPECT_NE(locks.find("\t0\nL2\t\t"), std::string::npos) << locks;
    EXPECT_EQ(std::count(locks.begin(), locks.end(), '\t'), 6) << locks;

    const std::string text = dir + "/hardware.txt";
    // The input has CRLF line endings and its part lines out of order. The "X1:" line carries the
    // blank description, which is stored as the BlankDescription info. The listing comes back with
    // LF endings and the parts sorted (A1 before B2).
    std::ofstream(text) << "X1:Brass\r\nB2=Cyl 35/35\r\nA1=Cyl 30/30\r\n";
    Ok("hardware " + f + "--apply '" + text + "'");
    EXPECT_EQ(Ok("hardware " + f), "X1:Brass\nA1=Cyl 30/30\nB2=Cyl 35/35\n");

    // What the commands wrote is what the project file holds.
    TTumbralFile& p = Global().ProjectFile();
    p.OpenFile(file);
    ASSERT_EQ(p.KeyCount(), 3);
    ASSERT_EQ(p.LockCount(), 2);
    EXPECT_EQ(p.KeyByOrder(1)->key_number, "X");
    // Deleting K2 closed the gap: K1, X and K3 hold orders 0, 1 and 2, so K3 sits at order 2.
    EXPECT_EQ(p.KeyByOrder(2)->key_order, 2);
    int64_t k1 = p.FindKeyByNumber("K1")->key_id;
    int64_t x = p.FindKeyByNumber("X")->key_id;
    int64_t l1 = p.FindLockByNumber("L1")->lock_id;
    int64_t l2 = p.FindLockByNumber("L2")->lock_id;
    EXPECT_TRUE(p.IsKeyLock(k1, l1));
    EXPECT_FALSE(p.IsKeyLock(x, l1));
    EXPECT_TRUE(p.IsKeyLock(x, l2));
    EXPECT_EQ(p.KeyLockCount(), 2);
    // Only the two part lines count as hardware; the X1 line went into the BlankDescription info.
    EXPECT_EQ(p.HardwareCount(), 2);
    EXPECT_EQ(p.GetInfo("BlankDescription"), "Brass");
    p.Close();
}

TEST(CliKeysTest, ErrorsAreTranslatedAndLeaveTheFileAlone)
{
    const std::string dir = FreshDir("cli-keys-errors");
    const std::string file = dir + "/system.tmb";
    const std::string f = "'" + file + "' ";
    Ok("new " + f);
    Ok("add-key " + f + "K1");
    Ok("add-lock " + f + "L1");

    struct TCase
    {
        std::string args;
        int code;
        std::string message; // part of the error output
    };

    // Exit code 1 marks a refused operation and code 2 a usage error. Each message only needs to
    // appear somewhere in standard error. "K2 K1" is refused as a whole because K1 exists, so K2
    // is never added either, as the final key listing confirms. "L2 L2" repeats a number within
    // one command.
    const std::vector<TCase> cases{
        {"link " + f + "NOPE L1", 1, "There is no key with the number \"NOPE\"."},
        {"unlink " + f + "K1 NOPE", 1, "There is no lock with the number \"NOPE\"."},
        {"delete-key " + f + "NOPE", 1, "There is no key with the number \"NOPE\"."},
        {"add-key " + f + "K2 K1", 1, "The key number \"K1\" is already in use."},
        {"add-lock " + f + "L2 L2", 1, "The lock number \"L2\" is already in use."},
        {"hardware " + f + "--apply '" + dir + "/missing.txt'", 1, "cannot be read"},
        {"add-key " + f, 2, "Usage: tumbral-cli add-key"},
        {"add-key " + f + "K2 --after x", 2, "--after"},
        {"link " + f + "K1", 2, "Usage: tumbral-cli link"},
        {"setting", 2, "Usage: tumbral-cli setting"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out, err;
        EXPECT_EQ(RunCommand(Cli(c.args), &out, &err), c.code);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }

    // A hardware text that fails part-way is not saved at all.
    const std::string text = dir + "/bad.txt";
    // The third line has no part number, so reading fails after two lines that would have been
    // accepted.
    std::ofstream(text) << "X1:Brass\nA1=ok\n=no part number\n";
    std::string err;
    EXPECT_EQ(RunCommand(Cli("hardware " + f + "--apply '" + text + "'"), nullptr, &err), 1);
    EXPECT_NE(err.find("part number"), std::string::npos) << err;
    // An empty project lists as a single ":" line, which shows that neither X1 nor A1 was kept.
    EXPECT_EQ(Ok("hardware " + f), ":\n");
    EXPECT_EQ(Ok("keys " + f), "K1\t\t\t0\n");
}

TEST(CliKeysTest, SettingsAreReadWrittenAndDeleted)
{
    // HOME is set to a fresh folder for each command, so the later reads see only what the earlier
    // writes stored.
    const std::string home = "HOME='" + FreshDir("cli-setting-home") + "' ";
    std::string out;
    EXPECT_EQ(RunCommand(home + Cli("setting CompanyName 'Keys & Co'"), &out), 0);
    EXPECT_EQ(RunCommand(home + Cli("setting CompanyName"), &out), 0);
    EXPECT_EQ(out, "Keys & Co\n");
    // Setting an empty value deletes the setting, and reading it back then prints an empty line.
    EXPECT_EQ(RunCommand(home + Cli("setting CompanyName ''"), &out), 0);
    EXPECT_EQ(RunCommand(home + Cli("setting CompanyName"), &out), 0);
    EXPECT_EQ(out, "\n");
}

} // namespace
