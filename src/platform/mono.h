#pragma once

#include <QImage>
#include <QRgb>
#include <cstdint>

// One-bit decisions for thermal printers. Pixels are read premultiplied and laid on white
// paper first, so a transparent pixel is white and a half-transparent black is a grey.
namespace Mono {

// The image in a format the pixel loops read: opaque RGB32 and premultiplied ARGB32 as they
// are, anything else converted to premultiplied ARGB32.
inline QImage premultiplied(const QImage &image)
{
    return image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_RGB32
        ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// True when the pixel prints a dot: its grey level 0.299 R + 0.587 G + 0.114 B on white is
// below 128. Integer arithmetic, so 127 and 128 fall on their own sides exactly.
inline bool isBlack(QRgb premultipliedPixel)
{
    const int paper = 255 - qAlpha(premultipliedPixel);
    const int r = qRed(premultipliedPixel) + paper;
    const int g = qGreen(premultipliedPixel) + paper;
    const int b = qBlue(premultipliedPixel) + paper;
    return 299 * r + 587 * g + 114 * b < 128 * 1000;
}

// The dots of row `y` of an image from premultiplied(): dots[x] is 1 where pixel x prints
// (as isBlack decides; an RGB32 pixel is opaque whatever its unused byte holds), else 0.
// One pass over the row without branches, which the compiler turns into vector code.
void rowDots(const QImage &image, int y, std::uint8_t *dots);

// The image laid on white paper, opaque: each channel c of a premultiplied pixel with
// alpha a becomes c + 255 - a, exactly what isBlack() reads.
QImage onWhite(const QImage &image);

} // namespace Mono
