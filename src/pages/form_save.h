#pragma once

// The save step of every form: the waiting dialog while the request runs, POST, PUT or
// DELETE of the form's body, then the success text or the action's own failure text. On a failure
// the form stays open with everything the user typed; a form that was closed while the
// request ran is left alone and nothing is shown.
//
//     FormSave::Request pedido{FormSave::Method::put, caminho, corpo,
//                              QStringLiteral("Ocorreu um erro ao tentar atualizar o cliente")};
//     const auto salvo = co_await FormSave::save(this, std::move(pedido));   // a named local
//     if (!salvo || !self)
//         co_return;

#include "widgets/modais.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

class QWidget;

namespace FormSave {

enum class Method { post, put, del, get };

struct Request
{
    Request() = default;
    Request(Method method_, QString path_, nlohmann::ordered_json body_, QString failureText_, QString successText_ = QString())
        : method(method_), path(std::move(path_)), body(std::move(body_)), failureText(std::move(failureText_)),
          successText(std::move(successText_))
    {
    }

    Method method = Method::post;
    QString path;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    // Shown in the error dialog when the request (or reading its reply) fails.
    QString failureText;
    // Shown in the success dialog once saved; nothing is shown when it is empty.
    QString successText;
    // The failure's own text ("Exception: " and its message) follows failureText.
    bool appendFailure = false;
    // Builds the body as the step starts, in place of `body`; whatever it throws counts as a
    // failed request (a screen left without its login sends nothing).
    std::function<nlohmann::ordered_json()> makeBody;
    // Whether the step shows a waiting dialog of its own while the request runs (one handed
    // over is always kept up until the step ends).
    bool waiting = true;
    // Whether the step waits for the failure's dialog to be closed before it ends (a form's
    // save), or leaves it open and ends at once (a screen's loads and quick steps).
    bool awaitFailure = true;
    // Runs when the failure's dialog is closed (e.g. leaving the screen).
    Callback afterFailure;
};

// How far a failed request got, for a step that must never be sent twice by mistake:
// notSent when it never left (its body could not be made, its token was refused or could not
// be had however the token request failed), answered when the web API's own reply refused it
// ("Erro POST " and its message or status), and uncertain when no readable answer came after
// it was sent (time-out, connection lost, a reply that cannot be read): the server may have
// done it.
enum class Delivery { notSent, answered, uncertain };

// What a request step came to: the reply's content, or the text its failure is shown with
// (failureText, followed by the failure's own text when appendFailure) and how far it got.
struct Outcome
{
    std::optional<nlohmann::json> reply;
    QString failure;
    Delivery delivery = Delivery::notSent;
    explicit operator bool() const { return reply.has_value(); }
};

// Reads what the web API saved, while the waiting dialog is still up; whatever it throws
// counts as a failed save, so a reply that cannot be read never passes for a success.
using Reader = std::function<void(const nlohmann::json &reply)>;

// Runs the save over `form`. The reply's content once saved; none when the save failed
// (its failure text was shown and awaited) or when the form went away meanwhile.
// `espera` hands over a waiting dialog that an earlier step of the same save opened (it is
// kept up instead of a second one); without it the step opens its own.
QCoro::Task<std::optional<nlohmann::json>> save(QWidget *form, Request request, Reader read = {},
                                                LoadingModal espera = LoadingModal());

// The request alone, with no dialog of its own: for a flow that keeps its waiting dialog up
// past the request, or tells the failure in its own way. The failure is logged with its path.
QCoro::Task<Outcome> send(Request request, Reader read = {});

} // namespace FormSave
