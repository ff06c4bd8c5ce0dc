/*
 * Drives the key matrix page of the project window with real mouse, keyboard and context menu
 * events, and checks the project file after each one. The tests cover toggled assignments,
 * reordered keys, inserted and deleted rows, the swap of keys and locks, the details panel and the
 * painting of a large grid. Each test starts from an in-memory project with six pins, symbols 0–9
 * and master key 135246, and with the swap and description settings off. Grid() builds the window
 * lazily, so a test can create keys and locks first. Before any swap, column 0 holds the key
 * headers and row 0 the lock headers, so cell (c, r) is the lock at order c-1 crossed with the key
 * at order r-1.
 */
#include "UiTestSupport.h"
#include "core/common/TumbralTranslate.h"
#include "core/common/uPrompts.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uQtPlatform.h"
#include "ui/engine/udlgEnterNumber.h"
#include "ui/workspace/uKeyMatrix.h"
#include "ui/workspace/ufrmProject.h"
#include "ui/workspace/upgKeyMatrix.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

class KeyMatrixTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        InstallQtPlatform();
        SetGlobalPrompts(&m_prompts);
        // These settings are reset in every SetUp because some tests write "yes" to them, and a
        // leftover value would change the layout.
        Global().SetSetting("SwapKeysAndLocks", "no");
        Global().SetSetting("ShowDescriptions", "no");
        Global().SetSetting("KeyMatrix.ShowDescriptions", "no");
        File().NewFile(":memory:");
        File().SaveAS(":memory:");
        Type().SetNumberPins(6);
        Type().SetCutSymbols("0123456789");
        Type().SetMasterKey("135246");
    }

    void TearDown() override
    {
        // The window is destroyed before the file is closed, so the grid never outlives the keys
        // and locks it shows.
        m_window.reset();
        File().Close();
        SetGlobalPrompts(nullptr);
    }

    static TTumbralFile& File() { return Global().ProjectFile(); }

    // A static_cast with no check; it is right only while the new project's type is a
    // TSystemType_GenericInline or derives from it.
    static TSystemType_GenericInline& Type()
    {
        return *static_cast<TSystemType_GenericInline*>(File().GetSystemType());
    }

    // Keys K1.. with the given cuts, locks L1..Ln.
    void MakeSystem(const std::vector<std::string>& cuts, int locks)
    {
        std::vector<std::string> keys, lockNumbers;
        for (size_t i = 0; i < cuts.size(); ++i)
            keys.push_back("K" + std::to_string(i + 1));
        for (int i = 0; i < locks; ++i)
            lockNumbers.push_back("L" + std::to_string(i + 1));
        File().InsertKeys(-1, keys);
        File().InsertLocks(-1, lockNumbers);
        // Cuts are assigned by order position, which matches Ki+1 only because these are the only
        // keys in the new project.
        for (size_t i = 0; i < cuts.size(); ++i) {
            PKey k = File().KeyByOrder(static_cast<int>(i));
            k->key_cuts = cuts[i];
            File().UpdateKey(*k);
        }
    }

    // Unlike a bare SetKeyLock, this also repins the lock through the type, so tests that read
    // lock_pinning see the new value.
    void Link(const char* key, const char* lock)
    {
        PLock l = File().FindLockByNumber(lock);
        File().SetKeyLock(File().FindKeyByNumber(key)->key_id, l->lock_id, true);
        Type().UpdateLockPinning(l, true);
    }

    bool Linked(const char* key, const char* lock)
    {
        return File().IsKeyLock(File().FindKeyByNumber(key)->key_id,
                                File().FindLockByNumber(lock)->lock_id);
    }

    // Creates the window once per test and returns the matrix on its key matrix page; later calls
    // reuse it, and TearDown destroys it.
    TKeyMatrix& Grid()
    {
        if (!m_window) {
            m_window = std::make_unique<TfrmProject>();
            m_window->resize(1000, 650);
            m_window->show();
            // The first activation shows the General page; switch after it.
            QApplication::processEvents();
            m_window->ShowPage(TfrmProject::tsKeyMatrix);
            QApplication::processEvents();
        }
        return *m_window->KeyMatrixPage()->Grid();
    }

    // Clicks the centre of CellRect(col, row) on the viewport; the modifiers are used to pass
    // Shift for runs.
    void Click(int col, int row, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(
            Grid().viewport(), Qt::LeftButton, modifiers, Grid().CellRect(col, row).center());
    }

    TScriptedPrompts m_prompts;
    std::unique_ptr<TfrmProject> m_window;
};

TEST_F(KeyMatrixTest, KeyboardTogglesAnAssignmentAndRepinsTheLock)
{
    MakeSystem({"135246", "135248"}, 3);
    TKeyMatrix& grid = Grid();
    // The counts include the header row and column: two keys give 3 rows, and three locks give 4
    // columns.
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.ColCount(), 4);
    grid.setFocus();
    // A click on K1/L1, then one step down and one to the right, lands on K2/L2.
    Click(1, 1);
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(grid.SelectedKey()->key_number, "K2");
    EXPECT_EQ(grid.SelectedLock()->lock_number, "L2");
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_TRUE(Linked("K2", "L2"));
    // Space links K2 to L2, and L2 is repinned from K2's cuts: "135248" becomes "1/3/5/2/4/8", one
    // digit per pin.
    EXPECT_EQ(File().FindLockByNumber("L2")->lock_pinning, "1/3/5/2/4/8");
    // Return toggles the same cell back, and L2 returns to one "!" per pin.
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_FALSE(Linked("K2", "L2"));
    // Escape and Enter never close the embedded page.
    QTest::keyClick(&grid, Qt::Key_Escape);
    EXPECT_TRUE(m_window->KeyMatrixPage()->isVisible());
    EXPECT_EQ(File().FindLockByNumber("L2")->lock_pinning, "!/!/!/!/!/!");

    // The details panel shows the selection.
    auto* page = m_window->KeyMatrixPage();
    EXPECT_EQ(page->findChild<QLineEdit*>("edtKeyNumber")->text().toStdString(), "K2");
    EXPECT_EQ(page->findChild<QLineEdit*>("edtLockNumber")->text().toStdString(), "L2");

    // A released lock refuses.
    PLock l3 = File().FindLockByNumber("L3");
    // Version 1 marks L3 as released; a double click on (3, 2), which is L3 with K2, must then
    // leave the two unlinked.
    l3->lock_version = 1;
    File().UpdateLock(*l3);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(3, 2).center());
    EXPECT_FALSE(Linked("K2", "L3"));
}

TEST_F(KeyMatrixTest, DraggingAKeyHeaderOrCtrlArrowsReorderTheKeys)
{
    MakeSystem({"", "", "", ""}, 2);
    TKeyMatrix& grid = Grid();
    QWidget* vp = grid.viewport();
    // Pressing on K1's header in row 1, dragging over rows 2 and 3, and releasing on row 3 moves
    // K1 to third place: K2 K3 K1 K4.
    QTest::mousePress(vp, Qt::LeftButton, {}, grid.CellRect(0, 1).center());
    QTest::mouseMove(vp, grid.CellRect(0, 2).center());
    QTest::mouseMove(vp, grid.CellRect(0, 3).center());
    QTest::mouseRelease(vp, Qt::LeftButton, {}, grid.CellRect(0, 3).center());
    std::string order;
    for (PKey k : File().KeysByOrder())
        order += k->key_number + " ";
    EXPECT_EQ(order, "K2 K3 K1 K4 ");

    // A click on a key header selects that key alone.
    Click(0, 4);
    EXPECT_EQ(grid.SelectedKey()->key_number, "K4");
    EXPECT_EQ(grid.SelectedLock(), nullptr);

    // Ctrl+Up on the first row does nothing; Ctrl+Down moves the key and the cursor follows.
    grid.setFocus();
    // After the reorder, (1, 1) is K2. Ctrl+Up on the first row changes nothing. Ctrl+Down swaps
    // K2 with K3, and the cursor moves to row 2 with it.
    Click(1, 1);
    QTest::keyClick(&grid, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(File().KeyByOrder(0)->key_number, "K2");
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(File().KeyByOrder(1)->key_number, "K2");
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.SelectedKey()->key_number, "K2");
}

TEST_F(KeyMatrixTest, ShiftClickTogglesARunAndSwapKeepsTheCrossing)
{
    MakeSystem({"", ""}, 7);
    TKeyMatrix& grid = Grid();
    PLock l5 = File().FindLockByNumber("L5");
    l5->lock_version = 1;
    File().UpdateLock(*l5);
    // The click on (3, 2) and the Shift+click on (7, 2) cover L3 to L7 in K2's row. Released L5 is
    // skipped, and L2, outside the run, is untouched.
    Click(3, 2);
    Click(7, 2, Qt::ShiftModifier);
    for (const char* l : {"L3", "L4", "L6", "L7"})
        EXPECT_TRUE(Linked("K2", l)) << l;
    EXPECT_FALSE(Linked("K2", "L5"));
    EXPECT_FALSE(Linked("K2", "L2"));
    Click(5, 1, Qt::ShiftModifier); // neither one row nor one column
    // (5, 1) is K1 with L5. From (7, 2) that is neither the same row nor the same column, so
    // nothing is toggled, not even the clicked cell.
    EXPECT_FALSE(Linked("K1", "L5"));
    EXPECT_FALSE(Linked("K2", "L5"));

    // Released lock column: only unlocking is offered besides inserting.
    grid.PrepareContextMenu(5, 0);
    auto enabled = [&](const char* name) {
        return grid.ContextMenu()->findChild<QAction*>(name)->isEnabled();
    };
    EXPECT_TRUE(enabled("mnuInsertLock"));
    EXPECT_FALSE(enabled("mnuInsertKey"));
    EXPECT_FALSE(enabled("mnuDeleteLock"));
    EXPECT_TRUE(enabled("mnuUnlockLock"));
    EXPECT_FALSE(enabled("mnuRevertLock"));
    grid.ContextMenu()->findChild<QAction*>("mnuUnlockLock")->trigger();
    // Unlocking sets L5's version back to 0, and a plain Space on its cell then links it.
    EXPECT_EQ(File().FindLockByNumber("L5")->lock_version, 0);
    // Unlocked, the lock takes assignments again.
    grid.setFocus();
    Click(5, 2);
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_TRUE(Linked("K2", "L5"));

    // (4, 2) is K2/L4. After the swap the axes change places, so the same crossing is at column 2,
    // row 4. The swapped state is saved in SwapKeysAndLocks, and both titles are checked against
    // translated text.
    Click(4, 2);
    m_window->KeyMatrixPage()->SwapButton()->click();
    EXPECT_TRUE(grid.SwapKeysAndLocks());
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.Row(), 4);
    EXPECT_EQ(grid.KeyAt(grid.Col(), grid.Row())->key_number, "K2");
    EXPECT_EQ(grid.LockAt(grid.Col(), grid.Row())->lock_number, "L4");
    EXPECT_EQ(Global().GetSetting("SwapKeysAndLocks"), "yes");
    EXPECT_EQ(m_window->KeyMatrixPage()->SideTitleText().toStdString(), Translate("KeySets"));
    EXPECT_EQ(m_window->KeyMatrixPage()->TopTitleText().toStdString(), Translate("Keys"));

    // Descriptions widen the header lines; the swap button still fills their corner.
    const int narrow = grid.HeaderSize();
    m_window->KeyMatrixPage()->findChild<QCheckBox*>("cbxShowDescriptions")->setChecked(true);
    EXPECT_TRUE(grid.ShowDescriptions());
    EXPECT_GT(grid.HeaderSize(), narrow);
    EXPECT_EQ(Global().GetSetting("KeyMatrix.ShowDescriptions"), "yes");
    EXPECT_EQ(Global().GetSetting("ShowDescriptions"), "yes");
    EXPECT_EQ(m_window->KeyMatrixPage()->SwapButton()->width(), grid.HeaderSize());
}

TEST_F(KeyMatrixTest, ContextMenuInsertsAfterTheClickedKeyAndDeletes)
{
    MakeSystem({"", ""}, 1);
    Link("K1", "L1");
    TKeyMatrix& grid = Grid();
    // The number dialog is modal: answer it once it is up.
    QTimer::singleShot(0, [] {
        // The zero-delay timer fires inside the modal dialog's own event loop, which trigger()
        // enters below; an ASSERT in this void lambda only leaves the lambda.
        auto* dialog = qobject_cast<TdlgEnterNumber*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The typed "n1+1" is expected to produce N1 and N2, placed after K1, the key whose header
        // was used. The last new key is selected on its own.
        QTest::keyClicks(dialog->edtNumber, "n1+1");
        QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
    });
    grid.PrepareContextMenu(0, 1);
    grid.ContextMenu()->findChild<QAction*>("mnuInsertKey")->trigger();
    std::string order;
    for (PKey k : File().KeysByOrder())
        order += k->key_number + " ";
    EXPECT_EQ(order, "K1 N1 N2 K2 ");
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.SelectedKey()->key_number, "N2");
    EXPECT_EQ(grid.SelectedLock(), nullptr);

    // Row 1 is still K1. Deleting it removes its only assignment, drops the rows from 5 to 4, and
    // clears the key selection.
    grid.PrepareContextMenu(0, 1);
    QAction* del = grid.ContextMenu()->findChild<QAction*>("mnuDeleteKey");
    ASSERT_TRUE(del->isEnabled());
    del->trigger();
    EXPECT_EQ(File().FindKeyByNumber("K1"), nullptr);
    EXPECT_EQ(File().KeyLockCount(), 0);
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.SelectedKey(), nullptr);
    // Only insert items stay enabled once a command ran.
    EXPECT_FALSE(del->isEnabled());
}

// The enabled items of the context menu as it pops up after an event (the menu is closed again).
std::map<std::string, bool> MenuAfter(QWidget* target, QContextMenuEvent& event)
{
    // The map is held by a shared_ptr that the lambda also owns, so it stays alive even if the
    // timer fires after this function has returned.
    auto items = std::make_shared<std::map<std::string, bool>>();
    // Once sendEvent opens the menu, the zero-delay timer fires inside the popup's loop. It
    // records each named action's enabled state, then closes the menu so that sendEvent returns;
    // actions with no object name are skipped.
    QTimer::singleShot(0, [items] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* a : menu->actions())
            if (!a->objectName().isEmpty())
                (*items)[a->objectName().toStdString()] = a->isEnabled();
        menu->close();
    });
    QApplication::sendEvent(target, &event);
    // If no menu opened, the timer fires here instead, finds no popup, and leaves the map empty.
    QApplication::processEvents();
    return *items;
}

TEST_F(KeyMatrixTest, TheEmptySystemOffersItsFirstKeyAndCylinder)
{
    TKeyMatrix& grid = Grid();
    // An empty system shows only the corner: one row and one column.
    ASSERT_EQ(grid.RowCount(), 1);
    ASSERT_EQ(grid.ColCount(), 1);
    auto enabled = [&](const char* name) {
        return grid.ContextMenu()->findChild<QAction*>(name)->isEnabled();
    };

    // Anywhere in the empty grid.
    grid.PrepareContextMenu(-1, -1);
    // Both inserts are offered, and neither delete, while there is nothing to delete.
    EXPECT_TRUE(enabled("mnuInsertKey"));
    EXPECT_TRUE(enabled("mnuInsertLock"));
    EXPECT_FALSE(enabled("mnuDeleteKey"));
    EXPECT_FALSE(enabled("mnuDeleteLock"));

    // The keyboard's menu key.
    grid.setFocus();
    // The keyboard reason stands for the menu key; the position is given in both widget and global
    // coordinates.
    QContextMenuEvent key(
        QContextMenuEvent::Keyboard, QPoint(5, 5), grid.mapToGlobal(QPoint(5, 5)));
    auto items = MenuAfter(&grid, key);
    // std::map's operator[] yields false for a missing name, so an item that did not appear reads
    // as disabled.
    EXPECT_TRUE(items["mnuInsertKey"]);
    EXPECT_TRUE(items["mnuInsertLock"]);

    // The swap button covers the corner cell; a right click on it opens the corner's menu.
    QToolButton* swap = m_window->KeyMatrixPage()->SwapButton();
    QContextMenuEvent click(
        QContextMenuEvent::Mouse, QPoint(3, 3), swap->mapToGlobal(QPoint(3, 3)));
    items = MenuAfter(swap, click);
    EXPECT_TRUE(items["mnuInsertKey"]);
    EXPECT_TRUE(items["mnuInsertLock"]);

    // The first key, then the first cylinder, from the empty area.
    auto insert = [&](const char* item, const char* number) {
        QTimer::singleShot(0, [number] {
            auto* dialog = qobject_cast<TdlgEnterNumber*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            QTest::keyClicks(dialog->edtNumber, number);
            QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
        });
        grid.PrepareContextMenu(-1, -1);
        grid.ContextMenu()->findChild<QAction*>(item)->trigger();
    };
    insert("mnuInsertKey", "K1");
    ASSERT_EQ(File().KeyCount(), 1);
    // One key makes two rows, the header plus K1, and the new key is selected.
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.SelectedKey()->key_number, "K1");
    // With a key in place only the cylinders are still empty.
    grid.PrepareContextMenu(-1, -1);
    EXPECT_FALSE(enabled("mnuInsertKey"));
    EXPECT_TRUE(enabled("mnuInsertLock"));
    insert("mnuInsertLock", "L1");
    ASSERT_EQ(File().LockCount(), 1);
    EXPECT_EQ(grid.ColCount(), 2);
    // (1, 1) is now the crossing of K1 and L1, and Space links them.
    Click(1, 1);
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_TRUE(Linked("K1", "L1"));
}

TEST_F(KeyMatrixTest, SwapKeepsTheFocusOnTheSelectedKeyAndLock)
{
    MakeSystem({"", "", ""}, 4);
    TKeyMatrix& grid = Grid();

    struct TCase
    {
        int col, row;           // the cell clicked before swapping (a header selects one alone)
        const char *key, *lock; // what the focus cell shows after swapping (null: any)
    };

    // Three starting points: a crossing (K2 with L3), a key header (K3 alone) and a lock header
    // (L4 alone). The focus cell must show the same key, lock or both after the swap and again
    // after swapping back.
    const TCase cases[] = {
        {3, 2, "K2", "L3"},
        {0, 3, "K3", nullptr},
        {4, 0, nullptr, "L4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.col) + "," + std::to_string(c.row));
        // Clicking (1, 1) first gives every case the same selection, whatever the previous case
        // left. Swapping twice leaves the grid unswapped for the next case.
        Click(1, 1);
        Click(c.col, c.row);
        m_window->KeyMatrixPage()->SwapButton()->click();
        ASSERT_TRUE(grid.SwapKeysAndLocks());
        // A null field means that side is not checked for this case.
        if (c.key) {
            EXPECT_EQ(grid.KeyAt(grid.Col(), grid.Row())->key_number, c.key);
        }
        if (c.lock) {
            EXPECT_EQ(grid.LockAt(grid.Col(), grid.Row())->lock_number, c.lock);
        }
        m_window->KeyMatrixPage()->SwapButton()->click();
        ASSERT_FALSE(grid.SwapKeysAndLocks());
        if (c.key) {
            EXPECT_EQ(grid.KeyAt(grid.Col(), grid.Row())->key_number, c.key);
        }
        if (c.lock) {
            EXPECT_EQ(grid.LockAt(grid.Col(), grid.Row())->lock_number, c.lock);
        }
    }
}

TEST_F(KeyMatrixTest, HidingTheDetailsGivesTheGridTheirWidth)
{
    MakeSystem({""}, 1);
    TKeyMatrix& grid = Grid();
    auto* page = m_window->KeyMatrixPage();
    auto* editor = page->findChild<QWidget*>("_pnlEditor");
    auto* details = page->findChild<QToolButton*>("btnLinkDetails");
    ASSERT_TRUE(editor->isVisible());
    // Hidden, the editor's width goes to the grid, and the grid reaches within 10 pixels of the
    // page's right edge. Shown again, the grid returns to exactly its earlier width and ends left
    // of the editor.
    const int narrow = grid.width();
    details->click();
    QApplication::processEvents();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_GE(grid.width(), narrow + editor->width());
    EXPECT_GE(grid.geometry().right(), page->width() - 10);
    details->click();
    QApplication::processEvents();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(grid.width(), narrow);
    EXPECT_LT(grid.geometry().right(), editor->geometry().left());
}

TEST_F(KeyMatrixTest, TypedCutsInTheDetailsPanel)
{
    MakeSystem({"", ""}, 1);
    Link("K1", "L1");
    TKeyMatrix& grid = Grid();
    Click(1, 1);
    auto* coding = m_window->KeyMatrixPage()->findChild<QLineEdit*>("edtCoding");
    // Two digits for six pins: K1's cuts stay empty, the box turns red, and the problem text is
    // Cuts_Length formatted with 6 and 2, shown both as the tooltip and in the label.
    coding->setText("99");
    EXPECT_EQ(File().FindKeyByNumber("K1")->key_cuts, "");
    EXPECT_EQ(coding->palette().color(QPalette::Base), QColor(Qt::red));
    // The panel says why: one cut per chamber.
    const QString why = m_window->KeyMatrixPage()->CodingProblem();
    EXPECT_EQ(why.toStdString(), TumbralFormat(Translate("Cuts_Length"), {"6", "2"}));
    EXPECT_EQ(coding->toolTip(), why);
    EXPECT_TRUE(m_window->KeyMatrixPage()->findChild<QLabel*>("_lblCodingProblem")->isVisible());
    // Six valid digits are written to K1 at once, and the version is expected to stay -1. Because
    // K1 is linked to L1, L1 is repinned to "1/3/5/2/4/6".
    coding->setText("135246");
    EXPECT_TRUE(m_window->KeyMatrixPage()->CodingProblem().isEmpty());
    EXPECT_EQ(File().FindKeyByNumber("K1")->key_cuts, "135246");
    EXPECT_EQ(File().FindKeyByNumber("K1")->key_version, -1);
    EXPECT_EQ(File().FindLockByNumber("L1")->lock_pinning, "1/3/5/2/4/6");

    auto* number = m_window->KeyMatrixPage()->findChild<QLineEdit*>("edtKeyNumber");
    // "k2 " would name the other key, K2, so the rename is refused; " a7" is accepted and found as
    // A7.
    number->setText("k2 ");
    EXPECT_EQ(File().FindKeyByNumber("K1")->key_number, "K1"); // K2 is taken
    number->setText(" a7");
    EXPECT_NE(File().FindKeyByNumber("A7"), nullptr);
    (void)grid;
}

TEST_F(KeyMatrixTest, Screenshot)
{
    // Skipped unless a folder for the pictures is named. It captures the matrix, the swapped
    // matrix with descriptions, and then the General and key system pages.
    const char* dir = std::getenv("TUMBRAL_SCREENSHOT_DIR");
    if (!dir)
        GTEST_SKIP() << "set TUMBRAL_SCREENSHOT_DIR to write the pictures";
    MakeSystem({"135246", "135246", "135248", "", "315246"}, 4);
    Link("K1", "L1");
    Link("K1", "L2");
    Link("K3", "L2");
    Link("K5", "L3");
    Link("K5", "L4");
    PLock l4 = File().FindLockByNumber("L4");
    l4->lock_version = 1;
    File().UpdateLock(*l4);
    TKeyMatrix& grid = Grid();
    Click(2, 3);
    QApplication::processEvents();
    m_window->grab().save(QString(dir) + "/keymatrix.png");
    File().FindKeyByNumber("K1")->key_description = "Grand master";
    m_window->KeyMatrixPage()->findChild<QCheckBox*>("cbxShowDescriptions")->setChecked(true);
    m_window->KeyMatrixPage()->SwapButton()->click();
    QApplication::processEvents();
    m_window->grab().save(QString(dir) + "/keymatrix-swapped.png");
    m_window->KeyMatrixPage()->SwapButton()->click();
    // Swap and descriptions are turned off again before the other pages are captured.
    m_window->KeyMatrixPage()->findChild<QCheckBox*>("cbxShowDescriptions")->setChecked(false);
    m_window->ShowPage(TfrmProject::tsGeneral);
    QApplication::processEvents();
    m_window->grab().save(QString(dir) + "/general.png");
    m_window->ShowPage(TfrmProject::tsKeySystem);
    QApplication::processEvents();
    m_window->grab().save(QString(dir) + "/keysystem.png");
    (void)grid;
}

// A large matrix draws what is in view (its repaint time is bench_ui's business): scrolled to the
// middle, the first cell is the crossing of key and cylinder n/2, and every visible cell carries
// the red mark exactly where the type's own answer differs from the assignment.
TEST_F(KeyMatrixTest, ALargeMatrixDrawsTheCrossingsInView)
{
    // 2000 keys and 2000 locks, numbered from K0 and L0.
    const int n = 2000;
    std::vector<std::string> keys, locks;
    for (int i = 0; i < n; ++i) {
        keys.push_back("K" + std::to_string(i));
        locks.push_back("L" + std::to_string(i));
    }
    File().InsertKeys(-1, keys);
    File().InsertLocks(-1, locks);
    // Every lock: its own key, its group's master (groups of 50) and the top master (key 0).
    File().BeginBulk();
    for (int i = 0; i < n; ++i) {
        int64_t lock = File().LockByOrder(i)->lock_id;
        File().AddKeyLock(File().KeyByOrder(i)->key_id, lock);
        // For lock order 1234 the three keys are order 1234, order 1201 (1234 / 50 * 50 + 1) and
        // order 0.
        File().AddKeyLock(File().KeyByOrder(i / 50 * 50 + 1)->key_id, lock);
        File().AddKeyLock(File().KeyByOrder(0)->key_id, lock);
    }
    // EndBulk(true) closes the batch that BeginBulk opened around the 6000 AddKeyLock calls.
    File().EndBulk(true);
    for (int i = 0; i < n; ++i)
        File().KeyByOrder(i)->key_cuts = std::to_string(100000 + (i * 7919) % 900000);
    // The cylinders in view pinned for their keys; then one key recut, so that it no longer
    // opens its own cylinder.
    for (int i = n / 2 - 1; i < n / 2 + 80; ++i)
        Type().UpdateLockPinning(File().LockByOrder(i), false);
    // Key order 1003 is row 1004, inside the view.
    File().KeyByOrder(n / 2 + 3)->key_cuts = "999999";

    TKeyMatrix& grid = Grid();
    // The window is enlarged after Grid() has built it, and processEvents applies the new size
    // before the scroll.
    m_window->resize(1400, 900);
    QApplication::processEvents();
    // Scrolling to (1000, 1000) makes that cell the first one drawn: its top-left is one pixel
    // past both headers, and it crosses K999 with L999.
    grid.ScrollTo(n / 2, n / 2);
    QImage image(grid.viewport()->size(), QImage::Format_ARGB32);
    // Rendering into an image runs the whole paint, exposed window or not.
    grid.viewport()->render(&image);
    const QRect first = grid.CellRect(n / 2, n / 2);
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(first.topLeft(), QPoint(grid.HeaderSize() + 1, grid.HeaderSize() + 1));
    EXPECT_EQ(grid.KeyAt(n / 2, n / 2)->key_number, "K" + std::to_string(n / 2 - 1));
    EXPECT_EQ(grid.LockAt(n / 2, n / 2)->lock_number, "L" + std::to_string(n / 2 - 1));

    // Both sample points sit a third of a cell, rounded, plus one pixel in from the left: one at
    // mid-height for the red line, one near the top-left for the X arm.
    const int margin = static_cast<int>(std::lround(grid.CellSize() / 3.0));
    int cells = 0, marks = 0;
    for (int row = n / 2; row < n; ++row) {
        for (int col = n / 2; col < n; ++col) {
            const QRect r = grid.CellRect(col, row);
            // Once a cell crosses the image's right or bottom edge, the rest of that row is
            // skipped; rows below the image break on their first column.
            if (r.right() >= image.width() || r.bottom() >= image.height())
                break;
            PKey key = grid.KeyAt(col, row);
            PLock lock = grid.LockAt(col, row);
            const bool assigned = File().IsKeyLock(key->key_id, lock->lock_id);
            // A conflict is any cell where KeyOpensLock disagrees with the stored assignment; the
            // red line must appear exactly there.
            const bool conflict = Type().KeyOpensLock(key, lock) != assigned;
            // The red line runs across the middle, clear of the X's arms near the edge.
            const QColor pixel = image.pixelColor(r.left() + margin + 1, r.top() + r.height() / 2);
            EXPECT_EQ(pixel == QColor(Qt::red), conflict) << col << "," << row;
            // An assignment's X reaches the cell's top-left corner area.
            const QColor arm = image.pixelColor(r.left() + margin + 1, r.top() + margin + 1);
            EXPECT_EQ(arm == QColor(Qt::black), assigned) << col << "," << row;
            ++cells;
            marks += conflict ? 1 : 0;
        }
    }
    // More than 1000 cells must have been checked, and at least one conflict found; the recut key
    // is expected to supply one.
    EXPECT_GT(cells, 1000);
    EXPECT_GT(marks, 0);
}

} // namespace
