#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

class QNetworkAccessManager;

// The one way to the web API. Made anew for each request: it carries the client key of the
// employee logged in when the request starts (the Session's). Every call yields the "content" of the
// response envelope or throws AppError with the fixed failure texts.
class HttpService
{
public:
    using Json = nlohmann::json;
    using Body = nlohmann::ordered_json;

    HttpService();

    QCoro::Task<QString> getToken() const;
    QCoro::Task<Json> get(QString path) const;
    QCoro::Task<Json> post(QString path, Body body) const;
    QCoro::Task<Json> put(QString path, Body body) const;
    // DELETE with the object as its body ("delete" is a C++ keyword).
    QCoro::Task<Json> delete_(QString path, Body body) const;

    // scheme://host[:port] of the API: the build setting, or what a test or the demo set.
    static QString baseUrl();
    // Accepts https:// for any host and http:// only for loopback; returns false otherwise.
    static bool setBaseUrl(const QString &url);
    static bool isAcceptableBaseUrl(const QString &url);

    // What one exchange with the server may take; past any of them it fails as a transport
    // failure. Tests shorten them.
    struct Limits
    {
        int transferTimeoutMs = 60000;              // nothing sent or received for this long
        int deadlineMs = 120000;                     // the whole exchange, however busy
        qint64 maxReplyBytes = 64LL * 1024 * 1024;   // well above any list or PDF reply
    };
    static Limits limits();
    static void setLimits(Limits limits);

    // Printable ASCII only: no line break can add a header.
    static bool isSafeHeaderValue(const QString &value);

    static QNetworkAccessManager &network();

    // Decodes a response body by the charset of its Content-Type (UTF-8 for JSON without
    // one, ISO-8859-1 otherwise and for unknown charsets); throws on invalid bytes.
    static QString decodeBody(const QByteArray &body, const QByteArray &contentType);

private:
    QString _host;
    std::optional<QString> _clientKey;
};
