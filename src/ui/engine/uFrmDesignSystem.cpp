/*
 * Dialog that designs a custom system as a table of axes, one row each, with a kind pick list, a
 * name cell and an editable chambers list. Rows can be reordered by dragging the vertical header,
 * so the code reads cells through visual positions mapped to logical rows and relabels the rows A,
 * B, C in the order shown. Every edit, selection change or row move goes through RefreshView,
 * which enables OK only while the table has rows and AxisRowValid accepts each one. accept builds
 * the project through Guarded and closes only if that succeeded. Layout is done by hand and rerun
 * on every resize.
 */
#include "ui/engine/uFrmDesignSystem.h"

#include "core/common/TumbralTranslate.h"
#include "core/engine/composite/uAxis.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/common/uTranslateWidgets.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>

namespace {

// Logical column indices, unaffected by row moves.
constexpr int kTypeColumn = 0;
constexpr int kNameColumn = 1;
constexpr int kChambersColumn = 2;
constexpr int kMargin = 5;

QPushButton* Button(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    // Keeps Enter in a cell from pressing the first button.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmDesignSystem::TfrmDesignSystem(QWidget* parent)
    : TfrmTumbralBase(parent)
{
    setObjectName("frmDesignSystem");
    _pnlTop = new QWidget(this);
    _pnlTop->setObjectName("_pnlTop");
    btnAdd = Button(_pnlTop, "btnAdd");
    btnDelete = Button(_pnlTop, "btnDelete");
    grd = new QTableWidget(0, 3, this);
    grd->setObjectName("grd");
    grd->setSelectionBehavior(QAbstractItemView::SelectRows);
    grd->setSelectionMode(QAbstractItemView::SingleSelection);
    // Moving sections changes only visual order; logical indices stay, which is why LogicalRow
    // exists.
    grd->verticalHeader()->setSectionsMovable(true);
    grd->horizontalHeader()->setStretchLastSection(true);
    _pnlBottom = new QWidget(this);
    _pnlBottom->setObjectName("_pnlBottom");
    btnOk = Button(_pnlBottom, "btnOk");
    btnCancel = Button(_pnlBottom, "btnCancel");

    connect(btnAdd, &QPushButton::clicked, this, [this] { AddRow(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteSelectedRow(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { accept(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Changes in the combo boxes do not raise itemChanged, so AddRow connects them separately.
    connect(grd, &QTableWidget::itemChanged, this, [this] { RefreshView(); });
    connect(grd, &QTableWidget::itemSelectionChanged, this, [this] { RefreshView(); });
    connect(grd->verticalHeader(), &QHeaderView::sectionMoved, this, [this] { RefreshView(); });
    // Covers both the main Return key and the keypad Enter.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* ok = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        // Fires wherever focus is inside the dialog.
        ok->setContext(Qt::WindowShortcut);
        connect(ok, &QShortcut::activated, this, [this] {
            if (btnOk->isEnabled())
                btnOk->click();
        });
    }
    resize(520, 320);
    // Last, so every widget exists before translation, arrangement and the first refresh.
    InitializeForm();
}

int TfrmDesignSystem::LogicalRow(int visualRow) const
{
    // After the row at logical index 2 is dragged to the top, visual row 0 maps to logical row 2.
    return grd->verticalHeader()->logicalIndex(visualRow);
}

QComboBox* TfrmDesignSystem::TypeCell(int visualRow) const
{
    return qobject_cast<QComboBox*>(grd->cellWidget(LogicalRow(visualRow), kTypeColumn));
}

QComboBox* TfrmDesignSystem::ChambersCell(int visualRow) const
{
    return qobject_cast<QComboBox*>(grd->cellWidget(LogicalRow(visualRow), kChambersColumn));
}

void TfrmDesignSystem::AddRow()
{
    const int row = grd->rowCount();
    grd->insertRow(row);
    // The pick list: every registered axis kind, in registry order, by its translated name.
    auto* type = new QComboBox(grd);
    for (int i = 0; i < AxisClasses().Count(); ++i) {
        const std::string& name = AxisClasses().Get(i)->ClassName;
        // The item data holds the untranslated class name, which Rows reads back.
        type->addItem(TrS(name), QString::fromStdString(name));
    }
    // No kind is chosen, so a new row starts invalid and OK stays disabled.
    type->setCurrentIndex(-1);
    grd->setCellWidget(row, kTypeColumn, type);
    grd->setItem(row, kNameColumn, new QTableWidgetItem());
    auto* chambers = new QComboBox(grd);
    chambers->setEditable(true);
    // Suggestions 1 to 20; the edit box also accepts any other text, which AxisRowValid then
    // judges.
    for (int n = 1; n <= 20; ++n)
        chambers->addItem(QString::number(n));
    chambers->setCurrentIndex(-1);
    chambers->setEditText({});
    grd->setCellWidget(row, kChambersColumn, chambers);
    connect(type, &QComboBox::currentIndexChanged, this, [this] { RefreshView(); });
    connect(chambers, &QComboBox::editTextChanged, this, [this] { RefreshView(); });
    grd->setCurrentCell(row, kNameColumn);
    RefreshView();
}

void TfrmDesignSystem::DeleteSelectedRow()
{
    const QModelIndexList rows = grd->selectionModel()->selectedRows();
    // Falls back to the current cell's row when nothing is selected; -1 means there is no row to
    // delete.
    int row = rows.isEmpty() ? grd->currentRow() : rows.first().row();
    if (row < 0)
        return;
    grd->removeRow(row);
    RefreshView();
}

std::vector<RAxisRow> TfrmDesignSystem::Rows() const
{
    std::vector<RAxisRow> rows;
    for (int v = 0; v < grd->rowCount(); ++v) {
        RAxisRow row;
        // ClassName stays empty while no kind is chosen.
        if (QComboBox* type = TypeCell(v); type && type->currentIndex() >= 0)
            row.ClassName = type->currentData().toString().toStdString();
        if (QTableWidgetItem* name = grd->item(LogicalRow(v), kNameColumn))
            row.AxisName = name->text().toStdString();
        if (QComboBox* chambers = ChambersCell(v))
            row.Chambers = chambers->currentText().trimmed().toStdString();
        rows.push_back(row);
    }
    return rows;
}

bool TfrmDesignSystem::RowsValid() const
{
    const std::vector<RAxisRow> rows = Rows();
    // An empty table cannot make a system.
    if (rows.empty())
        return false;
    // Each check is given the whole list along with its index, so a row can be judged against the
    // others.
    for (size_t i = 0; i < rows.size(); ++i)
        if (!AxisRowValid(rows, i))
            return false;
    return true;
}

void TfrmDesignSystem::Relabel()
{
    QStringList labels;
    for (int r = 0; r < grd->rowCount(); ++r) {
        // Labels go by logical row; each shows the letter of the place it is shown at.
        labels << QString(QChar('A' + grd->verticalHeader()->visualIndex(r) % 26));
    }
    // Labels are set by logical index, so the letter is attached to the logical row that sits at
    // that place.
    grd->setVerticalHeaderLabels(labels);
}

void TfrmDesignSystem::RefreshView()
{
    Relabel();
    // Delete is also allowed with just a current cell and no selection, matching
    // DeleteSelectedRow.
    btnDelete->setEnabled(grd->selectionModel()->hasSelection() || grd->currentRow() >= 0);
    btnOk->setEnabled(RowsValid());
}

void TfrmDesignSystem::accept()
{
    // Checked again because accept can be reached by paths other than the enabled OK button.
    if (!RowsValid())
        return;
    bool made = false;
    // made becomes true only if CreateCustomProject returns normally; otherwise the dialog stays
    // open.
    Guarded([&] {
        CreateCustomProject(Global().ProjectFile(), Rows());
        made = true;
    });
    if (made)
        TfrmTumbralBase::accept();
}

void TfrmDesignSystem::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Enter where no shortcut saw it (a cell that passed it on).
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        if (btnOk->isEnabled())
            btnOk->click();
        // Consumed even when OK is disabled, so the keys do not fall through to the default dialog
        // handling.
        return;
    }
    TfrmTumbralBase::keyPressEvent(event);
}

void TfrmDesignSystem::ArrangeControls()
{
    // The translator skips item views, so the headers are set here each time the controls are
    // arranged.
    grd->setHorizontalHeaderLabels({Tr("Axis Type"), Tr("Axis Name"), Tr("Chambers")});
    grd->setColumnWidth(kTypeColumn, 160);
    grd->setColumnWidth(kNameColumn, 160);
    for (QWidget* panel : {_pnlTop, _pnlBottom}) {
        TQtLayout row;
        if (panel == _pnlTop)
            row.AddRow({btnAdd, btnDelete});
        else
            row.AddRow({btnOk, btnCancel});
        // Only the buttons of the panel being laid out get the margin.
        for (QPushButton* b : panel->findChildren<QPushButton*>())
            SetBorderSpacingAround(b, kMargin);
        row.Arrange(panel);
    }
    // The top panel sits top-left, the bottom panel bottom-right, and the grid fills the space
    // between them, at least 60 pixels high.
    const int w = width() - 2 * kMargin;
    _pnlTop->move(kMargin, kMargin);
    const int gridTop = _pnlTop->y() + _pnlTop->height() + kMargin;
    const int bottomTop = height() - _pnlBottom->height() - kMargin;
    grd->setGeometry(kMargin, gridTop, w, std::max(60, bottomTop - gridTop - kMargin));
    _pnlBottom->move(width() - _pnlBottom->width() - kMargin, bottomTop);
    // The minimum leaves 100 pixels beyond the top panel's width and beyond the height of both
    // panels.
    setMinimumSize(_pnlTop->width() + 2 * kMargin + 100,
                   _pnlTop->height() + _pnlBottom->height() + 100);
}

void TfrmDesignSystem::resizeEvent(QResizeEvent* event)
{
    TfrmTumbralBase::resizeEvent(event);
    // Positions are absolute, so every size change has to place the controls again.
    ArrangeControls();
}
