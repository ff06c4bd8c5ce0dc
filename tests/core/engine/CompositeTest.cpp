/*
 * Exercises the custom system type, whose chambers come from a list of axes such as in-line pins
 * and dimples. The tests cover cut texts, axis settings and their limits, key validation rules,
 * shear lines, pinning charts and hardware totals. They also cover the settings round trip, the
 * checks on design rows, the freeze after a release, and generation of a master-keyed system
 * without phantoms. The fixture builds projects from "NAME=KIND:COUNT" rows and reaches the system
 * type and its first two axes by dynamic_cast. Errors are compared by the code of the thrown
 * TTumbralException, as returned by CodeOf.
 */
#include "EngineFixture.h"
#include "TestSupport.h"
#include "core/common/uClock.h"
#include "core/common/uProgress.h"
#include "core/engine/composite/uAxis_Inline.h"
#include "core/engine/composite/uCommaText.h"
#include "core/engine/composite/uSystemType_Custom.h"
#include "core/engine/uSettingsText.h"

#include <filesystem>
#include <set>

namespace {

// Returns the code of a TTumbralException thrown by fn, or an empty string if nothing was thrown;
// any other exception propagates to the test.
template <class Fn>
std::string CodeOf(Fn fn)
{
    try {
        fn();
    } catch (const TTumbralException& e) {
        return e.Code();
    }
    return {};
}

class CompositeTest : public EngineTest
{
protected:
    // A new custom project with one axis per "NAME=KIND:COUNT".
    TSystemType_Custom& Design(const std::vector<std::string>& axisTexts)
    {
        // For "Pins=TAxis_Inline:5", eq is 4 and colon is 17, so the row gets "TAxis_Inline",
        // "Pins", "5" and the whole text. Malformed rows are split as they come and left for
        // CreateCustomProject to reject.
        std::vector<RAxisRow> rows;
        for (const auto& s : axisTexts) {
            size_t eq = s.find('='), colon = s.find(':');
            rows.push_back(
                {s.substr(eq + 1, colon - eq - 1), s.substr(0, eq), s.substr(colon + 1), s});
        }
        CreateCustomProject(file(), rows);
        return custom();
    }

    static TSystemType_Custom& custom()
    {
        return dynamic_cast<TSystemType_Custom&>(*file().GetSystemType());
    }

    // A reference dynamic_cast throws std::bad_cast unless the first axis is in-line.
    static TAxis_Inline& pins() { return dynamic_cast<TAxis_Inline&>(*custom().Axes[0]); }

    // Likewise, the second axis must be a dimple axis.
    static TAxis_Dimple& dimples() { return dynamic_cast<TAxis_Dimple&>(*custom().Axes[1]); }

    // Two axes: in-line pins and dimples.
    TSystemType_Custom& PinsAndDimples(int pinCount = 5, int dimpleCount = 3)
    {
        auto& t = Design({"Pins=TAxis_Inline:" + std::to_string(pinCount),
                          "Dimples=TAxis_Dimple:" + std::to_string(dimpleCount)});
        t.ApplySetting("Pins.CutSymbols", "0123456789");
        t.ApplySetting("Pins.DeepestFirstCut", "9");
        t.ApplySetting("Dimples.CutSymbols", "1234");
        t.EnsureValidMasterKey();
        return t;
    }
};

} // namespace

// Items are split on commas or blanks outside quotes. A doubled quote inside quotes is a literal
// quote, and blanks around items are trimmed. An empty item between commas or after the last comma
// is kept. Empty text gives no items, and parsing stops at a NUL. CommaText quotes only the items
// that need it, so parsing its output gives back the same list.
TEST(CommaText, ReadsAndWritesLikeAStringList)
{
    struct TCase
    {
        std::string text;
        std::vector<std::string> items;
    } cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a b", {"a", "b"}},
        {"\"a b\",c", {"a b", "c"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"  a , b  ", {"a", "b"}},
        {"", {}},
        {"x=1,\"y=2 3\"", {"x=1", "y=2 3"}},
        {std::string("a\0,b", 4), {"a"}},
    };

    for (const auto& c : cases)
        EXPECT_EQ(ParseCommaText(c.text), c.items) << c.text;
    for (std::vector<std::string> items : std::vector<std::vector<std::string>>{
             {"a", "b c", "d,e", "f\"g", "", "h=i"}, {"CutSymbols=0 1", "x"}})
        EXPECT_EQ(ParseCommaText(CommaText(items)), items);
    EXPECT_EQ(CommaText({"a b", "c"}), "\"a b\",c");
}

// Chambers are numbered across the axes: 5 pins take 0-4 and 3 dimples take 5-7. "." separates the
// axes. The dimple symbols 1234 map "1" to 0 and "3" to 2, and "*" is stored as 255 for no cut.
// Texts with a wrong count per axis, an extra axis or an unknown symbol give empty cuts.
TEST_F(CompositeTest, ChamberRangesAndCutTexts)
{
    auto& t = PinsAndDimples(5, 3);
    EXPECT_EQ(t.TotalChambers, 8);
    EXPECT_EQ(t.Axes[1]->FirstChamber, 5);
    EXPECT_EQ(t.Axes[1]->LastChamber, 7);
    TCuts cuts = t.StringToCuts("01234.1*3");
    EXPECT_EQ(cuts, (TCuts{0, 1, 2, 3, 4, 0, 255, 2}));
    EXPECT_EQ(t.CutsToString(cuts), "01234.1*3");
    for (const char* bad : {"01234", "01234.1*3.1", "0123.1*3", "0123X.1*3", "01234.1*34"})
        EXPECT_TRUE(t.StringToCuts(bad).empty()) << bad;
    EXPECT_EQ(t.CutsToString(TCuts{0, 1}), "");

    // A changed chamber count moves the following axis.
    t.ApplySetting("Pins.ChamberCount", "6");
    EXPECT_EQ(t.Axes[1]->FirstChamber, 6);
    EXPECT_EQ(t.TotalChambers, 9);
    EXPECT_EQ(t.ChamberOrderText().size(), 9u);
    EXPECT_EQ(t.AxisList()[1].FirstChamber, 6);
}

// With the 7 symbols 1234567 the deepest cut is index 6, so DeepestFirstCut 9 is clamped to 6. The
// second settings text shows that the whole set is replaced. Names left out get other values
// (ChamberCount 6, MaxAdjCutDiff 8), and the wrong names and the unreadable MinCutDiff change
// nothing.
TEST_F(CompositeTest, InlineAxisSettingsAndRules)
{
    auto& t = Design({"P=TAxis_Inline:5"});
    auto& a = pins();
    a.SetSettingsText("ChamberCount=5,CutSymbols=1234567,DeepestFirstCut=9");
    EXPECT_EQ(a.DeepestCut, 6);
    EXPECT_EQ(a.DeepestFirstCut, 6);
    EXPECT_EQ(a.MinCutDiff, 2);
    EXPECT_EQ(a.MinPinSize, 2);
    EXPECT_EQ(a.MaxAdjCutDiff, 6);
    EXPECT_EQ(a.MaxAlikeCuts, 3);
    // Only its own names are read.
    a.SetSettingsText("MaxAdjDiff=3,MaxAlikeAdjCuts=1,MinCutDiff=x");
    EXPECT_EQ(a.MaxAdjCutDiff, 8);
    EXPECT_EQ(a.MaxAlikeCuts, 3);
    EXPECT_EQ(a.MinCutDiff, 2);
    EXPECT_EQ(a.ChamberCount, 6);
    // Blanks and repeated symbols are dropped, while "x" and "!" are treated differently: only "x"
    // is kept. CharToCut returns the index, or -1 for an unknown symbol.
    a.SetCutSymbols("3 1 2 3 x!");
    EXPECT_EQ(a.CutSymbols, "312x");
    EXPECT_EQ(a.CharToCut('3'), 0);
    EXPECT_EQ(a.CharToCut('9'), -1);
    // 36 symbols are refused, and only the first 32 are kept.
    EXPECT_FALSE(a.SetCutSymbols("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    EXPECT_EQ(a.CutSymbols.size(), 32u);
    a.SetCutSymbols("0");
    a.SetMinCutDiff(5);
    EXPECT_EQ(a.MinCutDiff, 1); // the upper bound first
    a.SetMaxAlikeCuts(40);
    EXPECT_EQ(a.MaxAlikeCuts, 6);

    std::string text;
    // Each set bit is a cut present in the chamber. The first digit is the lowest cut and each
    // later digit is the gap to the previous one. Bits 2, 5 and 7 give 2, 3, 2.
    a.ChamberPinText(text, (1u << 2) | (1u << 5) | (1u << 7));
    EXPECT_EQ(text, "232");
    a.ChamberPinText(text, 0);
    EXPECT_EQ(text, "");

    // The rules in order, with master key 000000 and symbols 0-9.
    a.SetSettingsText("ChamberCount=4,CutSymbols=0123456789,DeepestFirstCut=5,MaxAdjCutDiff=4,"
                      "MaxAlikeCuts=2");
    // The rules below are checked against this master key; "master" in each case makes
    // ValidateCuts apply the master key's own rules.
    ASSERT_TRUE(t.SetMasterKey("1357"));

    struct TCase
    {
        TCuts cuts;
        bool master, valid;
    } cases[] = {
        {{1, 3, 5, 7}, false, true},
        {{1, 3, 5}, false, false},    // too short
        {{7, 3, 5, 7}, false, false}, // deeper than the deepest first cut
        {{1, 3, 5, 10}, true, false}, // past the symbols
        {{1, 3, 5, 6}, false, false}, // out of step with the master key
        {{1, 3, 5, 6}, true, true},
        {{1, 7, 5, 7}, false, false}, // adjacent step of 6
        {{3, 3, 3, 7}, false, false}, // three alike
        {{3, 3, 5, 5}, false, true},
    };

    for (const auto& c : cases)
        EXPECT_EQ(t.ValidateCuts(c.cuts, c.master), c.valid) << t.CutsToString(c.cuts);
    // Relaxed rules let the key that is out of step with the master pass; the flag is reset so
    // later cases run with the normal rules.
    t.SetRelaxedRules(true);
    EXPECT_TRUE(t.ValidateCuts({1, 3, 5, 6}, false));
    t.SetRelaxedRules(false);
}

TEST_F(CompositeTest, DimpleAxis)
{
    auto& t = Design({"P=TAxis_Inline:2", "D=TAxis_Dimple:4"});
    auto& d = dimples();
    // With '-' as no-cut symbol, the unknown 'x' in the dimple axis is also read as 255 and
    // written back as '-'. A dimple axis needs exactly four entries.
    d.SetSettingsText("ChamberCount=4,CutSymbols=1234,NoCutSymbol=-");
    EXPECT_EQ(d.NoCutSymbol, '-');
    TCuts cuts = t.StringToCuts("12.1-4x");
    ASSERT_EQ(cuts.size(), 6u);
    EXPECT_EQ(TCuts(cuts.begin() + 2, cuts.end()), (TCuts{0, 255, 3, 255}));
    EXPECT_EQ(t.CutsToString(cuts), "12.1-4-");
    EXPECT_TRUE(t.StringToCuts("12.1-4").empty());
    EXPECT_TRUE(t.StringToCuts("12.1-4-1").empty());

    // A no-cut symbol that could not be read back becomes "*".
    for (char c : {'.', '2', ' ', '\t'}) {
        d.SetNoCutSymbol(c);
        EXPECT_EQ(d.NoCutSymbol, '*') << c;
    }

    // Shear lines: no dimple in a chamber lets every key pass there.
    TShearLines sl(6, 0);
    d.AddKeyToShearLines({0, 0, 2, 2, 2, 2}, sl, false);
    d.AddKeyToShearLines({0, 0, 255, 2, 2, 2}, sl, false);
    std::string text;
    d.ChamberPinText(text, sl[2]);
    EXPECT_EQ(text, "*");
    EXPECT_TRUE(d.Opens({0, 0, 1, 2, 2, 2}, sl));
    EXPECT_TRUE(d.Opens({0, 0, 255, 2, 2, 2}, sl));
    EXPECT_FALSE(d.Opens({0, 0, 2, 255, 2, 2}, sl)); // no dimple where the lock has a pin
    EXPECT_TRUE(d.ChamberPinOk(sl[2]));
    EXPECT_TRUE(d.ChamberPinOk(1u << 2));
    // A dimple chamber may hold only one cut; two bits fail.
    EXPECT_FALSE(d.ChamberPinOk((1u << 1) | (1u << 2))); // a dimple cannot be mastered

    // As a master every dimple is one of the symbols.
    ASSERT_TRUE(t.SetMasterKey("12.1234"));
    EXPECT_FALSE(t.SetMasterKey("12.1-34"));
    EXPECT_EQ(t.MasterKey, "12.1234");
    EXPECT_TRUE(t.ValidateCuts(t.StringToCuts("12.1-3-"), false));
    EXPECT_FALSE(t.ValidateCuts(t.StringToCuts("12.2234"), false));
    // With no dimple symbols, no master key can be valid: RandomizeMasterKey fails and leaves
    // MasterKey empty.
    d.SetCutSymbols("");
    EXPECT_FALSE(t.MasterKeyValid());
    EXPECT_FALSE(t.RandomizeMasterKey());
    EXPECT_EQ(t.MasterKey, "");
}

TEST_F(CompositeTest, PinningChartTotalsAndPictures)
{
    auto& t = PinsAndDimples(3, 2);
    ASSERT_TRUE(t.SetMasterKey("135.12"));
    PLock lock = AddLock("L");
    PKey a = AddKey("A", "135.12", -1), b = AddKey("B", "155.1*", -1);
    Link(a, lock);
    Link(b, lock);
    t.UpdateLockPinning(lock, true);
    // Chambers are separated by "/". Keys 135.12 and 155.1* give 1, then 3 and 5 as "32", then 5,
    // then the dimple symbol index 0, and "*" where B has no dimple.
    EXPECT_EQ(lock->lock_pinning, "1/32/5/0/*");
    EXPECT_TRUE(t.KeyOpensLock(a, lock));
    EXPECT_EQ(t.PinningChartText(lock),
              "[A]\r\n  .  2  .  .  .\r\n  1  3  5  .  .\r\n[B]\r\n  0  *");

    THardwareCounter counter;
    // Key A counts as 2 blanks and the lock as 3 cylinders. Pins go into extra pin types named
    // after each axis, each count multiplied by 3, so the generic BottomPins stays empty. The
    // uncut dimple adds no pin.
    t.AddKeyToTotals(a, 2, counter);
    t.AddLockToTotals(lock, 3, counter);
    EXPECT_EQ(counter.KeyBlanks, 2);
    EXPECT_EQ(counter.Cylinders, 3);
    EXPECT_EQ(counter.CylindersWithoutHardware, 3);
    EXPECT_TRUE(counter.BottomPins.empty());
    std::map<std::string, std::vector<std::pair<std::string, int>>> named;
    std::map<std::string, std::string> captions;
    for (const auto& type : counter.ExtraPinTypes) {
        captions[type.Identifier] = type.Caption;
        for (const auto& s : type.Counts)
            named[type.Identifier].push_back({s.Name, s.Count});
    }
    EXPECT_EQ(captions["A_Bottom"], "[A] Bottom Pins");
    EXPECT_EQ(named["A_Bottom"],
              (std::vector<std::pair<std::string, int>>{{"pin 1", 3}, {"pin 3", 3}, {"pin 5", 3}}));
    EXPECT_EQ(named["A_Master"], (std::vector<std::pair<std::string, int>>{{"size 2", 3}}));
    EXPECT_EQ(named["B_Dimple"], (std::vector<std::pair<std::string, int>>{{"pin 1", 3}}));

    TRecordingCanvas canvas;
    TRect rect{0, 0, 0, 0};
    // Drawing onto the recording canvas must succeed and must widen or deepen the passed
    // rectangle.
    EXPECT_TRUE(t.DrawKey(canvas, a, rect));
    EXPECT_GT(rect.right, 0);
    rect = {0, 0, 0, 0};
    EXPECT_TRUE(t.DrawLockPins(canvas, lock, rect));
    EXPECT_GT(rect.bottom, 0);
}

TEST_F(CompositeTest, SettingsRoundTripAndUnknownAxisClass)
{
    auto& t = PinsAndDimples(6, 2);
    t.ApplySetting("SkipChambers", "nnnnnnyn");
    t.ApplySetting("ChamberOrder", "ABCDEFGH");
    t.ApplySetting("ReverseBitting", "yes");
    t.ApplySetting("Dimples.NoCutSymbol", "-");
    const std::string master = t.MasterKey;
    // SaveSettings writes the axis list under TSystemType_Custom and the rest under
    // TSystemType_Composite; the reopened project must match both.
    t.SaveSettings();
    const std::string composite = file().GetInfo("TSystemType_Composite");
    EXPECT_EQ(file().GetInfo("TSystemType_Custom"), "Axes=Pins=TAxis_Inline,Dimples=TAxis_Dimple");

    const std::string path = FreshDir("composite") + "/custom.tmb";
    file().SaveAS(path);
    file().OpenFile(path);
    EXPECT_EQ(custom().MasterKey, master);
    EXPECT_EQ(custom().SkipChambersText(), "nnnnnnyn");
    EXPECT_EQ(dimples().NoCutSymbol, '-');
    EXPECT_EQ(custom().CompositeSettingsText(), composite);
    // Three extra pin types: bottom and master pins for the pin axis, and one type for the dimple
    // axis.
    EXPECT_EQ(custom().Counter.ExtraPinTypes.size(), 3u);

    // A preset carries everything but the key and the order, the axes last.
    RPreset preset = custom().GetPresetRecord();
    TSettingsText data(preset.Data);
    EXPECT_FALSE(data.Has("TMK"));
    EXPECT_FALSE(data.Has("ChamberOrder"));
    EXPECT_EQ(data.Items().back().first, "Axes");
    EXPECT_EQ(preset.Identifier, "Custom");

    // A stored kind that is not registered: the project does not open.
    file().SetInfo("TSystemType_Custom", "Axes=Pins=TAxis_Inline,X=TAxis_Foo");
    file().Save();
    try {
        file().OpenFile(path);
        FAIL() << "opened";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Unknown Axis Class \"TAxis_Foo\"");
    }
    EXPECT_FALSE(file().IsOpen());
    file().NewFile(":memory:");
}

// Rows are refused for an unknown kind, a comma or quote in the name, a zero or non-numeric count,
// a duplicate name or an empty name. 20 pins plus 6 dimples exceeds the limit. 30 pins plus 5
// dimples is accepted as 20 plus 5, which leaves the last design at 25 chambers.
TEST_F(CompositeTest, DesignRowsAndChamberLimits)
{
    struct TCase
    {
        std::vector<std::string> rows;
        std::string code;
    } cases[] = {
        {{"A=TAxis_Inline:6", "B=TAxis_Dimple:2"}, ""},
        {{"A=TAxis_Foo:6"}, "Error_InvalidAxisRow"},
        {{"A,B=TAxis_Inline:6"}, "Error_InvalidAxisRow"},
        {{"A\"=TAxis_Inline:6"}, "Error_InvalidAxisRow"},
        {{"A=TAxis_Inline:0"}, "Error_InvalidAxisRow"},
        {{"A=TAxis_Inline:x"}, "Error_InvalidAxisRow"},
        {{"A=TAxis_Inline:6", "A=TAxis_Dimple:2"}, "Error_InvalidAxisRow"},
        {{"=TAxis_Inline:6"}, "Error_InvalidAxisRow"},
        {{"A=TAxis_Inline:20", "B=TAxis_Dimple:6"}, "Error_TooManyChambers"},
        {{"A=TAxis_Inline:30", "B=TAxis_Dimple:5"}, ""}, // 20 + 5
    };

    for (const auto& c : cases)
        EXPECT_EQ(CodeOf([&] { Design(c.rows); }), c.code) << c.rows[0];
    EXPECT_EQ(custom().TotalChambers, 25);
    // Raising the dimples to 6, by name or through the axis text, throws and leaves the counts as
    // they were.
    EXPECT_EQ(CodeOf([&] { custom().ApplySetting("B.ChamberCount", "6"); }),
              "Error_TooManyChambers");
    EXPECT_EQ(custom().TotalChambers, 25);
    EXPECT_EQ(CodeOf([&] { custom().ApplySetting("axis_B", "ChamberCount=7"); }),
              "Error_TooManyChambers");
    EXPECT_EQ(custom().Axes[1]->ChamberCount, 5);

    // After a release the hardware is fixed on every path; the rest stays editable.
    Design({"P=TAxis_Inline:4", "D=TAxis_Dimple:2"});
    auto& t = custom();
    t.ApplySetting("D.CutSymbols", "12");
    t.EnsureValidMasterKey();
    // With a current release set, any setting that changes hardware is refused, as is drawing a
    // new master key. Rule settings and the chamber order stay editable. The release is reset to 0
    // at the end.
    file().SetCurrentRelease(1);
    for (const char* name :
         {"P.ChamberCount", "P.CutSymbols", "P.MinPinSize", "D.CutSymbols", "D.NoCutSymbol"})
        EXPECT_EQ(CodeOf([&] { t.ApplySetting(name, "3"); }), "Error_SettingsFrozen") << name;
    EXPECT_EQ(CodeOf([&] { t.ApplySetting("axis_P", "ChamberCount=5"); }), "Error_SettingsFrozen");
    EXPECT_EQ(t.Axes[0]->ChamberCount, 4);
    EXPECT_EQ(CodeOf([&] { t.RandomizeMasterKey(); }), "Error_SettingsFrozen");
    EXPECT_EQ(CodeOf([&] { t.ApplySetting("P.MaxAlikeCuts", "2"); }), "");
    EXPECT_EQ(CodeOf([&] { t.ApplySetting("ChamberOrder", "ABCDEF"); }), "");
    file().SetCurrentRelease(0);
}

namespace {

// Records the depth of the flag stack each time a node's children are about to be coded.
class TRecordingCustom : public TSystemType_Custom
{
public:
    using TSystemType_Custom::TSystemType_Custom;

    // Entries are stored by key number, with "" for a node without a key. The parent flags are
    // taken before the base class runs, and the node's own flags after it.
    void InitialChamberFlags(std::vector<uint8_t>& flags, const RCuts& node) override
    {
        Depths[node.key ? node.key->key_number : ""] = FlagStack.size();
        if (!FlagStack.empty())
            Parents[node.key->key_number] = FlagStack.back();
        TSystemType_Custom::InitialChamberFlags(flags, node);
        Flags[node.key ? node.key->key_number : ""] = flags;
    }

    std::map<std::string, size_t> Depths;
    std::map<std::string, std::vector<uint8_t>> Parents, Flags;
};

} // namespace

// One top key, 2 grand masters, 3 masters each and 6 change keys each. Every change key has its
// own lock, opened by its whole chain of four keys. The keys are added between BeginBulk and
// EndBulk.
TEST_F(CompositeTest, GeneratedSystemKeepsTheAxisRulesAndHasNoPhantoms)
{
    PinsAndDimples(6, 2);
    custom().ApplySetting("Pins.MaxAlikeCuts", "6");
    custom().SaveSettings();
    file().SetSystemType(std::make_unique<TRecordingCustom>(file()));
    auto& t = dynamic_cast<TRecordingCustom&>(custom());
    ASSERT_TRUE(t.MasterKeyValid());
    // Three levels below the top: grand masters, masters, change keys.
    file().BeginBulk();
    PKey top = AddKey("T");
    for (int g = 0; g < 2; ++g) {
        PKey gm = AddKey("G" + std::to_string(g));
        for (int m = 0; m < 3; ++m) {
            PKey mk = AddKey("M" + std::to_string(g) + std::to_string(m));
            for (int c = 0; c < 6; ++c) {
                std::string n = std::to_string(g) + std::to_string(m) + std::to_string(c);
                PKey ck = AddKey("C" + n);
                PLock l = AddLock("L" + n);
                for (PKey k : {top, gm, mk, ck})
                    file().AddKeyLock(k->key_id, l->lock_id);
            }
        }
    }
    file().EndBulk(true);
    t.Generate();

    std::set<std::string> seen;
    for (PKey k : file().KeysById()) {
        // Every generated key must be unique and valid; the master rules apply only to the top
        // key, which must receive the master key.
        EXPECT_TRUE(seen.insert(k->key_cuts).second) << k->key_cuts;
        EXPECT_TRUE(t.ValidateCuts(t.StringToCuts(k->key_cuts), k == top)) << k->key_cuts;
    }
    EXPECT_EQ(top->key_cuts, t.MasterKey);
    for (PLock l : file().LocksById()) {
        TShearLines sl;
        // The stored pinning must equal the one computed freshly from the lock's keys.
        t.ComputeShearLines(sl, l, {}, nullptr, true);
        EXPECT_EQ(l->lock_pinning, t.ShearLinesToPinning(sl));
        EXPECT_TRUE(t.CheckMinPinSize(sl, l)) << l->lock_pinning;
    }
    EXPECT_EQ(t.FindKeysWithPhantoms(), 0);
    EXPECT_EQ(t.FindKeysWithPhantomsLiteral(), 0);

    // The index agrees with the literal check on every pair, phantoms made on purpose included.
    file().FindKeyByNumber("C000")->key_cuts = t.MasterKey;
    PKey loose = AddKey("X", file().FindKeyByNumber("C121")->key_cuts, -1);
    (void)loose;
    auto cache = t.CreateOpeningsCache();
    for (PKey k : file().KeysById())
        for (PLock l : file().LocksById())
            ASSERT_EQ(cache->Opens(k, l), t.KeyOpensLock(k, l)) << k->key_number << l->lock_number;
    int indexed = t.FindKeysWithPhantoms();
    std::vector<int64_t> ids = t.KeysWithPhantomIds;
    EXPECT_EQ(t.FindKeysWithPhantomsLiteral(), indexed);
    EXPECT_EQ(t.KeysWithPhantomIds, ids);
    EXPECT_GT(indexed, 0);

    // The flag stack: empty for the top's children, then the flags the level above was coded
    // with.
    EXPECT_EQ(t.Depths["T"], 0u);
    EXPECT_EQ(t.Depths["G0"], 1u);
    EXPECT_EQ(t.Depths["M00"], 2u);
    EXPECT_EQ(t.Parents["G1"].size(), 8u);
    EXPECT_TRUE(t.FlagStack.empty());
    // A dimple chamber that progressed for the grand masters is fixed below them.
    for (int c = 6; c < 8; ++c) {
        if (t.Parents["M00"][c] != 0) {
            EXPECT_EQ(t.Flags["M00"][c], 2);
        }
    }
}

TEST_F(CompositeTest, SkippedChambersAreNeverAllocatedAndCancelChangesNothing)
{
    auto& t = PinsAndDimples(5, 3);
    // Skipped chambers start at flag 3, and allocation only ever turns unskipped chambers from 0
    // to 1.
    t.ApplySetting("SkipChambers", "nnnnnyyy");
    RCuts node;
    node.cuts = t.TopMasterCuts;
    std::vector<uint8_t> flags;
    t.InitialChamberFlags(flags, node);
    EXPECT_EQ(flags, (std::vector<uint8_t>{0, 0, 0, 0, 0, 3, 3, 3}));
    while (t.AllocateChamber(flags))
        ;
    EXPECT_EQ(flags, (std::vector<uint8_t>{1, 1, 1, 1, 1, 3, 3, 3}));
    // A text shorter than the chamber count leaves no chamber skipped.
    t.ApplySetting("SkipChambers", "nny");
    EXPECT_EQ(t.SkipChambersText(), "nnnnnnnn");

    BuildSimpleSystem(2, 6);
    t.Generate();
    // Saving clears the modified state, so the check below shows that an aborted Generate wrote
    // nothing.
    file().SaveAS(":memory:");
    std::vector<std::string> before;
    for (PKey k : file().KeysById())
        before.push_back(k->key_cuts);
    for (PLock l : file().LocksById())
        before.push_back(l->lock_pinning + std::to_string(l->lock_version));
    TSilentProgress progress;
    SetGlobalProgress(&progress);
    // The first progress report presses abort. Generate must throw TAbortException and leave cuts,
    // pinnings, lock versions and the flag stack unchanged. The global progress and the callback
    // are then cleared.
    t.OnProgress = [&](TSystemType*, int) { progress.PressAbort(); };
    EXPECT_THROW(t.Generate(), TAbortException);
    t.OnProgress = nullptr;
    SetGlobalProgress(nullptr);
    std::vector<std::string> after;
    for (PKey k : file().KeysById())
        after.push_back(k->key_cuts);
    for (PLock l : file().LocksById())
        after.push_back(l->lock_pinning + std::to_string(l->lock_version));
    EXPECT_EQ(before, after);
    EXPECT_FALSE(file().Modified());
    EXPECT_TRUE(t.FlagStack.empty());
}

// The generator's check of a candidate through the opening index decides as the pair-by-pair
// check does: both code every key and pin every lock alike.
TEST_F(CompositeTest, IndexedGenerationCodesAsThePairwiseOne)
{
    struct TCase
    {
        int pins, dimples, masters, changeKeys;
        const char* pinSettings;
    };

    const std::vector<TCase> cases{
        {6, 2, 4, 16, ""},
        {5, 3, 3, 8, "MinPinSize=3"},
        {5, 2, 3, 10, "MaxAlikeCuts=2"},
    };
    // Each case starts from a new in-memory project. The clock is seeded so each case draws the
    // same master key on every run.
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.pins) + "+" + std::to_string(c.dimples));
        file().Close();
        file().NewFile(":memory:");
        // The drawn master key decides whether a tight system codes at all.
        GlobalClock().Seed(7);
        auto& t = PinsAndDimples(c.pins, c.dimples);
        if (*c.pinSettings) {
            std::string text = c.pinSettings;
            t.ApplySetting("Pins." + text.substr(0, text.find('=')),
                           text.substr(text.find('=') + 1));
        }
        BuildSimpleSystem(c.masters, c.changeKeys);
        // A lock shared across two families: its pins combine both masters' progressions.
        PLock hall = AddLock("Hall");
        for (const char* key : {"T", "M0", "M1", "C0-0", "C1-0"})
            file().AddKeyLock(file().FindKeyByNumber(key)->key_id, hall->lock_id);

        // Generates with the pairwise check or the index check and collects every key's cuts and
        // every lock's pinning; the flag is set back to false each time.
        auto run = [&](bool pairwise) {
            t.PairwiseCheck = pairwise;
            EXPECT_NO_THROW(t.Generate());
            t.PairwiseCheck = false;
            std::vector<std::string> out;
            for (PKey k : file().KeysById())
                out.push_back(k->key_number + " " + k->key_cuts);
            for (PLock l : file().LocksById())
                out.push_back(l->lock_number + " " + l->lock_pinning);
            return out;
        };
        std::vector<std::string> pairwise = run(true);
        EXPECT_EQ(run(false), pairwise);
        EXPECT_EQ(t.FindKeysWithPhantomsLiteral(), 0);
    }
}
