// tumbral-cli on side-pin and profile axes, and recreating a project under another system type.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

struct TCli
{
    // Each call overwrites out and err with the results of the latest run.
    std::string cli = std::string("'") + TUMBRAL_CLI + "' ";
    std::string out, err;

    int operator()(const std::string& args) { return RunCommand(cli + args, &out, &err); }
};

std::string FirstField(const std::string& text)
{
    // Returns the text up to the first tab or newline, which is the first column of the first row.
    return text.substr(0, text.find_first_of("\t\n"));
}

TEST(RecreateCli, AxisKindsAndDesignedSidePinAndProfileSystems)
{
    const std::string dir = FreshDir("cli-sidepin");
    const std::string a = dir + "/a.tmb";
    TCli run;
    ASSERT_EQ(run("axis-kinds"), 0) << run.err;
    EXPECT_EQ(run.out,
              "TAxis_Inline\tPin row\nTAxis_Dimple\tDimples\nTAxis_SidePin\tSide pins\n"
              "TAxis_Profile\tProfile\n");

    // Each refused design must leave no file behind.
    for (const char* rows : {"S=TAxis_SidePin:9", "P=TAxis_Profile:21", "P=TAxis_Profile:0"}) {
        EXPECT_EQ(run("design '" + a + "' Pins=TAxis_Inline:5 " + rows), 1) << rows;
        EXPECT_FALSE(std::filesystem::exists(a)) << rows;
    }
    ASSERT_EQ(
        run("design '" + a + "' Pins=TAxis_Inline:5 Side=TAxis_SidePin:4 Keys=TAxis_Profile:3"), 0)
        << run.err;
    ASSERT_EQ(run("axes '" + a + "'"), 0) << run.err;
    // The positions are laid out in row order: Pins takes 0 through 4, Side takes 5, and Keys
    // takes 6.
    EXPECT_EQ(run.out,
              "A\tPins\tTAxis_Inline\t0\t4\t5\nB\tSide\tTAxis_SidePin\t5\t5\t1\n"
              "C\tKeys\tTAxis_Profile\t6\t6\t1\n");
    // An axis setting is written with the row name as a prefix, and the listing groups it under
    // "axis_" plus that name.
    ASSERT_EQ(run("settings '" + a + "' Side.NumberPins=6 Pins.CutSymbols=0123456789"), 0)
        << run.err;
    ASSERT_EQ(run("settings '" + a + "'"), 0) << run.err;
    EXPECT_NE(run.out.find("\naxis_Side=ChamberCount=1,NumberPins=6\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\naxis_Keys=ChamberCount=1,Keyways=3\n"), std::string::npos) << run.out;
    ASSERT_EQ(run("master-key '" + a + "' --random"), 0) << run.err;
    // The first five characters are drawn at random, so only the rest is compared.
    EXPECT_EQ(run.out.substr(5), ".111111.TMK\n");

    ASSERT_EQ(run("save-preset '" + a + "' 'Side and keys'"), 0) << run.err;
    // save-preset prints the new preset's id as its first field.
    const std::string id = FirstField(run.out);
    const std::string b = dir + "/b.tmb";
    ASSERT_EQ(run("wizard '" + b + "' --preset " + id + " simple 3 4"), 0) << run.err;
    ASSERT_EQ(run("code '" + b + "'"), 0) << run.err;
    EXPECT_EQ(run("check '" + b + "'"), 0) << run.out << run.err;
    ASSERT_EQ(run("totals '" + b + "'"), 0) << run.err;
    EXPECT_NE(run.out.find("[B] Pins"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[C] Lock"), std::string::npos) << run.out;
}

TEST(RecreateCli, RecreateKeepsKeysLocksAndMatrixOnly)
{
    const std::string dir = FreshDir("cli-recreate");
    const std::string a = dir + "/a.tmb", b = dir + "/b.tmb";
    TCli run;
    ASSERT_EQ(run("presets Inline_Generic"), 0) << run.err;
    const std::string generic = FirstField(run.out);
    ASSERT_EQ(run("wizard '" + a + "' --preset " + generic + " simple 2 3"), 0) << run.err;
    ASSERT_EQ(run("code '" + a + "'"), 0) << run.err;
    // The release and job made here let the test show that neither is carried into the recreated
    // file.
    ASSERT_EQ(run("release create '" + a + "'"), 0) << run.err;
    ASSERT_EQ(run("job new '" + a + "' --all-keys --all-locks"), 0) << run.err;
    ASSERT_EQ(run("matrix '" + a + "'"), 0) << run.err;
    const std::string matrix = run.out;
    // The write time is kept to prove that a successful recreate leaves the source file untouched.
    const auto before = std::filesystem::last_write_time(a);

    // No such preset: nothing written, and the same for an existing target.
    EXPECT_EQ(run("recreate '" + a + "' 987654 '" + b + "'"), 1);
    EXPECT_NE(run.err.find("no longer available"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(b));
    EXPECT_EQ(run("recreate '" + a + "' " + generic + " '" + a + "'"), 1);

    ASSERT_EQ(run("recreate '" + a + "' " + generic + " '" + b + "'"), 0) << run.err;
    EXPECT_EQ(run.out, b + "\n");
    EXPECT_EQ(std::filesystem::last_write_time(a), before);
    ASSERT_EQ(run("keys '" + b + "'"), 0) << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 9);
    // Each row, the last included, ends in a newline, so line steps just past it and stops at the
    // end of the output.
    for (size_t line = 0; line < run.out.size(); line = run.out.find('\n', line) + 1) {
        const std::string row = run.out.substr(line, run.out.find('\n', line) - line);
        // no cuts, version 0
        EXPECT_EQ(row.substr(row.size() - 3), "\t\t0") << row;
    }
    ASSERT_EQ(run("matrix '" + b + "'"), 0) << run.err;
    EXPECT_EQ(run.out, matrix);
    ASSERT_EQ(run("jobs '" + b + "'"), 0) << run.err;
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(run("release list '" + b + "'"), 0) << run.err;
    EXPECT_EQ(run.out, "");
    // Coded again and released again, as a new system.
    ASSERT_EQ(run("code '" + b + "'"), 0) << run.err;
    ASSERT_EQ(run("release create '" + b + "'"), 0) << run.err;
    // Returns the "UUID=" line of the info output, or an empty string if it has none.
    auto uuid = [&](const std::string& path) {
        EXPECT_EQ(run("info '" + path + "'"), 0) << run.err;
        size_t at = run.out.find("UUID=");
        return at == std::string::npos ? std::string()
                                       : run.out.substr(at, run.out.find('\n', at) - at);
    };
    EXPECT_NE(uuid(a), uuid(b));
    // Checking that b's UUID is not empty keeps the inequality above from passing on two missing
    // lines.
    EXPECT_NE(uuid(b), "");
}

} // namespace
