#include "widgets/media_gallery_modal.h"

#include "platform/optional_facilities.h"
#include "services/error_guard.h"
#include "services/file_output.h"
#include "widgets/icons.h"
#include "widgets/spinner.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The video player is one of the optional facilities, a plugin loaded with the first video
// shown. Null (the reason logged) when it cannot be had.
QWidget *playerPadrao(const QString &arquivo, QWidget *pai)
{
    QString erro;
    OptionalFacilities *facilities = OptionalFacilitiesPlugin::get(&erro);
    if (!facilities) {
        qDebug().noquote() << QStringLiteral("Erro ao abrir o vídeo: ") + erro;
        return nullptr;
    }
    return facilities->videoPlayer(arquivo, pai);
}

MediaViewer::VideoPlayerMaker &maker()
{
    static MediaViewer::VideoPlayerMaker m = &playerPadrao;
    return m;
}

QLabel *rotulo(const QString &t, QWidget *pai)
{
    auto *label = new QLabel(t, pai);
    label->setObjectName(QStringLiteral("textoMedia"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// A picture scaled to fit whole; the wheel zooms and a drag pans.
class VistaImagem : public QGraphicsView
{
public:
    VistaImagem(const QImage &imagem, QWidget *pai) : QGraphicsView(pai)
    {
        setObjectName(QStringLiteral("vistaImagem"));
        setScene(new QGraphicsScene(this));
        _item = scene()->addPixmap(QPixmap::fromImage(imagem));
        _item->setTransformationMode(Qt::SmoothTransformation);
        setDragMode(QGraphicsView::ScrollHandDrag);
        setFrameShape(QFrame::NoFrame);
        setAlignment(Qt::AlignCenter);
        setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QGraphicsView::resizeEvent(event);
        if (!_zoom)
            fitInView(_item, Qt::KeepAspectRatio);
    }
    void wheelEvent(QWheelEvent *event) override
    {
        const double f = event->angleDelta().y() > 0 ? 1.25 : 0.8;
        _zoom = true;
        scale(f, f);
    }

private:
    QGraphicsPixmapItem *_item = nullptr;
    bool _zoom = false;
};

// A video page: a progress indicator until the player is made over the video's own private
// temporary file, which goes with the page.
class PaginaVideo : public QWidget
{
public:
    PaginaVideo(QString base64, QWidget *pai) : QWidget(pai), _base64(std::move(base64))
    {
        setObjectName(QStringLiteral("paginaVideo"));
        _layout = new QVBoxLayout(this);
        _layout->setContentsMargins(0, 0, 0, 0);
        _spinner = new Spinner(this);
        _layout->addWidget(_spinner, 0, Qt::AlignCenter);
        QTimer::singleShot(0, this, [this] { _initVideo(); });
    }

    void _initVideo()
    {
        const auto bytes = FileOutput::fromBase64(_base64);
        _base64.clear();
        QString falha;
        if (!bytes) {
            falha = QStringLiteral("o vídeo recebido não é um texto base64 válido");
        } else {
            _arquivo = new QTemporaryFile(QDir::tempPath() + QStringLiteral("/tarvico_video_XXXXXX.mp4"), this);
            if (!_arquivo->open() || _arquivo->write(*bytes) != bytes->size() || !_arquivo->flush())
                falha = _arquivo->errorString();
            else
                _arquivo->close();
        }
        if (!falha.isEmpty()) {
            qDebug().noquote() << QStringLiteral("Erro ao abrir o vídeo: ") + falha;
            delete _spinner;
            _layout->addWidget(rotulo(QStringLiteral("Não foi possível abrir o vídeo"), this));
            return;
        }
        auto *player = maker()(_arquivo->fileName(), this);
        delete _spinner;
        _layout->addWidget(player ? player : rotulo(QStringLiteral("Não foi possível abrir o vídeo"), this));
    }

    QString arquivo() const { return _arquivo ? _arquivo->fileName() : QString(); }

private:
    QString _base64;
    QVBoxLayout *_layout = nullptr;
    Spinner *_spinner = nullptr;
    QTemporaryFile *_arquivo = nullptr;
};

} // namespace

void MediaViewer::setVideoPlayerMakerForTesting(VideoPlayerMaker m) { maker() = m ? std::move(m) : VideoPlayerMaker(&playerPadrao); }

MediaViewer::Tipo MediaViewer::tipoDe(const QString &mimeType)
{
    if (mimeType.startsWith(QStringLiteral("image")))
        return Tipo::imagem;
    if (mimeType.startsWith(QStringLiteral("video")))
        return Tipo::video;
    if (mimeType.contains(QStringLiteral("pdf")))
        return Tipo::pdf;
    return Tipo::naoSuportado;
}

MediaViewerModal::MediaViewerModal(QWidget *context, QList<Media> medias, int inicial)
    : ModalDialog(context, true), _medias(std::move(medias)), _atual(inicial)
{
    setObjectName(QStringLiteral("mediaViewer"));
    auto *topo = new QToolButton(card());
    topo->setObjectName(QStringLiteral("fecharMedia"));
    topo->setIcon(Icons::fechar());
    topo->setAccessibleName(QStringLiteral("Fechar"));
    topo->setToolTip(QStringLiteral("Fechar"));
    topo->setAutoRaise(true);
    connect(topo, &QToolButton::clicked, this, [this] { finish(Dismissed); });
    titleRow()->addStretch(1);
    titleRow()->addWidget(topo);

    _area = new QWidget(card());
    _area->setObjectName(QStringLiteral("paginasMedia"));
    auto *la = new QVBoxLayout(_area);
    la->setContentsMargins(0, 0, 0, 0);
    contentLayout()->addWidget(_area, 1);
    _contador = new QLabel(card());
    _contador->setObjectName(QStringLiteral("contador"));
    _contador->setAlignment(Qt::AlignCenter);
    _contador->setStyleSheet(QStringLiteral("font-weight: 700;"));
    contentLayout()->addWidget(_contador);

    const auto seta = [this](Qt::ArrowType tipo, const QString &nome, const QString &objeto) {
        auto *b = new QToolButton(_area);
        b->setObjectName(objeto);
        b->setArrowType(tipo);
        b->setAccessibleName(nome);
        b->setToolTip(nome);
        b->setFixedSize(40, 40);
        b->setStyleSheet(QStringLiteral("QToolButton { background: #6750A4; color: white; border-radius: 20px; }"));
        return b;
    };
    _anterior = seta(Qt::LeftArrow, QStringLiteral("Anterior"), QStringLiteral("anterior"));
    _proximo = seta(Qt::RightArrow, QStringLiteral("Próximo"), QStringLiteral("proximo"));
    connect(_anterior, &QToolButton::clicked, this, &MediaViewerModal::_prevPage);
    connect(_proximo, &QToolButton::clicked, this, &MediaViewerModal::_nextPage);
    irPara(qBound(0, inicial, qMax(0, total() - 1)));
    ajustarTamanho();
}

void MediaViewerModal::ajustarTamanho()
{
    // 900 wide in a window wider than 1000, else 90% of the window's width; 700 high.
    const QWidget *janela = parentWidget() ? parentWidget()->window() : nullptr;
    const int largura = janela ? janela->width() : 1000;
    card()->setFixedSize(largura > 1000 ? 900 : int(largura * 0.9), 700);
}

void MediaViewerModal::resizeEvent(QResizeEvent *event)
{
    ModalDialog::resizeEvent(event);
    ajustarTamanho();
    posicionarSetas();
}

void MediaViewerModal::posicionarSetas()
{
    const int y = (_area->height() - _anterior->height()) / 2;
    _anterior->move(4, y);
    _proximo->move(_area->width() - _proximo->width() - 4, y);
    _anterior->raise();
    _proximo->raise();
}

void MediaViewerModal::irPara(int indice)
{
    if (total() == 0)
        return;
    // Only the page on screen lives: the one left goes, with its player and its video file.
    delete _pagina;
    _atual = indice;
    _pagina = _buildMedia(_medias.at(indice));
    _area->layout()->addWidget(_pagina);
    _contador->setText(QString::number(_atual + 1) + QStringLiteral(" / ") + QString::number(total()));
    _anterior->setVisible(_atual > 0);
    _proximo->setVisible(_atual < total() - 1);
    posicionarSetas();
}

void MediaViewerModal::_nextPage()
{
    if (_atual < total() - 1)
        irPara(_atual + 1);
}

void MediaViewerModal::_prevPage()
{
    if (_atual > 0)
        irPara(_atual - 1);
}

void MediaViewerModal::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Left) {
            _prevPage();
            return;
        }
        if (event->key() == Qt::Key_Right) {
            _nextPage();
            return;
        }
    }
    ModalDialog::keyPressEvent(event);
}

QWidget *MediaViewerModal::_buildMedia(const Media &media)
{
    switch (MediaViewer::tipoDe(media.mimeType)) {
    case MediaViewer::Tipo::imagem:
        return _buildImage(media);
    case MediaViewer::Tipo::video:
        return _buildVideo(media);
    case MediaViewer::Tipo::pdf:
        return _buildPdf(media);
    case MediaViewer::Tipo::naoSuportado:
        break;
    }
    return rotulo(QStringLiteral("Formato não suportado"), _area);
}

QWidget *MediaViewerModal::_buildImage(const Media &media)
{
    const auto bytes = FileOutput::fromBase64(media.base64Content);
    QImage imagem;
    if (!bytes || !imagem.loadFromData(*bytes)) {
        qDebug().noquote() << QStringLiteral("Erro ao abrir a imagem: ") + media.mimeType;
        return rotulo(QStringLiteral("Não foi possível abrir a imagem"), _area);
    }
    return new VistaImagem(imagem, _area);
}

QWidget *MediaViewerModal::_buildVideo(const Media &media) { return new PaginaVideo(media.base64Content, _area); }

QWidget *MediaViewerModal::_buildPdf(const Media &media)
{
    const auto bytes = FileOutput::fromBase64(media.base64Content);
    if (bytes) {
        auto *vista = new QPdfView(_area);
        vista->setObjectName(QStringLiteral("vistaPdf"));
        auto *documento = new QPdfDocument(vista);
        auto *buffer = new QBuffer(vista);
        buffer->setData(*bytes);
        buffer->open(QIODevice::ReadOnly);
        documento->load(buffer);
        if (documento->status() == QPdfDocument::Status::Ready) {
            vista->setDocument(documento);
            vista->setPageMode(QPdfView::PageMode::MultiPage);
            vista->setZoomMode(QPdfView::ZoomMode::FitToWidth);
            return vista;
        }
        delete vista;
    }
    qDebug().noquote() << QStringLiteral("Erro ao abrir o PDF");
    return rotulo(QStringLiteral("Não foi possível abrir o PDF"), _area);
}

namespace {

QCoro::Task<> abrirEEsperar(MediaViewerModal *dialogo) { co_await ModalDialog::openAndWait(dialogo); }

} // namespace

void showMediaViewerModal(QWidget *context, QList<Media> medias)
{
    launch(abrirEEsperar(new MediaViewerModal(context, std::move(medias))));
}
