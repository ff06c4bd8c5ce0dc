#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class TSystemType_GenericInline;
class TSettingsPanel_GenericInline;

// The settings panel of a manufacturer's in-line type: the in-line panel with the controls the
// hardware fixes hidden, a title, and the type's own controls below it.
class TSettingsPanel_Makes : public QWidget
{
    Q_OBJECT

public:
    TSettingsPanel_Makes(TSystemType_GenericInline& type, QWidget* parent);
    ~TSettingsPanel_Makes() override;

    void LoadFromType();
    void ArrangeControls();

    TSettingsPanel_GenericInline* InlinePanel() const { return m_inline; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Hide(const char* name);
    void MinPinSizeChoices(const std::vector<std::pair<QString, int>>& choices);
    void CondorOrderEdited();

    TSystemType_GenericInline* m_type;
    bool m_updating = false;
    QLabel* m_title = nullptr;
    QGroupBox* m_gbBetaWarning = nullptr;
    QLabel* m_lblBetaWarning = nullptr;
    TSettingsPanel_GenericInline* m_inline = nullptr;
    QGroupBox* m_gbOwn = nullptr;
    QLabel* m_lblSnakeLimit = nullptr;
    QComboBox* m_cmbSnakeLimit = nullptr;
    QLabel* m_lblProgressionOrder = nullptr;
    QComboBox* m_cmbProgressionOrder = nullptr;
    QLabel* m_lblCylinderOrder = nullptr;
    QLineEdit* m_edtCylinderOrder = nullptr;
    QCheckBox* m_cbxDontProgressSnake = nullptr;
    QCheckBox* m_cbxNoOneBottomPin = nullptr;
    QCheckBox* m_cbxDontProgressSide = nullptr;
};

// Registers the panels of the Matrix, Condor, 7x7, Abus Vitess and Mottura types.
void RegisterMakesSettingsPanels();
