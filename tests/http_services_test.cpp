#include "providers/app_controller.h"
#include "core/app_error.h"
#include "services/http_services.h"
#include "test_support.h"

#include <QCoro/QCoroTask>

using Json = nlohmann::json;
using Reply = FakeApi::Reply;
Q_DECLARE_METATYPE(FakeApi::Reply)

namespace {

// Runs one call to completion and gives its content, or "ERR:" + the failure message.
template<class Call>
QString outcome(Call &&call)
{
    try {
        const Json content = TestSupport::await(call());
        return QString::fromStdString(content.dump());
    } catch (const AppError &e) {
        return QStringLiteral("ERR:") + e.message();
    }
}

// The kind of failure a call ends with, and its message: "refused" for a refused token,
// "not sent" for a request that never left, "failed" for any other failure.
template<class Call>
QString failureKind(Call &&call)
{
    try {
        TestSupport::await(call());
        return QStringLiteral("(no failure)");
    } catch (const TokenRefusal &e) {
        return QStringLiteral("refused: ") + e.message();
    } catch (const RequestNotSent &e) {
        return QStringLiteral("not sent: ") + e.message();
    } catch (const AppError &e) {
        return QStringLiteral("failed: ") + e.message();
    }
}

QCoro::Task<Json> verbCall(QString verb, QString path)
{
    nlohmann::ordered_json body;
    body["a"] = 1;
    if (verb == "GET")
        co_return co_await HttpService().get(path);
    if (verb == "POST")
        co_return co_await HttpService().post(path, body);
    if (verb == "PUT")
        co_return co_await HttpService().put(path, body);
    co_return co_await HttpService().delete_(path, body);
}

} // namespace

class HttpServicesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void tokenThenRequestInOrder();
    void noTokenWhileLoggedOut();
    void failures_data();
    void failures();
    void charsets_data();
    void charsets();
    void failedTokenSendsNothing_data();
    void failedTokenSendsNothing();
    void unreachableApiSendsNothing();
    void unwritableBodySendsNothing();
    void deleteCarriesBody();
    void postBodyAndContentType();
    void dataEnvioLogged();
    void passwordBodiesNeverLogged();
    void queryEncoding();
    void transportFailure();
    void faults_data();
    void faults();
    void headerValuesArePrintableAscii_data();
    void headerValuesArePrintableAscii();
    void baseUrlRules_data();
    void baseUrlRules();

private:
    std::unique_ptr<FakeApi> api;
};

void HttpServicesTest::init()
{
    TestSupport::resetState();
    api = std::make_unique<FakeApi>();
    QVERIFY(api->start());
    // Short enough to keep the suite fast; the faults below are scaled to them.
    HttpService::setLimits({.transferTimeoutMs = 300, .deadlineMs = 1000, .maxReplyBytes = 4096});
}

void HttpServicesTest::cleanup() { HttpService::setLimits({}); }

void HttpServicesTest::tokenThenRequestInOrder()
{
    TestSupport::setLoggedIn();
    api->setToken("tok-xyz");
    api->on("GET", "pessoas/Pessoas", Reply::ok(Json::parse(R"([{"id":1}])")));
    QCOMPARE(outcome([] { return HttpService().get("pessoas/Pessoas?idFilial=11"); }), QStringLiteral(R"([{"id":1}])"));

    QCOMPARE(api->requests.size(), 2);
    const auto &token = api->requests[0];
    QCOMPARE(token.method, QByteArray("GET"));
    QCOMPARE(token.target, QByteArray("/AuthApi/AuthApi?clientKey=ck-demo"));
    QVERIFY(!token.hasHeader("Authorization"));
    const auto &call = api->requests[1];
    QCOMPARE(call.target, QByteArray("/pessoas/Pessoas?idFilial=11"));
    QCOMPARE(call.header("Authorization"), QByteArray("Bearer tok-xyz"));
    QCOMPARE(call.header("Content-Type"), QByteArray("application/json"));
}

void HttpServicesTest::noTokenWhileLoggedOut()
{
    api->on("POST", "AuthApi/LoginFuncionario", Reply::ok(nullptr));
    QCOMPARE(outcome([] { return verbCall("POST", "AuthApi/LoginFuncionario"); }), QStringLiteral("null"));
    QCOMPARE(api->requests.size(), 1);
    QVERIFY(api->requests[0].hasHeader("Authorization"));
    QCOMPARE(api->requests[0].header("Authorization"), QByteArray(""));
}

void HttpServicesTest::failures_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("expected");

    const QByteArray json = "application/json";
    QTest::newRow("get code 1 with msg") << "GET" << 200 << QByteArray(R"({"code":1,"content":null,"msg":"Sem acesso"})") << json << "ERR:Erro GET Sem acesso";
    QTest::newRow("get code 1 without msg") << "GET" << 200 << QByteArray(R"({"code":1,"content":null})") << json << "ERR:Erro GET null";
    QTest::newRow("post code 2") << "POST" << 200 << QByteArray(R"({"code":2,"msg":"Inválido"})") << json << "ERR:Erro POST Inválido";
    QTest::newRow("put numeric msg") << "PUT" << 200 << QByteArray(R"({"code":3,"msg":42})") << json << "ERR:Erro PUT 42";
    QTest::newRow("delete code 1") << "DELETE" << 200 << QByteArray(R"({"code":1,"msg":"Em uso"})") << json << "ERR:Erro DELETE Em uso";
    QTest::newRow("code 0.0 is success") << "GET" << 200 << QByteArray(R"({"code":0.0,"content":{"x":1},"msg":""})") << json << R"({"x":1})";
    QTest::newRow("content null") << "GET" << 200 << QByteArray(R"({"code":0,"content":null,"msg":""})") << json << "null";
    QTest::newRow("get 500") << "GET" << 500 << QByteArray("falhou") << QByteArray("text/plain") << "ERR:Erro GET 500: falhou";
    QTest::newRow("post 500 trailing blank") << "POST" << 500 << QByteArray("falhou") << QByteArray("text/plain") << "ERR:Erro POST 500: falhou ";
    QTest::newRow("put 404") << "PUT" << 404 << QByteArray("nada") << QByteArray("text/plain") << "ERR:Erro PUT 404: nada ";
    QTest::newRow("delete 400") << "DELETE" << 400 << QByteArray("ruim") << QByteArray("text/plain") << "ERR:Erro DELETE 400: ruim ";
    QTest::newRow("200 not json") << "GET" << 200 << QByteArray("<html>") << QByteArray("text/html") << "ERR:JSON inválido";
    QTest::newRow("200 json array") << "GET" << 200 << QByteArray("[1]") << json << "ERR:Resposta da API não é um objeto JSON";
}

void HttpServicesTest::failures()
{
    QFETCH(QString, verb);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, expected);
    api->on(verb.toLatin1(), "x/Y", Reply::raw(status, body, contentType));
    const QString got = outcome([verb] { return verbCall(verb, "x/Y"); });
    if (expected.startsWith("ERR:JSON"))
        QVERIFY2(got.startsWith(expected), qPrintable(got));
    else
        QCOMPARE(got, expected);
}

void HttpServicesTest::charsets_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    QTest::newRow("json without charset is UTF-8") << QByteArray("application/json") << QByteArray("S\xc3\xa3o Paulo") << "ERR:Erro GET 500: São Paulo";
    QTest::newRow("text/plain without charset is ISO-8859-1") << QByteArray("text/plain") << QByteArray("S\xe3o Paulo") << "ERR:Erro GET 500: São Paulo";
    QTest::newRow("named charset") << QByteArray("text/plain; charset=utf-8") << QByteArray("S\xc3\xa3o") << "ERR:Erro GET 500: São";
    QTest::newRow("unknown charset is ISO-8859-1") << QByteArray("text/plain; charset=x-nada") << QByteArray("S\xe3o") << "ERR:Erro GET 500: São";
    QTest::newRow("invalid UTF-8 fails") << QByteArray("application/json") << QByteArray("S\xe3o") << "ERR:Resposta com bytes inválidos para UTF-8";
}

void HttpServicesTest::charsets()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    api->on("GET", "c", Reply::raw(500, body, contentType));
    QCOMPARE(outcome([] { return HttpService().get("c"); }), expected);
}

void HttpServicesTest::failedTokenSendsNothing_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("expected");
    const QByteArray json = "application/json";
    QTest::newRow("code 1") << Reply::raw(200, R"({"code":1,"content":null,"msg":"Chave inválida"})", json)
                            << "refused: Erro ao obter token: Chave inválida";
    QTest::newRow("status 401") << Reply::raw(401, "negado", json) << "refused: Erro ao obter token 401: negado";
    // However the token request fails on the way, the request itself never left.
    QTest::newRow("connection lost") << Reply::closeMidBody()
                                     << QStringLiteral("not sent: A conex\u00e3o com a API caiu antes do fim da resposta");
    QTest::newRow("stalled") << Reply::stallAfterHeaders() << "not sent: Tempo esgotado: a API deixou de responder";
    QTest::newRow("not JSON") << Reply::raw(200, "<html>ok</html>", "text/html")
                              << QStringLiteral("not sent: JSON inv\u00e1lido: [json.exception.parse_error.101] parse error at line 1, "
                                                "column 1: syntax error while parsing value - invalid literal; last read: '<'");
    QTest::newRow("not an object") << Reply::raw(200, "[1]", json)
                                   << QStringLiteral("not sent: Resposta da API n\u00e3o \u00e9 um objeto JSON");
    QTest::newRow("bytes not UTF-8") << Reply::raw(200, "{\"code\":0,\"content\":\"\xff\"}", json)
                                     << QStringLiteral("not sent: Resposta com bytes inv\u00e1lidos para UTF-8");
}

void HttpServicesTest::failedTokenSendsNothing()
{
    QFETCH(Reply, reply);
    QFETCH(QString, expected);
    TestSupport::setLoggedIn();
    api->setTokenReply(reply);
    api->on("POST", "p", Reply::ok(1));
    QCOMPARE(failureKind([] { return verbCall("POST", "p"); }), expected);
    QCOMPARE(api->apiRequests().size(), 0);
}

// Nobody listens where the API should be: the token request cannot connect, and the request
// is told as never sent.
void HttpServicesTest::unreachableApiSendsNothing()
{
    TestSupport::setLoggedIn();
    const quint16 port = api->port();
    api.reset();
    HttpService::setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    QCOMPARE(failureKind([] { return verbCall("POST", "p"); }), QStringLiteral("not sent: Conex\u00e3o recusada"));
}

// A body that cannot be written as JSON (text that is not UTF-8) fails before anything goes out.
void HttpServicesTest::unwritableBodySendsNothing()
{
    TestSupport::setLoggedIn();
    api->on("POST", "p", Reply::ok(1));
    QCOMPARE(failureKind([] {
                 nlohmann::ordered_json body;
                 body["a"] = std::string("\xff");
                 return HttpService().post("p", body);
             }),
             QStringLiteral("not sent: [json.exception.type_error.316] invalid UTF-8 byte at index 0: 0xFF"));
    QCOMPARE(api->requests.size(), 0);
}

void HttpServicesTest::deleteCarriesBody()
{
    TestSupport::setLoggedIn();
    api->on("DELETE", "produtos/Produtos", Reply::ok(true));
    QCOMPARE(outcome([] { return verbCall("DELETE", "produtos/Produtos"); }), QStringLiteral("true"));
    const auto calls = api->apiRequests();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].method, QByteArray("DELETE"));
    QCOMPARE(calls[0].body, QByteArray(R"({"a":1})"));
}

void HttpServicesTest::postBodyAndContentType()
{
    api->on("POST", "Email", Reply::ok(nullptr));
    QCOMPARE(outcome([] {
                 nlohmann::ordered_json body = nlohmann::ordered_json::array();
                 nlohmann::ordered_json m;
                 m["z"] = "São";
                 m["a"] = 5.0;
                 body.push_back(m);
                 return HttpService().post("Email", body);
             }),
             QStringLiteral("null"));
    // Key order kept, real kept as a real, UTF-8 text.
    QCOMPARE(api->requests[0].body, QByteArray("[{\"z\":\"S\xc3\xa3o\",\"a\":5.0}]"));
    QCOMPARE(api->requests[0].header("Content-Type"), QByteArray("application/json"));
}

void HttpServicesTest::dataEnvioLogged()
{
    TestSupport::MessageCapture capture;
    api->on("PUT", "p", Reply::ok(nullptr));
    api->on("POST", "p", Reply::ok(nullptr));
    outcome([] { return verbCall("PUT", "p"); });
    QVERIFY(capture.contains(QStringLiteral("Data envio: {\"a\":1}")));
    const int before = capture.lines().size();
    outcome([] { return verbCall("POST", "p"); });
    QCOMPARE(capture.lines().size(), before); // post writes nothing
}

void HttpServicesTest::passwordBodiesNeverLogged()
{
    TestSupport::setLoggedIn();
    TestSupport::MessageCapture capture;
    api->setToken("segredo-token");
    api->on("PUT", "Funcionarios/Senha", Reply::ok(nullptr));
    outcome([] {
        nlohmann::ordered_json body;
        body["senhaAntiga"] = "velha-123";
        body["novaSenha"] = "nova-456";
        return HttpService().put("Funcionarios/Senha", body);
    });
    QCOMPARE(api->apiRequests().size(), 1);
    for (const auto &line : capture.lines()) {
        QVERIFY2(!line.contains("velha-123") && !line.contains("nova-456"), qPrintable(line));
        QVERIFY2(!line.contains("segredo-token") && !line.contains("ck-demo"), qPrintable(line));
    }
}

void HttpServicesTest::queryEncoding()
{
    api->on("GET", "pessoas/Pessoas", Reply::ok(nullptr));
    outcome([] { return HttpService().get(QStringLiteral("pessoas/Pessoas?nome=Jo\u00e3o da Silva")); });
    QCOMPARE(api->requests.last().target, QByteArray("/pessoas/Pessoas?nome=Jo%C3%A3o%20da%20Silva"));
    // A caller that encodes its values keeps "&" inside the value.
    outcome([] {
        return HttpService().get(QStringLiteral("pessoas/Pessoas?nome=")
                                 + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("A&B #1"))));
    });
    QCOMPARE(api->requests.last().target, QByteArray("/pessoas/Pessoas?nome=A%26B%20%231"));
}

void HttpServicesTest::transportFailure()
{
    const quint16 port = api->port();
    api.reset(); // nobody listens there now
    HttpService::setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    const QString got = outcome([] { return HttpService().get("x"); });
    QVERIFY2(got.startsWith("ERR:") && !got.contains("Erro GET"), qPrintable(got));
}

void HttpServicesTest::faults_data()
{
    QTest::addColumn<bool>("inToken"); // the fault is the token request's
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("expected");

    const QString cortada = QStringLiteral("ERR:A conex\u00e3o com a API caiu antes do fim da resposta");
    const QString parada = QStringLiteral("ERR:Tempo esgotado: a API deixou de responder");
    const QString lenta = QStringLiteral("ERR:Tempo esgotado: a resposta da API n\u00e3o terminou a tempo");
    const QString grande = QStringLiteral("ERR:Resposta da API grande demais para ser lida");
    const QString token = QStringLiteral("ERR:Erro ao obter token: token com caracteres n\u00e3o permitidos");

    QTest::newRow("closed mid-body after 200") << false << Reply::closeMidBody(200) << cortada;
    QTest::newRow("closed mid-body after 500") << false << Reply::closeMidBody(500) << cortada;
    QTest::newRow("stalled after the headers") << false << Reply::stallAfterHeaders() << parada;
    QTest::newRow("stalled after a 500") << false << Reply::stallAfterHeaders(500) << parada;
    QTest::newRow("one byte at a time") << false << Reply::dribble(20) << lenta;
    // Bytes keep coming, the status line too: the deadline ends it, not the inactivity.
    QTest::newRow("the whole response one byte at a time") << false << Reply::dribbleWhole(100) << lenta;
    QTest::newRow("the token one byte at a time") << true << Reply::dribbleWhole(100) << lenta;
    QTest::newRow("compression bomb") << false << Reply::gzipBomb(8 * 1024 * 1024) << grande;
    QTest::newRow("oversized, length declared") << false << Reply::oversized(4097, true) << grande;
    QTest::newRow("oversized, length not declared") << false << Reply::oversized(9000, false) << grande;
    QTest::newRow("at the size limit") << false << Reply::oversized(4096, true) << QString();
    QTest::newRow("token closed mid-body") << true << Reply::closeMidBody() << cortada;
    QTest::newRow("token stalled") << true << Reply::stallAfterHeaders() << parada;
    QTest::newRow("token oversized") << true << Reply::oversized(5000, false) << grande;
    QTest::newRow("token with CR/LF") << true << Reply::ok("abc\r\nX-Injected: 1") << token;
    QTest::newRow("token with a tab") << true << Reply::ok("abc\tdef") << token;
    QTest::newRow("token with an accent") << true << Reply::ok("tok\u00e9n") << token;
}

void HttpServicesTest::faults()
{
    QFETCH(bool, inToken);
    QFETCH(Reply, reply);
    QFETCH(QString, expected);
    TestSupport::setLoggedIn();
    if (inToken) {
        api->setTokenReply(reply);
        api->on("GET", "x", Reply::ok(1));
    } else {
        api->on("GET", "x", reply);
    }
    const QString got = outcome([] { return HttpService().get("x"); });
    if (expected.isEmpty()) {
        QVERIFY2(!got.startsWith("ERR:"), qPrintable(got.left(200)));
        return;
    }
    QCOMPARE(got, expected);
    // A failed token request sends nothing further. (Qt itself may send a request again once
    // when the connection drops.)
    if (inToken)
        QCOMPARE(api->apiRequests().size(), 0);
    else
        QVERIFY(!api->apiRequests().isEmpty());
}

void HttpServicesTest::headerValuesArePrintableAscii_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("safe");
    QTest::newRow("token") << "eyJhbGciOi.J9-_~+/=" << true;
    QTest::newRow("blank inside") << "Bearer abc" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("CR") << "a\rb" << false;
    QTest::newRow("LF") << "a\nb" << false;
    QTest::newRow("NUL") << QString(QChar(0)) << false;
    QTest::newRow("DEL") << QString(QChar(0x7f)) << false;
    QTest::newRow("Latin-1") << QStringLiteral("\u00e9") << false;
    QTest::newRow("16 KB") << QString(16 * 1024, QLatin1Char('a')) << true;
    QTest::newRow("16 KB and a byte") << QString(16 * 1024 + 1, QLatin1Char('a')) << false;
}

void HttpServicesTest::headerValuesArePrintableAscii()
{
    QFETCH(QString, value);
    QFETCH(bool, safe);
    QCOMPARE(HttpService::isSafeHeaderValue(value), safe);
}

void HttpServicesTest::baseUrlRules_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("https host") << "https://api.example.com.br" << true;
    QTest::newRow("https port") << "https://api.example.com.br:8443" << true;
    QTest::newRow("http loopback") << "http://127.0.0.1:8765" << true;
    QTest::newRow("http localhost") << "http://localhost:8765" << true;
    QTest::newRow("http ipv6 loopback") << "http://[::1]:8765" << true;
    QTest::newRow("http remote refused") << "http://api.example.com.br" << false;
    QTest::newRow("http lan refused") << "http://192.168.0.10" << false;
    QTest::newRow("ftp refused") << "ftp://127.0.0.1" << false;
    QTest::newRow("with path refused") << "https://api.example.com.br/v1" << false;
}

void HttpServicesTest::baseUrlRules()
{
    QFETCH(QString, url);
    QFETCH(bool, accepted);
    QCOMPARE(HttpService::isAcceptableBaseUrl(url), accepted);
}

TARVICO_TEST_MAIN(HttpServicesTest)
#include "http_services_test.moc"
