/*
 * Paints the pale emblem over the whole widget. The widget starts at its 140-pixel size hint and
 * lets mouse events pass through it.
 */
#include "ui/shell/uCornerImage.h"

#include "ui/shell/uEmblem.h"

#include <QPainter>

TCornerImage::TCornerImage(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(sizeHint());
}

void TCornerImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintTumbralEmblem(painter, QRectF(rect()), true);
}
