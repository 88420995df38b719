#include "modules/media_pdf.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QDir>
#include <QMediaPlayer>
#include <QMetaEnum>
#include <QPdfDocument>
#include <QPdfView>
#include <QTemporaryFile>
#include <QUrl>
#include <QVideoWidget>

namespace {

MediaPdf::Page firstPage(const QByteArray &pdf, int dpi)
{
    MediaPdf::Page result;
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
        if (!file.open() || file.write(pdf) != pdf.size() || !file.flush()) {
            result.error = QStringLiteral("Não foi possível preparar o PDF para impressão: ") + file.errorString();
            return result;
        }
        document.load(file.fileName());
    }
    const QPdfDocument::Error error = document.error();
    // A document without pages loads without error but is not Ready: that is "no page".
    if (error != QPdfDocument::Error::None) {
        result.error = QStringLiteral("Não foi possível abrir o PDF (%1).")
                           .arg(QString::fromLatin1(QMetaEnum::fromType<QPdfDocument::Error>().valueToKey(int(error))));
        return result;
    }
    if (document.pageCount() < 1)
        return result;

    result.hasPage = true;
    const QSizeF points = document.pagePointSize(0);
    const QSize pixels(qRound(points.width() * dpi / 72.0), qRound(points.height() * dpi / 72.0));
    if (!pixels.isEmpty())
        result.image = document.render(0, pixels);
    return result;
}

QWidget *pdfView(const QByteArray &pdf, QWidget *parent)
{
    auto *vista = new QPdfView(parent);
    vista->setObjectName(QStringLiteral("vistaPdf"));
    auto *documento = new QPdfDocument(vista);
    auto *buffer = new QBuffer(vista);
    buffer->setData(pdf);
    buffer->open(QIODevice::ReadOnly);
    documento->load(buffer);
    if (documento->status() != QPdfDocument::Status::Ready) {
        delete vista;
        return nullptr;
    }
    vista->setDocument(documento);
    vista->setPageMode(QPdfView::PageMode::MultiPage);
    vista->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    return vista;
}

QWidget *videoPlayer(const QString &file, QWidget *parent)
{
    auto *video = new QVideoWidget(parent);
    auto *player = new QMediaPlayer(video);
    auto *audio = new QAudioOutput(player);
    player->setAudioOutput(audio);
    player->setVideoOutput(video);
    // A file the player cannot open: the widget tells its owner by this property.
    QObject::connect(player, &QMediaPlayer::errorOccurred, video, [video](QMediaPlayer::Error, const QString &text) {
        video->setProperty("falhaVideo", text.isEmpty() ? QStringLiteral("o reprodutor não abriu o arquivo") : text);
    });
    player->setSource(QUrl::fromLocalFile(file));
    player->play();
    return video;
}

} // namespace

const MediaPdf::Table tarvico_media_pdf = {Modules::abi, &firstPage, &pdfView, &videoPlayer};
