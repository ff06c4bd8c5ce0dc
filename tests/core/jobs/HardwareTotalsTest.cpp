// The hardware totals rows shared by the job window, the command line and the printed reports.
#include "core/engine/uSystemType_GenericInline.h"
#include "core/jobs/uHardwareTotals.h"
#include "core/jobs/uTumbralJob.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TRows = std::vector<std::vector<std::string>>;

// Flattens each row to its Count, Times and Caption cells, in that order, so whole tables compare
// with one EXPECT_EQ. No other field of a row takes part in the comparison.
TRows Cells(const AHardwareTotalsRows& rows)
{
    TRows out;
    for (const auto& r : rows)
        out.push_back({r.Count, r.Times, r.Caption});
    return out;
}

// Runs one SQL statement straight on the project's database and commits at once. This goes round
// the file's own methods, so a test that needs the in-memory data to see the change calls LoadData
// afterwards.
void DbExec(TTumbralFile& f, const std::string& sql)
{
    auto q = f.Database().CreateQuery();
    q->SetSQL(sql);
    q->Execute();
    q->Close();
    f.Database().Commit();
}

// The lock_order is the current lock count, so each new lock goes after the existing ones. A
// hardware id of 0 means the lock carries no hardware of its own.
PLock AddLock(TTumbralFile& f, const std::string& number, const std::string& pinning, int64_t hw)
{
    RLock l;
    l.lock_number = number;
    l.lock_pinning = pinning;
    l.hardware_id = hw;
    l.lock_order = f.LockCount();
    return f.InsertLock(l);
}

// Dereferences the pointer without a check, so it is only called on a file that has a system type.
TSystemType& Type(TTumbralFile& f)
{
    return *f.GetSystemType();
}

// A generic in-line project (cut symbols 0-9) with two hardware items, the second the default.
TTumbralFile& Project()
{
    // Reuses the one global project file. NewFile on the SQLite ":memory:" name starts each test
    // on an empty in-memory database, so tests do not see each other's keys, locks or jobs.
    TTumbralFile& f = Global().ProjectFile();
    f.NewFile(":memory:");
    f.AddHardware("P1", "Euro 30/30");
    PHardware def = f.AddHardware("P2", "Euro 35/35");
    // P2 becomes the default; P1 stays free for use as a lock's own hardware.
    f.SetDefaultHardwareId(def->hardware_id);
    return f;
}

// Pin rows add up each lock's pinning times its quantity. L1 "3/52/8" ×2 gives 2 each of pin 3,
// pin 5, pin 8 and master size 2. L2 "3/5/!" ×1 adds one pin 3 and one pin 5, and its "!" adds no
// row, so pin 3 = 3 and pin 5 = 3.
TEST(HardwareTotals, RowsOfKeysAndLocksWithAndWithoutDefaultHardware)
{
    TTumbralFile& f = Project();
    f.InsertKeys(-1, {"K1", "K2"});
    PLock plain = AddLock(f, "L1", "3/52/8", 0);
    PLock own = AddLock(f, "L2", "3/5/!", f.HardwareAt(0)->hardware_id);
    // K2 is ordered 0 times, so Key Blanks counts only K1's 2.
    const AKeyQuantities keys{{f.FindKeyByNumber("K1"), 2}, {f.FindKeyByNumber("K2"), 0}};
    // L1 has no hardware, so its 2 cylinders show as "Lock Cylinders" or move under the default,
    // depending on the flag. L2's 1 always counts under its own P1.
    const ALockQuantities locks{{plain, 2}, {own, 1}};

    // Without the default a lock without hardware is a plain "Lock Cylinders" line.
    EXPECT_EQ(Cells(HardwareTotals(Type(f), keys, locks, false, THardwareTotalsStyle::Window())),
              (TRows{{"2", "x", "Key Blanks"},
                     {"2", "x", "Lock Cylinders"},
                     {"1", "x", "P1 - Euro 30/30"},
                     {"", "", "Bottom Pins:"},
                     {"3", "x", "pin 3"},
                     {"3", "x", "pin 5"},
                     {"2", "x", "pin 8"},
                     {"", "", "Master Pins:"},
                     {"2", "x", "size 2"}}));
    // With it the same cylinders count under the default item; print style: " x ", no ":".
    EXPECT_EQ(Cells(HardwareTotals(Type(f), keys, locks, true, THardwareTotalsStyle::Print())),
              (TRows{{"2", " x ", "Key Blanks"},
                     {"1", " x ", "P1 - Euro 30/30"},
                     {"2", " x ", "P2 - Euro 35/35"},
                     {"", "", "Bottom Pins"},
                     {"3", " x ", "pin 3"},
                     {"3", " x ", "pin 5"},
                     {"2", " x ", "pin 8"},
                     {"", "", "Master Pins"},
                     {"2", " x ", "size 2"}}));
    // Nothing ordered: only the key blanks.
    EXPECT_EQ(Cells(HardwareTotals(Type(f), {}, {}, true, THardwareTotalsStyle::Window())),
              (TRows{{"0", "x", "Key Blanks"}}));
    f.Close();
}

// JobHardwareTotals goes by the hardware stored on each job line, not by the project default at
// the time of totalling.
TEST(HardwareTotals, JobLinesKeepTheirOwnHardware)
{
    TTumbralFile& f = Project();
    f.InsertKeys(-1, {"K1"});
    AddLock(f, "L1", "1/1", 0);
    // A release with version 1 on the keys and locks is what lets a job be created at all (see
    // CreateRuleAndDates).
    DbExec(f, "insert into releases(release_id, release_date) values(1, '2024-03-05 10:00:00')");
    DbExec(f, "update keys set key_version = 1");
    DbExec(f, "update locks set lock_version = 1");
    // Reloads after the direct SQL so the in-memory keys and locks carry the new versions.
    f.LoadData();
    TTumbralJob job(f);
    job.CreateNew("Job");
    f.SetLockQuantity(job.JobId, f.FindLockByNumber("L1")->lock_id, 2);
    f.SetKeyQuantity(job.JobId, f.FindKeyByNumber("K1")->key_id, 3);
    // Quantities were set through the file, so the job is reloaded to see them.
    job.Load(job.JobId);
    // The new line copied the default; cleared, its cylinders are "Lock Cylinders" although the
    // project still has a default.
    const TRows withDefault = Cells(JobHardwareTotals(job, THardwareTotalsStyle::Window()));
    ASSERT_GE(withDefault.size(), 2u);
    EXPECT_EQ(withDefault[0], (std::vector<std::string>{"3", "x", "Key Blanks"}));
    EXPECT_EQ(withDefault[1], (std::vector<std::string>{"2", "x", "P2 - Euro 35/35"}));
    // A hardware id of 0 clears the line's hardware; the default set in Project is not put back.
    f.SetLockHardware(job.JobId, f.FindLockByNumber("L1")->lock_id, 0);
    job.Load(job.JobId);
    const TRows without = Cells(JobHardwareTotals(job, THardwareTotalsStyle::Window()));
    ASSERT_GE(without.size(), 2u);
    EXPECT_EQ(without[1], (std::vector<std::string>{"2", "x", "Lock Cylinders"}));
    f.Close();
}

// The Corbin Russwin core, as far as the totals know it: its class name.
class TCorbinRusswinLike : public TSystemType_GenericInline
{
public:
    using TSystemType_GenericInline::TSystemType_GenericInline;

    // Only the class name differs from the generic in-line type, and that alone changes two
    // things. Control pin captions become signed offsets from index 6 ("pin -1", "pin 0", "pin +2"
    // for indices 5, 6, 8). The driver pin at index 3 reads "size 4" instead of "size 3".
    const TSystemTypeClass& Class() const override
    {
        static const TSystemTypeClass cls{
            "TSystemType_CorbinRusswinIC", "Inline_CorbinRusswinIC", {}, {}, {}};
        return cls;
    }
};

// Pin vectors are indexed by size: a nonzero count at index i gives one row, and rows with 0 are
// skipped.
TEST(HardwareTotals, PinKindCaptionsAndFurtherGroups)
{
    TTumbralFile& f = Project();
    THardwareCounter c;
    c.KeyBlanks = 1;
    // Counts at indices 5, 6 and 8 give the three control pin rows; the generic type captions them
    // "size 5", "size 6", "size 8".
    c.ControlPins = {0, 0, 0, 0, 0, 1, 1, 0, 1};
    c.DriverPins = {0, 0, 0, 1};
    c.SnakePins = {4};
    c.SidePins = {0, 2};
    c.TopPins = {1};
    // A registered pin type with no counts ("Empty") yields no header at all. A named type's
    // header is its own caption, without an added colon.
    c.RegisterPinType("A_Dimple", "[A] Pins");
    c.RegisterPinType("Empty", "Nothing counted");
    // Named counts print with " x " even in window style, sorted byte-wise, so "pin B" comes
    // before "pin a" and "pin b".
    c.AddNamedCount("A_Dimple", "pin b", 2);
    c.AddNamedCount("A_Dimple", "pin B", 1);
    c.AddNamedCount("A_Dimple", "pin a", 5);
    // Snake, side and top pins print the same for both system types: index 0 is "pin 1" and index
    // 1 is "pin 2".
    const TRows shared{{"", "", "Snake Pins:"},
                       {"4", "x", "pin 1"},
                       {"", "", "Side Pins:"},
                       {"2", "x", "pin 2"},
                       {"", "", "Top Pins:"},
                       {"1", "x", "pin 1"},
                       {"", "", "[A] Pins"},
                       {"1", " x ", "pin B"},
                       {"5", " x ", "pin a"},
                       {"2", " x ", "pin b"}};
    TRows plain{{"1", "x", "Key Blanks"},
                {"", "", "Control Pins:"},
                {"1", "x", "size 5"},
                {"1", "x", "size 6"},
                {"1", "x", "size 8"},
                {"", "", "Driver Pins:"},
                {"1", "x", "size 3"}};
    plain.insert(plain.end(), shared.begin(), shared.end());
    EXPECT_EQ(Cells(HardwareTotalsRows(Type(f), c, THardwareTotalsStyle::Window())), plain);

    TCorbinRusswinLike corbin(f);
    TRows cr{{"1", "x", "Key Blanks"},
             {"", "", "Control Pins:"},
             {"1", "x", "pin -1"},
             {"1", "x", "pin 0"},
             {"1", "x", "pin +2"},
             {"", "", "Driver Pins:"},
             {"1", "x", "size 4"}};
    cr.insert(cr.end(), shared.begin(), shared.end());
    EXPECT_EQ(Cells(HardwareTotalsRows(corbin, c, THardwareTotalsStyle::Window())), cr);
    f.Close();
}

} // namespace
