#pragma once

#include "core/engine/composite/uSystemType_Custom.h"
#include "ui/common/ufrmTumbralBase.h"

#include <vector>

class QComboBox;
class QPushButton;
class QTableWidget;

// The system designer: one row per axis (kind, name, chambers, or pins of a side-pin axis and
// keyways of a profile axis). OK, enabled while every row can be an axis, closes the open project
// and makes a new custom one of these axes.
class TfrmDesignSystem : public TfrmTumbralBase
{
    Q_OBJECT

public:
    explicit TfrmDesignSystem(QWidget* parent = nullptr);

    void RefreshView() override;
    void ArrangeControls() override;

    void AddRow();
    void DeleteSelectedRow();
    // The rows in the order shown.
    std::vector<RAxisRow> Rows() const;
    bool RowsValid() const;
    // The cells of a row as shown (its position from the top).
    QComboBox* TypeCell(int visualRow) const;
    QComboBox* ChambersCell(int visualRow) const;

    QWidget* _pnlTop;
    QPushButton* btnAdd;
    QPushButton* btnDelete;
    QTableWidget* grd;
    QWidget* _pnlBottom;
    QPushButton* btnOk;
    QPushButton* btnCancel;

protected:
    void accept() override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int LogicalRow(int visualRow) const;
    void Relabel();
};
