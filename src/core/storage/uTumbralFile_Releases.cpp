// Releases of the project file: making one, rolling back to one, reading what one froze, and the
// released state of a single lock (the key matrix's revert).
#include "core/common/TumbralTranslate.h"
#include "core/common/uProgress.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/jobs/uJobFormat.h"
#include "core/storage/uFrozen.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uRecordTraits.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>

namespace {

// Runs one statement with its integer parameters bound in order; the caller commits.
void Exec(TMinDatabase& db, const std::string& sql, std::initializer_list<int64_t> params = {})
{
    // Parameters are bound by position from 0 in the order given, so the list must match the ?
    // placeholders in the SQL.
    auto q = db.CreateQuery();
    q->SetSQL(sql);
    q->Prepare();
    int i = 0;
    for (int64_t p : params)
        q->GetParam(i++).SetAsInteger(p);
    q->Execute();
    q->Close();
}

// The first column of the first row as an integer; NULL and no row read as 0.
int64_t Scalar(TMinDatabase& db, const std::string& sql, std::initializer_list<int64_t> params = {})
{
    auto q = db.CreateQuery();
    q->SetSQL(sql);
    q->Prepare();
    int i = 0;
    for (int64_t p : params)
        q->GetParam(i++).SetAsInteger(p);
    q->Open();
    int64_t v = q->Next() ? q->GetField(0).AsInteger() : 0;
    q->Close();
    return v;
}

// True when the query yields at least one row; only the first row is fetched.
bool HasRow(TMinDatabase& db, const std::string& sql, std::initializer_list<int64_t> params)
{
    auto q = db.CreateQuery();
    q->SetSQL(sql);
    q->Prepare();
    int i = 0;
    for (int64_t p : params)
        q->GetParam(i++).SetAsInteger(p);
    q->Open();
    bool found = q->Next();
    q->Close();
    return found;
}

// Runs work inside a savepoint of its own, within a bulk so that no commit inside ends it
// early: either all of its statements reach the file or none does.
template <class F>
void AllOrNothing(TTumbralFile& file, F work)
{
    // The bulk begins before the savepoint so it stays open for all of work, and it ends with true
    // only after the savepoint has committed.
    file.BeginBulk();
    auto savepoint = file.Database().CreateTransaction();
    try {
        savepoint->StartTransaction();
        work();
        savepoint->Commit();
        file.EndBulk(true);
    } catch (...) {
        // A failing rollback must not replace the original exception, which is rethrown once the
        // bulk has ended.
        try {
            savepoint->Rollback();
        } catch (...) {
            // The bulk's own rollback below still undoes the writes at the outer level.
        }
        file.EndBulk(false);
        throw;
    }
}

// The latest row of every id at or below a version (for links: every key and lock pair), as
// the state of the project as of that release; ids whose latest row is a deletion marker are
// left out. Rows come sorted by id and version, so the last one read per id is its latest.
struct TKeyState
{
    // The fields ReleaseDiff compares for a key: number, description and cuts; profile and order
    // are not compared.
    std::string number, description, cuts;
};

struct TLockState
{
    std::string number, description, pinning;
    // Compared along with the pinning when ReleaseDiff looks for changed locks.
    int64_t hardware = 0;
};

using TLinkState = std::vector<std::pair<int64_t, int64_t>>;

std::map<int64_t, TKeyState> KeysAsOf(TMinDatabase& db, int32_t release)
{
    std::map<int64_t, TKeyState> keys;
    // Rows arrive in version order for each id, so each later row overwrites the flag and the
    // latest row's flag decides the removal below.
    std::map<int64_t, bool> deleted;
    auto q = db.CreateQuery();
    q->SetSQL("select key_id, was_deleted, key_number, key_description, key_cuts from rel_keys"
              " where key_version <= ? order by key_id, key_version");
    q->Prepare();
    q->GetParam(0).SetAsInteger(release);
    q->Open();
    while (q->Next()) {
        const int64_t id = q->GetField(0).AsInteger();
        deleted[id] = q->GetField(1).AsInteger() != 0;
        keys[id] = {q->GetField(2).AsUTF8String(),
                    q->GetField(3).AsUTF8String(),
                    q->GetField(4).AsUTF8String()};
    }
    q->Close();
    // Removal waits until all rows are read, because a later live row after a deletion marker
    // brings the key back.
    for (const auto& [id, gone] : deleted)
        if (gone)
            keys.erase(id);
    return keys;
}

std::map<int64_t, TLockState> LocksAsOf(TMinDatabase& db, int32_t release)
{
    std::map<int64_t, TLockState> locks;
    std::map<int64_t, bool> deleted;
    auto q = db.CreateQuery();
    q->SetSQL("select lock_id, was_deleted, lock_number, lock_description, lock_pinning,"
              " hardware_id from rel_locks where lock_version <= ? order by lock_id, lock_version");
    q->Prepare();
    q->GetParam(0).SetAsInteger(release);
    q->Open();
    while (q->Next()) {
        const int64_t id = q->GetField(0).AsInteger();
        deleted[id] = q->GetField(1).AsInteger() != 0;
        locks[id] = {q->GetField(2).AsUTF8String(),
                     q->GetField(3).AsUTF8String(),
                     q->GetField(4).AsUTF8String(),
                     q->GetField(5).AsInteger()};
    }
    q->Close();
    for (const auto& [id, gone] : deleted)
        if (gone)
            locks.erase(id);
    return locks;
}

// Returns pairs sorted by key id, then lock id, which is the order the merge in ReleaseDiff needs.
TLinkState LinksAsOf(TMinDatabase& db, int32_t release)
{
    TLinkState links;
    auto q = db.CreateQuery();
    q->SetSQL("select key_id, lock_id, was_deleted from rel_key_lock where key_lock_version <= ?"
              " order by key_id, lock_id, key_lock_version");
    q->Prepare();
    q->GetParam(0).SetAsInteger(release);
    q->Open();
    // lastDeleted always describes the latest row read for the pair at links.back().
    bool lastDeleted = false;
    while (q->Next()) {
        const std::pair<int64_t, int64_t> link{q->GetField(0).AsInteger(),
                                               q->GetField(1).AsInteger()};
        const bool gone = q->GetField(2).AsInteger() != 0;
        // A later row of the same pair only updates the flag; for example, rows (1,2) v1 live,
        // (1,2) v3 marker and (1,5) v2 live give [(1,2)] with lastDeleted true, then (1,5) pops
        // (1,2) and leaves [(1,5)].
        if (!links.empty() && links.back() == link) {
            lastDeleted = gone;
            continue;
        }
        if (!links.empty() && lastDeleted)
            links.pop_back();
        links.push_back(link);
        lastDeleted = gone;
    }
    q->Close();
    // The final pair has no following pair to trigger the check, so the check is made here.
    if (!links.empty() && lastDeleted)
        links.pop_back();
    return links;
}

// Differences of one kind of record between two states; the numbers come from the later state
// where the record is in both.
template <class TState, class TSame>
void DiffRecords(const std::map<int64_t, TState>& from,
                 const std::map<int64_t, TState>& to,
                 RReleaseChange::TKind kind,
                 TSame same,
                 std::vector<RReleaseChange>& out)
{
    // Changes are gathered apart so that this kind is sorted on its own before being appended
    // after earlier kinds.
    std::vector<RReleaseChange> changes;
    for (const auto& [id, state] : from) {
        // A record missing from the later state is removed and takes its earlier number; one
        // present in both counts as changed only when same() says the states differ.
        auto it = to.find(id);
        if (it == to.end())
            changes.push_back({kind, RReleaseChange::rcRemoved, state.number, {}});
        else if (!same(state, it->second))
            changes.push_back({kind, RReleaseChange::rcChanged, it->second.number, {}});
    }
    for (const auto& [id, state] : to)
        if (!from.count(id))
            changes.push_back({kind, RReleaseChange::rcAdded, state.number, {}});
    // stable_sort keeps removed and changed entries ahead of added ones with the same number; a
    // key 7 removed and another key 7 added stay in that order.
    std::stable_sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) {
        return a.Number < b.Number;
    });
    out.insert(out.end(), changes.begin(), changes.end());
}

// The records a release froze (its deletion markers left out), in display order: the release
// table ("rel_keys") has the record table's columns and was_deleted.
template <class Traits>
std::vector<typename Traits::TRecord> ReadReleaseRecords(TMinDatabase& db, int32_t release)
{
    const auto& kind = Traits::Kind();
    // The release table is the record table's name with rel_ in front.
    const std::string table = std::string("rel_") + kind.table;
    // Only rows whose version equals the release are read, so the result is what this release
    // froze, not the whole state as of it.
    const std::string where =
        std::string(" where was_deleted = 0 and ") + kind.versionColumn + " = ?";
    std::vector<typename Traits::TRecord> records;
    records.reserve(
        static_cast<size_t>(Scalar(db, "select count(*) from " + table + where, {release})));
    auto q = db.CreateQuery();
    q->SetSQL("select " + std::string(kind.idColumn) + ", " + RecordColumnNames(kind.columns)
              + " from " + table + where + " order by " + kind.orderColumn);
    q->Prepare();
    q->GetParam(0).SetAsInteger(release);
    q->Open();
    while (q->Next()) {
        typename Traits::TRecord r;
        r.*kind.id = q->GetField(0).AsInteger();
        // Field 0 is the id, so traits column i is read from field i + 1.
        for (size_t i = 0; i < kind.columns.size(); ++i)
            ReadRecordColumn(q->GetField(static_cast<int>(i + 1)), kind.columns[i], r);
        records.push_back(std::move(r));
    }
    q->Close();
    return records;
}

} // namespace

// Throws for a lock frozen by a release (version above 0); a null or unreleased lock passes.
void CheckLinksEditable(const RLock* lock)
{
    if (lock && lock->lock_version > 0)
        throw TTumbralException("Error_LockReleased", {lock->lock_number});
}

std::string ReleaseDateText(const RRelease& release)
{
    // date stays 0 when ReadReleaseRow could not parse the stored text, and then the raw text is
    // shown.
    return release.date != 0 ? DayMonthYearText(release.date) : release.release_date;
}

bool TTumbralFile::CreateRelease(const std::string& notes)
{
    CheckOpen();
    FlushPendingSaves();
    // Records edited in memory but not yet written are released as the user sees them.
    for (int i = 0; i < KeyCount(); ++i)
        if (KeyAt(i)->changed) {
            // One SaveDirtyKeys call writes every changed key, so the scan stops at the first
            // changed one.
            SaveDirtyKeys();
            break;
        }
    for (int i = 0; i < LockCount(); ++i)
        if (LockAt(i)->changed) {
            SaveDirtyLocks();
            break;
        }

    TProgress& progress = GlobalProgress();
    progress.Show(Translate("BuildingRelease"));
    SetProgress(0);
    int64_t v = 0;
    try {
        TMinDatabase& db = *m_database;
        AllOrNothing(*this, [&] {
            // max(release_id) is NULL in a file without releases, which Scalar reads as 0, so the
            // first release is 1.
            v = Scalar(db, "select max(release_id) from releases") + 1;
            // The range check keeps v within the int32 release ids; throwing inside AllOrNothing
            // undoes the whole release.
            if (v < 1 || v > std::numeric_limits<int32_t>::max())
                throw EMinDatabaseError("[TTumbralFile.CreateRelease] No release number left");
            {
                auto q = db.CreateQuery();
                q->SetSQL("insert into releases (release_id, release_date, release_notes)"
                          " values(:release_id, :release_date, :release_notes)");
                q->Prepare();
                q->GetParamByName("release_id").SetAsInteger(v);
                q->GetParamByName("release_date").SetAsDateTime(GlobalClock().Now());
                q->GetParamByName("release_notes").SetAsUTF8String(notes);
                q->Execute();
                q->Close();
            }
            // Each snapshot reads the versions before the update after it changes them.
            Exec(
                db,
                "replace into rel_keys (key_id, key_number, key_description, key_profile,"
                " key_cuts, key_order, key_version, was_deleted)"
                " select k.key_id, k.key_number, k.key_description, k.key_profile, k.key_cuts,"
                " k.key_order, ?, 0 from keys k where (k.key_version < 1 or k.key_version is null)",
                {v});
            // Versions below 1 or NULL mark unreleased rows; stamping them with v after the copy
            // is what makes them released.
            Exec(db,
                 "update keys set key_version = ? where (key_version < 1 or key_version is null)",
                 {v});
            // A key whose latest released row is not a deletion marker and which is gone now.
            Exec(db,
                 "replace into rel_keys (key_id, key_version, was_deleted)"
                 " select m.key_id, ?, 1 from (select rk.key_id, max(rk.key_version),"
                 " rk.was_deleted as gone from rel_keys rk where not exists (select 1 from keys k"
                 " where k.key_id = rk.key_id) group by rk.key_id) m where m.gone != 1",
                 {v});
            // Progress moves in fixed steps: 30 after keys, 60 after locks, 90 after links.
            SetProgress(30);
            // Locks repeat the key steps: snapshot, stamp with v, then mark deletions.
            Exec(db,
                 "replace into rel_locks (lock_id, lock_number, lock_description, lock_profile,"
                 " lock_pinning, lock_order, lock_version, was_deleted, hardware_id)"
                 " select l.lock_id, l.lock_number, l.lock_description, l.lock_profile,"
                 " l.lock_pinning, l.lock_order, ?, 0, l.hardware_id from locks l"
                 " where (l.lock_version < 1 or l.lock_version is null)",
                 {v});
            Exec(db,
                 "update locks set lock_version = ?"
                 " where (lock_version < 1 or lock_version is null)",
                 {v});
            Exec(db,
                 "replace into rel_locks (lock_id, lock_version, was_deleted)"
                 " select m.lock_id, ?, 1 from (select rl.lock_id, max(rl.lock_version),"
                 " rl.was_deleted as gone from rel_locks rl where not exists (select 1 from locks"
                 " l where l.lock_id = rl.lock_id) group by rl.lock_id) m where m.gone != 1",
                 {v});
            // Locks released without hardware record the default; the live rows keep NULL.
            // Deletion markers carry nothing but their id.
            if (m_defaultHardwareId != 0)
                Exec(db,
                     "update rel_locks set hardware_id = ? where lock_version = ?"
                     " and hardware_id is null and was_deleted = 0",
                     {m_defaultHardwareId, v});
            SetProgress(60);
            // Links repeat the same three steps, keyed by the key and lock pair.
            Exec(db,
                 "replace into rel_key_lock (key_id, lock_id, key_lock_version, was_deleted)"
                 " select kl.key_id, kl.lock_id, ?, 0 from key_lock kl"
                 " where (kl.key_lock_version < 1 or kl.key_lock_version is null)",
                 {v});
            Exec(db,
                 "update key_lock set key_lock_version = ?"
                 " where key_lock_version < 1 or key_lock_version is null",
                 {v});
            // Grouping on both ids lets the latest row of each pair decide whether a marker is
            // written.
            Exec(db,
                 "replace into rel_key_lock (key_id, lock_id, key_lock_version, was_deleted)"
                 " select m.key_id, m.lock_id, ?, 1 from (select r.key_id, r.lock_id,"
                 " max(r.key_lock_version), r.was_deleted as gone from rel_key_lock r"
                 " where not exists (select 1 from key_lock k where k.key_id = r.key_id"
                 " and k.lock_id = r.lock_id) group by r.key_id, r.lock_id) m where m.gone != 1",
                 {v});
            SetProgress(90);
        });
    } catch (...) {
        // The progress display is hidden on failure as well, before the exception goes on.
        progress.Hide();
        throw;
    }
    progress.Hide();
    SetModified();

    // Memory follows only once the file holds the release.
    for (int i = 0; i < KeyCount(); ++i)
        if (KeyAt(i)->key_version < 1)
            KeyAt(i)->key_version = v;
    // As with keys, only locks and links still below version 1 take v, matching the rows the
    // update statements stamped.
    for (int i = 0; i < LockCount(); ++i)
        if (LockAt(i)->lock_version < 1)
            LockAt(i)->lock_version = v;
    for (auto& kl : m_keyLocks)
        if (kl->key_lock_version < 1)
            kl->key_lock_version = v;
    // The range check above makes this narrowing lossless.
    m_currentRelease = static_cast<int32_t>(v);
    if (m_systemType)
        m_systemType->UpdateControlsEnabled();
    Notify("Release");
    // Failures leave by exception, so a call that finishes always returns true.
    return true;
}

bool TTumbralFile::CanRollBack(int32_t release)
{
    CheckOpen();
    // Release ids start at 1; an id below that, or one with no releases row, cannot be rolled back
    // to.
    if (release < 1
        || !HasRow(*m_database, "select 1 from releases where release_id = ?", {release}))
        return false;
    // A job line made from a record that this release or a later one froze: the live record
    // says so, or (for a lock unlocked since) its released rows do.
    if (HasRow(*m_database,
               "select 1 from job_keys jk where exists (select 1 from keys k where k.key_id ="
               " jk.key_id and k.key_version >= ?1) or exists (select 1 from rel_keys r where"
               " r.key_version >= ?1 and r.key_id = jk.key_id) limit 1",
               {release}))
        return false;
    // ?1 names one parameter used twice and bound by the single value in the list; a job lock tied
    // to a lock frozen at or after the release blocks the rollback just as a job key does.
    return !HasRow(*m_database,
                   "select 1 from job_locks jl where exists (select 1 from locks l where"
                   " l.lock_id = jl.lock_id and l.lock_version >= ?1) or exists (select 1 from"
                   " rel_locks r where r.lock_version >= ?1 and r.lock_id = jl.lock_id) limit 1",
                   {release});
}

bool TTumbralFile::RollBackToRelease(int32_t release)
{
    CheckOpen();
    // Checked here as well as in CanRollBack so that a missing release gets its own error instead
    // of the general one.
    if (release < 1
        || !HasRow(*m_database, "select 1 from releases where release_id = ?", {release}))
        throw TTumbralException("Error_NoSuchRelease", {std::to_string(release)});
    if (!CanRollBack(release))
        throw TTumbralException("Error_CanNotRollBack");
    FlushPendingSaves();
    TMinDatabase& db = *m_database;
    const int64_t v = release;
    // The three deletes empty the live tables before they are rebuilt from released rows, all
    // within one savepoint.
    AllOrNothing(*this, [&] {
        Exec(db, "delete from key_lock");
        Exec(db, "delete from keys");
        Exec(db, "delete from locks");
        // Each record as its latest row at or below the release left it, with that row's
        // version; records whose latest row is a deletion marker stay gone.
        Exec(db,
             "replace into keys (key_id, key_number, key_description, key_profile, key_cuts,"
             " key_order, key_version) select r.key_id, r.key_number, r.key_description,"
             " r.key_profile, r.key_cuts, r.key_order, r.key_version from (select key_id,"
             " max(key_version) as v from rel_keys where key_version <= ? group by key_id) m"
             " join rel_keys r on r.key_version = m.v and r.key_id = m.key_id"
             " where r.was_deleted = 0",
             {v});
        Exec(db,
             "replace into locks (lock_id, lock_number, lock_description, lock_profile,"
             " lock_pinning, lock_order, lock_version, hardware_id) select r.lock_id,"
             " r.lock_number, r.lock_description, r.lock_profile, r.lock_pinning, r.lock_order,"
             " r.lock_version, r.hardware_id from (select lock_id, max(lock_version) as v"
             " from rel_locks where lock_version <= ? group by lock_id) m"
             " join rel_locks r on r.lock_version = m.v and r.lock_id = m.lock_id"
             " where r.was_deleted = 0",
             {v});
        Exec(db,
             "replace into key_lock (key_id, lock_id, key_lock_version) select r.key_id,"
             " r.lock_id, r.key_lock_version from (select key_id, lock_id, max(key_lock_version)"
             " as v from rel_key_lock where key_lock_version <= ? group by key_id, lock_id) m"
             " join rel_key_lock r on r.key_id = m.key_id and r.lock_id = m.lock_id"
             " and r.key_lock_version = m.v where r.was_deleted = 0",
             {v});
        // Released rows are deleted only after the restores above have read the rows at version v.
        Exec(db, "delete from rel_key_lock where key_lock_version >= ?", {v});
        Exec(db, "delete from rel_locks where lock_version >= ?", {v});
        Exec(db, "delete from rel_keys where key_version >= ?", {v});
        // Deleting releases at and above v makes the next CreateRelease reuse v; rolling back to 3
        // out of releases 1 to 5 leaves 1 and 2, so the next release is 3 again.
        Exec(db, "delete from releases where release_id >= ?", {v});
        // What the release froze is a change again.
        Exec(db, "update key_lock set key_lock_version = 0 where key_lock_version = ?", {v});
        Exec(db, "update locks set lock_version = 0 where lock_version = ?", {v});
        Exec(db, "update keys set key_version = 0 where key_version = ?", {v});
    });
    SetModified();
    // The records in memory are stale now: nothing may write them back before the reload.
    LoadFile();
    return true;
}

int64_t TTumbralFile::ReadLockFromRelease(int64_t lockId, int64_t minVersion, RLock& lock)
{
    CheckOpen();
    auto q = m_database->CreateQuery();
    // Of the rows at or above minVersion, the one with the highest version is taken.
    q->SetSQL("select lock_id, lock_number, lock_description, lock_profile, lock_pinning,"
              " lock_order, lock_version, was_deleted, hardware_id from rel_locks"
              " where lock_id = ? and lock_version >= ? order by lock_version desc limit 1");
    q->Prepare();
    q->GetParam(0).SetAsInteger(lockId);
    q->GetParam(1).SetAsInteger(minVersion);
    q->Open();
    // 0 means no usable row, and then lock is left as it was.
    int64_t version = 0;
    // A deletion marker is no state to take.
    if (q->Next() && q->GetField(7).AsInteger() == 0) {
        // lock is reset first so that fields not read here keep no values from before.
        lock = RLock();
        lock.lock_id = q->GetField(0).AsInteger();
        lock.lock_number = q->GetField(1).AsUTF8String();
        lock.lock_description = q->GetField(2).AsUTF8String();
        lock.lock_profile = q->GetField(3).AsUTF8String();
        lock.lock_pinning = q->GetField(4).AsUTF8String();
        lock.lock_order = static_cast<int32_t>(q->GetField(5).AsInteger());
        lock.lock_version = q->GetField(6).AsInteger();
        // Field 8 is hardware_id, read after was_deleted at field 7.
        lock.hardware_id = q->GetField(8).AsInteger();
        version = lock.lock_version;
    }
    q->Close();
    return version;
}

void TTumbralFile::RestoreLockFromRelease(int64_t lockId, int64_t minVersion)
{
    RLock released;
    const int64_t version = ReadLockFromRelease(lockId, minVersion, released);
    PLock lock = FindLock(lockId);
    // Nothing happens when no live released row exists at or above minVersion, or when the lock is
    // no longer in memory.
    if (version == 0 || !lock)
        return;
    TMinDatabase& db = *m_database;
    AllOrNothing(*this, [&] {
        // All of the lock's current links are dropped and replaced by the released ones below.
        Exec(db, "delete from key_lock where lock_id = ?", {lockId});
        // Per key, its latest link row at or below the lock's release; a link deleted by then
        // stays deleted, and keys that no longer exist get none.
        Exec(db,
             "replace into key_lock (key_id, lock_id, key_lock_version) select r.key_id,"
             " r.lock_id, r.key_lock_version from (select key_id, max(key_lock_version) as v"
             " from rel_key_lock where lock_id = ?1 and key_lock_version <= ?2 group by key_id) m"
             " join rel_key_lock r on r.key_id = m.key_id and r.lock_id = ?1"
             " and r.key_lock_version = m.v where r.was_deleted = 0"
             " and exists (select 1 from keys k where k.key_id = r.key_id)",
             {lockId, version});
        // Only profile and pinning come from the released row, together with its version; number,
        // description, order and hardware keep their current values.
        RLock restored = *lock;
        restored.lock_profile = released.lock_profile;
        restored.lock_pinning = released.lock_pinning;
        restored.lock_version = version;
        // With lock_version set back above 0, the lock counts as released again, so DeleteLock and
        // CheckLinksEditable refuse it.
        UpdateLock(restored);
    });
    SetModified();
    // The links are reloaded from the file because the SQL above changed key_lock without touching
    // the in-memory links.
    RebuildIndexes();
    LoadKeyLocks();
}

void TTumbralFile::UnlockLock(PLock lock)
{
    CheckOpen();
    // A null or unreleased lock needs no unlocking.
    if (!lock || lock->lock_version <= 0)
        return;
    // Version 0 makes the lock deletable and its links editable, and the next CreateRelease copies
    // it again; its released rows stay in place.
    lock->lock_version = 0;
    UpdateLock(*lock);
}

RReleaseCounts TTumbralFile::CountReleaseChanges()
{
    CheckOpen();
    RReleaseCounts c;
    auto q = m_database->CreateQuery();
    // "Released before" is looked up once per id, not per row.
    q->SetSQL("select k.key_cuts, r.key_id is not null from keys k left join (select distinct"
              " key_id from rel_keys) r on r.key_id = k.key_id"
              " where k.key_version < 1 or k.key_version is null");
    q->Open();
    while (q->Next()) {
        // An empty cut string counts as bad in addition to counting the key as new or altered.
        if (q->GetField(0).AsUTF8String().empty())
            ++c.BadKeys;
        // Any released row of the id, deletion markers included, makes the key altered instead of
        // new.
        if (q->GetField(1).AsInteger())
            ++c.AlteredKeys;
        else
            ++c.NewKeys;
    }
    q->SetSQL("select l.lock_pinning, r.lock_id is not null from locks l left join (select"
              " distinct lock_id from rel_locks) r on r.lock_id = l.lock_id"
              " where l.lock_version < 1 or l.lock_version is null");
    q->Open();
    // Locks are counted the same way: empty pinning is bad, and a lock released before counts as a
    // re-pin.
    while (q->Next()) {
        if (q->GetField(0).AsUTF8String().empty())
            ++c.BadLocks;
        if (q->GetField(1).AsInteger())
            ++c.RePinLocks;
        else
            ++c.NewLocks;
    }
    q->Close();
    return c;
}

namespace {

void ReadReleaseRow(TMinQuery& q, RRelease& r)
{
    r.release_id = static_cast<int32_t>(q.GetField(0).AsInteger());
    r.release_date = q.GetField(1).AsUTF8String();
    // date is reset so that a failed parse leaves 0 rather than a value from an earlier row.
    r.date = 0;
    TDateTime date = 0;
    if (TryReadDateText(r.release_date, date))
        r.date = date;
    r.release_notes = q.GetField(2).AsUTF8String();
}

} // namespace

std::vector<RRelease> TTumbralFile::ReadReleases()
{
    CheckOpen();
    std::vector<RRelease> list;
    auto q = m_database->CreateQuery();
    // The counts take rows whose version equals the release, deletion markers included, so they
    // tell how many records that release touched.
    q->SetSQL("select r.release_id, r.release_date, r.release_notes,"
              " (select count(*) from rel_keys k where k.key_version = r.release_id),"
              " (select count(*) from rel_locks l where l.lock_version = r.release_id)"
              " from releases r order by r.release_id");
    q->Open();
    while (q->Next()) {
        RRelease r;
        ReadReleaseRow(*q, r);
        r.key_count = q->GetField(3).AsInteger();
        r.lock_count = q->GetField(4).AsInteger();
        list.push_back(std::move(r));
    }
    q->Close();
    return list;
}

bool TTumbralFile::ReadRelease(int32_t release, RRelease& result)
{
    CheckOpen();
    auto q = m_database->CreateQuery();
    q->SetSQL("select release_id, release_date, release_notes,"
              " (select count(*) from rel_keys k where k.key_version = ?1),"
              " (select count(*) from rel_locks l where l.lock_version = ?1)"
              " from releases where release_id = ?1");
    q->Prepare();
    q->GetParam(0).SetAsInteger(release);
    q->Open();
    // When no release matches, result is left untouched and false is returned.
    const bool found = q->Next();
    if (found) {
        ReadReleaseRow(*q, result);
        result.key_count = q->GetField(3).AsInteger();
        result.lock_count = q->GetField(4).AsInteger();
    }
    q->Close();
    return found;
}

void TTumbralFile::SetReleaseNotes(int32_t release, const std::string& notes)
{
    CheckOpen();
    auto q = m_database->CreateQuery();
    // An unknown release id updates no row and raises no error here.
    q->SetSQL("update releases set release_notes = ? where release_id = ?");
    q->Prepare();
    q->GetParam(0).SetAsUTF8String(notes);
    q->GetParam(1).SetAsInteger(release);
    q->Execute();
    q->Close();
    // The note is committed at once instead of waiting for a save.
    Commit();
    SetModified();
}

AKeys TTumbralFile::ReadReleaseKeys(int32_t release)
{
    CheckOpen();
    return ReadReleaseRecords<TKeyTraits>(*m_database, release);
}

ALocks TTumbralFile::ReadReleaseLocks(int32_t release)
{
    CheckOpen();
    return ReadReleaseRecords<TLockTraits>(*m_database, release);
}

std::vector<RReleaseChange> TTumbralFile::ReleaseDiff(int32_t from, int32_t to)
{
    CheckOpen();
    // 0 is accepted for either bound without a releases row: as to it means the live project; as
    // from, the AsOf readers take only rows at version 0 or below, which CreateRelease never
    // writes, so everything shows as added.
    for (int32_t r : {from, to})
        if (r != 0
            && (r < 1 || !HasRow(*m_database, "select 1 from releases where release_id = ?", {r})))
            throw TTumbralException("Error_NoSuchRelease", {std::to_string(r)});
    TMinDatabase& db = *m_database;
    auto keysFrom = KeysAsOf(db, from);
    auto locksFrom = LocksAsOf(db, from);
    auto linksFrom = LinksAsOf(db, from);
    std::map<int64_t, TKeyState> keysTo;
    std::map<int64_t, TLockState> locksTo;
    TLinkState linksTo;
    if (to != 0) {
        keysTo = KeysAsOf(db, to);
        locksTo = LocksAsOf(db, to);
        linksTo = LinksAsOf(db, to);
    } else {
        // The project now, as the user sees it; a lock without hardware has the default, as a
        // release records it.
        for (PKey k : KeysById())
            keysTo[k->key_id] = {k->key_number, k->key_description, k->key_cuts};
        for (PLock l : LocksById())
            locksTo[l->lock_id] = {l->lock_number,
                                   l->lock_description,
                                   l->lock_pinning,
                                   l->hardware_id != 0 ? l->hardware_id : m_defaultHardwareId};
        // m_keyLocksByKey is sorted by key id, then lock id, the same order LinksAsOf returns,
        // which the merge below needs.
        linksTo.reserve(m_keyLocksByKey.size());
        for (PKeyLock kl : m_keyLocksByKey)
            linksTo.emplace_back(kl->key_id, kl->lock_id);
    }

    std::vector<RReleaseChange> changes;
    DiffRecords(
        keysFrom,
        keysTo,
        RReleaseChange::rcKey,
        [](const TKeyState& a, const TKeyState& b) {
            return std::tie(a.number, a.description, a.cuts)
                   == std::tie(b.number, b.description, b.cuts);
        },
        changes);
    DiffRecords(
        locksFrom,
        locksTo,
        RReleaseChange::rcLock,
        [](const TLockState& a, const TLockState& b) {
            return std::tie(a.number, a.description, a.pinning, a.hardware)
                   == std::tie(b.number, b.description, b.pinning, b.hardware);
        },
        changes);

    // Links are named by their key's and lock's numbers in the state that has them.
    auto keyNumber = [&](int64_t id,
                         const std::map<int64_t, TKeyState>& primary,
                         const std::map<int64_t, TKeyState>& other) {
        // The state that holds the link is tried first, then the other one; a key found in neither
        // shows as # and its id, for example "#42".
        auto it = primary.find(id);
        if (it != primary.end())
            return it->second.number;
        it = other.find(id);
        return it != other.end() ? it->second.number : "#" + std::to_string(id);
    };
    auto lockNumber = [&](int64_t id,
                          const std::map<int64_t, TLockState>& primary,
                          const std::map<int64_t, TLockState>& other) {
        auto it = primary.find(id);
        if (it != primary.end())
            return it->second.number;
        it = other.find(id);
        return it != other.end() ? it->second.number : "#" + std::to_string(id);
    };
    std::vector<RReleaseChange> links;
    size_t i = 0, j = 0;
    // A merge over the two sorted lists: a pair found only in from is removed, one found only in
    // to is added, and one found in both is skipped as unchanged.
    while (i < linksFrom.size() || j < linksTo.size()) {
        if (j == linksTo.size() || (i < linksFrom.size() && linksFrom[i] < linksTo[j])) {
            const auto& [k, l] = linksFrom[i++];
            links.push_back({RReleaseChange::rcLink,
                             RReleaseChange::rcRemoved,
                             keyNumber(k, keysFrom, keysTo),
                             lockNumber(l, locksFrom, locksTo)});
        } else if (i == linksFrom.size() || linksTo[j] < linksFrom[i]) {
            const auto& [k, l] = linksTo[j++];
            links.push_back({RReleaseChange::rcLink,
                             RReleaseChange::rcAdded,
                             keyNumber(k, keysTo, keysFrom),
                             lockNumber(l, locksTo, locksFrom)});
        } else {
            ++i;
            ++j;
        }
    }
    // Links are sorted by key number, then lock number, and placed after all key and lock changes.
    std::stable_sort(links.begin(), links.end(), [](const auto& a, const auto& b) {
        return std::tie(a.Number, a.LockNumber) < std::tie(b.Number, b.LockNumber);
    });
    changes.insert(changes.end(), links.begin(), links.end());
    return changes;
}
