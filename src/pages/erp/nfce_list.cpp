/*
 * Lists NFC-e receipts as cards under the filters, adds up what is listed, and shares or cancels a
 * single receipt. ListaFiscal::Lista does the filtering, paging and drawing; the page hands it the
 * settings from documentoNfce() and three callbacks, one to fetch a page, one for the rows of a
 * card and one for its buttons. Whenever the card list signals mudou, the total is worked out
 * again from its items. A successful cancellation and a closed form both start the search over
 * instead of patching the cards.
 */
#include "pages/erp/nfce_list.h"

#include "core/app_error.h"
#include "models/json_read.h"
#include "pages/erp/cancelar_documento_fiscal.h"
#include "pages/erp/nfce_form.h"
#include "providers/app_controller.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "widgets/filter_bar.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/modal_ticket_nfce.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QString kFalhaCancelar = QStringLiteral("Erro ao cancelar NFCe");

// Holds the one opener shared by every page. It is returned by reference so that setAbrirNfceForm
// can assign to it.
NfceList::AbrirNfceForm &abrirNfceForm()
{
    static NfceList::AbrirNfceForm abrir = &NFCeForm::show;
    return abrir;
}

QString numeroDe(const NFCe &nfce) { return nfce.numeroNfce ? QString::number(*nfce.numeroNfce) : QString(); }

// A missing amount reads as zero. An amount that Centavos cannot take falls back to plain
// two-decimal text; valor holds a number there, because a missing one has already become
// Centavos().
QString valorTexto(std::optional<double> valor)
{
    const auto c = valor ? Centavos::fromReais(*valor) : std::optional<Centavos>(Centavos());
    return c ? c->texto() : QString::number(*valor, 'f', 2);
}

ListaFiscal::Documento documentoNfce()
{
    ListaFiscal::Documento doc;
    doc.objeto = QStringLiteral("NfceList");
    doc.cartao = QStringLiteral("cartaoNfce");
    doc.grade = QStringLiteral("gradeNfce");
    doc.textoVazio = QStringLiteral("Nenhuma NFC-e encontrada");
    doc.caminho = QStringLiteral("Fiscal/NFCe");
    // One request is meant to bring the whole search, since the constructor turns off asking on
    // scroll. With a smaller page the total would cover only the receipts received.
    doc.porPagina = 999999999;
    // Bare days: the server takes the whole of each day.
    doc.formatoDatas = QStringLiteral("yyyy-MM-dd");
    doc.rotuloNumero = QStringLiteral("Nº NFCe");
    doc.nomeNovo = QStringLiteral("Nova NFC-e");
    doc.objetoNovo = QStringLiteral("novaNfce");
    // Cells at most 400 px wide (500 in a window narrower than 600 px), 1.2 times as wide as high.
    doc.celulas = PagedCardList::Grade{400, 500, 1.2, 1.2, 12, 0};
    doc.margens = QMargins(12, 8, 8, 8);
    doc.botoesNoTopo = true;
    return doc;
}

// The whole search comes as one page, PDFs included: it is read off the interface thread.
QList<NFCe> lerCuponsNfce(const JsonRead::Value &reply)
{
    // Any other reply is an error, so that it is not mistaken for a search that found nothing.
    if (!reply.isArray())
        throw AppError(QStringLiteral("A lista de NFC-e recebida não é uma lista"));
    QList<NFCe> lista;
    for (const JsonRead::Value item : reply)
        lista.append(NFCe::fromJson(item));
    return lista;
}

} // namespace

// abrirForm reads the opener at each call, so a replacement also counts for pages that already
// exist.
void NfceList::setAbrirNfceForm(AbrirNfceForm abrir) { abrirNfceForm() = abrir ? std::move(abrir) : AbrirNfceForm(&NFCeForm::show); }

NfceList::NfceList(QWidget *parent)
    : QWidget(parent), _fiscal(
                           this, documentoNfce(), [this](int pagina) { return getNfce(pagina); },
                           [this](const NFCe &nfce) { return linhasDoCartao(nfce); },
                           [this](const NFCe &nfce) { return botoesDoCartao(nfce); })
{
    // Copied once when the page opens; compartilhar looks the legal name up here. Without an
    // employee it stays empty.
    if (const auto &funcionario = AppController::instance().funcionario)
        _filiais = funcionario->filiais;

    // The sum of what is listed, between the filters and the rule.
    _total = new QLabel(this);
    _total->setObjectName(QStringLiteral("totalNfce"));
    _total->setTextFormat(Qt::PlainText);
    QFont negrito = _total->font();
    negrito.setBold(true);
    _total->setFont(negrito);
    _total->setContentsMargins(16, 4, 16, 4);
    _total->hide();
    _fiscal.raiz()->insertWidget(1, _total);

    _fiscal.lista()->setPedirAoRolar(false);
    // atualizarTotal writes to _total, so the label has to exist before this connection and before
    // the first search at the end of the constructor.
    connect(_fiscal.lista(), &PagedCardList::mudou, this, &NfceList::atualizarTotal);
    connect(_fiscal.botaoNovo(), &QAbstractButton::clicked, this, [this] { launch(abrirForm()); });

    _loadMore();
}

void NfceList::_refreshSearch() { _fiscal.lista()->recomecar(); }

void NfceList::_loadMore() { _fiscal.lista()->carregarMais(); }

QString NfceList::caminhoDaPagina(int pagina) const { return _fiscal.caminhoDaPagina(pagina); }

QCoro::Task<QList<NFCe>> NfceList::getNfce(int pagina) { return _fiscal.buscarPagina(pagina, &lerCuponsNfce); }

// Each amount becomes Centavos before it is added, so 0.10 and 0.20 add up as 10 and 20 centavos,
// without the rounding drift of a double.
Centavos NfceList::totalDe(const QList<NFCe> &nfces)
{
    Centavos total;
    for (const auto &n : nfces)
        if (n.valorTotalNota)
            total += Centavos::fromReaisOr(*n.valorTotalNota);
    return total;
}

void NfceList::atualizarTotal()
{
    const auto &lista = nfces();
    _total->setVisible(!lista.isEmpty());
    _total->setText(QStringLiteral("Total: ") + totalDe(lista).texto());
}

// The key row also passes the bare key, without its label; it is empty when the receipt has none,
// so the placeholder never stands in for a key.
QList<ListaFiscal::Linha> NfceList::linhasDoCartao(const NFCe &nfce) const
{
    return {
        {QStringLiteral("numero"), QStringLiteral("Nº: ") + numeroDe(nfce), true},
        {QStringLiteral("status"), QStringLiteral("Status: ") + nfce.statusFinal.value_or(QString())},
        // The 44 digits have no blank to break at: they break anywhere, whole on two lines.
        {QStringLiteral("chave"), QStringLiteral("Chave: ") + nfce.chave.value_or(QStringLiteral("Chave não encontrado")), false,
         ListaFiscal::Linha::Quebra::QualquerPonto, nfce.chave.value_or(QString())},
        {QStringLiteral("dataEmissao"),
         QStringLiteral("Data Emissão: ") +
             (nfce.dataEmissao ? nfce.dataEmissao->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Data nao encontrada"))},
        {QStringLiteral("total"), QStringLiteral("Total: R$ ") + valorTexto(nfce.valorTotalNota)},
    };
}

// Only the exact text "Autorizado" gives buttons; a missing status gives none. Each action
// captures its own copy of the receipt, so it still works on that receipt after a new search has
// replaced the list.
QList<ListaFiscal::Botao> NfceList::botoesDoCartao(const NFCe &nfce)
{
    if (!nfce.statusFinal || *nfce.statusFinal != QStringLiteral("Autorizado"))
        return {};
    return {
        {Icons::compartilhar(), QStringLiteral("Compartilhar NFC-e"), QStringLiteral("compartilhar"),
         [this, nfce] { return compartilhar(nfce); }},
        {Icons::cancelar(), QStringLiteral("Cancelar NFC-e"), QStringLiteral("cancelar"), [this, nfce] { return cancelar(nfce); }},
    };
}

// Without a PDF it says so and stops, which is why pdfbase64 can be dereferenced further down.
QCoro::Task<> NfceList::compartilhar(NFCe nfce)
{
    if (!nfce.pdfbase64 || nfce.pdfbase64->isEmpty()) {
        Callback nada = [] {};
        co_await showErrorModal(this, QStringLiteral("Pdf da nota não encontrado!"), std::move(nada));
        co_return;
    }
    const QString n = numeroDe(nfce);
    const QString k = nfce.numeroCupom ? QStringLiteral(" - Cupom Nº ") + QString::number(*nfce.numeroCupom) : QString();
    // A receipt of a branch the employee no longer has ends its message without a legal name.
    QString razaoSocial;
    for (const auto &f : _filiais)
        if (f.idFilial == nfce.idFilial) {
            razaoSocial = f.razaoSocial.value_or(QString());
            break;
        }
    // Every argument a named local: g++ 12 mishandles temporaries inside a co_await call.
    QString titulo = QStringLiteral("Cupom Fiscal Nº ") + n;
    QString corpoEmail = QStringLiteral("Segue Cupom Fiscal ") + n + QStringLiteral(" ") + k;
    QString mensagemWpp = corpoEmail + QStringLiteral(" - ") + razaoSocial;
    QString arquivo = QStringLiteral("NFCe_") + n + QStringLiteral(".pdf");
    QString tituloCompartilhar = titulo + QStringLiteral(" ") + k;
    QString assunto = tituloCompartilhar;
    // Without a receipt number this is "0", while the title and the file name just leave the
    // number out.
    std::optional<QString> numCupom = nfce.numeroNfce ? n : QStringLiteral("0");
    std::optional<QString> mensagem = QString();
    QString pdf = *nfce.pdfbase64;
    Callback nada = [] {};
    co_await showModalTicketNFCe(this, std::move(titulo), std::move(mensagem), std::move(pdf), std::nullopt, std::nullopt,
                                 std::move(nada), std::move(corpoEmail), std::move(mensagemWpp), std::move(arquivo),
                                 std::move(tituloCompartilhar), std::move(assunto), std::move(numCupom));
}

QCoro::Task<> NfceList::cancelar(NFCe nfce)
{
    // The page may be closed while the dialogs or the request are pending; only a page still there
    // searches again.
    QPointer<NfceList> self(this);
    CancelamentoFiscal passos{
        QStringLiteral("Deseja realmente cancelar a NFCe ?"), QStringLiteral("Motivo do cancelamento da NFCe:"),
        kFalhaCancelar, QStringLiteral("NFCe cancelada com sucesso!"), QStringLiteral("Erro ao cancelar NFCe: "),
        [nfce](const QString &motivo) {
            // The receipt is named by its branch and uuid, not by the number shown on the card;
            // the reason comes in as the argument.
            return ApiQuery(QStringLiteral("Fiscal/NFCe"))
                .add("idFilial", nfce.idFilial)
                .add("uuid", nfce.uuidNfce)
                .add("motivoCancelamento", motivo)
                .toString();
        }};
    const bool cancelada = co_await cancelarDocumentoFiscal(this, std::move(passos));
    if (self && cancelada)
        _refreshSearch();
}

QCoro::Task<> NfceList::abrirForm()
{
    QPointer<NfceList> self(this);
    // A copy kept in the coroutine frame, so the function stays alive until its sheet closes even
    // if setAbrirNfceForm replaces the shared one meanwhile.
    const AbrirNfceForm abrir = abrirNfceForm();
    co_await abrir(this);
    if (self)
        _refreshSearch();
}
