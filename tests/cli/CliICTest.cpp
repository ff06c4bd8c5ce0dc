// tumbral-cli on interchangeable-core systems: the control key, its settings and coding.
#include "TestSupport.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

int64_t ICPresetId()
{
    for (const auto& [name, id] : Global().PresetItems("Inline_GenericIC"))
        if (name == "Generic Interchangeable Core")
            return id;
    ADD_FAILURE() << "no preset";
    return 0;
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

TEST(CliIC, ControlKeySettingsCodingAndCharts)
{
    const std::string dir = FreshDir("cli-ic");
    const std::string file = dir + "/ic.tmb";
    const std::string cli = std::string("'") + TUMBRAL_CLI + "' ";
    const std::string q = " '" + file + "' ";
    std::string out, err;
    ASSERT_EQ(
        RunCommand(cli + "wizard" + q + "--preset " + std::to_string(ICPresetId()) + " simple 2 4",
                   &out,
                   &err),
        0)
        << err;
    ASSERT_EQ(RunCommand(cli + "type" + q, &out), 0);
    EXPECT_EQ(out, "Inline_GenericIC\n");

    // The in-line settings, then the core's.
    ASSERT_EQ(RunCommand(cli + "settings" + q, &out), 0);
    EXPECT_NE(out.find("ReverseBitting=yes\nICStackHeight=23\nICGap=1\nICFirstChamber=1\n"
                       "ICLastChamber=7\nICControlCode="),
              std::string::npos)
        << out;
    EXPECT_EQ(RunCommand(cli + "settings" + q + "ICGap=5", &out, &err), 1);
    EXPECT_EQ(RunCommand(cli + "settings" + q + "ICLastChamber=0 ICGap=0", &out, &err), 0) << err;
    ASSERT_EQ(RunCommand(cli + "settings" + q, &out), 0);
    // A gap of 0 stays; "the last chamber" reads back as the chamber count.
    EXPECT_NE(out.find("ICGap=0\nICFirstChamber=1\nICLastChamber=7\n"), std::string::npos) << out;

    // The control key: shown reversed (the preset's reverse bitting), set and refused.
    ASSERT_EQ(RunCommand(cli + "control-key" + q, &out, &err), 0) << err;
    const std::string shown = FirstLine(out);
    EXPECT_EQ(shown.size(), 7u);
    ASSERT_EQ(RunCommand(cli + "master-key" + q, &out, &err), 0) << err;
    const std::string master = FirstLine(out);
    EXPECT_EQ(RunCommand(cli + "control-key" + q + master, &out, &err), 1);
    EXPECT_NE(err.find(master), std::string::npos) << err;
    ASSERT_EQ(RunCommand(cli + "control-key" + q, &out), 0);
    EXPECT_EQ(FirstLine(out), shown) << "nothing saved";
    ASSERT_EQ(RunCommand(cli + "control-key" + q + "--random", &out, &err), 0) << err;
    const std::string control = FirstLine(out);

    ASSERT_EQ(RunCommand(cli + "code" + q, &out, &err), 0) << err;
    EXPECT_EQ(RunCommand(cli + "check" + q, &out, &err), 0) << out;
    EXPECT_EQ(out, "0\n");
    ASSERT_EQ(RunCommand(cli + "pinning" + q, &out), 0);
    const std::string pinning = out;
    const std::string lock = pinning.substr(0, pinning.find('\t'));
    // Bottom pins, maybe master pins, then the control and the top row.
    ASSERT_EQ(RunCommand(cli + "chart" + q + "'" + lock + "'", &out, &err), 0) << err;
    EXPECT_GE(std::count(out.begin(), out.end(), '\n'), 3) << out;

    // Typed cuts like the control key are refused.
    ASSERT_EQ(RunCommand(cli + "keys" + q, &out, &err), 0) << err;
    const std::string key = out.substr(0, out.find('\t'));
    EXPECT_EQ(RunCommand(cli + "cuts" + q + "'" + key + "' " + control, &out, &err), 1);

    // Switching between the two core types keeps their settings.
    ASSERT_EQ(RunCommand(cli + "type" + q + "Inline_CorbinRusswinIC", &out, &err), 0) << err;
    ASSERT_EQ(RunCommand(cli + "control-key" + q, &out), 0);
    EXPECT_EQ(FirstLine(out), control);
    ASSERT_EQ(RunCommand(cli + "pinning" + q, &out), 0);
    EXPECT_EQ(out, pinning);
    ASSERT_EQ(RunCommand(cli + "type" + q + "Inline_GenericIC", &out, &err), 0) << err;

    // A control key the settings no longer allow stops coding, and nothing is saved.
    ASSERT_EQ(RunCommand(cli + "settings" + q + "ICStackHeight=11", &out, &err), 0) << err;
    EXPECT_EQ(RunCommand(cli + "code" + q, &out, &err), 1);
    EXPECT_NE(err.find(control), std::string::npos) << err;

    // A key cut like the control key (as an import may bring) opens every lock.
    ASSERT_EQ(RunCommand(cli + "settings" + q + "ICStackHeight=23", &out, &err), 0) << err;
    std::string typed;
    Global().ProjectFile().OpenFile(file);
    {
        TTumbralFile& f = Global().ProjectFile();
        PKey key = f.KeysByOrder().back();
        typed = key->key_number;
        std::string stored(control.rbegin(), control.rend());
        key->key_cuts = stored;
        key->key_version = -1;
        f.UpdateKey(*key);
        f.Save();
        f.Close();
    }
    EXPECT_EQ(RunCommand(cli + "check" + q, &out, &err), 3);
    EXPECT_NE(out.find("\n" + typed + "\t" + control + "\t"), std::string::npos) << out;

    // A type without a control key says so.
    const std::string plain = dir + "/plain.tmb";
    ASSERT_EQ(RunCommand(cli + "wizard '" + plain + "' --preset "
                             + std::to_string(Global().PresetItems("Inline_Generic").front().second)
                             + " blank",
                         &out,
                         &err),
              0)
        << err;
    EXPECT_EQ(RunCommand(cli + "control-key '" + plain + "'", &out, &err), 1);
    EXPECT_FALSE(err.empty());
}

} // namespace
