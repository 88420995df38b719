#include "platform/escpos.h"

#include "platform/mono.h"
#include "core/app_error.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace EscPos {

namespace {
constexpr char FS = 0x1C;
constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;
constexpr char LF = 0x0A;
constexpr int bandHeight = 24;

// Eight rows of dots (each `width` bytes of 0 or 1, one after the other) into one byte per
// column, the first row in the high bit.
void packBits(const std::uint8_t *dots, int width, std::uint8_t *packed)
{
    const std::uint8_t *r0 = dots, *r1 = r0 + width, *r2 = r1 + width, *r3 = r2 + width;
    const std::uint8_t *r4 = r3 + width, *r5 = r4 + width, *r6 = r5 + width, *r7 = r6 + width;
    for (int x = 0; x < width; ++x)
        packed[x] = std::uint8_t((r0[x] << 7) | (r1[x] << 6) | (r2[x] << 5) | (r3[x] << 4) | (r4[x] << 3) | (r5[x] << 2)
                                 | (r6[x] << 1) | r7[x]);
}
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

    // Each band is three bytes per column, each byte eight dot rows, the top row in its high
    // bit. The dots of eight rows are read first, one row at a time, then packed column by
    // column: both passes are straight loops over the width.
    std::vector<std::uint8_t> dots(std::size_t(8) * width);
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(width));
    for (int band = 0; band < bands; ++band) {
        out.append(ESC).append('*').append(char(33));
        out.append(char(width & 0xFF)).append(char((width >> 8) & 0xFF));
        const qsizetype start = out.size();
        out.append(qsizetype(3) * width, '\0');
        out.append(LF);
        auto *column = reinterpret_cast<std::uint8_t *>(out.data() + start);
        for (int group = 0; group < 3; ++group) {
            const int top = band * bandHeight + group * 8;
            const int rows = qBound(0, height - top, 8);
            if (rows == 0)
                break; // the rest of the band is white: its bytes are already zero
            for (int dy = 0; dy < 8; ++dy) {
                std::uint8_t *row = dots.data() + std::size_t(dy) * width;
                if (dy < rows)
                    Mono::rowDots(pixels, top + dy, row);
                else
                    std::fill(row, row + width, std::uint8_t(0));
            }
            packBits(dots.data(), width, packed.data());
            for (int x = 0; x < width; ++x)
                column[3 * x + group] = packed[std::size_t(x)];
        }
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
