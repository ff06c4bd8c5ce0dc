// The job model: stamping of new instances, quantities, natural order, totals, settings and the
// life of a job, checked in memory and in the project's tables.
#include "TestSupport.h"
#include "core/common/uTumbralException.h"
#include "core/io/uDataReaderWriter.h"
#include "core/jobs/uJobExport.h"
#include "core/jobs/uJobFormat.h"
#include "core/jobs/uStamping.h"
#include "core/jobs/uTumbralJob.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

void DbExec(TTumbralFile& f, const std::string& sql)
{
    auto q = f.Database().CreateQuery();
    q->SetSQL(sql);
    q->Execute();
    q->Close();
    f.Database().Commit();
}

// Reads the first column of the first row, or -1 when the query returns no row.
int64_t DbInt(TTumbralFile& f, const std::string& sql)
{
    auto q = f.Database().CreateQuery();
    q->SetSQL(sql);
    q->Open();
    int64_t v = q->Next() ? q->GetField(0).AsInteger() : -1;
    q->Close();
    return v;
}

// Returns the code of a TTumbralException thrown by the action, or "(none)" when nothing is
// thrown. Any other exception passes through to the test.
std::string ErrorCode(const std::function<void()>& action)
{
    try {
        action();
    } catch (const TTumbralException& e) {
        return e.Code();
    }
    return "(none)";
}

// A project with the keys and locks given, all frozen in release 1 (written directly, as a
// release would leave them).
TTumbralFile& ReleasedProject(const std::vector<std::string>& keys,
                              const std::vector<std::string>& locks,
                              const std::string& systemNumber = "S12")
{
    // Versions are set to 1 directly and no rel_keys or rel_locks rows are written. Empty lists
    // skip the insert calls.
    TTumbralFile& f = Global().ProjectFile();
    f.NewFile(":memory:");
    if (!keys.empty())
        f.InsertKeys(-1, keys);
    if (!locks.empty())
        f.InsertLocks(-1, locks);
    f.SetInfo("SystemNumber", systemNumber);
    DbExec(f, "insert into releases(release_id, release_date) values(1, '2024-03-05 10:00:00')");
    DbExec(f, "update keys set key_version = 1");
    DbExec(f, "update locks set lock_version = 1");
    f.LoadData();
    return f;
}

int64_t KeyId(TTumbralFile& f, const std::string& number)
{
    return f.FindKeyByNumber(number)->key_id;
}

int64_t LockId(TTumbralFile& f, const std::string& number)
{
    return f.FindLockByNumber(number)->lock_id;
}

// The job object is dropped on return, so only the id is kept. Tests reach the job through the
// file's methods by that id.
int64_t NewJob(TTumbralFile& f, const std::string& title = "Job")
{
    TTumbralJob job(f);
    job.CreateNew(title);
    return job.JobId;
}

std::vector<std::string> Captions(const AIDCaptions& list)
{
    std::vector<std::string> out;
    for (const auto& i : list)
        out.push_back(i.caption);
    return out;
}

// Mode "0" gives system-key-counter, "1" gives system-counter and "2" gives key-counter. An
// unknown mode ("7") stamps like "0". Without a system number, that part and its dash drop out, so
// mode "1" leaves the bare counter.
TEST(JobModel, StampingModesWithAndWithoutSystemNumber)
{
    struct TCase
    {
        std::string system;
        std::string mode;
        bool locks;
        std::vector<std::string> expected;
    };

    const std::vector<TCase> cases{
        {"S12", "0", false, {"S12-AA-1", "S12-AA-2", "S12-AA-3"}},
        {"S12", "1", false, {"S12-1", "S12-2", "S12-3"}},
        {"S12", "2", false, {"AA-1", "AA-2", "AA-3"}},
        {"S12", "7", false, {"S12-AA-1", "S12-AA-2", "S12-AA-3"}},
        {"", "0", false, {"AA-1", "AA-2", "AA-3"}},
        {"", "1", false, {"1", "2", "3"}},
        {"S12", "0", true, {"S12-L1-1", "S12-L1-2", "S12-L1-3"}},
        {"", "2", true, {"L1-1", "L1-2", "L1-3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system + " mode " + c.mode + (c.locks ? " locks" : " keys"));
        TTumbralFile& f = ReleasedProject({"AA"}, {"L1"}, c.system);
        f.SetInfo(c.locks ? "LockStamping" : "KeyStamping", c.mode);
        const int64_t job = NewJob(f);
        if (c.locks) {
            f.SetLockQuantity(job, LockId(f, "L1"), 3);
            EXPECT_EQ(Captions(f.GetLockStampings(job, LockId(f, "L1"))), c.expected);
            // Lowering the quantity from 3 to 1 keeps the first stamping and drops the later ones.
            f.SetLockQuantity(job, LockId(f, "L1"), 1);
            EXPECT_EQ(Captions(f.GetLockStampings(job, LockId(f, "L1"))),
                      std::vector<std::string>{c.expected[0]});
            EXPECT_EQ(f.GetLockQuantity(job, LockId(f, "L1")), 1);
        } else {
            f.SetKeyQuantity(job, KeyId(f, "AA"), 3);
            EXPECT_EQ(Captions(f.GetKeyStampings(job, KeyId(f, "AA"))), c.expected);
            f.SetKeyQuantity(job, KeyId(f, "AA"), 1);
            EXPECT_EQ(Captions(f.GetKeyStampings(job, KeyId(f, "AA"))),
                      std::vector<std::string>{c.expected[0]});
            EXPECT_EQ(f.GetKeyQuantity(job, KeyId(f, "AA")), 1);
        }
        EXPECT_TRUE(f.Modified());
    }
}

// A new instance takes the lowest counter not in use by any stamping of the key in any job. Lock
// stampings are numbered apart from key stampings.
TEST(JobModel, LowestFreeCounterFirstAndNoStampingSharedBetweenJobs)
{
    TTumbralFile& f = ReleasedProject({"AA"}, {"AA"});
    const int64_t aa = KeyId(f, "AA");
    const int64_t job1 = NewJob(f, "One");
    f.SetKeyQuantity(job1, aa, 2);
    const AIDCaptions two = f.GetKeyStampings(job1, aa);
    // Renaming the second instance to "X" frees counter 2.
    f.SetKeyStamping(two[1].id, "X");
    // Going up to 4 adds counters 2 and 3 again, the lowest free ones.
    f.SetKeyQuantity(job1, aa, 4);
    EXPECT_EQ(Captions(f.GetKeyStampings(job1, aa)),
              (std::vector<std::string>{"S12-AA-1", "S12-AA-2", "S12-AA-3", "X"}));

    // Another job continues after the first one's numbers; the project's key stampings stay
    // unique, and a cylinder may carry a key's stamping.
    const int64_t job2 = NewJob(f, "Two");
    // Counters 1 to 3 are taken by job 1, so job 2 starts at 4.
    f.SetKeyQuantity(job2, aa, 2);
    EXPECT_EQ(Captions(f.GetKeyStampings(job2, aa)),
              (std::vector<std::string>{"S12-AA-4", "S12-AA-5"}));
    f.SetLockQuantity(job2, LockId(f, "AA"), 1);
    EXPECT_EQ(Captions(f.GetLockStampings(job2, LockId(f, "AA"))),
              std::vector<std::string>{"S12-AA-1"});

    // A number freed in the first job is taken again by the second.
    f.SetKeyQuantity(job1, aa, 1);
    f.SetKeyQuantity(job2, aa, 3);
    EXPECT_EQ(Captions(f.GetKeyStampings(job2, aa)),
              (std::vector<std::string>{"S12-AA-2", "S12-AA-4", "S12-AA-5"}));
    // The count of rows equals the count of distinct stampings, so no stamping repeats across
    // jobs.
    EXPECT_EQ(DbInt(f, "select count(*) from job_key_detail"),
              DbInt(f, "select count(distinct stamping) from job_key_detail"));

    // Every instance of the key, in any job, in natural order with its job.
    std::vector<std::string> all;
    for (const auto& i : f.GetKeyInstances(aa))
        all.push_back(i.stamping + "@" + i.job_title);
    EXPECT_EQ(
        all,
        (std::vector<std::string>{"S12-AA-1@One", "S12-AA-2@Two", "S12-AA-4@Two", "S12-AA-5@Two"}));
}

TEST(JobModel, NaturalStampingOrder)
{
    struct TCase
    {
        const char* a;
        const char* b;
        bool less;
    };

    // Digit runs compare by value, even past 64 bits, and the text before them compares byte by
    // byte and case-sensitively. When the numbers are equal, the whole texts decide, so "K-007"
    // comes before "K-7".
    const std::vector<TCase> cases{
        {"A-2", "A-10", true},
        {"A-10", "B-1", true},
        {"A", "A-1", true},      // no digits: prefix "A" before "A-"
        {"A-", "A-0", true},     // equal numbers (0): the texts decide
        {"S12-1", "S9-1", true}, // the prefix is compared byte by byte
        {"K-99999999999999999999999", "K-100000000000000000000000", true},
        {"K-007", "K-7", true}, // equal numbers: the texts decide
        {"K-7", "K-007", false},
        {"a-1", "B-1", false}, // case-sensitive
        {"X-5", "X-5", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NaturalStampingLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST(JobModel, Totals)
{
    struct TCase
    {
        const char* name;
        int keys, locks;
        const char *keyPrice, *lockPrice, *labourPrice;
        int cut, pin, fit;
        bool labour, fitting;
        int64_t minutes;
        const char* labourCost;
        const char* total;
    };

    // Prices are per item and labour is per hour. "3 keys": 3 × 12.50 = 37.50, plus 3 × 30 = 90
    // minutes at 60.00/h = 90.00, total 127.50. "fitting excluded": 2 locks × 10 pin minutes = 20
    // minutes (fit minutes left out), so labour is 20.00 and the total 80 + 20 = 100.00. "7
    // minutes": 7/60 × 10.00 = 1.16666…, which rounds to 1.1667.
    const std::vector<TCase> cases{
        {"3 keys", 3, 0, "12.50", "0", "60.00", 30, 0, 0, true, true, 90, "90.0000", "127.5000"},
        {"labour excluded",
         3,
         2,
         "12.50",
         "40",
         "60",
         30,
         10,
         5,
         false,
         true,
         0,
         "0.0000",
         "117.5000"},
        {"fitting excluded",
         0,
         2,
         "0",
         "40",
         "60",
         0,
         10,
         5,
         true,
         false,
         20,
         "20.0000",
         "100.0000"},
        {"7 minutes", 0, 1, "0", "0", "10.00", 0, 7, 0, true, true, 7, "1.1667", "1.1667"},
        {"half to even", 0, 1, "0", "0", "0.0030", 0, 1, 0, true, true, 1, "0.0000", "0.0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTumbralFile& f = ReleasedProject({"K1"}, {"L1"});
        TTumbralJob job(f);
        job.CreateNew("Totals");
        ASSERT_TRUE(TryReadCurrency(c.keyPrice, job.KeyPrice));
        ASSERT_TRUE(TryReadCurrency(c.lockPrice, job.LockPrice));
        ASSERT_TRUE(TryReadCurrency(c.labourPrice, job.LabourPrice));
        job.CutMinutes = c.cut;
        job.PinMinutes = c.pin;
        job.FitMinutes = c.fit;
        job.IncludeLabour = c.labour;
        job.IncludeFitting = c.fitting;
        job.Save();
        if (c.keys)
            f.SetKeyQuantity(job.JobId, KeyId(f, "K1"), c.keys);
        if (c.locks)
            f.SetLockQuantity(job.JobId, LockId(f, "L1"), c.locks);
        // Quantities were set through the file, so the job is reloaded to recompute Totals.
        job.Load(job.JobId);
        EXPECT_EQ(job.Totals.key_count, c.keys);
        EXPECT_EQ(job.Totals.lock_count, c.locks);
        EXPECT_EQ(job.Totals.total_minutes, c.minutes);
        EXPECT_EQ(CurrencyToText(job.Totals.labour_cost, 4), c.labourCost);
        EXPECT_EQ(CurrencyToText(job.Totals.total_price, 4), c.total);
        // Save stores the totals in the job row.
        job.Save();
        EXPECT_EQ(DbInt(f, "select total_minutes from jobs"), c.minutes);
        EXPECT_EQ(CurrencyToText(f.Jobs().at(0).total_price, 4), c.total);
    }
}

// In production, delivery or done, neither the file's quantity setter nor the job's AddKey changes
// the line, so both the table and memory keep 2.
TEST(JobModel, ClosedUnknownOrEmptyTargetsChangeNothing)
{
    TTumbralFile& f = ReleasedProject({"K1"}, {"L1"});
    const int64_t k1 = KeyId(f, "K1");
    TTumbralJob job(f);
    job.CreateNew("Closed");
    f.SetKeyQuantity(job.JobId, k1, 2);
    for (auto status : {TJobStatus::js_Production, TJobStatus::js_Delivery, TJobStatus::js_Done}) {
        job.Status = status;
        job.Save();
        f.SetKeyQuantity(job.JobId, k1, 5);
        f.SetKeyQuantity(job.JobId, k1, 0);
        job.Load(job.JobId);
        job.AddKey(*f.FindKey(k1));
        EXPECT_EQ(f.GetKeyQuantity(job.JobId, k1), 2);
        EXPECT_EQ(job.FindKey(k1)->quantity, 2);
    }
    // Job id 0, a job id with no row, and a key id with no row: each call leaves the tables as
    // they were.
    f.SetKeyQuantity(0, k1, 3);
    f.SetKeyQuantity(job.JobId + 1, k1, 3);
    f.SetKeyQuantity(job.JobId, k1 + 1000, 3);
    EXPECT_EQ(DbInt(f, "select count(*) from job_key_detail"), 2);
    EXPECT_EQ(DbInt(f, "select count(*) from job_keys"), 1);
}

TEST(JobModel, QuantityLimitsAndNegativeQuantities)
{
    TTumbralFile& f = ReleasedProject({"K1"}, {});
    const int64_t k1 = KeyId(f, "K1");
    const int64_t job = NewJob(f);
    f.SetKeyQuantity(job, k1, 2);
    // A quantity above kMaxJobQuantity throws and leaves the stored quantity untouched.
    EXPECT_EQ(ErrorCode([&] { f.SetKeyQuantity(job, k1, kMaxJobQuantity + 1); }),
              "Error_QuantityTooLarge");
    EXPECT_EQ(f.GetKeyQuantity(job, k1), 2);
    // A negative quantity counts as 0: the line goes with its instances.
    f.SetKeyQuantity(job, k1, -4);
    EXPECT_EQ(DbInt(f, "select count(*) from job_keys"), 0);
    EXPECT_EQ(DbInt(f, "select count(*) from job_key_detail"), 0);
}

// A stamping may not be empty and may not equal another instance's stamping. Setting an instance
// to its own current stamping passes.
TEST(JobModel, StampingEditsAndDeletes)
{
    TTumbralFile& f = ReleasedProject({"AA"}, {});
    const int64_t aa = KeyId(f, "AA");
    const int64_t job = NewJob(f);
    f.SetKeyQuantity(job, aa, 3);
    AIDCaptions list = f.GetKeyStampings(job, aa);
    EXPECT_EQ(ErrorCode([&] { f.SetKeyStamping(list[0].id, ""); }), "Error_InvalidStamping");
    EXPECT_EQ(ErrorCode([&] { f.SetKeyStamping(list[0].id, "S12-AA-2"); }), "Error_StampingInUse");
    // Its own stamping is no clash.
    EXPECT_EQ(ErrorCode([&] { f.SetKeyStamping(list[0].id, "S12-AA-1"); }), "(none)");

    // Deleting an instance lowers the line's quantity by one.
    f.DeleteKeyStamping(list[1].id);
    EXPECT_EQ(f.GetKeyQuantity(job, aa), 2);
    EXPECT_EQ(Captions(f.GetKeyStampings(job, aa)),
              (std::vector<std::string>{"S12-AA-1", "S12-AA-3"}));
    f.DeleteKeyStamping(list[1].id); // already gone: nothing happens
    EXPECT_EQ(f.GetKeyQuantity(job, aa), 2);
    // The freed number is found again (the cache was dropped with the delete).
    f.SetKeyQuantity(job, aa, 3);
    EXPECT_EQ(Captions(f.GetKeyStampings(job, aa)),
              (std::vector<std::string>{"S12-AA-1", "S12-AA-2", "S12-AA-3"}));
}

TEST(JobModel, CachesFollowRollBackAndClose)
{
    TTumbralFile& f = ReleasedProject({"AA"}, {});
    const int64_t aa = KeyId(f, "AA");
    const int64_t job = NewJob(f);
    // EndBulk(false) rolls back the three instances.
    f.BeginBulk();
    f.SetKeyQuantity(job, aa, 3, false);
    f.EndBulk(false);
    EXPECT_EQ(DbInt(f, "select count(*) from job_key_detail"), 0);
    // Quantity 1 yields counter 1 again, so no number from the rolled-back work is still held as
    // used.
    f.SetKeyQuantity(job, aa, 1);
    EXPECT_EQ(Captions(f.GetKeyStampings(job, aa)), std::vector<std::string>{"S12-AA-1"});

    // A file changed behind the cache: closing and opening reads it afresh.
    const std::string file = FreshDir("job-cache") + "/p.tmb";
    f.SaveAS(file);
    f.OpenFile(file);
    // The instance rows are deleted with plain SQL. Saving and reopening the file leaves nothing
    // cached from before.
    DbExec(f, "delete from job_key_detail");
    f.Save();
    f.OpenFile(file);
    f.SetKeyQuantity(job, aa, 2);
    EXPECT_EQ(Captions(f.GetKeyStampings(job, aa)),
              (std::vector<std::string>{"S12-AA-1", "S12-AA-2"}));
    f.Close();
}

TEST(JobModel, SettingsDefaultsSaveAndLoad)
{
    // Global settings are read when a job is created. "2,5" reads as 2.5 (25000 in four-decimal
    // units), and "junk" reads as 0. They are cleared at the end because the settings outlive the
    // test.
    Global().SetSetting("KeyPrice", "2,5");
    Global().SetSetting("LabourPrice", "junk");
    Global().SetSetting("CutMinutes", "4");
    TTumbralFile& f = ReleasedProject({"K1"}, {});
    f.SetInfo("ContactPerson", "Ann");
    f.SetInfo("PhoneNumber", "555");

    TTumbralJob job(f);
    job.CreateNew("05 Mar 2024");
    EXPECT_EQ(job.KeyPrice, 25000);
    EXPECT_EQ(job.LabourPrice, 0);
    EXPECT_EQ(job.CutMinutes, 4);
    // The contact fields come from the project's ContactPerson and PhoneNumber info.
    EXPECT_EQ(job.ContactName, "Ann");
    EXPECT_EQ(job.ContactNumber, "555");
    EXPECT_EQ(f.GetInfo("LastJobId"), std::to_string(job.JobId));
    // Prices are stored with "." and two decimals.
    TTumbralJob stored(f);
    stored.Load(job.JobId);
    // The price is stored as the text "2.50", with "." and two decimals, whatever the setting's
    // form was.
    EXPECT_EQ(stored.GetInfo("KeyPrice"), "2.50");

    job.Notes = "Deliver Monday";
    job.IncludeFitting = false;
    job.Save();
    // An empty value is not stored, and a row that exists is removed.
    job.Notes.clear();
    job.SetInfo("Unknown", "");
    job.Save();
    EXPECT_EQ(DbInt(f, "select count(*) from job_info where info_name = 'Notes'"), 0);
    EXPECT_EQ(DbInt(f, "select count(*) from job_info where info_name = 'Unknown'"), 0);

    // Values written by hand: "," prices, any non-empty exclusion flag, unreadable minutes.
    DbExec(f, "update job_info set info_value = '7,25' where info_name = 'LockPrice'");
    DbExec(f, "update job_info set info_value = 'no' where info_name = 'ExcludeFitting'");
    DbExec(f, "update job_info set info_value = 'x' where info_name = 'PinMinutes'");
    DbExec(f,
           "insert into job_info values(" + std::to_string(job.JobId) + ", 'ExcludeLabour', '0')");
    stored.Load(job.JobId);
    EXPECT_EQ(stored.LockPrice, 72500);
    EXPECT_FALSE(stored.IncludeFitting);
    EXPECT_FALSE(stored.IncludeLabour);
    EXPECT_EQ(stored.PinMinutes, 0);
    EXPECT_EQ(stored.Title, "05 Mar 2024");

    // Loading an unknown job throws and leaves JobId at 0.
    EXPECT_EQ(ErrorCode([&] { stored.Load(job.JobId + 7); }), "Error_JobNotFound");
    EXPECT_EQ(stored.JobId, 0);
    Global().SetSetting("KeyPrice", "");
    Global().SetSetting("LabourPrice", "");
    Global().SetSetting("CutMinutes", "");
}

TEST(JobModel, AddKeysAndLocksAllOrNothing)
{
    TTumbralFile& f = ReleasedProject({"K1", "K2"}, {"L1"});
    const std::string part = "CYL-30";
    f.AddHardware(part, "Cylinder");
    f.SetDefaultHardwareId(f.FindHardwareByPartNumber(part)->hardware_id);
    PKey k1 = f.FindKeyByNumber("K1");
    PKey k2 = f.FindKeyByNumber("K2");
    TTumbralJob job(f);
    job.CreateNew("Order");
    // A key listed twice adds 2 to one line rather than making two lines.
    job.AddKeys({k1, k2, k1});
    job.AddLock(*f.FindLockByNumber("L1"));
    EXPECT_EQ(job.FindKey(k1->key_id)->quantity, 2);
    EXPECT_EQ(f.GetKeyQuantity(job.JobId, k1->key_id), 2);
    EXPECT_EQ(job.KeysByOrder().size(), 2u);
    // A new lock line takes the default hardware when the lock has none.
    EXPECT_EQ(job.FindLock(f.FindLockByNumber("L1")->lock_id)->hardware_id, f.DefaultHardwareId());
    EXPECT_EQ(DbInt(f, "select hardware_id from job_locks"), f.DefaultHardwareId());

    // A failing record undoes the whole list, in the file and in memory.
    f.SetKeyQuantity(job.JobId, k1->key_id, kMaxJobQuantity);
    job.Load(job.JobId);
    // The failure also undoes K2's addition, both in the file and in the job: K2 stays at 1. The
    // detail count is kMaxJobQuantity for K1 plus 1 for K2.
    EXPECT_EQ(ErrorCode([&] { job.AddKeys({k2, k1}); }), "Error_QuantityTooLarge");
    EXPECT_EQ(job.FindKey(k2->key_id)->quantity, 1);
    EXPECT_EQ(f.GetKeyQuantity(job.JobId, k2->key_id), 1);
    EXPECT_EQ(DbInt(f, "select count(*) from job_key_detail"), kMaxJobQuantity + 1);

    // Deleting the job removes its rows from all six job tables and from the file's job list.
    f.DeleteJob(job.JobId);
    for (const char* table :
         {"jobs", "job_info", "job_keys", "job_locks", "job_key_detail", "job_lock_detail"})
        EXPECT_EQ(DbInt(f, std::string("select count(*) from ") + table), 0) << table;
    EXPECT_TRUE(f.Jobs().empty());
}

TEST(JobModel, CreateRuleAndDates)
{
    TTumbralFile& f = Global().ProjectFile();
    f.NewFile(":memory:");
    f.InsertKeys(-1, {"K1"});
    // With no release, the error is Error_CreateJobNoRelease. When a release exists but the keys
    // still have version 0, it is Error_CreateReleaseFirst.
    EXPECT_EQ(ErrorCode([&] { TTumbralJob::CheckCanCreateJob(f); }), "Error_CreateJobNoRelease");
    DbExec(f, "insert into releases(release_id, release_date) values(1, '2024-03-05')");
    f.LoadData();
    EXPECT_EQ(ErrorCode([&] { TTumbralJob::CheckCanCreateJob(f); }), "Error_CreateReleaseFirst");
    DbExec(f, "update keys set key_version = 1");
    EXPECT_EQ(ErrorCode([&] { TTumbralJob::CheckCanCreateJob(f); }), "(none)");

    EXPECT_EQ(DayMonthYearText(EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)), "05 Mar 2024");
    EXPECT_EQ(DayMonthYearText(EncodeDateTime(1999, 12, 31, 0, 0, 0, 0)), "31 Dec 1999");
}

TEST(JobModel, CurrencyTexts)
{
    struct TCase
    {
        const char* text;
        bool ok;
        TCurrency value;
    };

    // Values are fixed-point with four decimals (12.50 is 125000). Rounding is half to even:
    // 1.00005 becomes 1.0000 and 1.00015 becomes 1.0002. Thousands separators, exponents, a lone
    // sign and values too large are refused.
    const std::vector<TCase> cases{
        {"12.50", true, 125000},
        {"12,5", true, 125000},
        {" -3 ", true, -30000},
        {".5", true, 5000},
        {"1.00005", true, 10000},
        {"1.00015", true, 10002},
        {"1,234.5", false, 0},
        {"1e3", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"99999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        TCurrency v = 0;
        EXPECT_EQ(TryReadCurrency(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(CurrencyToText(125000, 2), "12.50");
    // -0.0051 rounds to -0.01. -0.0049 rounds to zero and prints without a minus sign.
    EXPECT_EQ(CurrencyToText(-51, 2), "-0.01");
    EXPECT_EQ(CurrencyToText(-49, 2), "0.00");
    EXPECT_EQ(CurrencyToText(11667, 4), "1.1667");
}

TEST(JobModel, CsvTablesOfKeysAndLocks)
{
    // K2 is inserted first, so its lines come before K1's. Stamping mode 2 with no system number
    // gives stampings like "K1-1".
    TTumbralFile& f = ReleasedProject({"K2", "K1"}, {"L1", "L2"}, "");
    f.SetInfo("KeyStamping", "2");
    f.SetInfo("LockStamping", "2");
    PKey k1 = f.FindKeyByNumber("K1");
    k1->key_description = "Door \"A\", east";
    k1->key_cuts = "123";
    f.UpdateKey(*k1);
    const std::string part = "CYL-30";
    f.AddHardware(part, "Cylinder 30/30");
    f.SetDefaultHardwareId(f.FindHardwareByPartNumber(part)->hardware_id);
    TTumbralJob job(f);
    job.CreateNew("Export");
    f.SetKeyQuantity(job.JobId, k1->key_id, 11);
    f.SetKeyQuantity(job.JobId, KeyId(f, "K2"), 1);
    f.SetLockQuantity(job.JobId, LockId(f, "L1"), 1);
    f.SetLockQuantity(job.JobId, LockId(f, "L2"), 1);
    // "No hardware" chosen for a line: its part columns stay empty.
    f.SetLockHardware(job.JobId, LockId(f, "L2"), 0);
    job.Load(job.JobId);

    // Every field is quoted, inner quotes are doubled, and rows end in CRLF.
    auto table = [&](bool locks, TJobCsvLayout layout) {
        TDRW_Text out;
        WriteJobCsv(job, locks, layout, out);
        return out.Contents();
    };
    std::string keys = "\"Key\",\"Description\",\"Cuts\",\"Stamping\"\r\n"
                       "\"K2\",\"\",\"\",\"K2-1\"\r\n";
    for (int i = 1; i <= 11; ++i)
        keys += "\"K1\",\"Door \"\"A\"\", east\",\"123\",\"K1-" + std::to_string(i) + "\"\r\n";
    // The Instances layout writes one row per stamped instance.
    EXPECT_EQ(table(false, TJobCsvLayout::Instances), keys);
    EXPECT_EQ(table(false, TJobCsvLayout::Lines),
              "\"Key\",\"Description\",\"Cuts\",\"Stamping\",\"Quantity\"\r\n"
              "\"K2\",\"\",\"\",\"K2\",\"1\"\r\n"
              "\"K1\",\"Door \"\"A\"\", east\",\"123\",\"K1\",\"11\"\r\n");
    EXPECT_EQ(table(true, TJobCsvLayout::Instances),
              "\"Cylinder\",\"Description\",\"Stamping\",\"Part number\",\"Pinning\","
              "\"Part description\"\r\n"
              "\"L1\",\"\",\"L1-1\",\"CYL-30\",\"\",\"Cylinder 30/30\"\r\n"
              "\"L2\",\"\",\"L2-1\",\"\",\"\",\"\"\r\n");
    f.SetInfo("SystemNumber", "S7");
    // The Lines layout writes one row per line with a Quantity column. Its Stamping column is the
    // stamping without the counter, and it reflects the system number set just before.
    EXPECT_EQ(table(true, TJobCsvLayout::Lines),
              "\"Cylinder\",\"Description\",\"Stamping\",\"Part number\",\"Quantity\","
              "\"Pinning\",\"Part description\"\r\n"
              "\"L1\",\"\",\"S7-L1\",\"CYL-30\",\"1\",\"\",\"Cylinder 30/30\"\r\n"
              "\"L2\",\"\",\"S7-L2\",\"\",\"1\",\"\",\"\"\r\n");

    // A job without lines still gets its header, once.
    TTumbralJob empty(f);
    empty.CreateNew("Empty");
    TDRW_Text out;
    WriteJobCsv(empty, false, TJobCsvLayout::Lines, out);
    EXPECT_EQ(out.Contents(), "\"Key\",\"Description\",\"Cuts\",\"Stamping\",\"Quantity\"\r\n");
}

} // namespace
