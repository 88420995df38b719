#pragma once

#include <QColor>
#include <QIcon>

// Small line icons drawn in the palette's text colour, for icon-only buttons of the
// registers (no icon theme is shipped on Windows).
namespace DrawnIcons {

enum class Kind { plus, minus, bin, pencil, blocked, search, close, check };

QIcon icon(Kind kind, const QColor &color);

} // namespace DrawnIcons
