#include "services/http_services.h"

#include "core/app_error.h"
#include "core/build_settings.h"
#include "core/secrets.h"
#include "core/text_cap.h"
#include "models/json_read.h"
#include "services/api_query.h"
#include "services/reply_content.h"
#include "services/send_once_reply.h"
#include "services/session.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <zlib.h>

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
const QString kCorrupt = QStringLiteral("Resposta da API com compress\u00e3o inv\u00e1lida");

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

    // The exchange is over: whatever was not taken goes back now.
    void release()
    {
        _body = QByteArray();
        _pending = QByteArray();
        _pendingAt = 0;
    }

    State state() const { return _state; }
    // A compressed body must end where its stream ends.
    bool truncated() const { return _coding != Coding::identity && _wireBytes > 0 && !_ended; }
    qint64 wireBytes() const { return _wireBytes; }
    QByteArray take()
    {
        // What a small body leaves of the room it was given goes back at once.
        if (_body.capacity() - _body.size() > (1 << 20))
            _body.squeeze();
        return std::exchange(_body, QByteArray());
    }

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
        // Room doubles as the body grows, never past the limit and one byte: a small reply of
        // unknown length costs about its own size, not the whole limit set aside up front
        // (which on Windows is committed memory however little of it is written).
        if (_body.size() + taken > _body.capacity())
            _body.reserve(qsizetype(qMin<qint64>(_limit + 1, qMax<qint64>(2 * _body.capacity(), _body.size() + taken))));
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

// A read may go out again: the access manager sends it anew on a fresh connection when a kept-alive
// one was closed under it, which does no harm and spares the user a failure. Every other verb
// changes something on the server and goes out once, on a connection of its own.
bool onlyReads(const QByteArray &verb) { return verb == "GET" || verb == "HEAD" || verb == "OPTIONS"; }

QNetworkReply *send(const QNetworkRequest &request, const QByteArray &verb, const std::optional<QByteArray> &body)
{
    auto &nam = HttpService::network();
    if (!onlyReads(verb))
        return new SendOnceReply(request, verb, body, &nam); // under the manager, with its replies
    return body ? nam.sendCustomRequest(request, verb, *body) : nam.sendCustomRequest(request, verb);
}

QCoro::Task<Response> exchange(QNetworkRequest request, QByteArray verb, std::optional<QByteArray> body)
{
    const HttpService::Limits limits = currentLimits();
    // The client decodes what the server compressed, so that the size limit counts the
    // decoded bytes; Qt leaves the body alone once the request names the codings itself.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(send(request, verb, body),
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
    // The reply's connections keep the progress alive for as long as the reply may call them
    // (it is deleted a turn of the event loop after the exchange); the functions the progress
    // holds itself see it through a plain pointer.
    auto progress = std::make_shared<Progress>(limits.maxReplyBytes);
    Progress *p = progress.get();
    // However the exchange ends, what it did not hand on is released with it, not with the
    // reply's last connection.
    const auto release = qScopeGuard([p] { p->intake.release(); });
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
    // The timer goes with the reply: a free-standing one would hold the progress, and the
    // body with it, until it fired long after the reply was gone.
    auto *deadline = new QTimer(raw);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, raw, [stopWith, progress] { stopWith(Stop::deadline); });
    deadline->start(limits.deadlineMs);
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
    deadline->stop();
    // What is still to be taken or inflated, a slice per turn of the event loop.
    for (;;) {
        progress->take();
        if (progress->stop != Stop::none || progress->intake.state() != Intake::State::reading
            || (!progress->intake.pending() && raw->bytesAvailable() == 0))
            break;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    }

    Response r;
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

// What a token reply holds besides the token itself ("code", "msg" and their punctuation).
constexpr qsizetype tokenEnvelopeBytes = 64 * 1024;

QCoro::Task<QString> requestToken(QString host, QString clientKey)
{
    const QString path = ApiQuery(QStringLiteral("AuthApi/AuthApi")).add("clientKey", clientKey);
    // The token request goes without any header of the client's own.
    QNetworkRequest request(addressOf(host, path));
    const Response r = co_await exchange(request, "GET", std::nullopt);
    // However the token request fails, the request it was for never goes out.
    if (!r.status)
        throw RequestNotSent(r.transportError);
    if (*r.status != 200)
        throw TokenRefusal(QStringLiteral("Erro ao obter token %1: %2")
                           .arg(*r.status)
                           .arg(ReplyContent::serverText(r.body, r.contentType)));
    // A reply that cannot hold a token of the size a header takes is refused by its size
    // alone, before megabytes of it are parsed: at most six bytes stand for each character of
    // the token ("\u0041"), and the envelope's other keys take a few kilobytes.
    if (r.body.size() > 6 * HttpService::maxTokenBytes + tokenEnvelopeBytes)
        throw TokenRefusal(QStringLiteral("Erro ao obter token: token grande demais"));
    nlohmann::json content;
    try {
        content = co_await ReplyContent::takeAsync(r.body, r.contentType, "Erro ao obter token: ");
    } catch (const ApiRefusal &e) {
        throw TokenRefusal(e.message()); // the token's envelope refused it
    } catch (const AppError &e) {
        throw RequestNotSent(e.message()); // a reply that cannot be read
    }
    if (!content.is_string())
        throw TokenRefusal(QStringLiteral("Erro ao obter token: token ausente na resposta"));
    // The token goes into a header: a line break in it would add headers of the server's
    // choosing, and megabytes of it would go out with every request.
    if (content.get_ref<const std::string &>().size() > std::size_t(HttpService::maxTokenBytes))
        throw TokenRefusal(QStringLiteral("Erro ao obter token: token grande demais"));
    const QString token = QString::fromStdString(content.get<std::string>());
    if (!HttpService::isSafeHeaderValue(token))
        throw TokenRefusal(QStringLiteral("Erro ao obter token: token com caracteres não permitidos"));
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
    // The body is written out first: a body that cannot be (text that is not UTF-8) is a
    // request that never left.
    std::optional<QByteArray> bytes;
    if (body) {
        try {
            bytes = QByteArray::fromStdString(body->dump());
        } catch (const nlohmann::json::exception &e) {
            throw RequestNotSent(QString::fromUtf8(e.what()));
        }
        addSecretsOf(*body);
        if (verb.logsBody && !carriesSecret(*body))
            qDebug().noquote() << QStringLiteral("Data envio: ") + QString::fromUtf8(*bytes);
    }

    QNetworkRequest request(addressOf(host, path));
    QByteArray authorization;
    if (clientKey) {
        const QString token = co_await requestToken(host, *clientKey);
        authorization = "Bearer " + token.toUtf8();
    }
    // No header value made of server data goes out unchecked.
    if (!HttpService::isSafeHeaderValue(QString::fromLatin1(authorization)))
        throw RequestNotSent(QStringLiteral("Cabeçalho de autorização com caracteres não permitidos"));
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Authorization", authorization.isNull() ? QByteArray("") : authorization);

    const Response r = co_await exchange(request, verb.method, bytes);
    if (!r.status)
        throw AppError(r.transportError);
    if (*r.status != 200) {
        QString message = QString::fromLatin1(verb.prefix) + QString::number(*r.status) + QStringLiteral(": ")
            + ReplyContent::serverText(r.body, r.contentType);
        if (verb.trailingBlank)
            message += QLatin1Char(' ');
        throw ApiRefusal(message);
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
