/*
 * Helpers the three wizard forms share: filling and reading the numbering combo, and making,
 * arranging and running their OK/Cancel row.
 */
#include "ui/engine/ufrmWizard_Common.h"

#include "core/engine/uNumbering.h"
#include "core/engine/uWizards.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/common/uTranslateWidgets.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>

void FillNumberingCombo(QComboBox* combo)
{
    combo->clear();
    const std::string preferred = PreferredNumberingClass();
    for (int i = 0; i < NumberingSystemCount(); ++i) {
        const TNumberingSystemClass* cls = GetNumberingSystem(i);
        combo->addItem(TrS(cls->SchemeName), QString::fromStdString(cls->ClassName));
        // Index i is valid because the combo was cleared and item i has just been added; with no
        // match, the first added item stays current.
        if (cls->ClassName == preferred)
            combo->setCurrentIndex(i);
    }
}

std::string SelectedNumberingClass(const QComboBox* combo)
{
    // An empty combo gives invalid data, which converts to an empty string.
    return combo->currentData().toString().toStdString();
}

void ArrangeButtonPanel(QWidget* panel, QPushButton* ok, QPushButton* cancel)
{
    for (QPushButton* b : {ok, cancel}) {
        b->setMinimumWidth(80);
        SetBorderSpacingAround(b, 4);
    }
    TQtLayout grid;
    grid.AddRow({ok, cancel});
    grid.Arrange(panel);
}

QWidget* CreateButtonPanel(QDialog* form,
                           QPushButton*& ok,
                           QPushButton*& cancel,
                           const std::function<void()>& onOk)
{
    auto* panel = new QWidget(form);
    panel->setObjectName("_pnlButtons");
    ok = new QPushButton(panel);
    ok->setObjectName("btnOk");
    // Makes Enter press OK; the tree wizard turns this off again.
    ok->setDefault(true);
    cancel = new QPushButton(panel);
    cancel->setObjectName("btnCancel");
    QObject::connect(ok, &QPushButton::clicked, form, [onOk]() { onOk(); });
    QObject::connect(cancel, &QPushButton::clicked, form, &QDialog::reject);
    return panel;
}

void RunWizardBuild(QDialog* form, const std::function<void()>& build)
{
    // Input is blocked during the build; the form is enabled again before accept(), so after a
    // failure it is usable again.
    form->setEnabled(false);
    const bool built = Guarded(build);
    form->setEnabled(true);
    if (built)
        form->accept();
}
