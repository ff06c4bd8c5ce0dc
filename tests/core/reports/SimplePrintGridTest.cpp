/*
 * Tests TSimplePrintGrid, a grid of text cells drawn on a canvas. AddRow, AddCell, GetRow and
 * GetCell build the rows. Measure pads every row to the longest row's cell count and sizes columns
 * and rows from the text, the padding and the minimum heights. Draw measures again, writes each
 * text by its alignment, and rules the lines. WrapText, which splits text into lines no wider than
 * a limit, is tested here too. Texts keeps only the text operations the recording canvas logged.
 */
#include "core/reports/uSimplePrintGrid.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The recording canvas measures 8 pixels per character and 16 per line, so "I" gives a
// padding of round(8 * 0.125) = 1.
std::vector<TRecordingCanvas::TOp> Texts(const TRecordingCanvas& canvas)
{
    std::vector<TRecordingCanvas::TOp> texts;
    for (const auto& op : canvas.ops) {
        if (op.kind == "text")
            texts.push_back(op);
    }
    return texts;
}

TEST(SimplePrintGrid, MeasureGivesEveryRowTheFullCellCount)
{
    TRecordingCanvas canvas;
    TSimplePrintGrid grid(canvas);
    EXPECT_EQ(grid.Padding(), 1);
    grid.AddRow().AddCell("A", TLayoutAlign::Start, TFontStyle::Normal);
    TSimplePrintRow& second = grid.AddRow();
    for (const char* t : {"one", "two", "three"})
        second.AddCell(t, TLayoutAlign::Start, TFontStyle::Normal);
    // Column 1 of row 2 creates row 2 with two cells; Measure later pads every row to three.
    grid.GetCell(1, 2).Text = "xy";
    // A minimum larger than a text row's 16 + 2 = 18 replaces that height.
    grid.GetRow(2).MinHeight = 40;

    grid.Measure();
    ASSERT_EQ(grid.RowCount(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(grid.GetRow(r).CellCount(), 3) << r;
    EXPECT_EQ(grid.GetCell(2, 0).Text, "");
    // Columns: "A"/"one" (3 chars), "two"/"xy" (3), "three" (5), each plus two paddings.
    EXPECT_EQ(grid.ColumnWidths(), (std::vector<int>{26, 26, 42}));
    EXPECT_EQ(grid.TotalWidth(), 94);
    // Rows 0 and 1 are one line plus a padding above and below; row 2 uses its minimum of 40.
    EXPECT_EQ(grid.TotalHeight(), 18 + 18 + 40);
}

TEST(SimplePrintGrid, DrawAlignsTextAndRestoresFontAndPen)
{
    TRecordingCanvas canvas;
    // Font and pen set here must come back after Draw.
    canvas.SetFont("Sans", 16, false, kClBlack, 0);
    canvas.SetPen(kClRed, 3);
    TSimplePrintGrid grid(canvas);
    grid.AddRow().AddCell("wide text", TLayoutAlign::Start, TFontStyle::Normal);
    grid.AddRow().AddCell("ab", TLayoutAlign::End, TFontStyle::Bold);
    TSimplePrintCell& centred =
        grid.AddRow().AddCell("c", TLayoutAlign::Centre, TFontStyle::Normal);
    centred.VerticalAlignment = TLayoutAlign::End;
    centred.MinHeight = 30;
    TSimplePrintCell& middle = grid.AddRow().AddCell("m", TLayoutAlign::Start, TFontStyle::Normal);
    middle.VerticalAlignment = TLayoutAlign::Centre;
    middle.MinHeight = 31;
    // LineColor changes only the rules' colour; the pen width of 3 stays.
    grid.LineColor = kClWhite;

    grid.Draw(100, 200); // measures first
    // The nine characters of "wide text" at 8 each plus two paddings; every row has one cell, so
    // they all share this column.
    const int w = 9 * 8 + 2;
    ASSERT_EQ(grid.ColumnWidths(), std::vector<int>{w});
    const auto texts = Texts(canvas);
    ASSERT_EQ(texts.size(), 4u);
    // Start alignment puts text one padding in from the cell's corner.
    EXPECT_EQ(texts[0].points[0].x, 101);
    EXPECT_EQ(texts[0].points[0].y, 201);
    // Right-aligned in the column widened by the row above: one padding before its edge.
    EXPECT_EQ(texts[1].points[0].x, 100 + w - 1 - 16);
    // Row 1 begins at 200 + 18, plus one padding.
    EXPECT_EQ(texts[1].points[0].y, 219);
    EXPECT_TRUE(texts[1].font.bold);
    EXPECT_FALSE(texts[0].font.bold);
    // Centred: x + round(w / 2 - 4); bottom: y + h - padding - 16.
    EXPECT_EQ(texts[2].points[0].x, 100 + 37 - 4);
    EXPECT_EQ(texts[2].points[0].y, 236 + 30 - 1 - 16);
    // Centre of a 31-pixel row: round(15.5 - 8) = 8.
    EXPECT_EQ(texts[3].points[0].y, 266 + 8);

    int lines = 0;
    for (const auto& op : canvas.ops) {
        if (op.kind != "line")
            continue;
        ++lines;
        EXPECT_EQ(op.pen, kClWhite);
        EXPECT_EQ(op.penWidth, 3);
    }
    EXPECT_EQ(lines, 4 * 3 + 1); // top and left per cell, right per row, the bottom line
    const auto& last = canvas.ops.back();
    EXPECT_EQ(last.kind, "line");
    EXPECT_EQ(last.points[0].x, 100);
    EXPECT_EQ(last.points[1].x, 100 + w);
    // The bottom rule runs the full width under all four rows, 18 + 18 + 30 + 31 below the top.
    EXPECT_EQ(last.points[0].y, 200 + 18 + 18 + 30 + 31);
    // The font and pen set before Draw are restored, although cells were bold and rules white.
    EXPECT_EQ(canvas.GetFont().name, "Sans");
    EXPECT_FALSE(canvas.GetFont().bold);
    EXPECT_EQ(canvas.PenColor(), kClRed);
    EXPECT_EQ(canvas.PenWidth(), 3);
}

TEST(SimplePrintGrid, CellsAddedAfterMeasuringAreMeasuredBeforeDrawing)
{
    TRecordingCanvas canvas;
    TSimplePrintGrid grid(canvas);
    grid.AddRow().AddCell("a", TLayoutAlign::Start, TFontStyle::Normal);
    grid.Measure();
    // A cell added after Measure still widens the grid to two columns by the time Draw runs.
    grid.GetRow(0).AddCell("b", TLayoutAlign::Start, TFontStyle::Normal);
    grid.Draw(0, 0);
    EXPECT_EQ(grid.ColumnWidths().size(), 2u);
    EXPECT_EQ(Texts(canvas).size(), 2u);

    // Clear also resets the widths and LineColor to black.
    grid.Clear();
    EXPECT_EQ(grid.RowCount(), 0);
    EXPECT_EQ(grid.TotalHeight(), 0);
    EXPECT_TRUE(grid.ColumnWidths().empty());
    EXPECT_EQ(grid.LineColor, kClBlack);
}

TEST(SimplePrintGrid, NegativeIndexesRaise)
{
    TRecordingCanvas canvas;
    TSimplePrintGrid grid(canvas);
    try {
        grid.GetRow(-1);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "[TSimplePrintGrid.getRow] INX < 0");
    }
    try {
        grid.GetCell(-1, 0);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "[TSimplePrintRow.getCell] INX < 0");
    }
}

TEST(WrapText, BreaksAfterBreakingCharacters)
{
    struct TCase
    {
        const char* what;
        std::string text;
        int maxWidth;
        std::vector<std::string> lines;
    };

    // At 8 per character a limit of 7 * 8 fits "Hello, " after breaking at the space. CR, LF and
    // CR LF each end a line that keeps a single CR. A word wider than the limit is never split and
    // leaves an empty first line.
    const TCase cases[] = {
        {"seven characters fit", "Hello, world", 7 * 8, {"Hello, ", "world"}},
        {"all fits", "Hello, world", 12 * 8, {"Hello, world"}},
        {"empty text", "", 100, {}},
        {"CR LF ends the line", "A\r\nB", 100, {"A\r", "B"}},
        {"LF and CR alone", "A\nB\rC", 100, {"A\r", "B\r", "C"}},
        {"empty lines kept", "A\r\rB", 100, {"A\r", "\r", "B"}},
        {"first token too wide", "Unbreakable word", 5 * 8, {"", "Unbreakable ", "word"}},
        {"breaking characters stay",
         "a-b.c:d;e?f!g\th",
         2 * 8,
         {"a-", "b.", "c:", "d;", "e?", "f!", "g\t", "h"}},
        {"trailing CR gives no empty line", "A\r\n", 100, {"A\r"}},
    };
    TRecordingCanvas canvas;
    // One canvas serves all cases.
    for (const auto& c : cases)
        EXPECT_EQ(WrapText(c.text, canvas, c.maxWidth), c.lines) << c.what;
}

} // namespace
