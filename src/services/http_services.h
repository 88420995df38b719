#pragma once

#include "core/app_error.h"
#include "services/reply_content.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>

class QNetworkAccessManager;

// The request failed before it left the client, so nothing of it reached the server: its token
// could not be had (the token request failed on the way, or its reply could not be read; a
// token the server refused is a TokenRefusal), or its body could not be written out.
class RequestNotSent : public AppError
{
public:
    using AppError::AppError;
};

// The one way to the web API. Made anew for each request: it carries the client key of the
// employee logged in when the request starts (the Session's). Every call yields the "content" of the
// response envelope or throws AppError with the fixed failure texts: ApiRefusal when the server
// answered with a refusal, TokenRefusal or RequestNotSent when the request never went out.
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

    // The same calls, yielding what reader makes of the content: reader is any callable
    // taking a const JsonRead::Value & (a record's fromJson, a list reader), and the content
    // is parsed by simdjson. A large reply is decoded, parsed and read on a worker thread,
    // so the reader must touch nothing but its argument; the result and every failure come
    // back on the caller's thread, with the same texts as the calls above.
    template<class Reader>
    using ReadResult = std::decay_t<std::invoke_result_t<Reader &, const JsonRead::Value &>>;
    template<class Reader>
    QCoro::Task<ReadResult<Reader>> get(QString path, Reader reader) const;
    template<class Reader>
    QCoro::Task<ReadResult<Reader>> post(QString path, Body body, Reader reader) const;
    template<class Reader>
    QCoro::Task<ReadResult<Reader>> put(QString path, Body body, Reader reader) const;
    template<class Reader>
    QCoro::Task<ReadResult<Reader>> delete_(QString path, Body body, Reader reader) const;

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

    // A header value made of server data: printable ASCII only (no line break can add a
    // header) and of a size that servers take (they refuse header fields past 8 to 16 KB).
    static constexpr qsizetype maxHeaderValueBytes = 16 * 1024;
    static bool isSafeHeaderValue(const QString &value);
    // The token goes out in every request's "Authorization" header.
    static constexpr qsizetype maxTokenBytes = 8 * 1024;

    // The access manager of the reads; the replies of the writes, which go out once on a connection
    // of their own, live under it too.
    static QNetworkAccessManager &network();

private:
    enum class Method { Get, Post, Put, Delete };
    QCoro::Task<> readContent(Method method, QString path, std::optional<Body> body,
                              const ReplyContent::Reader &reader) const;
    template<class Reader>
    QCoro::Task<ReadResult<Reader>> readWith(Method method, QString path, std::optional<Body> body, Reader reader) const;

    QString _host;
    std::optional<QString> _clientKey;
};

template<class Reader>
QCoro::Task<HttpService::ReadResult<Reader>> HttpService::readWith(Method method, QString path, std::optional<Body> body,
                                                                   Reader reader) const
{
    std::optional<ReadResult<Reader>> out;
    const ReplyContent::Reader read = [&out, &reader](const JsonRead::Value &content) {
        out.emplace(std::invoke(reader, content));
    };
    co_await readContent(method, std::move(path), std::move(body), read);
    co_return std::move(*out);
}

template<class Reader>
QCoro::Task<HttpService::ReadResult<Reader>> HttpService::get(QString path, Reader reader) const
{
    return readWith(Method::Get, std::move(path), std::nullopt, std::move(reader));
}

template<class Reader>
QCoro::Task<HttpService::ReadResult<Reader>> HttpService::post(QString path, Body body, Reader reader) const
{
    return readWith(Method::Post, std::move(path), std::move(body), std::move(reader));
}

template<class Reader>
QCoro::Task<HttpService::ReadResult<Reader>> HttpService::put(QString path, Body body, Reader reader) const
{
    return readWith(Method::Put, std::move(path), std::move(body), std::move(reader));
}

template<class Reader>
QCoro::Task<HttpService::ReadResult<Reader>> HttpService::delete_(QString path, Body body, Reader reader) const
{
    return readWith(Method::Delete, std::move(path), std::move(body), std::move(reader));
}
