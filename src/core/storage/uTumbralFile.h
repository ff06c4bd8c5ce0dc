#pragma once

#include "core/common/TumbralTypes.h"
#include "core/common/uClock.h"
#include "core/storage/uRecordTable.h"
#include "core/storage/uReleases.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class TMinDatabase_Sqlite3;
class TMinQuery;
class TSystemType;

// Every stamping of one kind of job instance (keys or cylinders) in the project, sorted byte by
// byte: filled on first use, extended as instances are made, and dropped whenever instances are
// deleted or restamped, a transaction that made some is rolled back, or the project closes.
struct TStampingCache
{
    std::set<std::string> Items;
    bool Loaded = false;
    // Per stamping prefix, a counter below which every stamping is taken: the next search for a
    // free number starts there instead of at 1.
    std::unordered_map<std::string, uint64_t> NextCounter;

    void Drop()
    {
        Items.clear();
        NextCounter.clear();
        Loaded = false;
    }
};

// The open project: its in-memory SQLite copy, the in-memory tables with their indexes, the
// system type, the lock on the file and the modified flag.
class TTumbralFile
{
public:
    using TTumbralFileProgressEvent = std::function<void(TTumbralFile* sender, int percent)>;
    using TNotifyEvent = std::function<void(TTumbralFile* sender)>;
    using TObserverSink = std::function<void(TTumbralFile* file, const std::string& event)>;

    TTumbralFile();
    TTumbralFile(const TTumbralFile&) = delete;
    TTumbralFile& operator=(const TTumbralFile&) = delete;
    ~TTumbralFile();

    // --- the file ---
    void OpenFile(const std::string& name);
    void NewFile(const std::string& name = ":memory:");
    void SaveAS(const std::string& name);
    void Save();
    void Close();
    void LoadFile();

    bool IsOpen() const;

    const std::string& FileName() const { return m_fileName; }

    // Flushes pending debounced saves first, so edits of the last second count.
    bool Modified();
    void SetModified();

    // True when the project has a real file (not empty and not ":memory:").
    bool HasRealFile() const;

    std::string GetInfo(const std::string& name);
    // The user's rows. The rows that record the schema ("FileVersion", "DatabaseVersion",
    // "MinAppVersion") belong to the program and are refused here.
    void SetInfo(const std::string& name, const std::string& value);
    // Any row, those of the program included: for the program's own writes, never for a name
    // that came from a user.
    void SetProgramInfo(const std::string& name, const std::string& value);
    static bool IsProgramInfo(const std::string& name);
    std::vector<RNameValue> GetAllInfo();

    void CheckOpen();
    void SetProgress(int percent);

    TMinDatabase_Sqlite3& Database() { return *m_database; }

    // Commits the default transaction, unless a bulk build holds it open.
    void Commit();
    // A bulk build (a wizard) runs in one transaction: commits inside it are deferred until
    // EndBulk, which commits or rolls back the whole of it.
    void BeginBulk();
    void EndBulk(bool commit);

    bool InBulk() const { return m_bulkDepth > 0; }

    // Debounced savers (settings panels, the General page) register here so that their pending
    // work is written before anything reads Modified or writes the file.
    void AddPendingSaver(const void* owner, std::function<void()> flush);
    void RemovePendingSaver(const void* owner);

    // Expires when this object is destroyed: a window that may outlive the project file object
    // it registered with checks it before reaching back.
    std::weak_ptr<const void> LifeToken() const { return m_lifeToken; }

    void FlushPendingSaves();

    // --- system type ---
    TSystemType* GetSystemType() const { return m_systemType.get(); }

    void SetSystemType(std::unique_ptr<TSystemType> systemType);
    void SelectSystemType(const std::string& identifier);

    // --- releases ---
    int32_t CurrentRelease() const { return m_currentRelease; }

    void SetCurrentRelease(int32_t release) { m_currentRelease = release; }

    // Keys and locks not yet frozen in a release (version below 1 or NULL), counted in the file.
    int CountUnreleasedKeys();
    int CountUnreleasedLocks();

    // Freezes every new or changed key, lock and link under the next release number. All or
    // nothing: a failure leaves the file and the records in memory as they were.
    bool CreateRelease(const std::string& notes);
    // False while a job holds a key or a lock that this release or a later one froze.
    bool CanRollBack(int32_t release);
    // Makes keys, locks and links what they were in the release, removes it and every later
    // one, and reads the tables into memory again before it returns. "Error_CanNotRollBack" when
    // a job depends on it.
    bool RollBackToRelease(int32_t release);
    // The lock's latest released row (at or above minVersion when that is not 0): its version,
    // or 0 when there is none or that row records the lock's deletion.
    int64_t ReadLockFromRelease(int64_t lockId, int64_t minVersion, RLock& lock);
    // Puts a lock changed since its release back to its released pinning and links.
    void RestoreLockFromRelease(int64_t lockId, int64_t minVersion);
    // A released lock made editable again (version 0) until the next release.
    void UnlockLock(PLock lock);
    // What a release made now would take (the create dialog's counts); dirty records count as
    // the file holds them.
    RReleaseCounts CountReleaseChanges();
    // Every release in ascending order, with its key and lock rows counted.
    std::vector<RRelease> ReadReleases();
    // False when there is no such release.
    bool ReadRelease(int32_t release, RRelease& result);
    void SetReleaseNotes(int32_t release, const std::string& notes);
    // The keys (locks) that the release froze, without deletion markers, in key (lock) order.
    AKeys ReadReleaseKeys(int32_t release);
    ALocks ReadReleaseLocks(int32_t release);
    // The differences from the state as of release "from" to that of release "to" (0: the
    // project now): keys, then locks, then links, each sorted by number.
    std::vector<RReleaseChange> ReleaseDiff(int32_t from, int32_t to);

    // --- jobs ---
    // Reads the job list again (ascending id); pointers into it stay valid until the next read.
    void LoadJobs();

    const std::vector<RJob>& Jobs() const { return m_jobs; }

    const RJob* FindJob(int64_t jobId) const;
    // The jobs whose quantities may change (status js_Quote), ascending id.
    std::vector<const RJob*> OpenJobs() const;

    // The project's "LastJobId" (the job last chosen on the pages), 0 when missing or unreadable.
    int64_t LastJobId();

    TStampingCache& StampingCache(bool locks) { return locks ? m_lockStampings : m_keyStampings; }

    void DropStampingCaches();

    // The job model's operations on a job named by id (TTumbralJob has the rules).
    void SetKeyQuantity(int64_t jobId, int64_t keyId, int64_t quantity, bool commit = true);
    void SetLockQuantity(int64_t jobId, int64_t lockId, int64_t quantity, bool commit = true);
    void SetLockHardware(int64_t jobId, int64_t lockId, int64_t hardwareId);
    AIDCaptions GetKeyStampings(int64_t jobId, int64_t keyId);
    AIDCaptions GetLockStampings(int64_t jobId, int64_t lockId);
    void SetKeyStamping(int64_t detailId, const std::string& stamping);
    void SetLockStamping(int64_t detailId, const std::string& stamping);
    void DeleteKeyStamping(int64_t detailId);
    void DeleteLockStamping(int64_t detailId);
    void DeleteJob(int64_t jobId);
    // The quantity of the key's (lock's) line in a job; 0 when the job has no line for it.
    int32_t GetKeyQuantity(int64_t jobId, int64_t keyId);
    int32_t GetLockQuantity(int64_t jobId, int64_t lockId);
    // Every stamped copy of a key (lock) in any job, in natural stamping order, with its job's
    // entry of the job list.
    std::vector<RJobInstance> GetKeyInstances(int64_t keyId);
    std::vector<RJobInstance> GetLockInstances(int64_t lockId);

    // --- keys, locks and links ---
    void LoadData();
    void LoadKeyLocks();

    PKey FindKey(int64_t id) const;
    PLock FindLock(int64_t id) const;
    PKey FindKeyByNumber(const std::string& number) const;
    PLock FindLockByNumber(const std::string& number) const;
    PKey KeyByOrder(int index) const;
    PLock LockByOrder(int index) const;
    bool IsKeyLock(int64_t keyId, int64_t lockId) const;
    int KeyIndex(const RKey* key) const;
    int LockIndex(const RLock* lock) const;

    int KeyCount() const { return m_keyTable.Count(); }

    int LockCount() const { return m_lockTable.Count(); }

    int KeyLockCount() const { return static_cast<int>(m_keyLocks.size()); }

    // Records in storage order (the arrays), by position.
    PKey KeyAt(int index) const { return m_keyTable.At(index); }

    PLock LockAt(int index) const { return m_lockTable.At(index); }

    // Indexes: keys/locks by id (ascending), by order (ascending); links by (key, lock) and by
    // lock.
    const std::vector<PKey>& KeysById() const { return m_keyTable.IdIndex(); }

    const std::vector<PKey>& KeysByOrder() const { return m_keyTable.OrderIndex(); }

    const std::vector<PLock>& LocksById() const { return m_lockTable.IdIndex(); }

    const std::vector<PLock>& LocksByOrder() const { return m_lockTable.OrderIndex(); }

    const std::vector<PKeyLock>& KeyLocksByKey() const { return m_keyLocksByKey; }

    const std::vector<PKeyLock>& KeyLocksByLock() const { return m_keyLocksByLock; }

    // Position of the first link of a key in KeyLocksByKey (or of a lock in KeyLocksByLock),
    // or -1 when it has none.
    int FirstKeyLockOfKey(int64_t keyId) const;
    int FirstKeyLockOfLock(int64_t lockId) const;

    PKey InsertKey(const RKey& key);
    PKey InsertKeys(int position, const std::vector<std::string>& numbers);
    void UpdateKey(RKey& key);
    void DeleteKey(PKey key);
    void MoveKey(int from, int to);
    void RenumberKeyOrders();
    void SaveDirtyKeys();

    PLock InsertLock(const RLock& lock);
    PLock InsertLocks(int position, const std::vector<std::string>& numbers);
    void UpdateLock(RLock& lock);
    void DeleteLock(PLock lock);
    void MoveLock(int from, int to);
    void RenumberLockOrders();
    void SaveDirtyLocks();

    // The pages' search: the keys (locks) in display order whose number contains the upper-cased
    // text or whose upper-cased description does; all of them for an empty text.
    std::vector<PKey> FilterKeys(const std::string& text) const;
    std::vector<PLock> FilterLocks(const std::string& text) const;

    void SetKeyLock(int64_t keyId, int64_t lockId, bool on);
    void AddKeyLock(int64_t keyId, int64_t lockId);

    void SetBatchMode(bool on);

    bool BatchMode() const { return m_batchMode; }

    void RebuildIndexes();

    // --- hardware ---
    void LoadHardware();
    PHardware FindHardware(int64_t id) const;
    PHardware FindHardwareByPartNumber(const std::string& partNumber) const;
    PHardware AddHardware(RHardware& hardware);
    PHardware AddHardware(const std::string& partNumber, const std::string& description);
    void UpdateHardware(const RHardware& hardware);
    bool CanDeleteHardware(int64_t id);
    void DeleteHardware(int64_t id);
    PHardware GetLockHardware(const RLock* lock) const;
    // The insert path of the Hardware page and the command line: the part number trimmed, and
    // the first item of an empty catalogue becomes the default.
    PHardware InsertHardware(RHardware& hardware);
    // The key blank as its edits write it: trimmed, and refused when the catalogue text could
    // not carry it.
    void SetBlankPartCode(const std::string& code);
    void SetBlankDescription(const std::string& description);

    // The texts that the catalogue text cannot carry: "=" or a line break in a part number, ":",
    // "=" or a line break in the blank code, a line break in a description. The phrase code of
    // the refusal, or empty when the text may be stored.
    enum class THardwareField
    {
        PartNumber,
        PartDescription,
        BlankCode,
        BlankDescription
    };
    static std::string HardwareTextProblem(THardwareField field, const std::string& text);

    int64_t DefaultHardwareId() const { return m_defaultHardwareId; }

    void SetDefaultHardwareId(int64_t id);

    int HardwareCount() const { return static_cast<int>(m_hardware.size()); }

    // Items in the order the database returned them.
    PHardware HardwareAt(int index) const { return m_hardware[index].get(); }

    int HardwareIndex(const RHardware* hardware) const;

    const std::vector<PHardware>& HardwareByPartNumber() const { return m_hardwareByPart; }

    // The catalogue as text: the blank line "code:description", then "part=description" lines in
    // part-number order, joined by CR LF.
    std::string HardwareText();
    void ApplyHardwareText(const std::string& text);

    // --- events ---
    TTumbralFileProgressEvent OnProgress;
    TNotifyEvent OnModified;
    // Receives "Open", "Close" and "Release"; the global object forwards them to its observers.
    TObserverSink OnNotify;
    // Called when a save has written and synced its copy beside the file, just before the copy
    // replaces the file; an exception thrown here abandons the save and leaves the file as it was.
    std::function<void(const std::string& copyPath)> OnBeforeReplace;
    // Called by OpenFile with "opened" once the file is open but not yet locked, and with
    // "locked" once the lock is held, before the copy into memory; lets tests put another
    // opener or a save into those moments.
    std::function<void(const std::string& step)> OnOpenStep;

private:
    template <class>
    friend class TRecordTable;

    void Notify(const std::string& event);
    // Refuses another system type once the project has a release ("Error_SettingsFrozen").
    void CheckSystemTypeChange(const std::string& identifier);
    // Runs one writing statement; the commit follows the bulk rule of Commit.
    void ExecWrite(const std::string& sql, std::initializer_list<int64_t> ids = {});
    // Removes the links whose column (key_id or lock_id) holds the id, from the file and memory.
    void RemoveLinksOf(const char* column, int64_t RKeyLock::*field, int64_t id);
    void Lock(const std::string& name);
    void Unlock();
    // True when the name reaches the file this object holds locked.
    bool IsLockedFile(const std::string& name) const;
    // Writes the database beside the named file and renames it into place; returns the handle
    // that holds the lock on the new file.
    int WriteDatabaseTo(const std::string& name);
    // After a failed open or new: no tables, no database, no lock, no name.
    void ResetClosed();
    void ClearTables();
    void RebuildKeyLockIndexes();
    void RebuildHardwareIndexes();
    void LoadProgressStep();

    std::unique_ptr<TMinDatabase_Sqlite3> m_database;
    bool m_loaded = false;
    std::unique_ptr<TSystemType> m_systemType;

    TRecordTable<TLockTraits> m_lockTable{*this};
    TRecordTable<TKeyTraits> m_keyTable{*this};
    std::vector<std::unique_ptr<RKeyLock>> m_keyLocks;
    std::vector<std::unique_ptr<RHardware>> m_hardware;
    std::vector<RJob> m_jobs;
    TStampingCache m_keyStampings, m_lockStampings;

    bool m_batchMode = false;
    int32_t m_currentRelease = 0;
    std::string m_fileName;
    int m_lockHandle = -1;
    int64_t m_defaultHardwareId = 0;
    bool m_modified = false;

    std::vector<PKeyLock> m_keyLocksByKey, m_keyLocksByLock;
    std::vector<PHardware> m_hardwareById, m_hardwareByPart;

    int m_bulkDepth = 0;
    std::vector<std::pair<const void*, std::function<void()>>> m_pendingSavers;
    std::shared_ptr<const void> m_lifeToken = std::make_shared<int>(0);

    // Load progress
    int64_t m_progressCount = 0;
    int64_t m_progressTotal = 0;
    TDateTime m_lastProgress = 0;
};
