// Settings by name: what the command line, presets, the settings text and the panel share.
#include "EngineFixture.h"
#include "TestSupport.h"
#include "core/engine/uSettingsText.h"

#include <chrono>

using SettingsByNameTest = EngineTest;

namespace {

// The phrase code an operation raises, or "" when it raises nothing.
template <class Fn>
std::string CodeOf(Fn fn, std::vector<std::string>* args = nullptr)
{
    try {
        fn();
    } catch (const TTumbralException& e) {
        if (args)
            *args = e.Args();
        return e.Code();
    }
    return {};
}

} // namespace

TEST_F(SettingsByNameTest, ApplyClampsAndRefusesWhatDoesNotFit)
{
    auto& t = type();
    t.ApplySetting("CutSymbols", "0123456789");

    struct TCase
    {
        const char* name;
        const char* value;
        const char* expected; // the value read back, or the phrase code raised
    };

    const TCase cases[] = {
        {"NumberPins", "5", "5"},
        {"NumberPins", "40", "16"},
        {"NumberPins", "1", "2"},
        {"NumberPins", "4294967298", "Error_SettingNotANumber"}, // never wraps to 2
        {"NumberPins", "-4294967290", "Error_SettingNotANumber"},
        {"NumberPins", "six", "Error_SettingNotANumber"},
        {"NumberPins", "", "Error_SettingNotANumber"},
        {"MinCutDiff", "9", "6"},
        {"MinCutDiff", "0", "1"},
        {"MinPinSize", "-3", "1"},
        {"MaxAdjDiff", "2", "3"},
        {"MaxAlikeAdjCuts", "2147483647", "15"},
        {"MaxAlikeAdjCuts", "2147483648", "Error_SettingNotANumber"},
        {"DeepestFirstCut", "12", "9"},
        {"ShallowestCut", "-1", "0"},
        {"ReverseBitting", "yes", "yes"},
        {"ReverseBitting", "maybe", "no"},
        {"RelaxedRules", "yes", "yes"},
        {"CylinderOrder", "ABCDEFG", "ABCDEF"}, // six chambers from NumberPins=40,1,... below
        {"NoSuchSetting", "1", "Error_UnknownSetting"},
    };
    t.ApplySetting("NumberPins", "6");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        if (std::string(c.name) == "CylinderOrder")
            t.ApplySetting("NumberPins", "6");
        std::string before = std::string(c.name) == "NoSuchSetting" ? "" : t.GetSetting(c.name);
        std::vector<std::string> args;
        std::string code = CodeOf([&] { t.ApplySetting(c.name, c.value); }, &args);
        if (std::string(c.expected).rfind("Error_", 0) == 0) {
            EXPECT_EQ(code, c.expected);
            if (!before.empty()) {
                EXPECT_EQ(t.GetSetting(c.name), before) << "a refused value changes nothing";
            }
            if (code == "Error_SettingNotANumber") {
                TSettingInfo info;
                ASSERT_TRUE(t.FindSetting(c.name, info));
                EXPECT_EQ(
                    args,
                    (std::vector<std::string>{
                        c.name, std::to_string(info.Low), std::to_string(info.High), c.value}))
                    << "the message names the setting's limits";
            }
        } else {
            EXPECT_EQ(code, "");
            EXPECT_EQ(t.GetSetting(c.name), c.expected);
        }
    }
}

TEST_F(SettingsByNameTest, FollowUpRulesAreTheTypesOwn)
{
    auto& t = type();
    // The command line used to leave the deepest first cut at 2 here where the panel set 9.
    t.ApplySetting("CutSymbols", "ABC");
    EXPECT_EQ(t.DeepestFirstCut, 2);
    t.ApplySetting("CutSymbols", "0123456789");
    EXPECT_EQ(t.GetSetting("DeepestFirstCut"), "9");
    EXPECT_EQ(t.GetSetting("DeepestCut"), "9");
    EXPECT_EQ(t.GetSetting("ShallowestCut"), "0");
    // Only a partly taken value warns.
    EXPECT_EQ(t.ApplySetting("CutSymbols", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
              "Error_TooManyCutSymbols");
    EXPECT_EQ(t.CutSymbols.size(), 32u);

    // A keying rule clears the preset name and re-fits the cylinder order; the order and the
    // reverse bitting are no keying rules.
    t.ApplyPreset(-9);
    ASSERT_EQ(t.Preset, "Sargent");
    t.ApplySetting("ReverseBitting", "yes");
    t.ApplySetting("CylinderOrder", "ABCDEF");
    EXPECT_EQ(t.Preset, "Sargent");
    t.ApplySetting("NumberPins", "7");
    EXPECT_EQ(t.Preset, "");
    EXPECT_EQ(t.CylinderOrderText(), "GABCDEF");
    EXPECT_TRUE(t.SavePending());

    // A master key that breaks the rules is refused and the old one stays.
    ASSERT_TRUE(t.RandomizeMasterKey());
    std::string key = t.MasterKey;
    EXPECT_EQ(CodeOf([&] { t.ApplySetting("MasterKey", "9"); }), "Error_InvalidMasterKey");
    EXPECT_EQ(t.MasterKey, key);
    EXPECT_TRUE(t.MasterKeyValid());

    // A release fixes some settings and leaves the rest editable.
    file().SetCurrentRelease(1);
    EXPECT_EQ(CodeOf([&] { t.ApplySetting("NumberPins", "6"); }), "Error_SettingsFrozen");
    EXPECT_EQ(CodeOf([&] { t.ApplySetting("CutSymbols", "012"); }), "Error_SettingsFrozen");
    EXPECT_EQ(CodeOf([&] { t.ApplySetting("MaxAdjDiff", "4"); }), "");
    file().SetCurrentRelease(0);
}

TEST_F(SettingsByNameTest, TheSettingsTextPresetsAndTheListAgree)
{
    auto& t = type();
    t.ApplySetting("NumberPins", "5");
    t.ApplySetting("CutSymbols", "12345678");
    t.SaveSettings();
    TSettingsText row(file().GetInfo("TSystemType_GenericInline"));
    TSettingsText preset(t.GetPresetRecord().Data);
    std::vector<std::string> stored, inPreset;
    for (const auto& info : t.Settings()) {
        if (info.Stored) {
            stored.push_back(info.Name);
            EXPECT_EQ(row.Get(info.Name, "(missing)"), t.GetSetting(info.Name)) << info.Name;
        }
        if (info.InPreset) {
            inPreset.push_back(info.Name);
            EXPECT_EQ(preset.Get(info.Name, "(missing)"), t.GetSetting(info.Name)) << info.Name;
        }
    }
    std::vector<std::string> rowNames, presetNames;
    for (const auto& item : row.Items())
        rowNames.push_back(item.first);
    for (const auto& item : preset.Items())
        presetNames.push_back(item.first);
    EXPECT_EQ(rowNames, stored);
    EXPECT_EQ(presetNames, inPreset);
    EXPECT_FALSE(row.Has("RelaxedRules")) << "kept in an info row of its own";
}

// Found by review of the settings text while fuzzing it: a value with a line break was written
// as it was and read back as settings of its own ("settings p.tmb Preset=...").
TEST_F(SettingsByNameTest, AValueCannotWriteLinesOfItsOwn)
{
    auto& t = type();
    t.ApplySetting("ReverseBitting", "no");
    t.ApplySetting("Preset", "Mine\r\nReverseBitting=yes\nBogus=1\r");
    t.SaveSettings();
    TSettingsText row(file().GetInfo("TSystemType_GenericInline"));
    EXPECT_FALSE(row.Has("Bogus"));
    EXPECT_EQ(row.Get("Preset"), "Mine  ReverseBitting=yes Bogus=1 ");
    TSystemType_GenericInline other(file());
    EXPECT_FALSE(other.ReverseBitting);
    EXPECT_EQ(other.Preset, "Mine  ReverseBitting=yes Bogus=1 ");
}

TEST_F(SettingsByNameTest, StoredValuesAreClampedBeforeUse)
{
    struct TCase
    {
        const char* row;
        const char* setting;
        const char* expected;
    };

    const TCase cases[] = {
        // Sixty bytes that once made every command allocate until it failed.
        {"CutSymbols=!\r\nDeepestCut=2147483647", "CutSymbols", "0123456789"},
        {"CutSymbols=\r\nShallowestCut=-2147483648\r\nDeepestCut=5", "CutSymbols", "012345"},
        {"CutSymbols=\r\nShallowestCut=3\r\nDeepestCut=8", "CutSymbols", "345678"},
        {"CutSymbols=\r\nShallowestCut=8\r\nDeepestCut=3", "CutSymbols", "0123456789"},
        {"CutSymbols=0123\r\nDeepestCut=2147483647", "DeepestCut", "3"},
        {"CutSymbols=0123\r\nDeepestCut=2", "DeepestCut", "2"},
        {"CutSymbols=0123\r\nDeepestFirstCut=-7", "DeepestFirstCut", "0"},
        {"NumberPins=4294967298", "NumberPins", "6"}, // unreadable: the default
        {"NumberPins=99", "NumberPins", "16"},
        {"MinCutDiff=9", "MinCutDiff", "6"},
        {"MaxAlikeAdjCuts=0", "MaxAlikeAdjCuts", "1"},
        {"MaxAdjDiff=x", "MaxAdjDiff", "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        file().SetInfo("TSystemType_GenericInline", c.row);
        auto start = std::chrono::steady_clock::now();
        type().LoadSettings();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(type().GetSetting(c.setting), c.expected);
        EXPECT_LE(type().CutSymbols.size(), 32u);
    }
}

TEST_F(SettingsByNameTest, TheMasterKeyShownUsedAndNamedIsOneText)
{
    auto& t = type();
    const std::string path = FreshDir("settings-master-key") + "/mk.tmb";
    t.ApplySetting("CutSymbols", "0123456789");
    t.ApplySetting("MaxAlikeAdjCuts", "2");
    ASSERT_TRUE(t.SetMasterKey("246824"));
    BuildSimpleSystem(1, 2);

    // Fewer chambers: the key no longer fits, but it is still the key, named by the generator.
    t.ApplySetting("NumberPins", "5");
    EXPECT_EQ(t.MasterKey, "246824");
    EXPECT_FALSE(t.MasterKeyValid());
    std::vector<std::string> args;
    EXPECT_EQ(CodeOf([&] { t.Generate(); }, &args), "Error_InvalidMasterKey");
    EXPECT_EQ(args, std::vector<std::string>{"246824"});
    // Back to six chambers, the very same key is valid again.
    t.ApplySetting("NumberPins", "6");
    EXPECT_TRUE(t.MasterKeyValid());

    // A file holding a key that is invalid shows that key on every open, never a drawn one.
    t.ApplySetting("NumberPins", "5");
    file().SaveAS(path);
    for (int open = 0; open < 2; ++open) {
        file().OpenFile(path);
        EXPECT_EQ(type().MasterKey, "246824");
        EXPECT_FALSE(type().MasterKeyValid());
        EXPECT_EQ(type().GetSetting("MasterKey"), "246824");
        file().Close();
    }
    // So does a file whose stored key is empty; only a project without settings gets a new key.
    file().OpenFile(path);
    TSettingsText row(file().GetInfo("TSystemType_GenericInline"));
    row.Set("MasterKey", "");
    file().SetInfo("TSystemType_GenericInline", row.Text());
    type().LoadSettings();
    EXPECT_EQ(type().MasterKey, "");
    EXPECT_FALSE(type().MasterKeyValid());
    file().NewFile(":memory:");
    EXPECT_TRUE(type().MasterKeyValid());
}
