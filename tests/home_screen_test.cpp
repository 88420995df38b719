/*
 * Drives the app's shell screens the way a user does, through menu entries, buttons and typed
 * digits, and checks which page, title, focus or login follows. Free helpers find widgets by
 * object name or type and trigger them, and the test methods then compare what the shell shows.
 * Replies, the web socket and the network link come from fakes set up before each test. Login
 * state sits in the AppController and BalcoController singletons, so it outlives a screen and has
 * to be reset between tests. Checks that wait (QTRY_) mark effects that may come after the
 * triggering call has returned.
 */
#include "fake_ws.h"
#include "fakes_home.h"
#include "pages/Balco/balco_login_screen.h"
#include "providers/app_controller.h"
#include "providers/balco_controller.h"
#include "screens/home_balco_screen.h"
#include "screens/home_erp_screen.h"
#include "screens/home_screen.h"
#include "screens/my_app.h"
#include "ponto_de_venda_fixture.h"
#include "anuncios_ouvidos.h"
#include "test_support.h"
#include "widgets/btn_alterar_ambiente.h"
#include "widgets/btn_logout.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

using namespace TestSupport;

namespace {

// Finds a menu entry by its exact text. A missing button, a button without a menu and an unknown
// text all give null, which the callers turn into a failed check that names the entry.
QAction *acao(QToolButton *button, const QString &text)
{
    if (!button || !button->menu())
        return nullptr;
    for (auto *a : button->menu()->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Writes separators as "---", so that one list comparison checks both the order of the entries and
// their grouping. The button must exist and have a menu, as neither is checked here.
QStringList rotulos(QToolButton *button)
{
    QStringList out;
    for (auto *a : button->menu()->actions())
        out << (a->isSeparator() ? QStringLiteral("---") : a->text());
    return out;
}

// Chooses an entry in the ERP or point-of-sale menu of the shell.
void escolher(QWidget *shell, const QString &label)
{
    auto *a = acao(shell->findChild<QToolButton *>(QStringLiteral("menuButton")), label);
    // A failed check leaves this helper only. The calling test runs on, and its own next check
    // sees a page that has not changed.
    QVERIFY2(a, qPrintable(label));
    // trigger() runs the slots connected to the entry without opening the menu, so callers can
    // compare the title or page straight afterwards.
    a->trigger();
}

// Works on both shells, as each has a BtnAlterarAmbiente. In a HomeScreen a real change replaces
// the shell, so callers must fetch home.shell() again before using it.
void escolherAmbiente(QWidget *shell, const QString &label)
{
    auto *a = acao(shell->findChild<BtnAlterarAmbiente *>(), label);
    QVERIFY2(a, qPrintable(label));
    a->trigger();
}

// Reads the title from the label itself, so a test sees what the user sees and can compare it with
// what paginaAtual() reports.
QString tituloErp(QWidget *shell) { return shell->findChild<QLabel *>(QStringLiteral("appBarTitle"))->text(); }

// Logs an operator in through the operator login screen on show.
void entrarNoPdv(HomeBalcoScreen *balco, const QString &caixa)
{
    auto *login = balco->loginScreen();
    QVERIFY(login);
    // The operator list loads first; the employee's own operator is then chosen.
    QTRY_COMPARE(login->findChild<QComboBox *>(QStringLiteral("operador"))->currentIndex(), 0);
    auto *campo = login->findChild<QLineEdit *>(QStringLiteral("caixa"));
    // The field can already hold the employee's own register, "101". Typing "102" without clearing
    // it first would not leave "102".
    campo->clear();
    QTest::keyClicks(campo, caixa);
    // Callers check operadorLogado() straight after this helper without waiting, so they count on
    // the login being complete once the click returns.
    QTest::mouseClick(login->findChild<QPushButton *>(QStringLiteral("entrar")), Qt::LeftButton);
}

// What the user reads on a screen: the text of every label and button that is shown.
QStringList textosVisiveis(QWidget *root)
{
    // isVisible() is also false for a widget whose parent is hidden, so the texts of a page that
    // is not on show are left out. Labels come first and buttons second, not in screen order, so
    // callers should look for single texts with contains().
    QStringList out;
    for (auto *l : root->findChildren<QLabel *>())
        if (l->isVisible() && !l->text().isEmpty())
            out << l->text();
    for (auto *b : root->findChildren<QAbstractButton *>())
        if (b->isVisible() && !b->text().isEmpty())
            out << b->text();
    return out;
}

// A label shown whole: visible, inside the window, and wide enough for its text.
void mostradoInteiro(QWidget *window, QLabel *label, const QString &text)
{
    QVERIFY2(label, qPrintable(text));
    QCOMPARE(label->text(), text);
    QVERIFY2(label->isVisible(), qPrintable(text));
    // The label's position is relative to its parent, so it is mapped to the window's coordinates
    // before the two rectangles are compared.
    const QRect where(label->mapTo(window, QPoint(0, 0)), label->size());
    QVERIFY2(window->rect().contains(where), qPrintable(text));
    // Waits because the layout may still be giving the label its width. A text that needs 120
    // pixels in a label with 100 fails with "text: 100 of 120".
    QTRY_VERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(text),
                 qPrintable(QStringLiteral("%1: %2 of %3").arg(text).arg(label->contentsRect().width())
                                .arg(label->fontMetrics().horizontalAdvance(text))));
}

// Answers the open confirmation; false where the shared dialogs are not built yet.
bool responder(const QString &button)
{
    auto *dialog = openDialog();
    if (!dialog)
        return false;
    // The result of the click is passed on, so one QVERIFY at the caller covers both an open
    // dialog and a button with that text.
    return clickButton(dialog, button);
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function and each data row. QObject
// has to stay the first base class, because moc requires it.
class HomeScreenTest : public QObject, public PontoDeVendaFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // When a check fails in init(), Qt Test does not run the test function, so no test starts
        // on a half-built fixture.
        QVERIFY(iniciarPontoDeVenda(false));
        // A single operator makes index 0 the one entrarNoPdv() waits for. The name and id return
        // in the texts compared later: "Ana Demo" in the welcome and 5 in "Operador 5".
        api->on("GET", QStringLiteral("Operadores/OperadorCaixa"), FakeApi::Reply::ok(nlohmann::json::parse(
            R"([{"idOperador": 5, "nome": "Ana Demo", "permiteExclusaoCupomBalco": 1, "idOrganizacao": 3}])")));
        // The sale screen loads these as soon as the operator is in: no register open yet.
        api->on("GET", QStringLiteral("Cupom/AberturaFechamentoCaixa"), FakeApi::Reply::ok(nullptr));
        // The coupon number 1 is the one expected in the announcement "Cupom de Venda: 1" when the
        // register is open.
        api->on("GET", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::ok(nlohmann::json::parse(
            R"({"numCupom": 1, "itensCupons": [], "pagamentos": [], "cliente": null})")));
        api->on("GET", QStringLiteral("FormasPagamentos/FormasPagamentos"), FakeApi::Reply::ok(nlohmann::json::array()));
        // An employee has to be logged in before the screens are built: the tests with MyApp
        // expect it to open on "home", not on "login".
        setLoggedIn();
        installFakeNetwork({LinkKind::wifi});
    }
    void cleanup()
    {
        // A test that failed halfway can leave a dialog open, and the next test would then find it
        // through openDialog(). The loop goes on until none is left, since there may be more than
        // one.
        while (auto *d = openDialog())
            d->close();
        // The connectivity factory is global, so the fake one is replaced with an empty one before
        // the next test.
        setConnectivityFactory({});
        encerrarPontoDeVenda();
    }

    void erpMenuInOrder();
    // Qt Test pairs a slot with its "_data" slot by name: the data slot fills the table, then the
    // test runs once for each row. Both names have to change together.
    void erpMenuSwitchesPages_data();
    void erpMenuSwitchesPages();
    void choosingTheShownPageKeepsIt();
    void shownPageTakesTheFocusAndTellsItsTitle_data();
    void shownPageTakesTheFocusAndTellsItsTitle();
    void pointOfSaleOpensInItsFirstFieldAndWelcomes_data();
    void pointOfSaleOpensInItsFirstFieldAndWelcomes();
    void environmentSwitch();
    void balcoLoginShowsSalePageAndMenu();
    void leavingThePointOfSaleLogsTheOperatorOut();
    void btnLogoutAsksAndLogsOut();
    void btnLogoutInPointOfSaleAlsoLogsOperatorOut();
    void sairAsksBeforeLoggingTheOperatorOut();
    void pictures();
    void serverMessageLogsTheOperatorOut();

private:
};

void HomeScreenTest::erpMenuInOrder()
{
    // The shell gets a callback that does nothing, so it stands alone here without a HomeScreen
    // around it. Its menu and title are complete from construction, so show() is not needed.
    HomeErpScreen erp([](int) {});
    auto *menu = erp.findChild<QToolButton *>(QStringLiteral("menuButton"));
    QCOMPARE(menu->toolTip(), QStringLiteral("Menu"));
    // Thirteen entries and three separators. A new entry also needs a row in
    // erpMenuSwitchesPages_data() and a place in the list in pictures(), or those tests miss it or
    // fail.
    QCOMPARE(rotulos(menu), (QStringList{"Home", "Configurações", "---", "Contas a Pagar", "Contas a Receber", "---",
                                          "Produtos", "Estoque Entrada", "Estoque Baixa", "Pessoas", "OS", "---", "MDFe",
                                          "NFe Danfe", "Cupom Fiscal NFCe", "Nota de Serviço"}));
    QCOMPARE(tituloErp(&erp), QStringLiteral("TARVICO - Home"));
    QCOMPARE(erp.findChild<BtnAlterarAmbiente *>()->toolTip(), QStringLiteral("Alterar ambiente"));
    QCOMPARE(erp.findChild<BtnLogout *>()->toolTip(), QStringLiteral("Logout"));
}

// The title is not always the menu label: "Home", "OS", "NFe Danfe" and "Cupom Fiscal NFCe" open
// pages with another title, such as "Ordem de Serviço" for "OS". The page column holds the class
// name known to Qt's meta-object, so renaming a page class means changing its row.
void HomeScreenTest::erpMenuSwitchesPages_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("page");
    QTest::newRow("Home") << "Home" << "TARVICO - Home" << "HomePage";
    QTest::newRow("Configurações") << "Configurações" << "Configurações" << "ConfigTarvicoForm";
    QTest::newRow("Contas a Pagar") << "Contas a Pagar" << "Contas a Pagar" << "ContasPagarList";
    QTest::newRow("Contas a Receber") << "Contas a Receber" << "Contas a Receber" << "ContaReceberList";
    QTest::newRow("Produtos") << "Produtos" << "Produtos" << "ProdutoList";
    QTest::newRow("Estoque Entrada") << "Estoque Entrada" << "Estoque Entrada" << "EstoqueEntradaList";
    QTest::newRow("Estoque Baixa") << "Estoque Baixa" << "Estoque Baixa" << "EstoqueBaixaList";
    QTest::newRow("Pessoas") << "Pessoas" << "Pessoas" << "PessoasList";
    QTest::newRow("OS") << "OS" << "Ordem de Serviço" << "OsList";
    QTest::newRow("MDFe") << "MDFe" << "MDFe" << "MdfeList";
    QTest::newRow("NFe Danfe") << "NFe Danfe" << "NFe" << "NfeList";
    QTest::newRow("Cupom Fiscal NFCe") << "Cupom Fiscal NFCe" << "Cupom Fiscal" << "NfceList";
    QTest::newRow("Nota de Serviço") << "Nota de Serviço" << "Nota de Serviço" << "NfseList";
}

void HomeScreenTest::erpMenuSwitchesPages()
{
    QFETCH(QString, label);
    QFETCH(QString, title);
    QFETCH(QString, page);
    HomeErpScreen erp([](int) {});
    erp.show();
    // Kept to show that a change of page replaces what is inside the guard, while the guard itself
    // stays the same object.
    auto *guard = erp.guard();
    // Start away from the target so that every row is a real change of page.
    escolher(&erp, label == QStringLiteral("Pessoas") ? QStringLiteral("Produtos") : QStringLiteral("Pessoas"));
    escolher(&erp, label);
    QCOMPARE(tituloErp(&erp), title);
    QCOMPARE(erp.paginaAtual(), title);
    QCOMPARE(erp.guard(), guard);
    QVERIFY(guard->currentPage());
    // Comparing the class name lets the table name pages as text, without including the header of
    // every page here.
    QCOMPARE(QString::fromLatin1(guard->currentPage()->metaObject()->className()), page);
    QVERIFY(guard->currentPage()->isVisible());
    // One direct child means the page left behind is already gone and not just hidden under the
    // new one. Deeper children are not counted, because the page has widgets of its own.
    QCOMPARE(guard->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size(), 1);
}

void HomeScreenTest::choosingTheShownPageKeepsIt()
{
    HomeErpScreen erp([](int) {});
    erp.show();
    escolher(&erp, QStringLiteral("Produtos"));
    // A QPointer becomes null when its page is destroyed. Comparing addresses would not prove a
    // new page, since a new object may be given the old address.
    QPointer<QWidget> page = erp.guard()->currentPage();
    escolher(&erp, QStringLiteral("Produtos"));
    QCOMPARE(erp.guard()->currentPage(), page.data());
    // Going to another page and back is what destroys the first "Produtos" page. Choosing it again
    // while it is on show must not.
    escolher(&erp, QStringLiteral("Pessoas"));
    escolher(&erp, QStringLiteral("Produtos"));
    QVERIFY(!page); // another visit starts the page anew
}

void HomeScreenTest::shownPageTakesTheFocusAndTellsItsTitle_data()
{
    // The column como picks the branch of the test: "login" and "ambiente" have their own, which
    // return early, and "menu" runs the last part.
    QTest::addColumn<QString>("como");
    QTest::addColumn<QString>("titulo");
    QTest::newRow("chosen in the side menu") << "menu" << "Pessoas";
    QTest::newRow("back from the point of sale") << "ambiente" << "TARVICO - Home";
    QTest::newRow("a login after a logout") << "login" << "TARVICO - Home";
}

// A page shown has the focus in it (not on the menu's button, not on nothing) and its title
// is told once.
void HomeScreenTest::shownPageTakesTheFocusAndTellsItsTitle()
{
    QFETCH(QString, como);
    QFETCH(QString, titulo);
    // The dashboard answers, so that no error dialog takes the focus from the page.
    api->on("GET", QStringLiteral("Tarvico/Dashboard"), FakeApi::Reply::ok(nlohmann::json::parse(
        R"({"numNfce": 0, "numNfe": 0, "numNfse": 0, "vendas": []})")));
    if (como == QLatin1String("login")) {
        auto &app = AppController::instance();
        // Set before MyApp is built, because the test expects "home" to be the current page as
        // soon as the window is active.
        app.inicializando = false;
        MyApp root;
        root.resize(1000, 700);
        root.show();
        root.activateWindow();
        // Without an active window QApplication::focusWidget() stays null, and none of the focus
        // checks below could pass.
        QVERIFY(QTest::qWaitForWindowActive(&root));
        QCOMPARE(root.currentPageName(), QStringLiteral("home"));
        app.deslogar();
        QTRY_COMPARE(root.currentPageName(), QStringLiteral("login"));
        // Lets the login page settle before the listener is made, so that anything told on the way
        // there is not counted with the title of the home page.
        QTest::qWait(600);
        AnunciosOuvidos ouvidos;
        // Logs the employee in through the shared state and not through the login form. MyApp has
        // to notice the change and go back to "home" by itself.
        setLoggedIn();
        QTRY_COMPARE(root.currentPageName(), QStringLiteral("home"));
        auto *erp = qobject_cast<HomeErpScreen *>(root.findChild<HomeScreen *>()->shell());
        QVERIFY(erp);
        // focusWidget() is null while nothing has the focus, so that is tested first. Focus on the
        // page itself counts as well as focus on a widget inside it.
        QTRY_VERIFY(QApplication::focusWidget()
                    && (QApplication::focusWidget() == erp->guard()->currentPage()
                        || erp->guard()->currentPage()->isAncestorOf(QApplication::focusWidget())));
        QTRY_COMPARE(ouvidos.textos(), QStringList{titulo});
        // The check before this waits until the title has been told. This pause gives a second
        // announcement time to arrive, and the check after it then fails if there is one.
        QTest::qWait(800);
        QCOMPARE(ouvidos.textos(), QStringList{titulo});
        return;
    }
    HomeScreen home;
    home.resize(1000, 700);
    home.show();
    home.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&home));
    // Held in a QPointer because a change of environment destroys this shell, and the pointer then
    // becomes null instead of dangling.
    QPointer<QWidget> erp = home.shell();
    if (como == QLatin1String("ambiente")) {
        auto *alterar = erp->findChild<BtnAlterarAmbiente *>();
        // The focus starts on a button that disappears with its shell. The new shell therefore has
        // to take the focus itself, or nothing would have it.
        alterar->setFocus();
        escolherAmbiente(erp, QStringLiteral("Frente de Caixa - PDV"));
        auto *balco = qobject_cast<HomeBalcoScreen *>(home.shell());
        QVERIFY(balco);
        QTRY_VERIFY(QApplication::focusWidget() && balco->isAncestorOf(QApplication::focusWidget()));
        // The point of sale is given time to finish its own focus changes and announcements, so
        // the listener made below hears the way back alone.
        QTest::qWait(600);
        auto *deVolta = balco->findChild<BtnAlterarAmbiente *>();
        deVolta->setFocus();
        // Proves that the focus really starts on the button. Otherwise the later check could pass
        // with the focus already somewhere else.
        QTRY_COMPARE(QApplication::focusWidget(), deVolta);
        AnunciosOuvidos ouvidos;
        escolherAmbiente(balco, QStringLiteral("TARVICO"));
        auto *again = qobject_cast<HomeErpScreen *>(home.shell());
        QVERIFY(again);
        // The dashboard's one stop is its scrolling area, where the keys scroll it.
        QTRY_VERIFY(QApplication::focusWidget()
                    && (QApplication::focusWidget() == again->guard()->currentPage()
                        || again->guard()->currentPage()->isAncestorOf(QApplication::focusWidget())));
        QTRY_COMPARE(ouvidos.textos(), QStringList{titulo});
        QTest::qWait(800);
        QCOMPARE(ouvidos.textos(), QStringList{titulo});
        return;
    }
    // The row "menu" ends up here. Choosing an entry keeps the same shell, so erp stays valid and
    // only the page inside the guard changes.
    auto *menu = erp->findChild<QToolButton *>(QStringLiteral("menuButton"));
    menu->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), menu);
    AnunciosOuvidos ouvidos;
    escolher(erp, QStringLiteral("Pessoas"));
    auto *erpShell = qobject_cast<HomeErpScreen *>(erp);
    QTRY_VERIFY(QApplication::focusWidget() && erpShell->guard()->currentPage()->isAncestorOf(QApplication::focusWidget()));
    QTRY_COMPARE(ouvidos.textos(), QStringList{titulo});
    QTest::qWait(800);
    QCOMPARE(ouvidos.textos(), QStringList{titulo});
}

void HomeScreenTest::environmentSwitch()
{
    HomeScreen home;
    home.show();
    QPointer<QWidget> erp = home.shell();
    QVERIFY(qobject_cast<HomeErpScreen *>(erp));
    // Leaves the dashboard on purpose. When the shell comes back with the title "TARVICO - Home"
    // and not "NFe", it must have been made anew.
    escolher(erp, QStringLiteral("NFe Danfe"));

    escolherAmbiente(erp, QStringLiteral("TARVICO")); // the environment on show: nothing changes
    QCOMPARE(home.shell(), erp.data());
    // ambiente() is 0 for the ERP shell and 1 for the point of sale.
    QCOMPARE(home.ambiente(), 0);

    escolherAmbiente(erp, QStringLiteral("Frente de Caixa - PDV"));
    QCOMPARE(home.ambiente(), 1);
    auto *balco = qobject_cast<HomeBalcoScreen *>(home.shell());
    QVERIFY(balco);
    // The new shell is in place at once, but the old one may be destroyed later, from the event
    // loop, so its end is waited for.
    QTRY_VERIFY(!erp);
    QVERIFY(balco->loginScreen() && balco->loginScreen()->isVisible());
    QVERIFY(!balco->guard()); // the operator login is not inside the guard
    QCOMPARE(balco->findChild<QLabel *>(QStringLiteral("appBarTitle"))->text(), QStringLiteral("Frente de Caixa - PDV"));
    // The menu button exists in the point of sale from the start and is hidden until an operator
    // is in, so the check is on visibility and not on a null pointer.
    QVERIFY(!balco->findChild<QToolButton *>(QStringLiteral("menuButton"))->isVisible());
    QVERIFY(balco->findChild<BtnAlterarAmbiente *>()->isVisible());
    QVERIFY(balco->findChild<BtnLogout *>()->isVisible());

    // The way back has to work without an operator login, from the bare login screen.
    escolherAmbiente(balco, QStringLiteral("TARVICO"));
    auto *again = qobject_cast<HomeErpScreen *>(home.shell());
    QVERIFY(again);
    QCOMPARE(tituloErp(again), QStringLiteral("TARVICO - Home")); // made anew, at the dashboard
    QCOMPARE(again->guard()->currentPage()->metaObject()->className(), "HomePage");
}

void HomeScreenTest::pointOfSaleOpensInItsFirstFieldAndWelcomes_data()
{
    // The reply for the register decides the row. With null it is closed: the focus goes to
    // "abrirCaixa" and no coupon is told. With a value it is open: the focus goes to
    // "codigoProduto" and the coupon number 1 follows the welcome. In both texts 101 is the
    // register typed in and 5 the operator's id.
    QTest::addColumn<bool>("caixaAberto");
    QTest::addColumn<QString>("foco");
    QTest::addColumn<QStringList>("ouvidos");
    QTest::newRow("register closed") << false << "abrirCaixa"
                                     << QStringList{QStringLiteral("Bem-vindo, Ana Demo ! Caixa 101 Operador 5.")};
    QTest::newRow("register open") << true << "codigoProduto"
                                   << QStringList{QStringLiteral("Bem-vindo, Ana Demo ! Caixa 101 Operador 5. Cupom de Venda: 1")};
}

// Switched to by keys, the point of sale opens with the focus in its first field, not on the
// bare window; once the operator is in, the welcome is told with the coupon, after the focus
// has settled, in one announcement.
void HomeScreenTest::pointOfSaleOpensInItsFirstFieldAndWelcomes()
{
    QFETCH(bool, caixaAberto);
    QFETCH(QString, foco);
    QFETCH(QStringList, ouvidos);
    // Takes the place of the null reply set in init(). It has to be there before the login,
    // because the sale screen asks for it as soon as the operator is in.
    if (caixaAberto)
        api->on("GET", QStringLiteral("Cupom/AberturaFechamentoCaixa"), FakeApi::Reply::ok(77));
    HomeScreen home;
    home.show();
    home.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&home));
    QPointer<QWidget> erp = home.shell();
    auto *alterar = erp->findChild<BtnAlterarAmbiente *>();
    // Imitates a switch by keys: the focus is on the button that opens the environment menu, not
    // on a page.
    alterar->setFocus();
    QTRY_VERIFY(alterar->hasFocus());
    escolherAmbiente(erp, QStringLiteral("Frente de Caixa - PDV"));
    auto *balco = qobject_cast<HomeBalcoScreen *>(home.shell());
    QVERIFY(balco);
    auto *caixa = balco->loginScreen()->findChild<QLineEdit *>(QStringLiteral("caixa"));
    QTRY_COMPARE(QApplication::focusWidget(), caixa);
    QCOMPARE(QAccessible::queryAccessibleInterface(caixa)->text(QAccessible::Name), QStringLiteral("Caixa:"));

    // Made once the login field has the focus and before the operator logs in, so the list holds
    // just what the login causes.
    AnunciosOuvidos ouvidosAgora;
    entrarNoPdv(balco, QStringLiteral("101"));
    QTRY_COMPARE(ouvidosAgora.textos(), ouvidos);
    // One entry is expected for the one announcement, and it names the field that the row gives in
    // foco.
    QCOMPARE(ouvidosAgora.focos(), QStringList{foco});
    // Said once: nothing more follows.
    QTest::qWait(2200);
    QCOMPARE(ouvidosAgora.textos(), ouvidos);
}

void HomeScreenTest::balcoLoginShowsSalePageAndMenu()
{
    HomeBalcoScreen balco([](int) {});
    balco.show();
    auto *caixa = balco.loginScreen()->findChild<QLineEdit *>(QStringLiteral("caixa"));
    QTRY_COMPARE(caixa->text(), QStringLiteral("101")); // the employee's own register
    // Another register than the one filled in, so that 102 in the controller and in "Caixa 102
    // Operador 5" proves that the typed value is used.
    entrarNoPdv(&balco, QStringLiteral("102"));

    auto &pdv = BalcoController::instance();
    QVERIFY(pdv.operadorLogado());
    QCOMPARE(*pdv.caixa, 102);
    QCOMPARE(pdv.filialSelecionada->idFilial, 11);
    QCOMPARE(pdv.operador->idOperador, 5);
    QVERIFY(balco.guard());
    QCOMPARE(balco.guard()->currentPage()->metaObject()->className(), "BalcoCaixaApp");
    QVERIFY(balco.guard()->currentPage()->isVisible());
    // The guard with the sale page is there at once, while the login screen may be destroyed a
    // little later.
    QTRY_VERIFY(!balco.loginScreen());
    QCOMPARE(balco.findChild<QLabel *>(QStringLiteral("bemVindo"))->text(), QStringLiteral("Bem-vindo, Ana Demo !"));
    QCOMPARE(balco.findChild<QLabel *>(QStringLiteral("caixaOperador"))->text(), QStringLiteral("Caixa 102 Operador 5"));
    auto *menu = balco.findChild<QToolButton *>(QStringLiteral("menuButton"));
    QVERIFY(menu->isVisible());
    QCOMPARE(rotulos(menu), (QStringList{"Home", "Vendas", "---", "Sair"}));
    // Two menu buttons on one screen: a screen reader tells them apart by what they open.
    QCOMPARE(menu->accessibleName(), QStringLiteral("Menu de navegação"));
    QCOMPARE(balco.findChild<QToolButton *>(QStringLiteral("menuCaixaButton"))->accessibleName(), QStringLiteral("Menu do caixa"));

    // As in the ERP shell, choosing a menu entry must change the page and keep the guard.
    auto *guard = balco.guard();
    escolher(&balco, QStringLiteral("Vendas"));
    QCOMPARE(balco.guard(), guard);
    QCOMPARE(guard->currentPage()->metaObject()->className(), "VendasList");
    // Calls the slot directly, since no menu entry sends an empty key. "Vendas" is on show at this
    // point, so a wrong fall back to "Home" would be noticed.
    balco._onNavigated(QString()); // the empty key is ignored
    QCOMPARE(guard->currentPage()->metaObject()->className(), "VendasList");
    escolher(&balco, QStringLiteral("Home"));
    QCOMPARE(guard->currentPage()->metaObject()->className(), "BalcoCaixaApp");

    // After the operator leaves, the login comes back; a new login starts at "Home".
    escolher(&balco, QStringLiteral("Vendas"));
    // Logs out through the controller without the "Sair" question, so the shell has to react to
    // the change of state alone. "Vendas" was chosen first, so that "Home" after the next login is
    // not just the old page kept.
    pdv.deslogar();
    QVERIFY(balco.loginScreen());
    // The old guard has to be gone before the next login. Otherwise the check below could still
    // look at the page of the previous operator.
    QTRY_VERIFY(!balco.guard());
    entrarNoPdv(&balco, QStringLiteral("101"));
    QCOMPARE(balco.guard()->currentPage()->metaObject()->className(), "BalcoCaixaApp");
}

void HomeScreenTest::leavingThePointOfSaleLogsTheOperatorOut()
{
    HomeScreen home;
    home.show();
    escolherAmbiente(home.shell(), QStringLiteral("Frente de Caixa - PDV"));
    auto *balco = qobject_cast<HomeBalcoScreen *>(home.shell());
    entrarNoPdv(balco, QStringLiteral("101"));
    QVERIFY(BalcoController::instance().operadorLogado());

    // No question is asked here: going back to the ERP ends the operator's session by itself.
    escolherAmbiente(balco, QStringLiteral("TARVICO"));
    QTRY_VERIFY(!BalcoController::instance().operador);
    // Operator, register and branch are cleared together, so that the next operator does not start
    // with values left from the last one.
    QVERIFY(!BalcoController::instance().caixa);
    QVERIFY(!BalcoController::instance().filialSelecionada);

    // Coming back must ask for the operator again. A guard at this point would mean that the sale
    // page opened without a login.
    escolherAmbiente(home.shell(), QStringLiteral("Frente de Caixa - PDV"));
    auto *back = qobject_cast<HomeBalcoScreen *>(home.shell());
    QVERIFY(back->loginScreen());
    QVERIFY(!back->guard());
}

void HomeScreenTest::btnLogoutAsksAndLogsOut()
{
    auto &app = AppController::instance();
    app.inicializando = false;
    MyApp root;
    root.show();
    QCOMPARE(root.currentPageName(), QStringLiteral("home"));
    auto *logout = root.findChild<BtnLogout *>();
    QVERIFY(logout);

    QTest::mouseClick(logout, Qt::LeftButton);
    // The question names the Tarvico. The one behind "Sair" in the point of sale has another text,
    // which shows which of the two logouts was asked for.
    const QString pergunta = QStringLiteral("Deseja realmente deslogar do Tarvico ?");
    QTRY_VERIFY(openDialog());
    QCOMPARE(openDialog()->findChild<QLabel *>(QStringLiteral("modalTitle"))->text(), pergunta);
    QVERIFY(findButton(openDialog(), QStringLiteral("Cancelar")));
    QVERIFY(responder(QStringLiteral("Cancelar")));
    // Cancelling must leave the employee logged in, so the same button can be used again for the
    // second half of the test.
    QVERIFY(app.funcionario);

    QTest::mouseClick(logout, Qt::LeftButton);
    QVERIFY(responder(QStringLiteral("Confirmar")));
    // The employee is cleared first and the page follows, so both are waited for separately.
    QTRY_VERIFY(!app.funcionario);
    QTRY_COMPARE(root.currentPageName(), QStringLiteral("login"));
}

void HomeScreenTest::btnLogoutInPointOfSaleAlsoLogsOperatorOut()
{
    auto &app = AppController::instance();
    app.inicializando = false;
    MyApp root;
    root.show();
    auto *home = root.findChild<HomeScreen *>();
    escolherAmbiente(home->shell(), QStringLiteral("Frente de Caixa - PDV"));
    // The shell is read again from home after the switch, because the one used on the line before
    // has been replaced.
    entrarNoPdv(qobject_cast<HomeBalcoScreen *>(home->shell()), QStringLiteral("101"));
    QVERIFY(BalcoController::instance().operadorLogado());

    // However the employee logs out, leaving the home screen logs the operator out.
    app.deslogar();
    QTRY_VERIFY(!BalcoController::instance().operador);
    // Compared without waiting: by the time the operator is gone, the login page must already be
    // the current one.
    QCOMPARE(root.currentPageName(), QStringLiteral("login"));
}

void HomeScreenTest::sairAsksBeforeLoggingTheOperatorOut()
{
    HomeBalcoScreen balco([](int) {});
    balco.show();
    entrarNoPdv(&balco, QStringLiteral("101"));
    // Moves away from "Home" so that the check after "Cancelar" can tell that the page was kept
    // and not opened again at the start.
    escolher(&balco, QStringLiteral("Vendas"));
    escolher(&balco, QStringLiteral("Sair"));
    const QString pergunta = QStringLiteral("Deseja realmente deslogar do Frente de caixa - PDV ?");
    QTRY_VERIFY(openDialog());
    QCOMPARE(openDialog()->findChild<QLabel *>(QStringLiteral("modalTitle"))->text(), pergunta);
    QVERIFY(responder(QStringLiteral("Cancelar")));
    QVERIFY(BalcoController::instance().operadorLogado());
    QCOMPARE(balco.guard()->currentPage()->metaObject()->className(), "VendasList");

    escolher(&balco, QStringLiteral("Sair"));
    QVERIFY(responder(QStringLiteral("Confirmar")));
    QTRY_VERIFY(!BalcoController::instance().operador);
    // The employee stays logged in; what comes back is the operator login inside the same shell.
    QVERIFY(balco.loginScreen());
}

void HomeScreenTest::pictures()
{
    HomeScreen home;
    // A fixed size makes the checks for whole labels and the pictures independent of the size a
    // window gets by default.
    home.resize(1100, 700);
    home.show();
    escolher(home.shell(), QStringLiteral("Produtos"));
    mostradoInteiro(&home, home.shell()->findChild<QLabel *>(QStringLiteral("appBarTitle")), QStringLiteral("Produtos"));
    auto *erpMenu = home.shell()->findChild<QToolButton *>(QStringLiteral("menuButton"))->menu();
    // popup() returns at once, unlike exec(), which would block the test until the menu is closed.
    erpMenu->popup(QPoint(0, 0));
    QTRY_VERIFY(erpMenu->isVisible());
    // Every entry of the open menu is there to be read and clicked.
    QStringList entradas;
    for (auto *a : erpMenu->actions()) {
        if (a->isSeparator())
            continue;
        // The geometry is empty for an entry that has no place in the menu, and one that lies
        // partly outside the menu's rectangle is cut off. Both would leave an entry that cannot be
        // read.
        const QRect where = erpMenu->actionGeometry(a);
        QVERIFY2(!where.isEmpty() && erpMenu->rect().contains(where), qPrintable(a->text()));
        QVERIFY(a->isVisible() && a->isEnabled());
        entradas << a->text();
    }
    QCOMPARE(entradas, (QStringList{"Home", "Configurações", "Contas a Pagar", "Contas a Receber", "Produtos",
                                    "Estoque Entrada", "Estoque Baixa", "Pessoas", "OS", "MDFe", "NFe Danfe",
                                    "Cupom Fiscal NFCe", "Nota de Serviço"}));
    grab(erpMenu, QStringLiteral("menu_erp"));
    // The open menu is a popup that takes the input and belongs to the shell about to be replaced,
    // so it is closed before the switch.
    erpMenu->hide();

    escolherAmbiente(home.shell(), QStringLiteral("Frente de Caixa - PDV"));
    auto *balco = qobject_cast<HomeBalcoScreen *>(home.shell());
    // A height above zero shows that the layout has run. The picture and the label checks would
    // mean little before that.
    QTRY_VERIFY(balco->loginScreen()->height() > 0);
    QTRY_COMPARE(balco->loginScreen()->findChild<QComboBox *>(QStringLiteral("operador"))->currentText(),
                 QStringLiteral("Ana Demo"));
    // Before the operator is in: the point of sale's title, the operator login and no menu.
    mostradoInteiro(&home, balco->findChild<QLabel *>(QStringLiteral("appBarTitle")),
                    QStringLiteral("Frente de Caixa - PDV"));
    // Read once for the whole window, so that the message of a failed check can list all the texts
    // that were there.
    const QStringList login = textosVisiveis(&home);
    for (const char *texto : {"Login Frente de Caixa - PDV", "Caixa:", "Filial:", "Operador:", "Entrar"})
        QVERIFY2(login.contains(QString::fromUtf8(texto)), qPrintable(login.join(QStringLiteral(" | "))));
    QCOMPARE(balco->loginScreen()->findChild<QComboBox *>(QStringLiteral("filial"))->currentText(),
             QStringLiteral("Loja Centro"));
    QVERIFY(!balco->findChild<QToolButton *>(QStringLiteral("menuButton"))->isVisible());
    QVERIFY(!balco->findChild<QLabel *>(QStringLiteral("bemVindo"))->isVisible());
    grab(&home, QStringLiteral("home_pdv_login"));

    entrarNoPdv(balco, QStringLiteral("101"));
    QTRY_VERIFY(balco->guard()->height() > 0);
    // Logged in: the two lines of the operator and the register, and the menu.
    QTRY_VERIFY(balco->findChild<QLabel *>(QStringLiteral("caixaOperador"))->isVisible());
    mostradoInteiro(&home, balco->findChild<QLabel *>(QStringLiteral("bemVindo")), QStringLiteral("Bem-vindo, Ana Demo !"));
    mostradoInteiro(&home, balco->findChild<QLabel *>(QStringLiteral("caixaOperador")),
                    QStringLiteral("Caixa 101 Operador 5"));
    // The title label gives way to the two lines with the operator and the register: before the
    // login it is the other way round.
    QVERIFY(!balco->findChild<QLabel *>(QStringLiteral("appBarTitle"))->isVisible());
    QVERIFY(balco->findChild<QToolButton *>(QStringLiteral("menuButton"))->isVisible());
    // The login's texts must be gone from view, even if the login screen itself is destroyed a
    // little later.
    QVERIFY(!textosVisiveis(&home).contains(QStringLiteral("Login Frente de Caixa - PDV")));
    grab(&home, QStringLiteral("home_pdv_caixa"));
}

void HomeScreenTest::serverMessageLogsTheOperatorOut()
{
    HomeBalcoScreen balco([](int) {});
    balco.show();
    entrarNoPdv(&balco, QStringLiteral("101"));
    QVERIFY(BalcoController::instance().operadorLogado());
    // Logging in opens one connection to the fake server. Both ends are waited for, because the
    // server may count the socket before the client reports itself connected.
    QTRY_COMPARE(ws->openCount(), 1);
    QTRY_VERIFY(BalcoController::instance().channel()
                && BalcoController::instance().channel()->state() == QAbstractSocket::ConnectedState);
    // The text "1" makes the controller report conectado and leaves the sale page up. That shows
    // that the "2" sent below is what logs the operator out, and not the mere arrival of a
    // message.
    QVERIFY(ws->send(QStringLiteral("1")));
    QTRY_VERIFY(BalcoController::instance().conectado);
    QVERIFY(balco.guard());
    QVERIFY(ws->send(QStringLiteral("2")));
    QTRY_VERIFY(balco.loginScreen());
    QVERIFY(!BalcoController::instance().operadorLogado());
    QTRY_VERIFY(!balco.guard());
    // The connection belongs to the operator's session, so the server has to see it closed after
    // the logout.
    QTRY_COMPARE(ws->openCount(), 0);
}

// Makes the program's main function for this class. The .moc file is included at the end because
// the class with Q_OBJECT is declared in this source file, and moc's code needs to see it first.
TARVICO_TEST_MAIN(HomeScreenTest)
#include "home_screen_test.moc"
