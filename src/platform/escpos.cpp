#include "platform/escpos.h"

#include "platform/mono.h"
#include "core/app_error.h"

namespace EscPos {

namespace {
constexpr char FS = 0x1C;
constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;
constexpr char LF = 0x0A;
constexpr int bandHeight = 24;
} // namespace

QByteArray image(const QImage &source)
{
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        return {};
    const int width = source.width();
    const int height = source.height();
    // ESC * takes the width as two bytes.
    if (width > 0xFFFF)
        throw AppError(QStringLiteral("Imagem larga demais para a impressora: %1 pontos.").arg(width));

    const QImage pixels = Mono::premultiplied(source);
    const int bands = (height + bandHeight - 1) / bandHeight;

    QByteArray out;
    out.reserve(5 + bands * (6 + 3 * width) + 2);
    out.append(FS).append('.');
    out.append(ESC).append('3').append(char(0));

    QByteArray columns(3 * width, '\0');
    for (int band = 0; band < bands; ++band) {
        columns.fill('\0');
        char *column = columns.data();
        const int top = band * bandHeight;
        const int rows = qMin(bandHeight, height - top);
        for (int dy = 0; dy < rows; ++dy) {
            const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(top + dy));
            const int byteInColumn = dy / 8;
            const char bit = char(0x80 >> (dy % 8));
            for (int x = 0; x < width; ++x) {
                if (Mono::isBlack(line[x]))
                    column[3 * x + byteInColumn] |= bit;
            }
        }
        out.append(ESC).append('*').append(char(33));
        out.append(char(width & 0xFF)).append(char((width >> 8) & 0xFF));
        out.append(columns);
        out.append(LF);
    }
    out.append(ESC).append('2');
    return out;
}

QByteArray cut()
{
    QByteArray out(5, LF);
    out.append(GS).append('V').append('0');
    return out;
}

} // namespace EscPos
