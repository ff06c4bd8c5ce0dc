#pragma once

#include "core/common/TumbralTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TTumbralFile;

// The project record a job line stands for, as the system type's operations (DrawKey,
// AddKeyToTotals, PinningChartText, ...) take it: the line's copy of number, description,
// profile, cuts or pinning, order and hardware.
RKey KeyOfLine(const RJobKey& line);
RLock LockOfLine(const RJobLock& line);

// A job line holds at most this many copies; more is refused.
constexpr int64_t kMaxJobQuantity = 100000;

// One job of the open project in memory, and the keeper of every job rule: quantities and their
// stamped instances, stampings, settings, totals. Operations that only touch the file are static
// and take a job id, so pages without a loaded job use them too (TTumbralFile forwards them).
class TTumbralJob
{
public:
    explicit TTumbralJob(TTumbralFile& file);
    TTumbralJob(const TTumbralJob&) = delete;
    TTumbralJob& operator=(const TTumbralJob&) = delete;
    ~TTumbralJob();

    // A new, unsaved job: status js_Quote, prices and minutes from the program settings, the
    // contact from the project's details.
    void Clear();
    // Clear, the title, Save: the job gets its id.
    void CreateNew(const std::string& title);
    // "Error_JobNotFound" when the file has no such job (the job stays cleared).
    void Load(int64_t jobId);
    // Writes the job row (with the totals as last computed) and the settings in one transaction,
    // and makes the job the project's "LastJobId".
    void Save();

    // The settings by name (case-sensitive): an unknown name reads empty; an empty value for an
    // unknown name adds nothing.
    std::string GetInfo(const std::string& name) const;
    void SetInfo(const std::string& name, const std::string& value);

    const std::vector<RNameValue>& Info() const { return m_info; }

    // The line of a project key (lock), or none. The quantity of a line may be set in memory by
    // a window before it writes it with SetKeyQuantity.
    PJobKey FindKey(int64_t keyId) const;
    PJobLock FindLock(int64_t lockId) const;

    // Lines by ascending id and by ascending order (for display).
    const std::vector<PJobKey>& KeysById() const { return m_keysById; }

    const std::vector<PJobLock>& LocksById() const { return m_locksById; }

    const std::vector<PJobKey>& KeysByOrder() const { return m_keysByOrder; }

    const std::vector<PJobLock>& LocksByOrder() const { return m_locksByOrder; }

    int KeyCount() const { return static_cast<int>(m_keys.size()); }

    int LockCount() const { return static_cast<int>(m_locks.size()); }

    // One more instance of the key (lock), committed at once. Nothing happens while the job does
    // not accept quantity changes or when the record is not in the project.
    void AddKey(const RKey& key);
    void AddLock(const RLock& lock);
    // The same for each record (a record listed twice gets two), committed once at the end; on
    // failure nothing of it stays.
    void AddKeys(const std::vector<PKey>& keys);
    void AddLocks(const std::vector<PLock>& locks);

    // The instances of one line of this job, in natural stamping order.
    AIDCaptions GetKeyStampings(int64_t keyId);
    AIDCaptions GetLockStampings(int64_t lockId);

    // The instances of every line of this job by key (lock) id, in natural order; read at once
    // for exports and reports.
    std::unordered_map<int64_t, AIDCaptions> KeyStampingsByLine();
    std::unordered_map<int64_t, AIDCaptions> LockStampingsByLine();

    void RecalcTotals();

    // True while quantities may change (status js_Quote or below).
    bool IsOpen() const;

    // --- class-level operations ---
    // Sets the number of instances of a line: a negative quantity counts as 0 and removes the
    // line with its instances; more than kMaxJobQuantity is refused ("Error_QuantityTooLarge").
    // Ignored for job id 0, a record not in the project, an unknown job or one not open. New
    // instances get the lowest free stamping of the project's scheme. With commit, the change is
    // committed (rolled back on failure); without, it stays in the caller's transaction.
    static void SetKeyQuantity(
        TTumbralFile& file, int64_t jobId, int64_t keyId, int64_t quantity, bool commit = true);
    static void SetLockQuantity(
        TTumbralFile& file, int64_t jobId, int64_t lockId, int64_t quantity, bool commit = true);
    // The hardware of a lock line's cylinders (0: none).
    static void
    SetLockHardware(TTumbralFile& file, int64_t jobId, int64_t lockId, int64_t hardwareId);
    static AIDCaptions GetKeyStampings(TTumbralFile& file, int64_t jobId, int64_t keyId);
    static AIDCaptions GetLockStampings(TTumbralFile& file, int64_t jobId, int64_t lockId);
    // "Error_InvalidStamping" for an empty text, "Error_StampingInUse" when another instance of
    // the kind has it.
    static void SetKeyStamping(TTumbralFile& file, int64_t detailId, const std::string& stamping);
    static void SetLockStamping(TTumbralFile& file, int64_t detailId, const std::string& stamping);
    // Removes one instance and lowers its line's quantity; nothing for an unknown id.
    static void DeleteKeyStamping(TTumbralFile& file, int64_t detailId);
    static void DeleteLockStamping(TTumbralFile& file, int64_t detailId);
    static void DeleteJob(TTumbralFile& file, int64_t jobId);

    // The stored quantity of a line (0 when there is none), and every instance of a project key
    // (lock) in any job.
    static int32_t GetKeyQuantity(TTumbralFile& file, int64_t jobId, int64_t keyId);
    static int32_t GetLockQuantity(TTumbralFile& file, int64_t jobId, int64_t lockId);
    static std::vector<RJobInstance> GetKeyInstances(TTumbralFile& file, int64_t keyId);
    static std::vector<RJobInstance> GetLockInstances(TTumbralFile& file, int64_t lockId);
    // The detail row's job and project record; false when there is no such row.
    static bool FindKeyDetail(TTumbralFile& file, int64_t detailId, int64_t& jobId, int64_t& keyId);
    static bool
    FindLockDetail(TTumbralFile& file, int64_t detailId, int64_t& jobId, int64_t& lockId);

    // The jobs page's create rule: "Error_CreateJobNoRelease" while the project has no release,
    // "Error_CreateReleaseFirst" while a key or lock is outside every release.
    static void CheckCanCreateJob(TTumbralFile& file);

    TTumbralFile& File() const { return m_file; }

    // --- the job ---
    int64_t JobId = 0; // 0: not yet stored
    TJobStatus Status = TJobStatus::js_Quote;
    std::string Title;
    std::string TheirReference;
    std::string OurReference;
    // The totals as the jobs row holds them.
    TCurrency StoredTotalPrice = 0;
    int64_t StoredTotalMinutes = 0;
    std::string Address;
    std::string Notes;
    TCurrency KeyPrice = 0;
    TCurrency LockPrice = 0;
    TCurrency LabourPrice = 0; // per hour
    int32_t CutMinutes = 0;    // per key
    int32_t PinMinutes = 0;    // per cylinder
    int32_t FitMinutes = 0;    // per cylinder
    bool IncludeLabour = true;
    bool IncludeFitting = true;
    std::string ContactName;
    std::string ContactEmail;
    std::string ContactNumber;
    RJobTotals Totals;

private:
    template <class Traits>
    friend class TJobLineOps;

    void RebuildIndexes();
    void ReadSettings();
    void WriteSettingsToInfo();

    TTumbralFile& m_file;
    std::vector<RNameValue> m_info;
    std::vector<std::unique_ptr<RJobKey>> m_keys;
    std::vector<std::unique_ptr<RJobLock>> m_locks;
    std::vector<PJobKey> m_keysById, m_keysByOrder;
    std::vector<PJobLock> m_locksById, m_locksByOrder;
};
