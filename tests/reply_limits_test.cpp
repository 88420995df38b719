// Replies of any size at the client's real limits: an oversized reply is refused as it
// streams, within a bound of memory and without pausing the window, and leaves nothing behind
// once refused; a compression bomb by the size of what it inflates to; a token too large for a
// header before any request; and the server's text in an error capped however much of it came.
#include "core/app_error.h"
#include "fake_api_thread.h"
#include "pause_meter.h"
#include "services/http_services.h"
#include "test_support.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <atomic>
#include <QRegularExpression>
#include <malloc.h>

using Json = nlohmann::json;
using Reply = FakeApi::Reply;
Q_DECLARE_METATYPE(FakeApi::Reply)

namespace {

constexpr qint64 MB = 1024 * 1024;

template<class Call>
QString run(Call &&call)
{
    try {
        const Json content = TestSupport::await(call());
        return QString::fromStdString(content.dump()).left(200);
    } catch (const AppError &e) {
        return QStringLiteral("ERR:") + e.message();
    }
}

qint64 statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB").arg(QLatin1String(field)),
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(QString::fromLatin1(f.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// The peak of resident memory from now on: the kernel's high-water mark, reset here.
struct PeakMemory
{
    qint64 startKb = -1;
    bool start()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            return false;
        clear.close();
        startKb = statusKb("VmRSS");
        return startKb > 0 && statusKb("VmHWM") > 0;
    }
    // Above what was resident at the start.
    qint64 riseMb() const { return (statusKb("VmHWM") - startKb) / 1024; }
};

// What the process' allocations hold right now, free memory that the allocator keeps for
// later left out: a buffer still held shows here at once, and one released does not.
qint64 liveHeapMb()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64((m.uordblks + m.hblkhd) / std::size_t(MB));
}

// A server on loopback, on a thread of its own, that answers every request with a body sent in
// chunks (no length declared), each chunk made as the client takes the last ones.
class ChunkedServer : public QObject
{
public:
    explicit ChunkedServer(qint64 bytes) : _bytes(bytes)
    {
        moveToThread(&_thread);
        _thread.start();
        QMetaObject::invokeMethod(this, [this] { listen(); }, Qt::BlockingQueuedConnection);
    }
    ~ChunkedServer() override
    {
        QMetaObject::invokeMethod(this, [this] { delete _server; _server = nullptr; }, Qt::BlockingQueuedConnection);
        _thread.quit();
        _thread.wait();
    }
    quint16 port() const { return _port; }
    qint64 sent() const { return _sent.load(); }

private:
    void listen()
    {
        _server = new QTcpServer;
        QObject::connect(_server, &QTcpServer::newConnection, _server, [this] {
            while (QTcpSocket *socket = _server->nextPendingConnection())
                serve(socket);
        });
        _server->listen(QHostAddress::LocalHost);
        _port = _server->serverPort();
    }
    void serve(QTcpSocket *socket)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto request = std::make_shared<QByteArray>();
        auto left = std::make_shared<qint64>(_bytes);
        const QByteArray piece(256 * 1024, ' ');
        const auto pump = [this, socket, left, piece] {
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < MB && *left > 0) {
                const qint64 n = qMin<qint64>(*left, piece.size());
                socket->write(QByteArray::number(n, 16) + "\r\n" + piece.left(n) + "\r\n");
                *left -= n;
                _sent += n;
                if (*left == 0)
                    socket->write("0\r\n\r\n");
            }
        };
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, request, pump] {
            const bool started = request->contains("\r\n\r\n");
            *request += socket->readAll();
            if (started || !request->contains("\r\n\r\n"))
                return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
            pump();
        });
    }

    QThread _thread;
    QTcpServer *_server = nullptr;
    qint64 _bytes;
    std::atomic<qint64> _sent{0};
    quint16 _port = 0;
};

} // namespace

class ReplyLimitsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup() { HttpService::setLimits({}); }
    void streamedReplyRefusedAsItArrives_data();
    void streamedReplyRefusedAsItArrives();
    void gzipBombRefusedByTheInflatedSize();
    void hostileRepliesStayWithinTheMemoryBound_data();
    void hostileRepliesStayWithinTheMemoryBound();
    void refusedRepliesLeaveNothingBehind_data();
    void refusedRepliesLeaveNothingBehind();
    void chunkedReplyRefusedWithinTheLimitOnce_data();
    void chunkedReplyRefusedWithinTheLimitOnce();
    void compressedRepliesAreRead_data();
    void compressedRepliesAreRead();
    void largeWriteRepliesAreRead_data();
    void largeWriteRepliesAreRead();
    void brokenCompressionFails();
    void tokenSize_data();
    void tokenSize();
    void serverTextInErrorsIsCapped_data();
    void serverTextInErrorsIsCapped();

private:
    // On a thread of its own, so that the interface thread's pauses are the client's alone (the
    // server writes megabytes too).
    std::unique_ptr<FakeApiThread> api;
};

void ReplyLimitsTest::init()
{
    TestSupport::resetState();
    api = std::make_unique<FakeApiThread>();
    QVERIFY(api->start());
    HttpService::setLimits({});
}

void ReplyLimitsTest::streamedReplyRefusedAsItArrives_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("sent");
    QTest::addColumn<bool>("write"); // the reply of a write, which goes on a connection of its own
    QTest::newRow("the client's 64 MB limit, 100 MB sent") << 64 * MB << 100 * MB << false;
    // With a lower limit a body held whole (no check while it streams) cannot pass the bound.
    QTest::newRow("a 16 MB limit, 100 MB sent") << 16 * MB << 100 * MB << false;
    QTest::newRow("a write, the client's 64 MB limit, 100 MB sent") << 64 * MB << 100 * MB << true;
}

// No length is declared: only counting the body as it arrives refuses it before it is all
// in memory. The bound is the limit plus 40 MB for what is in flight and the process' own
// growth; the pause is the interface thread's CPU time between two ticks of a 5 ms timer.
void ReplyLimitsTest::streamedReplyRefusedAsItArrives()
{
    QFETCH(qint64, limit);
    QFETCH(qint64, sent);
    QFETCH(bool, write);
    HttpService::Limits limits;
    limits.maxReplyBytes = limit;
    HttpService::setLimits(limits);
    api->route("GET", "x", Reply::streamed(sent));
    api->route("POST", "x", Reply::streamed(sent));
    // Warm the path once (token, connection, the first reply), so that the peak is the reply's.
    api->route("GET", "warm", Reply::ok(1));
    QCOMPARE(run([] { return HttpService().get("warm"); }), QStringLiteral("1"));

    PeakMemory peak;
    if (!peak.start())
        QSKIP("the peak of resident memory cannot be reset on this system");
    PauseMeter pause;
    QElapsedTimer clock;
    clock.start();
    const QString got = run([write] {
        return write ? HttpService().post("x", nlohmann::ordered_json::object()) : HttpService().get("x");
    });
    pause.stop();
    const qint64 rise = peak.riseMb();
    const qint64 arrived = api->streamedBytes();
    qInfo("refused after %lld ms, %lld MB sent; peak memory +%lld MB; worst pause %.1f ms CPU (%.1f ms wall)",
          clock.elapsed(), arrived / MB, rise, pause.worstCpuMs(), pause.worstWallMs());

    QCOMPARE(got, QStringLiteral("ERR:Resposta da API grande demais para ser lida"));
    QVERIFY2(rise < limit / MB + 40, qPrintable(QStringLiteral("+%1 MB").arg(rise)));
    QVERIFY2(pause.worstCpuMs() < 50, qPrintable(QString::number(pause.worstCpuMs())));
    // Refused once the limit had arrived, not at the end of the body.
    QVERIFY2(arrived > limit && arrived < limit + 16 * MB, qPrintable(QString::number(arrived)));
}

void ReplyLimitsTest::gzipBombRefusedByTheInflatedSize()
{
    TestSupport::setLoggedIn();
    const Reply bomb = Reply::gzipBomb(1024 * MB);
    QVERIFY2(bomb.body.size() < 2 * MB, qPrintable(QString::number(bomb.body.size())));
    api->route("GET", "x", bomb);
    PeakMemory peak;
    const bool measured = peak.start();
    PauseMeter pause;
    QCOMPARE(run([] { return HttpService().get("x"); }), QStringLiteral("ERR:Resposta da API grande demais para ser lida"));
    pause.stop();
    qInfo("1 GB bomb: peak memory +%lld MB; worst pause %.1f ms CPU (%.1f ms wall)", measured ? peak.riseMb() : -1,
          pause.worstCpuMs(), pause.worstWallMs());
    if (measured)
        QVERIFY2(peak.riseMb() < 64 + 40, qPrintable(QString::number(peak.riseMb())));
    QVERIFY2(pause.worstCpuMs() < 50, qPrintable(QString::number(pause.worstCpuMs())));
}

void ReplyLimitsTest::hostileRepliesStayWithinTheMemoryBound_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("asToken"); // the token request's reply, instead of the request's own
    QTest::addColumn<QString>("start"); // the failure text begins so
    const QString tooLarge = QStringLiteral("ERR:Resposta da API grande demais para ser lida");
    QTest::newRow("200 MB without a length") << Reply::streamed(200 * MB) << false << tooLarge;
    QTest::newRow("1 GB without a length") << Reply::streamed(1024 * MB) << false << tooLarge;
    // Under the limit: what the reading makes of the body must not cost it several times over.
    QTest::newRow("50 MB of blanks, then x") << Reply::streamed(50 * MB + 1, QByteArray(), ' ', "x") << false
                                             << QStringLiteral("ERR:JSON inv\u00e1lido: ");
    QTest::newRow("a 50 MB token") << Reply::streamed(50 * MB) << true
                                   << QStringLiteral("ERR:Erro ao obter token: token grande demais");
}

// Every hostile reply, under the client's own 64 MB limit, sent as the client takes it (the
// server holds none of it): the process' peak stays within what it held before plus the limit
// plus 40 MB, whether the reply is refused by its size or read and refused by its contents.
void ReplyLimitsTest::hostileRepliesStayWithinTheMemoryBound()
{
    QFETCH(Reply, reply);
    QFETCH(bool, asToken);
    QFETCH(QString, start);
    TestSupport::setLoggedIn();
    api->route("GET", "warm", Reply::ok(1));
    QCOMPARE(run([] { return HttpService().get("warm"); }), QStringLiteral("1"));
    if (asToken)
        api->on([&reply](FakeApi &server) { server.setTokenReply(reply); });
    else
        api->route("GET", "x", reply);

    PeakMemory peak;
    if (!peak.start())
        QSKIP("the peak of resident memory cannot be reset on this system");
    const QString got = run([] { return HttpService().get("x"); });
    const qint64 rise = peak.riseMb();
    qInfo("peak memory +%lld MB", rise);
    QVERIFY2(got.startsWith(start), qPrintable(got.left(300)));
    QVERIFY2(rise <= 64 + 40, qPrintable(QStringLiteral("+%1 MB").arg(rise)));
}

void ReplyLimitsTest::refusedRepliesLeaveNothingBehind_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<int>("idleMs"); // the inactivity time-out
    QTest::addColumn<QString>("expected");
    const QString tooLarge = QStringLiteral("ERR:Resposta da API grande demais para ser lida");
    QTest::newRow("1 GB compression bombs") << Reply::gzipBomb(1024 * MB) << 60000 << tooLarge;
    QTest::newRow("200 MB without a length") << Reply::streamed(200 * MB) << 60000 << tooLarge;
    // Refused by time, not by size: 40 MB declared, half of it sent, then nothing.
    Reply stalled = Reply::oversized(40 * MB, true);
    stalled.fault = FakeApi::Fault::stallAfterHeaders;
    QTest::newRow("40 MB declared, stalled halfway")
        << stalled << 300 << QStringLiteral("ERR:Tempo esgotado: a API deixou de responder");
}

// Replies refused one after another: each costs at most the 64 MB limit (and 40 MB for what is
// in flight), measured from the level before the first of them, and once refused it leaves
// nothing behind, so the next one starts where the first did.
void ReplyLimitsTest::refusedRepliesLeaveNothingBehind()
{
    QFETCH(Reply, reply);
    QFETCH(int, idleMs);
    QFETCH(QString, expected);
    api->route("GET", "x", reply);
    api->route("GET", "warm", Reply::compressed(Reply::ok("abc"), "gzip"));
    QCOMPARE(run([] { return HttpService().get("warm"); }), QStringLiteral("\"abc\""));
    HttpService::Limits limits;
    limits.transferTimeoutMs = idleMs;
    HttpService::setLimits(limits);

    const qint64 liveBefore = liveHeapMb();
    const qint64 residentBeforeKb = statusKb("VmRSS");
    for (int i = 1; i <= 4; ++i) {
        PeakMemory peak;
        const bool measured = peak.start();
        QCOMPARE(run([] { return HttpService().get("x"); }), expected);
        const qint64 held = liveHeapMb() - liveBefore;
        const qint64 peakAbove = measured ? (statusKb("VmHWM") - residentBeforeKb) / 1024 : -1;
        qInfo("reply %d: peak +%lld MB above the level before the first; afterwards %lld MB still held, %lld MB resident", i,
              peakAbove, held, statusKb("VmRSS") / 1024);
        QVERIFY2(held < 8, qPrintable(QStringLiteral("reply %1: +%2 MB held").arg(i).arg(held)));
        if (measured)
            QVERIFY2(peakAbove <= 64 + 40, qPrintable(QStringLiteral("reply %1: peak +%2 MB").arg(i).arg(peakAbove)));
    }
}

void ReplyLimitsTest::chunkedReplyRefusedWithinTheLimitOnce_data()
{
    QTest::addColumn<qint64>("sent");
    QTest::newRow("200 MB in chunks") << 200 * MB;
    QTest::newRow("1 GB in chunks") << 1024 * MB;
}

// A body in chunks declares no length: refused once the client's 64 MB limit is passed, and
// costing that limit once, not the old and the new block of a buffer grown to it.
void ReplyLimitsTest::chunkedReplyRefusedWithinTheLimitOnce()
{
    QFETCH(qint64, sent);
    ChunkedServer server(sent);
    QVERIFY(HttpService::setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port())));
    // Warm the path once, so that the peak is the reply's own.
    {
        ChunkedServer warm(4);
        QVERIFY(HttpService::setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(warm.port())));
        QVERIFY(run([] { return HttpService().get("x"); }).startsWith(QStringLiteral("ERR:")));
        QVERIFY(HttpService::setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port())));
    }
    PeakMemory peak;
    if (!peak.start())
        QSKIP("the peak of resident memory cannot be reset on this system");
    QElapsedTimer clock;
    clock.start();
    const QString got = run([] { return HttpService().get("x"); });
    const qint64 rise = peak.riseMb();
    qInfo("refused after %lld ms, %lld MB sent; peak memory +%lld MB", clock.elapsed(), server.sent() / MB, rise);
    QCOMPARE(got, QStringLiteral("ERR:Resposta da API grande demais para ser lida"));
    QVERIFY2(rise <= 64 + 40, qPrintable(QStringLiteral("+%1 MB").arg(rise)));
    QVERIFY2(server.sent() < 64 * MB + 16 * MB, qPrintable(QString::number(server.sent())));
}

void ReplyLimitsTest::compressedRepliesAreRead_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<qint64>("size");
    QTest::newRow("gzip") << QByteArray("gzip") << qint64(100);
    QTest::newRow("deflate") << QByteArray("deflate") << qint64(100);
    QTest::newRow("gzip, large") << QByteArray("gzip") << 3 * MB;
    QTest::newRow("at the limit once inflated") << QByteArray("gzip") << 64 * MB;
    QTest::newRow("a byte past the limit once inflated") << QByteArray("deflate") << 64 * MB + 1;
}

void ReplyLimitsTest::compressedRepliesAreRead()
{
    QFETCH(QByteArray, encoding);
    QFETCH(qint64, size);
    api->route("GET", "x", Reply::compressed(Reply::oversized(size, true), encoding));
    const QString got = run([] { return HttpService().get("x"); });
    if (size > 64 * MB)
        QCOMPARE(got, QStringLiteral("ERR:Resposta da API grande demais para ser lida"));
    else
        QVERIFY2(got.startsWith(QStringLiteral("\"xxxxxxxx")), qPrintable(got));
    // The client asks for the codings it inflates itself.
    QCOMPARE(api->lastHeader("Accept-Encoding"), QByteArray("gzip, deflate"));
}

void ReplyLimitsTest::largeWriteRepliesAreRead_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("start"); // the content begins so
    const QString xs = QStringLiteral("\"xxxxxxxx");
    QTest::newRow("3 MB, length declared") << Reply::oversized(3 * MB, true) << xs;
    QTest::newRow("3 MB until the close") << Reply::oversized(3 * MB, false) << xs;
    // Letters that do not repeat compress little: megabytes of it wait to be inflated, and the
    // reader stops taking more until it has.
    std::string letters(std::size_t(3 * MB), 'a');
    quint32 seed = 12345;
    for (char &c : letters) {
        seed = seed * 1103515245u + 12345u;
        c = char('a' + (seed >> 16) % 26);
    }
    QTest::newRow("3 MB of varied letters, gzip-compressed")
        << Reply::compressed(Reply::ok(letters), "gzip") << QStringLiteral("\"") + QString::fromStdString(letters.substr(0, 8));
}

// A write's reply of megabytes is read whole, taken a piece at a time as the reader makes room.
void ReplyLimitsTest::largeWriteRepliesAreRead()
{
    QFETCH(Reply, reply);
    QFETCH(QString, start);
    QVERIFY2(reply.contentEncoding.isEmpty() || reply.body.size() > 1 * MB, qPrintable(QString::number(reply.body.size())));
    api->route("POST", "x", reply);
    const QString got = run([] { return HttpService().post("x", nlohmann::ordered_json::object()); });
    QVERIFY2(got.startsWith(start), qPrintable(got));
    QCOMPARE(api->apiRequests().size(), 1);
}

void ReplyLimitsTest::brokenCompressionFails()
{
    Reply broken = Reply::compressed(Reply::ok("abc"), "gzip");
    broken.body[broken.body.size() / 2] = char(broken.body[broken.body.size() / 2] ^ 0x5a);
    broken.body.replace(10, 4, "\xff\xff\xff\xff");
    api->route("GET", "x", broken);
    QCOMPARE(run([] { return HttpService().get("x"); }), QStringLiteral("ERR:Resposta da API com compress\u00e3o inv\u00e1lida"));
}

void ReplyLimitsTest::tokenSize_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("8 KB") << qint64(8192) << true;
    QTest::newRow("8 KB and a byte") << qint64(8193) << false;
    QTest::newRow("50 MB") << 50 * MB << false;
}

// A token goes into the header of every request: one over 8 KB is refused before any.
void ReplyLimitsTest::tokenSize()
{
    QFETCH(qint64, size);
    QFETCH(bool, accepted);
    TestSupport::setLoggedIn();
    const Reply token = Reply::ok(std::string(std::size_t(size), 'a'));
    api->on([&token](FakeApi &server) { server.setTokenReply(token); });
    api->route("GET", "x", Reply::ok(1));
    PauseMeter pause;
    const QString got = run([] { return HttpService().get("x"); });
    pause.stop();
    qInfo("token of %lld bytes: worst pause %.1f ms CPU (%.1f ms wall)", size, pause.worstCpuMs(), pause.worstWallMs());
    if (accepted) {
        QCOMPARE(got, QStringLiteral("1"));
        QCOMPARE(api->apiRequests().value(0).header("Authorization").size(), 7 + size);
        return;
    }
    QCOMPARE(got, QStringLiteral("ERR:Erro ao obter token: token grande demais"));
    QCOMPARE(api->apiRequests().size(), 0);
    QVERIFY2(pause.worstCpuMs() < 50, qPrintable(QString::number(pause.worstCpuMs())));
}

void ReplyLimitsTest::serverTextInErrorsIsCapped_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("start");  // the error text begins so
    QTest::addColumn<bool>("cut");       // and was cut ("…"), or is all of it
    const QByteArray a400(400, 'a');
    const QByteArray json = "application/json";
    // The parser quotes what it read since its last token: the blanks are read as one.
    QTest::newRow("50 MB of blanks, then x")
        << 200 << QByteArray(50 * MB, ' ') + "x"
        << QStringLiteral("ERR:JSON inv\u00e1lido: [json.exception.parse_error.101] parse error at line 1, column 2: "
                          "syntax error while parsing value - invalid literal; last read: ' x'")
        << false;
    QTest::newRow("a long status text") << 500 << a400 + QByteArray(5 * MB, 'b') << QStringLiteral("ERR:Erro GET 500: ") + QString::fromLatin1(a400) << true;
    QTest::newRow("a long msg") << 200 << QByteArray(R"({"code":1,"msg":")") + a400 + QByteArray(MB, 'b') + "\"}"
                                << QStringLiteral("ERR:Erro GET ") + QString::fromLatin1(a400) << true;
    // Accents stay whole where the text is cut.
    QTest::newRow("accents at the cut") << 500 << QByteArray("\xc3\xa7").repeated(3 * MB) << QStringLiteral("ERR:Erro GET 500: \u00e7\u00e7\u00e7") << true;
}

void ReplyLimitsTest::serverTextInErrorsIsCapped()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, start);
    QFETCH(bool, cut);
    api->route("GET", "x", Reply::raw(status, body, "application/json"));
    TestSupport::MessageCapture capture;
    QElapsedTimer clock;
    clock.start();
    const QString got = run([] { return HttpService().get("x"); });
    qInfo("%lld bytes: failed after %lld ms with %lld characters", qint64(body.size()), clock.elapsed(), qint64(got.size()));
    QVERIFY2(got.startsWith(start), qPrintable(got.left(300)));
    QVERIFY2(got.size() <= 4 + 40 + 400 + 1, qPrintable(QString::number(got.size())));
    if (!cut) {
        QCOMPARE(got, start);
        return;
    }
    QVERIFY2(got.endsWith(QChar(0x2026)), qPrintable(got.right(20)));
    if (status == 500)
        QCOMPARE(got.size(), QStringLiteral("ERR:Erro GET 500: ").size() + 400 + 1);
    // The same text on the console is one capped line.
    qDebug().noquote() << QStringLiteral("Falha: ") + got.mid(4) + QString(5000, QLatin1Char('z'));
    QVERIFY(!capture.lines().isEmpty());
    QCOMPARE(capture.lines().last().size(), 401);
}

TARVICO_TEST_MAIN(ReplyLimitsTest)
#include "reply_limits_test.moc"
