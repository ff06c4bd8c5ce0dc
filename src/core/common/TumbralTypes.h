#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A key of the system (table "keys"). Numbers and descriptions are UTF-8.
struct RKey
{
    int64_t key_id = 0; // as stored (SQLite row ids are signed; 0 and below are real ids)
    std::string key_number;
    std::string key_description;
    std::string key_profile;
    std::string key_cuts;
    int64_t hardware_id = 0; // not used by keys
    int32_t key_order = 0;
    bool changed = false; // order or content still to be written
    int64_t key_version = 0;
};

// A lock (cylinder position) of the system (table "locks").
struct RLock
{
    int64_t lock_id = 0;
    std::string lock_number;
    std::string lock_description;
    std::string lock_profile;
    std::string lock_pinning;
    int64_t hardware_id = 0; // 0: the project's default hardware (NULL in the file)
    int32_t lock_order = 0;
    bool changed = false;
    int64_t lock_version = 0;
};

// The key opens the lock (table "key_lock").
struct RKeyLock
{
    int64_t key_id = 0;
    int64_t lock_id = 0;
    int64_t key_lock_version = 0;
};

using PKey = RKey*;
using PLock = RLock*;
using PKeyLock = RKeyLock*;
using AKeys = std::vector<RKey>;
using ALocks = std::vector<RLock>;
using AKeyLocks = std::vector<RKeyLock>;

// An item of the project's hardware catalogue (table "hardware").
struct RHardware
{
    int64_t hardware_id = 0;
    std::string part_number;
    std::string part_description;
};

using PHardware = RHardware*;

// A named settings text for one system type.
struct RPreset
{
    int64_t Id = 0;
    std::string Identifier; // the "preset_class" column
    std::string Name;
    std::string Data;
};

using APresets = std::vector<RPreset>;

struct RNameValue
{
    std::string name;
    std::string value;
};

// Kinds of rows of a pin chart; row 0 is the bottom row.
enum class TPinningRowType
{
    pr_Unknown,
    pr_Bottom,
    pr_Master,
    pr_Control,
    pr_Top,
};

// One row of a pin chart: one byte per chamber. 255: no pin on this row; 254: blank cell.
struct RPinningRow
{
    TPinningRowType RowType = TPinningRowType::pr_Unknown;
    std::vector<uint8_t> Values;
};

using APinningRows = std::vector<RPinningRow>;

struct RSymbolCount
{
    std::string Name;
    int32_t Count = 0;
};

using TSymbolCountList = std::vector<RSymbolCount>;

struct RPinTypeCounts
{
    std::string Identifier;
    std::string Caption;
    TSymbolCountList Counts;
};

// Bill of materials of a job: key blanks, cylinders per hardware item, pins by kind and size.
class THardwareCounter
{
public:
    int32_t KeyBlanks = 0;
    int32_t Cylinders = 0;
    std::vector<int32_t> BottomPins, MasterPins, ControlPins, DriverPins, SnakePins, SidePins,
        TopPins;
    bool UseDefaultHardware = false;
    std::vector<int32_t> CylindersPerHardware; // by position in the project's hardware list
    int32_t CylindersWithoutHardware = 0;
    std::vector<RPinTypeCounts> ExtraPinTypes;

    // Zeroes the counts and empties the arrays; extra pin types keep identifier and caption.
    void Clear();
    void RegisterPinType(const std::string& id, const std::string& caption);
    void AddNamedCount(const std::string& id, const std::string& name, int32_t quantity);
    // Adds quantity at a size index, growing the array as needed; negative sizes are skipped.
    static void AddAt(std::vector<int32_t>& counts, int index, int32_t quantity);
};

// Money: a signed count of ten-thousandths (four decimals), so sums and products are exact.
using TCurrency = int64_t;
constexpr TCurrency kCurrencyScale = 10000;

// The state of a job, stored as its ordinal in jobs.job_status. Quantities change only while a
// job is at js_Quote or below. A file may hold an ordinal outside the list: it is kept as read.
enum class TJobStatus : int32_t
{
    js_Unknown = 0,
    js_Quote = 1,
    js_Production = 2,
    js_Delivery = 3,
    js_Done = 4,
};

// One entry of the project's job list (table "jobs").
struct RJob
{
    int64_t job_id = 0;
    TJobStatus job_status = TJobStatus::js_Quote;
    std::string title;
    std::string their_reference;
    std::string our_reference;
    TCurrency total_price = 0;
    int64_t total_minutes = 0;
};

// One key line of a job (table "job_keys"): a copy of the key as it was when the line was made,
// and the number of copies ordered.
struct RJobKey
{
    int64_t key_id = 0;
    std::string key_number;
    std::string key_description;
    std::string key_profile;
    std::string key_cuts;
    int64_t hardware_id = 0; // not used by key lines
    int32_t key_order = 0;
    int32_t quantity = 0;
};

// One lock line of a job (table "job_locks"); hardware 0 means none.
struct RJobLock
{
    int64_t lock_id = 0;
    std::string lock_number;
    std::string lock_description;
    std::string lock_profile;
    std::string lock_pinning;
    int64_t hardware_id = 0;
    int32_t lock_order = 0;
    int32_t quantity = 0;
};

using PJob = RJob*;
using PJobKey = RJobKey*;
using PJobLock = RJobLock*;

// An id with its caption; for the instances of a job line: the detail row id and the stamping.
struct RIDCaption
{
    int64_t id = 0;
    std::string caption;
};

using AIDCaptions = std::vector<RIDCaption>;

// What a job costs and takes. Counts and minutes are 64-bit: large orders never wrap.
struct RJobTotals
{
    int64_t key_count = 0;
    int64_t lock_count = 0;
    int64_t cut_minutes = 0;
    int64_t pin_minutes = 0;
    int64_t fit_minutes = 0;
    int64_t total_minutes = 0;
    TCurrency key_cost = 0;
    TCurrency lock_cost = 0;
    TCurrency labour_cost = 0;
    TCurrency total_price = 0;
};

// One stamped copy of a key or a lock in some job, with the job's entry of the project's job list
// as it was when the instance was read (job_known false: the job is not in the list).
struct RJobInstance
{
    int64_t detail_id = 0;
    int64_t job_id = 0;
    std::string stamping;
    bool job_known = false;
    TJobStatus job_status = TJobStatus::js_Unknown;
    std::string job_title;
};
