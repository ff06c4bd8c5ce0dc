// Keys, locks and key-lock links of the project file: the in-memory tables, their indexes and
// the operations that write them.
#include "storage/uTumbralFile.h"

#include "common/uTumbralException.h"
#include "storage/uMinSqlite3.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace {

bool ById(const RKey* a, const RKey* b)
{
    return a->key_id < b->key_id;
}

bool ById(const RLock* a, const RLock* b)
{
    return a->lock_id < b->lock_id;
}

template <class P, class Id>
P FindById(const std::vector<P>& index, Id id, uint64_t (*idOf)(const P&))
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

void BindText(TMinQuery& q, int index, const std::string& value)
{
    q.GetParam(index).SetAsUTF8String(value);
}

void BindHardware(TMinQuery& q, int index, uint64_t id)
{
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

} // namespace

void TTumbralFile::RebuildKeyIndexes()
{
    if (m_batchMode)
        return;
    m_keysById.clear();
    for (auto& k : m_keys)
        m_keysById.push_back(k.get());
    m_keysByNumber = m_keysById;
    m_keysByOrder = m_keysById;
    std::sort(m_keysById.begin(), m_keysById.end(), [](auto a, auto b) { return ById(a, b); });
    std::sort(m_keysByNumber.begin(), m_keysByNumber.end(), [](auto a, auto b) {
        return a->key_number < b->key_number;
    });
    std::stable_sort(m_keysByOrder.begin(), m_keysByOrder.end(), [](auto a, auto b) {
        return a->key_order < b->key_order;
    });
}

void TTumbralFile::RebuildLockIndexes()
{
    if (m_batchMode)
        return;
    m_locksById.clear();
    for (auto& l : m_locks)
        m_locksById.push_back(l.get());
    m_locksByNumber = m_locksById;
    m_locksByOrder = m_locksById;
    std::sort(m_locksById.begin(), m_locksById.end(), [](auto a, auto b) { return ById(a, b); });
    std::sort(m_locksByNumber.begin(), m_locksByNumber.end(), [](auto a, auto b) {
        return a->lock_number < b->lock_number;
    });
    std::stable_sort(m_locksByOrder.begin(), m_locksByOrder.end(), [](auto a, auto b) {
        return a->lock_order < b->lock_order;
    });
}

void TTumbralFile::RebuildKeyLockIndexes()
{
    m_keyLocksByKey.clear();
    for (auto& kl : m_keyLocks)
        m_keyLocksByKey.push_back(kl.get());
    m_keyLocksByLock = m_keyLocksByKey;
    std::sort(m_keyLocksByKey.begin(), m_keyLocksByKey.end(), [](auto a, auto b) {
        return a->key_id != b->key_id ? a->key_id < b->key_id : a->lock_id < b->lock_id;
    });
    std::sort(m_keyLocksByLock.begin(), m_keyLocksByLock.end(), [](auto a, auto b) {
        return a->lock_id != b->lock_id ? a->lock_id < b->lock_id : a->key_id < b->key_id;
    });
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
        RebuildIndexes();
    }
}

void TTumbralFile::LoadProgressStep()
{
    ++m_progressCount;
    // Report at most four times a second.
    if ((m_progressCount & 255) != 0 && m_progressCount != m_progressTotal)
        return;
    double now = std::chrono::duration<double>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count() /
                 86400.0;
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
    return FindById<PKey, uint64_t>(m_keysById, id, KeyIdOf);
}

PLock TTumbralFile::FindLock(uint64_t id) const
{
    return FindById<PLock, uint64_t>(m_locksById, id, LockIdOf);
}

PKey TTumbralFile::FindKeyByNumber(const std::string& number) const
{
    auto it = std::lower_bound(m_keysByNumber.begin(),
                               m_keysByNumber.end(),
                               number,
                               [](const PKey& k, const std::string& n) { return k->key_number < n; });
    return it != m_keysByNumber.end() && (*it)->key_number == number ? *it : nullptr;
}

PLock TTumbralFile::FindLockByNumber(const std::string& number) const
{
    auto it = std::lower_bound(
        m_locksByNumber.begin(),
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
    auto it = std::lower_bound(m_keyLocksByKey.begin(),
                               m_keyLocksByKey.end(),
                               std::make_pair(keyId, lockId),
                               [](const PKeyLock& kl, const std::pair<uint64_t, uint64_t>& v) {
                                   return kl->key_id != v.first ? kl->key_id < v.first
                                                                : kl->lock_id < v.second;
                               });
    return it != m_keyLocksByKey.end() && (*it)->key_id == keyId && (*it)->lock_id == lockId;
}

int TTumbralFile::FirstKeyLockOfKey(uint64_t keyId) const
{
    auto it = std::lower_bound(
        m_keyLocksByKey.begin(), m_keyLocksByKey.end(), keyId, [](const PKeyLock& kl, uint64_t v) {
            return kl->key_id < v;
        });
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
    auto q = m_database->CreateQuery();
    q->SetSQL("select key_id from keys where key_number = ?");
    q->Prepare();
    BindText(*q, 0, key.key_number);
    q->Open();
    if (q->Next())
        throw TTumbralException("Error_KeyNumberInUse", {key.key_number});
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
    // The id comes from the insert itself.
    int64_t id = m_database->LastInsertRowId();
    q->Close();
    Commit();
    SetModified();
    if (id <= 0)
        throw EMinDatabaseError("Failed to insert key record");
    auto stored = std::make_unique<RKey>(key);
    stored->key_id = static_cast<uint64_t>(id);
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
    auto q = m_database->CreateQuery();
    q->SetSQL("select lock_id from locks where lock_number = ?");
    q->Prepare();
    BindText(*q, 0, lock.lock_number);
    q->Open();
    if (q->Next())
        throw TTumbralException("Error_LockNumberInUse", {lock.lock_number});
    q->SetSQL("insert into locks (lock_number, lock_description, lock_profile, lock_pinning, "
              "lock_order, lock_version, hardware_id) values(?,?,?,?,?,?,?)");
    q->Prepare();
    BindText(*q, 0, lock.lock_number);
    BindText(*q, 1, lock.lock_description);
    q->GetParam(2).SetAsString(lock.lock_profile);
    q->GetParam(3).SetAsString(lock.lock_pinning);
    q->GetParam(4).SetAsInteger(lock.lock_order);
    q->GetParam(5).SetAsInteger(lock.lock_version);
    BindHardware(*q, 6, lock.hardware_id);
    q->Execute();
    int64_t id = m_database->LastInsertRowId();
    q->Close();
    Commit();
    SetModified();
    if (id <= 0)
        throw EMinDatabaseError("Failed To Insert into Locks");
    auto stored = std::make_unique<RLock>(lock);
    stored->lock_id = static_cast<uint64_t>(id);
    PLock result = stored.get();
    m_locks.push_back(std::move(stored));
    RebuildLockIndexes();
    return result;
}

namespace {

// Refuses a list that names a number twice or a number already in use, before any write.
template <class FindFn>
void CheckNewNumbers(const std::vector<std::string>& numbers, FindFn find, const char* inUse)
{
    std::set<std::string> seen;
    for (const auto& n : numbers) {
        if (!seen.insert(n).second || find(n))
            throw TTumbralException(inUse, {n});
    }
}

} // namespace

PKey TTumbralFile::InsertKeys(int position, const std::vector<std::string>& numbers)
{
    if (numbers.empty())
        return nullptr;
    int count = KeyCount();
    if (position < 0 || position >= count)
        position = count - 1;
    for (const auto& n : numbers)
        if (n.empty())
            throw TTumbralException("Error_KeyNumberRequired");
    CheckNewNumbers(
        numbers, [this](const std::string& n) { return FindKeyByNumber(n); }, "Error_KeyNumberInUse");
    CheckOpen();

    struct TSaved
    {
        PKey key;
        int32_t order;
        bool changed;
    };
    std::vector<TSaved> saved;
    for (auto& k : m_keys)
        saved.push_back({k.get(), k->key_order, k->changed});
    size_t before = m_keys.size();
    int n = static_cast<int>(numbers.size());

    PKey last = nullptr;
    BeginBulk();
    try {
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
        EndBulk(true);
    } catch (...) {
        EndBulk(false);
        m_keys.resize(before);
        for (auto& s : saved) {
            s.key->key_order = s.order;
            s.key->changed = s.changed;
        }
        m_batchMode = false;
        RebuildIndexes();
        throw;
    }
    return last;
}

PLock TTumbralFile::InsertLocks(int position, const std::vector<std::string>& numbers)
{
    if (numbers.empty())
        return nullptr;
    int count = LockCount();
    if (position < 0 || position >= count)
        position = count - 1;
    for (const auto& n : numbers)
        if (n.empty())
            throw TTumbralException("Error_LockNumberRequired");
    CheckNewNumbers(
        numbers,
        [this](const std::string& n) { return FindLockByNumber(n); },
        "Error_LockNumberInUse");
    CheckOpen();

    struct TSaved
    {
        PLock lock;
        int32_t order;
        bool changed;
    };
    std::vector<TSaved> saved;
    for (auto& l : m_locks)
        saved.push_back({l.get(), l->lock_order, l->changed});
    size_t before = m_locks.size();
    int n = static_cast<int>(numbers.size());

    PLock last = nullptr;
    BeginBulk();
    try {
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
        EndBulk(true);
    } catch (...) {
        EndBulk(false);
        m_locks.resize(before);
        for (auto& s : saved) {
            s.lock->lock_order = s.order;
            s.lock->changed = s.changed;
        }
        m_batchMode = false;
        RebuildIndexes();
        throw;
    }
    return last;
}

void TTumbralFile::UpdateKey(RKey& key)
{
    if (key.key_number.empty())
        throw TTumbralException("Error_KeyNumberRequired");
    CheckOpen();
    auto q = m_database->CreateQuery();
    q->SetSQL("select key_id from keys where key_number = ?");
    q->Prepare();
    BindText(*q, 0, key.key_number);
    q->Open();
    while (q->Next())
        if (static_cast<uint64_t>(q->GetField(0).AsInteger()) != key.key_id)
            throw TTumbralException("Error_KeyNumberInUse", {key.key_number});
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
    RebuildKeyIndexes();
}

void TTumbralFile::UpdateLock(RLock& lock)
{
    if (lock.lock_number.empty())
        throw TTumbralException("Error_LockNumberRequired");
    CheckOpen();
    auto q = m_database->CreateQuery();
    q->SetSQL("select lock_id from locks where lock_number = ?");
    q->Prepare();
    BindText(*q, 0, lock.lock_number);
    q->Open();
    while (q->Next())
        if (static_cast<uint64_t>(q->GetField(0).AsInteger()) != lock.lock_id)
            throw TTumbralException("Error_LockNumberInUse", {lock.lock_number});
    q->SetSQL("update locks set lock_number=?, lock_description=?, lock_profile=?, "
              "lock_pinning=?, lock_version=?, lock_order=?, hardware_id=? where lock_id=" +
              std::to_string(lock.lock_id));
    q->Prepare();
    BindText(*q, 0, lock.lock_number);
    BindText(*q, 1, lock.lock_description);
    q->GetParam(2).SetAsString(lock.lock_profile);
    q->GetParam(3).SetAsString(lock.lock_pinning);
    q->GetParam(4).SetAsInteger(lock.lock_version);
    q->GetParam(5).SetAsInteger(lock.lock_order);
    BindHardware(*q, 6, lock.hardware_id);
    q->Execute();
    q->Close();
    Commit();
    SetModified();
    lock.changed = false;
    RebuildLockIndexes();
}

void TTumbralFile::DeleteKey(PKey key)
{
    CheckOpen();
    if (!key)
        return;
    uint64_t id = key->key_id;
    ExecWrite("delete from key_lock where key_id = " + std::to_string(id));
    SetModified();
    m_keyLocks.erase(std::remove_if(m_keyLocks.begin(),
                                    m_keyLocks.end(),
                                    [id](const auto& kl) { return kl->key_id == id; }),
                     m_keyLocks.end());
    RebuildKeyLockIndexes();
    ExecWrite("delete from keys where key_id = " + std::to_string(id));
    SetModified();
    m_keys.erase(std::remove_if(m_keys.begin(),
                                m_keys.end(),
                                [key](const auto& k) { return k.get() == key; }),
                 m_keys.end());
    RebuildKeyIndexes();
    RenumberKeyOrders();
    Commit();
}

void TTumbralFile::DeleteLock(PLock lock)
{
    CheckOpen();
    if (!lock)
        return;
    uint64_t id = lock->lock_id;
    ExecWrite("delete from key_lock where lock_id = " + std::to_string(id));
    SetModified();
    m_keyLocks.erase(std::remove_if(m_keyLocks.begin(),
                                    m_keyLocks.end(),
                                    [id](const auto& kl) { return kl->lock_id == id; }),
                     m_keyLocks.end());
    RebuildKeyLockIndexes();
    ExecWrite("delete from locks where lock_id = " + std::to_string(id));
    SetModified();
    m_locks.erase(std::remove_if(m_locks.begin(),
                                 m_locks.end(),
                                 [lock](const auto& l) { return l.get() == lock; }),
                  m_locks.end());
    RebuildLockIndexes();
    RenumberLockOrders();
    Commit();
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
        k->changed = false;
        if (k->key_id == 0)
            q->GetParam(0).SetNull();
        else
            q->GetParam(0).SetAsInteger(static_cast<int64_t>(k->key_id));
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
        l->changed = false;
        if (l->lock_id == 0)
            q->GetParam(0).SetNull();
        else
            q->GetParam(0).SetAsInteger(static_cast<int64_t>(l->lock_id));
        BindText(*q, 1, l->lock_number);
        BindText(*q, 2, l->lock_description);
        q->GetParam(3).SetAsString(l->lock_profile);
        q->GetParam(4).SetAsString(l->lock_pinning);
        q->GetParam(5).SetAsInteger(l->lock_order);
        q->GetParam(6).SetAsInteger(l->lock_version);
        BindHardware(*q, 7, l->hardware_id);
        q->Execute();
        if (l->lock_id == 0)
            l->lock_id = static_cast<uint64_t>(m_database->LastInsertRowId());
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
        ExecWrite("insert or ignore into key_lock(key_id, lock_id) values(" +
                            std::to_string(keyId) + "," + std::to_string(lockId) + ")");
        SetModified();
        auto kl = std::make_unique<RKeyLock>();
        kl->key_id = keyId;
        kl->lock_id = lockId;
        m_keyLocks.push_back(std::move(kl));
    } else {
        ExecWrite("delete from key_lock where key_id=" + std::to_string(keyId) +
                            " and lock_id=" + std::to_string(lockId));
        SetModified();
        m_keyLocks.erase(std::remove_if(m_keyLocks.begin(),
                                        m_keyLocks.end(),
                                        [&](const auto& kl) {
                                            return kl->key_id == keyId && kl->lock_id == lockId;
                                        }),
                         m_keyLocks.end());
    }
    Commit();
    RebuildKeyLockIndexes();
}

void TTumbralFile::AddKeyLock(uint64_t keyId, uint64_t lockId)
{
    CheckOpen();
    auto kl = std::make_unique<RKeyLock>();
    kl->key_id = keyId;
    kl->lock_id = lockId;
    m_keyLocks.push_back(std::move(kl));
    ExecWrite("insert or ignore into key_lock(key_id, lock_id)\nvalues(" +
                        std::to_string(keyId) + "," + std::to_string(lockId) + ")");
    SetModified();
    Commit();
    RebuildKeyLockIndexes();
}
