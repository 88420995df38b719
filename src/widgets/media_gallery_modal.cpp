#include "widgets/media_gallery_modal.h"

#include "platform/optional_facilities.h"
#include "services/error_guard.h"
#include "services/file_output.h"
#include "widgets/icons.h"
#include "widgets/spinner.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QEasingCurve>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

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

// The pages' area: lays them out again whenever its size changes (the first time when the
// dialog is first shown).
class AreaPaginas : public QWidget
{
public:
    AreaPaginas(QWidget *pai, std::function<void()> disposto) : QWidget(pai), _disposto(std::move(disposto)) {}

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        _disposto();
    }

private:
    std::function<void()> _disposto;
};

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

// A PDF document in a viewer, over its bytes in memory. The page owns the document and the
// buffer the document reads from, and takes them down in order: first the viewer lets go of
// the document, while the viewer is still whole (a closing document signals the viewer that
// shows it, and a viewer half destroyed cannot take the signal); then the document goes, and
// its bytes last.
class VistaPdf : public QPdfView
{
public:
    VistaPdf(const QByteArray &bytes, QWidget *pai) : QPdfView(pai)
    {
        setObjectName(QStringLiteral("vistaPdf"));
        _bytes.setData(bytes);
        _bytes.open(QIODevice::ReadOnly);
        _documento = std::make_unique<QPdfDocument>();
        _documento->load(&_bytes);
        if (aberto()) {
            setDocument(_documento.get());
            setPageMode(QPdfView::PageMode::MultiPage);
            setZoomMode(QPdfView::ZoomMode::FitToWidth);
        }
    }
    ~VistaPdf() override
    {
        setDocument(nullptr);
        _documento.reset();
    }

    bool aberto() const { return _documento->status() == QPdfDocument::Status::Ready; }

private:
    QBuffer _bytes;
    std::unique_ptr<QPdfDocument> _documento;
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
                falha = QStringLiteral("o arquivo temporário não pôde ser gravado: ") + _arquivo->errorString();
            else
                _arquivo->close();
        }
        _player = falha.isEmpty() ? maker()(_arquivo->fileName(), this) : nullptr;
        if (falha.isEmpty() && !_player)
            falha = QStringLiteral("não há reprodutor de vídeo");
        delete _spinner;
        _spinner = nullptr;
        if (!falha.isEmpty()) {
            falhou(falha);
            return;
        }
        _player->installEventFilter(this);
        _layout->addWidget(_player);
    }

    QString arquivo() const { return _arquivo ? _arquivo->fileName() : QString(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _player && event->type() == QEvent::DynamicPropertyChange
            && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == "falhaVideo") {
            const QString motivo = _player->property("falhaVideo").toString();
            _player->removeEventFilter(this);
            _player->deleteLater();
            _player = nullptr;
            falhou(motivo);
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // Nobody asked for this video to open, so nobody can take the failure: it goes to the
    // record of uncaught errors, and the page says the video did not open.
    void falhou(const QString &motivo)
    {
        ErrorGuard::reportUncaught(QStringLiteral("Erro ao abrir o vídeo: ") + motivo);
        _layout->addWidget(rotulo(QStringLiteral("Não foi possível abrir o vídeo"), this));
    }

    QString _base64;
    QWidget *_player = nullptr;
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
    : ModalDialog(context, true), _medias(std::move(medias))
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

    // The pages lie side by side in the area, which shows one page's width of them; the
    // arrows float over it.
    _area = new AreaPaginas(card(), [this] { posicionar(_posicao); });
    _area->setObjectName(QStringLiteral("paginasMedia"));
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

    _animacao = new QVariantAnimation(this);
    _animacao->setDuration(300);
    // The usual ease-in-out: slow at both ends.
    QEasingCurve curva(QEasingCurve::BezierSpline);
    curva.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    _animacao->setEasingCurve(curva);
    // Only a running animation moves the pager: giving a stopped one its new ends also
    // announces a value (its old end time read on the new ends).
    connect(_animacao, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        if (animando())
            posicionar(v.toDouble());
    });
    connect(_animacao, &QVariantAnimation::finished, this, [this] { assentar(_destino); });

    const int primeira = qBound(0, inicial, qMax(0, total() - 1));
    _destino = primeira;
    posicionar(primeira);
    assentar(primeira);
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
}

bool MediaViewerModal::animando() const { return _animacao->state() == QAbstractAnimation::Running; }

void MediaViewerModal::posicionar(double posicao)
{
    if (total() == 0)
        return;
    _posicao = qBound(0.0, posicao, double(total() - 1));
    const double perto = std::round(_posicao);
    const bool inteira = std::abs(_posicao - perto) < 1e-6;
    const int primeira = inteira ? int(perto) : int(std::floor(_posicao));
    const int ultima = inteira ? int(perto) : int(std::ceil(_posicao));
    // A page that left the view goes, with its player and its video file. Later, not at
    // once: the event that moved the pager may be on its way to that page.
    for (auto it = _paginas.begin(); it != _paginas.end();) {
        if (it.key() < primeira || it.key() > ultima) {
            it.value()->hide();
            it.value()->deleteLater();
            it = _paginas.erase(it);
        } else {
            ++it;
        }
    }
    const int largura = _area->width();
    for (int i = primeira; i <= ultima; ++i) {
        QWidget *pagina = _paginas.value(i);
        if (!pagina) {
            pagina = _buildMedia(_medias.at(i));
            _paginas.insert(i, pagina);
        }
        pagina->setGeometry(int(std::lround((i - _posicao) * largura)), 0, largura, _area->height());
        pagina->show();
    }
    const int y = (_area->height() - _anterior->height()) / 2;
    _anterior->move(4, y);
    _proximo->move(largura - _proximo->width() - 4, y);
    _anterior->raise();
    _proximo->raise();
}

void MediaViewerModal::assentar(int indice)
{
    _atual = indice;
    _contador->setText(QString::number(_atual + 1) + QStringLiteral(" / ") + QString::number(total()));
    _anterior->setVisible(_atual > 0);
    _proximo->setVisible(_atual < total() - 1);
}

void MediaViewerModal::animarPara(int indice)
{
    _animacao->stop();
    _destino = indice;
    if (std::abs(_posicao - indice) < 1e-6) {
        posicionar(indice);
        assentar(indice);
        return;
    }
    _animacao->setStartValue(_posicao);
    _animacao->setEndValue(double(indice));
    _animacao->start();
}

void MediaViewerModal::_nextPage()
{
    const int de = animando() ? _destino : _atual;
    if (de < total() - 1)
        animarPara(de + 1);
}

void MediaViewerModal::_prevPage()
{
    const int de = animando() ? _destino : _atual;
    if (de > 0)
        animarPara(de - 1);
}

bool MediaViewerModal::eventFilter(QObject *watched, QEvent *event)
{
    // The dialog watches the whole application while it is shown (ModalDialog); what is
    // aimed at a widget of this dialog is its own.
    auto *alvo = watched->isWidgetType() ? static_cast<QWidget *>(watched) : nullptr;
    if (alvo && alvo->window() == this) {
        if (event->type() == QEvent::KeyPress) {
            // The arrow keys page whatever has the focus (a button would move the focus, a
            // picture or a document would scroll); a held key repeats.
            auto *tecla = static_cast<QKeyEvent *>(event);
            const auto modificadores = tecla->modifiers() & ~Qt::KeypadModifier;
            if (modificadores == Qt::NoModifier && (tecla->key() == Qt::Key_Left || tecla->key() == Qt::Key_Right)) {
                if (tecla->key() == Qt::Key_Left)
                    _prevPage();
                else
                    _nextPage();
                return true;
            }
        }
        if (arrasto(alvo, event))
            return true;
    }
    return ModalDialog::eventFilter(watched, event);
}

namespace {

// Whether the drag starting on this widget pans its page's own view instead (a zoomed
// picture wider than the page).
bool podeRolarNaHorizontal(QWidget *alvo, QWidget *area)
{
    for (QWidget *w = alvo; w && w != area; w = w->parentWidget())
        if (auto *rolagem = qobject_cast<QAbstractScrollArea *>(w))
            if (rolagem->horizontalScrollBar()->maximum() > rolagem->horizontalScrollBar()->minimum())
                return true;
    return false;
}

} // namespace

bool MediaViewerModal::arrasto(QWidget *alvo, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *m = static_cast<QMouseEvent *>(event);
        _arrasteInicio.reset();
        _arrastando = false;
        // A press that its widget leaves (a document, a text) goes on to the widget's parents,
        // and this filter sees it again at each: each time it is judged by the widget under
        // the pointer, so the parents agree with the page instead of undoing its drag.
        QWidget *sob = alvo->childAt(m->position().toPoint());
        if (!sob)
            sob = alvo;
        const bool sobrePaginas = _area->isAncestorOf(sob) && sob != _anterior && sob != _proximo;
        if (m->button() == Qt::LeftButton && sobrePaginas && !podeRolarNaHorizontal(sob, _area) && total() > 1) {
            _arrasteInicio = m->globalPosition().toPoint();
            _arrastePosicao = _posicao;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto *m = static_cast<QMouseEvent *>(event);
        if (!_arrasteInicio || !(m->buttons() & Qt::LeftButton))
            return false;
        const QPoint d = m->globalPosition().toPoint() - *_arrasteInicio;
        if (!_arrastando) {
            if (std::abs(d.x()) < QApplication::startDragDistance() || std::abs(d.x()) <= std::abs(d.y()))
                return false;
            // From here on the drag moves the pager, wherever the pointer goes.
            _arrastando = true;
            _animacao->stop();
            _arrastePosicao = _posicao;
            _arrasteInicio = m->globalPosition().toPoint();
            return true;
        }
        posicionar(_arrastePosicao - double(d.x()) / qMax(1, _area->width()));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *m = static_cast<QMouseEvent *>(event);
        if (m->button() != Qt::LeftButton || !_arrasteInicio)
            return false;
        const bool arrastando = _arrastando;
        _arrasteInicio.reset();
        _arrastando = false;
        if (!arrastando)
            return false;
        // A fifth of a page is enough to turn it; less springs back.
        const double andado = _posicao - _arrastePosicao;
        const int base = int(std::round(_arrastePosicao));
        int destino = base;
        if (andado > 0.2)
            destino = int(std::ceil(_posicao - 0.2));
        else if (andado < -0.2)
            destino = int(std::floor(_posicao + 0.2));
        animarPara(qBound(0, destino, total() - 1));
        // The view under the pointer still sees the release, so it ends its own press.
        return false;
    }
    default:
        return false;
    }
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
        auto *vista = new VistaPdf(*bytes, _area);
        if (vista->aberto())
            return vista;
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
