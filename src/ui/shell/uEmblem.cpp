/*
 * Draws the emblem with QPainter shapes in a 64-unit design square that is scaled to fit the area.
 * It also builds the program icon by painting that drawing on transparent pixmaps of several
 * sizes.
 */
#include "ui/shell/uEmblem.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

void PaintTumbralEmblem(QPainter& painter, const QRectF& area, bool muted)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The square is scaled by the smaller side and centred. For example, a 140×100 area gives s =
    // 100/64 = 1.5625, and the square's origin lands at (70 - 50, 50 - 50) = (20, 0).
    const double s = std::min(area.width(), area.height()) / 64.0;
    painter.translate(area.center() - QPointF(32 * s, 32 * s));
    painter.scale(s, s);

    const QColor body = muted ? QColor(200, 205, 212) : QColor(46, 92, 138);
    const QColor metal = muted ? QColor(222, 214, 190) : QColor(214, 168, 48);
    const QColor dark = muted ? QColor(180, 180, 180) : QColor(30, 40, 52);

    // Padlock body and shackle.
    painter.setPen(QPen(body, 5, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree, so this arc runs from 0 to 180 degrees, the top
    // half of the shackle. The two lines carry the shackle down into the body.
    painter.drawArc(QRectF(14, 6, 28, 28), 0, 180 * 16);
    painter.drawLine(QPointF(14, 20), QPointF(14, 28));
    painter.drawLine(QPointF(42, 20), QPointF(42, 28));
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    painter.drawRoundedRect(QRectF(8, 26, 40, 30), 5, 5);
    painter.setBrush(muted ? QColor(235, 237, 240) : QColor(240, 244, 248));
    painter.drawEllipse(QPointF(28, 38), 4, 4);
    painter.drawRect(QRectF(26.5, 39, 3, 9));

    // The key across the lower right.
    painter.translate(36, 44);
    painter.rotate(-30);
    painter.setPen(QPen(dark, 1.2));
    painter.setBrush(metal);
    QPainterPath key;
    key.addEllipse(QPointF(0, 0), 9, 9);
    QPainterPath blade;
    blade.moveTo(7, -3);
    blade.lineTo(28, -3);
    blade.lineTo(28, 3);
    blade.lineTo(25, 3);
    blade.lineTo(24, 7);
    blade.lineTo(21, 3);
    blade.lineTo(18, 3);
    blade.lineTo(17, 6);
    blade.lineTo(14, 3);
    blade.lineTo(7, 3);
    blade.closeSubpath();
    // Ring and blade are merged and the hole is then cut out, so drawPath strokes a single outline
    // with no seam between the parts.
    key = key.united(blade);
    QPainterPath hole;
    hole.addEllipse(QPointF(-3, 0), 3, 3);
    painter.drawPath(key.subtracted(hole));
    painter.restore();
}

QIcon TumbralIcon()
{
    QIcon icon;
    // Each size gets its own pixmap, so QIcon can pick a drawing made at that size instead of
    // scaling one.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        PaintTumbralEmblem(painter, QRectF(0, 0, size, size), false);
        // The painter is ended before the pixmap is added to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
