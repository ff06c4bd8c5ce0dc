// The Hardware page and its dialogs, driven as a locksmith would: inserting through the
// new-hardware dialog, the delete guard, editing in the grid, the key blank, the clipboard and
// the hardware groups.
#include "UiTestSupport.h"
#include "core/common/uPrompts.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uQtPlatform.h"
#include "ui/storage/udlgNewHardware.h"
#include "ui/storage/ufrmHardwareGroups.h"
#include "ui/workspace/upgHardware.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

TTumbralFile& File()
{
    return Global().ProjectFile();
}

// Runs raw SQL for release and job rows that the test creates without the file API.
void DbExec(const std::string& sql)
{
    auto q = File().Database().CreateQuery();
    q->SetSQL(sql);
    q->Execute();
    q->Close();
}

// "part=description" of every item, in part-number order.
std::vector<std::string> Items()
{
    // HardwareByPartNumber supplies the order, so equality checks below also check sorting.
    std::vector<std::string> items;
    for (PHardware h : File().HardwareByPartNumber())
        items.push_back(h->part_number + "=" + h->part_description);
    return items;
}

// The grid commits an edit in a posted event, and the page refills after it in another.
void Settle()
{
    // Three passes cover the commit event and the refill it posts.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Only the exact pure red Base colour counts; any other shade reads as not red.
bool IsRed(const QWidget* w)
{
    return w->palette().color(QPalette::Base) == QColor(255, 0, 0);
}

// Each test gets an in-memory project and scripted prompts; the page is built only when a test
// first asks for it.
class HardwarePageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        InstallQtPlatform();
        InstallHardwareEditor();
        SetGlobalPrompts(&m_prompts);
        File().NewFile(":memory:");
    }

    // The page goes before the project is closed. Hardware groups live in Global rather than in
    // the project file, so each one is deleted to keep the tests independent.
    void TearDown() override
    {
        m_page.reset();
        File().Close();
        SetGlobalPrompts(nullptr);
        for (const auto& group : Global().ListHardwareGroups())
            Global().DeleteHardwareGroup(group.id);
    }

    // Creates, shows and lays out the page once; m_page.reset() makes the next call build a fresh
    // page on the current project.
    TpgHardware& Page()
    {
        if (!m_page) {
            m_page = std::make_unique<TpgHardware>();
            m_page->show();
            QApplication::processEvents();
        }
        return *m_page;
    }

    // Selects the row of a part number.
    void Select(const std::string& part)
    {
        // Selection is by hardware id, looked up from the part number.
        Page().SelectHardware(File().FindHardwareByPartNumber(part)->hardware_id);
        QApplication::processEvents();
    }

    // Scripts the new-hardware dialog to type both texts key by key and press OK, then clicks
    // Insert to open it.
    void Insert(const QString& part, const QString& description)
    {
        WhenShown<TdlgNewHardware>([part, description](TdlgNewHardware* dialog) {
            TdlgNewHardware& d = *dialog;
            QTest::keyClicks(d.edtPartNumber, part);
            QTest::keyClicks(d.edtPartDescription, description);
            QTest::mouseClick(d.btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(Page().btnInsert, Qt::LeftButton);
    }

    // Opens the grid's editor on a cell, types the text and presses Enter.
    QLineEdit* EditCell(int row, int column, const QString& text, bool commit = true)
    {
        QTableView* grid = Page().grdHardware;
        const QModelIndex index = grid->model()->index(row, column);
        // The cell is made current before edit() so the editor opens on it.
        grid->setCurrentIndex(index);
        grid->edit(index);
        // The editor of this cell (the one of an earlier edit may still wait for its deletion).
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(index));
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return nullptr;
        // Selecting all first makes the typed text replace the cell's old value.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        // With commit false the editor stays open so its colour and tooltip can be checked before
        // Enter.
        if (commit) {
            QTest::keyClick(editor, Qt::Key_Return);
            Settle();
        }
        return editor;
    }

    TScriptedPrompts m_prompts;
    std::unique_ptr<TpgHardware> m_page;
};

TEST_F(HardwarePageTest, TheNewHardwareDialogOffersOkOnlyForANewPartNumber)
{
    // "A1" exists before the dialog opens, so the cases can collide with it.
    File().AddHardware("A1", "Cyl 30/30");
    TdlgNewHardware d;
    d.show();

    struct TCase
    {
        QString part, description;
        bool ok, red;
        const char* message; // part of the reason shown
    };

    // The part number is trimmed before the check, so " A1 " collides; "=" is refused. "a1" is
    // accepted, so the duplicate check is case-sensitive. An empty number disables OK without
    // turning the field red.
    const TCase cases[] = {
        {"", "", false, false, ""},
        {"A1", "", false, true, "already in use"},
        {" A1 ", "x", false, true, "already in use"},
        {"A=1", "", false, true, "cannot contain \"=\""},
        {"a1", "", true, false, ""},
        {"  B2 ", " Cyl 35/35 ", true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part.toStdString());
        d.edtPartNumber->setText(c.part);
        d.edtPartDescription->setText(c.description);
        EXPECT_EQ(d.btnOk->isEnabled(), c.ok);
        EXPECT_EQ(IsRed(d.edtPartNumber), c.red);
        EXPECT_TRUE(d._lblProblem->text().contains(c.message))
            << d._lblProblem->text().toStdString();
    }
    // The result: the part number trimmed, the description as typed.
    const RHardware result = d.Result();
    EXPECT_EQ(result.hardware_id, 0);
    EXPECT_EQ(result.part_number, "B2");
    EXPECT_EQ(result.part_description, " Cyl 35/35 ");

    // OK checks again: an item added meanwhile keeps the dialog open.
    File().AddHardware("B2", "");
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.btnOk->isEnabled());
    // The dialog ends 5 pixels right of and below its OK button.
    const QRect ok(d.btnOk->mapTo(&d, QPoint(0, 0)), d.btnOk->size());
    EXPECT_EQ(d.width(), ok.right() + 1 + 5);
    EXPECT_EQ(d.height(), ok.bottom() + 1 + 5);
}

TEST_F(HardwarePageTest, TheFirstInsertedItemBecomesTheDefault)
{
    // The leading space is trimmed on insert.
    Insert(" A1", "Cyl 30/30");
    ASSERT_EQ(Items(), (std::vector<std::string>{"A1=Cyl 30/30"}));
    const int64_t a1 = File().FindHardwareByPartNumber("A1")->hardware_id;
    // The first item becomes the default and is selected.
    EXPECT_EQ(File().DefaultHardwareId(), a1);
    EXPECT_EQ(Page().SelectedHardware()->hardware_id, a1);
    // The default row is shown bold and italic in column 1; a row that is not the default has no
    // font data.
    const QFont font = Page().grdHardware->model()->index(0, 1).data(Qt::FontRole).value<QFont>();
    EXPECT_TRUE(font.bold() && font.italic());

    Insert("B1", "");
    EXPECT_EQ(Items(), (std::vector<std::string>{"A1=Cyl 30/30", "B1="}));
    EXPECT_EQ(File().DefaultHardwareId(), a1);
    EXPECT_EQ(Page().SelectedHardware()->part_number, "B1");
    EXPECT_FALSE(Page().grdHardware->model()->index(1, 0).data(Qt::FontRole).isValid());
    // Set-as-default is enabled only for a selected row that is not the default, and clear-default
    // only while a default exists.
    EXPECT_TRUE(Page().btnSetAsDefault->isEnabled());
    QTest::mouseClick(Page().btnSetAsDefault, Qt::LeftButton);
    EXPECT_EQ(File().DefaultHardwareId(), Page().SelectedHardware()->hardware_id);
    EXPECT_FALSE(Page().btnSetAsDefault->isEnabled());
    QTest::mouseClick(Page().btnClearDefault, Qt::LeftButton);
    EXPECT_EQ(File().DefaultHardwareId(), 0);
    EXPECT_FALSE(Page().btnClearDefault->isEnabled());

    // Cancelled: nothing is added.
    WhenShown<TdlgNewHardware>([](TdlgNewHardware* dialog) { dialog->btnCancel->click(); });
    QTest::mouseClick(Page().btnInsert, Qt::LeftButton);
    EXPECT_EQ(File().HardwareCount(), 2);
}

TEST_F(HardwarePageTest, ItemsStillUsedCannotBeDeleted)
{
    // Five parts, each held in a different way: D1 as the project default, L1 by a current lock,
    // R1 by a released lock, J1 by a job's lock; only F1 is free.
    for (const char* part : {"D1", "F1", "J1", "L1", "R1"})
        File().AddHardware(part, "");
    auto id = [](const char* part) {
        return std::to_string(File().FindHardwareByPartNumber(part)->hardware_id);
    };
    File().SetDefaultHardwareId(File().FindHardwareByPartNumber("D1")->hardware_id);
    File().InsertLocks(-1, {"LK"});
    PLock lock = File().FindLockByNumber("LK");
    lock->hardware_id = File().FindHardwareByPartNumber("L1")->hardware_id;
    File().UpdateLock(*lock);
    const std::string lockId = std::to_string(lock->lock_id);
    DbExec("insert into releases(release_id, release_date) values(1, '2024-01-01')");
    // The released copy of the lock names R1, separate from the lock's current hardware L1.
    DbExec("insert into rel_locks(lock_id, lock_number, lock_version, hardware_id) values(" + lockId
           + ", 'LK', 1, " + id("R1") + ")");
    DbExec("insert into jobs(job_id, title) values(1, 'J')");
    DbExec("insert into job_locks(job_id, lock_id, quantity, hardware_id) values(1, " + lockId
           + ", 1, " + id("J1") + ")");

    // Every item still in use keeps Delete disabled.
    for (const char* part : {"D1", "J1", "L1", "R1"}) {
        SCOPED_TRACE(part);
        Select(part);
        EXPECT_FALSE(Page().btnDelete->isEnabled());
    }
    Select("F1");
    ASSERT_TRUE(Page().btnDelete->isEnabled());
    QTest::mouseClick(Page().btnDelete, Qt::LeftButton);
    EXPECT_EQ(File().FindHardwareByPartNumber("F1"), nullptr);
    // The same row stays selected: now the next item.
    EXPECT_EQ(Page().SelectedHardware()->part_number, "J1");

    // The last row gone: the one above it is selected.
    File().AddHardware("Z9", "");
    Page().RefreshPage();
    Select("Z9");
    QTest::mouseClick(Page().btnDelete, Qt::LeftButton);
    EXPECT_EQ(Page().SelectedHardware()->part_number, "R1");
}

TEST_F(HardwarePageTest, TheGridEditorStoresOnlyWhatItMay)
{
    File().AddHardware("A1", "one");
    File().AddHardware("B1", "two");
    Page();

    // Another item's part number: red while typed, and not stored.
    QLineEdit* editor = EditCell(1, 0, "A1", false);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(IsRed(editor));
    editor->setText("C1");
    EXPECT_FALSE(IsRed(editor));
    editor->setText("A1");
    // Committing the duplicate stores nothing, and the grid shows "B1" again.
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    EXPECT_EQ(Items(), (std::vector<std::string>{"A1=one", "B1=two"}));
    EXPECT_EQ(Page().grdHardware->model()->index(1, 0).data().toString(), "B1");

    // "=" cannot travel in the catalogue text: red, reported, not stored.
    editor = EditCell(1, 0, "B=1", false);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(IsRed(editor));
    EXPECT_TRUE(editor->toolTip().contains("\"=\"")) << editor->toolTip().toStdString();
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    EXPECT_EQ(Items(), (std::vector<std::string>{"A1=one", "B1=two"}));
    ASSERT_FALSE(m_prompts.shown.empty());
    EXPECT_EQ(m_prompts.shown.back().kind, "error");

    // An empty part number is dropped; trimmed texts are stored and the grid re-sorts.
    EditCell(0, 0, "   ");
    EXPECT_EQ(Items(), (std::vector<std::string>{"A1=one", "B1=two"}));
    // " C1 " is stored trimmed and re-sorts after B1, so row 1 is C1 when its description is
    // edited; the selection follows C1.
    EditCell(0, 0, " C1 ");
    EditCell(1, 1, "  three ");
    EXPECT_EQ(Items(), (std::vector<std::string>{"B1=two", "C1=three"}));
    EXPECT_EQ(Page().SelectedHardware()->part_number, "C1");
}

TEST_F(HardwarePageTest, TheKeyBlankIsWrittenTrimmedAndRefusedWhenItCannotTravel)
{
    Page();
    QLineEdit* code = Page().edtBlankCode;
    code->setFocus();
    // The blank code is trimmed when stored and when shown in the field.
    QTest::keyClicks(code, " X1 ");
    emit code->editingFinished();
    EXPECT_EQ(File().GetInfo("BlankPartCode"), "X1");
    EXPECT_EQ(code->text(), "X1");

    code->clear();
    // A colon makes the code red while typed; finishing the edit shows an error and puts back the
    // stored "X1".
    QTest::keyClicks(code, "X:1");
    EXPECT_TRUE(IsRed(code));
    emit code->editingFinished();
    EXPECT_EQ(File().GetInfo("BlankPartCode"), "X1");
    EXPECT_EQ(code->text(), "X1");
    EXPECT_FALSE(IsRed(code));
    ASSERT_FALSE(m_prompts.shown.empty());
    EXPECT_EQ(m_prompts.shown.back().kind, "error");

    QLineEdit* description = Page().edtBlankDescription;
    // The description may hold ":" and "=", and is stored trimmed.
    QTest::keyClicks(description, " Brass: 6=pin ");
    emit description->editingFinished();
    EXPECT_EQ(File().GetInfo("BlankDescription"), "Brass: 6=pin");
}

TEST_F(HardwarePageTest, CataloguesTravelThroughTheClipboardAndGroups)
{
    File().SetInfo("BlankPartCode", "X1");
    File().SetInfo("BlankDescription", "Brass");
    File().AddHardware("A1", "Cyl 30/30");
    File().AddHardware("B2", "Cyl 35/35");
    // The catalogue text is read first so clipboard, paste and groups can be compared with it.
    const std::string text = File().HardwareText();
    QTest::mouseClick(Page().btnCopy, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), text);

    // Saved twice under one name: two groups.
    m_prompts.inputs = {"Twin", "Twin"};
    QTest::mouseClick(Page().btnSave, Qt::LeftButton);
    QTest::mouseClick(Page().btnSave, Qt::LeftButton);
    ASSERT_EQ(m_prompts.shown.size(), 2u);
    EXPECT_EQ(m_prompts.shown[0].title, "New Hardware Group");
    const auto groups = Global().ListHardwareGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Twin");
    EXPECT_EQ(groups[1].name, "Twin");
    // Cancelled or empty: nothing saved.
    m_prompts.inputs = {""};
    QTest::mouseClick(Page().btnSave, Qt::LeftButton);
    QTest::mouseClick(Page().btnSave, Qt::LeftButton);
    EXPECT_EQ(Global().ListHardwareGroups().size(), 2u);

    // A new project: pasted, and loaded from the second group, it comes back the same.
    m_page.reset();
    File().Close();
    File().NewFile(":memory:");
    QTest::mouseClick(Page().btnPaste, Qt::LeftButton);
    EXPECT_EQ(File().HardwareText(), text);
    EXPECT_EQ(Page().grdHardware->model()->rowCount(), 2);
    EXPECT_EQ(Page().edtBlankCode->text(), "X1");

    m_page.reset();
    File().Close();
    File().NewFile(":memory:");
    // The dialog lists both groups with nothing selected and OK disabled. Picking the second shows
    // its text, with the blank first as "code:description", and Return loads it.
    WhenShown<TfrmHardwareGroups>([id = groups[1].id](TfrmHardwareGroups* dialog) {
        TfrmHardwareGroups& d = *dialog;
        ASSERT_EQ(d.lstGroups->count(), 2);
        EXPECT_FALSE(d.btnOk->isEnabled());
        d.lstGroups->setCurrentRow(1);
        EXPECT_EQ(d.SelectedId(), id);
        EXPECT_TRUE(d.btnOk->isEnabled());
        EXPECT_EQ(d.mem->toPlainText().toStdString(), "X1:Brass\nA1=Cyl 30/30\nB2=Cyl 35/35");
        QTest::keyClick(d.lstGroups, Qt::Key_Return);
    });
    QTest::mouseClick(Page().btnLoad, Qt::LeftButton);
    EXPECT_EQ(File().HardwareText(), text);
    EXPECT_EQ(Page().grdHardware->model()->rowCount(), 2);

    // Deleting in the dialog: no question, the list refilled with nothing selected.
    TfrmHardwareGroups d;
    d.show();
    d.lstGroups->setCurrentRow(0);
    QTest::mouseClick(d.btnDelete, Qt::LeftButton);
    EXPECT_EQ(d.lstGroups->count(), 1);
    EXPECT_EQ(d.SelectedId(), 0);
    EXPECT_FALSE(d.btnDelete->isEnabled());
    EXPECT_TRUE(d.mem->toPlainText().isEmpty());
    EXPECT_EQ(Global().ListHardwareGroups().size(), 1u);
}

TEST_F(HardwarePageTest, APasteThatFailsHalfWayShowsWhatItApplied)
{
    Page();
    // Lines are split at CRLF and the part ends at the first "=", so "A2=two=three" keeps
    // "two=three". "=bad" has an empty part and fails the paste; the lines before it stay applied,
    // and "B1" is never reached.
    QApplication::clipboard()->setText("X1:Brass\r\nA1=one\r\nA2=two=three\r\n=bad\r\nB1=never");
    QTest::mouseClick(Page().btnPaste, Qt::LeftButton);
    ASSERT_FALSE(m_prompts.shown.empty());
    EXPECT_EQ(m_prompts.shown.back().kind, "error");
    EXPECT_EQ(Items(), (std::vector<std::string>{"A1=one", "A2=two=three"}));
    EXPECT_EQ(Page().grdHardware->model()->rowCount(), 2);
    EXPECT_EQ(Page().edtBlankCode->text(), "X1");
    EXPECT_EQ(Page().edtBlankDescription->text(), "Brass");
}

TEST_F(HardwarePageTest, ThePageFitsTheWidthItIsShownIn)
{
    // In a scroll area as the project window shows it: the boxes and the button column fit the
    // width there is, the description box shortening down to three times the part code's width.
    QScrollArea area;
    area.setFrameShape(QFrame::NoFrame);
    auto* page = new TpgHardware;
    area.setWidget(page);
    // The code field's width is measured once, before the page is shown, and is the unit for the
    // description width.
    const int w = page->edtBlankCode->width();
    // At 1400 the description is seven code widths wide; at 900 it may shrink, but not below
    // three.
    for (int width : {1400, 900}) {
        SCOPED_TRACE(width);
        area.resize(width, 600);
        area.show();
        QApplication::processEvents();
        const int viewport = area.viewport()->width();
        EXPECT_LE(page->width(), viewport);
        EXPECT_LE(page->_pnlButtons->geometry().right(), viewport);
        EXPECT_EQ(page->gbKeyBlank->width(), page->gbLockHardware->width());
        EXPECT_EQ(page->edtBlankDescription->width(),
                  width > 1200 ? 7 * w : std::max(3 * w, page->edtBlankDescription->width()));
        EXPECT_LE(page->edtBlankDescription->geometry().right(),
                  page->gbKeyBlank->contentsRect().right());
        // The grid stays tall enough for at least 11 default-height rows at either width.
        EXPECT_GE(page->grdHardware->height(),
                  11 * page->grdHardware->verticalHeader()->defaultSectionSize());
    }
    // After the narrow pass the description has really shrunk below seven code widths.
    EXPECT_LT(page->edtBlankDescription->width(), 7 * w);
}

} // namespace
