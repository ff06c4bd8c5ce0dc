#pragma once

#include "core/common/TumbralTypes.h"
#include "core/common/uCanvas.h"

#include <QAbstractScrollArea>
#include <QPoint>

#include <cstdint>

class QAction;
class QMenu;
class QPainter;
class TTumbralFile;

// How a crossing of the matrix is drawn (the grid and its legend draw alike).
struct TMatrixCellLook
{
    TColor Background;
    bool Assigned = false;   // an X: the key is meant to open the lock
    int64_t LockVersion = 0; // a released lock's X is dark red-brown
    bool Conflict = false;   // the key as cut does otherwise than assigned
    bool Opens = false;      // with a conflict: a red plus (opens) or a red minus (does not)
};

void DrawMatrixCell(
    QPainter& painter, const QRect& r, int marginH, int marginV, const TMatrixCellLook& look);

// The key matrix grid: one line per key and one per lock, an X where the key is meant to open
// the lock, a red mark where the key as cut does otherwise. Drawn from the project's records
// cell by cell as they come into view; the grid stores nothing per cell. The selection is kept
// as ids, so a record deleted elsewhere simply drops out of it.
class TKeyMatrix : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit TKeyMatrix(QWidget* parent = nullptr);

    // Sizes and line counts from the project.
    void Rebuild();

    PKey KeyAt(int col, int row) const;
    PLock LockAt(int col, int row) const;
    PKey SelectedKey() const;
    PLock SelectedLock() const;

    bool ShowDescriptions() const { return m_showDescriptions; }

    bool SwapKeysAndLocks() const { return m_swap; }

    void SetShowDescriptions(bool value);
    void SetSwapKeysAndLocks(bool value);

    void ToggleAssignment();
    void ToggleRange(int fromCol, int fromRow, int toCol, int toRow);
    // A header line dragged from one grid line to another (a column or a row).
    void HeaderMoved(bool column, int from, int to);

    int ColCount() const { return m_colCount; }

    int RowCount() const { return m_rowCount; }

    int Col() const { return m_col; }

    int Row() const { return m_row; }

    // Makes a cell current and selects from it, as a click or an arrow key would; false when
    // the grid refuses the cell (a header or outside).
    bool SelectCell(int col, int row);

    int CellSize() const { return m_cellSize; }

    int HeaderSize() const { return m_headerSize; }

    // The cell's rectangle in viewport coordinates, and the cell at a viewport point
    // ((-1, -1) outside the lines).
    QRect CellRect(int col, int row) const;
    QPoint CellAt(const QPoint& pos) const;
    void ScrollTo(int firstCol, int firstRow);

    QMenu* ContextMenu() const { return m_menu; }

    // Sets the popup cell and the menu items' states, as opening the menu there would. A cell
    // outside the lines offers to insert the first key or cylinder of an empty list.
    void PrepareContextMenu(int col, int row);
    // Opens the context menu for a cell at a screen position (the swap button, which covers the
    // corner cell, opens the corner's menu).
    void ShowContextMenu(int col, int row, const QPoint& globalPos);

signals:
    void SelectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TTumbralFile& File() const;
    void SelectFrom(int col, int row);
    void UpdateScrollBars();
    void EnsureVisible(int col, int row);
    void MoveCurrent(int dCol, int dRow);
    bool MoveItemWithCursor(int key);
    void ResetMenuItems();
    void InsertItems(bool locks);
    void DeleteItem(bool locks);
    void UnlockLock();
    void RevertLock();
    int FirstCol() const;
    int FirstRow() const;
    int VisibleCols() const;
    int VisibleRows() const;

    int m_cellSize = 20;
    int m_headerSize = 60;
    int m_marginH = 7;
    int m_marginV = 7;
    int m_colCount = 1;
    int m_rowCount = 1;
    int m_col = 1;
    int m_row = 1;
    QPoint m_popupCell{-1, -1};
    QPoint m_mouseDownCell{-1, -1};
    int64_t m_selectedKeyId = 0;
    int64_t m_selectedLockId = 0;
    bool m_showConflicts = true;
    bool m_showDescriptions = false;
    bool m_swap = false;

    // Dragging a header line: which kind, from which line, to which line.
    bool m_dragging = false;
    bool m_dragColumn = false;
    int m_dragFrom = -1;
    int m_dragTo = -1;

    QMenu* m_menu = nullptr;
    QAction* mnuInsertLock = nullptr;
    QAction* mnuInsertKey = nullptr;
    QAction* mnuDeleteLock = nullptr;
    QAction* mnuDeleteKey = nullptr;
    QAction* mnuUnlockLock = nullptr;
    QAction* mnuRevertLock = nullptr;
};
