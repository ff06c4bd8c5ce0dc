// The CSV exports of keys, key sets and the key matrix, byte for byte, and the names offered.
#include "EngineFixture.h"
#include "TestSupport.h"
#include "core/io/uCsvExport.h"
#include "core/io/uCsvImport.h"
#include "core/io/uDataReaderWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Two keys and three locks, with a quote and a comma in the descriptions, so the exports must
// quote and escape.
class CsvExportTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Added out of display order: the exports follow the key and lock order.
        PKey top = AddKey("T1", "", 0);
        top->key_description = "Top \"A\"";
        file().UpdateKey(*top);
        PKey change = AddKey("C2");
        change->key_description = "Office, 1st";
        file().UpdateKey(*change);
        PLock front = AddLock("L1");
        front->lock_description = "Front";
        file().UpdateLock(*front);
        PLock back = AddLock("L2");
        PLock side = AddLock("L3");
        side->lock_description = "Side";
        file().UpdateLock(*side);
        Link(top, front);
        Link(top, back);
        Link(change, back);
        // Moves C2 from order 1 to order 0, so it precedes T1 in every export even though it was
        // added second.
        file().MoveKey(1, 0);
    }

    std::string Export(TCsvExportKind kind)
    {
        // Writes to an in-memory text writer and returns its contents, the bytes the file export
        // is expected to match.
        TDRW_Text out;
        WriteCsvExport(file(), kind, out);
        return out.Contents();
    }
};

TEST_F(CsvExportTest, KeysInKeyOrder)
{
    file().FindKeyByNumber("C2")->key_cuts = "2\"4";
    file().UpdateKey(*file().FindKeyByNumber("C2"));
    // Every field is quoted, inner quotes are doubled and lines end in CRLF; T1's empty cuts still
    // appear as "".
    EXPECT_EQ(Export(TCsvExportKind::Keys),
              "\"Key\",\"Description\",\"Cuts\"\r\n"
              "\"C2\",\"Office, 1st\",\"2\"\"4\"\r\n"
              "\"T1\",\"Top \"\"A\"\"\",\"\"\r\n");
}

TEST_F(CsvExportTest, KeyMatrixHasTwoColumnsMoreThanLocksAndNoHeader)
{
    // The first row holds lock descriptions and the second lock numbers, each after two empty
    // cells; key rows give description, number, then X where the key opens the lock.
    EXPECT_EQ(Export(TCsvExportKind::KeyMatrix),
              "\"\",\"\",\"Front\",\"\",\"Side\"\r\n"
              "\"\",\"\",\"L1\",\"L2\",\"L3\"\r\n"
              "\"Office, 1st\",\"C2\",\"\",\"X\",\"\"\r\n"
              "\"Top \"\"A\"\"\",\"T1\",\"X\",\"X\",\"\"\r\n");
}

TEST_F(CsvExportTest, KeySetsCarryPartsAndMultiLineChartsThatReadBack)
{
    PHardware def = file().AddHardware("P-30", "Cylinder 30/30");
    // L1 and L2 fall back to the default part P-30, while L3 is given its own P-45.
    file().SetDefaultHardwareId(def->hardware_id);
    PHardware own = file().AddHardware("P-45", "Cylinder 45/45");
    PLock side = file().FindLockByNumber("L3");
    side->hardware_id = own->hardware_id;
    file().UpdateLock(*side);
    // Two keys on L2: a master pin, so its chart has several lines.
    for (const auto& [number, cuts] : {std::pair{"T1", "135246"}, {"C2", "335246"}}) {
        file().FindKeyByNumber(number)->key_cuts = cuts;
        file().UpdateKey(*file().FindKeyByNumber(number));
    }
    // Pinnings are recomputed after the cuts change, so the chart below reflects the new cuts.
    file().GetSystemType()->RecalculateAllPinnings();

    const std::string text = Export(TCsvExportKind::KeySets);
    // Parsed back so the multi-line chart is compared as one quoted field rather than as raw
    // bytes.
    const TCsvTable table = ParseCsvTable(text, true);
    EXPECT_EQ(table.Columns,
              (std::vector<std::string>{
                  "Cylinder", "Description", "Part number", "Pinning", "Part description"}));
    ASSERT_EQ(table.Records.size(), 3u);
    const std::string chart =
        file().GetSystemType()->PinningChartText(file().FindLockByNumber("L2"));
    EXPECT_NE(chart.find('\n'), std::string::npos) << chart;
    // L2 has no description and no own hardware, so it shows the default part.
    EXPECT_EQ(table.Records[1],
              (std::vector<std::string>{"L2", "", "P-30", chart, "Cylinder 30/30"}));
    EXPECT_EQ(table.Records[0][0], "L1");
    EXPECT_EQ(table.Records[2][2], "P-45");
    EXPECT_EQ(table.Records[2][4], "Cylinder 45/45");

    // Without any hardware the part columns stay empty.
    file().SetDefaultHardwareId(0);
    // With the default cleared and no own hardware, L2's part number stays empty.
    EXPECT_EQ(ParseCsvTable(Export(TCsvExportKind::KeySets), true).Records[1][2], "");
}

TEST_F(CsvExportTest, ProposedNames)
{
    struct TCase
    {
        const char* number;
        const char* name;
        TCsvExportKind kind;
        const char* expected;
    };

    // Number and name are joined by "-" and the kind by " - "; bytes outside plain characters and
    // "/" or "?" are dropped from the name; with neither, "Export" stands in.
    const TCase cases[] = {
        {"12", "Main Street", TCsvExportKind::Keys, "12-Main Street - Keys"},
        {"7", "", TCsvExportKind::KeyMatrix, "7 - Key matrix"},
        {"", "Z\xC3\xBCrich/Nord?", TCsvExportKind::KeySets, "ZrichNord - Cylinders"},
        {"", "", TCsvExportKind::Keys, "Export - Keys"},
    };
    for (const auto& c : cases) {
        file().SetInfo("SystemNumber", c.number);
        file().SetInfo("SystemName", c.name);
        EXPECT_EQ(CsvExportFileName(file(), c.kind), c.expected);
    }
}

TEST_F(CsvExportTest, WritesTheFileBesideAndRenames)
{
    const std::string dir = FreshDir("csv-export");
    const std::string path = dir + "/k.csv";
    // An old file is there first, so the test shows the export replaces it with exactly the
    // in-memory bytes.
    std::ofstream(path) << "old";
    ExportCsv(file(), TCsvExportKind::Keys, path);
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), Export(TCsvExportKind::Keys));
    // A path inside a directory that does not exist throws.
    EXPECT_THROW(ExportCsv(file(), TCsvExportKind::Keys, dir + "/missing/k.csv"),
                 TTumbralException);
}

} // namespace
