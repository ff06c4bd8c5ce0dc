#include "ui/engine/uChamberOrder.h"

#include <QMouseEvent>

#include <algorithm>

TChamberLabel::TChamberLabel(TChamberOrder* order, int chamber)
    : QLabel(order)
    , m_order(order)
    , m_chamber(chamber)
{
    setObjectName(QStringLiteral("_lblChamber%1").arg(chamber + 1));
    setText(QString::number(chamber + 1));
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    resize(TChamberOrder::kSlot, TChamberOrder::kLabelHeight);
}

void TChamberLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_pressed.start();
    raise();
}

void TChamberLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    // The label's left edge follows the pointer, half a slot to its left, within the panel.
    int pointer = mapToParent(event->position().toPoint()).x();
    int left = std::clamp(pointer - TChamberOrder::kSlot / 2,
                          0,
                          std::max(0, m_order->width() - TChamberOrder::kSlot));
    move(left, y());
}

void TChamberLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    if (m_pressed.elapsed() < 250)
        Skipped = !Skipped;
    m_order->Dropped(this);
}

TChamberOrder::TChamberOrder(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("_ChamberOrder");
    setFixedHeight(kHeight);
}

void TChamberOrder::SetOrder(const std::vector<uint8_t>& order, const std::vector<uint8_t>& skips)
{
    if (order == Order() && skips == Skips()) {
        Recolour();
        return;
    }
    // A label may be the one whose release brought us here: it goes once its event is done.
    for (TChamberLabel* l : m_labels) {
        l->hide();
        l->deleteLater();
    }
    m_labels.clear();
    const int top = (kHeight - kLabelHeight) / 2;
    for (size_t i = 0; i < order.size(); ++i) {
        auto* label = new TChamberLabel(this, order[i]);
        label->Skipped = order[i] < skips.size() && skips[order[i]];
        label->move(static_cast<int>(i) * kSlot, top);
        label->show();
        m_labels.push_back(label);
    }
    setFixedWidth(std::max<int>(kSlot, static_cast<int>(order.size()) * kSlot));
    Recolour();
}

std::vector<uint8_t> TChamberOrder::Order() const
{
    std::vector<TChamberLabel*> sorted = m_labels;
    std::stable_sort(sorted.begin(), sorted.end(), [](TChamberLabel* a, TChamberLabel* b) {
        return a->x() < b->x();
    });
    std::vector<uint8_t> order;
    for (TChamberLabel* l : sorted)
        order.push_back(static_cast<uint8_t>(l->Chamber()));
    return order;
}

std::vector<uint8_t> TChamberOrder::Skips() const
{
    std::vector<uint8_t> skips(m_labels.size(), 0);
    for (TChamberLabel* l : m_labels)
        if (l->Chamber() >= 0 && static_cast<size_t>(l->Chamber()) < skips.size())
            skips[static_cast<size_t>(l->Chamber())] = l->Skipped ? 1 : 0;
    return skips;
}

void TChamberOrder::Recolour()
{
    for (TChamberLabel* l : m_labels) {
        QPalette p = l->palette();
        p.setColor(QPalette::Window, l->Skipped ? QColor(255, 0, 0) : QColor(0, 255, 0));
        p.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(p);
    }
}

void TChamberOrder::Dropped(TChamberLabel* dropped)
{
    // The labels are still in slot order. A label let go exactly over another slot takes that
    // slot: moved rightwards it goes after the label sitting there, moved leftwards before it.
    // (Breaking the tie by the old order would leave a rightward drag one slot short.)
    const auto from = std::find(m_labels.begin(), m_labels.end(), dropped);
    const bool rightwards =
        from != m_labels.end() && dropped->x() > static_cast<int>(from - m_labels.begin()) * kSlot;
    std::stable_sort(m_labels.begin(),
                     m_labels.end(),
                     [dropped, rightwards](TChamberLabel* a, TChamberLabel* b) {
                         if (a->x() != b->x() || a == b)
                             return a->x() < b->x();
                         if (a == dropped)
                             return !rightwards;
                         if (b == dropped)
                             return rightwards;
                         return false;
                     });
    for (size_t i = 0; i < m_labels.size(); ++i)
        m_labels[i]->move(static_cast<int>(i) * kSlot, m_labels[i]->y());
    Recolour();
    if (OnChange)
        OnChange(Order(), Skips());
}
