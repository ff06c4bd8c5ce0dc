/*
 * Rows own their cells and the grid owns its rows, each through unique_ptr. Cells reach the canvas
 * and the padding through their row's grid. Measure sizes each cell, sets each row's height, takes
 * the widest cell of each column and sums the totals. Draw then draws each cell's edges and text
 * using those column widths, measuring again whenever rows or cells were added since. WrapText is
 * a separate helper that breaks text into lines by its width on the canvas.
 */
#include "core/reports/uSimplePrintGrid.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace {

int Round(double v)
{
    return static_cast<int>(std::lround(v));
}

} // namespace

TSimplePrintCell::TSimplePrintCell(TSimplePrintRow& row)
    : Font(row.Grid().Canvas().GetFont())
    , m_row(&row)
{}

void TSimplePrintCell::Measure()
{
    TCanvas& canvas = m_row->Grid().Canvas();
    const int padding = m_row->Grid().Padding();
    // The cell's font is set only while measuring and then the previous font is put back, so
    // Measure leaves the canvas font as it found it.
    const TCanvasFont previous = canvas.GetFont();
    canvas.SetFont(Font);
    m_textWidth = canvas.TextWidth(Text);
    m_textHeight = canvas.TextHeight(Text);
    canvas.SetFont(previous);
    // Example: text 80 wide and padding 3 give 86, or 100 when MinWidth is 100.
    m_width = std::max(m_textWidth + 2 * padding, MinWidth);
    m_height = std::max(m_textHeight + 2 * padding, MinHeight);
}

TSimplePrintRow::TSimplePrintRow(TSimplePrintGrid& grid)
    : m_grid(&grid)
{}

TSimplePrintRow::~TSimplePrintRow()
{
    while (!m_cells.empty())
        m_cells.pop_back();
}

TSimplePrintCell& TSimplePrintRow::NewCell()
{
    m_cells.push_back(std::unique_ptr<TSimplePrintCell>(new TSimplePrintCell(*this)));
    // Marks the grid as changed, so the next Draw measures again before it reads any column width.
    m_grid->m_changed = true;
    return *m_cells.back();
}

TSimplePrintCell&
TSimplePrintRow::AddCell(const std::string& text, TLayoutAlign alignment, TFontStyle style)
{
    TSimplePrintCell& cell = NewCell();
    cell.Text = text;
    cell.HorizontalAlignment = alignment;
    cell.Font.bold = style == TFontStyle::Bold;
    return cell;
}

TSimplePrintCell& TSimplePrintRow::GetCell(int index)
{
    if (index < 0)
        throw std::runtime_error("[TSimplePrintRow.getCell] INX < 0");
    while (CellCount() <= index)
        NewCell();
    return *m_cells[static_cast<size_t>(index)];
}

void TSimplePrintRow::Measure()
{
    m_height = MinHeight;
    for (auto& cell : m_cells) {
        cell->Measure();
        m_height = std::max(m_height, cell->Height());
    }
}

TSimplePrintGrid::TSimplePrintGrid(TCanvas& canvas)
    : m_canvas(canvas)
    , m_padding(Round(canvas.TextWidth("I") * 0.125))
{}

TSimplePrintGrid::~TSimplePrintGrid()
{
    Clear();
}

TSimplePrintRow& TSimplePrintGrid::AddRow()
{
    m_rows.push_back(std::unique_ptr<TSimplePrintRow>(new TSimplePrintRow(*this)));
    m_changed = true;
    return *m_rows.back();
}

TSimplePrintRow& TSimplePrintGrid::GetRow(int index)
{
    if (index < 0)
        throw std::runtime_error("[TSimplePrintGrid.getRow] INX < 0");
    while (RowCount() <= index)
        AddRow();
    return *m_rows[static_cast<size_t>(index)];
}

void TSimplePrintGrid::Measure()
{
    m_totalHeight = 0;
    m_totalWidth = 0;
    size_t columns = 0;
    // The column count is the cell count of the longest row.
    for (const auto& row : m_rows)
        columns = std::max(columns, row->m_cells.size());
    m_columnWidths.assign(columns, 0);
    for (auto& row : m_rows) {
        row->Measure();
        m_totalHeight += row->Height();
        for (size_t c = 0; c < columns; ++c) {
            // For a shorter row, GetCell adds empty cells until the row reaches the column count.
            const TSimplePrintCell& cell = row->GetCell(static_cast<int>(c));
            m_columnWidths[c] = std::max(m_columnWidths[c], cell.Width());
        }
    }
    for (int w : m_columnWidths)
        m_totalWidth += w;
    // Cleared only at the end, because the cells that GetCell added above set the flag again.
    m_changed = false;
}

void TSimplePrintGrid::Draw(int x0, int y0)
{
    if (m_totalHeight == 0 || m_changed)
        Measure();
    const TCanvasFont font = m_canvas.GetFont();
    const TColor penColor = m_canvas.PenColor();
    const int penWidth = m_canvas.PenWidth();
    m_canvas.SetBrush(kClWhite, true);
    m_canvas.SetPen(LineColor, penWidth);
    int x = x0;
    int y = y0;
    for (const auto& row : m_rows) {
        x = x0;
        const int h = row->Height();
        for (size_t c = 0; c < row->m_cells.size(); ++c) {
            const TSimplePrintCell& cell = *row->m_cells[c];
            const int w = m_columnWidths[c];
            // Each cell draws only its top and left edges. The row's right edge and the grid's
            // bottom edge are drawn after the loops. The bottom runs to where the last row ended.
            m_canvas.Line(x, y, x + w, y);
            m_canvas.Line(x, y, x, y + h);
            m_canvas.SetFont(cell.Font);
            int tx = x + m_padding;
            // Example: w=100, text 60, padding 3: centred text starts at x+20, end-aligned text at
            // x+37.
            if (cell.HorizontalAlignment == TLayoutAlign::Centre)
                tx = x + Round(w * 0.5 - cell.TextWidth() * 0.5);
            else if (cell.HorizontalAlignment == TLayoutAlign::End)
                tx = x + w - m_padding - cell.TextWidth();
            int ty = y + m_padding;
            if (cell.VerticalAlignment == TLayoutAlign::Centre)
                ty = y + Round(h * 0.5 - cell.TextHeight() * 0.5);
            else if (cell.VerticalAlignment == TLayoutAlign::End)
                ty = y + h - m_padding - cell.TextHeight();
            m_canvas.TextOut(tx, ty, cell.Text);
            x += w;
        }
        m_canvas.Line(x, y, x, y + h);
        y += h;
    }
    m_canvas.Line(x0, y, x, y);
    m_canvas.SetFont(font);
    m_canvas.SetPen(penColor, penWidth);
}

void TSimplePrintGrid::Clear()
{
    while (!m_rows.empty())
        m_rows.pop_back();
    m_totalHeight = 0;
    m_totalWidth = 0;
    m_columnWidths.clear();
    LineColor = kClBlack;
    m_changed = false;
}

std::vector<std::string> WrapText(const std::string& text, TCanvas& canvas, int maxWidth)
{
    // CR LF and LF both become CR, the one line end the loop below knows.
    std::string s;
    s.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        s += text[i] == '\n' ? '\r' : text[i];
    }

    // The break character ends its token (end + 1), so it stays on the line before the break.
    static constexpr std::string_view kBreaks = "\t\r !,-.:;?";
    std::vector<std::string> lines;
    std::string line;
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find_first_of(kBreaks, start);
        end = end == std::string::npos ? s.size() : end + 1;
        const std::string_view token(s.data() + start, end - start);
        std::string candidate = line;
        candidate += token;
        // If the token would make the line too wide, the line so far is closed and the token
        // starts the next one. Example: maxWidth 100, "abc " 40 wide, "defgh " 70 wide: 110 > 100,
        // so "abc " becomes a line.
        if (canvas.TextWidth(candidate) > maxWidth) {
            lines.push_back(std::move(line));
            line.assign(token);
        } else {
            line = std::move(candidate);
        }
        // A CR token ends its line even when the line has room, and the CR stays on that line.
        if (token.back() == '\r') {
            lines.push_back(std::move(line));
            line.clear();
        }
        start = end;
    }
    // Text that does not end with a CR leaves its last piece in line, so it is added here.
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}
