// The locksmith settings dialog: the language list and its switch, the business details written
// exactly as typed, the job defaults checked, Abort writing nothing.
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "core/common/TumbralTranslate.h"
#include "core/common/uPrompts.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uFileDialogs.h"
#include "ui/common/uQtPlatform.h"
#include "ui/shell/ufrmCfgLocksmith.h"
#include "ui/workspace/upgHardware.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

namespace {

// A language database with English and German, and a few phrases in both.
std::string MakeLanguageDb()
{
    // The database file goes in a new directory from FreshDir. Its three tables hold the
    // languages, the phrase codes, and each phrase's text per language, joined by lang_id and
    // phrase_id. Phrase 3 has English text only.
    const std::string path = FreshDir("locksmith-lang") + "/tmb.lng";
    TMinDatabase_Sqlite3 db;
    db.SetFileName(path);
    db.CreateDatabase();
    db.ExecSQL("create table language(lang_id integer not null primary key, lang_code text not "
               "null, lang_name text, lang_direction integer default 0, lang_font text)");
    db.ExecSQL("create table phrase(phrase_id integer not null primary key, phrase_code text)");
    db.ExecSQL("create table phrase_text(phrase_id integer not null, lang_id integer not null, "
               "the_text text)");
    db.ExecSQL("insert into language values(1, 'en-US', 'English', 0, ''), "
               "(2, 'de-DE', 'Deutsch', 0, '')");
    db.ExecSQL("insert into phrase values(1, 'gbKeyBlank.Caption'), (2, 'btnOk.Caption'), "
               "(3, 'ERROR_InvalidPrice')");
    // The English text of ERROR_InvalidPrice has a %s slot. The price test below expects that slot
    // to be filled with the text typed into the field.
    db.ExecSQL("insert into phrase_text values(1, 1, 'Key blank'), (1, 2, 'Schlüsselrohling'), "
               "(2, 1, 'OK'), (2, 2, 'Übernehmen'), (3, 1, '\"%s\" is not a price.')");
    // The rows are committed through the default transaction before the path is returned and
    // handed to a translator.
    db.GetDefaultTransaction()->Commit();
    return path;
}

// These are all the settings the dialog is tested for. SetUp and TearDown blank each of them, and
// the Abort case compares all of them before and after.
const char* const kSettings[] = {"Language",
                                 "DefaultPath",
                                 "CompanyName",
                                 "Phone",
                                 "SalesTaxNumber",
                                 "Email",
                                 "Url",
                                 "Locksmith.Postal",
                                 "Locksmith.Physical",
                                 "KeyPrice",
                                 "LockPrice",
                                 "LabourPrice",
                                 "CutMinutes",
                                 "PinMinutes",
                                 "FitMinutes"};

class LocksmithSettingsTest : public ::testing::Test
{
protected:
    // Blanking every setting means there is no "Language" setting when a test starts. The first
    // test relies on that to see the translator's current language preselected.
    void SetUp() override
    {
        App();
        InstallQtPlatform();
        // Prompts are routed to the scripted m_prompts, so errors are recorded instead of shown.
        SetGlobalPrompts(&m_prompts);
        for (const char* name : kSettings)
            Global().SetSetting(name, "");
        // Each test gets its own two-language database, with English selected.
        UseTranslator(MakeLanguageDb());
    }

    void TearDown() override
    {
        // The global hooks are cleared because the scripted prompts die with the fixture. Nulling
        // the translator means the next caller builds the program's own translator again, so the
        // German switch does not leak into later tests.
        SetGlobalPrompts(nullptr);
        SetGlobalFileDialogs(nullptr);
        for (const char* name : kSettings)
            Global().SetSetting(name, "");
        // The next use makes the program's own translator again.
        SetTumbralTranslator(nullptr);
    }

    // The language is set before ownership of the translator passes to SetTumbralTranslator.
    static void UseTranslator(const std::string& path)
    {
        auto translator = std::make_unique<TTumbralTranslate>(path);
        translator->SetLanguage("en-US");
        SetTumbralTranslator(std::move(translator));
    }

    static std::string Setting(const char* name) { return Global().GetSetting(name); }

    // Records each prompt shown; the tests read its kind and text from shown.
    TScriptedPrompts m_prompts;
};

TEST_F(LocksmithSettingsTest, OkStoresTheLanguageAndSwitchesEveryWindow)
{
    // An in-memory project is open while the hardware page is built and while the dialogs run. It
    // is closed before the case without a database.
    Global().ProjectFile().NewFile(":memory:");
    TpgHardware page;
    page.show();
    // The page stays open across the dialogs, so its group box title shows whether a language
    // switch reaches windows that were already open.
    auto* blank = page.findChild<QGroupBox*>("gbKeyBlank");
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->title().toStdString(), "Key blank");

    {
        // No "Language" setting: the language shown is selected, and OK stores it.
        TfrmCfgLocksmith d;
        // Items read "code:name". English sits at index 1, not in the order the rows were
        // inserted.
        ASSERT_EQ(d.cbxLanguage->count(), 2);
        EXPECT_EQ(d.cbxLanguage->itemText(1).toStdString(), "en-US:English");
        EXPECT_EQ(d.cbxLanguage->currentIndex(), 1);
        d.btnOk->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(Setting("Language"), "en-US");
    }
    {
        TfrmCfgLocksmith d;
        // The item is found by its full "code:name" text.
        d.cbxLanguage->setCurrentIndex(d.cbxLanguage->findText("de-DE:Deutsch"));
        d.btnOk->click();
        EXPECT_EQ(Setting("Language"), "de-DE");
        // OK switches the live translator, not only the stored setting.
        EXPECT_EQ(TumbralTranslator().LanguageCode(), "de-DE");
        // The window that was open meanwhile speaks German too.
        EXPECT_EQ(blank->title().toStdString(), "Schlüsselrohling");
    }
    {
        TfrmCfgLocksmith d;
        EXPECT_EQ(d.cbxLanguage->currentText().toStdString(), "de-DE:Deutsch");
        // A new dialog preselects the stored language and takes its captions from it;
        // btnOk.Caption is the phrase with German text.
        EXPECT_EQ(d.btnOk->text().toStdString(), "Übernehmen");
    }
    Global().ProjectFile().Close();

    // Without a language database there is no list, and OK leaves the language alone.
    UseTranslator(FreshDir("no-lang") + "/tmb.lng");
    // This path's directory holds no language file, so the list is empty. OK still accepts and
    // keeps the stored "de-DE".
    TfrmCfgLocksmith d;
    EXPECT_EQ(d.cbxLanguage->count(), 0);
    d.btnOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(Setting("Language"), "de-DE");
}

TEST_F(LocksmithSettingsTest, DetailsAsTypedJobDefaultsCheckedAbortWritesNothing)
{
    Global().SetSetting("CompanyName", "Old & Co");
    // The stored postal address uses CRLF. The memo shows it with LF only, and saving turns LF
    // back into CRLF, as the later checks show for both addresses.
    Global().SetSetting("Locksmith.Postal", "PO Box 1\r\nSpringfield");
    Global().SetSetting("KeyPrice", "3.00");
    {
        TfrmCfgLocksmith d;
        EXPECT_EQ(d.edtCompanyName->text(), "Old & Co");
        EXPECT_EQ(d.memPostalAddress->toPlainText(), "PO Box 1\nSpringfield");
        d.edtCompanyName->clear();
        d.edtWebPageUrl->setText(" www.example.com ");
        d.memPhysicalAddress->setPlainText("1 Main Street\nSpringfield");
        // A comma is taken as the decimal point, and the price is stored with two decimals: "4,5"
        // becomes "4.50".
        d.edtKeyPrice->setText("4,5");
        d.edtCutMinutes->setText("12");

        // A price that is none: red, and OK keeps the window open and writes nothing.
        d.edtLockPrice->setText("cheap");
        EXPECT_EQ(d.edtLockPrice->palette().color(QPalette::Base), QColor(255, 0, 0));
        d.show();
        // With an invalid price, OK leaves the dialog visible, writes no setting and shows an
        // error prompt.
        d.btnOk->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(Setting("CompanyName"), "Old & Co");
        ASSERT_FALSE(m_prompts.shown.empty());
        EXPECT_EQ(m_prompts.shown.back().kind, "error");
        EXPECT_NE(m_prompts.shown.back().text.find("\"cheap\" is not a price"), std::string::npos)
            << m_prompts.shown.back().text;

        d.edtLockPrice->setText("12.00");
        // A valid price removes the red background.
        EXPECT_NE(d.edtLockPrice->palette().color(QPalette::Base), QColor(255, 0, 0));
        d.btnOk->click();
        EXPECT_FALSE(d.isVisible());
    }
    // Fields are written as typed: the emptied company name becomes an empty setting, and the URL
    // keeps its spaces.
    EXPECT_EQ(Setting("CompanyName"), "");
    EXPECT_EQ(Setting("Url"), " www.example.com ");
    EXPECT_EQ(Setting("Locksmith.Physical"), "1 Main Street\r\nSpringfield");
    EXPECT_EQ(Setting("Locksmith.Postal"), "PO Box 1\r\nSpringfield");
    EXPECT_EQ(Setting("KeyPrice"), "4.50");
    EXPECT_EQ(Setting("LockPrice"), "12.00");
    EXPECT_EQ(Setting("CutMinutes"), "12");

    // All settings are snapshot as name=value lines, so one comparison covers every field Abort
    // must leave alone.
    std::string before;
    for (const char* name : kSettings)
        before += std::string(name) + "=" + Setting(name) + "\n";
    {
        TfrmCfgLocksmith d;
        d.edtCompanyName->setText("New");
        d.edtKeyPrice->setText("9");
        // Index 0 is the other language, so Abort also has to discard a language change.
        d.cbxLanguage->setCurrentIndex(0);
        d.btnAbort->click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    std::string after;
    for (const char* name : kSettings)
        after += std::string(name) + "=" + Setting(name) + "\n";
    EXPECT_EQ(after, before);
}

TEST_F(LocksmithSettingsTest, TheFolderButtonChoosesAFolderAndTheWindowNeverShrinks)
{
    TScriptedFileDialogs dialogs;
    // The scripted dialogs answer from answers and record each request in asked.
    dialogs.answers = {"/srv/projects"};
    SetGlobalFileDialogs(&dialogs);
    TfrmCfgLocksmith d;
    d.show();
    d.edtDefaultPath->setText("/home/someone");
    d.actSelectDefaultPath->trigger();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    // The request is for a folder and starts at the path currently in the field.
    EXPECT_TRUE(dialogs.asked[0].Folder);
    EXPECT_EQ(dialogs.asked[0].Directory, "/home/someone");
    EXPECT_EQ(d.edtDefaultPath->text().toStdString(), "/srv/projects");

    // Every box fits, the buttons are below the boxes, and a layout pass never shrinks it.
    for (QWidget* w : std::initializer_list<QWidget*>{
             d.gbPreferences, d.gbLocksmithDetails, d.gbJobDefaults, d._pnlControl})
        EXPECT_TRUE(d.rect().contains(w->geometry())) << w->objectName().toStdString();
    // The button panel starts below the job defaults box.
    EXPECT_GT(d._pnlControl->y(), d.gbJobDefaults->geometry().bottom());
    const QSize size = d.size();
    d.resize(size + QSize(100, 50));
    // After the window is enlarged by 100 by 50, a layout pass keeps the larger size.
    d.ArrangeControls();
    EXPECT_EQ(d.size(), size + QSize(100, 50));
    EXPECT_GT(d.edtCompanyName->width(), 0);
}

} // namespace
