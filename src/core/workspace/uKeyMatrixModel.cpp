#include "core/workspace/uKeyMatrixModel.h"

#include "core/engine/uSystemType.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>

namespace {

// Raises the type's minimum-pin warning at most once per user action.
class TWarnOncePerAction
{
public:
    explicit TWarnOncePerAction(TSystemType* type)
        : m_type(type)
    {
        if (m_type)
            m_type->WarnMinPinViolation = true;
    }

    // Clearing in the destructor ends the warning window on every exit from the scope, including
    // an exception thrown by the re-pinning call.
    ~TWarnOncePerAction()
    {
        if (m_type)
            m_type->WarnMinPinViolation = false;
    }

    TWarnOncePerAction(const TWarnOncePerAction&) = delete;
    TWarnOncePerAction& operator=(const TWarnOncePerAction&) = delete;

private:
    TSystemType* m_type;
};

bool Unreleased(int64_t version)
{
    // Version 0 (new or changed) and negative versions both count as not yet released.
    return version <= 0;
}

} // namespace

int MatrixKeyPosition(bool swap, int col, int row)
{
    // Example: unswapped, row 3 gives key position 2, and the header row 0 gives -1, which the
    // lookups below turn into null.
    return (swap ? col : row) - 1;
}

int MatrixLockPosition(bool swap, int col, int row)
{
    return (swap ? row : col) - 1;
}

PKey MatrixKeyAt(const TTumbralFile& file, bool swap, int col, int row)
{
    int pos = MatrixKeyPosition(swap, col, row);
    return pos >= 0 && pos < file.KeyCount() ? file.KeyByOrder(pos) : nullptr;
}

PLock MatrixLockAt(const TTumbralFile& file, bool swap, int col, int row)
{
    int pos = MatrixLockPosition(swap, col, row);
    return pos >= 0 && pos < file.LockCount() ? file.LockByOrder(pos) : nullptr;
}

std::string
MatrixHeaderText(const std::string& number, const std::string& description, bool showDescriptions)
{
    if (!showDescriptions)
        return number;
    return description.empty() ? "[" + number + "]" : description;
}

TColor MatrixHeaderColour(int64_t version)
{
    if (version == 0)
        return RGBColor(0x00, 0x80, 0x00);
    if (version > 0)
        return kClBlack;
    return RGBColor(0x00, 0x00, 0xFF);
}

TColor MatrixCellBackground(int col, int row, int64_t lockVersion)
{
    TColor c = kClWhite;
    if (col % 2 == 0)
        c = RGBColor(0xD0, 0xFF, 0xFF);
    // Tints combine by bitwise AND: a cell on both an even column and an even row gets the AND of
    // both tints, and a released lock's line is darkened by one more AND with grey.
    if (row % 2 == 0)
        c &= RGBColor(0xFF, 0xFF, 0xD0);
    if (lockVersion > 0)
        c &= RGBColor(0xCF, 0xCF, 0xCF);
    return c;
}

TColor MatrixCrossColour(int64_t lockVersion)
{
    return lockVersion > 0 ? RGBColor(0x40, 0x20, 0x20) : kClBlack;
}

TMatrixMenuState MatrixMenuState(const TTumbralFile& file,
                                 bool swap,
                                 int col,
                                 int row,
                                 const THasReleasedState& hasReleasedState)
{
    int k = swap ? col : row;
    int l = swap ? row : col;
    PKey key = MatrixKeyAt(file, swap, col, row);
    PLock lock = MatrixLockAt(file, swap, col, row);
    TMatrixMenuState s;
    // Keys are inserted or deleted only from their own header line (lock index 0), and deleted
    // only while unreleased; the lock items mirror this on key index 0.
    s.InsertKey = l == 0;
    s.DeleteKey = l == 0 && key && key->key_version <= 0;
    s.InsertLock = k == 0;
    s.DeleteLock = k == 0 && lock && lock->lock_version <= 0;
    s.UnlockLock = lock && lock->lock_version > 0;
    // Revert needs a version-0 lock for which the caller's callback reports a stored released
    // state; an empty callback turns the item off.
    s.RevertLock = lock && lock->lock_version == 0 && hasReleasedState && hasReleasedState(*lock);
    return s;
}

TMatrixOpenings::TMatrixOpenings(TSystemType* type)
    : m_cache(type ? type->CreateOpeningsCache() : nullptr)
{}

bool TMatrixOpenings::Opens(const RKey* key, const RLock* lock)
{
    // A missing record, a key without cuts or a type that gave no cache all count as not opening.
    if (!m_cache || !key || !lock || key->key_cuts.empty())
        return false;
    return m_cache->Opens(key, lock);
}

bool ToggleMatrixAssignment(TTumbralFile& file, PKey key, PLock lock)
{
    if (!key || !lock || !Unreleased(lock->lock_version))
        return false;
    bool assigned = file.IsKeyLock(key->key_id, lock->lock_id);
    file.SetKeyLock(key->key_id, lock->lock_id, !assigned);
    if (TSystemType* type = file.GetSystemType()) {
        TWarnOncePerAction warn(type);
        type->UpdateLockPinning(lock, true);
    }
    return true;
}

bool ToggleMatrixRange(TTumbralFile& file,
                       bool swap,
                       PKey selectedKey,
                       PLock selectedLock,
                       int fromCol,
                       int fromRow,
                       int toCol,
                       int toRow)
{
    TSystemType* type = file.GetSystemType();
    TWarnOncePerAction warn(type);
    if (fromCol < 1 || fromRow < 1 || toCol < 1 || toRow < 0)
        return false;
    bool sameCol = fromCol == toCol;
    if (!sameCol && fromRow != toRow)
        return false;
    int low, high;
    bool overLocks;
    // A run down one column walks rows, which hold locks only when swapped. Example: unswapped,
    // column 2 from row 5 to row 3 gives key positions 2..4, each paired with the selected lock.
    if (sameCol) {
        low = std::min(fromRow, toRow) - 1;
        high = std::max(fromRow, toRow) - 1;
        overLocks = swap;
    } else {
        low = std::min(fromCol, toCol) - 1;
        high = std::max(fromCol, toCol) - 1;
        overLocks = !swap;
    }
    int count = overLocks ? file.LockCount() : file.KeyCount();
    if (low < 0 || high >= count)
        return false;
    if (overLocks ? !selectedKey : !selectedLock)
        return false;
    // Assignments are part of a lock's released state: a frozen lock keeps all of them.
    if (!overLocks && !Unreleased(selectedLock->lock_version))
        return false;

    auto keyOf = [&](int i) { return overLocks ? selectedKey : file.KeyByOrder(i); };
    auto lockOf = [&](int i) { return overLocks ? file.LockByOrder(i) : selectedLock; };
    // Only items new or changed since the last release (version 0) take part in a range.
    auto editable = [&](int i) {
        return overLocks ? file.LockByOrder(i)->lock_version == 0
                         : file.KeyByOrder(i)->key_version == 0;
    };

    // This first pass only picks the direction: any editable item not yet assigned makes the whole
    // run assigned, otherwise every editable item in it is cleared.
    bool assign = false;
    for (int i = low; i <= high && !assign; ++i)
        if (editable(i) && !file.IsKeyLock(keyOf(i)->key_id, lockOf(i)->lock_id))
            assign = true;

    bool changed = false;
    for (int i = low; i <= high; ++i) {
        if (!editable(i))
            continue;
        PLock lock = lockOf(i);
        file.SetKeyLock(keyOf(i)->key_id, lock->lock_id, assign);
        if (overLocks) {
            if (type)
                type->UpdateLockPinning(lock, false);
            lock->changed = true;
        }
        changed = true;
    }
    // When walking keys only the selected lock changed, so it is re-pinned and marked once after
    // the loop instead of once per key.
    if (!overLocks && changed) {
        if (type)
            type->UpdateLockPinning(selectedLock, false);
        selectedLock->changed = true;
    }
    if (changed) {
        file.SaveDirtyLocks();
        file.Commit();
        file.SetModified();
    }
    return changed;
}

void MoveMatrixLine(TTumbralFile& file, bool swap, bool column, int from, int to)
{
    // A column shows locks unless swapped and a row shows locks only when swapped; grid lines
    // become 0-based list positions.
    bool locks = column != swap;
    if (locks)
        file.MoveLock(from - 1, to - 1);
    else
        file.MoveKey(from - 1, to - 1);
}

void DeleteMatrixKey(TTumbralFile& file, PKey key)
{
    if (!key)
        return;
    // Lock ids are copied out before DeleteKey runs, so the locks can be looked up again by id
    // afterwards.
    std::vector<int64_t> locks;
    const auto& links = file.KeyLocksByKey();
    // The links of one key lie together in this list: the scan starts at the key's first link and
    // stops at another key's link or the end; a negative start means the key has none.
    for (int i = file.FirstKeyLockOfKey(key->key_id);
         i >= 0 && i < static_cast<int>(links.size()) && links[i]->key_id == key->key_id;
         ++i)
        locks.push_back(links[i]->lock_id);
    file.DeleteKey(key);
    TSystemType* type = file.GetSystemType();
    if (!type)
        return;
    bool any = false;
    for (int64_t id : locks) {
        PLock lock = file.FindLock(id);
        // Released locks keep their pinning; only unreleased ones are re-pinned, and the save runs
        // only when one of them ended up marked changed.
        if (lock && Unreleased(lock->lock_version)) {
            type->UpdateLockPinning(lock, false);
            any = any || lock->changed;
        }
    }
    if (any)
        file.SaveDirtyLocks();
}

TTypedCutsResult ApplyTypedCuts(TTumbralFile& file, PKey key, const std::string& displayedText)
{
    TSystemType* type = file.GetSystemType();
    if (!key || !type)
        return TTypedCutsResult::Invalid;
    if (key->key_version > 0)
        return TTypedCutsResult::Frozen;
    std::string cuts = type->DisplayOrder(displayedText);
    if (!cuts.empty() && !type->ValidateKeyCuts(cuts))
        return TTypedCutsResult::Invalid;
    // Emptied cuts make the version 0, cuts that differ from the stored ones make it -1 (typed by
    // hand), and identical cuts keep the version.
    if (cuts.empty())
        key->key_version = 0;
    else if (cuts != key->key_cuts)
        key->key_version = -1;
    key->key_cuts = cuts;
    file.UpdateKey(*key);
    TWarnOncePerAction warn(type);
    type->UpdateLocksOfKey(key, true, true);
    return TTypedCutsResult::Accepted;
}
