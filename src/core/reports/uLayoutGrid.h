#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

// Places the controls of a window in a table after their captions were translated: columns
// take the width of their widest control, rows the height of their highest. The grid only
// knows controls through TLayoutControl, so the geometry is the same for every toolkit (and
// for tests).

enum class TLayoutAlign
{
    Start, // left or top
    Centre,
    End // right or bottom
};

// A control's border spacing. The spacing of a side is the larger of that side's value and
// the all-round value. InnerBorder matters only for a container: the gap kept between its
// client edge and the controls inside.
struct TBorderSpacing
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Around = 0;
    int InnerBorder = 0;

    int LeftSpace() const { return Left > Around ? Left : Around; }

    int TopSpace() const { return Top > Around ? Top : Around; }

    int RightSpace() const { return Right > Around ? Right : Around; }

    int BottomSpace() const { return Bottom > Around ? Bottom : Around; }
};

// What the grid needs of a control it places.
class TLayoutControl
{
public:
    virtual ~TLayoutControl() = default;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual TBorderSpacing BorderSpacing() const = 0;
    // Moves the control's outer top-left corner to a point of its container's client area.
    virtual void MoveTo(int left, int top) = 0;
};

// What the grid needs of the container it sizes (a window, a group box, a panel).
class TLayoutContainer : public TLayoutControl
{
public:
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    virtual int MinWidth() const = 0;
    virtual int MinHeight() const = 0;
    virtual void SetMinSize(int width, int height) = 0;
    virtual void Resize(int width, int height) = 0;
};

class TLayoutGrid;
class TLayoutRow;

// One cell: at most one control, not owned. Cells are made and freed only by their row, and
// rows only by their grid, so no list ever holds a freed row or cell.
class TLayoutCell
{
public:
    // Makes a cell at the end of the row, owned by it. A null row raises std::runtime_error.
    static TLayoutCell& Create(TLayoutRow* row);

    TLayoutRow& Row() const { return *m_row; }

    TLayoutAlign HorizontalAlignment = TLayoutAlign::Start;
    TLayoutAlign VerticalAlignment = TLayoutAlign::Start;
    int MinWidth = 0;
    int MinHeight = 0;
    TLayoutControl* Control = nullptr;

    // Moves the control into the box (spacing honoured except when centred); sizes unchanged.
    void Place(int x, int y, int w, int h) const;

private:
    explicit TLayoutCell(TLayoutRow* row);

    TLayoutRow* m_row;
};

// One line of cells, left to right; owned by its grid.
class TLayoutRow
{
public:
    // Makes a row at the end of the grid, owned by it. A null grid raises std::runtime_error.
    static TLayoutRow& Create(TLayoutGrid* grid);

    ~TLayoutRow();

    TLayoutGrid& Grid() const { return *m_grid; }

    // The cell at index, adding empty cells at the end until it exists.
    TLayoutCell& GetCell(int index);

    int CellCount() const { return static_cast<int>(m_cells.size()); }

    // A new cell at the end holding control (null for an empty cell).
    TLayoutCell& AddCell(TLayoutControl* control);

private:
    friend class TLayoutCell;
    explicit TLayoutRow(TLayoutGrid* grid);

    TLayoutGrid* m_grid;
    std::vector<std::unique_ptr<TLayoutCell>> m_cells;
};

class TLayoutGrid
{
public:
    TLayoutGrid() = default;
    ~TLayoutGrid();
    TLayoutGrid(const TLayoutGrid&) = delete;
    TLayoutGrid& operator=(const TLayoutGrid&) = delete;

    // A new row at the end with one cell per control, in order (a null control leaves the
    // cell empty).
    TLayoutRow& AddRow(std::initializer_list<TLayoutControl*> controls);
    TLayoutRow& AddRow(const std::vector<TLayoutControl*>& controls);

    // The row at index, adding empty rows at the end until it exists.
    TLayoutRow& GetRow(int index);

    int RowCount() const { return static_cast<int>(m_rows.size()); }

    TLayoutCell& GetCell(int col, int row) { return GetRow(row).GetCell(col); }

    // Horizontal alignment of cell col of every row that has one; col -1 means every cell.
    void SetColumnAlignment(TLayoutAlign alignment, int col);
    // Vertical alignment of every cell of the row; row -1 means every row. A row that does
    // not exist is left alone (and not created).
    void SetRowAlignment(TLayoutAlign alignment, int row);

    // Sizes the columns and rows and moves every control into place.
    void Measure();
    // Sizes the container around the measured grid: exactly when keepLarger is false, only
    // ever growing it (and its minimum size) when true.
    void ApplyTo(TLayoutContainer& container, bool keepLarger) const;

    // Frees every row and cell, last row first; the controls are untouched.
    void Clear();

    int LeftMargin = 0;
    int TopMargin = 0;

    int TotalWidth() const { return m_totalWidth; }

    int TotalHeight() const { return m_totalHeight; }

    const std::vector<int>& ColumnWidths() const { return m_columnWidths; }

    const std::vector<int>& RowHeights() const { return m_rowHeights; }

private:
    friend class TLayoutRow;

    std::vector<std::unique_ptr<TLayoutRow>> m_rows;
    int m_totalWidth = 0;
    int m_totalHeight = 0;
    std::vector<int> m_columnWidths;
    std::vector<int> m_rowHeights;
};
