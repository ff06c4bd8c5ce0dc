#pragma once

#include "ui/common/ufrmTumbralBase.h"

class QComboBox;
class QGroupBox;
class QPushButton;

// Starts the open project again under another system type chosen from the presets: its keys,
// locks and matrix stay, everything the old type made goes (see RecreateProject). OK is enabled
// once a preset is chosen.
class TfrmRecreateAs : public TfrmTumbralBase
{
    Q_OBJECT

public:
    explicit TfrmRecreateAs(QWidget* parent = nullptr);

    void RefreshView() override;
    void ArrangeControls() override;

    QGroupBox* gbSystemType;
    QComboBox* cmbSystemType;
    QPushButton* btnOk;
    QPushButton* btnCancel;

protected:
    void accept() override;

private:
    void FillSystemTypes();
};
