#include "pages/form_save.h"

#include "core/app_error.h"
#include "services/http_services.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

namespace FormSave {

QCoro::Task<std::optional<nlohmann::json>> save(QWidget *form, Request request, Reader read, LoadingModal espera)
{
    QPointer<QWidget> self(form);
    if (!espera.isOpen())
        espera = showLoadingModal(form);
    std::optional<nlohmann::json> salvo;
    QString falha;
    try {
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
        }
        if (self && read)
            read(reply);
        salvo = std::move(reply);
    } catch (const std::exception &e) {
        qDebug().noquote() << request.path << errorText(e);
        falha = dynamic_cast<const AppError *>(&e) ? errorText(e) : QStringLiteral("Exception: ") + errorText(e);
    }
    espera.close();
    if (!self)
        co_return std::nullopt;
    if (!salvo) {
        const QString mensagem = request.appendFailure ? request.failureText + falha : request.failureText;
        co_await showErrorModal(form, mensagem);
        co_return std::nullopt;
    }
    if (!request.successText.isEmpty())
        showSuccessModal(form, request.successText);
    co_return salvo;
}

} // namespace FormSave
