#include "UiTestSupport.h"
#include "core/common/uPrompts.h"
#include "core/engine/composite/uAxis_Inline.h"
#include "core/engine/composite/uSystemType_Custom.h"
#include "core/engine/uSettingsText.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uQtPlatform.h"
#include "ui/engine/uChamberOrder.h"
#include "ui/engine/uSettingsPanel_Composite.h"
#include "ui/workspace/ufrmProject.h"
#include "ui/workspace/upgKeySystem.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <vector>

namespace {

class CompositePanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        InstallQtPlatform();
        SetGlobalPrompts(&m_prompts);
        CreateCustomProject(
            File(), {{"TAxis_Inline", "Pins", "5", {}}, {"TAxis_Dimple", "Dimples", "2", {}}});
        File().SaveAS(":memory:");
    }

    void TearDown() override
    {
        m_window.reset();
        File().Close();
        SetGlobalPrompts(nullptr);
    }

    static TTumbralFile& File() { return Global().ProjectFile(); }

    static TSystemType_Custom& Type()
    {
        return dynamic_cast<TSystemType_Custom&>(*File().GetSystemType());
    }

    static TSettingsText Stored()
    {
        Type().FlushSave();
        return TSettingsText(File().GetInfo("TSystemType_Composite"));
    }

    TScriptedPrompts m_prompts;
    std::unique_ptr<TfrmProject> m_window;
};

} // namespace

// A label let go lands in the slot under its left edge; one let go exactly over another label's
// slot takes that slot, the others closing up behind it.
TEST(ChamberOrder, ALabelLandsInTheSlotItIsDroppedOn)
{
    App();

    struct TCase
    {
        int from;
        int left; // where the dragged label's left edge is let go
        std::vector<uint8_t> order;
    };

    const std::vector<TCase> cases{
        {0, 96, {1, 2, 3, 0, 4}},  // rightwards onto a slot
        {4, 32, {0, 4, 1, 2, 3}},  // leftwards onto a slot
        {3, 0, {3, 0, 1, 2, 4}},   // onto the first slot
        {2, 500, {0, 1, 3, 4, 2}}, // past the end: kept inside, last
        {1, 80, {0, 2, 1, 3, 4}},  // between two slots
        {2, 64, {0, 1, 2, 3, 4}},  // back where it was
    };
    for (const TCase& c : cases) {
        QWidget parent;
        TChamberOrder order(&parent);
        order.SetOrder({0, 1, 2, 3, 4}, {0, 0, 0, 0, 0});
        TChamberLabel* label = order.Labels()[static_cast<size_t>(c.from)];
        const int start = label->x();
        QTest::mousePress(label, Qt::LeftButton, {}, QPoint(16, 10));
        QTest::mouseMove(label, QPoint(c.left + 16 - start, 10));
        QTest::mouseRelease(label, Qt::LeftButton, {}, label->rect().center());
        EXPECT_EQ(order.Order(), c.order) << c.from << " to " << c.left;
        for (size_t i = 0; i < order.Labels().size(); ++i)
            EXPECT_EQ(order.Labels()[i]->x(), static_cast<int>(i) * 32);
    }
}

TEST_F(CompositePanelTest, TheKeySystemPageShowsTheAxesAndEditsReachTheFile)
{
    m_window = std::make_unique<TfrmProject>();
    m_window->resize(900, 700);
    m_window->show();
    m_window->ShowPage(TfrmProject::tsKeySystem);
    QApplication::processEvents();
    auto* panel =
        dynamic_cast<TSettingsPanel_Composite*>(m_window->KeySystemPage()->SettingsPanel());
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->AxisPanels().size(), 2u);
    auto* pinsPanel = panel->AxisPanels()[0];
    auto* dimplePanel = panel->AxisPanels()[1];
    ASSERT_TRUE(pinsPanel && dimplePanel);
    EXPECT_EQ(panel->findChild<QLabel*>("_lblAxis_Pins")->text().toStdString(), "A  Pins");

    // The dimples get symbols; then a master key can be drawn and typed.
    auto* dimpleSymbols = dimplePanel->findChild<QLineEdit*>("edtCutSymbols");
    QTest::keyClicks(dimpleSymbols, "1234");
    EXPECT_EQ(dynamic_cast<TAxis_Dimple&>(*Type().Axes[1]).CutSymbols, "1234");
    auto* master = panel->MasterKeyEdit();
    QTest::mouseClick(panel->findChild<QPushButton*>("btnRandomMK"), Qt::LeftButton);
    EXPECT_TRUE(Type().MasterKeyValid());
    EXPECT_EQ(master->text().toStdString(), Type().MasterKey);
    master->setFocus();
    master->clear();
    QTest::keyClicks(master, "13579.1");
    EXPECT_FALSE(master->styleSheet().isEmpty()); // not a whole key yet
    QTest::keyClicks(master, "2");
    EXPECT_TRUE(master->styleSheet().isEmpty());
    EXPECT_EQ(Type().MasterKey, "13579.12");
    EXPECT_EQ(master->font().pointSize(), 18);

    auto* alike = pinsPanel->findChild<QComboBox*>("cmbMaxAlikeCuts");
    alike->setCurrentIndex(alike->findData(2));
    EXPECT_EQ(Type().GetSetting("Pins.MaxAlikeCuts"), "2");

    // Drag the first chamber of the order to the end: a long press moves without a skip mark.
    TChamberOrder* order = panel->ChamberOrder();
    ASSERT_EQ(order->Labels().size(), 7u);
    EXPECT_EQ(Type().ChamberOrderText(), "GFEDCBA");
    EXPECT_EQ(order->height(), 52);
    TChamberLabel* first = order->Labels()[0];
    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(16, 10));
    QTest::mouseMove(first, QPoint(16 + 32 * 7, 10));
    EXPECT_EQ(first->x(), order->width() - 32); // kept inside
    QTest::qWait(300);
    QTest::mouseRelease(first, Qt::LeftButton, {}, first->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(Type().ChamberOrderText(), "FEDCBAG");
    EXPECT_EQ(Type().SkipChambersText(), "nnnnnnn");

    // A short click marks the chamber skipped, red.
    TChamberLabel* second = order->Labels()[0];
    ASSERT_EQ(second->Chamber(), 5);
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(16, 10));
    QApplication::processEvents();
    EXPECT_EQ(Type().SkipChambersText(), "nnnnnyn");
    EXPECT_EQ(order->Labels()[0]->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(order->Labels()[1]->palette().color(QPalette::Window), QColor(0, 255, 0));

    TSettingsText row = Stored();
    EXPECT_EQ(row.Get("ChamberOrder"), "FEDCBAG");
    EXPECT_EQ(row.Get("SkipChambers"), "nnnnnyn");
    EXPECT_EQ(row.Get("TMK"), "13579.12");
    EXPECT_NE(row.Get("axis_Pins").find("MaxAlikeCuts=2"), std::string::npos);

    if (const char* shot = std::getenv("TUMBRAL_SCREENSHOT"))
        m_window->grab().save(QString::fromUtf8(shot));

    // After a release the symbols and the key are fixed.
    File().SetCurrentRelease(1);
    Type().UpdateControlsEnabled();
    EXPECT_FALSE(master->isEnabled());
    EXPECT_FALSE(dimpleSymbols->isEnabled());
    EXPECT_TRUE(alike->isEnabled());
    File().SetCurrentRelease(0);
}
