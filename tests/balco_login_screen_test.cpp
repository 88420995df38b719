/*
 * Drives the login screen through its widgets, with a fake API supplying the operator list.
 * Opening the screen requests the list and fills in the employee's own register, branch and
 * operator; pressing entrar checks the fields, then hands the three values to BalcoController and
 * runs the callback. Refusals and a failed list show up as a dialog, which the tests read by
 * polling. The controller and the employee are singletons shared by the tests, while abrir()
 * builds a new screen for each test run. A test has to wait for loading before it changes a field.
 */
#include "fake_ws.h"
#include "pages/Balco/balco_login_screen.h"
#include "providers/app_controller.h"
#include "providers/balco_controller.h"
#include "services/error_guard.h"
#include "ponto_de_venda_fixture.h"
#include "test_support.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace TestSupport;

namespace {

// Two rows share id 5, which shows the row that a preselection by id takes, and one has a null
// name, which must list as an empty entry.
nlohmann::json operadores()
{
    return nlohmann::json::parse(R"([
        {"idOperador": 5, "nome": "Ana Caixa", "permiteExclusaoCupomBalco": 1, "senhaExclusaoVenda": "1234", "idOrganizacao": 3},
        {"idOperador": 8, "nome": null, "permiteExclusaoCupomBalco": 0, "senhaExclusaoVenda": null, "idOrganizacao": 3},
        {"idOperador": 5, "nome": "Ana Tarde", "permiteExclusaoCupomBalco": 0, "senhaExclusaoVenda": "9", "idOrganizacao": 3}
    ])");
}

// Gives an empty string while no dialog or message label exists, so QTRY_COMPARE can call it
// repeatedly until the message appears.
QString mensagemAberta()
{
    auto *d = openDialog();
    if (!d)
        return QString();
    auto *m = d->findChild<QLabel *>(QStringLiteral("modalMessage"));
    return m ? m->text() : QString();
}

QStringList itens(QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

} // namespace

class BalcoLoginScreenTest : public QObject, public PontoDeVendaFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(iniciarPontoDeVenda());
    }
    // Some rows end with their message still open, so the dialogs are closed here, one after
    // another, before the fixture ends.
    void cleanup()
    {
        while (auto *d = openDialog())
            d->close();
        encerrarPontoDeVenda();
    }

    void listsOperatorsAndPreselectsTheEmployees();
    void employeeWithoutRegisterOrDefaultBranch();
    void failedListShowsItsErrorAndEveryLoginNeedsAllFields_data();
    void failedListShowsItsErrorAndEveryLoginNeedsAllFields();
    void checksInTheirOrder_data();
    void checksInTheirOrder();
    void loginFillsTheControllerAndOpensTheChannel();
    void rowOfOtherTypesStopsBeforeAnythingChanges();
    void picture();
    void everyTabStopIsNamed();

private:
    // The screen is really shown, since tests click and type into it. Tests that do not look at
    // the login callback leave onLogin empty.
    BalcoLoginScreen *abrir(std::function<void()> onLogin = {})
    {
        tela = std::make_unique<BalcoLoginScreen>(std::move(onLogin));
        tela->resize(800, 600);
        tela->show();
        return tela.get();
    }
    QLineEdit *caixa() { return tela->findChild<QLineEdit *>(QStringLiteral("caixa")); }
    QComboBox *filial() { return tela->findChild<QComboBox *>(QStringLiteral("filial")); }
    QComboBox *operador() { return tela->findChild<QComboBox *>(QStringLiteral("operador")); }
    void entrar() { QTest::mouseClick(tela->findChild<QPushButton *>(QStringLiteral("entrar")), Qt::LeftButton); }

    // abrir() replaces it: the new screen is built before the old one is deleted.
    std::unique_ptr<BalcoLoginScreen> tela;
};

void BalcoLoginScreenTest::listsOperatorsAndPreselectsTheEmployees()
{
    api->on("GET", QStringLiteral("Operadores/OperadorCaixa"), FakeApi::Reply::ok(operadores()));
    abrir();
    QCOMPARE(caixa()->accessibleName(), QStringLiteral("Caixa:"));
    QCOMPARE(filial()->accessibleName(), QStringLiteral("Filial:"));
    QCOMPARE(operador()->accessibleName(), QStringLiteral("Operador:"));
    QTRY_COMPARE(caixa()->text(), QStringLiteral("101"));
    QCOMPARE(itens(operador()), (QStringList{"Ana Caixa", "", "Ana Tarde"}));
    QCOMPARE(operador()->currentIndex(), 2); // the later of the employee's two rows
    QCOMPARE(itens(filial()), (QStringList{"Loja Centro", "Loja Norte"}));
    QCOMPARE(filial()->currentText(), QStringLiteral("Loja Centro"));
    const auto gets = api->requestsTo(QStringLiteral("Operadores/OperadorCaixa"));
    QCOMPARE(gets.size(), qsizetype(1));
    QCOMPARE(gets.first().target, QByteArray("/Operadores/OperadorCaixa"));
    QCOMPARE(gets.first().header("Authorization"), QByteArray("Bearer tok-1"));
    QVERIFY(!openDialog());
}

void BalcoLoginScreenTest::employeeWithoutRegisterOrDefaultBranch()
{
    auto f = *AppController::instance().funcionario;
    f.cxOperador.reset();
    // No branch has id 99, so the selection must stay at -1 instead of falling back to the first
    // branch.
    f.idFilialDefault = 99;
    f.idOperador.reset();
    AppController::instance().setFuncionario(f);
    auto rows = operadores();
    rows.push_back(nlohmann::json::parse(R"({"idOperador": null, "nome": "Sem id"})"));
    api->on("GET", QStringLiteral("Operadores/OperadorCaixa"), FakeApi::Reply::ok(rows));
    abrir();
    QTRY_COMPARE(operador()->count(), 4);
    QCOMPARE(caixa()->text(), QString());
    QCOMPARE(filial()->currentIndex(), -1);
    QCOMPARE(operador()->currentText(), QStringLiteral("Sem id")); // null matches an employee without id
}

// The list can fail by a non-zero code inside a status 200 answer, by an HTTP error, by content
// that is an object, or by an array of plain numbers. These must end in the same message.
void BalcoLoginScreenTest::failedListShowsItsErrorAndEveryLoginNeedsAllFields_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("envelope failure") << 200 << QByteArray(R"({"code":1,"content":null,"msg":"falhou"})");
    QTest::newRow("status 500") << 500 << QByteArray("erro");
    QTest::newRow("not an array") << 200 << QByteArray(R"({"code":0,"content":{"idOperador":5},"msg":"ok"})");
    QTest::newRow("not objects") << 200 << QByteArray(R"({"code":0,"content":[5,6],"msg":"ok"})");
}

void BalcoLoginScreenTest::failedListShowsItsErrorAndEveryLoginNeedsAllFields()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    api->on("GET", QStringLiteral("Operadores/OperadorCaixa"), FakeApi::Reply::raw(status, body, "application/json"));
    abrir();
    QTRY_COMPARE(mensagemAberta(), QStringLiteral("Ocorreu um erro ao tentar buscar os operadores"));
    // The employee's register and branch are filled all the same.
    QCOMPARE(caixa()->text(), QStringLiteral("101"));
    QCOMPARE(filial()->currentText(), QStringLiteral("Loja Centro"));
    QCOMPARE(operador()->count(), 0);
    // The first message has to be gone before the login is tried, because mensagemAberta() reads
    // whatever dialog is open.
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(!openDialog());

    // Register and branch are filled, so the missing operator alone stops this login.
    entrar();
    QTRY_COMPARE(mensagemAberta(), QStringLiteral("Preencha todos os campos"));
    QVERIFY(!BalcoController::instance().operador);
}

// An empty mensagem stands for a login that succeeds. Rows that break two rules show the order:
// "12a" without a branch asks for the fields, and with branch and operator present it is called
// invalid. 99 and -100 are valid integers but lie below 100, the lowest register accepted.
void BalcoLoginScreenTest::checksInTheirOrder_data()
{
    QTest::addColumn<QString>("caixa");
    QTest::addColumn<bool>("comFilial");
    QTest::addColumn<bool>("comOperador");
    QTest::addColumn<QString>("mensagem");
    const QString preencha = QStringLiteral("Preencha todos os campos");
    // The accent is a combining mark after a plain a. QString equality compares code units without
    // normalising, so a message with the single precomposed letter would not match.
    const QString invalido = QStringLiteral(u"Caixa inva\u0301lido");
    const QString indisponivel = QStringLiteral(u"Numero do caixa n\u00e3o disponivel");
    QTest::newRow("empty register") << QString() << true << true << preencha;
    QTest::newRow("no branch") << QStringLiteral("12a") << false << true << preencha;
    QTest::newRow("no operator") << QStringLiteral("12a") << true << false << preencha;
    QTest::newRow("12a") << QStringLiteral("12a") << true << true << invalido;
    QTest::newRow("1.5") << QStringLiteral("1.5") << true << true << invalido;
    // A blank is not an empty field, so it passes the first check and fails as a number.
    QTest::newRow("blank") << QStringLiteral(" ") << true << true << invalido;
    // Above 2147483647, the largest 32-bit int, so it is refused as invalid instead of wrapping to
    // another number.
    QTest::newRow("beyond int") << QStringLiteral("99999999999") << true << true << invalido;
    QTest::newRow("99") << QStringLiteral("99") << true << true << indisponivel;
    QTest::newRow("-100") << QStringLiteral("-100") << true << true << indisponivel;
    QTest::newRow("100") << QStringLiteral("100") << true << true << QString();
}

void BalcoLoginScreenTest::checksInTheirOrder()
{
    QFETCH(QString, caixa);
    QFETCH(bool, comFilial);
    QFETCH(bool, comOperador);
    QFETCH(QString, mensagem);
    api->on("GET", QStringLiteral("Operadores/OperadorCaixa"), FakeApi::Reply::ok(operadores()));
    int logins = 0;
    abrir([&] { ++logins; });
    // Waits for the list first, so that its preselection cannot undo the choices made below.
    QTRY_COMPARE(operador()->count(), 3);
    // The field already holds the employee's register, which typing would extend. The this->
    // reaches the accessor hidden by the fetched variable of the same name.
    this->caixa()->clear();
    QTest::keyClicks(this->caixa(), caixa);
    if (!comFilial)
        filial()->setCurrentIndex(-1);
    if (!comOperador)
        operador()->setCurrentIndex(-1);
    entrar();
    if (mensagem.isEmpty()) {
        QTRY_COMPARE(logins, 1);
        QVERIFY(!openDialog());
        QCOMPARE(*BalcoController::instance().caixa, 100);
    } else {
        QTRY_COMPARE(mensagemAberta(), mensagem);
        QCOMPARE(logins, 0);
        // The refusal has to come before the first setter, so that no partly filled login is left
        // behind.
        QVERIFY(!BalcoController::instance().operador);
        QVERIFY(!BalcoController::instance().caixa);
        QVERIFY(!BalcoController::instance().filialSelecionada);
    }
}

void BalcoLoginScreenTest::loginFillsTheControllerAndOpensTheChannel()
{
    api->on("GET", QStringLiteral("Operadores/OperadorCaixa"), FakeApi::Reply::ok(operadores()));
    int logins = 0;
    abrir([&] { ++logins; });
    QTRY_COMPARE(operador()->count(), 3);
    // Row 0 has the same id as the preselected row 2. The name and password checked below
    // therefore show that the chosen row itself is used, since a lookup by id could give "Ana
    // Tarde".
    operador()->setCurrentIndex(0);
    filial()->setCurrentIndex(1);
    QStringList ordem;
    auto c = connect(&BalcoController::instance(), &BalcoController::changed, this, [&] {
        const auto &b = BalcoController::instance();
        ordem << QStringLiteral("%1%2%3").arg(b.operador ? "o" : "-", b.caixa ? "c" : "-", b.filialSelecionada ? "f" : "-");
    });
    entrar();
    QTRY_COMPARE(logins, 1);
    disconnect(c);
    QCOMPARE(ordem, (QStringList{"o--", "oc-", "ocf"}));
    const auto &b = BalcoController::instance();
    QCOMPARE(b.operador->nomeOperador, std::optional<QString>(QStringLiteral("Ana Caixa")));
    QCOMPARE(b.operador->idOperador, std::optional<int>(5));
    QCOMPARE(b.operador->permiteExclusaoCupomBalco, std::optional<int>(1));
    QCOMPARE(b.operador->idOrganizacao, std::optional<int>(3));
    QVERIFY(b.operador->confereSenhaExclusaoVenda(QStringLiteral("1234")));
    QCOMPARE(*b.caixa, 101);
    // Index 1 is "Loja Norte" with id 12, which returns as idFil in the channel's address.
    QCOMPARE(b.filialSelecionada->idFilial, 12);
    QTRY_COMPARE(ws->connections.size(), qsizetype(1));
    QCOMPARE(ws->connections.first().query, QByteArray("idFil=12&cx=101&clientKey=ck-demo"));
}

// A number as nome lists as an empty entry, yet id 5 still preselects the row. Pressing entrar
// then ends in an error before the setters and the callback, and it goes to the log instead of a
// dialog.
void BalcoLoginScreenTest::rowOfOtherTypesStopsBeforeAnythingChanges()
{
    api->on("GET", QStringLiteral("Operadores/OperadorCaixa"),
            FakeApi::Reply::ok(nlohmann::json::parse(R"([{"idOperador": 5, "nome": 42}])")));
    // An older log would satisfy the wait for the file below.
    QFile::remove(ErrorGuard::logFilePath());
    int logins = 0;
    abrir([&] { ++logins; });
    QTRY_COMPARE(operador()->currentIndex(), 0);
    QCOMPARE(operador()->currentText(), QString());
    entrar();
    QTRY_VERIFY(QFile::exists(ErrorGuard::logFilePath()));
    ErrorGuard::flushLog();
    QFile log(ErrorGuard::logFilePath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("Uncaught Error: "));
    QCOMPARE(logins, 0);
    QVERIFY(!BalcoController::instance().operador);
    QVERIFY(!openDialog());
}

void BalcoLoginScreenTest::picture()
{
    api->on("GET", QStringLiteral("Operadores/OperadorCaixa"), FakeApi::Reply::ok(operadores()));
    abrir();
    // Waits for the preselected operator, so the picture shows the filled form.
    QTRY_COMPARE(operador()->currentText(), QStringLiteral("Ana Tarde"));
    grab(tela.get(), QStringLiteral("balco_login"));
}

// The register login walked with Tab: each stop is heard with its name (the scroll area that
// holds the form was a silent stop before "Caixa:").
void BalcoLoginScreenTest::everyTabStopIsNamed()
{
    api->on("GET", QStringLiteral("Operadores/OperadorCaixa"), FakeApi::Reply::ok(operadores()));
    abrir();
    QTRY_COMPARE(caixa()->text(), QStringLiteral("101"));
    // Comparing with an empty list instead of a count lets a failure show what was found.
    QCOMPARE(unnamedTabStops(tela.get()), QStringList());
}

TARVICO_TEST_MAIN(BalcoLoginScreenTest)
#include "balco_login_screen_test.moc"
