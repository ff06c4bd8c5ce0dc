// Keys, locks and key-lock links of the project file: the in-memory tables, their indexes and
// the operations that write them.
#include "core/common/uTumbralException.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace {

template <class P>
P FindById(const std::vector<P>& index, uint64_t id, uint64_t (*idOf)(const P&))
{
    auto it = std::lower_bound(
        index.begin(), index.end(), id, [idOf](const P& p, uint64_t v) { return idOf(p) < v; });
    if (it != index.end() && idOf(*it) == id)
        return *it;
    return nullptr;
}

uint64_t KeyIdOf(const PKey& k)
{
    return k->key_id;
}

uint64_t LockIdOf(const PLock& l)
{
    return l->lock_id;
}

bool LinkByKey(const RKeyLock* a, const RKeyLock* b)
{
    return a->key_id != b->key_id ? a->key_id < b->key_id : a->lock_id < b->lock_id;
}

bool LinkByLock(const RKeyLock* a, const RKeyLock* b)
{
    return a->lock_id != b->lock_id ? a->lock_id < b->lock_id : a->key_id < b->key_id;
}

// Link indexes are kept sorted by inserting in place: imports add links one by one, and a
// full sort per link would make them quadratic.
void AddToLinkIndexes(std::vector<PKeyLock>& byKey, std::vector<PKeyLock>& byLock, PKeyLock kl)
{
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
    std::erase_if(byKey, gone);
    std::erase_if(byLock, gone);
    std::erase_if(links, [&gone](const std::unique_ptr<RKeyLock>& kl) { return gone(kl.get()); });
}

void BindText(TMinQuery& q, int index, const std::string& value)
{
    q.GetParam(index).SetAsUTF8String(value);
}

void BindId(TMinQuery& q, int index, uint64_t id)
{
    // 0 means "none": no row id, or the project's default hardware.
    if (id == 0)
        q.GetParam(index).SetNull();
    else
        q.GetParam(index).SetAsInteger(static_cast<int64_t>(id));
}

int64_t ScalarInt(TMinDatabase& db, const std::string& sql)
{
    auto q = db.CreateQuery();
    q->SetSQL(sql);
    q->Open();
    int64_t v = q->Next() ? q->GetField(0).AsInteger() : 0;
    q->Close();
    return v;
}

// True when a row with this number exists under another id (any id when exceptId is 0).
bool NumberTaken(TMinDatabase& db, const char* sql, const std::string& number, uint64_t exceptId)
{
    auto q = db.CreateQuery();
    q->SetSQL(sql);
    q->Prepare();
    BindText(*q, 0, number);
    q->Open();
    while (q->Next())
        if (exceptId == 0 || static_cast<uint64_t>(q->GetField(0).AsInteger()) != exceptId)
            return true;
    return false;
}

// Refuses a list with an empty number, a number named twice or a number already in use,
// before anything is written.
template <class FindFn>
void CheckNewNumbers(const std::vector<std::string>& numbers,
                     FindFn find,
                     const char* required,
                     const char* inUse)
{
    std::set<std::string> seen;
    for (const auto& n : numbers) {
        if (n.empty())
            throw TTumbralException(required);
        if (!seen.insert(n).second || find(n))
            throw TTumbralException(inUse, {n});
    }
}

} // namespace

void TTumbralFile::RebuildKeyIndexes()
{
    if (m_batchMode)
        return;
    m_keysById.clear();
    m_keysById.reserve(m_keys.size());
    for (auto& k : m_keys)
        m_keysById.push_back(k.get());
    m_keysByNumber = m_keysById;
    m_keysByOrder = m_keysById;
    std::sort(
        m_keysById.begin(), m_keysById.end(), [](PKey a, PKey b) { return a->key_id < b->key_id; });
    std::sort(m_keysByNumber.begin(), m_keysByNumber.end(), [](PKey a, PKey b) {
        return a->key_number < b->key_number;
    });
    std::stable_sort(m_keysByOrder.begin(), m_keysByOrder.end(), [](PKey a, PKey b) {
        return a->key_order < b->key_order;
    });
}

void TTumbralFile::RebuildLockIndexes()
{
    if (m_batchMode)
        return;
    m_locksById.clear();
    m_locksById.reserve(m_locks.size());
    for (auto& l : m_locks)
        m_locksById.push_back(l.get());
    m_locksByNumber = m_locksById;
    m_locksByOrder = m_locksById;
    std::sort(m_locksById.begin(), m_locksById.end(), [](PLock a, PLock b) {
        return a->lock_id < b->lock_id;
    });
    std::sort(m_locksByNumber.begin(), m_locksByNumber.end(), [](PLock a, PLock b) {
        return a->lock_number < b->lock_number;
    });
    std::stable_sort(m_locksByOrder.begin(), m_locksByOrder.end(), [](PLock a, PLock b) {
        return a->lock_order < b->lock_order;
    });
}

void TTumbralFile::RebuildKeyLockIndexes()
{
    m_keyLocksByKey.clear();
    m_keyLocksByKey.reserve(m_keyLocks.size());
    for (auto& kl : m_keyLocks)
        m_keyLocksByKey.push_back(kl.get());
    m_keyLocksByLock = m_keyLocksByKey;
    std::sort(m_keyLocksByKey.begin(), m_keyLocksByKey.end(), LinkByKey);
    std::sort(m_keyLocksByLock.begin(), m_keyLocksByLock.end(), LinkByLock);
}

void TTumbralFile::RebuildIndexes()
{
    RebuildKeyIndexes();
    RebuildLockIndexes();
    RebuildKeyLockIndexes();
}

void TTumbralFile::SetBatchMode(bool on)
{
    if (on == m_batchMode)
        return;
    m_batchMode = on;
    if (on) {
        m_keysById.clear();
        m_keysByNumber.clear();
        m_keysByOrder.clear();
        m_locksById.clear();
        m_locksByNumber.clear();
        m_locksByOrder.clear();
    } else {
        // Link indexes are kept current through batch mode; only keys and locks need sorting.
        RebuildKeyIndexes();
        RebuildLockIndexes();
    }
}

void TTumbralFile::LoadProgressStep()
{
    ++m_progressCount;
    // The clock is asked only every 256 rows; reports go out at most four times a second.
    if ((m_progressCount & 255) != 0 && m_progressCount != m_progressTotal)
        return;
    double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count()
        / 86400.0;
    if (now - m_lastProgress >= 2.8935185185185184e-6 || m_progressCount == m_progressTotal) {
        m_lastProgress = now;
        if (m_progressTotal > 0)
            SetProgress(static_cast<int>(m_progressCount * 100 / m_progressTotal));
    }
}

void TTumbralFile::LoadData()
{
    m_loaded = false;
    CheckOpen();
    int64_t keyCount = ScalarInt(*m_database, "select count(*) from keys");
    int64_t lockCount = ScalarInt(*m_database, "select count(*) from locks");
    int64_t linkCount = ScalarInt(*m_database, "select count(*) from key_lock");
    m_progressTotal = keyCount + lockCount + linkCount;
    m_progressCount = 0;
    m_lastProgress = 0;

    m_keys.clear();
    m_keys.reserve(static_cast<size_t>(keyCount));
    auto q = m_database->CreateQuery();
    q->SetSQL("select key_id, key_number, key_description, key_profile, key_cuts, Key_Order, "
              "key_version from keys order by 1");
    q->Open();
    while (q->Next()) {
        auto k = std::make_unique<RKey>();
        k->key_id = static_cast<uint64_t>(q->GetField(0).AsInteger());
        k->key_number = q->GetField(1).AsUTF8String();
        k->key_description = q->GetField(2).AsUTF8String();
        k->key_profile = q->GetField(3).AsString();
        k->key_cuts = q->GetField(4).AsString();
        k->key_order = static_cast<int32_t>(q->GetField(5).AsInteger());
        k->key_version = q->GetField(6).AsInteger();
        m_keys.push_back(std::move(k));
        LoadProgressStep();
    }

    m_locks.clear();
    m_locks.reserve(static_cast<size_t>(lockCount));
    q->SetSQL("select lock_id, lock_number, lock_description, lock_profile, lock_pinning, "
              "lock_order, lock_version, hardware_id from locks");
    q->Open();
    while (q->Next()) {
        auto l = std::make_unique<RLock>();
        l->lock_id = static_cast<uint64_t>(q->GetField(0).AsInteger());
        l->lock_number = q->GetField(1).AsUTF8String();
        l->lock_description = q->GetField(2).AsUTF8String();
        l->lock_profile = q->GetField(3).AsString();
        l->lock_pinning = q->GetField(4).AsString();
        l->lock_order = static_cast<int32_t>(q->GetField(5).AsInteger());
        l->lock_version = q->GetField(6).AsInteger();
        l->hardware_id = static_cast<uint64_t>(q->GetField(7).AsInteger());
        m_locks.push_back(std::move(l));
        LoadProgressStep();
    }

    m_keyLocks.clear();
    m_keyLocks.reserve(static_cast<size_t>(linkCount));
    q->SetSQL("select key_id, lock_id, key_lock_version from key_lock");
    q->Open();
    while (q->Next()) {
        auto kl = std::make_unique<RKeyLock>();
        kl->key_id = static_cast<uint64_t>(q->GetField(0).AsInteger());
        kl->lock_id = static_cast<uint64_t>(q->GetField(1).AsInteger());
        kl->key_lock_version = q->GetField(2).AsInteger();
        m_keyLocks.push_back(std::move(kl));
        LoadProgressStep();
    }
    q->Close();
    m_batchMode = false;
    RebuildIndexes();
    m_currentRelease =
        static_cast<int32_t>(ScalarInt(*m_database, "select max(release_id) from releases"));
    m_loaded = true;
}

void TTumbralFile::LoadKeyLocks()
{
    CheckOpen();
    int64_t count = ScalarInt(*m_database, "select count(*) from key_lock");
    m_keyLocks.clear();
    m_keyLocks.reserve(static_cast<size_t>(count));
    auto q = m_database->CreateQuery();
    q->SetSQL("select key_id, lock_id, key_lock_version from key_lock");
    q->Open();
    while (q->Next()) {
        auto kl = std::make_unique<RKeyLock>();
        kl->key_id = static_cast<uint64_t>(q->GetField(0).AsInteger());
        kl->lock_id = static_cast<uint64_t>(q->GetField(1).AsInteger());
        kl->key_lock_version = q->GetField(2).AsInteger();
        m_keyLocks.push_back(std::move(kl));
    }
    q->Close();
    RebuildKeyLockIndexes();
}

PKey TTumbralFile::FindKey(uint64_t id) const
{
    return FindById<PKey>(m_keysById, id, KeyIdOf);
}

PLock TTumbralFile::FindLock(uint64_t id) const
{
    return FindById<PLock>(m_locksById, id, LockIdOf);
}

PKey TTumbralFile::FindKeyByNumber(const std::string& number) const
{
    auto it =
        std::lower_bound(m_keysByNumber.begin(),
                         m_keysByNumber.end(),
                         number,
                         [](const PKey& k, const std::string& n) { return k->key_number < n; });
    return it != m_keysByNumber.end() && (*it)->key_number == number ? *it : nullptr;
}

PLock TTumbralFile::FindLockByNumber(const std::string& number) const
{
    auto it =
        std::lower_bound(m_locksByNumber.begin(),
                         m_locksByNumber.end(),
                         number,
                         [](const PLock& l, const std::string& n) { return l->lock_number < n; });
    return it != m_locksByNumber.end() && (*it)->lock_number == number ? *it : nullptr;
}

PKey TTumbralFile::KeyByOrder(int index) const
{
    return index >= 0 && index < static_cast<int>(m_keysByOrder.size()) ? m_keysByOrder[index]
                                                                        : nullptr;
}

PLock TTumbralFile::LockByOrder(int index) const
{
    return index >= 0 && index < static_cast<int>(m_locksByOrder.size()) ? m_locksByOrder[index]
                                                                         : nullptr;
}

bool TTumbralFile::IsKeyLock(uint64_t keyId, uint64_t lockId) const
{
    RKeyLock probe;
    probe.key_id = keyId;
    probe.lock_id = lockId;
    auto it = std::lower_bound(m_keyLocksByKey.begin(), m_keyLocksByKey.end(), &probe, LinkByKey);
    return it != m_keyLocksByKey.end() && (*it)->key_id == keyId && (*it)->lock_id == lockId;
}

int TTumbralFile::FirstKeyLockOfKey(uint64_t keyId) const
{
    auto it = std::lower_bound(m_keyLocksByKey.begin(),
                               m_keyLocksByKey.end(),
                               keyId,
                               [](const PKeyLock& kl, uint64_t v) { return kl->key_id < v; });
    if (it == m_keyLocksByKey.end() || (*it)->key_id != keyId)
        return -1;
    return static_cast<int>(it - m_keyLocksByKey.begin());
}

int TTumbralFile::FirstKeyLockOfLock(uint64_t lockId) const
{
    auto it = std::lower_bound(m_keyLocksByLock.begin(),
                               m_keyLocksByLock.end(),
                               lockId,
                               [](const PKeyLock& kl, uint64_t v) { return kl->lock_id < v; });
    if (it == m_keyLocksByLock.end() || (*it)->lock_id != lockId)
        return -1;
    return static_cast<int>(it - m_keyLocksByLock.begin());
}

int TTumbralFile::KeyIndex(const RKey* key) const
{
    for (size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i].get() == key)
            return static_cast<int>(i);
    return -1;
}

int TTumbralFile::LockIndex(const RLock* lock) const
{
    for (size_t i = 0; i < m_locks.size(); ++i)
        if (m_locks[i].get() == lock)
            return static_cast<int>(i);
    return -1;
}

PKey TTumbralFile::InsertKey(const RKey& key)
{
    if (key.key_number.empty())
        throw TTumbralException("Error_KeyNumberRequired");
    CheckOpen();
    if (NumberTaken(*m_database, "select key_id from keys where key_number = ?", key.key_number, 0))
        throw TTumbralException("Error_KeyNumberInUse", {key.key_number});
    auto q = m_database->CreateQuery();
    q->SetSQL("insert into keys(key_number, key_description, key_profile, key_cuts, key_order, "
              "key_version) values(?,?,?,?,?,?)");
    q->Prepare();
    BindText(*q, 0, key.key_number);
    BindText(*q, 1, key.key_description);
    q->GetParam(2).SetAsString(key.key_profile);
    q->GetParam(3).SetAsString(key.key_cuts);
    q->GetParam(4).SetAsInteger(key.key_order);
    q->GetParam(5).SetAsInteger(key.key_version);
    q->Execute();
    // The id comes from the insert itself: a max() could name another row.
    int64_t id = m_database->LastInsertRowId();
    q->Close();
    Commit();
    SetModified();
    if (id <= 0)
        throw EMinDatabaseError("Failed to insert key record");
    auto stored = std::make_unique<RKey>(key);
    stored->key_id = static_cast<uint64_t>(id);
    stored->changed = false;
    PKey result = stored.get();
    m_keys.push_back(std::move(stored));
    RebuildKeyIndexes();
    return result;
}

PLock TTumbralFile::InsertLock(const RLock& lock)
{
    if (lock.lock_number.empty())
        throw TTumbralException("Error_LockNumberRequired");
    CheckOpen();
    if (NumberTaken(
            *m_database, "select lock_id from locks where lock_number = ?", lock.lock_number, 0))
        throw TTumbralException("Error_LockNumberInUse", {lock.lock_number});
    auto q = m_database->CreateQuery();
    q->SetSQL("insert into locks (lock_number, lock_description, lock_profile, lock_pinning, "
              "lock_order, lock_version, hardware_id) values(?,?,?,?,?,?,?)");
    q->Prepare();
    BindText(*q, 0, lock.lock_number);
    BindText(*q, 1, lock.lock_description);
    q->GetParam(2).SetAsString(lock.lock_profile);
    q->GetParam(3).SetAsString(lock.lock_pinning);
    q->GetParam(4).SetAsInteger(lock.lock_order);
    q->GetParam(5).SetAsInteger(lock.lock_version);
    BindId(*q, 6, lock.hardware_id);
    q->Execute();
    int64_t id = m_database->LastInsertRowId();
    q->Close();
    Commit();
    SetModified();
    if (id <= 0)
        throw EMinDatabaseError("Failed To Insert into Locks");
    auto stored = std::make_unique<RLock>(lock);
    stored->lock_id = static_cast<uint64_t>(id);
    stored->changed = false;
    PLock result = stored.get();
    m_locks.push_back(std::move(stored));
    RebuildLockIndexes();
    return result;
}

// InsertKeys and InsertLocks are all or nothing: the whole insert runs inside its own savepoint
// (within a bulk, so that no inner commit ends it), and a failure rolls the tables back and
// restores the in-memory records, so the project is exactly as it was.
PKey TTumbralFile::InsertKeys(int position, const std::vector<std::string>& numbers)
{
    if (numbers.empty())
        return nullptr;
    CheckOpen();
    // The order index is needed below; a caller's batch mode is restored at the end.
    bool wasBatch = m_batchMode;
    SetBatchMode(false);
    try {
        CheckNewNumbers(
            numbers,
            [this](const std::string& n) { return FindKeyByNumber(n) != nullptr; },
            "Error_KeyNumberRequired",
            "Error_KeyNumberInUse");
    } catch (...) {
        SetBatchMode(wasBatch);
        throw;
    }
    int count = KeyCount();
    if (position < 0 || position >= count)
        position = count - 1;
    int n = static_cast<int>(numbers.size());

    struct TSaved
    {
        PKey key;
        uint64_t id;
        int32_t order;
        bool changed;
    };

    std::vector<TSaved> saved;
    saved.reserve(m_keys.size());
    for (auto& k : m_keys)
        saved.push_back({k.get(), k->key_id, k->key_order, k->changed});
    size_t before = m_keys.size();

    PKey last = nullptr;
    BeginBulk();
    auto savepoint = m_database->CreateTransaction();
    try {
        savepoint->StartTransaction();
        for (int i = position + 1; i < static_cast<int>(m_keysByOrder.size()); ++i) {
            m_keysByOrder[i]->key_order = i + n;
            m_keysByOrder[i]->changed = true;
        }
        SetBatchMode(true);
        for (int i = 0; i < n; ++i) {
            RKey k;
            k.key_number = numbers[i];
            k.key_order = position + i + 1;
            last = InsertKey(k);
        }
        SetBatchMode(false);
        SaveDirtyKeys();
        savepoint->Commit();
        EndBulk(true);
    } catch (...) {
        try {
            savepoint->Rollback();
        } catch (...) {
            // The bulk's own rollback below still undoes the writes at the outer level.
        }
        EndBulk(false);
        m_keys.resize(before);
        for (auto& s : saved) {
            s.key->key_id = s.id;
            s.key->key_order = s.order;
            s.key->changed = s.changed;
        }
        m_batchMode = false;
        RebuildIndexes();
        SetBatchMode(wasBatch);
        throw;
    }
    SetBatchMode(wasBatch);
    return last;
}

PLock TTumbralFile::InsertLocks(int position, const std::vector<std::string>& numbers)
{
    if (numbers.empty())
        return nullptr;
    CheckOpen();
    bool wasBatch = m_batchMode;
    SetBatchMode(false);
    try {
        CheckNewNumbers(
            numbers,
            [this](const std::string& n) { return FindLockByNumber(n) != nullptr; },
            "Error_LockNumberRequired",
            "Error_LockNumberInUse");
    } catch (...) {
        SetBatchMode(wasBatch);
        throw;
    }
    int count = LockCount();
    if (position < 0 || position >= count)
        position = count - 1;
    int n = static_cast<int>(numbers.size());

    struct TSaved
    {
        PLock lock;
        uint64_t id;
        int32_t order;
        bool changed;
    };

    std::vector<TSaved> saved;
    saved.reserve(m_locks.size());
    for (auto& l : m_locks)
        saved.push_back({l.get(), l->lock_id, l->lock_order, l->changed});
    size_t before = m_locks.size();

    PLock last = nullptr;
    BeginBulk();
    auto savepoint = m_database->CreateTransaction();
    try {
        savepoint->StartTransaction();
        for (int i = position + 1; i < static_cast<int>(m_locksByOrder.size()); ++i) {
            m_locksByOrder[i]->lock_order = i + n;
            m_locksByOrder[i]->changed = true;
        }
        SetBatchMode(true);
        for (int i = 0; i < n; ++i) {
            RLock l;
            l.lock_number = numbers[i];
            l.lock_order = position + i + 1;
            last = InsertLock(l);
        }
        SetBatchMode(false);
        SaveDirtyLocks();
        savepoint->Commit();
        EndBulk(true);
    } catch (...) {
        try {
            savepoint->Rollback();
        } catch (...) {
            // The bulk's own rollback below still undoes the writes at the outer level.
        }
        EndBulk(false);
        m_locks.resize(before);
        for (auto& s : saved) {
            s.lock->lock_id = s.id;
            s.lock->lock_order = s.order;
            s.lock->changed = s.changed;
        }
        m_batchMode = false;
        RebuildIndexes();
        SetBatchMode(wasBatch);
        throw;
    }
    SetBatchMode(wasBatch);
    return last;
}

void TTumbralFile::UpdateKey(RKey& key)
{
    if (key.key_number.empty())
        throw TTumbralException("Error_KeyNumberRequired");
    CheckOpen();
    if (NumberTaken(*m_database,
                    "select key_id from keys where key_number = ?",
                    key.key_number,
                    key.key_id))
        throw TTumbralException("Error_KeyNumberInUse", {key.key_number});
    auto q = m_database->CreateQuery();
    q->SetSQL("update keys set key_number=?, key_description=?, key_profile=?, key_cuts=?, "
              "key_order=?, key_version=? where key_id=?");
    q->Prepare();
    BindText(*q, 0, key.key_number);
    BindText(*q, 1, key.key_description);
    q->GetParam(2).SetAsString(key.key_profile);
    q->GetParam(3).SetAsString(key.key_cuts);
    q->GetParam(4).SetAsInteger(key.key_order);
    q->GetParam(5).SetAsInteger(key.key_version);
    q->GetParam(6).SetAsInteger(static_cast<int64_t>(key.key_id));
    q->Execute();
    q->Close();
    Commit();
    SetModified();
    key.changed = false;
    // A caller may pass a copy: the in-memory record must follow the file.
    for (auto& k : m_keys) {
        if (k->key_id == key.key_id && k.get() != &key) {
            *k = key;
            break;
        }
    }
    RebuildKeyIndexes();
}

void TTumbralFile::UpdateLock(RLock& lock)
{
    if (lock.lock_number.empty())
        throw TTumbralException("Error_LockNumberRequired");
    CheckOpen();
    if (NumberTaken(*m_database,
                    "select lock_id from locks where lock_number = ?",
                    lock.lock_number,
                    lock.lock_id))
        throw TTumbralException("Error_LockNumberInUse", {lock.lock_number});
    auto q = m_database->CreateQuery();
    q->SetSQL("update locks set lock_number=?, lock_description=?, lock_profile=?, "
              "lock_pinning=?, lock_version=?, lock_order=?, hardware_id=? where lock_id="
              + std::to_string(lock.lock_id));
    q->Prepare();
    BindText(*q, 0, lock.lock_number);
    BindText(*q, 1, lock.lock_description);
    q->GetParam(2).SetAsString(lock.lock_profile);
    q->GetParam(3).SetAsString(lock.lock_pinning);
    q->GetParam(4).SetAsInteger(lock.lock_version);
    q->GetParam(5).SetAsInteger(lock.lock_order);
    BindId(*q, 6, lock.hardware_id);
    q->Execute();
    q->Close();
    Commit();
    SetModified();
    lock.changed = false;
    for (auto& l : m_locks) {
        if (l->lock_id == lock.lock_id && l.get() != &lock) {
            *l = lock;
            break;
        }
    }
    RebuildLockIndexes();
}

void TTumbralFile::DeleteKey(PKey key)
{
    // Orders are renumbered from the order index, which batch mode leaves empty.
    SetBatchMode(false);
    CheckOpen();
    if (!key)
        return;
    uint64_t id = key->key_id;
    ExecWrite("delete from key_lock where key_id = " + std::to_string(id));
    SetModified();
    RemoveLinks(m_keyLocks, m_keyLocksByKey, m_keyLocksByLock, [id](const RKeyLock* kl) {
        return kl->key_id == id;
    });
    ExecWrite("delete from keys where key_id = " + std::to_string(id));
    SetModified();
    std::erase_if(m_keys, [key](const std::unique_ptr<RKey>& k) { return k.get() == key; });
    RebuildKeyIndexes();
    RenumberKeyOrders();
}

void TTumbralFile::DeleteLock(PLock lock)
{
    // Orders are renumbered from the order index, which batch mode leaves empty.
    SetBatchMode(false);
    CheckOpen();
    if (!lock)
        return;
    uint64_t id = lock->lock_id;
    ExecWrite("delete from key_lock where lock_id = " + std::to_string(id));
    SetModified();
    RemoveLinks(m_keyLocks, m_keyLocksByKey, m_keyLocksByLock, [id](const RKeyLock* kl) {
        return kl->lock_id == id;
    });
    ExecWrite("delete from locks where lock_id = " + std::to_string(id));
    SetModified();
    std::erase_if(m_locks, [lock](const std::unique_ptr<RLock>& l) { return l.get() == lock; });
    RebuildLockIndexes();
    RenumberLockOrders();
}

void TTumbralFile::RenumberKeyOrders()
{
    CheckOpen();
    auto q = m_database->CreateQuery();
    q->SetSQL("update keys set key_order = ? where key_id = ?");
    q->Prepare();
    for (size_t i = 0; i < m_keysByOrder.size(); ++i) {
        PKey k = m_keysByOrder[i];
        if (k->key_order != static_cast<int32_t>(i)) {
            k->key_order = static_cast<int32_t>(i);
            q->GetParam(0).SetAsInteger(static_cast<int64_t>(i));
            q->GetParam(1).SetAsInteger(static_cast<int64_t>(k->key_id));
            q->Execute();
        }
    }
    q->Close();
    Commit();
    SetModified();
}

void TTumbralFile::RenumberLockOrders()
{
    CheckOpen();
    auto q = m_database->CreateQuery();
    q->SetSQL("update locks set lock_order = ? where lock_id = ?");
    q->Prepare();
    for (size_t i = 0; i < m_locksByOrder.size(); ++i) {
        PLock l = m_locksByOrder[i];
        if (l->lock_order != static_cast<int32_t>(i)) {
            l->lock_order = static_cast<int32_t>(i);
            q->GetParam(0).SetAsInteger(static_cast<int64_t>(i));
            q->GetParam(1).SetAsInteger(static_cast<int64_t>(l->lock_id));
            q->Execute();
        }
    }
    q->Close();
    Commit();
    SetModified();
}

void TTumbralFile::MoveKey(int from, int to)
{
    // Orders are renumbered from the order index, which batch mode leaves empty.
    SetBatchMode(false);
    int n = static_cast<int>(m_keysByOrder.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    PKey k = m_keysByOrder[from];
    m_keysByOrder.erase(m_keysByOrder.begin() + from);
    m_keysByOrder.insert(m_keysByOrder.begin() + to, k);
    RenumberKeyOrders();
}

void TTumbralFile::MoveLock(int from, int to)
{
    // Orders are renumbered from the order index, which batch mode leaves empty.
    SetBatchMode(false);
    int n = static_cast<int>(m_locksByOrder.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    PLock l = m_locksByOrder[from];
    m_locksByOrder.erase(m_locksByOrder.begin() + from);
    m_locksByOrder.insert(m_locksByOrder.begin() + to, l);
    RenumberLockOrders();
}

void TTumbralFile::SaveDirtyKeys()
{
    CheckOpen();
    auto q = m_database->CreateQuery();
    q->SetSQL("insert or replace into keys (key_id,key_number,key_description,key_profile,key_cuts,"
              "key_order,key_version) values(?,?,?,?,?,?,?)");
    q->Prepare();
    for (auto& k : m_keys) {
        if (!k->changed)
            continue;
        BindId(*q, 0, k->key_id);
        BindText(*q, 1, k->key_number);
        BindText(*q, 2, k->key_description);
        q->GetParam(3).SetAsString(k->key_profile);
        q->GetParam(4).SetAsString(k->key_cuts);
        q->GetParam(5).SetAsInteger(k->key_order);
        q->GetParam(6).SetAsInteger(k->key_version);
        q->Execute();
        // A record written without an id takes the one the database gave it.
        if (k->key_id == 0)
            k->key_id = static_cast<uint64_t>(m_database->LastInsertRowId());
        k->changed = false;
    }
    q->Close();
    Commit();
    SetModified();
    RebuildKeyIndexes();
}

void TTumbralFile::SaveDirtyLocks()
{
    CheckOpen();
    auto q = m_database->CreateQuery();
    q->SetSQL("insert or replace into locks(lock_id,lock_number,lock_description,lock_profile,"
              "lock_pinning,lock_order,lock_version,hardware_id) values(?,?,?,?,?,?,?,?)");
    q->Prepare();
    for (auto& l : m_locks) {
        if (!l->changed)
            continue;
        BindId(*q, 0, l->lock_id);
        BindText(*q, 1, l->lock_number);
        BindText(*q, 2, l->lock_description);
        q->GetParam(3).SetAsString(l->lock_profile);
        q->GetParam(4).SetAsString(l->lock_pinning);
        q->GetParam(5).SetAsInteger(l->lock_order);
        q->GetParam(6).SetAsInteger(l->lock_version);
        BindId(*q, 7, l->hardware_id);
        q->Execute();
        if (l->lock_id == 0)
            l->lock_id = static_cast<uint64_t>(m_database->LastInsertRowId());
        l->changed = false;
    }
    q->Close();
    Commit();
    SetModified();
    RebuildLockIndexes();
}

void TTumbralFile::SetKeyLock(uint64_t keyId, uint64_t lockId, bool on)
{
    CheckOpen();
    if (IsKeyLock(keyId, lockId) == on)
        return;
    if (on) {
        ExecWrite("insert or ignore into key_lock(key_id, lock_id) values(" + std::to_string(keyId)
                  + "," + std::to_string(lockId) + ")");
        SetModified();
        auto kl = std::make_unique<RKeyLock>();
        kl->key_id = keyId;
        kl->lock_id = lockId;
        PKeyLock added = kl.get();
        m_keyLocks.push_back(std::move(kl));
        AddToLinkIndexes(m_keyLocksByKey, m_keyLocksByLock, added);
    } else {
        ExecWrite("delete from key_lock where key_id=" + std::to_string(keyId)
                  + " and lock_id=" + std::to_string(lockId));
        SetModified();
        RemoveLinks(m_keyLocks, m_keyLocksByKey, m_keyLocksByLock, [=](const RKeyLock* kl) {
            return kl->key_id == keyId && kl->lock_id == lockId;
        });
    }
}

void TTumbralFile::AddKeyLock(uint64_t keyId, uint64_t lockId)
{
    CheckOpen();
    ExecWrite("insert or ignore into key_lock(key_id, lock_id)\nvalues(" + std::to_string(keyId)
              + "," + std::to_string(lockId) + ")");
    auto kl = std::make_unique<RKeyLock>();
    kl->key_id = keyId;
    kl->lock_id = lockId;
    PKeyLock added = kl.get();
    m_keyLocks.push_back(std::move(kl));
    SetModified();
    AddToLinkIndexes(m_keyLocksByKey, m_keyLocksByLock, added);
}
