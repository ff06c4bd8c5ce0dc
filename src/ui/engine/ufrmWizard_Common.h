#pragma once

#include <functional>
#include <string>

class QComboBox;
class QDialog;
class QPushButton;
class QWidget;

// What the wizard forms share: the numbering drop-down and the OK/Cancel row.

// Fills the list with the registered numbering schemes (translated names, the class name as
// item data) and selects the one the wizards remember, else the first.
void FillNumberingCombo(QComboBox* combo);
// Class name of the selected scheme (empty when none).
std::string SelectedNumberingClass(const QComboBox* combo);
// Lays OK and Cancel out side by side in their panel.
void ArrangeButtonPanel(QWidget* panel, QPushButton* ok, QPushButton* cancel);

// Makes a wizard form's OK/Cancel row (the panel "_pnlButtons"): OK calls onOk, Cancel rejects.
QWidget* CreateButtonPanel(QDialog* form,
                           QPushButton*& ok,
                           QPushButton*& cancel,
                           const std::function<void()>& onOk);
// Runs a wizard's build with the form disabled (the progress window lets events through) and
// closes the form with OK when it succeeded; a failure is shown and the form stays open, the
// project left as it was.
void RunWizardBuild(QDialog* form, const std::function<void()>& build);
