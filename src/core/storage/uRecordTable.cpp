/*
 * Keeps one kind of record (keys or locks) both in memory and in the project's table: each write
 * runs SQL through the file's database and commits through TTumbralFile, then updates m_records
 * and rebuilds three pointer indexes. The SQL for a kind is built once from its TRecordKind and
 * shared by every table of that kind. The id and number indexes are sorted for binary search, and
 * the order index gives display positions, which RenumberOrders writes back as 0, 1, 2 and so on.
 * Batch mode turns RebuildIndexes into a no-op, so operations that read the order index leave
 * batch mode first.
 */
#include "core/storage/uRecordTable.h"

#include "core/common/uTumbralException.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <set>

namespace {

// The statements of one kind, built once from its description. Ids are always bound.
template <class R>
struct TStatements
{
    // The column list fixes the parameter order of every statement: content parameters follow
    // kind.columns, so BindContent and the update's final id parameter both depend on that order.
    explicit TStatements(const TRecordKind<R>& kind)
    {
        const std::string table = kind.table;
        const std::string id = kind.idColumn;
        const std::string names = RecordColumnNames(kind.columns);
        const std::string marks = RecordColumnMarks(kind.columns);
        std::string assignments;
        for (const auto& c : kind.columns)
            assignments += (assignments.empty() ? "" : ", ") + std::string(c.name) + "=?";
        count = "select count(*) from " + table;
        // Ordering by the first column returns the rows in id order.
        select = "select " + id + ", " + names + " from " + table + " order by 1";
        insert = "insert into " + table + "(" + names + ") values(" + marks + ")";
        // The id is the first mark here, so SaveDirty binds it at parameter 0 and the content from
        // parameter 1.
        replace = "insert or replace into " + table + " (" + id + ", " + names + ") values(?,"
                  + marks + ")";
        update = "update " + table + " set " + assignments + " where " + id + "=?";
        numberOwners = "select " + id + " from " + table + " where " + kind.numberColumn + " = ?";
        remove = "delete from " + table + " where " + id + " = ?";
        reorder = "update " + table + " set " + kind.orderColumn + " = ? where " + id + " = ?";
    }

    std::string count, select, insert, replace, update, numberOwners, remove, reorder;
};

template <class Traits>
const TStatements<typename Traits::TRecord>& Sql()
{
    // One set per Traits, built from Kind() on first use and kept for the rest of the program; a
    // function-local static is initialized only once, even if several first calls run at the same
    // time.
    static const TStatements<typename Traits::TRecord> statements(Traits::Kind());
    return statements;
}

// The id, number and order of a record of the kind.
template <class Traits, class R>
auto& Id(R& record)
{
    // Applies the kind's member pointer and returns a reference, so callers can both read and
    // assign through it.
    return record.*Traits::Kind().id;
}

template <class Traits, class R>
auto& Number(R& record)
{
    return record.*Traits::Kind().number;
}

template <class Traits, class R>
auto& Order(R& record)
{
    return record.*Traits::Kind().order;
}

template <class Traits>
void BindContent(TMinQuery& q, int first, const typename Traits::TRecord& record)
{
    // Parameters are zero-based and follow Kind().columns; Insert starts at 0, and SaveDirty
    // starts at 1, after the id.
    int i = first;
    for (const auto& c : Traits::Kind().columns)
        BindRecordColumn(q.GetParam(i++), c, record);
}

// The ids of the rows that carry this number.
template <class Traits>
std::vector<int64_t> NumberOwners(TMinDatabase& db, const std::string& number)
{
    // More than one id comes back only if the table already holds the number twice; Insert needs
    // the list to be empty, and Update accepts only its own id.
    auto q = db.CreateQuery();
    q->SetSQL(Sql<Traits>().numberOwners);
    q->Prepare();
    q->GetParam(0).SetAsUTF8String(number);
    q->Open();
    std::vector<int64_t> ids;
    while (q->Next())
        ids.push_back(q->GetField(0).AsInteger());
    q->Close();
    return ids;
}

} // namespace

template <class Traits>
void TRecordTable<Traits>::CheckNumber(const std::string& number)
{
    // Emptiness is tested before control characters; the second message receives the number with
    // its controls made visible by VisibleControls.
    if (number.empty())
        throw TTumbralException(Traits::Kind().numberRequired);
    if (HasControlCharacters(number))
        throw TTumbralException(Traits::Kind().numberHasControls, {VisibleControls(number)});
}

template <class Traits>
int TRecordTable<Traits>::IndexOf(const TRecord* record) const
{
    // Linear search by address in storage order; a record that is not held, null included, gives
    // -1.
    for (size_t i = 0; i < m_records.size(); ++i)
        if (m_records[i].get() == record)
            return static_cast<int>(i);
    return -1;
}

template <class Traits>
auto TRecordTable<Traits>::Find(int64_t id) const -> PRecord
{
    // Binary search over m_byId, which RebuildIndexes sorts by id; in batch mode that index may be
    // stale or empty, and the search can then miss.
    auto it = std::lower_bound(
        m_byId.begin(), m_byId.end(), id, [](PRecord r, int64_t v) { return Id<Traits>(*r) < v; });
    return it != m_byId.end() && Id<Traits>(**it) == id ? *it : nullptr;
}

template <class Traits>
auto TRecordTable<Traits>::FindByNumber(const std::string& number) const -> PRecord
{
    // Exact, byte-wise match: no trimming or case folding happens here.
    auto it = std::lower_bound(
        m_byNumber.begin(), m_byNumber.end(), number, [](PRecord r, const std::string& n) {
            return Number<Traits>(*r) < n;
        });
    return it != m_byNumber.end() && Number<Traits>(**it) == number ? *it : nullptr;
}

template <class Traits>
auto TRecordTable<Traits>::ByOrder(int position) const -> PRecord
{
    // Any position out of range, negative ones included, gives nullptr instead of failing.
    return position >= 0 && position < static_cast<int>(m_byOrder.size()) ? m_byOrder[position]
                                                                          : nullptr;
}

template <class Traits>
void TRecordTable<Traits>::Clear()
{
    m_records.clear();
    ClearIndexes();
}

template <class Traits>
void TRecordTable<Traits>::ClearIndexes()
{
    m_byId.clear();
    m_byNumber.clear();
    m_byOrder.clear();
}

template <class Traits>
void TRecordTable<Traits>::RebuildIndexes()
{
    // In batch mode nothing is rebuilt, so the indexes keep whatever they held, and Find,
    // FindByNumber and ByOrder work on that.
    if (m_file.BatchMode())
        return;
    m_byId.clear();
    m_byId.reserve(m_records.size());
    for (auto& r : m_records)
        m_byId.push_back(r.get());
    // All three indexes start from storage order; each copy is then sorted on its own.
    m_byNumber = m_byId;
    m_byOrder = m_byId;
    std::sort(m_byId.begin(), m_byId.end(), [](PRecord a, PRecord b) {
        return Id<Traits>(*a) < Id<Traits>(*b);
    });
    std::sort(m_byNumber.begin(), m_byNumber.end(), [](PRecord a, PRecord b) {
        return Number<Traits>(*a) < Number<Traits>(*b);
    });
    // A stable sort, so records with equal orders keep their storage order, and the same m_records
    // always give the same order index.
    std::stable_sort(m_byOrder.begin(), m_byOrder.end(), [](PRecord a, PRecord b) {
        return Order<Traits>(*a) < Order<Traits>(*b);
    });
}

template <class Traits>
void TRecordTable<Traits>::Load(const std::function<void()>& rowRead)
{
    // The count only sizes the reservation; a result with no row reserves nothing.
    auto q = m_file.Database().CreateQuery();
    q->SetSQL(Sql<Traits>().count);
    q->Open();
    m_records.clear();
    m_records.reserve(static_cast<size_t>(q->Next() ? q->GetField(0).AsInteger() : 0));
    // The same query object is reused for the select.
    q->SetSQL(Sql<Traits>().select);
    q->Open();
    const auto& columns = Traits::Kind().columns;
    while (q->Next()) {
        auto r = std::make_unique<TRecord>();
        // Field 0 is the id, and fields 1 onward follow Kind().columns, matching the select's
        // column list.
        Id<Traits>(*r) = q->GetField(0).AsInteger();
        for (size_t i = 0; i < columns.size(); ++i)
            ReadRecordColumn(q->GetField(static_cast<int>(i) + 1), columns[i], *r);
        m_records.push_back(std::move(r));
        // Called once per row, after that row's record is stored.
        if (rowRead)
            rowRead();
    }
    q->Close();
    RebuildIndexes();
}

template <class Traits>
auto TRecordTable<Traits>::Insert(const TRecord& record) -> PRecord
{
    // All validation runs before any write: a number that is empty or holds controls, then a
    // number the table already has, each raise TTumbralException.
    CheckNumber(Number<Traits>(record));
    m_file.CheckOpen();
    auto& db = m_file.Database();
    // The check reads the table rather than m_byNumber, so it still holds in batch mode, when the
    // indexes may be stale.
    if (!NumberOwners<Traits>(db, Number<Traits>(record)).empty())
        throw TTumbralException(Traits::Kind().numberInUse, {Number<Traits>(record)});
    auto q = db.CreateQuery();
    q->SetSQL(Sql<Traits>().insert);
    q->Prepare();
    BindContent<Traits>(*q, 0, record);
    q->Execute();
    // The id comes from the insert itself (a max() could name another row); whatever its sign,
    // it is the row's id.
    const bool inserted = db.Changes() == 1;
    const int64_t id = db.LastInsertRowId();
    // Both values are read before Close and Commit, while they still describe this insert.
    q->Close();
    // Commit and SetModified run before the success check, so a failed insert reaches them too
    // before it raises.
    m_file.Commit();
    m_file.SetModified();
    if (!inserted)
        throw EMinDatabaseError(Traits::Kind().insertFailed);
    // The stored copy gets the new id and is marked clean because it now matches its row; the
    // caller's record is left untouched, and the returned pointer is owned by m_records.
    auto stored = std::make_unique<TRecord>(record);
    Id<Traits>(*stored) = id;
    stored->changed = false;
    PRecord result = stored.get();
    m_records.push_back(std::move(stored));
    // In batch mode this is a no-op, which lets InsertMany add many records without a rebuild
    // after each one.
    RebuildIndexes();
    return result;
}

// All or nothing: the whole insert runs inside its own savepoint (within a bulk, so that no
// inner commit ends it), and a failure rolls the table back and restores the in-memory records,
// so the project is exactly as it was.
template <class Traits>
auto TRecordTable<Traits>::InsertMany(int position, const std::vector<std::string>& numbers)
    -> PRecord
{
    // An empty list writes nothing and changes nothing.
    if (numbers.empty())
        return nullptr;
    m_file.CheckOpen();
    // The order index is needed below; a caller's batch mode is restored at the end.
    const bool wasBatch = m_file.BatchMode();
    m_file.SetBatchMode(false);
    try {
        // Duplicates inside the list and numbers already held both raise numberInUse before
        // anything is written.
        std::set<std::string> seen;
        for (const auto& n : numbers) {
            CheckNumber(n);
            if (!seen.insert(n).second || FindByNumber(n))
                throw TTumbralException(Traits::Kind().numberInUse, {n});
        }
    } catch (...) {
        // A validation failure leaves before the main block, so the caller's batch mode is
        // restored here.
        m_file.SetBatchMode(wasBatch);
        throw;
    }
    const int count = Count();
    // Any position outside the table appends after the last record: with 5 records, -1 or 9 become
    // 4, and with no records it becomes -1, so the new orders start at 0.
    if (position < 0 || position >= count)
        position = count - 1;
    const int n = static_cast<int>(numbers.size());

    struct TSaved
    {
        PRecord record;
        int64_t id;
        int32_t order;
        bool changed;
    };

    // A snapshot, by address, of each existing record's id, order and changed flag, used by the
    // rollback below.
    std::vector<TSaved> saved;
    saved.reserve(m_records.size());
    for (auto& r : m_records)
        saved.push_back({r.get(), Id<Traits>(*r), Order<Traits>(*r), r->changed});
    // The inserts push their records after this size, so resizing back to it drops exactly those
    // records.
    const size_t before = m_records.size();

    PRecord last = nullptr;
    m_file.BeginBulk();
    auto savepoint = m_file.Database().CreateTransaction();
    try {
        savepoint->StartTransaction();
        // Makes room after position by setting order = index + n: with 5 records, position 2 and n
        // = 2, order-index 3 and 4 get orders 5 and 6 and are marked changed, while the new
        // records take 3 and 4.
        for (int i = position + 1; i < static_cast<int>(m_byOrder.size()); ++i) {
            Order<Traits>(*m_byOrder[i]) = i + n;
            m_byOrder[i]->changed = true;
        }
        // Batch mode skips the index rebuild in each Insert; the shifted orders are written later
        // by SaveDirty, not here.
        m_file.SetBatchMode(true);
        for (int i = 0; i < n; ++i) {
            TRecord r;
            Number<Traits>(r) = numbers[i];
            Order<Traits>(r) = position + i + 1;
            last = Insert(r);
        }
        // Batch mode is left first so that SaveDirty's RebuildIndexes actually rebuilds.
        m_file.SetBatchMode(false);
        // Writes the shifted existing records; the new ones were stored clean by Insert.
        SaveDirty();
        savepoint->Commit();
        m_file.EndBulk(true);
    } catch (...) {
        try {
            savepoint->Rollback();
        } catch (...) {
            // The bulk's own rollback below still undoes the writes at the outer level.
        }
        m_file.EndBulk(false);
        // Memory is restored after the database: the new records are dropped, and the old ids,
        // orders and flags are put back.
        m_records.resize(before);
        for (auto& s : saved) {
            Id<Traits>(*s.record) = s.id;
            Order<Traits>(*s.record) = s.order;
            s.record->changed = s.changed;
        }
        // The rebuild only takes effect outside batch mode; after it, the caller's mode returns.
        m_file.SetBatchMode(false);
        RebuildIndexes();
        m_file.SetBatchMode(wasBatch);
        throw;
    }
    m_file.SetBatchMode(wasBatch);
    return last;
}

template <class Traits>
void TRecordTable<Traits>::Update(TRecord& record)
{
    const std::string& number = Number<Traits>(record);
    // Only emptiness is checked here; the control-character check waits for the owner lookup.
    if (number.empty())
        throw TTumbralException(Traits::Kind().numberRequired);
    m_file.CheckOpen();
    auto& db = m_file.Database();
    const int64_t id = Id<Traits>(record);
    bool unchanged = false;
    // Another row holding the number refuses it; finding this record's own id means the file
    // already stores this number for it.
    for (int64_t owner : NumberOwners<Traits>(db, number)) {
        if (owner != id)
            throw TTumbralException(Traits::Kind().numberInUse, {number});
        unchanged = true;
    }
    // A number the file already holds stays editable (its description, its cuts); only a new
    // number must be clean.
    if (!unchanged)
        CheckNumber(number);
    auto q = db.CreateQuery();
    q->SetSQL(Sql<Traits>().update);
    q->Prepare();
    BindContent<Traits>(*q, 0, record);
    // The id follows the content parameters: keys have six columns, so it goes to parameter 6, and
    // locks, with seven, to parameter 7.
    q->GetParam(static_cast<int>(Traits::Kind().columns.size())).SetAsInteger(id);
    q->Execute();
    q->Close();
    m_file.Commit();
    m_file.SetModified();
    // The caller's record is now clean; if it is a copy, the held record with the same id is
    // overwritten below, flag included.
    record.changed = false;
    // A caller may pass a copy: the in-memory record must follow the file.
    for (auto& r : m_records) {
        if (Id<Traits>(*r) == id && r.get() != &record) {
            *r = record;
            break;
        }
    }
    RebuildIndexes();
}

template <class Traits>
void TRecordTable<Traits>::Delete(PRecord record)
{
    // Orders are renumbered from the order index, which batch mode leaves empty.
    m_file.SetBatchMode(false);
    m_file.CheckOpen();
    // A null record returns only after batch mode has already been left.
    if (!record)
        return;
    const int64_t id = Id<Traits>(*record);
    // Links naming the id go before the row, then the memory; the indexes are rebuilt before
    // RenumberOrders reads the order index.
    m_file.RemoveLinksOf(Traits::Kind().idColumn, Traits::Kind().link, id);
    m_file.ExecWrite(Sql<Traits>().remove, {id});
    m_file.SetModified();
    std::erase_if(m_records,
                  [record](const std::unique_ptr<TRecord>& r) { return r.get() == record; });
    RebuildIndexes();
    // Closes the gap: with orders 0, 1, 2 and the middle record deleted, the last record moves
    // from 2 to 1 in a single update.
    RenumberOrders();
}

template <class Traits>
void TRecordTable<Traits>::RenumberOrders()
{
    m_file.CheckOpen();
    auto q = m_file.Database().CreateQuery();
    q->SetSQL(Sql<Traits>().reorder);
    q->Prepare();
    // Each record's order becomes its position in m_byOrder; only rows whose order differs get an
    // update.
    for (size_t i = 0; i < m_byOrder.size(); ++i) {
        PRecord r = m_byOrder[i];
        if (Order<Traits>(*r) != static_cast<int32_t>(i)) {
            Order<Traits>(*r) = static_cast<int32_t>(i);
            q->GetParam(0).SetAsInteger(static_cast<int64_t>(i));
            q->GetParam(1).SetAsInteger(Id<Traits>(*r));
            q->Execute();
        }
    }
    q->Close();
    m_file.Commit();
    m_file.SetModified();
}

template <class Traits>
void TRecordTable<Traits>::Move(int from, int to)
{
    // Orders are renumbered from the order index, which batch mode leaves empty.
    m_file.SetBatchMode(false);
    const int n = static_cast<int>(m_byOrder.size());
    // Indexes out of range and a move onto the same place do nothing.
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    PRecord r = m_byOrder[from];
    // to counts in the vector after the erase: in [A, B, C], Move(0, 2) gives [B, C, A], and
    // RenumberOrders then writes orders 0, 1 and 2 for B, C and A.
    m_byOrder.erase(m_byOrder.begin() + from);
    m_byOrder.insert(m_byOrder.begin() + to, r);
    RenumberOrders();
}

// Every changed record is written under its own id: ids come from the file or from the insert
// that stored the record, and 0 is as real an id as any other.
template <class Traits>
void TRecordTable<Traits>::SaveDirty()
{
    m_file.CheckOpen();
    auto q = m_file.Database().CreateQuery();
    q->SetSQL(Sql<Traits>().replace);
    q->Prepare();
    // Only records flagged changed are written, each through insert or replace on its own id,
    // which rewrites the whole row.
    for (auto& r : m_records) {
        if (!r->changed)
            continue;
        q->GetParam(0).SetAsInteger(Id<Traits>(*r));
        BindContent<Traits>(*q, 1, *r);
        q->Execute();
        r->changed = false;
    }
    q->Close();
    m_file.Commit();
    m_file.SetModified();
    // The written records may carry new orders, so the indexes are rebuilt to reflect them.
    RebuildIndexes();
}

// The member definitions live only in this file, so these two instantiations are the ones other
// files can link against.
template class TRecordTable<TKeyTraits>;
template class TRecordTable<TLockTraits>;
