/*
 * Checks that a ConnectionWrapper shows its page while the link is up and an OfflineScreen while
 * it is down. isLinkUp is tested directly, then the same rule through guards that a fake network
 * feeds. installFakeNetwork comes before the guard is built: it sets the answer to the first check
 * and returns the object that sends later reports and counts the monitors made and still live. The
 * factory is shared state, so cleanup empties it after each test.
 */
#include "fakes_home.h"
#include "screens/home_erp_screen.h"
#include "test_support.h"
#include "widgets/connection_wrapper.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

using namespace TestSupport;
// Lets the type be a test data column; the macro has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(ConnectivityReport)

namespace {
// A page with input, to see whether it was kept or made anew.
QWidget *paginaComCampo()
{
    auto *page = new QLineEdit();
    page->setObjectName(QStringLiteral("pagina"));
    return page;
}
} // namespace

class ConnectionWrapperTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { resetState(); }
    // An empty factory, so that the fake of one test is not picked up by the next.
    void cleanup() { setConnectivityFactory({}); }

    void upDownRule_data();
    void upDownRule();
    void startsWithPageThenOfflineWhenCheckAnswers();
    void sameResultTwiceKeepsThePage();
    void pageIsMadeAnewWhenLinkReturns();
    void offlineScreenTexts();
    void oneGuardAcrossErpPageChanges();
    void reportAfterGuardIsGoneChangesNothing();
};

// One link of wifi, ethernet, mobile, vpn or other is enough for up. Bluetooth counts for nothing:
// it does not spoil wifi and does not lift none. An empty report is down.
void ConnectionWrapperTest::upDownRule_data()
{
    QTest::addColumn<ConnectivityReport>("report");
    QTest::addColumn<bool>("up");
    QTest::newRow("wifi") << ConnectivityReport{LinkKind::wifi} << true;
    QTest::newRow("ethernet") << ConnectivityReport{LinkKind::ethernet} << true;
    QTest::newRow("mobile") << ConnectivityReport{LinkKind::mobile} << true;
    QTest::newRow("vpn") << ConnectivityReport{LinkKind::vpn} << true;
    QTest::newRow("other") << ConnectivityReport{LinkKind::other} << true;
    QTest::newRow("wifi+bluetooth") << ConnectivityReport{LinkKind::wifi, LinkKind::bluetooth} << true;
    QTest::newRow("none") << ConnectivityReport{LinkKind::none} << false;
    QTest::newRow("bluetooth alone") << ConnectivityReport{LinkKind::bluetooth} << false;
    QTest::newRow("none+bluetooth") << ConnectivityReport{LinkKind::none, LinkKind::bluetooth} << false;
    QTest::newRow("empty") << ConnectivityReport{} << false;
}

void ConnectionWrapperTest::upDownRule()
{
    QFETCH(ConnectivityReport, report);
    QFETCH(bool, up);
    QCOMPARE(isLinkUp(report), up);

    // The same rule through a guard, on its first check and on a change report.
    auto &network = installFakeNetwork(report);
    ConnectionWrapper guard(paginaComCampo);
    guard.show();
    // The first check answers later, so this waits; reports sent through the fake take effect
    // before report returns, hence the plain QCOMPARE further down.
    QTRY_COMPARE(guard.online(), up);
    // Page and offline screen exclude each other: exactly one of them exists in either state.
    QCOMPARE(guard.currentPage() != nullptr, up);
    QCOMPARE(guard.findChild<OfflineScreen *>() != nullptr, !up);

    // Sends the opposite state and then the row's own report again, so each row crosses the change
    // in both directions.
    network.report({up ? LinkKind::none : LinkKind::ethernet});
    QCOMPARE(guard.online(), !up);
    network.report(report);
    QCOMPARE(guard.online(), up);
    // For an up row the offline screen must be gone from the guard's children as soon as report
    // returns; a deleteLater alone would leave it to be found here.
    QCOMPARE(guard.findChild<OfflineScreen *>() != nullptr, !up);
}

// Until the first answer comes the guard takes the link as up and shows the page.
void ConnectionWrapperTest::startsWithPageThenOfflineWhenCheckAnswers()
{
    installFakeNetwork({LinkKind::none});
    ConnectionWrapper guard(paginaComCampo);
    QVERIFY(guard.currentPage()); // before the first check answers
    guard.show();
    QTRY_VERIFY(!guard.currentPage());
    QVERIFY(guard.findChild<OfflineScreen *>()->isVisible());
}

// Only a change between up and down matters: going from wifi to ethernet and then to vpn with
// bluetooth stays up, so the widget and the text typed in it survive.
void ConnectionWrapperTest::sameResultTwiceKeepsThePage()
{
    auto &network = installFakeNetwork({LinkKind::wifi});
    ConnectionWrapper guard(paginaComCampo);
    guard.show();
    auto *page = qobject_cast<QLineEdit *>(guard.currentPage());
    QVERIFY(page);
    QTest::keyClicks(page, QStringLiteral("digitado"));
    network.report({LinkKind::ethernet});
    network.report({LinkKind::vpn, LinkKind::bluetooth});
    QCOMPARE(guard.currentPage(), page);
    QCOMPARE(page->text(), QStringLiteral("digitado"));
    QCOMPARE(network.monitorsMade, 1);
}

void ConnectionWrapperTest::pageIsMadeAnewWhenLinkReturns()
{
    auto &network = installFakeNetwork({LinkKind::wifi});
    ConnectionWrapper guard(paginaComCampo);
    guard.show();
    // A QPointer turns null when its widget is destroyed, so the check below proves that the page
    // was deleted and not just hidden.
    QPointer<QLineEdit> page = qobject_cast<QLineEdit *>(guard.currentPage());
    QTest::keyClicks(page, QStringLiteral("digitado"));
    // Bluetooth alone counts as down.
    network.report({LinkKind::bluetooth});
    QVERIFY(!page); // removed, with its input
    network.report({LinkKind::wifi});
    auto *novo = qobject_cast<QLineEdit *>(guard.currentPage());
    QVERIFY(novo);
    // A child added to a parent already on screen stays hidden until it is shown, so the guard has
    // to show the new page itself.
    QVERIFY(novo->isVisible());
    QCOMPARE(novo->text(), QString());
    QVERIFY(!guard.findChild<OfflineScreen *>());
}

void ConnectionWrapperTest::offlineScreenTexts()
{
    installFakeNetwork({LinkKind::none});
    ConnectionWrapper guard(paginaComCampo);
    guard.resize(600, 400);
    guard.show();
    QTRY_VERIFY(guard.findChild<OfflineScreen *>());
    auto *offline = guard.findChild<OfflineScreen *>();
    auto *title = offline->findChild<QLabel *>(QStringLiteral("offlineTitle"));
    QCOMPARE(title->text(), QStringLiteral("Sem conexão com a internet"));
    QVERIFY(title->font().bold());
    QCOMPARE(title->font().pixelSize(), 20);
    QCOMPARE(offline->findChild<QLabel *>(QStringLiteral("offlineWaiting"))->text(), QStringLiteral("Aguardando reconexão..."));
    // There is no retry button; the page comes back through the next network report.
    QVERIFY(offline->findChildren<QAbstractButton *>().isEmpty());
    QTRY_VERIFY(title->isVisible() && title->height() > 0);
    grab(&guard, QStringLiteral("offline_screen"));
}

// The guard belongs to the screen and not to the page, so navigation must neither replace it nor
// subscribe again.
void ConnectionWrapperTest::oneGuardAcrossErpPageChanges()
{
    setLoggedIn();
    auto &network = installFakeNetwork({LinkKind::wifi});
    HomeErpScreen erp([](int) {});
    erp.resize(1000, 700);
    erp.show();
    auto *guard = erp.guard();
    QTRY_VERIFY(guard->currentPage());

    network.report({LinkKind::none});
    QVERIFY(!guard->currentPage());
    // Navigating while offline builds no page, but the target is remembered: when the link returns
    // the page is the NfeList of the last call, and Produtos is passed over.
    erp._onNavigated(QStringLiteral("Produtos"));
    erp._onNavigated(QStringLiteral("NFe"));
    // Still the offline screen, in the same guard, with one subscription.
    QCOMPARE(erp.guard(), guard);
    QVERIFY(!guard->currentPage());
    QVERIFY(guard->findChild<OfflineScreen *>()->isVisible());
    QCOMPARE(network.monitorsMade, 1);
    QCOMPARE(network.live, 1);

    network.report({LinkKind::ethernet});
    QVERIFY(guard->currentPage());
    QCOMPARE(guard->currentPage()->metaObject()->className(), "NfeList");
    QVERIFY(guard->currentPage()->isVisible());
}

// The inner block ends the guard's life before the report is sent; live falling from 1 to 0 shows
// that its monitor went with it.
void ConnectionWrapperTest::reportAfterGuardIsGoneChangesNothing()
{
    auto &network = installFakeNetwork({LinkKind::wifi});
    {
        ConnectionWrapper guard(paginaComCampo);
        guard.show();
        QCOMPARE(network.live, 1);
    }
    QCOMPARE(network.live, 0);
    network.report({LinkKind::none}); // nobody listens any more; nothing breaks
}

TARVICO_TEST_MAIN(ConnectionWrapperTest)
#include "connection_wrapper_test.moc"
