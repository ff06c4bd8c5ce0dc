/*
 * Provides the settings panels for side-pin and profile axes and registers each one's factory
 * under its axis class name. The side-pin panel shows the pin count as a caption–value label pair.
 * The profile panel hosts a TProfileStructure, which measures the layout of the profile hierarchy
 * off-screen to fix its minimum size and size hint, and paints it in the palette's text colour.
 * The structure lays itself out again when its font changes or when the number of profiles differs
 * from the number it last laid out.
 */
#include "ui/engine/uAxisPanels_SidePinProfile.h"

#include "core/engine/composite/uAxis_SidePin.h"
#include "core/engine/composite/uSystemType_Composite.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/common/uQtPlatform.h"
#include "ui/common/uTranslateWidgets.h"
#include "ui/engine/uSettingsPanel_Composite.h"

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>

namespace {

class TAxisPanel_SidePin : public TAxisPanel
{
public:
    TAxisPanel_SidePin(TSystemType_Composite& type, TAxis_SidePin& axis, QWidget* parent)
        : TAxisPanel(type, axis, parent)
        , m_sidePin(axis)
    {
        m_lblNumberPins = new QLabel(this);
        m_lblNumberPins->setObjectName("lblNumberPins");
        m_lblValue = new QLabel(this);
        // The "_" name keeps the translator from overwriting the number.
        m_lblValue->setObjectName("_lblNumberPins");
        LoadFromAxis();
    }

    void LoadFromAxis() override { m_lblValue->setText(QString::number(m_sidePin.NumberPins)); }

    // Neither panel has any editable control to enable.
    void UpdateControlsEnabled() override {}

    void ArrangeControls() override
    {
        // The label keeps the in-line panel's name; its caption is the side pins' own.
        m_lblNumberPins->setText(Tr("TAxis_SidePin.NumberPins"));
        // The caption is set before the grid is built, so the grid measures the translated width.
        TQtLayout grid;
        grid.AddRow({m_lblNumberPins, m_lblValue});
        SetBorderSpacingAround(m_lblNumberPins, 5);
        SetBorderSpacingAround(m_lblValue, 5);
        // Column 0 is aligned to the end, so the caption sits against its value.
        grid.SetColumnAlignment(TLayoutAlign::End, 0);
        grid.Arrange(this);
    }

private:
    TAxis_SidePin& m_sidePin;
    QLabel* m_lblNumberPins;
    QLabel* m_lblValue;
};

class TAxisPanel_Profile : public TAxisPanel
{
public:
    TAxisPanel_Profile(TSystemType_Composite& type, TAxis_Profile& axis, QWidget* parent)
        : TAxisPanel(type, axis, parent)
    {
        m_structure = new TProfileStructure(axis.Profiles, this);
        m_structure->setObjectName("_pnlProfileStructure");
    }

    void LoadFromAxis() override
    {
        // Relayout recomputes the size; update then repaints with it.
        m_structure->Relayout();
        m_structure->update();
    }

    void UpdateControlsEnabled() override {}

    void ArrangeControls() override
    {
        // Laid out first so the grid arranges the structure at its current minimum size.
        m_structure->Relayout();
        TQtLayout grid;
        grid.AddRow({m_structure});
        SetBorderSpacingAround(m_structure, 5);
        grid.Arrange(this);
    }

private:
    TProfileStructure* m_structure;
};

} // namespace

TProfileStructure::TProfileStructure(TProfileList& profiles, QWidget* parent)
    : QWidget(parent)
    , m_profiles(&profiles)
{
    Relayout();
}

void TProfileStructure::Relayout()
{
    // Measured with the widget's own font, before anything is painted.
    QImage image(1, 1, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setFont(font());
    TQtCanvas canvas(painter);
    RProfileStructureSize size = LayoutProfileStructure(*m_profiles, canvas);
    // The width and minimum height become both the minimum size and the size hint; updateGeometry
    // tells the parent layout.
    m_size = QSize(size.Width, size.MinHeight);
    // paintEvent compares the current count with this one; a change that keeps the count does not
    // trigger a relayout there.
    m_laidOut = m_profiles->size();
    setMinimumSize(m_size);
    updateGeometry();
}

void TProfileStructure::paintEvent(QPaintEvent*)
{
    if (m_laidOut != m_profiles->size())
        Relayout();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(font());
    // The canvas gets the real widget size, unlike the measuring canvas in Relayout.
    TQtCanvas canvas(painter, width(), height());
    PaintProfileStructure(*m_profiles, canvas, FromQColor(palette().color(QPalette::WindowText)));
}

void TProfileStructure::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        Relayout();
}

void RegisterSidePinProfilePanels()
{
    RegisterAxisPanel(TAxis_SidePin::StaticClass().ClassName,
                      [](TSystemType_Composite& type, TAxis& axis, QWidget* parent) -> TAxisPanel* {
                          // The cast relies on the factory being called only for axes of the class
                          // it was registered under.
                          return new TAxisPanel_SidePin(
                              type, static_cast<TAxis_SidePin&>(axis), parent);
                      });
    RegisterAxisPanel(TAxis_Profile::StaticClass().ClassName,
                      [](TSystemType_Composite& type, TAxis& axis, QWidget* parent) -> TAxisPanel* {
                          return new TAxisPanel_Profile(
                              type, static_cast<TAxis_Profile&>(axis), parent);
                      });
}
