/*
 * Tests TLayoutGrid, which arranges controls in rows of cells. GetRow, GetCell and AddRow build
 * the rows. Measure sizes each column and row from the cell controls, their border spacing and the
 * cell minimums, then moves each control to its place inside the margins according to the cell
 * alignments. ApplyTo then sizes a container to hold the measured grid. TFakeControl reports fixed
 * sizes and records the position the grid gives it, so each test reads placement back from its
 * Left and Top. ErrorOf turns a thrown runtime_error into its message text.
 */
#include "core/reports/uLayoutGrid.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

// A control or container with fixed sizes that records where it was moved.
class TFakeControl : public TLayoutContainer
{
public:
    // Spacing defaults to none, so a control built without it adds nothing around its own size.
    TFakeControl(int w, int h, TBorderSpacing spacing = {})
        : m_w(w)
        , m_h(h)
        , m_spacing(spacing)
    {}

    int Width() const override { return m_w; }

    int Height() const override { return m_h; }

    TBorderSpacing BorderSpacing() const override { return m_spacing; }

    void MoveTo(int left, int top) override
    {
        Left = left;
        Top = top;
    }

    // The client area is the full size less the frame; ApplyTo's sizing depends on this, and the
    // frame is zero unless a test sets it.
    int ClientWidth() const override { return m_w - FrameWidth; }

    int ClientHeight() const override { return m_h - FrameHeight; }

    int MinWidth() const override { return m_minW; }

    int MinHeight() const override { return m_minH; }

    void SetMinSize(int width, int height) override
    {
        m_minW = width;
        m_minH = height;
    }

    void Resize(int width, int height) override
    {
        m_w = width;
        m_h = height;
    }

    // Stays -1 until MoveTo is called, so a control the grid never placed shows it.
    int Left = -1;
    int Top = -1;
    int FrameWidth = 0;
    int FrameHeight = 0;

private:
    int m_w;
    int m_h;
    TBorderSpacing m_spacing;
    int m_minW = 0;
    int m_minH = 0;
};

// Runs f and returns the message of a std::runtime_error it throws, or "(no error)" when it
// returns normally; any other exception type passes straight through.
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST(LayoutGrid, GetRowCreatesEmptyRowsOfHeightZero)
{
    TLayoutGrid grid;
    // Asking for row 3 of an empty grid creates rows 0 to 3, so four rows, and asking again
    // returns the same row object.
    TLayoutRow& row = grid.GetRow(3);
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(&grid.GetRow(3), &row);
    EXPECT_EQ(&row.Grid(), &grid);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(grid.GetRow(r).CellCount(), 0);
    // Rows with no cells measure as height zero, and with no columns the total width is zero.
    grid.Measure();
    EXPECT_EQ(grid.RowHeights(), std::vector<int>(4, 0));
    EXPECT_EQ(grid.TotalHeight(), 0);
    EXPECT_EQ(grid.TotalWidth(), 0);

    // GetCell grows the row the same way and hands back the same cell afterwards.
    TLayoutCell& cell = grid.GetCell(2, 1);
    // Cell 2 of row 1 also creates cells 0 and 1, giving three; new cells start at Start alignment
    // with no control.
    EXPECT_EQ(grid.GetRow(1).CellCount(), 3);
    EXPECT_EQ(&grid.GetRow(1).GetCell(2), &cell);
    EXPECT_EQ(&cell.Row(), &grid.GetRow(1));
    EXPECT_EQ(cell.HorizontalAlignment, TLayoutAlign::Start);
    EXPECT_EQ(cell.VerticalAlignment, TLayoutAlign::Start);
    EXPECT_EQ(cell.Control, nullptr);
}

TEST(LayoutGrid, ColumnsAndRowsTakeTheirLargestControlWithSpacing)
{
    // Rows of 2, 1 and 2 controls: two columns; the second column's width comes from the
    // first and third rows only. Spacing per side is the larger of side and all-round.
    TFakeControl a(40, 20, {.Left = 2, .Right = 3, .Around = 1});
    TFakeControl b(30, 10, {.Top = 4, .Bottom = 1});
    TFakeControl c(70, 25, {.Around = 5});
    TFakeControl d(10, 8);
    TFakeControl e(55, 12, {.Right = 6});
    TLayoutGrid grid;
    grid.AddRow({&a, &b});
    grid.AddRow({&c});
    grid.AddRow({&d, &e});
    grid.LeftMargin = 5;
    grid.TopMargin = 7;
    grid.Measure();

    // Boxes with spacing: a is 2+40+3 = 45 by 1+20+1 = 22, b 30 by 15, c 80 by 35, d 10 by 8, e 61
    // by 12. Column 0 is max(45, 80, 10) = 80 and column 1 is max(30, 61) = 61; the rows are 22,
    // 35 and 12.
    EXPECT_EQ(grid.ColumnWidths(), (std::vector<int>{80, 61}));
    EXPECT_EQ(grid.RowHeights(), (std::vector<int>{22, 35, 12}));
    // The totals add up columns and rows only; the margins shift positions but are not counted: 80
    // + 61 = 141 and 22 + 35 + 12 = 69.
    EXPECT_EQ(grid.TotalWidth(), 141);
    EXPECT_EQ(grid.TotalHeight(), 69);
    // A control sits at the margin plus its column or row start plus its own left or top spacing;
    // b starts at 5 + 80 because column 0 is 80 wide and b has no left spacing.
    EXPECT_EQ(a.Left, 5 + 2);
    EXPECT_EQ(a.Top, 7 + 1);
    EXPECT_EQ(b.Left, 5 + 80);
    EXPECT_EQ(b.Top, 7 + 4);
    EXPECT_EQ(c.Left, 5 + 5);
    EXPECT_EQ(c.Top, 7 + 22 + 5);
    EXPECT_EQ(d.Left, 5);
    // d is placed below both earlier rows, at the top margin plus 22 and 35.
    EXPECT_EQ(d.Top, 7 + 22 + 35);
    EXPECT_EQ(e.Left, 5 + 80);
}

TEST(LayoutGrid, MinimumsCountOnlyForCellsWithAControl)
{
    TFakeControl a(10, 10);
    TLayoutGrid grid;
    // The second cell has no control.
    grid.AddRow({&a, nullptr});
    grid.GetCell(0, 0).MinWidth = 50;
    grid.GetCell(0, 0).MinHeight = 30;
    grid.GetCell(1, 0).MinWidth = 999;
    grid.GetCell(1, 0).MinHeight = 999;
    grid.Measure();
    // Cell 0 takes its 50 by 30 minimums over the control's 10 by 10. Cell 1's 999 minimums are
    // ignored because the cell is empty, so column 1 stays at zero and the row is 30.
    EXPECT_EQ(grid.ColumnWidths(), (std::vector<int>{50, 0}));
    EXPECT_EQ(grid.RowHeights(), (std::vector<int>{30}));
}

TEST(LayoutGrid, PlacesByAlignment)
{
    struct TCase
    {
        TLayoutAlign horizontal;
        TLayoutAlign vertical;
        int left;
        int top;
    };

    // The wide control makes a column of 101 (+2 left +3 right spacing) and a row of 41.
    // The placed control is 20x10 with left 4, top 2, right 6, bottom 3 spacing; its box
    // starts at (0, 0) of the second row, so (0, 41) with the first row's height.
    const TCase cases[] = {
        {TLayoutAlign::Start, TLayoutAlign::Start, 4, 41 + 2},
        {TLayoutAlign::Centre, TLayoutAlign::Centre, 106 / 2 - 10, 41 + 30 / 2 - 5},
        {TLayoutAlign::End, TLayoutAlign::End, 106 - (20 + 6), 41 + 30 - (10 + 3)},
    };
    // Each case builds a fresh grid so alignments cannot leak between cases. Centre takes half the
    // cell less half the control, ignoring spacing: 106/2 - 10 = 43 across and 41 + 15 - 5 = 51
    // down. End puts the control plus its right spacing at the cell edge: 106 - 26 = 80.
    for (const TCase& tc : cases) {
        TFakeControl wide(101, 35, {.Left = 2, .Top = 3, .Right = 3, .Bottom = 3});
        // Row 1's height of 30 comes from this control, taller than ctl's 2+10+3 = 15.
        TFakeControl tall(1, 30);
        TFakeControl ctl(20, 10, {.Left = 4, .Top = 2, .Right = 6, .Bottom = 3});
        TLayoutGrid grid;
        grid.AddRow({&wide});
        grid.AddRow({&ctl, &tall});
        // Only cell 0 of row 1 gets the horizontal alignment, while SetRowAlignment sets the
        // vertical alignment of every cell in row 1.
        grid.GetCell(0, 1).HorizontalAlignment = tc.horizontal;
        grid.SetRowAlignment(tc.vertical, 1);
        grid.Measure();
        EXPECT_EQ(ctl.Left, tc.left) << static_cast<int>(tc.horizontal);
        EXPECT_EQ(ctl.Top, tc.top) << static_cast<int>(tc.vertical);
        // The first row kept its own (start) alignments.
        EXPECT_EQ(wide.Left, 2);
        EXPECT_EQ(wide.Top, 3);
    }

    // Odd sizes: both halves round down.
    TFakeControl box(1, 1);
    TFakeControl odd(7, 7, {.Around = 9});
    TLayoutGrid grid;
    grid.AddRow({&box});
    grid.AddRow({&odd});
    grid.GetCell(0, 1).MinWidth = 31;
    // Column -1 aligns every existing cell. The column is max(1, 9+7+9 = 25, 31) = 31 wide, so odd
    // lands at 15 - 3 = 12, with its spacing not counted.
    grid.SetColumnAlignment(TLayoutAlign::Centre, -1);
    grid.Measure();
    EXPECT_EQ(odd.Left, 31 / 2 - 7 / 2);
}

TEST(LayoutGrid, AlignmentSettersReachOnlyExistingCells)
{
    TLayoutGrid grid;
    for (int r = 0; r < 5; ++r)
        grid.AddRow({nullptr, nullptr});
    // Row 2 gets a third cell, so only row 2 has a column 2.
    grid.GetRow(2).AddCell(nullptr);

    // Rows 7 and 5 do not exist; the setter neither creates them nor changes any cell.
    grid.SetRowAlignment(TLayoutAlign::End, 7);
    grid.SetRowAlignment(TLayoutAlign::End, 5);
    EXPECT_EQ(grid.RowCount(), 5);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < grid.GetRow(r).CellCount(); ++c)
            EXPECT_EQ(grid.GetCell(c, r).VerticalAlignment, TLayoutAlign::Start);

    // Only row 2 has a cell at column 2, so only that cell changes and the two-cell rows are not
    // extended.
    grid.SetColumnAlignment(TLayoutAlign::End, 2);
    EXPECT_EQ(grid.GetRow(0).CellCount(), 2);
    EXPECT_EQ(grid.GetCell(2, 2).HorizontalAlignment, TLayoutAlign::End);
    EXPECT_EQ(grid.GetCell(1, 2).HorizontalAlignment, TLayoutAlign::Start);

    // -1 reaches every cell of every row, whatever the row's length.
    grid.SetColumnAlignment(TLayoutAlign::Centre, -1);
    grid.SetRowAlignment(TLayoutAlign::Centre, -1);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < grid.GetRow(r).CellCount(); ++c) {
            EXPECT_EQ(grid.GetCell(c, r).HorizontalAlignment, TLayoutAlign::Centre);
            EXPECT_EQ(grid.GetCell(c, r).VerticalAlignment, TLayoutAlign::Centre);
        }

    grid.Clear();
    EXPECT_EQ(grid.RowCount(), 0);
}

TEST(LayoutGrid, ApplyToSizesTheContainer)
{
    TFakeControl a(100, 50);
    TLayoutGrid grid;
    grid.AddRow({&a});
    grid.LeftMargin = 5;
    grid.TopMargin = 0;
    grid.Measure();

    // Frame 4x20, inner border 3: width max(3, 5) + 100 + 3 + 4, height max(3, 0) + 50 + 3 + 20.
    const TBorderSpacing inner{.InnerBorder = 3};
    // Each leading side uses the larger of inner border and margin, so the left takes the margin 5
    // and the top takes the border 3.
    const int needW = 112;
    const int needH = 76;

    TFakeControl shrink(400, 300, inner);
    shrink.FrameWidth = 4;
    shrink.FrameHeight = 20;
    shrink.SetMinSize(200, 10);
    // With false the container is set exactly to the need, shrinking from 400 by 300, and both
    // minimums are set to it, including the minimum width of 200 that was above 112.
    grid.ApplyTo(shrink, false);
    EXPECT_EQ(shrink.Width(), needW);
    EXPECT_EQ(shrink.Height(), needH);
    EXPECT_EQ(shrink.MinWidth(), needW);
    EXPECT_EQ(shrink.MinHeight(), needH);

    TFakeControl keep(400, 30, inner);
    keep.FrameWidth = 4;
    keep.FrameHeight = 20;
    keep.SetMinSize(200, 10);
    // With true the 400 width, already above the 112 needed, stays, and so does its minimum width
    // of 200. The height of 30, too small for 76, is raised along with its minimum height.
    grid.ApplyTo(keep, true);
    EXPECT_EQ(keep.Width(), 400);
    EXPECT_EQ(keep.Height(), needH);
    EXPECT_EQ(keep.MinWidth(), 200);
    EXPECT_EQ(keep.MinHeight(), needH);
}

TEST(LayoutGrid, Errors)
{
    TLayoutGrid grid;
    EXPECT_EQ(ErrorOf([&] { grid.GetRow(-1); }), "[TLayoutGrid.getRow] INX < 0");
    // GetCell checks the row first, so a bad row index reports the row's error even with a valid
    // column.
    EXPECT_EQ(ErrorOf([&] { grid.GetCell(0, -2); }), "[TLayoutGrid.getRow] INX < 0");
    EXPECT_EQ(ErrorOf([&] { grid.GetCell(-1, 0); }), "[TLayoutRow.getCell] INX < 0");
    // A row or cell cannot be created without its owner, and each message is compared exactly.
    EXPECT_EQ(ErrorOf([] { TLayoutRow::Create(nullptr); }),
              "[TLayoutRow.Create] AGrid is required");
    EXPECT_EQ(ErrorOf([] { TLayoutCell::Create(nullptr); }), "[TLayoutCell.Create]ARow Required");
    // GetCell(0, 0) made row 0 before the cell index was refused.
    EXPECT_EQ(grid.RowCount(), 1);
    // The cell index was refused before any cell was made, so the row is still empty.
    EXPECT_EQ(grid.GetRow(0).CellCount(), 0);
}
