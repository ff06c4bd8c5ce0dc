#pragma once

#include "core/common/TumbralTypes.h"
#include "core/engine/uOpeningIndex.h"
#include "core/engine/uSystemType.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class TTumbralFile;

// The opening index of an open project: one slot per key and per lock, filled through the
// system type's own computation of a lock's shear lines and of a key's cuts (never by assuming
// that a key added to a lock only adds shear lines), and kept up to date key by key and lock by
// lock. The key-lock links are mirrored per slot, so a deleted key still names the locks it was
// on. A deleted record leaves its slot empty; new records get new slots.
class TProjectOpenings
{
public:
    using TLockLines = std::function<void(TShearLines& lines, const RLock* lock)>;
    using TKeyCuts = std::function<std::vector<uint8_t>(const RKey* key)>;

    TProjectOpenings(
        const TTumbralFile& file, int chambers, int values, TLockLines lockLines, TKeyCuts keyCuts);

    // Everything from scratch; key slot i is KeysById()[i] and lock slot j is LocksById()[j].
    // Without the key side (key rows and links) only PhantomLockSlots may be asked, and updates
    // must not be made.
    void Rebuild(bool keySide = true);

    // The key's cuts or links changed: its row and the locks it is or was on.
    void KeyChanged(const RKey* key);
    // The project no longer has the key: its row goes and the locks it was on are recomputed.
    void KeyDeleted(int64_t keyId);
    // The lock's links changed.
    void LockChanged(const RLock* lock);
    // The project no longer has the lock.
    void LockDeleted(int64_t lockId);

    int KeySlot(int64_t keyId) const;
    int LockSlot(int64_t lockId) const;

    const RLock* LockAt(size_t slot) const { return m_locks[slot]; }

    const TOpeningIndex& Index() const { return m_index; }

    // Lock slots of a key and key slots of a lock, rising.
    const std::vector<uint32_t>& LocksOfKey(size_t keySlot) const { return m_keyLocks[keySlot]; }

    const std::vector<uint32_t>& KeysOfLock(size_t lockSlot) const { return m_lockKeys[lockSlot]; }

    // Flags keys whose cuts open every lock whatever the shear lines (a control key).
    using TOpensEveryLock = std::function<bool(const std::vector<uint8_t>& cuts)>;

    void SetOpensEveryLock(TOpensEveryLock opensEveryLock)
    {
        m_opensEveryLock = std::move(opensEveryLock);
    }

    // The lock slots the key opens without being assigned to them, rising (at most `limit`).
    std::vector<size_t> PhantomLockSlots(const RKey* key, size_t limit = SIZE_MAX) const;

    // The same records with the same contents, whatever their slots, and every row in agreement
    // with the slots.
    bool SameAs(const TProjectOpenings& other) const;

private:
    size_t AddKeySlot(const RKey* key);
    size_t AddLockSlot(const RLock* lock);
    void RecomputeLock(size_t slot);
    void UpdateKey(const RKey* key);
    void UpdateLock(const RLock* lock);
    void UpdatePending();
    std::vector<uint32_t> FileLocksOfKey(int64_t keyId);
    std::vector<uint32_t> FileKeysOfLock(int64_t lockId);

    const TTumbralFile& m_file;
    TLockLines m_lockLines;
    TKeyCuts m_keyCuts;
    TOpensEveryLock m_opensEveryLock;
    TOpeningIndex m_index;

    // Ids per slot; looked up by halving while they rise, through a map once they do not.
    struct TSlots
    {
        std::vector<int64_t> ids;
        bool sorted = true;
        std::unordered_map<int64_t, uint32_t> byId;

        void Assign(std::vector<int64_t> slotIds);
        int Find(int64_t id) const;
        size_t Add(int64_t id);
    };

    TSlots m_keySlots, m_lockSlots;
    std::vector<const RKey*> m_keys; // per slot; null once deleted
    std::vector<const RLock*> m_locks;
    std::vector<std::vector<uint32_t>> m_keyLocks, m_lockKeys;
    std::vector<const RKey*> m_pendingKeys;
    std::vector<const RLock*> m_pendingLocks;
};
