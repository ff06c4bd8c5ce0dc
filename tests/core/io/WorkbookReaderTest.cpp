// The workbook readers: what the cells of hand-made xlsx and ods packages read as, and the
// damaged and hostile files they refuse.
#include "TestSupport.h"
#include "WorkbookTestSupport.h"
#include "core/common/uTumbralException.h"
#include "core/io/uWorkbook.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Reads xlsx and ods packages built in memory by the support builders, and files on disk, through
// ReadWorkbookPackage and ReadWorkbook. Each stored cell's text is compared by reference, such as
// "A1", through the CellTexts map. One test lists damaged or hostile inputs that must each fail
// with ERROR_FailedToOpen naming the path, and the last test checks cell references, number text
// and serial dates on their own.
std::map<std::string, std::string> CellTexts(const TWorksheet& sheet)
{
    std::map<std::string, std::string> texts;
    for (const RCell& c : sheet.Cells())
        texts[CellRef(c.Row, c.Col)] = c.Text;
    return texts;
}

std::string WriteBytes(const std::string& name, const std::string& bytes)
{
    const std::string path = FreshDir("reader-" + name) + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(WorkbookReader, XlsxCellTexts)
{
    // The third cell of row 1 has no reference and lands after B1, in C1; the second row has no
    // number and lands as row 2.
    const std::string sheet =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>inline</t>"
        "</is></c><c t=\"n\"><v>0.1</v></c><c r=\"E1\"><v>3</v></c><c r=\"F1\"><v>1E+21</v></c>"
        "</row><row><c r=\"A2\" s=\"1\"><v>45000</v></c><c r=\"B2\" s=\"2\"><v>45000.5</v></c>"
        "<c r=\"C2\" t=\"b\"><v>1</v></c><c r=\"D2\" t=\"str\"><v>a_x000D_b</v></c>"
        "<c r=\"E2\" t=\"s\"><v>1</v></c><c r=\"Z9\" s=\"1\"/><c r=\"F2\" "
        "t=\"e\"><v>#N/A</v></c></row>";
    // The first shared string joins its two runs into "Key 1", keeping the preserved space and
    // leaving out the phonetic run.
    const std::string strings = "<si><r><t>Ke</t></r><r><t xml:space=\"preserve\">y 1</t></r>"
                                "<rPh><t>phonetic</t></rPh></si><si><t>x</t></si>";
    // Style 1 uses the built-in format 14, a date, and style 2 uses the custom format 164, which
    // has a time. So 45000 reads as a date and 45000.5 as that date at noon with seconds.
    const std::string styles =
        "<numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd "
        "hh:mm\"/></numFmts><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>"
        "<xf numFmtId=\"164\"/></cellXfs>";
    auto book = ReadWorkbookPackage(Xlsx({{"Data", sheet}}, strings, styles));
    ASSERT_EQ(book->Sheets.size(), 1u);
    EXPECT_EQ(book->Sheets[0].Name, "Data");
    // Booleans read as "T", the escape _x000D_ as a carriage return and "1E+21" as "1e+21"; the
    // error cell F2 is kept with empty text.
    const std::map<std::string, std::string> expected{{"A1", "Key 1"},
                                                      {"B1", "inline"},
                                                      {"C1", "0.1"},
                                                      {"E1", "3"},
                                                      {"F1", "1e+21"},
                                                      {"A2", "2023-03-15"},
                                                      {"B2", "2023-03-15 12:00:00"},
                                                      {"C2", "T"},
                                                      {"D2", "a\rb"},
                                                      {"E2", "x"},
                                                      {"F2", ""}};
    EXPECT_EQ(CellTexts(book->Sheets[0]), expected);
    // A cell with only a style is not filled.
    EXPECT_EQ(book->Sheets[0].LastCol(), 5);
    EXPECT_EQ(book->Sheets[0].LastRow(), 1);
    EXPECT_EQ(book->Sheets[0].Find(1, 2)->Type, TCellType::Boolean);
    EXPECT_EQ(book->Sheets[0].Find(0, 2)->Type, TCellType::Number);
}

TEST(WorkbookReader, XlsxDate1904AndSheetOrder)
{
    const std::string dated = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c></row>";
    auto book =
        ReadWorkbookPackage(Xlsx({{"First", dated}, {"Second", ""}},
                                 "",
                                 "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>",
                                 "<workbookPr date1904=\"1\"/>"));
    ASSERT_EQ(book->Sheets.size(), 2u);
    EXPECT_EQ(book->Sheets[0].Name, "First");
    EXPECT_EQ(book->Sheets[1].Name, "Second");
    // Under the 1904 system, serial 0 is the first day of 1904. The empty second sheet has no row,
    // so LastRow is -1.
    EXPECT_EQ(book->Sheets[0].Find(0, 0)->Text, "1904-01-01");
    EXPECT_EQ(book->Sheets[1].LastRow(), -1);
}

TEST(WorkbookReader, OdsCellTexts)
{
    // Cell A1 exercises the text rules: text:s with c=3 adds three spaces, a tab and a line break
    // become those characters, a second paragraph follows after a line feed, and span text is kept
    // inline. The float takes its office:value, not the displayed "2,50".
    const std::string table =
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>a<text:s "
        "text:c=\"3\"/>b<text:tab/>c<text:line-break/>d</text:p><text:p><text:span>e</text:span> "
        "f</text:p></table:table-cell><table:table-cell office:value-type=\"float\" "
        "office:value=\"2.5\"><text:p>2,50</text:p></table:table-cell><table:table-cell "
        "table:number-columns-repeated=\"2\" office:value-type=\"string\"><text:p>X</text:p>"
        "</table:table-cell><table:table-cell table:number-columns-repeated=\"16000\"/>"
        "</table:table-row>"
        "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell "
        "office:value-type=\"date\" office:date-value=\"2024-02-29\"/><table:table-cell "
        "office:value-type=\"date\" office:date-value=\"2024-02-29T13:05:00\"/><table:table-cell "
        "office:value-type=\"boolean\" office:boolean-value=\"true\"/></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell "
        "table:number-columns-repeated=\"16384\"/></table:table-row>";
    // The second row is repeated twice, giving rows 2 and 3. The last row repeats 1048570 times,
    // so the sheet reaches 1048573 rows and stays inside its height.
    auto book = ReadWorkbookPackage(Ods({{"Matrix", table}, {"Other", ""}}));
    ASSERT_EQ(book->Sheets.size(), 2u);
    EXPECT_EQ(book->Sheets[0].Name, "Matrix");
    const std::map<std::string, std::string> expected{{"A1", "a   b\tc\nd\ne f"},
                                                      {"B1", "2.5"},
                                                      {"C1", "X"},
                                                      {"D1", "X"},
                                                      {"A2", "2024-02-29"},
                                                      {"B2", "2024-02-29 13:05:00"},
                                                      {"C2", "T"},
                                                      {"A3", "2024-02-29"},
                                                      {"B3", "2024-02-29 13:05:00"},
                                                      {"C3", "T"}};
    EXPECT_EQ(CellTexts(book->Sheets[0]), expected);
    // The empty repeated rows and columns are counted, never kept.
    EXPECT_EQ(book->Sheets[0].Cells().size(), expected.size());
}

TEST(WorkbookReader, RefusesDamagedAndHostileFiles)
{
    const std::string good = Xlsx({{"S", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"}});
    // This part is one byte over the size limit; it starts as a valid empty worksheet and is
    // padded with spaces, so only its size can make it fail.
    std::string bomb(RWorkbookLimits::kMaxPartSize + 1, ' ');
    const std::string prefix = "<worksheet><sheetData/></worksheet>";
    bomb.replace(0, prefix.size(), prefix);
    const std::string longText(32768, 'a');
    // Each such cell stands for 10000 filled cells; repeated over 1001 rows that makes 10010000
    // filled cells, though every row stays inside the sheet.
    const std::string filled16000 =
        "<table:table-cell table:number-columns-repeated=\"10000\" "
        "office:value-type=\"string\"><text:p>x</text:p></table:table-cell>";

    struct TCase
    {
        const char* what;
        std::string bytes;
    };

    // The last ods case repeats a row 1048576 times, which fills every row of the sheet, so the
    // row after it falls past the end.
    const std::vector<TCase> cases{
        {"not a package", "just some text"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"xls header, no xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "garbage"},
        {"document type", Xlsx({{"S", ""}}, "", "", "", "<!DOCTYPE x [<!ENTITY a \"aaaaaaaa\">]>")},
        {"part above the size limit",
         ZipOf({{"_rels/.rels", XlsxRootRels()},
                {"xl/workbook.xml", XlsxWorkbook({"S"}, "")},
                {"xl/_rels/workbook.xml.rels", XlsxWorkbookRels(1, false, false)},
                {"xl/worksheets/sheet1.xml", bomb}})},
        {"cell text too long",
         Xlsx({{"S",
                "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + longText
                    + "</t></is></c></row>"}})},
        {"column past the sheet", Xlsx({{"S", "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"}})},
        {"row past the sheet",
         Xlsx({{"S", "<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>"}})},
        {"shared string missing",
         Xlsx({{"S", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>"}})},
        {"too many filled cells",
         Ods({{"S",
               "<table:table-row table:number-rows-repeated=\"1001\">" + filled16000
                   + "</table:table-row>"}})},
        {"ods row past the sheet",
         Ods({{"S",
               "<table:table-row table:number-rows-repeated=\"1048576\"><table:table-cell/>"
               "</table:table-row><table:table-row><table:table-cell office:value-type="
               "\"string\"><text:p>x</text:p></table:table-cell></table:table-row>"}})},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is written to disk and read by its path, so the error must name that path as
        // its only argument.
        const std::string path = WriteBytes("hostile.xlsx", c.bytes);
        try {
            ReadWorkbook(path);
            ADD_FAILURE() << "read";
        } catch (const TTumbralException& e) {
            EXPECT_EQ(e.Code(), "ERROR_FailedToOpen");
            ASSERT_EQ(e.Args().size(), 1u);
            EXPECT_EQ(e.Args()[0], path);
        }
    }
    try {
        // A path that does not exist fails with its own code, not with the open failure.
        ReadWorkbook(FreshDir("reader-missing") + "/none.xlsx");
        ADD_FAILURE() << "read";
    } catch (const TTumbralException& e) {
        EXPECT_EQ(e.Code(), "ERROR_FileNotFound");
    }
}

TEST(WorkbookReader, XlsThatOverrunsTheLibraryLeavesThisProcessAlone)
{
    // FreeXL writes outside its buffers on this file; it is read in a process of its own.
    const std::string path = std::string(TUMBRAL_FIXTURES) + "/workbook/broken/freexl-overrun.xls";
    // Only the failure code is checked, because the broken file may read or may fail. Reading the
    // good xls afterwards in this same process shows that the process came through the first read.
    try {
        ReadWorkbook(path);
    } catch (const TTumbralException& e) {
        EXPECT_EQ(e.Code(), "ERROR_FailedToOpen");
    }
    auto book = ReadWorkbook(std::string(TUMBRAL_FIXTURES) + "/workbook/good/matrix.xls");
    ASSERT_EQ(book->Sheets.size(), 1u);
    // Zero-based (2, 0) is A3 and (4, 6) is G5.
    EXPECT_EQ(book->Sheets[0].Find(2, 0)->Text, "L1");
    EXPECT_EQ(book->Sheets[0].Find(4, 6)->Text, "X");
}

TEST(WorkbookReader, CellReferencesAndNumbers)
{
    struct TRef
    {
        int32_t row, col;
        const char* text;
    };

    // References use a zero-based row and column: column 25 is Z, 26 is AA, and XFD1048576 is the
    // last cell of a sheet.
    for (const TRef& r : std::vector<TRef>{{0, 0, "A1"},
                                           {2, 1, "B3"},
                                           {0, 25, "Z1"},
                                           {9, 26, "AA10"},
                                           {1048575, 16383, "XFD1048576"}}) {
        EXPECT_EQ(CellRef(r.row, r.col), r.text);
        int32_t row = -1, col = -1;
        EXPECT_TRUE(ParseCellRef(r.text, row, col)) << r.text;
        EXPECT_EQ(row, r.row);
        EXPECT_EQ(col, r.col);
    }
    int32_t row = 0, col = 0;
    // Spaces around a reference and lower-case letters are accepted.
    EXPECT_TRUE(ParseCellRef(" b3 ", row, col));
    EXPECT_EQ(CellRef(row, col), "B3");
    // Refused: no letters or no digits, row 0, letters after the digits, a column past XFD, a row
    // past 1048576, and trailing text.
    for (const char* bad : {"", "B", "3", "B0", "3B", "XFE1", "A1048577", "B3C"})
        EXPECT_FALSE(ParseCellRef(bad, row, col)) << bad;

    // This is the shortest text that reads back as the same double, so 0.1 + 0.2 keeps all its
    // digits.
    EXPECT_EQ(ShortestNumberText(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(ShortestNumberText(-7), "-7");
    EXPECT_EQ(SerialDateText(1, false), "1900-01-01");
    // Serial 61 is 1 March 1900, following the spreadsheet count in which serial 60 stands for the
    // nonexistent 29 February 1900.
    EXPECT_EQ(SerialDateText(61, false), "1900-03-01");
    // A serial one billionth short of 45001 rounds up to the next day, whereas 45000 alone reads
    // as 2023-03-15.
    EXPECT_EQ(SerialDateText(45000.999999999, false), "2023-03-16");
}

} // namespace
