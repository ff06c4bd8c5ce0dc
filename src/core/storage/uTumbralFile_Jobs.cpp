// The project's job list, its stamping caches, and the job model's operations on a job named by
// id (TTumbralJob has the rules; these forward to it).
#include "core/jobs/uJobFormat.h"
#include "core/jobs/uTumbralJob.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <limits>

namespace {

// Reads the first column of the first row. No row gives 0, and a value above the int range is
// clamped to INT_MAX.
int CountOf(TMinDatabase& db, const std::string& sql)
{
    auto q = db.CreateQuery();
    q->SetSQL(sql);
    q->Open();
    int64_t v = q->Next() ? q->GetField(0).AsInteger() : 0;
    q->Close();
    return static_cast<int>(std::min<int64_t>(v, std::numeric_limits<int>::max()));
}

} // namespace

int TTumbralFile::CountUnreleasedKeys()
{
    CheckOpen();
    // NULL fails "< 1" in SQL, so it needs its own test.
    return CountOf(*m_database,
                   "select count(*) from keys where key_version < 1 or key_version is null");
}

int TTumbralFile::CountUnreleasedLocks()
{
    CheckOpen();
    return CountOf(*m_database,
                   "select count(*) from locks where lock_version < 1 or lock_version is null");
}

// Rows are read in job_id order, which FindJob's binary search depends on. Clearing the list first
// invalidates every pointer that FindJob and OpenJobs have returned.
void TTumbralFile::LoadJobs()
{
    CheckOpen();
    m_jobs.clear();
    auto q = m_database->CreateQuery();
    q->SetSQL("select job_id, job_status, title, their_reference, our_reference, total_price, "
              "total_minutes from jobs order by job_id");
    q->Open();
    while (q->Next()) {
        RJob job;
        job.job_id = q->GetField(0).AsInteger();
        job.job_status = static_cast<TJobStatus>(q->GetField(1).AsInteger());
        job.title = q->GetField(2).AsUTF8String();
        job.their_reference = q->GetField(3).AsUTF8String();
        job.our_reference = q->GetField(4).AsUTF8String();
        job.total_price = CurrencyFromReal(q->GetField(5).AsFloat());
        job.total_minutes = q->GetField(6).AsInteger();
        m_jobs.push_back(std::move(job));
    }
    q->Close();
}

// Gives nullptr for an id missing from the list as last read, for example a job added since the
// last LoadJobs.
const RJob* TTumbralFile::FindJob(int64_t jobId) const
{
    auto it = std::lower_bound(
        m_jobs.begin(), m_jobs.end(), jobId, [](const RJob& j, int64_t v) { return j.job_id < v; });
    return it != m_jobs.end() && it->job_id == jobId ? &*it : nullptr;
}

// The pointers point into m_jobs, in its ascending id order.
std::vector<const RJob*> TTumbralFile::OpenJobs() const
{
    std::vector<const RJob*> open;
    for (const auto& j : m_jobs)
        if (j.job_status == TJobStatus::js_Quote)
            open.push_back(&j);
    return open;
}

int64_t TTumbralFile::LastJobId()
{
    int64_t id = 0;
    // A missing row or text that TryReadInt64 cannot read gives 0.
    return TryReadInt64(GetInfo("LastJobId"), id) ? id : 0;
}

// Both caches are emptied and marked unloaded, so the next use fills them from the file again.
void TTumbralFile::DropStampingCaches()
{
    m_keyStampings.Drop();
    m_lockStampings.Drop();
}

// This and each operation down to GetLockInstances pass this file to the static TTumbralJob
// operation of the same name, which holds the rules.
void TTumbralFile::SetKeyQuantity(int64_t jobId, int64_t keyId, int64_t quantity, bool commit)
{
    TTumbralJob::SetKeyQuantity(*this, jobId, keyId, quantity, commit);
}

void TTumbralFile::SetLockQuantity(int64_t jobId, int64_t lockId, int64_t quantity, bool commit)
{
    TTumbralJob::SetLockQuantity(*this, jobId, lockId, quantity, commit);
}

void TTumbralFile::SetLockHardware(int64_t jobId, int64_t lockId, int64_t hardwareId)
{
    TTumbralJob::SetLockHardware(*this, jobId, lockId, hardwareId);
}

AIDCaptions TTumbralFile::GetKeyStampings(int64_t jobId, int64_t keyId)
{
    return TTumbralJob::GetKeyStampings(*this, jobId, keyId);
}

AIDCaptions TTumbralFile::GetLockStampings(int64_t jobId, int64_t lockId)
{
    return TTumbralJob::GetLockStampings(*this, jobId, lockId);
}

void TTumbralFile::SetKeyStamping(int64_t detailId, const std::string& stamping)
{
    TTumbralJob::SetKeyStamping(*this, detailId, stamping);
}

void TTumbralFile::SetLockStamping(int64_t detailId, const std::string& stamping)
{
    TTumbralJob::SetLockStamping(*this, detailId, stamping);
}

void TTumbralFile::DeleteKeyStamping(int64_t detailId)
{
    TTumbralJob::DeleteKeyStamping(*this, detailId);
}

void TTumbralFile::DeleteLockStamping(int64_t detailId)
{
    TTumbralJob::DeleteLockStamping(*this, detailId);
}

void TTumbralFile::DeleteJob(int64_t jobId)
{
    TTumbralJob::DeleteJob(*this, jobId);
}

int32_t TTumbralFile::GetKeyQuantity(int64_t jobId, int64_t keyId)
{
    return TTumbralJob::GetKeyQuantity(*this, jobId, keyId);
}

int32_t TTumbralFile::GetLockQuantity(int64_t jobId, int64_t lockId)
{
    return TTumbralJob::GetLockQuantity(*this, jobId, lockId);
}

std::vector<RJobInstance> TTumbralFile::GetKeyInstances(int64_t keyId)
{
    return TTumbralJob::GetKeyInstances(*this, keyId);
}

std::vector<RJobInstance> TTumbralFile::GetLockInstances(int64_t lockId)
{
    return TTumbralJob::GetLockInstances(*this, lockId);
}
