/*
 * Tests the interchangeable-core types Inline_GenericIC and Inline_CorbinRusswinIC, which add a
 * control key and core settings (stack height, gap, first and last control chamber) to the in-line
 * type. ICTest selects Inline_GenericIC before each test and reaches it through ic(), which casts
 * the file's current system type. The tests cover registration and the built-in preset, and
 * pinning of each chamber into bottom, master, control and top pins, with totals. They also cover
 * control key rules per type, list-bound settings and clamping setters, wizard generation, refusal
 * of an invalid control key, keys that open locks through the control line, loading a stored
 * control key, and release freezing.
 */
#include "EngineFixture.h"
#include "core/engine/ic/uSystemType_GenericIC.h"
#include "core/engine/uPresets.h"
#include "core/engine/uSettingsText.h"

#include <functional>

namespace {

// Returns the code of a thrown TTumbralException, or an empty string when the action throws
// nothing. Other exception types pass through.
std::string ErrorCode(const std::function<void()>& action)
{
    try {
        action();
    } catch (const TTumbralException& e) {
        return e.Code();
    }
    return {};
}

// Looks the preset up by name and returns 0 when no built-in preset has that name.
int64_t ICPresetId()
{
    for (const RPreset& p : BuiltInPresets())
        if (p.Name == "Generic Interchangeable Core")
            return p.Id;
    return 0;
}

} // namespace

class ICTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        file().SelectSystemType("Inline_GenericIC");
    }

    static TSystemType_GenericIC& ic()
    {
        // The cast is unchecked, so ic() is only called while one of the IC types is selected.
        return *static_cast<TSystemType_GenericIC*>(file().GetSystemType());
    }

    // Three chambers, symbols 0-9, every chamber a control chamber, gap 1, stack 23.
    static void ThreeChambers(TSystemType_GenericIC& t)
    {
        t.SetNumberPins(3);
        t.SetCutSymbols("0123456789");
        t.SetMaxAlikeAdjCuts(6);
        t.SetMaxAdjDiff(9);
        t.SetICGap(1);
        t.SetICStackHeight(23);
        t.SetICFirstChamber(1);
        // A last chamber of 0 is turned by the setter into the chamber count, so all three
        // chambers are control chambers.
        t.SetICLastChamber(0);
        ASSERT_TRUE(t.SetMasterKey("455"));
    }
};

TEST_F(ICTest, RegisteredAfterTheInlineTypeWithItsPreset)
{
    ASSERT_GE(SystemTypeClassCount(), 3);
    EXPECT_EQ(GetSystemTypeClass(0)->Identifier, "Inline_Generic");
    EXPECT_EQ(GetSystemTypeClass(1)->Identifier, "Inline_GenericIC");
    EXPECT_EQ(GetSystemTypeClass(2)->Identifier, "Inline_CorbinRusswinIC");
    EXPECT_EQ(GetSystemTypeClass(2)->LongName(), "TSystemType_CorbinRusswinIC.LongName");

    int64_t id = ICPresetId();
    ASSERT_LT(id, 0);
    RPreset p;
    ASSERT_TRUE(Global().GetPreset(id, p));
    EXPECT_EQ(p.Identifier, "Inline_GenericIC");
    // The preset data is CRLF-separated name=value lines and carries only the stack height of the
    // core settings. The Corbin type has no built-in preset.
    EXPECT_EQ(p.Data,
              "NumberPins=7\r\nCutSymbols=0123456789\r\nDeepestFirstCut=9\r\nMinCutDiff=2\r\n"
              "MinPinSize=2\r\nMaxAdjDiff=9\r\nReverseBitting=yes\r\nMaxAlikeAdjCuts=4\r\n"
              "ICStackHeight=23");
    for (const RPreset& q : BuiltInPresets())
        EXPECT_NE(q.Identifier, "Inline_CorbinRusswinIC");

    auto& t = ic();
    t.SetNumberPins(5);
    t.SetCylinderOrder("ABCDE");
    t.ApplySetting("ICGap", "3");
    // The gap of 3 set before does not survive, because ICGap comes back as 1 after applying. The
    // five-chamber order ABCDE is fitted to seven chambers by putting the missing G and F first.
    t.ApplyPreset(id);
    EXPECT_EQ(t.NumberPins, 7);
    EXPECT_EQ(t.MaxAdjDiff, 9);
    EXPECT_TRUE(t.ReverseBitting);
    EXPECT_EQ(t.ICStackHeight, 23);
    EXPECT_EQ(t.ICGap, 1);
    EXPECT_EQ(t.ICFirstChamber, 1);
    EXPECT_EQ(t.ICLastChamber, 7) << "the default 2 becomes the chamber count";
    EXPECT_EQ(t.CylinderOrderText(), "GFABCDE") << "the order is left as it was (re-fitted)";
    EXPECT_EQ(t.Preset, "Generic Interchangeable Core");
    EXPECT_TRUE(t.MasterKeyValid());
    EXPECT_TRUE(t.ControlKeyValid());

    // The preset record carries the core's values after the in-line ones.
    TSettingsText data(t.GetPresetRecord().Data);
    EXPECT_EQ(data.Items().back().first, "ICLastChamber");
    EXPECT_EQ(data.Get("ICStackHeight"), "23");
    EXPECT_EQ(t.GetPresetRecord().Identifier, "Inline_GenericIC");
}

TEST_F(ICTest, ControlAndTopPinsOfTheWorkedChamber)
{
    auto& t = ic();
    ThreeChambers(t);
    t.SetICControlCode("355");
    PLock lock = AddLock("L1");
    Link(AddKey("K1", "455"), lock);
    Link(AddKey("K2", "655"), lock);
    // The control line is the control cut plus DeepestCut plus the gap. In chamber 1 that is 3 + 9
    // + 1 = 13. The operating pins 4 and 2 fill 6, so the control pin is 7 and the top pin is 23 -
    // 13 = 10. In chambers 2 and 3 the line is 5 + 9 + 1 = 15.
    t.UpdateLockPinning(lock, false);
    // Chamber 1: 4, 2, then 7 up to the control line 13, then 10 ("A") up to 23. Chambers 2
    // and 3: 5, 10 up to the control line 15, 8 up to 23.
    EXPECT_EQ(lock->lock_pinning, "427A/5A8/5A8");

    // Rows run from bottom to top. Master rows that end up empty in every chamber are removed, and
    // 255 marks an empty cell. The chart prints the top row first in columns three wide, with '.'
    // for an empty cell.
    APinningRows rows = t.GetPinningRows(lock);
    ASSERT_EQ(rows.size(), 4u) << "the emptied master rows are gone";
    EXPECT_EQ(rows[0].RowType, TPinningRowType::pr_Bottom);
    EXPECT_EQ(rows[0].Values, (std::vector<uint8_t>{4, 5, 5}));
    EXPECT_EQ(rows[1].RowType, TPinningRowType::pr_Master);
    EXPECT_EQ(rows[1].Values, (std::vector<uint8_t>{2, 255, 255}));
    EXPECT_EQ(rows[2].RowType, TPinningRowType::pr_Control);
    EXPECT_EQ(rows[2].Values, (std::vector<uint8_t>{7, 10, 10}));
    EXPECT_EQ(rows[3].RowType, TPinningRowType::pr_Top);
    EXPECT_EQ(rows[3].Values, (std::vector<uint8_t>{10, 8, 8}));
    EXPECT_EQ(t.PinningChartText(lock), " 10  8  8\r\n  7 10 10\r\n  2  .  .\r\n  4  5  5");

    // Reverse bitting moves the pins of the display columns.
    t.SetReverseBitting(true);
    // With reverse bitting, each row's values follow the display columns, so the control row
    // 7,10,10 reads 10,10,7.
    rows = t.GetPinningRows(lock);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].Values, (std::vector<uint8_t>{10, 10, 7}));
    t.SetReverseBitting(false);

    THardwareCounter totals;
    // Each totals vector counts pins by size, and its length only reaches the largest size
    // counted. The at lambda therefore reads 0 past the end, and a MasterPins size of 3 shows that
    // only the master pin 2 was counted there.
    t.AddLockToTotals(lock, 1, totals);
    EXPECT_EQ(totals.Cylinders, 1);
    auto at = [](const std::vector<int32_t>& v, size_t i) { return i < v.size() ? v[i] : 0; };
    EXPECT_EQ(at(totals.BottomPins, 4), 1);
    EXPECT_EQ(at(totals.BottomPins, 5), 2);
    EXPECT_EQ(at(totals.MasterPins, 2), 1);
    EXPECT_EQ(totals.MasterPins.size(), 3u) << "no control or top pin counted as master";
    EXPECT_EQ(at(totals.ControlPins, 7), 1);
    EXPECT_EQ(at(totals.ControlPins, 10), 2);
    EXPECT_EQ(at(totals.DriverPins, 10), 1);
    EXPECT_EQ(at(totals.DriverPins, 8), 2);

    // Only the control chambers carry control and top pins.
    t.SetICFirstChamber(2);
    t.UpdateLockPinning(lock, false);
    EXPECT_EQ(lock->lock_pinning, "42/5A8/5A8");
}

TEST_F(ICTest, CorbinRusswinPinTexts)
{
    file().SelectSystemType("Inline_CorbinRusswinIC");
    auto& t = ic();
    // In the Corbin type, the cases show control pins printed as a signed difference from 6 and a
    // top pin of 3 printed as 4. An empty 255 prints blank, and bottom and master pins print
    // plainly.
    EXPECT_EQ(t.PinText(8, TPinningRowType::pr_Control), "+2");
    EXPECT_EQ(t.PinText(5, TPinningRowType::pr_Control), "-1");
    EXPECT_EQ(t.PinText(6, TPinningRowType::pr_Control), "0");
    EXPECT_EQ(t.PinText(3, TPinningRowType::pr_Top), "4");
    EXPECT_EQ(t.PinText(255, TPinningRowType::pr_Top), "");
    EXPECT_EQ(t.PinText(3, TPinningRowType::pr_Bottom), "3");
    EXPECT_EQ(t.PinText(3, TPinningRowType::pr_Master), "3");
}

TEST_F(ICTest, ControlKeyRules)
{
    struct TCase
    {
        const char* type;
        const char* cuts;
        bool relaxed;
        int first, last, stack;
        bool valid;
        const char* why;
    };

    // Master key 4646 (step 2), symbols 0-9.
    const TCase cases[] = {
        {"Inline_GenericIC", "2424", false, 1, 0, 23, true, "differs in steps"},
        {"Inline_GenericIC", "4646", false, 1, 0, 23, false, "equal to the master key"},
        {"Inline_GenericIC", "2646", false, 1, 0, 23, true, "one chamber is enough"},
        {"Inline_GenericIC", "3646", false, 1, 0, 23, false, "out of step"},
        {"Inline_GenericIC", "3646", true, 1, 0, 23, true, "out of step, relaxed"},
        {"Inline_GenericIC", "2424", false, 1, 3, 23, false, "differs outside the chambers"},
        {"Inline_GenericIC", "2624", false, 2, 4, 23, false, "differs before the first"},
        {"Inline_GenericIC", "464", false, 1, 0, 23, false, "wrong length"},
        {"Inline_GenericIC", "0646", false, 1, 0, 23, false, "gap + cut below the step"},
        {"Inline_GenericIC", "8646", false, 1, 0, 18, false, "stack at the control line"},
        {"Inline_GenericIC", "8646", false, 1, 0, 19, true, "stack above the control line"},
        {"Inline_CorbinRusswinIC", "2646", false, 1, 0, 23, false, "one chamber only"},
        {"Inline_CorbinRusswinIC", "2646", true, 1, 0, 23, true, "one chamber, relaxed"},
        {"Inline_CorbinRusswinIC", "2424", false, 1, 0, 23, true, "two chambers"},
        {"Inline_CorbinRusswinIC", "0424", true, 1, 0, 23, false, "a cut 0"},
        {"Inline_CorbinRusswinIC", "3546", true, 1, 0, 23, true, "relaxed steps"},
    };
    // With master key 4646 and a step of 2, a generic control key must differ from the master in
    // at least one chamber between first and last (0 meaning all) and must be in step unless
    // relaxed. It must also have the right length and keep gap plus cut at least one step. For
    // 8646 the control line is 8 + 9 + 1 = 18, so a stack of 18 fails and 19 passes. The Corbin
    // type needs two differing chambers unless relaxed and refuses a cut of 0 even when relaxed.
    for (const TCase& c : cases) {
        file().SelectSystemType(c.type);
        auto& t = ic();
        t.SetNumberPins(4);
        t.SetCutSymbols("0123456789");
        t.SetMaxAdjDiff(9);
        ASSERT_TRUE(t.SetMasterKey("4646"));
        t.SetICFirstChamber(c.first);
        t.SetICLastChamber(c.last);
        t.SetICStackHeight(c.stack);
        t.RelaxedRules = c.relaxed;
        EXPECT_EQ(t.ValidateControlCuts(t.StringToCuts(c.cuts)), c.valid)
            << c.type << " " << c.cuts << ": " << c.why;
    }

    // A control line above index 31 cannot be pinned.
    auto& t = ic();
    t.RelaxedRules = false;
    // With 32 symbols the deepest cut is 31, so a control cut of 2 already puts the control line
    // past 31.
    t.SetCutSymbols("0123456789ABCDEFGHIJKLMNOPQRSTUV");
    t.SetICStackHeight(30);
    t.SetICLastChamber(0);
    ASSERT_TRUE(t.SetMasterKey("4646"));
    EXPECT_FALSE(t.ValidateControlCuts(t.StringToCuts("2424")));
}

TEST_F(ICTest, ListsAndLimits)
{
    auto& t = ic();
    t.SetNumberPins(6);
    t.SetICLastChamber(0);
    // The direct setters clamp. A last chamber of 0 becomes the chamber count 6, 40 becomes 16,
    // the stack height is raised to 11 and the gap to 1.
    EXPECT_EQ(t.ICLastChamber, 6) << "the setter turns 0 into the chamber count";
    t.SetICLastChamber(40);
    EXPECT_EQ(t.ICLastChamber, 16);
    t.SetICStackHeight(5);
    EXPECT_EQ(t.ICStackHeight, 11);
    t.SetICGap(0);
    EXPECT_EQ(t.ICGap, 1);

    // The settings path takes the lists' values: "Last" is 0, a gap of 0 is kept.
    t.ApplySetting("ICLastChamber", "0");
    EXPECT_EQ(t.ICLastChamber, 0);
    t.ApplySetting("ICGap", "0");
    EXPECT_EQ(t.ICGap, 0);
    EXPECT_EQ(ErrorCode([&] { t.ApplySetting("ICGap", "5"); }), "Error_SettingNotInList");
    EXPECT_EQ(ErrorCode([&] { t.ApplySetting("ICLastChamber", "2"); }), "Error_SettingNotInList");
    EXPECT_EQ(ErrorCode([&] { t.ApplySetting("ICLastChamber", "x"); }), "Error_SettingNotANumber");
    EXPECT_EQ(t.ICLastChamber, 0);

    // The chamber constraints hold whichever way the settings change.
    t.ApplySetting("ICFirstChamber", "9");
    EXPECT_EQ(t.ICFirstChamber, 4);
    t.ApplySetting("ICLastChamber", "4");
    EXPECT_EQ(t.ICLastChamber, 5);
    t.ApplySetting("NumberPins", "4");
    EXPECT_EQ(t.ICFirstChamber, 2);
    EXPECT_EQ(t.ICLastChamber, 4);

    // Stored and read back in the written order, the gap of 0 included.
    t.SaveSettings();
    // The core settings have their own info row, written in a fixed order with the control code
    // last.
    EXPECT_EQ(file().GetInfo("TSystemType_GenericIC"),
              "ICStackHeight=11\r\nICGap=0\r\nICFirstChamber=2\r\nICLastChamber=4\r\n"
              "ICControlCode="
                  + t.ICControlCode);
    // The Corbin type reads the same row, so the gap of 0 and first chamber 2 carry over. Its
    // Settings() list ends with the five core names.
    file().SelectSystemType("Inline_CorbinRusswinIC");
    EXPECT_EQ(ic().ICGap, 0);
    EXPECT_EQ(ic().ICFirstChamber, 2);
    std::vector<std::string> names;
    for (const auto& info : ic().Settings())
        names.push_back(info.Name);
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 5, names.end()),
              (std::vector<std::string>{
                  "ICStackHeight", "ICGap", "ICFirstChamber", "ICLastChamber", "ICControlCode"}));
}

TEST_F(ICTest, WizardSystemIsCodedAroundTheControlKey)
{
    auto& t = ic();
    t.ApplyPreset(ICPresetId());
    BuildSimpleSystem(2, 8);
    // BuildSimpleSystem lays out the keys and locks, and Generate then cuts keys and pins locks
    // around the preset's control key. No key may come out equal to the control code.
    t.Generate();
    ASSERT_TRUE(t.ControlKeyValid());
    for (PKey k : file().KeysById()) {
        ASSERT_FALSE(k->key_cuts.empty());
        EXPECT_NE(k->key_cuts, t.ICControlCode);
    }
    for (PLock l : file().LocksById()) {
        std::vector<std::string> chambers = t.SplitPinning(l->lock_pinning);
        ASSERT_EQ(chambers.size(), 7u);
        for (size_t c = 0; c < chambers.size(); ++c) {
            // Operating pins up to the deepest operating cut, then control and top pins.
            const std::string& s = chambers[c];
            ASSERT_GE(s.size(), 3u);
            int height = 0;
            // All characters but the last two are operating pins. PinValue turns each character
            // into a height, so that their sum plus the control pin reaches the control line and
            // adding the top pin reaches the stack height.
            for (size_t i = 0; i + 2 < s.size(); ++i)
                height += TSystemType_GenericIC::PinValue(s[i]);
            int control = TSystemType_GenericIC::PinValue(s[s.size() - 2]);
            int top = TSystemType_GenericIC::PinValue(s.back());
            EXPECT_EQ(height + control, t.ControlCuts[c] + t.DeepestCut + t.ICGap) << s;
            EXPECT_EQ(height + control + top, t.ICStackHeight) << s;
        }
    }
    EXPECT_EQ(t.FindKeysWithPhantoms(), 0);
}

TEST_F(ICTest, InvalidControlKeyStopsCodingBeforeAnyChange)
{
    auto& t = ic();
    t.ApplyPreset(ICPresetId());
    BuildSimpleSystem(1, 3);
    t.SaveSettings();
    const std::string row = file().GetInfo("TSystemType_GenericIC");
    t.SetICControlCode(t.MasterKey); // a control key equal to the master key
    // Generate checks the control key first and throws before any key is cut or the settings row
    // is rewritten.
    EXPECT_EQ(ErrorCode([&] { t.Generate(); }), "Error_InvalidControlKey");
    for (PKey k : file().KeysById())
        EXPECT_TRUE(k->key_cuts.empty());
    EXPECT_EQ(file().GetInfo("TSystemType_GenericIC"), row) << "not even the settings saved";

    // The command line's way refuses it and keeps the old key.
    t.RandomizeControlKey();
    const std::string good = t.ICControlCode;
    // SetControlKey throws on an invalid key and leaves the previous valid code in place.
    EXPECT_EQ(ErrorCode([&] { t.SetControlKey(t.MasterKey); }), "Error_InvalidControlKey");
    EXPECT_EQ(t.ICControlCode, good);

    // The box keeps an invalid code (converted) and reports it.
    EXPECT_FALSE(t.ControlCodeEdited(t.DisplayOrder(t.MasterKey)));
    EXPECT_EQ(t.ICControlCode, t.MasterKey);
    t.EnsureValidMasterKey();
    EXPECT_TRUE(t.ControlKeyValid()) << "EnsureValidMasterKey draws a new control key";
}

TEST_F(ICTest, AKeyCutLikeTheControlKeyOpensEveryLock)
{
    auto& t = ic();
    ThreeChambers(t);
    t.SetICControlCode("255");
    ASSERT_TRUE(t.ControlKeyValid());
    // Typed cuts equal to the control key are refused, but the imported key added below with -1
    // carries them anyway.
    EXPECT_FALSE(t.ValidateKeyCuts("255")) << "typed cuts like the control key are refused";
    EXPECT_TRUE(t.ValidateKeyCuts("275"));

    PLock l1 = AddLock("L1");
    PLock l2 = AddLock("L2");
    PLock l3 = AddLock("L3");
    Link(AddKey("K1", "275"), l1);
    Link(AddKey("K2", "457"), l2);
    PKey imported = AddKey("K3", "255", -1);
    Link(imported, l3);
    // A key cut like the control key lifts every control chamber to its control line, so it opens
    // l1 and l2 without a link. GetPhantomLocks lists only locks the key opens but is not linked
    // to, so the linked l3 is absent.
    t.RecalculateAllPinnings();

    EXPECT_TRUE(t.KeyOpensLock(imported, l1));
    EXPECT_EQ(t.GetPhantomLocks(imported), (std::vector<PLock>{l1, l2}));
    EXPECT_EQ(t.FindKeysWithPhantoms(), 1);
    EXPECT_EQ(t.KeysWithPhantomIds, (std::vector<int64_t>{imported->key_id}));
    // The openings cache must agree with KeyOpensLock. The first key by id opens only its own
    // lock.
    auto cache = t.CreateOpeningsCache();
    EXPECT_TRUE(cache->Opens(imported, l2));
    EXPECT_FALSE(cache->Opens(file().KeysById()[0], l2));

    // The reference walk agrees.
    t.PairwiseCheck = true;
    EXPECT_EQ(t.GetPhantomLocks(imported), (std::vector<PLock>{l1, l2}));
}

TEST_F(ICTest, OpeningKeepsAStoredControlKeyAndTheReleasedPinnings)
{
    struct TCase
    {
        const char* stored;
        bool released;
        bool kept;
    };

    const TCase cases[] = {
        {"4646", true, true},   // invalid (the master key) but stored: kept
        {"4646", false, true},  // kept as well, shown red
        {"", true, true},       // a released system gets no new key
        {"", false, false},     // a new one is drawn
        {"46X6", false, false}, // does not convert: a new one is drawn
    };
    for (const TCase& c : cases) {
        auto& t = ic();
        t.SetNumberPins(4);
        t.SetCutSymbols("0123456789");
        ASSERT_TRUE(t.SetMasterKey("4646"));
        // Away from the type (which saves its rows), then back to the rows as a file holds them.
        file().SelectSystemType("Inline_Generic");
        TSettingsText row(file().GetInfo("TSystemType_GenericIC"));
        row.Set("ICControlCode", c.stored);
        file().SetInfo("TSystemType_GenericIC", row.Text());
        file().SetCurrentRelease(c.released ? 1 : 0);
        file().SelectSystemType("Inline_GenericIC");
        // A stored code is kept even when invalid, and an empty one stays empty on a released
        // system. An empty code on an unreleased system, or one with an unknown symbol, is
        // replaced by a freshly drawn valid key.
        EXPECT_EQ(ic().ICControlCode == c.stored, c.kept) << c.stored << " " << c.released;
        if (!c.kept) {
            EXPECT_TRUE(ic().ControlKeyValid());
        }
        file().SetCurrentRelease(0);
    }
}

TEST_F(ICTest, ReleaseFreezesTheCoreSettings)
{
    auto& t = ic();
    t.SetNumberPins(6);
    file().SetCurrentRelease(1);
    // After a release every core setting and each control key action throws Error_SettingsFrozen,
    // even ControlCodeEdited, while MaxAdjDiff still changes.
    for (const char* name : {"ICStackHeight", "ICGap", "ICFirstChamber", "ICLastChamber"})
        EXPECT_EQ(ErrorCode([&] { t.ApplySetting(name, "3"); }), "Error_SettingsFrozen") << name;
    EXPECT_EQ(ErrorCode([&] { t.SetControlKey(t.ICControlCode); }), "Error_SettingsFrozen");
    EXPECT_EQ(ErrorCode([&] { t.RandomizeControlKey(); }), "Error_SettingsFrozen");
    EXPECT_EQ(ErrorCode([&] { t.ControlCodeEdited("123456"); }), "Error_SettingsFrozen");
    // Settings a release leaves open still change.
    t.ApplySetting("MaxAdjDiff", "5");
    EXPECT_EQ(t.MaxAdjDiff, 5);
    file().SetCurrentRelease(0);

    file().SelectSystemType("Inline_Generic");
    // The plain in-line type has no control key, so SetControlKey throws Error_NoControlKey.
    EXPECT_FALSE(type().HasControlKey());
    EXPECT_EQ(ErrorCode([&] { type().SetControlKey("123456"); }), "Error_NoControlKey");
}
