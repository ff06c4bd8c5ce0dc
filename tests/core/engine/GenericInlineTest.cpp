/*
 * Tests the generic in-line system type that the engine fixture exposes through type(). The tests
 * cover cut validation against the master key, clamping setters, cut symbol parsing and
 * conversion, and how the cylinder order is fitted to the chamber count. They also cover
 * reverse-bitting display and the static rotating-sequence count. The rest check that settings are
 * written to and read back from the file's "TSystemType_GenericInline" row in a fixed order, that
 * a scheduled save is flushed, that a release freezes some setters, and how presets are applied.
 */
#include "EngineFixture.h"
#include "core/engine/uPresets.h"
#include "core/engine/uSettingsText.h"
#include "core/engine/uSystemType.h"

using GenericInlineTest = EngineTest;

namespace {

// Narrows each int to uint8_t, so the test tables can write cut indexes as plain numbers.
TCuts Cuts(std::initializer_list<int> values)
{
    TCuts c;
    for (int v : values)
        c.push_back(static_cast<uint8_t>(v));
    return c;
}

} // namespace

TEST_F(GenericInlineTest, CutRules)
{
    auto& t = type();
    t.SetNumberPins(6);
    t.SetCutSymbols("0123456789");
    t.SetDeepestFirstCut(7);
    t.SetMinCutDiff(2);
    t.SetMaxAdjDiff(7);
    t.SetMaxAlikeAdjCuts(2);
    // With at most two alike adjacent cuts, "444444" has six in a row and SetMasterKey returns
    // false. Raising the limit to 6 lets the key through, and the limit then drops back to 2 so
    // the change keys below are judged by the stricter rule.
    ASSERT_TRUE(t.SetMasterKey("444444") == false); // six alike in a row
    t.SetMaxAlikeAdjCuts(6);
    ASSERT_TRUE(t.SetMasterKey("444444"));
    t.SetMaxAlikeAdjCuts(2);

    struct TCase
    {
        const char* name;
        TCuts cuts;
        bool isMaster;
        bool relaxed;
        bool expected;
    };

    // Worked against master key 444444 and the settings above. A first cut of 8 exceeds
    // DeepestFirstCut 7. In 0,8 the adjacent difference of 8 exceeds MaxAdjDiff 7. Cut 10 lies
    // past index 9, the deepest of ten symbols. 2,2,2 is three alike against a limit of 2. A cut
    // of 5 sits one step from the master's 4 where 6 and 2 sit two away, so it passes only when
    // relaxed. The empty case is checked as a master key.
    const TCase cases[] = {
        {"valid change key", Cuts({6, 4, 2, 4, 6, 4}), false, false, true},
        {"too short", Cuts({6, 4, 2, 4, 6}), false, false, false},
        {"empty", {}, true, false, false},
        {"first cut deeper than allowed", Cuts({8, 4, 2, 4, 6, 4}), false, false, false},
        {"out of step with the master key", Cuts({5, 4, 2, 4, 6, 4}), false, false, false},
        {"out of step but relaxed", Cuts({5, 4, 2, 4, 6, 4}), false, true, true},
        {"adjacent difference too large", Cuts({0, 8, 2, 4, 6, 4}), true, false, false},
        {"three alike", Cuts({6, 2, 2, 2, 6, 4}), false, false, false},
        {"two alike then a change", Cuts({6, 2, 2, 4, 6, 4}), false, false, true},
        {"index past the deepest cut", Cuts({6, 4, 2, 4, 6, 10}), true, false, false},
    };
    for (const auto& c : cases) {
        // RelaxedRules is a plain field read by ValidateCuts, so each case sets it before
        // validating and the loop resets it afterwards.
        t.RelaxedRules = c.relaxed;
        EXPECT_EQ(t.ValidateCuts(c.cuts, c.isMaster), c.expected) << c.name;
    }
    t.RelaxedRules = false;
    // A change key needs a master key of the same length.
    t.SetMaxAlikeAdjCuts(6);
    // Growing to seven chambers clears TopMasterCuts because the six-cut master key no longer
    // fits. Without a master key of matching length, a seven-cut change key is refused.
    t.SetNumberPins(7);
    EXPECT_TRUE(t.TopMasterCuts.empty()) << "the master key no longer fits seven chambers";
    EXPECT_FALSE(t.ValidateCuts(Cuts({6, 4, 2, 4, 6, 4, 2}), false));
}

TEST_F(GenericInlineTest, MinCutDiffAndRelaxedRules)
{
    auto& t = type();
    // The limit is raised so that the all-alike master key 444444 is accepted before the change
    // keys are checked against it.
    t.SetMaxAlikeAdjCuts(6);
    ASSERT_TRUE(t.SetMasterKey("444444"));
    // Index 6 is in step with 4, index 5 is not; relaxed rules let both pass.
    EXPECT_TRUE(t.ValidateKeyCuts("644444"));
    EXPECT_FALSE(t.ValidateKeyCuts("544444"));
    t.RelaxedRules = true;
    EXPECT_TRUE(t.ValidateKeyCuts("544444"));
}

TEST_F(GenericInlineTest, CutSymbolsAndConversions)
{
    auto& t = type();
    // The space, the '-' and the second '9' are dropped, and the call still returns true. A cut
    // index is a position in the kept string, so '9' is 0 and '7' is 3.
    EXPECT_TRUE(t.SetCutSymbols("9a8 9-7"));
    EXPECT_EQ(t.CutSymbols, "9a87");
    EXPECT_EQ(t.ShallowestCut, 0);
    EXPECT_EQ(t.DeepestCut, 3);
    // One unknown symbol empties the whole result rather than giving a partial conversion. Going
    // the other way, index 7 has no symbol and prints as '?'.
    EXPECT_TRUE(t.StringToCuts("9a8x").empty());
    EXPECT_EQ(t.CutsToString(Cuts({0, 1, 7})), "9a?");
    // At most 32 symbols: the first 32 are kept and the caller is told.
    EXPECT_FALSE(t.SetCutSymbols("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    EXPECT_EQ(t.CutSymbols.size(), 32u);
}

// Each setter clamps into a range instead of refusing. With ten symbols the calls below show
// NumberPins held to 2..16, MinCutDiff to 1..6, MaxAdjDiff to 3..9, MaxAlikeAdjCuts to 1..15, a
// MinPinSize of at least 1, and DeepestFirstCut capped at 9, the deepest index.
TEST_F(GenericInlineTest, SettersClamp)
{
    auto& t = type();
    t.SetCutSymbols("0123456789");
    t.SetNumberPins(1);
    EXPECT_EQ(t.NumberPins, 2);
    t.SetNumberPins(40);
    EXPECT_EQ(t.NumberPins, 16);
    t.SetMinCutDiff(0);
    EXPECT_EQ(t.MinCutDiff, 1);
    t.SetMinCutDiff(9);
    EXPECT_EQ(t.MinCutDiff, 6);
    t.SetMinPinSize(-3);
    EXPECT_EQ(t.MinPinSize, 1);
    t.SetMaxAdjDiff(2);
    EXPECT_EQ(t.MaxAdjDiff, 3);
    t.SetMaxAdjDiff(10);
    EXPECT_EQ(t.MaxAdjDiff, 9);
    t.SetMaxAlikeAdjCuts(0);
    EXPECT_EQ(t.MaxAlikeAdjCuts, 1);
    t.SetMaxAlikeAdjCuts(16);
    EXPECT_EQ(t.MaxAlikeAdjCuts, 15);
    t.SetDeepestFirstCut(12);
    EXPECT_EQ(t.DeepestFirstCut, 9);
}

TEST_F(GenericInlineTest, CylinderOrder)
{
    auto& t = type();
    t.SetNumberPins(6);

    struct TCase
    {
        const char* text;
        const char* expected;
    };

    // Chambers are named by letters, and empty text gives the reversed default. A partial order is
    // completed by putting the missing chambers first in descending order, so "ABC" becomes "FED"
    // + "ABC". Lower case is upcased, and letters past the last chamber (G, H) are dropped.
    for (const auto& c : {TCase{"", "FEDCBA"},
                          TCase{"FEDCBA", "FEDCBA"},
                          TCase{"ABCDEF", "ABCDEF"},
                          TCase{"ABC", "FEDABC"},
                          TCase{"abcdefgh", "ABCDEF"}}) {
        t.SetCylinderOrder(c.text);
        EXPECT_EQ(t.CylinderOrderText(), c.expected) << c.text;
    }
    t.SetCylinderOrder("FEDCBA");
    // After growing to seven chambers, re-applying the old order puts the new chamber G in front.
    // InverseOrder maps chamber 6 (G) to position 0.
    t.SetNumberPins(7);
    t.SetCylinderOrder(t.CylinderOrderText());
    EXPECT_EQ(t.CylinderOrderText(), "GFEDCBA");
    EXPECT_EQ(t.InverseOrder[6], 0);
}

TEST_F(GenericInlineTest, DisplayOrderAndRotatingCounts)
{
    auto& t = type();
    EXPECT_EQ(t.DisplayOrder(""), "");
    // DisplayOrder reverses the text only while reverse bitting is on, and empty text stays empty
    // either way.
    t.SetReverseBitting(true);
    EXPECT_EQ(t.DisplayOrder("123"), "321");
    EXPECT_EQ(t.DisplayOrder(""), "");
    EXPECT_EQ(TSystemType::GetRotatingSequenceCount(0), 0);
    EXPECT_EQ(TSystemType::GetRotatingSequenceCount(1), 1);
    EXPECT_EQ(TSystemType::GetRotatingSequenceCount(6), 20);
    EXPECT_EQ(TSystemType::GetRotatingSequenceCount(32), 601080390);
    // The count is defined for 0..32 only, and values outside that range throw std::out_of_range.
    EXPECT_THROW(TSystemType::GetRotatingSequenceCount(33), std::out_of_range);
    EXPECT_THROW(TSystemType::GetRotatingSequenceCount(-1), std::out_of_range);
}

TEST_F(GenericInlineTest, SettingsTextRoundTripInWrittenOrder)
{
    auto& t = type();
    t.SetNumberPins(5);
    t.SetCutSymbols("12345678");
    t.SetMaxAlikeAdjCuts(3);
    t.SetMasterKey("24682");
    t.SetCylinderOrder("BACDE");
    t.SetReverseBitting(true);
    // SaveSettings writes one name=value row under the type's info key. TSettingsText keeps the
    // items in written order, which is the order checked below.
    t.SaveSettings();
    std::string row = file().GetInfo("TSystemType_GenericInline");
    std::vector<std::string> names;
    TSettingsText parsed(row);
    for (const auto& item : parsed.Items())
        names.push_back(item.first);
    EXPECT_EQ(names,
              (std::vector<std::string>{"NumberPins",
                                        "CutSymbols",
                                        "DeepestCut",
                                        "ShallowestCut",
                                        "DeepestFirstCut",
                                        "MinCutDiff",
                                        "MinPinSize",
                                        "MaxAdjDiff",
                                        "MaxAlikeAdjCuts",
                                        "MasterKey",
                                        "CylinderOrder",
                                        "Preset",
                                        "ReverseBitting"}));
    // A fresh object of the type reads back the same values.
    TSystemType_GenericInline other(file());
    EXPECT_EQ(other.NumberPins, 5);
    EXPECT_EQ(other.CutSymbols, "12345678");
    EXPECT_EQ(other.MasterKey, "24682");
    EXPECT_EQ(other.CylinderOrderText(), "BACDE");
    EXPECT_TRUE(other.ReverseBitting);
    EXPECT_EQ(other.MaxAlikeAdjCuts, 3);
}

TEST_F(GenericInlineTest, ScheduledSaveIsFlushedBeforeModifiedIsRead)
{
    auto& t = type();
    // Saving to ":memory:" starts from an unmodified state, so the Modified check below can only
    // turn true through the flushed settings.
    file().SaveAS(":memory:");
    ASSERT_FALSE(file().Modified());
    t.SetMaxAdjDiff(4);
    // SettingsChanged only schedules the save (SavePending). Modified() writes it before
    // answering, so the row then holds MaxAdjDiff 4.
    t.SettingsChanged();
    EXPECT_TRUE(t.SavePending());
    // Reading Modified writes the pending settings first.
    EXPECT_TRUE(file().Modified());
    EXPECT_EQ(TSettingsText(file().GetInfo("TSystemType_GenericInline")).GetInt("MaxAdjDiff", 0),
              4);
}

TEST_F(GenericInlineTest, ReleasedProjectRefusesFrozenSettings)
{
    auto& t = type();
    // Release 1 makes the chamber count, symbols, master key and pin size setters throw
    // TTumbralException, while MaxAdjDiff stays editable. Release 0 is restored at the end.
    file().SetCurrentRelease(1);
    EXPECT_THROW(t.SetNumberPins(7), TTumbralException);
    EXPECT_THROW(t.SetCutSymbols("012345"), TTumbralException);
    EXPECT_THROW(t.SetMasterKey("246824"), TTumbralException);
    EXPECT_THROW(t.SetMinPinSize(3), TTumbralException);
    EXPECT_NO_THROW(t.SetMaxAdjDiff(5));
    file().SetCurrentRelease(0);
}

TEST_F(GenericInlineTest, BuiltInPresetsAndApply)
{
    auto& t = type();
    // The built-in preset with id -9 is found by FindPresetIndex and applied by ApplyPreset with
    // the same id.
    int sargent = FindPresetIndex(-9);
    ASSERT_GE(sargent, 0);
    EXPECT_EQ(BuiltInPresets()[sargent].Name, "Sargent");
    t.ApplyPreset(-9);
    EXPECT_EQ(t.CutSymbols, "1234567890");
    EXPECT_EQ(t.DeepestFirstCut, 9);
    EXPECT_EQ(t.MinPinSize, 2); // absent: the current MinCutDiff
    EXPECT_EQ(t.MaxAdjDiff, 7);
    EXPECT_EQ(t.Preset, "Sargent");
    EXPECT_TRUE(t.EnsureValidMasterKey());
    // Prolox: a deepest first cut past the last symbol is clamped.
    for (const auto& p : BuiltInPresets()) {
        // In this preset the deepest first cut lies past the last symbol, so it is clamped to the
        // index whose symbol is "8".
        if (p.Name == "Prolox Zero Lift") {
            t.ApplyPreset(p.Id);
            EXPECT_EQ(t.CutSymbol(t.DeepestFirstCut), "8");
        }
    }
    // The record of the current settings has id 0 and the type's identifier. It leaves out the
    // master key and the cylinder order.
    RPreset record = t.GetPresetRecord();
    EXPECT_EQ(record.Id, 0);
    EXPECT_EQ(record.Identifier, "Inline_Generic");
    EXPECT_FALSE(TSettingsText(record.Data).Has("MasterKey"));
    EXPECT_FALSE(TSettingsText(record.Data).Has("CylinderOrder"));
}

TEST_F(GenericInlineTest, ReleasedMasterKeySurvivesStricterRules)
{
    auto& t = type();
    t.SetMaxAlikeAdjCuts(2);
    ASSERT_TRUE(t.SetMasterKey("335577"));
    file().SetCurrentRelease(1);
    // Still editable after a release, and now stricter than the master key.
    t.SetMaxAlikeAdjCuts(1);
    t.SettingsChanged();
    EXPECT_EQ(t.MasterKey, "335577");
    EXPECT_FALSE(t.TopMasterCuts.empty());
    EXPECT_NO_THROW(t.EnsureValidMasterKey());
    EXPECT_EQ(t.MasterKey, "335577");
    file().SetCurrentRelease(0);
}
