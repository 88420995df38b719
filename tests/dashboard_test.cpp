/*
 * Drives the dashboard page against a fake API and checks its figures, sales chart, error path,
 * banner, notification, keyboard use and speed. Most tests set a reply for Tarvico/Dashboard, then
 * create and show a HomePage, wait until state().loading turns false, and read the labels by
 * object name or ask GraficoVendas what it drew. The reply has to be set before the page is shown,
 * because showing it starts the request. The logged-in employee and the bannerExibido flag live in
 * the AppController singleton, so init() resets them and cleanup() ends any dialog left open.
 */
#include "fakes_home.h"
#include "pause_meter.h"
#include "pages/erp/grafico_vendas.h"
#include "pages/erp/home.h"
#include "providers/app_controller.h"
#include "screens/home_screen.h"
#include "test_support.h"
#include "widgets/spinner.h"

#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

using namespace TestSupport;
using Json = nlohmann::json;

namespace {

const QString kErro = QStringLiteral("Ocorreu um erro ao tentar buscar os dados do dashboard");

// The three counts differ, so a value on the wrong card is noticed. The chart tests rely on the
// order of the sales: index 3 is the tallest bar (2980.9) and index 2 the shortest (1675.25).
Json dashboard()
{
    return Json::parse(R"({"numNfce": 148, "numNfe": 37, "numNfse": 12,
        "vendas": [{"key": "11/03", "value": 1840.5}, {"key": "12/03", "value": 2310.0},
                   {"key": "13/03", "value": 1675.25}, {"key": "14/03", "value": 2980.9},
                   {"key": "15/03", "value": 2455.4}]})");
}

// A missing label gives "<ausente>", so the comparison fails with a readable text instead of
// reading through a null pointer.
QString texto(QWidget *root, const QString &name)
{
    auto *label = root->findChild<QLabel *>(name);
    return label ? label->text() : QStringLiteral("<ausente>");
}

// The error reaches the user through the shared error dialog; where the dialogs are not
// built yet it reaches the debug console instead.
bool erroMostrado(const MessageCapture &capture, const QString &text)
{
    if (auto *dialog = openDialog()) {
        for (auto *label : dialog->findChildren<QLabel *>())
            if (label->text() == text)
                return true;
    }
    return capture.contains(text);
}

// The banner dialog cannot be dismissed by closing it, so end each dialog directly.
void fecharDialogos()
{
    // Ending one dialog can let another open, so events are run and the search is repeated until
    // openDialog() finds none.
    while (auto *dialog = openDialog()) {
        dialog->done(QDialog::Rejected);
        QCoreApplication::processEvents();
    }
}

// Needs setLoggedIn() first, because it writes through the current employee. An absent value and
// an empty string are different cases here: an empty banner lets the notification through, an
// absent one does not.
void setOrganizacao(std::optional<QString> banner, std::optional<QString> texto)
{
    auto &f = *AppController::instance().funcionario;
    f.organizacao.tarvicoNotificacaoBanner = std::move(banner);
    f.organizacao.tarvicoNotificacaoTexto = std::move(texto);
}

} // namespace

class DashboardTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The reset comes before the login, since the login is part of the state that the tests
        // start from.
        resetState();
        setLoggedIn();
        installFakeNetwork({LinkKind::ethernet});
        installFakeNotifications();
    }
    void cleanup()
    {
        // A dialog left open would be found by openDialog() in the next test and taken for its
        // own.
        fecharDialogos();
        setConnectivityFactory({});
    }

    void showsTheFiguresFromOneRequest();
    void repeatedLabelKeepsFirstPlaceWithLastValue();
    void emptySalesShowCardsAndEmptyChart();
    void integralValueIsReadAsReal();
    void failureShowsErrorAndKeepsSpinner_data();
    void failureShowsErrorAndKeepsSpinner();
    void bannerAndNotification_data();
    void bannerAndNotification();
    void laterShowingsAfterBannerShowNeither();
    void notificationFailureGoesToDebugConsole();
    void barsHaveRoundedCorners();
    void touchingABarShowsItsValue();
    void hugeValuesDrawFiniteLabels_data();
    void hugeValuesDrawFiniteLabels();
    void twentyThousandBarsWithoutPausingTheWindow();
    void pageScrollsByKeys();
    void homeScreenPicture();
};

void DashboardTest::showsTheFiguresFromOneRequest()
{
    FakeApi api;
    QVERIFY(api.start());
    api.on("GET", QStringLiteral("Tarvico/Dashboard"), FakeApi::Reply::ok(dashboard()));
    // The page is declared after the API, so it is destroyed first and never outlives the server
    // it talks to.
    HomePage page;
    page.resize(1000, 800);
    page.show();
    // The event loop has not run since show(), so the reply cannot have been handled yet and the
    // spinner must still be there.
    QVERIFY(page.findChild<Spinner *>());
    QTRY_VERIFY(!page.state().loading);

    const auto requests = api.apiRequests();
    // The cards and the chart are all filled from this one request, which carries no query and the
    // token of the logged-in user.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QByteArray("GET"));
    QCOMPARE(requests[0].path, QStringLiteral("Tarvico/Dashboard"));
    QCOMPARE(requests[0].query, QByteArray());
    QCOMPARE(requests[0].header("Authorization"), QByteArray("Bearer tok-1"));

    QCOMPARE(texto(&page, QStringLiteral("ola")), QStringLiteral("Olá Ana Demo, GR: 3"));
    QCOMPARE(texto(&page, QStringLiteral("usuario")), QStringLiteral("Usuário: ana@demo.com.br"));
    QCOMPARE(texto(&page, QStringLiteral("cardNfeTitulo")), QStringLiteral("NF-e"));
    QCOMPARE(texto(&page, QStringLiteral("cardNfeValor")), QStringLiteral("37"));
    QCOMPARE(texto(&page, QStringLiteral("cardNfseTitulo")), QStringLiteral("NFS-e"));
    QCOMPARE(texto(&page, QStringLiteral("cardNfseValor")), QStringLiteral("12"));
    QCOMPARE(texto(&page, QStringLiteral("cardNfceTitulo")), QStringLiteral("NFC-e"));
    QCOMPARE(texto(&page, QStringLiteral("cardNfceValor")), QStringLiteral("148"));
    QCOMPARE(texto(&page, QStringLiteral("graficoTitulo")), QStringLiteral("Vendas dos últimos 5 dias"));
    QVERIFY(!page.findChild<Spinner *>());

    auto *view = page.findChild<GraficoVendas *>(QStringLiteral("graficoVendas"));
    QVERIFY(view);
    const QStringList rotulos{"11/03", "12/03", "13/03", "14/03", "15/03"};
    QCOMPARE(view->rotulos(), rotulos);
    QCOMPARE(view->alturas().size(), 5);
    QCOMPARE(view->alturas()[3], 2980.9);
    // Every label is drawn under its bar, and the value labels climb from zero.
    QTRY_VERIFY(view->width() > 300);
    // grab() paints the chart at its present size, so the two lists of drawn labels below describe
    // a finished painting.
    view->grab();
    QCOMPARE(view->rotulosDesenhados(), rotulos);
    // The tallest bar is 2980.9, yet the axis runs on to 4000 and not just to the next thousand.
    QCOMPARE(view->marcasDesenhadas(), (QStringList{"0", "1000", "2000", "3000", "4000"}));
    // Width to height 2.5, at most 400 high past 600 wide.
    QCOMPARE(view->heightForWidth(500), 200);
    // 1200 / 2.5 would be 480, so the limit of 400 applies; 500 / 2.5 = 200 stays below it.
    QCOMPARE(view->heightForWidth(1200), 400);
}

void DashboardTest::repeatedLabelKeepsFirstPlaceWithLastValue()
{
    FakeApi api;
    QVERIFY(api.start());
    api.on("GET", QStringLiteral("Tarvico/Dashboard"), FakeApi::Reply::ok(Json::parse(R"({"numNfce": 1, "numNfe": 2,
        "numNfse": 3, "vendas": [{"key": "a", "value": 1.5}, {"key": "b", "value": 2.5}, {"key": "a", "value": 9.5}]})")));
    HomePage page;
    page.show();
    QTRY_VERIFY(!page.state().loading);
    // The list keeps the order of first appearance: the second "a" overwrites 1.5 with 9.5 in
    // place and does not move behind "b".
    const QList<QPair<QString, double>> expected{{"a", 9.5}, {"b", 2.5}};
    QCOMPARE(page.state().vendas, expected);
}

void DashboardTest::emptySalesShowCardsAndEmptyChart()
{
    FakeApi api;
    QVERIFY(api.start());
    api.on("GET", QStringLiteral("Tarvico/Dashboard"),
           FakeApi::Reply::ok(Json::parse(R"({"numNfce": 0, "numNfe": 0, "numNfse": 0, "vendas": []})")));
    HomePage page;
    page.show();
    QTRY_VERIFY(!page.state().loading);
    // A count of zero is shown as "0", not as an empty card.
    QCOMPARE(texto(&page, QStringLiteral("cardNfeValor")), QStringLiteral("0"));
    auto *view = page.findChild<GraficoVendas *>(QStringLiteral("graficoVendas"));
    QVERIFY(view);
    QCOMPARE(view->alturas().size(), 0);
    // Painting without a single bar has to work too: there is no largest value to scale the axis
    // by.
    view->grab();
    QVERIFY(view->rotulosDesenhados().isEmpty());
}

void DashboardTest::integralValueIsReadAsReal()
{
    // The server may write 5 for 5.0; the reading rules take both as a real.
    FakeApi api;
    QVERIFY(api.start());
    api.on("GET", QStringLiteral("Tarvico/Dashboard"), FakeApi::Reply::ok(Json::parse(R"({"numNfce": 0, "numNfe": 0,
        "numNfse": 0, "vendas": [{"key": "x", "value": 5}]})")));
    HomePage page;
    page.show();
    QTRY_VERIFY(!page.state().loading);
    // value(0) gives a pair with 0.0 when the list is empty, so a lost entry fails the comparison
    // instead of stopping the program.
    QCOMPARE(page.state().vendas.value(0).second, 5.0);
}

void DashboardTest::failureShowsErrorAndKeepsSpinner_data()
{
    QTest::addColumn<QString>("reply"); // "fail" for an error envelope, else the content
    // Each row breaks one thing: the request itself, a count, the sales list, one of its elements
    // or the whole content. All of them must end in the same error, with no half-filled page.
    QTest::newRow("request fails") << QStringLiteral("fail");
    QTest::newRow("missing count") << QStringLiteral(R"({"numNfce": 1, "numNfe": 2, "vendas": []})");
    QTest::newRow("count as text") << QStringLiteral(R"({"numNfce": "1", "numNfe": 2, "numNfse": 3, "vendas": []})");
    QTest::newRow("vendas missing") << QStringLiteral(R"({"numNfce": 1, "numNfe": 2, "numNfse": 3})");
    QTest::newRow("value as text") << QStringLiteral(R"({"numNfce": 1, "numNfe": 2, "numNfse": 3, "vendas": [{"key": "a", "value": "1.5"}]})");
    QTest::newRow("element not object") << QStringLiteral(R"({"numNfce": 1, "numNfe": 2, "numNfse": 3, "vendas": [1]})");
    QTest::newRow("content not object") << QStringLiteral("[]");
}

void DashboardTest::failureShowsErrorAndKeepsSpinner()
{
    QFETCH(QString, reply);
    FakeApi api;
    QVERIFY(api.start());
    api.on("GET", QStringLiteral("Tarvico/Dashboard"),
           reply == QStringLiteral("fail") ? FakeApi::Reply::fail(QStringLiteral("falhou"))
                                           : FakeApi::Reply::ok(Json::parse(reply.toStdString())));
    // The capture starts before the page exists, so a message written early is not missed.
    MessageCapture capture;
    HomePage page;
    page.show();
    // The test waits for the error and not for loading, because loading stays true after a
    // failure.
    QTRY_VERIFY(erroMostrado(capture, kErro));
    QVERIFY(page.state().loading);
    QVERIFY(page.findChild<Spinner *>());
    QVERIFY(!page.findChild<GraficoVendas *>());
}

void DashboardTest::bannerAndNotification_data()
{
    QTest::addColumn<std::optional<QString>>("banner");
    QTest::addColumn<std::optional<QString>>("texto");
    QTest::addColumn<bool>("bannerExibido");
    QTest::addColumn<bool>("toast");
    // none is a field that was not sent, empty one that was sent without text. The rows show the
    // difference: with the same text, an empty banner leads to the toast and an absent banner to
    // nothing.
    const std::optional<QString> none;
    const std::optional<QString> picture = QStringLiteral("iVBORw0KGgo=");
    const std::optional<QString> empty = QString();
    const std::optional<QString> text = QStringLiteral("Promoção de março");
    // The banner wins over the text: when both are set, the dialog opens and no toast is sent.
    QTest::newRow("banner and text: dialog only") << picture << text << true << false;
    QTest::newRow("banner, no text") << picture << none << true << false;
    QTest::newRow("empty banner and text: toast only") << empty << text << false << true;
    QTest::newRow("no banner and text: nothing") << none << text << false << false;
    QTest::newRow("empty banner, empty text") << empty << empty << false << false;
}

void DashboardTest::bannerAndNotification()
{
    QFETCH(std::optional<QString>, banner);
    QFETCH(std::optional<QString>, texto);
    QFETCH(bool, bannerExibido);
    QFETCH(bool, toast);
    setOrganizacao(banner, texto);
    // Installed once more to get a reference to the fake that the page will use.
    auto &notifications = installFakeNotifications();

    FakeApi api;
    QVERIFY(api.start());
    api.on("GET", QStringLiteral("Tarvico/Dashboard"), FakeApi::Reply::ok(dashboard()));
    HomePage page;
    page.show();
    QTRY_VERIFY(!page.state().loading);
    QTRY_COMPARE(notifications.toasts.size(), toast ? 1 : 0);
    // Only a banner sets the flag; a toast leaves it false.
    QCOMPARE(AppController::instance().bannerExibido, bannerExibido);
    if (bannerExibido) {
        QTRY_VERIFY(openDialog());
        QCOMPARE(openDialog()->objectName(), QStringLiteral("imageModal"));
        // The banner is closed the way a user does it, through its OK button, and must then be
        // gone.
        QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
        QTRY_VERIFY(!openDialog());
    } else {
        QVERIFY(!openDialog());
    }
    // The banner needs no request of its own: the one request is the dashboard's.
    QCOMPARE(api.apiRequests().size(), 1);
    if (toast) {
        const auto &t = notifications.toasts[0];
        QCOMPARE(t.id, 1);
        QCOMPARE(t.title, QStringLiteral("Notificação Tarvico"));
        // The one row that expects a toast has a text, so the optional holds a value here.
        QCOMPARE(t.body, *texto);
        QCOMPARE(t.imageAlt, QStringLiteral("Notificação"));
        QVERIFY(!t.imageQuery);
        QVERIFY(t.imageUri.endsWith(QStringLiteral("/notification_image.png")));
        QCOMPARE(notifications.identities.value(0).appName, QStringLiteral("Tarvico"));
    }
}

void DashboardTest::laterShowingsAfterBannerShowNeither()
{
    setOrganizacao(QStringLiteral("iVBORw0KGgo="), QStringLiteral("Aviso"));
    auto &notifications = installFakeNotifications();
    FakeApi api;
    QVERIFY(api.start());
    api.on("GET", QStringLiteral("Tarvico/Dashboard"), FakeApi::Reply::ok(dashboard()));
    {
        // The inner block destroys the first page before the logout, so only the second page can
        // open a dialog or send a toast afterwards.
        HomePage first;
        first.show();
        QTRY_VERIFY(!first.state().loading);
        QVERIFY(AppController::instance().bannerExibido);
        fecharDialogos();
    }
    // Logging out keeps the flag for the run.
    AppController::instance().deslogar();
    setLoggedIn();
    // Banner and text are set again after the new login, so the flag kept in AppController is the
    // only thing left that can hold them back.
    setOrganizacao(QStringLiteral("iVBORw0KGgo="), QStringLiteral("Aviso"));
    HomePage second;
    second.show();
    QTRY_VERIFY(!second.state().loading);
    QVERIFY(!openDialog());
    // The notifications are not even initialized, which shows that the flag is checked before that
    // step.
    QCOMPARE(notifications.initializeCalls, 0);
    QCOMPARE(notifications.toasts.size(), 0);
    QCOMPARE(api.apiRequests().size(), 2); // each showing asks again
}

void DashboardTest::notificationFailureGoesToDebugConsole()
{
    // An empty banner with a text is the combination that leads to a toast, and refuse then makes
    // the fake turn it down.
    setOrganizacao(QString(), QStringLiteral("Aviso"));
    auto &notifications = installFakeNotifications();
    notifications.refuse = true;
    FakeApi api;
    QVERIFY(api.start());
    api.on("GET", QStringLiteral("Tarvico/Dashboard"), FakeApi::Reply::ok(dashboard()));
    MessageCapture capture;
    HomePage page;
    page.show();
    QTRY_VERIFY(capture.contains(QStringLiteral("Erro ao exibir a notificação: ")));
    // A refused notification does not disturb the page: the figures still load and no error dialog
    // opens.
    QTRY_VERIFY(!page.state().loading);
    QVERIFY(!openDialog());
}

void DashboardTest::barsHaveRoundedCorners()
{
    FakeApi api;
    QVERIFY(api.start());
    api.on("GET", QStringLiteral("Tarvico/Dashboard"), FakeApi::Reply::ok(dashboard()));
    HomePage page;
    page.resize(1000, 800);
    page.show();
    QTRY_VERIFY(!page.state().loading);
    auto *view = page.findChild<GraficoVendas *>(QStringLiteral("graficoVendas"));
    QTRY_VERIFY(view->width() > 300);
    QCoreApplication::processEvents();
    // The image is read at widget coordinates below, which matches only while one logical pixel is
    // one image pixel.
    const QImage image = view->grab().toImage();

    // The tallest bar, where the view shows it.
    const QRect barra = view->barra(3).toAlignedRect();
    // toAlignedRect() rounds outward, hence the tolerance: a bar 20 wide that starts at 100.5
    // covers 100 to 121 and measures 21. The height leaves room for the probe 6 pixels below the
    // top edge.
    QVERIFY2(barra.width() >= 19 && barra.width() <= 21 && barra.height() > 50, qPrintable(QStringLiteral("%1x%2").arg(barra.width()).arg(barra.height())));
    // Asks for strong blue and little red. A white or light grey background has a lot of red and
    // fails, and so does a corner pixel that is mostly background.
    const auto azul = [&](QPoint p) {
        const QColor c = image.pixelColor(p);
        return c.blue() > 200 && c.red() < 80;
    };
    QVERIFY(azul(barra.center()));
    QVERIFY(azul(QPoint(barra.center().x(), barra.top() + 1)));  // the top edge
    QVERIFY(azul(QPoint(barra.left() + 1, barra.top() + 6)));    // the side, under the corner
    QVERIFY(!azul(QPoint(barra.left(), barra.top())));           // the corner itself is round
    QVERIFY(!azul(QPoint(barra.right(), barra.top())));
}

void DashboardTest::touchingABarShowsItsValue()
{
    FakeApi api;
    QVERIFY(api.start());
    api.on("GET", QStringLiteral("Tarvico/Dashboard"), FakeApi::Reply::ok(dashboard()));
    HomePage page;
    page.resize(1000, 800);
    page.show();
    QTRY_VERIFY(!page.state().loading);
    auto *view = page.findChild<GraficoVendas *>(QStringLiteral("graficoVendas"));
    QTRY_VERIFY(view->width() > 300);
    // The move is sent straight to the view, so the real mouse pointer plays no part. The global
    // position goes along because a tooltip is placed in screen coordinates.
    const auto mover = [view](QPointF p) {
        QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
    };
    mover(view->barra(3).center());
    QTRY_VERIFY(QToolTip::isVisible());
    // The value is written in the user's locale with two decimals, so 2980.9 gets a trailing zero.
    QCOMPARE(QToolTip::text(), QLocale().toString(2980.9, 'f', 2));
    // Off the bars, above the shortest one: no tooltip.
    mover(QPointF(view->barra(2).center().x(), view->barra(2).top() - 10));
    // Qt hides a tooltip after a short delay, so this is polled and not checked at once.
    QTRY_VERIFY(!QToolTip::isVisible());
}

void DashboardTest::hugeValuesDrawFiniteLabels_data()
{
    QTest::addColumn<double>("valor");
    // So close to the end of the double range any headroom overflows: the largest double times 1.1
    // is already infinite.
    QTest::newRow("the largest double") << std::numeric_limits<double>::max();
    QTest::newRow("1e308") << 1e308;
    QTest::newRow("5e307") << 5e307;
}

// Values past what the axis can label are drawn at the largest it can: every tick label is a
// finite number, and the tooltip keeps the value that came.
void DashboardTest::hugeValuesDrawFiniteLabels()
{
    QFETCH(double, valor);
    FakeApi api;
    QVERIFY(api.start());
    Json dados = Json::parse(R"({"numNfce": 0, "numNfe": 0, "numNfse": 0, "vendas": []})");
    // The small second bar shows which value set the axis: an axis scaled to 1.0 would fail the
    // check on the largest label.
    dados["vendas"] = Json::array({Json{{"key", "x"}, {"value", valor}}, Json{{"key", "y"}, {"value", 1.0}}});
    api.on("GET", QStringLiteral("Tarvico/Dashboard"), FakeApi::Reply::ok(dados));
    MessageCapture capture;
    HomePage page;
    page.resize(1000, 800);
    page.show();
    QTRY_VERIFY(!page.state().loading);
    // The state keeps the value as it came; only the drawing is limited.
    QCOMPARE(page.state().vendas.value(0).second, valor);
    auto *view = page.findChild<GraficoVendas *>(QStringLiteral("graficoVendas"));
    QTRY_VERIFY(view->height() > 50);
    view->grab();
    QVERIFY(std::isfinite(view->eixoMaximo()));
    QCOMPARE(view->eixoMinimo(), 0.0);
    QCOMPARE(view->rotulosDesenhados(), (QStringList{"x", "y"}));
    const QStringList numeros = view->marcasDesenhadas();
    QVERIFY2(numeros.size() >= 2, qPrintable(numeros.join(QLatin1Char('|'))));
    qInfo("value labels: %s", qPrintable(numeros.join(QStringLiteral(" | "))));
    double maior = 0;
    for (const QString &rotulo : numeros) {
        bool ok = false;
        const double numero = QString(rotulo).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        QVERIFY2(ok && std::isfinite(numero), qPrintable(rotulo));
        maior = qMax(maior, numero);
    }
    // The bar reaches the top labels: the axis is not cut down to the small bar.
    QVERIFY2(maior >= 1e299, qPrintable(numeros.join(QLatin1Char('|'))));
    // "nvalid" matches both "Invalid" and "invalid" in the messages logged while the page was
    // loading and painting.
    for (const auto &line : capture.lines())
        QVERIFY2(!line.contains(QStringLiteral("inf")) && !line.contains(QStringLiteral("nvalid")), qPrintable(line));
}

// 20,000 bars, each with its label: the chart is built while the window keeps turning. The
// pause is the interface thread's CPU time between two ticks of a 5 ms timer, so a loaded
// machine does not fail it.
void DashboardTest::twentyThousandBarsWithoutPausingTheWindow()
{
    FakeApi api;
    QVERIFY(api.start());
    Json dados = Json::parse(R"({"numNfce": 1, "numNfe": 2, "numNfse": 3, "vendas": []})");
    constexpr int kBarras = 20000;
    // The values repeat from 1 to 97. The last bar is i = 19999, and 19999 % 97 + 1 = 18, the
    // figure checked further down.
    for (int i = 0; i < kBarras; ++i)
        dados["vendas"].push_back(Json{{"key", QStringLiteral("d%1").arg(i).toStdString()}, {"value", double(i % 97 + 1)}});
    api.on("GET", QStringLiteral("Tarvico/Dashboard"), FakeApi::Reply::ok(dados));
    HomePage page;
    page.resize(1000, 800);
    page.show();
    // Measuring starts right after show(), so handling the reply and building the chart both
    // count.
    PauseMeter pause;
    QElapsedTimer clock;
    clock.start();
    // The waits allow 30 seconds because a slow machine may take long in total; only the longest
    // single pause decides.
    QTRY_VERIFY_WITH_TIMEOUT(!page.state().loading, 30000);
    GraficoVendas *view = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((view = page.findChild<GraficoVendas *>(QStringLiteral("graficoVendas"))), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(view->width() > 300, 30000);
    // Three repaints with time between them, so the cost of painting a finished chart is measured
    // too and not only that of building it.
    for (int i = 0; i < 3; ++i) {
        view->update();
        QTest::qWait(20);
    }
    // Stopped before the checks and grabs below, which would otherwise count as pauses of the
    // window.
    pause.stop();
    qInfo("20,000 bars drawn after %lld ms; worst pause %.1f ms CPU (%.1f ms wall)", clock.elapsed(), pause.worstCpuMs(),
          pause.worstWallMs());
    QCOMPARE(view->rotulos().size(), kBarras);
    QCOMPARE(view->alturas().size(), kBarras);
    QCOMPARE(view->rotulos().first(), QStringLiteral("d0"));
    QCOMPARE(view->rotulos().last(), QStringLiteral("d19999"));
    QCOMPARE(view->alturas().last(), double((kBarras - 1) % 97 + 1));
    // The labels that fit are drawn, the first among them; none overlaps another.
    view->grab();
    QVERIFY(view->rotulosDesenhados().size() >= 5);
    QCOMPARE(view->rotulosDesenhados().first(), QStringLiteral("d0"));
    grab(&page, QStringLiteral("home_dashboard_20000"));
    // Checked last, after the picture has been taken, so a run that is too slow still leaves its
    // picture.
    QVERIFY2(pause.worstCpuMs() < 100, qPrintable(QString::number(pause.worstCpuMs())));
}

// The page holds texts and the chart only: in a short window it is reached by Tab, named, and
// scrolled by the keys.
void DashboardTest::pageScrollsByKeys()
{
    FakeApi api;
    QVERIFY(api.start());
    api.on("GET", QStringLiteral("Tarvico/Dashboard"), FakeApi::Reply::ok(dashboard()));
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window owns the page through the parent, so it is not deleted here.
    auto *page = new HomePage(&window);
    layout->addWidget(page);
    // 600 pixels are too low for the whole page, which gives the scroll bar a range to move in.
    window.resize(1024, 600);
    window.show();
    window.activateWindow();
    // Keyboard focus goes only to an active window, so without this wait the Tab below could be
    // lost.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(!page->state().loading);
    QVERIFY(settle());
    auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("homeScroll"));
    QVERIFY(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);

    QTest::keyClick(&window, Qt::Key_Tab);
    // The scroll area is the first stop for Tab, since the page holds nothing else that takes
    // focus.
    QTRY_VERIFY(scroll->hasFocus());
    QCOMPARE(QAccessible::queryAccessibleInterface(scroll)->text(QAccessible::Name), QStringLiteral("Home"));
    QCOMPARE(bar->value(), 0);
    QTest::keyClick(scroll, Qt::Key_Down);
    QVERIFY(bar->value() > 0);
    // Ten pages are more than the content needs; the bar stops at its maximum and does not run
    // past it.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(scroll, Qt::Key_PageDown);
    QCOMPARE(bar->value(), bar->maximum());
    QTest::keyClick(scroll, Qt::Key_PageUp);
    QVERIFY(bar->value() < bar->maximum());
    // The list names the tab stops without an accessible name, so it must be empty.
    QCOMPARE(unnamedTabStops(&window), QStringList());
}

void DashboardTest::homeScreenPicture()
{
    FakeApi api;
    QVERIFY(api.start());
    api.on("GET", QStringLiteral("Tarvico/Dashboard"), FakeApi::Reply::ok(dashboard()));
    HomeScreen home;
    home.resize(1280, 800);
    home.show();
    HomePage *page = nullptr;
    // The page may not exist at first, so each poll looks for it again and asks for its state only
    // once it is found.
    QTRY_VERIFY((page = home.findChild<HomePage *>()) && !page->state().loading);
    QTRY_VERIFY(page->findChild<GraficoVendas *>()->height() > 100);
    // An open dialog is ended first, so that the checks and the picture are of the home screen
    // alone.
    fecharDialogos();

    // What the home screen shows at 1280 x 800: the app bar's title, the greeting, the three
    // figures and the chart, each whole inside the window.
    const auto inteiro = [&home](const QString &name, const QString &text) {
        // The QVERIFY2 and QCOMPARE macros return from this lambda only: a failure is recorded,
        // but the calls after it still run.
        auto *label = home.findChild<QLabel *>(name);
        QVERIFY2(label, qPrintable(name));
        QCOMPARE(label->text(), text);
        QVERIFY2(label->isVisible(), qPrintable(name));
        // The label's position is relative to its own parent, so it is mapped to the home screen
        // before the two rectangles are compared.
        const QRect where(label->mapTo(&home, QPoint(0, 0)), label->size());
        QVERIFY2(home.rect().contains(where), qPrintable(name));
        // A label can lie inside the window and still cut its text, so the room inside it is
        // compared with the width of the text.
        QVERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(text), qPrintable(name));
    };
    inteiro(QStringLiteral("appBarTitle"), QStringLiteral("TARVICO - Home"));
    inteiro(QStringLiteral("ola"), QStringLiteral("Olá Ana Demo, GR: 3"));
    inteiro(QStringLiteral("usuario"), QStringLiteral("Usuário: ana@demo.com.br"));
    inteiro(QStringLiteral("cardNfeTitulo"), QStringLiteral("NF-e"));
    inteiro(QStringLiteral("cardNfeValor"), QStringLiteral("37"));
    inteiro(QStringLiteral("cardNfseTitulo"), QStringLiteral("NFS-e"));
    inteiro(QStringLiteral("cardNfseValor"), QStringLiteral("12"));
    inteiro(QStringLiteral("cardNfceTitulo"), QStringLiteral("NFC-e"));
    inteiro(QStringLiteral("cardNfceValor"), QStringLiteral("148"));
    inteiro(QStringLiteral("graficoTitulo"), QStringLiteral("Vendas dos últimos 5 dias"));
    auto *grafico = page->findChild<GraficoVendas *>(QStringLiteral("graficoVendas"));
    QVERIFY(grafico->isVisible());
    // The whole chart has to fit at 1280 x 800, without any scrolling.
    QVERIFY(home.rect().contains(QRect(grafico->mapTo(&home, QPoint(0, 0)), grafico->size())));
    QCOMPARE(grafico->rotulos(), (QStringList{"11/03", "12/03", "13/03", "14/03", "15/03"}));
    QVERIFY(!page->findChild<Spinner *>());
    grab(&home, QStringLiteral("home_dashboard"));
}

TARVICO_TEST_MAIN(DashboardTest)
#include "dashboard_test.moc"
