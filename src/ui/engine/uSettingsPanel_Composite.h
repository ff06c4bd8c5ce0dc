#pragma once

#include "core/engine/uSystemType.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TAxis;
class TChamberOrder;
class TSystemType_Composite;

// The panel of one axis; it changes the axis through the composite's settings by name
// ("AXIS.SETTING").
class TAxisPanel : public QWidget
{
    Q_OBJECT

public:
    TAxisPanel(TSystemType_Composite& type, TAxis& axis, QWidget* parent);

    virtual void LoadFromAxis() = 0;
    virtual void UpdateControlsEnabled() = 0;
    virtual void ArrangeControls() = 0;

protected:
    // Applies one setting of the axis; an error is shown and the controls show the axis again.
    void Apply(const std::string& setting, const std::string& value);

    TSystemType_Composite* m_type;
    TAxis* m_axis;
    bool m_updating = false;
};

// Registers the panel of an axis kind (by class name).
using TAxisPanelFactory =
    std::function<TAxisPanel*(TSystemType_Composite& type, TAxis& axis, QWidget* parent)>;
void RegisterAxisPanel(const std::string& className, TAxisPanelFactory factory);
TAxisPanel* CreateAxisPanel(TSystemType_Composite& type, TAxis& axis, QWidget* parent);

// The settings panel of a composite type: the master key, the chamber order, then each axis's
// caption and panel.
class TSettingsPanel_Composite : public QWidget
{
    Q_OBJECT

public:
    TSettingsPanel_Composite(TSystemType_Composite& type, QWidget* parent);
    ~TSettingsPanel_Composite() override;

    void LoadFromType();
    void UpdateControlsEnabled();
    void ArrangeControls();

    QLineEdit* MasterKeyEdit() const { return m_edtMasterKey; }

    TChamberOrder* ChamberOrder() const { return m_chamberOrder; }

    const std::vector<TAxisPanel*>& AxisPanels() const { return m_axisPanels; }

protected:
    void changeEvent(QEvent* event) override;

private:
    // One caption and panel per axis; again when the type's axes were replaced.
    void BuildAxisPanels();
    void MasterKeyEdited();
    void ShowMasterKey();
    bool Frozen() const;

    TSystemType_Composite* m_type;
    bool m_updating = false;
    QLabel* m_lblMasterKeyCode;
    QLineEdit* m_edtMasterKey;
    QPushButton* m_btnRandomMK;
    QLabel* m_lblCylinderOrder;
    TChamberOrder* m_chamberOrder;
    QPushButton* m_btnRandomCylinderOrder;
    std::vector<QLabel*> m_axisCaptions;
    std::vector<TAxisPanel*> m_axisPanels;
    std::vector<const TAxis*> m_axes; // the axes the panels were made for (compared, never used)
};
