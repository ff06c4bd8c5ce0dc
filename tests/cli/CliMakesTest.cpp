// tumbral-cli on the manufacturers' in-line types: a wizard system of each family coded and
// read back, their own settings, the key machine header and the M&C part numbers.
#include "TestSupport.h"
#include "core/shell/uGlobal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Holds the exit code, standard output and standard error of one CLI run.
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

// Expects exactly one preset for the identifier. If there is none, it returns 0 after the failed
// expectation, so the wizard command fails visibly instead of the test reading past an empty list.
int64_t PresetOf(const std::string& identifier)
{
    auto presets = Global().ListPresets(identifier);
    EXPECT_EQ(presets.size(), 1u) << identifier;
    return presets.empty() ? 0 : presets.front().Id;
}

std::string FirstField(const std::string& line)
{
    // Returns the text up to the first tab. A line with no tab is returned whole, since npos as
    // the length takes the rest.
    return line.substr(0, line.find('\t'));
}

} // namespace

TEST(MakesCli, EveryFamilyCodesWithoutPhantoms)
{
    for (const char* id : {"MCH_Matrix", "MCH_Condor", "Inline_7x7", "Abus_Vitess", "MotturaC28"}) {
        SCOPED_TRACE(id);
        const std::string file = "'" + FreshDir(std::string("cli-makes-") + id) + "/p.tmb' ";
        // Each family gets its own fresh folder, so one family's run cannot find another's file.
        TRun r = Cli("wizard " + file + "--preset " + std::to_string(PresetOf(id)) + " simple 2 4");
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(Cli("type " + file).out, std::string(id) + "\n");
        // A drawn master key may leave too few codes for this family (a cut in the middle of
        // the range with wide steps); another draw then codes.
        r = Cli("code " + file);
        // Up to 20 fresh random master keys are drawn. After that, the ASSERT reports the last
        // coding error.
        for (int draw = 0; r.code != 0 && draw < 20; ++draw) {
            ASSERT_EQ(Cli("master-key " + file + "--random").code, 0);
            r = Cli("code " + file);
        }
        ASSERT_EQ(r.code, 0) << r.err;
        r = Cli("check " + file);
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_EQ(r.out, "0\n");
        r = Cli("pinning " + file);
        ASSERT_EQ(r.code, 0) << r.err;
        // The first field of the first pinning row is a lock number, which the chart command
        // takes.
        std::string lock = FirstField(r.out);
        r = Cli("chart " + file + "'" + lock + "'");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_FALSE(r.out.empty());
        r = Cli("master-key " + file);
        EXPECT_EQ(r.code, 0) << r.err;
    }
}

TEST(MakesCli, OwnSettingsAndRefusedOnes)
{
    const std::string file = "'" + FreshDir("cli-makes-settings") + "/p.tmb' ";
    ASSERT_EQ(
        Cli("wizard " + file + "--preset " + std::to_string(PresetOf("MCH_Matrix")) + " simple 1 2")
            .code,
        0);
    // The stored values are not always the ones given. SnakeLimit=25 reads back as 20, and "yes"
    // is stored as T. NoOneBottomPin was never set and shows F.
    ASSERT_EQ(
        Cli("settings " + file + "SnakeLimit=25 DontProgressSnake=yes ProgressionOrder=1").code, 0);
    TRun r = Cli("settings " + file);
    for (const char* line :
         {"SnakeLimit=20\n", "ProgressionOrder=1\n", "DontProgressSnake=T\n", "NoOneBottomPin=F\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    EXPECT_NE(r.out.find("NumberPins=5\n"), std::string::npos) << r.out;
    // CylinderOrder is refused with code 1 because it is fixed for this type. DontProgressSide is
    // not one of this type's settings, so it is a usage error with code 2.
    r = Cli("settings " + file + "CylinderOrder=ABCDEF");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("fixed"), std::string::npos) << r.err;
    EXPECT_EQ(Cli("settings " + file + "DontProgressSide=yes").code, 2);

    r = Cli("export-header " + file + "SSI");
    EXPECT_EQ(r.code, 0);
    // Only the first line of the SSI header is compared.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "[4431 Snake-Dimple]");
    r = Cli("export-header " + file + "CSV");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
}

TEST(MakesCli, MatrixPartNumbers)
{
    // Prints the part number, a tab, then its description.
    TRun r = Cli("mch-part Normal 32 Knob 35 Brass");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "32/Kn35B\t32/35 (Knob) Brass\n");
    // Changing any one argument (size 33, Lever, Gold) turns the command into a usage error.
    EXPECT_EQ(Cli("mch-part Normal 33 Knob 35 Brass").code, 2);
    EXPECT_EQ(Cli("mch-part Normal 32 Lever 35 Brass").code, 2);
    EXPECT_EQ(Cli("mch-part Normal 32 Knob 35 Gold").code, 2);
}
