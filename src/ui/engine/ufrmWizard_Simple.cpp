/*
 * Form of the simple wizard: a numbering scheme, the number of master keys and the number of keys
 * under each master. OK calls Build, which reads the three values and passes them to
 * BuildSimpleWizard for the open project through RunWizardBuild, which closes the form only when
 * the build succeeded. Run reports that outcome as true or false.
 */
#include "ui/engine/ufrmWizard_Simple.h"

#include "core/engine/uNumbering.h"
#include "core/engine/uWizards.h"
#include "core/shell/uGlobal.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/engine/ufrmWizard_Common.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

TfrmWizard_Simple::TfrmWizard_Simple(QWidget* parent)
    : TfrmTumbralBase(parent)
{
    setObjectName("frmWizard_Simple");
    lblWizardNumberSystem = new QLabel(this);
    lblWizardNumberSystem->setObjectName("lblWizardNumberSystem");
    cmbNumberSystem = new QComboBox(this);
    cmbNumberSystem->setObjectName("cmbNumberSystem");
    cmbNumberSystem->setFixedWidth(360);
    FillNumberingCombo(cmbNumberSystem);
    lblWizardMKCount = new QLabel(this);
    lblWizardMKCount->setObjectName("lblWizardMKCount");
    edtMKCount = new QSpinBox(this);
    edtMKCount->setObjectName("edtMKCount");
    // Both counts range from 1 to 1024; the defaults are 3 masters with 64 keys each.
    edtMKCount->setRange(1, 1024);
    edtMKCount->setValue(3);
    edtMKCount->setFixedWidth(100);
    lblWizardKeyPerMK = new QLabel(this);
    lblWizardKeyPerMK->setObjectName("lblWizardKeyPerMK");
    edtKeyPerMK = new QSpinBox(this);
    edtKeyPerMK->setObjectName("edtKeyPerMK");
    edtKeyPerMK->setRange(1, 1024);
    edtKeyPerMK->setValue(64);
    edtKeyPerMK->setFixedWidth(100);
    m_pnlButtons = CreateButtonPanel(this, btnOk, btnCancel, [this]() { Build(); });
    InitializeForm();
}

bool TfrmWizard_Simple::Run(QWidget* parent)
{
    TfrmWizard_Simple form(parent);
    return form.exec() == QDialog::Accepted;
}

void TfrmWizard_Simple::Build()
{
    // Read before RunWizardBuild disables the form; the lambda uses these local copies.
    const std::string cls = SelectedNumberingClass(cmbNumberSystem);
    const int masters = edtMKCount->value();
    const int keys = edtKeyPerMK->value();
    RunWizardBuild(this, [&] {
        auto numbering = CreateWizardNumbering(cls);
        BuildSimpleWizard(Global().ProjectFile(), *numbering, masters, keys);
        // Runs only after BuildSimpleWizard has returned.
        RememberNumbering(numbering->Class().ClassName);
    });
}

void TfrmWizard_Simple::ArrangeControls()
{
    ArrangeButtonPanel(m_pnlButtons, btnOk, btnCancel);
    SetInnerBorder(this, 8);
    for (QWidget* w : std::initializer_list<QWidget*>{lblWizardNumberSystem,
                                                      cmbNumberSystem,
                                                      lblWizardMKCount,
                                                      edtMKCount,
                                                      lblWizardKeyPerMK,
                                                      edtKeyPerMK})
        SetBorderSpacingAround(w, 4);
    SetBorderSpacing(m_pnlButtons, 0, 8, 0, 0);
    TQtLayout grid;
    grid.SetMargins(8, 8);
    grid.AddRow({lblWizardNumberSystem, cmbNumberSystem});
    grid.AddRow({lblWizardMKCount, edtMKCount});
    grid.AddRow({lblWizardKeyPerMK, edtKeyPerMK});
    // The empty first cell puts the button panel under the inputs; Cell(1, 3) right-aligns it in
    // the fourth row.
    grid.AddRow({nullptr, m_pnlButtons});
    grid.SetColumnAlignment(TLayoutAlign::End, 0);
    grid.Cell(1, 3).HorizontalAlignment = TLayoutAlign::End;
    grid.Arrange(this);
}
