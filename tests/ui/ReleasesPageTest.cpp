// The releases page as a locksmith uses it: a release made through the create dialog, the
// entry it adds, the release window opened by two clicks with its lists, picture and notes, and
// rolling back from there.
#include "UiTestSupport.h"
#include "core/common/uPrompts.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uQtPlatform.h"
#include "ui/storage/ufrmCreateRelease.h"
#include "ui/storage/ufrmRelease.h"
#include "ui/storage/upgReleases.h"
#include "ui/workspace/ufrmProject.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace {

// The one project file that the page, its dialogs and these tests all reach through Global().
TTumbralFile& File()
{
    return Global().ProjectFile();
}

class ReleasesPageTest : public ::testing::Test
{
protected:
    // Each test starts from an in-memory project with keys K1 and K2 and lock L1, with K1 opening
    // L1, keyed by Generate() so there is something to release; the cast relies on a new file's
    // system type being TSystemType_GenericInline, and the master key is set before Generate().
    void SetUp() override
    {
        App();
        InstallQtPlatform();
        // Questions are answered from m_prompts.answers and recorded in m_prompts.shown, which the
        // tests below fill and read.
        SetGlobalPrompts(&m_prompts);
        File().NewFile(":memory:");
        auto& type = *static_cast<TSystemType_GenericInline*>(File().GetSystemType());
        type.SetMasterKey("135246");
        File().InsertKeys(-1, {"K1", "K2"});
        File().InsertLocks(-1, {"L1"});
        File().SetKeyLock(
            File().FindKeyByNumber("K1")->key_id, File().FindLockByNumber("L1")->lock_id, true);
        File().GetSystemType()->Generate();
    }

    // The window goes first, while the project is still open, and the prompts are unhooked last
    // because m_prompts ends with the fixture.
    void TearDown() override
    {
        m_window.reset();
        File().Close();
        SetGlobalPrompts(nullptr);
    }

    // Builds and shows the project window on first use only and switches to the releases tab,
    // pumping events after each step so layout and page filling are done before a test clicks;
    // later calls return the same page.
    TpgReleases& Page()
    {
        if (!m_window) {
            m_window = std::make_unique<TfrmProject>();
            m_window->resize(900, 600);
            m_window->show();
            QApplication::processEvents();
            m_window->ShowPage(TfrmProject::tsReleases);
            QApplication::processEvents();
        }
        return *m_window->ReleasesPage();
    }

    TScriptedPrompts m_prompts;
    std::unique_ptr<TfrmProject> m_window;
};

TEST_F(ReleasesPageTest, AReleaseMadeFromThePageIsListedOpenedAndRolledBack)
{
    TpgReleases& page = Page();
    EXPECT_TRUE(page.Entries().empty());
    EXPECT_FALSE(page.btnOpenRelease->isEnabled());

    // The handler is set up before the click that opens the create dialog, and it ends the dialog
    // itself by pressing OK.
    WhenShown<TfrmCreateRelease>([](TfrmCreateRelease* d) {
        // No release exists yet, so both keys and the lock count as new, none is bad, and OK is
        // allowed.
        EXPECT_EQ(d->_lblNewKeys->text(), "2");
        EXPECT_EQ(d->_lblNewLocks->text(), "1");
        EXPECT_EQ(d->_lblBadKeys->text(), "0");
        EXPECT_TRUE(d->btnOk->isEnabled());
        // Leading blanks and a Return are typed so the entry check below shows the notes stored
        // trimmed, as "Handed over".
        QTest::keyClicks(d->memNotes, "  Handed over");
        QTest::keyClick(d->memNotes, Qt::Key_Return);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    QTest::mouseClick(page.btnCreateRelease, Qt::LeftButton);

    EXPECT_EQ(File().CurrentRelease(), 1);
    ASSERT_EQ(page.Entries().size(), 1u);
    TReleaseEntry* entry = page.Entries()[0];
    EXPECT_TRUE(entry->Selected());
    EXPECT_TRUE(entry->_lblTitle->text().startsWith("1) "));
    // The counts read keys then locks: 2 keys, 1 lock.
    EXPECT_EQ(entry->_lblCounts->text(), "2, 1");
    EXPECT_EQ(entry->_lblNotes->text(), "Handed over");
    EXPECT_EQ(page.SelectedRelease(), 1);

    // Nothing left to release: OK stays off.
    WhenShown<TfrmCreateRelease>([](TfrmCreateRelease* d) {
        EXPECT_FALSE(d->btnOk->isEnabled());
        QTest::mouseClick(d->btnAbort, Qt::LeftButton);
    });
    QTest::mouseClick(page.btnCreateRelease, Qt::LeftButton);

    // Two clicks on the selected entry open it; the notes are edited and the project rolled back.
    m_prompts.answers.push_back(true);
    // The queued true answers the roll-back question; without it the roll-back is declined and the
    // checks after the clicks fail.
    WhenShown<TfrmRelease>([](TfrmRelease* w) {
        EXPECT_EQ(w->_lblReleaseNumber->text(), "1");
        // Only the length of the date text is checked, 11 characters.
        EXPECT_EQ(w->_lblReleaseDate->text().size(), 11);
        EXPECT_EQ(w->grdKeys->model()->rowCount(), 2);
        EXPECT_EQ(w->grdLocks->model()->rowCount(), 1);
        w->_pc->setCurrentWidget(w->tsKeys);
        // Selecting row 1 makes the keys tab draw a picture for that key.
        w->grdKeys->setCurrentIndex(w->grdKeys->model()->index(1, 0));
        EXPECT_FALSE(w->KeyPicture().isNull());
        EXPECT_TRUE(w->btnCSVExport->isEnabled());
        w->_pc->setCurrentWidget(w->tsRelease);
        // Save is off while the notes match what is stored, on after an edit, and off again once
        // saved.
        EXPECT_FALSE(w->btnSave->isEnabled());
        QTest::keyClicks(w->memNotes, "!");
        EXPECT_TRUE(w->btnSave->isEnabled());
        QTest::mouseClick(w->btnSave, Qt::LeftButton);
        EXPECT_FALSE(w->btnSave->isEnabled());
        EXPECT_TRUE(w->btnRollBackToRelease->isEnabled());
        QTest::mouseClick(w->btnRollBackToRelease, Qt::LeftButton);
    });
    // Two separate clicks: the first acts on the entry, which is already selected, and the second
    // opens its release window.
    QTest::mouseClick(page.Entries()[0], Qt::LeftButton);
    QTest::mouseClick(page.Entries()[0], Qt::LeftButton);
    // The short wait lets events queued by the roll-back run before the results are checked.
    QTest::qWait(50);

    ASSERT_FALSE(m_prompts.shown.empty());
    EXPECT_EQ(m_prompts.shown.back().title, "Roll back to this release");
    // After the roll-back the release number is back to 0, the page lists no entry and K1's key
    // version is 0 again.
    EXPECT_EQ(File().CurrentRelease(), 0);
    EXPECT_TRUE(page.Entries().empty());
    EXPECT_EQ(File().FindKeyByNumber("K1")->key_version, 0);
}

TEST_F(ReleasesPageTest, Screenshot)
{
    // Pictures are written only when this variable names a folder; otherwise the test is skipped,
    // not failed.
    const char* dir = std::getenv("TUMBRAL_SCREENSHOT_DIR");
    if (!dir)
        GTEST_SKIP() << "set TUMBRAL_SCREENSHOT_DIR to write the pictures";
    TpgReleases& page = Page();
    // Two releases are made directly on the file, the second after adding K3 without L1 and
    // regenerating, so RefreshPage is called to list both before the picture.
    File().CreateRelease("Handed over to the caretaker, with the master keys.");
    File().InsertKeys(-1, {"K3"});
    File().SetKeyLock(
        File().FindKeyByNumber("K3")->key_id, File().FindLockByNumber("L1")->lock_id, false);
    File().GetSystemType()->Generate();
    File().CreateRelease("Second batch");
    page.RefreshPage();
    QApplication::processEvents();
    m_window->grab().save(QString(dir) + "/releases-page.png");
    WhenShown<TfrmCreateRelease>([dir](TfrmCreateRelease* d) {
        QTest::keyClicks(d->memNotes, "Third");
        QApplication::processEvents();
        d->grab().save(QString(dir) + "/create-release.png");
        QTest::mouseClick(d->btnAbort, Qt::LeftButton);
    });
    // K4 gives the create dialog something new to offer; the dialog is only pictured and then
    // aborted.
    File().InsertKeys(-1, {"K4"});
    QTest::mouseClick(page.btnCreateRelease, Qt::LeftButton);
    // A release window for release 1 is built directly and grabbed on its notes, keys and locks
    // tabs, with the first row selected on each grid tab.
    TfrmRelease form;
    form.SetRelease(1);
    form.show();
    QApplication::processEvents();
    form.grab().save(QString(dir) + "/release-notes.png");
    form._pc->setCurrentWidget(form.tsKeys);
    form.grdKeys->setCurrentIndex(form.grdKeys->model()->index(0, 0));
    QApplication::processEvents();
    form.grab().save(QString(dir) + "/release-keys.png");
    form._pc->setCurrentWidget(form.tsLocks);
    form.grdLocks->setCurrentIndex(form.grdLocks->model()->index(0, 0));
    QApplication::processEvents();
    form.grab().save(QString(dir) + "/release-locks.png");
}

} // namespace
