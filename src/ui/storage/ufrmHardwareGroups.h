#pragma once

#include "ui/common/ufrmTumbralBase.h"

#include <cstdint>

class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSplitter;

// The hardware groups of the program settings, by name, with the catalogue text of the selected
// one; choosing a group returns its id.
class TfrmHardwareGroups : public TfrmTumbralBase
{
    Q_OBJECT

public:
    explicit TfrmHardwareGroups(QWidget* parent = nullptr);

    // Shows the dialog; the id of the group chosen, 0 when cancelled.
    static int64_t SelectHardwareGroup(QWidget* parent);

    // The selected group's id, 0 for none.
    int64_t SelectedId() const;
    // Fills the list from the program settings; nothing is selected afterwards.
    void FillList();
    void DeleteSelected();

    void RefreshView() override;
    void ArrangeControls() override;

    QListWidget* lstGroups;
    QSplitter* _splGroups;
    QPlainTextEdit* mem;
    QWidget* _pnlBottom;
    QPushButton* btnOk;
    QPushButton* btnDelete;
    QPushButton* btnCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowPreview();
};
