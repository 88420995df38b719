/*
 * Tests the payable and receivable account forms on two levels. ContasCalculo and ContaFormDados
 * are called directly for the split into instalments, the due dates, the checks before saving and
 * the body that is posted. The two forms are then driven by clicks and keys in their sheet,
 * through the _host, _sheet and _form that abrir sets, while FakeApi answers the posts and
 * pessoaDeTeste stands in for the person picker. init logs in before each test, which the data
 * helpers need because they read the branches of the logged-in employee.
 */
#include "models/contas_pagar.h"
#include "pages/erp/contasPagar_form.h"
#include "pages/erp/contasReceber_form.h"
#include "providers/app_controller.h"
#include "services/error_guard.h"
#include "test_support.h"

#include <QAccessible>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleHints>
#include <QToolButton>

using namespace TestSupport;
using json = nlohmann::json;

namespace {

// Joins number and amount of each row, as in "1=33,34", so one comparison covers the numbering,
// the split and the order. Due dates are left out and checked elsewhere.
QStringList valores(const QList<ParcelaContaForm> &parcelas)
{
    QStringList out;
    for (const auto &p : parcelas)
        out << QString::number(p.numero) + QLatin1Char('=') + p.valor.texto();
    return out;
}

// An account that passes primeiraFalha, which the tests then spoil in one respect. It needs a
// logged-in employee with at least one branch; the first one has the id 11 that the expected
// bodies show.
ContaFormDados contaValida()
{
    ContaFormDados d;
    d.filiais = AppController::instance().funcionario->filiais;
    d.filial = d.filiais.at(0);
    d.valorTexto = QStringLiteral("100,00");
    d.descricao = QStringLiteral("Aluguel");
    d.vencimento = QDateTime(QDate(2026, 5, 10), QTime(0, 0));
    return d;
}

// Numbers the rows from 1 and puts them on the first of each month from June 2026: three amounts
// fall on 1 June, 1 July and 1 August. The month is not carried into the next year, so seven
// amounts are the most that give valid dates.
QList<ParcelaContaForm> parcelas(const QList<qint64> &centavos)
{
    QList<ParcelaContaForm> out;
    for (int i = 0; i < centavos.size(); ++i)
        out.append({i + 1, Centavos(centavos.at(i)), QDateTime(QDate(2026, 6 + i, 1), QTime(0, 0))});
    return out;
}

// What a pick in the drop-down's list does.
void escolher(QComboBox *combo, int indice)
{
    // setCurrentIndex does not emit activated, which QComboBox keeps for a pick by the user, so
    // the signal is sent by hand after it.
    combo->setCurrentIndex(indice);
    Q_EMIT combo->activated(indice);
}

// Counts the openings of the person picker, so a test can tell that one gesture opened it once.
int pessoasAbertas = 0;
// What the picker gives back next. Left empty it stands for closing the picker without a person,
// which clears the field on the form.
std::optional<Pessoas> proximaPessoa;
// Finishes without waiting for anything and opens no dialog, so the form has its answer at once.
// The person already chosen, which the form passes in, is ignored.
QCoro::Task<std::optional<Pessoas>> pessoaDeTeste(QWidget *, std::optional<Pessoas>)
{
    ++pessoasAbertas;
    co_return proximaPessoa;
}

} // namespace

class ContasFormTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void divisao_data();
    void divisao();
    void mesesCarregados_data();
    void mesesCarregados();
    void parcelasDoDia31();
    void removerRenumera();
    void adicionarParcela();
    void checagens_data();
    void checagens();
    void corpoNovaConta();
    void corpoValorZeroOuNegativo_data();
    void corpoValorZeroOuNegativo();
    void corpoContaEditada();
    void telaParcelarRemoverSalvar();
    void telaFalhaAoSalvar();
    void telaSalvaUmaVezSo();
    void telaDuploCliqueMantemSucesso_data();
    void telaDuploCliqueMantemSucesso();
    void telaContaEditada();
    void gemeaReceber();
    void camposDeValorAcessiveis_data();
    void camposDeValorAcessiveis();

private:
    // Opens the form in its bottom sheet over a window, as the lists do.
    void abrir(ContaFormState *form)
    {
        _host = new QWidget();
        _host->resize(1000, 860);
        _host->show();
        QVERIFY(QTest::qWaitForWindowExposed(_host));
        // Kept apart from the sheet, so that tests can read the form's data and signals directly.
        _form = form;
        // launch starts the coroutine without waiting for its end, which comes only when the sheet
        // closes.
        launch(ContaFormState::abrir(_host, form));
        QTRY_VERIFY(openDialog() && openDialog()->isVisible());
        // Taken while the sheet is the only dialog open; dialogo relies on this to tell it from
        // the dialogs that come over it.
        _sheet = openDialog();
    }
    // A payable account with what a save needs: the first branch, 15/07/2026, "Taxa", the
    // amount as it opened (0,00).
    void preencherContaSimples()
    {
        // The pick may reach the form's data later than this call, so the next line waits for it
        // before going on.
        escolher(campo<QComboBox>("filial"), 0);
        QTRY_VERIFY(_form->dados().filial);
        QTest::mouseClick(campo<QLineEdit>("vencimento"), Qt::LeftButton);
        QTRY_VERIFY(dialogo() && dialogo()->objectName() == QStringLiteral("seletorVencimento"));
        dialogo()->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2026, 7, 15));
        QVERIFY(clickButton(dialogo(), QStringLiteral("OK")));
        // Both have to hold before typing starts: the picker gone, so that the keys go to the
        // sheet, and the date stored in the form.
        QTRY_VERIFY(!dialogo() && _form->dados().vencimento);
        QTest::keyClicks(campo<QPlainTextEdit>("descricao"), QStringLiteral("Taxa"));
    }
    // The dialog open over the sheet, if any.
    QDialog *dialogo() const
    {
        // The sheet itself does not count. Once it has closed, both pointers are null and the
        // result is null as well.
        auto *d = openDialog();
        return d == _sheet ? nullptr : d;
    }
    // Looks up by type and object name within the sheet. The result is null when either does not
    // match, and the tests use it unchecked, so the sheet has to be open and the name right.
    template<class W>
    W *campo(const char *nome) const
    {
        return _sheet->findChild<W *>(QString::fromLatin1(nome));
    }
    // Rows dropped with deleteLater are still children of the form until that event runs, so
    // callers send the pending DeferredDelete events before they read the titles.
    QStringList titulosParcelas() const
    {
        QStringList out;
        for (auto *l : _form->findChildren<QLabel *>(QStringLiteral("tituloParcela")))
            out << l->text();
        return out;
    }

    // A new server for each test, so the requests counted are those of this test alone.
    std::unique_ptr<FakeApi> _api;
    QPointer<QWidget> _host;
    // Turns null when the sheet is destroyed, which is what the tests wait for after closing it.
    QPointer<QDialog> _sheet;
    QPointer<ContaFormState> _form;
};

void ContasFormTest::init()
{
    resetState();
    setLoggedIn();
    _api = std::make_unique<FakeApi>();
    QVERIFY(_api->start());
    _api->on("POST", QStringLiteral("financeiro/ContasPagar"), FakeApi::Reply::ok(true));
    _api->on("POST", QStringLiteral("financeiro/ContasReceber"), FakeApi::Reply::ok(true));
    pessoasAbertas = 0;
    proximaPessoa.reset();
    // The picker function is shared by all forms and not held by one, so cleanup takes it out
    // again.
    ContaFormState::setEscolherPessoa(&pessoaDeTeste);
}

void ContasFormTest::cleanup()
{
    // A message can lie over the sheet, so dialogs are closed one by one, with events run in
    // between for the coroutines that were waiting on them.
    while (auto *d = openDialog()) {
        d->done(0);
        QCoreApplication::processEvents();
    }
    // The window goes before the server, so no widget of the test is left to send a request when
    // _api is reset. Deleting through a null QPointer does nothing.
    delete _host;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ContaFormState::setEscolherPessoa({});
    _api.reset();
}

// The amount is split in whole cents and the rest goes to the first row: 10000 / 3 is 3333 with 1
// left over, so the rows are 3334, 3333 and 3333. With 5 cents in ten parts the share is 0 and the
// first row takes all 5.
void ContasFormTest::divisao_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("quantidade");
    QTest::addColumn<QStringList>("esperado");
    QTest::newRow("resto na primeira") << "100,00" << "3" << QStringList{"1=33,34", "2=33,33", "3=33,33"};
    QTest::newRow("cinco centavos em dez") << "0,05" << "10"
                                           << QStringList{"1=0,05", "2=0,00", "3=0,00", "4=0,00", "5=0,00",
                                                          "6=0,00", "7=0,00", "8=0,00", "9=0,00", "10=0,00"};
    // A single dot is read as the decimal sign, so this is 123456 cents, 61728 for each row. With
    // a dot and a comma together, as in the next row, the text is not readable and nothing is
    // split.
    QTest::newRow("ponto como decimal") << "1234.56" << "2" << QStringList{"1=617,28", "2=617,28"};
    QTest::newRow("milhar com ponto") << "1.234,56" << "2" << QStringList{};
    // From here on the amount or the count cannot be used, and the result is an empty list and not
    // an error.
    QTest::newRow("valor zero") << "0,00" << "2" << QStringList{};
    QTest::newRow("valor negativo") << "-5" << "2" << QStringList{};
    QTest::newRow("zero parcelas") << "100" << "0" << QStringList{};
    QTest::newRow("parcelas negativas") << "100" << "-2" << QStringList{};
    QTest::newRow("parcelas em letras") << "100" << "ab" << QStringList{};
    // Beyond the largest double, about 1.8e308, so no finite amount can come from it.
    QTest::newRow("infinito") << "1e400" << "2" << QStringList{};
}

void ContasFormTest::divisao()
{
    QFETCH(QString, valor);
    QFETCH(QString, quantidade);
    QFETCH(QStringList, esperado);
    // The date is needed for the due dates, which valores does not show; parcelasDoDia31 covers
    // them.
    QCOMPARE(valores(ContasCalculo::dividir(valor, quantidade, QDate(2026, 4, 15))), esperado);
}

// A day the target month lacks is carried into the next month, unlike QDate::addMonths, which
// stops at the last day. 31 January plus one month is taken as 31 February: with 28 days in 2026
// it becomes 3 March, with 29 in 2028 it becomes 2 March.
void ContasFormTest::mesesCarregados_data()
{
    QTest::addColumn<QDate>("dia");
    QTest::addColumn<int>("meses");
    QTest::addColumn<QDate>("esperado");
    QTest::newRow("31 jan + 1") << QDate(2026, 1, 31) << 1 << QDate(2026, 3, 3);
    QTest::newRow("31 jan + 2") << QDate(2026, 1, 31) << 2 << QDate(2026, 3, 31);
    QTest::newRow("bissexto") << QDate(2028, 1, 31) << 1 << QDate(2028, 3, 2);
    QTest::newRow("virada do ano") << QDate(2026, 11, 15) << 3 << QDate(2027, 2, 15);
    // November has 30 days, so its 31st is 1 December.
    QTest::newRow("31 out + 1") << QDate(2026, 10, 31) << 1 << QDate(2026, 12, 1);
    QTest::newRow("doze meses") << QDate(2026, 2, 28) << 12 << QDate(2027, 2, 28);
}

void ContasFormTest::mesesCarregados()
{
    QFETCH(QDate, dia);
    QFETCH(int, meses);
    QFETCH(QDate, esperado);
    QCOMPARE(ContasCalculo::mesesAdiante(dia, meses), esperado);
}

// Each due date is counted from the starting day and not from the row before. The second is 31
// January plus two months, 31 March; counted on from 3 March it would be 3 April.
void ContasFormTest::parcelasDoDia31()
{
    const auto p = ContasCalculo::dividir(QStringLiteral("10"), QStringLiteral("2"), QDate(2026, 1, 31));
    QCOMPARE(p.size(), 2);
    QCOMPARE(p.at(0).vencimento, QDateTime(QDate(2026, 3, 3), QTime(0, 0)));
    QCOMPARE(p.at(1).vencimento, QDateTime(QDate(2026, 3, 31), QTime(0, 0)));
}

// The index starts at 0 while the numbers shown start at 1: removing index 1 takes out the 2,00,
// and the 3,00 moves up from number 3 to number 2.
void ContasFormTest::removerRenumera()
{
    ContaFormDados d;
    d.parcelas = parcelas({100, 200, 300});
    d.removerParcela(1);
    QCOMPARE(valores(d.parcelas), (QStringList{"1=1,00", "2=3,00"}));
    d.removerParcela(7); // no such row: nothing changes
    QCOMPARE(d.parcelas.size(), 2);
}

// The first row added is due at the very moment given, time included. The next falls a month on
// with the same carry of days and at midnight, so 31 January 14:05 leads to 3 March 00:00.
void ContasFormTest::adicionarParcela()
{
    ContaFormDados d;
    const QDateTime agora(QDate(2026, 1, 31), QTime(14, 5, 6, 7));
    d.adicionarParcela(agora);
    d.adicionarParcela(agora);
    QCOMPARE(valores(d.parcelas), (QStringList{"1=0,00", "2=0,00"}));
    QCOMPARE(d.parcelas.at(0).vencimento, agora);
    QCOMPARE(d.parcelas.at(1).vencimento, QDateTime(QDate(2026, 3, 3), QTime(0, 0)));
}

// An empty expectation means that the account passes. The rows also fix which failure is reported
// when a case could be refused in more than one place.
void ContasFormTest::checagens_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("valida") << "valida" << QString();
    QTest::newRow("sem filial") << "sem filial" << "Selecione uma filial!";
    QTest::newRow("sem vencimento") << "sem vencimento" << "Informe uma data de vencimento!";
    // With instalments the account needs no due date of its own, since each row has one.
    QTest::newRow("parcelas sem vencimento") << "parcelas sem vencimento" << QString();
    QTest::newRow("milhar") << "milhar" << "Informe um valor valido para a conta!";
    QTest::newRow("letras") << "letras" << "Informe um valor valido para a conta!";
    QTest::newRow("vazio") << "vazio" << "Informe um valor valido para a conta!";
    // Zero and negative amounts pass: the account's check refuses only what cannot be read as a
    // number. For an instalment zero is refused, as the next rows show.
    QTest::newRow("zero") << "zero" << QString();
    QTest::newRow("negativo") << "negativo" << QString();
    // The sum is right here (10000 + 0 + 0), so it is the zero row that fails; of the two zero
    // rows the first, number 2, is the one named.
    QTest::newRow("parcela zerada") << "parcela zerada" << "Informe um valor valido para a parcela 2!";
    QTest::newRow("soma diferente") << "soma diferente" << "O valor total das parcelas deve ser igual ao valor da conta!";
    // The rows add up to 100,01, which is what 100,005 would become if rounded up to cents. They
    // are still refused, so the amount is compared as typed.
    QTest::newRow("terceira casa") << "terceira casa" << "O valor total das parcelas deve ser igual ao valor da conta!";
    QTest::newRow("terceira casa sem parcelas") << "terceira casa sem parcelas" << QString();
    QTest::newRow("sem descricao") << "sem descricao" << "Informe uma descrição para a conta!";
    // A single blank is enough: only a description with no characters at all is refused.
    QTest::newRow("descricao em branco") << "descricao em branco" << QString();
}

void ContasFormTest::checagens()
{
    QFETCH(QString, caso);
    QFETCH(QString, esperado);
    // Starts from the valid account each time, so a failure comes from the one change made for the
    // case.
    auto d = contaValida();
    if (caso == "sem filial")
        d.filial.reset();
    if (caso == "sem vencimento")
        d.vencimento.reset();
    // Clears the same date as the case above; the three rows, 10000 cents in all, are what makes
    // it pass.
    if (caso == "parcelas sem vencimento") {
        d.vencimento.reset();
        d.parcelas = parcelas({3334, 3333, 3333});
    }
    if (caso == "milhar")
        d.valorTexto = QStringLiteral("1.234,56");
    if (caso == "letras")
        d.valorTexto = QStringLiteral("cem");
    if (caso == "vazio")
        d.valorTexto.clear();
    if (caso == "zero")
        d.valorTexto = QStringLiteral("0,00");
    if (caso == "negativo")
        d.valorTexto = QStringLiteral("-5");
    if (caso == "parcela zerada")
        d.parcelas = parcelas({10000, 0, 0});
    // 3 x 3333 is 9999, one cent short of the 10000 of the account.
    if (caso == "soma diferente")
        d.parcelas = parcelas({3333, 3333, 3333});
    if (caso == "terceira casa") {
        d.valorTexto = QStringLiteral("100,005");
        d.parcelas = parcelas({5000, 5001});
    }
    if (caso == "terceira casa sem parcelas")
        d.valorTexto = QStringLiteral("100,005");
    if (caso == "sem descricao")
        d.descricao.clear();
    if (caso == "descricao em branco")
        d.descricao = QStringLiteral(" ");
    // No failure becomes an empty string, which compares equal to the empty expectation of the
    // rows that pass.
    QCOMPARE(d.primeiraFalha().value_or(QString()), esperado);
}

// The body is compared as text, so the key order counts, and so does the form of the values: an id
// not yet given is null, and 100 is written as 100.0.
void ContasFormTest::corpoNovaConta()
{
    auto d = contaValida();
    d.valorTexto = QStringLiteral("100,00");
    d.parcelas = parcelas({3334, 3333, 3333});
    // The 7 is the employee who enters the account and ends up in idFuncionarioLancamento.
    const auto corpo = d.corpo(tipoContasPagar(), 7);
    QCOMPARE(QString::fromStdString(corpo.dump()),
             QStringLiteral(R"({"idContaPagar":null,"idFornecedor":null,"idFilial":11,"valor":100.0,"descricao":"Aluguel",)"
                            R"("dataVencimento":"2026-05-10T00:00:00.000","idFuncionarioLancamento":7,"parcelas":[)"
                            R"({"valor":33.34,"dataVencimento":"2026-06-01T00:00:00.000","numeroParcela":1},)"
                            R"({"valor":33.33,"dataVencimento":"2026-07-01T00:00:00.000","numeroParcela":2},)"
                            R"({"valor":33.33,"dataVencimento":"2026-08-01T00:00:00.000","numeroParcela":3}]})"));
    // corpo builds the body without checking it: an account with neither date nor instalments,
    // which primeiraFalha refuses, still gives a null date and an empty array. The receivable type
    // changes only the names of the first two keys.
    d.parcelas.clear();
    d.vencimento.reset();
    QCOMPARE(QString::fromStdString(d.corpo(tipoContaReceber(), 7).dump()),
             QStringLiteral(R"({"idContasReceber":null,"idCliente":null,"idFilial":11,"valor":100.0,"descricao":"Aluguel",)"
                            R"("dataVencimento":null,"idFuncionarioLancamento":7,"parcelas":[]})"));
}

// The expected text is the amount as it stands in the JSON: a number with a decimal part, even
// when it is whole.
void ContasFormTest::corpoValorZeroOuNegativo_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("zero") << "0,00" << "0.0";
    QTest::newRow("negativo") << "-5" << "-5.0";
}

// A readable amount of 0 or less, with a due date and no instalments, passes every check
// and is sent as read.
void ContasFormTest::corpoValorZeroOuNegativo()
{
    QFETCH(QString, valor);
    QFETCH(QString, esperado);
    auto d = contaValida();
    d.valorTexto = valor;
    // Checked before the body is built, because corpo would give one for an account that fails as
    // well.
    QCOMPARE(d.primeiraFalha(), std::nullopt);
    QCOMPARE(QString::fromStdString(d.corpo(tipoContasPagar(), 7).dump()),
             QStringLiteral(R"({"idContaPagar":null,"idFornecedor":null,"idFilial":11,"valor":)") + esperado +
                 QStringLiteral(R"(,"descricao":"Aluguel","dataVencimento":"2026-05-10T00:00:00.000","idFuncionarioLancamento":7,)"
                                R"("parcelas":[]})"));
}

// Reads an account as the server sends it, fills the form's data from it and builds the body
// again. The account's own id is kept, while the instalments go out without their ids and payment
// data, only with amount, date and number.
void ContasFormTest::corpoContaEditada()
{
    const auto conta = ContasPagar::fromJson(json::parse(R"({
        "idContaPagar": 301, "idFilial": 12, "fornecedor": {"idPessoa": 102, "documento": "11222333000181", "tipoPessoa": "PJ"},
        "valor": 1234.5, "descricao": "Aluguel", "dataVencimento": "2026-12-10T00:00:00", "dataLancamento": null,
        "qtdParcelamento": 2, "contaPaga": false, "parcelas": [
          {"idContaParcelamento": 3011, "idConta": 301, "numeroParcela": 1, "valorParcela": 617.25,
           "dataVencimento": "2026-12-10T00:00:00", "dataPagamento": "2026-12-09T10:30:00", "parcelaPaga": true},
          {"idContaParcelamento": 3012, "idConta": 301, "numeroParcela": 2, "valorParcela": 617.25,
           "dataVencimento": null, "dataPagamento": null, "parcelaPaga": false}]})"));
    ContaFormDados d;
    d.filiais = AppController::instance().funcionario->filiais;
    // Fixed so that the date given to the instalment without one is known: the null dataVencimento
    // of the second row comes out as 2026-04-01T09:30.
    const QDateTime agora(QDate(2026, 4, 1), QTime(9, 30));
    d.preencher(conta, agora);
    QCOMPARE(d.filial->idFilial, 12);
    // The amount turns into the text a user would type, with a comma, two decimals and no
    // thousands separator, so it can be read back by the checks.
    QCOMPARE(d.valorTexto, QStringLiteral("1234,50"));
    QCOMPARE(d.quantidadeTexto, QStringLiteral("2"));
    // The two instalments of 617,25 add up to 1234,50.
    QCOMPARE(d.primeiraFalha(), std::nullopt);
    QCOMPARE(QString::fromStdString(d.corpo(tipoContasPagar(), 7).dump()),
             QStringLiteral(R"({"idContaPagar":301,"idFornecedor":102,"idFilial":12,"valor":1234.5,"descricao":"Aluguel",)"
                            R"("dataVencimento":"2026-12-10T00:00:00.000","idFuncionarioLancamento":7,"parcelas":[)"
                            R"({"valor":617.25,"dataVencimento":"2026-12-10T00:00:00.000","numeroParcela":1},)"
                            R"({"valor":617.25,"dataVencimento":"2026-04-01T09:30:00.000","numeroParcela":2}]})"));
    // A branch the employee does not have is not chosen.
    ContaDados outra = conta;
    // Filled into the same data, which still holds branch 12 from above, so an unknown id has to
    // clear the choice and not just leave it alone.
    outra.idFilial = 99;
    d.preencher(outra, agora);
    QVERIFY(!d.filial);
}

// Goes the whole way for a payable account: fill in, split, remove a row, be refused because of
// the sum, correct it, save and close.
void ContasFormTest::telaParcelarRemoverSalvar()
{
    abrir(new _ContasPagarFormState());
    // The form asks to be closed through this signal. The spy is set up before the first action,
    // so it also shows that nothing asked too early.
    QSignalSpy fechou(_form.data(), &ContaFormState::fecharSolicitado);
    QCOMPARE(campo<QLineEdit>("valor")->text(), QStringLiteral("0,00"));
    QVERIFY(campo<QLineEdit>("vencimento")->isVisible());
    // Nothing to delete while there are no rows.
    QVERIFY(!campo<QPushButton>("excluirTodas")->isEnabled());

    auto *filial = campo<QComboBox>("filial");
    // The second branch, Loja Norte, is the one with id 12 in the body checked below.
    escolher(filial, 1);
    QTRY_COMPARE(filial->currentText(), QStringLiteral("Loja Norte"));

    // Has to be set before the click, since the picker reads it as soon as it opens.
    proximaPessoa = Pessoas::fromJson(json{{"idPessoa", 104}, {"documento", "11222333000181"}});
    QTest::mouseClick(campo<QLineEdit>("pessoa"), Qt::LeftButton);
    QTRY_COMPARE(campo<QLineEdit>("pessoa")->text(), QStringLiteral("11222333000181"));
    QCOMPARE(campo<QLineEdit>("pessoa")->accessibleName(), QStringLiteral("Fornecedor"));

    auto *valor = campo<QLineEdit>("valor");
    // The field opens with 0,00, and typing without clearing would add to that text.
    valor->clear();
    QTest::keyClicks(valor, QStringLiteral("100,00"));
    QTest::keyClicks(campo<QPlainTextEdit>("descricao"), QStringLiteral("Aluguel"));
    QTest::keyClicks(campo<QLineEdit>("quantidade"), QStringLiteral("3"));
    // Enter in the quantity field splits the amount, as the button "parcelar" does in
    // gemeaReceber.
    QTest::keyClick(campo<QLineEdit>("quantidade"), Qt::Key_Return);
    QTRY_COMPARE(_form->dados().parcelas.size(), 3);
    // With instalments the account's own due date no longer applies, and its field is hidden.
    QVERIFY(!campo<QLineEdit>("vencimento")->isVisible());
    QVERIFY(campo<QPushButton>("excluirTodas")->isEnabled());
    // Rows replaced while the list was rebuilt may still wait for deletion and would be found by
    // name together with the new ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(titulosParcelas(), (QStringList{"Parcela 1", "Parcela 2", "Parcela 3"}));
    auto valoresVistos = [this] {
        QStringList out;
        for (auto *e : _form->findChildren<QLineEdit *>(QStringLiteral("valorParcela")))
            out << e->text();
        return out;
    };
    QCOMPARE(valoresVistos(), (QStringList{"33,34", "33,33", "33,33"}));
    QVERIFY(settle()); // the sheet grows to its rows on posted events
    grab(_sheet, QStringLiteral("contas_pagar_form"));

    // Removing the second asks first, then renumbers.
    auto botoes = _form->findChildren<QToolButton *>(QStringLiteral("removerParcela"));
    // Index 1 is the button of instalment 2, whose number the question repeats.
    QTest::mouseClick(botoes.at(1), Qt::LeftButton);
    QTRY_VERIFY(dialogo());
    QCOMPARE(messageOf(dialogo()), QStringLiteral("Deseja realmente remover a parcela 2 ?"));
    QVERIFY(clickButton(dialogo(), QStringLiteral("Confirmar")));
    // The rows left are 33,34 and 33,33, which make 66,67 and no longer the 100,00 of the account.
    QTRY_COMPARE(_form->dados().parcelas.size(), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(titulosParcelas(), (QStringList{"Parcela 1", "Parcela 2"}));

    // The sum no longer matches; an unreadable text keeps the row's value.
    QTest::mouseClick(campo<QPushButton>("salvar"), Qt::LeftButton);
    QTRY_VERIFY(dialogo());
    QCOMPARE(messageOf(dialogo()), QStringLiteral("O valor total das parcelas deve ser igual ao valor da conta!"));
    QVERIFY(clickButton(dialogo(), QStringLiteral("OK")));
    QTRY_VERIFY(!dialogo());
    auto *segunda = _form->findChildren<QLineEdit *>(QStringLiteral("valorParcela")).at(1);
    // An empty field is not a readable amount, so the row keeps its 3333 until the new text can be
    // read.
    segunda->clear();
    QCOMPARE(_form->dados().parcelas.at(1).valor, Centavos(3333));
    // 33,34 + 66,66 is 100,00 again, so the next save passes.
    QTest::keyClicks(segunda, QStringLiteral("66,66"));
    QCOMPARE(_form->dados().parcelas.at(1).valor, Centavos(6666));

    QTest::mouseClick(campo<QPushButton>("salvar"), Qt::LeftButton);
    QTRY_VERIFY(dialogo() && messageOf(dialogo()) == QStringLiteral("Conta a pagar cadastrada com sucesso!"));
    const auto posts = _api->requestsTo(QStringLiteral("financeiro/ContasPagar"));
    // One request in all: the save refused because of the sum sent nothing.
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.at(0).method, QByteArray("POST"));
    const auto corpo = posts.at(0).orderedJson();
    QCOMPARE(corpo.at("idFornecedor").get<int>(), 104);
    QCOMPARE(corpo.at("idFilial").get<int>(), 12);
    QCOMPARE(corpo.at("valor").get<double>(), 100.0);
    QCOMPARE(int(corpo.at("parcelas").size()), 2);
    // The row that was number 3 before the removal is posted as number 2.
    QCOMPARE(corpo.at("parcelas").at(1).at("numeroParcela").get<int>(), 2);
    QCOMPARE(corpo.at("parcelas").at(1).at("valor").get<double>(), 66.66);
    // Saving alone does not close the sheet; the button "Fechar" of the message does.
    QCOMPARE(fechou.size(), 0);
    QVERIFY(clickButton(dialogo(), QStringLiteral("Fechar")));
    QTRY_COMPARE(fechou.size(), 1);
    QTRY_VERIFY(!_sheet);
}

// No due date is ever picked here: the instalment's own date makes up for it, so the refusals come
// from the amounts, and in the end from the server.
void ContasFormTest::telaFalhaAoSalvar()
{
    _api->on("POST", QStringLiteral("financeiro/ContasPagar"), FakeApi::Reply::fail(QStringLiteral("banco fora do ar")));
    abrir(new _ContasPagarFormState());
    auto *filial = campo<QComboBox>("filial");
    escolher(filial, 0);
    QTRY_VERIFY(_form->dados().filial);
    // "Adicionar parcela" on an empty list: one row of 0,00 due now, refused until a value is
    // typed (the account's own 0,00 passes its check).
    QTest::mouseClick(campo<QPushButton>("adicionarParcela"), Qt::LeftButton);
    QCOMPARE(_form->dados().parcelas.size(), 1);
    QTest::mouseClick(campo<QPushButton>("salvar"), Qt::LeftButton);
    QTRY_VERIFY(dialogo());
    // The description is empty as well, but the instalments are checked before it.
    QCOMPARE(messageOf(dialogo()), QStringLiteral("Informe um valor valido para a parcela 1!"));
    QVERIFY(clickButton(dialogo(), QStringLiteral("OK")));
    QTRY_VERIFY(!dialogo());
    auto *valor = campo<QLineEdit>("valor");
    valor->clear();
    // Changing the account's amount does not touch an instalment added by hand, so the row stays
    // at 0,00 and is refused again.
    QTest::keyClicks(valor, QStringLiteral("50"));
    QTest::mouseClick(campo<QPushButton>("salvar"), Qt::LeftButton);
    QTRY_VERIFY(dialogo());
    QCOMPARE(messageOf(dialogo()), QStringLiteral("Informe um valor valido para a parcela 1!"));
    QVERIFY(clickButton(dialogo(), QStringLiteral("OK")));
    QTRY_VERIFY(!dialogo());
    auto *parcela = _form->findChild<QLineEdit *>(QStringLiteral("valorParcela"));
    QCOMPARE(parcela->text(), QStringLiteral("0,00"));
    parcela->clear();
    // The row now equals the account's 50, and with a description the account passes the checks
    // and reaches the server, which answers with the failure set above.
    QTest::keyClicks(parcela, QStringLiteral("50"));
    QTest::keyClicks(campo<QPlainTextEdit>("descricao"), QStringLiteral("Energia"));
    QTest::mouseClick(campo<QPushButton>("salvar"), Qt::LeftButton);
    QTRY_VERIFY(dialogo() && messageOf(dialogo()) == QStringLiteral("Ocorreu um erro ao tentar cadastrar a conta a pagar!"));
    QVERIFY(clickButton(dialogo(), QStringLiteral("OK")));
    QTRY_VERIFY(!dialogo());
    // Everything typed stays for the next try.
    QCOMPARE(campo<QLineEdit>("valor")->text(), QStringLiteral("50"));
    QCOMPARE(_form->dados().parcelas.size(), 1);

    // "Excluir todas" asks, then empties the list; the account's due date field is back.
    QTest::mouseClick(campo<QPushButton>("excluirTodas"), Qt::LeftButton);
    QTRY_VERIFY(dialogo());
    QCOMPARE(messageOf(dialogo()), QStringLiteral("Tem certeza que deseja excluir todas as parcelas?"));
    QVERIFY(clickButton(dialogo(), QStringLiteral("Confirmar")));
    QTRY_VERIFY(_form->dados().parcelas.isEmpty());
    // Hidden while there were rows, since their own dates were used.
    QVERIFY(campo<QLineEdit>("vencimento")->isVisible());
}

// Once the account is saved, the form must not post it a second time, however the save is asked
// for again.
void ContasFormTest::telaSalvaUmaVezSo()
{
    abrir(new _ContasPagarFormState());
    QSignalSpy fechou(_form.data(), &ContaFormState::fecharSolicitado);
    preencherContaSimples();
    // A failed check inside the helper returns from the helper only, so the test has to stop
    // itself here.
    if (QTest::currentTestFailed())
        return;
    // 0,00 as it opened: a readable amount, sent.
    QTest::mouseClick(campo<QPushButton>("salvar"), Qt::LeftButton);
    QTRY_VERIFY(dialogo() && messageOf(dialogo()) == QStringLiteral("Conta a pagar cadastrada com sucesso!"));
    QCOMPARE(_api->requestsTo(QStringLiteral("financeiro/ContasPagar")).size(), 1);
    QCOMPARE(_api->requestsTo(QStringLiteral("financeiro/ContasPagar")).at(0).orderedJson().at("valor").get<double>(), 0.0);

    // Esc closes the success dialog without closing the sheet.
    QTest::keyClick(dialogo(), Qt::Key_Escape);
    // Esc skips what "Fechar" does on this message, so no request to close the sheet is sent.
    QTRY_VERIFY(!dialogo());
    QVERIFY(_sheet && _sheet->isVisible());
    QCOMPARE(fechou.size(), 0);
    // "Salvar" again posts nothing more, by the button or by the action itself.
    QVERIFY(!campo<QPushButton>("salvar")->isEnabled());
    QTest::mouseClick(campo<QPushButton>("salvar"), Qt::LeftButton);
    // Calls the action itself, past the disabled button, so the form has to refuse on its own.
    launch(_form->cadastrar());
    // Leaves time for a second post or a dialog to turn up before checking that neither did.
    QVERIFY(settle());
    QVERIFY(!dialogo());
    QCOMPARE(_api->requestsTo(QStringLiteral("financeiro/ContasPagar")).size(), 1);
    // "Cancelar" still closes the sheet.
    QTest::mouseClick(campo<QPushButton>("cancelar"), Qt::LeftButton);
    // A saved form still reacts to "Cancelar"; this is the first and only request to close.
    QTRY_COMPARE(fechou.size(), 1);
    QTRY_VERIFY(!_sheet);
}

// Covers the forms in which the second click may reach the message: as a press, as a press
// followed by a double click, or as a double click alone.
void ContasFormTest::telaDuploCliqueMantemSucesso_data()
{
    QTest::addColumn<QString>("segundo"); // how the second click of the double click arrives
    QTest::newRow("press") << "press";
    QTest::newRow("press e duplo clique") << "press+duplo";
    QTest::newRow("so duplo clique") << "duplo";
}

// "Salvar" double-clicked, the server answering at once: the second click lands where the
// button was, on the dimmed area around the success message that the first one opened. The
// message stays to be read; a deliberate tap afterwards still closes it, without its callback.
void ContasFormTest::telaDuploCliqueMantemSucesso()
{
    QFETCH(QString, segundo);
    abrir(new _ContasPagarFormState());
    QSignalSpy fechou(_form.data(), &ContaFormState::fecharSolicitado);
    preencherContaSimples();
    if (QTest::currentTestFailed())
        return;
    // A double-click time long enough for a busy machine to bring the second click within it
    // (set once the form is filled: its clicks, close together, would make double clicks).
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(1000);
    // -1 returns to the platform's own interval; the guard does it on an early return as well, so
    // later tests are not slowed or changed by the long one.
    const auto restaurar = qScopeGuard([] { QGuiApplication::styleHints()->setMouseDoubleClickInterval(-1); });

    auto *salvar = campo<QPushButton>("salvar");
    QTest::mouseClick(salvar, Qt::LeftButton);
    QTRY_VERIFY(dialogo() && messageOf(dialogo()) == QStringLiteral("Conta a pagar cadastrada com sucesso!"));
    // A QPointer, because the message may be destroyed when it closes and is looked at again after
    // that.
    QPointer<QDialog> sucesso = dialogo();
    // The same spot on the screen in the message's coordinates: the centre of the button is mapped
    // to global and back, as the two belong to different windows.
    const QPoint onde = sucesso->mapFromGlobal(salvar->mapToGlobal(salvar->rect().center()));
    // The spot has to lie off the message's card; on the card the click would test something else.
    QVERIFY(!sucesso->findChild<QWidget *>(QStringLiteral("modalCard"))->geometry().contains(onde));
    // The row "press+duplo" matches both conditions and sends the press before the double click;
    // the others send one of the two.
    if (segundo.contains(QStringLiteral("press")))
        QTest::mousePress(sucesso, Qt::LeftButton, {}, onde);
    if (segundo.contains(QStringLiteral("duplo")))
        QTest::mouseDClick(sucesso, Qt::LeftButton, {}, onde);
    // A single release ends the gesture in each of the cases.
    QTest::mouseRelease(sucesso, Qt::LeftButton, {}, onde);
    QVERIFY(settle());
    QVERIFY(sucesso && sucesso->isVisible());
    QCOMPARE(dialogo(), sucesso.data());
    QCOMPARE(messageOf(sucesso), QStringLiteral("Conta a pagar cadastrada com sucesso!"));
    QCOMPARE(_api->requestsTo(QStringLiteral("financeiro/ContasPagar")).size(), 1);
    QCOMPARE(fechou.size(), 0);

    tapOutside(sucesso, onde);
    // Destroyed and merely hidden both count as closed.
    QTRY_VERIFY(!sucesso || !sucesso->isVisible());
    // A late request to close the sheet would arrive during this wait, so the checks below come
    // after it.
    QVERIFY(settle());
    QVERIFY(_sheet && _sheet->isVisible());
    QCOMPARE(fechou.size(), 0);
}

// An account opened for editing shows what it holds, including the dates of its instalments, with
// the account's own due date hidden because there are rows.
void ContasFormTest::telaContaEditada()
{
    const auto conta = ContasPagar::fromJson(json::parse(R"({
        "idContaPagar": 301, "idFilial": 11, "fornecedor": {"idPessoa": 102, "documento": "11222333000181"},
        "valor": 1000.0, "descricao": "Aluguel", "dataVencimento": "2026-12-10T00:00:00", "dataLancamento": null,
        "qtdParcelamento": 2, "contaPaga": false, "parcelas": [
          {"idContaParcelamento": 3011, "idConta": 301, "numeroParcela": 1, "valorParcela": 500.0,
           "dataVencimento": "2026-12-10T00:00:00", "dataPagamento": null, "parcelaPaga": false},
          {"idContaParcelamento": 3012, "idConta": 301, "numeroParcela": 2, "valorParcela": 500.0,
           "dataVencimento": "2027-01-10T00:00:00", "dataPagamento": null, "parcelaPaga": false}]})"));
    auto *form = new _ContasPagarFormState();
    // Given to the form before the sheet opens, so the fields show the account from the start.
    form->setContaPagar(conta);
    abrir(form);
    QCOMPARE(campo<QComboBox>("filial")->currentText(), QStringLiteral("Loja Centro"));
    QCOMPARE(campo<QLineEdit>("pessoa")->text(), QStringLiteral("11222333000181"));
    QCOMPARE(campo<QLineEdit>("valor")->text(), QStringLiteral("1000,00"));
    QCOMPARE(campo<QPlainTextEdit>("descricao")->toPlainText(), QStringLiteral("Aluguel"));
    QCOMPARE(campo<QLineEdit>("quantidade")->text(), QStringLiteral("2"));
    QVERIFY(!campo<QLineEdit>("vencimento")->isVisible());
    QStringList datas;
    for (auto *b : _form->findChildren<QLineEdit *>(QStringLiteral("vencimentoParcela")))
        datas << b->text();
    QCOMPARE(datas, (QStringList{"10/12/2026", "10/01/2027"}));

    // Closing the person form without a person clears the one chosen.
    QTest::mouseClick(campo<QLineEdit>("pessoa"), Qt::LeftButton);
    // proximaPessoa is still empty from init, so the picker closes without a person.
    QTRY_COMPARE(pessoasAbertas, 1);
    QTRY_COMPARE(campo<QLineEdit>("pessoa")->text(), QString());
}

// The receivable form works like the payable one but has its own label, messages, address and key
// names. A failed save must leave it able to send the same account again.
void ContasFormTest::gemeaReceber()
{
    abrir(new _ContaReceberFormState());
    QCOMPARE(campo<QLineEdit>("pessoa")->accessibleName(), QStringLiteral("Cliente"));
    auto *filial = campo<QComboBox>("filial");
    escolher(filial, 0);
    QTRY_VERIFY(_form->dados().filial);
    auto *valor = campo<QLineEdit>("valor");
    valor->clear();
    QTest::keyClicks(valor, QStringLiteral("80"));
    QTest::keyClicks(campo<QLineEdit>("quantidade"), QStringLiteral("2"));
    // By the button this time, where telaParcelarRemoverSalvar uses Enter.
    QTest::mouseClick(campo<QPushButton>("parcelar"), Qt::LeftButton);
    QTest::keyClicks(campo<QPlainTextEdit>("descricao"), QStringLiteral("Venda"));
    _api->on("POST", QStringLiteral("financeiro/ContasReceber"), FakeApi::Reply::fail(QStringLiteral("x")));
    QTest::mouseClick(campo<QPushButton>("salvar"), Qt::LeftButton);
    QTRY_VERIFY(dialogo() && messageOf(dialogo()) == QStringLiteral("Ocorreu um erro ao tentar cadastrar a conta a receber!"));
    QVERIFY(clickButton(dialogo(), QStringLiteral("OK")));
    QTRY_VERIFY(!dialogo());

    // Replaces the failing reply for the same path, so only the server's answer differs between
    // the two saves.
    _api->on("POST", QStringLiteral("financeiro/ContasReceber"), FakeApi::Reply::ok(true));
    QTest::mouseClick(campo<QPushButton>("salvar"), Qt::LeftButton);
    QTRY_VERIFY(dialogo() && messageOf(dialogo()) == QStringLiteral("Conta a receber cadastrada com sucesso!"));
    const auto posts = _api->requestsTo(QStringLiteral("financeiro/ContasReceber"));
    QCOMPARE(posts.size(), 2);
    QCOMPARE(posts.at(0).body, posts.at(1).body); // the same account sent again
    const auto corpo = posts.at(1).orderedJson();
    // The first key of the body tells the two kinds of account apart.
    QCOMPARE(QString::fromStdString(corpo.begin().key()), QStringLiteral("idContasReceber"));
    QVERIFY(corpo.contains("idCliente"));
    QCOMPARE(int(corpo.at("parcelas").size()), 2);
    const QDate hoje = QDate::currentDate();
    // The form counts the instalments from today, so the second is due two months ahead at
    // midnight: split on 15 April, it falls on 15 June. The expected date uses the same carry of
    // days, so the test also holds at the end of a month.
    QCOMPARE(QString::fromStdString(corpo.at("parcelas").at(1).at("dataVencimento").get<std::string>()),
             ContasCalculo::mesesAdiante(hoje, 2).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000"));
}

// 0 can stand for the click because it is not the code of a key.
void ContasFormTest::camposDeValorAcessiveis_data()
{
    QTest::addColumn<int>("gesto"); // a key, or 0 for a click
    QTest::newRow("clique") << 0;
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Espaço") << int(Qt::Key_Space);
}

// The read-only fields that show a value are read by assistive technology as text fields:
// their label as the name and what they show as the value. Each opens its picker by a click,
// Enter or Space.
void ContasFormTest::camposDeValorAcessiveis()
{
    QFETCH(int, gesto);
    abrir(new _ContasPagarFormState());
    // Keys go to a field that has the focus, so it is set first; the click needs no such step.
    const auto tocar = [gesto](QWidget *campo) {
        if (gesto == 0) {
            QTest::mouseClick(campo, Qt::LeftButton);
        } else {
            campo->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(campo, Qt::Key(gesto));
        }
    };
    // Reads what a screen reader would get. The text for a missing interface makes a comparison
    // fail with a clear reason instead of crashing on a null pointer.
    const auto lido = [](QWidget *campo, QAccessible::Text t) {
        QAccessibleInterface *i = QAccessible::queryAccessibleInterface(campo);
        return i ? i->text(t) : QStringLiteral("(sem interface)");
    };

    auto *vencimento = campo<QLineEdit>("vencimento");
    tocar(vencimento);
    QTRY_VERIFY(dialogo() && dialogo()->objectName() == QStringLiteral("seletorVencimento"));
    dialogo()->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2026, 7, 15));
    QVERIFY(clickButton(dialogo(), QStringLiteral("OK")));
    QTRY_COMPARE(lido(vencimento, QAccessible::Value), QStringLiteral("15/07/2026"));
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(vencimento);
    QVERIFY(i);
    // Both are needed: the role says that it is a text field, and the state tells the user that
    // typing will not change it.
    QCOMPARE(i->role(), QAccessible::EditableText);
    QVERIFY(i->state().readOnly);
    QCOMPARE(lido(vencimento, QAccessible::Name), QStringLiteral("Data vencimento"));

    proximaPessoa = Pessoas::fromJson(json{{"idPessoa", 102}, {"documento", "11222333000181"}});
    auto *pessoa = campo<QLineEdit>("pessoa");
    tocar(pessoa);
    QTRY_COMPARE(lido(pessoa, QAccessible::Value), QStringLiteral("11222333000181"));
    QCOMPARE(lido(pessoa, QAccessible::Name), QStringLiteral("Fornecedor"));
    // One gesture opens the picker once, even where a key might be handled by both the field and
    // the form.
    QCOMPARE(pessoasAbertas, 1);

    // An instalment's due date, and its picker.
    campo<QLineEdit>("valor")->clear();
    QTest::keyClicks(campo<QLineEdit>("valor"), QStringLiteral("100"));
    // A single instalment, so that its row can be taken by index 0 below.
    QTest::keyClicks(campo<QLineEdit>("quantidade"), QStringLiteral("1"));
    QTest::mouseClick(campo<QPushButton>("parcelar"), Qt::LeftButton);
    QTRY_COMPARE(_form->findChildren<QLineEdit *>(QStringLiteral("vencimentoParcela")).size(), 1);
    auto *parcela = _form->findChildren<QLineEdit *>(QStringLiteral("vencimentoParcela")).at(0);
    QCOMPARE(lido(parcela, QAccessible::Name), QStringLiteral("Data vencimento"));
    QVERIFY(!parcela->text().isEmpty());
    // The date depends on the day the test runs, so the value read is compared with the field's
    // own text and not with a fixed one.
    QCOMPARE(lido(parcela, QAccessible::Value), parcela->text());
    tocar(parcela);
    QTRY_VERIFY(dialogo() && dialogo()->findChild<QCalendarWidget *>());
    dialogo()->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2026, 9, 1));
    QVERIFY(clickButton(dialogo(), QStringLiteral("OK")));
    // Looked up anew and not through parcela, since the row does not have to be the same widget
    // after its date has changed.
    QTRY_COMPARE(lido(_form->findChildren<QLineEdit *>(QStringLiteral("vencimentoParcela")).at(0), QAccessible::Value),
                 QStringLiteral("01/09/2026"));
}

TARVICO_TEST_MAIN(ContasFormTest)
#include "contas_form_test.moc"
