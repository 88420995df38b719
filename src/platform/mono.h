#pragma once

#include <QImage>
#include <QRgb>

// One-bit decisions for thermal printers. Pixels are read premultiplied and laid on white
// paper first, so a transparent pixel is white and a half-transparent black is a grey.
namespace Mono {

// The image in the one format the pixel loops read.
inline QImage premultiplied(const QImage &image)
{
    return image.format() == QImage::Format_ARGB32_Premultiplied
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

// The image laid on white paper, opaque: each channel c of a premultiplied pixel with
// alpha a becomes c + 255 - a, exactly what isBlack() reads.
inline QImage onWhite(const QImage &image)
{
    const QImage source = premultiplied(image);
    QImage out(source.size(), QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const int paper = 255 - qAlpha(in[x]);
            line[x] = qRgb(qRed(in[x]) + paper, qGreen(in[x]) + paper, qBlue(in[x]) + paper);
        }
    }
    return out;
}

} // namespace Mono
