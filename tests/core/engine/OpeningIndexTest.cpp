// The opening index against the pairwise method it replaces: the same openings and phantoms on
// random systems, and incremental updates that end where a rebuild from scratch starts.
#include "EngineFixture.h"
#include "core/engine/uOpeningIndex.h"
#include "core/engine/uProjectOpenings.h"

#include <random>

namespace {

// Whether the cuts fit the lines in every chamber, as the in-line type decides it.
bool Fits(const std::vector<uint8_t>& cuts, const std::vector<uint64_t>& lines)
{
    if (cuts.size() < lines.size())
        return false;
    for (size_t c = 0; c < lines.size(); ++c)
        if (cuts[c] >= 64 || !((lines[c] >> cuts[c]) & 1))
            return false;
    return true;
}

} // namespace

TEST(OpeningIndex, QueriesMatchAPairwiseWalk)
{
    // Few values per chamber, so that many keys open many locks; lines are set, shrunk and
    // cleared again, keys cut, re-cut and dropped, across several row growths.
    std::mt19937 rng(5);
    for (int chambers : {2, 5, 16}) {
        const int values = 4;
        TOpeningIndex index;
        index.Reset(chambers, values);
        std::vector<std::vector<uint64_t>> locks;
        std::vector<std::vector<uint8_t>> keys;
        for (int round = 0; round < 300; ++round) {
            size_t lock = rng() % (locks.size() + 3);
            std::vector<uint64_t> lines(static_cast<size_t>(chambers));
            for (auto& l : lines)
                l = rng() % 16 | (rng() % 2 ? uint64_t{1} << 40 : 0); // a bit past the values
            if (rng() % 5 == 0)
                lines.clear();
            index.SetLock(lock, lines);
            locks.resize(std::max(locks.size(), lock + 1), std::vector<uint64_t>(chambers));
            for (size_t c = 0; c < static_cast<size_t>(chambers); ++c)
                locks[lock][c] = c < lines.size() ? lines[c] & 15 : 0;

            size_t key = rng() % (keys.size() + 3);
            std::vector<uint8_t> cuts(static_cast<size_t>(chambers));
            for (auto& c : cuts)
                c = static_cast<uint8_t>(rng() % values);
            if (rng() % 7 == 0)
                cuts.pop_back(); // too short: opens nothing
            if (rng() % 9 == 0)
                cuts[0] = values; // past the values: opens nothing
            index.SetKey(key, cuts);
            keys.resize(std::max(keys.size(), key + 1));
            keys[key] = cuts;
        }
        ASSERT_TRUE(index.Consistent());
        for (size_t k = 0; k < keys.size(); ++k) {
            std::vector<size_t> expected, found;
            for (size_t l = 0; l < locks.size(); ++l)
                if (Fits(keys[k], locks[l]) && keys[k][0] < values)
                    expected.push_back(l);
            index.AnyLockOpenedBy(keys[k], [&](size_t l) {
                found.push_back(l);
                return false;
            });
            EXPECT_EQ(found, expected) << "chambers " << chambers << " key " << k;
        }
        for (size_t l = 0; l < locks.size(); ++l) {
            std::vector<size_t> expected, found;
            for (size_t k = 0; k < keys.size(); ++k)
                if (keys[k].size() == static_cast<size_t>(chambers) && keys[k][0] < values
                    && Fits(keys[k], locks[l]))
                    expected.push_back(k);
            index.AnyKeyOpening(locks[l], [&](size_t k) {
                found.push_back(k);
                return false;
            });
            EXPECT_EQ(found, expected) << "chambers " << chambers << " lock " << l;
        }
    }
}

using OpeningIndexProjectTest = EngineTest;

TEST_F(OpeningIndexProjectTest, PhantomsAsThePairwiseMethodFindsThem)
{
    // A coded system whose change keys then get random cuts, so that many keys open locks of
    // others; the index, the in-line pairwise method and the literal definition agree.
    auto& t = type();
    t.SetNumberPins(5);
    t.SetCutSymbols("0123");
    t.SetMinCutDiff(1);
    t.SetMaxAlikeAdjCuts(5);
    t.SetMaxAdjDiff(9);
    ASSERT_TRUE(t.SetMasterKey("00000"));
    BuildSimpleSystem(4, 30);
    std::mt19937 rng(9);
    for (PKey k : file().KeysById()) {
        std::string cuts;
        for (int c = 0; c < 5; ++c)
            cuts += static_cast<char>('0' + rng() % 2);
        if (rng() % 10 == 0)
            cuts = "01"; // too short
        k->key_cuts = k->key_number == "T" ? "00000" : cuts;
    }
    t.RecalculateAllPinnings();

    int indexed = t.FindKeysWithPhantoms();
    std::vector<int64_t> found = t.KeysWithPhantomIds;
    t.PairwiseCheck = true;
    EXPECT_EQ(t.FindKeysWithPhantoms(), indexed);
    EXPECT_EQ(t.KeysWithPhantomIds, found);
    EXPECT_EQ(t.TSystemType::FindKeysWithPhantoms(), indexed);
    EXPECT_EQ(t.KeysWithPhantomIds, found);
    EXPECT_GT(indexed, 20);
    std::vector<std::vector<PLock>> pairwise;
    for (PKey k : file().KeysById())
        pairwise.push_back(t.GetPhantomLocks(k));
    t.PairwiseCheck = false;
    for (size_t i = 0; i < file().KeysById().size(); ++i)
        EXPECT_EQ(t.GetPhantomLocks(file().KeysById()[i]), pairwise[i]) << i;
    std::vector<const RKey*> all(file().KeysById().begin(), file().KeysById().end());
    EXPECT_EQ(t.GetPhantomLocksOfKeys(all), pairwise);
}

TEST_F(OpeningIndexProjectTest, IncrementalUpdatesEqualARebuild)
{
    auto& t = type();
    BuildSimpleSystem(3, 8);
    t.Generate();
    auto openings = t.NewOpenings();
    openings->Rebuild();
    auto expectRebuilt = [&](const char* step) {
        auto rebuilt = t.NewOpenings();
        rebuilt->Rebuild();
        EXPECT_TRUE(openings->SameAs(*rebuilt)) << step;
    };

    // Typing a key's cuts: the key's row and its lock's lines, which lose the old cuts.
    PKey typed = file().FindKeyByNumber("C1-3");
    typed->key_cuts = file().FindKeyByNumber("C2-5")->key_cuts;
    openings->KeyChanged(typed);
    expectRebuilt("typed cuts");
    EXPECT_FALSE(openings->PhantomLockSlots(typed).empty());

    // Cuts removed from a master: every lock of it shrinks.
    PKey master = file().FindKeyByNumber("M0");
    master->key_cuts.clear();
    openings->KeyChanged(master);
    expectRebuilt("master without cuts");

    // Deleting a key: the locks it was on are worked out again without it.
    PKey deleted = file().FindKeyByNumber("M1");
    int64_t deletedId = deleted->key_id;
    file().DeleteKey(deleted);
    openings->KeyDeleted(deletedId);
    expectRebuilt("deleted key");

    // Unlinking a lock from a key, then linking it to another.
    PLock lock = file().FindLockByNumber("L2-2");
    PKey change = file().FindKeyByNumber("C2-2");
    file().SetKeyLock(change->key_id, lock->lock_id, false);
    openings->LockChanged(lock);
    expectRebuilt("unlinked");
    PKey other = file().FindKeyByNumber("C0-0");
    file().SetKeyLock(other->key_id, lock->lock_id, true);
    openings->KeyChanged(other);
    expectRebuilt("linked");

    // A new key on a new lock, made known through the lock alone; then the lock deleted.
    PKey added = AddKey("C9", "0246802468");
    PLock addedLock = AddLock("L9");
    Link(added, addedLock);
    Link(file().FindKeyByNumber("T"), addedLock);
    openings->LockChanged(addedLock);
    expectRebuilt("new lock and key");
    int64_t addedLockId = addedLock->lock_id;
    file().DeleteLock(addedLock);
    openings->LockDeleted(addedLockId);
    expectRebuilt("deleted lock");
}

namespace {

// A type whose key opens a lock when all but the first chamber fit: not what the index decides,
// so it declares the pairwise method.
struct TLenientInline : TSystemType_GenericInline
{
    using TSystemType_GenericInline::TSystemType_GenericInline;

    bool Opens(const TCuts& cuts, const TShearLines& lines) const override
    {
        if (cuts.size() < lines.size())
            return false;
        for (size_t c = 1; c < lines.size(); ++c)
            if (!((lines[c] >> cuts[c]) & 1))
                return false;
        return !lines.empty();
    }

    bool OpeningIndexApplies() const override { return false; }
};

} // namespace

TEST_F(OpeningIndexProjectTest, ATypeThatDecidesOtherwiseIsCheckedPairwise)
{
    auto& t = type();
    t.SetNumberPins(3);
    t.SetCutSymbols("0123456789");
    PLock l1 = AddLock("L1");
    PLock l2 = AddLock("L2");
    PKey a = AddKey("A", "358");
    PKey b = AddKey("B", "958");
    Link(a, l1);
    Link(b, l2);
    t.SaveSettings();
    TLenientInline lenient(file());
    lenient.RecalculateAllPinnings();
    EXPECT_EQ(t.FindKeysWithPhantoms(), 0);
    EXPECT_EQ(lenient.FindKeysWithPhantoms(), 2);
    EXPECT_EQ(lenient.GetPhantomLocks(a), std::vector<PLock>{l2});
}
