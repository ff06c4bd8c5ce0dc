// The new-project dialog and the wizard forms, driven offscreen as a user would.
#include "UiTestSupport.h"
#include "core/common/TumbralTranslate.h"
#include "core/common/uPrompts.h"
#include "core/engine/uSystemType.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/engine/udlgEnterNumber.h"
#include "ui/engine/ufrmSelectWizard.h"
#include "ui/engine/ufrmWizard_2Level.h"
#include "ui/engine/ufrmWizard_Simple.h"
#include "ui/engine/ufrmWizard_Tree.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

// Every test in this file shares the one global project file, so SetUp and TearDown both close it.
TTumbralFile& File()
{
    return Global().ProjectFile();
}

class WizardUiTest : public ::testing::Test
{
protected:
    // Scripted prompts stand in for message boxes here. The last check of the first test relies on
    // them to prove that no message was shown.
    void SetUp() override
    {
        App();
        SetGlobalPrompts(&m_prompts);
        File().Close();
    }

    // Clears the prompt handler rather than restoring an earlier one. The file is closed so that
    // the next test starts with no project.
    void TearDown() override
    {
        File().Close();
        SetGlobalPrompts(nullptr);
    }

    // Returns true only when both numbers exist and the pair is recorded as opening. A missing key
    // or lock gives false without calling IsKeyLock.
    static bool Opens(const std::string& key, const std::string& lock)
    {
        PKey k = File().FindKeyByNumber(key);
        PLock l = File().FindLockByNumber(lock);
        return k && l && File().IsKeyLock(k->key_id, l->lock_id);
    }

    TScriptedPrompts m_prompts;
};

TEST_F(WizardUiTest, NewProjectThroughPresetAndTwoLevelWizard)
{
    // An empty LastSystemType makes the dialog start on the placeholder entry at index 0, which is
    // checked below.
    Global().SetSetting("LastSystemType", "");
    // The handlers are nested because each click opens the next modal window. The inner handler
    // has to be registered before the click that shows its form.
    WhenShown<TfrmSelectWizard>([](TfrmSelectWizard* d) {
        EXPECT_EQ(d->width(), 570);
        ASSERT_GT(d->cmbSystemType->count(), 1);
        EXPECT_EQ(d->cmbSystemType->itemText(0).toStdString(), Translate("SelectASystemType"));
        EXPECT_EQ(d->cmbSystemType->currentIndex(), 0);
        // Presets by name, alphabetically.
        for (int i = 2; i < d->cmbSystemType->count(); ++i)
            EXPECT_LE(d->cmbSystemType->itemText(i - 1).toLower(),
                      d->cmbSystemType->itemText(i).toLower());
        // There are four wizard boxes, and index 1 is the two-level wizard. All their buttons stay
        // disabled until a real system type is chosen.
        ASSERT_EQ(d->WizardBoxes.size(), 4u);
        EXPECT_EQ(d->WizardBoxes[1]->title().toStdString(), Translate("WizardName-2Level"));
        EXPECT_EQ(d->WizardLabels[1]->text().toStdString(), Translate("WizardDescription-2Level"));
        EXPECT_TRUE(d->WizardLabels[1]->wordWrap());
        for (QPushButton* b : d->WizardButtons)
            EXPECT_FALSE(b->isEnabled());
        // findText gives -1 when the text is missing. Requiring a value above 0 also rules out the
        // placeholder.
        const int weiser = d->cmbSystemType->findText("Weiser");
        ASSERT_GT(weiser, 0);
        d->cmbSystemType->setCurrentIndex(weiser);
        for (QPushButton* b : d->WizardButtons)
            EXPECT_TRUE(b->isEnabled());

        WhenShown<TfrmWizard_2Level>([](TfrmWizard_2Level* f) {
            EXPECT_EQ(f->edtChangeKeys->value(), 1);
            EXPECT_EQ(f->edtChangeKeys->maximum(), 10000);
            // The project is there while the wizard asks.
            EXPECT_TRUE(File().IsOpen());
            // The numbering system is chosen by its item data rather than by the shown text.
            f->cmbNumberSystem->setCurrentIndex(
                f->cmbNumberSystem->findData(QString("TNumbering_Serial")));
            f->edtChangeKeys->setValue(4);
            QTest::mouseClick(f->btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(d->WizardButtons[1], Qt::LeftButton);
    });
    // The call returns true once the wizard has built a project. That project lives in memory,
    // with ":memory:" as its file name.
    ASSERT_TRUE(RunNewProjectDialog(nullptr));
    ASSERT_TRUE(File().IsOpen());
    EXPECT_EQ(File().FileName(), ":memory:");
    // With 4 change keys there are 5 keys (4 plus TMK) and 4 locks. The 8 pairs are TMK opening
    // all 4 locks plus each change key opening only its own lock, so 0003 opens 0003 but not 0004.
    EXPECT_EQ(File().KeyCount(), 5);
    EXPECT_EQ(File().LockCount(), 4);
    EXPECT_EQ(File().KeyLockCount(), 8);
    EXPECT_TRUE(Opens("TMK", "0001"));
    EXPECT_TRUE(Opens("TMK", "0004"));
    EXPECT_TRUE(Opens("0003", "0003"));
    EXPECT_FALSE(Opens("0003", "0004"));
    // The Weiser preset is looked up by name so that its identifier can be compared with the
    // project's system type.
    RPreset weiser;
    for (const auto& [name, id] : Global().PresetItems())
        if (name == "Weiser")
            Global().GetPreset(id, weiser);
    EXPECT_EQ(File().GetSystemType()->Identifier(), weiser.Identifier);
    // A finished project stores both the system type and the numbering system as the last ones
    // used.
    EXPECT_EQ(Global().GetSetting("LastSystemType"), "Weiser");
    EXPECT_EQ(Global().GetSetting("LastNumberingSystem"), "TNumbering_Serial");
    EXPECT_TRUE(m_prompts.shown.empty());
}

TEST_F(WizardUiTest, CancelledWizardShowsTheDialogAgainAndLeavesNoProject)
{
    // These stored settings preselect Weiser in the dialog and Europe numbering in the simple
    // wizard, which WizardButtons[0] opens.
    Global().SetSetting("LastSystemType", "Weiser");
    Global().SetSetting("LastNumberingSystem", "TNumbering_Europe");
    WhenShown<TfrmSelectWizard>([](TfrmSelectWizard* d) {
        EXPECT_EQ(d->cmbSystemType->currentText().toStdString(), "Weiser");
        // Cancelling the wizard brings the selection dialog back with no project open. Cancelling
        // that dialog makes RunNewProjectDialog return false.
        WhenShown<TfrmWizard_Simple>([](TfrmWizard_Simple* f) {
            EXPECT_EQ(f->edtMKCount->value(), 3);
            EXPECT_EQ(f->edtKeyPerMK->value(), 64);
            EXPECT_EQ(f->edtMKCount->maximum(), 1024);
            EXPECT_EQ(f->cmbNumberSystem->currentData().toString(), "TNumbering_Europe");
            WhenShown<TfrmSelectWizard>([](TfrmSelectWizard* again) {
                EXPECT_FALSE(File().IsOpen());
                QTest::mouseClick(again->btnCancel, Qt::LeftButton);
            });
            QTest::mouseClick(f->btnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(d->WizardButtons[0], Qt::LeftButton);
    });
    EXPECT_FALSE(RunNewProjectDialog(nullptr));
    EXPECT_FALSE(File().IsOpen());
}

TEST_F(WizardUiTest, TreeWizardForm)
{
    File().NewFile(":memory:");
    Global().SetSetting("LastNumberingSystem", "TNumbering_Europe");
    // The form starts with only the root node. OK stays disabled until the root has children.
    TfrmWizard_Tree form;
    form.show();
    QTreeWidgetItem* root = form.tv->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(form.btnOk->isEnabled());
    EXPECT_FALSE(form.actDeleteChild->isEnabled());

    // The child count box keeps digits only and caps at 1000.
    form.edtChildCount->clear();
    // Typing 5000 leaves 1000 in the box and 1000 children under the root. The root's label shows
    // the count in brackets.
    QTest::keyClicks(form.edtChildCount, "5000");
    EXPECT_EQ(form.edtChildCount->text(), "1000");
    EXPECT_EQ(root->childCount(), 1000);
    EXPECT_EQ(root->text(0), "M (1000)");
    form.edtChildCount->selectAll();
    // The x is refused, so the root is cut back to 2 children and OK is enabled.
    QTest::keyClicks(form.edtChildCount, "2x");
    EXPECT_EQ(form.edtChildCount->text(), "2");
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_TRUE(form.btnOk->isEnabled());

    // With M1 selected, three additions name the children M1.1 to M1.3 and label M1 as "M1 (3)".
    // M2 has no children, so its label has no count. The count box follows the selected node.
    form.tv->setCurrentItem(root->child(0));
    for (int i = 0; i < 3; ++i)
        form.actAddChild->trigger();
    EXPECT_EQ(root->child(0)->text(0), "M1 (3)");
    EXPECT_EQ(root->child(0)->child(2)->text(0), "M1.3");
    EXPECT_EQ(root->child(1)->text(0), "M2");
    EXPECT_EQ(form.edtChildCount->text(), "3");
    // Delete removes one child of the selected node, so adding one and deleting one brings M1 back
    // to 3 children.
    form.actAddChild->trigger();
    form.actDeleteChild->trigger();
    EXPECT_EQ(root->child(0)->childCount(), 3);

    // Four levels at most: no keys below a node of depth 3.
    form.tv->setCurrentItem(root->child(0)->child(0));
    form.actAddChild->trigger();
    form.tv->setCurrentItem(root->child(0)->child(0)->child(0));
    EXPECT_FALSE(form.actAddChild->isEnabled());
    EXPECT_FALSE(form.edtChildCount->isEnabled());
    form.tv->setCurrentItem(root->child(0)->child(0));
    form.actDeleteChild->trigger();

    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Every node becomes a key: M, M1, M2, M1.1, M1.2 and M1.3 make 6. The 4 leaves become locks,
    // and M opens each of them.
    EXPECT_EQ(File().KeyCount(), 6);
    EXPECT_EQ(File().LockCount(), 4);
    for (const char* lock : {"M1.1", "M1.2", "M1.3", "M2"})
        EXPECT_TRUE(Opens("M", lock)) << lock;
}

TEST_F(WizardUiTest, EnterNumberDialog)
{
    // K100 exists as a key before the dialogs run, so key ranges that reach it are refused.
    File().NewFile(":memory:");
    RKey key;
    key.key_number = "K100";
    File().InsertKey(key);
    {
        TdlgEnterNumber dialog(nullptr, false);
        EXPECT_EQ(dialog.windowTitle().toStdString(), Translate("dlgInsertKey.Title"));
        EXPECT_EQ(dialog._lblPrompt->text().toStdString(), Translate("dlgInsertKey.Prompt"));
        EXPECT_TRUE(dialog.edtNumber->font().bold());
        EXPECT_FALSE(dialog.btnOk->isEnabled());
        // "k98+2" is upper-cased and covers K98 to K100. That range hits the existing K100, so OK
        // stays disabled and the edit gets a style sheet. "K101+2" clears both.
        QTest::keyClicks(dialog.edtNumber, "k98+2");
        EXPECT_FALSE(dialog.btnOk->isEnabled());
        EXPECT_FALSE(dialog.edtNumber->styleSheet().isEmpty());
        dialog.edtNumber->setText("K101+2");
        EXPECT_TRUE(dialog.btnOk->isEnabled());
        EXPECT_TRUE(dialog.edtNumber->styleSheet().isEmpty());
    }
    {
        // Lock mode checks lock numbers only.
        TdlgEnterNumber dialog(nullptr, true);
        EXPECT_EQ(dialog.windowTitle().toStdString(), Translate("dlgInsertLock.Title"));
        // Lock mode checks only lock numbers, so the key number K100 is accepted.
        dialog.edtNumber->setText("K100");
        EXPECT_TRUE(dialog.btnOk->isEnabled());
    }
    WhenShown<TdlgEnterNumber>([](TdlgEnterNumber* d) {
        QTest::keyClicks(d->edtNumber, "a+2");
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    // "a+2" starts at 1 when no number is given and adds two more, which gives A1 to A3.
    // Cancelling returns an empty list.
    EXPECT_EQ(TdlgEnterNumber::AskNumbers(nullptr, false),
              (std::vector<std::string>{"A1", "A2", "A3"}));
    WhenShown<TdlgEnterNumber>([](TdlgEnterNumber* d) {
        QTest::keyClicks(d->edtNumber, "B1");
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    EXPECT_TRUE(TdlgEnterNumber::AskNumbers(nullptr, false).empty());
}

} // namespace
