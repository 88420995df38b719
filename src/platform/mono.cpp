#include "platform/mono.h"

// The loops below run once per pixel of every receipt printed: this file is compiled with
// the optimiser's vectoriser (see CMakeLists.txt), and the loops are written without
// branches or calls so that it can use it.

namespace Mono {

namespace {

// 299 R + 587 G + 114 B < 128000, per pixel, with the paper already added.
inline std::uint8_t dot(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return std::uint8_t(299 * r + 587 * g + 114 * b < 128 * 1000);
}

} // namespace

void rowDots(const QImage &image, int y, std::uint8_t *dots)
{
    const auto *line = reinterpret_cast<const std::uint32_t *>(image.constScanLine(y));
    const int width = image.width();
    if (image.format() == QImage::Format_RGB32) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = line[x];
            dots[x] = dot((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        const std::uint32_t p = line[x];
        const std::uint32_t paper = 255 - (p >> 24);
        dots[x] = dot(((p >> 16) & 0xFF) + paper, ((p >> 8) & 0xFF) + paper, (p & 0xFF) + paper);
    }
}

namespace {

// One channel of a straight-alpha pixel premultiplied, rounded as qPremultiply() rounds it.
inline std::uint32_t premultiply(std::uint32_t c, std::uint32_t a)
{
    const std::uint32_t t = c * a;
    return ((t + ((t >> 8) & 0xFF) + 0x80) >> 8) & 0xFF;
}

// Each pixel laid on white: channel(c, a) is the channel's premultiplied value, to which the
// paper's 255 - a is added.
template<class Channel>
QImage layOnWhite(const QImage &source, Channel channel)
{
    QImage out(source.size(), QImage::Format_RGB32);
    const int width = source.width();
    for (int y = 0; y < source.height(); ++y) {
        const auto *in = reinterpret_cast<const std::uint32_t *>(source.constScanLine(y));
        auto *line = reinterpret_cast<std::uint32_t *>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = in[x];
            const std::uint32_t a = p >> 24;
            const std::uint32_t paper = 255 - a;
            line[x] = 0xFF000000u | (((channel((p >> 16) & 0xFF, a) + paper) & 0xFF) << 16)
                | (((channel((p >> 8) & 0xFF, a) + paper) & 0xFF) << 8) | ((channel(p & 0xFF, a) + paper) & 0xFF);
        }
    }
    return out;
}

} // namespace

QImage onWhite(const QImage &image)
{
    // A straight-alpha page (what the PDF renderer gives) is premultiplied in the same pass,
    // without an intermediate premultiplied copy.
    if (image.format() == QImage::Format_ARGB32)
        return layOnWhite(image, premultiply);
    const QImage source = premultiplied(image);
    if (source.format() == QImage::Format_RGB32)
        return source;
    return layOnWhite(source, [](std::uint32_t c, std::uint32_t) { return c; });
}

} // namespace Mono
