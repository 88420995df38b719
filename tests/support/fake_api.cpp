/*
 * Runs an HTTP server on localhost that plays the backend for tests: it records incoming requests,
 * looks up a prepared Reply and sends it back, whole or broken in a chosen way. Replies are
 * registered under method and path with on(), and handleRequest() turns a request into a Request,
 * stores and announces it, then asks answer() for the Reply. A Reply with neither a fault nor a
 * content encoding goes out through Qt's responder. The others are written by hand on the socket
 * in writeFault(), which can cut, stall, dribble or stream the response. The Reply factories only
 * describe an answer; no byte is sent until a request picks it.
 */
#include "fake_api.h"

#include "services/http_services.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <memory>
#include <zlib.h>

FakeApi::Reply FakeApi::Reply::ok(const nlohmann::json &content)
{
    nlohmann::ordered_json e;
    e["code"] = 0;
    e["content"] = content;
    e["msg"] = "ok";
    Reply r;
    r.body = QByteArray::fromStdString(e.dump());
    return r;
}

// The failure lies in the envelope alone: the HTTP status keeps Reply's default, and content is
// null.
FakeApi::Reply FakeApi::Reply::fail(const QString &msg, int code)
{
    nlohmann::ordered_json e;
    e["code"] = code;
    e["content"] = nullptr;
    e["msg"] = msg.toStdString();
    Reply r;
    r.body = QByteArray::fromStdString(e.dump());
    return r;
}

FakeApi::Reply FakeApi::Reply::envelope(const nlohmann::json &envelope)
{
    Reply r;
    r.body = QByteArray::fromStdString(envelope.dump());
    return r;
}

FakeApi::Reply FakeApi::Reply::raw(int status, QByteArray body, QByteArray contentType)
{
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

namespace {

// A good envelope: {"code":0,"content":"xxx…","msg":"ok"}, at least `size` bytes long.
QByteArray paddedEnvelope(qint64 size)
{
    const QByteArray head = R"({"code":0,"content":")";
    const QByteArray tail = R"(","msg":"ok"})";
    // The envelope's own text takes 21 + 13 bytes, so a size of 200 gets 166 fill bytes. With at
    // least 16 of fill, the result is never shorter than 50 bytes, whatever size is asked for.
    const qint64 fill = qMax<qint64>(16, size - head.size() - tail.size());
    return head + QByteArray(fill, 'x') + tail;
}

FakeApi::Reply faulty(FakeApi::Fault fault, int status, QByteArray body)
{
    FakeApi::Reply r;
    r.status = status;
    r.fault = fault;
    r.body = std::move(body);
    return r;
}

QByteArray statusLine(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") + "\r\n";
}

// Deflates bytes with a stream of the given window bits (-15 bare, 15 zlib, 15 + 16 gzip).
QByteArray deflated(const QByteArray &bytes, int windowBits, int flush)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    // There is a single deflate call, so the buffer must hold its whole output at once; the 64
    // bytes are room beyond zlib's bound for what the flush adds.
    QByteArray out(qsizetype(deflateBound(&z, uLong(bytes.size())) + 64), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, flush);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

void appendLittleEndian32(QByteArray &out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// Streams the reply's body of `total` bytes a piece at a time, as the socket drains, and closes.
void writeStreamed(QTcpSocket *socket, const FakeApi::Reply &reply, std::shared_ptr<std::atomic<qint64>> counter)
{
    struct Stream
    {
        qint64 sent = 0;
        qint64 total = 0;
    };
    const QByteArray open = reply.streamHead;
    const QByteArray close = reply.streamTail;
    const QByteArray fill(256 * 1024, reply.streamFill);
    const qint64 total = reply.streamBytes;
    auto stream = std::make_shared<Stream>();
    // The total is raised to fit the opening and the closing, so neither is cut when fewer bytes
    // are asked for.
    stream->total = qMax<qint64>(total, open.size() + close.size());
    // Tops up the socket until 1 MiB is pending, then waits for bytesWritten to call it again, so
    // a huge body never sits in memory whole. The progress lives behind a shared pointer because
    // the lambda is copied into the connection.
    const auto pump = [socket, stream, counter, open, close, fill] {
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 1024 * 1024
               && stream->sent < stream->total) {
            const qint64 left = stream->total - stream->sent;
            QByteArray piece;
            // The opening goes first, then fill, and the closing once only its length is left.
            // With 1,000,000 bytes, an opening of 21 and a closing of 13, the pieces are 21, three
            // of 262,144, one of 213,534 and 13.
            if (stream->sent < open.size())
                piece = open.mid(stream->sent);
            else if (left <= close.size())
                piece = close.right(left);
            else
                piece = fill.left(qMin<qint64>(fill.size(), left - close.size()));
            socket->write(piece);
            stream->sent += piece.size();
            *counter += piece.size();
        }
        // Closing leaves ConnectedState, so the bytesWritten signals still to come for pending
        // data find nothing to do here. The close also marks the end of the body, as no length was
        // declared.
        if (stream->sent >= stream->total && socket->state() == QAbstractSocket::ConnectedState)
            socket->disconnectFromHost();
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    pump();
}

// Answers a fault by hand on the socket.
void writeFault(QTcpSocket *socket, const FakeApi::Reply &reply, const QByteArray &requestBody,
                std::shared_ptr<std::atomic<qint64>> streamed)
{
    using Fault = FakeApi::Fault;
    QByteArray body = reply.body;
    QByteArray type = reply.contentType;
    // The client gets its own request body back inside a plain text message instead of an
    // envelope.
    if (reply.fault == Fault::echoBody) {
        body = QByteArray("Requisi\xc3\xa7\xc3\xa3o recusada: ") + requestBody;
        type = "text/plain; charset=utf-8";
    }
    QByteArray head = statusLine(reply.status) + "Content-Type: " + type + "\r\n";
    if (!reply.contentEncoding.isEmpty())
        head += "Content-Encoding: " + reply.contentEncoding + "\r\n";
    // Without a Content-Length the client can tell the end of the body only by the connection
    // closing. In the other cases the full body size is declared, even where only half is sent: a
    // 200-byte envelope is announced as 200 and stops at 100.
    if (reply.fault == Fault::undeclaredLength || reply.fault == Fault::streamed)
        head += "Connection: close\r\n";
    else
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "\r\n";
    const QByteArray half = body.left(body.size() / 2);
    switch (reply.fault) {
    case Fault::none:
    case Fault::echoBody:
        socket->write(head + body);
        break;
    case Fault::closeMidBody:
        socket->write(head + half);
        socket->disconnectFromHost(); // after what is pending was written
        break;
    // The same half body as above, but the connection stays open, so the client keeps waiting for
    // the rest.
    case Fault::stallAfterHeaders:
        socket->write(head + half);
        break;
    case Fault::closeBeforeReply:
        socket->disconnectFromHost();
        break;
    case Fault::undeclaredLength:
        socket->write(head + body);
        socket->disconnectFromHost();
        break;
    case Fault::streamed:
        socket->write(head);
        writeStreamed(socket, reply, std::move(streamed));
        break;
    case Fault::dribble:
    case Fault::dribbleWhole: {
        if (reply.fault == Fault::dribble)
            socket->write(head);
        else
            body.prepend(head);
        // The socket owns the timer, so the dribble ends with the connection. One byte leaves per
        // tick: 2000 bytes at 10 ms take about 20 seconds.
        auto *timer = new QTimer(socket);
        auto next = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, body, next] {
            if (*next >= body.size()) {
                timer->stop();
                return;
            }
            socket->write(body.mid((*next)++, 1));
        });
        timer->start(qMax(1, reply.dribbleMs));
        break;
    }
    }
}

} // namespace

FakeApi::Reply FakeApi::Reply::closeMidBody(int status) { return faulty(Fault::closeMidBody, status, paddedEnvelope(200)); }

FakeApi::Reply FakeApi::Reply::stallAfterHeaders(int status)
{
    return faulty(Fault::stallAfterHeaders, status, paddedEnvelope(200));
}

FakeApi::Reply FakeApi::Reply::closeBeforeReply() { return faulty(Fault::closeBeforeReply, 200, QByteArray()); }

FakeApi::Reply FakeApi::Reply::dribble(int everyMs, int status)
{
    auto r = faulty(Fault::dribble, status, paddedEnvelope(2000));
    r.dribbleMs = everyMs;
    return r;
}

FakeApi::Reply FakeApi::Reply::dribbleWhole(int everyMs, int status)
{
    auto r = faulty(Fault::dribbleWhole, status, paddedEnvelope(2000));
    r.dribbleMs = everyMs;
    return r;
}

FakeApi::Reply FakeApi::Reply::streamed(qint64 bytes)
{
    auto r = faulty(Fault::streamed, 200, QByteArray());
    r.streamBytes = bytes;
    return r;
}

FakeApi::Reply FakeApi::Reply::streamed(qint64 bytes, QByteArray head, char fill, QByteArray tail)
{
    auto r = streamed(bytes);
    r.streamHead = std::move(head);
    r.streamFill = fill;
    r.streamTail = std::move(tail);
    return r;
}

// Builds a small gzip body that inflates to about the size asked for, without ever holding the
// inflated text. The count of megabytes is rounded down but is at least one: 10 MiB gives 9
// pieces, 9,437,218 bytes with the envelope's 34.
FakeApi::Reply FakeApi::Reply::gzipBomb(qint64 inflatedBytes)
{
    // Pieces of bare deflate data, each flushed whole so that they may follow one another:
    // the envelope's opening, one compressed megabyte of "x" as often as it takes, its end.
    const QByteArray open = R"({"code":0,"content":")";
    const QByteArray close = R"(","msg":"ok"})";
    const QByteArray megabyte(1024 * 1024, 'x');
    const qint64 megabytes = qMax<qint64>(1, (inflatedBytes - open.size() - close.size()) / megabyte.size());
    // A full flush ends on a byte boundary and drops the history, so this one piece can be
    // repeated and still inflate correctly each time. Only the closing is compressed with
    // Z_FINISH, which ends the stream.
    const QByteArray piece = deflated(megabyte, -15, Z_FULL_FLUSH);
    QByteArray body("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10);
    body += deflated(open, -15, Z_FULL_FLUSH);
    // The gzip trailer needs the checksum of the inflated text. It is combined from the checksums
    // of the pieces, in the order they are appended, so the repeated megabyte is summed only once.
    uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(open.constData()), uInt(open.size()));
    const uLong crcPiece = crc32(0L, reinterpret_cast<const Bytef *>(megabyte.constData()), uInt(megabyte.size()));
    body.reserve(body.size() + megabytes * piece.size() + 64);
    for (qint64 i = 0; i < megabytes; ++i) {
        body += piece;
        crc = crc32_combine(crc, crcPiece, megabyte.size());
    }
    body += deflated(close, -15, Z_FINISH);
    crc = crc32_combine(crc, crc32(0L, reinterpret_cast<const Bytef *>(close.constData()), uInt(close.size())), close.size());
    appendLittleEndian32(body, quint32(crc));
    // Gzip stores the inflated length modulo 2^32, which the cast to 32 bits yields.
    appendLittleEndian32(body, quint32(open.size() + megabytes * megabyte.size() + close.size()));
    Reply r;
    r.body = std::move(body);
    r.contentEncoding = "gzip";
    return r;
}

FakeApi::Reply FakeApi::Reply::compressed(Reply plain, const QByteArray &encoding)
{
    // Window bits of 15 + 16 make zlib write a gzip wrapper; any other encoding name gets the zlib
    // format. The name itself is sent as given in Content-Encoding.
    plain.body = deflated(plain.body, encoding == "gzip" ? 15 + 16 : 15, Z_FINISH);
    plain.contentEncoding = encoding;
    return plain;
}

// A declared size has no fault and goes through Qt's responder; an undeclared one is written by
// hand and ended by closing.
FakeApi::Reply FakeApi::Reply::oversized(qint64 bytes, bool declared)
{
    return faulty(declared ? Fault::none : Fault::undeclaredLength, 200, paddedEnvelope(bytes));
}

FakeApi::Reply FakeApi::Reply::echo(int status) { return faulty(Fault::echoBody, status, QByteArray()); }

// Names match in any case and the first match wins. An absent header and an empty one both give an
// empty result; hasHeader() tells them apart.
QByteArray FakeApi::Request::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

bool FakeApi::Request::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString FakeApi::Request::queryValue(const QString &name) const
{
    return QUrlQuery(QString::fromLatin1(query)).queryItemValue(name, QUrl::FullyDecoded);
}

// Throws nlohmann's parse error when the body is not JSON, an empty body included. orderedJson()
// does the same but keeps the keys in the order they were sent.
nlohmann::json FakeApi::Request::json() const { return nlohmann::json::parse(body.toStdString()); }
nlohmann::ordered_json FakeApi::Request::orderedJson() const { return nlohmann::ordered_json::parse(body.toStdString()); }

FakeApi::FakeApi(QObject *parent) : QAbstractHttpServer(parent) {}

bool FakeApi::start(quint16 port, bool pointClient)
{
    // Port 0 lets the system choose a free port; a result of 0 means listening failed. The client
    // is pointed here only afterwards, because baseUrl() is built from the port obtained.
    _port = listen(QHostAddress::LocalHost, port);
    if (_port == 0)
        return false;
    if (pointClient)
        HttpService::setBaseUrl(baseUrl());
    return true;
}

QString FakeApi::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

void FakeApi::on(const QByteArray &method, const QString &path, Reply reply)
{
    on(method, path, [reply](const Request &) { return reply; });
}

void FakeApi::on(const QByteArray &method, const QString &path, Handler handler)
{
    // The key is the method, a space and the path without its leading slash, such as "GET
    // Foo/Bar". Registering the same key again replaces the earlier handler.
    _routes.insert(method + ' ' + path.toUtf8(), std::move(handler));
}

QList<FakeApi::Request> FakeApi::requestsTo(const QString &path) const
{
    QList<Request> out;
    for (const auto &r : requests)
        if (r.path == path)
            out.append(r);
    return out;
}

QList<FakeApi::Request> FakeApi::apiRequests() const
{
    QList<Request> out;
    for (const auto &r : requests)
        if (r.path != QLatin1String("AuthApi/AuthApi"))
            out.append(r);
    return out;
}

// Goes from the most specific match to the least: the token request, a route registered with its
// query, one by path alone, the fallback, then a 404. Since the token comes first, a route set
// with on() for that GET is not consulted.
FakeApi::Reply FakeApi::answer(const Request &request)
{
    if (request.method == "GET" && request.path == QLatin1String("AuthApi/AuthApi")) {
        if (_tokenReply)
            return *_tokenReply;
        return Reply::ok(_token.toStdString());
    }
    // The target is still percent-encoded, so a route with a query must be registered in encoded
    // form, such as "Foo/Bar?id=1". The path used in the next lookup is decoded.
    const QByteArray withQuery = request.method + ' ' + request.target.mid(1);
    if (auto it = _routes.constFind(withQuery); it != _routes.constEnd())
        return (*it)(request);
    if (auto it = _routes.constFind(request.method + ' ' + request.path.toUtf8()); it != _routes.constEnd())
        return (*it)(request);
    if (_fallback)
        return _fallback(request);
    return Reply::raw(404, "not found: " + request.target);
}

bool FakeApi::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
        return true; // the handshake goes on to the socket server (FakeWs)
    Request r;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: r.method = "GET"; break;
    case QHttpServerRequest::Method::Post: r.method = "POST"; break;
    case QHttpServerRequest::Method::Put: r.method = "PUT"; break;
    case QHttpServerRequest::Method::Delete: r.method = "DELETE"; break;
    case QHttpServerRequest::Method::Patch: r.method = "PATCH"; break;
    case QHttpServerRequest::Method::Head: r.method = "HEAD"; break;
    case QHttpServerRequest::Method::Options: r.method = "OPTIONS"; break;
    default: r.method = "OTHER"; break;
    }
    const QUrl url = request.url();
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    // For "/Foo/Bar?id=1" the path is "Foo/Bar", the query "id=1", and the target keeps the slash
    // and the query.
    r.path = path;
    r.query = url.query(QUrl::FullyEncoded).toUtf8();
    r.target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    r.headers = request.headers();
    r.body = request.body();
    // Stored before the signal and the answer, so a request is on record even if its reply is
    // delayed, cut short or never sent.
    requests.append(r);
    Q_EMIT requestReceived(r);

    const Reply reply = answer(r);
    if (reply.fault != Fault::none || !reply.contentEncoding.isEmpty()) {
        const QPointer<QTcpSocket> target(socket);
        // The reply and the request body are copied in because a delayed write runs after this
        // method has returned.
        const auto write = [target, reply, body = r.body, streamed = _streamed] {
            if (target)
                writeFault(target, reply, body, streamed);
        };
        if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, socket, write);
        else
            write();
        return true;
    }
    // The responder can be moved but not copied; the shared pointer lets the lambda be copied and
    // keeps the responder alive until a delay has passed.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    auto send = [responder, reply] {
        responder->write(reply.body, reply.contentType, QHttpServerResponder::StatusCode(reply.status));
    };
    // With the socket as the timer's context, a reply still waiting is dropped when the socket is
    // destroyed.
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, socket, send);
    else
        send();
    return true;
}

void FakeApi::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}
