#pragma once

#include "modules/module_entry.h"

#include <QByteArray>

class QPainter;

// QtSvg, module "svg": the line icons drawn from SVG text (widgets/icons.h). The login screen
// draws none of them.
namespace Svg {

struct Table
{
    int abi;
    // Draws the SVG document onto the painter's device, scaled to fill it.
    void (*render)(const QByteArray &svg, QPainter *painter);
};

} // namespace Svg

TARVICO_MODULE_ENTRY const Svg::Table tarvico_svg;
