/*
 * Checks the custom system type built from a list of axes (in-line pins, side pins and profiles),
 * axis by axis and then together. Design creates a project from "NAME=KIND:COUNT" texts, and
 * custom and axis reach its type and axes by casting. PinningOf adds a lock linked to keys with
 * the given cuts and returns the lock's new pinning; Opens then recomputes the shear lines of a
 * lock found by its number. The tests cover side pin masks and how candidates are stepped through,
 * how profiles are linked and which keyway a lock takes, the profiles AddProfile refuses, axis
 * sizes that survive saving and reopening, generated systems that open only their linked locks,
 * and the layout of the profile structure.
 */
#include "EngineFixture.h"
#include "TestSupport.h"
#include "core/engine/composite/uAxis_Inline.h"
#include "core/engine/composite/uAxis_Profile.h"
#include "core/engine/composite/uAxis_SidePin.h"
#include "core/engine/composite/uSystemType_Custom.h"

#include <map>
#include <set>
#include <stdexcept>

namespace {

// Adds project-building helpers to the EngineTest fixture; each test starts from the fixture's
// file.
class SidePinProfileTest : public EngineTest
{
protected:
    // A new custom project with one axis per "NAME=KIND:COUNT".
    TSystemType_Custom& Design(const std::vector<std::string>& axisTexts)
    {
        // For "Side=TAxis_SidePin:4", '=' is at 4 and ':' at 18, which gives the kind substr(5,
        // 13) = "TAxis_SidePin", the name "Side" and the count "4", followed by the whole text.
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
        // The reference dynamic_cast throws std::bad_cast if the project's type is not a custom
        // one.
        return dynamic_cast<TSystemType_Custom&>(*file().GetSystemType());
    }

    template <class T>
    static T& axis(size_t index)
    {
        return dynamic_cast<T&>(*custom().Axes[index]);
    }

    // Pinning of a lock opened by keys with these cuts texts.
    std::string PinningOf(const std::vector<std::string>& cuts)
    {
        // Locks are named L plus the current lock count, so the first call makes L0 and the third
        // makes L2; the tests below refer to locks by these names.
        PLock lock = AddLock("L" + std::to_string(file().LockCount()));
        for (const auto& c : cuts)
            Link(AddKey("K" + std::to_string(file().KeyCount()), c, -1), lock);
        custom().UpdateLockPinning(lock, true);
        return lock->lock_pinning;
    }

    bool Opens(const std::string& cuts, const std::string& pinningOfKeys)
    {
        // The second argument is looked up as a lock number such as "L0".
        PLock lock = file().FindLockByNumber(pinningOfKeys);
        TShearLines sl;
        custom().ComputeShearLines(sl, lock, {}, nullptr, true);
        return custom().Opens(custom().StringToCuts(cuts), sl);
    }
};

std::map<std::string, std::vector<std::pair<std::string, int>>>
NamedCounts(const THardwareCounter& counter, std::map<std::string, std::string>* captions = nullptr)
{
    // Maps each extra pin type's identifier to its (name, count) pairs in the counter's order and,
    // if asked, collects each type's caption.
    std::map<std::string, std::vector<std::pair<std::string, int>>> named;
    for (const auto& type : counter.ExtraPinTypes) {
        if (captions)
            (*captions)[type.Identifier] = type.Caption;
        for (const auto& s : type.Counts)
            named[type.Identifier].push_back({s.Name, s.Count});
    }
    return named;
}

} // namespace

TEST_F(SidePinProfileTest, SidePinCountTextAndChildMasks)
{
    Design({"Side=TAxis_SidePin:4"});
    auto& side = axis<TAxis_SidePin>(0);
    // A side pin axis takes a single chamber whatever its pin count.
    EXPECT_EQ(side.ChamberCount, 1);

    struct TPins
    {
        int set, pins, mask;
    } counts[] = {{0, 1, 1}, {12, 8, 255}, {4, 4, 15}};

    // The pin count is clamped: 0 becomes 1 and 12 becomes 8, and the mask is 2^pins - 1, giving
    // 1, 255 and 15.
    for (const auto& c : counts) {
        side.SetNumberPins(c.set);
        EXPECT_EQ(side.NumberPins, c.pins) << c.set;
        EXPECT_EQ(side.AllPinsMask, c.mask) << c.set;
    }

    std::string text;
    // Pin 0 is the first character: 5 is binary 101, so with four pins it reads "1010"; likewise
    // "0110" reads back as 6, and a text of the wrong length is refused.
    side.CutsToText(text, {5});
    EXPECT_EQ(text, "1010");
    TCuts cuts;
    EXPECT_TRUE(side.TextToCuts("0110", cuts));
    EXPECT_EQ(cuts, TCuts{6});
    EXPECT_FALSE(side.TextToCuts("011", cuts));

    struct TChildren
    {
        uint8_t parent;
        std::vector<uint8_t> masks;
    } children[] = {{15, {3, 5, 6, 9, 10, 12}}, {5, {1, 4}}, {1, {}}, {0, {}}};

    // The children are the masks with one set bit fewer, in ascending order: the two-bit subsets
    // of 1111 and the one-bit subsets of 0101; a single pin has no children.
    for (const auto& c : children)
        EXPECT_EQ(side.BuildChildMasks(c.parent), c.masks) << int(c.parent);

    // From the parent's mask: each candidate in turn, then the first again with a carry.
    side.CandidateMasks = side.BuildChildMasks(15);
    const TCuts base{15};
    RCuts node;
    node.cuts = base;
    std::vector<std::pair<int, bool>> steps;
    // After 12, the last candidate, NextCut wraps to 3 and reports a carry.
    for (int i = 0; i < 7; ++i) {
        bool carry = side.NextCut(base, 0, node);
        steps.push_back({node.cuts[0], carry});
    }
    EXPECT_EQ(
        steps,
        (std::vector<std::pair<int, bool>>{
            {3, false}, {5, false}, {6, false}, {9, false}, {10, false}, {12, false}, {3, true}}));
    // Below a one-pin key there is nothing to give: no pins, and always a carry.
    side.CandidateMasks = side.BuildChildMasks(1);
    node.cuts = {1};
    // With no candidates the cut drops to 0 and a carry is reported at once.
    EXPECT_TRUE(side.NextCut({1}, 0, node));
    EXPECT_EQ(node.cuts[0], 0);
}

TEST_F(SidePinProfileTest, SidePinLocksTakeThePinsAllTheirKeysCarry)
{
    auto& t = Design({"Pins=TAxis_Inline:3", "Side=TAxis_SidePin:4"});
    t.ApplySetting("Pins.CutSymbols", "123456");
    ASSERT_TRUE(t.SetMasterKey("135.1111"));
    // The in-line symbols start at 1, so 135 gives 0/2/4; the side part is the AND of the keys'
    // masks, 15 & 5 = 5.
    EXPECT_EQ(PinningOf({"135.1111", "135.1010"}), "0/2/4/5");
    // 1110 is mask 7, which holds both of the lock's bits 0 and 2; 0110 is mask 6, which lacks bit
    // 0.
    EXPECT_TRUE(Opens("135.1110", "L0"));
    EXPECT_FALSE(Opens("135.0110", "L0"));
    // A lock without keys can be opened by no key.
    EXPECT_EQ(PinningOf({}),
              "//"
              "/4294967295");

    PLock lock = file().FindLockByNumber("L0");
    EXPECT_EQ(t.PinningChartText(lock), "[A]\r\n  1  3  5  .\r\n[B]\r\n  1  .  1  .");
    THardwareCounter counter;
    t.AddLockToTotals(lock, 2, counter);
    std::map<std::string, std::string> captions;
    auto named = NamedCounts(counter, &captions);
    EXPECT_EQ(captions["B_SidePin"], "[B] Pins");
    // Two cylinders, each with the two size-1 side pins of mask 5, give 4.
    EXPECT_EQ(named["B_SidePin"], (std::vector<std::pair<std::string, int>>{{"Size 1", 4}}));

    // The top master key's mask may not come back in a progressing chamber.
    RCuts node;
    node.cuts = t.TopMasterCuts;
    std::vector<uint8_t> flags;
    t.InitialChamberFlags(flags, node);
    // Six candidates, the two-bit subsets of 1111, so the top master's mask 15 is not among them.
    EXPECT_EQ(axis<TAxis_SidePin>(1).CandidateMasks.size(), 6u);
}

TEST_F(SidePinProfileTest, ProfilesLinkAndLocksGetTheHighestCoveringCylinderProfile)
{
    auto& t = Design({"Pins=TAxis_Inline:2", "Prof=TAxis_Profile:1"});
    auto& prof = axis<TAxis_Profile>(1);
    prof.ClearProfiles();
    for (auto [name, mask, level] : {std::tuple{"D", 1, 3},
                                     std::tuple{"E", 2, 3},
                                     std::tuple{"B", 3, 2},
                                     std::tuple{"C", 4, 2},
                                     std::tuple{"A", 7, 1}})
        prof.AddProfile(name, true, true, true, static_cast<uint64_t>(mask), level);
    prof.LinkProfiles();
    // Each profile's children are the profiles on the next level whose masks lie within its own: B
    // (3) holds D (1) and E (2), C (4) holds none of them, and A (7) holds B and C.
    EXPECT_EQ(prof.Profiles[2].Children, (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(prof.Profiles[3].Children.empty());
    EXPECT_EQ(prof.Profiles[4].Children, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(prof.Profiles[0].ParentCount, 1);
    t.ApplySetting("Pins.CutSymbols", "123456");
    ASSERT_TRUE(t.SetMasterKey("13.A"));

    struct TCase
    {
        std::vector<std::string> keys;
        std::string keyway;
    } cases[] = {{{"13.A", "13.E"}, "E"},
                 {{"13.E", "13.A"}, "E"},
                 {{"13.A", "13.B"}, "B"},
                 {{"13.B", "13.A"}, "B"},
                 {{"13.A"}, "A"}};

    // The keyway's mask equals the AND of the keys' masks whichever order they are given in: 7 & 2
    // = 2 is E, 7 & 3 = 3 is B, and 7 alone is A.
    for (const auto& c : cases) {
        std::string pinning = PinningOf(c.keys);
        EXPECT_EQ(pinning.substr(pinning.rfind('/') + 1), c.keyway) << c.keys.back();
    }
    // A lock keyed to B opens for B and A, not for C or for E.
    const std::string lockB = "L2";
    // L2 comes from the third case, keys A and B; a key opens it only if its mask contains 3, so A
    // (7) opens it while C (4) and E (2) do not.
    EXPECT_TRUE(Opens("13.B", lockB));
    EXPECT_TRUE(Opens("13.A", lockB));
    EXPECT_FALSE(Opens("13.C", lockB));
    EXPECT_FALSE(Opens("13.E", lockB));
    // Names are exact: another case or an unknown name is no cut.
    EXPECT_TRUE(t.StringToCuts("13.a").empty());
    EXPECT_TRUE(t.StringToCuts("13.Z").empty());

    THardwareCounter counter;
    // K0 is the first key made, with cuts "13.A", and L0 has the keyway E.
    t.AddKeyToTotals(file().FindKeyByNumber("K0"), 2, counter);
    t.AddLockToTotals(file().FindLockByNumber("L0"), 3, counter);
    std::map<std::string, std::string> captions;
    auto named = NamedCounts(counter, &captions);
    EXPECT_EQ(named["B_Profile"], (std::vector<std::pair<std::string, int>>{{"A", 2}}));
    EXPECT_EQ(named["B_Keyway"], (std::vector<std::pair<std::string, int>>{{"E", 3}}));
    EXPECT_EQ(captions["B_Keyway"], "[B] Lock");
}

TEST_F(SidePinProfileTest, AddProfileRefusesWhatCutsAndPinningsCannotCarry)
{
    Design({"Prof=TAxis_Profile:2"});
    auto& prof = axis<TAxis_Profile>(0);
    // The mask must fit in 32 bits, and a name may not contain '.' or '/', the separators of cut
    // text and pinnings.
    EXPECT_THROW(prof.AddProfile("X", true, true, true, uint64_t{1} << 32, 2), std::exception);
    EXPECT_THROW(prof.AddProfile("A.1", true, true, true, 1, 2), std::exception);
    EXPECT_THROW(prof.AddProfile("A/1", true, true, true, 1, 2), std::exception);
    EXPECT_NO_THROW(prof.AddProfile("X", true, true, true, 4294967295u, 2));
}

TEST_F(SidePinProfileTest, DesignedAxesKeepTheirSizesAndLetters)
{
    auto& t = Design({"Pins=TAxis_Inline:6", "Top=TAxis_SidePin:3", "Keys=TAxis_Profile:3"});
    // Six in-line chambers plus one side pin chamber plus one profile chamber make 8.
    EXPECT_EQ(t.TotalChambers, 8);
    EXPECT_EQ(axis<TAxis_SidePin>(1).NumberPins, 3);
    auto& prof = axis<TAxis_Profile>(2);
    std::vector<std::string> names;
    for (const auto& p : prof.Profiles)
        names.push_back(p.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"C", "B", "A", "TMK"}));
    // The top profile's mask 7 covers all three keyways, and each of them is its child.
    EXPECT_EQ(prof.Profiles[3].Mask, 7u);
    EXPECT_EQ(prof.Profiles[3].Children.size(), 3u);
    // Below the master profile every keyway in turn, then the first again with a carry.
    RCuts node;
    node.cuts = t.StringToCuts("123456.111.TMK");
    const TCuts base = node.cuts;
    std::vector<std::string> steps;
    for (int i = 0; i < 4; ++i) {
        // Chamber 7 is the profile chamber, after in-line chambers 0 to 5 and side pin chamber 6.
        const bool carry = prof.NextCut(base, 7, node);
        steps.push_back(prof.Profiles[node.cuts[7]].Name + (carry ? "+" : ""));
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"C", "B", "A", "C+"}));
    EXPECT_TRUE(t.MasterKeyValid());
    // The master key carries all three side pins and the top profile.
    EXPECT_EQ(t.MasterKey.substr(t.MasterKey.size() - 8), ".111.TMK");

    // Saved and opened again: the same axes, sizes and profiles.
    const std::string path = FreshDir("designed") + "/p.tmb";
    const std::string master = t.MasterKey;
    file().SaveAS(path);
    file().Close();
    file().OpenFile(path);
    EXPECT_EQ(custom().MasterKey, master);
    EXPECT_EQ(axis<TAxis_SidePin>(1).NumberPins, 3);
    EXPECT_EQ(axis<TAxis_Profile>(2).Profiles.size(), 4u);
    EXPECT_EQ(custom().GetSetting("Top.NumberPins"), "3");
    EXPECT_EQ(custom().GetSetting("Keys.Keyways"), "3");

    std::map<std::string, std::string> captions;
    NamedCounts(custom().Counter, &captions);
    // Captions are prefixed with the axis letter taken from the axis position, A to C.
    EXPECT_EQ(captions["A_Bottom"], "[A] Bottom Pins");
    EXPECT_EQ(captions["B_SidePin"], "[B] Pins");
    EXPECT_EQ(captions["C_Keyway"], "[C] Lock");

    // Sizes beyond what a kind takes make the row invalid.
    struct TRow
    {
        std::string kind, count;
        bool valid;
    } rows[] = {{"TAxis_SidePin", "8", true},
                {"TAxis_SidePin", "9", false},
                {"TAxis_Profile", "20", true},
                {"TAxis_Profile", "21", false},
                {"TAxis_Inline", "30", true},
                {"TAxis_Profile", "0", false}};

    // Within the cases listed here, a side pin axis takes at most 8 pins and a profile axis
    // between 1 and 20 keyways, while 30 in-line chambers are valid.
    for (const auto& r : rows)
        EXPECT_EQ(AxisRowValid({{r.kind, "X", r.count, {}}}, 0), r.valid) << r.kind << r.count;
}

TEST_F(SidePinProfileTest, GeneratedSideAndProfileSystemsOpenWhatTheyShouldOnly)
{
    struct TCase
    {
        std::vector<std::string> axes;
    } cases[] = {{{"Pins=TAxis_Inline:5", "Side=TAxis_SidePin:6"}},
                 {{"Pins=TAxis_Inline:5", "Keys=TAxis_Profile:6"}},
                 {{"Pins=TAxis_Inline:4", "Side=TAxis_SidePin:4", "Keys=TAxis_Profile:4"}}};

    for (const auto& c : cases) {
        // A fresh in-memory file for each case, so Design starts from an empty project.
        file().NewFile(":memory:");
        auto& t = Design(c.axes);
        t.ApplySetting("Pins.CutSymbols", "0123456789");
        t.ApplySetting("Pins.MaxAlikeCuts", "5");
        t.EnsureValidMasterKey();
        BuildSimpleSystem(3, 6);
        t.Generate();
        std::set<std::string> seen;
        for (PKey k : file().KeysById()) {
            ASSERT_FALSE(k->key_cuts.empty()) << k->key_number;
            EXPECT_TRUE(seen.insert(k->key_cuts).second) << k->key_cuts;
            EXPECT_TRUE(t.ValidateCuts(t.StringToCuts(k->key_cuts), false)) << k->key_cuts;
        }
        for (PLock l : file().LocksById()) {
            // Each key must open exactly the locks it is linked to, which is also why no phantoms
            // may be found.
            for (PKey k : file().KeysById())
                EXPECT_EQ(t.KeyOpensLock(k, l), file().IsKeyLock(k->key_id, l->lock_id))
                    << k->key_number << " " << l->lock_number << " " << l->lock_pinning;
        }
        EXPECT_EQ(t.FindKeysWithPhantoms(), 0);
    }
}

TEST(ProfileStructure, RowsPerLevelAndLinesToChildren)
{
    TTumbralFile& f = Global().ProjectFile();
    f.NewFile(":memory:");
    CreateCustomProject(f, {{"TAxis_Profile", "Keys", "3", {}}});
    auto& prof = dynamic_cast<TAxis_Profile&>(
        *dynamic_cast<TSystemType_Custom&>(*f.GetSystemType()).Axes[0]);
    TRecordingCanvas canvas; // 8 pixels a character, 16 high
    RProfileStructureSize size = LayoutProfileStructure(prof.Profiles, canvas);
    // Column: widest name (TMK, 24) + "0000" (32); three keyways in the widest row.
    EXPECT_EQ(size.Width, 56 * 3);
    // Two rows 32 apart, less the last row's 16.
    EXPECT_EQ(size.Height, 2 * 32 - 16);
    EXPECT_EQ(size.MinHeight, size.Height + 20);
    // Row 1 in reverse list order: A, B, C.
    EXPECT_EQ(prof.Profiles[2].X, 28);
    EXPECT_EQ(prof.Profiles[1].X, 56 + 28);
    EXPECT_EQ(prof.Profiles[0].X, 112 + 28);
    EXPECT_EQ(prof.Profiles[0].Y, 32);
    // TMK is alone on row 0, centred at 168 / 2 = 84.
    EXPECT_EQ(prof.Profiles[3].X, 84);
    EXPECT_EQ(prof.Profiles[3].Y, 0);

    PaintProfileStructure(prof.Profiles, canvas, kClBlack);
    std::vector<std::string> texts;
    int lines = 0;
    for (const auto& op : canvas.ops) {
        if (op.kind == "text")
            texts.push_back(op.text);
        if (op.kind == "line") {
            ++lines;
            // Every line starts under the TMK text, 16 pixels down at its centre, and one line
            // goes to each of its three children.
            EXPECT_EQ(op.points[0].x, 84);
            EXPECT_EQ(op.points[0].y, 16);
        }
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"C", "B", "A", "TMK"}));
    EXPECT_EQ(lines, 3);
    f.Close();
}
