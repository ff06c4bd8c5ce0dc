/*
 * Base dialog whose derived forms call InitializeForm to translate and then refresh themselves.
 * TranslateForm translates the whole object tree and then rearranges, because captions change
 * widths. Controls are arranged again on every activation and show, and a shown top-level form is
 * centred on its owner's window, the active window or the screen.
 */
#include "ui/common/ufrmTumbralBase.h"

#include "ui/common/uTranslateWidgets.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>

TfrmTumbralBase::TfrmTumbralBase(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmTumbralBase");
}

void TfrmTumbralBase::InitializeForm()
{
    TranslateForm();
    RefreshView();
}

void TfrmTumbralBase::TranslateForm()
{
    TranslateTree(this);
    ArrangeControls();
}

bool TfrmTumbralBase::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        ArrangeControls();
    return QDialog::event(e);
}

void TfrmTumbralBase::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    ArrangeControls();
    // Centred on the main window (or the screen) when shown as a window of its own.
    if (isWindow()) {
        // With no parent, the active window is used; if that is this form or nothing, the screen's
        // free area is used instead.
        QWidget* main = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
        QRect area = main && main != this ? main->frameGeometry()
                                          : (screen() ? screen()->availableGeometry() : QRect());
        // An invalid area leaves the window manager's placement.
        if (area.isValid())
            move(area.center() - rect().center());
    }
}
