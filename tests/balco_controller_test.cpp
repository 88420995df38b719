/*
 * Exercises the login state of BalcoController together with its WebSocket channel, against a fake
 * API that hands out tokens and a fake WebSocket server. Setting operator, register and branch
 * requests a token and then opens the channel, whose messages, errors and end act back on the
 * login. The controller is a singleton shared by the tests, so the fixture is set up and ended
 * around them. Tokens and sockets arrive through the event loop, hence the QTRY macros and spies,
 * and a spy must exist before the step it observes.
 */
#include "fake_ws.h"
#include "providers/app_controller.h"
#include "providers/balco_controller.h"
#include "services/http_services.h"
#include "ponto_de_venda_fixture.h"
#include "test_support.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QWebSocket>

using namespace TestSupport;

namespace {

// Which of operator, register and branch are set at a notification: "ocf" letters or "-".
QString estado()
{
    const auto &b = BalcoController::instance();
    return QString(b.operador ? QLatin1Char('o') : QLatin1Char('-')) + (b.caixa ? QLatin1Char('c') : QLatin1Char('-'))
           + (b.filialSelecionada ? QLatin1Char('f') : QLatin1Char('-'));
}

Operador operadorUm()
{
    Operador op;
    op.nomeOperador = QStringLiteral("Caixa Um");
    op.idOperador = 9;
    op.senhaExclusaoVenda = QStringLiteral("s3nh@");
    return op;
}

// Sets the branch last, so that its setter completes the login and starts the connection. It
// returns before the channel is open, because the token has to arrive first; tests that need an
// open channel use logarComCanal() or wait themselves.
void logarOperador(int caixa = 101)
{
    auto &b = BalcoController::instance();
    b.setOperador(operadorUm());
    b.setCaixa(caixa);
    Filiais filial;
    filial.idFilial = 11;
    b.setFilialSelecionada(filial);
}

} // namespace

// QObject has to be the first base for moc. Qt Test takes rows from the slot of the same name
// ending in _data and calls init() and cleanup() around each row, so the fixture is set up anew
// for it.
class BalcoControllerTest : public QObject, public PontoDeVendaFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(iniciarPontoDeVenda());
    }
    void cleanup()
    {
        encerrarPontoDeVenda();
    }

    void settersNotifyInLoginOrder();
    void deslogarClearsInOrderNotifyingAfterEach();
    void deslogarWithNobodyLoggedInOnlyClearsAndNotifies();
    void twoOfThreeOpenNoChannelTheThirdOpensOne();
    void channelAddressAndHeaderWithoutSecretsOnTheConsole();
    void messageRule_data();
    void messageRule();
    void deslogarClosesTheChannelEvenBeforeAMessage();
    void staleChannelsEndAfterANewLoginChangesNothing();
    void noSecondChannelWhileTheTokenIsAwaited();
    void logoutWhileTheTokenIsAwaitedOpensNothing();
    void tokenFailureKeepsTheOperatorWithoutChannel();
    void conectarWhileConfirmedOpensNothing();
    void refusedHandshakeLogsOutAndTellsWhy();
    void operadorJsonLeavesThePasswordOut();
    void senhaExclusaoVenda_data();
    void senhaExclusaoVenda();

private:
    // Logs in and waits until the fake server holds the channel, connected on both ends.
    void logarComCanal()
    {
        logarOperador();
        QTRY_COMPARE(ws->connections.size(), qsizetype(1));
        // A connection held by the server does not prove that the client has finished its
        // handshake, so the client's state is awaited separately.
        QTRY_VERIFY(BalcoController::instance().channel()
                    && BalcoController::instance().channel()->state() == QAbstractSocket::ConnectedState);
    }

};

void BalcoControllerTest::settersNotifyInLoginOrder()
{
    QStringList seen;
    auto c = connect(&BalcoController::instance(), &BalcoController::changed, this, [&] { seen << estado(); });
    logarOperador();
    // The lambda holds seen by reference and the controller outlives this function. The connection
    // is therefore cut before the comparison, which returns early on failure.
    disconnect(c);
    QCOMPARE(seen, (QStringList{"o--", "oc-", "ocf"}));
    QVERIFY(BalcoController::instance().operadorLogado());
}

// Reading the state inside the notifications shows that the logout is not atomic: a listener first
// sees "-cf", with register and branch still set, and must cope with such half-cleared states.
void BalcoControllerTest::deslogarClearsInOrderNotifyingAfterEach()
{
    logarComCanal();
    QStringList seen;
    auto c = connect(&BalcoController::instance(), &BalcoController::changed, this, [&] { seen << estado(); });
    BalcoController::instance().deslogar();
    disconnect(c);
    QCOMPARE(seen, (QStringList{"-cf", "--f", "---"}));
    QVERIFY(!BalcoController::instance().conectado);
}

// The three notifications come although the values were already empty, so a changed signal does
// not prove that a value differs from before.
void BalcoControllerTest::deslogarWithNobodyLoggedInOnlyClearsAndNotifies()
{
    QSignalSpy spy(&BalcoController::instance(), &BalcoController::changed);
    BalcoController::instance().deslogar();
    QCOMPARE(spy.count(), 3);
    QCOMPARE(estado(), QStringLiteral("---"));
}

void BalcoControllerTest::twoOfThreeOpenNoChannelTheThirdOpensOne()
{
    auto &b = BalcoController::instance();
    b.setOperador(operadorUm());
    b.setCaixa(101);
    QVERIFY(!b.channel());
    QCOMPARE(api->requests.size(), qsizetype(0)); // not even a token
    Filiais filial;
    filial.idFilial = 11;
    b.setFilialSelecionada(filial);
    QTRY_COMPARE(ws->connections.size(), qsizetype(1));
    QCOMPARE(api->requestsTo(QStringLiteral("AuthApi/AuthApi")).size(), qsizetype(1));
}

void BalcoControllerTest::channelAddressAndHeaderWithoutSecretsOnTheConsole()
{
    auto funcionario = *AppController::instance().funcionario;
    funcionario.clientKey = QStringLiteral("ck demo&x");
    AppController::instance().setFuncionario(funcionario);
    api->setToken(QStringLiteral("tok-secreto"));
    // Captures from before the login until after the close, so the console text of connecting and
    // of closing is searched for token and key.
    MessageCapture console;
    logarComCanal();
    const auto &c = ws->connections.first();
    QCOMPARE(c.path, QStringLiteral("ws/balcoCloud"));
    // A raw ampersand in the client key would start another query parameter, so "ck demo&x" must
    // arrive as "ck%20demo%26x". The token travels in the Authorization header instead of the
    // address.
    QCOMPARE(c.query, QByteArray("idFil=11&cx=101&clientKey=ck%20demo%26x"));
    QCOMPARE(c.authorization, QByteArray("Bearer tok-secreto"));
    QVERIFY(console.contains(QStringLiteral("WebSocket conectado com sucesso.")));

    ws->close();
    QTRY_VERIFY(!BalcoController::instance().operadorLogado());
    QVERIFY(console.contains(QStringLiteral("WebSocket fechado com sucesso.")));
    for (const auto &line : console.lines()) {
        QVERIFY2(!line.contains(QStringLiteral("tok-secreto")), qPrintable(line));
        // Checks the raw and the encoded form, because a printed address would hold the encoded
        // one.
        QVERIFY2(!line.contains(QStringLiteral("ck demo")) && !line.contains(QStringLiteral("ck%20demo")), qPrintable(line));
    }
}

// logado is whether the operator is still logged in after the last step. The first message on an
// unconfirmed channel confirms it, even "abc". After that an integer above 1 logs out, while 0, 1
// and "2x" change nothing. An error takes the confirmation back, so the next message confirms
// afresh.
void BalcoControllerTest::messageRule_data()
{
    // Steps on the server's side: a text message, "!bin" (the binary message "2", which is
    // no text and changes nothing), "!erro" (an error event on the client's channel) or
    // "!fim" (the server closes the channel).
    QTest::addColumn<QStringList>("passos");
    QTest::addColumn<bool>("logado");
    QTest::newRow("first 2 only confirms") << QStringList{"2"} << true;
    QTest::newRow("second 2 logs out") << QStringList{"2", "2"} << false;
    QTest::newRow("second 1 changes nothing") << QStringList{"2", "1"} << true;
    QTest::newRow("second 0 changes nothing") << QStringList{"5", "0"} << true;
    QTest::newRow("abc confirms, 3 logs out") << QStringList{"abc", "3"} << false;
    QTest::newRow("not an integer twice") << QStringList{"abc", "2x"} << true;
    QTest::newRow("error then 2 keeps") << QStringList{"!erro", "2"} << true;
    QTest::newRow("confirmed, error, 2 keeps") << QStringList{"2", "!erro", "2"} << true;
    // Traced: the first 2 confirms, the error clears that, the next 2 confirms again, and the last
    // 2 meets a confirmed channel and logs out.
    QTest::newRow("confirmed, error, 2, 2 logs out") << QStringList{"2", "!erro", "2", "2"} << false;
    QTest::newRow("binary after a confirmation changes nothing") << QStringList{"2", "!bin", "!bin"} << true;
    QTest::newRow("end without a message logs out") << QStringList{"!fim"} << false;
    QTest::newRow("end after a confirmation logs out") << QStringList{"1", "!fim"} << false;
}

void BalcoControllerTest::messageRule()
{
    QFETCH(QStringList, passos);
    QFETCH(bool, logado);
    logarComCanal();
    auto &b = BalcoController::instance();
    QPointer<QWebSocket> canal = b.channel();
    QSignalSpy recebidas(canal.data(), &QWebSocket::textMessageReceived);
    QSignalSpy binarias(canal.data(), &QWebSocket::binaryMessageReceived);
    for (const QString &passo : passos) {
        if (passo == QLatin1String("!bin")) {
            // The wait is relative to the count before sending, because a row can send several
            // messages to the same spy.
            const auto antes = binarias.count();
            QVERIFY(ws->sendBinary("2"));
            QTRY_COMPARE(binarias.count(), antes + 1);
        } else if (passo == QLatin1String("!erro")) {
            // Emits the signal directly, without a network fault. Slots connected directly run
            // within this call, so the lost confirmation is checked without waiting.
            Q_EMIT canal->error(QAbstractSocket::NetworkError);
            QVERIFY(!b.conectado);
        } else if (passo == QLatin1String("!fim")) {
            ws->close();
            QTRY_VERIFY(!b.operadorLogado());
        } else {
            const auto antes = recebidas.count();
            QVERIFY(ws->send(passo));
            QTRY_COMPARE(recebidas.count(), antes + 1);
        }
    }
    QCOMPARE(b.operadorLogado(), logado);
    if (!logado) {
        QCOMPARE(estado(), QStringLiteral("---"));
        QVERIFY(!b.conectado);
        QVERIFY(!b.channel());
        QTRY_COMPARE(ws->openCount(), 0);
    } else {
        QCOMPARE(b.channel(), canal.data());
    }
}

void BalcoControllerTest::deslogarClosesTheChannelEvenBeforeAMessage()
{
    logarComCanal();
    // conectado tells whether a message has confirmed the channel, not whether the socket is open.
    // A logout that relied on it would leave this socket open.
    QVERIFY(!BalcoController::instance().conectado);
    QSignalSpy fechou(ws.get(), &FakeWs::clientClosed);
    BalcoController::instance().deslogar();
    // The controller lets go of the channel at once, whereas the close reaches the server later,
    // hence the wait on the spy.
    QVERIFY(!BalcoController::instance().channel());
    QVERIFY(fechou.wait(5000));
}

void BalcoControllerTest::staleChannelsEndAfterANewLoginChangesNothing()
{
    logarComCanal();
    auto &b = BalcoController::instance();
    QVERIFY(ws->send(QStringLiteral("1")));
    QTRY_VERIFY(b.conectado);
    QPointer<QWebSocket> primeiro = b.channel();

    // Out and straight in again: the first channel is still closing when the second opens.
    b.deslogar();
    // Register 102 tells this login from the first, which used the default 101. The end of the old
    // channel must not clear the new values.
    logarOperador(102);
    QTRY_COMPARE(ws->connections.size(), qsizetype(2));
    // Both ends of the first channel must have finished before the login is checked; otherwise the
    // test could pass before the late end had happened. A destroyed socket counts as ended.
    QTRY_VERIFY(!primeiro || primeiro->state() == QAbstractSocket::UnconnectedState);
    QTRY_VERIFY(!ws->connections.first().socket
                || ws->connections.first().socket->state() == QAbstractSocket::UnconnectedState);
    QVERIFY(b.operadorLogado());
    QCOMPARE(*b.caixa, 102);
    QTRY_VERIFY(b.channel() && b.channel()->state() == QAbstractSocket::ConnectedState);

    // The new channel keeps its own rule: a first message only confirms.
    QSignalSpy recebidas(b.channel(), &QWebSocket::textMessageReceived);
    QVERIFY(ws->send(QStringLiteral("2")));
    QTRY_COMPARE(recebidas.count(), 1);
    QVERIFY(b.operadorLogado());
}

void BalcoControllerTest::noSecondChannelWhileTheTokenIsAwaited()
{
    // The token takes 300 ms, so both setCaixa() calls below fall into the gap where the login is
    // complete but no channel exists yet.
    api->setTokenReply(FakeApi::Reply::ok("tok-lento").after(300));
    logarOperador();
    auto &b = BalcoController::instance();
    b.setCaixa(103); // all three set again while the first token is on its way
    b.setCaixa(104);
    QTRY_COMPARE(ws->connections.size(), qsizetype(1));
    QTRY_VERIFY(b.channel() && b.channel()->state() == QAbstractSocket::ConnectedState);
    QSignalSpy recebidas(b.channel(), &QWebSocket::textMessageReceived);
    QVERIFY(ws->send(QStringLiteral("1")));
    QTRY_COMPARE(recebidas.count(), 1);
    QCOMPARE(api->requestsTo(QStringLiteral("AuthApi/AuthApi")).size(), qsizetype(1));
    QCOMPARE(ws->connections.size(), qsizetype(1));
}

void BalcoControllerTest::logoutWhileTheTokenIsAwaitedOpensNothing()
{
    api->setTokenReply(FakeApi::Reply::ok("tok-lento").after(200));
    // Watching the shared network manager lets the test wait for the token reply itself, which
    // comes after the logout, instead of for a fixed time.
    QSignalSpy respostas(&HttpService::network(), &QNetworkAccessManager::finished);
    logarOperador();
    BalcoController::instance().deslogar();
    QVERIFY(respostas.wait(5000)); // the late token is in
    QCoreApplication::processEvents();
    QVERIFY(!BalcoController::instance().channel());
    QCOMPARE(ws->connections.size(), qsizetype(0));

    // The next login opens its own channel.
    api->setTokenReply(std::nullopt);
    logarComCanal();
    QCOMPARE(ws->connections.size(), qsizetype(1));
}

void BalcoControllerTest::tokenFailureKeepsTheOperatorWithoutChannel()
{
    api->setTokenReply(FakeApi::Reply::fail(QStringLiteral("chave recusada")));
    MessageCapture console;
    logarOperador();
    QTRY_VERIFY(console.contains(QStringLiteral("Erro ao conectar ao WebSocket: Exception: Erro ao obter token: chave recusada")));
    auto &b = BalcoController::instance();
    QVERIFY(b.operadorLogado());
    QVERIFY(!b.conectado);
    QVERIFY(!b.channel());
    QCOMPARE(ws->connections.size(), qsizetype(0));

    // The next setter with all three set tries again.
    api->setTokenReply(std::nullopt);
    // Register 101 is already set, so even a setter call that changes no value starts a new
    // attempt.
    b.setCaixa(101);
    QTRY_COMPARE(ws->connections.size(), qsizetype(1));
}

void BalcoControllerTest::conectarWhileConfirmedOpensNothing()
{
    logarComCanal();
    auto &b = BalcoController::instance();
    QVERIFY(ws->send(QStringLiteral("0")));
    QTRY_VERIFY(b.conectado);
    QWebSocket *canal = b.channel();
    // With the channel confirmed, neither the direct call nor a setter may replace it: the socket
    // stays the same and the token count stays at one.
    await(b.conectarWebSocket());
    b.setCaixa(105);
    QCOMPARE(b.channel(), canal);
    QCOMPARE(api->requestsTo(QStringLiteral("AuthApi/AuthApi")).size(), qsizetype(1));
}

// Unlike a failed token, which keeps the operator, a failed handshake ends the login as well.
void BalcoControllerTest::refusedHandshakeLogsOutAndTellsWhy()
{
    // A server port that answers no WebSocket: the channel ends before it ever opened.
    FakeApi semCanal;
    QVERIFY(semCanal.start());
    MessageCapture console;
    logarOperador();
    QTRY_VERIFY(!BalcoController::instance().operadorLogado());
    QTRY_VERIFY(console.contains(QStringLiteral("Erro ao conectar ao WebSocket: ")));
    QVERIFY(!BalcoController::instance().channel());
}

void BalcoControllerTest::operadorJsonLeavesThePasswordOut()
{
    auto op = operadorUm();
    op.idOrganizacao = 3;
    // Comparing the dumped text pins the key order and the null for an unset value, along with the
    // absence of the password that operadorUm() fills in.
    QCOMPARE(QString::fromStdString(op.toJson().dump()),
             QStringLiteral(R"({"nomeOperador":"Caixa Um","permiteExclusaoCupomBalco":null,"idOrganizacao":3,"idOperador":9})"));
}

// One character too few or too many must fail just like a different password. With no stored
// password, or an empty one, even empty input is refused; otherwise leaving the field blank would
// pass.
void BalcoControllerTest::senhaExclusaoVenda_data()
{
    QTest::addColumn<std::optional<QString>>("senha");
    QTest::addColumn<QString>("digitada");
    QTest::addColumn<bool>("confere");
    QTest::newRow("same") << std::optional<QString>(QStringLiteral("s3nh@")) << QStringLiteral("s3nh@") << true;
    QTest::newRow("accents") << std::optional<QString>(QStringLiteral("ção")) << QStringLiteral("ção") << true;
    QTest::newRow("other") << std::optional<QString>(QStringLiteral("s3nh@")) << QStringLiteral("s3nh!") << false;
    QTest::newRow("prefix") << std::optional<QString>(QStringLiteral("s3nh@")) << QStringLiteral("s3nh") << false;
    QTest::newRow("longer") << std::optional<QString>(QStringLiteral("s3nh@")) << QStringLiteral("s3nh@@") << false;
    QTest::newRow("none never") << std::optional<QString>() << QString() << false;
    QTest::newRow("empty never") << std::optional<QString>(QString()) << QString() << false;
}

void BalcoControllerTest::senhaExclusaoVenda()
{
    QFETCH(std::optional<QString>, senha);
    QFETCH(QString, digitada);
    QFETCH(bool, confere);
    Operador op;
    op.senhaExclusaoVenda = senha;
    QCOMPARE(op.confereSenhaExclusaoVenda(digitada), confere);
}

TARVICO_TEST_MAIN(BalcoControllerTest)
#include "balco_controller_test.moc"
