// Releases: what a release freezes and records, rolling back, a cylinder's released state, the
// create counts, the differences between states, and the frozen rule of released records.
#include "TestSupport.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/jobs/uTumbralJob.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uFrozen.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"
#include "core/workspace/uKeyMatrixModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Returns the first column of the first row as an integer, or -1 when the query yields no row.
// That way a missing row can be told apart from a count of 0.
int64_t DbInt(TTumbralFile& f, const std::string& sql)
{
    auto q = f.Database().CreateQuery();
    q->SetSQL(sql);
    q->Open();
    int64_t v = q->Next() ? q->GetField(0).AsInteger() : -1;
    q->Close();
    return v;
}

// Executes and commits at once, so raw edits reach the database before the test reloads or
// releases. These edits bypass the in-memory records; only LoadData brings them into memory.
void DbExec(TTumbralFile& f, const std::string& sql)
{
    auto q = f.Database().CreateQuery();
    q->SetSQL(sql);
    q->Execute();
    q->Close();
    f.Database().Commit();
}

// Rows of a query as "a|b|c" lines.
std::vector<std::string> DbRows(TTumbralFile& f, const std::string& sql)
{
    // A NULL field prints as "null", so a cleared column differs from an empty string. A row
    // holding 1 and NULL prints as "1|null".
    auto q = f.Database().CreateQuery();
    q->SetSQL(sql);
    q->Open();
    std::vector<std::string> rows;
    while (q->Next()) {
        std::string row;
        for (int i = 0; i < q->FieldCount(); ++i)
            row +=
                (i ? "|" : "") + (q->GetField(i).IsNull() ? "null" : q->GetField(i).AsUTF8String());
        rows.push_back(row);
    }
    q->Close();
    return rows;
}

// Returns the Code() of a TTumbralException thrown by action, or "(none)" when action returns
// normally. Any other exception type propagates and fails the test.
std::string ErrorCode(const std::function<void()>& action)
{
    try {
        action();
    } catch (const TTumbralException& e) {
        return e.Code();
    }
    return "(none)";
}

// Each test starts from a fresh in-memory project in the global project file and closes it
// afterwards. Observers and the free functions used below see the same file as f.
class ReleasesTest : public ::testing::Test
{
protected:
    void SetUp() override { f.NewFile(":memory:"); }

    void TearDown() override { f.Close(); }

    // key_order is set to the current KeyCount, so keys added one after another get orders 0, 1, 2
    // and so on. Cuts default to six digits, and an empty cuts string gives a key without cuts.
    PKey Key(const std::string& number, const std::string& cuts = "123456")
    {
        RKey k;
        k.key_number = number;
        k.key_cuts = cuts;
        k.key_order = f.KeyCount();
        return f.InsertKey(k);
    }

    PLock Lock(const std::string& number, const std::string& pinning = "p")
    {
        RLock l;
        l.lock_number = number;
        l.lock_pinning = pinning;
        l.lock_order = f.LockCount();
        return f.InsertLock(l);
    }

    // Both numbers must already exist. FindKeyByNumber and FindLockByNumber return nullptr for an
    // unknown number, and the result is used here without a check.
    void Link(const std::string& key, const std::string& lock, bool on = true)
    {
        f.SetKeyLock(f.FindKeyByNumber(key)->key_id, f.FindLockByNumber(lock)->lock_id, on);
    }

    // K1, K2 with L1, L2; K1 opens both, K2 opens L2.
    void SmallSystem()
    {
        Key("K1");
        Key("K2");
        Lock("L1");
        Lock("L2");
        Link("K1", "L1");
        Link("K1", "L2");
        Link("K2", "L2");
    }

    // Formats each change as "kind change number" and adds the lock number for a link. A removed
    // K1-L1 link prints as "link removed K1 L1". kKinds and kChanges are indexed by the Kind and
    // Change values, so their order must follow those enumerations. A to of 0 compares with the
    // project as it is now.
    std::vector<std::string> Diff(int32_t from, int32_t to)
    {
        static const char* const kKinds[] = {"key", "lock", "link"};
        static const char* const kChanges[] = {"added", "removed", "changed"};
        std::vector<std::string> out;
        for (const auto& c : f.ReleaseDiff(from, to))
            out.push_back(std::string(kKinds[c.Kind]) + " " + kChanges[c.Change] + " " + c.Number
                          + (c.Kind == RReleaseChange::rcLink ? " " + c.LockNumber : ""));
        return out;
    }

    // A reference to the global project file, so NewFile in SetUp replaces its contents for every
    // test.
    TTumbralFile& f = Global().ProjectFile();
};

// The first release has nothing to compare with, so every record is new and no deletion markers
// are written.
TEST_F(ReleasesTest, FirstReleaseTakesEverythingWithoutMarkersAndStampsTheRecords)
{
    SmallSystem();
    std::vector<std::string> events;
    // The observer is registered with this as its owner and removed right after the release. The
    // lambda captures events by reference, so it must not fire once the test returns.
    Global().AddObserver(this, [&](TTumbralFile*, const std::string& e) { events.push_back(e); });
    EXPECT_TRUE(f.CreateRelease("first"));
    Global().RemoveObserver(this);
    EXPECT_EQ(events, std::vector<std::string>{"Release"});
    EXPECT_EQ(f.CurrentRelease(), 1);
    EXPECT_TRUE(f.GetSystemType()->SettingsFrozen());
    EXPECT_EQ(DbRows(f, "select release_id, release_notes from releases"),
              std::vector<std::string>{"1|first"});
    EXPECT_EQ(DbInt(f, "select count(*) from rel_keys where key_version = 1 and was_deleted = 0"),
              2);
    EXPECT_EQ(DbInt(f, "select count(*) from rel_locks where lock_version = 1 and was_deleted = 0"),
              2);
    // Three rows, one for each link that SmallSystem creates.
    EXPECT_EQ(DbInt(f, "select count(*) from rel_key_lock where key_lock_version = 1"), 3);
    EXPECT_EQ(DbInt(f, "select count(*) from rel_keys where was_deleted = 1")
                  + DbInt(f, "select count(*) from rel_locks where was_deleted = 1")
                  + DbInt(f, "select count(*) from rel_key_lock where was_deleted = 1"),
              0);
    // Stamped in the file and in memory alike.
    EXPECT_EQ(DbInt(f, "select count(*) from keys where key_version = 1"), 2);
    EXPECT_EQ(DbInt(f, "select count(*) from locks where lock_version = 1"), 2);
    EXPECT_EQ(DbInt(f, "select count(*) from key_lock where key_lock_version = 1"), 3);
    // The version stamp must also reach the loaded records, not only the tables, so the in-memory
    // record lists are checked as well.
    for (PKey k : f.KeysByOrder())
        EXPECT_EQ(k->key_version, 1);
    for (PLock l : f.LocksByOrder())
        EXPECT_EQ(l->lock_version, 1);
    for (PKeyLock kl : f.KeyLocksByKey())
        EXPECT_EQ(kl->key_lock_version, 1);
    const auto list = f.ReadReleases();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].key_count, 2);
    EXPECT_EQ(list[0].lock_count, 2);
    EXPECT_NE(list[0].date, 0);
    // A 19-character text matches the "YYYY-MM-DD HH:MM:SS" form.
    EXPECT_EQ(list[0].release_date.size(), 19u) << list[0].release_date;
}

TEST_F(ReleasesTest, AnUnlockedAndDeletedLockIsMarkedOnceAndIsGoneAsOfThatRelease)
{
    SmallSystem();
    f.CreateRelease("");
    PLock l1 = f.FindLockByNumber("L1");
    // A released lock must be unlocked before it can be deleted; DeleteLock on a released lock
    // raises Error_DeleteReleasedLock, as the frozen-records test shows.
    f.UnlockLock(l1);
    f.DeleteLock(l1);
    f.CreateRelease("");
    // The deletion marker keeps only the lock id; number, pinning and hardware are NULL. The K1-L1
    // link is marked removed in the same release.
    EXPECT_EQ(DbRows(f,
                     "select lock_id, lock_number, lock_pinning, hardware_id from rel_locks"
                     " where lock_version = 2"),
              std::vector<std::string>{"1|null|null|null"});
    EXPECT_EQ(DbRows(f,
                     "select key_id, lock_id from rel_key_lock where key_lock_version = 2"
                     " and was_deleted = 1"),
              std::vector<std::string>{"1|1"});
    // As of release 2 the lock does not exist, and its latest row is no state to restore.
    RLock r;
    // Both lookups return 0, meaning no released state is read for the deleted lock.
    EXPECT_EQ(f.ReadLockFromRelease(1, 0, r), 0);
    EXPECT_EQ(f.ReadLockFromRelease(1, 1, r), 0);
    EXPECT_EQ(Diff(1, 2), (std::vector<std::string>{"lock removed L1", "link removed K1 L1"}));
    // The page counts markers among the release's rows.
    EXPECT_EQ(f.ReadReleases()[1].lock_count, 1);
    // Release 3 follows a key-only change, so it adds no lock or link rows. The markers for L1 are
    // written once and not repeated in later releases.
    Key("K3");
    f.CreateRelease("");
    EXPECT_EQ(DbInt(f, "select count(*) from rel_locks where lock_version = 3"), 0);
    EXPECT_EQ(DbInt(f, "select count(*) from rel_key_lock where key_lock_version = 3"), 0);
}

TEST_F(ReleasesTest, NullVersionsAreReleasedLikeZeroAndDefaultHardwareIsRecorded)
{
    SmallSystem();
    // L1 has no hardware of its own, so it takes the default. L2 gets a separate hardware id so
    // the two cases differ.
    PHardware hw = f.AddHardware("CYL-1", "Cylinder");
    f.SetDefaultHardwareId(hw->hardware_id);
    PHardware own = f.AddHardware("CYL-2", "Other");
    PLock l2 = f.FindLockByNumber("L2");
    l2->hardware_id = own->hardware_id;
    f.UpdateLock(*l2);
    // The raw updates give K2 and every link a NULL version, and LoadData brings that into memory.
    // With no release yet, K1 (version 0) and K2 (NULL) both count as new, giving 2.
    DbExec(f, "update keys set key_version = null where key_number = 'K2'");
    DbExec(f, "update key_lock set key_lock_version = null");
    f.LoadData();
    const RReleaseCounts n = f.CountReleaseChanges();
    EXPECT_EQ(n.NewKeys, 2);
    f.CreateRelease("");
    // The NULL version is stamped to 1 exactly like a 0, and all three NULL-version links appear
    // in the snapshot.
    EXPECT_EQ(DbInt(f, "select key_version from keys where key_number = 'K2'"), 1);
    EXPECT_EQ(DbInt(f, "select count(*) from rel_key_lock where key_lock_version = 1"), 3);
    // The snapshot stores the default hardware id for L1, while the locks table keeps NULL.
    EXPECT_EQ(DbRows(f, "select lock_number, hardware_id from rel_locks order by 1"),
              (std::vector<std::string>{"L1|" + std::to_string(hw->hardware_id),
                                        "L2|" + std::to_string(own->hardware_id)}));
    EXPECT_EQ(DbRows(f, "select lock_number, hardware_id from locks order by 1"),
              (std::vector<std::string>{"L1|null", "L2|" + std::to_string(own->hardware_id)}));
    // The project now counts a lock without hardware as the default, as the release did.
    EXPECT_TRUE(Diff(1, 0).empty());
}

// Release 2 follows several changes: L2 is unlocked and its K2 link is removed, then K3, L3 and
// their link are added. After it, K3's description is edited and L4 is added.
TEST_F(ReleasesTest, RollingBackToTheLatestGivesItsStateAsChangesAndReusesTheNumber)
{
    SmallSystem();
    f.CreateRelease("one");
    PLock l2 = f.FindLockByNumber("L2");
    f.UnlockLock(l2);
    Link("K2", "L2", false);
    Key("K3");
    Lock("L3");
    Link("K3", "L3");
    f.CreateRelease("two");
    PKey k3 = f.FindKeyByNumber("K3");
    k3->key_description = "edited after 2";
    f.UpdateKey(*k3);
    Lock("L4");

    EXPECT_TRUE(f.CanRollBack(2));
    // Rolling back deletes release 2 and turns its content back into pending changes. The current
    // release becomes 1, and edits made after release 2, such as K3's description and L4, are
    // discarded.
    EXPECT_TRUE(f.RollBackToRelease(2));
    EXPECT_EQ(f.CurrentRelease(), 1);
    EXPECT_EQ(DbRows(f, "select release_id from releases"), std::vector<std::string>{"1"});
    // The state of release 2, in memory without a reload: what it froze has version 0 again.
    EXPECT_EQ(f.KeyCount(), 3);
    EXPECT_EQ(f.LockCount(), 3);
    EXPECT_EQ(f.FindLockByNumber("L4"), nullptr);
    EXPECT_EQ(f.FindKeyByNumber("K3")->key_description, "");
    EXPECT_EQ(f.FindKeyByNumber("K3")->key_version, 0);
    // K1 was released in release 1 and never changed after it, so it keeps version 1.
    EXPECT_EQ(f.FindKeyByNumber("K1")->key_version, 1);
    EXPECT_EQ(f.FindLockByNumber("L2")->lock_version, 0);
    EXPECT_FALSE(f.IsKeyLock(f.FindKeyByNumber("K2")->key_id, f.FindLockByNumber("L2")->lock_id));
    EXPECT_TRUE(f.IsKeyLock(f.FindKeyByNumber("K3")->key_id, f.FindLockByNumber("L3")->lock_id));
    EXPECT_EQ(DbInt(f, "select count(*) from rel_keys where key_version >= 2"), 0);
    EXPECT_EQ(DbInt(f, "select count(*) from key_lock where key_lock_version = 2"), 0);
    EXPECT_TRUE(f.Modified());

    // The number 2 is handed out again. rel_keys gets one version-2 row, for K3, the only key left
    // at version 0 by the rollback.
    f.CreateRelease("two again");
    EXPECT_EQ(f.CurrentRelease(), 2);
    EXPECT_EQ(DbInt(f, "select count(*) from rel_keys where key_version = 2"), 1);
}

TEST_F(ReleasesTest, RollingBackIsRefusedWhileAJobHoldsWhatTheReleaseFroze)
{
    SmallSystem();
    f.CreateRelease("");
    TTumbralJob job(f);
    job.CreateNew("Job");
    // A job quantity on K1, which release 1 froze, blocks the rollback. CanRollBack reports false,
    // and RollBackToRelease raises an error and leaves the release and its rows in place.
    f.SetKeyQuantity(job.JobId, f.FindKeyByNumber("K1")->key_id, 1);
    EXPECT_FALSE(f.CanRollBack(1));
    EXPECT_EQ(ErrorCode([&] { f.RollBackToRelease(1); }), "Error_CanNotRollBack");
    EXPECT_EQ(f.CurrentRelease(), 1);
    EXPECT_EQ(DbInt(f, "select count(*) from rel_keys"), 2);

    // A cylinder unlocked since its release still holds the job to it.
    f.DeleteJob(job.JobId);
    EXPECT_TRUE(f.CanRollBack(1));
    TTumbralJob second(f);
    second.CreateNew("Cylinder");
    PLock l1 = f.FindLockByNumber("L1");
    f.SetLockQuantity(second.JobId, l1->lock_id, 1);
    f.UnlockLock(l1);
    EXPECT_FALSE(f.CanRollBack(1));
    // An unknown release number raises Error_NoSuchRelease rather than the job refusal.
    EXPECT_EQ(ErrorCode([&] { f.RollBackToRelease(7); }), "Error_NoSuchRelease");
}

TEST_F(ReleasesTest, AFailurePartWayLeavesNoHalfReleaseInTheFileOrInMemory)
{
    SmallSystem();
    // The link snapshot, the last of the steps, fails.
    DbExec(f, "drop table rel_key_lock");
    EXPECT_ANY_THROW(f.CreateRelease("broken"));
    EXPECT_EQ(DbInt(f, "select count(*) from releases"), 0);
    EXPECT_EQ(DbInt(f, "select count(*) from rel_keys"), 0);
    EXPECT_EQ(DbInt(f, "select count(*) from keys where key_version > 0"), 0);
    EXPECT_EQ(f.CurrentRelease(), 0);
    for (PKey k : f.KeysByOrder())
        EXPECT_EQ(k->key_version, 0);
    EXPECT_FALSE(f.GetSystemType()->SettingsFrozen());
}

TEST_F(ReleasesTest, RestoringALockBringsBackItsReleasedPinningAndLinksButNotADeletedLink)
{
    SmallSystem();
    f.CreateRelease("");
    PLock l2 = f.FindLockByNumber("L2");
    // Release 2 drops K2's link to L2.
    f.UnlockLock(l2);
    Link("K2", "L2", false);
    f.CreateRelease("");
    // Changed since: unlocked, another link gone, pinning different.
    l2 = f.FindLockByNumber("L2");
    f.UnlockLock(l2);
    Link("K1", "L2", false);
    l2->lock_pinning = "changed";
    f.UpdateLock(*l2);
    RLock r;
    // With 0 as the second argument, the lookup finds release 2, the latest release that holds L2.
    EXPECT_EQ(f.ReadLockFromRelease(l2->lock_id, 0, r), 2);
    // Restoring brings back pinning "p" and version 2. It relinks K1, whose link row still carries
    // version 1 from release 1, and leaves K2 unlinked because release 2 removed that link.
    f.RestoreLockFromRelease(l2->lock_id, 0);
    l2 = f.FindLockByNumber("L2");
    EXPECT_EQ(l2->lock_pinning, "p");
    EXPECT_EQ(l2->lock_version, 2);
    EXPECT_TRUE(f.IsKeyLock(f.FindKeyByNumber("K1")->key_id, l2->lock_id));
    EXPECT_FALSE(f.IsKeyLock(f.FindKeyByNumber("K2")->key_id, l2->lock_id));
    EXPECT_EQ(DbRows(f, "select key_id, key_lock_version from key_lock where lock_id = 2"),
              std::vector<std::string>{"1|1"});
    EXPECT_EQ(DbRows(f, "select lock_pinning, lock_version from locks where lock_id = 2"),
              std::vector<std::string>{"p|2"});
}

// Each case rebuilds the released SmallSystem and applies one change. The expected counts are
// positional braces in the member order of RReleaseCounts.
TEST_F(ReleasesTest, CreateCounts)
{
    struct TCase
    {
        const char* name;
        std::function<void()> change;
        RReleaseCounts expected;
    };

    const std::vector<TCase> cases{
        {"only links changed",
         [&] {
             // The bulk path (imports) adds a link to a released lock without unlocking it.
             f.AddKeyLock(f.FindKeyByNumber("K2")->key_id, f.FindLockByNumber("L1")->lock_id);
         },
         {0, 0, 0, 0, 0, 0}},
        {"a new key without cuts", [&] { Key("K3", ""); }, {1, 0, 0, 0, 1, 0}},
        {"a new key and a re-pinned lock",
         [&] {
             Key("K3");
             PLock l2 = f.FindLockByNumber("L2");
             f.UnlockLock(l2);
         },
         {1, 0, 0, 1, 0, 0}},
        {"a new lock without pinning", [&] { Lock("L3", ""); }, {0, 0, 1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The project is reset for each case so counts from one change do not carry into the next.
        // SCOPED_TRACE names the failing case.
        f.NewFile(":memory:");
        SmallSystem();
        f.CreateRelease("");
        c.change();
        const RReleaseCounts n = f.CountReleaseChanges();
        EXPECT_EQ(n.NewKeys, c.expected.NewKeys);
        EXPECT_EQ(n.AlteredKeys, c.expected.AlteredKeys);
        EXPECT_EQ(n.NewLocks, c.expected.NewLocks);
        EXPECT_EQ(n.RePinLocks, c.expected.RePinLocks);
        EXPECT_EQ(n.BadKeys, c.expected.BadKeys);
        EXPECT_EQ(n.BadLocks, c.expected.BadLocks);
        // CanRelease is compared with the result for the expected counts, so the rule for when a
        // release is allowed is not restated here.
        EXPECT_EQ(n.CanRelease(), c.expected.CanRelease());
    }
}

TEST_F(ReleasesTest, ReleasedRecordsAreFrozenInTheCore)
{
    SmallSystem();
    f.CreateRelease("");
    PKey k1 = f.FindKeyByNumber("K1");
    PLock l1 = f.FindLockByNumber("L1");
    EXPECT_EQ(ErrorCode([&] { f.DeleteKey(k1); }), "Error_DeleteReleasedKey");
    EXPECT_EQ(ErrorCode([&] { f.DeleteLock(l1); }), "Error_DeleteReleasedLock");
    EXPECT_EQ(ErrorCode([&] { CheckLinksEditable(l1); }), "Error_LockReleased");
    // A link toggle in the matrix reports failure by returning false instead of throwing.
    EXPECT_FALSE(ToggleMatrixAssignment(f, f.FindKeyByNumber("K2"), l1));
    // Typed cuts are refused; numbers and descriptions stay editable.
    EXPECT_EQ(ApplyTypedCuts(f, k1, "654321"), TTypedCutsResult::Frozen);
    EXPECT_EQ(k1->key_cuts, "123456");
    k1->key_description = "Front door";
    f.UpdateKey(*k1);
    // Editing the description keeps version 1: an edit that is allowed does not unfreeze the key.
    EXPECT_EQ(DbRows(f, "select key_description, key_version from keys where key_number = 'K1'"),
              std::vector<std::string>{"Front door|1"});
    // Once settings are frozen, the system type cannot change. It stays "Inline_Generic", the type
    // the new file started with, and the refused edits leave the key and link counts as they were.
    EXPECT_EQ(ErrorCode([&] { f.SelectSystemType("Another_Type"); }), "Error_SettingsFrozen");
    EXPECT_EQ(f.GetInfo("SystemType"), "Inline_Generic");
    EXPECT_EQ(f.KeyCount(), 2);
    EXPECT_EQ(f.KeyLockCount(), 3);
    // Unlocked, the lock takes links again.
    f.UnlockLock(l1);
    EXPECT_EQ(ErrorCode([&] { CheckLinksEditable(l1); }), "(none)");
}

// Release 2 differs from release 1 by a new key, a lock edit and a removed link. After release 2,
// K1 is renamed in the project.
TEST_F(ReleasesTest, DiffBetweenReleasesAndTheProjectNow)
{
    SmallSystem();
    f.CreateRelease("");
    PLock l2 = f.FindLockByNumber("L2");
    f.UnlockLock(l2);
    Link("K2", "L2", false);
    l2->lock_description = "Back";
    f.UpdateLock(*l2);
    Key("K0");
    f.CreateRelease("");
    PKey k1 = f.FindKeyByNumber("K1");
    k1->key_number = "K1A";
    f.UpdateKey(*k1);
    EXPECT_EQ(Diff(1, 2),
              (std::vector<std::string>{"key added K0", "lock changed L2", "link removed K2 L2"}));
    // The renamed key is reported as changed under its new number. A to of 0 means the project as
    // it is now.
    EXPECT_EQ(Diff(2, 0), std::vector<std::string>{"key changed K1A"});
    // Comparing in the opposite direction swaps added and removed, while a change stays a change.
    EXPECT_EQ(Diff(2, 1),
              (std::vector<std::string>{"key removed K0", "lock changed L2", "link added K2 L2"}));
    // Release 3 does not exist, so the diff raises Error_NoSuchRelease.
    EXPECT_EQ(ErrorCode([&] { f.ReleaseDiff(3, 0); }), "Error_NoSuchRelease");
}

} // namespace
