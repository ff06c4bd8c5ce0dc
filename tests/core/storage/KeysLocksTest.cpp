// Keys, locks and links of the project file: ordering, all-or-nothing inserts, deletes, moves,
// renames and links, checked both in memory and in the project's tables.
#include "TestSupport.h"
#include "core/common/uTumbralException.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uRecordTraits.h"
#include "core/storage/uTumbralFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Returns the single project object from Global(), reset by NewFile(":memory:") to a fresh
// database held in memory. Every test starts from it with no keys or locks. A later call resets
// the same object, so records and pointers taken before that call belong to the reset project.
TTumbralFile& NewProject()
{
    TTumbralFile& f = Global().ProjectFile();
    f.NewFile(":memory:");
    return f;
}

// Runs a query straight on the project's database and returns column 0 of the first row as an
// integer, or -1 when there is no row. For example, "select key_order from keys where key_id = -7"
// gives 2 after NEW is inserted in the odd-id cases.
int64_t DbInt(TTumbralFile& f, const std::string& sql)
{
    auto q = f.Database().CreateQuery();
    q->SetSQL(sql);
    q->Open();
    int64_t v = q->Next() ? q->GetField(0).AsInteger() : -1;
    q->Close();
    return v;
}

// Runs a statement that returns no rows on the project's tables, around the in-memory records.
// Tests use it to plant triggers, delete rows or rewrite numbers without the file knowing.
void DbExec(TTumbralFile& f, const std::string& sql)
{
    auto q = f.Database().CreateQuery();
    q->SetSQL(sql);
    q->Execute();
    q->Close();
}

// "number:order" lines of a table, in display order.
std::vector<std::string> DbOrders(TTumbralFile& f, const std::string& table)
{
    // The table "keys" picks the key_ columns. Any other name falls back to the lock_ columns.
    const std::string prefix = table == "keys" ? "key" : "lock";
    auto q = f.Database().CreateQuery();
    // Sorting by order and then by number keeps the listing fixed when two rows share an order. A
    // row B with order 1 comes out as "B:1".
    q->SetSQL("select " + prefix + "_number, " + prefix + "_order from " + table
              + " order by 2, 1");
    q->Open();
    std::vector<std::string> rows;
    while (q->Next())
        rows.push_back(q->GetField(0).AsUTF8String() + ":" + q->GetField(1).AsUTF8String());
    q->Close();
    return rows;
}

// Returns the code of a TTumbralException thrown by the action, or "(none)" when the action
// returns normally. Any other exception type passes through to the test, as EXPECT_THROW uses for
// EMinDatabaseError.
std::string ErrorCode(const std::function<void()>& action)
{
    try {
        action();
    } catch (const TTumbralException& e) {
        return e.Code();
    }
    return "(none)";
}

// Keys and locks share their rules; the tests run once for each through this adapter.
struct TSide
{
    // Becomes the suffix of each instantiated test name, "keys" or "locks".
    const char* name;
    const char* table;
    // The exception code expected when a number is already taken, or named twice in one list.
    const char* inUse;
    // Inserts the numbers as new records after the given display position; a negative position or
    // one at or past the end appends.
    std::function<void(TTumbralFile&, int, const std::vector<std::string>&)> insert;
    std::function<int(TTumbralFile&)> count;
    std::function<std::string(TTumbralFile&, int)> numberAt; // by display position
    // Reads the stored order field of the record at a display position. The checks expect it to
    // equal that position.
    std::function<int32_t(TTumbralFile&, int)> orderAt;
    std::function<bool(TTumbralFile&, const std::string&)> found;
};

// Builds the same "number:order" lines as DbOrders, but from the in-memory records walked by
// display position. A test can then compare memory and table line for line. count() is read again
// on each pass.
std::vector<std::string> MemoryOrders(TTumbralFile& f, const TSide& side)
{
    std::vector<std::string> rows;
    for (int i = 0; i < side.count(f); ++i)
        rows.push_back(side.numberAt(f, i) + ":" + std::to_string(side.orderAt(f, i)));
    return rows;
}

// Binds the key members of TTumbralFile in the field order of TSide.
const TSide kKeys{
    "keys",
    "keys",
    "Error_KeyNumberInUse",
    [](TTumbralFile& f, int p, const std::vector<std::string>& n) { f.InsertKeys(p, n); },
    [](TTumbralFile& f) { return f.KeyCount(); },
    [](TTumbralFile& f, int i) { return f.KeyByOrder(i)->key_number; },
    [](TTumbralFile& f, int i) { return f.KeyByOrder(i)->key_order; },
    [](TTumbralFile& f, const std::string& n) { return f.FindKeyByNumber(n) != nullptr; },
};

// Binds the lock members of TTumbralFile in the same field order, so each test body serves both
// sides unchanged.
const TSide kLocks{
    "locks",
    "locks",
    "Error_LockNumberInUse",
    [](TTumbralFile& f, int p, const std::vector<std::string>& n) { f.InsertLocks(p, n); },
    [](TTumbralFile& f) { return f.LockCount(); },
    [](TTumbralFile& f, int i) { return f.LockByOrder(i)->lock_number; },
    [](TTumbralFile& f, int i) { return f.LockByOrder(i)->lock_order; },
    [](TTumbralFile& f, const std::string& n) { return f.FindLockByNumber(n) != nullptr; },
};

// Parameterized by TSide. It is instantiated below once with kKeys and once with kLocks.
class InsertManyTest : public ::testing::TestWithParam<TSide>
{
protected:
    // Five records A..E with orders 0..4.
    TTumbralFile& Five()
    {
        // NewProject resets the shared file, so a loop that calls Five again starts over with
        // A..E.
        TTumbralFile& f = NewProject();
        GetParam().insert(f, -1, {"A", "B", "C", "D", "E"});
        return f;
    }
};

TEST_P(InsertManyTest, InsertsAfterAPositionAndShiftsTheRest)
{
    TTumbralFile& f = Five();
    // Position 2 is C, so N1..N3 take orders 3..5 and D, E move from 3 and 4 to 6 and 7. Memory
    // and table must show the same shift.
    GetParam().insert(f, 2, {"N1", "N2", "N3"});
    const std::vector<std::string> expected{
        "A:0", "B:1", "C:2", "N1:3", "N2:4", "N3:5", "D:6", "E:7"};
    EXPECT_EQ(MemoryOrders(f, GetParam()), expected);
    EXPECT_EQ(DbOrders(f, GetParam().table), expected);
}

TEST_P(InsertManyTest, AppendsForANegativePositionOrOneBeyondTheEnd)
{
    // -1 is negative, 5 equals the count of five records, and 99 lies far past the end. All three
    // must put X at order 5 and Y at 6.
    for (int position : {-1, 5, 99}) {
        SCOPED_TRACE(position);
        TTumbralFile& f = Five();
        GetParam().insert(f, position, {"X", "Y"});
        const std::vector<std::string> expected{"A:0", "B:1", "C:2", "D:3", "E:4", "X:5", "Y:6"};
        EXPECT_EQ(MemoryOrders(f, GetParam()), expected);
        EXPECT_EQ(DbOrders(f, GetParam().table), expected);
    }
}

TEST_P(InsertManyTest, RefusedListsWriteNothing)
{
    struct TCase
    {
        const char* what;
        std::vector<std::string> numbers;
        std::string code;
    };

    // One list is refused because C already exists, the other because X comes twice. X is first in
    // both, so a write that stopped part-way would leave X behind.
    const std::vector<TCase> cases{
        {"a number in use", {"X", "C"}, GetParam().inUse},
        {"a number named twice", {"X", "Y", "X"}, GetParam().inUse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTumbralFile& f = Five();
        // Both the table and memory are compared with this snapshot afterwards. Nothing in either
        // may move, including the orders of C..E.
        auto before = DbOrders(f, GetParam().table);
        EXPECT_EQ(ErrorCode([&] { GetParam().insert(f, 1, c.numbers); }), c.code);
        EXPECT_EQ(DbOrders(f, GetParam().table), before);
        EXPECT_EQ(MemoryOrders(f, GetParam()), before);
        EXPECT_FALSE(GetParam().found(f, "X"));
    }
}

TEST_P(InsertManyTest, AFailurePartWayLeavesFileAndTablesAsTheyWere)
{
    // Inside a caller's bulk too: the insert must undo its own part only.
    for (bool insideBulk : {false, true}) {
        SCOPED_TRACE(insideBulk ? "inside a bulk" : "alone");
        TTumbralFile& f = Five();
        // The trigger aborts only the row numbered Y. X is written before the failure and Z is
        // never reached, so the insert itself must take X back. The abort comes out as
        // EMinDatabaseError, not as a TTumbralException.
        DbExec(f,
               std::string("create trigger refuse_y before insert on ") + GetParam().table
                   + " when new." + (GetParam().table == std::string("keys") ? "key" : "lock")
                   + "_number = 'Y' begin select raise(abort, 'refused'); end");
        auto before = DbOrders(f, GetParam().table);
        // With a bulk open, the failed insert runs inside the caller's bulk and EndBulk(true) is
        // reached afterwards. The checks below still demand the earlier rows and orders.
        if (insideBulk)
            f.BeginBulk();
        EXPECT_THROW(GetParam().insert(f, 1, {"X", "Y", "Z"}), EMinDatabaseError);
        if (insideBulk)
            f.EndBulk(true);
        EXPECT_EQ(DbOrders(f, GetParam().table), before);
        EXPECT_EQ(MemoryOrders(f, GetParam()), before);
        EXPECT_FALSE(GetParam().found(f, "X"));
        EXPECT_TRUE(GetParam().found(f, "B"));

        // The project goes on working normally.
        GetParam().insert(f, 1, {"X"});
        const std::vector<std::string> expected{"A:0", "B:1", "X:2", "C:3", "D:4", "E:5"};
        EXPECT_EQ(DbOrders(f, GetParam().table), expected);
        EXPECT_EQ(MemoryOrders(f, GetParam()), expected);
    }
}

// The name generator turns TSide::name into each instance's suffix, "keys" or "locks".
INSTANTIATE_TEST_SUITE_P(KeysLocks,
                         InsertManyTest,
                         ::testing::Values(kKeys, kLocks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeysLocksTest, MoveKeyTakesARecordOutAndPutsItBack)
{
    TTumbralFile& f = NewProject();
    f.InsertKeys(-1, {"A", "B", "C"});
    // Moving from 0 to 2 takes A out, so B and C slide down to 0 and 1, then puts A in at 2.
    // MoveLock(2, 0) below brings L3 to the front and shifts L1 and L2 up.
    f.MoveKey(0, 2);
    const std::vector<std::string> expected{"B:0", "C:1", "A:2"};
    EXPECT_EQ(MemoryOrders(f, kKeys), expected);
    EXPECT_EQ(DbOrders(f, "keys"), expected);

    f.InsertLocks(-1, {"L1", "L2", "L3"});
    f.MoveLock(2, 0);
    EXPECT_EQ(DbOrders(f, "locks"), (std::vector<std::string>{"L3:0", "L1:1", "L2:2"}));
}

TEST(KeysLocksTest, DeletingTheFirstKeyRenumbersAndDropsItsLinks)
{
    TTumbralFile& f = NewProject();
    f.InsertKeys(-1, {"A", "B", "C"});
    f.InsertLocks(-1, {"L1", "L2"});
    PKey a = f.FindKeyByNumber("A");
    PKey b = f.FindKeyByNumber("B");
    int64_t aId = a->key_id;
    int64_t l1 = f.FindLockByNumber("L1")->lock_id;
    int64_t l2 = f.FindLockByNumber("L2")->lock_id;
    // Three links: A–L1, A–L2 and B–L1. Deleting A must drop its two links and leave only B–L1, in
    // the table and in memory.
    f.SetKeyLock(aId, l1, true);
    f.SetKeyLock(aId, l2, true);
    f.SetKeyLock(b->key_id, l1, true);

    f.DeleteKey(a);
    EXPECT_EQ(DbOrders(f, "keys"), (std::vector<std::string>{"B:0", "C:1"}));
    EXPECT_EQ(MemoryOrders(f, kKeys), (std::vector<std::string>{"B:0", "C:1"}));
    EXPECT_EQ(f.FindKey(aId), nullptr);
    EXPECT_EQ(DbInt(f, "select count(*) from key_lock where key_id = " + std::to_string(aId)), 0);
    EXPECT_EQ(DbInt(f, "select count(*) from key_lock"), 1);
    EXPECT_EQ(f.KeyLockCount(), 1);
    EXPECT_FALSE(f.IsKeyLock(aId, l1));
    EXPECT_TRUE(f.IsKeyLock(b->key_id, l1));
    // L2 lost its only link with A, so FirstKeyLockOfLock finds nothing and returns -1.
    EXPECT_EQ(f.FirstKeyLockOfLock(l2), -1);

    // Deleting L1 removes the last link, B–L1, and moves L2 to order 0.
    f.DeleteLock(f.FindLockByNumber("L1"));
    EXPECT_EQ(DbInt(f, "select count(*) from key_lock"), 0);
    EXPECT_EQ(f.KeyLockCount(), 0);
    EXPECT_EQ(DbOrders(f, "locks"), (std::vector<std::string>{"L2:0"}));
}

TEST(KeysLocksTest, RenameToOwnNumberWorksToAnothersFails)
{
    TTumbralFile& f = NewProject();
    f.InsertKeys(-1, {"A", "B"});
    f.InsertLocks(-1, {"L1", "L2"});
    PKey a = f.FindKeyByNumber("A");
    a->key_description = "front door";
    // The record keeps its own number, so UpdateKey accepts it and writes the description.
    f.UpdateKey(*a);
    EXPECT_EQ(DbInt(f, "select count(*) from keys where key_description = 'front door'"), 1);

    // The copy is a separate RKey. Its refused updates with "B" and "" must leave a unchanged.
    RKey copy = *a;
    copy.key_number = "B";
    EXPECT_EQ(ErrorCode([&] { f.UpdateKey(copy); }), "Error_KeyNumberInUse");
    copy.key_number = "";
    EXPECT_EQ(ErrorCode([&] { f.UpdateKey(copy); }), "Error_KeyNumberRequired");
    RLock lock = *f.FindLockByNumber("L1");
    lock.lock_number = "L2";
    EXPECT_EQ(ErrorCode([&] { f.UpdateLock(lock); }), "Error_LockNumberInUse");

    // A renamed copy also renames the record in memory.
    copy.key_number = "A2";
    // After the rename, FindKeyByNumber("A2") returns the same PKey a. The update wrote into the
    // existing in-memory record and reindexed it by its new number.
    f.UpdateKey(copy);
    EXPECT_EQ(f.FindKeyByNumber("A"), nullptr);
    EXPECT_EQ(f.FindKeyByNumber("A2"), a);
    EXPECT_EQ(DbInt(f, "select count(*) from keys where key_number = 'A2'"), 1);
}

TEST(KeysLocksTest, SearchMatchesTheNumberOrTheDescriptionInAnyCase)
{
    TTumbralFile& f = NewProject();
    f.InsertKeys(-1, {"K1", "AB2", "ÉTÉ", "Z9"});
    // The descriptions mix accented Latin and Cyrillic text to test case-insensitive matching
    // beyond ASCII.
    for (auto [number, description] :
         {std::pair{"K1", "Cabinet"}, std::pair{"Z9", "Ölraum Süd"}, std::pair{"ÉTÉ", "Пекарня"}}) {
        RKey key = *f.FindKeyByNumber(number);
        key.key_description = description;
        f.UpdateKey(key);
    }
    // Moving Z9 from 3 to 0 makes it first, so results must come in display order, not insertion
    // order.
    f.MoveKey(3, 0);

    struct TCase
    {
        const char* filter;
        std::vector<std::string> numbers;
    };

    // The expected numbers follow display order after the move: Z9, K1, AB2, ÉTÉ. An empty filter
    // returns all four. "ab" matches AB2 by its number and K1 through "Cabinet". "пек" matches
    // "Пекарня".
    const std::vector<TCase> cases{
        {"", {"Z9", "K1", "AB2", "ÉTÉ"}},
        {"ab", {"K1", "AB2"}}, // the number upper-cased, the description in any case
        {"été", {"ÉTÉ"}},
        {"ÖLR", {"Z9"}},
        {"süd", {"Z9"}},
        {"пек", {"ÉTÉ"}},
        {" k1", {}}, // blanks are part of the search
        {"x", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> found;
        for (PKey k : f.FilterKeys(c.filter))
            found.push_back(k->key_number);
        EXPECT_EQ(found, c.numbers) << c.filter;
    }

    f.InsertLocks(-1, {"L1", "GATE"});
    RLock gate = *f.FindLockByNumber("GATE");
    gate.lock_description = "Side gate";
    f.UpdateLock(gate);
    // GATE matches "gate" both in its number and in "Side gate", yet it must be listed once.
    // "Gate" finds the same lock.
    ASSERT_EQ(f.FilterLocks("gate").size(), 1u);
    EXPECT_EQ(f.FilterLocks("Gate")[0]->lock_number, "GATE");

    // A number as the pages take it: upper case, without blanks or control characters around.
    EXPECT_EQ(CleanNumberText(" \tk-1a\x7f\r\n"), "K-1A");
    EXPECT_EQ(CleanNumberText("ärger ı"), "ÄRGER I");
    EXPECT_EQ(TrimmedText("  Side\tgate \x7f"), "Side\tgate");
}

TEST(KeysLocksTest, LinksAreAddedOnceAndRemovingAnAbsentOneDoesNothing)
{
    TTumbralFile& f = NewProject();
    f.InsertKeys(-1, {"A"});
    f.InsertLocks(-1, {"L1"});
    int64_t k = f.FindKeyByNumber("A")->key_id;
    int64_t l = f.FindLockByNumber("L1")->lock_id;

    f.SetKeyLock(k, l, true);
    // Setting the same link again is a no-op: one link in memory, one row in the table.
    f.SetKeyLock(k, l, true);
    EXPECT_EQ(f.KeyLockCount(), 1);
    EXPECT_EQ(DbInt(f, "select count(*) from key_lock"), 1);
    // New links are "changed since the last release": NULL in the file, 0 in memory.
    EXPECT_EQ(DbInt(f, "select count(*) from key_lock where key_lock_version is null"), 1);
    EXPECT_EQ(f.KeyLocksByKey()[0]->key_lock_version, 0);

    // l + 1 names a link that doesn't exist, so removing it leaves the count at 1.
    f.SetKeyLock(k, l + 1, false);
    EXPECT_EQ(f.KeyLockCount(), 1);
    f.SetKeyLock(k, l, false);
    EXPECT_EQ(f.KeyLockCount(), 0);
    EXPECT_FALSE(f.IsKeyLock(k, l));
    EXPECT_EQ(DbInt(f, "select count(*) from key_lock"), 0);
}

TEST(KeysLocksTest, LinkIndexesStaySortedWhenLinksArriveOneByOne)
{
    TTumbralFile& f = NewProject();
    // These links arrive unsorted, and their ids have no key or lock records. AddKeyLock must
    // still put each one into both indexes and into the table.
    const std::vector<std::pair<int64_t, int64_t>> links{{3, 1}, {1, 2}, {2, 2}, {1, 1}, {3, 0}};
    for (auto [k, l] : links)
        f.AddKeyLock(k, l);
    // After this, the sorted byKey index is (1,1), (1,2), (2,1), (2,2), (3,0), (3,1). The first
    // link of key 2 therefore sits at index 2.
    f.SetKeyLock(2, 1, true);
    const auto& byKey = f.KeyLocksByKey();
    const auto& byLock = f.KeyLocksByLock();
    ASSERT_EQ(byKey.size(), 6u);
    for (size_t i = 1; i < byKey.size(); ++i) {
        EXPECT_LE(std::make_pair(byKey[i - 1]->key_id, byKey[i - 1]->lock_id),
                  std::make_pair(byKey[i]->key_id, byKey[i]->lock_id));
        // The byLock index is checked the same way, sorted by lock first and then by key.
        EXPECT_LE(std::make_pair(byLock[i - 1]->lock_id, byLock[i - 1]->key_id),
                  std::make_pair(byLock[i]->lock_id, byLock[i]->key_id));
    }
    for (auto [k, l] : links)
        EXPECT_TRUE(f.IsKeyLock(k, l));
    EXPECT_EQ(f.FirstKeyLockOfKey(2), 2);
    EXPECT_EQ(DbInt(f, "select count(*) from key_lock"), 6);
}

TEST(KeysLocksTest, HardwareIdZeroIsStoredAsNullAndReadBackAsZero)
{
    TTumbralFile& f = NewProject();
    // L1 was inserted without hardware, and L2 now points to H1. A count of 1 means the insert
    // stored L1's 0 as NULL and L2's id was stored as a value.
    PHardware hw = f.AddHardware("H1", "Cylinder");
    f.InsertLocks(-1, {"L1", "L2"});
    PLock l2 = f.FindLockByNumber("L2");
    l2->hardware_id = hw->hardware_id;
    f.UpdateLock(*l2);
    EXPECT_EQ(DbInt(f, "select count(*) from locks where hardware_id is null"), 1);

    // Every writer keeps 0 as NULL: the insert, the update and the batch save.
    l2->hardware_id = 0;
    l2->changed = true;
    f.SaveDirtyLocks();
    EXPECT_EQ(DbInt(f, "select count(*) from locks where hardware_id is null"), 2);
    // UpdateLock is checked from both sides: L1 first gets H1 and is then set back to 0. The NULL
    // count must return to 2.
    f.FindLockByNumber("L1")->hardware_id = hw->hardware_id;
    f.UpdateLock(*f.FindLockByNumber("L1"));
    f.FindLockByNumber("L1")->hardware_id = 0;
    f.UpdateLock(*f.FindLockByNumber("L1"));
    EXPECT_EQ(DbInt(f, "select count(*) from locks where hardware_id is null"), 2);

    // Reloading from the table must turn both NULLs back into 0 in memory.
    f.LoadData();
    ASSERT_NE(f.FindLockByNumber("L1"), nullptr);
    EXPECT_EQ(f.FindLockByNumber("L1")->hardware_id, 0);
    EXPECT_EQ(f.FindLockByNumber("L2")->hardware_id, 0);
}

TEST(KeysLocksTest, SavingDirtyRecordsWritesThemUnderTheirOwnIds)
{
    TTumbralFile& f = NewProject();
    f.InsertKeys(-1, {"A", "B"});
    f.InsertLocks(-1, {"L1"});
    // Records whose rows went away are written again, under the ids their links use.
    DbExec(f, "delete from keys where key_number = 'B'");
    DbExec(f, "delete from locks");
    PKey b = f.FindKeyByNumber("B");
    const int64_t bId = b->key_id;
    b->changed = true;
    // SaveDirtyKeys must write B again under its old key_id, clear changed, and keep FindKey(bId)
    // pointing to the same record.
    f.SaveDirtyKeys();
    EXPECT_FALSE(b->changed);
    EXPECT_EQ(b->key_id, bId);
    EXPECT_EQ(DbInt(f, "select key_id from keys where key_number = 'B'"), bId);
    EXPECT_EQ(f.FindKey(bId), b);

    PLock l1 = f.FindLockByNumber("L1");
    const int64_t l1Id = l1->lock_id;
    l1->changed = true;
    f.SaveDirtyLocks();
    EXPECT_EQ(DbInt(f, "select lock_id from locks where lock_number = 'L1'"), l1Id);
    EXPECT_EQ(f.FindLock(l1Id), l1);
}

TEST(KeysLocksTest, BatchModeDefersIndexesUntilItEnds)
{
    TTumbralFile& f = NewProject();
    f.SetBatchMode(true);
    // The same RKey is reused, so A gets order 1 and the third InsertKey repeats A exactly.
    RKey k;
    k.key_number = "B";
    f.InsertKey(k);
    k.key_number = "A";
    k.key_order = 1;
    f.InsertKey(k);
    // A repeated number is still refused by the database check.
    EXPECT_EQ(ErrorCode([&] { f.InsertKey(k); }), "Error_KeyNumberInUse");
    // While batch mode is on, A's row exists but the number index isn't rebuilt, so the lookup
    // returns null.
    EXPECT_EQ(f.FindKeyByNumber("A"), nullptr);
    // InsertKeys works in batch mode and leaves it set.
    f.InsertKeys(0, {"C"});
    EXPECT_TRUE(f.BatchMode());
    // Leaving batch mode rebuilds the order. C was inserted after position 0, so it sits between B
    // and A, and A moves from 1 to 2.
    f.SetBatchMode(false);
    EXPECT_EQ(MemoryOrders(f, kKeys), (std::vector<std::string>{"B:0", "C:1", "A:2"}));
    EXPECT_EQ(DbOrders(f, "keys"), (std::vector<std::string>{"B:0", "C:1", "A:2"}));
}

// A saved project whose rows carry ids of 0 and below, as SQLite allows: a key AA1 with id 0
// and NEG with -7 (K5 with 5), locks L0 with 0 and LNEG with -3; links 0-0, -7 to -3, 5-0.
std::string ProjectWithOddIds(const std::string& name)
{
    // Saves a new project to disk and closes it. A separate SQLite connection then inserts rows
    // with explicit ids straight into the three tables. Returns the file's path.
    const std::string path = FreshDir("odd-ids") + "/" + name;
    TTumbralFile& f = NewProject();
    f.SaveAS(path);
    f.Close();
    TMinDatabase_Sqlite3 db;
    db.AutoTransaction = false;
    db.SetFileName(path);
    db.Open();
    db.ExecSQL("insert into keys (key_id, key_number, key_order, key_version) values "
               "(0, 'AA1', 0, 0), (-7, 'NEG', 1, 0), (5, 'K5', 2, 0)");
    db.ExecSQL("insert into locks (lock_id, lock_number, lock_order, lock_version) values "
               "(0, 'L0', 0, 0), (-3, 'LNEG', 1, 0)");
    db.ExecSQL("insert into key_lock (key_id, lock_id) values (0, 0), (-7, -3), (5, 0)");
    return path;
}

// Like DbInt, but opens its own connection to a file on disk. It checks what another process wrote
// without going through the project object, and gives -1 on no row.
int64_t DiskInt(const std::string& path, const std::string& sql)
{
    TMinDatabase_Sqlite3 db;
    db.AutoTransaction = false;
    db.SetFileName(path);
    db.Open();
    auto q = db.CreateQuery();
    q->SetSQL(sql);
    q->Open();
    int64_t v = q->Next() ? q->GetField(0).AsInteger() : -1;
    q->Close();
    return v;
}

struct TIdCase
{
    const char* what;
    // Runs on the project just opened from the odd-id file.
    std::function<void(TTumbralFile&)> act;
    // (query, expected count) pairs on the project's tables afterwards.
    std::vector<std::pair<std::string, int64_t>> expect;
};

// Ids read from a file are used as stored: 0 and negative ids are found, written back under
// themselves (never as new rows) and bound as integers in every statement.
TEST(KeysLocksTest, IdsOfZeroAndBelowAreUsedAsStored)
{
    const std::string path = ProjectWithOddIds("odd.tmb");
    // Each case's counts are worked from the rows ProjectWithOddIds wrote: three keys, two locks
    // and three links.
    const std::vector<TIdCase> cases{
        {"opened and saved back",
         [](TTumbralFile& f) {
             // Id 0 is a real record here, AA1. FindKey(0) must return it rather than null.
             PKey k = f.FindKey(0);
             ASSERT_NE(k, nullptr);
             EXPECT_EQ(k->key_number, "AA1");
             k->key_description = "changed";
             k->changed = true;
             f.SaveDirtyKeys();
             // Locks 0 and -3 are saved back as dirty. They must update their own rows: still one
             // L0 and one LNEG with id -3, and the three links unchanged.
             f.FindLock(0)->changed = true;
             f.FindLock(-3)->changed = true;
             f.SaveDirtyLocks();
         },
         {{"select count(*) from keys where key_number = 'AA1'", 1},
          {"select count(*) from keys where key_id = 0 and key_description = 'changed'", 1},
          {"select count(*) from locks where lock_number = 'L0'", 1},
          {"select count(*) from locks where lock_number = 'LNEG' and lock_id = -3", 1},
          {"select count(*) from key_lock", 3}}},
        {"new keys shift the saved ones",
         [](TTumbralFile& f) { f.InsertKeys(0, {"NEW"}); },
         {{"select count(*) from keys", 4},
          {"select key_order from keys where key_id = -7", 2},
          {"select count(*) from keys where key_number = 'NEG'", 1}}},
        {"renamed and moved",
         [](TTumbralFile& f) {
             // A copy of key 0 is renamed to AA2 and then moved to the end. The row with id 0 must
             // carry both the new number and order 2.
             RKey copy = *f.FindKey(0);
             copy.key_number = "AA2";
             f.UpdateKey(copy);
             f.MoveKey(0, 2);
         },
         {{"select count(*) from keys where key_id = 0 and key_number = 'AA2'", 1},
          {"select key_order from keys where key_id = 0", 2},
          {"select count(*) from keys", 3}}},
        {"a negative key deleted",
         [](TTumbralFile& f) { f.DeleteKey(f.FindKey(-7)); },
         {{"select count(*) from keys where key_id = -7", 0},
          {"select count(*) from key_lock where key_id = -7", 0},
          {"select count(*) from key_lock", 2}}},
        {"a negative lock deleted",
         [](TTumbralFile& f) { f.DeleteLock(f.FindLock(-3)); },
         {{"select count(*) from locks where lock_id = -3", 0},
          {"select count(*) from key_lock where lock_id = -3", 0}}},
        {"negative ids linked and unlinked",
         [](TTumbralFile& f) {
             // The link from -7 to -3 is removed and one from -7 to 0 added. That leaves 0–0, 5–0
             // and -7–0, three rows, with key_id stored as an integer.
             f.SetKeyLock(-7, -3, false);
             f.SetKeyLock(-7, 0, true);
         },
         {{"select count(*) from key_lock where key_id = -7 and lock_id = -3", 0},
          {"select count(*) from key_lock where key_id = -7 and lock_id = 0 and "
           "typeof(key_id) = 'integer'",
           1},
          {"select count(*) from key_lock", 3}}},
    };
    TTumbralFile& f = Global().ProjectFile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case opens the file at the same path again and closes it at the end.
        f.OpenFile(path);
        // Opening recomputed the pinnings and saved the locks: still one row each.
        EXPECT_EQ(DbInt(f, "select count(*) from locks"), 2);
        c.act(f);
        for (const auto& [sql, count] : c.expect)
            EXPECT_EQ(DbInt(f, sql), count) << sql;
        // Memory and file agree.
        EXPECT_EQ(f.KeyCount(), DbInt(f, "select count(*) from keys"));
        EXPECT_EQ(f.LockCount(), DbInt(f, "select count(*) from locks"));
        EXPECT_EQ(f.KeyLockCount(), DbInt(f, "select count(*) from key_lock"));
        f.Close();
    }
}

// The same through the command line, where the fault showed: the commands reported success and
// did nothing (or wrote a link with a real-number id).
TEST(KeysLocksTest, TheCommandLineWorksOnNegativeIds)
{
    struct TCase
    {
        const char* args;
        const char* sql;
        int64_t count;
    };

    const std::vector<TCase> cases{
        {"unlink FILE NEG LNEG", "select count(*) from key_lock where key_id = -7", 0},
        {"link FILE NEG L0",
         "select count(*) from key_lock where key_id = -7 and lock_id = 0 and typeof(lock_id) = "
         "'integer'",
         1},
        {"delete-key FILE NEG", "select count(*) from keys where key_id = -7", 0},
        {"delete-lock FILE LNEG", "select count(*) from locks where lock_id = -3", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Each command gets a file of its own, so no case sees another's changes.
        const std::string path = ProjectWithOddIds("cli.tmb");
        std::string args = c.args;
        // FILE becomes the quoted path. NEG, LNEG and L0 are the numbers ProjectWithOddIds gave to
        // ids -7, -3 and 0.
        args.replace(args.find("FILE"), 4, "'" + path + "'");
        std::string out, err;
        // The command line runs as a separate program, so its effect is read back from disk with
        // DiskInt. The error output is printed on a nonzero exit.
        EXPECT_EQ(RunCommand(std::string(TUMBRAL_CLI) + " " + args, &out, &err), 0) << err;
        EXPECT_EQ(DiskInt(path, c.sql), c.count);
        // After every command, no link row may hold an id of any type other than integer.
        EXPECT_EQ(DiskInt(path,
                          "select count(*) from key_lock where typeof(key_id) <> 'integer' "
                          "or typeof(lock_id) <> 'integer'"),
                  0);
    }
}

// Numbers with control characters would break every listing: the operations that set numbers
// refuse them; descriptions keep them, and a number the file already holds stays editable.
TEST(KeysLocksTest, NumbersWithControlCharactersAreRefused)
{
    struct TOp
    {
        const char* what;
        std::function<void(TTumbralFile&, const std::string&)> run;
        const char* code;
    };

    // Each operation sets a number, on the key side or the lock side, and must fail with that
    // side's control-character code.
    const std::vector<TOp> ops{
        {"InsertKey",
         [](TTumbralFile& f, const std::string& n) {
             RKey k;
             k.key_number = n;
             f.InsertKey(k);
         },
         "Error_KeyNumberControlChars"},
        {"InsertKeys",
         [](TTumbralFile& f, const std::string& n) {
             // "OK" comes before the bad number in the list, yet the tables must still end with
             // A:0 and L:0 only.
             f.InsertKeys(-1, {"OK", n});
         },
         "Error_KeyNumberControlChars"},
        {"UpdateKey",
         [](TTumbralFile& f, const std::string& n) {
             RKey k = *f.FindKeyByNumber("A");
             k.key_number = n;
             f.UpdateKey(k);
         },
         "Error_KeyNumberControlChars"},
        {"InsertLock",
         [](TTumbralFile& f, const std::string& n) {
             RLock l;
             l.lock_number = n;
             f.InsertLock(l);
         },
         "Error_LockNumberControlChars"},
        {"InsertLocks",
         [](TTumbralFile& f, const std::string& n) {
             f.InsertLocks(-1, {"OK", n});
         },
         "Error_LockNumberControlChars"},
        {"UpdateLock",
         [](TTumbralFile& f, const std::string& n) {
             RLock l = *f.FindLockByNumber("L");
             l.lock_number = n;
             f.UpdateLock(l);
         },
         "Error_LockNumberControlChars"},
    };
    for (const auto& op : ops) {
        // Control characters are placed inside, at the start, at the end and alone. A tab is
        // refused in a number, though TrimmedText keeps one in a description.
        for (const std::string& number : {std::string("A\nB"),
                                          std::string("A\tB"),
                                          std::string("\rA"),
                                          std::string("A\x01"),
                                          std::string("\x1f")}) {
            SCOPED_TRACE(std::string(op.what) + " " + VisibleControls(number));
            // A fresh project with key A and lock L gives UpdateKey and UpdateLock a record to
            // edit.
            TTumbralFile& f = NewProject();
            f.InsertKeys(-1, {"A"});
            f.InsertLocks(-1, {"L"});
            EXPECT_EQ(ErrorCode([&] { op.run(f, number); }), op.code);
            // After the refusal, both tables and both in-memory counts must be unchanged.
            EXPECT_EQ(DbOrders(f, "keys"), (std::vector<std::string>{"A:0"}));
            EXPECT_EQ(DbOrders(f, "locks"), (std::vector<std::string>{"L:0"}));
            EXPECT_EQ(f.KeyCount(), 1);
            EXPECT_EQ(f.LockCount(), 1);
        }
    }

    TTumbralFile& f = NewProject();
    f.InsertKeys(-1, {"A"});
    PKey a = f.FindKeyByNumber("A");
    // Descriptions keep CR LF and tab as given. The stored text must equal the value built with
    // char(13, 10) and char(9).
    a->key_description = "line one\r\nline two\tend";
    f.UpdateKey(*a);
    EXPECT_EQ(DbInt(f,
                    "select count(*) from keys where key_description = 'line one' || "
                    "char(13, 10) || 'line two' || char(9) || 'end'"),
              1);

    // A number with a newline is written into the table directly, and LoadData reads it in past
    // the checks.
    DbExec(f, "update keys set key_number = 'X' || char(10) || 'Y'");
    f.LoadData();
    PKey old = f.FindKeyByNumber("X\nY");
    ASSERT_NE(old, nullptr);
    old->key_description = "still editable";
    // The record keeps its stored number, so UpdateKey must accept it. The control-character
    // refusal applies to a number being set, not to one the record already holds.
    EXPECT_EQ(ErrorCode([&] { f.UpdateKey(*old); }), "(none)");
}

} // namespace
