/*
 * Keeps border spacing and auto-size mode as dynamic properties on the widgets themselves, and
 * wraps widgets in TQtLayoutControl adapters that the core TLayoutGrid reads and moves. TQtLayout
 * owns one adapter per widget for a single pass. AddRow and SetWidget go through Adapt, which
 * auto-sizes a widget the first time it enters and caches the adapter. Arrange then measures the
 * grid and sizes the container through a temporary adapter of its own.
 */
#include "ui/common/uLayoutAdapter.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>

namespace {

// Spacing is stored as a list of six ints in a fixed order: Left, Top, Right, Bottom, Around,
// InnerBorder.
const char* const kSpacingProperty = "tumbralBorderSpacing";
const char* const kAutoSizeProperty = "tumbralLayoutAutoSize";

// The fallback used when a widget's mode is Default, chosen by the widget's class.
TLayoutAutoSize DefaultAutoSize(const QWidget* widget)
{
    if (qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget))
        return TLayoutAutoSize::Both;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget)
        || qobject_cast<const QAbstractSpinBox*>(widget))
        return TLayoutAutoSize::Height;
    return TLayoutAutoSize::None;
}

TLayoutAutoSize AutoSizeOf(const QWidget* widget)
{
    // A missing property counts as Default. The stored int is cast straight back to the enum, so
    // the enum's order fixes what stored values mean.
    const QVariant v = widget->property(kAutoSizeProperty);
    const auto mode =
        v.isValid() ? static_cast<TLayoutAutoSize>(v.toInt()) : TLayoutAutoSize::Default;
    return mode == TLayoutAutoSize::Default ? DefaultAutoSize(widget) : mode;
}

// Minimum is applied before maximum, so when they conflict the maximum wins. Example: a width of
// 50 with min 80 and max 60 becomes 80, then 60.
QSize Bounded(const QWidget* widget, QSize size)
{
    return size.expandedTo(widget->minimumSize()).boundedTo(widget->maximumSize());
}

} // namespace

void SetBorderSpacing(QWidget* widget, const TBorderSpacing& spacing)
{
    if (!widget)
        return;
    // This order must match the indices that BorderSpacingOf reads.
    const QList<int> values{spacing.Left,
                            spacing.Top,
                            spacing.Right,
                            spacing.Bottom,
                            spacing.Around,
                            spacing.InnerBorder};
    widget->setProperty(kSpacingProperty, QVariant::fromValue(values));
}

void SetBorderSpacing(QWidget* widget, int left, int top, int right, int bottom, int around)
{
    // The current spacing is read first so that InnerBorder, which this overload does not take,
    // survives.
    TBorderSpacing spacing = BorderSpacingOf(widget);
    spacing.Left = left;
    spacing.Top = top;
    spacing.Right = right;
    spacing.Bottom = bottom;
    spacing.Around = around;
    SetBorderSpacing(widget, spacing);
}

void SetBorderSpacingAround(QWidget* widget, int around)
{
    // Read-modify-write again: only Around changes.
    TBorderSpacing spacing = BorderSpacingOf(widget);
    spacing.Around = around;
    SetBorderSpacing(widget, spacing);
}

void SetInnerBorder(QWidget* container, int innerBorder)
{
    TBorderSpacing spacing = BorderSpacingOf(container);
    spacing.InnerBorder = innerBorder;
    SetBorderSpacing(container, spacing);
}

TBorderSpacing BorderSpacingOf(const QWidget* widget)
{
    TBorderSpacing spacing;
    if (!widget)
        return spacing;
    const QList<int> values = widget->property(kSpacingProperty).value<QList<int>>();
    // Any other length, including the empty list of an unset property, leaves the TBorderSpacing
    // defaults.
    if (values.size() == 6) {
        spacing.Left = values[0];
        spacing.Top = values[1];
        spacing.Right = values[2];
        spacing.Bottom = values[3];
        spacing.Around = values[4];
        spacing.InnerBorder = values[5];
    }
    return spacing;
}

void SetLayoutAutoSize(QWidget* widget, TLayoutAutoSize mode)
{
    if (widget)
        widget->setProperty(kAutoSizeProperty, static_cast<int>(mode));
}

void AutoSizeWidget(QWidget* widget)
{
    if (!widget)
        return;
    const TLayoutAutoSize mode = AutoSizeOf(widget);
    if (mode == TLayoutAutoSize::None)
        return;
    // The widget is polished first so that style and font are already in its size hint.
    widget->ensurePolished();
    const QSize hint = widget->sizeHint();
    // An invalid hint leaves the widget's size untouched.
    if (!hint.isValid())
        return;
    auto* label = qobject_cast<QLabel*>(widget);
    // A wrapping label in Both mode keeps its width and takes the height its text needs there. If
    // heightForWidth gives no positive value, the hint's height is used. Example: width 200 and
    // heightForWidth 45 give 200x45, then bounded by min and max.
    if (label && label->wordWrap() && mode == TLayoutAutoSize::Both) {
        const int h = label->heightForWidth(label->width());
        widget->resize(Bounded(widget, {label->width(), h > 0 ? h : hint.height()}));
    } else if (mode == TLayoutAutoSize::Height) {
        widget->resize(Bounded(widget, {widget->width(), hint.height()}));
    } else {
        // Both mode for anything else takes the whole hint.
        widget->resize(Bounded(widget, hint));
    }
}

TQtLayoutControl::TQtLayoutControl(QWidget* widget)
    : m_widget(widget)
{}

int TQtLayoutControl::Width() const
{
    return m_widget ? m_widget->width() : 0;
}

int TQtLayoutControl::Height() const
{
    return m_widget ? m_widget->height() : 0;
}

TBorderSpacing TQtLayoutControl::BorderSpacing() const
{
    return BorderSpacingOf(m_widget);
}

void TQtLayoutControl::MoveTo(int left, int top)
{
    if (!m_widget)
        return;
    // Qt places children from the parent's outer corner; the grid counts from the client
    // area, which for a group box lies inside its frame and title.
    QPoint origin;
    // A window is placed in its own coordinates with no offset. A child is offset by its parent's
    // client corner. Example: contentsRect top-left (9,25) and a request for (10,5) move the
    // widget to (19,30).
    if (const QWidget* parent = m_widget->parentWidget(); parent && !m_widget->isWindow())
        origin = parent->contentsRect().topLeft();
    m_widget->move(origin + QPoint(left, top));
}

int TQtLayoutControl::ClientWidth() const
{
    // Client size is the contentsRect, without the frame or a group box's title.
    return m_widget ? m_widget->contentsRect().width() : 0;
}

int TQtLayoutControl::ClientHeight() const
{
    return m_widget ? m_widget->contentsRect().height() : 0;
}

int TQtLayoutControl::MinWidth() const
{
    return m_widget ? m_widget->minimumWidth() : 0;
}

int TQtLayoutControl::MinHeight() const
{
    return m_widget ? m_widget->minimumHeight() : 0;
}

void TQtLayoutControl::SetMinSize(int width, int height)
{
    if (m_widget)
        m_widget->setMinimumSize(width, height);
}

void TQtLayoutControl::Resize(int width, int height)
{
    if (m_widget)
        m_widget->resize(width, height);
}

TQtLayoutControl* TQtLayout::Adapt(QWidget* widget)
{
    if (!widget)
        return nullptr;
    // A widget put in twice gets the same adapter, so it is auto-sized only once per pass.
    auto it = m_byWidget.find(widget);
    if (it != m_byWidget.end())
        return it->second;
    AutoSizeWidget(widget);
    // Each adapter lives in a unique_ptr, so the pointers handed to the grid and the map stay
    // valid while the vector grows.
    m_adapters.push_back(std::make_unique<TQtLayoutControl>(widget));
    TQtLayoutControl* adapter = m_adapters.back().get();
    m_byWidget.emplace(widget, adapter);
    return adapter;
}

TLayoutRow& TQtLayout::AddRow(std::initializer_list<QWidget*> widgets)
{
    return AddRow(std::vector<QWidget*>(widgets));
}

TLayoutRow& TQtLayout::AddRow(const std::vector<QWidget*>& widgets)
{
    std::vector<TLayoutControl*> controls;
    controls.reserve(widgets.size());
    // A null widget adapts to null, which the grid keeps as an empty cell.
    for (QWidget* w : widgets)
        controls.push_back(Adapt(w));
    return m_grid.AddRow(controls);
}

TLayoutCell& TQtLayout::SetWidget(int col, int row, QWidget* widget)
{
    TLayoutCell& cell = m_grid.GetCell(col, row);
    cell.Control = Adapt(widget);
    return cell;
}

void TQtLayout::ApplyTo(QWidget* container, bool keepLarger)
{
    if (!container)
        return;
    // The container's adapter is temporary and kept out of the map, so the container is not
    // auto-sized.
    TQtLayoutControl adapter(container);
    m_grid.ApplyTo(adapter, keepLarger);
}

void TQtLayout::Arrange(QWidget* container, bool keepLarger)
{
    // The grid is measured first, because ApplyTo sizes the container from the measured grid.
    m_grid.Measure();
    ApplyTo(container, keepLarger);
}
