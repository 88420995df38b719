/*
 * Drives the payable and receivable account list pages through real widget clicks against a fake
 * HTTP server, then checks both the screen and the exact requests sent. Before each test a fresh
 * server, login and stub form are set up; abrir() stores the JSON that GET will answer, shows the
 * page and waits for its first search. Tests then click cards, pickers and dialogs and read the
 * recorded requests by position, so request counts are cumulative within one test. Paying is
 * followed from the card button to the PUT body, the message shown, and the new search made once
 * the payment dialog closes.
 */
#include "models/contas_pagar.h"
#include "models/contas_receber.h"
#include "pages/erp/contasPagar_list.h"
#include "pages/erp/contasReceber_list.h"
#include "providers/app_controller.h"
#include "test_support.h"
#include "widgets/filter_bar.h"

#include <QAccessible>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace TestSupport;
using json = nlohmann::json;

namespace {

// One instalment as the server lists it. Both dates are null, even when paga is true, so a paid
// instalment has to be displayed without relying on a payment date.
json parcela(int id, int numero, double valor, bool paga = false)
{
    return {{"idContaParcelamento", id}, {"idConta", 301},          {"numeroParcela", numero}, {"valorParcela", valor},
            {"dataVencimento", nullptr}, {"dataPagamento", nullptr}, {"parcelaPaga", paga}};
}

// Builds an unpaid account with no supplier and no instalments, so a test names only what it cares
// about.
json contaPagar(int id, json valor, json extra = json::object())
{
    json c = {{"idContaPagar", id},
              {"idFilial", 11},
              {"fornecedor", nullptr},
              {"valor", valor},
              {"descricao", "Aluguel"},
              {"dataVencimento", "2026-12-10T00:00:00"},
              {"dataLancamento", "2026-12-01T08:00:00"},
              {"qtdParcelamento", 0},
              {"parcelas", json::array()},
              {"contaPaga", false}};
    // Keys in extra replace the defaults whole, and a null in extra is stored as null. That is how
    // the tests ask for missing values: a merge patch would remove the key instead.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        c[it.key()] = it.value();
    return c;
}

// Reads a label by object name. A missing label gives "<ausente>", so a test can tell a line left
// out of the card from a line shown with empty text; a null raiz gives the same answer.
QString texto(QWidget *raiz, const char *nome)
{
    auto *l = raiz ? raiz->findChild<QLabel *>(QString::fromLatin1(nome)) : nullptr;
    return l ? l->text() : QStringLiteral("<ausente>");
}

// What the stub form saw. These are globals because the stub is a plain function, so init() must
// reset them or counts would leak from one test to the next.
int formsAbertos = 0;
std::optional<ContaDados> ultimaConta;
// Stands in for the account form. It has nothing to await and finishes at once, so to the page
// this looks like a form that was opened and closed immediately.
QCoro::Task<> formDeTeste(QWidget *, std::optional<ContaDados> conta)
{
    ++formsAbertos;
    ultimaConta = std::move(conta);
    co_return;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function, and for each data row, so the
// members below hold the state of a single run.
class ContasListTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void primeiraBuscaEFiltros();
    void cartoes();
    void buscaComFalhaMostrada();
    void formBuscaAoFechar();
    void pagarContaInteira();
    void pagoNaoPagaDeNovo_data();
    void pagoNaoPagaDeNovo();
    void pagarParcelasComFalhaNaSegunda();
    void gemeaReceber();
    void fixturesDaDemoLidas();

private:
    // Keeps the order of the server's record, so at(0) is the first request of that method since
    // the test began. The default path is the payable one; tests of the receivable page have to
    // pass theirs.
    QList<FakeApi::Request> pedidos(const QByteArray &metodo, const QString &caminho = QStringLiteral("financeiro/ContasPagar")) const
    {
        QList<FakeApi::Request> out;
        for (const auto &r : _api->requestsTo(caminho))
            if (r.method == metodo)
                out << r;
        return out;
    }
    // Takes a newly created page, which cleanup() deletes later. On return the first search has
    // ended, so the cards can be used and one GET is already counted.
    void abrir(ContaListPage *pagina, json lista = json::array())
    {
        // Set before any waiting starts, because the GET handler reads _resposta when a request
        // arrives, not when it is registered.
        _resposta = std::move(lista);
        _list = pagina;
        _list->resize(1000, 700);
        _list->show();
        QVERIFY(QTest::qWaitForWindowExposed(_list));
        QTRY_VERIFY(!_list->carregando());
    }
    // value() gives null for an index out of range, which clicar() and texto() turn into a failed
    // check instead of a crash.
    QWidget *cartao(int i) const { return _list->lista()->cartoes().value(i); }
    // Clicks a button inside card i by object name. The card is looked up on every call, since a
    // new search can replace the cards.
    void clicar(int i, const char *nome)
    {
        auto *b = cartao(i) ? cartao(i)->findChild<QAbstractButton *>(QString::fromLatin1(nome)) : nullptr;
        QVERIFY2(b, nome);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Finds the visible payment dialog by the ending of its object name, so one helper serves both
    // pages. It gives null once the dialog is closed, which the tests use to wait for closing. It
    // can be covered by a message or calendar, in which case openDialog() differs from it.
    QDialog *pagamento() const
    {
        for (auto *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName().endsWith(QStringLiteral("Pagamento")))
                return qobject_cast<QDialog *>(w);
        return nullptr;
    }
    // A click on the box itself (the line is as wide as the dialog).
    static void marcar(QCheckBox *caixa) { QTest::mouseClick(caixa, Qt::LeftButton, {}, QPoint(8, caixa->height() / 2)); }
    // The instalment boxes now on screen, in child order, which the tests match to the order of
    // the instalments. The payment dialog must be open, as the result of pagamento() is used
    // unchecked. Call it afresh after each tick or payment instead of keeping the pointers.
    QList<QCheckBox *> caixas() const
    {
        QList<QCheckBox *> out;
        for (auto *c : pagamento()->findChildren<QCheckBox *>(QStringLiteral("parcela")))
            if (c->isVisible())
                out << c;
        return out;
    }

    std::unique_ptr<FakeApi> _api;
    // A QPointer turns null if the page is destroyed during a test, so the delete in cleanup()
    // stays harmless.
    QPointer<ContaListPage> _list;
    json _resposta = json::array();
};

void ContasListTest::init()
{
    // State and login come before any page exists: the expected requests carry branch 11 and
    // employee 7 without the tests setting them.
    resetState();
    setLoggedIn();
    _api = std::make_unique<FakeApi>();
    QVERIFY(_api->start());
    for (const QString &caminho : {QStringLiteral("financeiro/ContasPagar"), QStringLiteral("financeiro/ContasReceber")}) {
        // Captures this rather than a copy of the list, so each search answers with the current
        // _resposta. A test that needs a failure registers another reply for the same method and
        // path.
        _api->on("GET", caminho, [this](const FakeApi::Request &) { return FakeApi::Reply::ok(_resposta); });
        _api->on("PUT", caminho, FakeApi::Reply::ok(true));
    }
    formsAbertos = 0;
    ultimaConta.reset();
    ContaListPage::setAbrirForm(&formDeTeste);
}

void ContasListTest::cleanup()
{
    // Dialogs are closed one by one, topmost first, and events are processed after each so that
    // code waiting on a dialog can finish while the page still exists.
    while (auto *d = openDialog()) {
        d->done(0);
        QCoreApplication::processEvents();
    }
    delete _list;
    // Objects released with deleteLater() are destroyed here, while the server is still alive, so
    // they don't linger into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The form hook is static and outlives the page, so it is cleared for whatever runs next.
    ContaListPage::setAbrirForm({});
    _api.reset();
}

void ContasListTest::primeiraBuscaEFiltros()
{
    abrir(new ContasPagarList());
    QCOMPARE(pedidos("GET").size(), 1);
    const QString hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The first search covers today's entry dates, from 00:00:00 to 23:59:59, with the colons
    // encoded as %3A. The empty due range adds no keys at all.
    QCOMPARE(QString::fromLatin1(pedidos("GET").at(0).query),
             QStringLiteral("idFiliaisIN=11&dataLancamentoDe=") + hoje + QStringLiteral("T00%3A00%3A00&dataLancamentoAte=") + hoje +
                 QStringLiteral("T23%3A59%3A59"));
    const QString hojeVisto = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(_list->findChild<QLineEdit *>(QStringLiteral("lancamentoDe"))->text(), hojeVisto);
    QCOMPARE(_list->findChild<QLineEdit *>(QStringLiteral("vencimentoDe"))->text(), QString());

    // A due date picked in its calendar: shown, not searched until the search button.
    QTest::mouseClick(_list->findChild<QLineEdit *>(QStringLiteral("vencimentoAte")), Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->findChild<QCalendarWidget *>());
    // Selecting a day is not enough; the field takes the date after OK is clicked.
    openDialog()->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2027, 2, 28));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_COMPARE(_list->findChild<QLineEdit *>(QStringLiteral("vencimentoAte"))->text(), QStringLiteral("28/02/2027"));
    QCOMPARE(pedidos("GET").size(), 1);
    // What a screen reader reads of it: its label and its date.
    QAccessibleInterface *lido = QAccessible::queryAccessibleInterface(_list->findChild<QLineEdit *>(QStringLiteral("vencimentoAte")));
    QCOMPARE(lido->text(QAccessible::Name), QStringLiteral("Data Vencimento até"));
    QCOMPARE(lido->text(QAccessible::Value), QStringLiteral("28/02/2027"));
    // Enter opens the picker of the field with the focus, and searches nothing.
    auto *lancamentoDe = _list->findChild<QLineEdit *>(QStringLiteral("lancamentoDe"));
    lancamentoDe->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(lancamentoDe, Qt::Key_Return);
    QTRY_VERIFY(openDialog() && openDialog()->findChild<QCalendarWidget *>());
    QVERIFY(clickButton(openDialog(), QStringLiteral("Cancelar")));
    QTRY_VERIFY(!openDialog());
    QCOMPARE(pedidos("GET").size(), 1);

    // The setter changes only the filter. The request goes out with the click on the search
    // button, and the count then rises from 1 to 2.
    _list->setLancamento(QDate(2026, 1, 1), QDate(2026, 1, 31));
    _list->filtros()->setFiliaisSelecionadas({11, 12});
    QTest::mouseClick(_list->findChild<QToolButton *>(QStringLiteral("buscar")), Qt::LeftButton);
    QTRY_COMPARE(pedidos("GET").size(), 2);
    // Only the end of the due range was picked, so dataVencimentoAte is sent without
    // dataVencimentoDe. The comma between branches stays unencoded, and the comparison also fixes
    // the order of the keys.
    QCOMPARE(pedidos("GET").at(1).query,
             QByteArray("idFiliaisIN=11,12&dataLancamentoDe=2026-01-01T00%3A00%3A00&dataLancamentoAte=2026-01-31T23%3A59%3A59"
                        "&dataVencimentoAte=2027-02-28T23%3A59%3A59"));
    QTRY_VERIFY(!_list->carregando());

    // No branch chosen still sends the key, empty; the due range stays.
    _list->filtros()->setFiliaisSelecionadas({});
    _list->setVencimento(QDate(2026, 12, 1), QDate(2026, 12, 31));
    _list->_refreshSearch();
    QTRY_COMPARE(pedidos("GET").size(), 3);
    QCOMPARE(pedidos("GET").at(2).query,
             QByteArray("idFiliaisIN=&dataLancamentoDe=2026-01-01T00%3A00%3A00&dataLancamentoAte=2026-01-31T23%3A59%3A59"
                        "&dataVencimentoDe=2026-12-01T00%3A00%3A00&dataVencimentoAte=2026-12-31T23%3A59%3A59"));
}

void ContasListTest::cartoes()
{
    const json pf = {{"idPessoa", 101}, {"tipoPessoa", "PF"}, {"documento", "39053344705"}, {"nome", "Maria"}};
    // A company with a nome but neither document nor corporate name: the card must show its
    // fallback texts and not borrow nome.
    const json pjSemRazao = {{"idPessoa", 102}, {"tipoPessoa", "PJ"}, {"nome", "Pão Quente"}};
    // Three cases side by side: a complete unpaid account, a paid one with null value and entry
    // date, and one whose contaPaga is null and which has no supplier.
    abrir(new ContasPagarList(),
          json::array({contaPagar(301, 1234.5, {{"fornecedor", pf}, {"qtdParcelamento", 3}}),
                       contaPagar(302, nullptr, {{"fornecedor", pjSemRazao}, {"dataLancamento", nullptr}, {"contaPaga", true}}),
                       contaPagar(303, 10.0, {{"contaPaga", nullptr}})}));
    QCOMPARE(_list->lista()->cartoes().size(), 3);
    // Cards use a decimal comma, two places and no thousands separator: 1234.5 becomes 1234,50.
    // The payment dialog writes amounts with a dot instead.
    QCOMPARE(texto(cartao(0), "valor"), QStringLiteral("Valor: 1234,50"));
    QVERIFY(cartao(0)->findChild<QLabel *>(QStringLiteral("valor"))->font().bold());
    QCOMPARE(texto(cartao(0), "dataLancamento"), QStringLiteral("Data Lançamento: 01/12/2026"));
    QCOMPARE(texto(cartao(0), "dataVencimento"), QStringLiteral("Data Vencimento: 10/12/2026"));
    QCOMPARE(texto(cartao(0), "parcelas"), QStringLiteral("Parcelas: 3"));
    QCOMPARE(texto(cartao(0), "documento"), QStringLiteral("Doc fornecedor: 39053344705"));
    QCOMPARE(texto(cartao(0), "nome"), QStringLiteral("Nome fornecedor: Maria"));
    QCOMPARE(texto(cartao(0), "numero"), QStringLiteral("Nº 301"));
    // A null value or date removes its line from the card instead of showing a zero or a blank.
    QCOMPARE(texto(cartao(1), "valor"), QStringLiteral("<ausente>"));
    QCOMPARE(texto(cartao(1), "dataLancamento"), QStringLiteral("<ausente>"));
    QCOMPARE(texto(cartao(1), "documento"), QStringLiteral("Doc fornecedor: Doc nao encontrado"));
    QCOMPARE(texto(cartao(1), "nome"), QStringLiteral("Nome fornecedor: Razão social nao encontrada"));
    // An instalment count of 0 leaves the line out too.
    QCOMPARE(texto(cartao(2), "parcelas"), QStringLiteral("<ausente>"));
    // No supplier at all means no document line, whereas a supplier without a document, as on card
    // 1, gets the "nao encontrado" text.
    QCOMPARE(texto(cartao(2), "documento"), QStringLiteral("<ausente>"));
    // A paid account has no payments button.
    QVERIFY(cartao(0)->findChild<QAbstractButton *>(QStringLiteral("pagar")));
    QVERIFY(!cartao(1)->findChild<QAbstractButton *>(QStringLiteral("pagar")));
    // A null contaPaga counts as unpaid, so the account can still be paid.
    QVERIFY(cartao(2)->findChild<QAbstractButton *>(QStringLiteral("pagar")));
    // Every button on the cards must carry an accessible name, or a screen reader would have
    // nothing to announce for it.
    for (int i = 0; i < 3; ++i)
        for (auto *b : cartao(i)->findChildren<QAbstractButton *>())
            QVERIFY(!b->accessibleName().isEmpty());
    grab(_list, QStringLiteral("contas_pagar_list"));
}

void ContasListTest::buscaComFalhaMostrada()
{
    abrir(new ContasPagarList(), json::array({contaPagar(301, 10.0)}));
    // Replaced after the first search succeeded, so the failure hits a page that already lists one
    // account.
    _api->on("GET", QStringLiteral("financeiro/ContasPagar"), FakeApi::Reply::fail(QStringLiteral("fora do ar")));
    _list->_refreshSearch();
    QTRY_VERIFY(!_list->lista()->erro().isEmpty());
    // The earlier account is dropped, so old data is not left beside the error.
    QVERIFY(_list->contas().isEmpty());
    QVERIFY(_list->lista()->erro().contains(QStringLiteral("fora do ar")));
}

void ContasListTest::formBuscaAoFechar()
{
    abrir(new ContasPagarList(), json::array({contaPagar(301, 10.0)}));
    QTest::mouseClick(_list->findChild<QToolButton *>(QStringLiteral("novaConta")), Qt::LeftButton);
    QTRY_COMPARE(formsAbertos, 1);
    // A new account reaches the form as an empty optional; editing passes the account of the card.
    QVERIFY(!ultimaConta);
    // The stub form has already ended, so the page searches again even though nothing was saved.
    QTRY_COMPARE(pedidos("GET").size(), 2);
    // Wait for the search to end before clicking, as the cards are redrawn from its answer.
    QTRY_VERIFY(!_list->carregando());
    clicar(0, "editar");
    QTRY_COMPARE(formsAbertos, 2);
    QCOMPARE(ultimaConta->id, 301);
    QTRY_COMPARE(pedidos("GET").size(), 3);
}

void ContasListTest::pagarContaInteira()
{
    // A null value must not block payment: the dialog shows it as R$ 0.00.
    abrir(new ContasPagarList(), json::array({contaPagar(301, nullptr)}));
    _api->on("PUT", QStringLiteral("financeiro/ContasPagar"), FakeApi::Reply::fail(QStringLiteral("recusado")));
    clicar(0, "pagar");
    QTRY_VERIFY(pagamento());
    QCOMPARE(texto(pagamento(), "modalTitle"), QStringLiteral("Pagamento"));
    QCOMPARE(texto(pagamento(), "valorConta"), QStringLiteral("R$ 0.00"));
    auto *data = pagamento()->findChild<QLineEdit *>(QStringLiteral("dataPagamento"));
    QCOMPARE(data->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(QAccessible::queryAccessibleInterface(data)->text(QAccessible::Name), QStringLiteral("Data pagamento"));
    QCOMPARE(QAccessible::queryAccessibleInterface(data)->text(QAccessible::Value),
             QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));

    // Left as opened: the date and time of the opening.
    QVERIFY(clickButton(pagamento(), QStringLiteral("Confirmar")));
    QTRY_VERIFY(openDialog() && messageOf(openDialog()) == QStringLiteral("Ocorreu um erro ao tentar pagar a conta"));
    // The ordered form keeps the keys as they were sent, so the text comparison below also checks
    // their order.
    auto enviado = pedidos("PUT").at(0).orderedJson();
    // The first 56 characters end right after the opening quote of dataPagamento, because the time
    // that follows changes on each run. The key sent is idContasPagar, although the list answers
    // with idContaPagar.
    QCOMPARE(QString::fromStdString(enviado.dump()).left(56), QStringLiteral("{\"idContasPagar\":301,\"idFuncionario\":7,\"dataPagamento\":\""));
    const auto quando = QDateTime::fromString(QString::fromStdString(enviado.at("dataPagamento").get<std::string>()), Qt::ISODateWithMs);
    // The time can't be known exactly, so anything within a minute of now is accepted.
    QVERIFY(qAbs(quando.secsTo(QDateTime::currentDateTime())) < 60);
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    // After a refusal the payment dialog is still there, so the user can try again from it.
    QTRY_VERIFY(openDialog() == pagamento());

    // A picked day goes at midnight.
    QTest::mouseClick(pagamento()->findChild<QLineEdit *>(QStringLiteral("dataPagamento")), Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->findChild<QCalendarWidget *>());
    openDialog()->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2026, 12, 20));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_COMPARE(pagamento()->findChild<QLineEdit *>(QStringLiteral("dataPagamento"))->text(), QStringLiteral("20/12/2026"));
    _api->on("PUT", QStringLiteral("financeiro/ContasPagar"), FakeApi::Reply::ok(true));
    QVERIFY(clickButton(pagamento(), QStringLiteral("Confirmar")));
    QTRY_VERIFY(openDialog() && messageOf(openDialog()) == QStringLiteral("Conta paga com sucesso"));
    // The second PUT has a fixed date, so the whole body can be compared: 20/12/2026 is sent as
    // 2026-12-20T00:00:00.000.
    QCOMPARE(pedidos("PUT").at(1).body,
             QByteArray("{\"idContasPagar\":301,\"idFuncionario\":7,\"dataPagamento\":\"2026-12-20T00:00:00.000\"}"));
    // The list is not searched while the success message is still open.
    QCOMPARE(pedidos("GET").size(), 1);
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_VERIFY(!pagamento());
    QTRY_COMPARE(pedidos("GET").size(), 2); // searched again once the dialog closed
}

void ContasListTest::pagoNaoPagaDeNovo_data()
{
    // Two flags give four rows. The values in each row follow the order of the columns, and the
    // names must match the QFETCH calls.
    QTest::addColumn<bool>("parcelas");
    QTest::addColumn<bool>("esc");
    QTest::newRow("conta inteira, Esc") << false << true;
    QTest::newRow("conta inteira, clique fora") << false << false;
    QTest::newRow("parcela, Esc") << true << true;
    QTest::newRow("parcela, clique fora") << true << false;
}

// The success message closed otherwise than by "Fechar" leaves the payment dialog open; what
// was paid is not sent again from it, whatever is redrawn.
void ContasListTest::pagoNaoPagaDeNovo()
{
    QFETCH(bool, parcelas);
    QFETCH(bool, esc);
    const json extra = parcelas ? json{{"parcelas", json::array({parcela(11, 1, 10.0)})}} : json::object();
    abrir(new ContasPagarList(), json::array({contaPagar(301, 10.0, extra)}));
    clicar(0, "pagar");
    QTRY_VERIFY(pagamento());
    // Kept so that later checks can tell this same dialog from another one opened in its place.
    QPointer<QDialog> dialogo = pagamento();
    if (parcelas) {
        QTRY_COMPARE(caixas().size(), 1);
        marcar(caixas().at(0));
        // An unpaid instalment shows its payment date only once ticked, so one date field proves
        // that the tick was taken.
        QTRY_COMPARE(pagamento()->findChildren<QLineEdit *>(QStringLiteral("dataPagamento")).size(), 1);
    }
    QVERIFY(clickButton(dialogo, QStringLiteral("Confirmar")));
    QTRY_VERIFY(openDialog() && messageOf(openDialog()) == (parcelas ? QStringLiteral("Parcelas pagas com sucesso")
                                                                      : QStringLiteral("Conta paga com sucesso")));
    QCOMPARE(pedidos("PUT").size(), 1);
    QVERIFY(dismissOpenDialog(esc));
    QTRY_COMPARE(openDialog(), dialogo.data());

    // Another payment date redraws the dialog.
    QTest::mouseClick(pagamento()->findChild<QLineEdit *>(QStringLiteral("dataPagamento")), Qt::LeftButton);
    // Only the whole-account case goes on to pick another day. With an instalment, the click on
    // the date must leave the payment dialog on top, as checked below.
    if (!parcelas) {
        QTRY_VERIFY(openDialog() && openDialog()->findChild<QCalendarWidget *>());
        openDialog()->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2026, 12, 20));
        QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
        QTRY_COMPARE(pagamento()->findChild<QLineEdit *>(QStringLiteral("dataPagamento"))->text(), QStringLiteral("20/12/2026"));
        // Changing the date must not bring the button back to life after the account was paid.
        QVERIFY(!findButton(dialogo, QStringLiteral("Confirmar"))->isEnabled());
    }
    QTRY_COMPARE(openDialog(), dialogo.data());
    // For a whole account this clicks a disabled button, which Qt ignores. For an instalment the
    // button still works, and the answer is a message because no unpaid box is left to choose.
    QTest::mouseClick(findButton(dialogo, QStringLiteral("Confirmar")), Qt::LeftButton);
    // Let pending work finish before counting, so that a second PUT caused by the click would show
    // up.
    QVERIFY(settle());
    QCOMPARE(pedidos("PUT").size(), 1);
    if (parcelas) // the paid instalment is not offered again
        QCOMPARE(messageOf(openDialog()), QStringLiteral("Selecione as parcelas a pagar!"));
    else
        QCOMPARE(openDialog(), dialogo.data());
}

void ContasListTest::pagarParcelasComFalhaNaSegunda()
{
    // Three open instalments and one already paid. The handler below refuses only idParcela 12,
    // the second, which puts the failure between two successes.
    const json parcelas = json::array({parcela(11, 1, 10.0), parcela(12, 2, 20.5), parcela(13, 3, 30.0), parcela(14, 4, 5.0, true)});
    abrir(new ContasPagarList(), json::array({contaPagar(301, 65.5, {{"parcelas", parcelas}})}));
    _api->on("PUT", QStringLiteral("financeiro/ContasPagar"), [](const FakeApi::Request &r) {
        return r.json().value("idParcela", 0) == 12 ? FakeApi::Reply::fail(QStringLiteral("recusado")) : FakeApi::Reply::ok(true);
    });
    clicar(0, "pagar");
    QTRY_VERIFY(pagamento());
    QTRY_COMPARE(caixas().size(), 4);
    QStringList rotulos;
    for (auto *c : caixas())
        rotulos << c->text();
    QCOMPARE(rotulos, (QStringList{"Parcela 1 - R$ 10.00", "Parcela 2 - R$ 20.50", "Parcela 3 - R$ 30.00", "Parcela 4 - R$ 5.00"}));
    // The paid one: ticked, struck through, fixed, with its date shown.
    QVERIFY(caixas().at(3)->isChecked());
    QVERIFY(!caixas().at(3)->isEnabled());
    QVERIFY(caixas().at(3)->font().strikeOut());
    // Counts date fields: one for the paid instalment from the start, then one more per tick.
    // After ticking index 0 there are 2, after index 2 there are 4.
    auto datas = [this] { return pagamento()->findChildren<QLineEdit *>(QStringLiteral("dataPagamento")).size(); };
    QCOMPARE(datas(), 1);

    for (int i = 0; i < 3; ++i) {
        marcar(caixas().at(i));
        QTRY_COMPARE(datas(), i + 2);
    }
    grab(pagamento(), QStringLiteral("contas_pagamento"));
    QVERIFY(clickButton(pagamento(), QStringLiteral("Confirmar")));
    // All three are sent: the refusal of the second doesn't stop the third.
    QTRY_COMPARE(pedidos("PUT").size(), 3);
    QTRY_VERIFY(openDialog() && messageOf(openDialog()) == QStringLiteral("Ocorreu um erro ao tentar pagar a parcela 2"));
    QList<int> enviadas;
    for (const auto &r : pedidos("PUT"))
        enviadas << r.json().value("idParcela", 0);
    QCOMPARE(enviadas, (QList<int>{11, 12, 13}));
    // Cut at 46 characters, in the middle of a key name, which is enough to check that the account
    // comes first and the instalment second.
    QCOMPARE(QString::fromStdString(pedidos("PUT").at(0).orderedJson().dump()).left(46),
             QStringLiteral("{\"idContasPagar\":301,\"idParcela\":11,\"idFuncion"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(openDialog() == pagamento());
    QVERIFY(settle());
    QVERIFY(openDialog() == pagamento()); // no success shown

    // Only the one that failed goes again.
    QTRY_COMPARE(caixas().size(), 4);
    // The first instalment was accepted and is now locked like the paid one, while the refused one
    // stays open.
    QVERIFY(!caixas().at(0)->isEnabled());
    QVERIFY(caixas().at(1)->isEnabled());
    // Confirmed without ticking anything: the refused instalment is still selected, so the fourth
    // PUT carries 12 alone.
    QVERIFY(clickButton(pagamento(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(pedidos("PUT").size(), 4);
    QCOMPARE(pedidos("PUT").at(3).json().value("idParcela", 0), 12);
    QTRY_VERIFY(openDialog() && messageOf(openDialog()) == QStringLiteral("Ocorreu um erro ao tentar pagar a parcela 2"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(openDialog() == pagamento());
    QVERIFY(clickButton(pagamento(), QStringLiteral("Fechar")));
    QTRY_VERIFY(!pagamento());
    // Closing by "Fechar" after a partial payment also searches again, since two instalments did
    // change.
    QTRY_COMPARE(pedidos("GET").size(), 2);
}

void ContasListTest::gemeaReceber()
{
    // A person without a name, to reach the customer fallback text, which differs from the one for
    // companies.
    const json cliente = {{"idPessoa", 101}, {"tipoPessoa", "PF"}, {"documento", "39053344705"}};
    // The receivable JSON has its own keys, idContaReceber, cliente and valorTotal, so
    // contaPagar() can't build it.
    json conta = {{"idContaReceber", 401}, {"idFilial", 11}, {"cliente", cliente}, {"valorTotal", 80.0}, {"descricao", "Venda"},
                  {"dataVencimento", nullptr}, {"dataLancamento", nullptr}, {"qtdParcelamento", 2}, {"contaPaga", false},
                  {"parcelas", json::array({parcela(41, 1, 40.0), parcela(42, 2, 40.0)})}};
    abrir(new ContaReceberList(), json::array({conta}));
    QCOMPARE(_list->objectName(), QStringLiteral("contasReceberList"));
    QCOMPARE(pedidos("GET", QStringLiteral("financeiro/ContasReceber")).size(), 1);
    QCOMPARE(texto(cartao(0), "valor"), QStringLiteral("Valor: 80,00"));
    QCOMPARE(texto(cartao(0), "documento"), QStringLiteral("Doc cliente: 39053344705"));
    QCOMPARE(texto(cartao(0), "nome"), QStringLiteral("Nome cliente: Nome nao encontrado"));
    clicar(0, "pagar");
    QTRY_VERIFY(pagamento());
    QTRY_COMPARE(caixas().size(), 2);
    // Nothing chosen: nothing is sent.
    QVERIFY(clickButton(pagamento(), QStringLiteral("Confirmar")));
    // Waits until something other than the payment dialog is on top; the next check reads that
    // message.
    QTRY_VERIFY(openDialog() != pagamento());
    QCOMPARE(messageOf(openDialog()), QStringLiteral("Selecione as parcelas a pagar!"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(openDialog() == pagamento());
    // Index 1 is the second instalment, so the PUT below must carry idParcela 42 and not 41.
    marcar(caixas().at(1));
    QTRY_COMPARE(pagamento()->findChildren<QLineEdit *>(QStringLiteral("dataPagamento")).size(), 1);
    QVERIFY(clickButton(pagamento(), QStringLiteral("Confirmar")));
    QTRY_VERIFY(openDialog() && messageOf(openDialog()) == QStringLiteral("Parcelas pagas com sucesso"));
    const auto puts = pedidos("PUT", QStringLiteral("financeiro/ContasReceber"));
    QCOMPARE(puts.size(), 1);
    // Here the account key sent is idContaReceber, the same as in the list, unlike on the payable
    // page.
    QCOMPARE(QString::fromStdString(puts.at(0).orderedJson().dump()).left(50),
             QStringLiteral("{\"idContaReceber\":401,\"idParcela\":42,\"idFuncionari"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_VERIFY(!pagamento());
    QTRY_COMPARE(pedidos("GET", QStringLiteral("financeiro/ContasReceber")).size(), 2);
}

void ContasListTest::fixturesDaDemoLidas()
{
    // What the demo API serves must read, or `./dev run` has no account to list and pay.
    const QString dir = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../tools/demo_api/fixtures/financeiro/");
    // __FILE__ can be a relative path that doesn't resolve from the working directory; the test is
    // then skipped rather than failed.
    if (!QFileInfo::exists(dir))
        QSKIP("source tree not found from this build (relative __FILE__)");
    // A file that can't be opened gives a null JSON value, whose size is 0, so the size check
    // below fails. Malformed text makes parse() throw.
    auto ler = [&](const char *nome) {
        QFile f(dir + QString::fromLatin1(nome));
        return f.open(QIODevice::ReadOnly) ? json::parse(f.readAll().toStdString()) : json();
    };
    const auto pagar = ler("ContasPagar.GET.json");
    const auto receber = ler("ContasReceber.GET.json");
    QVERIFY(pagar.size() >= 2 && receber.size() >= 2);
    // The results are discarded: the point is that each record can be read without an exception.
    for (const auto &c : pagar)
        (void)ContasPagar::fromJson(c);
    for (const auto &c : receber)
        (void)ContaReceber::fromJson(c);
}

// The .moc include after this is needed because a class with Q_OBJECT is declared in a .cpp file,
// and it must come after the class.
TARVICO_TEST_MAIN(ContasListTest)
#include "contas_list_test.moc"
