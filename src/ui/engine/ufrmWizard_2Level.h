#pragma once

#include "ui/common/ufrmTumbralBase.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// Two-level wizard: a top master key and N change keys, each with its own lock.
class TfrmWizard_2Level : public TfrmTumbralBase
{
    Q_OBJECT

public:
    explicit TfrmWizard_2Level(QWidget* parent = nullptr);

    // Shows the form; true when it built the system into the open project.
    static bool Run(QWidget* parent = nullptr);

    void ArrangeControls() override;

    QLabel* lblWizardNumberSystem;
    QComboBox* cmbNumberSystem;
    QLabel* lblWizardChangeKeys;
    QSpinBox* edtChangeKeys;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    void Build();

    QWidget* m_pnlButtons;
};
