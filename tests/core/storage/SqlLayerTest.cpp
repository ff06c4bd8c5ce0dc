/*
 * Tests the SQLite wrapper layer through in-memory and file databases. Failures are raised as
 * std::exception with text in the form "[Context](code)message", and the first test pins that text
 * exactly for each kind of failure. Other tests follow a query through Prepare, parameter binding,
 * Execute or Open and Next. They also check how it behaves after a failure, after an empty result,
 * and after its database is destroyed. The rest cover 64-bit integers, date text in both
 * directions, savepoint transactions, a backup that gives up on a locked file, and zlib expansion
 * of resources.
 */
#include "TestSupport.h"
#include "core/common/uClock.h"
#include "core/common/uResources.h"
#include "core/storage/uMinSqlite3.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include <zlib.h>

namespace {

std::unique_ptr<TMinDatabase_Sqlite3> MemoryDb()
{
    auto db = std::make_unique<TMinDatabase_Sqlite3>();
    db->SetFileName(":memory:");
    db->CreateDatabase();
    return db;
}

// Returns the what() text of any std::exception thrown by action, or "<no error>" when action
// returns normally. This lets each case compare one string.
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

// Returns -1 when the count query yields no row. The table name is pasted into the SQL unquoted,
// so it must be a plain identifier.
int64_t Count(TMinDatabase& db, const std::string& table)
{
    auto q = db.CreateQuery();
    q->SetSQL("select count(*) from " + table);
    q->Open();
    return q->Next() ? q->GetField(0).AsInteger() : -1;
}

// Creates a file database at dir/leaf holding one row in t and returns only the path. The database
// object is local to this function.
std::string MakeFileDb(const std::string& dir, const std::string& leaf)
{
    std::string path = dir + "/" + leaf;
    TMinDatabase_Sqlite3 db;
    db.SetFileName(path);
    db.CreateDatabase();
    db.ExecSQL("create table t(id integer primary key, v text)");
    db.ExecSQL("insert into t values(1, 'one')");
    return path;
}

TEST(SqlLayer, FailureMessages)
{
    const std::string dir = FreshDir("sql-errors");
    const std::string existing = MakeFileDb(dir, "existing.db");
    const std::string junk = dir + "/junk.db";
    // Writes 4096 bytes of 'x'. Opening this file still succeeds; the "file is not a database"
    // error (code 26) appears only at CopyTo.
    std::ofstream(junk) << std::string(4096, 'x');

    auto db = MemoryDb();
    db->ExecSQL("create table t(id integer primary key, v text)");
    db->ExecSQL("insert into t values(1, 'one')");

    struct Case
    {
        const char* what;
        std::function<void()> action;
        std::string expected;
    };

    const std::vector<Case> cases = {
        {"field not found",
         [&] {
             auto q = db->CreateQuery();
             q->SetSQL("select id from t");
             q->Open();
             q->GetFieldByName("nothing");
         },
         "[TMinQuery.GetFieldByName]Field Not Fount \"nothing\""},
        {"param not found",
         [&] {
             auto q = db->CreateQuery();
             q->SetSQL("select v from t where id = :id");
             q->Prepare();
             q->GetParamByName("key");
         },
         "[TMinQuery.GetParamByName] Param Not Found"},
        {"open of a missing file",
         [&] {
             TMinDatabase_Sqlite3 missing;
             missing.SetFileName(dir + "/missing.db");
             missing.Open();
         },
         "[TMinDatabase_Sqlite3.Open] File Not Found \"" + dir + "/missing.db\""},
        {"create over an existing file",
         [&] {
             TMinDatabase_Sqlite3 again;
             again.SetFileName(existing);
             again.CreateDatabase();
         },
         "[TSqlite3Database.CreateDatabase]File Exits"},
        {"prepare",
         [&] { db->ExecSQL("select * from nosuch"); },
         "[TSqlite3Query.Prepare](1)no such table: nosuch"},
        {"execute",
         [&] { db->ExecSQL("insert into t values(1, 'again')"); },
         "[TMinQuery_Sqlite3.Execute](19)UNIQUE constraint failed: t.id"},
        {"open",
         [&] {
             auto q = db->CreateQuery();
             // abs of the smallest 64-bit integer overflows inside SQLite. The error comes from
             // Open because Open already steps to the first row.
             q->SetSQL("select abs(-9223372036854775807 - 1)");
             q->Open();
         },
         "[TSqlite3Query.Open](1)integer overflow"},
        {"transaction on a closed database",
         [&] {
             TMinDatabase_Sqlite3 closed;
             // This database was never opened, so the wrapper's own statement that starts the
             // transaction fails.
             closed.GetDefaultTransaction()->StartTransaction();
         },
         "[TSqlite3Transaction.QuickSql]Failed"},
        {"copy from a closed database",
         [&] {
             TMinDatabase_Sqlite3 closed;
             closed.CopyTo(":memory:");
         },
         "[TMinDatabase_Sqlite3.CopyTo] Source Database Not Open"},
        {"copy of a file that is no database",
         [&] {
             TMinDatabase_Sqlite3 source;
             source.SetFileName(junk);
             source.Open();
             source.CopyTo(":memory:");
         },
         "[TSqlite3Database.CopyTo](26)file is not a database"},
        {"query without a database",
         [&] { TMinQuery_Sqlite3 q(nullptr); },
         "[TMinQuery.Create] Invalid Database Object"},
        {"transaction without a database",
         [&] { TMinTransaction_Sqlite3 t(nullptr); },
         "[TMinTransaction.Create] Invalid Database Object"},
        // A failing return code raises even when the connection itself reports no error.
        {"failure code without a connection error",
         [&] { db->RaiseError("Ctx", SQLITE_BUSY); },
         "[Ctx](5)database is locked"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.action), c.expected) << c.what;

    // A file copy never creates its missing source.
    TMinDatabase_Sqlite3 copier;
    copier.SetFileName(dir + "/absent.db");
    // Code 14 is SQLite's cannot-open code. Only the prefix is checked, because the rest of the
    // message is not pinned.
    EXPECT_EQ(ErrorOf([&] {
                  copier.CopyDatabaseTo(dir + "/copy.db");
              }).rfind("[TSqlite3Database.CopyDatabase](14)", 0),
              0u);
    EXPECT_FALSE(std::filesystem::exists(dir + "/absent.db"));
}

TEST(SqlLayer, FailedStatementLeavesQueryIdle)
{
    auto db = MemoryDb();
    db->ExecSQL("create table t(id integer primary key)");
    db->ExecSQL("insert into t values(1)");
    auto q = db->CreateQuery();
    q->SetSQL("insert into t values(:id)");
    q->Prepare();
    q->GetParamByName("id").SetAsInteger(1);
    // After a failed Execute the statement is dropped: it is no longer prepared and its parameters
    // are gone. The caller must Prepare again before binding new values.
    EXPECT_THROW(q->Execute(), EMinDatabaseError);
    EXPECT_FALSE(q->IsPrepared());
    EXPECT_EQ(q->ParamCount(), 0);
}

TEST(SqlLayer, ParametersAndFieldsByNameOrPosition)
{
    auto db = MemoryDb();
    auto q = db->CreateQuery();
    // Parameter names lose their ":", "@" or "$" prefix. "?4" is named "4", and a bare "?" has an
    // empty name, so it can only be reached by position.
    q->SetSQL("select :a, @b, $c, ?4, ?");
    q->Prepare();
    std::vector<std::string> names;
    for (int i = 0; i < q->ParamCount(); ++i)
        names.push_back(q->GetParam(i).Name());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "4", ""}));

    db->ExecSQL("create table t(key_id integer, key_number text)");
    q->SetSQL("insert into t(key_id, key_number) values(:KEY_ID, ?)");
    q->Prepare();
    // Parameter lookups ignore case, so "key_id", "KEY_ID" and "Key_Id" all find :KEY_ID. Field
    // lookups below work the same way.
    q->GetParamByName("key_id").SetAsInteger(7);
    q->GetParam(1).SetAsString("K7");
    q->Execute();
    // Prepared once, executed again with new values.
    q->GetParamByName("Key_Id").SetAsInteger(8);
    q->GetParam(1).SetNull();
    q->Execute();
    // The inserts ran inside the default transaction, which they opened, so a commit is needed
    // before the select.
    q->GetTransaction()->Commit();

    q->SetSQL("select key_id, key_number from t order by key_id");
    q->Open();
    ASSERT_TRUE(q->Next());
    EXPECT_EQ(q->GetFieldByName("KEY_ID").AsInteger(), 7);
    EXPECT_EQ(q->GetFieldByName("Key_Number").AsString(), "K7");
    ASSERT_TRUE(q->Next());
    // A NULL field reports IsNull, but AsString turns it into "". Only IsNull tells NULL apart
    // from an empty string.
    EXPECT_TRUE(q->GetFieldByName("key_number").IsNull());
    EXPECT_EQ(q->GetFieldByName("key_number").AsString(), "");
    EXPECT_FALSE(q->Next());
}

TEST(SqlLayer, OnlyTheFirstOfTwoStatementsRuns)
{
    auto db = MemoryDb();
    db->ExecSQL("create table t(id integer)");
    // Text after the first statement is ignored without an error, so only one row is inserted.
    db->ExecSQL("insert into t values(1); insert into t values(2)");
    EXPECT_EQ(Count(*db, "t"), 1);
}

TEST(SqlLayer, NextOnEmptyAndNonEmptyResults)
{
    auto db = MemoryDb();
    db->ExecSQL("create table t(id integer, v text)");
    db->ExecSQL("insert into t values(1, 'one')");
    db->ExecSQL("insert into t values(2, 'two')");
    auto q = db->CreateQuery();

    q->SetSQL("select v from t where id = :id");
    q->Prepare();
    q->GetParamByName("id").SetAsInteger(99);
    q->Open();
    // With no matching row, Open leaves the query inactive and Next returns false at once.
    EXPECT_FALSE(q->IsActive());
    EXPECT_FALSE(q->Next());
    // The same prepared statement opens again with another value after running dry.
    q->GetParamByName("id").SetAsInteger(2);
    q->Open();
    EXPECT_TRUE(q->IsActive());
    // Open has already stepped to the first row, yet the first Next still returns that same row.
    // So a plain while (Next()) loop visits every row exactly once.
    EXPECT_EQ(q->GetField(0).AsString(), "two"); // Open has read the first row already
    ASSERT_TRUE(q->Next());
    EXPECT_EQ(q->GetField(0).AsString(), "two");
    EXPECT_FALSE(q->Next());

    q->SetSQL("select id from t order by id");
    q->Open();
    std::vector<int64_t> ids;
    while (q->Next())
        ids.push_back(q->GetField(0).AsInteger());
    EXPECT_EQ(ids, (std::vector<int64_t>{1, 2}));
    EXPECT_FALSE(q->Next());
}

TEST(SqlLayer, IntegersKeepSixtyFourBits)
{
    auto db = MemoryDb();
    db->ExecSQL("create table t(n integer)");
    // These values sit at the ends of the 64-bit range and at 2^53 + 1, which a double cannot hold
    // exactly. They must survive binding, reading as an integer, printing in decimal, and reading
    // back from the text cast.
    const std::vector<int64_t> values = {std::numeric_limits<int64_t>::min(),
                                         -1,
                                         int64_t{1} << 31,
                                         (int64_t{1} << 53) + 1,
                                         std::numeric_limits<int64_t>::max()};
    auto q = db->CreateQuery();
    q->SetSQL("insert into t values(?)");
    q->Prepare();
    for (int64_t v : values) {
        q->GetParam(0).SetAsInteger(v);
        q->Execute();
    }
    q->SetSQL("select n, cast(n as text) from t order by rowid");
    q->Open();
    for (int64_t v : values) {
        ASSERT_TRUE(q->Next());
        EXPECT_EQ(q->GetField(0).AsInteger(), v);
        EXPECT_EQ(q->GetField(0).AsString(), std::to_string(v));
        EXPECT_EQ(q->GetField(1).AsInteger(), v); // from text
    }

    // Reals truncate toward zero and stop at the ends of the range.
    const std::vector<std::pair<double, int64_t>> reals = {
        {2.9, 2},
        {-2.9, -2},
        {1e30, std::numeric_limits<int64_t>::max()},
        {-1e30, std::numeric_limits<int64_t>::min()}};
    for (const auto& [real, integer] : reals) {
        TMinField f;
        // A real converts to an integer by truncation, so 2.9 gives 2 and -2.9 gives -2. Values
        // past the range, such as 1e30, clamp to the int64 limit instead of wrapping.
        f.SetAsFloat(real);
        EXPECT_EQ(f.AsInteger(), integer) << real;
    }
}

TEST(SqlLayer, DateTimeParameterIsStoredAsText)
{
    auto db = MemoryDb();
    db->ExecSQL("create table t(d date)");
    const TDateTime moment = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
    auto q = db->CreateQuery();
    q->SetSQL("insert into t values(:d)");
    q->Prepare();
    // A date/time parameter is bound as "YYYY-MM-DD HH:MM:SS" text, which typeof confirms. Reading
    // it back must land within half a second of the original.
    q->GetParamByName("d").SetAsDateTime(moment);
    q->Execute();
    q->SetSQL("select d, typeof(d) from t");
    q->Open();
    ASSERT_TRUE(q->Next());
    EXPECT_EQ(q->GetField(0).AsString(), "2024-03-05 14:07:09");
    EXPECT_EQ(q->GetField(1).AsString(), "text");
    EXPECT_NEAR(q->GetField(0).AsDateTime(), moment, 0.5 * kOneSecond);
}

TEST(SqlLayer, DateTextReader)
{
    struct Case
    {
        const char* text;
        bool ok;
        std::vector<int> parts; // year, month, day, hour, minute, second, millisecond
    };

    // The accepted forms are year-month-day with an optional time and fraction,
    // day-month-name-year with an optional 12-hour clock, and day/month/year. 12 AM is read as
    // hour 0 and 12 PM stays 12. A fraction counts as milliseconds, so ".5" is 500 and ".123" is
    // 123. The reader rejects out-of-range fields, a year in the middle, a two-digit year and
    // unknown month names.
    const Case cases[] = {
        {"2024-03-05 14:07:09", true, {2024, 3, 5, 14, 7, 9, 0}},
        {"5 Mar 2024 2:07 PM", true, {2024, 3, 5, 14, 7, 0, 0}},
        {"5 march 2024", true, {2024, 3, 5, 0, 0, 0, 0}},
        {"05/03/2024", true, {2024, 3, 5, 0, 0, 0, 0}},
        {"12 Jan 2024 12:30 AM", true, {2024, 1, 12, 0, 30, 0, 0}},
        {"12 Jan 2024 12:30 PM", true, {2024, 1, 12, 12, 30, 0, 0}},
        {"2024-03-05 14:07:09.5", true, {2024, 3, 5, 14, 7, 9, 500}},
        {"2024-03-05 14:07:09.123", true, {2024, 3, 5, 14, 7, 9, 123}},
        {"29 Feb 2024", true, {2024, 2, 29, 0, 0, 0, 0}},
        {"2024/13/05", false, {}},
        {"05-2024-03", false, {}},       // year in the middle
        {"30 February 2024", false, {}}, // no such day
        {"2024-03-00", false, {}},
        {"2024-03-05 24:00", false, {}},
        {"2024-03-05 10:60", false, {}},
        {"2024-03-05 10:00:60", false, {}},
        {"2024-03-05 ten", false, {}},
        {"5 Foo 2024", false, {}},
        {"2024 03", false, {}},
        {"24-03-05", false, {}},
        // An hour past the int's end less 12: the afternoon's hours must not overflow it.
        {"12 Jan 2024 2147483647 PM", false, {}},
        {"12 Jan 2024 2147483636 PM", false, {}},
    };
    for (const auto& c : cases) {
        TDateTime v = -1;
        // ASSERT stops at the first mismatch, so the rest of the loop never decodes a value the
        // reader did not produce.
        ASSERT_EQ(TryReadDateText(c.text, v), c.ok) << c.text;
        if (!c.ok)
            continue;
        int y, m, d, h, n, s, ms;
        DecodeDateTime(v, y, m, d, h, n, s, ms);
        EXPECT_EQ(std::vector<int>({y, m, d, h, n, s, ms}), c.parts) << c.text;
    }

    // An unreadable text column reads as date 0.
    TMinField f;
    f.SetAsUTF8String("2024/13/05");
    EXPECT_EQ(f.AsDateTime(), 0.0);
    f.SetAsUTF8String("2024-03-05 14:07:09");
    EXPECT_NEAR(f.AsDateTime(), EncodeDateTime(2024, 3, 5, 14, 7, 9, 0), 1e-9);
}

// In this wrapper a transaction is a savepoint. Rollback discards the insert and ends the
// transaction, but any later query, such as the one in Count, opens a new savepoint implicitly.
TEST(SqlLayer, SavepointRollbackDiscardsAndEnds)
{
    auto db = MemoryDb();
    db->ExecSQL("create table t(id integer)");
    TMinTransaction* t = db->GetDefaultTransaction();

    t->StartTransaction();
    // Creating a query and setting its SQL does not start or end a transaction.
    db->CreateQuery()->SetSQL(""); // no effect on the transaction
    {
        auto q = db->CreateQuery();
        q->SetSQL("insert into t values(1)");
        q->Execute();
    }
    t->Rollback();
    EXPECT_FALSE(t->InTransaction());
    EXPECT_EQ(Count(*db, "t"), 0);
    t->Commit(); // the count query opened the savepoint again
    // The savepoint is gone: the connection is back in autocommit mode.
    EXPECT_NE(sqlite3_get_autocommit(db->Handle()), 0);

    // Starting inside an open transaction keeps the work done so far.
    t->StartTransaction();
    db->CreateQuery()->Execute(); // idle query: nothing
    auto q = db->CreateQuery();
    q->SetSQL("insert into t values(1)");
    q->Execute();
    // A second StartTransaction neither commits nor discards the earlier insert, and one Commit
    // keeps both rows. The Count query after it opens a savepoint again, which is why a second
    // Commit follows before the autocommit check.
    t->StartTransaction();
    q->SetSQL("insert into t values(2)");
    q->Execute();
    t->Commit();
    EXPECT_EQ(Count(*db, "t"), 2);
    t->Commit();
    EXPECT_NE(sqlite3_get_autocommit(db->Handle()), 0);
}

TEST(SqlLayer, EmptyAndCommentOnlyStatementsDoNothing)
{
    auto db = MemoryDb();
    // Each of these texts compiles to no statement at all. Both ExecSQL and Open must accept it
    // and report no rows and no fields.
    for (const char* sql : {"", "   \n  ", "-- only a comment", "/* a block */", ";"}) {
        EXPECT_NO_THROW(db->ExecSQL(sql)) << sql;
        auto q = db->CreateQuery();
        q->SetSQL(sql);
        EXPECT_NO_THROW(q->Open()) << sql;
        EXPECT_FALSE(q->Next()) << sql;
        EXPECT_EQ(q->FieldCount(), 0) << sql;
    }
}

TEST(SqlLayer, QueriesAndTransactionsOutliveTheirDatabase)
{
    auto db = MemoryDb();
    db->ExecSQL("create table t(id integer)");
    db->ExecSQL("insert into t values(1)");
    auto q = db->CreateQuery();
    q->SetSQL("select id from t");
    q->Open();
    ASSERT_TRUE(q->IsActive());
    auto t = db->CreateTransaction();
    t->StartTransaction();
    // Destroying the database detaches its query and transaction. The query becomes inactive and
    // unprepared, the transaction leaves its open state, and Database() returns null.
    db.reset();
    // Closed and detached: still safe to use and to destroy.
    EXPECT_FALSE(q->IsActive());
    EXPECT_FALSE(q->IsPrepared());
    EXPECT_FALSE(t->InTransaction());
    EXPECT_EQ(t->Database(), nullptr);
    // Reopening a detached query raises the same invalid-database error as creating a query
    // without a database.
    EXPECT_EQ(ErrorOf([&] { q->Open(); }), "[TMinQuery.Create] Invalid Database Object");
    q.reset();
    t.reset();
}

TEST(SqlLayer, BusyBackupGivesUp)
{
    const std::string dir = FreshDir("sql-busy");
    const std::string path = MakeFileDb(dir, "busy.db");
    TMinDatabase_Sqlite3 holder;
    // AutoTransaction is off so that the explicit "begin exclusive" controls the lock. The
    // uncommitted insert keeps the file locked against the copier.
    holder.AutoTransaction = false;
    holder.SetFileName(path);
    holder.Open();
    holder.ExecSQL("begin exclusive");
    holder.ExecSQL("insert into t values(2, 'two')");

    // Two retries make the backup fail quickly with SQLite's busy code 5. The setting is put back
    // to 300 right afterwards because it outlives this test.
    SetBackupBusyRetries(2);
    TMinDatabase_Sqlite3 copier;
    copier.SetFileName(path);
    const std::string error = ErrorOf([&] { copier.CopyDatabaseTo(dir + "/copy.db"); });
    SetBackupBusyRetries(300);
    EXPECT_EQ(error, "[TSqlite3Database.CopyDatabase](5)database is locked");
    // Rolling back releases the exclusive lock and drops the uncommitted row.
    holder.ExecSQL("rollback");
}

TEST(SqlLayer, ExpandCompressed)
{
    const std::string text = "create table info (info_name text)\n\n-- and more\n";
    // compressBound gives the largest size compress may need. compress then shrinks size to the
    // real length, and the buffer is cut to that length before the data is expanded.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<unsigned char> packed(size);
    ASSERT_EQ(
        compress(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size()),
        Z_OK);
    packed.resize(size);
    EXPECT_EQ(ExpandCompressed(packed.data(), packed.size()), text);

    std::vector<unsigned char> damaged = packed;
    damaged[packed.size() / 2] ^= 0xFF;
    damaged[packed.size() - 1] ^= 0xFF; // the checksum at the end catches what inflate does not
    std::vector<unsigned char> cut(packed.begin(), packed.begin() + packed.size() / 2);
    const std::vector<unsigned char> garbage = {'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'};
    // A corrupted stream, a stream cut in half and bytes that were never zlib all fail with the
    // same "Compress Failed" text.
    for (const auto* data :
         std::vector<const std::vector<unsigned char>*>{&damaged, &cut, &garbage})
        EXPECT_EQ(ErrorOf([&] { ExpandCompressed(data->data(), data->size()); }),
                  "Compress Failed");

    // ExpandResource returns the creation script as plain SQL text, so a table definition can be
    // found in it.
    EXPECT_NE(ExpandResource("project_create.sql").find("create table info"), std::string::npos);
}

} // namespace
