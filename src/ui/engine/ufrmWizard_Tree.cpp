/*
 * Wizard form where the key tree is drawn by hand. A QTreeWidget holds one root item, and keys are
 * added below it through the actions, the context menu or the child-count box, down to four
 * levels. Only the shape of the items counts: NodeOf turns it into a TWizardTreeNode,
 * WizardTreeNumbers numbers that snapshot with the selected scheme, and Renumber writes the
 * numbers back in pre-order as display text. Build passes the same snapshot to BuildTreeWizard,
 * and RefreshView keeps the actions, the count box and OK in step with the current item.
 */
#include "ui/engine/ufrmWizard_Tree.h"

#include "core/engine/uNumbering.h"
#include "core/shell/uGlobal.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/engine/ufrmWizard_Common.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

namespace {

// At most four levels: keys may be added below nodes of depth 0 to 2.
constexpr int kMaxParentDepth = 2;
// Limit on the children of one node, used both when adding and when a count is typed.
constexpr int kMaxChildren = 1000;

// The root has depth 0, and each parent above the item adds 1.
int DepthOf(const QTreeWidgetItem* item)
{
    int depth = 0;
    for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        ++depth;
    return depth;
}

// Copies only the shape; item texts are ignored.
TWizardTreeNode NodeOf(const QTreeWidgetItem* item)
{
    TWizardTreeNode node;
    node.Children.reserve(static_cast<size_t>(item->childCount()));
    for (int i = 0; i < item->childCount(); ++i)
        node.Children.push_back(NodeOf(item->child(i)));
    return node;
}

// Counts the item itself, so a lone root gives 1.
int CountItems(const QTreeWidgetItem* item)
{
    int count = 1;
    for (int i = 0; i < item->childCount(); ++i)
        count += CountItems(item->child(i));
    return count;
}

QTreeWidgetItem* NewNode()
{
    // The "-" stays until Renumber replaces it.
    return new QTreeWidgetItem(QStringList{QStringLiteral("-")});
}

} // namespace

TfrmWizard_Tree::TfrmWizard_Tree(QWidget* parent)
    : TfrmTumbralBase(parent)
{
    setObjectName("frmWizard_Tree");
    lblWizardNumberSystem = new QLabel(this);
    lblWizardNumberSystem->setObjectName("lblWizardNumberSystem");
    cmbNumberSystem = new QComboBox(this);
    cmbNumberSystem->setObjectName("cmbNumberSystem");
    cmbNumberSystem->setFixedWidth(360);
    FillNumberingCombo(cmbNumberSystem);

    tv = new QTreeWidget(this);
    tv->setObjectName("tv");
    tv->setHeaderHidden(true);
    tv->setFixedSize(300, 320);
    tv->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* root = NewNode();
    // The only top-level item; Tree, Renumber and RefreshView all read it through topLevelItem(0).
    tv->addTopLevelItem(root);

    actAddChild = new QAction(this);
    actAddChild->setObjectName("actAddChild");
    actDeleteChild = new QAction(this);
    actDeleteChild->setObjectName("actDeleteChild");
    pmTree = new QMenu(this);
    pmTree->setObjectName("_pmTree");
    pmTree->addAction(actAddChild);
    pmTree->addAction(actDeleteChild);

    m_pnlSide = new QWidget(this);
    m_pnlSide->setObjectName("_pnlSide");
    btnAddChild = new QToolButton(m_pnlSide);
    btnAddChild->setObjectName("btnAddChild");
    btnAddChild->setDefaultAction(actAddChild);
    btnAddChild->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnAddChild->setFixedWidth(200);
    btnDelete = new QToolButton(m_pnlSide);
    btnDelete->setObjectName("btnDelete");
    btnDelete->setDefaultAction(actDeleteChild);
    btnDelete->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnDelete->setFixedWidth(200);
    lblWizardChildCount = new QLabel(m_pnlSide);
    lblWizardChildCount->setObjectName("lblWizardChildCount");
    lblWizardChildCount->setWordWrap(true);
    lblWizardChildCount->setFixedWidth(200);
    edtChildCount = new QLineEdit(m_pnlSide);
    edtChildCount->setObjectName("edtChildCount");
    edtChildCount->setFixedWidth(80);
    lblWizardTreeHelp = new QLabel(m_pnlSide);
    lblWizardTreeHelp->setObjectName("lblWizardTreeHelp");
    lblWizardTreeHelp->setWordWrap(true);
    lblWizardTreeHelp->setFixedWidth(200);

    m_pnlButtons = CreateButtonPanel(this, btnOk, btnCancel, [this]() { Build(); });
    // Enter belongs to the child-count box here, not to OK.
    btnOk->setDefault(false);

    connect(actAddChild, &QAction::triggered, this, [this]() { AddChild(); });
    connect(actDeleteChild, &QAction::triggered, this, [this]() { DeleteChild(); });
    // A right-click first makes the item under the cursor current, so the menu acts on it; on
    // empty space the current item stays.
    connect(tv, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QTreeWidgetItem* item = tv->itemAt(pos))
            tv->setCurrentItem(item);
        pmTree->popup(tv->viewport()->mapToGlobal(pos));
    });
    connect(tv, &QTreeWidget::currentItemChanged, this, [this]() { RefreshView(); });
    connect(edtChildCount, &QLineEdit::textEdited, this, [this](const QString& text) {
        ChildCountEdited(text);
    });
    connect(cmbNumberSystem, &QComboBox::currentIndexChanged, this, [this]() { Renumber(); });

    // Making the root current emits currentItemChanged, which runs RefreshView; Renumber then
    // gives the root its number.
    tv->setCurrentItem(root);
    Renumber();
    InitializeForm();
}

bool TfrmWizard_Tree::Run(QWidget* parent)
{
    TfrmWizard_Tree form(parent);
    return form.exec() == QDialog::Accepted;
}

TWizardTreeNode TfrmWizard_Tree::Tree() const
{
    return NodeOf(tv->topLevelItem(0));
}

void TfrmWizard_Tree::AddChild()
{
    QTreeWidgetItem* item = tv->currentItem();
    // Example: an item of depth 3, on the fourth level, gets no children; neither does a node that
    // already has 1000.
    if (!item || DepthOf(item) > kMaxParentDepth || item->childCount() >= kMaxChildren)
        return;
    item->addChild(NewNode());
    item->setExpanded(true);
    Renumber();
    RefreshView();
}

void TfrmWizard_Tree::DeleteChild()
{
    QTreeWidgetItem* item = tv->currentItem();
    if (!item || item->childCount() == 0)
        return;
    // Removes the last child; deleting it also deletes its whole subtree.
    delete item->takeChild(item->childCount() - 1);
    Renumber();
    RefreshView();
}

void TfrmWizard_Tree::ChildCountEdited(const QString& text)
{
    QString digits;
    // Keeps ASCII digits only, so "1a2" becomes "12" and non-ASCII digits are dropped.
    for (QChar c : text)
        if (c.isDigit() && c.unicode() < 128)
            digits += c;
    // An emptied box is the user retyping, not a request to drop every key below.
    if (digits.isEmpty()) {
        if (digits != text)
            edtChildCount->setText(digits);
        return;
    }
    // More than four digits counts as over the limit, which also keeps toInt from overflowing.
    // Example: "99999" and "1500" both become 1000, and the box text is rewritten.
    int count = digits.size() > 4 ? kMaxChildren + 1 : digits.toInt();
    if (count > kMaxChildren) {
        count = kMaxChildren;
        digits = QString::number(count);
    }
    // setText does not emit textEdited, so rewriting the box does not call this method again.
    if (digits != text)
        edtChildCount->setText(digits);
    QTreeWidgetItem* item = tv->currentItem();
    // RefreshView disables the box for such items, so this only guards direct calls.
    if (!item || DepthOf(item) > kMaxParentDepth)
        return;
    if (item->childCount() < count) {
        QList<QTreeWidgetItem*> added;
        for (int i = item->childCount(); i < count; ++i)
            added.append(NewNode());
        // Adds the missing children in one call; a typed "0" is not empty and removes every child
        // below.
        item->addChildren(added);
        item->setExpanded(true);
    }
    // The first keys below go: the count is what the user typed, the last ones are kept.
    while (item->childCount() > count)
        delete item->takeChild(0);
    Renumber();
    // RefreshView writes the child count into the box; here it equals the digits already shown, so
    // the text is left alone.
    RefreshView();
}

void TfrmWizard_Tree::Renumber()
{
    QTreeWidgetItem* root = tv->topLevelItem(0);
    if (!root)
        return;
    std::vector<std::string> numbers;
    // A new numbering object is made on each call. The numbers come in pre-order, the order write
    // visits the items; any item without a number shows "-".
    auto numbering = CreateWizardNumbering(SelectedNumberingClass(cmbNumberSystem));
    numbers = WizardTreeNumbers(*numbering, NodeOf(root));
    size_t next = 0;
    std::function<void(QTreeWidgetItem*)> write = [&](QTreeWidgetItem* item) {
        QString text = next < numbers.size() ? QString::fromStdString(numbers[next]) : "-";
        ++next;
        // Example: a key numbered "K1" with three children shows "K1 (3)".
        if (item->childCount() > 0)
            text += QStringLiteral(" (%1)").arg(item->childCount());
        item->setText(0, text);
        for (int i = 0; i < item->childCount(); ++i)
            write(item->child(i));
    };
    write(root);
}

void TfrmWizard_Tree::RefreshView()
{
    QTreeWidgetItem* item = tv->currentItem();
    // The same depth rule AddChild uses, so the count box is offered only where children may be
    // added.
    const bool canAdd = item && DepthOf(item) <= kMaxParentDepth;
    actAddChild->setEnabled(canAdd);
    edtChildCount->setEnabled(canAdd);
    actDeleteChild->setEnabled(item && item->childCount() > 0);
    const QString count = item ? QString::number(item->childCount()) : QString();
    // Compares before setting, so the text is not rewritten when it is already correct.
    if (edtChildCount->text() != count)
        edtChildCount->setText(count);
    QTreeWidgetItem* root = tv->topLevelItem(0);
    // OK needs at least one key below the root.
    btnOk->setEnabled(root && CountItems(root) > 1);
}

void TfrmWizard_Tree::Build()
{
    // Returns for a tree that is only its root, even when called directly.
    if (!btnOk->isEnabled())
        return;
    const std::string cls = SelectedNumberingClass(cmbNumberSystem);
    // The tree is copied before RunWizardBuild disables the form; the build uses this snapshot.
    const TWizardTreeNode root = Tree();
    RunWizardBuild(this, [&] {
        auto numbering = CreateWizardNumbering(cls);
        BuildTreeWizard(Global().ProjectFile(), *numbering, root);
        RememberNumbering(numbering->Class().ClassName);
    });
}

void TfrmWizard_Tree::ArrangeControls()
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             btnAddChild, btnDelete, lblWizardChildCount, edtChildCount, lblWizardTreeHelp})
        SetBorderSpacingAround(w, 4);
    // Sets extra space above the help text, apart from the other side controls.
    SetBorderSpacing(lblWizardTreeHelp, 4, 16, 4, 4);
    TQtLayout side;
    side.AddRow({btnAddChild});
    side.AddRow({btnDelete});
    side.AddRow({lblWizardChildCount});
    side.AddRow({edtChildCount});
    side.AddRow({lblWizardTreeHelp});
    side.Arrange(m_pnlSide);

    ArrangeButtonPanel(m_pnlButtons, btnOk, btnCancel);
    SetInnerBorder(this, 8);
    for (QWidget* w : std::initializer_list<QWidget*>{lblWizardNumberSystem, cmbNumberSystem, tv})
        SetBorderSpacingAround(w, 4);
    SetBorderSpacing(m_pnlButtons, 0, 8, 0, 0);
    TQtLayout grid;
    grid.SetMargins(8, 8);
    grid.AddRow({lblWizardNumberSystem, cmbNumberSystem});
    // The tree and the side panel share a row, with the panel to the right of the tree.
    grid.AddRow({tv, m_pnlSide});
    grid.AddRow({nullptr, m_pnlButtons});
    grid.SetColumnAlignment(TLayoutAlign::End, 0);
    grid.Cell(1, 2).HorizontalAlignment = TLayoutAlign::End;
    grid.Arrange(this);
}
