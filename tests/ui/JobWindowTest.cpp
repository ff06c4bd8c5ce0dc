// The jobs page and the job window, driven as a user would: a job created from the page, a
// quantity typed, a stamping cleared, the job closed.
#include "UiTestSupport.h"
#include "core/common/uClock.h"
#include "core/common/uPrompts.h"
#include "core/engine/uSystemType.h"
#include "core/jobs/uJobFormat.h"
#include "core/jobs/uTumbralJob.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uQtPlatform.h"
#include "ui/jobs/ufrmJob.h"
#include "ui/jobs/ufrmJob_Widgets.h"
#include "ui/jobs/upgJobs.h"
#include "ui/workspace/ufrmProject.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace {

// Runs one statement and commits straight away, so the change is in the database before LoadData
// or a later query reads it.
void DbExec(TTumbralFile& f, const std::string& sql)
{
    auto q = f.Database().CreateQuery();
    q->SetSQL(sql);
    q->Execute();
    q->Close();
    f.Database().Commit();
}

// Returns the first column of the first row as an integer, or -1 when the query yields no row;
// nothing is committed.
int64_t DbInt(TTumbralFile& f, const std::string& sql)
{
    auto q = f.Database().CreateQuery();
    q->SetSQL(sql);
    q->Open();
    const int64_t v = q->Next() ? q->GetField(0).AsInteger() : -1;
    q->Close();
    return v;
}

// Each test starts with an in-memory project holding K1, K2 and L1 at version 1, with release 1
// current.
class JobWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        InstallQtPlatform();
        // The fixture's scripted prompts are registered globally here; TearDown removes them
        // because m_prompts is destroyed with the fixture.
        SetGlobalPrompts(&m_prompts);
        TTumbralFile& f = File();
        f.NewFile(":memory:");
        f.InsertKeys(-1, {"K1", "K2"});
        f.InsertLocks(-1, {"L1"});
        DbExec(f,
               "insert into releases(release_id, release_date) "
               "values(1, '2024-03-05 10:00:00')");
        // The versions are set with plain SQL behind the file's back, which is why LoadData must
        // run afterwards before the release is made current.
        DbExec(f, "update keys set key_version = 1");
        DbExec(f, "update locks set lock_version = 1");
        f.LoadData();
        f.SetCurrentRelease(1);
    }

    void TearDown() override
    {
        File().Close();
        SetGlobalPrompts(nullptr);
    }

    static TTumbralFile& File() { return Global().ProjectFile(); }

    // Dereferences the lookup directly, so only numbers that are known to exist are passed.
    static int64_t KeyId(const char* number) { return File().FindKeyByNumber(number)->key_id; }

    // Types into the editor the view opened on the cell, then ends the edit with Enter.
    static QLineEdit* OpenEditor(QTableView* view, int row, int column)
    {
        // Editors closed before are gone first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The view needs focus and a current cell before edit(). processEvents lets the delegate's
        // editor appear, and the first QLineEdit under the viewport is taken as that editor, or
        // null if none opened.
        view->setFocus();
        view->setCurrentIndex(view->model()->index(row, column));
        view->edit(view->currentIndex());
        QApplication::processEvents();
        return view->viewport()->findChild<QLineEdit*>();
    }

    // Owned by the fixture and registered in SetUp, so it lives through the whole test body.
    TScriptedPrompts m_prompts;
};

TEST_F(JobWindowTest, TheJobsPageCreatesAJobTitledWithTheDate)
{
    TfrmProject window;
    window.resize(1000, 600);
    window.show();
    QApplication::processEvents();
    window.ShowPage(TfrmProject::tsJobs);
    QApplication::processEvents();
    TpgJobs& page = *window.JobsPage();
    ASSERT_TRUE(page.btnCreateJob->isEnabled());
    // Before any job exists the load button is off; it is expected to turn on once the new job
    // shows in the grid.
    EXPECT_FALSE(page.btnLoadJob->isEnabled());

    std::string title;
    // The handler runs when a TfrmJob appears. It records the title, checks that the details page
    // comes first, and closes the form itself.
    WhenShown<TfrmJob>([&](TfrmJob* form) {
        title = form->edtJobTitle->text().toStdString();
        EXPECT_EQ(form->ActivePage(), TfrmJob::pgDetails);
        form->btnClose->click();
    });
    QTest::mouseClick(page.btnCreateJob, Qt::LeftButton);
    // The default title is today's date as DayMonthYearText formats GlobalClock().Now(), and the
    // stored job has that same title.
    EXPECT_EQ(title, DayMonthYearText(GlobalClock().Now()));
    ASSERT_EQ(File().Jobs().size(), 1u);
    EXPECT_EQ(File().Jobs()[0].title, title);
    EXPECT_EQ(page.grdJobs->model()->rowCount(), 1);
    EXPECT_TRUE(page.btnLoadJob->isEnabled());

    // With an unreleased key the page refuses.
    File().InsertKeys(-1, {"NEW"});
    page.RefreshView();
    QTest::mouseClick(page.btnCreateJob, Qt::LeftButton);
    EXPECT_EQ(File().Jobs().size(), 1u);
}

TEST_F(JobWindowTest, QuantityTypedOnceStampingClearedJobClosed)
{
    // The job and its quantities are written through the model and the file before the form loads,
    // so the form starts with K1 at 3 and K2 at 1.
    TTumbralJob model(File());
    model.CreateNew("Job");
    const int64_t id = model.JobId;
    File().SetKeyQuantity(id, KeyId("K1"), 3);
    File().SetKeyQuantity(id, KeyId("K2"), 1);

    TfrmJob form;
    form.Load(id);
    form.show();
    QApplication::processEvents();
    form.ShowPage(TfrmJob::pgKeys);
    QApplication::processEvents();

    // "1" then "2": nothing is written while typing, then 12 once the edit ends.
    QLineEdit* editor = OpenEditor(form.grdKeys, 0, 3);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "1");
    // The check after each keystroke shows the value is still 3; the file only changes once Return
    // ends the edit.
    EXPECT_EQ(File().GetKeyQuantity(id, KeyId("K1")), 3);
    QTest::keyClicks(editor, "2");
    EXPECT_EQ(File().GetKeyQuantity(id, KeyId("K1")), 3);
    QTest::keyClick(editor, Qt::Key_Return);
    // qWait lets the queued events from committing the edit run before the file and grids are
    // read. The result is 12 copies: one instance row per copy, and 12 in the keys grid.
    QTest::qWait(50);
    EXPECT_EQ(File().GetKeyQuantity(id, KeyId("K1")), 12);
    EXPECT_EQ(form.grdKeyInstances->model()->rowCount(), 12);
    EXPECT_EQ(form.grdKeys->model()->index(0, 3).data().toInt(), 12);

    // A text that is not a whole number is refused.
    editor = OpenEditor(form.grdKeys, 1, 3);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // Entering "x" is refused, and K2 keeps its quantity of 1.
    QTest::keyClicks(editor, "x");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_EQ(File().GetKeyQuantity(id, KeyId("K2")), 1);

    // Clearing a stamping removes that copy.
    form.grdKeys->setCurrentIndex(form.grdKeys->model()->index(0, 0));
    QApplication::processEvents();
    const std::string first =
        form.grdKeyInstances->model()->index(0, 0).data().toString().toStdString();
    editor = OpenEditor(form.grdKeyInstances, 0, 0);
    ASSERT_NE(editor, nullptr);
    // An empty stamping deletes that copy, so K1 drops from 12 to 11 in the file and in both
    // grids, and a different copy moves to the first row.
    editor->clear();
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_EQ(File().GetKeyQuantity(id, KeyId("K1")), 11);
    EXPECT_EQ(form.grdKeyInstances->model()->rowCount(), 11);
    EXPECT_NE(form.grdKeyInstances->model()->index(0, 0).data().toString().toStdString(), first);
    EXPECT_EQ(form.grdKeys->model()->index(0, 3).data().toInt(), 11);

    // Closed: nothing more to edit, and the status reaches the file when the window closes.
    QTest::mouseClick(form.imgOpen, Qt::LeftButton);
    EXPECT_FALSE(form.btnAddKey->isEnabled());
    EXPECT_FALSE(form.grdKeys->model()->flags(form.grdKeys->model()->index(0, 3))
                 & Qt::ItemIsEditable);
    EXPECT_FALSE(form.grdKeyInstances->model()->flags(form.grdKeyInstances->model()->index(0, 0))
                 & Qt::ItemIsEditable);
    form.btnClose->click();
    EXPECT_EQ(DbInt(File(), "select job_status from jobs where job_id = " + std::to_string(id)),
              static_cast<int64_t>(TJobStatus::js_Done));

    // The details page lists the totals.
    TfrmJob again;
    again.Load(id);
    again.show();
    QApplication::processEvents();
    ASSERT_GE(again.grdHardware->rowCount(), 1);
    EXPECT_EQ(again.grdHardware->item(0, 0)->text(), "12");
}

TEST_F(JobWindowTest, Screenshot)
{
    // Runs only when the environment names a folder for the pictures; otherwise the test is
    // skipped.
    const char* dir = std::getenv("TUMBRAL_SCREENSHOT_DIR");
    if (!dir)
        GTEST_SKIP() << "set TUMBRAL_SCREENSHOT_DIR to write the pictures";
    TTumbralFile& f = File();
    // A second NewFile replaces the fixture's project with one built for the pictures: linked keys
    // and locks, generated coding, hardware and a release.
    f.NewFile(":memory:");
    f.SetInfo("SystemNumber", "12-A");
    f.SetInfo("SystemName", "Harbour offices");
    f.InsertKeys(-1, {"GMK", "MK1", "K101", "K102"});
    f.InsertLocks(-1, {"Front door", "Office 1", "Office 2"});
    // Links one key to one lock by number; both numbers must exist, because the lookups are
    // dereferenced directly.
    const auto link = [&](const char* key, const char* lock) {
        f.SetKeyLock(f.FindKeyByNumber(key)->key_id, f.FindLockByNumber(lock)->lock_id, true);
    };
    for (const char* lock : {"Front door", "Office 1", "Office 2"})
        link("GMK", lock);
    link("MK1", "Office 1");
    link("MK1", "Office 2");
    link("K101", "Office 1");
    link("K102", "Office 2");
    // Generate runs after every link is set, so the coding it produces covers all of them.
    f.GetSystemType()->Generate();
    f.AddHardware("EC-30/30", "Euro cylinder 30/30");
    f.CreateRelease("First hand-over");

    TTumbralJob model(f);
    model.CreateNew("Harbour offices, first keys");
    const int64_t id = model.JobId;
    f.SetKeyQuantity(id, KeyId("GMK"), 2);
    f.SetKeyQuantity(id, KeyId("K101"), 3);
    f.SetLockQuantity(id, f.FindLockByNumber("Office 1")->lock_id, 1);

    TfrmJob form;
    form.resize(900, 600);
    form.Load(id);
    form.show();
    QApplication::processEvents();
    // grab() renders the form into a pixmap, and save picks the PNG format from the file
    // extension.
    form.grab().save(QString(dir) + "/job-details.png");
    form.ShowPage(TfrmJob::pgKeys);
    // Selecting the first row fills the page's detail grid before it is captured; the locks page
    // below is handled the same way.
    form.grdKeys->setCurrentIndex(form.grdKeys->model()->index(0, 0));
    QApplication::processEvents();
    form.grab().save(QString(dir) + "/job-keys.png");
    form.ShowPage(TfrmJob::pgLocks);
    form.grdLocks->setCurrentIndex(form.grdLocks->model()->index(0, 0));
    QApplication::processEvents();
    form.grab().save(QString(dir) + "/job-locks.png");
    form.btnClose->click();
}

} // namespace
