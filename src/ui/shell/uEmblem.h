#pragma once

#include <QIcon>

class QPainter;
class QRectF;

// The program's emblem (a key in front of a padlock), drawn in code so it is sharp at any size;
// the desktop icon (resources/desktop/tumbral.svg) shows the same drawing. Muted is the pale
// version used as decoration. Needs Qt GUI only, so the build tools draw it too.
void PaintTumbralEmblem(QPainter& painter, const QRectF& area, bool muted);
QIcon TumbralIcon();
