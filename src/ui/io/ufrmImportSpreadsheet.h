#pragma once

#include "core/io/uSheetImport.h"
#include "ui/common/ufrmTumbralBase.h"

#include <QElapsedTimer>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableView;
class TSheetFieldModel;
class TTitleStrip;

// The spreadsheet import wizard: a workbook and its sheet, the mark and the matrix corners, the
// system type and the orientation on the first page; the roles of the key and lock header lines
// on the next two; then the import, which makes a new project.
class TfrmImportSpreadsheet : public TfrmTumbralBase
{
    Q_OBJECT

public:
    explicit TfrmImportSpreadsheet(QWidget* parent = nullptr);
    ~TfrmImportSpreadsheet() override;

    void RefreshView() override;
    void ArrangeControls() override;

    // The steps behind the buttons, for the buttons and for tests.
    void OpenWorkbook();
    void Analyse();
    void Swap();
    void ShowFieldPages();
    void Import();
    // The role of a grid's current column, as its menu sets it.
    void SetRole(bool locks, TSheetRole role);

    const std::vector<TSheetRole>& Roles(bool locks) const
    {
        return locks ? m_lockRoles : m_keyRoles;
    }

    bool Swapped() const { return m_swapped; }

    QStackedWidget* _pc;
    QWidget* _tsFileName;
    QWidget* _tsKeys;
    QWidget* _tsLocks;
    QWidget* _tsImport;
    QLabel* lblFileName;
    QLineEdit* edtFileName;
    QPushButton* _btnFind;
    QPushButton* btnOpen;
    QLabel* lblWorkSheet;
    QComboBox* cmbWorkSheet;
    QPushButton* btnAnalyse;
    QLabel* lblLetter;
    QLineEdit* edtLetter;
    QLabel* lblTopLeft;
    QLineEdit* edtTopLeft;
    QLabel* lblBottomRight;
    QLineEdit* edtBottomRight;
    QLabel* lblSystemType;
    QComboBox* cmbSystemType;
    QPushButton* btnSwap;
    TTitleStrip* _TopTitle;
    TTitleStrip* _SideTitle;
    QPushButton* btnCancel;
    QPushButton* btnNext;
    QTableView* grdKeys;
    QMenu* mnuKeys;
    QPushButton* btnBack;
    QPushButton* _btnNextLocks;
    QTableView* grdLocks;
    QMenu* mnuLocks;
    QPushButton* _btnBackKeys;
    QPushButton* btnImport;
    QLabel* _lblImporting;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FindFile();
    // The corners and the letter as the edits hold them now.
    RSheetMatrix TypedMatrix() const;
    const TWorksheet* ChosenSheet() const;
    void ShowMatrix(const RSheetMatrix& matrix);
    void BuildGridPage(QWidget* page, QTableView*& grid, QMenu*& menu, bool locks);

    std::unique_ptr<TWorkbook> m_workbook;
    std::string m_openedName;
    bool m_swapped = false;
    std::vector<TSheetRole> m_keyRoles;
    std::vector<TSheetRole> m_lockRoles;
    std::unique_ptr<TSheetLayout> m_layout;
    TSheetFieldModel* m_keyModel = nullptr;
    TSheetFieldModel* m_lockModel = nullptr;
    QElapsedTimer m_pressed;
};
