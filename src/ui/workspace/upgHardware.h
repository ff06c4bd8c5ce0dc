#pragma once

#include "core/common/TumbralTypes.h"
#include "ui/common/ufrmTumbralBase.h"

#include <cstdint>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class THardwareModel;

// The Hardware page: the project's key blank, its catalogue of lock hardware with the default
// item, and moving whole catalogues through the clipboard and the named hardware groups.
class TpgHardware : public TfrmTumbralBase
{
    Q_OBJECT

public:
    explicit TpgHardware(QWidget* parent = nullptr);
    ~TpgHardware() override;

    // The page's refresh: the blank, the list of items, the control states.
    void RefreshPage();
    void TranslateForm() override;
    void RefreshView() override;
    void ArrangeControls() override;

    // The item of the selected row, or null.
    PHardware SelectedHardware() const;
    // Selects the row of an item (none for 0).
    void SelectHardware(int64_t id);

    void InsertHardware();
    void DeleteSelected();
    void SetSelectedAsDefault();
    void ClearDefault();
    void CopyCatalogue();
    void PasteCatalogue();
    void SaveGroup();
    void LoadGroup();

    // In-place editing of a cell: the item is copied into the edit buffer when the editor opens,
    // every change of the editor's text goes into it trimmed, and it is stored when editing ends
    // only when it passes the checks.
    void BeginEdit(int row);
    // The editor's text changed; true when the editor is to show red.
    bool EditTextChanged(int column, const QString& text, QString* problem);
    void EndEdit();

    QGroupBox* gbKeyBlank = nullptr;
    QLabel* lblBlankCode = nullptr;
    QLineEdit* edtBlankCode = nullptr;
    QLabel* lblBlankDescription = nullptr;
    QLineEdit* edtBlankDescription = nullptr;
    QGroupBox* gbLockHardware = nullptr;
    QWidget* _pnlLockButtons = nullptr;
    QPushButton* btnInsert = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnSetAsDefault = nullptr;
    QPushButton* btnClearDefault = nullptr;
    QTableView* grdHardware = nullptr;
    QWidget* _pnlButtons = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnLoad = nullptr;
    QPushButton* btnCopy = nullptr;
    QPushButton* btnPaste = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Refill();
    // Applies a catalogue text (pasted or of a group) and shows the result.
    void ApplyCatalogue(const std::string& text);
    void BlankEdited(QLineEdit* edit);
    void BlankTextChanged(QLineEdit* edit);

    THardwareModel* m_model = nullptr;
    RHardware m_buffer;
    bool m_bufferValid = false;
    // The widget the page is shown in (a scroll area's viewport): the grid takes its height.
    QWidget* m_watchedParent = nullptr;
};
