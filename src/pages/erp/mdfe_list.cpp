/*
 * Runs the manifests page by handing a shared list object its path, texts and callbacks, then
 * turning each record into card lines and buttons that depend on its status. A page of results is
 * asked for through _fiscal, read by lerManifestosMdfe and shown through linhasDoCartao and
 * botoesDoCartao. The button handlers are coroutines that own a copy of their manifest and watch
 * for the page being destroyed while a dialog is open. Those that may change a manifest finish
 * with _refreshSearch, which starts the list over. The form and the closing sheet are called
 * through replaceable functions shared by all instances of the page.
 */
#include "pages/erp/mdfe_list.h"

#include "core/app_error.h"
#include "core/money.h"
#include "models/json_read.h"
#include "pages/erp/cancelar_documento_fiscal.h"
#include "pages/erp/encerrar_mdfe_modal.h"
#include "pages/erp/mdfe_form.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/file_output.h"
#include "services/http_services.h"
#include "widgets/filter_bar.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/save_failure.h"

#include <QPointer>

namespace {

const QString kFalhaArquivo = QStringLiteral("Erro ao baixar a MdFe: ");

// Returned by reference so that the setter can replace the stored function. There is one for the
// whole program, so a replacement holds until it is set again.
MdfeList::AbrirMdfeForm &abrirMdfeForm()
{
    static MdfeList::AbrirMdfeForm abrir = &MdfeForm::show;
    return abrir;
}

MdfeList::AbrirEncerrar &abrirEncerrar()
{
    static MdfeList::AbrirEncerrar abrir = &showEncerrarMDFeModal;
    return abrir;
}

// Empty for a manifest without a number: a file name then ends after its prefix, while the card
// writes its own words instead.
QString numeroDe(const Mdfe &m) { return m.numeroMdFe ? QString::number(*m.numeroMdFe) : QString(); }

ListaFiscal::Documento documentoMdfe()
{
    ListaFiscal::Documento doc;
    doc.objeto = QStringLiteral("MdfeList");
    doc.cartao = QStringLiteral("cartaoMdfe");
    doc.grade = QStringLiteral("gradeMdfe");
    doc.textoVazio = QStringLiteral("Nenhuma MDF-e encontrada");
    doc.caminho = QStringLiteral("Fiscal/MDFe");
    // Bare days: the server takes the whole of each day.
    doc.formatoDatas = QStringLiteral("yyyy-MM-dd");
    doc.rotuloNumero = QStringLiteral("Nº Mdfe");
    doc.nomeNovo = QStringLiteral("Nova MDF-e");
    doc.objetoNovo = QStringLiteral("novaMdfe");
    // Cells at most 300 px wide (400 in a window narrower than 600 px), 1.2 times as wide as high.
    doc.celulas = PagedCardList::Grade{300, 400, 1.2, 1.2, 12, 0};
    return doc;
}

// Manifests carry their PDFs in base64: a page is read into records off the interface thread.
QList<Mdfe> lerManifestosMdfe(const JsonRead::Value &reply)
{
    // A null reply counts as a page without manifests, not as a failure to read "mdfes".
    if (reply.isNull())
        return {};
    return JsonRead::readList<Mdfe>(reply, "mdfes", &Mdfe::fromJson);
}

} // namespace

void MdfeList::setAbrirMdfeForm(AbrirMdfeForm abrir)
{
    // An empty function is never stored, since calling one throws std::bad_function_call; the real
    // form takes its place.
    abrirMdfeForm() = abrir ? std::move(abrir) : AbrirMdfeForm(&MdfeForm::show);
}

void MdfeList::setAbrirEncerrar(AbrirEncerrar abrir)
{
    abrirEncerrar() = abrir ? std::move(abrir) : AbrirEncerrar(&showEncerrarMDFeModal);
}

// The three callbacks capture this, which suits them because _fiscal is a member and lives no
// longer than the page.
MdfeList::MdfeList(QWidget *parent)
    : QWidget(parent), _fiscal(
                           this, documentoMdfe(), [this](int pagina) { return getMdfe(pagina); },
                           [this](const Mdfe &m) { return linhasDoCartao(m); }, [this](const Mdfe &m) { return botoesDoCartao(m); })
{
    // The server marks no last page: every scroll to the end asks for the next one.
    _fiscal.lista()->setPararNaPaginaVazia(false);
    // A signal handler cannot await, so launch starts the coroutine; no manifest means a new one.
    connect(_fiscal.botaoNovo(), &QAbstractButton::clicked, this, [this] { launch(abrirForm(std::nullopt)); });

    // Page 1 is asked as soon as the page is built, after the list has been told how to treat an
    // empty page.
    _loadMore();
}

// The comparison is exact, letter case included, and a status not named here gives a card without
// buttons. Only a manifest with no status at all can be edited.
QList<MdfeList::Acao> MdfeList::acoesDoStatus(const std::optional<QString> &statusFinal)
{
    if (!statusFinal)
        return {Acao::editar};
    if (*statusFinal == QStringLiteral("Autorizado"))
        return {Acao::baixarPdf, Acao::encerrar, Acao::cancelar};
    if (*statusFinal == QStringLiteral("Encerrado"))
        return {Acao::baixarPdfEncerramento};
    if (*statusFinal == QStringLiteral("Cancelado"))
        return {Acao::baixarPdfCancelamento};
    return {};
}

void MdfeList::_refreshSearch() { _fiscal.lista()->recomecar(); }

void MdfeList::_loadMore() { _fiscal.lista()->carregarMais(); }

QString MdfeList::caminhoDaPagina(int pagina) const { return _fiscal.caminhoDaPagina(pagina); }

// The reader is a plain function that knows nothing of the page, as it must be to run off the
// interface thread.
QCoro::Task<QList<Mdfe>> MdfeList::getMdfe(int pagina) { return _fiscal.buscarPagina(pagina, &lerManifestosMdfe); }

QList<ListaFiscal::Linha> MdfeList::linhasDoCartao(const Mdfe &m) const
{
    const auto q = ListaFiscal::Linha::Quebra::PalavraOuQualquer;
    const QString naoEncontrado = QStringLiteral("Não encontrado");
    // Missing values become words instead of dropping the line, so each card has the same six
    // lines. "Não Emitida" stands for no status, the case in which acoesDoStatus offers editing.
    return {
        {QStringLiteral("numero"), QStringLiteral("Nº: ") + (m.numeroMdFe ? numeroDe(m) : naoEncontrado), true, q},
        {QStringLiteral("numeroLocal"),
         QStringLiteral("Nº Local: ") + (m.idMdfeNuvemFiscal ? QString::number(*m.idMdfeNuvemFiscal) : naoEncontrado), true, q},
        {QStringLiteral("status"), QStringLiteral("Status: ") + m.statusFinal.value_or(QStringLiteral("Não Emitida")), false, q},
        {QStringLiteral("chave"), QStringLiteral("Chave: ") + m.chave.value_or(QStringLiteral("Chave não encontrado")), false, q},
        {QStringLiteral("dataEmissao"),
         QStringLiteral("Data Emissão: ") +
             (m.dataEmissao ? m.dataEmissao->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Data nao encontrada")),
         false, q},
        {QStringLiteral("total"),
         QStringLiteral("Total: R$ ") + (m.totVCarga ? Money::formatDecimal(*m.totVCarga) : QStringLiteral("Valor não encontrado")),
         false, q},
    };
}

QList<ListaFiscal::Botao> MdfeList::botoesDoCartao(const Mdfe &m)
{
    using Linha = ListaFiscal::BotaoDaAcao<MdfeList, Mdfe, Acao>;
    // Built once for all pages and cards: the functions capture nothing and receive the page and
    // the manifest when called. The three PDF rows share the key "baixarPdf", which stays unique
    // on a card because acoesDoStatus returns at most one of them. A new Acao needs a row here as
    // well as a place in acoesDoStatus.
    static const Linha tabela[] = {
        {Acao::baixarPdf, [] { return Icons::baixar(); }, QStringLiteral("Baixar PDF da MDF-e"), QStringLiteral("baixarPdf"),
         [](MdfeList *p, const Mdfe &x) { return p->baixarPdf(x, Acao::baixarPdf); }},
        {Acao::baixarPdfEncerramento, [] { return Icons::baixar(); }, QStringLiteral("Baixar PDF do encerramento"),
         QStringLiteral("baixarPdf"), [](MdfeList *p, const Mdfe &x) { return p->baixarPdf(x, Acao::baixarPdfEncerramento); }},
        {Acao::baixarPdfCancelamento, [] { return Icons::baixar(); }, QStringLiteral("Baixar PDF do cancelamento"),
         QStringLiteral("baixarPdf"), [](MdfeList *p, const Mdfe &x) { return p->baixarPdf(x, Acao::baixarPdfCancelamento); }},
        {Acao::encerrar, [] { return Icons::icon(Icons::logout, QColor(0x49, 0x45, 0x4f)); }, QStringLiteral("Encerrar MDF-e"),
         QStringLiteral("encerrar"), [](MdfeList *p, const Mdfe &x) { return p->encerrar(x); }},
        {Acao::cancelar, [] { return Icons::cancelar(); }, QStringLiteral("Cancelar MDF-e"), QStringLiteral("cancelar"),
         [](MdfeList *p, const Mdfe &x) { return p->cancelar(x); }},
        {Acao::editar, [] { return Icons::editar(); }, QStringLiteral("Continuar MDF-e"), QStringLiteral("editar"),
         [](MdfeList *p, const Mdfe &x) { return p->abrirForm(x); }},
    };
    return ListaFiscal::botoesDas(acoesDoStatus(m.statusFinal), tabela, this, m);
}

// The manifest is taken by value because the coroutine may still be suspended after the list has
// dropped the record it came from.
QCoro::Task<> MdfeList::baixarPdf(Mdfe m, Acao acao)
{
    QPointer<MdfeList> self(this);
    std::optional<QString> pdf;
    QString nome;
    // Chooses the stored PDF and the start of the file name together. A closed manifest with
    // number 12 is saved as "MdFe_enceramento_12" with ".pdf"; the default branch serves the PDF
    // of the issued manifest.
    switch (acao) {
    case Acao::baixarPdfEncerramento:
        pdf = m.base64pdfEnceramento;
        nome = QStringLiteral("MdFe_enceramento_");
        break;
    case Acao::baixarPdfCancelamento:
        pdf = m.base64pdfCancelamento;
        nome = QStringLiteral("MdFe_cancelamento_");
        break;
    default:
        pdf = m.base64PdfDanfe;
        nome = QStringLiteral("MdFe_");
        break;
    }
    // Absent and empty content are treated alike, and the user is told before any saving begins.
    if (!pdf || pdf->isEmpty()) {
        co_await showErrorModal(this, QStringLiteral("Pdf da nota não encontrado!"));
        co_return;
    }
    try {
        co_await FileOutput::saveBase64As(this, nome + numeroDe(m), QStringLiteral(".pdf"), *pdf);
    } catch (const std::exception &e) {
        // An exception from the awaited save surfaces here, perhaps after the page has gone, so
        // self is passed: it is null by then, where this would dangle.
        showSaveFailure(self, kFalhaArquivo, e);
    }
}

QCoro::Task<> MdfeList::cancelar(Mdfe m)
{
    QPointer<MdfeList> self(this);
    // The path is built by a function because the reason is known only after the user has typed
    // it. It captures m by copy, so it does not depend on this coroutine's own variable.
    CancelamentoFiscal passos{
        QStringLiteral("Deseja realmente cancelar a MdFe ?"), QStringLiteral("Motivo do cancelamento da MDFe:"),
        QStringLiteral("Erro ao cancelar MDFe"), QStringLiteral("MDFe cancelada com sucesso!"),
        QStringLiteral("Erro ao cancelar MDFe: "), [m](const QString &motivo) {
            return ApiQuery(QStringLiteral("Fiscal/MDFe"))
                .add("idFilial", m.idFilial)
                .add("uuid", m.uuidMdfe)
                .add("justificativa", motivo)
                .toString();
        }};
    const bool cancelada = co_await cancelarDocumentoFiscal(this, std::move(passos));
    // self is tested first, as the page may have been destroyed during the dialogs. A cancellation
    // that did not happen leaves the list and its scroll position alone.
    if (self && cancelada)
        _refreshSearch();
}

QCoro::Task<> MdfeList::encerrar(Mdfe m)
{
    QPointer<MdfeList> self(this);
    const bool confirmado = co_await askConfirm(this, QStringLiteral("Deseja realmente encerar a MdFe ?"));
    // Nothing may touch this after the question until self has been checked.
    if (!self || !confirmado)
        co_return;
    // Copied because setAbrirEncerrar could replace the stored function while this call is
    // suspended, destroying what it captured.
    const AbrirEncerrar abrir = abrirEncerrar();
    co_await abrir(this, m.idFilial, m.uuidMdfe.value_or(QString()));
    // The sheet returns no result, so the list is fetched again even if the user closed it without
    // doing anything.
    if (self)
        _refreshSearch();
}

QCoro::Task<> MdfeList::abrirForm(std::optional<Mdfe> m)
{
    QPointer<MdfeList> self(this);
    const AbrirMdfeForm abrir = abrirMdfeForm(); // a copy: the call outlives nothing it needs
    co_await abrir(this, std::move(m));
    // The form reports no outcome either; a manifest kept or issued there shows up only through
    // this new search from page 1.
    if (self)
        _refreshSearch();
}
