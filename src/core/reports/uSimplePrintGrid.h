#pragma once

#include "core/common/uCanvas.h"
#include "core/reports/uLayoutGrid.h"

#include <memory>
#include <string>
#include <vector>

// A table of text cells measured and drawn on a canvas in the canvas's own units (printer
// pixels in practice). The printed reports lay out their pages with it.

enum class TFontStyle
{
    Normal,
    Bold
};

class TSimplePrintGrid;
class TSimplePrintRow;

// One cell; made and freed only by its row.
class TSimplePrintCell
{
public:
    TSimplePrintRow& Row() const { return *m_row; }

    std::string Text;
    TLayoutAlign VerticalAlignment = TLayoutAlign::Start;
    TLayoutAlign HorizontalAlignment = TLayoutAlign::Start;
    // A copy of the canvas's font when the cell was made.
    TCanvasFont Font;
    int MinWidth = 0;
    int MinHeight = 0;

    // Results of Measure: the text's extent in the cell's font, and the cell's size with the
    // padding on every side (at least the minimum).
    int Width() const { return m_width; }

    int Height() const { return m_height; }

    int TextWidth() const { return m_textWidth; }

    int TextHeight() const { return m_textHeight; }

    void Measure();

private:
    friend class TSimplePrintRow;
    explicit TSimplePrintCell(TSimplePrintRow& row);

    TSimplePrintRow* m_row;
    int m_width = 0;
    int m_height = 0;
    int m_textWidth = 0;
    int m_textHeight = 0;
};

// One line of cells, left to right; made and freed only by its grid.
class TSimplePrintRow
{
public:
    ~TSimplePrintRow();
    TSimplePrintRow(const TSimplePrintRow&) = delete;
    TSimplePrintRow& operator=(const TSimplePrintRow&) = delete;

    TSimplePrintGrid& Grid() const { return *m_grid; }

    // A new cell at the end with that text and alignment, its font's style set.
    TSimplePrintCell& AddCell(const std::string& text, TLayoutAlign alignment, TFontStyle style);
    // The cell at index, adding empty cells at the end until it exists. A negative index
    // raises std::runtime_error.
    TSimplePrintCell& GetCell(int index);

    int CellCount() const { return static_cast<int>(m_cells.size()); }

    int MinHeight = 0;

    // The largest cell height, at least MinHeight; set by Measure.
    int Height() const { return m_height; }

    void Measure();

private:
    friend class TSimplePrintGrid;
    explicit TSimplePrintRow(TSimplePrintGrid& grid);

    TSimplePrintCell& NewCell();

    TSimplePrintGrid* m_grid;
    std::vector<std::unique_ptr<TSimplePrintCell>> m_cells;
    int m_height = 0;
};

class TSimplePrintGrid
{
public:
    // The padding is taken from the canvas's font of this moment; the canvas is not owned.
    explicit TSimplePrintGrid(TCanvas& canvas);
    ~TSimplePrintGrid();
    TSimplePrintGrid(const TSimplePrintGrid&) = delete;
    TSimplePrintGrid& operator=(const TSimplePrintGrid&) = delete;

    TCanvas& Canvas() const { return m_canvas; }

    int Padding() const { return m_padding; }

    TSimplePrintRow& AddRow();
    // The row at index, adding empty rows at the end until it exists. A negative index raises
    // std::runtime_error.
    TSimplePrintRow& GetRow(int index);

    int RowCount() const { return static_cast<int>(m_rows.size()); }

    TSimplePrintCell& GetCell(int col, int row) { return GetRow(row).GetCell(col); }

    // Measures every row and gives every row as many cells as the longest one has.
    void Measure();
    // Draws the grid with its top-left corner at (x, y), measuring it first when needed. The
    // canvas's font and pen are as before afterwards; its brush is left clear.
    void Draw(int x, int y);
    // Frees every row and cell and forgets the measurement and the line colour.
    void Clear();

    TColor LineColor = kClBlack;

    // 0 while the grid is not measured.
    int TotalHeight() const { return m_totalHeight; }

    int TotalWidth() const { return m_totalWidth; }

    const std::vector<int>& ColumnWidths() const { return m_columnWidths; }

private:
    friend class TSimplePrintRow;

    TCanvas& m_canvas;
    int m_padding;
    std::vector<std::unique_ptr<TSimplePrintRow>> m_rows;
    int m_totalHeight = 0;
    int m_totalWidth = 0;
    std::vector<int> m_columnWidths;
    // Set when rows or cells were added after the last Measure, so Draw never reads a column
    // width that was not measured.
    bool m_changed = false;
};

// Breaks text into lines no wider than maxWidth on the canvas. A line ends after TAB, CR,
// blank, "!", ",", "-", ".", ":", ";" or "?" and keeps that character; a CR (CR LF and LF
// count as CR) always ends its line. A piece without a breaking character that is wider than
// maxWidth stays whole on a line of its own (the first line is then empty).
std::vector<std::string> WrapText(const std::string& text, TCanvas& canvas, int maxWidth);
