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
    try {
        const HttpService http;
        nlohmann::json reply;
        if (request.method == Method::post)
            reply = co_await http.post(request.path, std::move(request.body));
        else
            reply = co_await http.put(request.path, std::move(request.body));
        if (self && read)
            read(reply);
        salvo = std::move(reply);
    } catch (const std::exception &e) {
        qDebug().noquote() << request.path << errorText(e);
    }
    espera.close();
    if (!self)
        co_return std::nullopt;
    if (!salvo) {
        co_await showErrorModal(form, request.failureText);
        co_return std::nullopt;
    }
    if (!request.successText.isEmpty())
        showSuccessModal(form, request.successText);
    co_return salvo;
}

} // namespace FormSave
