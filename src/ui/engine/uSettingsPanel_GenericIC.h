#pragma once

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TSettingsPanel_GenericInline;
class TSystemType_GenericIC;

// The settings panel of the interchangeable-core types: the in-line panel with the group of the
// core below it (stack height, gap, control chambers and the control key). The Corbin Russwin
// form shows a title, hides what that family fixes (presets, cut symbols, the core's lists) and
// offers 5 to 7 chambers only.
class TSettingsPanel_GenericIC : public QWidget
{
    Q_OBJECT

public:
    TSettingsPanel_GenericIC(TSystemType_GenericIC& type, bool corbinRusswin, QWidget* parent);
    ~TSettingsPanel_GenericIC() override;

    void LoadFromType();
    void UpdateControlsEnabled();
    void ArrangeControls();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillGapList();
    void ListChanged(QComboBox* combo);
    void ControlCodeEdited();
    void ShowControlCode();
    void ArrangeCorbinRusswinRules();
    bool Frozen() const;

    TSystemType_GenericIC* m_type;
    bool m_corbinRusswin;
    bool m_updating = false;
    bool m_arranging = false;

    QLabel* m_lblTitle = nullptr;
    TSettingsPanel_GenericInline* m_inline;
    QGroupBox* m_gbCore;
    QLabel* m_lblICStackHeight;
    QComboBox* m_cmbICStackHeight;
    QLabel* m_lblICGap;
    QComboBox* m_cmbICGap;
    QLabel* m_lblICFirstChamber;
    QComboBox* m_cmbICFirstChamber;
    QLabel* m_lblICLastChamber;
    QComboBox* m_cmbICLastChamber;
    QLabel* m_lblICControlCode;
    QLineEdit* m_edtICControlCode;
    QPushButton* m_btnICRandomControlCode;
};
