/*
 * Takes a fiscal document through its cancellation as a chain of dialogs: a confirmation, a
 * reason, the DELETE request and a closing message. The two public coroutines differ in how they
 * get the reason, as free text or as a code with a text, and both hand it to enviarCancelamento
 * with the matching path builder. The page may be destroyed while a dialog or the request is
 * pending, so a QPointer is tested before the page is used again.
 */
#include "pages/erp/cancelar_documento_fiscal.h"

#include "core/app_error.h"
#include "services/http_services.h"
#include "widgets/modais.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

namespace {

// The DELETE under the waiting dialog, then the success or the failure text.
template<class Motivo>
QCoro::Task<bool> enviarCancelamento(QWidget *pagina, const CancelamentoFiscal &passos,
                                     std::function<QString(const Motivo &)> caminho, Motivo motivo)
{
    QPointer<QWidget> self(pagina);
    auto espera = showLoadingModal(pagina);
    bool cancelada = false;
    try {
        // Built inside the try, so a path builder that throws ends in the failure text and no
        // request is sent.
        const QString path = caminho(motivo);
        const auto corpo = nlohmann::ordered_json::object();
        co_await HttpService().delete_(path, corpo);
        cancelada = true;
    } catch (const std::exception &e) {
        qDebug().noquote() << passos.prefixoConsole + errorText(e);
    }
    // Closed on both outcomes, before the page is tested and before the message opens.
    espera.close();
    if (!self)
        co_return false;
    if (!cancelada) {
        Callback nada = [] {};
        co_await showErrorModal(pagina, passos.textoFalha, std::move(nada));
        co_return false;
    }
    showSuccessModal(pagina, passos.textoSucesso);
    co_return true;
}

} // namespace

QCoro::Task<bool> cancelarDocumentoFiscal(QWidget *pagina, CancelamentoFiscal passos)
{
    QPointer<QWidget> self(pagina);
    const bool confirmado = co_await askConfirm(pagina, passos.pergunta);
    if (!self || !confirmado)
        co_return false;
    std::optional<QString> motivo;
    // co_await is not allowed in a catch handler, so the handler only sets this flag and the
    // dialog is shown after it.
    bool falhou = false;
    try {
        motivo = co_await showCancelarNFCeMotivo(pagina, passos.rotuloMotivo);
    } catch (const std::exception &e) {
        qDebug().noquote() << passos.prefixoConsole + errorText(e);
        falhou = true;
    }
    if (!self)
        co_return false;
    if (falhou) {
        Callback nada = [] {};
        co_await showErrorModal(pagina, passos.textoFalha, std::move(nada));
        co_return false;
    }
    // No reason ends without a message; a prompt that failed was already told above.
    if (!motivo)
        co_return false;
    // Characters as the user sees them, the blanks included.
    if (motivo->toUcs4().size() < 15) {
        Callback nada = [] {};
        co_await showErrorModal(pagina, QStringLiteral("O motivo de cancelamento deve ter no minimo 15 caracteres!"),
                                std::move(nada));
        co_return false;
    }

    co_return co_await enviarCancelamento(pagina, passos, passos.caminho, *motivo);
}

QCoro::Task<bool> cancelarDocumentoFiscal(QWidget *pagina, CancelamentoFiscal passos, MotivoCodificado codificado)
{
    QPointer<QWidget> self(pagina);
    const bool confirmado = co_await askConfirm(pagina, passos.pergunta);
    if (!self || !confirmado)
        co_return false;
    std::optional<MotivoCancelamento> motivo;
    // A dialog that throws leaves motivo empty, so it ends in textoSemMotivo just like one closed
    // without a choice.
    try {
        motivo = co_await codificado.perguntar(pagina);
    } catch (const std::exception &e) {
        qDebug().noquote() << passos.prefixoConsole + errorText(e);
    }
    if (!self)
        co_return false;
    if (!motivo) {
        Callback nada = [] {};
        co_await showErrorModal(pagina, codificado.textoSemMotivo, std::move(nada));
        co_return false;
    }
    co_return co_await enviarCancelamento(pagina, passos, codificado.caminho, *motivo);
}
