#pragma once

#include <QImage>
#include <QString>

// ZPL stored graphics for label and receipt printers.
namespace Zpl {

// The label width in dots of a paper code (1 = 58 mm, 2 = 72 mm, anything else 80 mm) at
// a resolution, to the nearest dot with halves going up: 464, 575 and 639 at 203 dpi.
int labelWidthDots(int paperCode, int dpi);

// The one-bit image as lower-case hexadecimal text: rows top to bottom, eight pixels a byte,
// the leftmost in the most significant bit, 1 for a dot (grey level on white below 128),
// the bits past a row's end 0. No separators.
QString imageToHex(const QImage &image);

// The label that stores the graphic as R:LABEL.GRF and prints it once at 0,20.
QString storedGraphic(int width, int height, const QString &hex);

} // namespace Zpl
