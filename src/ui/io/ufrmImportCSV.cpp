/*
 * Previews a CSV file in a read-only grid and lets the user map its columns to import fields.
 * TCsvTableModel exposes the parsed table to the grid without copying it. TfrmImportCSVCommon
 * reads the file on first show and again when the header option changes, and refills every field's
 * combo box from the column names. The subclasses add their fields and perform the import with the
 * chosen column numbers. RunCsvImport asks for the file, then runs the keys or locks window on it.
 */
#include "ui/io/ufrmImportCSV.h"

#include "core/shell/uGlobal.h"
#include "core/shell/uRecentProjects.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uFileDialogs.h"
#include "ui/common/uLayoutAdapter.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

// The records of the file for the grid, read only.
class TCsvTableModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Wrapping the pointer change in a reset makes the view drop its cached rows and columns.
    // Passing null shows an empty grid.
    void SetTable(const TCsvTable* table)
    {
        beginResetModel();
        m_table = table;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || !m_table ? 0 : static_cast<int>(m_table->Records.size());
    }

    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || !m_table ? 0 : static_cast<int>(m_table->Columns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!m_table || role != Qt::DisplayRole)
            return {};
        // The row comes from the view and stays below rowCount, but a record may be shorter than
        // Columns, which is why the column is checked.
        const auto& record = m_table->Records[static_cast<size_t>(index.row())];
        const size_t col = static_cast<size_t>(index.column());
        // A line break would hide the rest of the cell: show it as a symbol.
        QString text = QString::fromStdString(col < record.size() ? record[col] : std::string());
        // "\r\n" is replaced first, so a Windows line break becomes one symbol instead of two.
        text.replace("\r\n", QChar(0x21B5))
            .replace('\n', QChar(0x21B5))
            .replace('\r', QChar(0x21B5));
        return text;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || !m_table)
            return {};
        if (orientation == Qt::Vertical)
            return section + 1;
        return QString::fromStdString(m_table->Columns[static_cast<size_t>(section)]);
    }

private:
    const TCsvTable* m_table = nullptr;
};

TfrmImportCSVCommon::TfrmImportCSVCommon(QWidget* parent, std::string fileName)
    : TfrmTumbralBase(parent)
    , m_fileName(std::move(fileName))
{
    m_fieldPanel = new QWidget(this);
    m_fieldPanel->setObjectName("_pnlFields");
    cbxFieldNamesOnFirstLine = new QCheckBox(m_fieldPanel);
    cbxFieldNamesOnFirstLine->setObjectName("cbxFieldNamesOnFirstLine");
    // Checked by default, so the first line is taken as column names until the user unticks it.
    cbxFieldNamesOnFirstLine->setChecked(true);
    m_options.push_back(cbxFieldNamesOnFirstLine);
    grd = new QTableView(this);
    grd->setObjectName("grd");
    grd->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grd->setSelectionMode(QAbstractItemView::NoSelection);
    grd->verticalHeader()->setDefaultSectionSize(grd->fontMetrics().height() + 6);
    m_model = new TCsvTableModel(grd);
    grd->setModel(m_model);
    m_buttonPanel = new QWidget(this);
    m_buttonPanel->setObjectName("_pnlButtons");
    btnImport = new QPushButton(m_buttonPanel);
    btnImport->setObjectName("btnImport");
    btnImport->setDefault(true);
    btnCancel = new QPushButton(m_buttonPanel);
    btnCancel->setObjectName("btnCancel");
    // The header choice changes how the file parses, so the file is read again.
    connect(cbxFieldNamesOnFirstLine, &QCheckBox::toggled, this, [this] { ReadFile(); });
    connect(btnImport, &QPushButton::clicked, this, [this] {
        // The first field added by a subclass is the one that must be mapped. Without a column for
        // it the click does nothing, as with the disabled button.
        if (ChosenColumn(m_fields.front().second) < 0)
            return;
        // Guarded catches a raised import error, and the window then stays open with the current
        // mapping.
        if (Guarded([this] { Import(); }))
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only a starting size; ArrangeControls places the controls on every resize.
    resize(720, 520);
}

QComboBox* TfrmImportCSVCommon::AddField(const char* labelName, const char* comboName)
{
    auto* label = new QLabel(m_fieldPanel);
    label->setObjectName(labelName);
    auto* combo = new QComboBox(m_fieldPanel);
    combo->setObjectName(comboName);
    // Item 0 is the "no column" entry, so file column k sits at index k+1.
    combo->addItem("---");
    combo->setMinimumWidth(200);
    label->setBuddy(combo);
    m_fields.emplace_back(label, combo);
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { RefreshView(); });
    return combo;
}

int TfrmImportCSVCommon::ChosenColumn(const QComboBox* combo)
{
    // Index 0 ("---") gives -1, meaning no column; index 3 gives file column 2. With no current
    // item, -1 becomes -2, which the checks here also treat as no column.
    return combo->currentIndex() - 1;
}

void TfrmImportCSVCommon::ReadFile()
{
    // Set first, so showEvent reads the file only once even if this read fails.
    m_read = true;
    TCsvTable table;
    const bool ok =
        Guarded([&] { table = ReadCsvTable(m_fileName, cbxFieldNamesOnFirstLine->isChecked()); });
    // The model is detached before m_table is overwritten, so the view never reads a table that is
    // being replaced.
    m_model->SetTable(nullptr);
    // A read that raised leaves an empty table, so the grid and the combo lists are cleared.
    m_table = ok ? std::move(table) : TCsvTable();
    m_model->SetTable(&m_table);
    for (auto& [label, combo] : m_fields) {
        const int previous = combo->currentIndex();
        // Blocking keeps clear() and the refill from triggering RefreshView for each change. It is
        // called once at the end.
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItem("---");
        for (const auto& name : m_table.Columns)
            combo->addItem(QString::fromStdString(name));
        // A previous mapping survives when its index still exists: index 3 is kept in a file with
        // three or more columns, while a two-column file, with count 3, falls back to "---".
        combo->setCurrentIndex(previous >= 0 && previous < combo->count() ? previous : 0);
    }
    grd->resizeColumnsToContents();
    for (int c = 0; c < m_model->columnCount(); ++c)
        grd->setColumnWidth(c, std::min(grd->columnWidth(c), 300));
    RefreshView();
}

void TfrmImportCSVCommon::RefreshView()
{
    if (!m_fields.empty())
        btnImport->setEnabled(ChosenColumn(m_fields.front().second) >= 0);
}

void TfrmImportCSVCommon::showEvent(QShowEvent* event)
{
    TfrmTumbralBase::showEvent(event);
    // The first read waits until the window is shown, after the subclass has added its fields, so
    // every combo box gets filled.
    if (!m_read)
        ReadFile();
}

void TfrmImportCSVCommon::resizeEvent(QResizeEvent* event)
{
    TfrmTumbralBase::resizeEvent(event);
    ArrangeControls();
}

void TfrmImportCSVCommon::ArrangeControls()
{
    // Until a subclass has added fields there is nothing to lay out.
    if (m_fields.empty())
        return;
    {
        TQtLayout grid;
        int row = 0;
        for (auto& [label, combo] : m_fields) {
            SetBorderSpacingAround(label, 3);
            SetBorderSpacingAround(combo, 3);
            grid.AddRow({label, combo});
            grid.SetRowAlignment(TLayoutAlign::Centre, row++);
        }
        for (QWidget* option : m_options) {
            SetBorderSpacingAround(option, 3);
            // Options go in the second column, under the combo boxes, with an empty label cell.
            grid.AddRow({nullptr, option});
        }
        grid.Arrange(m_fieldPanel);
    }
    {
        for (QPushButton* b : {btnImport, btnCancel})
            SetBorderSpacingAround(b, 4);
        TQtLayout buttons;
        buttons.AddRow({btnImport, btnCancel});
        buttons.Arrange(m_buttonPanel);
    }
    const int margin = 8;
    m_fieldPanel->move(margin, margin);
    const int bottom = height() - m_buttonPanel->height() - margin;
    m_buttonPanel->move(width() - m_buttonPanel->width() - margin, bottom);
    const int top = m_fieldPanel->y() + m_fieldPanel->height() + margin;
    grd->setGeometry(
        margin, top, std::max(100, width() - 2 * margin), std::max(80, bottom - top - margin));
    // E.g. a 300 by 150 field panel and a 180 by 40 button panel give a minimum of 316 by 322 (150
    // + 40 + 100 + 4 * 8).
    setMinimumSize(std::max(m_fieldPanel->width(), m_buttonPanel->width()) + 2 * margin,
                   m_fieldPanel->height() + m_buttonPanel->height() + 100 + 4 * margin);
}

TfrmImportCSV::TfrmImportCSV(QWidget* parent, const std::string& fileName)
    : TfrmImportCSVCommon(parent, fileName)
{
    setObjectName("frmImportCSV");
    // Added first, so the key number column is the one required before Import is enabled.
    cmbKeyNumber = AddField("lblKeyNumberField", "cmbKeyNumber");
    cmbDescription = AddField("lblDescriptionField", "cmbDescription");
    cmbCuts = AddField("lblCutsField", "cmbCuts");
    cmbParent = AddField("lblParentKeyNumberField", "cmbParent");
    // Placed in the field panel next to the header option and added to m_options, so
    // ArrangeControls lays it out under that option.
    cbxCreateLocksToo = new QCheckBox(cbxFieldNamesOnFirstLine->parentWidget());
    cbxCreateLocksToo->setObjectName("cbxCreateLocksToo");
    cbxCreateLocksToo->setChecked(true);
    m_options.push_back(cbxCreateLocksToo);
    InitializeForm();
}

void TfrmImportCSV::Import()
{
    RCsvKeyColumns columns;
    // Unmapped optional fields pass -1 as their column.
    columns.Number = ChosenColumn(cmbKeyNumber);
    columns.Description = ChosenColumn(cmbDescription);
    columns.Cuts = ChosenColumn(cmbCuts);
    columns.Parent = ChosenColumn(cmbParent);
    ImportCsvKeys(Global().ProjectFile(), Table(), columns, cbxCreateLocksToo->isChecked());
}

TfrmImportCSVLocks::TfrmImportCSVLocks(QWidget* parent, const std::string& fileName)
    : TfrmImportCSVCommon(parent, fileName)
{
    setObjectName("frmImportCSVLocks");
    // The lock number field comes first and is therefore the required one.
    cmbLockNumber = AddField("lblLockNumberField", "cmbLockNumber");
    cmbDescription = AddField("lblLockDescriptionField", "cmbDescription");
    InitializeForm();
}

void TfrmImportCSVLocks::Import()
{
    ImportCsvLocks(
        Global().ProjectFile(), Table(), ChosenColumn(cmbLockNumber), ChosenColumn(cmbDescription));
}

bool RunCsvImport(QWidget* parent, bool locks)
{
    // With no project open there is nothing to import into, so no dialog is shown.
    if (!Global().ProjectFile().IsOpen())
        return false;
    TFileDialogRequest request;
    request.Name = locks ? "dlgImportLocksCSV" : "dlgImportKeysCSV";
    request.Filter = "*.csv (*.csv)";
    request.Directory = OpenDialogFolder(Global());
    const std::string chosen = GlobalFileDialogs().Choose(parent, request);
    if (chosen.empty())
        return false;
    // True only when the import window closed through a successful import, not on Cancel.
    if (locks)
        return TfrmTumbralBase::Execute<TfrmImportCSVLocks>(parent, chosen) == QDialog::Accepted;
    return TfrmTumbralBase::Execute<TfrmImportCSV>(parent, chosen) == QDialog::Accepted;
}
