/*
 * Runs the two ways an open coupon ends, finishing the sale or cancelling it, as coroutines that
 * alternate dialogs with server requests. Both ask the operator first, check the state the screen
 * holds, copy the login and the coupon, and then send bodies built from those copies. Finishing
 * goes on to the sale ticket and, if wanted, the NFC-e. The result is true only when the server
 * accepted the request and the screen still exists, so a false does not prove that nothing changed
 * on the server.
 */
#include "pages/Balco/fim_da_venda.h"

#include "core/origem_documento.h"
#include "pages/Balco/autorizar_cancelamento.h"
#include "pages/form_save.h"
#include "services/error_guard.h"
#include "services/ticket_venda_services.h"
#include "widgets/modais.h"
#include "widgets/modal_ticket_nfce.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

using namespace CaixaComum;

namespace {

QString textoFalhaFinalizar() { return QStringLiteral("Ocorreu um erro ao tentar finalizar a compra"); }
QString textoFalhaNfce() { return QStringLiteral("Ocorreu um erro ao tentar emitir a NFCe"); }

// The machine's facts for a body, or none when they cannot be read (logged).
QCoro::Task<std::optional<FatosDispositivo>> fatosOuNada(ParaPedido pedido, const QString &falha)
{
    // A standard exception ends here as an empty result, so callers test the optional instead of
    // catching. Logging is all that happens in the handler; the error dialog is left to the
    // caller, which first has a waiting dialog to close.
    try {
        const FatosDispositivo fatos = co_await fatosDispositivo(pedido);
        co_return fatos;
    } catch (const std::exception &e) {
        qDebug().noquote() << falha + QStringLiteral(": ") + errorText(e);
    }
    co_return std::nullopt;
}

} // namespace

namespace FimDaVenda {

// `estado` is held by reference across the first question, so it must live at least as long as
// `tela`; it is read only after `self` shows the screen is still there. `documentoCliente` is
// taken by value, so the coroutine frame owns it, and it is called once, after the checks pass.
QCoro::Task<bool> finalizar(QWidget *tela, const EstadoCaixa &estado, std::function<QString()> documentoCliente)
{
    QPointer<QWidget> self(tela);
    const bool confirmado = co_await askConfirm(tela, QStringLiteral("Deseja realmente finalizar a compra?"));
    if (!self || !confirmado)
        co_return false;
    // Past this check `numCupom` holds a value, which the unconditional dereference further down
    // relies on.
    if (!estado.cupomConfere || !estado.numCupom) {
        co_await showErrorModal(tela, CupomAberto::textoCupomIncompleto());
        co_return false;
    }
    // The payments must cover the items, whatever they are called; what they pay beyond
    // the items is the change.
    if (estado.centavosItens() + estado.centavosTroco() != estado.centavosPagos()) {
        co_await showErrorModal(tela, QStringLiteral("Total de pagamento diferente do total da compra"));
        co_return false;
    }

    // Everything the flow sends is taken now: the screen may change under the dialogs.
    const auto login = loginAtual();
    const CupomAberto venda = estado;
    const int numCupom = *venda.numCupom;
    const QString documento = documentoCliente();
    // A sale without a customer is sent with id 0.
    const int idCliente = venda.cliente ? venda.cliente->idPessoa : 0;
    const QString razaoSocial = login.filial ? login.filial->razaoSocial.value_or(QString()) : QString();

    // The waiting dialog stays up under the documents until the screen goes on.
    auto espera = showLoadingModal(tela);
    const auto fatos = co_await fatosOuNada(ParaPedido::venda, textoFalhaFinalizar());
    bool finalizado = false;
    if (fatos) {
        // The captures are references to locals of this coroutine. They stay valid because the
        // send is awaited here, before the frame can end.
        std::function<nlohmann::ordered_json()> corpo = [&venda, &login, idCliente, &fatos] {
            return venda.corpoFinalizar(login, idCliente, *fatos);
        };
        FormSave::Request pedido(FormSave::Method::post, CupomAberto::caminhoCupom(), nlohmann::ordered_json::object(),
                                 textoFalhaFinalizar());
        pedido.makeBody = std::move(corpo);
        const auto resposta = co_await FormSave::send(std::move(pedido));
        finalizado = bool(resposta);
    }
    // Two failures meet here: the machine's facts could not be read, in which case no request was
    // sent, or the request itself failed. The coupon on the screen is left as it was in both.
    if (!finalizado) {
        espera.close();
        if (self)
            co_await showErrorModal(tela, textoFalhaFinalizar());
        co_return false;
    }
    // The sale is finished on the server: from here on only its documents are made, and the
    // screen ends on a fresh sale whatever happens to them.
    if (!self)
        co_return false;

    // The ticket is asked for by coupon number, using the copies taken before the sale was sent. A
    // failure here is shown but does not stop the flow: the NFC-e is still offered, just without
    // contract or instalment slips.
    const PedidoTicketVenda ticket = co_await pedirTicketVenda(CaixaDaVenda{login.idFilial, login.caixa}, numCupom);
    if (!self)
        co_return false;
    // Read before the question, so that no dialog is left behind the document.
    if (ticket.falha) {
        co_await showErrorModal(tela, *ticket.falha);
        if (!self)
            co_return false;
    }

    const bool emitirNfce = co_await askConfirm(tela, QStringLiteral("Deseja emitir cupom fiscal?"), true);
    if (!self)
        co_return false;

    const QString numero = QString::number(numCupom);
    QString titulo = QStringLiteral(u"Cupom N\u00ba ") + numero;
    QString corpoEmail = QStringLiteral(u"Segue cupom da venda N\u00ba ") + numero;
    QString mensagemWpp = corpoEmail + QStringLiteral(" - ") + razaoSocial;
    QString arquivo = QStringLiteral("Cupom_") + numero + QStringLiteral(".pdf");
    // This title and the subject are copied before " - NFCe" is appended to `titulo`, so they keep
    // the plain form even for a fiscal receipt. For coupon 42 that is "Cupom Nº 42", with the file
    // "Cupom_42.pdf".
    QString tituloCompartilhar = titulo;
    QString assunto = titulo + QLatin1Char('"');
    std::optional<QString> numCupomTexto = numero;
    const std::optional<QString> contrato = ticket.ticket ? ticket.ticket->contrato : std::nullopt;
    const std::optional<QStringList> crediario = ticket.ticket ? std::optional<QStringList>(ticket.ticket->crediario) : std::nullopt;

    // Without a ticket there is nothing to show, and the flow still ends as a finished sale.
    if (!emitirNfce) {
        if (ticket.ticket) {
            Callback nada = [] {};
            QString mensagem = QStringLiteral("Venda gerada com sucesso! \n Ticket de venda emitida com sucesso!");
            co_await showModalTicketNFCe(tela, std::move(titulo), std::move(mensagem), ticket.ticket->ticket, contrato, crediario,
                                         std::move(nada), std::move(corpoEmail), std::move(mensagemWpp), std::move(arquivo),
                                         std::move(tituloCompartilhar), std::move(assunto), std::move(numCupomTexto));
        }
        espera.close();
        co_return bool(self);
    }

    std::optional<QString> pdfNfce;
    // Only a non-empty string counts as a receipt. The type is tested before `get_ref`, which
    // throws on a value that is not a string; anything else leaves `pdfNfce` empty and leads to
    // the "could not confirm" message when the request succeeded.
    FormSave::Reader lerPdf = [&pdfNfce](const nlohmann::json &content) {
        if (content.is_object() && content.contains("pdf") && content.at("pdf").is_string()
            && !content.at("pdf").get_ref<const std::string &>().empty())
            pdfNfce = QString::fromStdString(content.at("pdf").get<std::string>());
    };
    std::function<nlohmann::ordered_json()> corpoNfce = [&venda, &login, &documento] {
        return venda.corpoNfce(login, documento, origemDocumento());
    };
    FormSave::Request pedidoNfce(FormSave::Method::post, CupomAberto::caminhoNfce(), nlohmann::ordered_json::object(),
                                 textoFalhaNfce());
    pedidoNfce.makeBody = std::move(corpoNfce);
    const auto nfce = co_await FormSave::send(std::move(pedidoNfce), std::move(lerPdf));
    if (!self)
        co_return false;

    // None of the three outcomes changes the result: the sale is already closed on the server, so
    // a failed NFC-e must not make the caller treat the coupon as still open.
    if (pdfNfce) {
        titulo += QStringLiteral(" - NFCe");
        QString mensagem = QStringLiteral("Venda gerada com sucesso! \n NFC-e emitida com sucesso!");
        // The fresh sale follows the dialog however it is closed: Fechar adds nothing.
        Callback nada = [] {};
        co_await showModalTicketNFCe(tela, std::move(titulo), std::move(mensagem), *pdfNfce, contrato, crediario, std::move(nada),
                                     std::move(corpoEmail), std::move(mensagemWpp), std::move(arquivo),
                                     std::move(tituloCompartilhar), std::move(assunto), std::move(numCupomTexto));
    } else if (!nfce) {
        co_await showErrorModal(tela, nfce.failure);
    } else {
        // The server answered without the receipt: it may or may not be issued.
        co_await showErrorModal(tela, QStringLiteral(u"N\u00e3o foi poss\u00edvel confirmar a emiss\u00e3o da NFC-e. Confira a lista de "
                                                     u"cupons fiscais antes de emitir novamente."));
    }
    espera.close();
    co_return bool(self);
}

// Cancels the whole coupon after a confirmation and a separate authorisation. As in `finalizar`,
// `estado` must outlive the screen's use of it, and it is read only after `self` has been checked.
QCoro::Task<bool> cancelar(QWidget *tela, const EstadoCaixa &estado)
{
    QPointer<QWidget> self(tela);
    const bool confirmado = co_await askConfirm(tela, QStringLiteral("Deseja realmente cancelar o cupom ?"));
    if (!self || !confirmado)
        co_return false;
    // Only the lines are looked at, so a coupon that holds payments but no items is refused too,
    // before authorisation is asked for.
    if (estado.itens.isEmpty()) {
        co_await showErrorModal(tela, QStringLiteral("O cupom nao pode ser cancelado pois nao possui itens"));
        co_return false;
    }
    const bool autorizado = co_await autorizarCancelamentoVenda(tela);
    if (!self || !autorizado)
        co_return false;
    if (!estado.numCupom) {
        co_await showErrorModal(tela, CupomAberto::textoCupomIncompleto());
        co_return false;
    }
    const auto login = loginAtual();
    // Copied after the authorisation, so the body describes the coupon as it stands once that
    // dialog has closed, and later changes on the screen do not reach it.
    const CupomAberto venda = estado;
    const QString falha = QStringLiteral("Ocorreu um erro ao tentar cancelar o cupom");

    auto espera = showLoadingModal(tela);
    const auto fatos = co_await fatosOuNada(ParaPedido::cancelamento, falha);
    bool cancelado = false;
    if (fatos) {
        std::function<nlohmann::ordered_json()> corpo = [&venda, &login, &fatos] { return venda.corpoCancelar(login, *fatos); };
        FormSave::Request pedido(FormSave::Method::del, CupomAberto::caminhoCupom(), nlohmann::ordered_json::object(), falha);
        pedido.makeBody = std::move(corpo);
        const auto resposta = co_await FormSave::send(std::move(pedido));
        cancelado = bool(resposta);
    }
    // Closed before the outcome is examined, so the waiting dialog is gone on success and on
    // failure alike, and the error is not shown together with it.
    espera.close();
    if (!cancelado) {
        if (self)
            co_await showErrorModal(tela, falha);
        co_return false;
    }
    co_return bool(self);
}

} // namespace FimDaVenda
