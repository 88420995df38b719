// The printer images, byte for byte: ESC/POS bit images with the cut, ZPL stored graphics.
#include "platform/escpos.h"
#include "platform/mono.h"
#include "platform/zpl.h"
#include "receipt_pdf.h"
#include "core/app_error.h"
#include "services/printer_service.h"
#include "test_support.h"

#include <QDir>
#include <QTemporaryFile>
#include <QPdfDocument>

namespace {

// Base64 output is plain ASCII, so the Latin-1 conversion loses nothing. The print services take
// their documents in this text form.
QString pdfBase64(const QByteArray &pdf)
{
    return QString::fromLatin1(pdf.toBase64());
}

// Takes ints so that values from 0x80 up can be listed without a cast each. Only the low eight
// bits are kept, and zero bytes survive because they are appended one by one instead of being read
// from a C string.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Five line feeds, then GS V 0, the ESC/POS paper cut.
const QByteArray cut = bytes({0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x1D, 0x56, 0x30});
// FS . leaves Kanji mode and ESC 3 0 sets the line spacing to zero. Without the zero spacing the
// printer would leave white gaps between the 24-dot bands.
const QByteArray imageStart = bytes({0x1C, 0x2E, 0x1B, 0x33, 0x00});
// ESC 2 brings the default line spacing back after the image.
const QByteArray imageEnd = bytes({0x1B, 0x32});

// An opaque image from rows of grey levels.
QImage greys(const QList<QList<int>> &rows)
{
    // The first row sets the width, so the list must not be empty and no row may be shorter than
    // the first.
    QImage image(int(rows.first().size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(rows[y][x], rows[y][x], rows[y][x]));
    return image;
}

// Reads ESC/POS output back into dots: true where a dot prints. Fails the test on any byte
// that is not where the format puts it.
struct Decoded
{
    // Columns per band, taken from the first band; a later band of another width is refused.
    int width = 0;
    int bands = 0;
    // Holds bands * 24 rows, including the white rows that fill up the last band.
    QList<QList<bool>> dots; // [row][column]
    // Stays false on every early return, so callers check it before they trust the other fields.
    bool ok = false;
};

// Checks the fixed start and end first, then walks the bands between them. A band is ESC * 33, two
// width bytes, three bytes per column and a line feed, so n columns take 5 + 3n + 1 bytes.
Decoded decodeEscPos(const QByteArray &data)
{
    Decoded d;
    if (!data.startsWith(imageStart) || !data.endsWith(imageEnd + cut))
        return d;
    qsizetype at = imageStart.size();
    const qsizetype end = data.size() - imageEnd.size() - cut.size();
    while (at < end) {
        // Mode 33 is the 24-dot double-density mode, which is why a column takes three bytes.
        if (data.mid(at, 3) != bytes({0x1B, 0x2A, 0x21}))
            return d;
        // The casts stop bytes from 0x80 up turning negative. Low byte first: 0x2C, 0x01 gives 44
        // + 256 = 300. Reading at + 4 stays inside the data because ten trailer bytes follow end.
        const int n = quint8(data[at + 3]) | (quint8(data[at + 4]) << 8);
        if (d.bands == 0)
            d.width = n;
        // The length test must come before the line feed is read, or a band cut short would index
        // past its own data.
        if (n != d.width || at + 5 + 3 * n + 1 > end || data[at + 5 + 3 * n] != 0x0A)
            return d;
        QList<QList<bool>> band(24, QList<bool>(n, false));
        for (int x = 0; x < n; ++x)
            for (int k = 0; k < 3; ++k) {
                // Byte k of a column covers rows 8k to 8k + 7 of the band, with the highest bit on
                // top. 0x40 in byte 1 is therefore row 8 + 1 = 9.
                const quint8 byte = quint8(data[at + 5 + 3 * x + k]);
                for (int bit = 0; bit < 8; ++bit)
                    band[k * 8 + bit][x] = byte & (0x80 >> bit);
            }
        d.dots += band;
        ++d.bands;
        at += 5 + 3 * n + 1;
    }
    // Output with the right start and end but no band at all is also ok, with bands at 0. The
    // tests compare the band count for that reason.
    d.ok = at == end;
    return d;
}

// The page as the printer should see it, worked out here on its own: page 1 at the given
// resolution, each pixel laid on white, a dot where 0.299 R + 0.587 G + 0.114 B < 128.
QList<QList<bool>> referenceDots(const QByteArray &pdf, int dpi, QSize *size)
{
    // QPdfDocument loads by file name here, so the bytes must be flushed to disk before it opens
    // the file.
    QTemporaryFile file;
    file.open();
    file.write(pdf);
    file.flush();
    QPdfDocument doc;
    doc.load(file.fileName());
    const QSizeF pt = doc.pagePointSize(0);
    // A point is 1/72 inch. A width of 80 mm is 226.77 points, which at 200 dpi gives 629.9 and
    // rounds to 630 dots.
    const QSize px(qRound(pt.width() * dpi / 72), qRound(pt.height() * dpi / 72));
    // With premultiplied colours, laying a pixel on white is a plain addition of 255 - alpha to
    // each channel.
    const QImage page = doc.render(0, px).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    *size = page.size();
    QList<QList<bool>> dots(page.height(), QList<bool>(page.width(), false));
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            // Black at alpha 128 has white = 127, so the sum is 127 * 1000 = 127000 and the dot
            // prints. At alpha 127 it is exactly 128000 and does not.
            const QRgb p = page.pixel(x, y);
            const int white = 255 - qAlpha(p);
            // 0.299 R + 0.587 G + 0.114 B < 128, in thousandths so that no rounding enters.
            dots[y][x] = 299 * (qRed(p) + white) + 587 * (qGreen(p) + white) + 114 * (qBlue(p) + white) < 128000;
        }
    return dots;
}

// The size of page 1 in dots at a resolution, as the page's own size in points gives it.
QSize pageDots(const QByteArray &pdf, int dpi)
{
    // Uses the same rounding as referenceDots but renders nothing, for tests that need the size
    // alone.
    QTemporaryFile file;
    file.open();
    file.write(pdf);
    file.flush();
    QPdfDocument doc;
    doc.load(file.fileName());
    const QSizeF pt = doc.pagePointSize(0);
    return QSize(qRound(pt.width() * dpi / 72), qRound(pt.height() * dpi / 72));
}

// Turns an expected AppError into its message. Another kind of exception passes through and fails
// the test, and a run without failure gives a marker text that callers compare against.
QString failureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const AppError &e) {
        return e.message();
    }
    return QStringLiteral("(no failure)");
}

} // namespace

// QtTest runs a slot once for each row that the slot of the same name ending in _data adds. The
// QFETCH names must match the column names there.
class PrintingBytesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void escPosImage_data();
    void escPosImage();
    void escPosSpeckledAgainstTheRule();
    void cutAlone();
    void pdfWithoutPageGivesOnlyTheCut();
    void blankTransparentPagePrintsNoDots();
    void firstPageOnly();
    void receiptDecodesBackToThePage();
    void brokenDocumentsFail_data();
    void brokenDocumentsFail();
    void notAPdfSaysSo();
    void straightAlphaOnWhiteAsQtPremultiplies();
    void zplHex_data();
    void zplHex();
    void zplNineByTwo();
    void zplLabelWidths_data();
    void zplLabelWidths();
    void zplWithoutPageFails();
};

void PrintingBytesTest::escPosImage_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QByteArray>("expected"); // between FS . ESC 3 0 and ESC 2

    // Width 2 is sent as 02 00. Column 0 is 80 00 00 because its top dot prints, column 1 is all
    // zero, and a line feed ends the band.
    QTest::newRow("2x1, one black pixel")
        << greys({{0, 255}})
        << bytes({0x1B, 0x2A, 0x21, 0x02, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A});
    // The weights add up to one, so a grey pixel keeps its own value and the limit lies exactly
    // between 127 and 128.
    QTest::newRow("grey 127 prints, 128 does not")
        << greys({{127, 128}})
        << bytes({0x1B, 0x2A, 0x21, 0x02, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A});

    // 25 rows: rows 0, 9 and 23 in band one, row 24 alone in band two (filled up white).
    QList<QList<int>> rows(25, QList<int>{255});
    // Row 0 is bit 0x80 of byte 0, row 9 bit 0x40 of byte 1, row 23 bit 0x01 of byte 2. Row 24
    // starts the next band as 0x80.
    rows[0][0] = rows[9][0] = rows[23][0] = rows[24][0] = 0;
    QTest::newRow("25 rows give two bands")
        << greys(rows)
        << bytes({0x1B, 0x2A, 0x21, 0x01, 0x00, 0x80, 0x40, 0x01, 0x0A,
                  0x1B, 0x2A, 0x21, 0x01, 0x00, 0x80, 0x00, 0x00, 0x0A});

    // Transparent pixels lie on white: alpha 128 black is grey 127, alpha 127 black is 128.
    QImage alpha(3, 1, QImage::Format_ARGB32);
    // Black with alpha 0 must come out as white paper, whatever its colour channels hold.
    alpha.setPixel(0, 0, qRgba(0, 0, 0, 0));
    alpha.setPixel(1, 0, qRgba(0, 0, 0, 128));
    alpha.setPixel(2, 0, qRgba(0, 0, 0, 127));
    QTest::newRow("transparency on white")
        << alpha << bytes({0x1B, 0x2A, 0x21, 0x03, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A});

    // An opaque image whose unused byte holds zero is still opaque: black prints.
    QImage rgb32(1, 1, QImage::Format_RGB32);
    // Written through the scan line because setPixel would fill the top byte. Code that took that
    // byte for alpha would see a transparent pixel and print nothing.
    reinterpret_cast<QRgb *>(rgb32.scanLine(0))[0] = 0x00000000u;
    QTest::newRow("RGB32 with a zero unused byte")
        << rgb32 << bytes({0x1B, 0x2A, 0x21, 0x01, 0x00, 0x80, 0x00, 0x00, 0x0A});

    // Width as two bytes, low first: 300 = 0x012C.
    QTest::newRow("width 300") << greys({QList<int>(300, 255)})
                               << bytes({0x1B, 0x2A, 0x21, 0x2C, 0x01}) + QByteArray(900, '\0') + bytes({0x0A});
}

void PrintingBytesTest::escPosImage()
{
    QFETCH(QImage, image);
    QFETCH(QByteArray, expected);
    // The expected bytes end with ESC 2: the image alone carries no cut. Comparing as hex keeps a
    // mismatch readable.
    QCOMPARE(EscPos::image(image).toHex(' '), (imageStart + expected + imageEnd).toHex(' '));
}

// Every pixel of a speckled image with transparency, against the dot rule written out
// pixel by pixel: grey 0.299 R + 0.587 G + 0.114 B on white below 128.
void PrintingBytesTest::escPosSpeckledAgainstTheRule()
{
    // 53 rows make bands of 24, 24 and 5 rows, and 37 columns make five ZPL bytes per row with
    // three unused bits.
    const int width = 37, height = 53; // neither a multiple of 8 nor of 24
    QImage image(width, height, QImage::Format_ARGB32);
    // A fixed seed, so a failure can be repeated.
    quint32 seed = 12345;
    // The product wraps at 32 bits by design. Bits 16 to 23 are used because the low bits of such
    // a generator repeat quickly.
    auto next = [&seed] { seed = seed * 1103515245u + 12345u; return (seed >> 16) & 0xFF; };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(int(next()), int(next()), int(next()), int(next())));
    // x and y must lie inside the image, so both packing loops below test their bound before
    // calling this.
    const auto prints = [&](int x, int y) {
        const QRgb p = image.convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(x, y);
        const int paper = 255 - qAlpha(p);
        return 299 * (qRed(p) + paper) + 587 * (qGreen(p) + paper) + 114 * (qBlue(p) + paper) < 128000;
    };
    QByteArray expected;
    for (int band = 0; band * 24 < height; ++band) {
        // The high width byte can be a constant 0 because 37 fits in one byte.
        expected += bytes({0x1B, 0x2A, 0x21, width, 0x00});
        for (int x = 0; x < width; ++x)
            for (int b = 0; b < 3; ++b) {
                int byte = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    // In band 2, byte 0, bit 4 is row 48 + 4 = 52, the last one. Bits beyond it
                    // stay 0, which is white.
                    const int y = band * 24 + b * 8 + bit;
                    if (y < height && prints(x, y))
                        byte |= 0x80 >> bit;
                }
                expected += char(byte);
            }
        expected += char(0x0A);
    }
    QCOMPARE(EscPos::image(image).toHex(' '), (imageStart + expected + imageEnd).toHex(' '));
    // The same dots packed the ZPL way: along the row instead of down the column, with each row
    // starting on a new byte.
    QString hex;
    for (int y = 0; y < height; ++y)
        for (int group = 0; group * 8 < width; ++group) {
            int byte = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (group * 8 + bit < width && prints(group * 8 + bit, y))
                    byte |= 0x80 >> bit;
            // Padded to two digits; without that a byte such as 0x08 would shift everything after
            // it.
            hex += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
        }
    QCOMPARE(PrinterService::convertImageToHex(image), hex);
}

void PrintingBytesTest::cutAlone()
{
    QCOMPARE(EscPos::cut(), cut);
    // A null image gives no bytes at all, not even the start and end commands.
    QCOMPARE(EscPos::image(QImage()), QByteArray());
}

void PrintingBytesTest::pdfWithoutPageGivesOnlyTheCut()
{
    // For ESC/POS a document without pages is no failure. The ZPL service does fail on it, see
    // zplWithoutPageFails.
    QCOMPARE(PrinterService::generatePdfAsEscPosImage(pdfBase64(ReceiptPdf::withoutPages())).toHex(' '), cut.toHex(' '));
}

void PrintingBytesTest::blankTransparentPagePrintsNoDots()
{
    // 80 x 40 mm at 200 dpi: about 630 x 315 dots, 14 bands.
    const QByteArray pdf = ReceiptPdf::blank(QSizeF(80, 40));
    const QSize size = pageDots(pdf, 200);
    // One dot of slack, as the page size may have been rounded when the PDF was written.
    QVERIFY(qAbs(size.width() - 630) <= 1);
    const Decoded d = decodeEscPos(PrinterService::generatePdfAsEscPosImage(pdfBase64(pdf)));
    QVERIFY(d.ok);
    QCOMPARE(d.width, size.width());
    // Rounds up to whole bands: 315 rows give 338 / 24 = 14.
    QCOMPARE(d.bands, (size.height() + 23) / 24);
    // A conversion that ignored alpha could take the transparent page for black, which would show
    // here as dots.
    for (const auto &row : d.dots)
        QVERIFY(!row.contains(true));
}

void PrintingBytesTest::firstPageOnly()
{
    const Decoded d = decodeEscPos(PrinterService::generatePdfAsEscPosImage(pdfBase64(ReceiptPdf::blankThenBlack())));
    QVERIFY(d.ok);
    // 79 rows round up to four bands; a larger count would mean that more than page 1 was printed.
    QCOMPARE(d.bands, 4); // 10 mm = 79 rows
    for (const auto &row : d.dots)
        QVERIFY(!row.contains(true));
}

void PrintingBytesTest::receiptDecodesBackToThePage()
{
    const QByteArray pdf = ReceiptPdf::receipt(15);
    const Decoded d = decodeEscPos(PrinterService::generatePdfAsEscPosImage(pdfBase64(pdf)));
    QVERIFY(d.ok);

    QSize size;
    // The resolution must equal the one the service renders at, or the sizes differ before a dot
    // is compared.
    const auto reference = referenceDots(pdf, 200, &size);
    QCOMPARE(d.width, size.width());
    QCOMPARE(d.bands, (size.height() + 23) / 24);
    int black = 0;
    // Runs over the filled-up rows too. Past the page the expected dot is white, and the bound is
    // tested before reference is indexed.
    for (int y = 0; y < d.bands * 24; ++y)
        for (int x = 0; x < d.width; ++x) {
            const bool expected = y < size.height() && reference[y][x];
            if (d.dots[y][x] != expected)
                QFAIL(qPrintable(QStringLiteral("dot %1,%2 differs from the page").arg(x).arg(y)));
            black += expected;
        }
    QVERIFY2(black > 2000, "the receipt has text and a rule"); // not an empty comparison

    // What the printer will print, for a look.
    QImage printed(d.width, d.bands * 24, QImage::Format_Mono);
    // In a one-bit image setPixel takes a colour index, so 1 means black through this table.
    printed.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < printed.height(); ++y)
        for (int x = 0; x < printed.width(); ++x)
            printed.setPixel(x, y, d.dots[y][x] ? 1 : 0);
    // QImage::save does not create folders, so the path has to exist first.
    QDir().mkpath(TestSupport::screenshotDir());
    printed.save(TestSupport::screenshotDir() + QStringLiteral("/escpos_receipt.png"));
}

void PrintingBytesTest::brokenDocumentsFail_data()
{
    QTest::addColumn<QString>("base64Text");
    QTest::newRow("not base64") << QStringLiteral("%%%não é base64");
    // Valid base64 around bytes that are no PDF, so the failure has to come from opening the
    // document and not from decoding.
    QTest::newRow("not a PDF") << pdfBase64("isto não é um PDF");
}

void PrintingBytesTest::brokenDocumentsFail()
{
    QFETCH(QString, base64Text);
    QVERIFY(failureOf([&] { PrinterService::generatePdfAsEscPosImage(base64Text); }) != "(no failure)");
    // The 3 is the paper code, which zplLabelWidths_data maps to 80 mm.
    WifiZplPrinterService zpl(std::make_shared<WifiImpressora>(ProtocoloImpressora::zpl, 3, "127.0.0.1", 9100));
    QVERIFY(failureOf([&] { zpl.generatePdfAsZplImage(base64Text); }) != "(no failure)");
}

void PrintingBytesTest::notAPdfSaysSo()
{
    // The name in brackets is the QPdfDocument error, so this pins both the wording and the cause.
    QCOMPARE(failureOf([] { PrinterService::generatePdfAsEscPosImage(pdfBase64("isto não é um PDF")); }),
             QStringLiteral("Não foi possível abrir o PDF (InvalidFileFormat)."));
}

void PrintingBytesTest::straightAlphaOnWhiteAsQtPremultiplies()
{
    // Every alpha with every channel value, as the PDF renderer hands them over (straight alpha):
    // laid on white, each channel must be Qt's premultiplied value plus the paper's 255 - alpha.
    QImage straight(256, 256, QImage::Format_ARGB32);
    // The row is the alpha and the column the value. Since 7 is odd, c * 7 modulo 256 also meets
    // each value once, so all three channels run through the full range at every alpha.
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c)
            straight.setPixel(c, a, qRgba(c, 255 - c, (c * 7) & 0xFF, a));
    const QImage premultiplied = straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage onWhite = Mono::onWhite(straight);
    QCOMPARE(onWhite.format(), QImage::Format_RGB32);
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) {
            const QRgb p = premultiplied.pixel(c, a);
            const int paper = 255 - a;
            // A premultiplied channel is at most its alpha, so the sum stays within 255 and the
            // mask changes nothing. Alpha 128 with value 255 gives 128 + 127 = 255.
            const QRgb expected = qRgb((qRed(p) + paper) & 0xFF, (qGreen(p) + paper) & 0xFF, (qBlue(p) + paper) & 0xFF);
            if (onWhite.pixel(c, a) != expected)
                QFAIL(qPrintable(QStringLiteral("alpha %1, value %2: %3 instead of %4")
                                     .arg(a).arg(c).arg(onWhite.pixel(c, a), 8, 16).arg(expected, 8, 16)));
        }
}

void PrintingBytesTest::zplHex_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QString>("hex");
    QTest::newRow("grey 127 and 128") << greys({{127, 128}}) << "80";
    QTest::newRow("8 pixels, msb first") << greys({{0, 255, 255, 255, 255, 255, 255, 0}}) << "81";
    // Eight white pixels give 00; the two black ones give 11 followed by six zero bits, which is
    // c0.
    QTest::newRow("10 pixels, tail bits zero") << greys({{255, 255, 255, 255, 255, 255, 255, 255, 0, 0}}) << "00c0";
    QTest::newRow("rows follow each other") << greys({{0}, {255}, {0}}) << "800080";
}

void PrintingBytesTest::zplHex()
{
    QFETCH(QImage, image);
    QFETCH(QString, hex);
    QCOMPARE(PrinterService::convertImageToHex(image), hex);
}

void PrintingBytesTest::zplNineByTwo()
{
    QList<QList<int>> rows(2, QList<int>(9, 255));
    // Nine pixels need two bytes per row. Row 0 has pixels 0 and 8 set, 80 80, and row 1 has pixel
    // 7, 01 00. Hence the 4 total bytes and 2 bytes per row in the header.
    rows[0][0] = rows[0][8] = 0;
    rows[1][7] = 0;
    const QImage image = greys(rows);
    const QString hex = PrinterService::convertImageToHex(image);
    QCOMPARE(hex, QStringLiteral("80800100"));
    QCOMPARE(PrinterService::_convertImageToZpl(image, hex),
             QStringLiteral("^XA\n~DGR:LABEL.GRF,4,2,\n80800100^FO0,20^XGR:LABEL.GRF,1,1^FS\n^XZ"));
}

void PrintingBytesTest::zplLabelWidths_data()
{
    QTest::addColumn<int>("paperCode");
    QTest::addColumn<int>("dots");
    // 58 mm * 203 / 25.4 = 463.5, rounded to 464. In the same way 72 mm gives 575.4 and 80 mm
    // gives 639.4, both rounded down.
    QTest::newRow("58 mm") << 1 << 464;
    QTest::newRow("72 mm") << 2 << 575;
    QTest::newRow("80 mm") << 3 << 639;
    QTest::newRow("other code is 80 mm") << 7 << 639;
}

void PrintingBytesTest::zplLabelWidths()
{
    QFETCH(int, paperCode);
    QFETCH(int, dots);
    QCOMPARE(Zpl::labelWidthDots(paperCode, 203), dots);

    // A black 40 x 20 mm page scaled to the label: every row all ones but the tail bits.
    const auto printer = std::make_shared<WifiImpressora>(ProtocoloImpressora::zpl, paperCode, "127.0.0.1", 9100);
    const QByteArray pdf = ReceiptPdf::black(QSizeF(40, 20));
    const QString zpl = WifiZplPrinterService(printer).generatePdfAsZplImage(pdfBase64(pdf));
    // 464 dots fill 58 bytes exactly; 575 and 639 take 72 and 80 bytes and leave one bit over.
    const int bytesPerRow = (dots + 7) / 8;
    const QSize page = pageDots(pdf, 203); // about 320 x 160
    // The height follows the width in proportion: a page of 320 x 160 dots scaled to 464 wide is
    // 232 high. The cast keeps the fraction until qRound.
    const int height = qRound(double(page.height()) * dots / page.width());
    const QString header = QStringLiteral("^XA\n~DGR:LABEL.GRF,%1,%2,\n").arg(bytesPerRow * height).arg(bytesPerRow);
    QVERIFY2(zpl.startsWith(header), qPrintable(zpl.left(40)));
    const QString trailer = QStringLiteral("^FO0,20^XGR:LABEL.GRF,1,1^FS\n^XZ");
    QVERIFY(zpl.endsWith(trailer));
    const QString hex = zpl.mid(header.size(), zpl.size() - header.size() - trailer.size());
    // Two hex digits per byte. With the total length fixed, the first and last rows can be cut out
    // by position.
    QCOMPARE(hex.size(), 2 * bytesPerRow * height);
    const int tailBits = bytesPerRow * 8 - dots;
    // One unused bit gives fe, none gives ff. Label dots must be black up to the edge while the
    // padding stays white.
    const QString lastByte = QString::number(0xFF & (0xFF << tailBits), 16).rightJustified(2, '0');
    const QString row = QString(2 * (bytesPerRow - 1), 'f') + lastByte;
    QCOMPARE(hex.mid(0, 2 * bytesPerRow), row);
    QCOMPARE(hex.mid(hex.size() - 2 * bytesPerRow), row);
}

void PrintingBytesTest::zplWithoutPageFails()
{
    WifiZplPrinterService zpl(std::make_shared<WifiImpressora>(ProtocoloImpressora::zpl, 3, "127.0.0.1", 9100));
    QCOMPARE(failureOf([&] { zpl.generatePdfAsZplImage(pdfBase64(ReceiptPdf::withoutPages())); }),
             QStringLiteral("Não foi possível gerar a imagem do PDF."));
}

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
TARVICO_TEST_MAIN(PrintingBytesTest)
#include "printing_bytes_test.moc"
