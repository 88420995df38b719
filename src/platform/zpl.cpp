/*
 * Turns an image into ZPL text that stores it in the printer as a graphic and prints it.
 * imageToHex packs the dots into hex digits and storedGraphic wraps them in the label commands.
 * The width and height given to storedGraphic must be those of the image behind the hex, since the
 * byte counts in the header are worked out from them.
 */
#include "platform/zpl.h"

#include "platform/mono.h"

#include <cstdint>
#include <vector>

namespace Zpl {

int labelWidthDots(int paperCode, int dpi)
{
    // Codes other than 1 and 2 mean 80 mm. At 203 dpi, 58 mm gives (235480 + 254) / 508 = 464.
    const int mm = paperCode == 1 ? 58 : paperCode == 2 ? 72 : 80;
    // mm × dpi / 25.4 rounded half up, in integers: floor((2·mm·dpi·10 + 254) / 508).
    return (2 * mm * dpi * 10 + 254) / 508;
}

QString imageToHex(const QImage &source)
{
    if (source.isNull())
        return {};
    static const char digits[] = "0123456789abcdef";
    const QImage pixels = Mono::premultiplied(source);
    const int width = pixels.width();
    const int height = pixels.height();
    // Rounded up to whole bytes: 9 dots take 2 bytes, the last 7 bits white.
    const int bytesPerRow = (width + 7) / 8;

    QByteArray hex(qsizetype(2) * bytesPerRow * height, '0');
    char *out = hex.data();
    // A row's dots, padded with white up to a whole byte.
    std::vector<std::uint8_t> dots(std::size_t(bytesPerRow) * 8, 0);
    for (int y = 0; y < height; ++y) {
        Mono::rowDots(pixels, y, dots.data());
        for (int group = 0; group < bytesPerRow; ++group) {
            const std::uint8_t *d = dots.data() + std::size_t(group) * 8;
            // The leftmost dot is the highest bit: dots 1,0,1,0,0,0,0,1 make 0xA1, written "a1".
            const unsigned byte = (d[0] << 7) | (d[1] << 6) | (d[2] << 5) | (d[3] << 4) | (d[4] << 3) | (d[5] << 2)
                | (d[6] << 1) | d[7];
            *out++ = digits[byte >> 4];
            *out++ = digits[byte & 0x0F];
        }
    }
    return QString::fromLatin1(hex);
}

QString storedGraphic(int width, int height, const QString &hex)
{
    const int bytesPerRow = (width + 7) / 8;
    const qint64 total = qint64(bytesPerRow) * height;
    QString zpl;
    zpl.reserve(hex.size() + 96);
    zpl += QStringLiteral("^XA\n");
    // Total bytes come first, then bytes per row: a 9×10 image gives 20 and 2.
    zpl += QStringLiteral("~DGR:LABEL.GRF,%1,%2,\n").arg(total).arg(bytesPerRow);
    zpl += hex;
    zpl += QStringLiteral("^FO0,20^XGR:LABEL.GRF,1,1^FS\n");
    zpl += QStringLiteral("^XZ");
    return zpl;
}

} // namespace Zpl
