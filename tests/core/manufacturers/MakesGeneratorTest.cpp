#include "EngineFixture.h"
#include "core/common/uClock.h"
#include "core/common/uTumbralException.h"
#include "core/manufacturers/uSystemType_InlineMakes.h"
#include "core/manufacturers/uSystemType_MCH_Condor.h"

#include <algorithm>
#include <set>

namespace {

class MakesGeneratorTest : public EngineTest
{
protected:
    // The drawn master keys decide whether a family codes at a size; every test draws the same
    // ones, whichever tests ran before it.
    void SetUp() override
    {
        GlobalClock().Seed(kSeed);
        EngineTest::SetUp();
    }

    static constexpr uint64_t kSeed = 1;

    TSystemType_GenericInline& UsePreset(const std::string& identifier)
    {
        file().SelectSystemType(identifier);
        auto& t = *dynamic_cast<TSystemType_GenericInline*>(file().GetSystemType());
        auto presets = Global().ListPresets(identifier);
        EXPECT_EQ(presets.size(), 1u);
        t.ApplyPreset(presets.front().Id);
        EXPECT_TRUE(t.EnsureValidMasterKey() || t.EnsureValidMasterKey());
        return t;
    }

    // Codes the system; a drawn master key that leaves too few codes for the size is drawn
    // again (a cut in the middle of the range with wide steps leaves only a few).
    static void Code(TSystemType_GenericInline& t)
    {
        for (int draw = 0;; ++draw) {
            try {
                t.Generate();
                return;
            } catch (const TTumbralException&) {
                if (draw == 20)
                    throw;
                ASSERT_TRUE(t.RandomizeMasterKey());
            }
        }
    }

    // Every key against every lock, by the type's own opening rule.
    int PairwisePhantoms(TSystemType_GenericInline& t)
    {
        int phantoms = 0;
        for (PKey k : file().KeysById())
            for (PLock l : file().LocksById())
                if (!file().IsKeyLock(k->key_id, l->lock_id) && t.KeyOpensLock(k, l))
                    ++phantoms;
        return phantoms;
    }

    // The rules every coded system of these types keeps, with the extra positions (from
    // `extra` on) of a change key within its master's.
    void ExpectSound(TSystemType_GenericInline& t, size_t extra, int masters, int changeKeys)
    {
        std::set<std::string> seen;
        for (PKey k : file().KeysById()) {
            ASSERT_FALSE(k->key_cuts.empty()) << k->key_number;
            EXPECT_TRUE(seen.insert(k->key_cuts).second) << k->key_cuts;
            EXPECT_TRUE(t.ValidateCuts(t.StringToCuts(k->key_cuts), k->key_number == "T"))
                << k->key_number << " " << k->key_cuts;
        }
        EXPECT_EQ(file().FindKeyByNumber("T")->key_cuts, t.MasterKey);
        for (int m = 0; m < masters; ++m) {
            TCuts master =
                t.StringToCuts(file().FindKeyByNumber("M" + std::to_string(m))->key_cuts);
            for (int c = 0; c < changeKeys; ++c) {
                std::string n = "C" + std::to_string(m) + "-" + std::to_string(c);
                TCuts cuts = t.StringToCuts(file().FindKeyByNumber(n)->key_cuts);
                for (size_t i = extra; i < cuts.size(); ++i)
                    EXPECT_EQ(cuts[i] & ~master[i], 0) << n;
            }
        }
        for (PLock l : file().LocksById()) {
            TShearLines sl;
            t.ComputeShearLines(sl, l);
            EXPECT_EQ(l->lock_pinning, t.ShearLinesToPinning(sl)) << l->lock_number;
        }
        EXPECT_EQ(t.FindKeysWithPhantoms(), 0);
        EXPECT_EQ(PairwisePhantoms(t), 0);
    }
};

} // namespace

TEST_F(MakesGeneratorTest, MatrixCodesWithSnakesOfTheUsableList)
{
    auto& t = dynamic_cast<TSystemType_MCH_Matrix&>(UsePreset("MCH_Matrix"));
    BuildSimpleSystem(4, 16);
    Code(t);
    ExpectSound(t, 10, 4, 16);
    for (PKey k : file().KeysById()) {
        PSnake s = t.SnakeOfCuts(t.StringToCuts(k->key_cuts));
        EXPECT_NE(std::find(t.UsableSnakes.begin(), t.UsableSnakes.end(), s), t.UsableSnakes.end())
            << k->key_cuts;
    }
    // With a limit of ten snakes the system still codes.
    t.SetSnakeLimit(10);
    t.Generate();
    ExpectSound(t, 10, 4, 16);
}

TEST_F(MakesGeneratorTest, CondorSideBytesStayWithinTheMasters)
{
    auto& t = dynamic_cast<TSystemType_MCH_Condor&>(UsePreset("MCH_Condor"));
    BuildSimpleSystem(4, 16);
    t.Generate();
    ExpectSound(t, 10, 4, 16);
    // With the side pins first in the order, they take part in the progression.
    t.ApplySetting("CylinderOrder", "GFEDCBA");
    file().Close();
    file().NewFile(":memory:");
    auto& s = dynamic_cast<TSystemType_MCH_Condor&>(UsePreset("MCH_Condor"));
    s.ApplySetting("CylinderOrder", "GFEDCBA");
    BuildSimpleSystem(4, 4);
    s.Generate();
    ExpectSound(s, 10, 4, 4);
    std::set<int> sides;
    for (PKey k : file().KeysById())
        sides.insert(s.StringToCuts(k->key_cuts).back());
    EXPECT_GT(sides.size(), 1u); // the side pins take part in the progression
}

TEST_F(MakesGeneratorTest, MotturaSideAndTopBytesStayWithinTheMasters)
{
    auto& t = UsePreset("MotturaC28");
    BuildSimpleSystem(4, 16);
    t.Generate();
    ExpectSound(t, 5, 4, 16);
}

TEST_F(MakesGeneratorTest, SevenBySevenAndVitessCodeByTheirRules)
{
    for (const char* id : {"Inline_7x7", "Abus_Vitess"}) {
        SCOPED_TRACE(id);
        auto& t = UsePreset(id);
        // A master key with room for both masters' families under the Vitess rules.
        if (std::string(id) == "Abus_Vitess")
            t.ApplySetting("MasterKey", "539712");
        BuildSimpleSystem(2, 8);
        t.Generate();
        ExpectSound(t, 99, 2, 8);
        file().Close();
        file().NewFile(":memory:");
    }
}

TEST_F(MakesGeneratorTest, NoReadableMasterKeyChangesNothing)
{
    for (const char* id : {"MCH_Matrix", "MCH_Condor", "MotturaC28"}) {
        SCOPED_TRACE(id);
        auto& t = UsePreset(id);
        BuildSimpleSystem(1, 3);
        PKey typed = file().FindKeyByNumber("C0-1");
        typed->key_cuts = "??";
        t.SetMasterKeyUnchecked("QQ12345");
        try {
            t.Generate();
            ADD_FAILURE() << "expected Error_InvalidMasterKey";
        } catch (const TTumbralException& e) {
            EXPECT_EQ(e.Code(), "Error_InvalidMasterKey");
        }
        EXPECT_EQ(typed->key_cuts, "??");
        file().Close();
        file().NewFile(":memory:");
    }
}

// Under the Vitess rules (steps of 2, master pins of at least 4) a chamber's master key cut in the
// middle of the range leaves it few other cuts: four masters of sixteen keys code under a master
// key at the ends of the range, not under every drawn one.
TEST_F(MakesGeneratorTest, VitessCodesFourMastersOfSixteenUnderARoomyMasterKey)
{
    auto& t = UsePreset("Abus_Vitess");
    t.ApplySetting("MasterKey", "51ZZZ0");
    ASSERT_EQ(t.MasterKey, "51ZZZ0");
    BuildSimpleSystem(4, 16);
    t.Generate();
    ExpectSound(t, 99, 4, 16);
}
