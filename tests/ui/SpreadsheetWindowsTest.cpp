// The spreadsheet import wizard and the export window, driven as a user would: open, analyse,
// type corners, swap, pick roles with short clicks, import; and write a workbook.
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "WorkbookTestSupport.h"
#include "core/common/TumbralTranslate.h"
#include "core/common/uPrompts.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/io/ufrmExportSpreadsheet.h"
#include "ui/io/ufrmImportSpreadsheet.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace {

// Each test writes a workbook with a Notes sheet and a Matrix sheet whose x marks link keys in
// columns D and E to locks in rows 3 and 4: K1 opens L1, K2 opens L1 and L2, three links; row 1
// holds key descriptions and column B lock descriptions.
class SpreadsheetWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        // The prompts in place before are kept and put back in TearDown, so later tests do not
        // point at this fixture's prompts.
        m_previous = &GlobalPrompts();
        SetGlobalPrompts(&prompts);
        dir = FreshDir("spreadsheet-windows");
        book = dir + "/book.xlsx";
        const std::string rows = XlsxTextRows({{"D1", "Top"},
                                               {"E1", "Sub"},
                                               {"D2", "K1"},
                                               {"E2", "K2"},
                                               {"A3", "L1"},
                                               {"B3", "Door"},
                                               {"D3", "x"},
                                               {"E3", "x"},
                                               {"A4", "L2"},
                                               {"B4", "Hall"},
                                               {"E4", "x"}});
        std::ofstream(book, std::ios::binary) << Xlsx({{"Notes", ""}, {"Matrix", rows}});
        // LastSystemType is emptied so the import's own write of it can be checked at the end.
        Global().SetSetting("LastSystemType", "");
    }

    void TearDown() override
    {
        Global().ProjectFile().Close();
        SetGlobalPrompts(m_previous);
    }

    // A click released at once, or after the given delay.
    static void ClickCell(QTableView* grid, int row, int col, int holdMs = 0)
    {
        // Press and release go to the viewport at the cell's centre, as a real click would, with
        // an optional wait between them to make a long press.
        const QPoint at = grid->visualRect(grid->model()->index(row, col)).center();
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at);
        if (holdMs > 0)
            QTest::qWait(holdMs);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
    }

    // Select all then Backspace empties the box through key events, so its edit signals fire as
    // for a user, before the new text is typed.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    TScriptedPrompts prompts;
    std::string dir, book;

private:
    TPrompts* m_previous = nullptr;
};

TEST_F(SpreadsheetWindows, ImportWizardBuildsTheProject)
{
    TfrmImportSpreadsheet form;
    form.show();
    EXPECT_FALSE(form.btnNext->isEnabled());
    EXPECT_FALSE(form.btnAnalyse->isEnabled());
    // Item 0 is a placeholder, so Next stays off until a real type is chosen.
    EXPECT_EQ(form.cmbSystemType->itemText(0).toStdString(), Translate("SelectASystemType"));

    // A missing file is named; nothing opens.
    form.edtFileName->setText(QString::fromStdString(dir + "/none.xlsx"));
    QTest::mouseClick(form.btnOpen, Qt::LeftButton);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_NE(prompts.shown[0].text.find("none.xlsx"), std::string::npos);
    EXPECT_EQ(form.cmbWorkSheet->count(), 0);

    form.edtFileName->setText(QString::fromStdString(book));
    QTest::mouseClick(form.btnOpen, Qt::LeftButton);
    ASSERT_EQ(form.cmbWorkSheet->count(), 2);
    EXPECT_EQ(form.cmbWorkSheet->currentText(), "Matrix");
    QTest::mouseClick(form.btnAnalyse, Qt::LeftButton);
    // Analyse finds the mark letter and the corners of the marked area, D3 to E4.
    EXPECT_EQ(form.edtLetter->text(), "x");
    EXPECT_EQ(form.edtTopLeft->text(), "D3");
    EXPECT_EQ(form.edtBottomRight->text(), "E4");
    // Next needs a system type, and corners that leave header lines.
    EXPECT_FALSE(form.btnNext->isEnabled());
    form.cmbSystemType->setCurrentIndex(1);
    EXPECT_TRUE(form.btnNext->isEnabled());
    // A3 leaves no column left of the area for lock headers, so Next goes off; lower-case d3 is
    // taken like D3.
    Type(form.edtTopLeft, "A3");
    EXPECT_FALSE(form.btnNext->isEnabled());
    Type(form.edtTopLeft, "d3");
    EXPECT_TRUE(form.btnNext->isEnabled());
    // An empty mark letter also blocks Next.
    Type(form.edtLetter, "");
    EXPECT_FALSE(form.btnNext->isEnabled());
    Type(form.edtLetter, "x");

    // Swap toggles, so two clicks leave keys and locks as they were.
    QTest::mouseClick(form.btnSwap, Qt::LeftButton);
    EXPECT_TRUE(form.Swapped());
    QTest::mouseClick(form.btnSwap, Qt::LeftButton);
    EXPECT_FALSE(form.Swapped());

    QTest::mouseClick(form.btnNext, Qt::LeftButton);
    ASSERT_EQ(form._pc->currentWidget(), form._tsKeys);
    // Row 0 holds the role of each column and each later row is one key: K1 with Top, K2 with Sub,
    // so column 0 is the header line next to the marks.
    ASSERT_EQ(form.grdKeys->model()->rowCount(), 3);
    ASSERT_EQ(form.grdKeys->model()->columnCount(), 2);
    EXPECT_EQ(form.grdKeys->model()->index(1, 0).data().toString(), "K1");
    EXPECT_EQ(form.grdKeys->model()->index(1, 1).data().toString(), "Top");

    // A long press opens no menu; a short click opens the column's menu.
    ClickCell(form.grdKeys, 1, 1, 400);
    EXPECT_FALSE(form.mnuKeys->isVisible());
    ClickCell(form.grdKeys, 1, 1);
    EXPECT_TRUE(form.mnuKeys->isVisible());
    // Roles are picked by triggering the menu action by name, and the menu is hidden before the
    // next click.
    form.mnuKeys->findChild<QAction*>("_mnuKeyDescription")->trigger();
    form.mnuKeys->hide();
    ClickCell(form.grdKeys, 2, 0);
    form.mnuKeys->findChild<QAction*>("_mnuKeyNumber")->trigger();
    form.mnuKeys->hide();
    // The role given to column 0 shows as its title in row 0; Roles(false) lists the keys' roles
    // by column, number then description.
    EXPECT_EQ(form.grdKeys->model()->index(0, 0).data().toString().toStdString(),
              Translate("colNumber"));
    EXPECT_EQ(form.Roles(false),
              (std::vector<TSheetRole>{TSheetRole::Number, TSheetRole::Description}));

    // On the locks page column 0 holds L1 and L2 and column 1 Door and Hall, and they get number
    // and description the same way.
    QTest::mouseClick(form._btnNextLocks, Qt::LeftButton);
    ASSERT_EQ(form._pc->currentWidget(), form._tsLocks);
    ClickCell(form.grdLocks, 1, 0);
    form.mnuLocks->findChild<QAction*>("_mnuLockNumber")->trigger();
    form.mnuLocks->hide();
    ClickCell(form.grdLocks, 1, 1);
    form.mnuLocks->findChild<QAction*>("_mnuLockDescription")->trigger();
    form.mnuLocks->hide();

    // Import accepts the dialog and builds the open project: 2 keys, 2 locks, 3 links from the
    // marks, and the chosen type kept as LastSystemType.
    QTest::mouseClick(form.btnImport, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    TTumbralFile& file = Global().ProjectFile();
    ASSERT_TRUE(file.IsOpen());
    ASSERT_EQ(file.KeyCount(), 2);
    EXPECT_EQ(file.KeysByOrder()[0]->key_number, "K1");
    EXPECT_EQ(file.KeysByOrder()[1]->key_description, "Sub");
    ASSERT_EQ(file.LockCount(), 2);
    EXPECT_EQ(file.LocksByOrder()[1]->lock_description, "Hall");
    EXPECT_EQ(file.KeyLockCount(), 3);
    EXPECT_EQ(Global().GetSetting("LastSystemType"), form.cmbSystemType->itemText(1).toStdString());
}

TEST_F(SpreadsheetWindows, ExportWindowWritesTheWorkbook)
{
    TTumbralFile& file = Global().ProjectFile();
    // A project with the single key K1, so the export has a row to write.
    file.NewFile();
    RKey key;
    key.key_number = "K1";
    file.InsertKey(key);
    TfrmExportSpreadsheet form(nullptr);
    form.show();
    EXPECT_TRUE(form.edtFileName->text().endsWith(".xlsx"));
    // The name is given without extension; the read below expects the file with ".xlsx" added.
    const std::string out = dir + "/out";
    form.edtFileName->setText(QString::fromStdString(out));
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    auto written = ReadWorkbook(out + ".xlsx");
    // The workbook has three sheets, and sheet 1 holds K1 at cell (1, 0).
    ASSERT_EQ(written->Sheets.size(), 3u);
    EXPECT_EQ(written->Sheets[1].Find(1, 0)->Text, "K1");
}

} // namespace
