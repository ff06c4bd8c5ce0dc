// Generated cuts, pinnings and phantom findings of seeded systems, compared byte for byte with a
// reference run kept under fixtures/engine/generator/. The systems have the wizards' shapes
// (top, masters, change keys; trees; several change keys per lock; keys across masters; keys
// without locks) with 6 to 10 chambers; a second round releases some keys, types others (some
// on purpose with the cuts of another key, so phantoms exist before coding), adds keys, locks
// and links, unlinks one, and codes again.
//
// Each system is coded three ways: with the opening index and the skipping of combinations that
// cannot pass (the default), with the index but every combination made, and by the reference
// method (every check pair by pair, every combination made).
//
// TUMBRAL_WRITE_FIXTURES=1 writes the reference files instead of comparing with them.
#include "EngineFixture.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <tuple>

namespace {

struct TScenario
{
    const char* name;
    uint32_t seed;
    int pins;
    const char* symbols;
    int step;

    enum TShape
    {
        Simple,
        Tree,
        Dense,
        Cross,
    } shape;

    int masters;
    int perMaster; // change keys (Simple, Cross), locks (Dense) or the width (Tree)
    int perLock;   // change keys per lock (Dense)
    bool relaxed;
};

const TScenario kScenarios[] = {
    {"simple6", 11, 6, "0123456789", 2, TScenario::Simple, 3, 12, 1, false},
    {"simple7", 12, 7, "0123456789", 2, TScenario::Simple, 5, 20, 1, false},
    {"tree8", 13, 8, "0123456789", 2, TScenario::Tree, 3, 4, 1, false},
    {"cross9", 14, 9, "0123456789", 2, TScenario::Cross, 4, 15, 1, false},
    {"dense10", 15, 10, "0123456789", 2, TScenario::Dense, 2, 6, 4, false},
    {"simple10", 16, 10, "0123456789", 2, TScenario::Simple, 4, 40, 1, false},
    {"relaxed6", 17, 6, "0123456789", 2, TScenario::Simple, 3, 10, 1, true},
    {"tight6", 18, 6, "012345", 2, TScenario::Simple, 4, 14, 1, false},
    {"dense6", 19, 6, "12345678", 2, TScenario::Dense, 3, 4, 3, false},
    {"tree7", 20, 7, "0123456789", 2, TScenario::Tree, 2, 5, 1, false},
    {"cross8", 21, 8, "0123456789", 1, TScenario::Cross, 3, 8, 1, false},
    {"simple9", 22, 9, "0123456789", 2, TScenario::Simple, 6, 25, 1, false},
};

class TRng
{
public:
    explicit TRng(uint32_t seed)
        : m_g(seed)
    {}

    // The raw engine output is the same everywhere; distributions are not.
    int Below(int n) { return n <= 0 ? 0 : static_cast<int>(m_g() % static_cast<uint32_t>(n)); }

    bool Chance(int percent) { return Below(100) < percent; }

private:
    std::mt19937 m_g;
};

enum class TMethod
{
    Indexed,
    IndexedEveryCombination,
    Pairwise,
};

using TParam = std::tuple<TScenario, TMethod>;

std::string FixturePath(const std::string& name)
{
    return std::string(TUMBRAL_FIXTURES) + "/engine/generator/" + name + ".txt";
}

class GeneratorReferenceTest
    : public EngineTest
    , public ::testing::WithParamInterface<TParam>
{
protected:
    void Configure(const TScenario& s, TRng& rng)
    {
        auto& t = type();
        t.RelaxedRules = s.relaxed;
        t.SetNumberPins(s.pins);
        t.SetCutSymbols(s.symbols);
        t.SetMinCutDiff(s.step);
        t.SetMinPinSize(s.step);
        t.SetMaxAdjDiff(5 + rng.Below(3));
        t.SetMaxAlikeAdjCuts(2 + rng.Below(2));
        t.SetDeepestFirstCut(t.DeepestCut - rng.Below(3));
        std::string order;
        for (int i = 0; i < s.pins; ++i)
            order += static_cast<char>('A' + i);
        for (int i = s.pins - 1; i > 0; --i)
            std::swap(order[i], order[rng.Below(i + 1)]);
        t.SetCylinderOrder(order);
        TCuts tmk(s.pins);
        for (int tries = 0; tries < 100000; ++tries) {
            for (auto& c : tmk)
                c = static_cast<uint8_t>(rng.Below(t.DeepestCut + 1));
            if (t.ValidateCuts(tmk, true))
                break;
        }
        ASSERT_TRUE(t.SetMasterKey(t.CutsToString(tmk)));
    }

    PKey Key(const std::string& number)
    {
        RKey k;
        k.key_number = number;
        k.key_order = file().KeyCount();
        return file().InsertKey(k);
    }

    PLock Lock(const std::string& number)
    {
        RLock l;
        l.lock_number = number;
        l.lock_order = file().LockCount();
        return file().InsertLock(l);
    }

    void Links(PLock lock, const std::vector<PKey>& keys)
    {
        for (PKey k : keys)
            file().AddKeyLock(k->key_id, lock->lock_id);
    }

    void TreeNode(
        TRng& rng, const std::string& number, std::vector<PKey> ancestors, int depth, int width)
    {
        PKey key = Key(number);
        ancestors.push_back(key);
        int children = depth >= 3 ? 0 : 1 + rng.Below(width);
        if (children == 0 || (depth > 0 && rng.Chance(15))) {
            Links(Lock("L" + number.substr(1)), ancestors);
            return;
        }
        for (int c = 0; c < children; ++c)
            TreeNode(rng, number + "." + std::to_string(c), ancestors, depth + 1, width);
    }

    void Build(const TScenario& s, TRng& rng)
    {
        file().BeginBulk();
        PKey top = Key("T");
        std::vector<PKey> masters;
        for (int m = 0; m < s.masters && s.shape != TScenario::Tree; ++m)
            masters.push_back(Key("M" + std::to_string(m)));
        switch (s.shape) {
        case TScenario::Simple:
        case TScenario::Cross:
            for (int m = 0; m < s.masters; ++m) {
                for (int c = 0; c < s.perMaster; ++c) {
                    std::string n = std::to_string(m) + "-" + std::to_string(c);
                    Links(Lock("L" + n), {Key("C" + n), masters[m], top});
                }
            }
            break;
        case TScenario::Dense:
            for (int m = 0; m < s.masters; ++m) {
                for (int l = 0; l < s.perMaster; ++l) {
                    std::string n = std::to_string(m) + "-" + std::to_string(l);
                    std::vector<PKey> keys{masters[m], top};
                    for (int c = 0; c < s.perLock; ++c)
                        keys.push_back(Key("C" + n + "." + std::to_string(c)));
                    Links(Lock("L" + n), keys);
                }
            }
            break;
        case TScenario::Tree:
            for (int m = 0; m < s.masters; ++m)
                TreeNode(rng, "G" + std::to_string(m), {top}, 1, s.perMaster);
            break;
        }
        if (s.shape == TScenario::Cross) {
            // Keys across masters: each opens a few locks of different masters.
            const auto& locks = file().LocksById();
            for (int g = 0; g < 3; ++g) {
                PKey key = Key("X" + std::to_string(g));
                for (int i = 0; i < 4; ++i) {
                    PLock lock =
                        locks[static_cast<size_t>(rng.Below(static_cast<int>(locks.size())))];
                    if (!file().IsKeyLock(key->key_id, lock->lock_id))
                        file().AddKeyLock(key->key_id, lock->lock_id);
                }
            }
            // A second key on the locks of one master: the same lock set, a sibling.
            PKey twin = Key("M0b");
            const auto& links = file().KeyLocksByKey();
            std::vector<int64_t> ids;
            for (int i = file().FirstKeyLockOfKey(masters[0]->key_id);
                 i >= 0 && i < static_cast<int>(links.size())
                 && links[i]->key_id == masters[0]->key_id;
                 ++i)
                ids.push_back(links[i]->lock_id);
            for (int64_t id : ids)
                file().AddKeyLock(twin->key_id, id);
            Key("Loose"); // no locks: coded directly under the top
        }
        file().EndBulk(true);
    }

    // Second round: release, type, add and unlink, as a locksmith would between two codings.
    void Change(const TScenario& s, TRng& rng)
    {
        auto& t = type();
        std::vector<PKey> keys = file().KeysById();
        file().BeginBulk();
        for (PKey k : keys) {
            if (rng.Chance(30)) {
                k->key_version = 1;
                file().UpdateKey(*k);
            }
        }
        for (PLock l : file().LocksById()) {
            if (rng.Chance(20)) {
                l->lock_version = 1;
                file().UpdateLock(*l);
            }
        }
        // Typed keys; in some systems one with the cuts of another key, so that both open each
        // other's locks, and in some a change key with too few cuts.
        std::vector<PKey> changeKeys;
        for (PKey k : keys) {
            int first = file().FirstKeyLockOfKey(k->key_id);
            const auto& kl = file().KeyLocksByKey();
            if (first >= 0
                && (first + 1 == static_cast<int>(kl.size()) || kl[first + 1]->key_id != k->key_id))
                changeKeys.push_back(k);
        }
        for (int i = 0; i < 2 + static_cast<int>(s.seed % 2); ++i) {
            PKey k =
                changeKeys[static_cast<size_t>(rng.Below(static_cast<int>(changeKeys.size())))];
            if (i == 0 && s.seed % 3 == 0) {
                PKey other = keys[static_cast<size_t>(rng.Below(static_cast<int>(keys.size())))];
                k->key_cuts = other->key_cuts;
            } else if (i == 1 && s.seed % 4 == 1) {
                k->key_cuts = k->key_cuts.substr(0, k->key_cuts.size() / 2);
            } else {
                TCuts cuts = t.TopMasterCuts;
                for (size_t c = 0; c < cuts.size(); ++c) {
                    if (rng.Chance(50)) {
                        int v = cuts[c] + s.step * (1 + rng.Below(3));
                        cuts[c] = static_cast<uint8_t>(v % (t.DeepestCut + 1));
                    }
                }
                k->key_cuts = t.CutsToString(cuts);
            }
            k->key_version = -1;
            file().UpdateKey(*k);
        }
        // New change keys under existing masters, and a new master over some of them.
        std::vector<PKey> masters;
        for (PKey k : keys)
            if (k->key_number[0] == 'M' || k->key_number[0] == 'G')
                masters.push_back(k);
        PKey top = file().FindKeyByNumber("T");
        PKey group = Key("N");
        for (int i = 0; i < 4 && !masters.empty(); ++i) {
            PKey m = masters[static_cast<size_t>(rng.Below(static_cast<int>(masters.size())))];
            std::string n = "n" + std::to_string(i);
            std::vector<PKey> on{Key("C" + n), m, top};
            if (i < 2)
                on.push_back(group);
            Links(Lock("L" + n), on);
        }
        // One link less: a change key loses its lock.
        const auto& links = file().KeyLocksByKey();
        for (PKey k : keys) {
            int first = file().FirstKeyLockOfKey(k->key_id);
            if (k->key_number[0] == 'C' && first >= 0 && rng.Chance(10)) {
                file().SetKeyLock(k->key_id, links[static_cast<size_t>(first)]->lock_id, false);
                break;
            }
        }
        file().EndBulk(true);
    }

    std::string Phantoms()
    {
        auto& t = type();
        std::ostringstream out;
        int n = t.FindKeysWithPhantoms();
        out << "phantoms " << n << "\n";
        for (PKey k : file().KeysById()) {
            std::vector<PLock> locks = t.GetPhantomLocks(k);
            EXPECT_EQ(!locks.empty(), t.HasPhantoms(k->key_id)) << k->key_number;
            if (locks.empty())
                continue;
            out << "p " << k->key_number;
            for (PLock l : locks)
                out << " " << l->lock_number;
            out << "\n";
        }
        return out.str();
    }

    std::string Coding()
    {
        std::ostringstream out;
        try {
            type().Generate();
        } catch (const TTumbralException& e) {
            out << "error " << e.Code() << "\n";
        }
        for (PKey k : file().KeysById())
            out << "k " << k->key_number << " " << k->key_version << " " << k->key_cuts << "\n";
        for (PLock l : file().LocksById())
            out << "l " << l->lock_number << " " << l->lock_version << " " << l->lock_pinning
                << "\n";
        return out.str();
    }

    std::string Run(const TScenario& s)
    {
        TRng rng(s.seed);
        Configure(s, rng);
        Build(s, rng);
        std::string text = "== " + std::string(s.name) + " " + type().MasterKey + " "
                           + type().CylinderOrderText() + "\n";
        text += Coding();
        text += Phantoms();
        Change(s, rng);
        text += "== second round\n";
        text += Phantoms();
        text += Coding();
        text += Phantoms();
        return text;
    }
};

// Reports the first line that differs, which is what one wants to see of a long text.
void ExpectSameText(const std::string& expected, const std::string& actual)
{
    std::istringstream a(expected), b(actual);
    std::string la, lb;
    int line = 0;
    while (true) {
        ++line;
        bool ha = static_cast<bool>(std::getline(a, la));
        bool hb = static_cast<bool>(std::getline(b, lb));
        if (!ha && !hb)
            break;
        ASSERT_EQ(la, lb) << "first difference at line " << line;
    }
    EXPECT_EQ(expected, actual);
}

} // namespace

TEST_P(GeneratorReferenceTest, SameAsTheReferenceRun)
{
    const auto& [s, method] = GetParam();
    type().PairwiseCheck = method == TMethod::Pairwise;
    type().SkipInvalidCombinations = method == TMethod::Indexed;
    std::string text = Run(s);
    type().PairwiseCheck = false;
    type().SkipInvalidCombinations = true;
    if (std::getenv("TUMBRAL_WRITE_FIXTURES") && method == TMethod::Pairwise) {
        std::ofstream(FixturePath(s.name), std::ios::binary) << text;
        GTEST_SKIP() << "wrote " << FixturePath(s.name);
    }
    std::ifstream in(FixturePath(s.name), std::ios::binary);
    ASSERT_TRUE(in) << FixturePath(s.name);
    std::stringstream expected;
    expected << in.rdbuf();
    ExpectSameText(expected.str(), text);
}

std::string MethodName(const ::testing::TestParamInfo<TParam>& info)
{
    static const char* const names[] = {"Indexed", "IndexedEveryCombination", "Pairwise"};
    return std::string(std::get<0>(info.param).name) + "_"
           + names[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Seeded,
                         GeneratorReferenceTest,
                         ::testing::Combine(::testing::ValuesIn(kScenarios),
                                            ::testing::Values(TMethod::Indexed,
                                                              TMethod::IndexedEveryCombination,
                                                              TMethod::Pairwise)),
                         MethodName);
