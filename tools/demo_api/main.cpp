// The demo web API: the tests' fake server serving fixture files on 127.0.0.1.
//
// A file fixtures/<path>.<METHOD>.json holds the "content" that <METHOD> <path> answers
// (the query is ignored, but for "<path>[key=value].<METHOD>.json", which answers the
// requests carrying that query item). The modules that keep what the user saves have routes
// of their own (demo_<module>.cpp); a request the demo cannot read is answered with a failure.
//
// "--fault NAME" makes the demo misbehave, to see what the client does with a bad server:
// close-mid-body, stall, dribble, oversized, streamed (200 MB without a length, made as the
// client takes it) or gzip-bomb (1 GB packed in about 1 MB) on the dashboard's reply, token-crlf
// on the token, echo on the login (a refusal that quotes the body it got).
#include "demo_api.h"
#include "demo_fixtures.h"
#include "fake_ws.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port on 127.0.0.1"), QStringLiteral("port"),
                                  QStringLiteral("8765"));
    QCommandLineOption fixturesOption(QStringLiteral("fixtures"), QStringLiteral("fixture directory"),
                                      QStringLiteral("dir"), QStringLiteral(TARVICO_DEMO_FIXTURES));
    QCommandLineOption faultOption(QStringLiteral("fault"),
                                   QStringLiteral("close-mid-body, stall, dribble, oversized, streamed, gzip-bomb, "
                                                  "token-crlf or echo"),
                                   QStringLiteral("name"));
    parser.addOption(portOption);
    parser.addOption(fixturesOption);
    parser.addOption(faultOption);
    parser.process(app);
    setFixturesDir(parser.value(fixturesOption));
    const QString fault = parser.value(faultOption);
    const QStringList faults{QStringLiteral("close-mid-body"), QStringLiteral("stall"), QStringLiteral("dribble"),
                             QStringLiteral("oversized"), QStringLiteral("streamed"), QStringLiteral("gzip-bomb"),
                             QStringLiteral("token-crlf"), QStringLiteral("echo")};
    if (!fault.isEmpty() && !faults.contains(fault)) {
        qCritical("demo_api: unknown fault '%s'", qPrintable(fault));
        return 2;
    }

    // Every module's routes and the fixture fallback; the faults below take the place of
    // the routes they make misbehave.
    DemoApi api;
    api.setToken(QStringLiteral("demo-token"));
    const QString dashboard = QStringLiteral("Tarvico/Dashboard");
    if (fault == QLatin1String("close-mid-body"))
        api.on("GET", dashboard, FakeApi::Reply::closeMidBody(500));
    else if (fault == QLatin1String("stall"))
        api.on("GET", dashboard, FakeApi::Reply::stallAfterHeaders());
    else if (fault == QLatin1String("dribble"))
        api.on("GET", dashboard, FakeApi::Reply::dribble(1000));
    else if (fault == QLatin1String("oversized"))
        api.on("GET", dashboard, FakeApi::Reply::oversized(65LL * 1024 * 1024, true));
    else if (fault == QLatin1String("streamed"))
        api.on("GET", dashboard, FakeApi::Reply::streamed(200LL * 1024 * 1024));
    else if (fault == QLatin1String("gzip-bomb"))
        api.on("GET", dashboard, FakeApi::Reply::gzipBomb(1024LL * 1024 * 1024));
    else if (fault == QLatin1String("token-crlf"))
        api.setTokenReply(FakeApi::Reply::ok("demo-token\r\nX-Injected: 1"));
    else if (fault == QLatin1String("echo"))
        api.on("POST", QStringLiteral("AuthApi/LoginFuncionario"), FakeApi::Reply::echo(400));

    QObject::connect(&api, &FakeApi::requestReceived, [](const FakeApi::Request &r) {
        QTextStream(stdout) << r.method << ' ' << r.target << Qt::endl;
    });

    // The point of sale's channel: connections are taken and kept, and nothing is ever sent,
    // so a logged operator stays logged in.
    FakeWs ws(api);
    QObject::connect(&ws, &FakeWs::connected, [&ws](int index) {
        QTextStream(stdout) << "WS /" << ws.connections.at(index).path << Qt::endl;
    });

    if (!api.start(quint16(parser.value(portOption).toUInt()), false)) {
        qCritical("demo_api: cannot listen on 127.0.0.1:%s", qPrintable(parser.value(portOption)));
        return 1;
    }
    QTextStream(stdout) << "demo_api on " << api.baseUrl() << " serving " << parser.value(fixturesOption) << Qt::endl;
    return app.exec();
}
