// tumbral-cli on composite systems: design, axes, settings by axis, presets and coding.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

TEST(CompositeCli, DesignConfigureCodeAndCheck)
{
    // Each test gets its own fresh folder; a.tmb is the composite designed by hand and b.tmb is
    // built later from its preset.
    const std::string dir = FreshDir("cli-composite");
    const std::string a = dir + "/a.tmb", b = dir + "/b.tmb";
    const std::string cli = std::string("'") + TUMBRAL_CLI + "' ";
    std::string out, err;
    // run keeps the last call's stdout and stderr in out and err, so each check reads the output
    // of the call just before it.
    auto run = [&](const std::string& args) { return RunCommand(cli + args, &out, &err); };

    // Invalid rows write nothing.
    for (const char* rows : {"A=TAxis_Foo:3",
                             "A=TAxis_Inline:0",
                             "A,B=TAxis_Inline:3",
                             "A=TAxis_Inline:3 A=TAxis_Dimple:2",
                             "A=TAxis_Inline:20 B=TAxis_Dimple:6",
                             "A:TAxis_Inline=3"}) {
        // Each row is refused with 1 and no file is left behind. The rows are: an unknown axis
        // type, zero chambers, a comma in an axis name, the name A given twice, a 20 and 6 chamber
        // pair (settings refuses the same pair below), and the separators swapped.
        EXPECT_EQ(run("design '" + a + "' " + rows), 1) << rows;
        EXPECT_FALSE(std::filesystem::exists(a)) << rows;
    }
    // err holds only the last refusal's message here.
    EXPECT_NE(err.find("cannot"), std::string::npos) << err;

    // A dimple row without symbols has no master key yet: still made.
    ASSERT_EQ(run("design '" + a + "' Pins=TAxis_Inline:5 Dim=TAxis_Dimple:2"), 0) << err;
    // Once a exists, a second design call on it is expected to fail with 1.
    EXPECT_EQ(run("design '" + a + "' Pins=TAxis_Inline:5"), 1);
    ASSERT_EQ(run("axes '" + a + "'"), 0) << err;
    // Positions run on across axes. Pins:5 takes 0 to 4 and Dim:2 continues at 5 to 6; the last
    // column repeats the chamber count from design.
    EXPECT_EQ(out, "A\tPins\tTAxis_Inline\t0\t4\t5\nB\tDim\tTAxis_Dimple\t5\t6\t2\n");

    ASSERT_EQ(run("settings '" + a
                  + "' Dim.CutSymbols=1234 Pins.CutSymbols=0123456789 "
                    "Pins.DeepestFirstCut=9 SkipChambers=nnnnnnn"),
              0)
        << err;
    // A setting for an unknown axis or an unknown setting name fails with 2. A known setting with
    // a refused value fails with 1.
    EXPECT_EQ(run("settings '" + a + "' Foo.CutSymbols=1"), 2);
    EXPECT_EQ(run("settings '" + a + "' Pins.Foo=1"), 2);
    EXPECT_EQ(run("settings '" + a + "' TMK=9"), 1);
    EXPECT_EQ(run("settings '" + a + "' Pins.ChamberCount=20 Dim.ChamberCount=6"), 1);
    ASSERT_EQ(run("master-key '" + a + "' --random"), 0) << err;
    const std::string master = out.substr(0, out.find('\n'));
    // A random master key has five inline symbols, a dot, then two dimple symbols: 5 + 1 + 2 = 8
    // characters, with the dot at index 5.
    EXPECT_EQ(master.size(), 8u);
    EXPECT_EQ(master[5], '.');
    ASSERT_EQ(run("master-key '" + a + "' 02468.12"), 0) << err;
    EXPECT_EQ(out, "02468.12\n");
    ASSERT_EQ(run("settings '" + a + "'"), 0) << err;
    // The settings listing starts with the master key line; "TMK=02468.12\n" is 13 characters.
    EXPECT_EQ(out.substr(0, 13), "TMK=02468.12\n");
    // NoCutSymbol=* was never set, so it is a default. ChamberCount=2 comes from the design row.
    EXPECT_NE(out.find("\naxis_Dim=CutSymbols=1234,NoCutSymbol=*,ChamberCount=2\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\nAxes=Pins=TAxis_Inline,Dim=TAxis_Dimple\n"), std::string::npos) << out;

    // Saved as a preset, it makes a new system through the wizard, which codes soundly.
    ASSERT_EQ(run("save-preset '" + a + "' 'Pins and dimples'"), 0) << err;
    // save-preset prints the new preset's id on its first line.
    const std::string id = out.substr(0, out.find('\n'));
    ASSERT_EQ(run("presets Custom"), 0) << err;
    EXPECT_NE(out.find(id + "\tCustom\tPins and dimples"), std::string::npos) << out;
    ASSERT_EQ(run("wizard '" + b + "' --preset " + id + " simple 2 4"), 0) << err;
    ASSERT_EQ(run("axes '" + b + "'"), 0) << err;
    // A system made from the preset gets the same axes as the one it was saved from.
    EXPECT_EQ(out, "A\tPins\tTAxis_Inline\t0\t4\t5\nB\tDim\tTAxis_Dimple\t5\t6\t2\n");
    ASSERT_EQ(run("code '" + b + "'"), 0) << err;
    EXPECT_EQ(run("check '" + b + "'"), 0) << out << err;
    ASSERT_EQ(run("pinning '" + b + "'"), 0) << err;
    // The first pinning line starts with a lock name, followed by a tab.
    const std::string lock = out.substr(0, out.find('\t'));
    // Seven chambers (5 + 2) per lock give six '/' separators on every output line.
    EXPECT_EQ(std::count(out.begin(), out.end(), '/'),
              6 * std::count(out.begin(), out.end(), '\n'));
    ASSERT_EQ(run("chart '" + b + "' '" + lock + "'"), 0) << err;
    // The chart has one section per axis, headed [A] and then [B].
    EXPECT_EQ(out.substr(0, 4), "[A]\n");
    EXPECT_NE(out.find("\n[B]\n"), std::string::npos) << out;

    // Not a composite.
    ASSERT_EQ(run("wizard '" + dir + "/c.tmb' --preset -9999 blank"), 0) << err;
    // axes refuses, with 1, a system that is not a composite.
    EXPECT_EQ(run("axes '" + dir + "/c.tmb'"), 1);
}

// The hardware totals of a composite: blanks and cylinders, then every axis's pins.
TEST(CompositeCli, TotalsCountEveryAxisPins)
{
    const std::string dir = FreshDir("cli-composite-totals");
    const std::string a = "'" + dir + "/a.tmb' ";
    const std::string cli = std::string("'") + TUMBRAL_CLI + "' ";
    std::string out, err;
    auto run = [&](const std::string& args) { return RunCommand(cli + args, &out, &err); };

    ASSERT_EQ(run("design " + a + "Pins=TAxis_Inline:3 Dim=TAxis_Dimple:2"), 0) << err;
    ASSERT_EQ(run("settings " + a
                  + "Pins.CutSymbols=0123456789 Pins.DeepestFirstCut=9 "
                    "Dim.CutSymbols=1234"),
              0)
        << err;
    ASSERT_EQ(run("master-key " + a + "024.12"), 0) << err;
    ASSERT_EQ(run("add-key " + a + "K1 K2"), 0) << err;
    ASSERT_EQ(run("add-lock " + a + "L1 L2"), 0) << err;
    for (const char* link : {"K1 L1", "K2 L1", "K2 L2"})
        ASSERT_EQ(run("link " + a + link), 0) << link << err;
    ASSERT_EQ(run("cuts " + a + "K1 044.1*"), 0) << err;
    ASSERT_EQ(run("cuts " + a + "K2 264.*2"), 0) << err;
    ASSERT_EQ(run("pinning " + a), 0) << err;
    // Each pinning line has five '/'-separated fields, three inline and two dimple. A '*' marks a
    // chamber with nothing listed.
    EXPECT_EQ(out, "L1\t02/42/4/*/*\nL2\t2/6/4/*/1\n");

    // Every key and lock once: the pins of both locks, a dimple chamber without a pin counts none.
    ASSERT_EQ(run("totals " + a), 0) << err;
    // The bottom pin counts add up to 1 + 1 + 3 + 1 = 6, which is two locks times three inline
    // chambers. The two master pins are listed separately.
    EXPECT_EQ(out,
              "2\tx\tKey Blanks\n2\tx\tLock Cylinders\n"
              "\t\t[A] Bottom Pins\n1\t x \tpin 0\n1\t x \tpin 2\n3\t x \tpin 4\n1\t x \tpin 6\n"
              "\t\t[A] Master Pins\n2\t x \tsize 2\n"
              "\t\t[B] Pins\n1\t x \tpin 2\n");
    // Only the lines given, with their quantities.
    ASSERT_EQ(run("totals " + a + "--key K1=3 --lock L2=2 --lock L1=0"), 0) << err;
    // K1=3 makes 3 blanks and L2=2 makes 2 cylinders. L1=0 adds nothing, so each of L2's inline
    // pins 2, 6 and 4 counts twice and no master pins appear.
    EXPECT_EQ(out,
              "3\tx\tKey Blanks\n2\tx\tLock Cylinders\n"
              "\t\t[A] Bottom Pins\n2\t x \tpin 2\n2\t x \tpin 4\n2\t x \tpin 6\n"
              "\t\t[B] Pins\n2\t x \tpin 2\n");
}

} // namespace
