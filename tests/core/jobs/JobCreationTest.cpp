// New jobs: the web order applied once, jobs made from a release, and the lookup of keys and
// locks to add.
#include "core/jobs/uJobCreation.h"
#include "core/jobs/uJobLookup.h"
#include "core/jobs/uTumbralJob.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Writes straight to the tables and commits, going round the file's own methods. Project therefore
// ends with LoadData.
void DbExec(TTumbralFile& f, const std::string& sql)
{
    auto q = f.Database().CreateQuery();
    q->SetSQL(sql);
    q->Execute();
    q->Close();
    f.Database().Commit();
}

// Keys K1, K2, locks L1, L2 frozen in release 1 as a release leaves them (K2 and L2 in release 2
// with notes), and the web order of the project.
TTumbralFile& Project(const std::string& json)
{
    // Release 1 freezes both keys and both locks. Release 2 holds only K2 and L2, and its notes
    // carry a CRLF line break so the test can show that they are kept as they stand.
    TTumbralFile& f = Global().ProjectFile();
    f.NewFile(":memory:");
    f.InsertKeys(-1, {"K1", "K2"});
    f.InsertLocks(-1, {"L1", "L2"});
    f.SetInfo("JSON", json);
    DbExec(f,
           "insert into releases(release_id, release_date, release_notes) "
           "values(1, '2024-03-05 10:00:00', 'First')");
    DbExec(f,
           "insert into releases(release_id, release_date, release_notes) "
           "values(2, '2024-04-07 11:00:00', 'Second\r\nline')");
    DbExec(f, "update keys set key_version = 1");
    DbExec(f, "update locks set lock_version = 1");
    DbExec(f,
           "insert into rel_keys(key_id, key_number, key_order, key_version, was_deleted) "
           "select key_id, key_number, key_order, 1, 0 from keys");
    DbExec(f,
           "insert into rel_locks(lock_id, lock_number, lock_order, lock_version, "
           "was_deleted) select lock_id, lock_number, lock_order, 1, 0 from locks");
    DbExec(f,
           "insert into rel_keys(key_id, key_number, key_order, key_version, was_deleted) "
           "select key_id, key_number, key_order, 2, 0 from keys where key_number = 'K2'");
    DbExec(f,
           "insert into rel_locks(lock_id, lock_number, lock_order, lock_version, "
           "was_deleted) select lock_id, lock_number, lock_order, 2, 0 from locks "
           "where lock_number = 'L2'");
    f.LoadData();
    return f;
}

// The order mixes readable and unreadable entries. K1's quantity "4" is given as text and still
// counts. K9 is not in the project, and K1x's "many" is no number; neither changes any quantity.
// L1 is absent from the order and keeps its release quantity of 1.
const char* const kOrder = R"({
  "PresetId": "Inline_Generic",
  "ClientInfo": {"Name": "Acme", "ContactPerson": "Ann", "Email": "ann@acme.test",
                 "Phone": "0123", "Notes": "Back door too"},
  "QuotedPrice": 99.5,
  "Keys": [{"Number": "K1", "Quantity": "4"}, {"Number": "K2", "Quantity": 3},
           {"Number": "K9", "Quantity": 2}, {"Number": "K1x", "Quantity": "many"}],
  "Locks": [{"Number": "L2", "Quantity": 2}]
})";

// The title comes from the release date. The notes join the release notes, the client's notes and
// "Price on Web = …" with blank lines between them. The contact fields come from ClientInfo.
TEST(JobCreation, WebOrderAppliedOnceToTheFirstJobWithNotesAppended)
{
    TTumbralFile& f = Project(kOrder);
    const int64_t id = CreateJobFromRelease(f, 1);
    TTumbralJob job(f);
    job.Load(id);
    EXPECT_EQ(job.Title, "05 Mar 2024");
    EXPECT_EQ(job.Notes, "First\r\n\r\nBack door too\r\n\r\nPrice on Web = 99.5");
    EXPECT_EQ(job.ContactName, "Ann");
    EXPECT_EQ(job.ContactEmail, "ann@acme.test");
    EXPECT_EQ(job.ContactNumber, "0123");
    const int64_t k1 = f.FindKeyByNumber("K1")->key_id, k2 = f.FindKeyByNumber("K2")->key_id;
    const int64_t l1 = f.FindLockByNumber("L1")->lock_id, l2 = f.FindLockByNumber("L2")->lock_id;
    EXPECT_EQ(f.GetKeyQuantity(id, k1), 4);
    EXPECT_EQ(f.GetKeyQuantity(id, k2), 3);
    EXPECT_EQ(f.GetLockQuantity(id, l1), 1);
    EXPECT_EQ(f.GetLockQuantity(id, l2), 2);
    // K1's quantity of 4 also creates 4 stamped instances.
    EXPECT_EQ(f.GetKeyStampings(id, k1).size(), 4u);

    // A second job is not the first: nothing of the order.
    const int64_t second = CreateJobFromRelease(f, 2);
    job.Load(second);
    EXPECT_EQ(job.Title, "07 Apr 2024");
    EXPECT_EQ(job.Notes, "Second\r\nline");
    EXPECT_EQ(f.GetKeyQuantity(second, k1), 0);
    EXPECT_EQ(f.GetKeyQuantity(second, k2), 1);
    EXPECT_EQ(f.GetLockQuantity(second, l2), 1);
    f.Close();
}

TEST(JobCreation, MalformedOrderReportsTheParserAndKeepsTheJob)
{
    // The JSON is cut short, so the parser fails.
    TTumbralFile& f = Project("{\"ClientInfo\": ");
    std::string error;
    // The failure lands in the error text and does not abort. The job exists and keeps its release
    // quantity of 1 for K1.
    const int64_t id = CreateJobFromRelease(f, 1, &error);
    EXPECT_NE(error.find("parse error"), std::string::npos) << error;
    ASSERT_NE(f.FindJob(id), nullptr);
    EXPECT_EQ(f.GetKeyQuantity(id, f.FindKeyByNumber("K1")->key_id), 1);

    // A job created otherwise, with the order malformed: the message, nothing applied.
    f.DeleteJob(id);
    TTumbralJob job(f);
    job.CreateNew("Other");
    // Called directly, ApplyWebOrder throws on the malformed order. A release id with no row (7)
    // makes job creation throw.
    EXPECT_THROW(ApplyWebOrder(job), std::runtime_error);
    EXPECT_THROW(CreateJobFromRelease(f, 7), std::exception);
    f.Close();
}

TEST(JobCreation, LookupEntries)
{
    // An empty order: the lookup does not depend on it.
    TTumbralFile& f = Project("");
    f.FindKeyByNumber("K1")->key_description = "Cabinet";
    // The description is set on the loaded record and then stored with UpdateKey.
    f.UpdateKey(*f.FindKeyByNumber("K1"));
    RKey fresh;
    fresh.key_number = "NEW";
    fresh.key_order = 9;
    // NEW is never released, so it shows only when releasedOnly is false.
    f.InsertKey(fresh);

    struct TCase
    {
        bool locks, releasedOnly;
        std::string search;
        std::vector<std::string> expected;
    };

    // A caption is "[number] description" when there is a description, otherwise just the number.
    // The search ignores case and looks in both fields. For example, "e" finds "Cabinet" and "NEW"
    // but not "K2", and "l2" finds L2.
    const std::vector<TCase> cases{
        {false, true, "", {"[K1] Cabinet", "K2"}},
        {false, false, "", {"[K1] Cabinet", "K2", "NEW"}},
        {false, true, "ab", {"[K1] Cabinet"}},
        {false, false, "e", {"[K1] Cabinet", "NEW"}},
        {true, true, "l2", {"L2"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.search);
        std::vector<std::string> got;
        for (const RIDCaption& e : JobLookupEntries(f, c.locks, c.releasedOnly, c.search))
            got.push_back(e.caption);
        EXPECT_EQ(got, c.expected);
    }
    // Non-ASCII letters are upper-cased too (ä to Ä, ÿ to Ÿ), while ß stays as it is.
    EXPECT_EQ(UpperCaseText("straße ärger ÿ"), "STRAßE ÄRGER Ÿ");
    f.Close();
}

} // namespace
