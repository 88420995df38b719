#pragma once

#include "providers/app_controller.h"

#include <QPalette>
#include <QPixmap>

// The light and the dark theme of the whole application.
namespace Theme {

QPalette lightPalette();
QPalette darkPalette();
// Whether the operating system asks for dark applications (false where it cannot tell).
bool systemPrefersDark();
bool isDark(ThemeMode mode);
// Applies the theme of the mode to the whole application at once.
void apply(ThemeMode mode);
// The TARVICO logo of the resources, at its own size.
QPixmap logo();
// The logo scaled down smoothly to the 96 px of the login card.
QPixmap cardLogo();
// Readies the card's logo ahead of the first screen, e.g. while the fonts load.
void loadLogos();

} // namespace Theme
