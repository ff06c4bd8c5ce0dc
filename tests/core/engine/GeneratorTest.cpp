#include "EngineFixture.h"
#include "core/common/uProgress.h"
#include "core/common/uTumbralException.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <random>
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
    ASSERT_TRUE(t.EnsureValidMasterKey() || t.EnsureValidMasterKey());
    BuildSimpleSystem(4, 16);
    t.Generate();
    ExpectSoundSystem(file(), t);
    EXPECT_EQ(file().FindKeyByNumber("T")->key_cuts, t.MasterKey);
    EXPECT_FALSE(t.Busy);

    // Cuts typed by hand (version -1) are kept by the next run.
    PKey typed = file().FindKeyByNumber("C2-5");
    std::string typedCuts = typed->key_cuts;
    typed->key_version = -1;
    file().UpdateKey(*typed);
    t.Generate();
    EXPECT_EQ(typed->key_cuts, typedCuts);
    ExpectSoundSystem(file(), t);

    // After a release every key keeps its cuts; a key added later is coded around them.
    std::map<std::string, std::string> released;
    for (PKey k : file().KeysById()) {
        k->key_version = 1;
        file().UpdateKey(*k);
        released[k->key_number] = k->key_cuts;
    }
    PKey added = AddKey("C1-16");
    PLock lock = AddLock("L1-16");
    for (const char* n : {"C1-16", "M1", "T"})
        Link(file().FindKeyByNumber(n), lock);
    t.Generate();
    for (PKey k : file().KeysById()) {
        if (k != added) {
            EXPECT_EQ(k->key_cuts, released[k->key_number]) << k->key_number;
        }
    }
    ExpectSoundSystem(file(), t);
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
    t.SetNumberPins(2);
    t.SetCutSymbols("0123");
    t.SetMinCutDiff(2);
    t.SetMaxAlikeAdjCuts(2);
    ASSERT_TRUE(t.EnsureValidMasterKey() || t.EnsureValidMasterKey());
    BuildSimpleSystem(1, 12);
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
    // The message names the key as the locksmith sees it, in either bitting direction.
    auto& t = type();
    BuildSimpleSystem(1, 2);
    for (bool reverse : {false, true}) {
        t.SetReverseBitting(reverse);
        t.SetMasterKeyUnchecked("199");
        try {
            t.Generate();
            FAIL() << "reverse " << reverse;
        } catch (const TTumbralException& e) {
            EXPECT_EQ(e.Code(), "Error_InvalidMasterKey");
            EXPECT_EQ(e.Args(), std::vector<std::string>{reverse ? "991" : "199"});
        }
    }
}

TEST_F(GeneratorTest, CancelLeavesEverythingUnchanged)
{
    auto& t = type();
    BuildSimpleSystem(2, 8);
    t.Generate();
    file().SaveAS(":memory:");
    std::vector<std::string> before;
    for (PKey k : file().KeysById())
        before.push_back(k->key_cuts);
    for (PLock l : file().LocksById())
        before.push_back(l->lock_pinning + std::to_string(l->lock_version)
                         + std::to_string(l->changed));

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
    ASSERT_TRUE(t.SetMasterKey("444444"));
    t.SetCylinderOrder("FEDCBA");
    t.SaveSettings();

    // Only chamber 6 (first in cylinder order) progresses.
    struct TProbe : TSystemType_GenericInline
    {
        using TSystemType_GenericInline::ChamberFlags;
        using TSystemType_GenericInline::TSystemType_GenericInline;
    };

    TProbe probe(file());
    ASSERT_EQ(probe.MasterKey, "444444");
    probe.ChamberFlags = {0, 0, 0, 0, 0, 1};
    RCuts node;
    node.cuts = probe.TopMasterCuts;
    std::vector<int> seen;
    int32_t pos = 0;
    for (int i = 0; i < 5 && pos == 0; ++i) {
        pos = probe.NextCombination(probe.TopMasterCuts, 0, node);
        seen.push_back(node.cuts[5]);
    }
    EXPECT_EQ(seen, (std::vector<int>{6, 8, 0, 2, 4}));
    EXPECT_EQ(pos, 6) << "back at the master key's cut: carried out of the last position";
}

namespace {

struct THierarchyProbe : TSystemType_GenericInline
{
    using TSystemType_GenericInline::BuildHierarchy;
    using TSystemType_GenericInline::BuildNodes;
    using TSystemType_GenericInline::GroupChildren;
    using TSystemType_GenericInline::m_nodes;
    using TSystemType_GenericInline::Strategy;
    using TSystemType_GenericInline::TSystemType_GenericInline;

    const RCuts& Node(const std::string& number) const
    {
        for (const auto& n : m_nodes)
            if (n.key->key_number == number)
                return n;
        throw std::runtime_error("no node " + number);
    }
};

} // namespace

TEST_F(GeneratorTest, ChildrenSharingALockNotAllOpenAreCodedApart)
{
    // Under the top, in lock-count order: A (L2, L7), B (L2, L3, L8), D (L4, L5, L6, L9). B shares
    // L2 with A, the group's first child, and D, still in the pool, does not open L2: B is coded in
    // a group of its own. D shares nothing with A and joins A's group.
    PKey top = AddKey("T");
    PKey a = AddKey("A");
    PKey b = AddKey("B");
    PKey d = AddKey("D");
    std::map<int, PLock> l;
    for (int i = 2; i <= 9; ++i) {
        l[i] = AddLock("L" + std::to_string(i));
        Link(top, l[i]);
    }
    for (int i : {2, 7})
        Link(a, l[i]);
    for (int i : {2, 3, 8})
        Link(b, l[i]);
    for (int i : {4, 5, 6, 9})
        Link(d, l[i]);
    THierarchyProbe probe(file());
    probe.BuildNodes();
    probe.BuildHierarchy();
    TCutGroups groups = probe.GroupChildren(probe.Node("T"));
    std::vector<std::vector<std::string>> names;
    for (const auto& g : groups) {
        names.emplace_back();
        for (const RCuts* n : g)
            names.back().push_back(n->key->key_number);
    }
    EXPECT_EQ(names, (std::vector<std::vector<std::string>>{{"A", "D"}, {"B"}}));
    // The whole system still codes without phantoms.
    type().Generate();
    EXPECT_EQ(type().FindKeysWithPhantoms(), 0);
}

TEST_F(GeneratorTest, FlatteningKeepsAtMostTwoAncestorsWithSixChambers)
{
    // A chain T > G > M > C (lock sets shrinking) keeps its depth by default; the second and
    // third strategies hang C under G, so no key has more than two ancestors.
    PKey keys[4] = {AddKey("T"), AddKey("G"), AddKey("M"), AddKey("C")};
    for (int i = 0; i < 4; ++i) {
        PLock lock = AddLock("L" + std::to_string(i));
        for (int k = 0; k <= 3 - i; ++k)
            Link(keys[k], lock);
    }
    THierarchyProbe probe(file());
    probe.BuildNodes();
    probe.BuildHierarchy();
    EXPECT_EQ(probe.Node("C").parent->key->key_number, "M");
    probe.Strategy = TStrategy::st_LimitParents;
    probe.BuildNodes();
    probe.BuildHierarchy();
    EXPECT_EQ(probe.Node("C").parent->key->key_number, "G");
    EXPECT_EQ(probe.Node("M").parent->key->key_number, "G");
    EXPECT_EQ(probe.Node("G").parent->key->key_number, "T");
}

TEST_F(GeneratorTest, KeptMasterCutsThatNoLongerFitStopTheCodingCleanly)
{
    // M's cuts were typed for four chambers; the system now has six.
    PKey top = AddKey("T");
    PKey m = AddKey("M", "1357", -1);
    PKey c1 = AddKey("C1");
    PKey c2 = AddKey("C2");
    for (PKey c : {c1, c2}) {
        PLock l = AddLock("L" + c->key_number);
        Link(c, l);
        Link(m, l);
        Link(top, l);
    }
    try {
        type().Generate();
        FAIL() << "expected Error_MasterCutsDoNotFit";
    } catch (const TTumbralException& e) {
        EXPECT_EQ(e.Code(), "Error_MasterCutsDoNotFit");
    }
    EXPECT_EQ(m->key_cuts, "1357");
    EXPECT_TRUE(c1->key_cuts.empty());
    EXPECT_TRUE(top->key_cuts.empty());
    EXPECT_FALSE(type().Busy);
}

TEST_F(GeneratorTest, SteppingOverCombinationsThatCannotPassKeepsTheCuts)
{
    // Ten chambers and many change keys per master: most combinations break the master key
    // rule or a one-chamber rule, and with the skipping they are never made.
    auto& t = type();
    t.ApplyPreset(-9999); // "Generic Inline"
    t.SetNumberPins(10);
    t.SettingsChanged();
    ASSERT_TRUE(t.SetMasterKey("2464246424"));
    t.SetCylinderOrder("JIHGFEDCBA");
    BuildSimpleSystem(6, 60);
    auto code = [&](bool skip) {
        t.SkipInvalidCombinations = skip;
        t.Generate();
        std::vector<std::string> cuts;
        for (PKey k : file().KeysById())
            cuts.push_back(k->key_cuts);
        return std::make_pair(cuts, t.CandidatesTried);
    };
    auto [skipped, made] = code(true);
    auto [all, tried] = code(false);
    t.SkipInvalidCombinations = true;
    EXPECT_EQ(skipped, all);
    EXPECT_LT(made, tried);
    std::cout << "candidates made " << made << " of " << tried << "\n";
}

TEST_F(GeneratorTest, OnlyCombinationsThatCannotPassAreSteppedOver)
{
    // Random rules, master keys, chamber flags and starting cuts (some out of step, some fixed
    // chambers away from the base): the combinations that pass the master key rule and the cut
    // rules come in the same order with and without the skipping.
    struct TProbe : TSystemType_GenericInline
    {
        using TSystemType_GenericInline::ChamberFlags;
        using TSystemType_GenericInline::m_tmkCheckOff;
        using TSystemType_GenericInline::NextCandidate;
        using TSystemType_GenericInline::PrepareSkipping;
        using TSystemType_GenericInline::Rotating;
        using TSystemType_GenericInline::TSystemType_GenericInline;
    };

    std::mt19937 rng(3);
    int64_t made = 0, all = 0;
    int rounds = 0;
    for (int round = 0; round < 150; ++round) {
        TProbe p(file());
        int pins = 3 + static_cast<int>(rng() % 4);
        p.SetNumberPins(pins);
        p.SetCutSymbols(rng() % 2 ? "0123456789" : "012345");
        p.SetMinCutDiff(1 + static_cast<int>(rng() % 3));
        p.SetShallowestCut(static_cast<int>(rng() % 3));
        p.SetDeepestFirstCut(p.DeepestCut - static_cast<int>(rng() % 4));
        p.SetMaxAdjDiff(3 + static_cast<int>(rng() % 7));
        p.SetMaxAlikeAdjCuts(1 + static_cast<int>(rng() % 3));
        p.RelaxedRules = rng() % 4 == 0;
        TCuts tmk(static_cast<size_t>(pins));
        bool valid = false;
        for (int i = 0; i < 1000 && !valid; ++i) {
            for (auto& c : tmk)
                c = static_cast<uint8_t>(rng() % (p.DeepestCut + 1));
            valid = p.SetMasterKey(p.CutsToString(tmk));
        }
        if (!valid)
            continue;
        std::string order;
        for (int i = 0; i < pins; ++i)
            order += static_cast<char>('A' + i);
        std::shuffle(order.begin(), order.end(), rng);
        p.SetCylinderOrder(order);
        p.ChamberFlags.assign(static_cast<size_t>(pins), 0);
        for (auto& f : p.ChamberFlags)
            f = static_cast<uint8_t>(rng() % 3);
        p.ChamberFlags[rng() % static_cast<size_t>(pins)] = 1;
        p.Rotating = rng() % 2;
        p.m_tmkCheckOff = rng() % 3 == 0;
        p.PrepareSkipping();
        TCuts base(static_cast<size_t>(pins));
        RCuts start;
        start.cuts.resize(static_cast<size_t>(pins));
        for (int c = 0; c < pins; ++c) {
            base[c] = rng() % 2 ? tmk[c] : static_cast<uint8_t>(rng() % (p.DeepestCut + 1));
            bool odd = rng() % 5 == 0;
            if (p.ChamberFlags[c] == 1)
                start.cuts[c] = odd ? static_cast<uint8_t>(rng() % (p.DeepestCut + 1)) : tmk[c];
            else
                start.cuts[c] = odd ? static_cast<uint8_t>(rng() % (p.DeepestCut + 1)) : base[c];
        }
        auto enumerate = [&](bool skip) {
            std::vector<TCuts> passed;
            RCuts node = start;
            for (int steps = 0; steps < 300000; ++steps) {
                (skip ? made : all) += 1;
                if (p.NextCandidate(base, node, skip) >= pins)
                    break;
                if (p.CheckTopMasterCuts(node) && p.ValidateCuts(node.cuts, false))
                    passed.push_back(node.cuts);
            }
            return passed;
        };
        EXPECT_EQ(enumerate(true), enumerate(false)) << "round " << round;
        ++rounds;
    }
    EXPECT_GT(rounds, 100);
    EXPECT_LT(made * 2, all);
}

namespace {

// A type of its own whose master key rule lets every combination pass, so progressing chambers
// may keep the master key's cut, which the in-line rule forbids.
struct TOwnMasterRule : TSystemType_GenericInline
{
    using TSystemType_GenericInline::TSystemType_GenericInline;

    static const TSystemTypeClass& OwnClass()
    {
        static const TSystemTypeClass cls{"TOwnMasterRule", "Own_Master_Rule", nullptr, {}, {}};
        return cls;
    }

    const TSystemTypeClass& Class() const override { return OwnClass(); }

    bool CheckTopMasterCuts(const RCuts&) override { return true; }
};

// The same type claiming that the in-line skipping fits it, which it does not.
struct TOwnMasterRuleSkipping : TOwnMasterRule
{
    using TOwnMasterRule::TOwnMasterRule;

    bool SkippingApplies() const override { return true; }
};

} // namespace

TEST_F(GeneratorTest, ADerivedTypeKeepsItsOwnMasterKeyRule)
{
    // The skipping knows the in-line master key rule only: a derived type makes every
    // combination and gets the cuts its own rule allows, with the skipping asked for or not.
    type().SetNumberPins(6);
    ASSERT_TRUE(type().SetMasterKey("246824"));
    type().SaveSettings();
    BuildSimpleSystem(3, 12);
    auto code = [&](TSystemType_GenericInline& t, bool skip) {
        t.SkipInvalidCombinations = skip;
        t.Generate();
        std::vector<std::string> cuts;
        for (PKey k : file().KeysById())
            cuts.push_back(k->key_cuts);
        return cuts;
    };
    TOwnMasterRule own(file());
    std::vector<std::string> every = code(own, false);
    EXPECT_EQ(code(own, true), every);
    EXPECT_NE(code(type(), true), every);
    TOwnMasterRuleSkipping claiming(file());
    EXPECT_NE(code(claiming, true), every);
}
