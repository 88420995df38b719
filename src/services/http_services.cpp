#include "services/http_services.h"

#include "core/app_error.h"
#include "core/build_settings.h"
#include "core/secrets.h"
#include "models/json_read.h"
#include "services/api_query.h"
#include "services/reply_content.h"
#include "services/session.h"

#include <QCoro/QCoroNetworkReply>
#include <QDebug>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <memory>

namespace {

QString &configuredBaseUrl()
{
    static QString url = BuildSettings::apiUrl();
    return url;
}

struct Response
{
    std::optional<int> status;
    QByteArray body;
    QByteArray contentType;
    QString transportError;
};

const QString kTooLarge = QStringLiteral("Resposta da API grande demais para ser lida");

HttpService::Limits &currentLimits()
{
    static HttpService::Limits limits;
    return limits;
}

// Qt reports a 4xx or 5xx status as an error of the reply too; those replies are complete
// and their status and body say what happened. Every other error is the transfer's own.
bool transferFailed(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    if (error == E::NoError)
        return false;
    const bool fromStatus = (error >= E::ContentAccessDenied && error <= E::UnknownContentError)
        || error == E::ProtocolInvalidOperationError
        || (error >= E::InternalServerError && error <= E::UnknownServerError);
    return !fromStatus;
}

QCoro::Task<Response> exchange(QNetworkRequest request, QByteArray verb, std::optional<QByteArray> body)
{
    const HttpService::Limits limits = currentLimits();
    request.setTransferTimeout(limits.transferTimeoutMs);
    auto &nam = HttpService::network();
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        body ? nam.sendCustomRequest(request, verb, *body) : nam.sendCustomRequest(request, verb),
        [](QNetworkReply *r) { r->deleteLater(); });

    // Why the client itself ended the exchange, if it did.
    enum class Stop { none, deadline, tooLarge };
    struct Progress
    {
        QByteArray body;
        Stop stop = Stop::none;
    };
    auto progress = std::make_shared<Progress>();
    QNetworkReply *raw = reply.get();
    const auto stopWith = [raw, progress](Stop why) {
        if (progress->stop != Stop::none || raw->isFinished())
            return;
        progress->stop = why;
        raw->abort();
    };
    // A server that keeps sending a little at a time never trips the inactivity time-out.
    QTimer::singleShot(limits.deadlineMs, raw, [stopWith] { stopWith(Stop::deadline); });
    // The body is taken as it comes, so an oversized one is refused before it fills memory.
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, stopWith, limits] {
        bool known = false;
        const qint64 declared = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && declared > limits.maxReplyBytes)
            stopWith(Stop::tooLarge);
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, progress, stopWith, limits] {
        progress->body += raw->readAll();
        if (progress->body.size() > limits.maxReplyBytes)
            stopWith(Stop::tooLarge);
    });
    if (!raw->isFinished())
        co_await qCoro(raw).waitForFinished(std::chrono::milliseconds(-1));

    Response r;
    switch (progress->stop) {
    case Stop::deadline:
        r.transportError = QStringLiteral("Tempo esgotado: a resposta da API não terminou a tempo");
        co_return r;
    case Stop::tooLarge:
        r.transportError = kTooLarge;
        co_return r;
    case Stop::none:
        break;
    }
    const auto error = raw->error();
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        // Nothing else cancels a request: the inactivity time-out fired.
        r.transportError = QStringLiteral("Tempo esgotado: a API deixou de responder");
        co_return r;
    }
    progress->body += raw->readAll();
    if (progress->body.size() > limits.maxReplyBytes) {
        r.transportError = kTooLarge;
        co_return r;
    }
    // A reply whose transfer failed is a transport failure, whatever status came first. Qt may
    // report a cut reply by its 4xx or 5xx status alone: its declared length tells (unless it
    // was compressed, when the length is that of the bytes on the wire).
    bool declared = false;
    const qint64 length = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong(&declared);
    declared = declared && raw->rawHeader("Content-Encoding").isEmpty();
    if (error == QNetworkReply::RemoteHostClosedError || (declared && progress->body.size() < length)) {
        r.transportError = QStringLiteral("A conex\u00e3o com a API caiu antes do fim da resposta");
        co_return r;
    }
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || transferFailed(error)) {
        r.transportError = raw->errorString();
        co_return r;
    }
    r.status = status.toInt();
    r.body = std::move(progress->body);
    r.contentType = raw->rawHeader("Content-Type");
    co_return r;
}

// Keys whose values must never reach the debug console.
constexpr const char *kSecretKeys[] = {"senha", "senhaAntiga", "novaSenha"};

bool carriesSecret(const nlohmann::ordered_json &body)
{
    if (!body.is_object())
        return false;
    for (const char *key : kSecretKeys)
        if (body.contains(key))
            return true;
    return false;
}

// The passwords a body sends are secrets in play from now on: a server that echoes the body in
// its error text must not put them on the console.
void addSecretsOf(const nlohmann::ordered_json &body)
{
    if (!body.is_object())
        return;
    for (const char *key : kSecretKeys)
        if (const auto it = body.find(key); it != body.end() && it->is_string())
            Secrets::add(QString::fromStdString(it->get<std::string>()));
}

QUrl addressOf(const QString &host, const QString &path)
{
    // Tolerant parsing percent-encodes what cannot stand in a URI (blanks, accents) and
    // leaves the reserved characters of a query with their meaning.
    return QUrl(host + QLatin1Char('/') + path, QUrl::TolerantMode);
}

QCoro::Task<QString> requestToken(QString host, QString clientKey)
{
    const QString path = ApiQuery(QStringLiteral("AuthApi/AuthApi")).add("clientKey", clientKey);
    // The token request goes without any header of the client's own.
    QNetworkRequest request(addressOf(host, path));
    const Response r = co_await exchange(request, "GET", std::nullopt);
    if (!r.status)
        throw AppError(r.transportError);
    if (*r.status != 200)
        throw AppError(QStringLiteral("Erro ao obter token %1: %2")
                           .arg(*r.status)
                           .arg(HttpService::decodeBody(r.body, r.contentType)));
    const auto content = ReplyContent::take(r.body, r.contentType, "Erro ao obter token: ");
    if (!content.is_string())
        throw AppError(QStringLiteral("Erro ao obter token: token ausente na resposta"));
    const QString token = QString::fromStdString(content.get<std::string>());
    // The token goes into a header: a line break in it would add headers of the server's choosing.
    if (!HttpService::isSafeHeaderValue(token))
        throw AppError(QStringLiteral("Erro ao obter token: token com caracteres não permitidos"));
    Secrets::add(token);
    co_return token;
}

struct Verb
{
    const char *method;
    const char *prefix;
    bool trailingBlank;
    bool logsBody; // "Data envio: " on the debug console
};

constexpr Verb GET{"GET", "Erro GET ", false, false};
constexpr Verb POST{"POST", "Erro POST ", true, false};
constexpr Verb PUT{"PUT", "Erro PUT ", true, true};
constexpr Verb DELETE{"DELETE", "Erro DELETE ", true, true};

// With a reader, the content goes to it (parsed by simdjson) and the call yields null.
QCoro::Task<nlohmann::json> call(Verb verb, QString host, std::optional<QString> clientKey, QString path,
                                 std::optional<nlohmann::ordered_json> body,
                                 const ReplyContent::Reader *reader = nullptr)
{
    if (body)
        addSecretsOf(*body);
    if (body && verb.logsBody && !carriesSecret(*body))
        qDebug().noquote() << QStringLiteral("Data envio: ") + QString::fromStdString(body->dump());

    QNetworkRequest request(addressOf(host, path));
    QByteArray authorization;
    if (clientKey) {
        const QString token = co_await requestToken(host, *clientKey);
        authorization = "Bearer " + token.toUtf8();
    }
    // No header value made of server data goes out unchecked.
    if (!HttpService::isSafeHeaderValue(QString::fromLatin1(authorization)))
        throw AppError(QStringLiteral("Cabeçalho de autorização com caracteres não permitidos"));
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Authorization", authorization.isNull() ? QByteArray("") : authorization);

    std::optional<QByteArray> bytes;
    if (body)
        bytes = QByteArray::fromStdString(body->dump());
    const Response r = co_await exchange(request, verb.method, bytes);
    if (!r.status)
        throw AppError(r.transportError);
    if (*r.status != 200) {
        QString message = QString::fromLatin1(verb.prefix) + QString::number(*r.status) + QStringLiteral(": ")
            + HttpService::decodeBody(r.body, r.contentType);
        if (verb.trailingBlank)
            message += QLatin1Char(' ');
        throw AppError(message);
    }
    if (reader) {
        co_await ReplyContent::readAsync(r.body, r.contentType, verb.prefix, *reader);
        co_return nlohmann::json();
    }
    co_return co_await ReplyContent::takeAsync(r.body, r.contentType, verb.prefix);
}

} // namespace

HttpService::HttpService() : _host(baseUrl()), _clientKey(Session::clientKey()) {}

HttpService::Limits HttpService::limits() { return currentLimits(); }

void HttpService::setLimits(Limits limits) { currentLimits() = limits; }

bool HttpService::isSafeHeaderValue(const QString &value)
{
    return std::all_of(value.begin(), value.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7e; });
}

QString HttpService::baseUrl() { return configuredBaseUrl(); }

bool HttpService::isAcceptableBaseUrl(const QString &url)
{
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty() || !(u.path().isEmpty() || u.path() == QLatin1String("/")))
        return false;
    if (u.scheme() == QLatin1String("https"))
        return true;
    if (u.scheme() != QLatin1String("http"))
        return false;
    if (u.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress address(u.host());
    return !address.isNull() && address.isLoopback();
}

bool HttpService::setBaseUrl(const QString &url)
{
    if (!isAcceptableBaseUrl(url))
        return false;
    QString clean = url;
    while (clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    configuredBaseUrl() = clean;
    return true;
}

QNetworkAccessManager &HttpService::network()
{
    static QNetworkAccessManager *nam = [] {
        auto *m = new QNetworkAccessManager();
        // Never follow the server anywhere the build did not name.
        m->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        return m;
    }();
    return *nam;
}

QString HttpService::decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    QByteArray mime;
    QByteArray charset;
    const auto parts = contentType.split(';');
    if (!parts.isEmpty())
        mime = parts.first().trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts.at(i).trimmed();
        if (param.toLower().startsWith("charset=")) {
            charset = param.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (charset.isEmpty())
        charset = (mime == "application/json") ? QByteArray("UTF-8") : QByteArray("ISO-8859-1");

    QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Latin1);
    QString text = decoder(body);
    if (decoder.hasError())
        throw AppError(QStringLiteral("Resposta com bytes inválidos para %1").arg(QString::fromLatin1(charset)));
    return text;
}

QCoro::Task<QString> HttpService::getToken() const
{
    return requestToken(_host, _clientKey.value_or(QString()));
}

QCoro::Task<nlohmann::json> HttpService::get(QString path) const
{
    return call(GET, _host, _clientKey, std::move(path), std::nullopt);
}

QCoro::Task<nlohmann::json> HttpService::post(QString path, Body body) const
{
    return call(POST, _host, _clientKey, std::move(path), std::move(body));
}

QCoro::Task<nlohmann::json> HttpService::put(QString path, Body body) const
{
    return call(PUT, _host, _clientKey, std::move(path), std::move(body));
}

QCoro::Task<nlohmann::json> HttpService::delete_(QString path, Body body) const
{
    return call(DELETE, _host, _clientKey, std::move(path), std::move(body));
}

QCoro::Task<> HttpService::readContent(Method method, QString path, std::optional<Body> body,
                                       const ReplyContent::Reader &reader) const
{
    const Verb &verb = method == Method::Get ? GET : method == Method::Post ? POST : method == Method::Put ? PUT : DELETE;
    (void)co_await call(verb, _host, _clientKey, std::move(path), std::move(body), &reader);
}
