#pragma once

#include "ui/common/ufrmTumbralBase.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class TSystemType;

// The Key System page: the settings panel of the project's system type and, below it, the
// relaxed-rules option that every type has.
class TpgKeySystem : public TfrmTumbralBase
{
    Q_OBJECT

public:
    explicit TpgKeySystem(QWidget* parent = nullptr);

    void SetupSettingsPanel();
    void RefreshView() override;
    void ArrangeControls() override;

    QWidget* SettingsPanel() const { return m_panel; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceRelaxRow();

    QWidget* _pnlRelax = nullptr;
    QCheckBox* _cbxRelaxRules = nullptr;
    QLabel* lblRelaxRules = nullptr;
    QPointer<QWidget> m_panel;
    TSystemType* m_panelType = nullptr;
    bool m_updating = false;
};
