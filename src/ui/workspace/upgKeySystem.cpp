/*
 * Shows the settings panel that CreateSettingsPanel builds for the open project's system type,
 * with a relaxed-rules checkbox row beneath it. SetupSettingsPanel replaces the panel when the
 * project's type object has changed. It then loads the checkbox with m_updating raised and places
 * the row. The page filters the panel's resize and move events, so PlaceRelaxRow keeps the row
 * under the panel and resizes the page around both.
 */
#include "ui/workspace/upgKeySystem.h"

#include "core/engine/uSystemType.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uErrorHandler.h"
#include "ui/engine/uSettingsPanels.h"

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>

namespace {

// Null when no project is open, so every caller checks the result before using it.
TSystemType* ProjectType()
{
    TTumbralFile& f = Global().ProjectFile();
    return f.IsOpen() ? f.GetSystemType() : nullptr;
}

} // namespace

TpgKeySystem::TpgKeySystem(QWidget* parent)
    : TfrmTumbralBase(parent)
{
    setObjectName("pgKeySystem");
    _pnlRelax = new QWidget(this);
    _pnlRelax->setObjectName("_pnlRelax");
    _cbxRelaxRules = new QCheckBox(_pnlRelax);
    _cbxRelaxRules->setObjectName("_cbxRelaxRules");
    lblRelaxRules = new QLabel(_pnlRelax);
    lblRelaxRules->setObjectName("lblRelaxRules");
    lblRelaxRules->setWordWrap(true);
    lblRelaxRules->setBuddy(_cbxRelaxRules);
    connect(_cbxRelaxRules, &QCheckBox::toggled, this, [this](bool checked) {
        if (m_updating)
            return;
        Guarded([checked] {
            if (TSystemType* type = ProjectType())
                type->SetRelaxedRules(checked);
        });
    });
    InitializeForm();
}

void TpgKeySystem::SetupSettingsPanel()
{
    TSystemType* type = ProjectType();
    // A type replaced since the last reload brings its own panel.
    if (m_panel && m_panelType != type) {
        // m_panel is a QPointer, so deleting the panel nulls it and the creation branch below runs
        // for the new type.
        m_panel->removeEventFilter(this);
        delete m_panel;
    }
    if (!m_panel && type) {
        m_panel = CreateSettingsPanel(*type, this);
        m_panelType = type;
        // CreateSettingsPanel may return null; the page then shows only the option row, placed
        // against a default 300-wide rectangle.
        if (m_panel)
            m_panel->installEventFilter(this);
    }
    if (m_panel) {
        m_panel->setParent(this);
        m_panel->move(5, 5);
        m_panel->adjustSize();
        m_panel->show();
    }
    // Raised so the toggled handler does not write the value just read straight back to the type;
    // with no project the box is unchecked.
    m_updating = true;
    _cbxRelaxRules->setChecked(type && type->RelaxedRules);
    m_updating = false;
    PlaceRelaxRow();
}

void TpgKeySystem::RefreshView()
{
    TfrmTumbralBase::RefreshView();
    if (TSystemType* type = ProjectType())
        type->UpdateControlsEnabled();
}

void TpgKeySystem::ArrangeControls()
{
    PlaceRelaxRow();
}

bool TpgKeySystem::eventFilter(QObject* watched, QEvent* e)
{
    // Only the hosted panel's resizes and moves re-place the row, and every event still goes on to
    // the base filter.
    if (watched == m_panel && (e->type() == QEvent::Resize || e->type() == QEvent::Move))
        PlaceRelaxRow();
    return TfrmTumbralBase::eventFilter(watched, e);
}

void TpgKeySystem::PlaceRelaxRow()
{
    if (!_pnlRelax)
        return;
    // The option row sits under the panel, exactly as wide, and follows it as it grows.
    QRect panel = m_panel ? m_panel->geometry() : QRect(5, 5, 300, 0);
    // Example: a 300-wide panel and a 20-wide checkbox give a label at x 30 and 260 wide; a
    // 34-high label makes the row 44 high.
    int width = std::max(panel.width(), 200);
    _cbxRelaxRules->adjustSize();
    int labelLeft = 5 + _cbxRelaxRules->width() + 5;
    int labelWidth = std::max(50, width - labelLeft - 5 - 5);
    lblRelaxRules->setFixedWidth(labelWidth);
    int labelHeight = lblRelaxRules->heightForWidth(labelWidth);
    if (labelHeight < 0)
        labelHeight = lblRelaxRules->sizeHint().height();
    int height = std::max(labelHeight, _cbxRelaxRules->height()) + 10;
    // QRect::bottom() is the last pixel row, so bottom() + 1 is the panel's lower edge and the row
    // starts 5 pixels below it.
    _pnlRelax->setGeometry(panel.left(), panel.bottom() + 1 + 5, width, height);
    _cbxRelaxRules->move(5, (height - _cbxRelaxRules->height()) / 2);
    lblRelaxRules->setGeometry(labelLeft, 5, labelWidth, height - 10);
    // The page grows to hold the panel and row with a 5-pixel margin, and is never under 200 wide.
    resize(std::max(width + 10, 200), _pnlRelax->geometry().bottom() + 1 + 5);
}

void TpgKeySystem::keyPressEvent(QKeyEvent* e)
{
    // Embedded in the main window: Escape must not close it, nor Enter press a button.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    TfrmTumbralBase::keyPressEvent(e);
}
