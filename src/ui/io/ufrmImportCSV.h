#pragma once

#include "core/io/uCsvImport.h"
#include "ui/common/ufrmTumbralBase.h"

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class TCsvTableModel;

// What the key and lock import windows share: the file shown in a read-only grid, a drop-down
// per field offering "---" and the file's columns, the check box saying whether the first line
// names the columns (the file is read again when it changes), and Import, enabled once the
// number column is chosen.
class TfrmImportCSVCommon : public TfrmTumbralBase
{
    Q_OBJECT

public:
    // Reads the file again and refills the grid and the drop-downs, each keeping its choice
    // where the new columns allow it. A file that cannot be read shows its error and leaves the
    // window empty.
    void ReadFile();

    const TCsvTable& Table() const { return m_table; }

    void RefreshView() override;
    void ArrangeControls() override;

    QCheckBox* cbxFieldNamesOnFirstLine;
    QPushButton* btnImport;
    QPushButton* btnCancel;
    QTableView* grd;

protected:
    TfrmImportCSVCommon(QWidget* parent, std::string fileName);

    // A label and its drop-down for one field; the first one is the required number.
    QComboBox* AddField(const char* labelName, const char* comboName);
    // The chosen column of a drop-down; -1 for "---".
    static int ChosenColumn(const QComboBox* combo);
    // Runs the import with the chosen columns; the window closes when it succeeds.
    virtual void Import() = 0;
    // Check boxes and other controls shown below the fields.
    std::vector<QWidget*> m_options;

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::string m_fileName;
    TCsvTable m_table;
    TCsvTableModel* m_model;
    QWidget* m_fieldPanel;
    QWidget* m_buttonPanel;
    std::vector<std::pair<QLabel*, QComboBox*>> m_fields;
    bool m_read = false;
};

// Keys from a CSV file (the Keys page's import): number, description, cuts and parent columns;
// with cbxCreateLocksToo the parent column builds the hierarchy and its locks.
class TfrmImportCSV : public TfrmImportCSVCommon
{
    Q_OBJECT

public:
    TfrmImportCSV(QWidget* parent, const std::string& fileName);

    QComboBox* cmbKeyNumber;
    QComboBox* cmbDescription;
    QComboBox* cmbCuts;
    QComboBox* cmbParent;
    QCheckBox* cbxCreateLocksToo;

protected:
    void Import() override;
};

// Locks from a CSV file (the Locks page's import): number and description columns.
class TfrmImportCSVLocks : public TfrmImportCSVCommon
{
    Q_OBJECT

public:
    TfrmImportCSVLocks(QWidget* parent, const std::string& fileName);

    QComboBox* cmbLockNumber;
    QComboBox* cmbDescription;

protected:
    void Import() override;
};

// The pages' import: asks for a file, shows the window on it; true when something was imported.
bool RunCsvImport(QWidget* parent, bool locks);
