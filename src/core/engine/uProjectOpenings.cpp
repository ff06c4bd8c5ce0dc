/*
 * Keeps a TOpeningIndex in step with a project file. Slots map key and lock ids to index
 * positions, per-slot lists mirror the key-lock links both ways, and shear lines and cuts come
 * from the callbacks given at construction. Rebuild fills everything from the file's id lists.
 * KeyChanged, LockChanged and the delete calls then patch single records, pulling in records first
 * met through a link via the pending queues. PhantomLockSlots asks the index for locks a key opens
 * beyond its own links, and SameAs compares two instances by id.
 */
#include "core/engine/uProjectOpenings.h"

#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <map>

TProjectOpenings::TProjectOpenings(
    const TTumbralFile& file, int chambers, int values, TLockLines lockLines, TKeyCuts keyCuts)
    : m_file(file)
    , m_lockLines(std::move(lockLines))
    , m_keyCuts(std::move(keyCuts))
{
    // The index starts with no slots; Rebuild or the Add calls size it.
    m_index.Reset(chambers, values);
}

void TProjectOpenings::TSlots::Assign(std::vector<int64_t> slotIds)
{
    ids = std::move(slotIds);
    // Rising ids are found by binary search; otherwise an id-to-position map is built. Clearing
    // byId first drops entries from an earlier assignment.
    sorted = std::is_sorted(ids.begin(), ids.end());
    byId.clear();
    if (!sorted)
        for (size_t i = 0; i < ids.size(); ++i)
            byId[ids[i]] = static_cast<uint32_t>(i);
}

int TProjectOpenings::TSlots::Find(int64_t id) const
{
    if (sorted) {
        auto it = std::lower_bound(ids.begin(), ids.end(), id);
        // Only valid while ids rise; a missing id gives -1.
        return it != ids.end() && *it == id ? static_cast<int>(it - ids.begin()) : -1;
    }
    auto it = byId.find(id);
    return it == byId.end() ? -1 : static_cast<int>(it->second);
}

size_t TProjectOpenings::TSlots::Add(int64_t id)
{
    size_t slot = ids.size();
    // Appending an id smaller than the last switches to the map for good, and all earlier
    // positions are entered first. Ids 5, 9 then 7 give the map {5:0, 9:1, 7:2}.
    if (sorted && !ids.empty() && id < ids.back()) {
        // Out of order: from now on looked up through the map.
        sorted = false;
        for (size_t i = 0; i < ids.size(); ++i)
            byId[ids[i]] = static_cast<uint32_t>(i);
    }
    ids.push_back(id);
    if (!sorted)
        byId[id] = static_cast<uint32_t>(slot);
    return slot;
}

void TProjectOpenings::Rebuild(bool keySide)
{
    const auto& keys = m_file.KeysById();
    const auto& locks = m_file.LocksById();
    // Without the key side the index gets no key slots, so no key rows are ever built.
    m_index.Reset(m_index.Chambers(), m_index.Values(), locks.size(), keySide ? keys.size() : 0);
    m_keys.assign(keys.begin(), keys.end());
    m_locks.assign(locks.begin(), locks.end());
    // Slot i holds the i-th record's id, so slots follow the file's list order.
    std::vector<int64_t> ids(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        ids[i] = keys[i]->key_id;
    m_keySlots.Assign(std::move(ids));
    ids.resize(locks.size());
    for (size_t i = 0; i < locks.size(); ++i)
        ids[i] = locks[i]->lock_id;
    m_lockSlots.Assign(std::move(ids));
    // Every record now has a slot, so nothing waits for its own update.
    m_pendingKeys.clear();
    m_pendingLocks.clear();
    m_keyLocks.assign(keySide ? keys.size() : 0, {});
    m_lockKeys.assign(keySide ? locks.size() : 0, {});
    TShearLines lines;
    for (size_t i = 0; i < locks.size(); ++i) {
        m_lockLines(lines, locks[i]);
        m_index.SetLock(i, lines);
    }
    if (!keySide)
        return;
    // Links sorted by key then lock id give each key's lock slots rising; the lock side is
    // filled in key order, so rising as well.
    for (PKeyLock link : m_file.KeyLocksByKey()) {
        int k = KeySlot(link->key_id);
        int l = LockSlot(link->lock_id);
        if (k < 0 || l < 0)
            continue;
        m_keyLocks[static_cast<size_t>(k)].push_back(static_cast<uint32_t>(l));
        m_lockKeys[static_cast<size_t>(l)].push_back(static_cast<uint32_t>(k));
    }
    // Lock slots follow lock ids only when the lock list rises by id. Each key's list is therefore
    // sorted, since set_union, InsertSorted and EraseSorted need rising order.
    for (auto& v : m_keyLocks)
        std::sort(v.begin(), v.end());
    for (size_t i = 0; i < keys.size(); ++i)
        m_index.SetKey(i, m_keyCuts(keys[i]));
}

int TProjectOpenings::KeySlot(int64_t keyId) const
{
    return m_keySlots.Find(keyId);
}

int TProjectOpenings::LockSlot(int64_t lockId) const
{
    return m_lockSlots.Find(lockId);
}

size_t TProjectOpenings::AddKeySlot(const RKey* key)
{
    // A known id returns its old slot, so a changed or once-deleted record reuses it. Only a
    // brand-new slot is queued, so its own links are read later by UpdatePending.
    int known = KeySlot(key->key_id);
    if (known >= 0)
        return static_cast<size_t>(known);
    size_t slot = m_keySlots.Add(key->key_id);
    m_keys.push_back(key);
    m_pendingKeys.push_back(key);
    m_keyLocks.resize(slot + 1);
    m_index.GrowKeys(slot + 1);
    return slot;
}

size_t TProjectOpenings::AddLockSlot(const RLock* lock)
{
    int known = LockSlot(lock->lock_id);
    if (known >= 0)
        return static_cast<size_t>(known);
    size_t slot = m_lockSlots.Add(lock->lock_id);
    m_locks.push_back(lock);
    m_pendingLocks.push_back(lock);
    m_lockKeys.resize(slot + 1);
    m_index.GrowLocks(slot + 1);
    return slot;
}

void TProjectOpenings::RecomputeLock(size_t slot)
{
    // A deleted lock keeps its slot, but its row is emptied.
    if (!m_locks[slot]) {
        m_index.ClearLock(slot);
        return;
    }
    TShearLines lines;
    m_lockLines(lines, m_locks[slot]);
    m_index.SetLock(slot, lines);
}

std::vector<uint32_t> TProjectOpenings::FileLocksOfKey(int64_t keyId)
{
    std::vector<uint32_t> slots;
    const auto& links = m_file.KeyLocksByKey();
    // When the key has no link, first is negative and the loop starts at the end, so it never
    // runs. Locks the file cannot find are skipped. Locks met for the first time get slots and go
    // pending.
    int first = m_file.FirstKeyLockOfKey(keyId);
    for (size_t i = first < 0 ? links.size() : static_cast<size_t>(first);
         i < links.size() && links[i]->key_id == keyId;
         ++i) {
        if (PLock lock = m_file.FindLock(links[i]->lock_id))
            slots.push_back(static_cast<uint32_t>(AddLockSlot(lock)));
    }
    std::sort(slots.begin(), slots.end());
    return slots;
}

std::vector<uint32_t> TProjectOpenings::FileKeysOfLock(int64_t lockId)
{
    std::vector<uint32_t> slots;
    const auto& links = m_file.KeyLocksByLock();
    int first = m_file.FirstKeyLockOfLock(lockId);
    for (size_t i = first < 0 ? links.size() : static_cast<size_t>(first);
         i < links.size() && links[i]->lock_id == lockId;
         ++i) {
        if (PKey key = m_file.FindKey(links[i]->key_id))
            slots.push_back(static_cast<uint32_t>(AddKeySlot(key)));
    }
    std::sort(slots.begin(), slots.end());
    return slots;
}

namespace {

// Inserting a present value or erasing an absent one changes nothing.
void InsertSorted(std::vector<uint32_t>& v, uint32_t x)
{
    auto it = std::lower_bound(v.begin(), v.end(), x);
    if (it == v.end() || *it != x)
        v.insert(it, x);
}

void EraseSorted(std::vector<uint32_t>& v, uint32_t x)
{
    auto it = std::lower_bound(v.begin(), v.end(), x);
    if (it != v.end() && *it == x)
        v.erase(it);
}

} // namespace

void TProjectOpenings::KeyChanged(const RKey* key)
{
    // A null key is ignored; otherwise the records its update slotted are drained too.
    if (!key)
        return;
    UpdateKey(key);
    UpdatePending();
}

void TProjectOpenings::LockChanged(const RLock* lock)
{
    if (!lock)
        return;
    UpdateLock(lock);
    UpdatePending();
}

// Records met for the first time through a link get their own update, which may meet more.
void TProjectOpenings::UpdatePending()
{
    // Keys are drained before locks. The loop ends because a record is queued only when its slot
    // is first made, and slots are never removed.
    while (!m_pendingKeys.empty() || !m_pendingLocks.empty()) {
        if (!m_pendingKeys.empty()) {
            const RKey* key = m_pendingKeys.back();
            m_pendingKeys.pop_back();
            UpdateKey(key);
        } else {
            const RLock* lock = m_pendingLocks.back();
            m_pendingLocks.pop_back();
            UpdateLock(lock);
        }
    }
}

void TProjectOpenings::UpdateKey(const RKey* key)
{
    const uint32_t slot = static_cast<uint32_t>(AddKeySlot(key));
    // The pointer is set again, which also revives a slot that KeyDeleted nulled.
    m_keys[slot] = key;
    m_index.SetKey(slot, m_keyCuts(key));
    std::vector<uint32_t> now = FileLocksOfKey(key->key_id);
    std::vector<uint32_t>& before = m_keyLocks[slot];
    std::vector<uint32_t> touched;
    // Every lock the key was on or is now on is recomputed, not only those whose link changed.
    // Before {1,3} and now {3,4} recompute locks 1, 3 and 4.
    std::set_union(
        before.begin(), before.end(), now.begin(), now.end(), std::back_inserter(touched));
    // The mirror lists are touched only when the set of locks differs.
    if (now != before) {
        for (uint32_t l : before)
            EraseSorted(m_lockKeys[l], slot);
        for (uint32_t l : now)
            InsertSorted(m_lockKeys[l], slot);
        before = std::move(now);
    }
    for (uint32_t l : touched)
        RecomputeLock(l);
}

void TProjectOpenings::KeyDeleted(int64_t keyId)
{
    int found = KeySlot(keyId);
    if (found < 0)
        return;
    const uint32_t slot = static_cast<uint32_t>(found);
    m_index.ClearKey(slot);
    m_keys[slot] = nullptr;
    // The moved-from vector has unspecified contents, so clearing it leaves the slot with no
    // links.
    std::vector<uint32_t> locks = std::move(m_keyLocks[slot]);
    m_keyLocks[slot].clear();
    for (uint32_t l : locks) {
        EraseSorted(m_lockKeys[l], slot);
        RecomputeLock(l);
    }
}

void TProjectOpenings::UpdateLock(const RLock* lock)
{
    const uint32_t slot = static_cast<uint32_t>(AddLockSlot(lock));
    // A lock's own links change only its lines, not any key's cuts, so just this slot is
    // recomputed.
    m_locks[slot] = lock;
    std::vector<uint32_t> now = FileKeysOfLock(lock->lock_id);
    std::vector<uint32_t>& before = m_lockKeys[slot];
    if (now != before) {
        for (uint32_t k : before)
            EraseSorted(m_keyLocks[k], slot);
        for (uint32_t k : now)
            InsertSorted(m_keyLocks[k], slot);
        before = std::move(now);
    }
    RecomputeLock(slot);
}

void TProjectOpenings::LockDeleted(int64_t lockId)
{
    int found = LockSlot(lockId);
    if (found < 0)
        return;
    const uint32_t slot = static_cast<uint32_t>(found);
    // The slot and its id stay. Keys only drop the link, since their rows depend on their cuts
    // alone.
    for (uint32_t k : m_lockKeys[slot])
        EraseSorted(m_keyLocks[k], slot);
    m_lockKeys[slot].clear();
    m_locks[slot] = nullptr;
    m_index.ClearLock(slot);
}

std::vector<size_t> TProjectOpenings::PhantomLockSlots(const RKey* key, size_t limit) const
{
    std::vector<size_t> found;
    if (!key || limit == 0)
        return found;
    std::vector<uint32_t> unknown;
    const std::vector<uint32_t>* own = &unknown;
    int slot = KeySlot(key->key_id);
    // An unslotted key's links are read from the file. This method is const and cannot make slots,
    // so locks without one are left out.
    if (slot >= 0 && static_cast<size_t>(slot) < m_keyLocks.size()) {
        own = &m_keyLocks[static_cast<size_t>(slot)];
    } else {
        const auto& links = m_file.KeyLocksByKey();
        int first = m_file.FirstKeyLockOfKey(key->key_id);
        for (size_t i = first < 0 ? links.size() : static_cast<size_t>(first);
             i < links.size() && links[i]->key_id == key->key_id;
             ++i) {
            int l = LockSlot(links[i]->lock_id);
            if (l >= 0)
                unknown.push_back(static_cast<uint32_t>(l));
        }
        std::sort(unknown.begin(), unknown.end());
    }
    // next walks the key's rising lock list alongside the rising lock slots, so each membership
    // test costs amortized constant time. With own {2,5}, slots 2 and 5 are skipped and 4 is kept.
    size_t next = 0;
    const std::vector<uint8_t> cuts = m_keyCuts(key);
    // A key flagged as opening every lock bypasses the index. Every live lock not on its own list
    // is reported, up to the limit.
    if (!cuts.empty() && m_opensEveryLock && m_opensEveryLock(cuts)) {
        for (size_t lock = 0; lock < m_locks.size() && found.size() < limit; ++lock) {
            while (next < own->size() && (*own)[next] < lock)
                ++next;
            if (m_locks[lock] && !(next < own->size() && (*own)[next] == lock))
                found.push_back(lock);
        }
        return found;
    }
    // Returning true once the limit is reached stops the index walk. Cuts shorter than the
    // chambers find nothing.
    m_index.AnyLockOpenedBy(cuts, [&](size_t lock) {
        while (next < own->size() && (*own)[next] < lock)
            ++next;
        if (next < own->size() && (*own)[next] == lock)
            return false;
        found.push_back(lock);
        return found.size() >= limit;
    });
    return found;
}

bool TProjectOpenings::SameAs(const TProjectOpenings& other) const
{
    // Both indexes must agree with their own slots, and both must have the same dimensions, before
    // the records are compared.
    if (!m_index.Consistent() || !other.m_index.Consistent()
        || m_index.Chambers() != other.m_index.Chambers()
        || m_index.Values() != other.m_index.Values())
        return false;
    // Every live record by id: its contents and its links by id.
    auto keysOf = [](const TProjectOpenings& p) {
        // Keyed by id with links turned into sorted ids, so differently numbered slots still
        // compare equal.
        std::map<int64_t, std::pair<std::vector<uint8_t>, std::vector<int64_t>>> keys;
        for (size_t s = 0; s < p.m_keys.size(); ++s) {
            if (!p.m_keys[s])
                continue;
            std::vector<int64_t> locks;
            for (uint32_t l : p.m_keyLocks[s])
                locks.push_back(p.m_lockSlots.ids[l]);
            std::sort(locks.begin(), locks.end());
            keys[p.m_keySlots.ids[s]] = {p.m_index.KeyCuts(s), locks};
        }
        return keys;
    };
    auto locksOf = [](const TProjectOpenings& p) {
        std::map<int64_t, std::pair<TShearLines, std::vector<int64_t>>> locks;
        for (size_t s = 0; s < p.m_locks.size(); ++s) {
            if (!p.m_locks[s])
                continue;
            std::vector<int64_t> keys;
            for (uint32_t k : p.m_lockKeys[s])
                keys.push_back(p.m_keySlots.ids[k]);
            std::sort(keys.begin(), keys.end());
            locks[p.m_lockSlots.ids[s]] = {p.m_index.LockLines(s), keys};
        }
        return locks;
    };
    // Deleted slots must hold nothing: no key cuts, and lock lines all zero.
    auto emptyWhenDead = [](const TProjectOpenings& p) {
        for (size_t s = 0; s < p.m_keys.size(); ++s)
            if (!p.m_keys[s] && p.m_index.HasKey(s))
                return false;
        for (size_t s = 0; s < p.m_locks.size(); ++s)
            if (!p.m_locks[s]
                && p.m_index.LockLines(s) != TShearLines(p.m_index.LockLines(s).size(), 0))
                return false;
        return true;
    };
    return keysOf(*this) == keysOf(other) && locksOf(*this) == locksOf(other)
           && emptyWhenDead(*this) && emptyWhenDead(other);
}
