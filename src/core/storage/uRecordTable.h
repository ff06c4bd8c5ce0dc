#pragma once

#include "core/storage/uRecordTraits.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TTumbralFile;

// The records of one kind of the open project (keys or locks): the in-memory table that owns
// them, its indexes by id, number and order, and the operations that write the project's table
// and the memory in one step. TTumbralFile holds one per kind and forwards its public operations
// (InsertKey, UpdateLock, ...) here.
//
// Ids are used exactly as stored, whatever their sign: only a record the insert writes gets the
// id the database chose for it.
template <class Traits>
class TRecordTable
{
public:
    using TRecord = typename Traits::TRecord;
    using PRecord = TRecord*;

    explicit TRecordTable(TTumbralFile& file)
        : m_file(file)
    {}

    TRecordTable(const TRecordTable&) = delete;
    TRecordTable& operator=(const TRecordTable&) = delete;

    int Count() const { return static_cast<int>(m_records.size()); }

    // In storage order.
    PRecord At(int index) const { return m_records[index].get(); }

    int IndexOf(const TRecord* record) const;
    PRecord Find(int64_t id) const;
    PRecord FindByNumber(const std::string& number) const;
    PRecord ByOrder(int position) const;

    const std::vector<PRecord>& IdIndex() const { return m_byId; }

    const std::vector<PRecord>& OrderIndex() const { return m_byOrder; }

    void Clear();
    void ClearIndexes();
    // Does nothing in batch mode; leaving batch mode rebuilds.
    void RebuildIndexes();

    // Reads every row; rowRead is called after each.
    void Load(const std::function<void()>& rowRead);
    PRecord Insert(const TRecord& record);
    // All or nothing: see InsertKeys.
    PRecord InsertMany(int position, const std::vector<std::string>& numbers);
    void Update(TRecord& record);
    // The record, its row and its links.
    void Delete(PRecord record);
    void Move(int from, int to);
    void RenumberOrders();
    void SaveDirty();

private:
    // Refuses an empty number or one with control characters.
    static void CheckNumber(const std::string& number);

    TTumbralFile& m_file;
    std::vector<std::unique_ptr<TRecord>> m_records;
    std::vector<PRecord> m_byId, m_byNumber, m_byOrder;
};
