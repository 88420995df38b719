#include "services/send_once_reply.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// What the status line and headers of one reply (or a chunked body's trailers, or one chunk's
// size line) may take, and how many header lines it may have: a server that never ends its head
// must not fill memory.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
constexpr qsizetype kMaxHeaderLines = 256;
// What is taken from the socket at a time; the socket itself holds no more than this either.
constexpr qint64 kSlice = 64 * 1024;

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The texts are the access manager's own for the same failures, in the toolkit's catalogue, so
// that a write and a read that fail alike are told alike.
QString connectionClosed() { return QCoreApplication::translate("QHttp", "Connection closed"); }
QString dataCorrupted() { return QCoreApplication::translate("QHttp", "Data corrupted"); }

// The request target as the access manager writes it.
QByteArray requestTarget(const QUrl &url)
{
    QUrl::FormattingOptions format(QUrl::RemoveFragment | QUrl::RemoveUserInfo | QUrl::FullyEncoded);
    format |= QUrl::RemoveScheme | QUrl::RemoveAuthority;
    QUrl copy = url;
    if (copy.path().isEmpty())
        copy.setPath(QStringLiteral("/"));
    else
        format |= QUrl::NormalizePathSegments;
    return copy.toEncoded(format);
}

QByteArray hostHeader(const QUrl &url, int defaultPort)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int port = url.port(defaultPort);
    if (port != defaultPort)
        host += ':' + QByteArray::number(port);
    return host;
}

QByteArray requestBytes(const QNetworkRequest &request, const QByteArray &verb, const std::optional<QByteArray> &body,
                        int defaultPort)
{
    QByteArray out = verb + ' ' + requestTarget(request.url()) + " HTTP/1.1\r\n";
    out += "Host: " + hostHeader(request.url(), defaultPort) + "\r\n";
    for (const QByteArray &name : request.rawHeaderList())
        out += name + ": " + request.rawHeader(name) + "\r\n";
    // What the access manager sends as well, so that reads and writes look alike to the server.
    if (!request.hasRawHeader("User-Agent"))
        out += "User-Agent: Mozilla/5.0\r\n";
    if (body || verb == "POST" || verb == "PUT")
        out += "Content-Length: " + QByteArray::number(body ? body->size() : 0) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (body)
        out += *body;
    return out;
}

bool allDigits(const QByteArray &text, int base)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9';
        const bool hex = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit && !(base == 16 && hex))
            return false;
    }
    return true;
}

} // namespace

SendOnceReply::SendOnceReply(const QNetworkRequest &request, const QByteArray &verb, std::optional<QByteArray> body,
                             QObject *parent)
    : QNetworkReply(parent)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::CustomOperation);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    _bodyBytes = body ? body->size() : 0;
    _wire = requestBytes(request, verb, body, request.url().scheme() == QLatin1String("https") ? 443 : 80);
    _wireBytes = _wire.size();
    QMetaObject::invokeMethod(this, &SendOnceReply::start, Qt::QueuedConnection);
}

SendOnceReply::~SendOnceReply() { dropSocket(); }

void SendOnceReply::start()
{
    if (isFinished())
        return;
    const QUrl address = url();
    const QString host = address.host();
    const bool tls = address.scheme() == QLatin1String("https");
    // Plain HTTP is for a server on this machine only (the demo, the tests).
    if (!tls && !(address.scheme() == QLatin1String("http") && isLoopbackHost(host))) {
        fail(ProtocolUnknownError, QCoreApplication::translate("QNetworkReply", "Protocol \"%1\" is unknown").arg(address.scheme()));
        return;
    }
    QSslSocket *ssl = nullptr;
    if (tls) {
        // The request's TLS configuration is the access manager's default one: the platform's
        // certificate authorities, the peer verified and its name checked against the host.
        ssl = new QSslSocket(this);
        QSslConfiguration config = request().sslConfiguration();
        config.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
        ssl->setSslConfiguration(config);
        _socket = ssl;
    } else {
        _socket = new QTcpSocket(this);
    }
    _socket->setReadBufferSize(kSlice);
    connect(_socket, &QAbstractSocket::readyRead, this, &SendOnceReply::pump);
    connect(_socket, &QAbstractSocket::bytesWritten, this, &SendOnceReply::written);
    connect(_socket, &QAbstractSocket::errorOccurred, this, &SendOnceReply::socketFailed);
    connect(_socket, &QAbstractSocket::disconnected, this, &SendOnceReply::peerClosed);
    if (ssl) {
        connect(ssl, &QSslSocket::encrypted, this, &SendOnceReply::sendRequest);
        ssl->connectToHostEncrypted(host, quint16(address.port(443)));
    } else {
        connect(_socket, &QAbstractSocket::connected, this, &SendOnceReply::sendRequest);
        _socket->connectToHost(host, quint16(address.port(80)));
    }
}

void SendOnceReply::sendRequest()
{
    // Once: the request's bytes are given to the socket one time and then let go.
    if (isFinished() || !_socket || _wire.isNull())
        return;
    const QByteArray wire = std::exchange(_wire, QByteArray());
    _socket->write(wire);
}

void SendOnceReply::written(qint64 bytes)
{
    if (isFinished())
        return;
    _written += bytes;
    const qint64 headBytes = _wireBytes - _bodyBytes;
    Q_EMIT uploadProgress(qBound<qint64>(0, _written - headBytes, _bodyBytes), _bodyBytes);
    if (!_sent && !isFinished() && _written >= _wireBytes) {
        _sent = true;
        Q_EMIT requestSent();
    }
}

void SendOnceReply::socketFailed()
{
    if (isFinished() || !_socket)
        return;
    switch (_socket->error()) {
    case QAbstractSocket::RemoteHostClosedError:
        peerClosed();
        return;
    case QAbstractSocket::ConnectionRefusedError:
        fail(ConnectionRefusedError, QCoreApplication::translate("QHttp", "Connection refused"));
        return;
    case QAbstractSocket::HostNotFoundError:
        fail(HostNotFoundError, QCoreApplication::translate("QHttp", "Host %1 not found").arg(url().host()));
        return;
    case QAbstractSocket::SocketTimeoutError:
        fail(TimeoutError, QCoreApplication::translate("QAbstractSocket", "Socket operation timed out"));
        return;
    case QAbstractSocket::SslHandshakeFailedError:
        fail(SslHandshakeFailedError,
             QCoreApplication::translate("QHttp", "SSL handshake failed") + QStringLiteral(": ") + _socket->errorString());
        return;
    default:
        fail(UnknownNetworkError, _socket->errorString());
        return;
    }
}

void SendOnceReply::peerClosed()
{
    // What the socket still holds is read first; the end is told once it is all in.
    _peerClosed = true;
    pump();
}

void SendOnceReply::pumpLater()
{
    if (_pumpQueued || isFinished())
        return;
    _pumpQueued = true;
    QMetaObject::invokeMethod(this, &SendOnceReply::pump, Qt::QueuedConnection);
}

void SendOnceReply::pump()
{
    _pumpQueued = false;
    if (isFinished() || !_socket)
        return;
    const qint64 before = pending();
    const auto inBody = [this] { return _stage == Stage::body || _stage == Stage::chunkData; };
    for (;;) {
        if (!parse())
            return; // failed, or ended by whoever took the head
        if (_stage == Stage::done)
            break;
        // Back-pressure: no more from the socket until the reader has taken what waits.
        if (inBody() && full())
            break;
        if (_socket->bytesAvailable() <= 0)
            break;
        if (_inAt > 0) {
            _in.remove(0, _inAt);
            _inAt = 0;
        }
        _in.append(_socket->read(kSlice));
    }
    const bool grew = pending() > before;
    if (_stage == Stage::done) {
        if (grew) {
            Q_EMIT readyRead();
            if (isFinished())
                return;
        }
        succeed();
        return;
    }
    if (_peerClosed && _socket->bytesAvailable() <= 0 && !(inBody() && full())) {
        // Everything the server sent is in: a body that runs to the close has ended; anything
        // else ended early, before or after the request reached the server. Never sent again.
        if (_stage == Stage::body && _framing == Framing::untilClose) {
            if (grew) {
                Q_EMIT readyRead();
                if (isFinished())
                    return;
            }
            succeed();
        } else {
            fail(RemoteHostClosedError, connectionClosed());
        }
        return;
    }
    if (grew)
        Q_EMIT readyRead();
}

std::optional<QByteArray> SendOnceReply::takeLine()
{
    const qsizetype end = _in.indexOf('\n', _inAt);
    if (end < 0) {
        if (_headBytes + (_in.size() - _inAt) > kMaxHeadBytes)
            fail(ProtocolFailure, dataCorrupted());
        return std::nullopt;
    }
    QByteArray line = _in.mid(_inAt, end - _inAt);
    _headBytes += end + 1 - _inAt;
    _inAt = end + 1;
    if (_headBytes > kMaxHeadBytes) {
        fail(ProtocolFailure, dataCorrupted());
        return std::nullopt;
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

bool SendOnceReply::parse()
{
    while (!isFinished()) {
        switch (_stage) {
        case Stage::head: {
            const auto line = takeLine();
            if (!line)
                return !isFinished();
            if (!headLine(*line))
                return false;
            continue;
        }
        case Stage::body:
            if (_framing == Framing::length) {
                takeBody(_left);
                if (_left == 0) {
                    _stage = Stage::done;
                    continue;
                }
            } else {
                takeBody(std::numeric_limits<qint64>::max());
            }
            return true; // more bytes, or room for them, are needed
        case Stage::chunkSize: {
            _headBytes = 0;
            const auto line = takeLine();
            if (!line)
                return !isFinished();
            QByteArray size = *line;
            if (const qsizetype extension = size.indexOf(';'); extension >= 0)
                size.truncate(extension);
            size = size.trimmed();
            if (!allDigits(size, 16) || size.size() > 15) {
                fail(ProtocolFailure, dataCorrupted());
                return false;
            }
            _left = size.toLongLong(nullptr, 16);
            if (_left == 0) {
                _headBytes = 0;
                _stage = Stage::trailers;
            } else {
                _stage = Stage::chunkData;
            }
            continue;
        }
        case Stage::chunkData:
            takeBody(_left);
            if (_left > 0)
                return true;
            _stage = Stage::chunkEnd;
            continue;
        case Stage::chunkEnd: {
            _headBytes = 0;
            const auto line = takeLine();
            if (!line)
                return !isFinished();
            if (!line->isEmpty()) {
                fail(ProtocolFailure, dataCorrupted());
                return false;
            }
            _stage = Stage::chunkSize;
            continue;
        }
        case Stage::trailers: {
            const auto line = takeLine();
            if (!line)
                return !isFinished();
            if (line->isEmpty())
                _stage = Stage::done;
            continue;
        }
        case Stage::done:
            return true;
        }
    }
    return false;
}

bool SendOnceReply::headLine(const QByteArray &line)
{
    if (_status == 0) {
        // "HTTP/1.1 200 OK"
        const QByteArray code = line.mid(9, 3);
        if (!line.startsWith("HTTP/1.") || line.size() < 12 || line.at(8) != ' ' || !allDigits(code, 10)
            || (line.size() > 12 && line.at(12) != ' ') || code.at(0) == '0') {
            fail(ProtocolFailure, dataCorrupted());
            return false;
        }
        _status = code.toInt();
        _reason = line.mid(13);
        return true;
    }
    if (line.isEmpty())
        return headDone();
    if (line.at(0) == ' ' || line.at(0) == '\t') {
        // A folded line goes on with the header before it.
        if (_headers.isEmpty()) {
            fail(ProtocolFailure, dataCorrupted());
            return false;
        }
        _headers.last().second += ' ' + line.trimmed();
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0 || _headers.size() >= kMaxHeaderLines) {
        fail(ProtocolFailure, dataCorrupted());
        return false;
    }
    _headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return true;
}

bool SendOnceReply::headDone()
{
    if (_status < 200) {
        // An interim reply ("100 Continue"): the final one follows on the same connection.
        _status = 0;
        _reason.clear();
        _headers.clear();
        _headBytes = 0;
        return true;
    }
    const auto values = [this](const char *name) {
        QList<QByteArray> out;
        for (const auto &header : _headers)
            if (header.first.compare(name, Qt::CaseInsensitive) == 0)
                out.append(header.second);
        return out;
    };
    const QList<QByteArray> codings = values("Transfer-Encoding");
    const QList<QByteArray> lengths = values("Content-Length");
    qint64 declared = -1; // none
    if (!codings.isEmpty()) {
        // The last coding says how the body ends; a declared length does not count then.
        const QByteArray last = codings.join(',').split(',').last().trimmed().toLower();
        _framing = last == "chunked" ? Framing::chunked : Framing::untilClose;
    } else if (!lengths.isEmpty()) {
        for (const QByteArray &value : lengths) {
            for (const QByteArray &part : value.split(',')) {
                const QByteArray digits = part.trimmed();
                const qint64 length = digits.toLongLong();
                if (!allDigits(digits, 10) || digits.size() > 18 || (declared >= 0 && declared != length)) {
                    fail(ProtocolFailure, dataCorrupted());
                    return false;
                }
                declared = length;
            }
        }
        _framing = Framing::length;
        _left = declared;
    } else {
        _framing = Framing::untilClose;
    }
    if (_status == 204 || _status == 304) {
        _framing = Framing::length;
        _left = 0;
        declared = -1;
    }

    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, _status);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(_reason));
    QList<QByteArray> names;
    for (const auto &header : _headers) {
        const bool seen = std::any_of(names.cbegin(), names.cend(), [&header](const QByteArray &name) {
            return name.compare(header.first, Qt::CaseInsensitive) == 0;
        });
        if (!seen && header.first.compare("Content-Length", Qt::CaseInsensitive) != 0)
            names.append(header.first);
    }
    for (const QByteArray &name : names)
        setRawHeader(name, values(name.constData()).join(", "));
    // The length the reader checks the body against, only when it is the one that frames it.
    if (declared >= 0 && _framing == Framing::length)
        setRawHeader("Content-Length", QByteArray::number(declared));
    _stage = _framing == Framing::chunked ? Stage::chunkSize : Stage::body;
    Q_EMIT metaDataChanged();
    return !isFinished();
}

void SendOnceReply::takeBody(qint64 most)
{
    qint64 room = std::numeric_limits<qint64>::max();
    if (readBufferSize() > 0)
        room = readBufferSize() - pending();
    const qint64 n = qMin(qMin(most, room), qint64(_in.size() - _inAt));
    if (n <= 0)
        return;
    _body.append(_in.constData() + _inAt, qsizetype(n));
    _inAt += qsizetype(n);
    if (_framing != Framing::untilClose)
        _left -= n;
}

qint64 SendOnceReply::readData(char *data, qint64 maxSize)
{
    const qint64 n = qMin(maxSize, pending());
    if (n <= 0)
        return isFinished() ? -1 : 0;
    std::memcpy(data, _body.constData() + _bodyAt, std::size_t(n));
    _bodyAt += qsizetype(n);
    if (_bodyAt == _body.size()) {
        _body.resize(0);
        _bodyAt = 0;
    } else if (_bodyAt >= kSlice) {
        _body.remove(0, _bodyAt);
        _bodyAt = 0;
    }
    // Room again: what waits in the socket comes in at the next turn.
    pumpLater();
    return n;
}

qint64 SendOnceReply::bytesAvailable() const { return QNetworkReply::bytesAvailable() + pending(); }

void SendOnceReply::setReadBufferSize(qint64 size)
{
    QNetworkReply::setReadBufferSize(size);
    pumpLater();
}

void SendOnceReply::abort()
{
    fail(OperationCanceledError, QCoreApplication::translate("QNetworkReply", "Operation canceled"));
}

void SendOnceReply::succeed()
{
    _stage = Stage::done;
    dropSocket();
    setFinished(true);
    Q_EMIT readChannelFinished();
    Q_EMIT finished();
}

void SendOnceReply::fail(NetworkError code, const QString &text)
{
    if (isFinished())
        return;
    _stage = Stage::done;
    dropSocket();
    _in = QByteArray();
    _inAt = 0;
    _body = QByteArray();
    _bodyAt = 0;
    setError(code, text);
    Q_EMIT errorOccurred(code);
    setFinished(true);
    Q_EMIT finished();
}

void SendOnceReply::dropSocket()
{
    if (!_socket)
        return;
    QAbstractSocket *socket = std::exchange(_socket, nullptr);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}
