/*
 * Drives the locks page of the project window with real Qt events over an in-memory project,
 * checking the hardware chooser, the delete rule for released cylinders and per-job quantities
 * with their instance list. Page() creates and shows the window once, after each test has stored
 * its locks, hardware and jobs, and TearDown destroys it before the file closes. Prompts go to a
 * scripted object for the whole test.
 */
#include "UiTestSupport.h"
#include "core/common/TumbralTranslate.h"
#include "core/common/uPrompts.h"
#include "core/jobs/uTumbralJob.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"
#include "core/workspace/uLocksPageModel.h"
#include "ui/common/uQtPlatform.h"
#include "ui/workspace/uLocksGrid.h"
#include "ui/workspace/ufrmProject.h"
#include "ui/workspace/upgLocks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

class LocksPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        InstallQtPlatform();
        SetGlobalPrompts(&m_prompts);
        File().NewFile(":memory:");
        File().SaveAS(":memory:");
    }

    void TearDown() override
    {
        m_window.reset();
        File().Close();
        SetGlobalPrompts(nullptr);
    }

    static TTumbralFile& File() { return Global().ProjectFile(); }

    TpgLocks& Page()
    {
        // Created on first use, so data stored before the call is what the page loads; events are
        // processed after showing and after switching pages.
        if (!m_window) {
            m_window = std::make_unique<TfrmProject>();
            m_window->resize(1100, 650);
            m_window->show();
            QApplication::processEvents();
            m_window->ShowPage(TfrmProject::tsLocks);
            QApplication::processEvents();
        }
        return *m_window->LocksPage();
    }

    TLocksGrid& Grid() { return *Page().LocksGrid(); }

    TScriptedPrompts m_prompts;
    std::unique_ptr<TfrmProject> m_window;
};

TEST_F(LocksPageTest, TheHardwareIsChosenFromAListLedByTheDefault)
{
    PHardware half = File().AddHardware("CP-200", "Half cylinder");
    PHardware euro = File().AddHardware("CP-100", "Euro cylinder");
    // Locks keep hardware_id 0, which the grid shows as the default hardware, CP-100.
    File().SetDefaultHardwareId(euro->hardware_id);
    File().InsertLocks(-1, {"L1", "L2"});
    PLock released = File().FindLockByNumber("L2");
    released->lock_version = 1;
    File().UpdateLock(*released);

    Page();
    EXPECT_EQ(Grid().Locks().CellText(0, lcThird), "CP-100");
    ASSERT_TRUE(Grid().StartEdit(1, lcThird));
    auto* list = qobject_cast<QComboBox*>(Grid().Editor());
    ASSERT_NE(list, nullptr);
    // Three items: the default entry first, then the two hardware rows, each carrying its id as
    // string data.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(0).toStdString(), Translate("DefaultHardware"));
    EXPECT_EQ(list->currentIndex(), 0);
    list->setCurrentIndex(list->findData(QString::number(half->hardware_id)));
    // Chosen, not yet written.
    EXPECT_EQ(File().FindLockByNumber("L1")->hardware_id, 0);
    // Enter in the combo commits on the next pass of the event loop, writing the id and updating
    // the cell text.
    QTest::keyClick(list, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(File().FindLockByNumber("L1")->hardware_id, half->hardware_id);
    EXPECT_EQ(Grid().Locks().CellText(0, lcThird), "CP-200");

    // A released cylinder stays: no delete.
    EXPECT_TRUE(Page().DeleteButton()->isEnabled());
    Grid().SelectLock(released);
    EXPECT_FALSE(Page().DeleteButton()->isEnabled());
    // Called directly past the disabled button; the count shows L2 stays.
    Page().DeleteClicked();
    EXPECT_EQ(File().LockCount(), 2);
    EXPECT_FALSE(Page().PictureBox()->size().isEmpty());
}

TEST_F(LocksPageTest, AReleasedCylinderIsOrderedFromTheQuantityBox)
{
    File().InsertLocks(-1, {"L1", "L2"});
    {
        // The release row is written directly, before version 1 marks L2 as released.
        auto q = File().Database().CreateQuery();
        q->SetSQL("insert into releases(release_id, release_date) values(1, '2024-03-05')");
        q->Execute();
        q->Close();
    }
    PLock released = File().FindLockByNumber("L2");
    released->lock_version = 1;
    File().UpdateLock(*released);
    TTumbralJob job(File());
    job.CreateNew("Order");

    Page();
    Grid().SelectLock(File().FindLockByNumber("L1"));
    EXPECT_FALSE(Page().QuantityBox()->isVisible());
    Grid().SelectLock(released);
    QLineEdit* box = Page().QuantityBox();
    ASSERT_TRUE(box->isVisible());
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, "2");
    // Leaving the box commits as Enter does.
    Page().SearchBox()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(File().GetLockQuantity(job.JobId, released->lock_id), 2);
    EXPECT_EQ(File().GetLockStampings(job.JobId, released->lock_id).size(), 2U);
    EXPECT_EQ(Page().InstanceGrid()->model()->rowCount(), 2);

    // A double click on a job title opens that job once the job window is installed.
    std::vector<int64_t> opened;
    // The opener records ids instead of opening a window, and is cleared afterwards so no opener
    // is left installed.
    SetJobWindowOpener([&opened](QWidget*, int64_t jobId) { opened.push_back(jobId); });
    QTableView* grid = Page().InstanceGrid();
    // Only the job column opens the job.
    for (int col : {0, 1})
        emit grid->doubleClicked(grid->model()->index(0, col));
    SetJobWindowOpener({});
    EXPECT_EQ(opened, std::vector<int64_t>{job.JobId});
}

} // namespace
