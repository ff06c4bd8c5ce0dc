// The web order import from the main window's menu and the SSI export window of a job, driven as
// a user would.
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "core/common/uPrompts.h"
#include "core/io/uWebOrderImport.h"
#include "core/jobs/uTumbralJob.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uFileDialogs.h"
#include "ui/common/uQtPlatform.h"
#include "ui/io/uFrmSSIExport.h"
#include "ui/jobs/ufrmJob.h"
#include "ui/jobs/upgJobs.h"
#include "ui/shell/ufrmTumbralMain.h"
#include "ui/workspace/ufrmProject.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Every test in this file works on the one global project file, so SetUp and TearDown both close
// it to keep one test's project from reaching the next.
TTumbralFile& File()
{
    return Global().ProjectFile();
}

class WebOrderUi : public ::testing::Test
{
protected:
    // App() comes before anything that builds widgets, and the scripted prompts and file dialogs
    // are installed so no real modal window blocks a test. The earlier prompt handler is kept so
    // TearDown can put it back.
    void SetUp() override
    {
        App();
        InstallQtPlatform();
        File().Close();
        m_previousPrompts = &GlobalPrompts();
        SetGlobalPrompts(&prompts);
        SetGlobalFileDialogs(&dialogs);
    }

    // Puts back the prompt handler saved in SetUp and removes the scripted file dialogs, so later
    // suites do not pick up answers queued here.
    void TearDown() override
    {
        File().Close();
        SetGlobalPrompts(m_previousPrompts);
        SetGlobalFileDialogs(nullptr);
    }

    // Answers are queued into these before an action that asks. The test then reads what was asked
    // or shown to check the window's behaviour.
    TScriptedPrompts prompts;
    TScriptedFileDialogs dialogs;

private:
    TPrompts* m_previousPrompts = nullptr;
};

TEST_F(WebOrderUi, ImportFromTheMainWindow)
{
    // The good order has two keys, one lock and one link. The bad one stops in the middle of a
    // string, so parsing it must fail.
    const std::string dir = FreshDir("ui-weborder");
    const std::string good = dir + "/order.json", bad = dir + "/bad.json";
    std::ofstream(good) << R"({"PresetId": "Inline_Generic", "ClientInfo": {"Name": "Acme"},
        "Keys": [{"Number": "K1"}, {"Number": "K2"}], "Locks": [{"Number": "L1"}],
        "Links": [{"KeyNumber": "K1", "LockNumber": "L1"}]})";
    std::ofstream(bad) << R"({"PresetId": "Inline_Generic", "Keys": [{"Number": "K1"}, {"Numb)";

    // The window is shown, and events are pumped in 5 ms steps for up to 5 seconds until its first
    // activation is done. Only then is the import action checked and triggered.
    TfrmTumbralMain window(QStringList{});
    window.show();
    QElapsedTimer clock;
    clock.start();
    while (!window.FirstActivationDone() && clock.elapsed() < 5000) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    ASSERT_TRUE(window.actImportJson->isVisible());

    // One queued path answers the open dialog. The checks that follow show that trigger() finishes
    // the whole import before it returns.
    dialogs.answers = {good};
    window.actImportJson->trigger();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].Name, "dlgImportJson");
    EXPECT_FALSE(dialogs.asked[0].Save);
    ASSERT_TRUE(File().IsOpen());
    // The key count comes from the order's Keys array, and CustomerName comes from
    // ClientInfo.Name.
    EXPECT_EQ(File().KeyCount(), 2);
    EXPECT_EQ(File().GetInfo("CustomerName"), "Acme");
    EXPECT_NE(window.ProjectWindow(), nullptr);
    EXPECT_TRUE(window.actSave->isEnabled());

    // A cancelled choice keeps the project; a broken order leaves none, with the message shown.
    prompts.choices = {TAnswer::No, TAnswer::No};
    // An empty answer stands for a cancelled dialog, and the open project must survive it. The two
    // No answers are used in order by whatever questions the two imports raise.
    dialogs.answers = {""};
    window.actImportJson->trigger();
    EXPECT_TRUE(File().IsOpen());
    dialogs.answers = {bad};
    window.actImportJson->trigger();
    // After the broken order, no project is open and the project window is gone. The last message
    // shown must name the file that failed.
    EXPECT_FALSE(File().IsOpen());
    EXPECT_EQ(window.ProjectWindow(), nullptr);
    ASSERT_FALSE(prompts.shown.empty());
    EXPECT_NE(prompts.shown.back().text.find("bad.json"), std::string::npos)
        << prompts.shown.back().text;
    window.close();
}

TEST_F(WebOrderUi, SSIExportWindowOfAJob)
{
    TTumbralFile& f = File();
    // An in-memory project of type MCH_Matrix with system number S7 and one key. The job asks for
    // two of that key.
    f.NewFile(":memory:");
    f.SelectSystemType("MCH_Matrix");
    f.SetInfo("SystemNumber", "S7");
    RKey key;
    key.key_number = "K1";
    key.key_cuts = "1A24613";
    f.InsertKey(key);
    TTumbralJob job(f);
    job.CreateNew("Job");
    f.SetKeyQuantity(job.JobId, f.FindKeyByNumber("K1")->key_id, 2);
    // The job is loaded again so that it sees the quantity set straight on the file.
    job.Load(job.JobId);

    TfrmSSIExport form(nullptr, job);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.windowTitle().toStdString(), "Silca Software Interface Export");
    // The card box offers three entries, and the first one is preselected. The OK button is
    // enabled from the start.
    ASSERT_EQ(form.cmbCardNumber->count(), 3);
    EXPECT_EQ(form.cmbCardNumber->currentIndex(), 0);
    EXPECT_EQ(form.Selection().CardNumber, "4431");
    EXPECT_TRUE(form.btnOk->isEnabled());
    EXPECT_GE(form.width(), 300);

    QLineEdit* edit = form.cmbCardNumber->lineEdit();
    // Typing 42 selects the listed card 4209. A number that matches no entry, such as 9999, is
    // taken as typed and carries no axis info.
    edit->clear();
    QTest::keyClicks(edit, "42");
    EXPECT_EQ(form.Selection().CardNumber, "4209");
    edit->clear();
    QTest::keyClicks(edit, "9999");
    EXPECT_EQ(form.Selection().CardNumber, "9999");
    EXPECT_TRUE(form.Selection().AxisInfo.empty());

    // The proposed name; a failed write keeps the window open, a good one closes it.
    const std::string dir = FreshDir("ui-ssi");
    // The first path points into a folder that does not exist, so the write fails. The second path
    // is used by the second click.
    dialogs.answers = {dir + "/missing/x.dat", dir + "/keys.dat"};
    form.btnOk->click();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    // Only one file dialog is asked per click, and the proposed name is the system number S7 plus
    // .dat.
    EXPECT_EQ(dialogs.asked[0].SuggestedName, "S7.dat");
    // A failed write shows a message and keeps the form open, so the user can pick another path.
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(prompts.shown.empty());
    form.btnOk->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    std::ifstream in(dir + "/keys.dat", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // The file starts with two CR LF terminated lines, and the second holds the chosen card
    // number.
    EXPECT_EQ(bytes.str().substr(0, 9), "7\r\n9999\r\n");

    // The job window offers the file only for a type with cards.
    for (const char* type : {"MCH_Matrix", "Inline_Generic"}) {
        f.SelectSystemType(type);
        // A new job window is built for each type, so it reads the current system type when it
        // loads. The machine export button stays visible in both cases but is enabled only for
        // MCH_Matrix.
        TfrmJob window;
        window.Load(job.JobId);
        window.show();
        QApplication::processEvents();
        const bool ssi = std::string(type) == "MCH_Matrix";
        EXPECT_EQ(window.btnMachineExports->isEnabled(), ssi) << type;
        EXPECT_TRUE(window.btnMachineExports->isVisible());
        window.close();
    }
}

TEST_F(WebOrderUi, TheFirstJobOfTheJobsPageTakesTheOrder)
{
    const std::string order = FreshDir("ui-firstjob") + "/order.json";
    std::ofstream(order) << R"({"PresetId": "Inline_Generic", "QuotedPrice": 120,
        "ClientInfo": {"ContactPerson": "Ann", "Email": "ann@acme.test", "Notes": "Back door"},
        "Keys": [{"Number": "K1", "Quantity": 3}], "Locks": [{"Number": "L1"}],
        "Links": [{"KeyNumber": "K1", "LockNumber": "L1"}]})";
    // The order is imported without the UI. Its notes, contact and quoted price are what the jobs
    // page is expected to pass on.
    ImportWebOrder(order);
    TTumbralFile& f = File();
    // Every key and lock is put into release 1 straight in the database. After the commit,
    // LoadData reads them back so the project in memory matches before release 1 is made current.
    for (const char* sql : {"insert into releases(release_id, release_date) "
                            "values(1, '2024-03-05 10:00:00')",
                            "update keys set key_version = 1",
                            "update locks set lock_version = 1"}) {
        auto q = f.Database().CreateQuery();
        q->SetSQL(sql);
        q->Execute();
        q->Close();
    }
    f.Database().Commit();
    f.LoadData();
    f.SetCurrentRelease(1);

    TfrmProject window;
    window.show();
    QApplication::processEvents();
    window.ShowPage(TfrmProject::tsJobs);
    QApplication::processEvents();
    TpgJobs& page = *window.JobsPage();
    std::vector<std::string> contacts;
    // The handler is registered before each click because the click shows the job form. The
    // handler records the contact and closes the form, which lets the click return.
    for (int i = 0; i < 2; ++i) {
        WhenShown<TfrmJob>([&](TfrmJob* form) {
            contacts.push_back(form->edtContactName->text().toStdString());
            form->btnClose->click();
        });
        QTest::mouseClick(page.btnCreateJob, Qt::LeftButton);
    }
    ASSERT_EQ(f.Jobs().size(), 2u);
    // Every job starts with the project's contact; only the first takes the order's notes.
    EXPECT_EQ(contacts, (std::vector<std::string>{"Ann", "Ann"}));
    TTumbralJob job(f);
    job.Load(f.Jobs()[0].job_id);
    // The first job's notes are the order's notes, then a blank line, then the quoted price, all
    // joined with CR LF. The second job gets no notes.
    EXPECT_EQ(job.Notes, "Back door\r\n\r\nPrice on Web = 120");
    job.Load(f.Jobs()[1].job_id);
    EXPECT_EQ(job.Notes, "");
}

} // namespace
