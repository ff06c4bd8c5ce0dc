#pragma once

#include <QAbstractItemDelegate>
#include <QPointer>
#include <QTableView>

#include <cstdint>
#include <memory>
#include <string>

class TRecordPageModel;
class TRecordDelegate;
class TRecordTableModel;

// An editor's background: red while its text is refused, white otherwise.
void SetEditorColour(QWidget* editor, bool invalid);

// The grid of the Keys and Locks pages: a fixed handle column for dragging rows (the vertical
// header), then number, description and the kind's own column, edited in place. It paints what
// the page model says and forwards the user's actions to it; every rule lives in the model.
//
// Rows are counted as the user sees them: row 0 is the header line, row r shows the model's
// listed record r - 1. Columns likewise: 0 is the handle, 1 to 3 the model's columns.
class TRecordGrid : public QTableView
{
    Q_OBJECT

public:
    TRecordGrid(QWidget* parent, std::unique_ptr<TRecordPageModel> model, bool splitCursor);
    ~TRecordGrid() override;

    TRecordPageModel& PageModel() const { return *m_model; }

    // Lists the records the text finds (the model's filter), lays the columns out on the first
    // call, and selects the first listed record (or none).
    void SetFilter(const std::string& text);
    // Lists again with the same text, keeping the current record and the top row where the
    // record is still listed (a page shown again, a search typed and taken back).
    void Relist();

    int RowCount() const;
    // The current row and column; 0 when no data row is current.
    int Row() const;
    int Col() const;
    int TopRow() const;
    void SetTopRow(int row);
    // Makes a data row and column current and announces the selection; false outside the data.
    bool SelectRow(int row, int col);
    // The listed record of the current row (or of the row being selected while the selection
    // is announced); -1 for none.
    int CurrentListedRow() const;

    // Moves the record of grid row `from` to the place of the record of row `to` in the full
    // order, lists again, keeps the top row and makes the moved record's row current.
    bool MoveRow(int from, int to);

    // The width of "0" in the grid's font + 10: the unit of the column widths and the row height.
    int CellSize() const { return m_cellSize; }

    // Handle column and data columns together.
    int ColumnWidthsSum() const;
    // A data cell's rectangle in viewport coordinates (empty when not in view).
    QRect CellRect(int row, int col) const;
    // The handle of a row, in the handle column's own coordinates.
    QRect HandleRect(int row) const;
    QWidget* HandleColumn() const;

    // The open in-place editor (a line edit or a pick list), or null.
    QWidget* Editor() const { return m_editor.data(); }

    // Starts editing a cell as a double click would; false when the cell may not be edited.
    bool StartEdit(int row, int col);

    // The editor's text changed: check it and colour the editor. Called by the delegate.
    void EditorChanged(QWidget* editor, int listedRow, int col);
    // The editor's text is committed: write it. Called by the delegate.
    void CommitEditor(QWidget* editor, int listedRow, int col);

signals:
    // The current record changed (or what the page shows of it, while it is edited).
    void OnSelectionChange();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class TRecordDelegate;

    void Announce(int listedRow);
    void LayOutColumns();
    void ResetRows();
    int HandleRowAt(int y) const;

    std::unique_ptr<TRecordPageModel> m_model;
    TRecordTableModel* m_table = nullptr;
    bool m_laidOut = false;
    int m_cellSize = 20;
    // Listed row reported as current while a selection is announced (-2: none set).
    int m_override = -2;
    bool m_updating = false;
    QPointer<QWidget> m_editor;
    // Dragging a row by its handle: from which listed row to which.
    bool m_dragging = false;
    int m_dragFrom = -1;
    int m_dragTo = -1;
};
