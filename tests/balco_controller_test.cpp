#include "providers/balco_controller.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace TestSupport;

namespace {

// Which of operator, register and branch are set at a notification: "ocf" letters or "-".
QString estado()
{
    const auto &b = BalcoController::instance();
    return QString(b.operador ? QLatin1Char('o') : QLatin1Char('-')) + (b.caixa ? QLatin1Char('c') : QLatin1Char('-'))
           + (b.filialSelecionada ? QLatin1Char('f') : QLatin1Char('-'));
}

void logarOperador()
{
    auto &b = BalcoController::instance();
    Operador op;
    op.nomeOperador = QStringLiteral("Caixa Um");
    op.idOperador = 9;
    b.setOperador(op);
    b.setCaixa(101);
    Filiais filial;
    filial.idFilial = 11;
    b.setFilialSelecionada(filial);
}

} // namespace

class BalcoControllerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        resetState();
        BalcoController::instance().deslogar();
    }

    void settersNotifyInLoginOrder();
    void deslogarClearsInOrderNotifyingAfterEach();
    void deslogarWithNobodyLoggedInOnlyClearsAndNotifies();
    void deslogarClosesTheConnectedChannel();
};

void BalcoControllerTest::settersNotifyInLoginOrder()
{
    QStringList seen;
    auto c = connect(&BalcoController::instance(), &BalcoController::changed, this, [&] { seen << estado(); });
    logarOperador();
    disconnect(c);
    QCOMPARE(seen, (QStringList{"o--", "oc-", "ocf"}));
    QVERIFY(BalcoController::instance().operadorLogado());
}

void BalcoControllerTest::deslogarClearsInOrderNotifyingAfterEach()
{
    logarOperador();
    QStringList seen;
    auto c = connect(&BalcoController::instance(), &BalcoController::changed, this, [&] { seen << estado(); });
    BalcoController::instance().deslogar();
    disconnect(c);
    QCOMPARE(seen, (QStringList{"-cf", "--f", "---"}));
}

void BalcoControllerTest::deslogarWithNobodyLoggedInOnlyClearsAndNotifies()
{
    QSignalSpy spy(&BalcoController::instance(), &BalcoController::changed);
    BalcoController::instance().deslogar();
    QCOMPARE(spy.count(), 3);
    QCOMPARE(estado(), QStringLiteral("---"));
}

void BalcoControllerTest::deslogarClosesTheConnectedChannel()
{
    QWebSocketServer server(QStringLiteral("pdv"), QWebSocketServer::NonSecureMode);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QWebSocket client;
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/balcoCloud").arg(server.serverPort())));
    QTRY_COMPARE(client.state(), QAbstractSocket::ConnectedState);
    QTRY_VERIFY(server.hasPendingConnections());
    QWebSocket *remote = server.nextPendingConnection();
    QSignalSpy closed(remote, &QWebSocket::disconnected);

    auto &b = BalcoController::instance();
    logarOperador();
    b.setChannel(&client);
    b.conectado = true; // a message has arrived on it
    b.deslogar();
    QVERIFY(!b.conectado);
    QCOMPARE(estado(), QStringLiteral("---"));
    QVERIFY(closed.wait(5000));
    b.setChannel(nullptr);
    delete remote;
}

TARVICO_TEST_MAIN(BalcoControllerTest)
#include "balco_controller_test.moc"
