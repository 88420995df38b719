#pragma once

#include "modules/module_entry.h"

#include <QByteArray>
#include <QImage>
#include <QString>

class QWidget;

// QtPdf and QtMultimedia, module "media_pdf": the PDF raster of receipt printing
// (platform/pdf_raster.h) and the PDF and video pages of the media viewer
// (widgets/media_gallery_modal.h).
namespace MediaPdf {

struct Page
{
    QString error; // the user's text when the bytes could not be read as a PDF
    bool hasPage = false;
    QImage image; // page 1 as rendered (null when it could not be); the caller lays it on white
};

struct Table
{
    int abi;
    Page (*firstPage)(const QByteArray &pdf, int dpi);
    // A viewer over the document, or null when the bytes are not a readable PDF.
    QWidget *(*pdfView)(const QByteArray &pdf, QWidget *parent);
    // A widget that plays the video file, its player released with it. When the player
    // cannot open the file, the widget's property "falhaVideo" takes the reason.
    QWidget *(*videoPlayer)(const QString &file, QWidget *parent);
};

} // namespace MediaPdf

TARVICO_MODULE_ENTRY const MediaPdf::Table tarvico_media_pdf;
