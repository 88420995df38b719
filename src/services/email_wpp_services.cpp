/*
 * Builds JSON bodies for e-mail and WhatsApp messages and posts them through HttpService. Building
 * and sending are separate steps: a corpo function returns the body without touching the network,
 * and the caller hands it to enviarEmail() or enviarWpp(). The ordered JSON type keeps keys in the
 * order they are assigned here.
 */
#include "services/email_wpp_services.h"

#include "services/http_services.h"

namespace EmailWpp {

namespace {
std::string utf8(const QString &text) { return text.toStdString(); }
} // namespace

nlohmann::ordered_json corpoEmailDocumento(const QString &to, const QString &subject, const QString &body,
                                           const QList<Anexo> &anexos)
{
    // Starts as an explicit array, so a message without attachments carries [] rather than null.
    nlohmann::ordered_json attachments = nlohmann::ordered_json::array();
    for (const auto &anexo : anexos) {
        nlohmann::ordered_json a;
        a["FileName"] = utf8(anexo.fileName);
        // Presence decides, not content: a base64 text that is set but empty still wins over
        // bytes.
        a["Base64Data"] = anexo.base64 ? utf8(*anexo.base64) : anexo.bytes.toBase64().toStdString();
        a["ContentType"] = utf8(anexo.contentType);
        attachments.push_back(std::move(a));
    }
    nlohmann::ordered_json mensagem;
    mensagem["Tos"] = nlohmann::ordered_json::array({utf8(to)});
    mensagem["Subject"] = utf8(subject);
    mensagem["Body"] = utf8(body);
    mensagem["Attachments"] = std::move(attachments);
    // array() is spelled out because a bare brace list around a single value can be taken as that
    // value itself instead of a list of one.
    return nlohmann::ordered_json::array({std::move(mensagem)});
}

nlohmann::ordered_json corpoEmailCodigo(const QString &to, const QString &subject, const QString &body)
{
    nlohmann::ordered_json mensagem;
    mensagem["tos"] = nlohmann::ordered_json::array({utf8(to)});
    mensagem["subject"] = utf8(subject);
    mensagem["body"] = utf8(body);
    return nlohmann::ordered_json::array({std::move(mensagem)});
}

// An empty list of messages gives [], and unset texts go out as empty strings, with every key
// present.
nlohmann::ordered_json corpoWpp(const QList<MensagemWpp> &mensagens)
{
    nlohmann::ordered_json lista = nlohmann::ordered_json::array();
    for (const auto &m : mensagens) {
        nlohmann::ordered_json item;
        item["numero"] = utf8(m.numero);
        item["mensagem"] = utf8(m.mensagem);
        item["anexo"] = utf8(m.anexo);
        item["mimetype"] = utf8(m.mimetype);
        item["filename"] = utf8(m.filename);
        lista.push_back(std::move(item));
    }
    return lista;
}

// Both texts keep their accents decomposed (base letter + combining mark), as the server
// has always received them.
QString assuntoCodigoValidacao() { return QStringLiteral("Validac\u0327a\u0303o de email Tarvico"); }

QString textoCodigoValidacao(int codigo)
{
    // The number is written without padding: 42 would read "42", so a fixed digit count depends on
    // the range the caller draws from.
    return QStringLiteral("Co\u0301digo de validac\u0327a\u0303o: ") + QString::number(codigo);
}

nlohmann::ordered_json corpoCodigoValidacao(const QString &to, int codigo)
{
    return corpoEmailCodigo(to, assuntoCodigoValidacao(), textoCodigoValidacao(codigo));
}

// The body is taken by value so that it lives in the coroutine's own frame, whatever happens to
// the caller's copy while the request is pending.
QCoro::Task<> enviarEmail(nlohmann::ordered_json corpo)
{
    co_await HttpService().post(QStringLiteral("Email"), std::move(corpo));
}

QCoro::Task<> enviarWpp(nlohmann::ordered_json corpo)
{
    co_await HttpService().post(QStringLiteral("wpp/Wpp"), std::move(corpo));
}

} // namespace EmailWpp
