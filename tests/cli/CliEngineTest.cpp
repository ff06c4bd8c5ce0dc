// tumbral-cli on the engine: wizards, numbering schemes and the matrix listing.
#include "TestSupport.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Returns the one project file held by Global(); each test opens it on a path the CLI has written,
// checks the stored counts and closes it again before running more commands on that path.
TTumbralFile& File()
{
    return Global().ProjectFile();
}

// Takes the id (the pair's second member) of the first preset Global() lists. An empty list
// records a non-fatal failure and gives 0 instead of calling front() on an empty vector.
int64_t FirstPresetId()
{
    auto items = Global().PresetItems();
    EXPECT_FALSE(items.empty());
    return items.empty() ? 0 : items.front().second;
}

TEST(WizardCli, BuildsSavesAndRefusesToOverwrite)
{
    const std::string dir = FreshDir("cli-wizard");
    const std::string file = dir + "/wizard.tmb";
    // The binary path is wrapped in single quotes so the shell command line keeps it as one word
    // even if it holds spaces.
    const std::string cli = std::string("'") + TUMBRAL_CLI + "' ";
    const std::string preset = std::to_string(FirstPresetId());
    std::string out, err;
    ASSERT_EQ(RunCommand(cli + "wizard '" + file + "' --preset " + preset
                             + " --numbering TNumbering_Serial tree 2,3,0,0,0,0",
                         &out,
                         &err),
              0)
        << err;
    ASSERT_EQ(RunCommand(cli + "keys '" + file + "'", &out, &err), 0) << err;
    // The first column of the keys listing is the key number, here followed by two empty tab
    // fields; six newline-ended lines mean one line per key.
    EXPECT_EQ(out.substr(0, 5), "TMK\t\t");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 6) << out;

    // Reopening the saved file in-process checks what was stored, not only what the CLI printed:
    // six keys, four locks and eleven key-lock links from the tree arguments above.
    File().OpenFile(file);
    EXPECT_EQ(File().KeyCount(), 6);
    EXPECT_EQ(File().LockCount(), 4);
    EXPECT_EQ(File().KeyLockCount(), 11);
    File().Close();

    // The wizard refuses a path that already holds a project and exits with 1.
    EXPECT_EQ(RunCommand(cli + "wizard '" + file + "' --preset " + preset + " blank", &out, &err),
              1);
    EXPECT_EQ(RunCommand(cli + "wizard '" + dir + "/x.tmb' --preset " + preset + " simple 0 1",
                         &out,
                         &err),
              1);
    // A preset id with no preset behind it fails with 1, while a missing --preset option is a
    // usage error and exits with 2.
    EXPECT_EQ(RunCommand(cli + "wizard '" + dir + "/y.tmb' --preset 987654 blank", &out, &err), 1);
    EXPECT_EQ(RunCommand(cli + "wizard '" + dir + "/z.tmb' simple 1 1", &out, &err), 2);
    ASSERT_EQ(RunCommand(cli + "wizard '" + dir + "/s.tmb' --preset " + preset + " simple 1 2",
                         &out,
                         &err),
              0)
        << err;
    File().OpenFile(dir + "/s.tmb");
    EXPECT_EQ(File().KeyCount(), 4);
    EXPECT_EQ(File().LockCount(), 2);
    File().Close();
}

TEST(Numbering, CliListsTheSchemes)
{
    std::string out;
    ASSERT_EQ(RunCommand(std::string(TUMBRAL_CLI) + " numbering", &out), 0);
    EXPECT_EQ(out.substr(0, out.find('\n')),
              "TNumbering_USSelective\tUS selective (AA1, AB1, ... without I, L, O and Q)");
    EXPECT_NE(out.find("TNumbering_MCHolland\tM&C Holland (GHS, HS1, C1, ...)\n"),
              std::string::npos);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 6);
}

// The links are made out of order (K2-L3 before K1-L1), yet the matrix still prints keys and locks
// in their listing order.
TEST(CliMatrix, PrintsLocksAcrossAndOneLinePerKey)
{
    const std::string file = FreshDir("cli-matrix") + "/m.tmb";
    const std::string cli = std::string(TUMBRAL_CLI) + " ";
    for (const std::string& args : {"new " + file,
                                    "add-key " + file + " K1 K2",
                                    "add-lock " + file + " L1 L2 L3",
                                    "link " + file + " K2 L3",
                                    "link " + file + " K1 L1"})
        ASSERT_EQ(RunCommand(cli + args), 0) << args;
    std::string out;
    ASSERT_EQ(RunCommand(cli + "matrix " + file, &out), 0);
    // The header row starts with a tab for the empty corner cell; "X" marks a link and "." none,
    // so K1, linked only to L1, prints as "K1\tX\t.\t.".
    EXPECT_EQ(out, "\tL1\tL2\tL3\nK1\tX\t.\t.\nK2\t.\t.\tX\n");
}

} // namespace
