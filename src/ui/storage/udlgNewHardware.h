#pragma once

#include "core/common/TumbralTypes.h"
#include "ui/common/ufrmTumbralBase.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for one new hardware item: a part number no item of the project has yet, and its
// description. OK is offered only for such a part number (trimmed, so " A1" is "A1").
class TdlgNewHardware : public TfrmTumbralBase
{
    Q_OBJECT

public:
    explicit TdlgNewHardware(QWidget* parent = nullptr);

    // Shows the dialog with empty fields; on OK the item (id 0) is put into hardware.
    static bool Ask(QWidget* parent, RHardware& hardware);

    // The item as typed: the part number trimmed, the description as it stands.
    RHardware Result() const;
    // Why the part number cannot be taken (a phrase code), or empty when it can.
    std::string Problem() const;

    void RefreshView() override;
    void ArrangeControls() override;

    QLabel* lblPartNumber;
    QLineEdit* edtPartNumber;
    QLabel* lblPartDescription;
    QLineEdit* edtPartDescription;
    QLabel* _lblProblem;
    QWidget* _pnlButtons;
    QPushButton* btnCancel;
    QPushButton* btnOk;
};

// Makes this dialog what the system types' EditHardware shows (the desktop calls it at start).
void InstallHardwareEditor();
