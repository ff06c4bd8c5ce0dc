#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class TChamberOrder;

// One chamber of the chamber order: dragged sideways to another slot, a short click toggles its
// skip mark.
class TChamberLabel : public QLabel
{
    Q_OBJECT

public:
    TChamberLabel(TChamberOrder* order, int chamber);

    int Chamber() const { return m_chamber; }

    bool Skipped = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TChamberOrder* m_order;
    int m_chamber;
    bool m_dragging = false;
    QElapsedTimer m_pressed;
};

// The chambers in progression order, one 32-pixel slot each: skipped chambers red, the others
// green. Reports every change with the order (chambers left to right) and the skip marks (per
// chamber).
class TChamberOrder : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSlot = 32;
    static constexpr int kHeight = 52;
    static constexpr int kLabelHeight = 20;

    explicit TChamberOrder(QWidget* parent);

    // Places chamber order[i] in slot i.
    void SetOrder(const std::vector<uint8_t>& order, const std::vector<uint8_t>& skips);
    std::vector<uint8_t> Order() const;
    std::vector<uint8_t> Skips() const;

    const std::vector<TChamberLabel*>& Labels() const { return m_labels; }

    std::function<void(const std::vector<uint8_t>& order, const std::vector<uint8_t>& skips)>
        OnChange;

    // A label let go: all sorted by position, snapped to the slots, coloured, reported.
    void Dropped(TChamberLabel* dropped);
    void Recolour();

private:
    std::vector<TChamberLabel*> m_labels;
};
