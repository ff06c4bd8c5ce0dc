#include "ui/workspace/uKeyMatrix.h"

#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "core/workspace/uKeyMatrixModel.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uQtPlatform.h"
#include "ui/engine/udlgEnterNumber.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

bool SettingIsYes(const char* name)
{
    return Global().GetSetting(name) == "yes";
}

// The header lines also hold the swap button (at least 60 x 50 pixels) in their corner.
int HeaderSizeFor(int cellSize, bool descriptions)
{
    // A cell size of 17 gives 51 without descriptions, which is raised to 60, and 85 with
    // descriptions.
    return std::max(cellSize * (descriptions ? 5 : 3), 60);
}

const char* YesNo(bool value)
{
    return value ? "yes" : "no";
}

} // namespace

void DrawMatrixCell(
    QPainter& p, const QRect& r, int marginH, int marginV, const TMatrixCellLook& look)
{
    // right and bottom lie one past QRect::right()/bottom(), so the cross spans the whole cell
    // less the margins.
    const int left = r.left(), top = r.top(), right = r.left() + r.width(),
              bottom = r.top() + r.height();
    p.fillRect(r, ToQColor(look.Background));
    if (look.Assigned) {
        p.setPen(QPen(ToQColor(MatrixCrossColour(look.LockVersion)), 2));
        p.drawLine(left + marginH, top + marginV, right - marginH, bottom - marginV);
        p.drawLine(left + marginH, bottom - marginV, right - marginH, top + marginV);
    }
    // Conflict means Opens differs from Assigned. When Opens is set, a vertical stroke turns the
    // dash into a plus (the key opens the lock but is not assigned). Otherwise the dash lies over
    // the cross (assigned, but the key does not open the lock).
    if (look.Conflict) {
        p.setPen(QPen(ToQColor(kMatrixConflictColour), 1));
        const int midY = top + (bottom - top) / 2;
        p.drawLine(left + marginH, midY, right - marginH, midY);
        if (look.Opens) {
            const int midX = left + (right - left) / 2;
            p.drawLine(midX, top + marginV, midX, bottom - marginV);
        }
    }
}

TKeyMatrix::TKeyMatrix(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setObjectName("_KeyMatrix");
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Both view options start from the stored settings, which must read exactly "yes".
    m_swap = SettingIsYes("SwapKeysAndLocks");
    m_showDescriptions = SettingIsYes("ShowDescriptions");

    m_menu = new QMenu(this);
    m_menu->setObjectName("_mnuKeyMatrix");
    auto add = [this](const char* name) {
        auto* action = new QAction(m_menu);
        action->setObjectName(name);
        m_menu->addAction(action);
        return action;
    };
    mnuInsertLock = add("mnuInsertLock");
    mnuInsertKey = add("mnuInsertKey");
    m_menu->addSeparator();
    mnuDeleteLock = add("mnuDeleteLock");
    mnuDeleteKey = add("mnuDeleteKey");
    m_menu->addSeparator();
    mnuUnlockLock = add("mnuUnlockLock");
    mnuRevertLock = add("mnuRevertLock");
    // Every menu command runs inside Guarded.
    auto command = [this](QAction* action, std::function<void()> run) {
        connect(action, &QAction::triggered, this, [run] { Guarded(run); });
    };
    command(mnuInsertLock, [this] { InsertItems(true); });
    command(mnuInsertKey, [this] { InsertItems(false); });
    command(mnuDeleteLock, [this] { DeleteItem(true); });
    command(mnuDeleteKey, [this] { DeleteItem(false); });
    command(mnuUnlockLock, [this] { UnlockLock(); });
    command(mnuRevertLock, [this] { RevertLock(); });
    // The menu items start in their default enabled state before the first layout.
    ResetMenuItems();
    Rebuild();
}

TTumbralFile& TKeyMatrix::File() const
{
    return Global().ProjectFile();
}

PKey TKeyMatrix::KeyAt(int col, int row) const
{
    // Gives null while no file is open; otherwise the swap flag decides which axis holds keys.
    return File().IsOpen() ? MatrixKeyAt(File(), m_swap, col, row) : nullptr;
}

PLock TKeyMatrix::LockAt(int col, int row) const
{
    return File().IsOpen() ? MatrixLockAt(File(), m_swap, col, row) : nullptr;
}

PKey TKeyMatrix::SelectedKey() const
{
    // The selection is looked up by id on each call, so it follows a key or lock after lines move.
    // It yields null when the id is zero or the file is closed.
    return m_selectedKeyId && File().IsOpen() ? File().FindKey(m_selectedKeyId) : nullptr;
}

PLock TKeyMatrix::SelectedLock() const
{
    return m_selectedLockId && File().IsOpen() ? File().FindLock(m_selectedLockId) : nullptr;
}

void TKeyMatrix::Rebuild()
{
    viewport()->update();
    // The cell size follows the font. A '0' that is 7 pixels wide gives 17, a header of 60 (85
    // with descriptions) and both margins lround(17/3.0) = 6.
    m_cellSize = fontMetrics().horizontalAdvance('0') + 10;
    m_headerSize = HeaderSizeFor(m_cellSize, m_showDescriptions);
    m_marginH = m_marginV = static_cast<int>(std::lround(m_cellSize / 3.0));
    TTumbralFile& f = File();
    if (!f.IsOpen()) {
        m_rowCount = m_colCount = 1;
    } else {
        // The +1 is for the header line: 4 keys and 9 locks give 5 rows and 10 columns, or 10 rows
        // and 5 columns when swapped.
        int keys = f.KeyCount() + 1, locks = f.LockCount() + 1;
        m_rowCount = m_swap ? locks : keys;
        m_colCount = m_swap ? keys : locks;
    }
    m_col = std::clamp(m_col, 1, std::max(1, m_colCount - 1));
    m_row = std::clamp(m_row, 1, std::max(1, m_rowCount - 1));
    UpdateScrollBars();
}

void TKeyMatrix::SetShowDescriptions(bool value)
{
    m_showDescriptions = value;
    m_headerSize = HeaderSizeFor(m_cellSize, m_showDescriptions);
    UpdateScrollBars();
    viewport()->update();
    Global().SetSetting("ShowDescriptions", YesNo(value));
}

void TKeyMatrix::SetSwapKeysAndLocks(bool value)
{
    // The current cell is captured before Rebuild clamps it to the new counts.
    const int c = m_col, r = m_row;
    m_swap = value;
    Rebuild();
    // The same crossing stays current: the lines of the selected key and lock where there is a
    // selection, else the transposed cell.
    int col = r, row = c;
    // Without a selection, col 3 and row 5 become col 5 and row 3. A selected key's index plus one
    // replaces the coordinate on the axis that now holds keys (columns when swapped, rows
    // otherwise), and a selected lock does the same on its axis.
    if (PKey key = SelectedKey()) {
        const int line = File().KeyIndex(key) + 1;
        (m_swap ? col : row) = line;
    }
    if (PLock lock = SelectedLock()) {
        const int line = File().LockIndex(lock) + 1;
        (m_swap ? row : col) = line;
    }
    m_col = std::clamp(col, 1, std::max(1, m_colCount - 1));
    m_row = std::clamp(row, 1, std::max(1, m_rowCount - 1));
    EnsureVisible(m_col, m_row);
    viewport()->update();
    Global().SetSetting("SwapKeysAndLocks", YesNo(value));
}

void TKeyMatrix::ToggleAssignment()
{
    // Repaints only when ToggleMatrixAssignment reports a change.
    if (ToggleMatrixAssignment(File(), SelectedKey(), SelectedLock()))
        viewport()->update();
}

void TKeyMatrix::ToggleRange(int fromCol, int fromRow, int toCol, int toRow)
{
    if (!File().IsOpen())
        return;
    // The range runs from the first cell to the second, in matrix lines, and its meaning depends
    // on the swap flag.
    ToggleMatrixRange(
        File(), m_swap, SelectedKey(), SelectedLock(), fromCol, fromRow, toCol, toRow);
    viewport()->update();
}

void TKeyMatrix::HeaderMoved(bool column, int from, int to)
{
    if (!File().IsOpen())
        return;
    MoveMatrixLine(File(), m_swap, column, from, to);
    viewport()->update();
}

bool TKeyMatrix::SelectCell(int col, int row)
{
    if (col < 1 || row < 1 || col >= m_colCount || row >= m_rowCount)
        return false;
    m_col = col;
    m_row = row;
    EnsureVisible(col, row);
    // Unlike the mouse-release path, this also moves the current cell before the key and lock are
    // taken from it.
    SelectFrom(col, row);
    return true;
}

void TKeyMatrix::SelectFrom(int col, int row)
{
    PKey key = KeyAt(col, row);
    PLock lock = LockAt(col, row);
    // An id of zero means nothing is selected on that axis.
    m_selectedKeyId = key ? key->key_id : 0;
    m_selectedLockId = lock ? lock->lock_id : 0;
    viewport()->update();
    emit SelectionChanged();
}

int TKeyMatrix::FirstCol() const
{
    return 1 + horizontalScrollBar()->value();
}

int TKeyMatrix::FirstRow() const
{
    return 1 + verticalScrollBar()->value();
}

int TKeyMatrix::VisibleCols() const
{
    // Each line takes cellSize plus a 1-pixel grid line, and the header takes headerSize plus one.
    // Width 400, header 60 and cell 17 give (400-61)/18 = 18 columns; the result is never below
    // one.
    return std::max(1, (viewport()->width() - m_headerSize - 1) / (m_cellSize + 1));
}

int TKeyMatrix::VisibleRows() const
{
    return std::max(1, (viewport()->height() - m_headerSize - 1) / (m_cellSize + 1));
}

void TKeyMatrix::UpdateScrollBars()
{
    horizontalScrollBar()->setRange(0, std::max(0, m_colCount - 1 - VisibleCols()));
    horizontalScrollBar()->setPageStep(VisibleCols());
    verticalScrollBar()->setRange(0, std::max(0, m_rowCount - 1 - VisibleRows()));
    verticalScrollBar()->setPageStep(VisibleRows());
}

void TKeyMatrix::ScrollTo(int firstCol, int firstRow)
{
    horizontalScrollBar()->setValue(firstCol - 1);
    verticalScrollBar()->setValue(firstRow - 1);
}

void TKeyMatrix::EnsureVisible(int col, int row)
{
    if (col < FirstCol())
        horizontalScrollBar()->setValue(col - 1);
    else if (col >= FirstCol() + VisibleCols())
        horizontalScrollBar()->setValue(col - VisibleCols());
    if (row < FirstRow())
        verticalScrollBar()->setValue(row - 1);
    else if (row >= FirstRow() + VisibleRows())
        verticalScrollBar()->setValue(row - VisibleRows());
}

QRect TKeyMatrix::CellRect(int col, int row) const
{
    auto span = [this](int line, int first) -> std::pair<int, int> {
        if (line == 0)
            return {0, m_headerSize};
        if (line < first)
            return {-1, 0};
        return {m_headerSize + 1 + (line - first) * (m_cellSize + 1), m_cellSize};
    };
    auto [x, w] = span(col, FirstCol());
    auto [y, h] = span(row, FirstRow());
    if (x < 0 || y < 0)
        return {};
    return QRect(x, y, w, h);
}

QPoint TKeyMatrix::CellAt(const QPoint& pos) const
{
    // Works as the inverse of CellRect. A negative position gives -1 and the header band gives 0;
    // any other position gives the line counted from the first shown, or -1 past the last line. x
    // = 97 gives 1 + 36/18 = 3. If either axis is -1, both come back as -1.
    auto line = [this](int p, int first, int count) {
        if (p < 0)
            return -1;
        if (p < m_headerSize)
            return 0;
        int l = first + (p - m_headerSize - 1) / (m_cellSize + 1);
        return l < count ? l : -1;
    };
    int col = line(pos.x(), FirstCol(), m_colCount);
    int row = line(pos.y(), FirstRow(), m_rowCount);
    if (col < 0 || row < 0)
        return {-1, -1};
    return {col, row};
}

void TKeyMatrix::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QRect area = viewport()->rect();
    p.fillRect(area, palette().color(QPalette::Window));
    TTumbralFile& file = File();
    const bool open = file.IsOpen();
    const PKey selectedKey = SelectedKey();
    const PLock selectedLock = SelectedLock();
    // The openings helper gets the system type only while a file is open.
    TMatrixOpenings openings(open ? file.GetSystemType() : nullptr);
    const QFontMetrics fm = fontMetrics();
    const QColor fixedColour = palette().color(QPalette::Button);
    const QColor lineColour = palette().color(QPalette::Mid);
    const QColor selectionColour = ToQColor(kMatrixSelectionColour);

    // Lines in view: the header line, then every line that starts inside the viewport.
    auto visibleLines = [this](int first, int count, int extent) {
        std::vector<int> lines{0};
        // The loop stops at the last line or at the first line that would start past the
        // viewport's edge, so the last line drawn may be partly cut off.
        for (int l = first, pos = m_headerSize + 1; l < count && pos < extent;
             ++l, pos += m_cellSize + 1)
            lines.push_back(l);
        return lines;
    };
    const std::vector<int> cols = visibleLines(FirstCol(), m_colCount, area.width());
    const std::vector<int> rows = visibleLines(FirstRow(), m_rowCount, area.height());

    for (int row : rows) {
        for (int col : cols) {
            const QRect r = CellRect(col, row);
            const int left = r.left(), top = r.top(), right = r.left() + r.width(),
                      bottom = r.top() + r.height();
            // Grid lines on the right and bottom edges.
            p.setPen(QPen(row == 0 || col == 0 ? QColor(Qt::black) : lineColour, 1));
            p.drawLine(right, top, right, bottom);
            p.drawLine(left, bottom, right, bottom);
            // Header cells: the corner (0,0) stays blank. Otherwise the key is tried first and the
            // lock only when there is no key, so each header cell names exactly one item.
            if (row == 0 || col == 0) {
                p.fillRect(r, fixedColour);
                if (row == 0 && col == 0)
                    continue;
                const PKey key = KeyAt(col, row);
                const PLock lock = key ? nullptr : LockAt(col, row);
                if (!key && !lock)
                    continue;
                const std::string text =
                    key ? MatrixHeaderText(
                        key->key_number, key->key_description, m_showDescriptions)
                        : MatrixHeaderText(
                            lock->lock_number, lock->lock_description, m_showDescriptions);
                p.save();
                // The clip keeps long names inside the header cell. save/restore undo the clip,
                // pen and rotation before the next cell is drawn.
                p.setClipRect(r);
                p.setPen(ToQColor(MatrixHeaderColour(key ? key->key_version : lock->lock_version)));
                if (col == 0) {
                    p.drawText(QPoint(left + 5, top + 5 + fm.ascent()),
                               QString::fromStdString(text));
                } else {
                    // Column headers run downwards, turned 90 degrees clockwise.
                    p.translate(right - 5, top + 5);
                    p.rotate(90);
                    p.drawText(QPoint(0, fm.ascent()), QString::fromStdString(text));
                }
                p.restore();
                continue;
            }
            const PKey key = KeyAt(col, row);
            const PLock lock = LockAt(col, row);
            // A body cell is drawn only when it has both a key and a lock.
            if (!key || !lock)
                continue;
            TMatrixCellLook look;
            look.Background = MatrixCellBackground(col, row, lock->lock_version);
            look.Assigned = file.IsKeyLock(key->key_id, lock->lock_id);
            look.LockVersion = lock->lock_version;
            // Opens and Conflict are worked out only when conflicts are shown and the key has
            // cuts; otherwise the look keeps its defaults.
            if (m_showConflicts && !key->key_cuts.empty()) {
                look.Opens = openings.Opens(key, lock);
                look.Conflict = look.Opens != look.Assigned;
            }
            DrawMatrixCell(p, r, m_marginH, m_marginV, look);
            p.setPen(QPen(selectionColour, 1));
            // The selected key's cells get lines along their top edge and 2 pixels above their
            // bottom edge. The selected lock's cells get lines along their left edge and 2 pixels
            // left of their right edge, so the lines stay inside the cell.
            if (selectedKey && key == selectedKey) {
                p.drawLine(left, top, right, top);
                p.drawLine(left, bottom - 2, right, bottom - 2);
            }
            if (selectedLock && lock == selectedLock) {
                p.drawLine(left, top, left, bottom);
                p.drawLine(right - 2, top, right - 2, bottom);
            }
            // The dotted current-cell frame is drawn only while the matrix has focus.
            if (hasFocus() && col == m_col && row == m_row) {
                p.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
                p.drawRect(r.adjusted(1, 1, -2, -2));
            }
        }
    }
    // The landing marker shows only once the drag has left its start line. It sits on the target's
    // far edge when moving right or down, since the line lands after the target, and on the near
    // edge when moving left or up.
    if (m_dragging && m_dragTo >= 1 && m_dragTo != m_dragFrom) {
        // Where the dragged line will land.
        QRect target = m_dragColumn ? CellRect(m_dragTo, 0) : CellRect(0, m_dragTo);
        if (target.isValid()) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 2));
            if (m_dragColumn)
                p.drawLine(target.left() + (m_dragTo > m_dragFrom ? target.width() : 0),
                           0,
                           target.left() + (m_dragTo > m_dragFrom ? target.width() : 0),
                           area.height());
            else
                p.drawLine(0,
                           target.top() + (m_dragTo > m_dragFrom ? target.height() : 0),
                           area.width(),
                           target.top() + (m_dragTo > m_dragFrom ? target.height() : 0));
        }
    }
}

void TKeyMatrix::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // The visible line counts depend on the viewport size, so the scroll ranges are recomputed.
    UpdateScrollBars();
}

void TKeyMatrix::scrollContentsBy(int, int)
{
    // Painting takes every position from the scroll bar values, so a scroll only needs a full
    // repaint rather than moving the viewport's pixels.
    viewport()->update();
}

void TKeyMatrix::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    // Taken before SelectCell changes the current cell; it is the start of the Shift range.
    const QPoint remembered(m_col, m_row);
    const QPoint cell = CellAt(e->position().toPoint());
    // A body cell is selected. A cell with exactly one coordinate 0 is a header line and starts a
    // drag. The corner and points outside the lines do neither.
    if (cell.x() >= 1 && cell.y() >= 1) {
        SelectCell(cell.x(), cell.y());
    } else if ((cell.x() == 0) != (cell.y() == 0)) {
        // A header line may be dragged to another place.
        m_dragging = true;
        // Row 0 is the column header, so this drag moves a column.
        m_dragColumn = cell.y() == 0;
        m_dragFrom = m_dragColumn ? cell.x() : cell.y();
        m_dragTo = m_dragFrom;
    }
    m_mouseDownCell = cell;
    // Shift toggles the range from the previous current cell to the new one. After a press on a
    // header the current cell has not moved, so both ends are the same cell.
    if (e->modifiers() & Qt::ShiftModifier)
        Guarded([&] { ToggleRange(remembered.x(), remembered.y(), m_col, m_row); });
}

void TKeyMatrix::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    const QPoint cell = CellAt(pos);
    if (m_dragging) {
        // Only the drag's own axis counts: before the first line is line 1, past the end the
        // last line, wherever the pointer is on the other axis.
        int p = m_dragColumn ? pos.x() : pos.y();
        int first = m_dragColumn ? FirstCol() : FirstRow();
        int count = m_dragColumn ? m_colCount : m_rowCount;
        int line = p <= m_headerSize ? 1 : first + (p - m_headerSize - 1) / (m_cellSize + 1);
        m_dragTo = std::max(1, std::min(line, count - 1));
        viewport()->update();
        return;
    }
    // While not dragging, the cursor over a row or column header shows that the line can be
    // dragged.
    if (cell.x() == 0 && cell.y() >= 1)
        viewport()->setCursor(Qt::SplitVCursor);
    else if (cell.y() == 0 && cell.x() >= 1)
        viewport()->setCursor(Qt::SplitHCursor);
    else
        viewport()->unsetCursor();
}

void TKeyMatrix::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(e);
        return;
    }
    const QPoint cell = CellAt(e->position().toPoint());
    if (m_dragging) {
        m_dragging = false;
        const int from = m_dragFrom, to = m_dragTo;
        // A drag that ends on its own start line is no move. It falls through, so pressing and
        // releasing on one header selects that key or lock.
        if (to >= 1 && to != from) {
            // Returning after a move skips the click selection below.
            Guarded([&] { HeaderMoved(m_dragColumn, from, to); });
            return;
        }
        viewport()->update();
    }
    // A click (press and release on one cell) selects from it: on a header, a key or lock alone.
    if (cell == m_mouseDownCell && cell.x() >= 0)
        SelectFrom(cell.x(), cell.y());
}

void TKeyMatrix::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The first press of the double click has already selected the cell, so this toggles that key
    // and lock.
    if (e->button() == Qt::LeftButton)
        Guarded([this] { ToggleAssignment(); });
}

bool TKeyMatrix::MoveItemWithCursor(int key)
{
    bool column = key == Qt::Key_Left || key == Qt::Key_Right;
    int step = (key == Qt::Key_Left || key == Qt::Key_Up) ? -1 : 1;
    int line = column ? m_col : m_row;
    int count = column ? m_colCount : m_rowCount;
    if (line + step < 1 || line + step >= count || !File().IsOpen())
        return false;
    Guarded([&] { HeaderMoved(column, line, line + step); });
    return true;
}

void TKeyMatrix::MoveCurrent(int dCol, int dRow)
{
    SelectCell(std::clamp(m_col + dCol, 1, std::max(1, m_colCount - 1)),
               std::clamp(m_row + dRow, 1, std::max(1, m_rowCount - 1)));
}

void TKeyMatrix::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    const bool arrow =
        key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    // A Ctrl+arrow at an edge is swallowed. After a successful move it falls through to the
    // switch, so the current cell follows the moved line by one step.
    if (arrow && (e->modifiers() & Qt::ControlModifier) && !MoveItemWithCursor(key)) {
        e->accept();
        return;
    }
    switch (key) {
    case Qt::Key_Left:
        MoveCurrent(-1, 0);
        break;
    case Qt::Key_Right:
        MoveCurrent(1, 0);
        break;
    case Qt::Key_Up:
        MoveCurrent(0, -1);
        break;
    case Qt::Key_Down:
        MoveCurrent(0, 1);
        break;
    case Qt::Key_PageUp:
        // Paging moves by one screen of rows, and MoveCurrent clamps the result at the first and
        // last rows.
        MoveCurrent(0, -VisibleRows());
        break;
    case Qt::Key_PageDown:
        MoveCurrent(0, VisibleRows());
        break;
    case Qt::Key_Home:
        // Home and End step by the full column count and rely on MoveCurrent's clamp to reach the
        // first or last column.
        MoveCurrent(-m_colCount, 0);
        break;
    case Qt::Key_End:
        MoveCurrent(m_colCount, 0);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        Guarded([this] { ToggleAssignment(); });
        break;
    default:
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    e->accept();
}

void TKeyMatrix::contextMenuEvent(QContextMenuEvent* e)
{

    // With the mouse, the cell under the pointer is used, which may be -1 outside the lines.
    if (e->reason() == QContextMenuEvent::Mouse) {
        const QPoint cell = CellAt(viewport()->mapFromGlobal(e->globalPos()));
        ShowContextMenu(cell.x(), cell.y(), e->globalPos());
        return;
    }
    // The keyboard's menu key: the current cell, the menu at it (at the corner when the current
    // cell is outside the lines, as in an empty grid).
    const QRect r = CellRect(m_col, m_row);
    const bool inside = m_col < m_colCount && m_row < m_rowCount && r.isValid();
    const QPoint at = inside ? r.center() : QPoint(m_headerSize / 2, m_headerSize / 2);
    ShowContextMenu(m_col, m_row, viewport()->mapToGlobal(at));
}

void TKeyMatrix::ShowContextMenu(int col, int row, const QPoint& globalPos)
{
    PrepareContextMenu(col, row);
    m_menu->exec(globalPos);
}

void TKeyMatrix::PrepareContextMenu(int col, int row)
{
    // The reset comes first, so enabled states from an earlier popup do not carry over.
    ResetMenuItems();
    if (!File().IsOpen()) {
        mnuInsertKey->setEnabled(false);
        mnuInsertLock->setEnabled(false);
        // No cell is stored, so any command that still runs finds a closed file or an invalid
        // cell.
        m_popupCell = QPoint(-1, -1);
        return;
    }
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount) {
        // Outside every line: nothing to insert after or delete, but an empty list of keys or
        // cylinders gets its first one here (the empty system would be a dead end otherwise).
        const int keys = File().KeyCount(), locks = File().LockCount();
        mnuInsertKey->setEnabled(keys == 0);
        mnuInsertLock->setEnabled(locks == 0);
        // The line before the insert position: the (missing) last one.
        m_popupCell = m_swap ? QPoint(keys, locks) : QPoint(locks, keys);
        return;
    }
    m_popupCell = QPoint(col, row);
    // Revert depends on the lock having a released state: ReadLockFromRelease must return more
    // than zero for it. MatrixMenuState decides every other item.
    const auto hasReleasedState = [this](const RLock& lock) {
        RLock released;
        return File().ReadLockFromRelease(lock.lock_id, 0, released) > 0;
    };
    TMatrixMenuState s = MatrixMenuState(File(), m_swap, col, row, hasReleasedState);
    mnuInsertKey->setEnabled(s.InsertKey);
    mnuInsertLock->setEnabled(s.InsertLock);
    mnuDeleteKey->setEnabled(s.DeleteKey);
    mnuDeleteLock->setEnabled(s.DeleteLock);
    mnuUnlockLock->setEnabled(s.UnlockLock);
    mnuRevertLock->setEnabled(s.RevertLock);
}

void TKeyMatrix::ResetMenuItems()
{
    // The default state has both inserts on and every delete, unlock and revert item off.
    mnuInsertKey->setEnabled(true);
    mnuInsertLock->setEnabled(true);
    for (QAction* a : {mnuDeleteKey, mnuDeleteLock, mnuUnlockLock, mnuRevertLock})
        a->setEnabled(false);
}

void TKeyMatrix::InsertItems(bool locks)
{
    // Each command takes the stored popup cell and clears it at once, so no later command reuses
    // an old cell.
    const QPoint cell = m_popupCell;
    m_popupCell = QPoint(-1, -1);
    ResetMenuItems();
    if (!File().IsOpen())
        return;
    // The cell is split by the swap flag into a key line k and a lock line l; the position is the
    // chosen line minus one.
    const int k = m_swap ? cell.x() : cell.y();
    const int l = m_swap ? cell.y() : cell.x();
    const int position = (locks ? l : k) - 1;
    const std::vector<std::string> numbers = TdlgEnterNumber::AskNumbers(this, locks);
    int64_t lastId = 0;
    // An empty answer inserts nothing and leaves lastId at 0, so the selection is cleared below.
    if (!numbers.empty()) {
        if (locks)
            lastId = File().InsertLocks(position, numbers)->lock_id;
        else
            lastId = File().InsertKeys(position, numbers)->key_id;
    }
    Rebuild();
    // The cursor goes to the line of the insert position.
    const int line = std::max(1, position + 1);
    // The inserted kind lies on the rows exactly when locks equals m_swap, and only that axis's
    // coordinate moves. Inserting keys unswapped from row 4 gives position 3 and puts the cursor
    // on row 4.
    if (locks == m_swap)
        m_row = std::clamp(line, 1, std::max(1, m_rowCount - 1));
    else
        m_col = std::clamp(line, 1, std::max(1, m_colCount - 1));
    // Only the last inserted item becomes the selection, and the other axis's selection is
    // cleared.
    m_selectedKeyId = locks ? 0 : lastId;
    m_selectedLockId = locks ? lastId : 0;
    EnsureVisible(m_col, m_row);
    viewport()->update();
    emit SelectionChanged();
}

void TKeyMatrix::DeleteItem(bool locks)
{
    const QPoint cell = m_popupCell;
    m_popupCell = QPoint(-1, -1);
    ResetMenuItems();
    if (!File().IsOpen())
        return;
    const int k = m_swap ? cell.x() : cell.y();
    const int l = m_swap ? cell.y() : cell.x();
    if (locks) {
        // Lines are checked against the current counts, because LockByOrder and KeyByOrder take
        // zero-based order indexes.
        if (l >= 1 && l <= File().LockCount())
            File().DeleteLock(File().LockByOrder(l - 1));
    } else if (k >= 1 && k <= File().KeyCount()) {
        // Keys are removed through DeleteMatrixKey, while locks go straight to the file's
        // DeleteLock.
        DeleteMatrixKey(File(), File().KeyByOrder(k - 1));
    }
    // The selection is cleared, and Rebuild clamps the current cell to the reduced counts.
    m_selectedKeyId = m_selectedLockId = 0;
    Rebuild();
    emit SelectionChanged();
}

void TKeyMatrix::UnlockLock()
{
    const QPoint cell = m_popupCell;
    m_popupCell = QPoint(-1, -1);
    ResetMenuItems();
    if (!File().IsOpen())
        return;
    // Only the lock line of the popup cell matters here.
    const int l = m_swap ? cell.y() : cell.x();
    if (l >= 1 && l <= File().LockCount())
        File().UnlockLock(File().LockByOrder(l - 1));
    emit SelectionChanged();
    viewport()->update();
}

void TKeyMatrix::RevertLock()
{
    const QPoint cell = m_popupCell;
    m_popupCell = QPoint(-1, -1);
    ResetMenuItems();
    if (!File().IsOpen())
        return;
    const int l = m_swap ? cell.y() : cell.x();
    if (l >= 1 && l <= File().LockCount())
        File().RestoreLockFromRelease(File().LockByOrder(l - 1)->lock_id, 0);
    emit SelectionChanged();
    viewport()->update();
}
