#pragma once

#include "core/common/TumbralTypes.h"
#include "core/jobs/uStamping.h"
#include "core/storage/uRecordTraits.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TMinQuery;
class TTumbralFile;
class TTumbralJob;

// Runs work as one unit inside the project's transaction: committed together (unless an outer
// bulk holds the commit), or undone together with the stamping caches dropped; then the project
// is marked modified.
void RunJobWork(TTumbralFile& file, const std::function<void()>& work);

// The rules of one kind of job line (key lines or lock lines), over the kind's description.
// An object holds the statements of one operation, prepared once and run for every record.
template <class Traits>
class TJobLineOps
{
public:
    using TLine = typename Traits::TRecord;
    using TItem = typename Traits::TItem;

    explicit TJobLineOps(TTumbralFile& file);
    TJobLineOps(const TJobLineOps&) = delete;
    TJobLineOps& operator=(const TJobLineOps&) = delete;
    ~TJobLineOps();

    // True when the job exists and accepts quantity changes.
    bool JobAccepts(int64_t jobId);
    // Writes the line and its instances for the quantity (0 to the limit; the caller checked the
    // job). Commits nothing.
    void SetQuantity(int64_t jobId, const TItem& item, int32_t quantity);
    // Reads the instance count of every line of the job at once, for a run of SetQuantity on it:
    // the detail tables have no index by line, so a count per line would read the whole table.
    void ReadInstanceCounts(int64_t jobId);
    // The line a new quantity creates for the project record: a copy of it, and for lock lines
    // the lock's hardware or the project's default.
    TLine NewLine(const TItem& item) const;

    // The project record of an id, or none.
    static const TItem* FindItem(TTumbralFile& file, int64_t itemId);

    static void
    SetQuantity(TTumbralFile& file, int64_t jobId, int64_t itemId, int64_t quantity, bool commit);
    static AIDCaptions Stampings(TTumbralFile& file, int64_t jobId, int64_t itemId);
    // The instances of every line of a job by record id, each list in natural order (one query).
    static std::unordered_map<int64_t, AIDCaptions> StampingsOfJob(TTumbralFile& file,
                                                                   int64_t jobId);
    static void SetStamping(TTumbralFile& file, int64_t detailId, const std::string& stamping);
    static void DeleteStamping(TTumbralFile& file, int64_t detailId);
    static bool FindDetail(TTumbralFile& file, int64_t detailId, int64_t& jobId, int64_t& itemId);
    static int32_t StoredQuantity(TTumbralFile& file, int64_t jobId, int64_t itemId);
    static std::vector<RJobInstance> Instances(TTumbralFile& file, int64_t itemId);
    // The lines of a job in ascending record id.
    static std::vector<std::unique_ptr<TLine>> ReadLines(TTumbralFile& file, int64_t jobId);
    // AddKey(s)/AddLock(s) of a loaded job.
    static void AddItems(TTumbralJob& job, const std::vector<const TItem*>& items);

private:
    enum TSlot
    {
        sJobStatus,
        sLineQuantity,
        sInsertLine,
        sUpdateQuantity,
        sDeleteLine,
        sCountDetails,
        sListDetails,
        sInsertDetail,
        sDeleteDetail,
        sDeleteDetails,
        sAllStampings,
        sLineCounts,
        kSlotCount
    };

    TMinQuery& Query(TSlot slot);
    // The instances of a line: ids and stampings, in natural stamping order.
    AIDCaptions ListDetails(int64_t jobId, int64_t itemId);
    void EnsureCache();
    void CreateInstances(int64_t jobId, const TItem& item, int32_t count);

    TTumbralFile& m_file;
    std::array<std::unique_ptr<TMinQuery>, kSlotCount> m_queries;
    // Instance counts by record id, for m_countsJob (0: none read).
    std::unordered_map<int64_t, int64_t> m_counts;
    int64_t m_countsJob = 0;
    bool m_schemeRead = false;
    TStampingScheme m_scheme = TStampingScheme::SystemItemCounter;
    std::string m_systemNumber;
};

// The stamping order of instance lists: natural order, stable for equal texts.
void SortNatural(AIDCaptions& list);
