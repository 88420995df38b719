#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The bodies of the web API's e-mail ("Email") and WhatsApp ("wpp/Wpp") sending, built the
// same way by every sender. The replies' content is not used: a send succeeds or throws.
namespace EmailWpp {

struct Anexo
{
    QString fileName;
    QByteArray bytes; // the file itself; sent as standard base64
    QString contentType;
    // A file that is already base64 text (a PDF from the web API) goes as that very text,
    // in place of bytes.
    std::optional<QString> base64 = std::nullopt;
};

struct MensagemWpp
{
    QString numero;
    QString mensagem;
    QString anexo; // plain base64 text, or "data:application/pdf;base64," + base64 text
    QString mimetype;
    QString filename;
};

// [{"Tos": [to], "Subject", "Body", "Attachments": [{"FileName", "Base64Data", "ContentType"}, ...]}]
nlohmann::ordered_json corpoEmailDocumento(const QString &to, const QString &subject, const QString &body,
                                           const QList<Anexo> &anexos);
// [{"tos": [to], "subject", "body"}]: the lower-case shape without attachments.
nlohmann::ordered_json corpoEmailCodigo(const QString &to, const QString &subject, const QString &body);
// [{"numero", "mensagem", "anexo", "mimetype", "filename"}, ...] in the order given.
nlohmann::ordered_json corpoWpp(const QList<MensagemWpp> &mensagens);

// The e-mail with a validation code (password recovery, change of login).
QString assuntoCodigoValidacao();
QString textoCodigoValidacao(int codigo);
nlohmann::ordered_json corpoCodigoValidacao(const QString &to, int codigo);

// POST "Email" / POST "wpp/Wpp" through HttpService.
QCoro::Task<> enviarEmail(nlohmann::ordered_json corpo);
QCoro::Task<> enviarWpp(nlohmann::ordered_json corpo);

} // namespace EmailWpp
