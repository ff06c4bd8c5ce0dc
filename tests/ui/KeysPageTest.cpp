#include "UiTestSupport.h"
#include "core/common/uPrompts.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "core/workspace/uKeysPageModel.h"
#include "ui/common/uQtPlatform.h"
#include "ui/engine/udlgEnterNumber.h"
#include "ui/workspace/uKeysGrid.h"
#include "ui/workspace/ufrmProject.h"
#include "ui/workspace/upgKeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
        File().NewFile(":memory:");
        File().SaveAS(":memory:");
        Type().SetNumberPins(6);
        Type().SetCutSymbols("0123456789");
        Type().SetMasterKey("135246");
    }

    void TearDown() override
    {
        m_window.reset();
        File().Close();
        SetGlobalPrompts(nullptr);
    }

    static TTumbralFile& File() { return Global().ProjectFile(); }

    static TSystemType_GenericInline& Type()
    {
        return *static_cast<TSystemType_GenericInline*>(File().GetSystemType());
    }

    static void AddKeys(const std::vector<std::string>& numbers) { File().InsertKeys(-1, numbers); }

    static void Describe(const char* number, const char* description)
    {
        PKey key = File().FindKeyByNumber(number);
        key->key_description = description;
        File().UpdateKey(*key);
    }

    TpgKeys& Page()
    {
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
        for (int row = 1; row < Grid().RowCount(); ++row)
            numbers.push_back(Grid().Keys().KeyAt(row - 1)->key_number);
        return numbers;
    }

    static std::vector<std::string> KeyOrder()
    {
        std::vector<std::string> numbers;
        for (int i = 0; i < File().KeyCount(); ++i)
            numbers.push_back(File().KeyByOrder(i)->key_number);
        return numbers;
    }

    QLineEdit* CellEditor() { return qobject_cast<QLineEdit*>(Grid().Editor()); }

    // Enter in an editor commits on the next pass of the event loop.
    void Commit()
    {
        QTest::keyClick(CellEditor(), Qt::Key_Return);
        QApplication::processEvents();
    }

    static bool IsRed(QWidget* editor)
    {
        return editor->palette().color(QPalette::Base) == QColor(Qt::red);
    }

    TScriptedPrompts m_prompts;
    std::unique_ptr<TfrmProject> m_window;
};

TEST_F(KeysPageTest, TheSearchIsAppliedOnceTheTimerFires)
{
    AddKeys({"K1", "AB1", "K2", "XAB", "K3"});
    Describe("K2", "Back door, Abbey");
    Describe("K3", "Gate");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"K1", "AB1", "K2", "XAB", "K3"}));

    QLineEdit* search = Page().SearchBox();
    QTest::keyClicks(search, "aB");
    // Shown in lower case; nothing is filtered before the timer fires.
    EXPECT_EQ(search->text().toStdString(), "ab");
    EXPECT_TRUE(Page().UpdateTimer()->isActive());
    EXPECT_EQ(Grid().RowCount(), 6);
    QTRY_VERIFY_WITH_TIMEOUT(!Page().UpdateTimer()->isActive(), 3000);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"AB1", "K2", "XAB"}));
    EXPECT_EQ(Grid().Row(), 1);
    EXPECT_EQ(Grid().CurrentKey()->key_number, "AB1");

    QTest::keyClick(search, Qt::Key_Backspace);
    QTest::keyClick(search, Qt::Key_Backspace);
    QTRY_VERIFY_WITH_TIMEOUT(!Page().UpdateTimer()->isActive(), 3000);
    EXPECT_EQ(Grid().RowCount(), 6);
}

TEST_F(KeysPageTest, AnInvalidNumberTurnsTheEditorRedAndKeepsTheOldNumber)
{
    AddKeys({"K1", "K2"});
    Page();
    ASSERT_TRUE(Grid().StartEdit(1, lcNumber));
    QLineEdit* editor = CellEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().toStdString(), "K1");
    editor->setText("k2");
    EXPECT_TRUE(IsRed(editor));
    EXPECT_FALSE(editor->toolTip().isEmpty());
    editor->setText(" k9 ");
    EXPECT_FALSE(IsRed(editor));
    // Checked on every keystroke, written only when committed.
    EXPECT_EQ(File().KeyByOrder(0)->key_number, "K1");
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
    CellEditor()->setText(" k7 ");
    Commit();
    EXPECT_EQ(File().KeyByOrder(0)->key_number, "K7");
    EXPECT_NE(File().FindKeyByNumber("K7"), nullptr);
}

TEST_F(KeysPageTest, TypedCutsColourTheKeyAndFollowThePicture)
{
    AddKeys({"K1"});
    Page();
    const QImage empty = Page().Picture();
    ASSERT_TRUE(Grid().StartEdit(1, lcThird));
    CellEditor()->setText("99");
    EXPECT_TRUE(IsRed(CellEditor()));
    CellEditor()->setText("135246");
    EXPECT_FALSE(IsRed(CellEditor()));
    // The picture follows the editor while the key is not yet written.
    EXPECT_NE(Page().Picture(), empty);
    EXPECT_TRUE(File().KeyByOrder(0)->key_cuts.empty());
    Commit();
    EXPECT_EQ(File().KeyByOrder(0)->key_cuts, Type().DisplayOrder("135246"));
    EXPECT_EQ(File().KeyByOrder(0)->key_version, -1);

    ASSERT_TRUE(Grid().StartEdit(1, lcThird));
    CellEditor()->clear();
    Commit();
    EXPECT_TRUE(File().KeyByOrder(0)->key_cuts.empty());
    EXPECT_EQ(File().KeyByOrder(0)->key_version, 0);
}

TEST_F(KeysPageTest, AReleasedKeyKeepsItsCutsAndCannotBeDeleted)
{
    AddKeys({"K1", "K2"});
    PKey released = File().FindKeyByNumber("K2");
    released->key_cuts = "135246";
    released->key_version = 1;
    File().UpdateKey(*released);
    Page();
    Grid().SelectKey(File().FindKeyByNumber("K1"));
    EXPECT_TRUE(Page().DeleteButton()->isEnabled());
    Grid().SelectKey(released);
    EXPECT_FALSE(Page().DeleteButton()->isEnabled());
    EXPECT_FALSE(Grid().StartEdit(2, lcThird));
    EXPECT_TRUE(Grid().StartEdit(2, lcDescription));
    QTest::keyClick(CellEditor(), Qt::Key_Escape);
    Page().DeleteClicked();
    EXPECT_EQ(File().KeyCount(), 2);
}

TEST_F(KeysPageTest, DraggingARowInAFilteredListMovesTheKeyInTheFullOrder)
{
    AddKeys({"K1", "A1", "K2", "A2", "K3"});
    Page().SearchBox()->setText("k");
    Grid().SetFilter("k");
    ASSERT_EQ(Listed(), (std::vector<std::string>{"K1", "K2", "K3"}));
    QWidget* handles = Grid().HandleColumn();
    EXPECT_EQ(handles->cursor().shape(), Qt::SplitVCursor);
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
    QTest::keyClick(&Grid(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(KeyOrder(), (std::vector<std::string>{"K1", "K3", "A1", "K2", "A2"}));
    EXPECT_EQ(Grid().Row(), 2);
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
    Grid().SetFilter("K");
    Page().SearchBox()->setText("k");
    Grid().SelectKey(File().FindKeyByNumber("K1"));
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TdlgEnterNumber*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->edtNumber->setText("N1+1");
        dialog->btnOk->click();
    });
    Page().InsertClicked();
    EXPECT_EQ(KeyOrder(), (std::vector<std::string>{"K1", "N1", "N2", "K2", "K3"}));
    EXPECT_TRUE(Page().SearchBox()->text().isEmpty());
    EXPECT_EQ(Grid().RowCount(), 6);
    EXPECT_EQ(Grid().CurrentKey()->key_number, "N2");

    // Cancelling inserts nothing.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<TdlgEnterNumber*>(QApplication::activeModalWidget()))
            dialog->btnCancel->click();
    });
    Page().InsertClicked();
    EXPECT_EQ(File().KeyCount(), 5);

    Grid().SelectRow(5, lcNumber);
    Page().DeleteClicked();
    EXPECT_EQ(KeyOrder(), (std::vector<std::string>{"K1", "N1", "N2", "K2"}));
    EXPECT_EQ(Grid().Row(), 4);
    EXPECT_EQ(Grid().CurrentKey()->key_number, "K2");
}

} // namespace
