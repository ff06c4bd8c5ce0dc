/*
 * Places controls in a grid of rows and cells and sizes a container to fit them. The grid owns its
 * rows and each row owns its cells, while a cell only points at a control it does not own. Rows
 * and cells can be added in order or reached by index, which creates any missing ones. Measure
 * must run after the grid is filled and before ApplyTo: it computes the column widths, row heights
 * and totals that ApplyTo reads, and it also moves every control into place.
 */
#include "core/reports/uLayoutGrid.h"

#include <algorithm>
#include <stdexcept>

TLayoutCell::TLayoutCell(TLayoutRow* row)
    : m_row(row)
{}

// The cell is held by a unique_ptr, so the returned reference stays valid when the row's vector
// grows.
TLayoutCell& TLayoutCell::Create(TLayoutRow* row)
{
    if (!row)
        throw std::runtime_error("[TLayoutCell.Create]ARow Required");
    row->m_cells.push_back(std::unique_ptr<TLayoutCell>(new TLayoutCell(row)));
    return *row->m_cells.back();
}

// Start alignment offsets by the leading border spacing. Centre ignores spacing: x 10, w 100 and a
// control width of 40 give left 10 + 50 - 20 = 40. End keeps the trailing spacing from the far
// edge. A cell without a control is left alone.
void TLayoutCell::Place(int x, int y, int w, int h) const
{
    if (!Control)
        return;
    const TBorderSpacing s = Control->BorderSpacing();
    const int cw = Control->Width();
    const int ch = Control->Height();
    int left = x + s.LeftSpace();
    if (HorizontalAlignment == TLayoutAlign::Centre)
        left = x + w / 2 - cw / 2;
    else if (HorizontalAlignment == TLayoutAlign::End)
        left = x + w - (cw + s.RightSpace());
    int top = y + s.TopSpace();
    if (VerticalAlignment == TLayoutAlign::Centre)
        top = y + h / 2 - ch / 2;
    else if (VerticalAlignment == TLayoutAlign::End)
        top = y + h - (ch + s.BottomSpace());
    Control->MoveTo(left, top);
}

TLayoutRow::TLayoutRow(TLayoutGrid* grid)
    : m_grid(grid)
{}

TLayoutRow& TLayoutRow::Create(TLayoutGrid* grid)
{
    if (!grid)
        throw std::runtime_error("[TLayoutRow.Create] AGrid is required");
    grid->m_rows.push_back(std::unique_ptr<TLayoutRow>(new TLayoutRow(grid)));
    return *grid->m_rows.back();
}

TLayoutRow::~TLayoutRow()
{
    // Cells are destroyed last to first.
    while (!m_cells.empty())
        m_cells.pop_back();
}

TLayoutCell& TLayoutRow::GetCell(int index)
{
    if (index < 0)
        throw std::runtime_error("[TLayoutRow.getCell] INX < 0");
    // Grows the row to reach the index: index 3 on a one-cell row adds three cells with no
    // control.
    while (CellCount() <= index)
        TLayoutCell::Create(this);
    return *m_cells[static_cast<size_t>(index)];
}

TLayoutCell& TLayoutRow::AddCell(TLayoutControl* control)
{
    TLayoutCell& cell = TLayoutCell::Create(this);
    cell.Control = control;
    return cell;
}

TLayoutGrid::~TLayoutGrid()
{
    Clear();
}

TLayoutRow& TLayoutGrid::AddRow(std::initializer_list<TLayoutControl*> controls)
{
    TLayoutRow& row = TLayoutRow::Create(this);
    for (TLayoutControl* c : controls)
        row.AddCell(c);
    return row;
}

TLayoutRow& TLayoutGrid::AddRow(const std::vector<TLayoutControl*>& controls)
{
    TLayoutRow& row = TLayoutRow::Create(this);
    for (TLayoutControl* c : controls)
        row.AddCell(c);
    return row;
}

TLayoutRow& TLayoutGrid::GetRow(int index)
{
    if (index < 0)
        throw std::runtime_error("[TLayoutGrid.getRow] INX < 0");
    while (RowCount() <= index)
        TLayoutRow::Create(this);
    return *m_rows[static_cast<size_t>(index)];
}

void TLayoutGrid::SetColumnAlignment(TLayoutAlign alignment, int col)
{
    for (auto& row : m_rows) {
        // A col of -1 sets every cell; a row too short for col is skipped rather than grown.
        if (col == -1) {
            for (int c = 0; c < row->CellCount(); ++c)
                row->GetCell(c).HorizontalAlignment = alignment;
        } else if (col >= 0 && col < row->CellCount()) {
            row->GetCell(col).HorizontalAlignment = alignment;
        }
    }
}

void TLayoutGrid::SetRowAlignment(TLayoutAlign alignment, int row)
{
    for (int r = 0; r < RowCount(); ++r) {
        // A row of -1 sets every row; an index past the last row changes nothing.
        if (row != -1 && row != r)
            continue;
        TLayoutRow& line = *m_rows[static_cast<size_t>(r)];
        for (int c = 0; c < line.CellCount(); ++c)
            line.GetCell(c).VerticalAlignment = alignment;
    }
}

void TLayoutGrid::Measure()
{
    // The column count is that of the longest row, so columns beyond a shorter row's end take
    // their width from the other rows.
    size_t columns = 0;
    for (const auto& row : m_rows)
        columns = std::max(columns, static_cast<size_t>(row->CellCount()));
    m_rowHeights.assign(m_rows.size(), 0);
    m_columnWidths.assign(columns, 0);

    for (size_t r = 0; r < m_rows.size(); ++r) {
        TLayoutRow& row = *m_rows[r];
        for (int c = 0; c < row.CellCount(); ++c) {
            const TLayoutCell& cell = row.GetCell(c);
            // Cells without a control add nothing, not even their minimum size.
            if (!cell.Control)
                continue;
            const TBorderSpacing s = cell.Control->BorderSpacing();
            const int w =
                std::max(cell.MinWidth, cell.Control->Width() + s.LeftSpace() + s.RightSpace());
            const int h =
                std::max(cell.MinHeight, cell.Control->Height() + s.TopSpace() + s.BottomSpace());
            int& colWidth = m_columnWidths[static_cast<size_t>(c)];
            colWidth = std::max(colWidth, w);
            m_rowHeights[r] = std::max(m_rowHeights[r], h);
        }
    }

    // Second pass: each cell gets its column's width and its row's height, starting at the
    // margins.
    int y = TopMargin;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        TLayoutRow& row = *m_rows[r];
        int x = LeftMargin;
        for (int c = 0; c < row.CellCount(); ++c) {
            const int w = m_columnWidths[static_cast<size_t>(c)];
            row.GetCell(c).Place(x, y, w, m_rowHeights[r]);
            x += w;
        }
        y += m_rowHeights[r];
    }

    // The totals exclude the margins; ApplyTo adds them.
    m_totalWidth = 0;
    for (int w : m_columnWidths)
        m_totalWidth += w;
    m_totalHeight = 0;
    for (int h : m_rowHeights)
        m_totalHeight += h;
}

void TLayoutGrid::ApplyTo(TLayoutContainer& container, bool keepLarger) const
{
    const int inner = container.BorderSpacing().InnerBorder;
    const int frameWidth = container.Width() - container.ClientWidth();
    const int frameHeight = container.Height() - container.ClientHeight();
    // Width is the larger of the inner border and the left margin, plus the content, the inner
    // border again and the frame the container adds around its client area. For example, inner 4,
    // margin 8, total 200 and frame 2 give 214.
    int minWidth = std::max(inner, LeftMargin) + m_totalWidth + inner + frameWidth;
    int minHeight = std::max(inner, TopMargin) + m_totalHeight + inner + frameHeight;
    // With keepLarger, neither the minimum nor the current size shrinks; otherwise the container
    // is set to exactly the computed minimum.
    if (keepLarger) {
        minWidth = std::max(minWidth, container.MinWidth());
        minHeight = std::max(minHeight, container.MinHeight());
    }
    container.SetMinSize(minWidth, minHeight);
    if (keepLarger)
        container.Resize(std::max(container.Width(), minWidth),
                         std::max(container.Height(), minHeight));
    else
        container.Resize(minWidth, minHeight);
}

void TLayoutGrid::Clear()
{
    // Rows are destroyed last to first, each taking its cells with it.
    while (!m_rows.empty())
        m_rows.pop_back();
}
