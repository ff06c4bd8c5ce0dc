// tumbral-cli on releases: making, listing, showing, comparing, exporting and rolling back
// releases of a real file, the cylinder commands of the key matrix, and the frozen rule of the
// other commands (refused with the file unchanged).
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Cli(const std::string& args)
{
    return std::string("'") + TUMBRAL_CLI + "' " + args;
}

std::string Ok(const std::string& args)
{
    std::string out, err;
    int rc = RunCommand(Cli(args), &out, &err);
    EXPECT_EQ(rc, 0) << args << "\n" << err;
    return out;
}

std::string Content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// K1 opens L1 and L2, K2 opens L2; coded.
std::string CodedProject(const std::string& name)
{
    const std::string file = FreshDir(name) + "/system.tmb";
    const std::string f = "'" + file + "' ";
    Ok("new " + f);
    Ok("add-key " + f + "K1 K2");
    Ok("add-lock " + f + "L1 L2");
    Ok("link " + f + "K1 L1");
    Ok("link " + f + "K1 L2");
    Ok("link " + f + "K2 L2");
    Ok("code " + f);
    return file;
}

TEST(CliReleasesTest, ReleasesOfARealFile)
{
    const std::string file = CodedProject("cli-releases");
    const std::string f = "'" + file + "' ";
    EXPECT_EQ(Ok("release status " + f),
              "NewKeys=2\nAlteredKeys=0\nNewLocks=2\nRePinLocks=0\nBadKeys=0\nBadLocks=0\n");
    EXPECT_EQ(Ok("release create " + f + "--notes 'first\tnotes\\'"), "1\n");
    EXPECT_TRUE(std::regex_match(
        Ok("release list " + f),
        std::regex(
            "1\t\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\t2\t2\tfirst\\\\tnotes\\\\\\\\\n")))
        << Ok("release list " + f);
    const std::string shown = Ok("release show " + f + "1");
    // Each released key shows its cuts. Each lock row has a pinning field and an empty last field.
    EXPECT_TRUE(std::regex_match(shown,
                                 std::regex("key\tK1\t\t\\w+\nkey\tK2\t\t\\w+\n"
                                            "lock\tL1\t\t[^\t]+\t\nlock\tL2\t\t[^\t]+\t\n")))
        << shown;

    // Nothing new: refused.
    std::string err;
    // With nothing changed since release 1, creating a release is refused.
    EXPECT_EQ(RunCommand(Cli("release create " + f), nullptr, &err), 1);
    EXPECT_NE(err.find("nothing new or changed"), std::string::npos) << err;

    // L2 unlocked and changed, released as 2; the differences in both directions.
    Ok("unlock-lock " + f + "L2");
    Ok("unlink " + f + "K2 L2");
    Ok("code " + f);
    EXPECT_EQ(Ok("release status " + f),
              "NewKeys=0\nAlteredKeys=0\nNewLocks=0\nRePinLocks=1\nBadKeys=0\nBadLocks=0\n");
    EXPECT_EQ(Ok("release create " + f), "2\n");
    const std::string diff = Ok("release diff " + f + "1 2");
    EXPECT_NE(diff.find("link\tremoved\tK2\tL2\n"), std::string::npos) << diff;
    // With one release given, the diff is empty because nothing changed since release 2.
    EXPECT_EQ(Ok("release diff " + f + "2"), "");

    const std::string csv = FreshDir("cli-releases-csv") + "/keys.csv";
    EXPECT_EQ(Ok("release export " + f + "1 --keys --csv '" + csv + "'"), csv + "\n");
    EXPECT_EQ(Content(csv).substr(0, 26), "\"Key\",\"Description\",\"Cuts\"");
    Ok("release notes " + f + "2 'second'");
    EXPECT_NE(Ok("release list " + f).find("\tsecond\n"), std::string::npos);

    // Revert: L2 unlocked again and changed, then back to release 2.
    Ok("unlock-lock " + f + "L2");
    Ok("link " + f + "K2 L2");
    Ok("revert-lock " + f + "L2");
    EXPECT_EQ(Ok("matrix " + f), "\tL1\tL2\nK1\tX\tX\nK2\t.\t.\n");

    // Rolled back to 2: L2 changed since 1 again, and release 2 is gone.
    Ok("release rollback " + f + "2");
    EXPECT_EQ(Ok("release list " + f).substr(0, 2), "1\t");
    EXPECT_EQ(Ok("release status " + f),
              "NewKeys=0\nAlteredKeys=0\nNewLocks=0\nRePinLocks=1\nBadKeys=0\nBadLocks=0\n");
}

TEST(CliReleasesTest, FrozenRecordsAndSettingsAreRefusedWithTheFileUnchanged)
{
    const std::string file = CodedProject("cli-releases-frozen");
    const std::string f = "'" + file + "' ";
    Ok("release create " + f);
    const std::string before = Content(file);

    struct TCase
    {
        std::string args;
        int code;
        std::string message;
    };

    // An empty expected message always matches, because find("") returns 0. Those cases check only
    // the exit code.
    const std::vector<TCase> cases{
        {"delete-key " + f + "K1", 1, "cannot be deleted"},
        {"delete-lock " + f + "L1", 1, "unlock it before deleting"},
        {"link " + f + "K2 L1", 1, "unlock it before changing"},
        {"unlink " + f + "K1 L1", 1, "unlock it before changing"},
        {"cuts " + f + "K1 ''", 1, "frozen"},
        {"master-key " + f + "--random", 1, "released"},
        {"settings " + f + "NumberPins=5", 1, "released"},
        {"type " + f + "Another_Type", 1, ""},
        {"revert-lock " + f + "L1", 1, "no released state"},
        {"unlock-lock " + f + "L9", 1, ""},
        {"release show " + f + "3", 1, "no release 3"},
        {"release rollback " + f + "0", 1, "no release 0"},
        {"release diff " + f, 2, ""},
        {"release export " + f + "1 --csv x.csv", 2, ""},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(RunCommand(Cli(c.args), nullptr, &err), c.code) << c.args << "\n" << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.args << "\n" << err;
    }
    // None of the refusals above changed a byte of the file.
    EXPECT_EQ(Content(file), before);
    // Coding again changes nothing that was released.
    Ok("code " + f);
    EXPECT_EQ(Ok("release status " + f),
              "NewKeys=0\nAlteredKeys=0\nNewLocks=0\nRePinLocks=0\nBadKeys=0\nBadLocks=0\n");
}

} // namespace
