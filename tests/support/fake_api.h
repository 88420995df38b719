#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// An in-process web API on 127.0.0.1. It answers the token route by itself, serves what a
// test scripts per route (method + path, case-sensitive) and records every request.
class FakeApi : public QAbstractHttpServer
{
    Q_OBJECT
public:
    // The ways in which a misbehaving server answers, written straight to the socket.
    enum class Fault {
        none,
        closeMidBody,      // declares the whole body, sends half of it and closes the connection
        stallAfterHeaders, // sends the headers and half of the body, then nothing
        dribble,           // sends the body one byte every dribbleMs
        undeclaredLength,  // no Content-Length: the body runs until the connection closes
        echoBody,          // answers the request's own body back inside its text
        dribbleWhole,      // sends the whole response, status line and headers too, one byte every dribbleMs
        streamed,          // no Content-Length: streamBytes of a body (a good envelope by default), made as the socket drains
        closeBeforeReply,  // reads the request and closes the connection without a byte of reply
    };

    struct Reply
    {
        int status = 200;
        QByteArray contentType = "application/json; charset=utf-8";
        QByteArray body;
        int delayMs = 0;
        Fault fault = Fault::none;
        int dribbleMs = 0;
        qint64 streamBytes = 0;
        // A streamed body: streamHead, then streamFill up to streamBytes in all, then streamTail.
        QByteArray streamHead = "{\"code\":0,\"content\":\"";
        char streamFill = 'x';
        QByteArray streamTail = "\",\"msg\":\"ok\"}";
        QByteArray contentEncoding; // sent as Content-Encoding when not empty

        // {"code":0,"content":content,"msg":"ok"}
        static Reply ok(const nlohmann::json &content);
        // {"code":code,"content":null,"msg":msg}
        static Reply fail(const QString &msg, int code = 1);
        static Reply envelope(const nlohmann::json &envelope);
        static Reply raw(int status, QByteArray body, QByteArray contentType = "text/plain");
        // The faults, each with a body that would read as a good envelope if it all came.
        static Reply closeMidBody(int status = 200);
        static Reply stallAfterHeaders(int status = 200);
        // The request is taken (and done, as far as the client can tell), the reply lost.
        static Reply closeBeforeReply();
        static Reply dribble(int everyMs, int status = 200);
        // The whole response, from its status line on, one byte every everyMs.
        static Reply dribbleWhole(int everyMs, int status = 200);
        // An envelope of at least this many bytes, its length declared or not.
        static Reply oversized(qint64 bytes, bool declared);
        // An envelope of this many bytes without a length, never held whole by the server:
        // written a piece at a time as the client takes it (streamedBytes() counts them).
        static Reply streamed(qint64 bytes);
        // The same for any body: head, fill bytes up to `bytes` in all, tail.
        static Reply streamed(qint64 bytes, QByteArray head, char fill, QByteArray tail);
        // A good envelope of this many bytes once inflated, sent gzip-compressed (about a
        // thousandth of it on the wire): a compression bomb.
        static Reply gzipBomb(qint64 inflatedBytes);
        // This reply's body compressed with "gzip" or "deflate" (a zlib stream).
        static Reply compressed(Reply plain, const QByteArray &encoding);
        // status + "Requisição recusada: " + the request body, as text.
        static Reply echo(int status = 400);
        Reply &after(int ms)
        {
            delayMs = ms;
            return *this;
        }
    };

    struct Request
    {
        QByteArray method;
        QString path;        // without the query, percent-decoded
        QByteArray target;   // path and query as they came on the wire
        QByteArray query;    // encoded query, without "?"
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QByteArray header(const QByteArray &name) const; // first value, case-insensitive
        bool hasHeader(const QByteArray &name) const;
        QString queryValue(const QString &name) const;      // a query item, percent-decoded; empty if absent
        nlohmann::json json() const;                      // body parsed (ordered keys kept)
        nlohmann::ordered_json orderedJson() const;
    };

    using Handler = std::function<Reply(const Request &)>;

    explicit FakeApi(QObject *parent = nullptr);

    // Listens on 127.0.0.1 (port 0 picks a free one) and points HttpService at it.
    bool start(quint16 port = 0, bool pointClient = true);
    quint16 port() const { return _port; }
    QString baseUrl() const;

    // Scripts a route. The path is matched exactly, without the query; a path given with
    // "?" matches the whole target instead.
    void on(const QByteArray &method, const QString &path, Reply reply);
    void on(const QByteArray &method, const QString &path, Handler handler);
    // Replies to everything not scripted (default: 404 "not found").
    void setFallback(Handler handler) { _fallback = std::move(handler); }

    // The token route: "AuthApi/AuthApi?clientKey=..." answers this token (default "tok-1").
    void setToken(const QString &token) { _token = token; }
    void setTokenReply(std::optional<Reply> reply) { _tokenReply = std::move(reply); }

    QList<Request> requests;                       // every request, in order of arrival
    QList<Request> requestsTo(const QString &path) const;
    // Requests other than token requests.
    QList<Request> apiRequests() const;
    void clear() { requests.clear(); }
    // Bytes of streamed replies handed to the sockets so far (safe from any thread).
    qint64 streamedBytes() const { return _streamed->load(); }

Q_SIGNALS:
    void requestReceived(const FakeApi::Request &request);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Reply answer(const Request &request);

    quint16 _port = 0;
    QHash<QByteArray, Handler> _routes; // key: method + " " + path
    Handler _fallback;
    QString _token = QStringLiteral("tok-1");
    std::optional<Reply> _tokenReply;
    std::shared_ptr<std::atomic<qint64>> _streamed = std::make_shared<std::atomic<qint64>>(0);
};
