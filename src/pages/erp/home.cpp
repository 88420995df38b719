/*
 * Lays out a scrolling column whose top part, the greeting, is built once, and whose body is
 * thrown away and rebuilt from _state. The constructor shows the body as a spinner, since _state
 * starts out loading. The first showEvent then queues the banner, the notification and the
 * dashboard request, which run as tasks beside the page. When the answer has been read in full,
 * fetchDadosDashboard replaces _state and calls rebuild, which swaps the spinner for the count
 * cards and the chart. Banner and notification share the bannerExibido flag of AppController, so
 * their order matters.
 */
#include "pages/erp/home.h"

#include "pages/erp/grafico_vendas.h"

#include "models/json_read.h"
#include "providers/app_controller.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "services/notification_services.h"
#include "widgets/modais.h"
#include "widgets/spinner.h"

#include <QDebug>
#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One colour per document card, used for its text and, thinned, for its background; the blue also
// paints the chart's bars.
const QColor kVerde(0x43, 0xa0, 0x47);
const QColor kLaranja(0xfb, 0x8c, 0x00);
const QColor kAzul(0x1e, 0x88, 0xe5);

// A card of the page: a rounded panel on the window's base colour.
QFrame *card(QWidget *parent, const QString &name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    // The selector carries the object name because QLabel is itself a QFrame: a plain QFrame rule
    // would also give the labels inside the card a border and a background.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: palette(base); border: 1px solid rgba(0,0,0,22);"
                                        " border-radius: 12px; }")
                             .arg(name));
    return frame;
}

} // namespace

// The greeting must enter _column first and the stretch second, since rebuild inserts the body at
// index 1, between them; rebuild therefore comes last.
HomePage::HomePage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HomePage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // The page holds only texts and the chart, nothing that takes the focus and brings itself
    // into view: the area itself is the stop from which the keys scroll it, named by the page.
    scroll->setFocusPolicy(Qt::StrongFocus);
    scroll->setAccessibleName(QStringLiteral("Home"));
    scroll->setObjectName(QStringLiteral("homeScroll"));
    // The content follows the viewport's width, which is what lets the page do without a
    // horizontal bar: the cards and the chart narrow with the window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("homeContent"));
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(24, 24, 24, 24);
    _column->setSpacing(20);
    _column->addWidget(_buildUserInfo());
    // Takes up the spare height, so that the greeting and the body stay at the top of a tall
    // window.
    _column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    rebuild();
}

void HomePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    // Set before the timer fires, so a second show in between queues nothing more. It is not
    // reset: hiding the page and showing it again does not repeat the request.
    _started = true;
    // After the first frame: the banner, the notification and the request, side by side.
    QTimer::singleShot(0, this, [this] {
        // Must precede _buildNotification: it raises bannerExibido when it opens the banner, and
        // the notification then stays away.
        _buildBanner();
        launch(_buildNotification());
        launch(fetchDadosDashboard());
    });
}

void HomePage::_buildBanner()
{
    // The call comes from the event loop, by which time the page may have been hidden again.
    if (!isVisible())
        return;
    auto &app = AppController::instance();
    if (!app.funcionario)
        return;
    const auto &banner = app.funcionario->organizacao.tarvicoNotificacaoBanner;
    if (!banner || app.bannerExibido || banner->isEmpty())
        return;
    app.bannerExibido = true; // no notification of observers: nothing rebuilds for it
    launch(showImageModalBase64(this, *banner));
}

QCoro::Task<> HomePage::_buildNotification()
{
    auto &app = AppController::instance();
    if (!app.funcionario)
        co_return;
    // Copies, unlike the reference in _buildBanner: they are used after a co_await, when
    // funcionario may have changed. The page itself is not touched after that point, so no
    // QPointer is needed.
    const auto texto = app.funcionario->organizacao.tarvicoNotificacaoTexto;
    const auto banner = app.funcionario->organizacao.tarvicoNotificacaoBanner;
    if (!texto || app.bannerExibido || texto->isEmpty())
        co_return;
    try {
        co_await NotificationService::initialize();
        // The toast needs a picture text, even an empty one.
        if (!banner)
            throw AppError(QStringLiteral("Notificação sem banner da organização"));
        co_await NotificationService::showNotification(*banner, *texto);
    } catch (const std::exception &e) {
        // A failed notification is only logged; the user gets no dialog for it.
        qDebug().noquote() << QStringLiteral("Erro ao exibir a notificação: ") + errorText(e);
    }
}

QCoro::Task<> HomePage::fetchDadosDashboard()
{
    // The page can be destroyed while the request runs. The pointer lives in the coroutine and
    // turns null then, so it is checked before members are used again.
    QPointer<HomePage> self(this);
    bool falhou = false;
    try {
        const auto content = co_await HttpService().get(QStringLiteral("Tarvico/Dashboard"));
        if (!self)
            co_return;
        using namespace JsonRead;
        const auto &o = object(content, "dashboard");
        // Filled apart from _state, so that an exception halfway through the answer leaves the
        // page's state as it was.
        State lido;
        lido.numNfce = reqInt(o, "numNfce");
        lido.numNfe = reqInt(o, "numNfe");
        lido.numNfse = reqInt(o, "numNfse");
        if (!has(o, "vendas") || !o.at("vendas").is_array())
            throw AppError(QStringLiteral("Campo \"vendas\": esperado lista"));
        QHash<QString, qsizetype> lugar; // label → its place in the list
        for (const auto &element : o.at("vendas")) {
            const auto &venda = object(element, "vendas");
            const QString key = reqText(venda, "key");
            const double value = reqReal(venda, "value");
            if (const auto it = lugar.constFind(key); it != lugar.constEnd()) {
                lido.vendas[*it].second = value; // a repeated label keeps its first place
            } else {
                // The size before the append is the index the new entry will get. Entries A=10,
                // B=5, A=7 give A at 0 and B at 1, and the third overwrites the first: the list
                // ends as A=7, B=5, with nothing summed.
                lugar.insert(key, lido.vendas.size());
                lido.vendas.append({key, value});
            }
        }
        // State starts with loading true; without this, rebuild would show the spinner again.
        lido.loading = false;
        _state = lido;
        rebuild();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Dashboard: ") + errorText(e);
        // C++ does not allow co_await inside a catch block, so the failure is noted here and the
        // dialog opened after it.
        falhou = true;
    }
    // The progress indicator stays until the page is shown anew.
    if (falhou && self)
        co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao tentar buscar os dados do dashboard"), [] {});
}

// Called once, by the constructor, so the texts show the employee known at that moment; rebuild
// does not renew them. With no employee both labels stay blank, and with no name but organisation
// 7 the first reads "Olá , GR: 7".
QWidget *HomePage::_buildUserInfo()
{
    auto *frame = card(this, QStringLiteral("userInfo"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(4);
    const auto &f = AppController::instance().funcionario;
    auto *ola = new QLabel(frame);
    ola->setObjectName(QStringLiteral("ola"));
    auto *usuario = new QLabel(frame);
    usuario->setObjectName(QStringLiteral("usuario"));
    if (f) {
        ola->setText(QStringLiteral("Olá ") + f->nomeFuncionario.value_or(QString()) + QStringLiteral(", GR: ")
                     + QString::number(f->idOrg));
        usuario->setText(QStringLiteral("Usuário: ") + f->login);
    }
    QFont bold = ola->font();
    bold.setPixelSize(18);
    bold.setBold(true);
    ola->setFont(bold);
    QFont small = usuario->font();
    small.setPixelSize(14);
    usuario->setFont(small);
    usuario->setStyleSheet(QStringLiteral("color: #757575;"));
    layout->addWidget(ola);
    layout->addWidget(usuario);
    return frame;
}

QWidget *HomePage::_buildCardResumo(const QString &titulo, int valor, const QColor &cor, const QString &nome)
{
    auto *frame = new QFrame();
    frame->setObjectName(nome);
    // The alpha of 26 out of 255 leaves about a tenth of the colour: kVerde becomes
    // rgba(67,160,71,26) behind text in full #43a047.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(%2,%3,%4,26); border-radius: 12px; }")
                             .arg(nome)
                             .arg(cor.red())
                             .arg(cor.green())
                             .arg(cor.blue()));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(6);
    const QString color = QStringLiteral("color: %1;").arg(cor.name());
    auto *label = new QLabel(titulo, frame);
    label->setObjectName(nome + QStringLiteral("Titulo"));
    QFont labelFont = label->font();
    labelFont.setPixelSize(16);
    labelFont.setBold(true);
    label->setFont(labelFont);
    label->setStyleSheet(color);
    label->setAlignment(Qt::AlignCenter);
    auto *count = new QLabel(QString::number(valor), frame);
    count->setObjectName(nome + QStringLiteral("Valor"));
    QFont countFont = count->font();
    countFont.setPixelSize(30);
    countFont.setBold(true);
    count->setFont(countFont);
    count->setStyleSheet(color);
    count->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    layout->addWidget(count);
    return frame;
}

QWidget *HomePage::_buildResumoBox()
{
    auto *row = new QWidget();
    row->setObjectName(QStringLiteral("resumoBox"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // The equal stretch of 1 shares the row's width evenly among the three cards, whatever the
    // length of their numbers.
    layout->addWidget(_buildCardResumo(QStringLiteral("NF-e"), _state.numNfe, kVerde, QStringLiteral("cardNfe")), 1);
    layout->addWidget(_buildCardResumo(QStringLiteral("NFS-e"), _state.numNfse, kLaranja, QStringLiteral("cardNfse")), 1);
    layout->addWidget(_buildCardResumo(QStringLiteral("NFC-e"), _state.numNfce, kAzul, QStringLiteral("cardNfce")), 1);
    return row;
}

QWidget *HomePage::_buildGraficoVendas()
{
    // Made without a parent; it gets one when rebuild adds it to the body's layout, and is deleted
    // with that body.
    auto *frame = card(nullptr, QStringLiteral("graficoCard"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 12);
    auto *titulo = new QLabel(QStringLiteral("Vendas dos últimos 5 dias"), frame);
    titulo->setObjectName(QStringLiteral("graficoTitulo"));
    QFont font = titulo->font();
    font.setPixelSize(16);
    font.setBold(true);
    titulo->setFont(font);
    titulo->setAlignment(Qt::AlignCenter);
    layout->addWidget(titulo);

    auto *view = new GraficoVendas(frame);
    view->setObjectName(QStringLiteral("graficoVendas"));
    view->setAccessibleName(QStringLiteral("Vendas dos últimos 5 dias"));
    view->setCor(kAzul);
    view->setVendas(_state.vendas);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The chart's height follows from its width through GraficoVendas::heightForWidth: 500 wide
    // gives 200 high, while 1200 gives 480, cut to 400.
    policy.setHeightForWidth(true);
    view->setSizePolicy(policy);
    layout->addWidget(view);
    return frame;
}

// Builds the body from _state as it stands, so _state must be assigned before the call. Pointers
// to widgets of the previous body are invalid afterwards.
void HomePage::rebuild()
{
    if (_body) {
        _column->removeWidget(_body);
        // Deleted at once, children included, so the old and the new body are never in the column
        // together. On the constructor's call _body is still null and this is skipped.
        delete _body;
    }
    _body = new QWidget();
    _body->setObjectName(QStringLiteral("homeBody"));
    auto *layout = new QVBoxLayout(_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    if (_state.loading) {
        auto *spinner = new Spinner(_body);
        layout->addWidget(spinner, 0, Qt::AlignHCenter);
    } else {
        layout->addWidget(_buildResumoBox());
        layout->addWidget(_buildGraficoVendas());
    }
    _column->insertWidget(1, _body);
}
