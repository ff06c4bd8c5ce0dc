// The spreadsheet import: the mark search and the corners, the layout of the axes, replacement
// numbers, and the project an import builds (or leaves unbuilt).
#include "TestSupport.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/io/uSheetImport.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using TCells = std::vector<std::pair<std::string, std::string>>;

// A sheet of text cells; "#" before a text makes it a number cell.
TWorksheet Sheet(const TCells& cells, bool transpose = false)
{
    // Drives the sheet analysis and import on sheets built in memory. AnalyseSheet picks the mark
    // letter and the matrix corners, SheetMatrixUsable judges them, and TSheetLayout reads the
    // header lines of each axis. ImportSheet then builds the global project from an RSheetImport
    // that carries the preset, the orientation, the matrix and one role per header line. The Sheet
    // helper turns reference/text pairs into cells and can swap row and column, so the same data
    // is also tested transposed; the import tests check that a failed import leaves no project
    // open.
    TWorksheet sheet;
    for (const auto& [ref, text] : cells) {
        RCell c;
        EXPECT_TRUE(ParseCellRef(ref, c.Row, c.Col)) << ref;
        if (transpose)
            std::swap(c.Row, c.Col);
        // A leading "#" makes a number cell and is dropped from its text, so "#2" becomes the
        // number 2; an empty text stays a text cell.
        if (!text.empty() && text[0] == '#') {
            c.Type = TCellType::Number;
            c.Text = text.substr(1);
        } else {
            c.Type = TCellType::Text;
            c.Text = text;
        }
        sheet.Add(c);
    }
    sheet.Finish();
    return sheet;
}

std::string Corners(const RSheetMatrix& m)
{
    // Written as "first:last" in sheet notation, for example "C3:E4", from the zero-based corners.
    return CellRef(m.FirstRow, m.FirstCol) + ":" + CellRef(m.LastRow, m.LastCol);
}

TEST(SheetAnalysis, LetterAndCorners)
{
    struct TCase
    {
        const char* what;
        TCells cells;
        std::string typed;
        std::string letter;
        std::string corners;
        bool usable;
    };

    // Row 1 holds single-letter headers that are not marks. The marks are "X" three times and "o"
    // twice; the search settles on "X" with corners C3:E4, while a typed "o" spans D3 and C5 and
    // gives C3:D5.
    const TCells xMatrix{{"C1", "A"},
                         {"D1", "B"},
                         {"E1", "C"},
                         {"A3", "1"},
                         {"A4", "2"},
                         {"C3", "X"},
                         {"D3", "o"},
                         {"D4", "X"},
                         {"E4", "X"},
                         {"C5", "o"}};
    // The matrices at column A, in row 1 and in a single column all come out unusable, which keeps
    // room for header lines to the left of and above the marks. The number cell D4 never widens
    // the corners, and the blank B2 does not either.
    const std::vector<TCase> cases{
        {"the marks found past single-letter headers", xMatrix, "", "X", "C3:E4", true},
        {"a typed letter", xMatrix, "o", "o", "C3:D5", true},
        {"number cells are never marks",
         {{"B2", "x"}, {"C3", "x"}, {"D4", "#1"}, {"B1", "k"}},
         "",
         "x",
         "B2:C3",
         true},
        {"a matrix at column A has no header column",
         {{"B1", "K"}, {"A2", "X"}, {"B3", "X"}},
         "",
         "X",
         "A2:B3",
         false},
        {"a matrix in row 1 has no header row",
         {{"A2", "L"}, {"B1", "X"}, {"C2", "X"}},
         "",
         "X",
         "B1:C2",
         false},
        {"one column of marks is no matrix",
         {{"A1", "Key"}, {"B2", "X"}, {"B3", "X"}},
         "",
         "X",
         "B2:B3",
         false},
        {"a mark with a blank code is none",
         {{"A1", "Key"}, {"B2", " "}, {"C3", "\xE2\x9C\x93"}, {"B3", "\xE2\x9C\x93"}},
         "",
         "\xE2\x9C\x93",
         "B3:C3",
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TWorksheet sheet = Sheet(c.cells);
        const RSheetMatrix m = AnalyseSheet(sheet, c.typed, "book.xlsx");
        EXPECT_EQ(m.Letter, c.letter);
        EXPECT_EQ(Corners(m), c.corners);
        EXPECT_EQ(SheetMatrixUsable(m), c.usable);
    }
}

TEST(SheetAnalysis, Refusals)
{
    struct TCase
    {
        TCells cells;
        std::string code;
    };

    // Each refusal names the book as its only argument. Marks only in row 1, marks only in column
    // A, or no cells at all fail with the open error. A sheet whose only candidates are a number
    // cell and a two-letter text fails to find a letter.
    for (const TCase& c : std::vector<TCase>{{{{"A1", "X"}, {"D1", "X"}}, "ERROR_FailedToOpen"},
                                             {{{"A1", "X"}, {"A9", "X"}}, "ERROR_FailedToOpen"},
                                             {{}, "ERROR_FailedToOpen"},
                                             {{{"A1", "Key"}, {"B2", "#1"}, {"C3", "ab"}},
                                              "ERROR_FailedToEstablishMatrixLetter"}}) {
        try {
            AnalyseSheet(Sheet(c.cells), "", "book.xlsx");
            ADD_FAILURE() << c.code;
        } catch (const TTumbralException& e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_EQ(e.Args(), std::vector<std::string>{"book.xlsx"});
        }
    }
}

TEST(SheetAnalysis, ReplacementKeyNumbers)
{
    const std::vector<std::pair<int64_t, std::string>> cases{{0, "A"},
                                                             {1, "B"},
                                                             {7, "H"},
                                                             {8, "J"},
                                                             {21, "Z"},
                                                             {22, "BA"},
                                                             {23, "BB"},
                                                             {483, "ZZ"},
                                                             {484, "BAA"}};
    for (const auto& [counter, number] : cases)
        EXPECT_EQ(SheetKeyNumber(counter), number) << counter;
}

TEST(SheetAnalysis, HeaderLinesPerOrientation)
{
    // Keys along the columns: their lines are the rows above, nearest first; locks along the
    // rows: their lines are the columns from A.
    const TWorksheet sheet = Sheet({{"C1", "far"},
                                    {"C2", "near"},
                                    {"A3", "first"},
                                    {"B3", "second"},
                                    {"C3", "X"},
                                    {"D4", "X"}});
    // The marks C3 and D4 give the corners C3:D4: two keys in columns C and D, two header rows
    // above them and two header columns, A and B, to their left.
    const RSheetMatrix m = AnalyseSheet(sheet, "", "b");
    // With the flag set, the axis that read the rows above the matrix now reads the columns from
    // A, and the other way round.
    const TSheetLayout straight(sheet, m, false), swapped(sheet, m, true);
    EXPECT_EQ(straight.ItemCount(false), 2);
    EXPECT_EQ(straight.HeaderLineCount(false), 2);
    EXPECT_EQ(straight.HeaderText(false, 0, 0), "near");
    EXPECT_EQ(straight.HeaderText(false, 0, 1), "far");
    EXPECT_EQ(straight.HeaderText(true, 0, 0), "first");
    EXPECT_EQ(straight.HeaderText(true, 0, 1), "second");
    EXPECT_EQ(swapped.HeaderText(true, 0, 0), "near");
    EXPECT_EQ(swapped.HeaderText(false, 0, 1), "second");
    const std::vector<TSheetRole> both{TSheetRole::Description, TSheetRole::Description};
    // RoleValue joins the texts of every line with the asked role in line order, here "near" then
    // "far". No line has the Number role, so that value is empty.
    EXPECT_EQ(straight.RoleValue(false, 0, both, TSheetRole::Description), "nearfar");
    EXPECT_EQ(straight.RoleValue(true, 0, both, TSheetRole::Number), "");
}

class SheetImportTest : public ::testing::Test
{
protected:
    void TearDown() override { File().Close(); }

    static TTumbralFile& File() { return Global().ProjectFile(); }

    static int64_t PresetId()
    {
        auto items = Global().PresetItems();
        EXPECT_FALSE(items.empty());
        // Returns the id of the first listed preset, or 0 when the list is empty; an import
        // refuses 0 as an unknown preset.
        return items.empty() ? 0 : items.front().second;
    }

    // Locks along the rows: number, description, part, quantity in columns A to D; keys along the
    // columns: number in row 3, description in rows 2 and 1; the matrix in E4:G7. The last lock
    // row has neither number nor description.
    static TCells Cells()
    {
        // Trace: key column F has no number and G repeats K1, so these keys become "A" and "B".
        // Lock row 5 has no number and row 6 repeats L1, so they become "1" and "2". Row 7 has
        // only the mark G7, so it makes no lock and no link. The quantity "#2" reads as 2 and the
        // text "many" as 0, and P-1 appears twice but makes one part.
        return {{"E1", "-a"},  {"F1", "-b"},   {"G1", "-c"}, {"E2", "Dk1"}, {"F2", "Dk2"},
                {"G2", "Dk3"}, {"E3", "K1"},   {"G3", "K1"}, {"A4", "L1"},  {"B4", "Door"},
                {"C4", "P-1"}, {"D4", "#2"},   {"E4", "X"},  {"F4", "X"},   {"B5", "Hall"},
                {"C5", "P-1"}, {"D5", "many"}, {"F5", "X"},  {"G5", "X"},   {"A6", "L1"},
                {"C6", "P-2"}, {"E6", "X"},    {"G6", "X"},  {"G7", "X"}};
    }

    static RSheetImport Options(const TWorksheet& sheet, bool swapped)
    {
        RSheetImport o;
        o.PresetId = PresetId();
        o.Swapped = swapped;
        o.Matrix = AnalyseSheet(sheet, "", "b.xlsx");
        // There is one role per header line in reading order: for keys row 3, then row 2, then row
        // 1; for locks columns A to D.
        o.KeyRoles = {TSheetRole::Number, TSheetRole::Description, TSheetRole::Description};
        o.LockRoles = {TSheetRole::Number,
                       TSheetRole::Description,
                       TSheetRole::PartNumber,
                       TSheetRole::Quantity};
        // Transposed, the lines run the other way: columns from A, rows upwards from the matrix.
        if (swapped) {
            // For example, the transposed lock lines run from row 4 up to row 1, meeting the
            // quantity first and the number last, which the reversed list matches.
            std::reverse(o.KeyRoles.begin(), o.KeyRoles.end());
            std::reverse(o.LockRoles.begin(), o.LockRoles.end());
        }
        return o;
    }

    static std::set<std::string> Links()
    {
        std::set<std::string> links;
        // Each link is written as key number, dash, lock number and kept in a set, so the check
        // ignores link order.
        for (PKeyLock kl : File().KeyLocksByKey())
            links.insert(File().FindKey(kl->key_id)->key_number + "-"
                         + File().FindLock(kl->lock_id)->lock_number);
        return links;
    }
};

TEST_F(SheetImportTest, BuildsTheProjectInEitherOrientation)
{
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped" : "straight");
        const TWorksheet sheet = Sheet(Cells(), swapped);
        ImportSheet(sheet, Options(sheet, swapped), File());
        ASSERT_TRUE(File().IsOpen());
        // The import builds the project with no file behind it, using the system type of the
        // chosen preset.
        EXPECT_FALSE(File().HasRealFile());
        RPreset preset;
        Global().GetPreset(PresetId(), preset);
        EXPECT_EQ(File().GetSystemType()->Identifier(), preset.Identifier);

        std::vector<std::string> keys, locks;
        for (PKey k : File().KeysByOrder())
            keys.push_back(k->key_number + "/" + k->key_description);
        for (PLock l : File().LocksByOrder())
            locks.push_back(l->lock_number + "/" + l->lock_description + "/"
                            + File().FindHardware(l->hardware_id)->part_number);
        // Descriptions join in line order, which the transposition turns round.
        if (swapped)
            EXPECT_EQ(keys, (std::vector<std::string>{"K1/-aDk1", "A/-bDk2", "B/-cDk3"}));
        else
            EXPECT_EQ(keys, (std::vector<std::string>{"K1/Dk1-a", "A/Dk2-b", "B/Dk3-c"}));
        EXPECT_EQ(locks, (std::vector<std::string>{"L1/Door/P-1", "1/Hall/P-1", "2//P-2"}));
        EXPECT_EQ(File().HardwareCount(), 2);
        // G7 gives no link, because its lock row was dropped.
        EXPECT_EQ(Links(), (std::set<std::string>{"K1-L1", "A-L1", "A-1", "B-1", "K1-2", "B-2"}));
        // The JSON info records each key's number and each lock's number with its quantity,
        // replacement numbers included.
        EXPECT_EQ(nlohmann::json::parse(File().GetInfo("JSON")),
                  nlohmann::json::parse(R"({"Keys":[{"Number":"K1"},{"Number":"A"},{"Number":"B"}],
                      "Locks":[{"Number":"L1","Quantity":2},{"Number":"1","Quantity":0},
                      {"Number":"2","Quantity":0}]})"));
        File().Close();
    }
}

TEST_F(SheetImportTest, FailuresLeaveNoProject)
{
    const TWorksheet sheet = Sheet(Cells());

    struct TCase
    {
        const char* what;
        RSheetImport options;
        std::string code;
    };

    RSheetImport noPreset = Options(sheet, false);
    noPreset.PresetId = 0;
    RSheetImport atColumnA = Options(sheet, false);
    // With the first column moved to A, ImportSheet itself refuses the matrix, even though
    // AnalyseSheet produced it.
    atColumnA.Matrix.FirstCol = 0;
    // The error for this sheet names the part's cell, C4, as its first argument.
    const TWorksheet badPart =
        Sheet({{"E3", "K1"}, {"A4", "L1"}, {"C4", "P=1"}, {"E4", "X"}, {"F5", "X"}});
    const TWorksheet controlNumber =
        Sheet({{"E3", "K\x01"}, {"A4", "L1"}, {"E4", "X"}, {"F5", "X"}});
    const std::vector<std::pair<const TWorksheet*, TCase>> cases{
        {&sheet, {"no preset", noPreset, "Unknown Preset ID"}},
        {&sheet, {"no header column", atColumnA, "Error_SheetMatrixUnusable"}},
        {&badPart,
         {"a part number the catalogue cannot hold", Options(badPart, false), "Error_SheetCell"}},
        {&controlNumber,
         {"a key number with a control character", Options(controlNumber, false), ""}},
    };
    for (const auto& [s, c] : cases) {
        SCOPED_TRACE(c.what);
        try {
            ImportSheet(*s, c.options, File());
            ADD_FAILURE() << "imported";
        } catch (const TTumbralException& e) {
            // An empty code accepts any refusal, as for the control character; every case must
            // still leave the project closed.
            if (!c.code.empty()) {
                EXPECT_EQ(e.Code(), c.code);
            }
            if (c.code == "Error_SheetCell") {
                EXPECT_EQ(e.Args().at(0), "C4");
            }
        }
        EXPECT_FALSE(File().IsOpen());
    }
}

} // namespace
