// The CSV import windows of the Keys and Locks pages, the CSV export window and the backup
// import, driven offscreen as a user would.
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "core/common/TumbralTranslate.h"
#include "core/common/uPrompts.h"
#include "core/common/uTumbralException.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uFileDialogs.h"
#include "ui/common/uQtPlatform.h"
#include "ui/io/ufrmExportCSV.h"
#include "ui/io/ufrmImportCSV.h"
#include "ui/io/ufrmImportCutwise.h"
#include "ui/shell/ufrmTumbralMain.h"
#include "ui/workspace/ufrmProject.h"
#include "ui/workspace/upgKeys.h"
#include "ui/workspace/upgLocks.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Reads the whole file as bytes; a missing file yields an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Collects the combo's item texts in order, so one QStringList comparison checks the whole list.
QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

class CsvWindowsTest : public ::testing::Test
{
protected:
    // The test CSV has a header line and three records; C1's quoted description holds a CRLF, so
    // that record spans two physical lines.
    void SetUp() override
    {
        App();
        InstallQtPlatform();
        // Scripted prompts and file dialogs record what the windows ask, and the dialogs reply
        // from their answers list, so no real dialog blocks the test.
        SetGlobalPrompts(&prompts);
        SetGlobalFileDialogs(&dialogs);
        dir = FreshDir("csv-windows");
        csv = dir + "/keys.csv";
        std::ofstream(csv, std::ios::binary) << "Number,Description,Parent\r\n"
                                                "T,Top,\r\n"
                                                "C1,\"Front\r\ndoor\",T\r\n"
                                                "C2,Back,T\r\n";
        File().NewFile(":memory:");
    }

    void TearDown() override
    {
        window.reset();
        // Runs pending deleteLater deletions now, while the project file is still open.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        File().Close();
        SetGlobalPrompts(nullptr);
        SetGlobalFileDialogs(nullptr);
    }

    static TTumbralFile& File() { return Global().ProjectFile(); }

    TScriptedPrompts prompts;
    TScriptedFileDialogs dialogs;
    std::unique_ptr<TfrmTumbralMain> window;
    std::string dir, csv;
};

TEST_F(CsvWindowsTest, KeyImportOffersTheColumnsAndImportsWithANumberColumn)
{
    TfrmImportCSV form(nullptr, csv);
    form.show();
    QApplication::processEvents();
    // The first item "---" means no column; the rest are the header names.
    EXPECT_EQ(Items(form.cmbKeyNumber), (QStringList{"---", "Number", "Description", "Parent"}));
    // The grid shows three records; the header line is not counted.
    EXPECT_EQ(form.grd->model()->rowCount(), 3);
    EXPECT_TRUE(form.cbxFieldNamesOnFirstLine->isChecked());
    EXPECT_TRUE(form.cbxCreateLocksToo->isChecked());
    // Import stays disabled until a key number column is chosen.
    EXPECT_FALSE(form.btnImport->isEnabled());
    form.cmbKeyNumber->setCurrentIndex(1);
    form.cmbParent->setCurrentIndex(3);
    EXPECT_TRUE(form.btnImport->isEnabled());

    // Without names the columns are numbered, the first line is a record and the choices stay.
    form.cbxFieldNamesOnFirstLine->setChecked(false);
    // With the header off, the columns are named 1 to 3, the chosen index 3 still means the third
    // column, and the header line becomes a fourth record.
    EXPECT_EQ(Items(form.cmbParent), (QStringList{"---", "1", "2", "3"}));
    EXPECT_EQ(form.cmbParent->currentIndex(), 3);
    EXPECT_EQ(form.grd->model()->rowCount(), 4);
    form.cbxFieldNamesOnFirstLine->setChecked(true);

    QTest::mouseClick(form.btnImport, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Importing T with children C1 and C2, with Create locks too checked, gives three keys, two
    // locks and four key-lock links.
    EXPECT_EQ(File().KeyCount(), 3);
    EXPECT_EQ(File().LockCount(), 2);
    EXPECT_EQ(File().KeyLockCount(), 4);
    // A successful import shows no prompt.
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(CsvWindowsTest, AFailedImportShowsItsErrorAndKeepsTheWindow)
{
    // A key already numbered C2 makes the import fail on the CSV's C2 row.
    RKey old;
    old.key_number = "C2";
    File().InsertKey(old);
    TfrmImportCSV form(nullptr, csv);
    form.show();
    QApplication::processEvents();
    form.cmbKeyNumber->setCurrentIndex(1);
    QTest::mouseClick(form.btnImport, Qt::LeftButton);
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, TumbralFormat(Translate("Error_KeyNumberInUse"), {"C2"}));
    // The count stays at 1, so none of the CSV's keys were kept, not even T and C1 from before the
    // failing row.
    EXPECT_EQ(File().KeyCount(), 1);

    // A file that is gone leaves the window empty with its message.
    TfrmImportCSVLocks empty(nullptr, dir + "/none.csv");
    empty.show();
    QApplication::processEvents();
    EXPECT_EQ(Items(empty.cmbLockNumber), QStringList{"---"});
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[1].text,
              TumbralFormat(Translate("File Not Found"), {dir + "/none.csv"}));
}

TEST_F(CsvWindowsTest, ThePagesImportButtonsOpenTheirWindows)
{
    TfrmProject project;
    project.resize(1100, 650);
    project.show();
    project.ShowPage(TfrmProject::tsLocks);
    QApplication::processEvents();
    QToolButton* button = project.LocksPage()->ImportButton();
    ASSERT_TRUE(button->isVisible());
    // The scripted file dialog answers the Import button's open request with the test CSV.
    dialogs.answers = {csv};
    // The watcher is set before the click because the click runs the modal window's loop and
    // returns only after the window closes.
    WhenShown<TfrmImportCSVLocks>([](TfrmImportCSVLocks* form) {
        form->cmbLockNumber->setCurrentIndex(1);
        form->cmbDescription->setCurrentIndex(2);
        QTest::mouseClick(form->btnImport, Qt::LeftButton);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].Name, "dlgImportLocksCSV");
    // The three records become three locks; C1's description keeps its embedded CRLF.
    EXPECT_EQ(File().LockCount(), 3);
    EXPECT_EQ(File().FindLockByNumber("C1")->lock_description, "Front\r\ndoor");

    project.ShowPage(TfrmProject::tsKeys);
    QApplication::processEvents();
    ASSERT_TRUE(project.KeysPage()->ImportButton()->isVisible());
}

TEST_F(CsvWindowsTest, ExportWindowWritesTheChosenExportUnderTheProposedName)
{
    File().SetInfo("SystemNumber", "12");
    File().SetInfo("SystemName", "Main Street");
    window = std::make_unique<TfrmTumbralMain>();
    window->UpdateActions();
    ASSERT_TRUE(window->actExportCSV->isVisible());
    ASSERT_TRUE(window->actExportCSV->isEnabled());
    const std::string out = dir + "/matrix.csv";
    // The first save request gets an empty answer, which the export window treats as cancelled;
    // the second supplies the output path.
    dialogs.answers = {"", out};
    WhenShown<TfrmExportCSV>([](TfrmExportCSV* form) {
        // A cancelled save dialog keeps the window; the second try writes.
        QTest::mouseClick(form->btnExportKeyMatrix, Qt::LeftButton);
        EXPECT_TRUE(form->isVisible());
        QTest::mouseClick(form->btnExportKeyMatrix, Qt::LeftButton);
    });
    window->actExportCSV->trigger();
    ASSERT_EQ(dialogs.asked.size(), 2u);
    // The proposed name joins the system number and name, then the export's title.
    EXPECT_EQ(dialogs.asked[1].SuggestedName, "12-Main Street - Key matrix.csv");
    EXPECT_EQ(dialogs.asked[1].Filter, "CSV (*.csv);;All (*)");
    // On an empty project the key matrix still writes two rows of two quoted empty fields, each
    // ending in CRLF.
    EXPECT_EQ(ReadAll(out), "\"\",\"\"\r\n\"\",\"\"\r\n");
}

TEST_F(CsvWindowsTest, BackupImportMakesTheProjectTheWindowShows)
{
    const std::string backup = dir + "/system.Cutwise";
    // The backup is field=value lines, and each record ends with a line starting with ! that names
    // its kind.
    std::ofstream(backup, std::ios::binary)
        << "sys_name=Depot\nkey_config={\"Cuts\":5}\n!System\n"
           "key_id=1\nkey_number=T\nkey_cuts=13579\n!Key\n"
           "key_id=2\nparent_key_id=1\nkey_number=C1\nkey_description=Door\nkey_cuts=13570\n!Key\n";
    // The project is closed first, so the import has to create and open a new one.
    File().Close();
    window = std::make_unique<TfrmTumbralMain>();
    window->UpdateActions();
    ASSERT_TRUE(window->actImportCutwise->isVisible());
    dialogs.answers = {backup};
    WhenShown<TfrmImportCutwise>([](TfrmImportCutwise* form) {
        EXPECT_FALSE(form->_lblCutwiseLink->isVisible());
        EXPECT_FALSE(form->btnImport->isEnabled());
        // Import is disabled until Find has been clicked.
        QTest::mouseClick(form->_btnFind, Qt::LeftButton);
        QTest::mouseClick(form->btnImport, Qt::LeftButton);
    });
    window->actImportCutwise->trigger();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].Filter, "Cutwise Backup (*.Cutwise);;All Files (*)");
    ASSERT_TRUE(File().IsOpen());
    EXPECT_EQ(File().GetInfo("SystemName"), "Depot");
    EXPECT_EQ(File().KeyCount(), 2);
    EXPECT_NE(window->ProjectWindow(), nullptr);
}

TEST_F(CsvWindowsTest, Screenshot)
{
    const char* shots = std::getenv("TUMBRAL_SCREENSHOT_DIR");
    // Without the variable the test is skipped, so ordinary runs write no pictures.
    if (!shots)
        GTEST_SKIP() << "set TUMBRAL_SCREENSHOT_DIR to write the pictures";
    const QString out(shots);
    {
        TfrmImportCSV form(nullptr, csv);
        form.show();
        QApplication::processEvents();
        form.cmbKeyNumber->setCurrentIndex(1);
        form.cmbDescription->setCurrentIndex(2);
        form.cmbParent->setCurrentIndex(3);
        QApplication::processEvents();
        form.grab().save(out + "/import-csv-keys.png");
    }
    {
        TfrmImportCSVLocks form(nullptr, csv);
        form.show();
        QApplication::processEvents();
        form.grab().save(out + "/import-csv-locks.png");
    }
    {
        TfrmExportCSV form(nullptr);
        form.show();
        QApplication::processEvents();
        form.grab().save(out + "/export-csv.png");
    }
    {
        TfrmImportCutwise form(nullptr);
        // The field only shows a path under this test's folder, where no backup was written.
        form.edtFileName->setText(QString::fromStdString(dir + "/system.Cutwise"));
        form.show();
        QApplication::processEvents();
        form.grab().save(out + "/import-cutwise.png");
    }
    TfrmProject project;
    project.resize(1100, 650);
    project.show();
    project.ShowPage(TfrmProject::tsKeys);
    QApplication::processEvents();
    project.grab().save(out + "/keys-page.png");
}

} // namespace
