#pragma once

#include "core/engine/uWizards.h"
#include "ui/common/ufrmTumbralBase.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// Tree wizard: the user draws the hierarchy (up to four levels); every key without keys below
// it gets a lock of its own number.
class TfrmWizard_Tree : public TfrmTumbralBase
{
    Q_OBJECT

public:
    explicit TfrmWizard_Tree(QWidget* parent = nullptr);

    // Shows the form; true when it built the system into the open project.
    static bool Run(QWidget* parent = nullptr);

    void RefreshView() override;
    void ArrangeControls() override;

    // The drawn hierarchy.
    TWizardTreeNode Tree() const;

    QLabel* lblWizardNumberSystem;
    QComboBox* cmbNumberSystem;
    QTreeWidget* tv;
    QLabel* lblWizardTreeHelp;
    QLabel* lblWizardChildCount;
    QLineEdit* edtChildCount;
    QAction* actAddChild;
    QAction* actDeleteChild;
    QToolButton* btnAddChild;
    QToolButton* btnDelete;
    QMenu* pmTree;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    void AddChild();
    void DeleteChild();
    void ChildCountEdited(const QString& text);
    // Numbers every node again and writes the node texts.
    void Renumber();
    void Build();

    QWidget* m_pnlSide;
    QWidget* m_pnlButtons;
};
