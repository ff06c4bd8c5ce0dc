// Keys, locks and key-lock links of the project file. Keys and locks share one implementation
// (TRecordTable over their traits); the operations here forward to it, and keep the links.
#include "core/common/uTumbralException.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>

namespace {

// Orders links by key id, then lock id; the by-key index and the lookups in IsKeyLock and
// FirstKeyLockOfKey all depend on this order.
bool LinkByKey(const RKeyLock* a, const RKeyLock* b)
{
    return a->key_id != b->key_id ? a->key_id < b->key_id : a->lock_id < b->lock_id;
}

// Mirror of LinkByKey for the by-lock index: lock id first, key id to break ties.
bool LinkByLock(const RKeyLock* a, const RKeyLock* b)
{
    return a->lock_id != b->lock_id ? a->lock_id < b->lock_id : a->key_id < b->key_id;
}

// Link indexes are kept sorted by inserting in place: imports add links one by one, and a
// full sort per link would make them quadratic.
void AddToLinkIndexes(std::vector<PKeyLock>& byKey, std::vector<PKeyLock>& byLock, PKeyLock kl)
{
    // upper_bound puts the new link after any equal one, so each index stays sorted without a
    // re-sort.
    byKey.insert(std::upper_bound(byKey.begin(), byKey.end(), kl, LinkByKey), kl);
    byLock.insert(std::upper_bound(byLock.begin(), byLock.end(), kl, LinkByLock), kl);
}

// Removes the matching links from the indexes (keeping their order) and then from the table.
template <class Pred>
void RemoveLinks(std::vector<std::unique_ptr<RKeyLock>>& links,
                 std::vector<PKeyLock>& byKey,
                 std::vector<PKeyLock>& byLock,
                 Pred gone)
{
    // The indexes go first because they hold raw pointers into links; erasing the owners first
    // would leave gone() reading freed links.
    std::erase_if(byKey, gone);
    std::erase_if(byLock, gone);
    std::erase_if(links, [&gone](const std::unique_ptr<RKeyLock>& kl) { return gone(kl.get()); });
}

// Reads the first column of the first row; a query that yields no row gives 0.
int64_t ScalarInt(TMinDatabase& db, const std::string& sql)
{
    auto q = db.CreateQuery();
    q->SetSQL(sql);
    q->Open();
    int64_t v = q->Next() ? q->GetField(0).AsInteger() : 0;
    q->Close();
    return v;
}

void ReadLinks(TMinDatabase& db,
               std::vector<std::unique_ptr<RKeyLock>>& links,
               const std::function<void()>& rowRead)
{
    // Clearing first makes a reload replace the links instead of appending to them.
    links.clear();
    // The count only sizes the vector; the loop below keeps whatever rows the second query
    // returns.
    links.reserve(static_cast<size_t>(ScalarInt(db, "select count(*) from key_lock")));
    auto q = db.CreateQuery();
    q->SetSQL("select key_id, lock_id, key_lock_version from key_lock");
    q->Open();
    while (q->Next()) {
        auto kl = std::make_unique<RKeyLock>();
        kl->key_id = q->GetField(0).AsInteger();
        kl->lock_id = q->GetField(1).AsInteger();
        kl->key_lock_version = q->GetField(2).AsInteger();
        // rowRead is called once per link so that load progress counts links too; LoadKeyLocks
        // passes none.
        links.push_back(std::move(kl));
        if (rowRead)
            rowRead();
    }
    q->Close();
}

} // namespace

// Both indexes hold non-owning pointers to the same m_keyLocks entries; any change to m_keyLocks
// that goes around AddToLinkIndexes or RemoveLinks needs this rebuild before IsKeyLock or the
// FirstKeyLockOf lookups are used.
void TTumbralFile::RebuildKeyLockIndexes()
{
    m_keyLocksByKey.clear();
    m_keyLocksByKey.reserve(m_keyLocks.size());
    for (auto& kl : m_keyLocks)
        m_keyLocksByKey.push_back(kl.get());
    // Copying the filled key index gives the lock index the same pointers before each is sorted by
    // its own order.
    m_keyLocksByLock = m_keyLocksByKey;
    std::sort(m_keyLocksByKey.begin(), m_keyLocksByKey.end(), LinkByKey);
    std::sort(m_keyLocksByLock.begin(), m_keyLocksByLock.end(), LinkByLock);
}

void TTumbralFile::RebuildIndexes()
{
    m_keyTable.RebuildIndexes();
    m_lockTable.RebuildIndexes();
    RebuildKeyLockIndexes();
}

void TTumbralFile::SetBatchMode(bool on)
{
    // Asking for the current mode again does nothing, so no index is cleared or rebuilt twice.
    if (on == m_batchMode)
        return;
    m_batchMode = on;
    if (on) {
        // Key and lock indexes are dropped for the length of the batch and rebuilt in one pass
        // when it ends.
        m_keyTable.ClearIndexes();
        m_lockTable.ClearIndexes();
    } else {
        // Link indexes are kept current through batch mode; only keys and locks need sorting.
        m_keyTable.RebuildIndexes();
        m_lockTable.RebuildIndexes();
    }
}

void TTumbralFile::LoadProgressStep()
{
    ++m_progressCount;
    // The clock is asked only every 256 rows; reports go out at most four times a second.
    if ((m_progressCount & 255) != 0 && m_progressCount != m_progressTotal)
        return;
    // now is in days: seconds on the steady clock divided by 86400, so the threshold below is a
    // quarter second (0.25 / 86400).
    double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count()
        / 86400.0;
    // The last row always reports, so a load ends at 100 percent; with 1000 rows the checks run at
    // 256, 512 and 768, each reporting only if a quarter second has passed, and at 1000
    // regardless.
    if (now - m_lastProgress >= 2.8935185185185184e-6 || m_progressCount == m_progressTotal) {
        m_lastProgress = now;
        // A file with no rows reports nothing, which also avoids a division by zero.
        if (m_progressTotal > 0)
            SetProgress(static_cast<int>(m_progressCount * 100 / m_progressTotal));
    }
}

void TTumbralFile::LoadData()
{
    // m_loaded is cleared first and set only at the end, so a load that throws leaves the file
    // marked as not loaded.
    m_loaded = false;
    CheckOpen();
    // The total is the sum of the three row counts because keys, locks and links each call step
    // once per row, so the final step lands on the total.
    m_progressTotal = ScalarInt(*m_database, "select count(*) from keys")
                      + ScalarInt(*m_database, "select count(*) from locks")
                      + ScalarInt(*m_database, "select count(*) from key_lock");
    m_progressCount = 0;
    m_lastProgress = 0;
    // A fresh load starts outside batch mode, with every index built.
    m_batchMode = false;
    auto step = [this] { LoadProgressStep(); };
    m_keyTable.Load(step);
    m_lockTable.Load(step);
    ReadLinks(*m_database, m_keyLocks, step);
    // ReadLinks fills only m_keyLocks; the indexes are built here from it.
    RebuildKeyLockIndexes();
    // Kept within 32 bits, not cut to them: a number past them would turn into no release
    // (or a negative one), and the settings a release freezes would become editable.
    m_currentRelease = static_cast<int32_t>(
        std::clamp<int64_t>(ScalarInt(*m_database, "select max(release_id) from releases"),
                            std::numeric_limits<int32_t>::min(),
                            std::numeric_limits<int32_t>::max()));
    m_loaded = true;
}

void TTumbralFile::LoadKeyLocks()
{
    // Reloads only the links from the file, for when SQL has changed key_lock without going
    // through the in-memory copy.
    CheckOpen();
    ReadLinks(*m_database, m_keyLocks, nullptr);
    RebuildKeyLockIndexes();
}

PKey TTumbralFile::FindKey(int64_t id) const
{
    return m_keyTable.Find(id);
}

PLock TTumbralFile::FindLock(int64_t id) const
{
    return m_lockTable.Find(id);
}

PKey TTumbralFile::FindKeyByNumber(const std::string& number) const
{
    return m_keyTable.FindByNumber(number);
}

PLock TTumbralFile::FindLockByNumber(const std::string& number) const
{
    return m_lockTable.FindByNumber(number);
}

PKey TTumbralFile::KeyByOrder(int index) const
{
    return m_keyTable.ByOrder(index);
}

PLock TTumbralFile::LockByOrder(int index) const
{
    return m_lockTable.ByOrder(index);
}

int TTumbralFile::KeyIndex(const RKey* key) const
{
    return m_keyTable.IndexOf(key);
}

int TTumbralFile::LockIndex(const RLock* lock) const
{
    return m_lockTable.IndexOf(lock);
}

PKey TTumbralFile::InsertKey(const RKey& key)
{
    return m_keyTable.Insert(key);
}

PLock TTumbralFile::InsertLock(const RLock& lock)
{
    return m_lockTable.Insert(lock);
}

PKey TTumbralFile::InsertKeys(int position, const std::vector<std::string>& numbers)
{
    return m_keyTable.InsertMany(position, numbers);
}

PLock TTumbralFile::InsertLocks(int position, const std::vector<std::string>& numbers)
{
    return m_lockTable.InsertMany(position, numbers);
}

void TTumbralFile::UpdateKey(RKey& key)
{
    m_keyTable.Update(key);
}

void TTumbralFile::UpdateLock(RLock& lock)
{
    m_lockTable.Update(lock);
}

void TTumbralFile::DeleteKey(PKey key)
{
    // A key frozen by a release (version above 0) cannot be deleted; the check is skipped for a
    // null key.
    if (key && key->key_version > 0)
        throw TTumbralException("Error_DeleteReleasedKey", {key->key_number});
    m_keyTable.Delete(key);
}

void TTumbralFile::DeleteLock(PLock lock)
{
    // Unlocked (version 0), a released lock may go; the next release records its deletion.
    if (lock && lock->lock_version > 0)
        throw TTumbralException("Error_DeleteReleasedLock", {lock->lock_number});
    m_lockTable.Delete(lock);
}

void TTumbralFile::RenumberKeyOrders()
{
    m_keyTable.RenumberOrders();
}

void TTumbralFile::RenumberLockOrders()
{
    m_lockTable.RenumberOrders();
}

void TTumbralFile::MoveKey(int from, int to)
{
    m_keyTable.Move(from, to);
}

void TTumbralFile::MoveLock(int from, int to)
{
    m_lockTable.Move(from, to);
}

void TTumbralFile::SaveDirtyKeys()
{
    m_keyTable.SaveDirty();
}

void TTumbralFile::SaveDirtyLocks()
{
    m_lockTable.SaveDirty();
}

std::vector<PKey> TTumbralFile::FilterKeys(const std::string& text) const
{
    // The filter text is upper-cased once here instead of once per record; matches keep display
    // order.
    const std::string upper = UpperCaseUtf8(text);
    std::vector<PKey> keys;
    for (PKey k : KeysByOrder())
        if (MatchesFilter(k->key_number, k->key_description, upper))
            keys.push_back(k);
    return keys;
}

std::vector<PLock> TTumbralFile::FilterLocks(const std::string& text) const
{
    const std::string upper = UpperCaseUtf8(text);
    std::vector<PLock> locks;
    for (PLock l : LocksByOrder())
        if (MatchesFilter(l->lock_number, l->lock_description, upper))
            locks.push_back(l);
    return locks;
}

bool TTumbralFile::IsKeyLock(int64_t keyId, int64_t lockId) const
{
    // A temporary link that carries only the two ids serves as the search value for LinkByKey.
    RKeyLock probe;
    probe.key_id = keyId;
    probe.lock_id = lockId;
    // lower_bound finds the first link not before (keyId, lockId); only an exact match on both ids
    // counts as present.
    auto it = std::lower_bound(m_keyLocksByKey.begin(), m_keyLocksByKey.end(), &probe, LinkByKey);
    return it != m_keyLocksByKey.end() && (*it)->key_id == keyId && (*it)->lock_id == lockId;
}

int TTumbralFile::FirstKeyLockOfKey(int64_t keyId) const
{
    // Returns the position in the by-key index of the key's first link, or -1; the key's other
    // links follow it directly because the index is sorted by key id.
    auto it = std::lower_bound(m_keyLocksByKey.begin(),
                               m_keyLocksByKey.end(),
                               keyId,
                               [](const PKeyLock& kl, int64_t v) { return kl->key_id < v; });
    if (it == m_keyLocksByKey.end() || (*it)->key_id != keyId)
        return -1;
    return static_cast<int>(it - m_keyLocksByKey.begin());
}

// Same as FirstKeyLockOfKey, over the by-lock index.
int TTumbralFile::FirstKeyLockOfLock(int64_t lockId) const
{
    auto it = std::lower_bound(m_keyLocksByLock.begin(),
                               m_keyLocksByLock.end(),
                               lockId,
                               [](const PKeyLock& kl, int64_t v) { return kl->lock_id < v; });
    if (it == m_keyLocksByLock.end() || (*it)->lock_id != lockId)
        return -1;
    return static_cast<int>(it - m_keyLocksByLock.begin());
}

// column and field must name the same id, because the file is filtered by column and memory by
// field; if they differ, the two would drop different links.
void TTumbralFile::RemoveLinksOf(const char* column, int64_t RKeyLock::*field, int64_t id)
{
    // The file is written first, so if ExecWrite throws, the in-memory links stay as they were.
    ExecWrite(std::string("delete from key_lock where ") + column + " = ?", {id});
    SetModified();
    RemoveLinks(m_keyLocks, m_keyLocksByKey, m_keyLocksByLock, [field, id](const RKeyLock* kl) {
        return kl->*field == id;
    });
}

void TTumbralFile::SetKeyLock(int64_t keyId, int64_t lockId, bool on)
{
    CheckOpen();
    // Setting a link to the state it already has writes nothing and does not mark the file
    // modified.
    if (IsKeyLock(keyId, lockId) == on)
        return;
    if (on) {
        AddKeyLock(keyId, lockId);
        return;
    }
    // Removal keeps the order of RemoveLinksOf: the file row first, then the memory copies.
    ExecWrite("delete from key_lock where key_id=? and lock_id=?", {keyId, lockId});
    SetModified();
    RemoveLinks(m_keyLocks, m_keyLocksByKey, m_keyLocksByLock, [=](const RKeyLock* kl) {
        return kl->key_id == keyId && kl->lock_id == lockId;
    });
}

// Does not look for the link in memory first: imports and generators add links they know to be
// new. The version column stays NULL (changed since the last release).
void TTumbralFile::AddKeyLock(int64_t keyId, int64_t lockId)
{
    CheckOpen();
    // "insert or ignore" leaves an existing row untouched, so a repeated pair does not fail in the
    // file.
    ExecWrite("insert or ignore into key_lock(key_id, lock_id) values(?,?)", {keyId, lockId});
    auto kl = std::make_unique<RKeyLock>();
    kl->key_id = keyId;
    kl->lock_id = lockId;
    // The raw pointer stays valid after the move because the vector owns the link through
    // unique_ptr and moves only the pointer.
    PKeyLock added = kl.get();
    m_keyLocks.push_back(std::move(kl));
    SetModified();
    AddToLinkIndexes(m_keyLocksByKey, m_keyLocksByLock, added);
}
