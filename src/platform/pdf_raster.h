#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

// Turns a PDF page into a printer image with QtPdf, on the calling thread.
namespace PdfRaster {

// Page 1 of the PDF at the given resolution, its size that of the page at that resolution,
// its transparent background laid on white. None when the document has no page; a null
// image when the page could not be rendered. Throws AppError when the bytes are not a PDF.
std::optional<QImage> firstPage(const QByteArray &pdf, int dpi);

} // namespace PdfRaster
