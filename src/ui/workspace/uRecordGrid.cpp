/*
 * Shows a record page model as an editable table. A thin table model forwards counts, texts and
 * edit flags to the page model, a delegate paints cells and builds line-edit or pick-list editors,
 * and the grid view ties selection, editing and row moves together. Grid rows and columns count
 * from 1, with 0 for none, while toolkit indexes and listed rows count from 0, so most methods
 * shift by one. Typed text is checked live in EditorChanged and is then committed or dropped. Row
 * moves come from Ctrl+Up/Down or from dragging a handle. m_updating keeps the grid's own
 * selection changes from being announced twice.
 */
#include "ui/workspace/uRecordGrid.h"

#include "core/workspace/uKeyMatrixModel.h"
#include "core/workspace/uRecordPageModel.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uQtPlatform.h"
#include "ui/common/uTranslateWidgets.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

// The page model seen as a table of the toolkit: one row per listed record, the three data
// columns. Texts are read from the records when a cell is painted; nothing is copied.
class TRecordTableModel : public QAbstractTableModel
{
public:
    // Holds a reference, so the page model must outlive this table model; the grid's destructor
    // deletes this model before its own page model is destroyed.
    explicit TRecordTableModel(TRecordPageModel& model, QObject* parent)
        : QAbstractTableModel(parent)
        , m_model(model)
    {}

    int rowCount(const QModelIndex& parent) const override
    {
        // Flat table: only the invisible root has children, one per record the page model lists.
        return parent.isValid() ? 0 : m_model.Count();
    }

    int columnCount(const QModelIndex& parent) const override
    {
        // Page column 0 is left out: table column c shows page column c + 1, so this table has one
        // column fewer than the page model.
        return parent.isValid() ? 0 : kListColumnCount - 1;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        // Display text and edit text are asked for separately, so an editor may start from a
        // different text than the cell shows.
        if (role == Qt::DisplayRole)
            return QString::fromStdString(m_model.CellText(index.row(), index.column() + 1));
        if (role == Qt::EditRole)
            return QString::fromStdString(m_model.EditText(index.row(), index.column() + 1));
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Every valid cell can be selected; the page model decides cell by cell whether it is
        // editable, and the view opens editors only on those cells.
        if (m_model.CanEdit(index.row(), index.column() + 1))
            f |= Qt::ItemIsEditable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        // Only column captions exist; the vertical header, used for the drag handles, gets no
        // text.
        return TrS(m_model.HeaderPhrase(section + 1));
    }

    // An empty reset is enough: nothing is stored here, so the views simply re-read counts and
    // texts after the page model has changed.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

    void RowChanged(int row)
    {
        // Rows outside the list are ignored; otherwise every column of the row is repainted.
        if (row >= 0 && row < rowCount({}))
            emit dataChanged(index(row, 0), index(row, columnCount({}) - 1));
    }

private:
    TRecordPageModel& m_model;
};

namespace {

// For a pick list the value stored with the chosen item is taken, not its caption; any other
// widget gives an empty string.
QString EditorText(QWidget* editor)
{
    if (auto* box = qobject_cast<QComboBox*>(editor))
        return box->currentData().toString();
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        return edit->text();
    return {};
}

} // namespace

// Red background marks text the page model refuses, white text it accepts.
void SetEditorColour(QWidget* editor, bool invalid)
{
    QPalette pal = editor->palette();
    pal.setColor(QPalette::Base, invalid ? QColor(Qt::red) : QColor(Qt::white));
    editor->setPalette(pal);
}

// Paints the cells as the page model says and makes the in-place editors: a line edit, or a pick
// list where the model offers one.
class TRecordDelegate : public QStyledItemDelegate
{
public:
    explicit TRecordDelegate(TRecordGrid* grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {}

    void
    paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        // col is the page model's column, one more than the table column.
        const int row = index.row(), col = index.column() + 1;
        TRecordPageModel& model = m_grid->PageModel();
        p->save();
        p->fillRect(r, option.palette.color(QPalette::Base));
        if (m_grid->CurrentListedRow() == row) {
            // The current row is framed: a line along the top and one just above the bottom.
            p->setPen(QPen(ToQColor(kMatrixSelectionColour), 1));
            // QRect's right() is left + width - 1, so this reaches one pixel further, to the
            // cell's full edge.
            const int right = r.left() + r.width();
            p->drawLine(r.left(), r.top(), right, r.top());
            p->drawLine(r.left(), r.bottom() - 1, right, r.bottom() - 1);
        }
        bool grey = false;
        // Through grey the page model can ask for the palette's disabled text colour instead of
        // its own colour.
        const TColor colour = model.CellColour(row, col, grey);
        p->setPen(grey ? option.palette.color(QPalette::Disabled, QPalette::Text)
                       : ToQColor(colour));
        // The clip keeps long text from spilling into the next cell, since word wrap is off.
        p->setClipRect(r);
        // Text starts 5 pixels in and 5 below the top, which the row height from LayOutColumns
        // (font height + 8) leaves room for.
        p->drawText(QPoint(r.left() + 5, r.top() + 5 + option.fontMetrics.ascent()),
                    QString::fromStdString(model.CellText(row, col)));
        // The dotted focus frame is drawn only on the focused grid's current cell, inset so it
        // stays clear of the row frame drawn above.
        if (m_grid->hasFocus() && index == m_grid->currentIndex()) {
            p->setPen(QPen(option.palette.color(QPalette::Text), 1, Qt::DotLine));
            p->drawRect(r.adjusted(1, 1, -2, -3));
        }
        p->restore();
    }

    QWidget* createEditor(QWidget* parent,
                          const QStyleOptionViewItem&,
                          const QModelIndex& index) const override
    {
        const int row = index.row(), col = index.column() + 1;
        TRecordGrid* grid = m_grid;
        QWidget* editor = nullptr;
        // Non-empty choices mean a pick list; each item carries its value as item data, which
        // EditorText and setEditorData match on.
        const std::vector<TEditChoice> choices = grid->PageModel().EditChoices(row, col);
        if (!choices.empty()) {
            auto* box = new QComboBox(parent);
            box->setObjectName("_cmbEditor");
            for (const auto& c : choices)
                box->addItem(QString::fromStdString(c.Caption), QString::fromStdString(c.Value));
            // The row and column are captured when the editor is made, so every change is checked
            // against the cell it was opened on.
            connect(box, &QComboBox::currentIndexChanged, grid, [grid, box, row, col] {
                grid->EditorChanged(box, row, col);
            });
            editor = box;
        } else {
            auto* edit = new QLineEdit(parent);
            edit->setObjectName("_edtEditor");
            // Without a frame the line edit fits the cell rectangle exactly.
            edit->setFrame(false);
            connect(edit, &QLineEdit::textChanged, grid, [grid, edit, row, col] {
                grid->EditorChanged(edit, row, col);
            });
            editor = edit;
        }
        // Starts white; EditorChanged turns it red once the text fails the check.
        SetEditorColour(editor, false);
        // The grid keeps the open editor; ResetRows and closeEditor forget it again.
        grid->m_editor = editor;
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // Filling the editor is no edit: its change handler stays quiet.
        const QSignalBlocker block(editor);
        const QString text =
            QString::fromStdString(m_grid->PageModel().EditText(index.row(), index.column() + 1));
        // A value that is not in the list selects the first item, since findData then gives -1.
        if (auto* box = qobject_cast<QComboBox*>(editor))
            box->setCurrentIndex(std::max(0, box->findData(text)));
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setText(text);
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        // Writing back goes through the grid, which commits to the page model and repaints the
        // row; the table model itself stores nothing.
        m_grid->CommitEditor(editor, index.row(), index.column() + 1);
    }

    void updateEditorGeometry(QWidget* editor,
                              const QStyleOptionViewItem& option,
                              const QModelIndex&) const override
    {
        editor->setGeometry(option.rect);
    }

private:
    TRecordGrid* m_grid;
};

// splitCursor only sets the handle column's cursor; dragging works either way.
TRecordGrid::TRecordGrid(QWidget* parent, std::unique_ptr<TRecordPageModel> model, bool splitCursor)
    : QTableView(parent)
    , m_model(std::move(model))
{
    m_table = new TRecordTableModel(*m_model, this);
    setModel(m_table);
    setItemDelegate(new TRecordDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Double-click, the platform's edit key or any typed key opens an editor, so typing over a
    // cell starts editing it.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setShowGrid(true);
    setWordWrap(false);
    // Tab leaves the grid instead of moving between cells.
    setTabKeyNavigation(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    // The vertical header serves as the column of drag handles: fixed row sizes, not clickable,
    // and eventFilter takes its viewport's mouse events.
    QHeaderView* handles = verticalHeader();
    handles->setSectionResizeMode(QHeaderView::Fixed);
    handles->setHighlightSections(false);
    handles->setSectionsClickable(false);
    handles->viewport()->installEventFilter(this);
    if (splitCursor)
        handles->viewport()->setCursor(Qt::SplitVCursor);
}

TRecordGrid::~TRecordGrid()
{
    // The table model refers to the page model: let it go first, telling no one.
    m_updating = true;
    blockSignals(true);
    // Detaching first makes the view drop its indexes into the table model before that model is
    // deleted.
    setModel(nullptr);
    delete m_table;
}

void TRecordGrid::LayOutColumns()
{
    const QFontMetrics fm = fontMetrics();
    // One unit is a digit's width plus 10 pixels; with an 8-pixel digit the unit is 18, giving
    // columns of 54, 144 and 54 pixels unless a caption is wider.
    m_cellSize = fm.horizontalAdvance('0') + 10;
    QHeaderView* handles = verticalHeader();
    // Lowering the header's minimum keeps it from overriding the row height chosen next.
    handles->setMinimumSectionSize(1);
    // A row holds its text 5 pixels below its top, whatever the font's proportions.
    handles->setDefaultSectionSize(std::max(m_cellSize, fm.height() + 8));
    handles->setFixedWidth(m_cellSize);
    // Columns of 3, 8 and 3 units, each at least as wide as its caption.
    const int units[] = {3, 8, 3};
    for (int c = 0; c < 3; ++c) {
        const QString caption = m_table->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        setColumnWidth(c,
                       std::max(units[c] * m_cellSize,
                                horizontalHeader()->fontMetrics().horizontalAdvance(caption) + 16));
    }
    // SetFilter and Relist lay out the columns only while this is unset.
    m_laidOut = true;
}

void TRecordGrid::ResetRows()
{
    // The reset moves the toolkit's current index; m_updating keeps currentChanged from announcing
    // that, because callers select and announce afterwards.
    m_updating = true;
    m_table->Reset();
    m_updating = false;
    // The reset closes any open editor, so the pointer is dropped.
    m_editor = nullptr;
}

// A new filter always lands on the first listed record in the description column; with nothing
// listed, Announce(-1) tells listeners there is no record.
void TRecordGrid::SetFilter(const std::string& text)
{
    m_model->SetFilter(text);
    if (!m_laidOut)
        LayOutColumns();
    ResetRows();
    if (!SelectRow(1, lcDescription))
        Announce(-1);
}

// Re-reads the records and keeps the current record, the scroll position and the column while that
// record is still listed; otherwise it falls back as SetFilter does.
void TRecordGrid::Relist()
{
    // Id, top row and column are taken before Refresh, because the refresh and the reset change
    // which record each row number means.
    const int current = CurrentListedRow();
    const int64_t id = m_model->IdAt(current);
    const int top = TopRow(), col = Col();
    m_model->Refresh();
    if (!m_laidOut)
        LayOutColumns();
    ResetRows();
    // current < 0 means no record was current, so the id from IdAt is not looked up.
    const int row = current >= 0 ? m_model->RowOf(id) : -1;
    if (row >= 0) {
        // Scrolling first means SelectRow's scrollTo moves the view only when the record has left
        // it.
        SetTopRow(top);
        SelectRow(row + 1, col);
    } else if (!SelectRow(1, lcDescription)) {
        Announce(-1);
    }
}

// Row 0 is not a record (Row() gives 0 for no current cell), so the records are rows 1 to
// RowCount() - 1.
int TRecordGrid::RowCount() const
{
    return m_model->Count() + 1;
}

int TRecordGrid::Row() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

int TRecordGrid::Col() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() + 1 : 0;
}

int TRecordGrid::TopRow() const
{
    // rowAt(0) is the record at the viewport's top edge; an empty view gives 0.
    const int row = rowAt(0);
    return row < 0 ? 0 : row + 1;
}

void TRecordGrid::SetTopRow(int row)
{
    // With per-item scrolling the scroll bar value is the first visible 0-based row, so grid row 1
    // means value 0.
    verticalScrollBar()->setValue(std::max(0, row - 1));
}

// Rows outside 1..Count are refused without touching the selection, and the column is clamped into
// 1..3: SelectRow(4, 9) selects table index (3, 2). The change is silenced and then announced
// once, after scrolling.
bool TRecordGrid::SelectRow(int row, int col)
{
    if (row < 1 || row > m_model->Count())
        return false;
    const QModelIndex index = m_table->index(row - 1, std::clamp(col, 1, 3) - 1);
    m_updating = true;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_updating = false;
    scrollTo(index);
    Announce(row - 1);
    return true;
}

// -2 means no override; while Announce runs, this reports the announced row, so OnSelectionChange
// handlers see that row even where the toolkit's current index differs, as with -1 for an empty
// list.
int TRecordGrid::CurrentListedRow() const
{
    if (m_override != -2)
        return m_override;
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TRecordGrid::Announce(int listedRow)
{
    m_override = listedRow;

    // The guard's destructor restores -2 even when a handler throws.
    struct TClear
    {
        int& value;

        ~TClear() { value = -2; }
    } clear{m_override};

    emit OnSelectionChange();
    // Repaints so the delegate moves the current-row frame.
    viewport()->update();
}

void TRecordGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Changes the grid makes itself are announced by their callers; a click or an arrow key is
    // announced here.
    QTableView::currentChanged(current, previous);
    if (!m_updating)
        Announce(current.isValid() ? current.row() : -1);
    viewport()->update();
}

// from and to are grid rows. After the page model reorders, the record is found again by id so the
// cursor follows it, in the current column but at least lcNumber. When the model refuses the move,
// nothing changes and false is returned.
bool TRecordGrid::MoveRow(int from, int to)
{
    const int64_t id = m_model->IdAt(from - 1);
    const int top = TopRow();
    const int col = std::max(Col(), static_cast<int>(lcNumber));
    if (!m_model->Move(from - 1, to - 1))
        return false;
    ResetRows();
    SetTopRow(top);
    SelectRow(m_model->RowOf(id) + 1, col);
    return true;
}

int TRecordGrid::ColumnWidthsSum() const
{
    // The handle column's width is counted too.
    int sum = verticalHeader()->width();
    for (int c = 0; c < m_table->columnCount({}); ++c)
        sum += columnWidth(c);
    return sum;
}

// Grid rows and columns below 1 give an empty rectangle; otherwise the cell's rectangle is in
// viewport coordinates.
QRect TRecordGrid::CellRect(int row, int col) const
{
    if (row < 1 || col < 1)
        return {};
    return visualRect(m_table->index(row - 1, col - 1));
}

// In the handle column's viewport coordinates, spanning its full width; rows outside the list give
// an empty rectangle.
QRect TRecordGrid::HandleRect(int row) const
{
    const QHeaderView* handles = verticalHeader();
    if (row < 1 || row > m_model->Count())
        return {};
    return QRect(0,
                 handles->sectionViewportPosition(row - 1),
                 handles->width(),
                 handles->sectionSize(row - 1));
}

QWidget* TRecordGrid::HandleColumn() const
{
    return verticalHeader()->viewport();
}

// Refuses rows outside the list and cells the page model marks read-only; the result says whether
// an editor actually opened, since edit() may still decline.
bool TRecordGrid::StartEdit(int row, int col)
{
    if (row < 1 || row > m_model->Count() || !m_model->CanEdit(row - 1, col))
        return false;
    SelectRow(row, col);
    edit(m_table->index(row - 1, col - 1));
    return state() == QAbstractItemView::EditingState;
}

void TRecordGrid::EditorChanged(QWidget* editor, int listedRow, int col)
{
    // Ignores changes made while the grid rebuilds or selects.
    if (m_updating)
        return;
    const std::string text = EditorText(editor).toStdString();
    TCellCheck check;
    // When Guarded reports a failure, the editor keeps its colour and tooltip.
    if (!Guarded([&] { check = m_model->CheckEdit(listedRow, col, text); }))
        return;
    SetEditorColour(editor, !check.Valid);
    // Why the text is refused, where the user types.
    const QString problem = QString::fromStdString(check.Problem);
    editor->setToolTip(problem);
    if (problem.isEmpty())
        QToolTip::hideText();
    else if (editor->isVisible())
        QToolTip::showText(editor->mapToGlobal(QPoint(0, editor->height())), problem, editor);
    // The page model reports when the typed text changes what the page shows, so listeners redraw
    // from it.
    if (check.ShownChanged)
        Announce(listedRow);
}

void TRecordGrid::CommitEditor(QWidget* editor, int listedRow, int col)
{
    const std::string text = EditorText(editor).toStdString();
    QToolTip::hideText();
    // The commit may fail inside Guarded; the row is repainted and the selection announced either
    // way, so the page shows what is stored.
    Guarded([&] { m_model->CommitEdit(listedRow, col, text); });
    m_table->RowChanged(listedRow);
    Announce(CurrentListedRow());
}

void TRecordGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Whatever was typed and not committed is dropped: the record stays as stored.
    const bool pending = m_model->PendingId() != 0;
    m_model->CancelEdit();
    m_editor = nullptr;
    QToolTip::hideText();
    QTableView::closeEditor(editor, hint);
    if (pending)
        Announce(CurrentListedRow());
}

void TRecordGrid::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    if ((e->modifiers() & Qt::ControlModifier) && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        // The current record moves one row within the full order, and the cursor with it.
        const int row = Row();
        // Up stops at row 1 and Down at the last record, RowCount() - 1; the key is consumed
        // either way, so the view does not move the cursor as well.
        if (key == Qt::Key_Up && row > 1)
            Guarded([&] { MoveRow(row, row - 1); });
        else if (key == Qt::Key_Down && row >= 1 && row < RowCount() - 1)
            Guarded([&] { MoveRow(row, row + 1); });
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

// Gives a 0-based listed row, or -1 off the rows.
int TRecordGrid::HandleRowAt(int y) const
{
    return verticalHeader()->logicalIndexAt(y);
}

bool TRecordGrid::eventFilter(QObject* watched, QEvent* e)
{
    // Only the handle column's viewport is handled here; other objects go to the base filter.
    if (watched != verticalHeader()->viewport())
        return QTableView::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        // Other buttons fall through to the default handling.
        if (m->button() != Qt::LeftButton)
            break;
        const int row = HandleRowAt(m->position().toPoint().y());
        if (row >= 0) {
            m_dragging = true;
            m_dragFrom = m_dragTo = row;
        }
        // The press is consumed even when no row was hit.
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_dragging)
            break;
        const int y = static_cast<QMouseEvent*>(e)->position().toPoint().y();
        int row = HandleRowAt(y);
        // Above the handles the drag clamps to the top visible record, below them to the last
        // record: with 10 records, dragging past the end gives row 9.
        if (row < 0)
            row = y < 0 ? std::max(0, rowAt(0)) : m_model->Count() - 1;
        if (row != m_dragTo) {
            m_dragTo = row;
            viewport()->update();
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_dragging)
            break;
        m_dragging = false;
        const int from = m_dragFrom, to = m_dragTo;
        viewport()->update();
        // A drop on another row moves the record there, with listed rows shifted to grid rows; a
        // press and release on the same row selects it, keeping the column but at least the
        // description column.
        if (to >= 0 && to != from)
            Guarded([&] { MoveRow(from + 1, to + 1); });
        else if (from >= 0)
            SelectRow(from + 1, std::max(Col(), static_cast<int>(lcDescription)));
        return true;
    }
    // Double-clicks on a handle are swallowed, so they open no editor.
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        break;
    }
    return QTableView::eventFilter(watched, e);
}

void TRecordGrid::paintEvent(QPaintEvent* e)
{
    QTableView::paintEvent(e);
    // The drop line is drawn only while a drag points at another row.
    if (!m_dragging || m_dragTo < 0 || m_dragTo == m_dragFrom)
        return;
    // Where the dragged row will land.
    QPainter p(viewport());
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    // Moving down, the line goes under the target row, since the record lands after it; moving up,
    // over it: from 2 to 5 the line lies along row 5's bottom.
    const int y = rowViewportPosition(m_dragTo) + (m_dragTo > m_dragFrom ? rowHeight(m_dragTo) : 0);
    p.drawLine(0, y, viewport()->width(), y);
}
