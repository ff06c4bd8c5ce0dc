#pragma once

#include "core/engine/uSystemType.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TSystemType_GenericInline;

// The settings panel of the generic in-line type: presets, chambers, cut symbols and rules,
// the top master key and the cylinder order.
class TSettingsPanel_GenericInline : public QWidget
{
    Q_OBJECT

public:
    TSettingsPanel_GenericInline(TSystemType_GenericInline& type, QWidget* parent);
    ~TSettingsPanel_GenericInline() override;

    // Shows the type's current values.
    void LoadFromType();
    void UpdateControlsEnabled();
    void ArrangeControls();

    QLineEdit* MasterKeyEdit() const { return m_edtMasterKey; }

    // The rules as one column of label and control pairs (chambers, deepest first cut, step,
    // master pin, adjacent step, equal in a row, cylinder order, cut symbols), then the master
    // key and the reverse bitting; two columns otherwise.
    bool OneColumn = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FillPresetList();
    void FillDeepestFirstCut();
    void ComboChanged(QComboBox* combo);
    void CutSymbolsChanged();
    void MasterKeyEditChanged();
    void CylinderOrderEdited();
    void ShowMasterKey();
    void ShareHints();
    bool Frozen() const;

    TSystemType_GenericInline* m_type;
    bool m_updating = false;

    QGroupBox* m_gbPresets;
    QComboBox* m_cmbPresets;
    QPushButton* m_btnPresets;
    QGroupBox* m_gbSettings;
    QLabel* m_lblNumberPins;
    QComboBox* m_cmbNumberPins;
    QLabel* m_lblCutSymbols;
    QLineEdit* m_edtCutSymbols;
    QLabel* m_lblDeepestFirstCut;
    QComboBox* m_cmbDeepestFirstCut;
    QLabel* m_lblMinCutDif;
    QComboBox* m_cmbMinCutDiff;
    QLabel* m_lblMinPinSize;
    QComboBox* m_cmbMinPinSize;
    QLabel* m_lblMaxAdjDiff;
    QComboBox* m_cmbMaxAdjDiff;
    QLabel* m_lblMaxAlikeAdjCuts;
    QComboBox* m_cmbMaxAlikeAdjCuts;
    QLabel* m_lblMasterKeyCode;
    QLineEdit* m_edtMasterKey;
    QPushButton* m_btnRandomMK;
    QCheckBox* m_cbxReverseBitting;
    QLabel* m_lblPreset;
    QLabel* m_lblCylinderOrder;
    QLineEdit* m_edtCylinderOrder;
    QPushButton* m_btnRandomCylinderOrder;
};
