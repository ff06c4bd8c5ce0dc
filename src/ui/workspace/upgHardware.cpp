/*
 * Shows and edits the project's hardware catalogue and its two key-blank texts. THardwareModel
 * exposes the catalogue as a two-column grid that asks the project for its items on every call.
 * THardwareDelegate opens line editors whose changes flow into the page's edit buffer through
 * BeginEdit, EditTextChanged and EndEdit, and each button runs a command that ends with
 * RefreshView. Refill reloads the blank boxes and the model, keeping the selection by item id, or
 * by row when that item is gone. ArrangeControls places every widget by hand from the font's
 * metrics and the size of the widget holding the page, which the page watches through an event
 * filter moved on each parent change.
 */
#include "ui/workspace/upgHardware.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uPrompts.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/common/uTranslateWidgets.h"
#include "ui/storage/udlgNewHardware.h"
#include "ui/storage/ufrmHardwareGroups.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>

#include <algorithm>

namespace {

// Looked up at each call rather than cached, so callers always reach the project file the global
// shell holds at that moment.
TTumbralFile& Project()
{
    return Global().ProjectFile();
}

// Red with white text while a text cannot be stored, the usual colours otherwise.
void ShowRefused(QLineEdit* edit, bool refused, const QString& problem)
{
    // The application palette for this widget gives the colours to return to; the edit's own
    // palette is copied and changed so its other roles are kept.
    QPalette normal = QApplication::palette(edit);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, refused ? QColor(255, 0, 0) : normal.color(QPalette::Base));
    p.setColor(QPalette::Text, refused ? QColor(255, 255, 255) : normal.color(QPalette::Text));
    edit->setPalette(p);
    edit->setToolTip(problem);
    // The tip pops up at once below the box only when there is a message and the box is on screen;
    // an empty message still clears the hover tip set above.
    if (refused && !problem.isEmpty() && edit->isVisible())
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), problem, edit);
}

// An empty code means no problem and gives an empty string; otherwise the translated message is
// formatted with the offending text as its one argument.
QString ProblemText(const std::string& code, const std::string& text)
{
    return code.empty() ? QString()
                        : QString::fromStdString(TumbralFormat(Translate(code), {text}));
}

} // namespace

// The catalogue in part-number order, read from the project at every look, so the grid never
// holds an item that a reload replaced.
class THardwareModel : public QAbstractTableModel
{
public:
    explicit THardwareModel(QObject* parent)
        : QAbstractTableModel(parent)
    {}

    // Only here is m_rows set, so the row count the view sees stays fixed between resets even if
    // the project changes meanwhile; a closed project gives zero rows.
    void Refill()
    {
        beginResetModel();
        m_rows = Project().IsOpen() ? Project().HardwareCount() : 0;
        endResetModel();
    }

    // Rows are positions in HardwareByPartNumber, fetched again each time; a row outside m_rows or
    // the current list gives null, so a stale index after the catalogue shrank yields no item
    // instead of reading past the end.
    PHardware ItemAt(int row) const
    {
        if (!Project().IsOpen())
            return nullptr;
        const auto& items = Project().HardwareByPartNumber();
        return row >= 0 && row < m_rows && row < static_cast<int>(items.size()) ? items[row]
                                                                                : nullptr;
    }

    // Linear scan over the shown rows; -1 when the id has no row, which callers use to tell
    // whether an item survived a reload.
    int RowOf(int64_t id) const
    {
        for (int r = 0; r < m_rows; ++r)
            if (PHardware h = ItemAt(r); h && h->hardware_id == id)
                return r;
        return -1;
    }

    // A flat table: only the invisible root has rows and columns.
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : m_rows;
    }

    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : 2;
    }

    // Column 0 is the part number and column 1 the description, for display and editing alike; the
    // project's default item is drawn bold and italic. A row with no item gives an empty value for
    // every role.
    QVariant data(const QModelIndex& index, int role) const override
    {
        PHardware h = ItemAt(index.row());
        if (!h)
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return QString::fromStdString(index.column() == 0 ? h->part_number
                                                              : h->part_description);
        if (role == Qt::FontRole && h->hardware_id == Project().DefaultHardwareId()) {
            QFont font;
            font.setBold(true);
            font.setItalic(true);
            return font;
        }
        return {};
    }

    // Section 0 gets the part-number title and any other section the description title; vertical
    // or non-display requests get nothing.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? Tr("col_PartNumber") : Tr("col_PartDescription");
    }

    // Every cell is editable; what is stored is decided by the page when editing ends, not by this
    // model.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }

private:
    // Row count as of the last Refill.
    int m_rows = 0;
};

namespace {

// The in-place editor of the grid: it reports to the page, which keeps the edit buffer.
class THardwareDelegate : public QStyledItemDelegate
{
public:
    explicit THardwareDelegate(TpgHardware* page)
        : QStyledItemDelegate(page)
        , m_page(page)
    {}

    // Opening an editor first copies the row's item into the page's buffer; each text change then
    // goes to the page, whose answer colours the editor red and sets its tooltip. The column is
    // captured as a number, so the handler does not hold the model index.
    QWidget* createEditor(QWidget* parent,
                          const QStyleOptionViewItem&,
                          const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setObjectName("_edtCell");
        editor->setFrame(false);
        m_page->BeginEdit(index.row());
        const int column = index.column();
        connect(editor, &QLineEdit::textChanged, editor, [this, editor, column](const QString& t) {
            QString problem;
            bool red = m_page->EditTextChanged(column, t, &problem);
            ShowRefused(editor, red, problem);
        });
        return editor;
    }

    // The editor starts with the EditRole text, which is the stored value of that field.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
    }

    // Nothing is written through the model: the page's buffer already holds the editor's trimmed
    // text, and EndEdit stores it and reloads the grid.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override
    {
        m_page->EndEdit();
    }

private:
    // Not owned; the delegate is a child of the page.
    TpgHardware* m_page;
};

} // namespace

// Builds and names every child by hand; no Qt layout manages them, ArrangeControls positions them.
// Refill fills the boxes and the grid before InitializeForm runs.
TpgHardware::TpgHardware(QWidget* parent)
    : TfrmTumbralBase(parent)
{
    setObjectName("pgHardware");
    auto label = [](QWidget* parent, const char* name) {
        auto* l = new QLabel(parent);
        l->setObjectName(name);
        return l;
    };
    auto button = [](QWidget* parent, const char* name) {
        auto* b = new QPushButton(parent);
        b->setObjectName(name);
        // Without auto-default a focused button cannot become the default that Enter would press.
        b->setAutoDefault(false);
        SetBorderSpacingAround(b, 2);
        return b;
    };

    gbKeyBlank = new QGroupBox(this);
    gbKeyBlank->setObjectName("gbKeyBlank");
    lblBlankCode = label(gbKeyBlank, "lblBlankCode");
    edtBlankCode = new QLineEdit(gbKeyBlank);
    edtBlankCode->setObjectName("edtBlankCode");
    lblBlankDescription = label(gbKeyBlank, "lblBlankDescription");
    edtBlankDescription = new QLineEdit(gbKeyBlank);
    edtBlankDescription->setObjectName("edtBlankDescription");
    // editingFinished stores the text, textEdited only checks and colours it. textEdited fires for
    // typing but not for setText, so the texts Refill puts in do not trigger a check.
    for (QLineEdit* edit : {edtBlankCode, edtBlankDescription}) {
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { BlankEdited(edit); });
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { BlankTextChanged(edit); });
    }

    gbLockHardware = new QGroupBox(this);
    gbLockHardware->setObjectName("gbLockHardware");
    _pnlLockButtons = new QWidget(gbLockHardware);
    _pnlLockButtons->setObjectName("_pnlLockButtons");
    btnInsert = button(_pnlLockButtons, "btnInsert");
    btnDelete = button(_pnlLockButtons, "btnDelete");
    btnSetAsDefault = button(_pnlLockButtons, "btnSetAsDefault");
    btnClearDefault = button(_pnlLockButtons, "btnClearDefault");
    grdHardware = new QTableView(gbLockHardware);
    grdHardware->setObjectName("grdHardware");
    m_model = new THardwareModel(this);
    grdHardware->setModel(m_model);
    grdHardware->setItemDelegate(new THardwareDelegate(this));
    // One whole row at a time, so SelectedHardware never sees more than one selected row.
    grdHardware->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdHardware->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any key pressed on a cell opens its editor, which calls BeginEdit for that row.
    grdHardware->setEditTriggers(QAbstractItemView::DoubleClicked
                                 | QAbstractItemView::EditKeyPressed
                                 | QAbstractItemView::AnyKeyPressed);
    grdHardware->verticalHeader()->hide();
    grdHardware->horizontalHeader()->setStretchLastSection(true);
    grdHardware->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grdHardware->setWordWrap(false);
    // A change of selection only updates the buttons' states; it never reloads the catalogue.
    connect(grdHardware->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        RefreshView();
    });

    _pnlButtons = new QWidget(this);
    _pnlButtons->setObjectName("_pnlButtons");
    btnSave = button(_pnlButtons, "btnSave");
    btnLoad = button(_pnlButtons, "btnLoad");
    btnCopy = button(_pnlButtons, "btnCopy");
    btnPaste = button(_pnlButtons, "btnPaste");

    // Every command refreshes the controls however it ends.
    auto command = [this](void (TpgHardware::*work)()) {
        return [this, work] {
            // Kept as two separate Guarded calls so an exception from the work cannot skip the
            // refresh that follows it.
            Guarded([this, work] { (this->*work)(); });
            Guarded([this] { RefreshView(); });
        };
    };
    connect(btnInsert, &QPushButton::clicked, this, command(&TpgHardware::InsertHardware));
    connect(btnDelete, &QPushButton::clicked, this, command(&TpgHardware::DeleteSelected));
    connect(
        btnSetAsDefault, &QPushButton::clicked, this, command(&TpgHardware::SetSelectedAsDefault));
    connect(btnClearDefault, &QPushButton::clicked, this, command(&TpgHardware::ClearDefault));
    connect(btnCopy, &QPushButton::clicked, this, command(&TpgHardware::CopyCatalogue));
    connect(btnPaste, &QPushButton::clicked, this, command(&TpgHardware::PasteCatalogue));
    connect(btnSave, &QPushButton::clicked, this, command(&TpgHardware::SaveGroup));
    connect(btnLoad, &QPushButton::clicked, this, command(&TpgHardware::LoadGroup));

    for (QGroupBox* box : {gbKeyBlank, gbLockHardware})
        SetInnerBorder(box, 6);
    for (QWidget* w : std::initializer_list<QWidget*>{
             lblBlankCode, edtBlankCode, lblBlankDescription, edtBlankDescription})
        SetBorderSpacingAround(w, 2);
    Refill();
    InitializeForm();
}

TpgHardware::~TpgHardware() = default;

// Refill reloads the data first; RefreshView then sets the enabled states from the selection it
// left.
void TpgHardware::RefreshPage()
{
    Refill();
    RefreshView();
}

void TpgHardware::TranslateForm()
{
    // TranslateTree reaches widgets only; the header strings come from Tr in headerData, so the
    // view is told to fetch them again.
    TranslateTree(this);
    // The header texts are phrases of their own.
    emit m_model->headerDataChanged(Qt::Horizontal, 0, 1);
    // Translated texts change the widths of labels and buttons, so the layout is redone last.
    ArrangeControls();
}

void TpgHardware::Refill()
{
    // The selected id and current row are read before the reset, since resetting the model clears
    // the selection. Afterwards the same item is chosen again; if it is gone, the same row
    // position is chosen, clamped to the last row: row 7 selected and 5 rows left gives row 4.
    // With a closed project the blank boxes keep their text.
    const int64_t selected = SelectedHardware() ? SelectedHardware()->hardware_id : 0;
    const int selectedRow = grdHardware->currentIndex().row();
    TTumbralFile& f = Project();
    if (f.IsOpen()) {
        edtBlankCode->setText(QString::fromStdString(f.GetInfo("BlankPartCode")));
        edtBlankDescription->setText(QString::fromStdString(f.GetInfo("BlankDescription")));
    }
    // The boxes now show stored values, so any red left from typing is cleared.
    for (QLineEdit* edit : {edtBlankCode, edtBlankDescription})
        ShowRefused(edit, false, {});
    m_model->Refill();
    if (selected != 0 && m_model->RowOf(selected) >= 0)
        SelectHardware(selected);
    else if (selectedRow >= 0 && m_model->rowCount() > 0)
        grdHardware->selectRow(std::min(selectedRow, m_model->rowCount() - 1));
}

PHardware TpgHardware::SelectedHardware() const
{
    // Reads the selection model rather than currentIndex, so a cleared selection gives null even
    // while the view still has a current cell.
    const QModelIndexList rows = grdHardware->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : m_model->ItemAt(rows.front().row());
}

void TpgHardware::SelectHardware(int64_t id)
{
    // The current index is set as well as the selection so keyboard moves and editing start on
    // that row; an id with no row clears the selection.
    const int row = m_model->RowOf(id);
    if (row < 0) {
        grdHardware->clearSelection();
        return;
    }
    grdHardware->setCurrentIndex(m_model->index(row, 0));
    grdHardware->selectRow(row);
}

void TpgHardware::RefreshView()
{
    // Delete is enabled only where the project allows deleting the item; Set as default only for a
    // selected item that is not already the default; Clear default whenever a default exists. With
    // no project open defaultId is 0 and item null, so these buttons and the other inputs all go
    // disabled. The repaint picks up a changed default's bold italic font.
    const bool open = Project().IsOpen();
    PHardware item = open ? SelectedHardware() : nullptr;
    const int64_t defaultId = open ? Project().DefaultHardwareId() : 0;
    btnDelete->setEnabled(item && Project().CanDeleteHardware(item->hardware_id));
    btnClearDefault->setEnabled(defaultId != 0);
    btnSetAsDefault->setEnabled(item && item->hardware_id != defaultId);
    for (QWidget* w : std::initializer_list<QWidget*>{
             btnInsert, btnSave, btnLoad, btnCopy, btnPaste, edtBlankCode, edtBlankDescription})
        w->setEnabled(open);
    grdHardware->viewport()->update();
}

void TpgHardware::BlankTextChanged(QLineEdit* edit)
{
    // Checks the trimmed text while it is typed, without storing it; the box goes red with the
    // message whenever HardwareTextProblem returns a code.
    const auto field = edit == edtBlankCode ? TTumbralFile::THardwareField::BlankCode
                                            : TTumbralFile::THardwareField::BlankDescription;
    const std::string text = edit->text().trimmed().toStdString();
    const std::string problem = TTumbralFile::HardwareTextProblem(field, text);
    ShowRefused(edit, !problem.empty(), ProblemText(problem, text));
}

void TpgHardware::BlankEdited(QLineEdit* edit)
{
    // Runs when the box loses focus or Enter is pressed. An unchanged text only puts the stored
    // form back, so "  A1 " becomes "A1"; otherwise the setter is tried and the box then shows
    // what the project holds.
    if (!Project().IsOpen())
        return;
    const std::string text = edit->text().trimmed().toStdString();
    const std::string stored =
        Project().GetInfo(edit == edtBlankCode ? "BlankPartCode" : "BlankDescription");
    if (text == stored) {
        edit->setText(QString::fromStdString(stored));
        return;
    }
    // A refused text is reported and the stored one comes back.
    Guarded([&] {
        if (edit == edtBlankCode)
            Project().SetBlankPartCode(text);
        else
            Project().SetBlankDescription(text);
    });
    edit->setText(QString::fromStdString(
        Project().GetInfo(edit == edtBlankCode ? "BlankPartCode" : "BlankDescription")));
    // The shown text is now the stored one, so any red from typing is cleared.
    ShowRefused(edit, false, {});
}

void TpgHardware::InsertHardware()
{
    // A system type edits the new record with its own editor; without one the generic new-hardware
    // dialog asks. Cancelling either leaves the catalogue unchanged.
    RHardware hardware;
    TSystemType* type = Project().GetSystemType();
    const bool chosen =
        type ? type->EditHardware(hardware) : TdlgNewHardware::Ask(window(), hardware);
    if (!chosen)
        return;
    PHardware item = nullptr;
    // item stays null when the insert throws, so id is 0 and the selection stays where Refill put
    // it.
    Guarded([&] { item = Project().InsertHardware(hardware); });
    const int64_t id = item ? item->hardware_id : 0;
    Refill();
    if (id != 0)
        SelectHardware(id);
}

void TpgHardware::DeleteSelected()
{
    PHardware item = SelectedHardware();
    if (!item)
        return;
    // The row is taken before deleting, because afterwards RowOf can no longer find the item.
    const int row = m_model->RowOf(item->hardware_id);
    Project().DeleteHardware(item->hardware_id);
    m_model->Refill();
    // The same row, or the one above when the last went.
    if (m_model->rowCount() > 0) {
        // Deleting row 4 of 5 leaves 4 rows, so keep = min(4, 3) = 3, the new last row.
        const int keep = std::min(row, m_model->rowCount() - 1);
        grdHardware->setCurrentIndex(m_model->index(keep, 0));
        grdHardware->selectRow(keep);
    }
}

void TpgHardware::SetSelectedAsDefault()
{
    // With no selected row nothing changes.
    if (PHardware item = SelectedHardware())
        Project().SetDefaultHardwareId(item->hardware_id);
}

void TpgHardware::ClearDefault()
{
    // 0 is the id meaning no default, the same value RefreshView and the model's font test
    // against.
    Project().SetDefaultHardwareId(0);
}

void TpgHardware::CopyCatalogue()
{
    // The same catalogue text that SaveGroup stores and ApplyCatalogue reads back.
    QApplication::clipboard()->setText(QString::fromStdString(Project().HardwareText()));
}

void TpgHardware::PasteCatalogue()
{
    // Clipboard text of any origin is passed on; the project decides what of it it accepts.
    ApplyCatalogue(QApplication::clipboard()->text().toStdString());
}

void TpgHardware::ApplyCatalogue(const std::string& text)
{
    // The lines before a failing one stay applied: they are shown before the error is.
    try {
        // Refill runs on both paths so the grid never shows an older catalogue than the project's;
        // the exception is rethrown to the caller.
        Project().ApplyHardwareText(text);
    } catch (...) {
        Refill();
        throw;
    }
    Refill();
}

void TpgHardware::SaveGroup()
{
    std::string name;
    // A cancelled prompt or an empty name saves nothing; the group gets the catalogue text as it
    // is at this moment.
    if (!GlobalPrompts().InputText(
            Translate("New Hardware Group"), Translate("Hardware Group Name"), name)
        || name.empty())
        return;
    Global().SaveHardwareGroup(0, name, Project().HardwareText());
}

void TpgHardware::LoadGroup()
{
    const int64_t id = TfrmHardwareGroups::SelectHardwareGroup(window());
    // 0 from the group chooser means nothing was chosen.
    if (id == 0)
        return;
    ApplyCatalogue(Global().ReadHardwareGroup(id));
}

void TpgHardware::BeginEdit(int row)
{
    // The buffer is a copy, so typing never touches the stored record; a row with no item marks
    // the buffer invalid and the later edit calls then do nothing.
    PHardware item = m_model->ItemAt(row);
    m_bufferValid = item != nullptr;
    m_buffer = item ? *item : RHardware{};
}

bool TpgHardware::EditTextChanged(int column, const QString& text, QString* problem)
{
    // Each change overwrites one field of the buffer with the trimmed text. For the part number, a
    // clash with another item is looked for only when the text itself passes, and the item's own
    // number is no clash, so retyping it keeps the editor white.
    if (!m_bufferValid)
        return false;
    const std::string trimmed = text.trimmed().toStdString();
    std::string code;
    if (column == 0) {
        m_buffer.part_number = trimmed;
        code = TTumbralFile::HardwareTextProblem(TTumbralFile::THardwareField::PartNumber, trimmed);
        PHardware other = Project().FindHardwareByPartNumber(trimmed);
        if (code.empty() && other && other->hardware_id != m_buffer.hardware_id)
            code = "ERROR_PartNumberInUse";
    } else {
        m_buffer.part_description = trimmed;
        code = TTumbralFile::HardwareTextProblem(TTumbralFile::THardwareField::PartDescription,
                                                 trimmed);
    }
    if (problem)
        *problem = ProblemText(code, trimmed);
    return !code.empty();
}

void TpgHardware::EndEdit()
{
    // Cleared first, so a second commit for the same editor does nothing.
    if (!m_bufferValid)
        return;
    m_bufferValid = false;
    const RHardware buffer = m_buffer;
    PHardware other = Project().FindHardwareByPartNumber(buffer.part_number);
    // A part number that is empty or another item's, or an item deleted meanwhile: the edit is
    // dropped and the grid shows the stored values again.
    const bool stored = buffer.hardware_id != 0 && !buffer.part_number.empty()
                        && !(other && other->hardware_id != buffer.hardware_id)
                        && Project().FindHardware(buffer.hardware_id) != nullptr;
    // Texts the catalogue text cannot carry are reported by the project's refusal.
    if (stored)
        Guarded([&] { Project().UpdateHardware(buffer); });
    // Deferred: the view is still closing its editor.
    QMetaObject::invokeMethod(
        this,
        [this, id = buffer.hardware_id] {
            // Reselects by the buffer's id, so after a part-number change the selection follows
            // the item to its new place in part-number order.
            Refill();
            SelectHardware(id);
            RefreshView();
        },
        Qt::QueuedConnection);
}

bool TpgHardware::event(QEvent* e)
{
    // Shown in a scroll area: the grid follows the height of its viewport.
    if (e->type() == QEvent::ParentChange) {
        // The filter moves with the page: the old holder stops being watched and the new one
        // starts, and a page without a parent watches nothing.
        if (m_watchedParent)
            m_watchedParent->removeEventFilter(this);
        m_watchedParent = parentWidget();
        if (m_watchedParent)
            m_watchedParent->installEventFilter(this);
    }
    return TfrmTumbralBase::event(e);
}

bool TpgHardware::eventFilter(QObject* watched, QEvent* e)
{
    // Only resizes of the holder matter here; every event still goes on to the base class.
    if (watched == m_watchedParent && e->type() == QEvent::Resize)
        ArrangeControls();
    return TfrmTumbralBase::eventFilter(watched, e);
}

void TpgHardware::keyPressEvent(QKeyEvent* e)
{
    // A page embedded in the project window never closes or accepts on Escape or Enter.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    TfrmTumbralBase::keyPressEvent(e);
}

void TpgHardware::ArrangeControls()
{
    // btnPaste is the last control the constructor creates, so while it is null the page is not
    // built yet.
    if (!btnPaste)
        return;
    // Sizes derive from the font: rowHeight is the text height plus 10, and w the width of fifteen
    // zeros, used for the part-number column and the code box.
    const QFontMetrics metrics(font());
    const int rowHeight = metrics.height() + 10;
    const int w = metrics.horizontalAdvance(QString(15, '0'));
    const int margin = 5;

    // The button column first: the group boxes take what is left of the page's width.
    int buttonWidth = 0;
    for (QPushButton* b : {btnSave, btnLoad, btnCopy, btnPaste}) {
        AutoSizeWidget(b);
        buttonWidth = std::max(buttonWidth, b->width());
    }
    // room is the holder's width less the button column and three margins, left of the groups,
    // between, and right of the buttons; without a holder it is 0 and the narrowing below is
    // skipped.
    const int room = m_watchedParent ? m_watchedParent->width() - buttonWidth - 3 * margin : 0;

    auto arrangeBlank = [&](int descriptionWidth) {
        edtBlankCode->setFixedWidth(w);
        edtBlankDescription->setFixedWidth(descriptionWidth);
        TQtLayout grid;
        grid.AddRow({lblBlankCode, edtBlankCode});
        grid.AddRow({lblBlankDescription, edtBlankDescription});
        grid.SetColumnAlignment(TLayoutAlign::End, 0);
        grid.SetRowAlignment(TLayoutAlign::Centre, -1);
        grid.Arrange(gbKeyBlank);
    };
    // Laid out first with the full 7w description box so gbKeyBlank's width is known before
    // comparing it with room; w = 100 gives a 700-pixel box, and a group 50 pixels wider than room
    // is redone with 650.
    arrangeBlank(7 * w);
    // A narrow window shortens the description box (down to 3w) rather than scroll sideways.
    if (room > 0 && gbKeyBlank->width() > room)
        arrangeBlank(std::max(3 * w, 7 * w - (gbKeyBlank->width() - room)));
    {
        TQtLayout buttons;
        buttons.AddRow({btnInsert, btnDelete, btnSetAsDefault, btnClearDefault});
        buttons.Arrange(_pnlLockButtons);
    }
    grdHardware->verticalHeader()->setDefaultSectionSize(rowHeight);
    // Columns cannot be dragged below half of w; the part-number column starts at w and the
    // description stretches over the rest.
    grdHardware->horizontalHeader()->setMinimumSectionSize(w / 2);
    grdHardware->setColumnWidth(0, w);

    // Both group boxes take the width of the wider one, and the page's width when it has more.
    const QMargins frame = gbLockHardware->contentsMargins();
    // The candidates are the blank group, the lock buttons with the frame and 6 pixels inside on
    // each side, three w of grid with the same frame, and room.
    const int width = std::max({gbKeyBlank->width(),
                                _pnlLockButtons->width() + frame.left() + frame.right() + 12,
                                w * 3 + frame.left() + frame.right() + 12,
                                room});
    gbKeyBlank->setGeometry(margin, margin, width, gbKeyBlank->height());

    // The grid takes the height the page is shown in, and never less than ten rows.
    const int top = gbKeyBlank->geometry().bottom() + 1 + margin;
    const int available = m_watchedParent ? m_watchedParent->height() : 0;
    // The frame's top and bottom, 6 above the buttons, their height, 6 between them and the grid,
    // and 6 below the grid.
    const int fixedPart = frame.top() + frame.bottom() + 6 + _pnlLockButtons->height() + 6 + 6;
    // With rowHeight 26 the grid is at least 286 pixels; a 900-pixel holder with top 100 and
    // fixedPart 70 gives 900 - 100 - 5 - 70 = 725 instead.
    const int gridHeight = std::max(11 * rowHeight, available - top - margin - fixedPart);
    // Height 0, as only its left, top and width are used.
    const QRect inner(
        frame.left() + 6, frame.top() + 6, width - frame.left() - frame.right() - 12, 0);
    _pnlLockButtons->move(inner.left(), inner.top());
    grdHardware->setGeometry(
        inner.left(), _pnlLockButtons->geometry().bottom() + 1 + 6, inner.width(), gridHeight);
    gbLockHardware->setGeometry(
        margin, top, width, grdHardware->geometry().bottom() + 1 + 6 + frame.bottom());

    // The button column: saving and loading groups at the top, the clipboard at the bottom.
    const int bottom = gbLockHardware->geometry().bottom() + 1;
    const int left = gbKeyBlank->geometry().right() + 1 + margin;
    _pnlButtons->setGeometry(left, margin, buttonWidth, bottom - margin);
    // Save and Load start one text height below the panel's top and stack downward.
    int y = metrics.height();
    for (QPushButton* b : {btnSave, btnLoad}) {
        b->setGeometry(0, y, buttonWidth, b->height());
        y += b->height() + margin;
    }
    // Paste and Copy stack upward from the panel's bottom, which lines up with the lock group's
    // bottom.
    y = _pnlButtons->height();
    for (QPushButton* b : {btnPaste, btnCopy}) {
        y -= b->height();
        b->setGeometry(0, y, buttonWidth, b->height());
        y -= margin;
    }
    // The page is at least as tall as its holder, so a taller window leaves no gap below, and
    // grows past the holder when its content is taller.
    resize(left + buttonWidth + margin, std::max(bottom + margin, available));
}
