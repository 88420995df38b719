/*
 * Lists the service invoices as cards and runs the actions each card offers. The shared
 * ListaFiscal member does the paging and calls back here for a page of notes, for a card's lines
 * and for its buttons. The note's final status decides both the colour of its status line and,
 * through acoesDaNota, the buttons, whose clicks start coroutines of this class. Closing the form
 * or a successful cancellation starts the list again, so the cards reflect what the server then
 * holds. Those two coroutines may outlive the widget while a dialog is open, so they check a
 * QPointer before touching it again.
 */
#include "pages/erp/nfse_list.h"

#include "core/app_error.h"
#include "core/centavos.h"
#include "models/json_read.h"
#include "pages/erp/cancelar_documento_fiscal.h"
#include "pages/erp/cancelar_nfse_motivo.h"
#include "pages/erp/nfse_form.h"
#include "providers/app_controller.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/file_output.h"
#include "services/http_services.h"
#include "widgets/filter_bar.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/modal_ticket_nfce.h"
#include "widgets/save_failure.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

// One opener shared by the lists of the whole process, created on first use. It is returned by
// reference so that setAbrirNfseForm can replace it in place.
NfseList::AbrirNfseForm &abrirNfseForm()
{
    static NfseList::AbrirNfseForm abrir = &NFSeForm::show;
    return abrir;
}

// Absent and empty count alike. A false result also means the optional holds a value, which the
// callers rely on when they dereference it.
bool semTexto(const std::optional<QString> &t) { return !t || t->isEmpty(); }

QString numeroTexto(const std::optional<qint64> &n, const QString &ausente) { return n ? QString::number(*n) : ausente; }

ListaFiscal::Documento documentoNfse()
{
    ListaFiscal::Documento doc;
    doc.objeto = QStringLiteral("NfseList");
    doc.cartao = QStringLiteral("cartaoNfse");
    doc.grade = QStringLiteral("gradeNfse");
    doc.textoVazio = QStringLiteral("Nenhuma NFS-e encontrada");
    doc.caminho = QStringLiteral("Fiscal/NFSe");
    doc.porPagina = 99999;
    doc.numeroNaSegundaLinha = false;
    doc.rotuloNumero = QStringLiteral("Nº NFSe");
    doc.filtroChave = false;
    doc.nomeNovo = QStringLiteral("Nova NFS-e");
    doc.objetoNovo = QStringLiteral("novaNfse");
    // Cells at most 450 px wide (550 in a window narrower than 600 px), 1.4 times as wide as high.
    doc.celulas = PagedCardList::Grade{450, 550, 1.4, 1.4, 12, 0};
    doc.estiloExtra = QStringLiteral(" QLabel#numero { font-weight: 600; font-size: 13px; }"
                                     " QLabel#statusVermelho, QPushButton#verMensagem { color: #C62828; font-weight: 600; }"
                                     " QLabel#statusVerde { color: #2E7D32; font-weight: 600; }"
                                     " QPushButton#verMensagem { border: none; background: transparent; padding: 0 2px; }");
    return doc;
}

// Notes carry their PDFs and XMLs: a page is read into records off the interface thread.
QList<NFSe> lerNotasNfse(const JsonRead::Value &reply) { return JsonRead::readList<NFSe>(reply, "nfses", &NFSe::fromJson); }

} // namespace

void NfseList::setAbrirNfseForm(AbrirNfseForm abrir)
{
    // An empty function restores NFSeForm::show, so the stored opener can be called without a
    // test.
    abrirNfseForm() = abrir ? std::move(abrir) : AbrirNfseForm(&NFSeForm::show);
}

// A note with no final status counts as refused: its card shows the red line with the message
// button, and the note may be edited.
bool NfseList::statusRecusado(const std::optional<QString> &statusFinal)
{
    return !statusFinal || *statusFinal == QStringLiteral("Negado") || *statusFinal == QStringLiteral("Erro");
}

// A refused note can be edited unless emitido is true: "Negado" with emitido false gives editar,
// "Erro" with emitido true gives nothing. An authorised note gets the XML, sharing and perhaps
// cancelling. A status outside these gives no actions.
QList<NfseList::Acao> NfseList::acoesDaNota(const NFSe &nota)
{
    if (statusRecusado(nota.statusFinal))
        return nota.emitido == true ? QList<Acao>{} : QList<Acao>{Acao::editar};
    // The dereference holds because statusRecusado has already caught the absent status above.
    if (*nota.statusFinal != QStringLiteral("Autorizado"))
        return {};
    QList<Acao> acoes{Acao::baixarXml, Acao::compartilhar};
    // A cancellation names the note by its branch and uuid: without them none is offered
    // (the request would carry no note).
    if (nota.idFilial && !semTexto(nota.uuid))
        acoes.append(Acao::cancelar);
    return acoes;
}

NfseList::NfseList(QWidget *parent)
    : QWidget(parent), _fiscal(
                           this, documentoNfse(), [this](int pagina) { return getNfse(pagina); },
                           [this](const NFSe &nota) { return linhasDoCartao(nota); },
                           [this](const NFSe &nota) { return botoesDoCartao(nota); })
{
    // The branches serve compartilhar, which looks up the company name there. With no employee the
    // list stays empty and that name is left blank.
    if (const auto &funcionario = AppController::instance().funcionario)
        _filiais = funcionario->filiais;
    // A failed page keeps the cards shown and tells its fixed text.
    _fiscal.lista()->setAoFalhar([this](std::exception_ptr falha) {
        qDebug().noquote() << QStringLiteral("Erro ao buscar as NFSe: ") + PagedCardList::textoDaFalha(falha);
        launch(mostrarFalhaBusca());
    });
    connect(_fiscal.botaoNovo(), &QAbstractButton::clicked, this, [this] { launch(abrirForm(std::nullopt)); });

    // Comes last, so the failure handler is already in place when the first page is requested.
    _loadMore();
}

QCoro::Task<> NfseList::mostrarFalhaBusca()
{
    Callback nada = [] {};
    co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao tentar buscar as NFSe"), std::move(nada));
}

void NfseList::_refreshSearch() { _fiscal.lista()->recomecar(); }

void NfseList::_loadMore() { _fiscal.lista()->carregarMais(); }

QString NfseList::caminhoDaPagina(int pagina) const { return _fiscal.caminhoDaPagina(pagina); }

// Passes the reader along with the page number, so the reply is parsed by lerNotasNfse inside the
// shared fetch.
QCoro::Task<QList<NFSe>> NfseList::getNfse(int pagina) { return _fiscal.buscarPagina(pagina, &lerNotasNfse); }

QList<ListaFiscal::Linha> NfseList::linhasDoCartao(const NFSe &nota)
{
    QList<ListaFiscal::Linha> linhas;
    linhas.append({QStringLiteral("numero"), QStringLiteral("Nº NFS-e: ") + numeroTexto(nota.numNota, QStringLiteral("Numero não encontrado"))});
    if (nota.numeroOs)
        linhas.append({QStringLiteral("numeroOs"), QStringLiteral("Nº OS: ") + QString::number(*nota.numeroOs)});

    ListaFiscal::Linha linhaStatus;
    // The note is captured by value, since the builder is stored in the line and must not depend
    // on the caller's reference. The click handler below keeps its own copy for the same reason;
    // the long XML and PDF texts are QStrings, whose data is shared between copies.
    linhaStatus.montar = [this, nota](QWidget *cartao) -> QLayout * {
        const bool recusado = statusRecusado(nota.statusFinal);
        auto *status = new QHBoxLayout();
        status->setSpacing(6);
        // Green covers whatever is not refused, not just "Autorizado", so a note with another
        // status looks green yet has no buttons. The label and the button are children of the card
        // and are deleted with it.
        status->addWidget(FormKit::plainLabel(nota.statusFinal.value_or(QStringLiteral("Status não encontrado")), cartao,
                                              {recusado ? QStringLiteral("statusVermelho") : QStringLiteral("statusVerde"), true}));
        if (recusado) {
            auto *ver = new QPushButton(Icons::informacao(QColor(0xC6, 0x28, 0x28)), QStringLiteral("Ver menssagem"), cartao);
            ver->setObjectName(QStringLiteral("verMensagem"));
            ver->setAutoDefault(false);
            ver->setCursor(Qt::PointingHandCursor);
            connect(ver, &QPushButton::clicked, this, [this, nota] { launch(verMensagem(nota)); });
            status->addWidget(ver);
        }
        status->addStretch(1);
        return status;
    };
    linhas.append(linhaStatus);

    linhas.append({QStringLiteral("dataEmissao"),
                   QStringLiteral("Data Emissão: ") +
                       (nota.dataEmissao ? nota.dataEmissao->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Data nao encontrada"))});
    // An absent total is shown as the default Centavos; the "0,00" below is for a conversion that
    // yields no amount.
    const auto total = nota.valorTotal ? Centavos::fromReais(*nota.valorTotal) : std::optional<Centavos>(Centavos());
    linhas.append({QStringLiteral("total"), QStringLiteral("Total: R$ ") + (total ? total->texto() : QStringLiteral("0,00"))});
    linhas.append({QStringLiteral("docCliente"), QStringLiteral("Doc client: ") + nota.documentoClienteTomador.value_or(QStringLiteral("Doc nao encontrado"))});
    linhas.append({QStringLiteral("nomeCliente"), QStringLiteral("Nome cliente: ") + nota.nomeClienteTomador.value_or(QStringLiteral("Nome nao encontrado"))});
    return linhas;
}

QList<ListaFiscal::Botao> NfseList::botoesDoCartao(const NFSe &nota)
{
    using Linha = ListaFiscal::BotaoDaAcao<NfseList, NFSe, Acao>;
    // Built once and shared by the instances of this class, so its functions take the list as an
    // argument instead of capturing this, which would tie them to the first list created. A new
    // Acao needs a row here as well as a place in acoesDaNota.
    static const Linha tabela[] = {
        {Acao::editar, [] { return Icons::editar(); }, QStringLiteral("Editar NFS-e"), QStringLiteral("editar"),
         [](NfseList *p, const NFSe &n) { return p->abrirForm(n); }},
        {Acao::baixarXml, [] { return Icons::codigo(); }, QStringLiteral("Baixar XML"), QStringLiteral("baixarXml"),
         [](NfseList *p, const NFSe &n) { return p->baixarXml(n); }},
        {Acao::compartilhar, [] { return Icons::compartilhar(); }, QStringLiteral("Compartilhar NFS-e"), QStringLiteral("compartilhar"),
         [](NfseList *p, const NFSe &n) { return p->compartilhar(n); }},
        {Acao::cancelar, [] { return Icons::cancelar(); }, QStringLiteral("Cancelar NFS-e"), QStringLiteral("cancelar"),
         [](NfseList *p, const NFSe &n) { return p->cancelar(n); }},
    };
    return ListaFiscal::botoesDas(acoesDaNota(nota), tabela, this, nota);
}

// The note is taken by value, as in the other coroutines here: the copy lives in the coroutine
// frame, whereas a reference could dangle once the coroutine suspends.
QCoro::Task<> NfseList::verMensagem(NFSe nota)
{
    Callback nada = [] {};
    co_await showErrorModal(this, nota.motivoRejeicao.value_or(QStringLiteral("Motivo nao encontrado")), std::move(nada));
}

QCoro::Task<> NfseList::baixarXml(NFSe nota)
{
    // Stops here when there is no XML text, which is what allows the dereference of xmlProc
    // further down.
    if (semTexto(nota.xmlProc)) {
        Callback nada = [] {};
        co_await showErrorModal(this, QStringLiteral("XML da NFS-e não encontrado!"), std::move(nada));
        co_return;
    }
    // Taken before the wait, since the list can be destroyed while the file is being saved; the
    // failure notice then receives a null pointer instead of a dangling one.
    QPointer<NfseList> self(this);
    try {
        // Note 123 suggests the name "NFSe_xml_123"; without a number the name ends at the
        // underscore.
        co_await FileOutput::saveAs(this, QStringLiteral("NFSe_xml_") + numeroTexto(nota.numNota, QString()), QStringLiteral(".xml"),
                                    nota.xmlProc->toUtf8());
    } catch (const std::exception &e) {
        // Written to the debug console, and told: a file the user asked for is not lost in silence.
        showSaveFailure(self, QStringLiteral("Erro ao baixar a NFS-e: "), e);
    }
}

QCoro::Task<> NfseList::compartilhar(NFSe nota)
{
    // The button was offered by statusFinal, but this tests the separate statusAutorizacao, so a
    // card reading "Autorizado" can still be turned away here.
    if (nota.statusAutorizacao != 2) {
        Callback nada = [] {};
        co_await showErrorModal(this, QStringLiteral("NFSe nao autorizada!"), std::move(nada));
        co_return;
    }
    if (semTexto(nota.base64Pdf)) {
        Callback nada = [] {};
        co_await showErrorModal(this, QStringLiteral("Pdf da nota não encontrado!"), std::move(nada));
        co_return;
    }
    const QString dps = nota.idDps.value_or(QString());
    QString razaoSocial;
    // The first branch with the note's id gives the company name. With no branch in the note, or
    // no match, the name stays empty and the message ends after the dash.
    for (const auto &f : _filiais)
        if (nota.idFilial && f.idFilial == *nota.idFilial) {
            razaoSocial = f.razaoSocial.value_or(QString());
            break;
        }
    Callback nada = [] {};
    // With dps "45" and the company "Loja", the message reads "Segue NFS-e 45 - Loja" and the file
    // is named "NFSe_45.pdf". An absent idDps leaves those places empty.
    co_await showModalTicketNFCe(this, QStringLiteral("Nota de serviço Nº ") + dps, QString(), *nota.base64Pdf, std::nullopt,
                                 std::nullopt, std::move(nada), QStringLiteral("Segue NFS-e ") + dps,
                                 QStringLiteral("Segue NFS-e ") + dps + QStringLiteral(" - ") + razaoSocial,
                                 QStringLiteral("NFSe_") + dps + QStringLiteral(".pdf"), QStringLiteral("Nota de serviço Nº ") + dps,
                                 QStringLiteral("NFS-e Nº ") + dps + QStringLiteral("\""), dps);
}

QCoro::Task<> NfseList::cancelar(NFSe nota)
{
    QPointer<NfseList> self(this);
    // The 0 is a fallback for the type: acoesDaNota offers cancelling only when the note has a
    // branch and a uuid.
    const qint64 idFilial = nota.idFilial.value_or(0);
    CancelamentoFiscal passos;
    passos.pergunta = QStringLiteral("Deseja realmente cancelar a NFSe?");
    passos.textoFalha = QStringLiteral("Ocorreu um erro ao tentar cancelar a NFSe");
    passos.textoSucesso = QStringLiteral("Solicitação de cancelamento enviada com sucesso");
    passos.prefixoConsole = QStringLiteral("Erro ao cancelar NFSe: ");
    MotivoCodificado motivo;
    // The reason is asked for with the note's branch, and the answer goes to caminho below, which
    // puts its text and its code into the request beside the branch and uuid.
    motivo.perguntar = [idFilial](QWidget *pagina) { return showCancelarNFSeMotivo(pagina, idFilial); };
    motivo.textoSemMotivo = QStringLiteral("Motivo de cancelamento nao selecionado");
    motivo.caminho = [nota](const MotivoCancelamento &m) {
        return ApiQuery(QStringLiteral("Fiscal/NFSe"))
            .add("idFilial", nota.idFilial)
            .add("uuid", nota.uuid)
            .add("motivoCancelamento", m.descricao)
            .add("codigoMotivoCancelamento", m.codigo)
            .toString();
    };
    // The shared flow receives the question, the texts and the two callbacks. Its result alone
    // decides whether the list is loaded again.
    const bool cancelada = co_await cancelarDocumentoFiscal(this, std::move(passos), std::move(motivo));
    // self is tested first: if the list was destroyed during the wait, _refreshSearch would run on
    // a dead object.
    if (self && cancelada)
        _refreshSearch();
}

QCoro::Task<> NfseList::abrirForm(std::optional<NFSe> nota)
{
    QPointer<NfseList> self(this);
    // A copy, so the function being awaited stays alive even if setAbrirNfseForm replaces the
    // shared one while the form is open.
    const AbrirNfseForm abrir = abrirNfseForm();
    co_await abrir(this, std::move(nota));
    // The opener returns no result, so the list is loaded again whether the note was saved or the
    // form merely closed.
    if (self)
        _refreshSearch();
}
