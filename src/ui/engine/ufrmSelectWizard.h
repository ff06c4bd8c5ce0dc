#pragma once

#include "ui/common/ufrmTumbralBase.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

// Shows the new-project dialog until a wizard finished or the user cancelled; true when a
// project was created (it is then the open, in-memory project). A cancelled or failed wizard
// leaves no project open. beforeBuild runs each time a wizard is about to start, before the
// open project is replaced (the caller puts it aside there).
bool RunNewProjectDialog(QWidget* parent, const std::function<void()>& beforeBuild = {});

// Lets the wizards that ask questions show their forms (idempotent).
void InstallWizardForms();

// The new-project dialog: pick a preset (system type and settings) and a wizard. It closes
// when a wizard's ">>>" is pressed; RunNewProjectDialog then runs that wizard and shows the
// dialog again when the wizard did not finish.
class TfrmSelectWizard : public TfrmTumbralBase
{
    Q_OBJECT

public:
    explicit TfrmSelectWizard(QWidget* parent = nullptr);

    void RefreshView() override;
    void ArrangeControls() override;

    // After exec() returned Accepted: the wizard's registry index, the preset and its entry.
    int ChosenWizard() const { return m_chosenWizard; }

    int64_t ChosenPreset() const { return m_chosenPreset; }

    const std::string& ChosenEntry() const { return m_chosenEntry; }

    QGroupBox* gbSystemType;
    QComboBox* cmbSystemType;
    QWidget* _pnlItems;
    QPushButton* btnCancel;
    // One block per registered wizard, in registry order.
    std::vector<QGroupBox*> WizardBoxes;
    std::vector<QLabel*> WizardLabels;
    std::vector<QPushButton*> WizardButtons;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillSystemTypes();
    void StartWizard(int index);

    bool m_filled = false;
    int m_chosenWizard = -1;
    int64_t m_chosenPreset = 0;
    std::string m_chosenEntry;
};
