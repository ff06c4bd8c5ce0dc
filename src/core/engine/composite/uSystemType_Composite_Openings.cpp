// Openings of a composite: the phantom check, the generator's check of a candidate and the key
// matrix's marks, through the opening index when every axis fills its part, else key by key
// against each lock.
#include "core/engine/composite/uSystemType_Composite.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

namespace {

// The index values of a composite: every cut index of an in-line chamber, and one more for "no
// dimple".
constexpr int kIndexValues = 33;

// Caches, per lock id, the lock's shear lines and, per key id, the key's parsed cuts. Each is
// worked out on first use and reused for the life of the object, and the answer comes from the
// composite's Opens on the two.
class TCompositeOpenings : public TOpeningsCache
{
public:
    explicit TCompositeOpenings(TSystemType_Composite& type)
        : m_type(type)
    {}

    // A null key or lock, or a key without cuts, never opens. The shear lines are computed with no
    // extra cuts, no excluded key and the same final flag the index path passes.
    bool Opens(const RKey* key, const RLock* lock) override
    {
        if (!key || !lock || key->key_cuts.empty())
            return false;
        auto sl = m_shearLines.find(lock->lock_id);
        if (sl == m_shearLines.end()) {
            TShearLines lines;
            m_type.ComputeShearLines(lines, lock, {}, nullptr, true);
            sl = m_shearLines.emplace(lock->lock_id, std::move(lines)).first;
        }
        auto cuts = m_cuts.find(key->key_id);
        if (cuts == m_cuts.end())
            cuts = m_cuts.emplace(key->key_id, m_type.StringToCuts(key->key_cuts)).first;
        return m_type.Opens(cuts->second, sl->second);
    }

private:
    // Held by reference, so the composite must outlive this cache.
    TSystemType_Composite& m_type;
    std::unordered_map<int64_t, TShearLines> m_shearLines;
    std::unordered_map<int64_t, TCuts> m_cuts;
};

} // namespace

// The index is used only when the pairwise check is off, there is at least one axis and every axis
// says its part fits the index. An empty axis list falls back to the key-by-key path.
bool TSystemType_Composite::CompositeIndexApplies() const
{
    if (PairwiseCheck || Axes.empty())
        return false;
    for (const auto& a : Axes)
        if (!a->IndexApplies())
            return false;
    return true;
}

// Builds an opening index over the project with one position per chamber and kIndexValues values
// per position. The two lambdas turn a lock's shear lines into index sets and a key's cuts into
// index values, each chamber through the axis that ChamberAxis names for it. Chambers beyond
// ChamberAxis keep their raw values. The lambdas capture this, so the composite must outlive the
// index.
std::unique_ptr<TProjectOpenings> TSystemType_Composite::NewCompositeOpenings() const
{
    return std::make_unique<TProjectOpenings>(
        m_file,
        TotalChambers,
        kIndexValues,
        [this](TShearLines& lines, const RLock* lock) {
            ComputeShearLines(lines, lock, {}, nullptr, true);
            for (size_t c = 0; c < lines.size() && c < ChamberAxis.size(); ++c)
                lines[c] = Axes[static_cast<size_t>(ChamberAxis[c])]->IndexSet(lines[c]);
        },
        [this](const RKey* key) {
            TCuts cuts = StringToCuts(key->key_cuts);
            for (size_t c = 0; c < cuts.size() && c < ChamberAxis.size(); ++c) {
                int v = Axes[static_cast<size_t>(ChamberAxis[c])]->IndexValue(cuts[c]);
                // Index values are squeezed into a byte: a value of 300 would be stored as 255.
                cuts[c] = static_cast<uint8_t>(std::min(v, 255));
            }
            return cuts;
        });
}

// Does the same translation as the key lambda above, but into the member m_indexCuts. The returned
// reference is overwritten by the next call.
const TCuts& TSystemType_Composite::IndexCuts(const TCuts& cuts)
{
    m_indexCuts.assign(cuts.begin(), cuts.end());
    for (size_t c = 0; c < m_indexCuts.size() && c < ChamberAxis.size(); ++c) {
        int v = Axes[static_cast<size_t>(ChamberAxis[c])]->IndexValue(m_indexCuts[c]);
        m_indexCuts[c] = static_cast<uint8_t>(std::min(v, 255));
    }
    return m_indexCuts;
}

bool TSystemType_Composite::AddCandidateToIndexLines(TShearLines& lines,
                                                     const TCuts& candidate,
                                                     const RLock* lock) const
{
    // Back to the chambers' own sets, the key added and the lock finished as its pinning would
    // be, then into the index's sets again.
    const size_t n = std::min(lines.size(), ChamberAxis.size());
    for (size_t c = 0; c < n; ++c)
        lines[c] = Axes[static_cast<size_t>(ChamberAxis[c])]->SetOfIndex(lines[c]);
    for (const auto& a : Axes)
        a->AddKeyToShearLines(candidate, lines, true);
    for (const auto& a : Axes)
        a->FinishShearLines(lines);
    // If the pin size check fails, the function returns with the lines still in the chambers' own
    // sets, not in index form.
    if (!CheckMinPinSize(lines, lock))
        return false;
    for (size_t c = 0; c < n; ++c)
        lines[c] = Axes[static_cast<size_t>(ChamberAxis[c])]->IndexSet(lines[c]);
    return true;
}

// One key goes through the batch path below, and its single list is taken.
std::vector<PLock> TSystemType_Composite::GetPhantomLocks(const RKey* key)
{
    if (!CompositeIndexApplies())
        return TSystemType::GetPhantomLocks(key);
    return GetPhantomLocksOfKeys({key}).front();
}

std::vector<std::vector<PLock>>
TSystemType_Composite::GetPhantomLocksOfKeys(const std::vector<const RKey*>& keys)
{
    if (!CompositeIndexApplies())
        return TSystemType::GetPhantomLocksOfKeys(keys);
    std::vector<std::vector<PLock>> result(keys.size());
    auto openings = NewCompositeOpenings();
    // The index must be built before any slot lookup below.
    openings->Rebuild(false);
    const auto& locksById = m_file.LocksById();
    const auto& byOrder = m_file.LocksByOrder();
    // rank maps a lock's slot in the index to its position in LocksByOrder, so each key's phantom
    // locks come back in that order. The same slot indexes LocksById when the lock is fetched.
    // Slots not reached from LocksByOrder keep 0.
    std::vector<size_t> rank(locksById.size(), 0);
    for (size_t i = 0; i < byOrder.size(); ++i) {
        int slot = openings->LockSlot(byOrder[i]->lock_id);
        if (slot >= 0)
            rank[static_cast<size_t>(slot)] = i;
    }
    for (size_t k = 0; k < keys.size(); ++k) {
        // Null keys and keys without cuts keep an empty list, so result stays aligned with keys.
        if (!keys[k] || keys[k]->key_cuts.empty())
            continue;
        std::vector<size_t> slots = openings->PhantomLockSlots(keys[k]);
        std::sort(
            slots.begin(), slots.end(), [&](size_t a, size_t b) { return rank[a] < rank[b]; });
        for (size_t slot : slots)
            result[k].push_back(locksById[slot]);
    }
    return result;
}

int TSystemType_Composite::FindKeysWithPhantoms()
{
    if (!CompositeIndexApplies())
        return FindKeysWithPhantomsLiteral();
    KeysWithPhantomIds.clear();
    auto openings = NewCompositeOpenings();
    openings->Rebuild(false);
    const auto& keys = m_file.KeysById();
    const int n = static_cast<int>(keys.size());
    auto last = std::chrono::steady_clock::now();
    for (int k = 0; k < n; ++k) {
        const RKey* key = keys[static_cast<size_t>(k)];
        if (!key->key_cuts.empty() && !openings->PhantomLockSlots(key, 1).empty())
            KeysWithPhantomIds.push_back(key->key_id);
        // The clock is read only once every 256 keys (k = 255, 511, ...), and progress is reported
        // at most every 250 ms. For example, k = 255 of 1000 keys reports 25.
        if ((k & 255) == 255) {
            auto now = std::chrono::steady_clock::now();
            if (now - last >= std::chrono::milliseconds(250)) {
                last = now;
                DoProgress((k + 1) * 100 / n);
            }
        }
    }
    DoProgress(100);
    std::sort(KeysWithPhantomIds.begin(), KeysWithPhantomIds.end());
    return static_cast<int>(KeysWithPhantomIds.size());
}

int TSystemType_Composite::FindKeysWithPhantomsLiteral()
{
    KeysWithPhantomIds.clear();
    const auto& keys = m_file.KeysById();
    const int n = static_cast<int>(keys.size());
    auto last = std::chrono::steady_clock::now();
    for (int k = 0; k < n; ++k) {
        const RKey* key = keys[static_cast<size_t>(k)];
        // The base class is called by name so that this composite's own GetPhantomLocks, which
        // would route back to the index, is not reached.
        if (!TSystemType::GetPhantomLocks(key).empty())
            KeysWithPhantomIds.push_back(key->key_id);
        auto now = std::chrono::steady_clock::now();
        if (now - last >= std::chrono::milliseconds(250)) {
            last = now;
            DoProgress((k + 1) * 100 / std::max(1, n));
        }
    }
    DoProgress(100);
    std::sort(KeysWithPhantomIds.begin(), KeysWithPhantomIds.end());
    return static_cast<int>(KeysWithPhantomIds.size());
}

// Returns the key-by-key cache, bound to this composite.
std::unique_ptr<TOpeningsCache> TSystemType_Composite::CreateOpeningsCache()
{
    return std::make_unique<TCompositeOpenings>(*this);
}
