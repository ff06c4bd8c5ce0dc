/*
 * Drives the multi-axis system designer, its launch from the main window and the recreate-as
 * dialog through real widgets, then checks what ended up in the global project file. The fixture
 * swaps in scripted prompts for each test. TearDown restores the previous prompts after closing
 * any main window and flushing deferred deletions. Tests either build a dialog directly on an
 * in-memory project, or start the main window and script the dialog with WhenShown before
 * triggering the action that opens it. FillRow and RowLabels go through the grid's vertical
 * header, so rows are addressed in the order they are shown.
 */
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "core/common/uPrompts.h"
#include "core/engine/composite/uAxis_Profile.h"
#include "core/engine/composite/uAxis_SidePin.h"
#include "core/engine/composite/uSystemType_Custom.h"
#include "core/manufacturers/uRecreateAs.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uQtPlatform.h"
#include "ui/engine/uAxisPanels_SidePinProfile.h"
#include "ui/engine/uFrmDesignSystem.h"
#include "ui/engine/uFrmRecreateAs.h"
#include "ui/shell/ufrmTumbralMain.h"
#include "ui/workspace/ufrmProject.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QThread>

namespace {

class DesignerDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        InstallQtPlatform();
        // The prompts in force before the test are kept so TearDown can put them back; until then
        // every question is answered from the scripted `prompts` member.
        m_previousPrompts = &GlobalPrompts();
        SetGlobalPrompts(&prompts);
    }

    void TearDown() override
    {
        if (window) {
            // Closing the main window may ask a question; the script answers it No so the close
            // completes without a user.
            prompts.choices = {TAnswer::No};
            window->close();
            window.reset();
        }
        // Widgets released with deleteLater are destroyed only when DeferredDelete events are
        // delivered, so they are flushed here, after the window is gone and before the project
        // file is closed.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        File().Close();
        SetGlobalPrompts(m_previousPrompts);
    }

    static TTumbralFile& File() { return Global().ProjectFile(); }

    // Shows a fresh main window and pumps events until its first activation has run, giving up
    // after 5000 ms so a window that never activates cannot hang the test.
    TfrmTumbralMain& Start()
    {
        window = std::make_unique<TfrmTumbralMain>(QStringList{});
        window->show();
        QElapsedTimer clock;
        clock.start();
        while (!window->FirstActivationDone() && clock.elapsed() < 5000) {
            QApplication::processEvents();
            QThread::msleep(5);
        }
        return *window;
    }

    // Reads header labels in visual order: v is the visual position, mapped to the logical row
    // whose header item holds the label; after moveSection(1, 0), visual 0 maps to logical 1.
    static QStringList RowLabels(QTableWidget* grid)
    {
        QStringList labels;
        for (int v = 0; v < grid->rowCount(); ++v) {
            const int logical = grid->verticalHeader()->logicalIndex(v);
            labels << grid->verticalHeaderItem(logical)->text();
        }
        return labels;
    }

    // Fills the last row: kind by class name, name, number.
    static void FillRow(TfrmDesignSystem& dialog, const char* kind, const char* name, const char* n)
    {
        // The last visual row; TypeCell and ChambersCell are given this visual index as is, while
        // the name item in column 1 is looked up through logicalIndex.
        const int v = dialog.grd->rowCount() - 1;
        QComboBox* type = dialog.TypeCell(v);
        // The combo's item data holds the class name; an unknown kind makes findData return -1,
        // which leaves the combo with no selection.
        type->setCurrentIndex(type->findData(QString(kind)));
        dialog.grd->item(dialog.grd->verticalHeader()->logicalIndex(v), 1)->setText(name);
        // Setting the edit text lets numbers outside the list, such as "9" or "x", be entered.
        dialog.ChambersCell(v)->setEditText(n);
    }

    TScriptedPrompts prompts;
    std::unique_ptr<TfrmTumbralMain> window;

private:
    // Restored in TearDown; null only before SetUp runs.
    TPrompts* m_previousPrompts = nullptr;
};

} // namespace

TEST_F(DesignerDialogsTest, DesignerRowsValidityLettersAndKeys)
{
    // The UUID of this in-memory project shows later whether the dialog replaced the project.
    File().NewFile(":memory:");
    const std::string uuid = File().GetInfo("UUID");
    TfrmDesignSystem dialog;
    dialog.show();
    // An empty grid is not a valid design, so OK starts disabled.
    EXPECT_FALSE(dialog.btnOk->isEnabled());
    // Adds the first row and reads the class-name data of every entry of its type combo.
    const QStringList kinds = [&] {
        dialog.AddRow();
        QStringList k;
        for (int i = 0; i < dialog.TypeCell(0)->count(); ++i)
            k << dialog.TypeCell(0)->itemData(i).toString();
        return k;
    }();
    EXPECT_EQ(kinds,
              (QStringList{"TAxis_Inline", "TAxis_Dimple", "TAxis_SidePin", "TAxis_Profile"}));
    // The chamber column of a row offers 20 entries.
    EXPECT_EQ(dialog.ChambersCell(0)->count(), 20);
    FillRow(dialog, "TAxis_Inline", "Pins", "6");
    EXPECT_TRUE(dialog.btnOk->isEnabled());
    dialog.AddRow();
    // One empty row makes the whole design invalid again.
    EXPECT_FALSE(dialog.btnOk->isEnabled());
    FillRow(dialog, "TAxis_SidePin", "Top", "3");
    EXPECT_TRUE(dialog.btnOk->isEnabled());
    EXPECT_EQ(RowLabels(dialog.grd), (QStringList{"A", "B"}));

    // Each case refills the second row (a side-pin axis) and states whether OK must then be
    // enabled.
    struct TCell
    {
        const char* name;
        const char* number;
        bool valid;
    } cells[] = {{"To,p", "3", false},
                 {"To\"p", "3", false},
                 {"", "3", false},
                 {"Top", "9", false},
                 {"Top", "x", false},
                 {"Top", "0", false},
                 {"Top", "8", true},
                 {"Top", "3", true}};

    // A comma or quote in the name, an empty name, or the numbers 9, x or 0 disable OK; 8 and 3
    // enable it. The last case leaves "Top"/"3", so the later steps start from two valid rows.
    for (const auto& c : cells) {
        FillRow(dialog, "TAxis_SidePin", c.name, c.number);
        EXPECT_EQ(dialog.btnOk->isEnabled(), c.valid) << c.name << " " << c.number;
    }

    // Moving the second row up relabels both; the rows are read in the order shown.
    dialog.grd->verticalHeader()->moveSection(1, 0);
    // Labels follow the visual order, so they stay A, B even though the logical row 1 now carries
    // A.
    EXPECT_EQ(RowLabels(dialog.grd), (QStringList{"A", "B"}));
    EXPECT_EQ(dialog.grd->verticalHeaderItem(1)->text(), "A");
    // Rows() reads in visual order, so the moved "Top" row comes first.
    EXPECT_EQ(dialog.Rows().front().AxisName, "Top");
    dialog.grd->verticalHeader()->moveSection(0, 1);
    EXPECT_EQ(dialog.Rows().front().AxisName, "Pins");

    // Delete takes the selected row.
    dialog.AddRow();
    // Delete is enabled while rows exist; the third, empty row is selected and removed, which
    // makes the design valid again.
    EXPECT_TRUE(dialog.btnDelete->isEnabled());
    dialog.grd->selectRow(2);
    QTest::mouseClick(dialog.btnDelete, Qt::LeftButton);
    EXPECT_EQ(dialog.grd->rowCount(), 2);
    EXPECT_TRUE(dialog.btnOk->isEnabled());

    // Escape cancels and leaves the open project alone.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    // Escape rejects the dialog without touching the project opened at the start.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(File().IsOpen());
    EXPECT_EQ(File().GetInfo("UUID"), uuid);

    // Ctrl+Enter presses OK: the new project has the designed axes.
    dialog.show();
    // The hidden dialog is shown and activated again so the key press below reaches it; the wait
    // result is deliberately ignored.
    dialog.activateWindow();
    (void)QTest::qWaitForWindowActive(&dialog);
    QTest::keyClick(dialog.grd, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // A reference dynamic_cast throws std::bad_cast if the new system type is not the custom one,
    // which fails the test.
    auto& type = dynamic_cast<TSystemType_Custom&>(*File().GetSystemType());
    EXPECT_NE(File().GetInfo("UUID"), uuid);
    ASSERT_EQ(type.Axes.size(), 2u);
    // The axes follow the row order: "Pins" with 6 chambers, then the side-pin axis "Top" with 3
    // pins.
    EXPECT_EQ(type.Axes[0]->ChamberCount, 6);
    EXPECT_EQ(dynamic_cast<TAxis_SidePin&>(*type.Axes[1]).NumberPins, 3);
    EXPECT_TRUE(type.MasterKeyValid());
}

TEST_F(DesignerDialogsTest, MainWindowDesignsASystemAndOpensItOnTheKeySystemPage)
{
    TfrmTumbralMain& main = Start();
    // Both commands are found by object name; a renamed action fails the ASSERT.
    QAction* design = main.findChild<QAction*>("actCreateMultiAxisSystem");
    QAction* recreate = main.findChild<QAction*>("actRecreateAs");
    ASSERT_TRUE(design && recreate);
    EXPECT_TRUE(design->isVisible());
    EXPECT_TRUE(recreate->isVisible());
    EXPECT_FALSE(recreate->isEnabled()); // nothing open

    // Scripts the designer once it is shown: an inline axis "Pins" with 5 chambers, a profile axis
    // "Keys" with 4, then OK.
    WhenShown<TfrmDesignSystem>([](TfrmDesignSystem* dialog) {
        dialog->AddRow();
        FillRow(*dialog, "TAxis_Inline", "Pins", "5");
        dialog->AddRow();
        FillRow(*dialog, "TAxis_Profile", "Keys", "4");
        QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
    });
    design->trigger();
    ASSERT_TRUE(File().IsOpen());
    auto* project = main.findChild<TfrmProject*>();
    ASSERT_NE(project, nullptr);
    // A designed system opens in a project window on its key-system page.
    EXPECT_EQ(project->ActivePage(), TfrmProject::tsKeySystem);
    // Lets pending layout run before the profile panel's size and painting are checked.
    QApplication::processEvents();
    auto* structure = project->findChild<TProfileStructure*>("_pnlProfileStructure");
    ASSERT_NE(structure, nullptr);
    EXPECT_TRUE(structure->isVisible());
    EXPECT_GE(structure->height(), structure->sizeHint().height());
    // Painted: the names and the lines down to them leave dark pixels.
    QImage picture = structure->grab().toImage();
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            dark += qGray(picture.pixel(x, y)) < 100;
    EXPECT_GT(dark, 20);
    // When the TUMBRAL_SCREENSHOT environment variable is set, the whole main window is saved to
    // the path it holds.
    if (const char* shot = std::getenv("TUMBRAL_SCREENSHOT"))
        main.grab().save(QString::fromUtf8(shot));

    // A cancelled designer leaves the project as it was.
    const std::string uuid = File().GetInfo("UUID");
    WhenShown<TfrmDesignSystem>([](TfrmDesignSystem* dialog) { dialog->reject(); });
    design->trigger();
    EXPECT_EQ(File().GetInfo("UUID"), uuid);
    // The cancelled designer also leaves the project window in place.
    EXPECT_NE(main.findChild<TfrmProject*>(), nullptr);
}

TEST_F(DesignerDialogsTest, RecreateDialogListsPresetsAndRecreatesAReleasedProject)
{
    // One key and one lock, each at version 1 and linked, stand for a project that has already
    // been issued.
    File().NewFile(":memory:");
    RKey key;
    key.key_number = "K1";
    key.key_cuts = "123456";
    key.key_version = 1;
    File().InsertKey(key);
    RLock lock;
    lock.lock_number = "L1";
    lock.lock_pinning = "1/2/3/4/5/6";
    lock.lock_version = 1;
    File().InsertLock(lock);
    File().SetKeyLock(File().KeyAt(0)->key_id, File().LockAt(0)->lock_id, true);
    // Runs raw SQL on the open project's database for rows the file API is not used to write here.
    auto exec = [](const char* sql) {
        auto q = File().Database().CreateQuery();
        q->SetSQL(sql);
        q->Execute();
        q->Close();
    };
    exec("insert into releases(release_id, release_date) values(1, '2024-03-05 10:00:00')");
    exec("insert into jobs(job_id, title) values(1, 'J')");
    // Reloading makes the file see the release inserted directly in the database.
    File().LoadFile();
    ASSERT_EQ(File().CurrentRelease(), 1);

    const auto entries = SystemTypePresetEntries();
    ASSERT_GT(entries.size(), 2u);
    // The second preset is stored as the last used one, so the dialog should preselect it.
    Global().SetSetting("LastSystemType", entries[1].first);
    {
        TfrmRecreateAs dialog;
        dialog.show();
        // The combo holds one entry more than there are presets; index 0 is not a preset and keeps
        // OK disabled.
        EXPECT_EQ(dialog.cmbSystemType->count(), static_cast<int>(entries.size()) + 1);
        // Entries are offset by one, so index 2 is entries[1], the stored last type.
        EXPECT_EQ(dialog.cmbSystemType->currentIndex(), 2);
        dialog.cmbSystemType->setCurrentIndex(0);
        EXPECT_FALSE(dialog.btnOk->isEnabled());
        // Index 1 is the first preset, entries[0].
        dialog.cmbSystemType->setCurrentIndex(1);
        EXPECT_TRUE(dialog.btnOk->isEnabled());
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // Accepting stores the chosen preset as the last used one.
    EXPECT_EQ(Global().GetSetting("LastSystemType"), entries[0].first);
    // The recreated project starts unreleased, without a file on disk or jobs. The key keeps its
    // number and link but loses its cuts, and both versions return to 0.
    EXPECT_EQ(File().CurrentRelease(), 0);
    EXPECT_FALSE(File().HasRealFile());
    EXPECT_TRUE(File().Jobs().empty());
    ASSERT_EQ(File().KeyCount(), 1);
    EXPECT_EQ(File().KeyAt(0)->key_cuts, "");
    EXPECT_EQ(File().KeyAt(0)->key_version, 0);
    EXPECT_EQ(File().LockAt(0)->lock_version, 0);
    // The lock's pinning keeps no digit from 1 to 9.
    EXPECT_EQ(File().LockAt(0)->lock_pinning.find_first_of("123456789"), std::string::npos);
    EXPECT_TRUE(File().IsKeyLock(File().KeyAt(0)->key_id, File().LockAt(0)->lock_id));
}
