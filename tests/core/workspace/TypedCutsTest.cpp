// Why the details panel refuses typed cuts: the rule broken, in words.
#include "EngineFixture.h"
#include "core/common/TumbralTranslate.h"
#include "core/common/uTumbralException.h"
#include "core/workspace/uTypedCuts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Builds an expected message as a translated phrase with its arguments filled in.
std::string Phrase(const char* code, std::vector<std::string> args = {})
{
    return TumbralFormat(Translate(code), args);
}

TEST(TypedCuts, ExplainsTheFirstRuleTheCutsBreak)
{
    // Six chambers, depths 1 to 8 with at most 7 in the first, a step of 2 against master key
    // 135246, adjacent cuts at most 5 apart, and a limit of 2 on alike cuts.
    TCutRules rules;
    rules.Chambers = 6;
    rules.Symbols = "0123456789";
    rules.Deepest = 8;
    rules.Shallowest = 1;
    rules.DeepestFirst = 7;
    rules.Step = 2;
    rules.MaxAdjacentDiff = 5;
    rules.MaxAlike = 2;
    rules.MasterKey = "135246";

    struct TCase
    {
        const char* cuts;
        std::string why;
    };

    // 835246 starts at 8, above 7; 135249 has 9 in chamber 6; 135247 differs there from the
    // master's 6 by only 1; 171246 jumps 6 between chambers 1 and 2; 111246 has three 1s in a row.
    const TCase cases[] = {
        {"135248", ""},
        {"1352", Phrase("Cuts_Length", {"6", "4"})},
        {"13524X", Phrase("Cuts_Symbol", {"X", "0123456789"})},
        {"835246", Phrase("Cuts_FirstTooDeep", {"7"})},
        {"135249", Phrase("Cuts_Depth", {"6", "9", "1", "8"})},
        {"135247", Phrase("Cuts_Step", {"6", "7", "6", "2"})},
        {"171246", Phrase("Cuts_Adjacent", {"1", "2", "5"})},
        {"111246", Phrase("Cuts_Alike", {"2", "1"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cuts);
        EXPECT_EQ(ExplainCuts(rules, c.cuts), c.why);
    }

    // Relaxed rules let the cut step go; without a top master key every key is refused.
    rules.Relaxed = true;
    EXPECT_EQ(ExplainCuts(rules, "135247"), "");
    rules.MasterKey.clear();
    EXPECT_EQ(ExplainCuts(rules, "135248"), Phrase("Cuts_NoMasterKey"));
}

TEST(TypedCuts, RulesAreReadBySettingName)
{
    std::map<std::string, std::string> settings = {{"NumberPins", "5"},
                                                   {"CutSymbols", "ABCDEF"},
                                                   {"DeepestCut", "5"},
                                                   {"ShallowestCut", "0"},
                                                   {"DeepestFirstCut", "4"},
                                                   {"MinCutDiff", "1"},
                                                   {"MaxAdjDiff", "3"},
                                                   {"MaxAlikeAdjCuts", "2"},
                                                   {"RelaxedRules", "yes"}};
    // Answers a setting by name from the map, or false when the name is absent.
    auto read = [&](const std::string& name, std::string& value) {
        auto it = settings.find(name);
        if (it == settings.end())
            return false;
        value = it->second;
        return true;
    };
    TCutRules rules;
    // RelaxedRules given as yes reads as true.
    ASSERT_TRUE(ReadCutRules(read, rules));
    EXPECT_EQ(rules.Chambers, 5);
    EXPECT_EQ(rules.Symbols, "ABCDEF");
    EXPECT_EQ(rules.DeepestFirst, 4);
    EXPECT_TRUE(rules.Relaxed);
    // A type without one of them has no in-line rules to explain with.
    settings.erase("MaxAdjDiff");
    EXPECT_FALSE(ReadCutRules(read, rules));
    // A value that is not a number also fails the read.
    settings["MaxAdjDiff"] = "three";
    EXPECT_FALSE(ReadCutRules(read, rules));
}

class TypedCutsProblemTest : public EngineTest
{};

TEST_F(TypedCutsProblemTest, SaysWhyTheDetailsPanelRefusesCuts)
{
    type().SetNumberPins(6);
    type().SetCutSymbols("0123456789");
    ASSERT_TRUE(type().SetMasterKey("135246"));
    PKey key = AddKey("K1");
    // No cuts is accepted, just as a valid set is.
    EXPECT_EQ(TypedCutsProblem(file(), key, ""), "");
    EXPECT_EQ(TypedCutsProblem(file(), key, "135248"), "");
    // The type's own rules, read by name.
    EXPECT_EQ(TypedCutsProblem(file(), key, "1352"), Phrase("Cuts_Length", {"6", "4"}));
    EXPECT_EQ(TypedCutsProblem(file(), key, "13524X"), Phrase("Cuts_Symbol", {"X", "0123456789"}));
    // The step in the message is the type's own MinCutDiff.
    EXPECT_EQ(TypedCutsProblem(file(), key, "135247"),
              Phrase("Cuts_Step", {"6", "7", "6", std::to_string(type().MinCutDiff)}));
    // Once the key is released, even valid cuts are refused, with the release as the reason rather
    // than a cut rule.
    key->key_version = 1;
    EXPECT_EQ(TypedCutsProblem(file(), key, "135248"), Phrase("Cuts_Released"));
}

} // namespace
