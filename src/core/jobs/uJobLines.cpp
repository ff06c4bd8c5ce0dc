/*
 * Keeps a job's lines in the project database, one row per key or lock record holding a quantity,
 * together with their instances, which are detail rows each carrying a stamping. TLineStatements
 * builds the SQL text of one kind once from its table and column names, and each TJobLineOps
 * object prepares those statements on first use and reuses them. The static entry points create an
 * ops object, check through JobAccepts that the job takes changes, and run the writes through
 * RunJobWork. That wraps them in a savepoint inside the file's bulk. The file's stamping cache of
 * a kind is shared by all ops objects, so every path that removes or renames instances drops it;
 * AddItems also mirrors the change into the job's lines in memory.
 */
#include "core/jobs/uJobLines.h"

#include "core/common/uTumbralException.h"
#include "core/jobs/uTumbralJob.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <unordered_map>

namespace {

// The statements of one kind, built once from its description. Values are always bound.
template <class R>
struct TLineStatements
{
    explicit TLineStatements(const TJobLineKind<R>& kind)
    {
        const std::string line = kind.lineTable;
        const std::string item = kind.itemColumn;
        const std::string detail = kind.detailTable;
        const std::string detailId = kind.detailIdColumn;
        // Every statement ending in ofLine takes the job id at parameter 0 and the record id at
        // parameter 1, which is the order BindIds is called with throughout.
        const std::string ofLine = " where job_id = ? and " + item + " = ?";
        const std::string names = RecordColumnNames(kind.columns);
        jobStatus = "select job_status from jobs where job_id = ?";
        lineQuantity = "select quantity from " + line + ofLine;
        // The record's columns follow from parameter 2 on, in the order of kind.columns, as the
        // binding loop in SetQuantity expects.
        insertLine = "insert into " + line + "(job_id, " + item + ", " + names + ") values(?,?,"
                     + RecordColumnMarks(kind.columns) + ")";
        updateQuantity = "update " + line + " set quantity = ?" + ofLine;
        deleteLine = "delete from " + line + ofLine;
        countDetails = "select count(*) from " + detail + ofLine;
        listDetails =
            "select " + detailId + ", stamping from " + detail + ofLine + " order by stamping";
        insertDetail = "insert into " + detail + "(job_id, " + item + ", stamping) values(?,?,?)";
        deleteDetail = "delete from " + detail + " where " + detailId + " = ?";
        deleteDetails = "delete from " + detail + ofLine;
        // Reads stampings of every job, not just one, because the cache it fills is checked for
        // collisions across the whole detail table.
        allStampings = "select stamping from " + detail + " where stamping is not null";
        // One grouped query gives the instance count of every line of a job; records without
        // instances get no row.
        lineCounts =
            "select " + item + ", count(*) from " + detail + " where job_id = ? group by " + item;
        selectLines = "select " + item + ", " + names + " from " + line
                      + " where job_id = ? order by " + item;
        // Excludes the row being renamed, so giving a row its own current stamping does not count
        // as a clash.
        stampingOwner = "select " + detailId + " from " + detail + " where stamping = ? and "
                        + detailId + " <> ?";
        updateStamping = "update " + detail + " set stamping = ? where " + detailId + " = ?";
        detailOwner = "select job_id, " + item + " from " + detail + " where " + detailId + " = ?";
        jobDetails = "select " + item + ", " + detailId + ", stamping from " + detail
                     + " where job_id = ? order by " + item + ", stamping";
        instances = "select " + detailId + ", job_id, stamping from " + detail + " where " + item
                    + " = ? order by stamping";
    }

    std::string jobStatus, lineQuantity, insertLine, updateQuantity, deleteLine, countDetails,
        listDetails, insertDetail, deleteDetail, deleteDetails, allStampings, lineCounts,
        selectLines, stampingOwner, updateStamping, detailOwner, jobDetails, instances;
};

// The statements of each Traits are built on the first call and shared by every later caller; a
// function-local static is initialised only once.
template <class Traits>
const TLineStatements<typename Traits::TRecord>& Sql()
{
    static const TLineStatements<typename Traits::TRecord> statements(Traits::Kind());
    return statements;
}

// Returns a freshly prepared query owned by the caller; the static entry points use it for
// statements that have no slot in the per-object table.
std::unique_ptr<TMinQuery> Prepared(TTumbralFile& file, const std::string& sql)
{
    auto q = file.Database().CreateQuery();
    q->SetSQL(sql);
    q->Prepare();
    return q;
}

// Binds the ids to consecutive parameters from first on: BindIds(update, 1, {jobId, itemId}) fills
// parameters 1 and 2 after the quantity at 0.
void BindIds(TMinQuery& q, int first, std::initializer_list<int64_t> ids)
{
    int i = first;
    for (int64_t id : ids)
        q.GetParam(i++).SetAsInteger(id);
}

// The first column of the first row as an integer, or the fallback when there is no row. The
// result is read to its end, so the statement holds nothing open and runs again when reopened.
int64_t FirstInteger(TMinQuery& q, int64_t fallback)
{
    q.Open();
    int64_t v = q.Next() ? q.GetField(0).AsInteger() : fallback;
    while (q.Next()) {
    }
    return v;
}

// Drains the rest of the result for the same reason as FirstInteger, so the slot's statement can
// be opened again.
bool HasRow(TMinQuery& q)
{
    q.Open();
    bool found = q.Next();
    while (q.Next()) {
    }
    return found;
}

// The number and id of a project record, whatever its kind.
const std::string& ItemNumber(const RKey& key)
{
    return key.key_number;
}

const std::string& ItemNumber(const RLock& lock)
{
    return lock.lock_number;
}

int64_t ItemId(const RKey& key)
{
    return key.key_id;
}

int64_t ItemId(const RLock& lock)
{
    return lock.lock_id;
}

} // namespace

// Lists shorter than two are already in order; stable_sort keeps equal stampings in the order the
// query returned them.
void SortNatural(AIDCaptions& list)
{
    if (list.size() < 2)
        return;
    std::stable_sort(list.begin(), list.end(), [](const RIDCaption& a, const RIDCaption& b) {
        return NaturalStampingLess(a.caption, b.caption);
    });
}

// Order matters: the file is checked, the bulk is begun, and then the savepoint is started inside
// it. On failure the savepoint is rolled back, the caches are dropped, the bulk is ended without
// commit and the exception is rethrown. The project is marked modified only on success.
void RunJobWork(TTumbralFile& file, const std::function<void()>& work)
{
    file.CheckOpen();
    file.BeginBulk();
    // A savepoint of its own, so that inside an outer bulk a failure undoes this work only.
    auto savepoint = file.Database().CreateTransaction();
    try {
        savepoint->StartTransaction();
        work();
        savepoint->Commit();
    } catch (...) {
        try {
            savepoint->Rollback();
        } catch (...) {
            // The bulk's rollback below still undoes the work at the outer level.
        }
        // Stampings added to the cache during the work no longer exist after the rollback;
        // dropping the caches makes the next EnsureCache reload them from the database.
        file.DropStampingCaches();
        file.EndBulk(false);
        throw;
    }
    file.EndBulk(true);
    file.SetModified();
}

template <class Traits>
TJobLineOps<Traits>::TJobLineOps(TTumbralFile& file)
    : m_file(file)
{
    // Checking here means every statement this object prepares later runs against an open
    // database.
    m_file.CheckOpen();
}

template <class Traits>
TJobLineOps<Traits>::~TJobLineOps() = default;

// Prepares a slot's statement on its first use and keeps it for the object's lifetime. kSql maps
// each TSlot value to its SQL member by position, so a new slot needs its entry at the same place
// as in the enum.
template <class Traits>
TMinQuery& TJobLineOps<Traits>::Query(TSlot slot)
{
    auto& q = m_queries[slot];
    if (!q) {
        const auto& s = Sql<Traits>();
        static const std::string TLineStatements<TLine>::*const kSql[kSlotCount] = {
            &TLineStatements<TLine>::jobStatus,
            &TLineStatements<TLine>::lineQuantity,
            &TLineStatements<TLine>::insertLine,
            &TLineStatements<TLine>::updateQuantity,
            &TLineStatements<TLine>::deleteLine,
            &TLineStatements<TLine>::countDetails,
            &TLineStatements<TLine>::listDetails,
            &TLineStatements<TLine>::insertDetail,
            &TLineStatements<TLine>::deleteDetail,
            &TLineStatements<TLine>::deleteDetails,
            &TLineStatements<TLine>::allStampings,
            &TLineStatements<TLine>::lineCounts,
        };
        q = Prepared(m_file, s.*kSql[slot]);
    }
    return *q;
}

template <class Traits>
auto TJobLineOps<Traits>::FindItem(TTumbralFile& file, int64_t itemId) -> const TItem*
{
    // if constexpr compiles only the lookup that matches the kind.
    if constexpr (Traits::kLocks)
        return file.FindLock(itemId);
    else
        return file.FindKey(itemId);
}

template <class Traits>
bool TJobLineOps<Traits>::JobAccepts(int64_t jobId)
{
    // Id 0 never names a job. A missing job gives the fallback -1, so only an existing job whose
    // status lies between 0 and js_Quote inclusive accepts changes.
    if (jobId == 0)
        return false;
    TMinQuery& q = Query(sJobStatus);
    q.GetParam(0).SetAsInteger(jobId);
    const int64_t status = FirstInteger(q, -1);
    return status >= 0 && status <= static_cast<int64_t>(TJobStatus::js_Quote);
}

template <class Traits>
void TJobLineOps<Traits>::ReadInstanceCounts(int64_t jobId)
{
    // Records without instances get no entry, and SetQuantity reads a missing entry as 0.
    // m_countsJob marks whose counts these are, so SetQuantity uses them for that job only.
    m_counts.clear();
    TMinQuery& q = Query(sLineCounts);
    q.GetParam(0).SetAsInteger(jobId);
    q.Open();
    while (q.Next())
        m_counts[q.GetField(0).AsInteger()] = q.GetField(1).AsInteger();
    m_countsJob = jobId;
}

template <class Traits>
auto TJobLineOps<Traits>::NewLine(const TItem& item) const -> TLine
{
    TLine line = Traits::LineFromItem(item);
    if constexpr (Traits::kLocks) {
        // A lock line with no hardware takes the project's default, so a newly created line always
        // carries a hardware id.
        if (line.hardware_id == 0)
            line.hardware_id = m_file.DefaultHardwareId();
    }
    return line;
}

template <class Traits>
AIDCaptions TJobLineOps<Traits>::ListDetails(int64_t jobId, int64_t itemId)
{
    TMinQuery& q = Query(sListDetails);
    BindIds(q, 0, {jobId, itemId});
    q.Open();
    AIDCaptions list;
    while (q.Next())
        list.push_back({q.GetField(0).AsInteger(), q.GetField(1).AsUTF8String()});
    SortNatural(list);
    return list;
}

template <class Traits>
void TJobLineOps<Traits>::EnsureCache()
{
    // The cache lives on the file, one per kind, so once loaded it serves every ops object until
    // something drops it. Drop clears any leftovers such as counter hints before the reload.
    TStampingCache& cache = m_file.StampingCache(Traits::kLocks);
    if (cache.Loaded)
        return;
    cache.Drop();
    TMinQuery& q = Query(sAllStampings);
    q.Open();
    while (q.Next())
        cache.Items.insert(cache.Items.end(), q.GetField(0).AsUTF8String());
    cache.Loaded = true;
}

// Makes count new instances with the first free stampings after the prefix's counter hint. With
// prefix "S1-K7-", taken "S1-K7-1" and "S1-K7-3", a hint of 1 and a count of 2, candidate 1 is
// skipped, 2 is inserted, 3 is skipped and 4 is inserted, leaving the hint at 5. ++next sits in
// the loop header, so it also runs on continue.
template <class Traits>
void TJobLineOps<Traits>::CreateInstances(int64_t jobId, const TItem& item, int32_t count)
{
    // The scheme and system number are read once per ops object, so a run of SetQuantity calls
    // reuses them.
    if (!m_schemeRead) {
        m_scheme = ReadStampingScheme(m_file.GetInfo(Traits::Kind().stampingSetting));
        m_systemNumber = m_file.GetInfo("SystemNumber");
        m_schemeRead = true;
    }
    EnsureCache();
    TStampingCache& cache = m_file.StampingCache(Traits::kLocks);
    const std::string prefix = StampingPrefix(m_scheme, m_systemNumber, ItemNumber(item));
    // Every counter below the hint is taken: the search for free numbers starts there.
    uint64_t& next = cache.NextCounter[prefix];
    // operator[] creates a hint of 0 for a prefix seen for the first time; counters start at 1.
    if (next == 0)
        next = 1;
    TMinQuery& insert = Query(sInsertDetail);
    // Job and record ids are bound once; only the stamping at parameter 2 changes per row.
    BindIds(insert, 0, {jobId, ItemId(item)});
    for (int32_t made = 0; made < count; ++next) {
        std::string candidate = prefix + std::to_string(next);
        if (cache.Items.contains(candidate))
            continue;
        insert.GetParam(2).SetAsUTF8String(candidate);
        insert.Execute();
        // Recording the stamping right after the insert keeps later candidates, in this call and
        // in later ones, from colliding with it.
        cache.Items.insert(std::move(candidate));
        ++made;
    }
}

// n is the current instance count. It comes from the counts read by ReadInstanceCounts when they
// belong to this job; otherwise it is counted for this one line.
template <class Traits>
void TJobLineOps<Traits>::SetQuantity(int64_t jobId, const TItem& item, int32_t quantity)
{
    const int64_t itemId = ItemId(item);
    int64_t n = 0;
    if (m_countsJob == jobId && m_countsJob != 0) {
        auto it = m_counts.find(itemId);
        n = it == m_counts.end() ? 0 : it->second;
        // What follows leaves exactly the quantity (never below 0).
        m_counts[itemId] = std::max(quantity, 0);
    } else {
        TMinQuery& count = Query(sCountDetails);
        BindIds(count, 0, {jobId, itemId});
        n = FirstInteger(count, 0);
    }
    TStampingCache& cache = m_file.StampingCache(Traits::kLocks);

    // A quantity of 0 or less removes the instances first and then the line. The cache is dropped
    // only when instances existed, since only then did it hold stampings that are now gone.
    if (quantity <= 0) {
        TMinQuery& details = Query(sDeleteDetails);
        BindIds(details, 0, {jobId, itemId});
        details.Execute();
        TMinQuery& line = Query(sDeleteLine);
        BindIds(line, 0, {jobId, itemId});
        line.Execute();
        if (n > 0)
            cache.Drop();
        return;
    }

    // The line first: its instances refer to it.
    TMinQuery& stored = Query(sLineQuantity);
    BindIds(stored, 0, {jobId, itemId});
    // Whether the line row exists decides between inserting a full line and updating its quantity.
    if (!HasRow(stored)) {
        TLine line = NewLine(item);
        // Set before binding so the inserted row carries the new quantity rather than the record's
        // copied value.
        line.*Traits::Kind().quantity = quantity;
        TMinQuery& insert = Query(sInsertLine);
        BindIds(insert, 0, {jobId, itemId});
        int i = 2;
        for (const auto& c : Traits::Kind().columns)
            BindRecordColumn(insert.GetParam(i++), c, line);
        insert.Execute();
    } else {
        TMinQuery& update = Query(sUpdateQuantity);
        update.GetParam(0).SetAsInteger(quantity);
        BindIds(update, 1, {jobId, itemId});
        update.Execute();
    }

    // With n = 5 and quantity = 3, entries 3 and 4 of the naturally ordered list, the two highest
    // stampings, are deleted. With n = 2 and quantity = 5, three instances are created.
    if (quantity < n) {
        // The last ones in stamping order go.
        const AIDCaptions list = ListDetails(jobId, itemId);
        TMinQuery& remove = Query(sDeleteDetail);
        for (size_t i = static_cast<size_t>(quantity); i < list.size(); ++i) {
            remove.GetParam(0).SetAsInteger(list[i].id);
            remove.Execute();
        }
        cache.Drop();
    } else if (quantity > n) {
        CreateInstances(jobId, item, quantity - static_cast<int32_t>(n));
    }
}

template <class Traits>
void TJobLineOps<Traits>::SetQuantity(
    TTumbralFile& file, int64_t jobId, int64_t itemId, int64_t quantity, bool commit)
{
    // The limit is checked before clamping; a negative quantity becomes 0, which removes the line.
    // Job 0 or an unknown record leaves everything unchanged without an error.
    if (quantity > kMaxJobQuantity)
        throw TTumbralException("Error_QuantityTooLarge",
                                {std::to_string(quantity), std::to_string(kMaxJobQuantity)});
    if (quantity < 0)
        quantity = 0;
    if (jobId == 0)
        return;
    const TItem* item = FindItem(file, itemId);
    if (!item)
        return;
    auto work = [&] {
        // A fresh ops object inside the work keeps its prepared statements alive only while the
        // work runs.
        TJobLineOps ops(file);
        if (ops.JobAccepts(jobId))
            ops.SetQuantity(jobId, *item, static_cast<int32_t>(quantity));
    };
    // With commit false the work runs inside the caller's transaction; only the caches are dropped
    // on failure, and the caller decides on rollback.
    if (commit) {
        RunJobWork(file, work);
        return;
    }
    try {
        work();
    } catch (...) {
        // Stampings of the failed change may sit in the cache; the file decides what stays.
        file.DropStampingCaches();
        throw;
    }
}

template <class Traits>
AIDCaptions TJobLineOps<Traits>::Stampings(TTumbralFile& file, int64_t jobId, int64_t itemId)
{
    TJobLineOps ops(file);
    return ops.ListDetails(jobId, itemId);
}

template <class Traits>
std::unordered_map<int64_t, AIDCaptions> TJobLineOps<Traits>::StampingsOfJob(TTumbralFile& file,
                                                                             int64_t jobId)
{
    file.CheckOpen();
    auto q = Prepared(file, Sql<Traits>().jobDetails);
    q->GetParam(0).SetAsInteger(jobId);
    q->Open();
    std::unordered_map<int64_t, AIDCaptions> lines;
    while (q->Next())
        lines[q->GetField(0).AsInteger()].push_back(
            {q->GetField(1).AsInteger(), q->GetField(2).AsUTF8String()});
    q->Close();
    for (auto& [id, list] : lines)
        SortNatural(list);
    return lines;
}

template <class Traits>
void TJobLineOps<Traits>::SetStamping(TTumbralFile& file,
                                      int64_t detailId,
                                      const std::string& stamping)
{
    // An empty stamping is rejected before anything is touched. The owner check runs before the
    // unit of work, so a clash throws Error_StampingInUse without beginning it; the cache is
    // dropped beforehand because the row's old stamping is about to change.
    if (stamping.empty())
        throw TTumbralException("Error_InvalidStamping");
    file.CheckOpen();
    file.StampingCache(Traits::kLocks).Drop();
    auto owner = Prepared(file, Sql<Traits>().stampingOwner);
    owner->GetParam(0).SetAsUTF8String(stamping);
    owner->GetParam(1).SetAsInteger(detailId);
    if (HasRow(*owner))
        throw TTumbralException("Error_StampingInUse", {stamping});
    RunJobWork(file, [&] {
        auto update = Prepared(file, Sql<Traits>().updateStamping);
        update->GetParam(0).SetAsUTF8String(stamping);
        update->GetParam(1).SetAsInteger(detailId);
        update->Execute();
    });
}

template <class Traits>
bool TJobLineOps<Traits>::FindDetail(TTumbralFile& file,
                                     int64_t detailId,
                                     int64_t& jobId,
                                     int64_t& itemId)
{
    file.CheckOpen();
    auto q = Prepared(file, Sql<Traits>().detailOwner);
    q->GetParam(0).SetAsInteger(detailId);
    q->Open();
    const bool found = q->Next();
    if (found) {
        jobId = q->GetField(0).AsInteger();
        itemId = q->GetField(1).AsInteger();
    }
    q->Close();
    return found;
}

template <class Traits>
void TJobLineOps<Traits>::DeleteStamping(TTumbralFile& file, int64_t detailId)
{
    // An unknown detail id is ignored. After the row is removed, the line's quantity is set to the
    // count of instances left. A line with none left keeps its row with quantity 0.
    int64_t jobId = 0, itemId = 0;
    if (!FindDetail(file, detailId, jobId, itemId))
        return;
    file.StampingCache(Traits::kLocks).Drop();
    RunJobWork(file, [&] {
        TJobLineOps ops(file);
        TMinQuery& remove = ops.Query(sDeleteDetail);
        remove.GetParam(0).SetAsInteger(detailId);
        remove.Execute();
        TMinQuery& count = ops.Query(sCountDetails);
        BindIds(count, 0, {jobId, itemId});
        const int64_t left = FirstInteger(count, 0);
        TMinQuery& update = ops.Query(sUpdateQuantity);
        update.GetParam(0).SetAsInteger(left);
        BindIds(update, 1, {jobId, itemId});
        update.Execute();
    });
}

template <class Traits>
int32_t TJobLineOps<Traits>::StoredQuantity(TTumbralFile& file, int64_t jobId, int64_t itemId)
{
    TJobLineOps ops(file);
    TMinQuery& q = ops.Query(sLineQuantity);
    BindIds(q, 0, {jobId, itemId});
    // A missing line reads as 0, and a negative stored value is clamped to 0.
    return static_cast<int32_t>(std::max<int64_t>(FirstInteger(q, 0), 0));
}

template <class Traits>
std::vector<RJobInstance> TJobLineOps<Traits>::Instances(TTumbralFile& file, int64_t itemId)
{
    file.CheckOpen();
    auto q = Prepared(file, Sql<Traits>().instances);
    q->GetParam(0).SetAsInteger(itemId);
    q->Open();
    std::vector<RJobInstance> list;
    while (q->Next()) {
        RJobInstance i;
        i.detail_id = q->GetField(0).AsInteger();
        i.job_id = q->GetField(1).AsInteger();
        i.stamping = q->GetField(2).AsUTF8String();
        if (const RJob* job = file.FindJob(i.job_id)) {
            i.job_known = true;
            i.job_status = job->job_status;
            i.job_title = job->title;
        }
        list.push_back(std::move(i));
    }
    q->Close();
    if (list.size() > 1)
        std::stable_sort(
            list.begin(), list.end(), [](const RJobInstance& a, const RJobInstance& b) {
                return NaturalStampingLess(a.stamping, b.stamping);
            });
    return list;
}

template <class Traits>
auto TJobLineOps<Traits>::ReadLines(TTumbralFile& file, int64_t jobId)
    -> std::vector<std::unique_ptr<TLine>>
{
    file.CheckOpen();
    auto q = Prepared(file, Sql<Traits>().selectLines);
    q->GetParam(0).SetAsInteger(jobId);
    q->Open();
    std::vector<std::unique_ptr<TLine>> lines;
    const auto& columns = Traits::Kind().columns;
    while (q->Next()) {
        auto line = std::make_unique<TLine>();
        (*line).*Traits::Kind().item = q->GetField(0).AsInteger();
        for (size_t i = 0; i < columns.size(); ++i)
            ReadRecordColumn(q->GetField(static_cast<int>(i) + 1), columns[i], *line);
        lines.push_back(std::move(line));
    }
    q->Close();
    return lines;
}

// Adds one to the quantity of each given record's line, creating lines as needed; a record given
// twice gains 2, since both entries find the same line through byItem. A job with id 0, a closed
// job or an empty list is left alone.
template <class Traits>
void TJobLineOps<Traits>::AddItems(TTumbralJob& job, const std::vector<const TItem*>& items)
{
    TTumbralFile& file = job.File();
    if (job.JobId == 0 || !job.IsOpen() || items.empty())
        return;
    // The immediately invoked lambda picks the job's key or lock list at compile time and returns
    // a reference to it.
    auto& lines = [&job]() -> auto&
    {
        if constexpr (Traits::kLocks)
            return job.m_locks;
        else
            return job.m_keys;
    }
    ();
    // What memory held, to put back when the file does not take the change.
    std::vector<TLine> before;
    before.reserve(lines.size());
    for (const auto& l : lines)
        before.push_back(*l);

    try {
        RunJobWork(file, [&] {
            TJobLineOps ops(file);
            if (!ops.JobAccepts(job.JobId))
                return;
            // Read once here so that each SetQuantity in the loop takes its count from the map
            // instead of a query.
            ops.ReadInstanceCounts(job.JobId);
            std::unordered_map<int64_t, TLine*> byItem;
            byItem.reserve(lines.size() + items.size());
            for (auto& l : lines)
                byItem.emplace((*l).*Traits::Kind().item, l.get());
            for (const TItem* given : items) {
                // Each record is looked up again by id in the file, so null entries and records no
                // longer in the project are skipped.
                const TItem* item = given ? FindItem(file, ItemId(*given)) : nullptr;
                if (!item)
                    continue;
                // operator[] inserts a null pointer for a record that has no line yet, which the
                // next step fills with a new line.
                TLine*& line = byItem[ItemId(*item)];
                if (!line) {
                    lines.push_back(std::make_unique<TLine>(ops.NewLine(*item)));
                    line = lines.back().get();
                }
                int32_t& quantity = (*line).*Traits::Kind().quantity;
                // A line holding 3 wants 4; a negative quantity in memory counts as 0 and gives 1.
                const int64_t wanted = static_cast<int64_t>(std::max(quantity, 0)) + 1;
                if (wanted > kMaxJobQuantity)
                    throw TTumbralException(
                        "Error_QuantityTooLarge",
                        {std::to_string(wanted), std::to_string(kMaxJobQuantity)});
                // The database is written first and memory after, so memory only changes once the
                // write succeeds; a later failure still reverts through the snapshot.
                ops.SetQuantity(job.JobId, *item, static_cast<int32_t>(wanted));
                quantity = static_cast<int32_t>(wanted);
            }
        });
    } catch (...) {
        // Lines appended during the failed work are cut off, and the remaining ones get their
        // earlier values back.
        lines.resize(std::min(lines.size(), before.size()));
        for (size_t i = 0; i < lines.size(); ++i)
            *lines[i] = before[i];
        job.RebuildIndexes();
        throw;
    }
    // The job's indexes are rebuilt on both paths because the line list may have grown.
    job.RebuildIndexes();
}

// The template's definitions live only in this file, so these two kinds are the only ones other
// files can use.
template class TJobLineOps<TJobKeyTraits>;
template class TJobLineOps<TJobLockTraits>;
