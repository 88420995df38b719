#include "services/http_services.h"

#include "core/app_error.h"
#include "core/build_settings.h"
#include "core/secrets.h"
#include "core/text_cap.h"
#include "models/json_read.h"
#include "services/api_query.h"
#include "services/reply_content.h"
#include "services/session.h"

#include "platform/net.h"

#include <QDebug>
#include <QUrl>
#include <algorithm>
#include <utility>

namespace {

QString &configuredBaseUrl()
{
    static QString url = BuildSettings::apiUrl();
    return url;
}

HttpService::Limits &currentLimits()
{
    static HttpService::Limits limits;
    return limits;
}

// The exchange itself is the network module's: the login screen shows before QtNetwork loads.
QCoro::Task<Net::Response> exchange(Net::Request request)
{
    QString error;
    const Net::Table *net = Net::find(&error);
    if (!net) {
        Net::Response r;
        r.transportError = error;
        co_return r;
    }
    co_return co_await net->exchange(std::move(request));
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
    Net::Request request{addressOf(host, path), QByteArrayLiteral("GET"), {}, std::nullopt};
    const Net::Response r = co_await exchange(std::move(request));
    if (!r.status)
        throw AppError(r.transportError);
    if (*r.status != 200)
        throw AppError(QStringLiteral("Erro ao obter token %1: %2")
                           .arg(*r.status)
                           .arg(ReplyContent::serverText(r.body, r.contentType)));
    const auto content = co_await ReplyContent::takeAsync(r.body, r.contentType, "Erro ao obter token: ");
    if (!content.is_string())
        throw AppError(QStringLiteral("Erro ao obter token: token ausente na resposta"));
    // The token goes into a header: a line break in it would add headers of the server's
    // choosing, and megabytes of it would go out with every request.
    if (content.get_ref<const std::string &>().size() > std::size_t(HttpService::maxTokenBytes))
        throw AppError(QStringLiteral("Erro ao obter token: token grande demais"));
    const QString token = QString::fromStdString(content.get<std::string>());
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

    Net::Request request{addressOf(host, path), QByteArray(verb.method), {}, std::nullopt};
    QByteArray authorization;
    if (clientKey) {
        const QString token = co_await requestToken(host, *clientKey);
        authorization = "Bearer " + token.toUtf8();
    }
    // No header value made of server data goes out unchecked.
    if (!HttpService::isSafeHeaderValue(QString::fromLatin1(authorization)))
        throw AppError(QStringLiteral("Cabeçalho de autorização com caracteres não permitidos"));
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    request.headers.append({QByteArrayLiteral("Authorization"), authorization.isNull() ? QByteArray("") : authorization});
    if (body)
        request.body = QByteArray::fromStdString(body->dump());
    const Net::Response r = co_await exchange(std::move(request));
    if (!r.status)
        throw AppError(r.transportError);
    if (*r.status != 200) {
        QString message = QString::fromLatin1(verb.prefix) + QString::number(*r.status) + QStringLiteral(": ")
            + ReplyContent::serverText(r.body, r.contentType);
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
    return value.size() <= maxHeaderValueBytes && std::all_of(value.begin(), value.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7e; });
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
    return Net::isLoopbackAddress(u.host());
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

QNetworkAccessManager &HttpService::network() { return *Net::module().network(); }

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
