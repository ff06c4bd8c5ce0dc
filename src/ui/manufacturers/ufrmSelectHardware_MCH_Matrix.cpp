/*
 * Lets the user pick the types and sizes of a Matrix cylinder's two halves and a finish, and turns
 * them into a part number and description. The type and finish boxes list translated codes, the
 * size boxes sizes as given, and every index change re-runs RefreshView to enable or disable OK.
 * Result starts from the record given to the constructor and has BuildMatrixHardware fill in its
 * part fields. Edit copies that result back only when the dialog is accepted, and
 * InstallMatrixHardwareEditor hands Edit on as the Matrix hardware editor.
 */
#include "ui/manufacturers/ufrmSelectHardware_MCH_Matrix.h"

#include "core/common/TumbralTranslate.h"
#include "core/manufacturers/uSystemType_MCH_Matrix.h"
#include "ui/common/uLayoutAdapter.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

// With tr set, each item is shown through Translate; otherwise it is shown as given.
QComboBox* Combo(QWidget* parent, const char* name, const std::vector<std::string>& items, bool tr)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    for (const auto& item : items)
        c->addItem(QString::fromStdString(tr ? Translate(item) : item));
    return c;
}

QLabel* Label(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

} // namespace

TfrmSelectHardware_MCH_Matrix::TfrmSelectHardware_MCH_Matrix(const RHardware& hardware,
                                                             QWidget* parent)
    : TfrmTumbralBase(parent)
    , m_hardware(hardware)
{
    setObjectName("TfrmSelectHardware_MCH_Matrix");
    lblLeft = Label(this, "lblLeft");
    cmbLeft = Combo(this, "cmbLeft", MatrixHalfTypeCodes(), true);
    lblSizeLeft = Label(this, "lblSizeLeft");
    cmbSizeLeft = Combo(this, "cmbSizeLeft", MatrixHalfSizes(), false);
    lblRight = Label(this, "lblRight");
    cmbRight = Combo(this, "cmbRight", MatrixHalfTypeCodes(), true);
    lblSizeRight = Label(this, "lblSizeRight");
    cmbSizeRight = Combo(this, "cmbSizeRight", MatrixHalfSizes(), false);
    lblFinish = Label(this, "lblFinish");
    cmbFinish = Combo(this, "cmbFinish", MatrixFinishCodes(), true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setAutoDefault(false);
    btnOk = new QPushButton(this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    // Nickel, both halves normal, no sizes yet.
    cmbLeft->setCurrentIndex(0);
    cmbRight->setCurrentIndex(0);
    cmbFinish->setCurrentIndex(0);
    // -1 leaves both sizes unselected, so OK starts disabled.
    cmbSizeLeft->setCurrentIndex(-1);
    cmbSizeRight->setCurrentIndex(-1);
    for (QComboBox* c : {cmbLeft, cmbSizeLeft, cmbRight, cmbSizeRight, cmbFinish}) {
        SetBorderSpacingAround(c, 5);
        connect(c, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
            RefreshView();
        });
    }
    for (QWidget* w : std::initializer_list<QWidget*>{
             lblLeft, lblSizeLeft, lblRight, lblSizeRight, lblFinish, btnCancel, btnOk})
        SetBorderSpacingAround(w, 5);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        // The dialog is accepted only while the button is enabled, that is with every box set.
        if (btnOk->isEnabled())
            accept();
    });
    InitializeForm();
}

RHardware TfrmSelectHardware_MCH_Matrix::Result() const
{
    // The copy starts from the constructor's record, so fields other than the part number and
    // description keep their values.
    RHardware h = m_hardware;
    // Each half goes in as its type's index and the shown size text, and the finish goes in as an
    // index.
    RMatrixHalf left{cmbLeft->currentIndex(), cmbSizeLeft->currentText().toStdString()};
    RMatrixHalf right{cmbRight->currentIndex(), cmbSizeRight->currentText().toStdString()};
    BuildMatrixHardware(
        left,
        right,
        cmbFinish->currentIndex(),
        [](const std::string& c) { return Translate(c); },
        h.part_number,
        h.part_description);
    return h;
}

void TfrmSelectHardware_MCH_Matrix::RefreshView()
{
    btnOk->setEnabled(cmbSizeLeft->currentIndex() >= 0 && cmbSizeRight->currentIndex() >= 0
                      && cmbFinish->currentIndex() >= 0 && cmbLeft->currentIndex() >= 0
                      && cmbRight->currentIndex() >= 0);
}

void TfrmSelectHardware_MCH_Matrix::ArrangeControls()
{
    // Returns while the buttons have not been created yet.
    if (!btnOk)
        return;
    TQtLayout grid;
    grid.SetMargins(5, 5);
    grid.AddRow({nullptr, lblSizeLeft, nullptr, lblSizeRight});
    grid.AddRow({cmbLeft, cmbSizeLeft, cmbRight, cmbSizeRight});
    grid.AddRow({lblFinish, cmbFinish});
    grid.AddRow({nullptr, nullptr, btnCancel, btnOk});
    grid.SetRowAlignment(TLayoutAlign::Centre, -1);
    grid.Measure();
    // The dialog ends 5 pixels past the OK button's corner. For example, with OK at (300,120) and
    // 80 by 25, right is 379 and bottom is 144, giving 385 by 150.
    const QRect ok(btnOk->mapTo(this, QPoint(0, 0)), btnOk->size());
    setFixedSize(ok.right() + 1 + 5, ok.bottom() + 1 + 5);
}

bool TfrmSelectHardware_MCH_Matrix::Edit(QWidget* parent, RHardware& hardware)
{
    TfrmSelectHardware_MCH_Matrix dialog(hardware, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The caller's record changes only on OK; a cancel leaves it as it was.
    hardware = dialog.Result();
    return true;
}

void InstallMatrixHardwareEditor()
{
    // The dialog opens with no parent window.
    SetMatrixHardwareEditor(
        [](RHardware& hardware) { return TfrmSelectHardware_MCH_Matrix::Edit(nullptr, hardware); });
}
