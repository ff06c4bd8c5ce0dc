/*
 * Covers the script helpers. SplitScriptStatements breaks SQL text into statements at blank lines.
 * RunCreationScript runs those statements and, on failure, reports an error text that quotes the
 * failing statement. The upgrade helpers read a version number from an info row, run only the
 * "--Version n" sections above it in script order, and record each applied section's number before
 * the next one runs, so each section sees the version left by the one before. The last test checks
 * that the shipped project upgrade resource splits into the expected sections.
 */
#include "core/common/uResources.h"
#include "core/storage/uMinScript.h"
#include "core/storage/uMinSqlite3.h"

#include <gtest/gtest.h>

namespace {

using Pieces = std::vector<std::string>;

// Each call returns its own new in-memory database, so the tests share no state.
std::unique_ptr<TMinDatabase_Sqlite3> MemoryDb()
{
    auto db = std::make_unique<TMinDatabase_Sqlite3>();
    db->SetFileName(":memory:");
    db->CreateDatabase();
    return db;
}

// Reads the first column of every row as text. An empty vector means the query returned no rows.
std::vector<std::string> Column(TMinDatabase& db, const std::string& sql)
{
    std::vector<std::string> values;
    auto q = db.CreateQuery();
    q->SetSQL(sql);
    q->Open();
    while (q->Next())
        values.push_back(q->GetField(0).AsString());
    return values;
}

// A statement ends at a blank line, which is two line breaks written as "\n", "\r\n" or a bare
// "\r". A single break stays inside the statement. A piece made only of comment lines is dropped,
// but a comment that shares a piece with real SQL is kept. In "a\nb\n\n\n\nc\n", the four breaks
// form a single separator and the trailing "\n" stays on "c".
TEST(Script, StatementSplitting)
{
    const struct
    {
        std::string text;
        Pieces pieces;
    } cases[] = {
        {"a\n\nb", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "b"}},
        {"a\r\rb", {"a", "b"}},
        {"a\r\nb", {"a\r\nb"}}, // one line break keeps the statement whole
        {"a\nb\n\n\n\nc\n", {"a\nb", "c\n"}},
        {"-- only a comment\n\nselect 1", {"select 1"}},
        {"-- first a comment\nselect 1\n\n  -- and\n  -- another\n",
         {"-- first a comment\nselect 1"}},
        {"", {}},
        {"\n\n\n\n", {}},
    };

    for (const auto& c : cases)
        EXPECT_EQ(SplitScriptStatements(c.text), c.pieces) << c.text;
}

TEST(Script, CreationScriptFailureNamesTheStatement)
{
    auto db = MemoryDb();
    try {
        // The comment-only piece between the two statements is dropped, so the second real
        // statement is the one that fails and is the one the message quotes.
        RunCreationScript(*db, "create table a(x)\n\n-- comment only\n\ncreate tabel b(y)");
        FAIL() << "no error";
    } catch (const std::exception& e) {
        const std::string what = e.what();
        // rfind(..., 0) == 0 checks that the message starts with this text. The message begins
        // with the prepare context and SQLite result code 1, then holds the statement after a
        // CRLF.
        EXPECT_EQ(what.rfind("[TSqlite3Query.Prepare](1)", 0), 0u) << what;
        EXPECT_NE(what.find("\r\ncreate tabel b(y)"), std::string::npos) << what;
    }
}

// Each section logs its number and the version recorded before it ran.
const char* const kUpgrade = "this text before the first section is never run\n\n"
                             "--Version 2\ninsert into log select 2, info_value from info\n\n"
                             "--Version 5\ninsert into log select 5, info_value from info\n\n"
                             "--Version x\ninsert into log values(-1, 'unreadable')\n\n"
                             "--Version 6\ninsert into log select 6, info_value from info\n\n"
                             "--Version 7\r\n-- a comment\r\n\r\n"
                             "insert into log select 7, info_value from info\r\n\r\n"
                             "insert into log values(7, 'second statement')\r\n\r\n"
                             "--Version 8\ninsert into log select 8, info_value from info\n";

// The info row "V" holds the version as text, or is left out when version is null. Each section of
// kUpgrade appends a row to log, so the rows show which sections ran and what version each one
// saw.
std::unique_ptr<TMinDatabase_Sqlite3> VersionedDb(const char* version)
{
    auto db = MemoryDb();
    db->ExecSQL("create table info(info_name text primary key, info_value text)");
    db->ExecSQL("create table log(n integer, seen text)");
    if (version)
        db->ExecSQL(std::string("insert into info values('V', '") + version + "')");
    return db;
}

// Starting from "5", sections 2 and 5 are skipped and "Version x" is passed over without running.
// Sections 6, 7 and 8 run in that order, and the callback gets each applied number. V is rewritten
// after each section: section 6 logs "5", section 7 logs "6" and section 8 logs "7". Both
// statements of section 7, split by a CRLF blank line, run. The row ends at "8".
TEST(Script, UpgradeAppliesNewerSectionsInOrder)
{
    auto db = VersionedDb("5");
    std::vector<int> applied;
    EXPECT_TRUE(UpgradeFromVersionRow(*db, kUpgrade, "V", [&](int v) { applied.push_back(v); }));
    EXPECT_EQ(applied, (std::vector<int>{6, 7, 8}));
    EXPECT_EQ(Column(*db, "select n || ':' || seen from log order by rowid"),
              (std::vector<std::string>{"6:5", "7:6", "7:second statement", "8:7"}));
    EXPECT_EQ(Column(*db, "select info_value from info where info_name = 'V'"),
              std::vector<std::string>{"8"});

    // A ceiling stops the upgrade at that version.
    auto capped = VersionedDb("1");
    // The last argument, 6, is the ceiling. Sections 2, 5 and 6 run, and the call returns 6, the
    // last version applied.
    EXPECT_EQ(RunUpgradeScript(*capped, kUpgrade, "V", 1, 6), 6);
    EXPECT_EQ(Column(*capped, "select n from log order by rowid"),
              (std::vector<std::string>{"2", "5", "6"}));
}

TEST(Script, UpgradeLeavesDatabasesWithoutAReadableVersion)
{
    // Covers a missing row, empty text, letters, and a number followed by junk. Each one makes the
    // call return false, and the log stays empty, so no section runs on a guessed version.
    for (const char* version : {static_cast<const char*>(nullptr), "", "abc", "5x"}) {
        auto db = VersionedDb(version);
        EXPECT_FALSE(UpgradeFromVersionRow(*db, kUpgrade, "V")) << (version ? version : "absent");
        EXPECT_TRUE(Column(*db, "select n from log").empty());
    }
}

// The shipped project upgrade resource must split into sections 2 to 7, and none of them may be
// empty. Adding a section to that resource means extending this list.
TEST(Script, ProjectUpgradeScriptHasEverySection)
{
    std::vector<int> versions;
    for (const auto& section : SplitUpgradeScript(ExpandResource("project_upgrade.sql"))) {
        versions.push_back(section.version);
        EXPECT_FALSE(section.statements.empty()) << section.version;
    }
    EXPECT_EQ(versions, (std::vector<int>{2, 3, 4, 5, 6, 7}));
}

} // namespace
