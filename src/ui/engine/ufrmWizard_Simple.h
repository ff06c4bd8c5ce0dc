#pragma once

#include "ui/common/ufrmTumbralBase.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// Simple wizard: a top master key, M master keys and K change keys under each master.
class TfrmWizard_Simple : public TfrmTumbralBase
{
    Q_OBJECT

public:
    explicit TfrmWizard_Simple(QWidget* parent = nullptr);

    // Shows the form; true when it built the system into the open project.
    static bool Run(QWidget* parent = nullptr);

    void ArrangeControls() override;

    QLabel* lblWizardNumberSystem;
    QComboBox* cmbNumberSystem;
    QLabel* lblWizardMKCount;
    QSpinBox* edtMKCount;
    QLabel* lblWizardKeyPerMK;
    QSpinBox* edtKeyPerMK;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    void Build();

    QWidget* m_pnlButtons;
};
