/*
 * Tests TPrintReport, which prints a key and lock system onto a print device. UseProject or UseJob
 * chooses the source, while the Sections flags, the key range and ReleaseMode choose what appears.
 * Print lays out the pages and returns how many it produced. TRecordingPrintDevice records the
 * document title, begin and end, and each page's drawn texts, which the tests read back through
 * PageTexts, Has and CountOf. Only builds section choices with the title page off, so a test sees
 * just the sections under study. TPrnItem, the item drawn per key, is also exercised on its own.
 */
#include "EngineFixture.h"
#include "core/common/TumbralTranslate.h"
#include "core/common/uPrintDevice.h"
#include "core/jobs/uTumbralJob.h"
#include "core/reports/uPrintReport.h"
#include "core/reports/uPrnItem.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// True when text equals one whole drawn entry; substrings do not match.
bool Has(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Counts drawn operations on all pages whose text equals text exactly.
int CountOf(const TRecordingPrintDevice& device, const std::string& text)
{
    return static_cast<int>(std::count_if(device.canvas.ops.begin(),
                                          device.canvas.ops.end(),
                                          [&](const auto& op) { return op.text == text; }));
}

class PrintReportTest : public EngineTest
{
protected:
    // Only the named sections are set; TitlePage is always off, and other flags keep their
    // TPrintSections defaults.
    TPrintSections Only(bool keys, bool locks, bool matrix = false)
    {
        TPrintSections s;
        s.TitlePage = false;
        s.Keys = keys;
        s.Locks = locks;
        s.KeyingMatrix = matrix;
        return s;
    }

    // Shared device for tests that print once.
    TRecordingPrintDevice device;
};

TEST_F(PrintReportTest, DocumentTitleAndHeaderNameTheSystem)
{
    struct
    {
        const char* number;
        const char* name;
        std::string title;
        std::string header;
    } cases[] = {
        {"", "", "TMB-Unnamed System", Translate("Print.UnNamedSystem")},
        {"12/A", "", "TMB-12A", "12/A"},
        {"", "M\xC3\xBCller?", "TMB-Mller", "M\xC3\xBCller?"},
        {"12/A", "M\xC3\xBCller?", "TMB-12A-Mller", "12/A - M\xC3\xBCller?"},
    };

    // Characters such as the slash are dropped from the document title but kept in the header.
    // Empty number and name fall back to the unnamed caption, and number and name are joined by
    // "-" in the title but " - " in the header.
    for (const auto& c : cases) {
        file().SetInfo("SystemNumber", c.number);
        file().SetInfo("SystemName", c.name);
        // A fresh device per case keeps earlier cases' texts out.
        TRecordingPrintDevice printer;
        TPrintReport report(file(), printer);
        report.UseProject();
        // With no keys or locks only the title page prints, so the count is one.
        EXPECT_EQ(report.Print(), 1) << c.title;
        EXPECT_EQ(printer.title, c.title);
        EXPECT_TRUE(printer.ended);
        // The header's first line, then the section title of the title page.
        const auto texts = printer.PageTexts(0);
        ASSERT_GE(texts.size(), 3u);
        EXPECT_EQ(texts[0], c.header);
        EXPECT_EQ(texts[1], TumbralFormat(Translate("Print.PageNumber"), {"1"}));
        EXPECT_EQ(texts[2], Translate("Print.General"));
    }
}

TEST_F(PrintReportTest, TitlePageShowsTheControlCodeOnlyForInterchangeableCores)
{
    const std::string caption = Translate("lblICControlCode.Caption") + ":";
    {
        TPrintReport report(file(), device);
        report.UseProject();
        report.Print();
        // With the default system type the caption is absent from the title page.
        EXPECT_FALSE(Has(device.PageTexts(0), caption));
    }
    file().SelectSystemType("Inline_GenericIC");
    TSystemType* ic = file().GetSystemType();
    ASSERT_TRUE(ic->HasControlKey());
    TRecordingPrintDevice printer;
    TPrintReport report(file(), printer);
    report.UseProject();
    report.Print();
    const auto texts = printer.PageTexts(0);
    const auto at = std::find(texts.begin(), texts.end(), caption);
    ASSERT_NE(at, texts.end());
    ASSERT_NE(at + 1, texts.end());
    // The text right after the caption is the control key in display form.
    EXPECT_EQ(at[1], ic->DisplayOrder(ic->GetControlKey()));
    EXPECT_FALSE(at[1].empty());
}

TEST_F(PrintReportTest, NothingChosenOrOnlyEmptySectionsBeginsNoDocument)
{
    TPrintReport report(file(), device);
    report.UseProject();
    // Keys and Locks with no keys or locks give no pages, and neither does choosing nothing; the
    // device is then never begun or ended.
    report.Sections = Only(true, true);
    EXPECT_EQ(report.Print(), 0);
    report.Sections = Only(false, false);
    EXPECT_EQ(report.Print(), 0);
    EXPECT_FALSE(device.begun);
    EXPECT_FALSE(device.ended);
}

TEST_F(PrintReportTest, SectionsFirstOfferedByCaller)
{
    // The variable names pair the first argument with a job and the second with a release. Notes
    // are offered only for a project, and hardware totals only for a job.
    const TPrintSections project = TPrintSections::ForCaller(false, false);
    const TPrintSections release = TPrintSections::ForCaller(false, true);
    const TPrintSections job = TPrintSections::ForCaller(true, false);
    EXPECT_TRUE(project.SystemNotes);
    EXPECT_FALSE(project.HardwareTotals);
    EXPECT_FALSE(release.SystemNotes);
    EXPECT_FALSE(release.HardwareTotals);
    EXPECT_FALSE(job.SystemNotes);
    EXPECT_TRUE(job.HardwareTotals);
    for (const auto& s : {project, release, job}) {
        EXPECT_TRUE(s.TitlePage && s.Keys && s.Locks);
        EXPECT_FALSE(s.KeyingMatrix);
    }
}

TEST_F(PrintReportTest, KeysOfLockListsDisplayOrderAndStopsPast80Characters)
{
    PLock lock = AddLock("L");
    for (int i = 1; i <= 30; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "K%02d", i);
        Link(AddKey(number), lock);
    }
    file().MoveKey(29, 0); // K30 first
    TPrintReport report(file(), device);
    // Sixteen numbers with separators take 78 characters; a seventeenth would reach 83, so the
    // list stops with "...".
    EXPECT_EQ(report.KeysOfLockText(lock->lock_id),
              "K30, K01, K02, K03, K04, K05, K06, K07, K08, K09, K10, K11, K12, K13, K14, K15, "
              "K16...");
    // A lock with no keys gives an empty string.
    EXPECT_EQ(report.KeysOfLockText(AddLock("empty")->lock_id), "");
}

TEST_F(PrintReportTest, KeyRangeByNumberSwappedWhenReversed)
{
    for (int i = 1; i <= 8; ++i)
        AddKey("K" + std::to_string(i));
    TPrintReport report(file(), device);
    report.UseProject();
    const auto numbers = report.KeyNumbers();
    // FindNumber ignores case, so "k5" finds K5 at index 4, but it does not trim spaces, and it
    // returns -1 when nothing matches.
    EXPECT_EQ(TPrintReport::FindNumber(numbers, "k5"), 4);
    EXPECT_EQ(TPrintReport::FindNumber(numbers, " K5"), -1);
    EXPECT_EQ(TPrintReport::FindNumber(numbers, ""), -1);
    report.Sections = Only(true, false);
    // First is K5 and last is K2, the wrong way round; the report swaps them and prints exactly K2
    // to K5.
    report.FirstKey = TPrintReport::FindNumber(numbers, "k5");
    report.LastKey = TPrintReport::FindNumber(numbers, "K2");
    EXPECT_EQ(report.Print(), 1);
    const auto texts = device.PageTexts(0);
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(Has(texts, "K" + std::to_string(i)), i >= 2 && i <= 5) << i;
}

TEST_F(PrintReportTest, PartLineOfTheDefaultHardwareOnlyOutsideReleases)
{
    RHardware hw;
    hw.part_number = "P-7";
    hw.part_description = "Euro cylinder";
    file().SetDefaultHardwareId(file().AddHardware(hw)->hardware_id);
    RLock lock;
    lock.lock_number = "L1";
    lock.lock_description = "three\nline\nentry"; // tall enough for the extra line
    file().InsertLock(lock);
    // Label, number and description form one drawn string, which is what CountOf needs.
    const std::string part = Translate("Print.PartNumber") + ": P-7 - Euro cylinder";

    TPrintReport main(file(), device);
    main.UseProject();
    main.Sections = Only(false, true);
    main.Print();
    // Printed once for the single lock.
    EXPECT_EQ(CountOf(device, part), 1);

    TRecordingPrintDevice releasePrinter;
    TPrintReport release(file(), releasePrinter);
    release.UseProject();
    // Release mode leaves the part line out.
    release.ReleaseMode = true;
    release.Sections = Only(false, true);
    release.Print();
    EXPECT_EQ(CountOf(releasePrinter, part), 0);
}

TEST_F(PrintReportTest, JobStampingsOfOneKeyDoNotReachTheNext)
{
    RKey k;
    k.key_description = "three\nline\nentry";
    k.key_number = "A";
    PKey a = file().InsertKey(k);
    k.key_number = "B";
    k.key_order = 1;
    PKey b = file().InsertKey(k);
    TTumbralJob job(file());
    job.CreateNew("J");
    file().SetKeyQuantity(job.JobId, a->key_id, 3);
    job.Load(job.JobId);
    // The job holds only key A, with quantity 3.
    ASSERT_EQ(job.KeyCount(), 1);

    TPrintReport report(file(), device);
    report.UseJob(job);
    ASSERT_EQ(report.Keys.size(), 1u);
    // The job's key and a project key without stampings, printed with the same item.
    report.Keys.push_back(*b);
    report.Sections = Only(true, false);
    report.Print();
    // Only A's quantity shows; B, drawn by the same item, gets none of A's stampings.
    EXPECT_EQ(CountOf(device, "3 x "), 1);
    EXPECT_EQ(CountOf(device, "B"), 1);
}

TEST_F(PrintReportTest, StampingWiderThanTheItemStillLaysOut)
{
    TRecordingCanvas canvas;
    TCanvasFont body;
    body.pointSize = 10;
    TPrnItem item(canvas, body);
    item.W = 40; // narrower than one stamping
    item.Number = "K1";
    for (int i = 0; i < 4; ++i)
        item.Stampings.push_back({i, "STAMPING-" + std::to_string(i)});
    item.Measure();
    // The stampings make the item taller than its base height H.
    EXPECT_GT(item.TotalHeight, item.H);
    item.Draw(100, 200);
    int captions = 0;
    for (const auto& op : canvas.ops) {
        if (op.kind == "text" && op.text.rfind("STAMPING-", 0) == 0) {
            ++captions;
            // Each caption starts no further left than the stamping column at the item's right
            // edge, even though that column is wider than the item.
            EXPECT_GE(op.points[0].x, 100 + item.W - item.StampingWidth) << op.text;
        }
    }
    EXPECT_EQ(captions, 4);
}

TEST_F(PrintReportTest, HardwareTotalsBeginWithTheKeyBlanksAlsoAtZero)
{
    TPrintReport report(file(), device);
    report.UseProject();
    // With no keys at all, hardware totals still open with the key blank count 0, drawn as three
    // separate texts.
    report.Sections = Only(false, false);
    report.Sections.HardwareTotals = true;
    EXPECT_EQ(report.Print(), 1);
    const auto texts = device.PageTexts(0);
    const auto at = std::find(texts.begin(), texts.end(), Translate("Print.HardwareTotals"));
    ASSERT_NE(at, texts.end());
    ASSERT_GE(texts.end() - at, 4);
    EXPECT_EQ(at[1], "0");
    EXPECT_EQ(at[2], " x ");
    EXPECT_EQ(at[3], Translate("Key Blanks"));
}

TEST_F(PrintReportTest, EmptyMatrixPrintsOnePage)
{
    TPrintReport report(file(), device);
    // Without UseProject, an empty file's matrix still prints one page, titled with band (1, 1).
    report.Sections = Only(false, false, true);
    EXPECT_EQ(report.Print(), 1);
    EXPECT_TRUE(Has(device.PageTexts(0), Translate("Print.KeyingMatrix") + " (1, 1)"));
}

TEST_F(PrintReportTest, MatrixPagesRunByRowBandThenColumnBand)
{
    // A small page: 15 columns fit beside the row labels, 23 rows under the column labels.
    device.pageWidth = 400;
    device.pageHeight = 600;
    std::vector<PKey> keys;
    for (int i = 1; i <= 30; ++i)
        keys.push_back(AddKey("K" + std::to_string(i)));
    for (int i = 1; i <= 20; ++i) {
        PLock lock = AddLock("L" + std::to_string(i));
        if (i == 20)
            Link(keys[29], lock);
    }
    TPrintReport report(file(), device);
    report.Sections = Only(false, false, true);
    // Per the assertions below, keys run down the rows in bands of 23 (K1 to K23, then K24 to
    // K30). The 20 locks fill column bands of 15 and 5, giving four pages.
    ASSERT_EQ(report.Print(), 4);
    const std::string title = Translate("Print.KeyingMatrix");
    const char* bands[] = {" (1, 1)", " (2, 1)", " (1, 2)", " (2, 2)"};
    for (int page = 0; page < 4; ++page) {
        const auto texts = device.PageTexts(page);
        EXPECT_TRUE(Has(texts, title + bands[page])) << page;
        // Column labels turned upwards on the first row band, row labels in the first column
        // band; "X" where K30 opens L20 (the last column and row band).
        int turned = 0;
        // The page's ops run from its start to the next page's start, or to the end of the ops for
        // the last page.
        const size_t end =
            page + 1 < device.PageCount() ? device.pageStarts[page + 1] : device.canvas.ops.size();
        for (size_t i = device.pageStarts[page]; i < end; ++i)
            turned +=
                device.canvas.ops[i].kind == "text" && device.canvas.ops[i].orientation == 900;
        EXPECT_EQ(turned > 0, page < 2) << page;
        // K1 is a row label in the first row band; K30 is in the second, and row labels appear
        // only on the first column band's page.
        EXPECT_EQ(Has(texts, "K1"), page == 0) << page;
        EXPECT_EQ(Has(texts, "K30"), page == 2) << page;
        EXPECT_EQ(Has(texts, "X"), page == 3) << page;
    }
}

} // namespace
