#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The application's line icons, drawn from vector paths in any colour.
namespace Icons {

enum Kind { menu, home, settings, money, inventory, list, person, receipt, swipe, logout, wifiOff };

QPixmap pixmap(Kind kind, const QColor &color, int size);
QIcon icon(Kind kind, const QColor &color, int size = 24);

} // namespace Icons
