/*
 * Tests the settings panels that CreateSettingsPanel builds for each system type. It checks which
 * named controls each family shows or hides, and how the Matrix and Condor controls write into the
 * selected type and follow it back. It also checks when the Matrix hardware dialog enables OK.
 * Every test selects a type on an in-memory project that SetUp opens and TearDown closes, then
 * finds the controls by object name.
 */
#include "UiTestSupport.h"
#include "core/manufacturers/uSystemType_MCH_Condor.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uQtPlatform.h"
#include "ui/engine/uSettingsPanels.h"
#include "ui/manufacturers/ufrmSelectHardware_MCH_Matrix.h"
#include "ui/workspace/ufrmProject.h"
#include "ui/workspace/upgKeySystem.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>

namespace {

class MakesPanelsTest : public ::testing::Test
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

    // Returns the type the file holds after the selection. The static_casts in the tests below
    // therefore rely on each identifier selecting that make's class.
    TSystemType& Use(const std::string& identifier)
    {
        Global().ProjectFile().SelectSystemType(identifier);
        return *Global().ProjectFile().GetSystemType();
    }

    // Uses isHidden rather than isVisible because these panels are never shown, so isVisible would
    // be false for every child; isHidden only reports an explicit hide. A missing child counts as
    // not shown.
    static bool Shown(QWidget* panel, const char* name)
    {
        auto* w = panel->findChild<QWidget*>(name);
        return w && !w->isHidden();
    }
};

} // namespace

TEST_F(MakesPanelsTest, EachFamilyHasItsPanel)
{
    // When minPinSizes is not empty, it lists the exact item texts expected in cmbMinPinSize, in
    // order.
    struct TCase
    {
        const char* id;
        std::vector<const char*> shown, hidden;
        std::vector<QString> minPinSizes;
    };

    const TCase cases[] = {
        {"MCH_Matrix",
         {"_lblMCH_Matrix",
          "cmbSnakeLimit",
          "cmbProgressionOrder",
          "cbxDontProgressSnake",
          "cbxNoOneBottomPin",
          "cmbDeepestFirstCut"},
         {"cmbNumberPins",
          "edtCutSymbols",
          "gbPresets",
          "cbxReverseBitting",
          "cmbMaxAdjDiff",
          "edtCylinderOrder",
          "btnRandomCylinderOrder"},
         {"1", "2", "3"}},
        {"MCH_Condor",
         {"_lblMCH_Matrix",
          "cmbMaxAdjDiff",
          "btnRandomCylinderOrder",
          "cbxDontProgressSide",
          "edtCylinderOrderDisplay"},
         {"cmbNumberPins", "edtCylinderOrder"},
         {"1", "2", "3"}},
        {"Inline_7x7", {"_lbl7x7", "cmbNumberPins"}, {"gbPresets"}, {"#2", "#3"}},
        {"Abus_Vitess", {"gbBetaWarning", "lblBetaWarning", "gbPresets"}, {}, {}},
        {"MotturaC28", {"cmbNumberPins"}, {"cbxReverseBitting"}, {}},
    };
    // SCOPED_TRACE tags every failure with the type's identifier. The panel has no parent, so the
    // unique_ptr frees it at the end of each pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::unique_ptr<QWidget> panel(CreateSettingsPanel(Use(c.id), nullptr));
        ASSERT_NE(panel, nullptr);
        for (const char* name : c.shown)
            EXPECT_TRUE(Shown(panel.get(), name)) << name;
        for (const char* name : c.hidden)
            EXPECT_FALSE(Shown(panel.get(), name)) << name;
        // An empty list skips the combo check, as for Abus_Vitess and MotturaC28.
        if (!c.minPinSizes.empty()) {
            auto* pins = panel->findChild<QComboBox*>("cmbMinPinSize");
            ASSERT_NE(pins, nullptr);
            std::vector<QString> items;
            for (int i = 0; i < pins->count(); ++i)
                items.push_back(pins->itemText(i));
            EXPECT_EQ(items, c.minPinSizes);
        }
    }
}

TEST_F(MakesPanelsTest, MatrixControlsSetTheType)
{
    // The panel's controls write straight into this object's fields, which are read right after
    // each change.
    auto& t = static_cast<TSystemType_MCH_Matrix&>(Use("MCH_Matrix"));
    std::unique_ptr<QWidget> panel(CreateSettingsPanel(t, nullptr));
    auto* limit = panel->findChild<QComboBox*>("cmbSnakeLimit");
    auto* order = panel->findChild<QComboBox*>("cmbProgressionOrder");
    auto* snake = panel->findChild<QCheckBox*>("cbxDontProgressSnake");
    ASSERT_TRUE(limit && order && snake);
    // findData looks the item up by its stored value, 30, not by its position.
    limit->setCurrentIndex(limit->findData(30));
    EXPECT_EQ(t.SnakeLimit, 30);
    order->setCurrentIndex(1);
    EXPECT_EQ(t.ProgressionOrder, 1);
    // Choosing progression order 1 also rewrites CylinderOrder, here to 5, 4, 2, 1, 3, 0.
    EXPECT_EQ(t.CylinderOrder, (TCuts{5, 4, 2, 1, 3, 0}));
    snake->setChecked(true);
    EXPECT_TRUE(t.DontProgressSnake);
    auto* pins = panel->findChild<QComboBox*>("cmbMinPinSize");
    pins->setCurrentIndex(pins->findData(3));
    EXPECT_EQ(t.MinPinSize, 3);
}

// The Condor list and the order edit sync with the type in both directions. Picking an entry sets
// the type's order, a changed order selects the matching entry or Custom, and committed text sets
// the order.
TEST_F(MakesPanelsTest, CondorProgressionListFollowsTheOrder)
{
    auto& t = static_cast<TSystemType_MCH_Condor&>(Use("MCH_Condor"));
    std::unique_ptr<QWidget> panel(CreateSettingsPanel(t, nullptr));
    auto* list = panel->findChild<QComboBox*>("cmbProgressionOrder");
    auto* edit = panel->findChild<QLineEdit*>("edtCylinderOrderDisplay");
    ASSERT_TRUE(list && edit);
    ASSERT_EQ(list->count(), 7);
    list->setCurrentIndex(3); // dimple, side pins, snake
    EXPECT_EQ(t.CylinderOrderText(), "EDCBAGF");
    EXPECT_EQ(edit->text(), "GEDCBAF"); // the snake letter first
    // The list follows changes made on the type itself: GFEDCBA matches entry 5, while ABCDEFG
    // matches none and falls back to index 0.
    t.ApplySetting("CylinderOrder", "GFEDCBA");
    EXPECT_EQ(list->currentIndex(), 5);
    t.ApplySetting("CylinderOrder", "ABCDEFG");
    EXPECT_EQ(list->currentIndex(), 0); // Custom
    // The display moves the type's sixth letter to the front, as in EDCBAGF shown as GEDCBAF, and
    // entering text reverses that. FEDCBAG is stored as EDCBAFG, which list entry 4 matches.
    edit->setText("FEDCBAG");
    // setText does not emit editingFinished, so the signal is emitted by hand to commit the text.
    emit edit->editingFinished();
    EXPECT_EQ(t.CylinderOrderText(), "EDCBAFG");
    EXPECT_EQ(list->currentIndex(), 4);
}

// OK stays disabled until both sizes are chosen. The result keeps the given hardware_id and builds
// the part number and description from the two sizes, the right-hand choice and the finish: 32,
// 35, index 1 and index 1 give 32/Kn35B and "32/35 (Knob) Brass".
TEST_F(MakesPanelsTest, HardwareDialogOkNeedsBothSizes)
{
    RHardware hw;
    hw.hardware_id = 7;
    TfrmSelectHardware_MCH_Matrix dialog(hw);
    EXPECT_EQ(dialog.cmbFinish->currentIndex(), 0);
    EXPECT_EQ(dialog.cmbLeft->currentIndex(), 0);
    EXPECT_FALSE(dialog.btnOk->isEnabled());
    dialog.cmbSizeLeft->setCurrentIndex(dialog.cmbSizeLeft->findText("32"));
    EXPECT_FALSE(dialog.btnOk->isEnabled());
    dialog.cmbSizeRight->setCurrentIndex(dialog.cmbSizeRight->findText("35"));
    dialog.cmbRight->setCurrentIndex(1);
    dialog.cmbFinish->setCurrentIndex(1);
    EXPECT_TRUE(dialog.btnOk->isEnabled());
    RHardware result = dialog.Result();
    EXPECT_EQ(result.hardware_id, 7);
    EXPECT_EQ(result.part_number, "32/Kn35B");
    EXPECT_EQ(result.part_description, "32/35 (Knob) Brass");
}

// On the Key System page no two controls of a panel cover each other, and every control lies
// within the control holding it.
TEST_F(MakesPanelsTest, PanelsOnTheKeySystemPageDoNotOverlap)
{
    // Each type gets a fresh window at 1000 by 760. The window is shown and events are processed
    // so the layouts have placed every control before any geometry is read.
    for (const char* id : {"MCH_Matrix", "MCH_Condor", "Inline_7x7", "Abus_Vitess", "MotturaC28"}) {
        SCOPED_TRACE(id);
        Use(id);
        TfrmProject window;
        window.resize(1000, 760);
        window.show();
        window.ShowPage(TfrmProject::tsKeySystem);
        QApplication::processEvents();
        QWidget* panel = window.KeySystemPage()->SettingsPanel();
        ASSERT_NE(panel, nullptr);
        // The panel and each of its descendants act in turn as a parent whose visible direct
        // children are compared pairwise. Hidden parents are skipped.
        std::vector<QWidget*> parents{panel};
        for (QWidget* w : panel->findChildren<QWidget*>())
            parents.push_back(w);
        for (QWidget* parent : parents) {
            if (!parent->isVisible())
                continue;
            std::vector<QWidget*> shown;
            // Zero-sized children are left out because an empty rect covers nothing. Top-level
            // children are left out because a separate window does not sit in its parent's
            // coordinates.
            for (QWidget* w : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (w->isVisible() && !w->isWindow() && w->width() > 0 && w->height() > 0)
                    shown.push_back(w);
            for (size_t i = 0; i < shown.size(); ++i) {
                // geometry is in the parent's coordinates, so it is compared with rect, which
                // starts at 0,0.
                EXPECT_TRUE(parent->rect().contains(shown[i]->geometry()))
                    << shown[i]->objectName().toStdString() << " outside "
                    << parent->objectName().toStdString();
                // j starts after i so each pair is checked only once.
                for (size_t j = i + 1; j < shown.size(); ++j)
                    EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                        << shown[i]->objectName().toStdString() << " over "
                        << shown[j]->objectName().toStdString();
            }
        }
        if (std::string(id) == "Inline_7x7") {
            // One column in this order.
            QWidget* previous = nullptr;
            // Each control must share the previous one's x and sit lower, which holds only when
            // they form one column in the listed order.
            for (const char* name : {"cmbNumberPins",
                                     "cmbDeepestFirstCut",
                                     "cmbMinCutDiff",
                                     "cmbMinPinSize",
                                     "cmbMaxAdjDiff",
                                     "cmbMaxAlikeAdjCuts",
                                     "edtCylinderOrder",
                                     "edtCutSymbols"}) {
                auto* w = panel->findChild<QWidget*>(name);
                ASSERT_NE(w, nullptr) << name;
                if (previous) {
                    EXPECT_EQ(w->x(), previous->x()) << name;
                    EXPECT_GT(w->y(), previous->y()) << name;
                }
                previous = w;
            }
        }
        // When TUMBRAL_SCREENSHOT_DIR is set, an image of each window is saved there, named after
        // the type; when it is unset, nothing is written.
        if (const char* dir = std::getenv("TUMBRAL_SCREENSHOT_DIR"))
            window.grab().save(QString::fromUtf8(dir) + "/" + id + ".png");
    }
}
