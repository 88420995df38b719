#include "platform/pdf_raster.h"

#include "core/app_error.h"
#include "modules/media_pdf.h"
#include "platform/modules.h"
#include "platform/mono.h"

namespace PdfRaster {

std::optional<QImage> firstPage(const QByteArray &pdf, int dpi)
{
#ifdef TARVICO_LOADABLE_MODULES
    QString error;
    const auto *table = Modules::table<MediaPdf::Table>("media_pdf", "tarvico_media_pdf", &error);
    if (!table)
        throw AppError(QStringLiteral("Não foi possível abrir o PDF (%1).").arg(error));
#else
    const auto *table = &tarvico_media_pdf;
#endif
    const MediaPdf::Page page = table->firstPage(pdf, dpi);
    if (!page.error.isEmpty())
        throw AppError(page.error);
    if (!page.hasPage)
        return std::nullopt;
    if (page.image.isNull())
        return QImage();
    return Mono::onWhite(page.image);
}

} // namespace PdfRaster
