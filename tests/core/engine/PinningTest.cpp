/*
 * Checks the generic in-line system type against small systems built by hand: the pinning text and
 * chart worked out from linked keys, shear-line checks, hardware totals, phantom keys, the
 * minimum-pin warning, reloading settings, drawing on a recording canvas and the preset and class
 * registries. Each test builds locks and keys with AddLock, AddKey and Link from the EngineTest
 * fixture. Pinnings come from the linked keys only after UpdateLockPinning or
 * RecalculateAllPinnings has run, so every pinning, chart or phantom query here comes after one of
 * those calls.
 */
#include "EngineFixture.h"
#include "core/common/uPrompts.h"
#include "core/engine/uPresets.h"
#include "core/engine/uSettingsText.h"

using PinningTest = EngineTest;

namespace {

// Shared setup: the given number of chambers, the ten digits as cut symbols and a limit of six
// alike adjacent cuts.
void UseDigits(TSystemType_GenericInline& t, int pins)
{
    t.SetNumberPins(pins);
    t.SetCutSymbols("0123456789");
    t.SetMaxAlikeAdjCuts(6);
}

} // namespace

TEST_F(PinningTest, TwoKeysGiveTheWorkedPinningAndChart)
{
    auto& t = type();
    UseDigits(t, 3);
    PLock lock = AddLock("L1");
    Link(AddKey("K1", "358"), lock);
    Link(AddKey("K2", "378"), lock);
    t.UpdateLockPinning(lock, true);
    // Worked from the two keys: chamber 0 holds 3 for both and chamber 2 holds 8 for both, while
    // chamber 1 takes the bottom pin 5 plus a master pin 2 so that 7 also reaches the shear line,
    // written "52".
    EXPECT_EQ(lock->lock_pinning, "3/52/8");
    // The chart's top row holds only the master pin of chamber 1, and its bottom row holds the
    // bottom pins 3, 5 and 8.
    EXPECT_EQ(t.PinningChartText(lock), "  .  2  .\r\n  3  5  8");

    TShearLines sl;
    t.ComputeShearLines(sl, lock);
    // The only master pin is 2 long, so a minimum of 3 fails and a minimum of 2 passes.
    t.SetMinPinSize(3);
    EXPECT_FALSE(t.CheckMinPinSize(sl, lock));
    t.SetMinPinSize(2);
    EXPECT_TRUE(t.CheckMinPinSize(sl, lock));

    THardwareCounter totals;
    // Two cylinders: each of the bottom pin sizes 3, 5 and 8 and the master pin size 2 is counted
    // twice, indexed by size.
    t.AddLockToTotals(lock, 2, totals);
    EXPECT_EQ(totals.Cylinders, 2);
    EXPECT_EQ(totals.CylindersWithoutHardware, 2);
    EXPECT_EQ(totals.BottomPins, (std::vector<int32_t>{0, 0, 0, 2, 0, 2, 0, 0, 2}));
    EXPECT_EQ(totals.MasterPins, (std::vector<int32_t>{0, 0, 2}));
    // A null key still adds its count to the blanks, so 3 + 0 gives 3.
    t.AddKeyToTotals(nullptr, 3, totals);
    t.AddKeyToTotals(nullptr, 0, totals);
    EXPECT_EQ(totals.KeyBlanks, 3);
}

TEST_F(PinningTest, LockWithoutKeysAndLettersAboveNine)
{
    auto& t = type();
    UseDigits(t, 3);
    PLock lock = AddLock("L1");
    t.UpdateLockPinning(lock, false);
    // With no keys, every chamber is written "!" and every row value is 255.
    EXPECT_EQ(lock->lock_pinning, "!/!/!");
    EXPECT_EQ(t.PinningChartText(lock), "  .  .  .");
    APinningRows rows = t.GetPinningRows(lock);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Values, (std::vector<uint8_t>{255, 255, 255}));

    // A master pin twelve steps long is written C; A reads as 10.
    TShearLines sl{(1u << 1) | (1u << 13), 1u << 0};
    // Chamber 0 has bits 1 and 13, which give bottom pin 1 and a master pin 13 - 1 = 12; chamber 1
    // has only bit 0.
    EXPECT_EQ(t.ShearLinesToPinning(sl), "1C/0");
    EXPECT_EQ(TSystemType_GenericInline::PinValue('A'), 10);
    EXPECT_EQ(TSystemType_GenericInline::PinValue('!'), -1);
    EXPECT_EQ(TSystemType_GenericInline::PinDigit(12), 'C');
}

TEST_F(PinningTest, OpensNeedsEveryChamber)
{
    auto& t = type();
    UseDigits(t, 3);
    TShearLines sl{1u << 3, (1u << 5) | (1u << 7), 1u << 8};
    // Each cut must be a set bit of its own chamber; 6 is not in chamber 1's {5, 7}.
    EXPECT_TRUE(t.Opens({3, 7, 8}, sl));
    EXPECT_FALSE(t.Opens({3, 6, 8}, sl));
    EXPECT_FALSE(t.Opens({3, 5}, sl)) << "a key with fewer chambers opens nothing";
    EXPECT_FALSE(t.Opens({3, 5, 8}, TShearLines{0, 0, 0}));
    // Cut indexes beyond what a set holds never shift out of range.
    EXPECT_FALSE(t.Opens({40, 5, 8}, sl));
}

TEST_F(PinningTest, PhantomKeysAreFound)
{
    auto& t = type();
    UseDigits(t, 3);
    PLock l1 = AddLock("L1");
    PLock l2 = AddLock("L2");
    PKey a = AddKey("A", "358");
    PKey b = AddKey("B", "378");
    PKey c = AddKey("C", "378");
    Link(a, l1);
    Link(b, l1);
    Link(c, l2);
    // L1 takes 3, {5, 7} and 8 from A and B; L2 takes exactly 3, 7 and 8 from C, so A's 5 is
    // refused there.
    t.RecalculateAllPinnings();
    // C (378) opens L1 without being assigned to it, and B, cut alike, opens C's L2.
    EXPECT_TRUE(t.KeyOpensLock(c, l1));
    EXPECT_EQ(t.GetPhantomLocks(c), std::vector<PLock>{l1});
    EXPECT_EQ(t.GetPhantomLocks(b), std::vector<PLock>{l2});
    EXPECT_TRUE(t.GetPhantomLocks(a).empty());
    // B and C each open a lock they are not linked to, so the count is 2.
    EXPECT_EQ(t.FindKeysWithPhantoms(), 2);
    EXPECT_TRUE(t.HasPhantoms(b->key_id));
    EXPECT_TRUE(t.HasPhantoms(c->key_id));
    EXPECT_FALSE(t.HasPhantoms(a->key_id));
}

TEST_F(PinningTest, MinimumPinWarningShownOncePerAction)
{
    auto& t = type();
    UseDigits(t, 3);
    t.SetMinPinSize(3);
    TScriptedPrompts prompts;
    SetGlobalPrompts(&prompts);
    PLock lock = AddLock("L1");
    Link(AddKey("K1", "358"), lock);
    Link(AddKey("K2", "378"), lock);
    t.WarnMinPinViolation = true;
    // The master pin 2 is below the minimum of 3; the first warning clears WarnMinPinViolation, so
    // the second update shows nothing.
    t.UpdateLockPinning(lock, false);
    t.UpdateLockPinning(lock, false);
    // The scripted prompts are detached before the checks, so later code does not reach this local
    // object.
    SetGlobalPrompts(nullptr);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, "warning");
    EXPECT_FALSE(t.WarnMinPinViolation);
}

TEST_F(PinningTest, EmptyMasterKeyKeepsPinningsAndReleasedLocks)
{
    auto& t = type();
    UseDigits(t, 3);
    PLock lock = AddLock("L1");
    Link(AddKey("K1", "358"), lock);
    t.RecalculateAllPinnings();
    lock->lock_version = 2;
    file().UpdateLock(*lock);
    t.SaveSettings();
    // A stored master key that is no longer valid must not change how pinnings are computed.
    TSettingsText row(file().GetInfo("TSystemType_GenericInline"));
    // A one-digit master key cannot fit three chambers, so the stored key is invalid when the file
    // is loaded again.
    row.Set("MasterKey", "9");
    file().SetInfo("TSystemType_GenericInline", row.Text());
    file().LoadFile();
    EXPECT_TRUE(t.TopMasterCuts.empty());
    PLock again = file().FindLockByNumber("L1");
    // The pinning stays the single key's 358, and the version set before saving survives the load.
    EXPECT_EQ(again->lock_pinning, "3/5/8");
    EXPECT_EQ(again->lock_version, 2);
}

TEST_F(PinningTest, KeyDrawingExtentsAndColours)
{
    auto& t = type();
    UseDigits(t, 3);
    TRecordingCanvas canvas;
    PKey key = AddKey("K1", "358");
    TRect r{10, 20, 0, 0};
    ASSERT_TRUE(t.DrawKey(canvas, key, r));
    // W = 8, H = 16: unit 16, dy 16/9; shoulder 26, cuts end 74, tip 90.
    EXPECT_EQ(r.right, 90);
    EXPECT_EQ(r.bottom, 20 + 16 + 16 + 8);
    ASSERT_FALSE(canvas.ops.empty());
    EXPECT_EQ(canvas.ops[0].kind, "polygon");
    EXPECT_EQ(canvas.ops[0].brush, RGBColor(160, 160, 240));
    // White polygons count the notches and text operations count the symbols: one of each per cut
    // of 358.
    int notches = 0, symbols = 0;
    for (const auto& op : canvas.ops) {
        notches += op.kind == "polygon" && op.brush == kClWhite;
        symbols += op.kind == "text";
    }
    EXPECT_EQ(notches, 3);
    EXPECT_EQ(symbols, 3);

    TRect none{5, 5, 0, 0};
    // A key without cuts draws nothing and leaves the rectangle as it was given.
    EXPECT_FALSE(t.DrawKey(canvas, AddKey("K2"), none));
    EXPECT_EQ(none.right, 5);
    EXPECT_EQ(none.bottom, 5);

    // A deepest cut of 0 divides nothing by zero.
    t.SetCutSymbols("0");
    TRect r0{0, 0, 0, 0};
    EXPECT_NO_THROW(t.DrawKey(canvas, key, r0));
    EXPECT_NO_THROW(t.DrawLockPins(canvas, AddLock("L9"), r0));
}

TEST_F(PinningTest, LockPinDrawingColours)
{
    auto& t = type();
    UseDigits(t, 3);
    PLock lock = AddLock("L1");
    Link(AddKey("K1", "358"), lock);
    Link(AddKey("K2", "378"), lock);
    t.UpdateLockPinning(lock, false);
    TRecordingCanvas canvas;
    TRect r{0, 0, 0, 0};
    ASSERT_TRUE(t.DrawLockPins(canvas, lock, r));
    int bottom = 0, master = 0;
    for (const auto& op : canvas.ops) {
        // One bottom pin polygon per chamber, and one master rectangle because only chamber 1 has
        // a master pin.
        bottom += op.kind == "polygon" && op.brush == RGBColor(112, 112, 224);
        master += op.kind == "rect" && op.brush == RGBColor(112, 224, 112);
    }
    EXPECT_EQ(bottom, 3);
    EXPECT_EQ(master, 1);
    // Each of the three chambers is 21 pixels wide.
    EXPECT_EQ(r.right, 3 * 21);
}

TEST(Registries, PresetsAndClasses)
{
    // The generic in-line presets were registered first: ids from -9999 on, Sargent keeps -9.
    EXPECT_EQ(BuiltInPresets()[0].Id, -9999);
    EXPECT_EQ(BuiltInPresets()[1].Id, -10000);
    RPreset again = BuiltInPresets()[1];
    again.Id = 0;
    // An equal preset registered again, even with Id 0, gets its existing id back and adds no
    // entry.
    EXPECT_EQ(RegisterPreset(again), -10000);
    size_t count = BuiltInPresets().size();
    EXPECT_EQ(RegisterPreset(again), -10000);
    EXPECT_EQ(BuiltInPresets().size(), count);
    int n = SystemTypeClassCount();
    // Registering a class that is already present returns its first index and leaves the count
    // alone; index n is one past the end and throws.
    EXPECT_EQ(RegisterSystemTypeClass(&TSystemType_GenericInline::StaticClass()), 0);
    EXPECT_EQ(SystemTypeClassCount(), n);
    EXPECT_THROW(GetSystemTypeClass(n), std::out_of_range);
}
