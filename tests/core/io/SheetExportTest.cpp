// The workbook export read back with our own reader: the three sheets, the job's quantity
// column, pin charts with line feeds, valid sheet names.
#include "EngineFixture.h"
#include "TestSupport.h"
#include "core/io/uSheetExport.h"
#include "core/io/uWorkbook.h"
#include "core/jobs/uTumbralJob.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// Exports a built project, and then a job made from it, to xlsx and reads both workbooks back with
// the workbook reader, checking fixed cells of the General, Keys and Locks sheets by reference.
// The Text helper turns a reference such as "B2" into a zero-based row and column and returns that
// cell's text, or an empty string when no cell is stored there. A separate test passes names
// through ValidSheetName with one shared set of taken names, so each case also sees the names that
// earlier cases claimed.
std::string Text(const TWorksheet& sheet, const std::string& ref)
{
    int32_t row = 0, col = 0;
    EXPECT_TRUE(ParseCellRef(ref, row, col));
    const RCell* cell = sheet.Find(row, col);
    return cell ? cell->Text : std::string();
}

TEST(SheetExport, ValidSheetNames)
{
    // Every case shares this set: "keys" collides with the earlier "Keys" even though the letter
    // case differs, so it gets " (2)", and the repeated long name collides with the first cut.
    std::set<std::string> taken;
    // The first long name is cut to its first 31 characters, trailing space included; its repeat
    // is cut to 27 and given " (2)", again 31 in all. The last case keeps the two leading bytes
    // and 30 letters, 32 bytes, so the cut does not count plain bytes.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Keys", "Keys"},
        {"a[b]:c*?/\\d", "a_b__c____d"},
        {"'quoted'", "quoted"},
        {"keys", "keys (2)"},
        {"", "Sheet"},
        {"A name that is far longer than thirty-one characters", "A name that is far longer than "},
        {"A name that is far longer than thirty-one characters", "A name that is far longer t (2)"},
        {"\xC3\xBC" + std::string(40, 'u'), "\xC3\xBC" + std::string(30, 'u')},
    };
    for (const auto& [name, valid] : cases)
        EXPECT_EQ(ValidSheetName(name, taken), valid) << name;
}

class SheetExportTest : public EngineTest
{};

TEST_F(SheetExportTest, ProjectAndJobWorkbooks)
{
    BuildSimpleSystem(1, 2);
    file().SetInfo("SystemNumber", "S-7");
    file().SetInfo("SystemName", "Tower");
    file().SetInfo("CustomerName", "ACME");
    file().SetBlankPartCode("BL-1");
    file().SetBlankDescription("Blank");
    PHardware hw = file().AddHardware("P-30", "Cylinder 30/30");
    RLock lock = *file().FindLockByNumber("L0-0");
    lock.hardware_id = hw->hardware_id;
    file().UpdateLock(lock);
    type().Generate();

    const std::string dir = FreshDir("sheet-export");
    ExportSpreadsheet(file(), nullptr, dir + "/project.xlsx");
    auto book = ReadWorkbook(dir + "/project.xlsx");
    ASSERT_EQ(book->Sheets.size(), 3u);
    EXPECT_EQ(book->Sheets[0].Name, "General");
    EXPECT_EQ(book->Sheets[1].Name, "Keys");
    EXPECT_EQ(book->Sheets[2].Name, "Locks");
    const TWorksheet& general = book->Sheets[0];
    EXPECT_EQ(Text(general, "A1"), "System");
    EXPECT_EQ(Text(general, "B2"), "S-7");
    EXPECT_EQ(Text(general, "B3"), "Tower");
    EXPECT_EQ(Text(general, "B4"), type().DisplayOrder(type().MasterKey));
    EXPECT_EQ(Text(general, "B5"), "(BL-1) Blank");
    EXPECT_EQ(Text(general, "A7"), "Customer");
    EXPECT_EQ(Text(general, "B8"), "ACME");

    const TWorksheet& keys = book->Sheets[1];
    EXPECT_EQ(Text(keys, "A1"), "Key");
    EXPECT_EQ(Text(keys, "C1"), "Cuts");
    EXPECT_EQ(Text(keys, "A2"), "T");
    // The header takes row 0, so with one row per key the last zero-based row equals the key
    // count.
    EXPECT_EQ(keys.LastRow(), file().KeyCount());
    EXPECT_EQ(Text(keys, "C2"), type().DisplayOrder(file().FindKeyByNumber("T")->key_cuts));
    EXPECT_FALSE(Text(keys, "C2").empty());

    const TWorksheet& locks = book->Sheets[2];
    EXPECT_EQ(Text(locks, "A1"), "Cylinder");
    EXPECT_EQ(Text(locks, "A2"), "L0-0");
    EXPECT_EQ(Text(locks, "C2"), "P-30");
    EXPECT_EQ(Text(locks, "E2"), "Cylinder 30/30");
    const std::string chart = Text(locks, "D2");
    EXPECT_NE(chart.find('\n'), std::string::npos);
    EXPECT_EQ(chart.find('\r'), std::string::npos);
    EXPECT_EQ(Text(locks, "C3"), ""); // no default hardware

    TTumbralJob job(file());
    job.CreateNew("Order");
    job.AddKey(*file().FindKeyByNumber("C0-1"));
    job.AddKey(*file().FindKeyByNumber("C0-1"));
    job.AddLock(*file().FindLockByNumber("L0-0"));
    ExportSpreadsheet(file(), &job, dir + "/job.xlsx");
    auto jobBook = ReadWorkbook(dir + "/job.xlsx");
    ASSERT_EQ(jobBook->Sheets.size(), 3u);
    // With a job, the Quantity column comes first and shifts the rest one column right, so the
    // lock number moves from A to B and the part number from C to D. The key added twice makes one
    // row with quantity 2.
    EXPECT_EQ(Text(jobBook->Sheets[1], "A1"), "Quantity");
    EXPECT_EQ(Text(jobBook->Sheets[1], "A2"), "2");
    EXPECT_EQ(Text(jobBook->Sheets[1], "B2"), "C0-1");
    EXPECT_EQ(jobBook->Sheets[1].LastRow(), 1);
    EXPECT_EQ(Text(jobBook->Sheets[2], "A1"), "Quantity");
    EXPECT_EQ(Text(jobBook->Sheets[2], "B2"), "L0-0");
    EXPECT_EQ(Text(jobBook->Sheets[2], "D2"), "P-30");

    // The target is replaced whole; the workbook never lands on the project file.
    file().SaveAS(dir + "/project.tmb");
    EXPECT_THROW(ExportSpreadsheet(file(), nullptr, dir + "/project.tmb"), TTumbralException);
    EXPECT_TRUE(std::filesystem::exists(dir + "/project.tmb"));
}

} // namespace
