/*
 * Sends a form's request and turns its result into dialogs. The send function does the network
 * part and folds every std::exception into an Outcome, so its callers test a value instead of
 * catching. The save function wraps it: it puts up the waiting dialog, awaits send, closes the
 * dialog and shows the success or failure text, provided the form still exists.
 */
#include "pages/form_save.h"

#include "core/app_error.h"
#include "services/error_guard.h"
#include "services/http_services.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

namespace FormSave {

namespace {

// Judges by the exception's type and is used just for failures of the sending stage. A type not
// listed here counts as uncertain, the cautious answer, since the server may have acted.
Delivery entregaDaFalha(const std::exception &e)
{
    if (dynamic_cast<const TokenRefusal *>(&e) || dynamic_cast<const RequestNotSent *>(&e))
        return Delivery::notSent;
    if (dynamic_cast<const ApiRefusal *>(&e))
        return Delivery::answered;
    return Delivery::uncertain;
}

} // namespace

QCoro::Task<Outcome> send(Request request, Reader read)
{
    Outcome resultado;
    // Tells the catch block how far the step got: the same exception type means notSent while the
    // body is made, but uncertain while the reply is read.
    enum class Etapa { preparando, enviando, lendo } etapa = Etapa::preparando;
    try {
        if (request.makeBody)
            request.body = request.makeBody();
        etapa = Etapa::enviando;
        const HttpService http;
        nlohmann::json reply;
        switch (request.method) {
        case Method::post:
            reply = co_await http.post(request.path, std::move(request.body));
            break;
        case Method::put:
            reply = co_await http.put(request.path, std::move(request.body));
            break;
        case Method::del:
            reply = co_await http.delete_(request.path, std::move(request.body));
            break;
        case Method::get:
            reply = co_await http.get(request.path);
            break;
        }
        etapa = Etapa::lendo;
        if (read)
            read(reply);
        // Set only after the reader has accepted the reply, so an Outcome that tests true has also
        // been read.
        resultado.reply = std::move(reply);
    } catch (const std::exception &e) {
        qDebug().noquote() << request.path << errorText(e);
        switch (etapa) {
        case Etapa::preparando:
            resultado.delivery = Delivery::notSent;
            break;
        case Etapa::enviando:
            resultado.delivery = entregaDaFalha(e);
            break;
        case Etapa::lendo:
            // The server took it; only what it answered could not be read.
            resultado.delivery = Delivery::uncertain;
            break;
        }
        const QString falha = dynamic_cast<const AppError *>(&e) ? errorText(e) : QStringLiteral("Exception: ") + errorText(e);
        resultado.failure = request.appendFailure ? request.failureText + falha : request.failureText;
    }
    co_return resultado;
}

QCoro::Task<std::optional<nlohmann::json>> save(QWidget *form, Request request, Reader read, LoadingModal espera)
{
    QPointer<QWidget> self(form);
    if (!espera.isOpen() && request.waiting)
        espera = showLoadingModal(form);
    // What the reply is read into belongs to the form: a form gone meanwhile reads nothing.
    Reader lerSeAberto;
    if (read)
        lerSeAberto = [self, read](const nlohmann::json &reply) {
            if (self)
                read(reply);
        };
    // Copied out now because the request is moved into send below and must not be read afterwards.
    const bool aguardarFalha = request.awaitFailure;
    const QString successText = request.successText;
    Callback depois = [] {};
    if (request.afterFailure)
        depois = request.afterFailure;
    Outcome resultado = co_await send(std::move(request), std::move(lerSeAberto));
    // Closed before the form is tested, so the waiting dialog also goes away when the form no
    // longer exists.
    espera.close();
    if (!self)
        co_return std::nullopt;
    if (!resultado) {
        if (aguardarFalha)
            co_await showErrorModal(form, resultado.failure, std::move(depois));
        else
            launch(showErrorModal(form, resultado.failure, std::move(depois)));
        co_return std::nullopt;
    }
    if (!successText.isEmpty())
        showSuccessModal(form, successText);
    co_return std::move(resultado.reply);
}

} // namespace FormSave
