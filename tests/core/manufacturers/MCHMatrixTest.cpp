/*
 * Tests the MCH Matrix and Condor system types through the engine fixture: the snake table,
 * reading and writing key texts, cut rules, settings, usable snakes, lock pinnings, hardware
 * totals, part numbers and key-machine export headers. Each test first selects a type with Use,
 * which downcasts the file's current type. Tests that need preset values then apply the first
 * preset of that type. Pinning tests set a master key before adding keys and locks, and they link
 * the keys to a lock before UpdateLockPinning is called.
 */
#include "EngineFixture.h"
#include "core/common/TumbralTranslate.h"
#include "core/engine/uPresets.h"
#include "core/manufacturers/uSystemType_MCH_Condor.h"

#include <set>

namespace {

class MCHTest : public EngineTest
{
protected:
    // Selects the type in the project file and returns the file's current system type, cast to the
    // requested class.
    template <class T>
    T& Use(const std::string& identifier)
    {
        file().SelectSystemType(identifier);
        auto* t = dynamic_cast<T*>(file().GetSystemType());
        EXPECT_NE(t, nullptr);
        return *t;
    }

    // Returns the id of the first listed preset, or 0 when none exists so that the test can go on
    // after recording the failure.
    static int64_t PresetId(const std::string& identifier)
    {
        auto presets = Global().ListPresets(identifier);
        EXPECT_FALSE(presets.empty());
        return presets.empty() ? 0 : presets.front().Id;
    }

    // Adds a hardware row with the given part number and an empty description.
    PHardware Hardware(const std::string& partNumber) { return file().AddHardware(partNumber, ""); }
};

// Keeps the order of the snakes, so that comparisons also check the order BuildUsableSnakes
// produced.
std::vector<std::string> Codes(const std::vector<PSnake>& snakes)
{
    std::vector<std::string> codes;
    for (PSnake s : snakes)
        codes.push_back(s->code);
    return codes;
}

} // namespace

TEST_F(MCHTest, SnakeTableHasEverySequenceOnce)
{
    auto& t = Use<TSystemType_MCH_Matrix>("MCH_Matrix");
    // 243 is 3 to the power 5: five snake positions with three depths each, so a table with no
    // repeated sequence covers every one of them.
    ASSERT_EQ(t.Snakes.size(), 243u);
    std::set<std::array<uint8_t, 5>> sequences;
    for (const auto& s : t.Snakes)
        sequences.insert(s.sequence);
    EXPECT_EQ(sequences.size(), 243u);
    // Table order is kept; the indexes find by code and by sequence.
    EXPECT_EQ(t.Snakes.front().code, "1A");
    // Only the two leading characters of a full key text are used to find the snake.
    EXPECT_EQ(t.FindSnakeByCode("WX33223")->code, "WX");
    uint8_t seq[5] = {2, 2, 2, 2, 2};
    EXPECT_EQ(t.FindSnakeBySequence(seq)->code, "WZ");
    // A code missing from the table gives a null pointer and not an error.
    EXPECT_EQ(t.FindSnakeByCode("1Z"), nullptr);
}

TEST_F(MCHTest, MatrixCutTextsAndRules)
{
    auto& t = Use<TSystemType_MCH_Matrix>("MCH_Matrix");
    t.ApplyPreset(PresetId("MCH_Matrix"));
    EXPECT_EQ(t.NumberPins, 5);
    EXPECT_EQ(t.CutSymbols, "1234567");
    EXPECT_EQ(t.DeepestFirstCut, 6);
    // The five dimple cuts come first, as symbol indexes ("24613" gives 1,3,5,0,2). The snake 1A,
    // whose depths are 22113, follows as zero-based depths 1,1,0,0,2.
    EXPECT_EQ(t.StringToCuts("1A24613"), (TCuts{1, 3, 5, 0, 2, 1, 1, 0, 0, 2}));
    EXPECT_EQ(t.CutsToString(t.StringToCuts("1A24613")), "1A24613");
    // The display text shows the dimple symbols, then the snake's depths in place of its code.
    EXPECT_EQ(t.KeyCutsDisplayText("1A24613"), "24613,22113");
    EXPECT_FALSE(t.SetMasterKey("1A24613")); // 6 to 1 is too steep for the Matrix
    ASSERT_TRUE(t.SetMasterKey("1A24635"));
    // Unreadable texts are empty arrays; short arrays are never read past their end.
    for (const char* text : {"", "1Z24613", "1A", "1A2461x"})
        EXPECT_TRUE(t.StringToCuts(text).empty()) << text;
    // Arrays shorter than ten cuts are written as "XA" instead of being read.
    EXPECT_EQ(t.CutsToString({}), "XA");
    EXPECT_EQ(t.CutsToString({1, 2, 3}), "XA");
    // The dimple zeros print as "11111". The snake depths 0,0,0,0,3 match no table entry, so the
    // code prints as "!!".
    EXPECT_EQ(t.CutsToString({0, 0, 0, 0, 0, 0, 0, 0, 0, 3}), "!!11111");
    EXPECT_FALSE(t.ValidateCuts({1, 2, 3}, true));
    EXPECT_FALSE(t.ValidateCuts({}, false));

    // The in-line rules on the dimple part, then no bottom pin of depth 1 when asked.
    EXPECT_TRUE(t.ValidateCuts(t.StringToCuts("2B24635"), false));
    EXPECT_FALSE(t.ValidateCuts(t.StringToCuts("2B24625"), false)); // out of step
    EXPECT_FALSE(t.ValidateCuts(t.StringToCuts("2B26635"), false)); // 2 to 6 is too steep
    EXPECT_TRUE(t.ValidateCuts(t.StringToCuts("2B24213"), false));
    EXPECT_TRUE(t.SetMasterKey("1A14635"));
    t.SetNoOneBottomPin(true);
    // "24213" has a dimple cut "1", which is refused once the bottom-pin option is on, and for the
    // same reason the master key "1A14635" is now refused.
    EXPECT_FALSE(t.ValidateCuts(t.StringToCuts("2B24213"), false));
    EXPECT_FALSE(t.SetMasterKey("1A14635"));
}

TEST_F(MCHTest, SettingsOfTheMatrix)
{
    auto& t = Use<TSystemType_MCH_Matrix>("MCH_Matrix");
    // Given values are kept in the range 0 to 40 on a multiple of ten. Both 15 and 25 land on 20,
    // while 35 goes up to 40.
    for (auto [given, kept] : std::vector<std::pair<int, int>>{
             {15, 20}, {25, 20}, {99, 40}, {35, 40}, {4, 0}, {-20, 0}, {10, 10}}) {
        t.SetSnakeLimit(given);
        EXPECT_EQ(t.SnakeLimit, kept) << given;
    }
    t.SetProgressionOrder(1);
    EXPECT_EQ(t.CylinderOrder, (TCuts{5, 4, 2, 1, 3, 0}));
    t.SetCylinderOrder("ABCDEF"); // the order follows the progression order alone
    EXPECT_EQ(t.CylinderOrder, (TCuts{5, 4, 2, 1, 3, 0}));
    t.ApplySetting("ProgressionOrder", "0");
    EXPECT_EQ(t.CylinderOrder, (TCuts{4, 3, 1, 0, 2, 5}));
    // A "yes" is stored and reported back as "T".
    t.ApplySetting("DontProgressSnake", "yes");
    t.ApplySetting("SnakeLimit", "30");
    EXPECT_EQ(t.GetSetting("DontProgressSnake"), "T");

    // What the hardware fixes is refused, and never survives a load.
    for (const char* name : {"NumberPins", "CutSymbols", "MaxAdjDiff", "CylinderOrder"}) {
        // Each setting that is fixed by the type must throw, and the error must carry the code
        // checked in the catch block.
        try {
            t.ApplySetting(name, "4");
            ADD_FAILURE() << name;
        } catch (const TTumbralException& e) {
            EXPECT_EQ(e.Code(), "Error_SettingFixedByType");
        }
    }
    t.SaveSettings();
    // Only the adjustable settings are saved, as CRLF-separated name=value pairs, with the unset
    // bottom-pin option written as "F".
    EXPECT_EQ(file().GetInfo("TSystemType_MCH_Matrix"),
              "SnakeLimit=30\r\nProgressionOrder=0\r\nDontProgressSnake=T\r\nNoOneBottomPin=F");
    // MaxAdjDiff is not among the saved values, so loading brings back the type's own 3 in place
    // of the 7 set here.
    t.SetMaxAdjDiff(7);
    t.SaveSettings();
    t.LoadSettings();
    EXPECT_EQ(t.MaxAdjDiff, 3);
    EXPECT_TRUE(t.DontProgressSnake);
    EXPECT_EQ(t.SnakeLimit, 30);
}

TEST_F(MCHTest, RandomMasterKeyHasFourMiddleDepths)
{
    auto& t = Use<TSystemType_MCH_Matrix>("MCH_Matrix");
    t.ApplyPreset(PresetId("MCH_Matrix"));
    for (int i = 0; i < 20; ++i) {
        TCuts cuts;
        ASSERT_TRUE(t.RandomMasterKey(cuts, true));
        // The snake part starts at index 5. Zero-based depth 1 is the middle depth, so four of the
        // five snake positions have the middle depth.
        EXPECT_EQ(std::count(cuts.begin() + 5, cuts.end(), 1), 4);
    }
}

TEST_F(MCHTest, UsableSnakesOfAFixtureMasterKey)
{
    // Worked out by hand from the table: the snakes three single steps from the master key's,
    // each differing from the kept ones before it in at least three positions.
    auto& t = Use<TSystemType_MCH_Matrix>("MCH_Matrix");
    // A limit of 5 alike adjacent cuts lets the five-position snakes through without a run limit
    // cutting any of them out.
    t.SetMaxAlikeAdjCuts(5);
    ASSERT_TRUE(t.SetMasterKey("1A24635"));
    t.BuildUsableSnakes();
    EXPECT_EQ(Codes(t.UsableSnakes),
              (std::vector<std::string>{"1A", "3H", "5K", "6M", "7K", "AA", "CD", "FE"}));
    ASSERT_TRUE(t.SetMasterKey("HE24635"));
    t.BuildUsableSnakes();
    EXPECT_EQ(t.UsableSnakes.size(), 25u);
    // The limit sorts by score with the in-place quicksort, which decides which ties survive.
    t.SetSnakeLimit(10);
    t.BuildUsableSnakes();
    EXPECT_EQ(
        Codes(t.UsableSnakes),
        (std::vector<std::string>{"HE", "5B", "5D", "4D", "4B", "4C", "5G", "8A", "8H", "7H"}));
}

TEST_F(MCHTest, MatrixShearLinesPinningAndTotals)
{
    auto& t = Use<TSystemType_MCH_Matrix>("MCH_Matrix");
    t.ApplyPreset(PresetId("MCH_Matrix"));
    ASSERT_TRUE(t.SetMasterKey("1A24635"));
    // Snake depths 1 and 3 in a position become "011" (kind 5): depth 2 passes there too.
    // 1A = 22113 and KD = 22333: positions 3 and 4 differ by two depths.
    PLock lock = AddLock("L1");
    Link(AddKey("K1", "1A24635"), lock);
    Link(AddKey("K2", "KD24635"), lock);
    PKey other = AddKey("K3", "HE24635"); // 22222
    t.UpdateLockPinning(lock, true);
    // The dimple master gives 1/3/5/2/4. On the snake part, positions 1 and 2 need depth index 1
    // and position 5 needs depth index 2, while positions 3 and 4 take "011".
    EXPECT_EQ(lock->lock_pinning, "1/3/5/2/4/1/1/011/011/2");
    EXPECT_TRUE(t.KeyOpensLock(AddKey("K4", "2E24635"), lock) == false);
    uint8_t seq[5] = {1, 1, 1, 1, 2};
    std::string middle = t.FindSnakeBySequence(seq)->code + "24635";
    EXPECT_TRUE(t.KeyOpensLock(AddKey("K5", middle), lock));
    // HE has snake depth 2 in the last position, but the lock needs depth 3 there.
    EXPECT_FALSE(t.KeyOpensLock(other, lock));

    APinningRows rows = t.GetPinningRows(lock);
    ASSERT_EQ(rows.size(), 1u);
    // The "011" positions appear as kind 5 in the pinning row.
    EXPECT_EQ(rows[0].Values, (std::vector<uint8_t>{1, 3, 5, 2, 4, 1, 1, 5, 5, 2}));
    EXPECT_EQ(t.PinningChartText(lock), "24635 22663");

    THardwareCounter totals;
    // Counts are multiplied by the quantity 2. The snake kinds 1,1,5,5,2 give 4 at index 1, 2 at
    // index 2 and 4 at index 5. The dimple indexes 1,3,5,2,4 give 2 at each of indexes 1 to 5.
    t.AddLockToTotals(lock, 2, totals);
    EXPECT_EQ(totals.Cylinders, 2);
    EXPECT_EQ(totals.SnakePins, (std::vector<int32_t>{0, 4, 2, 0, 0, 4}));
    EXPECT_EQ(totals.BottomPins, (std::vector<int32_t>{0, 2, 2, 2, 2, 2}));

    // Two rows: the dimple masters stay, the snake kinds on the bottom row.
    Link(AddKey("K6", "1A44635"), lock);
    t.UpdateLockPinning(lock, true);
    // K6 differs from the others only in its first dimple cut ("4" against "2"), so only the first
    // slot gets a second depth, written "12".
    EXPECT_EQ(lock->lock_pinning, "12/3/5/2/4/1/1/011/011/2");
    // The top chart row shows only the extra depth and uses dots for every other position.
    EXPECT_EQ(t.PinningChartText(lock), "2.... .....\r\n24635 22663");
}

TEST_F(MCHTest, HalfOf26OpensTheFifthChamber)
{
    auto& t = Use<TSystemType_MCH_Matrix>("MCH_Matrix");
    t.ApplyPreset(PresetId("MCH_Matrix"));
    ASSERT_TRUE(t.SetMasterKey("1A24635"));
    PLock lock = AddLock("L1");
    Link(AddKey("K1", "1A24635"), lock);
    PKey other = AddKey("K2", "1A24637");
    for (auto [part, half] : std::vector<std::pair<std::string, bool>>{
             {"26/Kn35B", true}, {"32/26N", true}, {"Kn26/35B", false}, {"26/35/40", false}}) {
        PHardware hw = Hardware(part);
        EXPECT_EQ(t.IsHalf26(hw->hardware_id), half) << part;
        lock->hardware_id = hw->hardware_id;
        t.UpdateLockPinning(lock, false);
        EXPECT_EQ(t.KeyOpensLock(other, lock), half) << part;
        // On a half-26 part, the fifth dimple slot is left empty. K2 differs from K1 only in that
        // last dimple cut, so it opens only then.
        EXPECT_EQ(lock->lock_pinning, half ? "1/3/5/2//1/1/0/0/2" : "1/3/5/2/4/1/1/0/0/2");
    }
}

TEST_F(MCHTest, MatrixHardwarePartNumbers)
{
    std::string part, description;
    // The captions go through Translate, so the descriptions carry the translated names such as
    // "Knob" and "Brass".
    auto caption = [](const std::string& code) { return Translate(code); };
    BuildMatrixHardware({0, "32"}, {1, "35"}, 1, caption, part, description);
    EXPECT_EQ(part, "32/Kn35B");
    EXPECT_EQ(description, "32/35 (Knob) Brass");
    BuildMatrixHardware({2, "40"}, {0, "30"}, 2, caption, part, description);
    EXPECT_EQ(part, "PKn40/30W");
    EXPECT_EQ(description, "(Button knob) 40/30 Black");
}

TEST_F(MCHTest, KeyMachineHeaders)
{
    auto& m = Use<TSystemType_MCH_Matrix>("MCH_Matrix");
    EXPECT_EQ(m.ExportHeader("SSI"),
              "[4431 Snake-Dimple]\nCardNumber=4431\nAxisInfo=#3,2,1#1,2,3,4,5,6,7\n"
              "AxisOrder=1,0\n[4146 Dimple]\nCardNumber=4146\nAxisInfo=#1,2,3,4,5,6,7\n"
              "AxisOrder=0\n[4209 Snake]\nCardNumber=4209\nAxisInfo=#3,2,1\nAxisOrder=1");
    // Only the "SSI" format has a header; any other format gets an empty string.
    EXPECT_EQ(m.ExportHeader("CSV"), "");
    auto& c = Use<TSystemType_MCH_Condor>("MCH_Condor");
    std::string h = c.ExportHeader("SSI");
    // Compares the text up to the end of the first section's AxisOrder line. The later sections
    // are only searched for, because only their presence is checked.
    EXPECT_EQ(h.substr(0, h.find('\n', h.find("AxisOrder"))),
              "[4206 Dimple-Snake-Side Pins]\nCardNumber=4206\nAxisInfo=#1,2,3,4,5#1,2,3#1,2\n"
              "AxisOrder=0,1,2");
    for (const char* section : {"[4234 Dimple-Snake]",
                                "[4218 Dimple-Side Pins]",
                                "[4233 Dimple]",
                                "[4429 Side Pins]\nCardNumber=4429\nAxisInfo=#1,2\nAxisOrder=2",
                                "[4428 Snake]\nCardNumber=4428\nAxisInfo=#1,2,3\nAxisOrder=1"})
        EXPECT_NE(h.find(section), std::string::npos) << section;
    // The header ends with the snake section, whose AxisOrder is 1.
    EXPECT_EQ(h.back(), '1');
}

TEST_F(MCHTest, CondorSidePins)
{
    auto& t = Use<TSystemType_MCH_Condor>("MCH_Condor");
    t.ApplyPreset(PresetId("MCH_Condor"));
    EXPECT_EQ(t.CutSymbols, "12345");
    EXPECT_EQ(t.CylinderOrderText(), "FEDCBAG");
    // The display form moves the last-but-one letter to the front, and OrderFromDisplay undoes
    // this.
    EXPECT_EQ(TSystemType_MCH_Condor::OrderToDisplay("FEDCBAG"), "AFEDCBG");
    EXPECT_EQ(TSystemType_MCH_Condor::OrderFromDisplay("AFEDCBG"), "FEDCBAG");
    ASSERT_TRUE(t.SetMasterKey("1A13535ABCDE"));
    // The side letters become bits: A, C and E give 1 + 4 + 16 = 21 in the last cut.
    EXPECT_EQ(t.StringToCuts("1A12345ACE").back(), 21);
    EXPECT_TRUE(t.StringToCuts("1A12345AF").empty());
    EXPECT_EQ(t.KeyCutsDisplayText("1A12345ACE"), "12345,22113,21212");
    // Side letters are written in alphabetical order, whatever order they were typed in.
    EXPECT_EQ(t.CutsToString(t.StringToCuts("1A13535CA")), "1A13535AC");

    PLock lock = AddLock("L1");
    Link(AddKey("K1", "1A13535ACE"), lock); // 21
    Link(AddKey("K2", "1A13535AC"), lock);  // 5
    t.UpdateLockPinning(lock, true);
    // "^5" is the side mask that every key on the lock has: 21 AND 5 = 5, so A and C.
    EXPECT_EQ(lock->lock_pinning, "0/2/4/2/4/1/1/0/0/2^5");
    // A key with side pin A only lacks C. The key with A, B and C has both and opens the lock.
    EXPECT_FALSE(t.KeyOpensLock(AddKey("K3", "1A13535A"), lock));
    EXPECT_TRUE(t.KeyOpensLock(AddKey("K4", "1A13535ABC"), lock));
    APinningRows rows = t.GetPinningRows(lock);
    ASSERT_EQ(rows.size(), 2u);
    // The value 255 marks a slot that has no pin in that row.
    EXPECT_EQ(rows[0].Values, (std::vector<uint8_t>{0, 2, 4, 2, 4, 0, 255, 0, 255, 255}));
    EXPECT_EQ(rows[1].Values, (std::vector<uint8_t>{255, 255, 255, 255, 255, 1, 1, 0, 0, 2}));
    THardwareCounter totals;
    t.AddLockToTotals(lock, 3, totals);
    // Side pins A and C are two pins for each lock, so a quantity of 3 gives 6.
    EXPECT_EQ(totals.SidePins, (std::vector<int32_t>{6}));
    EXPECT_EQ(totals.SnakePins, (std::vector<int32_t>{6, 6, 3}));

    // Side patterns: single pins of three, pairs of five, none of one.
    EXPECT_EQ(TSystemType_MCH_Condor::SidePatterns(0b10101), (std::vector<uint8_t>{1, 4, 16}));
    EXPECT_EQ(TSystemType_MCH_Condor::SidePatterns(31),
              (std::vector<uint8_t>{3, 5, 6, 9, 10, 12, 17, 18, 20, 24}));
    EXPECT_TRUE(TSystemType_MCH_Condor::SidePatterns(8).empty());

    // Rules: no side bit above E, snake runs up to the alike limit plus one.
    TCuts cuts = t.StringToCuts("1A13535AC");
    // 32 is the bit above E, the highest side letter.
    cuts.back() = 32;
    EXPECT_FALSE(t.ValidateCuts(cuts, false));
    t.SetMaxAlikeAdjCuts(1);
    EXPECT_TRUE(t.ValidateCuts(t.StringToCuts("1A13535AC"), false));  // 22113: runs of two
    EXPECT_FALSE(t.ValidateCuts(t.StringToCuts("HA13535AC"), false)); // 22211
}

TEST_F(MCHTest, CondorSettingsRefuseTheFixedOnes)
{
    auto& t = Use<TSystemType_MCH_Condor>("MCH_Condor");
    t.ApplySetting("DontProgressSide", "yes");
    // Unlike on the Matrix, MaxAdjDiff and CylinderOrder can be changed on the Condor.
    t.ApplySetting("MaxAdjDiff", "5");
    t.ApplySetting("CylinderOrder", "GFEDCBA");
    EXPECT_THROW(t.ApplySetting("CutSymbols", "123"), TTumbralException);
    EXPECT_THROW(t.ApplySetting("ProgressionOrder", "1"), TTumbralException);
    t.SaveSettings();
    // Only DontProgressSide is written, yet MaxAdjDiff and the cylinder order keep their values
    // after LoadSettings, because loading leaves them untouched.
    EXPECT_EQ(file().GetInfo("TSystemType_MCH_Condor"), "DontProgressSide=T");
    // Saving the Condor writes no progression order under the Matrix key.
    EXPECT_EQ(file().GetInfo("TSystemType_MCH_Matrix").find("ProgressionOrder"), std::string::npos);
    t.LoadSettings();
    EXPECT_TRUE(t.DontProgressSide);
    EXPECT_EQ(t.MaxAdjDiff, 5);
    EXPECT_EQ(t.CylinderOrderText(), "GFEDCBA");
}
