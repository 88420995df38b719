#pragma once

// The attachments of a service order, one page at a time: photos in a zoomable and pannable
// view, PDF documents in a viewer over the bytes in memory, videos in a player. Only the
// pages in view are built (one, or two while the pager moves), and a page decodes its media
// when it is built. The pager turns by its arrow buttons, by the Left and Right keys whatever
// has the focus inside the viewer, and by a horizontal drag (mouse or touch) over the pages.

#include "models/os.h"
#include "widgets/modal_dialog.h"

#include <QList>
#include <QMap>
#include <QPoint>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QToolButton;
class QVariantAnimation;

namespace MediaViewer {

// Plays a video file inside a widget. The application's player is QtMultimedia's; a test puts
// its own in place (where no multimedia backend exists). The player is released with the widget;
// a player that cannot open the file sets the widget's property "falhaVideo" to the reason.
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

    // The page the pager settled on last; the counter and the arrows follow it.
    int atual() const { return _atual; }
    int total() const { return int(_medias.size()); }
    QWidget *paginaAtual() const { return _paginas.value(_atual); }
    // Where the pager stands, in pages (1.5 is half way from the second page to the third).
    double posicao() const { return _posicao; }
    bool animando() const;
    QLabel *contador() const { return _contador; }
    QToolButton *botaoAnterior() const { return _anterior; }
    QToolButton *botaoProximo() const { return _proximo; }

    // One page forward or back, animated over 300 ms (ease in, ease out); nothing at the
    // last (or first) page. Pressed again while the pager moves, it goes on from where the
    // pager is heading.
    void _nextPage();
    void _prevPage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void animarPara(int indice);
    // Lays the pages out with the pager at this position: the pages in view are built, the
    // others dropped.
    void posicionar(double posicao);
    // The pager came to rest on a page.
    void assentar(int indice);
    bool arrasto(QWidget *alvo, QEvent *event);
    QWidget *_buildMedia(const Media &media);
    QWidget *_buildImage(const Media &media);
    QWidget *_buildVideo(const Media &media);
    QWidget *_buildPdf(const Media &media);
    void posicionarSetas();
    void ajustarTamanho();

    QList<Media> _medias;
    int _atual = 0;
    int _destino = 0;
    double _posicao = 0;
    QWidget *_area = nullptr;
    QMap<int, QWidget *> _paginas;
    QVariantAnimation *_animacao = nullptr;
    // A drag over the pages: where it began (global), the position then, and whether it
    // pages (it became horizontal) rather than being a click or a pan.
    std::optional<QPoint> _arrasteInicio;
    double _arrastePosicao = 0;
    bool _arrastando = false;
    QLabel *_contador = nullptr;
    QToolButton *_anterior = nullptr;
    QToolButton *_proximo = nullptr;
};

// Opens the viewer over the list (not empty) at its first page and returns at once.
void showMediaViewerModal(QWidget *context, QList<Media> medias);
