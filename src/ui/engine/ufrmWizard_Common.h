#pragma once

#include <string>

class QComboBox;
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
