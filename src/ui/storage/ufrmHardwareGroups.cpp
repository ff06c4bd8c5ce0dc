/*
 * Lists the hardware groups kept in the program settings and shows the stored text of the selected
 * group beside the list. FillList stores each group's id in its item's user data and leaves
 * nothing selected. Each change of selection redraws the preview and enables OK and Delete only
 * while a group is selected. Delete removes the group through the global state and fills the list
 * again. OK, double click and a clean Enter release accept only with a selection. Every resize
 * places the splitter and the button panel again.
 */
#include "ui/storage/ufrmHardwareGroups.h"

#include "core/shell/uGlobal.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uLayoutAdapter.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSplitter>

#include <algorithm>

TfrmHardwareGroups::TfrmHardwareGroups(QWidget* parent)
    : TfrmTumbralBase(parent)
{
    setObjectName("frmHardwareGroups");
    _splGroups = new QSplitter(Qt::Horizontal, this);
    _splGroups->setObjectName("_splGroups");
    // Neither pane can be dragged down to nothing.
    _splGroups->setChildrenCollapsible(false);
    lstGroups = new QListWidget(_splGroups);
    lstGroups->setObjectName("lstGroups");
    mem = new QPlainTextEdit(_splGroups);
    mem->setObjectName("mem");
    mem->setReadOnly(true);
    mem->setLineWrapMode(QPlainTextEdit::NoWrap);
    _splGroups->addWidget(lstGroups);
    _splGroups->addWidget(mem);
    // At first the list gets 200 pixels and the preview 300.
    _splGroups->setSizes({200, 300});
    _pnlBottom = new QWidget(this);
    _pnlBottom->setObjectName("_pnlBottom");
    btnOk = new QPushButton(_pnlBottom);
    btnOk->setObjectName("btnOk");
    btnDelete = new QPushButton(_pnlBottom);
    btnDelete->setObjectName("btnDelete");
    btnCancel = new QPushButton(_pnlBottom);
    btnCancel->setObjectName("btnCancel");
    for (QPushButton* b : {btnOk, btnDelete, btnCancel}) {
        // None of the buttons is auto-default, so Enter reaches the buttons only through the
        // filter on the list.
        b->setAutoDefault(false);
        SetBorderSpacingAround(b, 5);
    }

    connect(lstGroups, &QListWidget::itemSelectionChanged, this, [this] {
        ShowPreview();
        RefreshView();
    });
    connect(lstGroups, &QListWidget::itemDoubleClicked, this, [this] {
        // A double click goes through OK's handler.
        if (SelectedId() != 0)
            btnOk->click();
    });
    // Enter is taken when it is released, as the list gets it: not the key that opened the
    // dialog, and not one that still carries a modifier.
    lstGroups->installEventFilter(this);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        // The selection is checked again because click() also comes from Enter and double click.
        if (SelectedId() != 0)
            accept();
    });
    connect(
        btnDelete, &QPushButton::clicked, this, [this] { Guarded([this] { DeleteSelected(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The resize runs before the controls are arranged; each later resize arranges them again.
    resize(560, 360);
    FillList();
    InitializeForm();
}

int64_t TfrmHardwareGroups::SelectHardwareGroup(QWidget* parent)
{
    // The dialog lives on the stack; its selection is read after exec returns, while the list
    // still holds its items.
    TfrmHardwareGroups dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return dialog.SelectedId();
}

int64_t TfrmHardwareGroups::SelectedId() const
{
    const QList<QListWidgetItem*> selected = lstGroups->selectedItems();
    // The first selected item's UserRole data is the group id; with nothing selected the result is
    // 0, which every caller here reads as no choice.
    return selected.isEmpty() ? 0 : selected.front()->data(Qt::UserRole).toLongLong();
}

void TfrmHardwareGroups::FillList()
{
    lstGroups->clear();
    for (const auto& group : Global().ListHardwareGroups()) {
        auto* item = new QListWidgetItem(QString::fromStdString(group.name), lstGroups);
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(group.id));
    }
    // With no current item and no selection, OK and Delete stay disabled until the user picks a
    // group.
    lstGroups->setCurrentItem(nullptr);
    lstGroups->clearSelection();
    ShowPreview();
    RefreshView();
}

void TfrmHardwareGroups::DeleteSelected()
{
    const int64_t id = SelectedId();
    if (id == 0)
        return;
    // The list is read again, so the selection is gone and the preview is empty.
    Global().DeleteHardwareGroup(id);
    FillList();
}

void TfrmHardwareGroups::ShowPreview()
{
    const int64_t id = SelectedId();
    // Windows line ends become plain newlines before the text goes into the box.
    mem->setPlainText(
        id == 0 ? QString()
                : QString::fromStdString(Global().ReadHardwareGroup(id)).replace("\r\n", "\n"));
}

void TfrmHardwareGroups::RefreshView()
{
    const bool selected = SelectedId() != 0;
    btnOk->setEnabled(selected);
    btnDelete->setEnabled(selected);
}

bool TfrmHardwareGroups::eventFilter(QObject* watched, QEvent* e)
{
    // Both the press and the release of Enter are taken here, with or without a selection.
    if (watched == lstGroups
        && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Releases repeated while the key is held are ignored as well.
            if (e->type() == QEvent::KeyRelease && key->modifiers() == Qt::NoModifier
                && !key->isAutoRepeat() && SelectedId() != 0)
                btnOk->click();
            // The press would press the dialog's default button on its own.
            return true;
        }
    }
    return TfrmTumbralBase::eventFilter(watched, e);
}

void TfrmHardwareGroups::resizeEvent(QResizeEvent* e)
{
    TfrmTumbralBase::resizeEvent(e);
    // The base handles the event first; the controls are then placed for the new size.
    ArrangeControls();
}

void TfrmHardwareGroups::ArrangeControls()
{
    // btnCancel is the last button made; before it exists there is nothing to place.
    if (!btnCancel)
        return;
    TQtLayout buttons;
    buttons.AddRow({btnOk, btnDelete, btnCancel});
    buttons.Arrange(_pnlBottom);
    const int margin = 5;
    const int panelHeight = _pnlBottom->height();
    // The splitter gets what is left after three margins and the panel, never under 100: a height
    // of 360 with a 30-pixel panel gives 360 - 30 - 15 = 315.
    _splGroups->setGeometry(
        margin, margin, width() - 2 * margin, std::max(100, height() - panelHeight - 3 * margin));
    // OK and Delete on the left, Cancel on the right.
    _pnlBottom->setGeometry(
        margin, _splGroups->geometry().bottom() + 1 + margin, width() - 2 * margin, panelHeight);
    // Cancel is moved to 5 pixels inside the panel's right edge and keeps its height.
    btnCancel->move(_pnlBottom->width() - btnCancel->width() - 5, btnCancel->y());
    // The minimum height keeps the 100-pixel splitter, the panel and the margins in view.
    setMinimumSize(360, 100 + panelHeight + 3 * margin);
}
