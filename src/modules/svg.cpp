/*
 * Parses the SVG bytes anew on each call and paints them with the caller's painter.
 */
#include "modules/svg.h"

#include <QSvgRenderer>

namespace {

void render(const QByteArray &svg, QPainter *painter)
{
    QSvgRenderer renderer(svg);
    renderer.render(painter);
}

} // namespace

const Svg::Table tarvico_svg = {Modules::abi, render};
