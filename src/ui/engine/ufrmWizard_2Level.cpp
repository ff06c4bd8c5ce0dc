/*
 * Form of the two-level wizard: a numbering scheme and a count of change keys. OK calls Build,
 * which reads both values and hands them to BuildTwoLevelWizard for the open project through
 * RunWizardBuild. RunWizardBuild accepts the form only when the build succeeded, so Run returns
 * true only then.
 */
#include "ui/engine/ufrmWizard_2Level.h"

#include "core/engine/uNumbering.h"
#include "core/engine/uWizards.h"
#include "core/shell/uGlobal.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/engine/ufrmWizard_Common.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

TfrmWizard_2Level::TfrmWizard_2Level(QWidget* parent)
    : TfrmTumbralBase(parent)
{
    setObjectName("frmWizard_2Level");
    lblWizardNumberSystem = new QLabel(this);
    lblWizardNumberSystem->setObjectName("lblWizardNumberSystem");
    cmbNumberSystem = new QComboBox(this);
    cmbNumberSystem->setObjectName("cmbNumberSystem");
    cmbNumberSystem->setFixedWidth(360);
    FillNumberingCombo(cmbNumberSystem);
    lblWizardChangeKeys = new QLabel(this);
    lblWizardChangeKeys->setObjectName("lblWizardChangeKeys");
    edtChangeKeys = new QSpinBox(this);
    edtChangeKeys->setObjectName("edtChangeKeys");
    // At least one change key; the default is one.
    edtChangeKeys->setRange(1, 10000);
    edtChangeKeys->setValue(1);
    edtChangeKeys->setFixedWidth(100);
    m_pnlButtons = CreateButtonPanel(this, btnOk, btnCancel, [this]() { Build(); });
    InitializeForm();
}

bool TfrmWizard_2Level::Run(QWidget* parent)
{
    TfrmWizard_2Level form(parent);
    return form.exec() == QDialog::Accepted;
}

void TfrmWizard_2Level::Build()
{
    // Values are read into locals before RunWizardBuild disables the form, and the build lambda
    // uses these copies.
    const std::string cls = SelectedNumberingClass(cmbNumberSystem);
    const int changeKeys = edtChangeKeys->value();
    RunWizardBuild(this, [&] {
        auto numbering = CreateWizardNumbering(cls);
        BuildTwoLevelWizard(Global().ProjectFile(), *numbering, changeKeys);
        // Reached only after BuildTwoLevelWizard has returned, so the scheme is remembered only
        // for a completed build.
        RememberNumbering(numbering->Class().ClassName);
    });
}

void TfrmWizard_2Level::ArrangeControls()
{
    ArrangeButtonPanel(m_pnlButtons, btnOk, btnCancel);
    SetInnerBorder(this, 8);
    for (QWidget* w : std::initializer_list<QWidget*>{
             lblWizardNumberSystem, cmbNumberSystem, lblWizardChangeKeys, edtChangeKeys})
        SetBorderSpacingAround(w, 4);
    SetBorderSpacing(m_pnlButtons, 0, 8, 0, 0);
    TQtLayout grid;
    grid.SetMargins(8, 8);
    grid.AddRow({lblWizardNumberSystem, cmbNumberSystem});
    grid.AddRow({lblWizardChangeKeys, edtChangeKeys});
    // The empty first cell puts the button panel under the inputs; Cell(1, 2) then pushes it to
    // the right edge.
    grid.AddRow({nullptr, m_pnlButtons});
    grid.SetColumnAlignment(TLayoutAlign::End, 0);
    grid.Cell(1, 2).HorizontalAlignment = TLayoutAlign::End;
    grid.Arrange(this);
}
