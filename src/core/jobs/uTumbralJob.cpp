/*
 * Holds one job of the open project in memory (the jobs row fields, a name/value settings list,
 * and the key and lock lines) and writes it back through the project file's database. Clear resets
 * everything to program and project defaults, Load reads the row, the lines and job_info and then
 * derives the typed settings from the list, and Save copies the settings back into the list and
 * writes row and list in one RunJobWork call. The lines are owned by m_keys and m_locks, while the
 * four pointer vectors only index them, so RebuildIndexes must run whenever lines are replaced.
 * The static members take a file and a job id and forward to TJobLineOps or run SQL directly, so
 * they work without a loaded job.
 */
#include "core/jobs/uTumbralJob.h"

#include "core/common/uTumbralException.h"
#include "core/jobs/uJobFormat.h"
#include "core/jobs/uJobLines.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace {

using TKeyOps = TJobLineOps<TJobKeyTraits>;
using TLockOps = TJobLineOps<TJobLockTraits>;

// Yields an empty string when no TGlobal instance exists, so defaults can be read before the
// program's globals are set up.
std::string ProgramSetting(const std::string& name)
{
    return TGlobal::Exists() ? Global().GetSetting(name) : std::string();
}

// A price from the job's settings, else from the program's, else 0.
TCurrency ReadPrice(const std::string& stored, const std::string& setting)
{
    // The program setting is read only when the job's own text does not parse (short-circuit
    // `||`); when both fail, the explicit 0 discards anything a failed parse may have left in
    // value.
    TCurrency value = 0;
    if (TryReadCurrency(stored, value) || TryReadCurrency(ProgramSetting(setting), value))
        return value;
    return 0;
}

// Same fallback chain as ReadPrice, for whole minutes.
int32_t ReadMinutes(const std::string& stored, const std::string& setting)
{
    int32_t value = 0;
    if (TryReadInt32(stored, value) || TryReadInt32(ProgramSetting(setting), value))
        return value;
    return 0;
}

// minutes / 60 × price per hour, rounded half to even to the currency step (exact integers).
TCurrency LabourCost(int64_t minutes, TCurrency pricePerHour)
{
    // The 128-bit product cannot overflow for any pair of 64-bit inputs. Division truncates toward
    // zero, so the remainder carries the sign of the product.
    const __int128 product = static_cast<__int128>(minutes) * pricePerHour;
    __int128 quotient = product / 60;
    const __int128 remainder = product % 60;
    const __int128 twice = (remainder < 0 ? -remainder : remainder) * 2;
    // Half to even: minutes 1 at price 90 gives 90/60 = 1 remainder 30, twice 60, odd quotient, so
    // the result is 2. At price 30 it gives 0 remainder 30, even quotient, so it stays 0. At -90
    // it gives -1 remainder -30, so it becomes -2.
    if (twice > 60 || (twice == 60 && (quotient & 1) != 0))
        quotient += product < 0 ? -1 : 1;
    // A result beyond the 64-bit range is clamped instead of wrapping.
    if (quotient > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    if (quotient < std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::min();
    return static_cast<TCurrency>(quotient);
}

// Fills byId sorted by id, then byOrder as a copy stably sorted by the order field, so lines
// sharing an order value keep ascending id order among themselves.
template <class P, class F>
void SortLines(std::vector<P>& byId,
               std::vector<P>& byOrder,
               F idOf,
               int32_t std::remove_pointer_t<P>::*order)
{
    std::sort(byId.begin(), byId.end(), [&](P a, P b) { return idOf(a) < idOf(b); });
    byOrder = byId;
    std::stable_sort(
        byOrder.begin(), byOrder.end(), [order](P a, P b) { return (*a).*order < (*b).*order; });
}

// Binary search, so byId must already be sorted ascending by field, as SortLines leaves it. The
// result is nullptr when no element has the id; with duplicate ids it is the first one.
template <class P>
P FindById(const std::vector<P>& byId, int64_t id, int64_t std::remove_pointer_t<P>::*field)
{
    auto it = std::lower_bound(
        byId.begin(), byId.end(), id, [field](P p, int64_t v) { return (*p).*field < v; });
    return it != byId.end() && (**it).*field == id ? *it : nullptr;
}

} // namespace

RKey KeyOfLine(const RJobKey& line)
{
    return TJobKeyTraits::ItemFromLine(line);
}

RLock LockOfLine(const RJobLock& line)
{
    return TJobLockTraits::ItemFromLine(line);
}

// m_file is bound before Clear runs, because Clear reads the contact from the file's database.
TTumbralJob::TTumbralJob(TTumbralFile& file)
    : m_file(file)
{
    Clear();
}

TTumbralJob::~TTumbralJob() = default;

void TTumbralJob::Clear()
{
    m_info.clear();
    m_keys.clear();
    m_locks.clear();
    // The index vectors hold raw pointers into m_keys and m_locks, so they are rebuilt right after
    // those are emptied.
    RebuildIndexes();
    JobId = 0;
    Status = TJobStatus::js_Quote;
    Title.clear();
    TheirReference.clear();
    OurReference.clear();
    Address.clear();
    Notes.clear();
    StoredTotalPrice = 0;
    StoredTotalMinutes = 0;
    IncludeLabour = true;
    IncludeFitting = true;
    KeyPrice = ReadPrice({}, "KeyPrice");
    LockPrice = ReadPrice({}, "LockPrice");
    LabourPrice = ReadPrice({}, "LabourPrice");
    CutMinutes = ReadMinutes({}, "CutMinutes");
    PinMinutes = ReadMinutes({}, "PinMinutes");
    FitMinutes = ReadMinutes({}, "FitMinutes");
    // The contact is taken from the project's details only while the database is connected;
    // otherwise it stays blank.
    const bool open = m_file.Database().IsConnected();
    ContactName = open ? m_file.GetInfo("ContactPerson") : std::string();
    ContactEmail = open ? m_file.GetInfo("CustomerEmail") : std::string();
    ContactNumber = open ? m_file.GetInfo("PhoneNumber") : std::string();
    // Totals is recomputed so it matches the cleared, line-less state.
    RecalcTotals();
}

void TTumbralJob::RebuildIndexes()
{
    m_keysById.clear();
    for (auto& k : m_keys)
        m_keysById.push_back(k.get());
    SortLines(
        m_keysById, m_keysByOrder, [](PJobKey k) { return k->key_id; }, &RJobKey::key_order);
    m_locksById.clear();
    for (auto& l : m_locks)
        m_locksById.push_back(l.get());
    SortLines(
        m_locksById, m_locksByOrder, [](PJobLock l) { return l->lock_id; }, &RJobLock::lock_order);
}

void TTumbralJob::CreateNew(const std::string& title)
{
    Clear();
    Title = title;
    Save();
}

void TTumbralJob::Load(int64_t jobId)
{
    // Clearing first means that a missing row, and any throw before the member assignments below,
    // leaves the job cleared rather than half loaded.
    Clear();
    m_file.CheckOpen();
    auto q = m_file.Database().CreateQuery();
    q->SetSQL("select job_id, job_status, title, their_reference, our_reference, total_price, "
              "total_minutes from jobs where job_id = ?");
    q->Prepare();
    q->GetParam(0).SetAsInteger(jobId);
    q->Open();
    if (!q->Next()) {
        q->Close();
        throw TTumbralException("Error_JobNotFound", {std::to_string(jobId)});
    }
    // Everything is read into locals first and moved into the members only after every query has
    // succeeded.
    const int64_t id = q->GetField(0).AsInteger();
    const auto status = static_cast<TJobStatus>(q->GetField(1).AsInteger());
    std::string title = q->GetField(2).AsUTF8String();
    std::string their = q->GetField(3).AsUTF8String();
    std::string our = q->GetField(4).AsUTF8String();
    // The row stores the price as a REAL; CurrencyFromReal undoes the division Save applies with
    // kCurrencyScale.
    const TCurrency price = CurrencyFromReal(q->GetField(5).AsFloat());
    const int64_t minutes = q->GetField(6).AsInteger();
    q->Close();

    auto keys = TKeyOps::ReadLines(m_file, id);
    auto locks = TLockOps::ReadLines(m_file, id);
    std::vector<RNameValue> info;
    // The same query object is reused: closed, given new SQL and prepared again.
    q->SetSQL("select info_name, info_value from job_info where job_id = ?");
    q->Prepare();
    q->GetParam(0).SetAsInteger(id);
    q->Open();
    while (q->Next())
        info.push_back({q->GetField(0).AsUTF8String(), q->GetField(1).AsUTF8String()});
    q->Close();

    JobId = id;
    Status = status;
    Title = std::move(title);
    TheirReference = std::move(their);
    OurReference = std::move(our);
    StoredTotalPrice = price;
    StoredTotalMinutes = minutes;
    m_keys = std::move(keys);
    m_locks = std::move(locks);
    RebuildIndexes();
    m_info = std::move(info);
    // ReadSettings reads through GetInfo, so it must run after m_info is set; RecalcTotals then
    // works from the loaded lines, so Totals can differ from the StoredTotal fields taken from the
    // row.
    ReadSettings();
    RecalcTotals();
}

void TTumbralJob::ReadSettings()
{
    Address = GetInfo("Address");
    Notes = GetInfo("Notes");
    KeyPrice = ReadPrice(GetInfo("KeyPrice"), "KeyPrice");
    LockPrice = ReadPrice(GetInfo("LockPrice"), "LockPrice");
    LabourPrice = ReadPrice(GetInfo("LabourPrice"), "LabourPrice");
    CutMinutes = ReadMinutes(GetInfo("CutMinutes"), "CutMinutes");
    PinMinutes = ReadMinutes(GetInfo("PinMinutes"), "PinMinutes");
    FitMinutes = ReadMinutes(GetInfo("FitMinutes"), "FitMinutes");
    // Any non-empty value excludes; WriteSettingsToInfo writes "True" for an exclusion and an
    // empty text otherwise.
    IncludeLabour = GetInfo("ExcludeLabour").empty();
    IncludeFitting = GetInfo("ExcludeFitting").empty();
    // The contact starts as the project's (Clear) and is the job's own once stored.
    for (auto [name, field] : {std::pair{"ContactName", &ContactName},
                               std::pair{"ContactEmail", &ContactEmail},
                               std::pair{"ContactNumber", &ContactNumber}}) {
        std::string value = GetInfo(name);
        if (!value.empty())
            *field = value;
    }
}

// An existing name given an empty value keeps its row with an empty value, and Save turns that row
// into a delete from job_info.
void TTumbralJob::WriteSettingsToInfo()
{
    SetInfo("Address", Address);
    SetInfo("Notes", Notes);
    // Prices are written with two decimals, in the text form ReadPrice parses back.
    SetInfo("KeyPrice", CurrencyToText(KeyPrice, 2));
    SetInfo("LockPrice", CurrencyToText(LockPrice, 2));
    SetInfo("LabourPrice", CurrencyToText(LabourPrice, 2));
    SetInfo("CutMinutes", std::to_string(CutMinutes));
    SetInfo("PinMinutes", std::to_string(PinMinutes));
    SetInfo("FitMinutes", std::to_string(FitMinutes));
    SetInfo("ContactName", ContactName);
    SetInfo("ContactEmail", ContactEmail);
    SetInfo("ContactNumber", ContactNumber);
    SetInfo("ExcludeLabour", IncludeLabour ? "" : "True");
    SetInfo("ExcludeFitting", IncludeFitting ? "" : "True");
}

void TTumbralJob::Save()
{
    WriteSettingsToInfo();
    // The id is kept in a local and copied to JobId only after RunJobWork returns, so a failed
    // insert leaves a new job's JobId at 0.
    int64_t id = JobId;
    RunJobWork(m_file, [&] {
        auto& db = m_file.Database();
        auto q = db.CreateQuery();
        if (id == 0)
            q->SetSQL("insert into jobs(job_status, title, their_reference, our_reference, "
                      "total_price, total_minutes) values(?,?,?,?,?,?)");
        else
            q->SetSQL("update jobs set job_status = ?, title = ?, their_reference = ?, "
                      "our_reference = ?, total_price = ?, total_minutes = ? where job_id = ?");
        q->Prepare();
        q->GetParam(0).SetAsInteger(static_cast<int64_t>(Status));
        q->GetParam(1).SetAsUTF8String(Title);
        q->GetParam(2).SetAsUTF8String(TheirReference);
        q->GetParam(3).SetAsUTF8String(OurReference);
        // Writes Totals as last computed by RecalcTotals; Save does not recompute them itself.
        q->GetParam(4).SetAsFloat(static_cast<double>(Totals.total_price)
                                  / static_cast<double>(kCurrencyScale));
        q->GetParam(5).SetAsInteger(Totals.total_minutes);
        if (id != 0)
            q->GetParam(6).SetAsInteger(id);
        q->Execute();
        // Exactly one affected row counts as success. For an update, zero rows means the job row
        // no longer exists.
        const bool written = db.Changes() == 1;
        if (id == 0) {
            // The id comes from the insert itself; another job may carry the same title.
            if (!written)
                throw EMinDatabaseError("Failed To Insert Job");
            id = db.LastInsertRowId();
        } else if (!written) {
            throw TTumbralException("Error_JobNotFound", {std::to_string(id)});
        }
        q->Close();

        // Both statements are prepared once and reused for every setting. Rows with an empty value
        // go to the delete, which binds only job id and name; all other rows are inserted or
        // replaced.
        auto remove = db.CreateQuery();
        remove->SetSQL("delete from job_info where job_id = ? and info_name = ?");
        remove->Prepare();
        auto write = db.CreateQuery();
        write->SetSQL("insert or replace into job_info(job_id, info_name, info_value) "
                      "values(?,?,?)");
        write->Prepare();
        for (const auto& row : m_info) {
            TMinQuery& w = row.value.empty() ? *remove : *write;
            w.GetParam(0).SetAsInteger(id);
            w.GetParam(1).SetAsUTF8String(row.name);
            if (!row.value.empty())
                w.GetParam(2).SetAsUTF8String(row.value);
            w.Execute();
        }
    });
    JobId = id;
    // The stored totals now mirror what the row holds.
    StoredTotalPrice = Totals.total_price;
    StoredTotalMinutes = Totals.total_minutes;
    m_file.SetInfo("LastJobId", std::to_string(JobId));
    // Refreshes the file's job list so it shows the new or changed row.
    m_file.LoadJobs();
}

std::string TTumbralJob::GetInfo(const std::string& name) const
{
    // Linear scan with exact, case-sensitive comparison; the first row with the name wins.
    for (const auto& row : m_info)
        if (row.name == name)
            return row.value;
    return {};
}

void TTumbralJob::SetInfo(const std::string& name, const std::string& value)
{
    for (auto& row : m_info) {
        if (row.name == name) {
            row.value = value;
            return;
        }
    }
    if (!value.empty())
        m_info.push_back({name, value});
}

PJobKey TTumbralJob::FindKey(int64_t keyId) const
{
    // Relies on m_keysById being sorted by key_id, which RebuildIndexes guarantees after every
    // change to m_keys.
    return FindById(m_keysById, keyId, &RJobKey::key_id);
}

PJobLock TTumbralJob::FindLock(int64_t lockId) const
{
    return FindById(m_locksById, lockId, &RJobLock::lock_id);
}

bool TTumbralJob::IsOpen() const
{
    // True for js_Quote and for any status whose numeric value is lower.
    return static_cast<int32_t>(Status) <= static_cast<int32_t>(TJobStatus::js_Quote);
}

void TTumbralJob::AddKey(const RKey& key)
{
    // Wraps the single record in a one-element list for the shared AddItems path.
    TKeyOps::AddItems(*this, {&key});
}

void TTumbralJob::AddLock(const RLock& lock)
{
    TLockOps::AddItems(*this, {&lock});
}

void TTumbralJob::AddKeys(const std::vector<PKey>& keys)
{
    // Converts each element to a const RKey* for the shared AddItems path; duplicates stay in the
    // list.
    TKeyOps::AddItems(*this, std::vector<const RKey*>(keys.begin(), keys.end()));
}

void TTumbralJob::AddLocks(const std::vector<PLock>& locks)
{
    TLockOps::AddItems(*this, std::vector<const RLock*>(locks.begin(), locks.end()));
}

AIDCaptions TTumbralJob::GetKeyStampings(int64_t keyId)
{
    // Uses this job's JobId; the static overload does the same for any job id.
    return TKeyOps::Stampings(m_file, JobId, keyId);
}

AIDCaptions TTumbralJob::GetLockStampings(int64_t lockId)
{
    return TLockOps::Stampings(m_file, JobId, lockId);
}

std::unordered_map<int64_t, AIDCaptions> TTumbralJob::KeyStampingsByLine()
{
    return TKeyOps::StampingsOfJob(m_file, JobId);
}

std::unordered_map<int64_t, AIDCaptions> TTumbralJob::LockStampingsByLine()
{
    return TLockOps::StampingsOfJob(m_file, JobId);
}

void TTumbralJob::RecalcTotals()
{
    // Starts from a default-constructed RJobTotals, so fields not set below keep their defaults.
    RJobTotals t;
    for (const auto& k : m_keys)
        t.key_count = SaturatedAdd(t.key_count, std::max(k->quantity, 0));
    for (const auto& l : m_locks)
        t.lock_count = SaturatedAdd(t.lock_count, std::max(l->quantity, 0));
    t.key_cost = SaturatedMul(t.key_count, KeyPrice);
    t.lock_cost = SaturatedMul(t.lock_count, LockPrice);
    // Labour applies only with IncludeLabour, and fitting only when both flags are set. For 3 keys
    // and 2 locks at 5 cut, 10 pin and 15 fit minutes: 15 + 20 + 30 = 65 minutes, priced by
    // LabourCost at LabourPrice per hour.
    if (IncludeLabour) {
        t.cut_minutes = SaturatedMul(CutMinutes, t.key_count);
        t.pin_minutes = SaturatedMul(PinMinutes, t.lock_count);
        t.fit_minutes = IncludeFitting ? SaturatedMul(FitMinutes, t.lock_count) : 0;
        t.total_minutes = SaturatedAdd(SaturatedAdd(t.cut_minutes, t.pin_minutes), t.fit_minutes);
        t.labour_cost = LabourCost(t.total_minutes, LabourPrice);
    }
    t.total_price = SaturatedAdd(SaturatedAdd(t.key_cost, t.lock_cost), t.labour_cost);
    // Totals is replaced as a whole, only after every field is computed.
    Totals = t;
}

void TTumbralJob::SetKeyQuantity(
    TTumbralFile& file, int64_t jobId, int64_t keyId, int64_t quantity, bool commit)
{
    TKeyOps::SetQuantity(file, jobId, keyId, quantity, commit);
}

void TTumbralJob::SetLockQuantity(
    TTumbralFile& file, int64_t jobId, int64_t lockId, int64_t quantity, bool commit)
{
    TLockOps::SetQuantity(file, jobId, lockId, quantity, commit);
}

void TTumbralJob::SetLockHardware(TTumbralFile& file,
                                  int64_t jobId,
                                  int64_t lockId,
                                  int64_t hardwareId)
{
    RunJobWork(file, [&] {
        auto q = file.Database().CreateQuery();
        q->SetSQL("update job_locks set hardware_id = ? where job_id = ? and lock_id = ?");
        q->Prepare();
        // Hardware id 0 is stored as NULL. No row count is checked, so an unknown line changes
        // nothing.
        if (hardwareId == 0)
            q->GetParam(0).SetNull();
        else
            q->GetParam(0).SetAsInteger(hardwareId);
        q->GetParam(1).SetAsInteger(jobId);
        q->GetParam(2).SetAsInteger(lockId);
        q->Execute();
        q->Close();
    });
}

AIDCaptions TTumbralJob::GetKeyStampings(TTumbralFile& file, int64_t jobId, int64_t keyId)
{
    return TKeyOps::Stampings(file, jobId, keyId);
}

AIDCaptions TTumbralJob::GetLockStampings(TTumbralFile& file, int64_t jobId, int64_t lockId)
{
    return TLockOps::Stampings(file, jobId, lockId);
}

void TTumbralJob::SetKeyStamping(TTumbralFile& file, int64_t detailId, const std::string& stamping)
{
    TKeyOps::SetStamping(file, detailId, stamping);
}

void TTumbralJob::SetLockStamping(TTumbralFile& file, int64_t detailId, const std::string& stamping)
{
    TLockOps::SetStamping(file, detailId, stamping);
}

void TTumbralJob::DeleteKeyStamping(TTumbralFile& file, int64_t detailId)
{
    TKeyOps::DeleteStamping(file, detailId);
}

void TTumbralJob::DeleteLockStamping(TTumbralFile& file, int64_t detailId)
{
    TLockOps::DeleteStamping(file, detailId);
}

void TTumbralJob::DeleteJob(TTumbralFile& file, int64_t jobId)
{
    // Stamping caches are dropped before the rows they reflect are deleted.
    file.DropStampingCaches();
    RunJobWork(file, [&] {
        auto q = file.Database().CreateQuery();
        for (const char* table :
             {"job_key_detail", "job_lock_detail", "job_keys", "job_locks", "job_info", "jobs"}) {
            q->SetSQL(std::string("delete from ") + table + " where job_id = ?");
            q->Prepare();
            q->GetParam(0).SetAsInteger(jobId);
            q->Execute();
        }
        q->Close();
    });
    // Reloads the file's job list so the deleted job disappears from it.
    file.LoadJobs();
}

int32_t TTumbralJob::GetKeyQuantity(TTumbralFile& file, int64_t jobId, int64_t keyId)
{
    return TKeyOps::StoredQuantity(file, jobId, keyId);
}

int32_t TTumbralJob::GetLockQuantity(TTumbralFile& file, int64_t jobId, int64_t lockId)
{
    return TLockOps::StoredQuantity(file, jobId, lockId);
}

std::vector<RJobInstance> TTumbralJob::GetKeyInstances(TTumbralFile& file, int64_t keyId)
{
    return TKeyOps::Instances(file, keyId);
}

std::vector<RJobInstance> TTumbralJob::GetLockInstances(TTumbralFile& file, int64_t lockId)
{
    return TLockOps::Instances(file, lockId);
}

bool TTumbralJob::FindKeyDetail(TTumbralFile& file,
                                int64_t detailId,
                                int64_t& jobId,
                                int64_t& keyId)
{
    return TKeyOps::FindDetail(file, detailId, jobId, keyId);
}

bool TTumbralJob::FindLockDetail(TTumbralFile& file,
                                 int64_t detailId,
                                 int64_t& jobId,
                                 int64_t& lockId)
{
    return TLockOps::FindDetail(file, detailId, jobId, lockId);
}

void TTumbralJob::CheckCanCreateJob(TTumbralFile& file)
{
    // The release check comes first, so a project without any release reports that error even when
    // it also has unreleased keys or locks.
    if (file.CurrentRelease() <= 0)
        throw TTumbralException("Error_CreateJobNoRelease");
    if (file.CountUnreleasedKeys() > 0 || file.CountUnreleasedLocks() > 0)
        throw TTumbralException("Error_CreateReleaseFirst");
}
