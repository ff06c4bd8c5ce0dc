// Keys and locks brought in from CSV files: the hierarchy a parent column builds, and imports
// that either complete or leave the project exactly as it was.
#include "EngineFixture.h"
#include "TestSupport.h"
#include "core/common/uTumbralException.h"
#include "core/io/uCsvImport.h"
#include "core/io/uImportKeys.h"
#include "core/storage/uMinSqlite3.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

class CsvImportTest : public EngineTest
{
protected:
    // The numbers of the keys that operate the lock, sorted.
    std::set<std::string> KeysOf(const std::string& lockNumber)
    {
        // Tests every key against the lock; an unknown lock gives a set naming it, so the
        // comparison fails with a readable message.
        std::set<std::string> numbers;
        PLock lock = file().FindLockByNumber(lockNumber);
        if (!lock)
            return {"no lock " + lockNumber};
        for (int i = 0; i < file().KeyCount(); ++i)
            if (file().IsKeyLock(file().KeyAt(i)->key_id, lock->lock_id))
                numbers.insert(file().KeyAt(i)->key_number);
        return numbers;
    }

    std::vector<std::string> KeyNumbersInOrder()
    {
        std::vector<std::string> numbers;
        for (PKey k : file().KeysByOrder())
            numbers.push_back(k->key_number);
        return numbers;
    }

    std::vector<std::string> LockNumbersInOrder()
    {
        std::vector<std::string> numbers;
        for (PLock l : file().LocksByOrder())
            numbers.push_back(l->lock_number);
        return numbers;
    }

    // Counts rows in the database table, or -1 when no row comes back, to check the database
    // against the in-memory lists.
    int64_t Rows(const std::string& table)
    {
        auto q = file().Database().CreateQuery();
        q->SetSQL("select count(*) from " + table);
        q->Open();
        int64_t n = q->Next() ? q->GetField(0).AsInteger() : -1;
        q->Close();
        return n;
    }

    // Looks up each role by header name; FindColumn gives the column's position, as the numbered
    // case below shows with "2" at 1.
    RCsvKeyColumns AllColumns(const TCsvTable& t)
    {
        RCsvKeyColumns c;
        c.Number = t.FindColumn("Number");
        c.Description = t.FindColumn("Description");
        c.Cuts = t.FindColumn("Cuts");
        c.Parent = t.FindColumn("Parent");
        return c;
    }
};

// T over M1 and M2, three leaves under them, and X whose parent NOPE names no row; only C11 has
// cuts.
const char* const kThreeLevels = "Number,Description,Parent,Cuts\r\n"
                                 "T,Top,,\r\n"
                                 "M1,Master 1,T,\r\n"
                                 "M2,Master 2,T,\r\n"
                                 "C11,Office,M1,123456\r\n"
                                 "C12,Store,M1,\r\n"
                                 "C21,Hall,M2,\r\n"
                                 "X,Shed,NOPE,\r\n";

TEST_F(CsvImportTest, ColumnsAreNamedByTheFirstLineOrNumbered)
{
    const std::string text = "Number,Description,Parent\nK1,A,\n";
    // With true the first line names the columns and is not a record; with false columns are
    // numbered from "1" and that line is read as data.
    TCsvTable named = ParseCsvTable(text, true);
    EXPECT_EQ(named.Columns, (std::vector<std::string>{"Number", "Description", "Parent"}));
    EXPECT_EQ(named.Records.size(), 1u);
    TCsvTable numbered = ParseCsvTable(text, false);
    EXPECT_EQ(numbered.Columns, (std::vector<std::string>{"1", "2", "3"}));
    ASSERT_EQ(numbered.Records.size(), 2u);
    EXPECT_EQ(numbered.Records[0][0], "Number"); // the first line is a key then
    EXPECT_EQ(numbered.FindColumn("2"), 1);
}

TEST_F(CsvImportTest, ParentColumnBuildsTheHierarchyWithOneLockPerLowestKey)
{
    // A key and lock already in the project, so the imported ones must come after them.
    AddKey("A");
    AddLock("LA");
    const TCsvTable table = ParseCsvTable(kThreeLevels, true);
    ImportCsvKeys(file(), table, AllColumns(table), true);

    // Imported keys follow the existing ones; locks only for keys without children, and a
    // parent that names no row leaves a top-level key.
    EXPECT_EQ(KeyNumbersInOrder(),
              (std::vector<std::string>{"A", "T", "M1", "M2", "C11", "C12", "C21", "X"}));
    // Each lock takes its leaf key's number and description.
    EXPECT_EQ(LockNumbersInOrder(), (std::vector<std::string>{"LA", "C11", "C12", "C21", "X"}));
    EXPECT_EQ(file().FindLockByNumber("C12")->lock_description, "Store");
    // A leaf lock is opened by its own key and every ancestor up to the top.
    EXPECT_EQ(KeysOf("C11"), (std::set<std::string>{"C11", "M1", "T"}));
    EXPECT_EQ(KeysOf("C21"), (std::set<std::string>{"C21", "M2", "T"}));
    EXPECT_EQ(KeysOf("X"), (std::set<std::string>{"X"}));
    // C11, C12 and C21 have three openers each and X only itself: 3 × 3 + 1 = 10 links.
    EXPECT_EQ(Rows("key_lock"), 10);
    // Exactly the keys with cuts carry them as given from outside.
    for (PKey k : file().KeysByOrder())
        EXPECT_EQ(k->key_version, k->key_number == "C11" ? -1 : 0) << k->key_number;
    EXPECT_EQ(file().FindKeyByNumber("C11")->key_cuts, "123456");
    // The indexes were rebuilt and the pinnings computed from the links.
    EXPECT_FALSE(file().BatchMode());
    EXPECT_NE(file().FindLockByNumber("C11")->lock_pinning, "");
}

TEST_F(CsvImportTest, KeysOnlyIgnoreTheParentColumn)
{
    const TCsvTable table = ParseCsvTable(kThreeLevels, true);
    // With locks off the parent column is ignored: seven keys, no locks, no links, yet C11's cuts
    // still set version -1.
    ImportCsvKeys(file(), table, AllColumns(table), false);
    EXPECT_EQ(file().KeyCount(), 7);
    EXPECT_EQ(file().LockCount(), 0);
    EXPECT_EQ(file().KeyLockCount(), 0);
    EXPECT_EQ(file().FindKeyByNumber("C11")->key_version, -1);
    EXPECT_EQ(file().FindKeyByNumber("C12")->key_version, 0);
}

TEST_F(CsvImportTest, CyclicParentsEndTheWalk)
{
    // A and B name each other; C hangs below A.
    const TCsvTable table = ParseCsvTable("Number,Parent\nA,B\nB,A\nC,A\nS,S\n", true);
    RCsvKeyColumns columns;
    columns.Number = 0;
    columns.Parent = 1;
    // Only the number and parent columns are set; the others keep their RCsvKeyColumns defaults.
    ImportCsvKeys(file(), table, columns, true);
    // A and B each have a child, so only C gets a lock; walking up from C reaches A and B and
    // stops when the cycle comes round.
    EXPECT_EQ(LockNumbersInOrder(), (std::vector<std::string>{"C"}));
    EXPECT_EQ(KeysOf("C"), (std::set<std::string>{"A", "B", "C"}));
    // A row that is its own parent has a child (itself) and no lock.
    EXPECT_EQ(file().FindLockByNumber("S"), nullptr);
}

TEST_F(CsvImportTest, AFaultyFileLeavesTheProjectAsItWas)
{
    struct TCase
    {
        const char* what;
        std::string csv;
        bool locks;
        const char* code;
        std::vector<std::string> args;
    };

    // Each case breaks one rule: a repeated number with or without locks, an empty number, a key
    // or lock number already in the project, or a tab inside a number; the code and any given
    // arguments are checked.
    const TCase cases[] = {
        {"repeated number",
         "Number,Parent\nK1,\nK2,K1\nK1,\n",
         true,
         "Error_KeyNumberInUse",
         {"K1"}},
        {"repeated without locks", "Number\nK1\nK2\nK1\n", false, "Error_KeyNumberInUse", {"K1"}},
        {"empty number", "Number,Parent\nK1,\n,K1\n", true, "Error_KeyNumberRequired", {}},
        {"key in the project", "Number\nK9\nOLD\n", false, "Error_KeyNumberInUse", {"OLD"}},
        {"lock in the project",
         "Number,Parent\nK1,\nLOLD,K1\n",
         true,
         "Error_LockNumberInUse",
         {"LOLD"}},
        {"control character", "Number\nK1\n\"K\tX\"\n", false, "Error_KeyNumberControlChars", {}},
    };
    // OLD, LOLD and their link are the three rows every failed import must leave in place.
    AddKey("OLD");
    PLock old = AddLock("LOLD");
    Link(file().FindKeyByNumber("OLD"), old);
    for (const auto& c : cases) {
        const TCsvTable table = ParseCsvTable(c.csv, true);
        RCsvKeyColumns columns;
        columns.Number = 0;
        columns.Parent = table.FindColumn("Parent");
        try {
            ImportCsvKeys(file(), table, columns, c.locks);
            ADD_FAILURE() << c.what << ": imported";
        } catch (const TTumbralException& e) {
            EXPECT_EQ(e.Code(), c.code) << c.what;
            if (!c.args.empty()) {
                EXPECT_EQ(e.Args(), c.args) << c.what;
            }
        }
        // After each failure the lists and the tables hold only the starting key, lock and link.
        EXPECT_EQ(KeyNumbersInOrder(), std::vector<std::string>{"OLD"}) << c.what;
        EXPECT_EQ(LockNumbersInOrder(), std::vector<std::string>{"LOLD"}) << c.what;
        EXPECT_EQ(Rows("keys") + Rows("locks") + Rows("key_lock"), 3) << c.what;
    }
}

TEST_F(CsvImportTest, AFailureInsideTheWritesRollsEverythingBack)
{
    AddKey("OLD");
    try {
        // The body writes a key, a lock and a link before throwing, so the test checks that writes
        // already made are undone, not just that errors are caught first.
        RunImportTransaction(file(), true, [&] {
            PKey key = AddKey("NEW1");
            PLock lock = AddLock("L1");
            file().SetKeyLock(key->key_id, lock->lock_id, true);
            throw TTumbralException("Error_KeyNumberInUse", {"NEW3"});
        });
        FAIL() << "no error";
    } catch (const TTumbralException& e) {
        EXPECT_EQ(e.Code(), "Error_KeyNumberInUse");
    }
    // Batch mode is switched off again after the failure.
    EXPECT_FALSE(file().BatchMode());
    EXPECT_EQ(KeyNumbersInOrder(), std::vector<std::string>{"OLD"});
    EXPECT_EQ(file().LockCount(), 0);
    EXPECT_EQ(file().KeyLockCount(), 0);
    EXPECT_EQ(Rows("keys"), 1);
    EXPECT_EQ(Rows("locks") + Rows("key_lock"), 0);
    // The project goes on working.
    AddKey("AFTER");
    EXPECT_EQ(Rows("keys"), 2);
}

TEST_F(CsvImportTest, LocksFollowTheProjectsLocks)
{
    AddLock("L0");
    // Read without a header: column 0 gives the number and column 1 the description; the quoted
    // "Back, left" keeps its comma.
    const TCsvTable table = ParseCsvTable("L1,Front door\nL2,\"Back, left\"\n", false);
    ImportCsvLocks(file(), table, 0, 1);
    EXPECT_EQ(LockNumbersInOrder(), (std::vector<std::string>{"L0", "L1", "L2"}));
    EXPECT_EQ(file().FindLockByNumber("L2")->lock_description, "Back, left");
    // Imported locks get no hardware.
    EXPECT_EQ(file().FindLockByNumber("L2")->hardware_id, 0);

    // A number already in the project, a blank line followed by a repeated L3, and an empty quoted
    // number; -1 is passed for the description column.
    for (const char* csv : {"L3\nL0\n", "L3\n\nL4\nL3\n", "L3\n\"\"\n"}) {
        EXPECT_THROW(ImportCsvLocks(file(), ParseCsvTable(csv, false), 0, -1), TTumbralException)
            << csv;
        // Each failure leaves exactly the three locks that were there before.
        EXPECT_EQ(Rows("locks"), 3) << csv;
    }
}

TEST_F(CsvImportTest, ReadsTheFileOrNamesWhyNot)
{
    const std::string dir = FreshDir("csv-import-read");
    // The file begins with a UTF-8 byte order mark and holds one high byte on its own, which is
    // expected back as a two-byte UTF-8 sequence; the semicolon does not split columns.
    std::ofstream(dir + "/keys.csv", std::ios::binary) << "\xEF\xBB\xBFNumber;X\r\nK\xFC\r\n";
    TCsvTable t = ReadCsvTable(dir + "/keys.csv", true);
    EXPECT_EQ(t.Columns, std::vector<std::string>{"Number;X"});
    EXPECT_EQ(t.Records, (std::vector<std::vector<std::string>>{{"K\xC3\xBC"}}));
    // A missing file and a directory fail with different error codes.
    for (const auto& [path, code] :
         {std::pair<std::string, std::string>{dir + "/none.csv", "File Not Found"},
          {dir, "Failed to open file"}}) {
        try {
            ReadCsvTable(path, true);
            ADD_FAILURE() << path;
        } catch (const TTumbralException& e) {
            EXPECT_EQ(e.Code(), code);
        }
    }
}

} // namespace
