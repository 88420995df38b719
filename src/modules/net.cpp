// The network module: everything of the client that speaks through QtNetwork or QtWebSockets.
// The core reaches it through its table (modules/net.h, platform/net.h).
#include "modules/net.h"

#include "core/text_cap.h"
#include "platform/connectivity.h"
#include "platform/net.h"
#include "services/http_services.h"

#include <QCoro/QCoroAbstractSocket>
#include <QCoro/QCoroIODevice>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <functional>
#include <memory>
#include <utility>
#include <zlib.h>

namespace {

QNetworkAccessManager *network()
{
    static QNetworkAccessManager *nam = [] {
        auto *m = new QNetworkAccessManager();
        // Never follow the server anywhere the build did not name.
        m->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        return m;
    }();
    return nam;
}


const QString kTooLarge = QStringLiteral("Resposta da API grande demais para ser lida");
const QString kCorrupt = QStringLiteral("Resposta da API com compress\u00e3o inv\u00e1lida");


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

// What Qt keeps of a reply for us at a time: the network thread stops reading the socket
// until we have taken it, so a fast server never fills memory ahead of the size check.
constexpr qint64 kReadBufferBytes = 64 * 1024;
// What one turn of the event loop inflates at most: a compression bomb is inflated a slice
// at a time, the window turning in between, until the size limit ends it.
constexpr qint64 kInflateSliceBytes = 64 * 1024;

// The body as it arrives: inflated here when the server compressed it (the client asks for
// gzip and deflate itself, so that Qt leaves the bytes alone), counted against the size limit
// as it grows, whether or not a length was declared, and held once.
class Intake
{
public:
    enum class State { reading, tooLarge, corrupt };

    explicit Intake(qint64 limit) : _limit(limit) {}
    ~Intake()
    {
        if (_inflating)
            inflateEnd(&_z);
    }
    Intake(const Intake &) = delete;
    Intake &operator=(const Intake &) = delete;

    // The head arrived: how the body is coded, and its declared length when there is one.
    void begin(const QByteArray &contentEncoding, std::optional<qint64> declared)
    {
        const QByteArray coding = contentEncoding.trimmed().toLower();
        _coding = (coding == "gzip" || coding == "x-gzip") ? Coding::gzip
            : coding == "deflate"                          ? Coding::deflate
                                                           : Coding::identity;
        if (_coding == Coding::identity && declared && *declared <= _limit)
            _body.reserve(*declared);
    }

    // Bytes from the wire; a compressed body waits to be inflated a slice at a time.
    State feed(const QByteArray &bytes)
    {
        if (_state != State::reading || bytes.isEmpty())
            return _state;
        _wireBytes += bytes.size();
        if (_coding == Coding::identity) {
            keep(bytes.constData(), bytes.size());
            return _state;
        }
        _pending.append(bytes);
        return _state;
    }

    // Compressed bytes wait to be inflated; backlogged: enough of them to stop taking more.
    bool pending() const { return _state == State::reading && _pendingAt < _pending.size(); }
    bool backlogged() const { return pending() && _pending.size() - _pendingAt > kReadBufferBytes * 4; }

    State inflateSlice()
    {
        if (!pending())
            return _state;
        if (!_inflating && !start()) {
            _state = State::corrupt;
            return _state;
        }
        const qint64 before = _body.size();
        char out[64 * 1024];
        while (_pendingAt < _pending.size() && _state == State::reading && _body.size() - before < kInflateSliceBytes) {
            if (_ended) {
                if (_coding != Coding::gzip) {
                    _pendingAt = _pending.size(); // what follows a zlib stream is not read
                    break;
                }
                // Another gzip member follows the first one.
                if (inflateReset(&_z) != Z_OK) {
                    _state = State::corrupt;
                    break;
                }
                _ended = false;
            }
            const qsizetype left = _pending.size() - _pendingAt;
            _z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(_pending.constData() + _pendingAt));
            _z.avail_in = uInt(qMin<qsizetype>(left, 1 << 20));
            _z.next_out = reinterpret_cast<Bytef *>(out);
            _z.avail_out = uInt(sizeof out);
            const uInt offered = _z.avail_in;
            const int result = inflate(&_z, Z_NO_FLUSH);
            _pendingAt += qsizetype(offered - _z.avail_in);
            keep(out, qsizetype(reinterpret_cast<char *>(_z.next_out) - out));
            if (_state != State::reading)
                break;
            if (result == Z_STREAM_END)
                _ended = true;
            else if (result == Z_BUF_ERROR && offered == _z.avail_in)
                break; // more input is needed
            else if (result != Z_OK && result != Z_BUF_ERROR)
                _state = State::corrupt;
        }
        if (_pendingAt >= _pending.size()) {
            _pending.clear();
            _pendingAt = 0;
        }
        return _state;
    }

    State state() const { return _state; }
    // A compressed body must end where its stream ends.
    bool truncated() const { return _coding != Coding::identity && _wireBytes > 0 && !_ended; }
    qint64 wireBytes() const { return _wireBytes; }
    QByteArray take() { return std::exchange(_body, QByteArray()); }

private:
    enum class Coding { identity, gzip, deflate };

    bool start()
    {
        int bits = 15 + 32; // a gzip or zlib header, told apart by zlib
        if (_coding == Coding::deflate && _pending.size() >= 2) {
            // "deflate" is a zlib stream; some servers send the bare deflate data instead.
            const auto b0 = quint8(_pending[0]), b1 = quint8(_pending[1]);
            if ((b0 & 0x0f) != 8 || (b0 * 256 + b1) % 31 != 0)
                bits = -15;
        }
        _z = {};
        if (inflateInit2(&_z, bits) != Z_OK)
            return false;
        _inflating = true;
        return true;
    }

    // Keeps bytes of the body, one past the limit at most: one more says it is too large.
    void keep(const char *data, qsizetype size)
    {
        const qsizetype room = qsizetype(_limit + 1 - _body.size());
        const qsizetype taken = qMin(size, room);
        // Past a megabyte, room for the whole limit at once: growing by copies would touch
        // (and hold for a moment) half as much again.
        if (_body.size() + taken > _body.capacity() && _body.size() + taken > (1 << 20))
            _body.reserve(qsizetype(_limit + 1));
        _body.append(data, taken);
        if (_body.size() > _limit)
            _state = State::tooLarge;
    }

    qint64 _limit;
    Coding _coding = Coding::identity;
    State _state = State::reading;
    QByteArray _body;
    QByteArray _pending;
    qsizetype _pendingAt = 0;
    qint64 _wireBytes = 0;
    z_stream _z{};
    bool _inflating = false;
    bool _ended = false;
};

QCoro::Task<Net::Response> exchange(Net::Request asked)
{
    const HttpService::Limits limits = HttpService::limits();
    QNetworkRequest request(asked.url);
    for (const auto &header : asked.headers)
        request.setRawHeader(header.first, header.second);
    const QByteArray &verb = asked.verb;
    const std::optional<QByteArray> &body = asked.body;
    // The client decodes what the server compressed, so that the size limit counts the
    // decoded bytes; Qt leaves the body alone once the request names the codings itself.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    auto &nam = *network();
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        body ? nam.sendCustomRequest(request, verb, *body) : nam.sendCustomRequest(request, verb),
        [](QNetworkReply *r) { r->deleteLater(); });
    QNetworkReply *raw = reply.get();
    raw->setReadBufferSize(kReadBufferBytes);

    // Why the client itself ended the exchange, if it did.
    enum class Stop { none, idle, deadline, tooLarge, corrupt };
    struct Progress
    {
        explicit Progress(qint64 limit) : intake(limit) {}
        Intake intake;
        Stop stop = Stop::none;
        bool awaitingHead = false;
        bool sliceAhead = false;
        std::function<void()> take; // takes what Qt holds, and inflates what waits
    };
    // The reply's connections keep the progress alive for as long as the reply may call them;
    // the functions the progress holds itself see it through a plain pointer.
    auto progress = std::make_shared<Progress>(limits.maxReplyBytes);
    Progress *p = progress.get();
    const auto stopWith = [raw, p](Stop why) {
        if (p->stop != Stop::none || raw->isFinished())
            return;
        p->stop = why;
        raw->abort();
    };
    const auto check = [p, stopWith](Intake::State state) {
        if (state == Intake::State::tooLarge)
            stopWith(Stop::tooLarge);
        else if (state == Intake::State::corrupt)
            stopWith(Stop::corrupt);
    };
    progress->take = [raw, p, check, weak = std::weak_ptr<Progress>(progress)] {
        while (p->stop == Stop::none && raw->bytesAvailable() > 0 && !p->intake.backlogged())
            check(p->intake.feed(raw->read(kReadBufferBytes)));
        if (p->stop == Stop::none && p->intake.pending() && !p->sliceAhead)
            check(p->intake.inflateSlice());
        // The rest of a compressed body in the next turns of the event loop.
        if (p->stop == Stop::none && p->intake.pending() && !p->sliceAhead) {
            p->sliceAhead = true;
            // A timer, not a posted call: the loop handles its other timers and events between.
            QTimer::singleShot(std::chrono::milliseconds(1), Qt::PreciseTimer, raw, [weak, check] {
                const auto alive = weak.lock();
                if (!alive)
                    return;
                alive->sliceAhead = false;
                alive->take();
            });
        }
    };

    // Inactivity: nothing sent or received for this long while the client sends and while the
    // body comes. In between, Qt tells of no byte: a server that answers its head slowly is
    // the overall deadline's to end.
    auto *idle = new QTimer(raw);
    idle->setSingleShot(true);
    idle->setInterval(limits.transferTimeoutMs);
    QObject::connect(idle, &QTimer::timeout, raw, [stopWith, progress] { stopWith(Stop::idle); });
    QObject::connect(raw, &QNetworkReply::uploadProgress, idle, [idle, p, progress] {
        if (!p->awaitingHead)
            idle->start();
    });
    QObject::connect(raw, &QNetworkReply::requestSent, idle, [idle, p, progress] {
        p->awaitingHead = true;
        idle->stop();
    });
    idle->start();
    // A server that keeps sending a little at a time never trips the inactivity time-out.
    QTimer::singleShot(limits.deadlineMs, raw, [stopWith, progress] { stopWith(Stop::deadline); });
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, stopWith, limits, p, idle, progress] {
        p->awaitingHead = false;
        idle->start();
        bool known = false;
        const qint64 declared = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && declared > limits.maxReplyBytes) {
            stopWith(Stop::tooLarge);
            return;
        }
        p->intake.begin(raw->rawHeader("Content-Encoding"), known ? std::optional<qint64>(declared) : std::nullopt);
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [idle, p, progress] {
        idle->start();
        p->take();
    });
    if (!raw->isFinished())
        co_await qCoro(raw).waitForFinished(std::chrono::milliseconds(-1));
    idle->stop();
    // What is still to be taken or inflated, a slice per turn of the event loop.
    for (;;) {
        progress->take();
        if (progress->stop != Stop::none || progress->intake.state() != Intake::State::reading
            || (!progress->intake.pending() && raw->bytesAvailable() == 0))
            break;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    }

    Net::Response r;
    switch (progress->stop) {
    case Stop::idle:
        r.transportError = QStringLiteral("Tempo esgotado: a API deixou de responder");
        co_return r;
    case Stop::deadline:
        r.transportError = QStringLiteral("Tempo esgotado: a resposta da API não terminou a tempo");
        co_return r;
    case Stop::tooLarge:
        r.transportError = kTooLarge;
        co_return r;
    case Stop::corrupt:
        r.transportError = kCorrupt;
        co_return r;
    case Stop::none:
        break;
    }
    const auto error = raw->error();
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        r.transportError = QStringLiteral("Tempo esgotado: a API deixou de responder");
        co_return r;
    }
    switch (progress->intake.state()) {
    case Intake::State::tooLarge:
        r.transportError = kTooLarge;
        co_return r;
    case Intake::State::corrupt:
        r.transportError = kCorrupt;
        co_return r;
    case Intake::State::reading:
        break;
    }
    // A reply whose transfer failed is a transport failure, whatever status came first. Qt may
    // report a cut reply by its 4xx or 5xx status alone: its declared length (of the bytes on
    // the wire) tells, and so does a compressed stream that stops before its end.
    bool declared = false;
    const qint64 length = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong(&declared);
    if (error == QNetworkReply::RemoteHostClosedError || (declared && progress->intake.wireBytes() < length)
        || progress->intake.truncated()) {
        r.transportError = QStringLiteral("A conex\u00e3o com a API caiu antes do fim da resposta");
        co_return r;
    }
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || transferFailed(error)) {
        r.transportError = TextCap::capped(raw->errorString());
        co_return r;
    }
    r.status = status.toInt();
    r.body = progress->intake.take();
    r.contentType = raw->rawHeader("Content-Type");
    co_return r;
}

QCoro::Task<Net::Response> plainGet(QUrl url, int transferTimeoutMs)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(network()->get(request),
                                                                     [](QNetworkReply *r) { r->deleteLater(); });
    co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));
    Net::Response r;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        r.status = status.toInt();
        r.body = reply->readAll();
    }
    co_return r;
}

bool isIpAddress(const QString &text)
{
    QHostAddress address;
    return address.setAddress(text);
}

bool isLoopbackAddress(const QString &text)
{
    const QHostAddress address(text);
    return !address.isNull() && address.isLoopback();
}

// ---- connectivity ---------------------------------------------------------------------------

// Loads the platform backend once per run. Without one (as on a build server) the monitor
// cannot tell, and the guard lets the page try its requests.
QNetworkInformation *networkInformation()
{
    static QNetworkInformation *info = [] {
        if (!QNetworkInformation::loadDefaultBackend()) {
            qDebug() << "Conectividade: nenhum monitor de rede disponível; as páginas tentam as requisições";
            return static_cast<QNetworkInformation *>(nullptr);
        }
        return QNetworkInformation::instance();
    }();
    return info;
}

ConnectivityReport reportOf(const QNetworkInformation *info)
{
    if (!info)
        return {LinkKind::other};
    using R = QNetworkInformation::Reachability;
    switch (info->reachability()) {
    case R::Disconnected: return {LinkKind::none};
    case R::Unknown: return {LinkKind::other};
    case R::Local:
    case R::Site:
    case R::Online: break;
    }
    using T = QNetworkInformation::TransportMedium;
    if (!info->supports(QNetworkInformation::Feature::TransportMedium))
        return {LinkKind::other};
    switch (info->transportMedium()) {
    case T::Ethernet: return {LinkKind::ethernet};
    case T::WiFi: return {LinkKind::wifi};
    case T::Cellular: return {LinkKind::mobile};
    case T::Bluetooth: return {LinkKind::bluetooth};
    case T::Unknown: break;
    }
    return {LinkKind::other};
}

class NetworkInformationConnectivity final : public Connectivity
{
public:
    NetworkInformationConnectivity()
    {
        if (auto *info = networkInformation()) {
            connect(info, &QNetworkInformation::reachabilityChanged, this,
                    [this, info] { Q_EMIT connectivityChanged(reportOf(info)); });
            connect(info, &QNetworkInformation::transportMediumChanged, this,
                    [this, info] { Q_EMIT connectivityChanged(reportOf(info)); });
        }
    }

    QCoro::Task<ConnectivityReport> checkConnectivity() override { co_return reportOf(networkInformation()); }
};

Connectivity *connectivity() { return new NetworkInformationConnectivity(); }

std::optional<QString> wifiIpv4Address()
{
    for (const auto &iface : QNetworkInterface::allInterfaces()) {
        if (iface.type() != QNetworkInterface::Wifi || !iface.flags().testFlag(QNetworkInterface::IsUp)
            || !iface.flags().testFlag(QNetworkInterface::IsRunning))
            continue;
        for (const auto &entry : iface.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return entry.ip().toString();
    }
    return std::nullopt;
}

// ---- raw TCP --------------------------------------------------------------------------------

class QtTcpLink final : public TcpLink
{
public:
    QtTcpLink()
    {
        connect(&_socket, &QTcpSocket::connected, this, &TcpLink::connected);
        connect(&_socket, &QTcpSocket::errorOccurred, this, [this] { Q_EMIT errorOccurred(); });
    }

    void connectToHost(const QString &host, quint16 port) override { _socket.connectToHost(host, port); }
    bool isConnected() const override { return _socket.state() == QAbstractSocket::ConnectedState; }
    bool isUnconnected() const override { return _socket.state() == QAbstractSocket::UnconnectedState; }
    qint64 write(const QByteArray &bytes) override { return _socket.write(bytes); }
    qint64 bytesToWrite() const override { return _socket.bytesToWrite(); }
    QString errorString() const override { return _socket.errorString(); }
    void disconnectFromHost() override { _socket.disconnectFromHost(); }
    void abort() override { _socket.abort(); }

    QCoro::Task<bool> waitForBytesWritten(std::chrono::milliseconds timeout) override
    {
        // Nothing written within the time-out comes back empty.
        const auto written = co_await qCoro(&_socket).waitForBytesWritten(timeout);
        co_return written.has_value();
    }

    QCoro::Task<bool> waitForDisconnected(std::chrono::milliseconds timeout) override
    {
        co_return co_await qCoro(&_socket).waitForDisconnected(timeout);
    }

private:
    QTcpSocket _socket;
};

TcpLink *tcpLink() { return new QtTcpLink(); }

// ---- WebSocket ------------------------------------------------------------------------------

class QtWebSocketLink final : public WebSocketLink
{
public:
    explicit QtWebSocketLink(QObject *parent)
        : WebSocketLink(parent), _socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this))
    {
        connect(_socket, &QWebSocket::textMessageReceived, this, &WebSocketLink::textMessageReceived);
        connect(_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [this](QAbstractSocket::SocketError) { Q_EMIT errorOccurred(); });
        connect(_socket, &QWebSocket::disconnected, this, &WebSocketLink::disconnected);
    }

    void open(const QUrl &url, const QByteArray &authorization) override
    {
        QNetworkRequest request(url);
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);
        _socket->open(request);
    }
    bool isConnected() const override { return _socket->state() == QAbstractSocket::ConnectedState; }
    bool isUnconnected() const override { return _socket->state() == QAbstractSocket::UnconnectedState; }
    void close() override { _socket->close(); }
    void abort() override { _socket->abort(); }
    QString errorString() const override { return _socket->errorString(); }
    QWebSocket *socket() const override { return _socket; }

private:
    QWebSocket *_socket;
};

WebSocketLink *webSocket(QObject *parent) { return new QtWebSocketLink(parent); }

} // namespace

const Net::Table tarvico_net = {Modules::abi, &network, &exchange, &plainGet, &isIpAddress, &isLoopbackAddress,
                                &connectivity, &wifiIpv4Address, &tcpLink, &webSocket};
