/*
 * Builds the page that searches the sales of the logged branch and register, draws one card per
 * sale and runs the card's actions. The constructor gives the paged list two callbacks, one that
 * fetches and one that draws a card; a search goes from the filter bar through getCupons to
 * buscarCupons, which sends the path made by caminhoBusca. Sharing asks for the sale's ticket
 * first and then opens the document dialog, and a successful cancellation searches again. Branch,
 * register and operator are read from the shared BalcoController at the time of each action. The
 * actions are coroutines that outlast the click, so each holds a QPointer to the page and tests it
 * after a wait before using the page again.
 */
#include "pages/Balco/vendas_list.h"

#include "models/json_write.h"
#include "pages/form_save.h"
#include "core/app_error.h"
#include "core/centavos.h"
#include "models/json_read.h"
#include "pages/Balco/autorizar_cancelamento.h"
#include "providers/balco_controller.h"
#include "providers/device_utils.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "services/ticket_venda_services.h"
#include "widgets/filter_bar.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/modal_ticket_nfce.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The query's date-times: local time, milliseconds in three digits.
const QString kFormatoData = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

const QColor kTinta(0x49, 0x45, 0x4f);
const QColor kVermelho(0xb3, 0x26, 0x1e);

enum class Glifo { compartilhar, cancelar };

QIcon glifo(Glifo tipo) { return tipo == Glifo::cancelar ? Icons::cancelar(kVermelho) : Icons::compartilhar(kTinta); }

QToolButton *botao(Glifo tipo, const QString &nome, const QString &objectName, QWidget *parent)
{
    auto *b = FilterBar::botaoIcone(glifo(tipo), nome, objectName, parent);
    // The Tab key reaches the button, but a mouse click doesn't take the focus from where it was.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

QLabel *texto(const QString &t, const QString &objectName, QWidget *parent, bool negrito = false)
{
    return FormKit::plainLabel(t, parent, {.objectName = objectName, .bold = negrito, .selectable = true});
}

QString numeroTexto(const Cupom &cupom) { return QString::number(cupom.numeroCupom); }

QString numeroNfceTexto(const NFCe &nfce)
{
    return nfce.numeroNfce ? QString::number(*nfce.numeroNfce) : QStringLiteral("null");
}

QString textoTotal(const Cupom &cupom)
{
    // Two cases end in "0,00": a sale without an amount, and an amount for which fromReais gives
    // no value.
    const auto valor = cupom.valor ? Centavos::fromReais(*cupom.valor) : std::nullopt;
    return QStringLiteral("Total: R$ ") + (valor ? valor->texto() : QStringLiteral("0,00"));
}

QString razaoSocialDoCaixa()
{
    // With no branch selected, or a branch without a name, the result is an empty string, and the
    // WhatsApp message then ends after " - ".
    const auto &filial = BalcoController::instance().filialSelecionada;
    return filial ? filial->razaoSocial.value_or(QString()) : QString();
}

// What the document dialog is given for a sale, beside the document and its title.
struct Envio
{
    // envioDoCupom fills these by position and all four are strings, so reordering them here
    // without changing it there still compiles and swaps the texts.
    QString emailBody;
    QString wppMessage;
    QString fileName;
    QString emailSubject;
};

Envio envioDoCupom(const Cupom &cupom)
{
    const QString n = numeroTexto(cupom);
    // For coupon 57 the e-mail body is "Segue Cupom Fiscal 57" and the file is "NFCe_57.pdf". The
    // NFC-e dialog uses these texts too, so they carry the coupon's number and not the NFC-e's.
    return {QStringLiteral("Segue Cupom Fiscal ") + n,
            QStringLiteral("Segue Cupom Fiscal ") + n + QStringLiteral(" - ") + razaoSocialDoCaixa(),
            QStringLiteral("NFCe_") + n + QStringLiteral(".pdf"),
            QStringLiteral(u"Cupom Fiscal N\u00ba ") + n + QLatin1Char('"')};
}

} // namespace

VendasList::VendasList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VendasList"));
    // The card style is tied to the object name "cartaoCupom", which criarCartao gives to each
    // card; the two must change together.
    setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #79747E; border-radius: 6px; padding: 0 10px;"
                                 " min-height: 38px; font-size: 14px; }") +
                  FormKit::cardStyle(QStringLiteral("cartaoCupom")));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    _filtros = new FilterBar(this);
    _filtros->addPeriodo(QStringLiteral(u"Data Emiss\u00e3o de"), QStringLiteral(u"Data Emiss\u00e3o ate"), "dataEmissaoDe",
                         "dataEmissaoAte", kFormatoData, QDate(2000, 1, 1), QDate::currentDate());
    _filtros->addBuscar(FilterBar::botaoIcone(Icons::busca(), QStringLiteral("Buscar"), QStringLiteral("buscar"), _filtros));
    _filtros->novaLinha();
    // Their keys go into the query by hand: the web API wants them after the dates, number first.
    _documento = _filtros->addTexto(QStringLiteral("Documento"), nullptr);
    _documento->setObjectName(QStringLiteral("documento"));
    _documento->setInputMethodHints(Qt::ImhDigitsOnly);
    _numeroCupom = _filtros->addTexto(QStringLiteral(u"Nu\u0301mero Cupom"), nullptr);
    _numeroCupom->setObjectName(QStringLiteral("numeroCupom"));
    _numeroCupom->setInputMethodHints(Qt::ImhDigitsOnly);
    root->addWidget(_filtros);
    auto *traco = new QFrame(this);
    traco->setFrameShape(QFrame::HLine);
    traco->setStyleSheet(QStringLiteral("color: #BDBDBD;"));
    root->addWidget(traco);

    PagedCardList::Grade grade;
    // The narrow-window values repeat the ordinary ones, so the cards keep the same limits in
    // either layout.
    grade.larguraMaxima = 600;
    grade.larguraMaximaJanelaEstreita = 600;
    grade.proporcao = 1.2;
    grade.proporcaoJanelaEstreita = 1.2;
    // The page number is ignored because one reply brings the whole result, which is also why the
    // pager is hidden below.
    PagedCards<Cupom>::Buscar buscar = [this](int) { return buscarCupons(); };
    PagedCards<Cupom>::Criar criar = [this](const Cupom &c, QWidget *pai) { return criarCartao(c, pai); };
    // One page per search, which keeps the sales shown until the reply arrives (and after a
    // failure); while it runs the spinner stands in place of the cards.
    _lista = new PagedCards<Cupom>(PagedCardList::Modo::PorPagina, grade, std::move(buscar), std::move(criar), this);
    _lista->area()->setObjectName(QStringLiteral("gradeCupons"));
    _lista->setMostrarPaginador(false);
    // The technical text of the failure goes to the log, while the user sees a fixed message. The
    // callback isn't a coroutine, so the dialog is started with launch and not awaited.
    _lista->setAoFalhar([this](std::exception_ptr falha) {
        qDebug().noquote() << QStringLiteral("Erro ao buscar os cupons: ") + PagedCardList::textoDaFalha(falha);
        launch(showErrorModal(this, QStringLiteral("Erro ao buscar os cupons")));
    });
    root->addWidget(_lista, 1);
    root->addStretch(0);

    connect(_filtros, &FilterBar::buscar, this, &VendasList::getCupons);
}

QDateTime VendasList::dataDe() const { return _filtros->inicio(); }
QDateTime VendasList::dataAte() const { return _filtros->fim(); }
QString VendasList::documento() const { return _documento->text(); }
QString VendasList::numeroCupom() const { return _numeroCupom->text(); }

void VendasList::getCupons() { _lista->irPara(1); }

QString VendasList::caminhoBusca() const
{
    const auto &balco = BalcoController::instance();
    // buscarCupons calls this inside its coroutine, so there the exception ends up in the task and
    // the search fails before any request. A direct caller gets it thrown at once.
    if (!balco.filialSelecionada)
        throw AppError(QStringLiteral("nenhuma filial no caixa"));
    ApiQuery consulta(QStringLiteral("Cupom/Cupom"));
    consulta.add("idFilial", balco.filialSelecionada->idFilial);
    _filtros->preencher(consulta); // "dataEmissaoDe", "dataEmissaoAte"
    // Both texts go as typed, without trimming.
    consulta.add("numeroCupom", numeroCupom())
        .add("documentoParam", documento())
        .add("mostrarNumUltimoCupom", false)
        .add("numeroCaixa", balco.caixa);
    return consulta.toString();
}

QCoro::Task<QList<Cupom>> VendasList::buscarCupons()
{
    // Built before the request: nothing of the page is touched after it.
    const QString caminho = caminhoBusca();
    const auto content = co_await HttpService().get(caminho);
    // A null reply counts as a search that found nothing, not as a failure: the result is an empty
    // list and no error is raised.
    if (content.is_null())
        co_return QList<Cupom>();
    co_return JsonRead::readList<Cupom>(content, "cupons", &Cupom::fromJson);
}

QCoro::Task<std::optional<TicketVenda>> VendasList::pedirTicket(Cupom cupom)
{
    // The sale comes by value because the card that started the action can be deleted by a new
    // search during the wait. The page can go too, and this pointer then turns null.
    QPointer<VendasList> self(this);
    // The ticket of the register logged in, as the list shows its sales.
    const auto &balco = BalcoController::instance();
    CaixaDaVenda caixa;
    if (balco.filialSelecionada)
        caixa.idFilial = balco.filialSelecionada->idFilial;
    caixa.numeroCaixa = balco.caixa;
    auto espera = showLoadingModal(this);
    const PedidoTicketVenda pedido = co_await pedirTicketVenda(caixa, cupom.numeroCupom);
    // Closed before the page is tested, so that the waiting dialog ends in either case, and before
    // the error dialog, so that the two don't overlap.
    espera.close();
    if (!self)
        co_return std::nullopt;
    if (pedido.falha)
        co_await showErrorModal(this, *pedido.falha);
    co_return pedido.ticket;
}

QCoro::Task<> VendasList::compartilharTicket(Cupom cupom)
{
    QPointer<VendasList> self(this);
    const auto ticket = co_await pedirTicket(cupom);
    // Without a ticket there is nothing to show here; pedirTicket has already displayed the reason
    // if the request failed.
    if (!self || !ticket)
        co_return;
    const QString titulo = QStringLiteral(u"Cupom N\u00ba ") + numeroTexto(cupom);
    const Envio envio = envioDoCupom(cupom);
    Callback nada = [] {};
    co_await showModalTicketNFCe(this, titulo, QStringLiteral("Venda consultada com sucesso!"), ticket->ticket, ticket->contrato,
                                 ticket->crediario, std::move(nada), envio.emailBody, envio.wppMessage, envio.fileName, titulo,
                                 envio.emailSubject, numeroTexto(cupom));
}

QCoro::Task<> VendasList::compartilharNfce(Cupom cupom, NFCe nfce)
{
    QPointer<VendasList> self(this);
    // The ticket brings the sale's loyalty documents; without it the NFC-e still goes alone.
    const auto ticket = co_await pedirTicket(cupom);
    // Unlike compartilharTicket, only the page is tested: when the ticket request fails, the user
    // sees its error and, once that is closed, the NFC-e dialog still opens.
    if (!self)
        co_return;
    // The NFC-e's PDF came with the search result and is the main document here, so a ticket that
    // was found doesn't replace it when it is missing or empty.
    if (!nfce.pdfbase64 || nfce.pdfbase64->isEmpty()) {
        co_await showErrorModal(this, QStringLiteral(u"O Pdf deste cupom n\u00e3o foi encontrado! Por favor, contate o suporte!"));
        co_return;
    }
    const QString titulo = QStringLiteral(u"NFC-e N\u00ba ") + numeroNfceTexto(nfce) + QStringLiteral(u" do Cupom N\u00ba ") +
                           numeroTexto(cupom);
    const Envio envio = envioDoCupom(cupom);
    // With no ticket both values stay nullopt, and the dialog gets the NFC-e's PDF alone.
    const std::optional<QString> contrato = ticket ? ticket->contrato : std::nullopt;
    const std::optional<QStringList> crediario = ticket ? std::optional<QStringList>(ticket->crediario) : std::nullopt;
    Callback nada = [] {};
    co_await showModalTicketNFCe(this, titulo, QStringLiteral("Venda consultada com sucesso!"), *nfce.pdfbase64, contrato,
                                 crediario, std::move(nada), envio.emailBody, envio.wppMessage, envio.fileName, titulo,
                                 envio.emailSubject, numeroTexto(cupom));
}

QCoro::Task<> VendasList::cancelarCupom(Cupom cupom)
{
    QPointer<VendasList> self(this);
    // No value ends the action silently, whereas a blank reason such as "   " is refused with a
    // message. Trimming serves that test only: the reason is sent as it was typed.
    const auto motivo = co_await showInputModal(this, QStringLiteral("Motivo do cancelamento"));
    if (!self || !motivo)
        co_return;
    if (motivo->trimmed().isEmpty()) {
        co_await showErrorModal(this, QStringLiteral("Motivo do cancelamento nao informado!"));
        co_return;
    }

    // Only an operator allowed to cancel, and only with the sale-cancelling password.
    const bool autorizado = co_await autorizarCancelamentoVenda(this);
    if (!self || !autorizado)
        co_return;
    // Copied before the lookups below, so the operator sent in the body stays the same even if the
    // login changes while they run.
    const std::optional<Operador> operador = BalcoController::instance().operador;
    if (!operador)
        co_return;

    const QString falha = QStringLiteral("Ocorreu um erro ao tentar cancelar o cupom");
    // The device's facts are looked up under the same waiting dialog as the DELETE, one after
    // another, each finished before the next.
    auto espera = showLoadingModal(this);
    nlohmann::ordered_json corpo;
    // C++ doesn't allow co_await inside a catch block, so this flag carries the failure out and
    // the error dialog is awaited after it.
    bool lido = false;
    try {
        const auto ipOrigem = co_await DeviceUtils::getExternalIpAddress();
        const QString pcOrigem = co_await DeviceUtils::getDeviceInfoJson();
        const auto macAdresss = co_await DeviceUtils::getMacAddress();
        // orNull writes JSON null for a missing value, so the key is still present in the body.
        // ordered_json keeps the keys in the order they are set here.
        corpo["idFilial"] = JsonWrite::orNull(cupom.idFilial);
        corpo["numCupom"] = cupom.numeroCupom;
        corpo["caixa"] = JsonWrite::orNull(cupom.numeroCaixa);
        corpo["tipoCupom"] = JsonWrite::orNull(cupom.tipoCupom);
        corpo["ipOrigem"] = JsonWrite::orNull(ipOrigem);
        // The device description goes as one string value, not as a nested object. toStdString
        // gives UTF-8, the encoding nlohmann's JSON expects.
        corpo["pcOrigem"] = pcOrigem.toStdString();
        corpo["macAdresss"] = JsonWrite::orNull(macAdresss);
        corpo["idOperador"] = JsonWrite::orNull(operador->idOperador);
        corpo["motivoCancelamento"] = motivo->toStdString();
        lido = true;
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Erro ao cancelar o cupom ") + numeroTexto(cupom) + QStringLiteral(": ") + errorText(e);
    }
    // Nothing has been sent at this point, so the sale is unchanged. The waiting dialog is closed
    // even if the page is gone, but the error needs the page as its parent.
    if (!lido) {
        espera.close();
        if (self)
            co_await showErrorModal(this, falha);
        co_return;
    }
    FormSave::Request pedido(FormSave::Method::del, QStringLiteral("Cupom/Cupom"), std::move(corpo), falha,
                             QStringLiteral("Cupom cancelado com sucesso!"));
    if (!self) {
        // The list was closed meanwhile: the cancellation the user confirmed still goes.
        espera.close();
        const auto enviado = co_await FormSave::send(std::move(pedido));
        (void)enviado;
        co_return;
    }
    // The waiting dialog is handed over still open, so it covers the lookups and the DELETE
    // without a gap; it must not be used here afterwards.
    const auto cancelado = co_await FormSave::save(this, std::move(pedido), {}, std::move(espera));
    if (!self || !cancelado)
        co_return;
    // Searches with the filters as they stand now, which may differ from those that found this
    // sale.
    getCupons();
}

QWidget *VendasList::criarCartao(const Cupom &cupom, QWidget *pai)
{
    auto *cartao = new QFrame(pai);
    cartao->setObjectName(QStringLiteral("cartaoCupom"));
    auto *l = new QVBoxLayout(cartao);
    l->setContentsMargins(16, 14, 12, 10);
    l->setSpacing(4);
    l->addWidget(texto(QStringLiteral(u"N\u00ba Cupom: ") + numeroTexto(cupom), QStringLiteral("numeroCupom"), cartao, true));
    // The date is shown as the text received, without parsing; the NFC-e's date below is a real
    // date and gets formatted.
    l->addWidget(texto(QStringLiteral(u"Data Emiss\u00e3o: ") + cupom.data.value_or(QStringLiteral("Data nao encontrada")),
                       QStringLiteral("dataEmissao"), cartao));
    l->addWidget(texto(textoTotal(cupom), QStringLiteral("total"), cartao));
    auto *divisor = new QFrame(cartao);
    divisor->setFrameShape(QFrame::HLine);
    divisor->setStyleSheet(QStringLiteral("color: #CAC4D0;"));
    l->addWidget(divisor);

    if (cupom.nfces.isEmpty()) {
        auto *nenhuma = texto(QStringLiteral("Nenhuma NFC-e encontrada!"), QStringLiteral("semNfce"), cartao);
        l->addWidget(nenhuma);
        l->addStretch(1);
    } else {
        auto *rolagem = new QScrollArea(cartao);
        // Its content takes the focus, not the area itself: a Tab stop without a name.
        rolagem->setFocusPolicy(Qt::NoFocus);
        rolagem->setObjectName(QStringLiteral("nfces"));
        rolagem->setFrameShape(QFrame::NoFrame);
        // The content follows the width of the area, so a long key wraps inside the card and no
        // horizontal bar is needed.
        rolagem->setWidgetResizable(true);
        rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The rows sit on the card.
        rolagem->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        // Created without a parent because setWidget below gives it to the scroll area, which then
        // owns and deletes it.
        auto *conteudo = new QWidget();
        auto *linhas = new QVBoxLayout(conteudo);
        linhas->setContentsMargins(0, 0, 0, 0);
        linhas->setSpacing(6);
        for (const auto &nfce : cupom.nfces)
            linhas->addWidget(criarLinhaNfce(cupom, nfce, conteudo));
        // Takes the spare height, so that a few rows stay together at the top.
        linhas->addStretch(1);
        rolagem->setWidget(conteudo);
        l->addWidget(rolagem, 1);
    }

    auto *acoes = new QHBoxLayout();
    acoes->addStretch(1);
    // A sale without an NFC-e offers its ticket here. When there are some, each row has its own
    // share button and this one is left out.
    if (cupom.nfces.isEmpty()) {
        auto *share = botao(Glifo::compartilhar, QStringLiteral("Compartilhar ticket"), QStringLiteral("compartilharTicket"), cartao);
        // The sale is captured by value, since the reference is good only during this call. The
        // lambda passes a copy on to the coroutine, which therefore doesn't depend on the button
        // still existing.
        connect(share, &QToolButton::clicked, this, [this, cupom] { launch(compartilharTicket(cupom)); });
        acoes->addWidget(share);
    }
    auto *cancelar = botao(Glifo::cancelar, QStringLiteral("Cancelar venda"), QStringLiteral("cancelarCupom"), cartao);
    connect(cancelar, &QToolButton::clicked, this, [this, cupom] { launch(cancelarCupom(cupom)); });
    acoes->addWidget(cancelar);
    l->addLayout(acoes);
    return cartao;
}

QWidget *VendasList::criarLinhaNfce(const Cupom &cupom, const NFCe &nfce, QWidget *pai)
{
    auto *linha = new QWidget(pai);
    linha->setObjectName(QStringLiteral("linhaNfce"));
    auto *h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    // The number in the name tells the share buttons of one card apart for screen readers.
    auto *share = botao(Glifo::compartilhar, QStringLiteral("Compartilhar NFC-e ") + numeroNfceTexto(nfce),
                        QStringLiteral("compartilharNfce"), linha);
    connect(share, &QToolButton::clicked, this, [this, cupom, nfce] { launch(compartilharNfce(cupom, nfce)); });
    h->addWidget(share, 0, Qt::AlignTop);
    auto *textos = new QVBoxLayout();
    textos->setSpacing(0);
    const QString data = nfce.dataEmissao ? nfce.dataEmissao->toString(QStringLiteral("dd/MM/yyyy"))
                                          : QStringLiteral(u"Data n\u00e3o encontrada");
    auto *titulo = texto(QStringLiteral(u"NFC-e N\u00ba ") + numeroNfceTexto(nfce) + QStringLiteral(" - ") + data,
                         QStringLiteral("tituloNfce"), linha);
    auto *chave = texto(QStringLiteral("Chave: ") + nfce.chave.value_or(QString()), QStringLiteral("chaveNfce"), linha);
    chave->setWordWrap(true);
    QFont menor = chave->font();
    // The key is drawn at nine tenths of the label's size, so 10 points become 9.
    menor.setPointSizeF(menor.pointSizeF() * 0.9);
    chave->setFont(menor);
    textos->addWidget(titulo);
    textos->addWidget(chave);
    // The texts take all the width the button leaves, which gives the key the most room before it
    // wraps.
    h->addLayout(textos, 1);
    return linha;
}
