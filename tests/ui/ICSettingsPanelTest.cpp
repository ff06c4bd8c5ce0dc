/*
 * Builds the settings panel for the current system type and checks it through widgets found by
 * object name. Captions and stored item data are compared, and each edit is checked by reading the
 * type's fields back. SetUp gives every test a new project on ":memory:" with "Inline_GenericIC"
 * selected. Type() casts whatever type the project holds at the moment it is called, so a test
 * that selects another type gets a cast of that one. Each panel is owned by a unique_ptr for the
 * length of one test, and TearDown closes the project.
 */
#include "UiTestSupport.h"
#include "core/engine/ic/uSystemType_GenericIC.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uQtPlatform.h"
#include "ui/engine/uSettingsPanels.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class ICSettingsPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        InstallQtPlatform();
        // NewFile and SaveAS both take ":memory:" and run before SelectSystemType, so the selected
        // type belongs to this new project.
        Global().ProjectFile().NewFile(":memory:");
        Global().ProjectFile().SaveAS(":memory:");
        Global().ProjectFile().SelectSystemType("Inline_GenericIC");
    }

    // Closing here pairs with NewFile in SetUp, so the next test opens its own project.
    void TearDown() override { Global().ProjectFile().Close(); }

    // static_cast does no runtime check, so the reference is only right while the project's
    // current type is a TSystemType_GenericIC or derives from it.
    TSystemType_GenericIC& Type()
    {
        return *static_cast<TSystemType_GenericIC*>(Global().ProjectFile().GetSystemType());
    }
};

// Collects every item caption in index order so that a whole list is compared in one expectation;
// an empty box gives an empty list.
QStringList Captions(QComboBox* c)
{
    QStringList list;
    for (int i = 0; i < c->count(); ++i)
        list << c->itemText(i);
    return list;
}

} // namespace

TEST_F(ICSettingsPanelTest, CoreGroupListsAndTheControlKeyBox)
{
    // The panel is created with no parent; the unique_ptr deletes it and its child widgets when
    // the test ends.
    std::unique_ptr<QWidget> panel(CreateSettingsPanel(Type(), nullptr));
    ASSERT_NE(panel, nullptr);
    auto* group = panel->findChild<QGroupBox*>("gbInterchangeableCore");
    auto* stack = panel->findChild<QComboBox*>("cmbICStackHeight");
    auto* gap = panel->findChild<QComboBox*>("cmbICGap");
    auto* first = panel->findChild<QComboBox*>("cmbICFirstChamber");
    auto* last = panel->findChild<QComboBox*>("cmbICLastChamber");
    auto* code = panel->findChild<QLineEdit*>("edtICControlCode");
    auto* random = panel->findChild<QPushButton*>("btnICRandomControlCode");
    auto* master = panel->findChild<QLineEdit*>("edtMasterKey");
    // All eight widgets must exist before any of them is used; ASSERT ends the test here instead
    // of dereferencing a null pointer below.
    ASSERT_TRUE(group && stack && gap && first && last && code && random && master);
    EXPECT_EQ(group->title(), "Interchangeable core");

    EXPECT_EQ(stack->count(), 20);
    EXPECT_EQ(stack->itemText(0), "11");
    EXPECT_EQ(Captions(gap), (QStringList{"10", "11", "12", "13", "14"}));
    // The last-chamber list holds one entry more than the first-chamber list: a leading "Last"
    // item whose stored value is 0, then numbered chambers starting at "3".
    EXPECT_EQ(first->count(), 14);
    EXPECT_EQ(last->itemText(0), "Last");
    EXPECT_EQ(last->itemData(0).toInt(), 0);
    EXPECT_EQ(last->itemText(1), "3");
    EXPECT_EQ(last->count(), 15);
    // The code box must match the master key box in font and width. The master key's origin is
    // mapped into panel coordinates before it is compared with the group's top, which places the
    // group below it.
    EXPECT_EQ(code->font(), master->font());
    EXPECT_EQ(code->width(), master->width());
    EXPECT_GT(group->geometry().top(), master->mapTo(panel.get(), QPoint(0, 0)).y());

    // The lists store their values; "Last" is 0.
    last->setCurrentIndex(0);
    // Choosing "Last" writes 0 into ICLastChamber at once, with no separate apply step.
    EXPECT_EQ(Type().ICLastChamber, 0);
    // The gap is chosen by its stored data rather than by its caption, so the check still holds
    // when the captions change.
    gap->setCurrentIndex(gap->findData(2));
    EXPECT_EQ(Type().ICGap, 2);
    // Fewer symbols: the gap captions follow the deepest cut.
    Type().ApplySetting("CutSymbols", "12345678");
    // With eight symbols the captions shift from 10–14 to 8–12. The list is relabelled in place,
    // and the stored value of the selection is still 2.
    EXPECT_EQ(Captions(gap), (QStringList{"8", "9", "10", "11", "12"}));
    EXPECT_EQ(gap->currentData().toInt(), 2);
    // Puts back the ten symbols, so the rest of the test sees the same captions as at the start.
    Type().ApplySetting("CutSymbols", "0123456789");

    // The control key: red while it breaks the rules, kept as typed (converted).
    random->click();
    // A random code is valid, and the box has no style sheet; the test reads an empty style sheet
    // as "not marked".
    EXPECT_TRUE(Type().ControlKeyValid());
    EXPECT_TRUE(code->styleSheet().isEmpty());
    code->setFocus();
    code->clear();
    // Typing the master key's text breaks the rules, so the box gets a style sheet. The typed text
    // is still stored: DisplayOrder of ICControlCode reads back exactly what was typed.
    QTest::keyClicks(code, master->text());
    EXPECT_FALSE(code->styleSheet().isEmpty());
    EXPECT_EQ(Type().DisplayOrder(Type().ICControlCode), master->text().toStdString());
    // A second random code replaces the invalid one, clears the marking, and appears in the box in
    // display order.
    random->click();
    EXPECT_TRUE(code->styleSheet().isEmpty());
    EXPECT_EQ(code->text().toStdString(), Type().DisplayOrder(Type().ICControlCode));

    // SetCurrentRelease alone does not change the widgets. UpdateControlsEnabled must follow it,
    // and then every core control is disabled; the loop puts the widget's name in any failure.
    Global().ProjectFile().SetCurrentRelease(1);
    Type().UpdateControlsEnabled();
    for (QWidget* w : std::initializer_list<QWidget*>{stack, gap, first, last, code, random})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    Global().ProjectFile().SetCurrentRelease(0);
    Type().UpdateControlsEnabled();
    EXPECT_TRUE(code->isEnabled());
}

TEST_F(ICSettingsPanelTest, CorbinRusswinPanelIsReduced)
{
    // The other IC type is selected before the panel is built, so the panel and Type() both refer
    // to it.
    Global().ProjectFile().SelectSystemType("Inline_CorbinRusswinIC");
    std::unique_ptr<QWidget> panel(CreateSettingsPanel(Type(), nullptr));
    ASSERT_NE(panel, nullptr);
    // show() is needed because isVisible is true only when the widget's window is shown; without
    // it, the checks below would read false for shown widgets too.
    panel->show();
    auto* title = panel->findChild<QLabel*>("_lblCorbinRusswin");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Corbin Russwin interchangeable core");
    EXPECT_EQ(title->font().pointSize(), 18);
    // Each name is looked up and dereferenced directly, so a missing widget crashes the test
    // instead of failing it. The list covers presets, cut symbols, and the stack, gap and chamber
    // controls.
    for (const char* hidden : {"gbPresets",
                               "edtCutSymbols",
                               "lblCutSymbols",
                               "cmbICStackHeight",
                               "cmbICGap",
                               "lblICFirstChamber",
                               "cmbICLastChamber"})
        EXPECT_FALSE(panel->findChild<QWidget*>(hidden)->isVisible()) << hidden;
    for (const char* shown : {"edtICControlCode", "btnICRandomControlCode", "edtMasterKey"})
        EXPECT_TRUE(panel->findChild<QWidget*>(shown)->isVisible()) << shown;
    auto* pins = panel->findChild<QComboBox*>("cmbNumberPins");
    // This type offers only 5, 6 and 7 pins, and choosing 5 by its data sets NumberPins.
    EXPECT_EQ(Captions(pins), (QStringList{"5", "6", "7"}));
    pins->setCurrentIndex(pins->findData(5));
    EXPECT_EQ(Type().NumberPins, 5);

    // The rules group starts right under the title, where the presets were.
    auto* rules = panel->findChild<QWidget*>("gbSystemType_GenericInline");
    // The rules group's top, mapped into panel coordinates, must lie less than three text lines
    // below the title's bottom, so the hidden presets leave no gap.
    EXPECT_LT(rules->mapTo(panel.get(), QPoint(0, 0)).y(),
              title->geometry().bottom() + 3 * title->fontMetrics().height());
}
