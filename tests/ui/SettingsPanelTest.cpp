/*
 * Drives the settings panel of the generic inline system type through child widgets found by
 * object name, and checks that each edit reaches the type object at once, that values reach the
 * project's stored settings row, that a released project freezes some controls, and that the panel
 * disables itself when its type goes away. A presets window is also run with scripted prompts.
 * Every test gets a fresh in-memory project from SetUp, closed again in TearDown; renaming a
 * widget breaks the lookups here.
 */
#include "UiTestSupport.h"
#include "core/common/uPrompts.h"
#include "core/engine/uSettingsText.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uQtPlatform.h"
#include "ui/engine/uSettingsPanel_GenericInline.h"
#include "ui/engine/uSettingsPanels.h"
#include "ui/engine/ufrmPresets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

class SettingsPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        InstallQtPlatform();
        Global().ProjectFile().NewFile(":memory:");
        Global().ProjectFile().SaveAS(":memory:");
    }

    void TearDown() override { Global().ProjectFile().Close(); }

    // The type is fetched from the open project on each call, so a test always edits the one the
    // file holds now; the cast relies on that type being TSystemType_GenericInline.
    TSystemType_GenericInline& Type()
    {
        return *static_cast<TSystemType_GenericInline*>(Global().ProjectFile().GetSystemType());
    }

    // The type's settings as stored in the project file, under the type class name, in the text
    // form TSettingsText parses.
    std::string StoredRow() { return Global().ProjectFile().GetInfo("TSystemType_GenericInline"); }
};

} // namespace

TEST_F(SettingsPanelTest, EditsThroughTheWidgetsReachTheProjectFile)
{
    // The panel has no parent and is owned here, so it is destroyed at the end of the test body,
    // before TearDown closes the project.
    std::unique_ptr<QWidget> panel(CreateSettingsPanel(Type(), nullptr));
    ASSERT_NE(panel, nullptr);
    auto* pins = panel->findChild<QComboBox*>("cmbNumberPins");
    auto* master = panel->findChild<QLineEdit*>("edtMasterKey");
    ASSERT_TRUE(pins && master);

    // findData(5) picks the entry for five chambers; the type is checked right away, so the change
    // reaches it without waiting.
    pins->setCurrentIndex(pins->findData(5));
    EXPECT_EQ(Type().NumberPins, 5);
    // The old six-chamber master key no longer fits: the box turns red.
    EXPECT_TRUE(Type().TopMasterCuts.empty());
    // A non-empty style sheet is how the red marking is detected.
    EXPECT_FALSE(master->styleSheet().isEmpty());

    master->clear();
    // Five digits fit five chambers, so the key is taken and the red style cleared.
    QTest::keyClicks(master, "24682");
    EXPECT_EQ(Type().MasterKey, "24682");
    EXPECT_TRUE(master->styleSheet().isEmpty());

    // Nothing is written until the timer fires or something flushes it.
    EXPECT_EQ(TSettingsText(StoredRow()).Get("MasterKey").size(), 6u);
    EXPECT_TRUE(Global().ProjectFile().Modified());
    // Between the read that still finds the old six-character key and this one, only Modified() is
    // called, yet this read expects the new values without waiting for the timer.
    TSettingsText row(StoredRow());
    EXPECT_EQ(row.GetInt("NumberPins", 0), 5);
    EXPECT_EQ(row.Get("MasterKey"), "24682");
}

TEST_F(SettingsPanelTest, SaveTimerWritesAfterASecond)
{
    std::unique_ptr<QWidget> panel(CreateSettingsPanel(Type(), nullptr));
    auto* adj = panel->findChild<QComboBox*>("cmbMaxAdjDiff");
    adj->setCurrentIndex(adj->findData(4));
    // The change is not stored at once; after 1.3 seconds, past the one-second timer, it is.
    EXPECT_NE(TSettingsText(StoredRow()).GetInt("MaxAdjDiff", 0), 4);
    QTest::qWait(1300);
    EXPECT_EQ(TSettingsText(StoredRow()).GetInt("MaxAdjDiff", 0), 4);
}

TEST_F(SettingsPanelTest, ReleasedProjectFreezesControls)
{
    std::unique_ptr<QWidget> panel(CreateSettingsPanel(Type(), nullptr));
    // With release 1 set and the panel told to update, chamber count and master key are locked but
    // the adjacent-difference rule stays editable; the release is reset to 0 before the end.
    Global().ProjectFile().SetCurrentRelease(1);
    Type().UpdateControlsEnabled();
    EXPECT_FALSE(panel->findChild<QComboBox*>("cmbNumberPins")->isEnabled());
    EXPECT_FALSE(panel->findChild<QLineEdit*>("edtMasterKey")->isEnabled());
    EXPECT_TRUE(panel->findChild<QComboBox*>("cmbMaxAdjDiff")->isEnabled());
    Global().ProjectFile().SetCurrentRelease(0);
}

TEST_F(SettingsPanelTest, PanelLetsGoOfADroppedType)
{
    std::unique_ptr<QWidget> panel(CreateSettingsPanel(Type(), nullptr));
    // Closing drops the type the panel edits, and the panel turns itself off; a new file is opened
    // so the project is open again for TearDown.
    Global().ProjectFile().Close();
    EXPECT_FALSE(panel->isEnabled());
    Global().ProjectFile().NewFile(":memory:");
}

TEST_F(SettingsPanelTest, PresetsWindowListsDetailsAndSavesOne)
{
    // The name asked for when a preset is saved from the project comes from this queue.
    TScriptedPrompts prompts;
    prompts.inputs.push_back("My own preset");
    SetGlobalPrompts(&prompts);
    {
        TfrmPresets form;
        // The preset is selected by name, its details must contain the digit string, and Delete
        // stays off for it but turns on for the preset saved from the project.
        form.FillList("Sargent");
        EXPECT_EQ(form.List()->currentItem()->text(), "Sargent");
        EXPECT_NE(form.DetailsText().find("1234567890"), std::string::npos);
        EXPECT_FALSE(form.findChild<QPushButton*>("btnDelete")->isEnabled());
        form.InsertFromProject();
        EXPECT_EQ(form.List()->currentItem()->text(), "My own preset");
        EXPECT_TRUE(form.findChild<QPushButton*>("btnDelete")->isEnabled());
        form.DeleteSelected();
        EXPECT_TRUE(form.List()->findItems("My own preset", Qt::MatchExactly).isEmpty());
    }
    InstallQtPlatform();
}

TEST_F(SettingsPanelTest, ShowsTheTypesMasterKeyAndFollowsTheCutSymbols)
{
    std::unique_ptr<QWidget> panel(CreateSettingsPanel(Type(), nullptr));
    auto* pins = panel->findChild<QComboBox*>("cmbNumberPins");
    auto* symbols = panel->findChild<QLineEdit*>("edtCutSymbols");
    auto* deepestFirst = panel->findChild<QComboBox*>("cmbDeepestFirstCut");
    auto* master = panel->findChild<QLineEdit*>("edtMasterKey");
    ASSERT_TRUE(pins && symbols && deepestFirst && master);
    // The key as the box shows it at start, which the type accepts as valid.
    const QString key = master->text();
    ASSERT_TRUE(Type().MasterKeyValid());

    // Fewer chambers: the box keeps the key in red, and it is the key the type codes with.
    pins->setCurrentIndex(pins->findData(5));
    EXPECT_EQ(master->text(), key);
    EXPECT_FALSE(master->styleSheet().isEmpty());
    EXPECT_EQ(QString::fromStdString(Type().MasterKey), key);
    // Back at six chambers the same key fits again and the red style goes.
    pins->setCurrentIndex(pins->findData(6));
    EXPECT_TRUE(master->styleSheet().isEmpty());

    // New symbols: the deepest first cut follows the last one, as on the command line.
    symbols->selectAll();
    // Typed lower case is stored upper case, and the deepest first cut follows the last symbol, C.
    QTest::keyClicks(symbols, "abc");
    EXPECT_EQ(Type().CutSymbols, "ABC");
    EXPECT_EQ(deepestFirst->currentText(), "C");
    symbols->selectAll();
    QTest::keyClicks(symbols, "0123456789");
    // With ten symbols the last one is '9', at index 9.
    EXPECT_EQ(Type().DeepestFirstCut, 9);
    EXPECT_EQ(deepestFirst->currentText(), "9");
}

TEST_F(SettingsPanelTest, EveryKeyingRuleExplainsItself)
{
    std::unique_ptr<QWidget> panel(CreateSettingsPanel(Type(), nullptr));
    // Each named label, box and button must exist and carry a tooltip longer than 20 characters;
    // the name goes into the failure text so a bad one is identified.
    for (const char* name : {"lblNumberPins",      "cmbNumberPins",      "lblCutSymbols",
                             "edtCutSymbols",      "lblDeepestFirstCut", "cmbDeepestFirstCut",
                             "lblMinCutDif",       "cmbMinCutDiff",      "lblMinPinSize",
                             "cmbMinPinSize",      "lblMaxAdjDiff",      "cmbMaxAdjDiff",
                             "lblMaxAlikeAdjCuts", "cmbMaxAlikeAdjCuts", "lblMasterKeyCode",
                             "edtMasterKey",       "btnRandomMK",        "cbxReverseBitting",
                             "lblCylinderOrder",   "edtCylinderOrder",   "btnRandomCylinderOrder",
                             "btnPresets"}) {
        auto* w = panel->findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_GT(w->toolTip().size(), 20) << name;
    }
}
