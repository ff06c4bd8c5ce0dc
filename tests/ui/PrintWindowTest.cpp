// The print window: what it offers first for its caller, the number boxes, and the report it
// draws (to a PDF printer, as a user saving to a file would).
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "core/jobs/uTumbralJob.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/reports/ufrmPrint.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>

namespace {

// Each test starts from an in-memory project holding keys K1, K2 and K3 and lock L1. Every form in
// a test prints through the one high-resolution printer.
class PrintWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        file().NewFile(":memory:");
        for (const char* n : {"K1", "K2", "K3"}) {
            RKey k;
            k.key_number = n;
            // key_order takes the count before the insert, so the keys get 0, 1 and 2 in insertion
            // order.
            k.key_order = file().KeyCount();
            file().InsertKey(k);
        }
        RLock l;
        l.lock_number = "L1";
        file().InsertLock(l);
    }

    void TearDown() override { file().Close(); }

    static TTumbralFile& file() { return Global().ProjectFile(); }

    QPrinter printer{QPrinter::HighResolution};
};

// Which report boxes start checked depends on the caller: the project checks system notes but not
// hardware totals, a job the opposite, and a release neither.
TEST_F(PrintWindowTest, FirstActivationByCaller)
{
    TfrmPrint project(&printer);
    project.UseProject();
    project.show();
    EXPECT_TRUE(project.cbxPrintSystemNotes->isChecked());
    EXPECT_FALSE(project.cbxPrintHardwareTotals->isChecked());
    EXPECT_TRUE(project.cbxPrintSystemNotes->isEnabled());
    // System notes can only be chosen while the title page is being printed.
    project.cbxPrintTitlePage->setChecked(false);
    EXPECT_FALSE(project.cbxPrintSystemNotes->isEnabled());
    EXPECT_FALSE(project.pnlPrinting->isVisible());

    TTumbralJob job(file());
    job.CreateNew("J");
    TfrmPrint forJob(&printer);
    forJob.UseJob(job);
    forJob.show();
    EXPECT_FALSE(forJob.cbxPrintSystemNotes->isChecked());
    EXPECT_TRUE(forJob.cbxPrintHardwareTotals->isChecked());

    TfrmPrint release(&printer);
    release.UseRelease("1", "05 Mar 2024", "", {}, {});
    release.show();
    EXPECT_FALSE(release.cbxPrintSystemNotes->isChecked());
    EXPECT_FALSE(release.cbxPrintHardwareTotals->isChecked());
}

// A number box keeps its base colour while its text matches a number, ignoring case since k2 finds
// K2. It turns red otherwise and returns to base when emptied.
TEST_F(PrintWindowTest, NumberBoxesTurnRedForUnknownNumbers)
{
    TfrmPrint form(&printer);
    form.UseProject();
    form.show();
    const QColor base = form.edtFirstKeyNumber->palette().color(QPalette::Base);
    QTest::keyClicks(form.edtFirstKeyNumber, "k2");
    EXPECT_EQ(form.edtFirstKeyNumber->palette().color(QPalette::Base), base);
    // KeyPosition gives the matched key's index, 1 for K2, and -1 when no key matches.
    EXPECT_EQ(form.KeyPosition(form.edtFirstKeyNumber), 1);
    // keyClicks appends, so the text becomes k2x, which matches no key.
    QTest::keyClicks(form.edtFirstKeyNumber, "x");
    EXPECT_EQ(form.edtFirstKeyNumber->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(form.KeyPosition(form.edtFirstKeyNumber), -1);
    form.edtFirstKeyNumber->clear();
    EXPECT_EQ(form.edtFirstKeyNumber->palette().color(QPalette::Base), base);
    // Only L1 exists, so L2 turns the lock box red.
    QTest::keyClicks(form.edtLastLockNumber, "L2");
    EXPECT_EQ(form.edtLastLockNumber->palette().color(QPalette::Base), QColor(255, 0, 0));
}

// With every section unchecked, OK rejects the dialog and no PDF is created. The inner block
// destroys the first form before the second one reuses the printer.
TEST_F(PrintWindowTest, OkPrintsToThePdfAndNothingChosenPrintsNothing)
{
    const std::string dir = FreshDir("print-window");
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir + "/none.pdf"));
    {
        TfrmPrint form(&printer);
        form.UseProject();
        form.show();
        for (QCheckBox* c : {form.cbxPrintTitlePage, form.cbxPrintKeys, form.cbxPrintLocks})
            c->setChecked(false);
        QTest::mouseClick(form.btnOk, Qt::LeftButton);
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/none.pdf"));

    printer.setOutputFileName(QString::fromStdString(dir + "/keys.pdf"));
    TfrmPrint form(&printer);
    form.UseProject();
    form.show();
    form.cbxPrintLocks->setChecked(false);
    // Only the last key number is set, to K2, so the report holds K1 and K2 but not K3.
    QTest::keyClicks(form.edtLastKeyNumber, "K2");
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    ASSERT_TRUE(std::filesystem::exists(dir + "/keys.pdf"));
    std::string out;
    // With "-" as the output, pdftotext writes the PDF's text to standard output, which is
    // captured into out.
    ASSERT_EQ(RunCommand("pdftotext '" + dir + "/keys.pdf' -", &out), 0);
    EXPECT_NE(out.find("K2"), std::string::npos) << out;
    EXPECT_EQ(out.find("K3"), std::string::npos) << out;
}

TEST_F(PrintWindowTest, PreviewShowsTheSameReportAndLeavesTheWindowOpen)
{
    TfrmPrint form(&printer);
    form.UseProject();
    form.show();
    form.cbxPrintLocks->setChecked(false);
    int pages = -1;
    bool seen = false;
    // The zero-length timer runs inside the event loop that the preview dialog starts when the
    // click opens it. It counts the pages and then rejects the dialog so the click can return.
    QTimer::singleShot(0, [&] {
        auto* dialog = form.findChild<QPrintPreviewDialog*>("_dlgPreview");
        if (!dialog)
            return;
        seen = true;
        auto* widget = dialog->findChild<QPrintPreviewWidget*>();
        if (widget) {
            // updatePreview lays the pages out before pageCount is read.
            widget->updatePreview();
            pages = widget->pageCount();
        }
        dialog->reject();
    });
    QTest::mouseClick(form.btnPreview, Qt::LeftButton);
    EXPECT_TRUE(seen);
    // Title page and one page of keys.
    EXPECT_EQ(pages, 2);
    // Closing the preview leaves the print window open with no result set.
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.result(), 0);
}

} // namespace
