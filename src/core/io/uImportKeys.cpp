/*
 * Imports key rows, and optionally locks built from a key hierarchy, into an open project as one
 * all-or-nothing step. Each public import first checks every number against the batch and the
 * project, then passes its writes to RunImportTransaction, which rolls back and rereads the tables
 * on any exception. The lock import also sorts pointers to the rows into an index and links each
 * row to its parent row through that index. After inserting keys and locks, it walks up from each
 * lock's row to grant the keys of its ancestors. Rows must not be added or removed between
 * BuildIndex and the last FindRow, because the index holds pointers into Rows.
 */
#include "core/io/uImportKeys.h"

#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/storage/uRecordTraits.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <set>

namespace {

// The guard against parent numbers that go round in a circle.
constexpr int kMaxParentSteps = 101;

// Checks in a fixed order: empty, then control characters, then uniqueness. The number enters seen
// even when it is already in the project. A repeat within the batch and a clash with the project
// both raise the in-use message with the number.
void CheckNumber(const std::string& number,
                 std::set<std::string>& seen,
                 bool inProject,
                 const char* required,
                 const char* inUse,
                 const char* controls)
{
    if (number.empty())
        throw TTumbralException(required);
    if (HasControlCharacters(number))
        throw TTumbralException(controls, {VisibleControls(number)});
    if (!seen.insert(number).second || inProject)
        throw TTumbralException(inUse, {number});
}

} // namespace

void RunImportTransaction(TTumbralFile& file, bool withPinnings, const std::function<void()>& write)
{
    file.CheckOpen();
    // Settings still waiting for their save are written first, so a roll-back cannot take them.
    file.FlushPendingSaves();
    // Everything from here to EndBulk is one transaction. Batch mode is switched off again before
    // the pinnings are recalculated.
    file.BeginBulk();
    try {
        file.SetBatchMode(true);
        write();
        file.SetBatchMode(false);
        if (withPinnings)
            if (TSystemType* type = file.GetSystemType())
                type->RecalculateAllPinnings();
    } catch (...) {
        // Rolls back, then rereads the tables so the in-memory data matches the file again before
        // the original exception is rethrown.
        file.EndBulk(false);
        try {
            file.LoadData();
        } catch (...) {
            // The first error is the one to report; the tables are read again on the next open.
        }
        throw;
    }
    // Commits only when the writes and any pinning recalculation finished without throwing.
    file.EndBulk(true);
}

TImportKeys::TImportKeys(TTumbralFile& file)
    : m_file(file)
{}

// Rebuilds the index from scratch. stable_sort keeps equal numbers in row order, but both callers
// reject duplicates in CheckKeyNumbers before this runs.
void TImportKeys::BuildIndex()
{
    m_index.clear();
    m_index.reserve(Rows.size());
    for (auto& row : Rows)
        m_index.push_back(&row);
    std::stable_sort(m_index.begin(), m_index.end(), [](const RImportRow* a, const RImportRow* b) {
        return a->KeyNumber < b->KeyNumber;
    });
}

// Binary search over m_index, so BuildIndex must have run on the current Rows. lower_bound finds
// the first number not less than the target, and the equality test turns a near miss into nullptr.
// Example: index A1, B2, C3 with number B points at B2, which differs, so nullptr.
RImportRow* TImportKeys::FindRow(const std::string& number) const
{
    auto it = std::lower_bound(
        m_index.begin(), m_index.end(), number, [](const RImportRow* r, const std::string& n) {
            return r->KeyNumber < n;
        });
    return it != m_index.end() && (*it)->KeyNumber == number ? *it : nullptr;
}

// Checks every row's key number against the earlier rows and the project's keys, stopping at the
// first bad row; nothing has been written yet.
void TImportKeys::CheckKeyNumbers()
{
    std::set<std::string> seen;
    for (const auto& row : Rows)
        CheckNumber(row.KeyNumber,
                    seen,
                    m_file.FindKeyByNumber(row.KeyNumber) != nullptr,
                    "Error_KeyNumberRequired",
                    "Error_KeyNumberInUse",
                    "Error_KeyNumberControlChars");
}

// Clears earlier links first so a second call does not duplicate children. A parent number not
// among the rows leaves the row a root. A row naming its own number becomes its own parent and its
// own child.
void TImportKeys::LinkParents()
{
    for (auto& row : Rows) {
        row.Parent = nullptr;
        row.Children.clear();
    }
    for (auto& row : Rows) {
        if (row.ParentKeyNumber.empty())
            continue;
        if (RImportRow* parent = FindRow(row.ParentKeyNumber)) {
            row.Parent = parent;
            parent->Children.push_back(&row);
        }
    }
}

// Appends one key. Its order is the project's key count at insert time, and the new id is kept on
// the row for the lock links.
void TImportKeys::AddKey(RImportRow& row)
{
    RKey key;
    key.key_number = row.KeyNumber;
    key.key_description = row.Description;
    key.key_profile = row.Profile;
    key.key_cuts = row.Cuts;
    key.key_order = m_file.KeyCount();
    key.key_version = row.Cuts.empty() ? 0 : -1;
    row.KeyId = m_file.InsertKey(key)->key_id;
}

// Keys only: no index or parent links are built, and pinnings are not recalculated.
void TImportKeys::ImportKeys()
{
    m_file.CheckOpen();
    CheckKeyNumbers();
    RunImportTransaction(m_file, false, [this] {
        for (auto& row : Rows)
            AddKey(row);
    });
}

void TImportKeys::ImportKeysAndLocks()
{
    m_file.CheckOpen();
    CheckKeyNumbers();
    BuildIndex();
    LinkParents();
    // Every lowest-level row becomes a lock of its number: those numbers must be free too.
    std::set<std::string> lockNumbers;
    // Only rows without children get locks, so only their numbers are checked, against each other
    // and against the project's locks, in a set kept apart from the key numbers.
    for (const auto& row : Rows) {
        if (row.Children.empty())
            CheckNumber(row.KeyNumber,
                        lockNumbers,
                        m_file.FindLockByNumber(row.KeyNumber) != nullptr,
                        "Error_LockNumberRequired",
                        "Error_LockNumberInUse",
                        "Error_LockNumberControlChars");
    }

    // Three passes inside one transaction: insert keys and leaf locks, apply the extra links, then
    // grant each lock its own key and its ancestors' keys. Pinnings are recalculated once, after
    // all of them.
    RunImportTransaction(m_file, true, [this] {
        for (auto& row : Rows) {
            // HasLock is reset on every row so flags from an earlier run are not kept.
            row.HasLock = false;
            AddKey(row);
            if (!row.Children.empty())
                continue;
            RLock lock;
            lock.lock_number = row.KeyNumber;
            lock.lock_description = row.Description;
            lock.lock_order = m_file.LockCount();
            row.LockId = m_file.InsertLock(lock)->lock_id;
            row.HasLock = true;
        }
        // A link whose key row or lock row is not in the batch, or whose lock row has no lock, is
        // skipped without error.
        for (const auto& link : Links) {
            const RImportRow* keyRow = FindRow(link.KeyNumber);
            const RImportRow* lockRow = FindRow(link.LockRowNumber);
            if (keyRow && lockRow && lockRow->HasLock)
                m_file.SetKeyLock(keyRow->KeyId, lockRow->LockId, true);
        }
        // Example: rows A, B with parent A, and C with parent B. C is the only leaf, so lock C
        // gets keys C, B and A.
        for (const auto& row : Rows) {
            if (!row.HasLock)
                continue;
            m_file.SetKeyLock(row.KeyId, row.LockId, true);
            const RImportRow* at = &row;
            for (int step = 0; step < kMaxParentSteps; ++step) {
                const RImportRow* parent = at->Parent;
                // A null parent ends the climb at a root; the self test stops at a row that names
                // its own number.
                if (!parent || parent == at)
                    break;
                m_file.SetKeyLock(parent->KeyId, row.LockId, true);
                at = parent;
            }
        }
    });
}
