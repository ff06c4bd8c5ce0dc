#pragma once

#include "core/common/TumbralTypes.h"
#include "ui/common/ufrmTumbralBase.h"

class QComboBox;
class QLabel;
class QPushButton;

// The hardware of an M&C Holland cylinder: the two halves' types and sizes and the finish make
// its part number and description. OK only with both sizes and a finish chosen.
class TfrmSelectHardware_MCH_Matrix : public TfrmTumbralBase
{
    Q_OBJECT

public:
    explicit TfrmSelectHardware_MCH_Matrix(const RHardware& hardware, QWidget* parent = nullptr);

    // Shows the dialog for the item; on OK its part number and description are rebuilt (the id
    // is kept).
    static bool Edit(QWidget* parent, RHardware& hardware);

    RHardware Result() const;
    void RefreshView() override;
    void ArrangeControls() override;

    QLabel* lblLeft;
    QComboBox* cmbLeft;
    QLabel* lblSizeLeft;
    QComboBox* cmbSizeLeft;
    QLabel* lblRight;
    QComboBox* cmbRight;
    QLabel* lblSizeRight;
    QComboBox* cmbSizeRight;
    QLabel* lblFinish;
    QComboBox* cmbFinish;
    QPushButton* btnCancel;
    QPushButton* btnOk;

private:
    RHardware m_hardware;
};

// Makes this dialog what the Matrix and Condor types' EditHardware shows.
void InstallMatrixHardwareEditor();
