/*
 * Lists the NF-e notes as paged cards and runs the actions their buttons offer. The constructor
 * hands _fiscal three callbacks: one fetches a page, one writes a card's lines and one picks its
 * buttons from the note's final status. Each action is a coroutine that works on its own copy of
 * the note and watches the page through a QPointer, because the page may be destroyed while it
 * waits. Actions that can change the notes end by restarting the list; downloads and sharing leave
 * it as it is.
 */
#include "pages/erp/nfe_list.h"

#include "core/app_error.h"
#include "core/centavos.h"
#include "models/json_read.h"
#include "pages/erp/cancelar_documento_fiscal.h"
#include "pages/erp/nfe_form.h"
#include "providers/app_controller.h"
#include "services/api_query.h"
#include "services/email_wpp_services.h"
#include "services/error_guard.h"
#include "services/file_output.h"
#include "services/http_services.h"
#include "widgets/cartas_correcao_nfe_list.h"
#include "widgets/filter_bar.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/inutilizar_nfe_modal.h"
#include "widgets/modais.h"
#include "widgets/modal_ticket_nfce.h"
#include "widgets/save_failure.h"

#include <QDebug>
#include <QPointer>

namespace {

const QString kFalhaArquivo = QStringLiteral("Erro ao baixar a NFe: ");
const QString kPdfNaoEncontrado = QStringLiteral("Pdf da nota não encontrado!");
const QString kFalhaCompartilhar = QStringLiteral("Ocorreu um erro ao tentar compartilhar a NF-e!");
const QString kFalhaCancelar = QStringLiteral("Erro ao cancelar NFe");
const QString kPdfMime = QStringLiteral("application/pdf");

// Returns a reference to one static function, so an assignment made through setAbrirNfeForm
// applies to all lists from their next opening on.
NfeList::AbrirNfeForm &abrirNfeForm()
{
    static NfeList::AbrirNfeForm abrir = &NfeForm::show;
    return abrir;
}

// An absent text and an empty one count alike. Callers dereference the optional only after this
// has returned false.
bool semTexto(const std::optional<QString> &texto) { return !texto || texto->isEmpty(); }

// The fixed settings that make the shared fiscal list one of NF-e. The path set here is the same
// one that cancelar builds its request on.
ListaFiscal::Documento documentoNfe()
{
    ListaFiscal::Documento doc;
    doc.objeto = QStringLiteral("NfeList");
    doc.cartao = QStringLiteral("cartaoNfe");
    doc.grade = QStringLiteral("gradeNfe");
    doc.textoVazio = QStringLiteral("Nenhuma NF-e encontrada");
    doc.caminho = QStringLiteral("Fiscal/NFe");
    doc.rotuloNumero = QStringLiteral("Nº NFe");
    doc.nomeNovo = QStringLiteral("Nova NF-e");
    doc.objetoNovo = QStringLiteral("novaNfe");
    // Cells at most 300 px wide (400 in a window narrower than 600 px), 1.2 times as wide as high.
    doc.celulas = PagedCardList::Grade{300, 400, 1.2, 1.2, 12, 0};
    doc.espacoLinhas = 1;
    return doc;
}

// Notes carry their PDFs and XMLs in base64: a page is read into records off the interface
// thread.
QList<NFe> lerNotasNfe(const JsonRead::Value &reply)
{
    // A null reply is an empty page, so readList is called only when there is something to look
    // for "nfes" in.
    if (reply.isNull())
        return {};
    return JsonRead::readList<NFe>(reply, "nfes", &NFe::fromJson);
}

} // namespace

// An empty function restores NfeForm::show, so the stored opener can be called without a check.
void NfeList::setAbrirNfeForm(AbrirNfeForm abrir) { abrirNfeForm() = abrir ? std::move(abrir) : AbrirNfeForm(&NfeForm::show); }

NfeList::NfeList(QWidget *parent)
    : QWidget(parent), _fiscal(
          this, documentoNfe(), [this](int pagina) { return getNfe(pagina); },
          [this](const NFe &nota) { return linhasDoCartao(nota); }, [this](const NFe &nota) { return botoesDoCartao(nota); })
{
    // The branches are copied once, when the page is built. With no employee the list stays empty,
    // filialDaNota then finds nothing and compartilhar stops with its error message.
    if (const auto &funcionario = AppController::instance().funcionario)
        _filiais = funcionario->filiais;
    auto *inutilizarBotao = _fiscal.filtros()->addAcao(
        FilterBar::botaoIcone(Icons::cancelar(), QStringLiteral("Inutilizar bloco de NFe"), QStringLiteral("inutilizar")));
    // No note means a new one; the "continuar" button goes through the same abrirForm with the
    // card's note.
    connect(_fiscal.botaoNovo(), &QAbstractButton::clicked, this, [this] { launch(abrirForm(std::nullopt)); });
    connect(inutilizarBotao, &QAbstractButton::clicked, this, [this] { launch(inutilizar()); });

    // The first page is requested last, once the branches and the buttons are in place.
    _loadMore();
}

// A note without a final status has not been issued and can be continued, as can one that was
// rejected, closed or failed. "Autorizado" is compared exactly, the other three without regard to
// case, so "ERRO" also gives continuar. A status outside these gives no buttons.
QList<NfeList::Acao> NfeList::acoesDoStatus(const std::optional<QString> &statusFinal)
{
    if (statusFinal && *statusFinal == QStringLiteral("Autorizado"))
        return {Acao::baixarPdf, Acao::baixarXml, Acao::compartilhar, Acao::cartasCorrecao, Acao::cancelar};
    if (!statusFinal)
        return {Acao::continuar};
    for (const char *s : {"Rejeitado", "Encerrado", "Erro"})
        if (statusFinal->compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
            return {Acao::continuar};
    return {};
}

// Empty when the note has no number; file names and message subjects are then built with nothing
// in that place.
QString NfeList::numero(const NFe &nota) { return nota.numeroNfe ? QString::number(*nota.numeroNfe) : QString(); }

void NfeList::_refreshSearch() { _fiscal.lista()->recomecar(); }

void NfeList::_loadMore() { _fiscal.lista()->carregarMais(); }

QString NfeList::caminhoDaPagina(int pagina) const { return _fiscal.caminhoDaPagina(pagina); }

QCoro::Task<QList<NFe>> NfeList::getNfe(int pagina) { return _fiscal.buscarPagina(pagina, &lerNotasNfe); }

// The pointer refers to an element of _filiais, so it holds only while that list is unchanged. It
// is null when the note's branch is not among the employee's.
const Filiais *NfeList::filialDaNota(const NFe &nota) const
{
    for (const auto &f : _filiais)
        if (f.idFilial == nota.idFilial)
            return &f;
    return nullptr;
}

QList<ListaFiscal::Linha> NfeList::linhasDoCartao(const NFe &nota) const
{
    using Quebra = ListaFiscal::Linha::Quebra;
    const auto &destinatario = nota.destinatario;
    // A missing recipient and a recipient without a document end in the same text, so the card
    // keeps all its lines; the name below follows the same rule.
    const QString doc = destinatario && destinatario->documento ? *destinatario->documento : QStringLiteral("Doc nao encontrado");
    const QString nome = destinatario && destinatario->nome ? *destinatario->nome : QStringLiteral("Nome nao encontrado");
    // The amount may have no value in centavos; the total line then falls back to the plain number
    // with two decimals, so 1234.5 shows as 1234.50.
    const auto total = Centavos::fromReais(nota.valorTotal);
    const auto q = Quebra::PalavraOuQualquer;
    // The key is one long run without blanks, so its line may break at any point while the others
    // prefer word limits. That line also carries the bare key apart from its label, empty when the
    // note has none.
    return {
        {QStringLiteral("numero"), QStringLiteral("Nº: ") + (nota.numeroNfe ? numero(nota) : QStringLiteral("Não encontrado")), true, q},
        {QStringLiteral("status"), QStringLiteral("Status: ") + nota.statusFinal.value_or(QStringLiteral("Não Emitida")), true, q},
        {QStringLiteral("chave"), QStringLiteral("Chave: ") + nota.chave.value_or(QStringLiteral("Chave não encontrado")), false,
         Quebra::QualquerPonto, nota.chave.value_or(QString())},
        {QStringLiteral("dataEmissao"),
         QStringLiteral("Data Emissão: ") +
             (nota.dhEmi ? nota.dhEmi->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Data nao encontrada")),
         false, q},
        {QStringLiteral("total"), QStringLiteral("Total: R$ ") + (total ? total->texto() : QString::number(nota.valorTotal, 'f', 2)),
         false, q},
        {QStringLiteral("docDestinatario"), QStringLiteral("Doc destinatario: ") + doc, false, q},
        {QStringLiteral("nomeDestinatario"), QStringLiteral("Nome destinatario: ") + nome, false, q},
    };
}

QList<ListaFiscal::Botao> NfeList::botoesDoCartao(const NFe &nota)
{
    using Linha = ListaFiscal::BotaoDaAcao<NfeList, NFe, Acao>;
    // Built once and shared by all pages, which works because the lambdas capture nothing: page
    // and note arrive as arguments. A new Acao needs a row here as well as a place in
    // acoesDoStatus.
    static const Linha tabela[] = {
        {Acao::baixarPdf, [] { return Icons::baixar(); }, QStringLiteral("Baixar PDF"), QStringLiteral("baixarPdf"),
         [](NfeList *p, const NFe &n) { return p->baixarPdf(n); }},
        {Acao::baixarXml, [] { return Icons::codigo(); }, QStringLiteral("Baixar XML"), QStringLiteral("baixarXml"),
         [](NfeList *p, const NFe &n) { return p->baixarXml(n); }},
        {Acao::compartilhar, [] { return Icons::compartilhar(); }, QStringLiteral("Compartilhar por e-mail ou WhatsApp"),
         QStringLiteral("compartilhar"), [](NfeList *p, const NFe &n) { return p->compartilhar(n); }},
        {Acao::cartasCorrecao, [] { return Icons::cartaCorrecao(); }, QStringLiteral("Cartas de correção"),
         QStringLiteral("cartasCorrecao"), [](NfeList *p, const NFe &n) { return p->cartasCorrecao(n); }},
        {Acao::cancelar, [] { return Icons::cancelar(); }, QStringLiteral("Cancelar NF-e"), QStringLiteral("cancelar"),
         [](NfeList *p, const NFe &n) { return p->cancelar(n); }},
        {Acao::continuar, [] { return Icons::editar(); }, QStringLiteral("Continuar NF-e"), QStringLiteral("continuar"),
         [](NfeList *p, const NFe &n) { return p->abrirForm(n); }},
    };
    return ListaFiscal::botoesDas(acoesDoStatus(nota.statusFinal), tabela, this, nota);
}

// The note is taken by value so that it lives in the coroutine's frame; a reference could dangle
// if the list were reloaded while the file is being saved.
QCoro::Task<> NfeList::baixarPdf(NFe nota)
{
    QPointer<NfeList> self(this);
    if (semTexto(nota.base64PdfDanfe)) {
        Callback nada = [] {};
        co_await showErrorModal(this, kPdfNaoEncontrado, std::move(nada));
        co_return;
    }
    try {
        co_await FileOutput::saveBase64As(this, QStringLiteral("NFe_") + numero(nota), QStringLiteral(".pdf"), *nota.base64PdfDanfe);
    } catch (const std::exception &e) {
        // Passes self instead of this, since the page may have gone while the save was awaited.
        showSaveFailure(self, kFalhaArquivo, e);
    }
}

QCoro::Task<> NfeList::baixarXml(NFe nota)
{
    QPointer<NfeList> self(this);
    if (semTexto(nota.xmlNfeProcessada)) {
        Callback nada = [] {};
        co_await showErrorModal(this, QStringLiteral("XML da nota não encontrado!"), std::move(nada));
        co_return;
    }
    try {
        // The XML is held as plain text, so it is written as UTF-8 bytes, unlike the PDF, which is
        // handed over in base64.
        co_await FileOutput::saveAs(this, QStringLiteral("NFe_xml_") + numero(nota), QStringLiteral(".xml"),
                                    nota.xmlNfeProcessada->toUtf8());
    } catch (const std::exception &e) {
        showSaveFailure(self, kFalhaArquivo, e);
    }
}

// Checks the PDF first, since both channels send it, then asks for the destination, and only then
// prepares the messages. E-mail and WhatsApp are independent: either or both may be sent.
QCoro::Task<> NfeList::compartilhar(NFe nota)
{
    QPointer<NfeList> self(this);
    if (semTexto(nota.base64PdfDanfe)) {
        Callback nada = [] {};
        co_await showErrorModal(this, kPdfNaoEncontrado, std::move(nada));
        co_return;
    }
    const QString n = numero(nota);
    std::optional<EmailWppNfce> destino;
    // Tells a dialog that failed from one that ended without a destination, as destino is empty in
    // both cases. The error message also has to wait until after the handler, because C++ does not
    // allow co_await inside a catch block.
    bool falhou = false;
    try {
        destino = co_await showEmailWppNfce(this, QStringLiteral("Compartilhar NF-e Nº ") + n);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Erro ao compartilhar a NF-e: ") + errorText(e);
        falhou = true;
    }
    // The page must still exist here, because the code below reads _filiais and uses this as the
    // parent of the error message.
    if (!self)
        co_return;
    // No destination and no failure means there is nothing to send, so it ends without a message.
    if (!falhou && !destino)
        co_return;
    // The branch supplies the company name for the subject, so a note whose branch is not found is
    // not shared.
    const Filiais *filial = filialDaNota(nota);
    // The XML is required for e-mail only; WhatsApp carries just the PDF, so a note without XML
    // can still go that way.
    const bool querEmail = destino && !destino->email.isEmpty();
    // Nothing is sent unless everything that is asked for can be sent.
    if (falhou || !filial || (querEmail && semTexto(nota.xmlNfeProcessada))) {
        Callback nada = [] {};
        co_await showErrorModal(this, kFalhaCompartilhar, std::move(nada));
        co_return;
    }
    const QString razaoSocial = filial->razaoSocial.value_or(QString());
    const QString assunto = QStringLiteral("Nota Fiscal Nº ") + n + QStringLiteral(" - ") + razaoSocial;
    const QString nomePdf = QStringLiteral("NFe_") + n + QStringLiteral(".pdf");
    // A failure to send is told over the page, when it is still there.
    const QList<QPointer<QWidget>> pagina{QPointer<QWidget>(this)};
    if (querEmail) {
        QList<EmailWpp::Anexo> anexos;
        // The two attachments fill different values: the PDF is already base64 and leaves the raw
        // bytes empty, while the XML gives its bytes and no base64.
        anexos.append({nomePdf, {}, kPdfMime, *nota.base64PdfDanfe});
        anexos.append({QStringLiteral("NFe_xml_") + n + QStringLiteral(".xml"), nota.xmlNfeProcessada->toUtf8(),
                       QStringLiteral("application/xml")});
        auto corpo = EmailWpp::corpoEmailDocumento(destino->email, assunto, QStringLiteral("Segue Nota Fiscal Nº ") + n, anexos);
        // Launched, not awaited, so a slow e-mail does not hold back the WhatsApp message below.
        launch(enviarAvisando(EmailWpp::enviarEmail(std::move(corpo)), QStringLiteral("E-mail da NF-e enviado"),
                              QStringLiteral("o e-mail da NF-e"), pagina));
    }
    if (!destino->wpp.isEmpty()) {
        QList<EmailWpp::MensagemWpp> mensagens;
        mensagens.append({destino->wpp, assunto, *nota.base64PdfDanfe, kPdfMime, nomePdf});
        launch(enviarAvisando(EmailWpp::enviarWpp(EmailWpp::corpoWpp(mensagens)), QStringLiteral("WhatsApp da NF-e enviado"),
                              QStringLiteral("o WhatsApp da NF-e"), pagina));
    }
}

QCoro::Task<> NfeList::cartasCorrecao(NFe nota)
{
    QPointer<NfeList> self(this);
    if (semTexto(nota.uuidNfe)) {
        // A letter is attached to the authorised note's id: without it there is nothing to open.
        Callback nada = [] {};
        co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao tentar listar as cartas de correção!"), std::move(nada));
        co_return;
    }
    // A note without letters opens the dialog with an empty list. Afterwards the list restarts
    // whether or not a letter was added, as the dialog's outcome is not looked at.
    co_await showCartaCorrecaoModal(this, nota.cartasDeCorrecao.value_or(QList<NFeCartaDeCorrecao>()), nota.idFilial,
                                    nota.numeroNfe, *nota.uuidNfe);
    if (self)
        _refreshSearch();
}

// The steps and their texts go to the shared cancelling routine; what is specific to NF-e is the
// request path.
QCoro::Task<> NfeList::cancelar(NFe nota)
{
    QPointer<NfeList> self(this);
    // The lambda keeps its own copy of the note and builds the path only when called with the
    // reason, which is not known yet at this point.
    CancelamentoFiscal passos{
        QStringLiteral("Deseja realmente cancelar a NFe ?"), QStringLiteral("Motivo do cancelamento da NFe:"),
        kFalhaCancelar, QStringLiteral("NFe cancelada com sucesso!"), QStringLiteral("Erro ao cancelar NFe: "),
        [nota](const QString &motivo) {
            return ApiQuery(QStringLiteral("Fiscal/NFe"))
                .add("idFilial", nota.idFilial)
                .add("uuid", nota.uuidNfe)
                .add("justificativa", motivo)
                .toString();
        }};
    const bool cancelada = co_await cancelarDocumentoFiscal(this, std::move(passos));
    // The list restarts only after a cancellation that succeeded, so giving up keeps the user's
    // place in it.
    if (self && cancelada)
        _refreshSearch();
}

QCoro::Task<> NfeList::abrirForm(std::optional<NFe> nota)
{
    QPointer<NfeList> self(this);
    // Assigning another opener through setAbrirNfeForm while the form is open leaves this copy
    // untouched.
    const AbrirNfeForm abrir = abrirNfeForm(); // a copy: the call outlives nothing it needs
    co_await abrir(this, std::move(nota));
    // Restarts the list however the form was closed, since it returns nothing that tells whether
    // the note was saved or issued.
    if (self)
        _refreshSearch();
}

// Works on a block of numbers and not on a card's note, so it takes no note and is reached from
// the filter bar.
QCoro::Task<> NfeList::inutilizar()
{
    QPointer<NfeList> self(this);
    co_await showInutilizarNfeModal(this);
    if (self)
        _refreshSearch();
}
