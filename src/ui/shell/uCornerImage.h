#pragma once

#include <QWidget>

// The decoration in the lower right corner of the main window's client area.
class TCornerImage : public QWidget
{
    Q_OBJECT

public:
    explicit TCornerImage(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {140, 140}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
