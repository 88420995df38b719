#include "platform/zpl.h"

#include "platform/mono.h"

namespace Zpl {

int labelWidthDots(int paperCode, int dpi)
{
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
    const int bytesPerRow = (width + 7) / 8;

    QByteArray hex(qsizetype(2) * bytesPerRow * height, '0');
    char *out = hex.data();
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int group = 0; group < bytesPerRow; ++group) {
            unsigned byte = 0;
            const int first = group * 8;
            const int last = qMin(first + 8, width);
            for (int x = first; x < last; ++x) {
                if (Mono::isBlack(line[x]))
                    byte |= 0x80u >> (x - first);
            }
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
    zpl += QStringLiteral("~DGR:LABEL.GRF,%1,%2,\n").arg(total).arg(bytesPerRow);
    zpl += hex;
    zpl += QStringLiteral("^FO0,20^XGR:LABEL.GRF,1,1^FS\n");
    zpl += QStringLiteral("^XZ");
    return zpl;
}

} // namespace Zpl
