/*
 * Fills the Locks grid from the project file's cylinders and turns the grid's edits into lock
 * updates. Each row is found again by id through LockAt on every call, and Shown swaps in the copy
 * held in m_pending while an edit of that lock is open. Apply is the one place a typed text
 * becomes a changed copy of a lock. CheckEdit stores that copy as the pending change on each
 * keystroke. CommitEdit drops it and applies the text afresh before writing through UpdateLock.
 * The protected overrides pass the base class's listing, ordering, deleting and inserting to the
 * file's lock calls.
 */
#include "core/workspace/uLocksPageModel.h"

#include "core/common/TumbralTranslate.h"
#include "core/storage/uRecordTraits.h"
#include "core/storage/uTumbralFile.h"

#include <charconv>

namespace {

// True only when the whole text parses as one integer: an empty text, or trailing characters as in
// "12a", is refused.
bool ReadId(const std::string& text, int64_t& id)
{
    const char* last = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), last, id);
    return !text.empty() && ec == std::errc() && ptr == last;
}

// Compares only the fields an edit in place can change, so a commit that leaves them equal writes
// nothing.
bool SameContent(const RLock& a, const RLock& b)
{
    return a.lock_number == b.lock_number && a.lock_description == b.lock_description
           && a.hardware_id == b.hardware_id;
}

} // namespace

std::string LockPartNumber(const TTumbralFile& file, const RLock& lock, bool& isDefault)
{
    // Hardware id 0 means the cylinder names no item of its own. The part number comes from
    // whatever item GetLockHardware returns, and is empty when it returns none.
    isDefault = lock.hardware_id == 0;
    PHardware hardware = file.GetLockHardware(&lock);
    return hardware ? hardware->part_number : std::string();
}

TLocksPageModel::TLocksPageModel(TTumbralFile& file)
    : TRecordPageModel(file)
{}

TLocksPageModel::TLocksPageModel(TFileSource file)
    : TRecordPageModel(std::move(file))
{}

PLock TLocksPageModel::LockAt(int row) const
{
    const int64_t id = IdAt(row);
    // IdAt already yields 0 outside the list. The range and open-file checks keep FindLock from
    // being asked at all in that case, and null is returned.
    return row >= 0 && row < Count() && File().IsOpen() ? File().FindLock(id) : nullptr;
}

const RLock* TLocksPageModel::Shown(const RLock* lock) const
{
    // The pending copy replaces only the lock whose id it carries; every other lock is shown as
    // stored.
    if (lock && m_pending && m_pending->lock_id == lock->lock_id)
        return &*m_pending;
    return lock;
}

std::string TLocksPageModel::HeaderPhrase(int col) const
{
    switch (col) {
    case lcNumber:
        return "colLockNumber";
    case lcDescription:
        return "colLockDescription";
    case lcThird:
        return "col_PartNumber";
    default:
        return {};
    }
}

std::string TLocksPageModel::CellText(int row, int col) const
{
    const RLock* lock = LockAt(row);
    if (!lock)
        return {};
    switch (col) {
    case lcNumber:
        return lock->lock_number;
    case lcDescription:
        return lock->lock_description;
    case lcThird: {
        bool isDefault = false;
        return LockPartNumber(File(), *lock, isDefault);
    }
    default:
        return {};
    }
}

TColor TLocksPageModel::CellColour(int row, int col, bool& systemGrey) const
{
    systemGrey = false;
    const RLock* lock = LockAt(row);
    // Only the part-number cell of a cylinder without its own item is greyed.
    if (lock && col == lcThird)
        systemGrey = lock->hardware_id == 0;
    return kClBlack;
}

int64_t TLocksPageModel::Version(int row) const
{
    const RLock* lock = LockAt(row);
    return lock ? lock->lock_version : 0;
}

std::string TLocksPageModel::EditText(int row, int col) const
{
    const RLock* lock = LockAt(row);
    // The hardware cell edits the id, not the part number, so the editor's text matches a choice's
    // Value from EditChoices ("0" for the default).
    if (lock && col == lcThird)
        return std::to_string(lock->hardware_id);
    return CellText(row, col);
}

std::vector<TEditChoice> TLocksPageModel::EditChoices(int row, int col) const
{
    if (col != lcThird || !LockAt(row))
        return {};
    // The default comes first with value "0", then one entry per item in the order
    // HardwareByPartNumber gives, captioned with part number and description.
    std::vector<TEditChoice> choices{{Translate("DefaultHardware"), "0"}};
    for (PHardware h : File().HardwareByPartNumber())
        choices.push_back(
            {h->part_number + " - " + h->part_description, std::to_string(h->hardware_id)});
    return choices;
}

TCellCheck
TLocksPageModel::Apply(const RLock& lock, int col, const std::string& text, RLock& changed) const
{
    // The copy starts as the stored lock, so only the edited column differs from it.
    changed = lock;
    TCellCheck check;
    switch (col) {
    case lcNumber: {
        const std::string number = CleanNumberText(text);
        // An owner with this lock's own id is no clash, so re-entering a lock's current number
        // stays valid.
        PLock owner = number.empty() ? nullptr : File().FindLockByNumber(number);
        check = CheckRecordNumber(number,
                                  owner && owner->lock_id != lock.lock_id,
                                  "Error_LockNumberRequired",
                                  "Error_LockNumberControlChars",
                                  "Error_LockNumberInUse");
        if (check.Valid)
            changed.lock_number = number;
        break;
    }
    case lcDescription:
        // Description text is trimmed and never refused.
        changed.lock_description = TrimmedText(text);
        break;
    case lcThird: {
        int64_t id = 0;
        // 0 stands for the project's default item; any other value must name an item.
        check.Valid = ReadId(text, id) && (id == 0 || File().FindHardware(id));
        if (check.Valid)
            changed.hardware_id = id;
        break;
    }
    default:
        check.Valid = false;
        break;
    }
    return check;
}

TCellCheck TLocksPageModel::CheckEdit(int row, int col, const std::string& text)
{
    const RLock* lock = LockAt(row);
    if (!lock || !CanEdit(row, col))
        return {false, {}, false};
    // The hardware shown before this keystroke, including any pending copy, is what ShownChanged
    // compares against.
    const RLock* before = Shown(lock);
    const int64_t shownHardware = before->hardware_id;
    RLock changed;
    // Applied to the stored lock, not to the pending copy, so each keystroke replaces the earlier
    // pending change instead of adding to it.
    TCellCheck check = Apply(*lock, col, text, changed);
    if (!check.Valid)
        return check;
    m_pending = changed;
    SetPendingId(lock->lock_id);
    // Only a change of hardware changes the picture; edits to number or description report false.
    check.ShownChanged = changed.hardware_id != shownHardware;
    return check;
}

bool TLocksPageModel::CommitEdit(int row, int col, const std::string& text)
{
    PLock lock = LockAt(row);
    // The pending change is dropped first, so it is gone whether the write happens, is refused or
    // throws.
    CancelEdit();
    if (!lock || !CanEdit(row, col))
        return false;
    RLock changed;
    // The text is applied again from the stored lock instead of being taken from the pending copy.
    // An invalid or unchanged text returns false without writing.
    if (!Apply(*lock, col, text, changed).Valid || SameContent(changed, *lock))
        return false;
    // Written from the copy: a refusal of the project file leaves the cylinder unchanged.
    File().UpdateLock(changed);
    return true;
}

void TLocksPageModel::CancelEdit()
{
    m_pending.reset();
    SetPendingId(0);
}

int TLocksPageModel::KindCount() const
{
    return File().LockCount();
}

std::vector<int64_t> TLocksPageModel::FilteredIds(const std::string& text) const
{
    std::vector<int64_t> ids;
    for (const auto* r : File().FilterLocks(text))
        ids.push_back(r->lock_id);
    return ids;
}

int TLocksPageModel::OrderPositionOf(int64_t id) const
{
    // A lock no longer in the file gives null from FindLock, and so -1.
    return PositionInOrder(File().LocksByOrder(), &RLock::lock_order, File().FindLock(id));
}

void TLocksPageModel::MoveInOrder(int from, int to)
{
    File().MoveLock(from, to);
}

void TLocksPageModel::DeleteRecord(int64_t id)
{
    File().DeleteLock(File().FindLock(id));
}

int64_t TLocksPageModel::InsertRecords(int position, const std::vector<std::string>& numbers)
{
    PLock last = File().InsertLocks(position, numbers);
    return last ? last->lock_id : 0;
}
