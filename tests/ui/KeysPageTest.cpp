/*
 * Drives the keys page of the project window through real Qt events against an in-memory project
 * file, checking search, cell editing, reordering, insert and delete, the job list and per-job
 * quantities. Each test stores its keys and jobs through the file's API first, then calls Page(),
 * which creates and shows the window once so the page loads that data. Helpers read back both what
 * the grid lists and what the file stores, so most checks compare the shown rows with the stored
 * key order. Prompts go to a scripted object owned by the fixture, which tests read to see which
 * messages appeared.
 */
#include "UiTestSupport.h"
#include "core/common/uPrompts.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "core/jobs/uTumbralJob.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"
#include "core/workspace/uKeysPageModel.h"
#include "ui/common/uQtPlatform.h"
#include "ui/engine/udlgEnterNumber.h"
#include "ui/workspace/uKeysGrid.h"
#include "ui/workspace/ufrmProject.h"
#include "ui/workspace/upgKeys.h"
#include "ui/workspace/upgLocks.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

namespace {

class KeysPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        InstallQtPlatform();
        SetGlobalPrompts(&m_prompts);
        // NewFile followed by SaveAS on ":memory:" gives each test an empty project database of
        // its own.
        File().NewFile(":memory:");
        File().SaveAS(":memory:");
        // A six-pin system with digit cut symbols: "135246" passes the cuts editor's check in the
        // tests below while "99" turns it red.
        Type().SetNumberPins(6);
        Type().SetCutSymbols("0123456789");
        Type().SetMasterKey("135246");
    }

    void TearDown() override
    {
        // The window is destroyed first, while the project file it shows is still open; the prompt
        // hook is removed last.
        m_window.reset();
        File().Close();
        SetGlobalPrompts(nullptr);
    }

    static TTumbralFile& File() { return Global().ProjectFile(); }

    static TSystemType_GenericInline& Type()
    {
        // Assumes the new file's system type is the generic inline one; the settings made in SetUp
        // are written through this cast.
        return *static_cast<TSystemType_GenericInline*>(File().GetSystemType());
    }

    // An index of -1 puts the keys at the end of the stored order, in the order given, as the
    // first test's listing shows.
    static void AddKeys(const std::vector<std::string>& numbers) { File().InsertKeys(-1, numbers); }

    static void Describe(const char* number, const char* description)
    {
        // The number must already exist, since the found key is used without a check; the changed
        // description is written back with UpdateKey.
        PKey key = File().FindKeyByNumber(number);
        key->key_description = description;
        File().UpdateKey(*key);
    }

    TpgKeys& Page()
    {
        // Built lazily, so a test adds its keys first and the page loads them when the window
        // opens; the event loop runs after showing and after switching to the keys page so both
        // finish before any check.
        if (!m_window) {
            m_window = std::make_unique<TfrmProject>();
            m_window->resize(1100, 650);
            m_window->show();
            QApplication::processEvents();
            m_window->ShowPage(TfrmProject::tsKeys);
            QApplication::processEvents();
        }
        return *m_window->KeysPage();
    }

    TKeysGrid& Grid() { return *Page().KeysGrid(); }

    // The numbers the grid lists, in its rows.
    std::vector<std::string> Listed()
    {
        std::vector<std::string> numbers;
        // Row 0 of the grid holds no key, so row r shows KeyAt(r - 1); with five keys RowCount()
        // is 6.
        for (int row = 1; row < Grid().RowCount(); ++row)
            numbers.push_back(Grid().Keys().KeyAt(row - 1)->key_number);
        return numbers;
    }

    static std::vector<std::string> KeyOrder()
    {
        std::vector<std::string> numbers;
        // Reads the stored order, which the grid's filter does not affect; dragging and Ctrl+Down
        // are checked against this.
        for (int i = 0; i < File().KeyCount(); ++i)
            numbers.push_back(File().KeyByOrder(i)->key_number);
        return numbers;
    }

    static void DbExec(const std::string& sql)
    {
        // A query is created, run and closed on each call; any result rows are ignored.
        auto q = File().Database().CreateQuery();
        q->SetSQL(sql);
        q->Execute();
        q->Close();
    }

    // Until releases are made from the program, a release is its row and the versions.
    static void Release(const std::vector<std::string>& numbers)
    {
        // "insert or ignore" lets Release run more than once in a test without failing on the
        // existing row; each listed key then gets cuts and version 1, which the page treats as
        // released.
        DbExec("insert or ignore into releases(release_id, release_date) "
               "values(1, '2024-03-05 10:00:00')");
        for (const auto& n : numbers) {
            PKey key = File().FindKeyByNumber(n);
            key->key_cuts = "135246";
            key->key_version = 1;
            File().UpdateKey(*key);
        }
    }

    static int64_t NewJob(const std::string& title, TJobStatus status = TJobStatus::js_Quote)
    {
        TTumbralJob job(File());
        job.CreateNew(title);
        // CreateNew leaves the job as a quote, so a save is needed only for another status, such
        // as js_Done for a closed job.
        if (status != TJobStatus::js_Quote) {
            job.Status = status;
            job.Save();
        }
        return job.JobId;
    }

    std::vector<std::string> JobListCaptions()
    {
        std::vector<std::string> captions;
        for (int i = 0; i < Page().JobList()->count(); ++i)
            captions.push_back(Page().JobList()->itemText(i).toStdString());
        return captions;
    }

    void ChooseJob(int64_t jobId)
    {
        QComboBox* box = Page().JobList();
        // Items carry the job id as data; an id with no item makes findData return -1, which
        // clears the combo's selection.
        box->setCurrentIndex(box->findData(QVariant::fromValue<qlonglong>(jobId)));
    }

    // Types a quantity into the box and presses Enter.
    void TypeQuantity(const QString& text)
    {
        // Focus plus selectAll makes the typed text replace the current value instead of adding to
        // it.
        QLineEdit* box = Page().QuantityBox();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // The instance grid's rows: stamping, job title and the text colour.
    struct TInstanceRow
    {
        std::string Stamping, Job;
        QColor Colour;
    };

    std::vector<TInstanceRow> Instances()
    {
        std::vector<TInstanceRow> rows;
        // Column 0 holds the stamping and column 1 the job title; the colour is read from column
        // 0's foreground role, which tells the chosen job's copies from other jobs' copies.
        QAbstractItemModel* m = Page().InstanceGrid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            rows.push_back({m->index(r, 0).data().toString().toStdString(),
                            m->index(r, 1).data().toString().toStdString(),
                            m->index(r, 0).data(Qt::ForegroundRole).value<QColor>()});
        return rows;
    }

    QLineEdit* CellEditor() { return qobject_cast<QLineEdit*>(Grid().Editor()); }

    // Enter in an editor commits on the next pass of the event loop.
    void Commit()
    {
        // A test must have started an edit first; CellEditor() is null when no line edit is open.
        QTest::keyClick(CellEditor(), Qt::Key_Return);
        QApplication::processEvents();
    }

    static bool IsRed(QWidget* editor)
    {
        // Validation feedback is the editor's Base palette colour set to pure red; any other
        // colour counts as valid.
        return editor->palette().color(QPalette::Base) == QColor(Qt::red);
    }

    TScriptedPrompts m_prompts;
    std::unique_ptr<TfrmProject> m_window;
};

TEST_F(KeysPageTest, TheSearchIsAppliedOnceTheTimerFires)
{
    // Matching ignores case and looks at number and description: "ab" keeps AB1, XAB and K2
    // (through "Abbey") and drops K1 and K3 ("Gate").
    AddKeys({"K1", "AB1", "K2", "XAB", "K3"});
    Describe("K2", "Back door, Abbey");
    Describe("K3", "Gate");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"K1", "AB1", "K2", "XAB", "K3"}));

    QLineEdit* search = Page().SearchBox();
    QTest::keyClicks(search, "aB");
    // Shown in lower case; nothing is filtered before the timer fires.
    EXPECT_EQ(search->text().toStdString(), "ab");
    // Typing only starts the timer; 6 rows means the five keys plus the keyless first row.
    EXPECT_TRUE(Page().UpdateTimer()->isActive());
    EXPECT_EQ(Grid().RowCount(), 6);
    QTRY_VERIFY_WITH_TIMEOUT(!Page().UpdateTimer()->isActive(), 3000);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"AB1", "K2", "XAB"}));
    // Once filtered, the first listed key becomes current.
    EXPECT_EQ(Grid().Row(), 1);
    EXPECT_EQ(Grid().CurrentKey()->key_number, "AB1");

    QTest::keyClick(search, Qt::Key_Backspace);
    QTest::keyClick(search, Qt::Key_Backspace);
    // Two backspaces empty the box; when the timer fires, the filter is gone and all five keys are
    // back.
    QTRY_VERIFY_WITH_TIMEOUT(!Page().UpdateTimer()->isActive(), 3000);
    EXPECT_EQ(Grid().RowCount(), 6);
}

TEST_F(KeysPageTest, AnInvalidNumberTurnsTheEditorRedAndKeepsTheOldNumber)
{
    AddKeys({"K1", "K2"});
    // Opens the window after the keys exist; StartEdit(1, lcNumber) edits the number of the first
    // listed key, K1.
    Page();
    ASSERT_TRUE(Grid().StartEdit(1, lcNumber));
    QLineEdit* editor = CellEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().toStdString(), "K1");
    // "k2" is checked as K2, which another key already has, so the editor turns red and gets a
    // tooltip.
    editor->setText("k2");
    EXPECT_TRUE(IsRed(editor));
    EXPECT_FALSE(editor->toolTip().isEmpty());
    editor->setText(" k9 ");
    EXPECT_FALSE(IsRed(editor));
    // Checked on every keystroke, written only when committed.
    EXPECT_EQ(File().KeyByOrder(0)->key_number, "K1");
    // Committing a number another key holds closes the editor but leaves K1 unchanged.
    editor->setText("K2");
    Commit();
    EXPECT_EQ(Grid().Editor(), nullptr);
    EXPECT_EQ(KeyOrder(), (std::vector<std::string>{"K1", "K2"}));

    // Escape keeps the stored number too; Enter on a valid one writes it, upper-cased and trimmed.
    ASSERT_TRUE(Grid().StartEdit(1, lcNumber));
    CellEditor()->setText("K7");
    QTest::keyClick(CellEditor(), Qt::Key_Escape);
    EXPECT_EQ(File().KeyByOrder(0)->key_number, "K1");
    ASSERT_TRUE(Grid().StartEdit(1, lcNumber));
    // Lower case and surrounding spaces are accepted and normalised on commit, giving K7.
    CellEditor()->setText(" k7 ");
    Commit();
    EXPECT_EQ(File().KeyByOrder(0)->key_number, "K7");
    EXPECT_NE(File().FindKeyByNumber("K7"), nullptr);
}

TEST_F(KeysPageTest, TypedCutsColourTheKeyAndFollowThePicture)
{
    AddKeys({"K1"});
    Page();
    // A key with no cuts draws this empty picture, kept to compare with the live one.
    const QImage empty = Page().Picture();
    // lcThird edits the cuts of the first listed key.
    ASSERT_TRUE(Grid().StartEdit(1, lcThird));
    CellEditor()->setText("99");
    EXPECT_TRUE(IsRed(CellEditor()));
    CellEditor()->setText("135246");
    EXPECT_FALSE(IsRed(CellEditor()));
    // The picture follows the editor while the key is not yet written.
    EXPECT_NE(Page().Picture(), empty);
    EXPECT_TRUE(File().KeyByOrder(0)->key_cuts.empty());
    Commit();
    // The cuts are stored in the system type's display order rather than as typed, and the version
    // becomes -1.
    EXPECT_EQ(File().KeyByOrder(0)->key_cuts, Type().DisplayOrder("135246"));
    EXPECT_EQ(File().KeyByOrder(0)->key_version, -1);

    ASSERT_TRUE(Grid().StartEdit(1, lcThird));
    // Committing an empty editor clears the cuts and sets the version to 0, unlike the -1 given to
    // typed cuts.
    CellEditor()->clear();
    Commit();
    EXPECT_TRUE(File().KeyByOrder(0)->key_cuts.empty());
    EXPECT_EQ(File().KeyByOrder(0)->key_version, 0);
}

TEST_F(KeysPageTest, AReleasedKeyKeepsItsCutsAndCannotBeDeleted)
{
    AddKeys({"K1", "K2"});
    // Cuts plus version 1 make K2 released, stored before the page opens.
    PKey released = File().FindKeyByNumber("K2");
    released->key_cuts = "135246";
    released->key_version = 1;
    File().UpdateKey(*released);
    Page();
    Grid().SelectKey(File().FindKeyByNumber("K1"));
    EXPECT_TRUE(Page().DeleteButton()->isEnabled());
    Grid().SelectKey(released);
    EXPECT_FALSE(Page().DeleteButton()->isEnabled());
    // Row 2 is K2: its cuts cannot be edited but its description can.
    EXPECT_FALSE(Grid().StartEdit(2, lcThird));
    EXPECT_TRUE(Grid().StartEdit(2, lcDescription));
    QTest::keyClick(CellEditor(), Qt::Key_Escape);
    // Called directly although the button is disabled; the key count shows nothing was deleted.
    Page().DeleteClicked();
    EXPECT_EQ(File().KeyCount(), 2);
}

TEST_F(KeysPageTest, DraggingARowInAFilteredListMovesTheKeyInTheFullOrder)
{
    AddKeys({"K1", "A1", "K2", "A2", "K3"});
    // Both the box text and the grid filter are set directly, so no timer has to fire.
    Page().SearchBox()->setText("k");
    Grid().SetFilter("k");
    ASSERT_EQ(Listed(), (std::vector<std::string>{"K1", "K2", "K3"}));
    QWidget* handles = Grid().HandleColumn();
    EXPECT_EQ(handles->cursor().shape(), Qt::SplitVCursor);
    // Drags on the handle column from listed row 3 (K3) to row 1 (K1).
    const QPoint from = Grid().HandleRect(3).center();
    const QPoint to = Grid().HandleRect(1).center();
    QTest::mousePress(handles, Qt::LeftButton, {}, from);
    QTest::mouseMove(handles, to);
    QTest::mouseRelease(handles, Qt::LeftButton, {}, to);
    // K3 takes K1's place in the full order; the list is filtered again and K3 stays current.
    EXPECT_EQ(KeyOrder(), (std::vector<std::string>{"K3", "K1", "A1", "K2", "A2"}));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"K3", "K1", "K2"}));
    EXPECT_EQ(Grid().CurrentKey()->key_number, "K3");

    // Ctrl+Down moves the current key one listed row down; on the last row it does nothing.
    Grid().setFocus();
    // K3 is current on listed row 1; Ctrl+Down swaps it with K1 in the stored order, leaving A1,
    // K2 and A2 in place, and the current row becomes 2.
    QTest::keyClick(&Grid(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(KeyOrder(), (std::vector<std::string>{"K1", "K3", "A1", "K2", "A2"}));
    EXPECT_EQ(Grid().Row(), 2);
    // Row 3 is K2, the last listed key, so the move changes nothing.
    Grid().SelectRow(3, lcNumber);
    QTest::keyClick(&Grid(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(KeyOrder(), (std::vector<std::string>{"K1", "K3", "A1", "K2", "A2"}));

    // Shown again, the page keeps its list and its current key.
    m_window->ShowPage(TfrmProject::tsKeyMatrix);
    m_window->ShowPage(TfrmProject::tsKeys);
    EXPECT_EQ(Grid().CurrentKey()->key_number, "K2");
    EXPECT_EQ(Grid().RowCount(), 4);
}

TEST_F(KeysPageTest, InsertGoesAfterTheCurrentKeyAndDeleteKeepsTheLastRow)
{
    AddKeys({"K1", "K2", "K3"});
    Page();
    // With the filter on and K1 current, the insert lands right after K1 in the full order.
    Grid().SetFilter("K");
    Page().SearchBox()->setText("k");
    Grid().SelectKey(File().FindKeyByNumber("K1"));
    // InsertClicked waits on a modal dialog, so this zero-delay timer runs inside that dialog's
    // loop and fills it; "N1+1" yields N1 and N2, and a failed ASSERT leaves only the lambda.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TdlgEnterNumber*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->edtNumber->setText("N1+1");
        dialog->btnOk->click();
    });
    Page().InsertClicked();
    EXPECT_EQ(KeyOrder(), (std::vector<std::string>{"K1", "N1", "N2", "K2", "K3"}));
    // The insert clears the search: five keys plus the first row give 6 rows, and the last
    // inserted key, N2, is current.
    EXPECT_TRUE(Page().SearchBox()->text().isEmpty());
    EXPECT_EQ(Grid().RowCount(), 6);
    EXPECT_EQ(Grid().CurrentKey()->key_number, "N2");

    // Cancelling inserts nothing.
    QTimer::singleShot(0, [] {
        // The null check makes the handler do nothing if no dialog is open when the timer fires.
        if (auto* dialog = qobject_cast<TdlgEnterNumber*>(QApplication::activeModalWidget()))
            dialog->btnCancel->click();
    });
    Page().InsertClicked();
    EXPECT_EQ(File().KeyCount(), 5);

    // Row 5 is K3, the last listed key; once it is deleted, the new last row, K2 on row 4, becomes
    // current.
    Grid().SelectRow(5, lcNumber);
    Page().DeleteClicked();
    EXPECT_EQ(KeyOrder(), (std::vector<std::string>{"K1", "N1", "N2", "K2"}));
    EXPECT_EQ(Grid().Row(), 4);
    EXPECT_EQ(Grid().CurrentKey()->key_number, "K2");
}

} // namespace

TEST_F(KeysPageTest, TheJobListOffersTheOpenJobsAndBothPagesShareTheChoice)
{
    // With no open job, the list holds only its placeholder and the quantity box stays hidden.
    AddKeys({"K1"});
    Page();
    EXPECT_EQ(JobListCaptions(), std::vector<std::string>{"(no open jobs)"});
    EXPECT_FALSE(Page().QuantityBox()->isVisible());

    const int64_t first = NewJob("First");
    // The done job is left out of the list, which starts with a "---" item for no job.
    NewJob("Closed", TJobStatus::js_Done);
    const int64_t third = NewJob("Third");
    // The last job made is the last chosen one.
    File().SetInfo("LastJobId", std::to_string(first));
    // RefreshPage rereads the jobs and the stored LastJobId, so First is selected.
    Page().RefreshPage();
    EXPECT_EQ(JobListCaptions(), (std::vector<std::string>{"---", "First", "Third"}));
    EXPECT_EQ(Page().SelectedJobId(), first);

    // Choosing a job on one page writes LastJobId to the file, and the locks page selects the same
    // job when shown.
    ChooseJob(third);
    EXPECT_EQ(File().LastJobId(), third);
    m_window->ShowPage(TfrmProject::tsLocks);
    QApplication::processEvents();
    EXPECT_EQ(m_window->LocksPage()->SelectedJobId(), third);

    // A choice no longer in the list falls back to the first item.
    File().SetInfo("LastJobId", "junk");
    // "junk" matches no job id, so the "---" item, whose id is 0, is selected.
    Page().RefreshPage();
    EXPECT_EQ(Page().SelectedJobId(), 0);
}

TEST_F(KeysPageTest, OnlyAReleasedKeyWithAChosenJobShowsTheQuantityBox)
{
    AddKeys({"K1", "K2"});
    // Only K2 is released, and a single open job exists, so the page chooses it when it opens.
    Release({"K2"});
    const int64_t job = NewJob("Order");
    Page();
    ASSERT_EQ(Page().SelectedJobId(), job);
    Grid().SelectKey(File().FindKeyByNumber("K1"));
    EXPECT_FALSE(Page().QuantityBox()->isVisible());
    Grid().SelectKey(File().FindKeyByNumber("K2"));
    EXPECT_TRUE(Page().QuantityBox()->isVisible());
    EXPECT_TRUE(Page().QuantityBox()->isEnabled());
    // A released key with no line for the chosen job shows 0.
    EXPECT_EQ(Page().QuantityBox()->text(), "0");
    // Id 0 is the "---" item: with no job chosen, the box is hidden and emptied.
    ChooseJob(0);
    EXPECT_FALSE(Page().QuantityBox()->isVisible());
    EXPECT_TRUE(Page().QuantityBox()->text().isEmpty());
}

TEST_F(KeysPageTest, ATypedQuantityCreatesStampingsListedAsInstances)
{
    AddKeys({"K1", "K2"});
    Release({"K1", "K2"});
    const int64_t other = NewJob("Other");
    const int64_t job = NewJob("Order");
    // K1 already has one copy in the other job before the page opens; the newer job, Order, is the
    // one chosen.
    File().SetKeyQuantity(other, File().FindKeyByNumber("K1")->key_id, 1);
    Page();
    PKey key = File().FindKeyByNumber("K1");
    Grid().SelectKey(key);
    ASSERT_EQ(Page().SelectedJobId(), job);

    // A quantity of 3 creates three stampings, so the instance grid lists 3 + 1 = 4 rows with the
    // other job's copy.
    TypeQuantity("3");
    EXPECT_EQ(File().GetKeyQuantity(job, key->key_id), 3);
    EXPECT_EQ(File().GetKeyStampings(job, key->key_id).size(), 3U);
    auto rows = Instances();
    ASSERT_EQ(rows.size(), 4U);
    int blue = 0, grey = 0;
    for (const auto& r : rows) {
        EXPECT_FALSE(r.Stamping.empty());
        // Copies for the chosen job are drawn blue and copies for other jobs grey.
        if (r.Job == "Order" && r.Colour == QColor(0, 0, 255))
            ++blue;
        if (r.Job == "Other" && r.Colour == QColor(80, 80, 80))
            ++grey;
    }
    EXPECT_EQ(blue, 3);
    EXPECT_EQ(grey, 1);

    // Texts that are not whole numbers are refused: red while typed, the stored value back.
    for (const char* text : {"abc", "", "2.5"}) {
        QLineEdit* box = Page().QuantityBox();
        box->setFocus();
        box->selectAll();
        // For the empty case, the selected text is deleted instead of typed over.
        if (*text)
            QTest::keyClicks(box, text);
        else
            QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(box->palette().color(QPalette::Base), QColor(Qt::red)) << text;
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(box->text(), "3") << text;
        EXPECT_EQ(File().GetKeyQuantity(job, key->key_id), 3) << text;
    }

    // More than a line holds is refused with a message; the box shows what is stored.
    m_prompts.shown.clear();
    // 100001 is refused: an error prompt is recorded and the box shows the stored 3 again.
    TypeQuantity("100001");
    EXPECT_EQ(File().GetKeyQuantity(job, key->key_id), 3);
    EXPECT_EQ(Page().QuantityBox()->text(), "3");
    ASSERT_FALSE(m_prompts.shown.empty());
    EXPECT_EQ(m_prompts.shown.back().kind, "error");

    // An explicit 0 removes the line and its copies; the other job keeps its own.
    TypeQuantity("0");
    EXPECT_EQ(File().GetKeyQuantity(job, key->key_id), 0);
    EXPECT_TRUE(File().GetKeyStampings(job, key->key_id).empty());
    // Only the Other job's single copy remains listed.
    rows = Instances();
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].Job, "Other");

    // Choosing the other job recolours its copies blue.
    ChooseJob(other);
    EXPECT_EQ(Instances()[0].Colour, QColor(0, 0, 255));
    EXPECT_EQ(Page().QuantityBox()->text(), "1");
}

TEST_F(KeysPageTest, AKeyWithoutCutsShowsAnEmptyPictureAndTheColumnKeepsItsWidth)
{
    AddKeys({"K1", "K2"});
    PKey cut = File().FindKeyByNumber("K2");
    cut->key_cuts = "135246";
    File().UpdateKey(*cut);
    Page();
    // K1 has no cuts: the picture is zero wide, but its box keeps a width of 100.
    Grid().SelectKey(File().FindKeyByNumber("K1"));
    EXPECT_EQ(Page().Picture().width(), 0);
    EXPECT_EQ(Page().PictureBox()->width(), 100);
    Grid().SelectKey(cut);
    // K2's cuts draw a picture between 0 and 600 pixels wide.
    const int drawn = Page().Picture().width();
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, 600);
    Grid().SelectKey(File().FindKeyByNumber("K1"));
    // Going back to the empty picture does not shrink the column below the wider of 100 and the
    // picture already drawn.
    EXPECT_GE(Page().PictureBox()->parentWidget()->minimumWidth(), std::max(100, drawn));
}
