#pragma once

// The attachments of a service order, one page at a time: photos in a zoomable and pannable
// view, PDF documents in a viewer over the bytes in memory, videos in a player. Only the
// page on screen is built, and it decodes its media when it is built.

#include "models/os.h"
#include "widgets/modal_dialog.h"

#include <QList>
#include <functional>
#include <memory>

class QLabel;
class QStackedLayout;
class QToolButton;

namespace MediaViewer {

// Plays a video file inside a widget. The application's player is QtMultimedia's; a test puts
// its own in place (where no multimedia backend exists). The player is released with the widget.
using VideoPlayerMaker = std::function<QWidget *(const QString &arquivo, QWidget *pai)>;
void setVideoPlayerMakerForTesting(VideoPlayerMaker maker);

// The page's view by MIME type: "image..." image, "video..." video, anything with "pdf" a
// PDF, otherwise the text "Formato não suportado".
enum class Tipo { imagem, video, pdf, naoSuportado };
Tipo tipoDe(const QString &mimeType);

} // namespace MediaViewer

class MediaViewerModal : public ModalDialog
{
    Q_OBJECT
public:
    MediaViewerModal(QWidget *context, QList<Media> medias, int inicial = 0);

    int atual() const { return _atual; }
    int total() const { return int(_medias.size()); }
    QWidget *paginaAtual() const { return _pagina; }
    QLabel *contador() const { return _contador; }
    QToolButton *botaoAnterior() const { return _anterior; }
    QToolButton *botaoProximo() const { return _proximo; }

    void _nextPage();
    void _prevPage();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void irPara(int indice);
    QWidget *_buildMedia(const Media &media);
    QWidget *_buildImage(const Media &media);
    QWidget *_buildVideo(const Media &media);
    QWidget *_buildPdf(const Media &media);
    void posicionarSetas();
    void ajustarTamanho();

    QList<Media> _medias;
    int _atual = 0;
    QWidget *_area = nullptr;
    QWidget *_pagina = nullptr;
    QLabel *_contador = nullptr;
    QToolButton *_anterior = nullptr;
    QToolButton *_proximo = nullptr;
};

// Opens the viewer over the list (not empty) at its first page and returns at once.
void showMediaViewerModal(QWidget *context, QList<Media> medias);
