/*
 * Draws small PDFs in memory as input for tests: a till receipt, blank and black pages, and a
 * document with no pages. The drawn ones share one routine that sets up the writer and calls a
 * lambda per page, while the pageless one is assembled by hand as PDF text.
 */
#include "receipt_pdf.h"

#include <QBuffer>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace ReceiptPdf {

namespace {

// Runs `draw` on each page of a PDF whose pages have the given size.
template<typename Draw>
QByteArray make(QSizeF millimetres, int pages, Draw draw)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 300 dots per inch, an 80 mm wide page is about 945 dots across.
    writer.setResolution(300);
    writer.setPageSize(QPageSize(millimetres, QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        // The writer already starts on a first page, so a new one is begun only from the second
        // on.
        if (page > 0)
            writer.newPage();
        draw(painter, page, QRect(0, 0, writer.width(), writer.height()));
    }
    // Ending the painter completes the document in `bytes`; it has to happen before they are
    // returned.
    painter.end();
    return bytes;
}

} // namespace

QByteArray receipt(int itemLines)
{
    // Three items give 45 mm. The title, rows, bar and total take 18 mm plus 5 per item, so the
    // total fits at any count.
    const qreal heightMm = 30 + itemLines * 5.0;
    return make(QSizeF(80, heightMm), 1, [itemLines](QPainter &p, int, const QRect &page) {
        // Integer division: 3000 / 254 gives 11, slightly under the true 11.8, so drawings come
        // out a little smaller than their nominal millimetres.
        const int dotsPerMm = 300 * 10 / 254;
        QFont title(QStringLiteral("DejaVu Sans"));
        title.setPixelSize(5 * dotsPerMm);
        title.setBold(true);
        p.setFont(title);
        int y = 3 * dotsPerMm;
        p.drawText(QRect(0, y, page.width(), 7 * dotsPerMm), Qt::AlignHCenter, QStringLiteral("MERCADO EXEMPLO"));
        y += 8 * dotsPerMm;
        QFont body(QStringLiteral("DejaVu Sans Mono"));
        body.setPixelSize(3 * dotsPerMm);
        p.setFont(body);
        for (int i = 0; i < itemLines; ++i) {
            // Text and price derive from the index alone, so output repeats between runs: i = 2
            // gives "003 ITEM 1" and "R$ 3,22".
            const QString line = QStringLiteral("%1 ITEM %2").arg(i + 1, 3, 10, QLatin1Char('0')).arg(i * 7 % 13);
            // This overload takes the text's baseline, hence the 4 mm offset; the price below is
            // placed by its box's top.
            p.drawText(2 * dotsPerMm, y + 4 * dotsPerMm, line);
            p.drawText(QRect(0, y, page.width() - 2 * dotsPerMm, 5 * dotsPerMm), Qt::AlignRight,
                       QStringLiteral("R$ %1,%2").arg(i + 1).arg(i * 11 % 100, 2, 10, QLatin1Char('0')));
            y += 5 * dotsPerMm;
        }
        p.fillRect(QRect(2 * dotsPerMm, y + dotsPerMm, page.width() - 4 * dotsPerMm, dotsPerMm / 2), Qt::black);
        // A fixed text, not the sum of the rows.
        p.drawText(QRect(0, y + 2 * dotsPerMm, page.width() - 2 * dotsPerMm, 5 * dotsPerMm), Qt::AlignRight,
                   QStringLiteral("TOTAL R$ 123,45"));
    });
}

QByteArray blank(QSizeF millimetres)
{
    return make(millimetres, 1, [](QPainter &, int, const QRect &) {});
}

QByteArray blankThenBlack()
{
    return make(QSizeF(20, 10), 2, [](QPainter &p, int page, const QRect &rect) {
        // Pages count from 0, so the first stays untouched and the second is filled.
        if (page == 1)
            p.fillRect(rect, Qt::black);
    });
}

QByteArray black(QSizeF millimetres)
{
    return make(millimetres, 1, [](QPainter &p, int, const QRect &rect) { p.fillRect(rect, Qt::black); });
}

QByteArray withoutPages()
{
    // Objects at the offsets the cross-reference table gives.
    QByteArray pdf("%PDF-1.4\n");
    // The size before each append is the offset of the object that follows: 9 for the catalog, 58
    // for the page tree.
    const qsizetype catalog = pdf.size();
    pdf += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    const qsizetype pages = pdf.size();
    pdf += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 3\n0000000000 65535 f \n";
    // Table entries have a fixed width of 20 bytes, so offsets are padded to ten digits: 9 becomes
    // 0000000009.
    pdf += QByteArray::number(catalog).rightJustified(10, '0') + " 00000 n \n";
    pdf += QByteArray::number(pages).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace ReceiptPdf
