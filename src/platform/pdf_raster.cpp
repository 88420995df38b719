#include "platform/pdf_raster.h"

#include "platform/mono.h"
#include "core/app_error.h"

#include <QBuffer>
#include <QDir>
#include <QMetaEnum>
#include <QPdfDocument>
#include <QTemporaryFile>

namespace PdfRaster {

std::optional<QImage> firstPage(const QByteArray &pdf, int dpi)
{
    QPdfDocument document;
    // The bytes are read in place: QtPdf opens a buffer whose bytes are all there at once, as it
    // opens a file. Should it ever go on reading in the background, the bytes go through a file
    // of our own, which it reads at once: the page is wanted now.
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    document.load(&buffer);
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tarvico-XXXXXX.pdf"));
    if (document.status() == QPdfDocument::Status::Loading) {
        document.close();
        if (!file.open() || file.write(pdf) != pdf.size() || !file.flush())
            throw AppError(QStringLiteral("Não foi possível preparar o PDF para impressão: ") + file.errorString());
        document.load(file.fileName());
    }
    const QPdfDocument::Error error = document.error();
    // A document without pages loads without error but is not Ready: that is "no page".
    if (error != QPdfDocument::Error::None) {
        throw AppError(QStringLiteral("Não foi possível abrir o PDF (%1).")
                           .arg(QString::fromLatin1(QMetaEnum::fromType<QPdfDocument::Error>().valueToKey(int(error)))));
    }
    if (document.pageCount() < 1)
        return std::nullopt;

    const QSizeF points = document.pagePointSize(0);
    const QSize pixels(qRound(points.width() * dpi / 72.0), qRound(points.height() * dpi / 72.0));
    if (pixels.isEmpty())
        return QImage();
    const QImage page = document.render(0, pixels);
    if (page.isNull())
        return QImage();
    return Mono::onWhite(page);
}

} // namespace PdfRaster
