/*
 * Tests the key-coding generator of the generic inline system type on the engine fixture's
 * in-memory project. Each test sets up the type, builds keys and locks with the fixture's helpers,
 * runs Generate and checks the result against the type's own rules. The failure paths (no codes
 * left, invalid master key, abort) are checked to leave every key and lock as it was and Busy
 * false. The last test reaches into the protected chamber flags through a derived probe to step
 * NextCombination directly.
 */
#include "EngineFixture.h"
#include "common/uProgress.h"
#include "common/uTumbralException.h"

#include <map>
#include <set>

using GeneratorTest = EngineTest;

namespace {

// Checks what every generated system must satisfy.
void ExpectSoundSystem(TTumbralFile& file, TSystemType_GenericInline& t)
{
    std::set<std::string> seen;
    for (PKey k : file.KeysById()) {
        ASSERT_FALSE(k->key_cuts.empty()) << k->key_number;
        EXPECT_TRUE(seen.insert(k->key_cuts).second) << "duplicate cuts " << k->key_cuts;
        TCuts cuts = t.StringToCuts(k->key_cuts);
        bool isTop = k->key_cuts == t.MasterKey;
        EXPECT_TRUE(t.ValidateCuts(cuts, isTop)) << k->key_number << " " << k->key_cuts;
    }
    for (PLock l : file.LocksById()) {
        TShearLines sl;
        t.ComputeShearLines(sl, l);
        EXPECT_EQ(l->lock_pinning, t.ShearLinesToPinning(sl)) << l->lock_number;
    }
    EXPECT_EQ(t.FindKeysWithPhantoms(), 0);
}

} // namespace

TEST_F(GeneratorTest, SimpleSystemIsCodedSoundly)
{
    auto& t = type();
    t.ApplyPreset(-9999); // "Generic Inline"
    // The || lets a first failed attempt be followed by a second try before the test gives up.
    ASSERT_TRUE(t.EnsureValidMasterKey() || t.EnsureValidMasterKey());
    BuildSimpleSystem(4, 16);
    t.Generate();
    ExpectSoundSystem(file(), t);
    // Keys T, C2-5 and M1 come from BuildSimpleSystem; T gets the master key's cuts.
    EXPECT_EQ(file().FindKeyByNumber("T")->key_cuts, t.MasterKey);
    EXPECT_FALSE(t.Busy);

    // Cuts typed by hand (version -1) are kept by the next run.
    PKey typed = file().FindKeyByNumber("C2-5");
    std::string typedCuts = typed->key_cuts;
    // Version -1 marks cuts as typed by hand; UpdateKey writes the change back to the file.
    typed->key_version = -1;
    file().UpdateKey(*typed);
    t.Generate();
    EXPECT_EQ(typed->key_cuts, typedCuts);
    ExpectSoundSystem(file(), t);

    // After a release every key keeps its cuts; a key added later is coded around them.
    std::map<std::string, std::string> released;
    for (PKey k : file().KeysById()) {
        // Version 1 on every key stands for a release; their cuts are kept to compare after the
        // next run.
        k->key_version = 1;
        file().UpdateKey(*k);
        released[k->key_number] = k->key_cuts;
    }
    PKey added = AddKey("C1-16");
    PLock lock = AddLock("L1-16");
    // The new key shares its new lock with M1 and T, so it must be coded around their released
    // cuts.
    for (const char* n : {"C1-16", "M1", "T"})
        Link(file().FindKeyByNumber(n), lock);
    t.Generate();
    for (PKey k : file().KeysById()) {
        if (k != added) {
            EXPECT_EQ(k->key_cuts, released[k->key_number]) << k->key_number;
        }
    }
    ExpectSoundSystem(file(), t);
    // Reloading from the file shows that both the typed and the new cuts were written, not just
    // held in memory.
    file().LoadFile();
    EXPECT_EQ(file().FindKeyByNumber("C2-5")->key_cuts, typedCuts);
    EXPECT_FALSE(file().FindKeyByNumber("C1-16")->key_cuts.empty());
}

TEST_F(GeneratorTest, OneKeyOnEveryLockGetsTheMasterKey)
{
    auto& t = type();
    PKey only = AddKey("A");
    Link(only, AddLock("L1"));
    Link(only, AddLock("L2"));
    t.Generate();
    EXPECT_EQ(only->key_cuts, t.MasterKey);
}

TEST_F(GeneratorTest, HierarchyReadings)
{
    auto& t = type();
    // Two keys with the same locks are siblings under the top; a key without locks hangs
    // directly under the top and is coded too; without a key on every lock a virtual top is
    // used and the master key itself may be given to a key.
    PLock l1 = AddLock("L1");
    PLock l2 = AddLock("L2");
    PKey top = AddKey("T");
    PKey a = AddKey("A");
    PKey b = AddKey("B");
    PKey loose = AddKey("X");
    for (PLock l : {l1, l2})
        Link(top, l);
    Link(a, l1);
    Link(b, l1);
    t.Generate();
    EXPECT_EQ(top->key_cuts, t.MasterKey);
    EXPECT_NE(a->key_cuts, b->key_cuts);
    EXPECT_FALSE(loose->key_cuts.empty());
    EXPECT_NE(loose->key_cuts, t.MasterKey);
    // A and B share L1 and both open it: no phantoms among them.
    EXPECT_EQ(t.FindKeysWithPhantoms(), 0);
}

TEST_F(GeneratorTest, TooSmallSystemRunsOutOfCodes)
{
    auto& t = type();
    // Two chambers over four symbols allow at most 4 × 4 = 16 combinations before the cut rules
    // remove more, too few for this system.
    t.SetNumberPins(2);
    t.SetCutSymbols("0123");
    t.SetMinCutDiff(2);
    t.SetMaxAlikeAdjCuts(2);
    ASSERT_TRUE(t.EnsureValidMasterKey() || t.EnsureValidMasterKey());
    BuildSimpleSystem(1, 12);
    // Cuts and version of every key before the run, to prove the failed run changed nothing.
    std::vector<std::string> before;
    for (PKey k : file().KeysById())
        before.push_back(k->key_cuts + "|" + std::to_string(k->key_version));
    try {
        t.Generate();
        FAIL() << "expected Error_AllCodesUsed";
    } catch (const TTumbralException& e) {
        EXPECT_EQ(e.Code(), "Error_AllCodesUsed");
    }
    std::vector<std::string> after;
    for (PKey k : file().KeysById())
        after.push_back(k->key_cuts + "|" + std::to_string(k->key_version));
    EXPECT_EQ(before, after);
    EXPECT_FALSE(t.Busy);
}

TEST_F(GeneratorTest, InvalidMasterKeyIsRefused)
{
    auto& t = type();
    // The unchecked setter lets a master key that breaks the rules into the type, so only Generate
    // can refuse it.
    t.SetMasterKeyUnchecked("99");
    BuildSimpleSystem(1, 2);
    try {
        t.Generate();
        FAIL();
    } catch (const TTumbralException& e) {
        EXPECT_EQ(e.Code(), "Error_InvalidMasterKey");
    }
}

TEST_F(GeneratorTest, CancelLeavesEverythingUnchanged)
{
    auto& t = type();
    BuildSimpleSystem(2, 8);
    t.Generate();
    // Saving first makes Modified() false, so the check after the abort shows that it left nothing
    // unsaved.
    file().SaveAS(":memory:");
    std::vector<std::string> before;
    for (PKey k : file().KeysById())
        before.push_back(k->key_cuts);
    for (PLock l : file().LocksById())
        before.push_back(l->lock_pinning + std::to_string(l->lock_version)
                         + std::to_string(l->changed));

    // Abort is pressed on the first progress report; the hooks are cleared afterwards so later
    // tests run without them.
    TSilentProgress progress;
    SetGlobalProgress(&progress);
    // Press Abort as soon as the generator reports progress.
    t.OnProgress = [&](TSystemType*, int) { progress.PressAbort(); };
    EXPECT_THROW(t.Generate(), TAbortException);
    t.OnProgress = nullptr;
    SetGlobalProgress(nullptr);

    std::vector<std::string> after;
    for (PKey k : file().KeysById())
        after.push_back(k->key_cuts);
    for (PLock l : file().LocksById())
        after.push_back(l->lock_pinning + std::to_string(l->lock_version)
                        + std::to_string(l->changed));
    EXPECT_EQ(before, after);
    EXPECT_FALSE(file().Modified());
    EXPECT_FALSE(t.Busy);
}

TEST_F(GeneratorTest, OdometerStepsInStepWithTheMasterKey)
{
    auto& t = type();
    t.SetNumberPins(6);
    t.SetCutSymbols("0123456789");
    t.SetMaxAlikeAdjCuts(6);
    // Six equal cuts of 4 on a ten-digit symbol set; allowing six alike adjacent cuts lets the key
    // pass.
    ASSERT_TRUE(t.SetMasterKey("444444"));
    t.SetCylinderOrder("FEDCBA");
    t.SaveSettings();

    // Only chamber 6 (first in cylinder order) progresses.
    struct TProbe : TSystemType_GenericInline
    {
        using TSystemType_GenericInline::ChamberFlags;
        using TSystemType_GenericInline::TSystemType_GenericInline;
    };

    // TProbe only makes the protected ChamberFlags and the constructor reachable; the settings
    // saved above are loaded into it.
    TProbe probe(file());
    ASSERT_EQ(probe.MasterKey, "444444");
    probe.ChamberFlags = {0, 0, 0, 0, 0, 1};
    RCuts node;
    node.cuts = probe.TopMasterCuts;
    std::vector<int> seen;
    int32_t pos = 0;
    // The loop stops at the first nonzero position or after five steps.
    for (int i = 0; i < 5 && pos == 0; ++i) {
        pos = probe.NextCombination(probe.TopMasterCuts, 0, node);
        seen.push_back(node.cuts[5]);
    }
    // Each step moves chamber 6 by two and wraps past 9 to 0; the fifth step reaches 4 again, the
    // master key's cut.
    EXPECT_EQ(seen, (std::vector<int>{6, 8, 0, 2, 4}));
    EXPECT_EQ(pos, 6) << "back at the master key's cut: carried out of the last position";
}
