/*
 * Drives the instalment dialog through its widgets and checks what it proposes, shows and returns.
 * abrir starts a coroutine that awaits the dialog, stores the outcome in _resultado and then sets
 * _fechou, while the test body finds fields by object name, types amounts, picks dates and presses
 * buttons. Tests that end the dialog call esperarFim before reading _resultado, because the
 * coroutine may resume only once events are processed. cleanup closes whatever is still open and
 * waits for the coroutine before destroying it, so one data row does not leak into the next.
 */
#include "core/money.h"
#include "pages/Balco/adicionar_parcelas_fidelidade_modal.h"
#include "test_support.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

using namespace TestSupport;
using Resultado = std::optional<QList<PagamentoFidelidadeBalco>>;

namespace {

// A fixed clock keeps the expected dates stable. Being in December, it also makes the first due
// day fall in the following year.
const QDateTime kHoje(QDate(2026, 12, 14), QTime(10, 30));

// Gives an empty string when there is no dialog or it has no such label, so a comparison fails
// with a readable text instead of crashing.
QString mensagem(QDialog *d)
{
    auto *m = d ? d->findChild<QLabel *>(QStringLiteral("modalMessage")) : nullptr;
    return m ? m->text() : QString();
}

void clickOutside(QDialog *dialog) { TestSupport::tapOutside(dialog); }

} // namespace

// Qt Test runs initTestCase once, then init and cleanup around each test function and, where a
// _data function exists, around each of its rows. The host window is shared by all of them; the
// task, the result and the flag belong to one opening of the dialog.
class AdicionarParcelasFidelidadeModalTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void proposta_data();
    void proposta();
    void opcoesDeParcelar_data();
    void opcoesDeParcelar();
    void novaContagemRestauraAProposta();
    void registrarDevolveOQueFoiDigitado();
    void seletorDeData();
    void fecharSemRegistrar_data();
    void fecharSemRegistrar();
    void registrarRecusa_data();
    void registrarRecusa();
    void registrarSemConferirValores_data();
    void registrarSemConferirValores();
    void muitasParcelasRolam();
    void olharDialogo();

private:
    // Returns once the dialog is visible, with the coroutine still suspended inside it. The
    // outcome of an earlier opening is cleared first, so a stale result cannot satisfy a later
    // check.
    void abrir(double valor, int maximo, int parcelas, QDateTime agora = kHoje)
    {
        _fechou = false;
        _resultado.reset();
        // The lambda captures nothing and takes all it needs as parameters: those are kept in the
        // coroutine frame, whereas captures would live in the closure, which is gone when abrir
        // returns and the coroutine is still waiting. The two pointers lead to members of the test
        // object, which outlives the task.
        auto tarefa = [](QWidget *host, double v, int m, int n, QDateTime hoje, Resultado *saida,
                         bool *fechou) -> QCoro::Task<> {
            *saida = co_await showAdicionarParcelasModal(host, v, m, n, hoje);
            *fechou = true;
        };
        // The task is kept in a member because it must outlive this call; cleanup destroys it.
        _tarefa.emplace(tarefa(_host, valor, maximo, parcelas, agora, &_resultado, &_fechou));
        QTRY_VERIFY(dialogo());
    }
    QDialog *dialogo() const
    {
        // Several dialogs of this name can be children of the host at once, as a closed one stays
        // there until its deletion is carried out. The visibility test skips those.
        for (auto *d : _host->findChildren<QDialog *>(QStringLiteral("adicionarParcelasFidelidadeModal")))
            if (d->isVisible())
                return d;
        return nullptr;
    }
    // Looks the widget up afresh on each call, which matters because the rows are replaced when
    // the count changes. Null when no dialog is visible or the name is not found.
    template<class W>
    W *campo(const QString &nome) const
    {
        auto *d = dialogo();
        return d ? d->findChild<W *>(nome) : nullptr;
    }
    QLineEdit *valorParcela(int n) const { return campo<QLineEdit>(QStringLiteral("valorParcela%1").arg(n)); }
    QLineEdit *dataParcela(int n) const { return campo<QLineEdit>(QStringLiteral("dataParcela%1").arg(n)); }
    // Counts amount fields numbered from 1 without a gap and stops at the first missing number, so
    // it gives 0 both for a dialog without rows and for no dialog.
    int linhas() const
    {
        int n = 0;
        while (valorParcela(n + 1))
            ++n;
        return n;
    }
    QStringList valores() const
    {
        QStringList out;
        for (int n = 1; n <= linhas(); ++n)
            out << valorParcela(n)->text();
        return out;
    }
    QStringList datas() const
    {
        QStringList out;
        for (int n = 1; n <= linhas(); ++n)
            out << dataParcela(n)->text();
        return out;
    }
    // The index is zero-based, so 1 chooses "2x". QComboBox emits activated for user choices only,
    // not for setCurrentIndex, hence the emission by hand; it also goes out when the index is
    // unchanged, as when a user picks the same entry again.
    void escolherParcelas(int indice)
    {
        auto *combo = campo<QComboBox>(QStringLiteral("parcelar"));
        combo->setCurrentIndex(indice);
        Q_EMIT combo->activated(indice);
    }
    // Deleting the selection first means an empty texto leaves the field empty, which the "vazio"
    // row relies on. The text goes in as key events, so it passes through the field's normal input
    // handling.
    void digitar(QLineEdit *edit, const QString &texto)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, texto);
    }
    // Opens the picker of the instalment's date field.
    QDialog *abrirSeletor(int n)
    {
        // The date field is read-only, so a click on it is how the picker is reached. The wait is
        // for the picker to become the open dialog; on a timeout the caller gets null.
        QTest::mouseClick(dataParcela(n), Qt::LeftButton);
        if (!QTest::qWaitFor([] { return openDialog() && openDialog()->objectName() == QStringLiteral("seletorDataParcela"); }))
            return nullptr;
        return openDialog();
    }
    // _fechou is set after _resultado is assigned, so once this wait succeeds the result can be
    // read.
    void esperarFim() { QTRY_VERIFY(_fechou); }

    QWidget *_host = nullptr;
    std::optional<QCoro::Task<>> _tarefa;
    // Empty after a dialog closed without registering, but also before it has closed at all;
    // _fechou tells the two apart.
    Resultado _resultado;
    bool _fechou = false;
};

void AdicionarParcelasFidelidadeModalTest::initTestCase()
{
    _host = new QWidget();
    _host->resize(900, 700);
    _host->show();
    // Focus, clicks and geometry need a window that is really on screen, so the tests do not start
    // before it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(_host));
}

void AdicionarParcelasFidelidadeModalTest::init() { resetState(); }

void AdicionarParcelasFidelidadeModalTest::cleanup()
{
    // A picker or message may be stacked over the instalment dialog when a check fails midway, so
    // the loop goes on until none is open. Processing events after each one lets the code awaiting
    // it continue.
    while (auto *d = openDialog()) {
        d->done(0);
        QCoreApplication::processEvents();
    }
    // The coroutine writes through pointers into this object, so it is left to finish before its
    // frame is destroyed. A test that never called abrir has no task and passes straight through.
    QTRY_VERIFY(!_tarefa || _fechou);
    _tarefa.reset();
    // Deferred deletions are not handled by a plain processEvents call here, so they are sent
    // explicitly; otherwise closed dialogs would pile up under the shared host.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void AdicionarParcelasFidelidadeModalTest::proposta_data()
{
    QTest::addColumn<double>("valor");
    QTest::addColumn<int>("parcelas");
    QTest::addColumn<QDateTime>("agora");
    QTest::addColumn<QString>("valorMostrado");
    QTest::addColumn<QStringList>("valores");
    QTest::addColumn<QStringList>("datas");

    // Shares are whole reais and the first instalment takes the remainder: 100 over 3 gives 33
    // each, and the 1 left plus the 0,50 makes 34,50. Due days are the 5th of consecutive months,
    // starting with the month after the given day.
    QTest::newRow("100.50 em 3, dezembro") << 100.50 << 3 << kHoje << QStringLiteral("100.50")
                                            << QStringList{"34,50", "33,00", "33,00"}
                                            << QStringList{"05/01/2027", "05/02/2027", "05/03/2027"};
    QTest::newRow("10.00 em 3") << 10.00 << 3 << kHoje << QStringLiteral("10.00") << QStringList{"4,00", "3,00", "3,00"}
                                << QStringList{"05/01/2027", "05/02/2027", "05/03/2027"};
    // With less than one real per instalment the whole shares are zero, so the first takes all 50
    // centavos and the second is proposed as 0,00.
    QTest::newRow("0.50 em 2") << 0.50 << 2 << kHoje << QStringLiteral("0.50") << QStringList{"0,50", "0,00"}
                               << QStringList{"05/01/2027", "05/02/2027"};
    // From the last day of a 31-day month the first due day is still in April: the short month is
    // not skipped.
    QTest::newRow("uma parcela") << 250.75 << 1 << QDateTime(QDate(2026, 3, 31), QTime(23, 59)) << QStringLiteral("250.75")
                                 << QStringList{"250,75"} << QStringList{"05/04/2026"};
    // On the 1st, the 5th of the same month is still ahead, yet the proposal starts in August.
    // 1000 divides evenly by 4, so just the odd centavo goes to the first row.
    QTest::newRow("meio do ano") << 1000.01 << 4 << QDateTime(QDate(2026, 7, 1), QTime(0, 0)) << QStringLiteral("1000.01")
                                 << QStringList{"250,01", "250,00", "250,00", "250,00"}
                                 << QStringList{"05/08/2026", "05/09/2026", "05/10/2026", "05/11/2026"};
    // 0.1 + 0.2 as a double is 0.30000000000000004: the split is still in whole centavos.
    QTest::newRow("sem deriva") << 0.1 + 0.2 << 2 << QDateTime(QDate(2026, 11, 5), QTime(8, 0)) << QStringLiteral("0.30")
                                << QStringList{"0,30", "0,00"} << QStringList{"05/12/2026", "05/01/2027"};
}

void AdicionarParcelasFidelidadeModalTest::proposta()
{
    QFETCH(double, valor);
    QFETCH(int, parcelas);
    QFETCH(QDateTime, agora);
    QFETCH(QString, valorMostrado);
    QFETCH(QStringList, valores);
    QFETCH(QStringList, datas);

    // The maximum of 12 is above every count in the table, so the combo has an entry for each of
    // them.
    abrir(valor, 12, parcelas, agora);
    QCOMPARE(campo<QLineEdit>(QStringLiteral("valor"))->text(), valorMostrado);
    QVERIFY(campo<QLineEdit>(QStringLiteral("valor"))->isReadOnly());
    QCOMPARE(campo<QComboBox>(QStringLiteral("parcelar"))->currentText(), QStringLiteral("%1x").arg(parcelas));
    // this-> is needed because the fetched local variables hide the methods of the same name.
    QCOMPARE(this->valores(), valores);
    QCOMPARE(this->datas(), datas);
    for (int n = 1; n <= linhas(); ++n) {
        QVERIFY(!valorParcela(n)->isReadOnly());
        // Dates change through the picker alone, while amounts are typed directly.
        QVERIFY(dataParcela(n)->isReadOnly());
        QCOMPARE(valorParcela(n)->accessibleName(), QStringLiteral("Valor da %1º parcela:").arg(n));
        QCOMPARE(dataParcela(n)->accessibleName(), QStringLiteral("Data de pagamento"));
    }

    // Registered untouched, each instalment carries its proposed amount (0,00 included) and
    // due day at midnight.
    QVERIFY(clickButton(dialogo(), QStringLiteral("Registrar")));
    esperarFim();
    QVERIFY(_resultado);
    QCOMPARE(_resultado->size(), valores.size());
    for (int k = 0; k < valores.size(); ++k) {
        // The star applies to the optional amount inside the instalment, not to _resultado;
        // formatting it back gives the comma text of the table.
        QCOMPARE(Money::formatDecimal(*_resultado->at(k).valor), valores.at(k));
        QCOMPARE(_resultado->at(k).dataPagamento, QDateTime(QDate::fromString(datas.at(k), QStringLiteral("dd/MM/yyyy")), QTime(0, 0)));
    }

    // The free function gives the same split.
    const auto propostas = ParcelasFidelidade::propor(valor, parcelas, agora.date());
    QCOMPARE(propostas.size(), valores.size());
    // The first share is the one compared because it holds the remainder; it comes in centavos and
    // is converted before formatting.
    QCOMPARE(Money::formatDecimal(Money::fromCentavos(propostas.first().centavos)), valores.first());
}

void AdicionarParcelasFidelidadeModalTest::opcoesDeParcelar_data()
{
    QTest::addColumn<int>("maximo");
    QTest::addColumn<int>("pedidas");
    QTest::addColumn<QStringList>("opcoes");
    QTest::addColumn<QString>("escolhida");
    QTest::addColumn<int>("nLinhas");
    QTest::newRow("ate 4") << 4 << 2 << QStringList{"1x", "2x", "3x", "4x"} << QStringLiteral("2x") << 2;
    // The list of options never shrinks below "1x", even for a zero or negative maximum.
    QTest::newRow("maximo 0") << 0 << 1 << QStringList{"1x"} << QStringLiteral("1x") << 1;
    QTest::newRow("maximo negativo") << -3 << 1 << QStringList{"1x"} << QStringLiteral("1x") << 1;
    // The count is the one asked for, even beyond the options: no entry shows it.
    QTest::newRow("acima do maximo") << 3 << 5 << QStringList{"1x", "2x", "3x"} << QString() << 5;
    // Zero is not raised to one: the dialog opens with no rows and the combo shows no entry.
    QTest::newRow("zero pedidas") << 3 << 0 << QStringList{"1x", "2x", "3x"} << QString() << 0;
}

void AdicionarParcelasFidelidadeModalTest::opcoesDeParcelar()
{
    QFETCH(int, maximo);
    QFETCH(int, pedidas);
    QFETCH(QStringList, opcoes);
    QFETCH(QString, escolhida);
    QFETCH(int, nLinhas);
    abrir(90.00, maximo, pedidas);
    auto *combo = campo<QComboBox>(QStringLiteral("parcelar"));
    QStringList textos;
    for (int i = 0; i < combo->count(); ++i)
        textos << combo->itemText(i);
    QCOMPARE(textos, opcoes);
    QCOMPARE(combo->currentText(), escolhida);
    QCOMPARE(linhas(), nLinhas);
    // Five is beyond the three options offered, yet the amount is still split over five rows: 90 /
    // 5 = 18 with no remainder.
    if (pedidas == 5)
        QCOMPARE(valores(), (QStringList{"18,00", "18,00", "18,00", "18,00", "18,00"}));
}

void AdicionarParcelasFidelidadeModalTest::novaContagemRestauraAProposta()
{
    abrir(100.50, 6, 3);
    digitar(valorParcela(1), QStringLiteral("50,50"));
    // Text that is not a number must not hinder a change of count, since the row holding it is
    // about to be replaced.
    digitar(valorParcela(2), QStringLiteral("abc"));
    auto *seletor = abrirSeletor(2);
    QVERIFY(seletor);
    // A day other than the proposed 5th, so that a pick surviving the new count would be noticed
    // below.
    seletor->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2027, 2, 20));
    QVERIFY(clickButton(seletor, QStringLiteral("OK")));
    QTRY_COMPARE(dataParcela(2)->text(), QStringLiteral("20/2/2027"));

    escolherParcelas(1); // 2x
    // 100 over 2 is 50 each and the 0,50 goes to the first. The split starts again from the full
    // amount, not from what was typed.
    QCOMPARE(valores(), (QStringList{"50,50", "50,00"}));
    QCOMPARE(datas(), (QStringList{"05/01/2027", "05/02/2027"}));
    // Choosing the same count again also throws away what was typed.
    digitar(valorParcela(2), QStringLiteral("1,00"));
    // The index is already 1, so setCurrentIndex changes nothing and the activated signal alone
    // triggers the new proposal.
    escolherParcelas(1);
    QCOMPARE(valores(), (QStringList{"50,50", "50,00"}));

    escolherParcelas(3); // 4x
    QCOMPARE(valores(), (QStringList{"25,50", "25,00", "25,00", "25,00"}));
    QCOMPARE(datas().last(), QStringLiteral("05/04/2027"));

    QVERIFY(clickButton(dialogo(), QStringLiteral("Registrar")));
    esperarFim();
    QVERIFY(_resultado);
    QCOMPARE(_resultado->size(), 4);
    // The picked date of the rows that were replaced is gone too.
    QCOMPARE(_resultado->at(1).dataPagamento, QDateTime(QDate(2027, 2, 5), QTime(0, 0)));
}

void AdicionarParcelasFidelidadeModalTest::registrarDevolveOQueFoiDigitado()
{
    abrir(100.50, 6, 3);
    // Three spellings are accepted here: a comma with one decimal, a point with surrounding
    // spaces, and no decimals at all.
    digitar(valorParcela(1), QStringLiteral("40,5"));
    digitar(valorParcela(2), QStringLiteral(" 30.00 "));
    digitar(valorParcela(3), QStringLiteral("30"));
    auto *seletor = abrirSeletor(2);
    QVERIFY(seletor);
    // This is the day already proposed, so the returned date stays the same and the change of text
    // format is what shows that the pick was applied.
    seletor->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2027, 2, 5));
    QVERIFY(clickButton(seletor, QStringLiteral("OK")));
    // A picked day shows without leading zeros, the proposed ones with them.
    QTRY_COMPARE(dataParcela(2)->text(), QStringLiteral("5/2/2027"));
    QCOMPARE(dataParcela(1)->text(), QStringLiteral("05/01/2027"));

    QVERIFY(clickButton(dialogo(), QStringLiteral("Registrar")));
    esperarFim();
    QVERIFY(_resultado);
    QCOMPARE(_resultado->size(), 3);
    QCOMPARE(_resultado->at(0).valor, std::optional<double>(40.5));
    QCOMPARE(_resultado->at(1).valor, std::optional<double>(30.0));
    QCOMPARE(_resultado->at(2).valor, std::optional<double>(30.0));
    // Proposed and picked days alike come back at midnight, whichever way the field displays them.
    QCOMPARE(_resultado->at(0).dataPagamento, QDateTime(QDate(2027, 1, 5), QTime(0, 0)));
    QCOMPARE(_resultado->at(1).dataPagamento, QDateTime(QDate(2027, 2, 5), QTime(0, 0)));
    QCOMPARE(_resultado->at(2).dataPagamento, QDateTime(QDate(2027, 3, 5), QTime(0, 0)));
}

void AdicionarParcelasFidelidadeModalTest::seletorDeData()
{
    abrir(60.00, 3, 3);
    auto *seletor = abrirSeletor(3);
    QVERIFY(seletor);
    auto *calendario = seletor->findChild<QCalendarWidget *>();
    // The picker opens on the day of its own row: the third instalment counted from December falls
    // in March.
    QCOMPARE(calendario->selectedDate(), QDate(2027, 3, 5));
    QCOMPARE(calendario->minimumDate(), kHoje.date());
    // 1825 days is 5 x 365. With 29 February 2028 in between, the last selectable day is 13
    // December 2031, one short of five calendar years.
    QCOMPARE(calendario->maximumDate(), kHoje.addDays(1825).date());
    QCOMPARE(calendario->locale(), QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Cancelled, the picker changes nothing.
    calendario->setSelectedDate(QDate(2027, 6, 1));
    QVERIFY(clickButton(seletor, QStringLiteral("Cancelar")));
    // The picker has to be gone before the next one is opened, or the wait in abrirSeletor could
    // be satisfied by the old one.
    QTRY_COMPARE(openDialog(), dialogo());
    QCOMPARE(dataParcela(3)->text(), QStringLiteral("05/03/2027"));

    // The keyboard opens it too; a second pick starts from the day picked before.
    seletor = abrirSeletor(1);
    // A day before the proposed 5 January is allowed, as long as it is not before today.
    seletor->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2026, 12, 31));
    QVERIFY(clickButton(seletor, QStringLiteral("OK")));
    QTRY_COMPARE(dataParcela(1)->text(), QStringLiteral("31/12/2026"));
    dataParcela(1)->setFocus();
    QTest::keyClick(dataParcela(1), Qt::Key_Return);
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("seletorDataParcela"));
    QCOMPARE(openDialog()->findChild<QCalendarWidget *>()->selectedDate(), QDate(2026, 12, 31));
    // A click outside dismisses the picker alone; the instalment dialog beneath stays open and the
    // earlier pick is kept.
    clickOutside(openDialog());
    QTRY_COMPARE(openDialog(), dialogo());
    QCOMPARE(dataParcela(1)->text(), QStringLiteral("31/12/2026"));
}

void AdicionarParcelasFidelidadeModalTest::fecharSemRegistrar_data()
{
    // Selects the way of closing: 0 presses the button, 1 clicks outside the dialog, and the
    // remaining value sends Esc.
    QTest::addColumn<int>("como");
    QTest::newRow("Cancelar") << 0;
    QTest::newRow("clique fora") << 1;
    QTest::newRow("Esc") << 2;
}

void AdicionarParcelasFidelidadeModalTest::fecharSemRegistrar()
{
    QFETCH(int, como);
    abrir(100.50, 6, 3);
    // An amount is edited first to show that pending changes neither hold the dialog open nor
    // reach the result.
    digitar(valorParcela(1), QStringLiteral("1,00"));
    if (como == 0)
        QVERIFY(clickButton(dialogo(), QStringLiteral("Cancelar")));
    else if (como == 1)
        clickOutside(dialogo());
    else
        QTest::keyClick(dialogo(), Qt::Key_Escape);
    esperarFim();
    QVERIFY(!_resultado);
}

void AdicionarParcelasFidelidadeModalTest::registrarRecusa_data()
{
    QTest::addColumn<QStringList>("digitados");
    QTest::addColumn<QString>("erro");
    // The message names the failing instalment counting from 1, so the second item of the list is
    // reported as 2ª.
    QTest::newRow("texto") << QStringList{"34,50", "abc", "33,00"} << QStringLiteral("Valor inválido na 2ª parcela!");
    QTest::newRow("vazio") << QStringList{"34,50", "33,00", ""} << QStringLiteral("Valor inválido na 3ª parcela!");
    QTest::newRow("duas virgulas") << QStringList{"34,50", "3,3,00", "33,00"} << QStringLiteral("Valor inválido na 2ª parcela!");
    // A point is not taken as a thousands separator: combined with a decimal comma it makes the
    // amount unreadable, although a point alone serves as the decimal mark.
    QTest::newRow("milhar com ponto") << QStringList{"1.234,56", "33,00", "33,00"} << QStringLiteral("Valor inválido na 1ª parcela!");
}

void AdicionarParcelasFidelidadeModalTest::registrarSemConferirValores_data()
{
    QTest::addColumn<QStringList>("digitados");
    QTest::addColumn<QList<double>>("valores");
    // The dialog is opened for 100,50. This row adds up to exactly that and the others do not, but
    // all are accepted, so neither the sign nor the total is a condition for registering.
    QTest::newRow("negativo") << QStringList{"-1,00", "68,50", "33,00"} << QList<double>{-1.0, 68.5, 33.0};
    // 0,004 comes back as 0.004 rather than rounded to a centavo, so callers can receive fractions
    // of one.
    QTest::newRow("abaixo de um centavo") << QStringList{"34,50", "0,004", "66,00"} << QList<double>{34.5, 0.004, 66.0};
    QTest::newRow("soma menor") << QStringList{"34,49", "33,00", "33,00"} << QList<double>{34.49, 33.0, 33.0};
    QTest::newRow("soma maior") << QStringList{"34,50", "33,00", "34,00"} << QList<double>{34.5, 33.0, 34.0};
    QTest::newRow("zeros") << QStringList{"0", "0,00", "0"} << QList<double>{0.0, 0.0, 0.0};
}

void AdicionarParcelasFidelidadeModalTest::registrarSemConferirValores()
{
    // Nothing tests the amounts: whatever reads as a number comes back as typed.
    QFETCH(QStringList, digitados);
    QFETCH(QList<double>, valores);
    abrir(100.50, 6, 3);
    for (int k = 0; k < digitados.size(); ++k)
        digitar(valorParcela(k + 1), digitados.at(k));
    QVERIFY(clickButton(dialogo(), QStringLiteral("Registrar")));
    esperarFim();
    QVERIFY(_resultado);
    QCOMPARE(_resultado->size(), valores.size());
    for (int k = 0; k < valores.size(); ++k)
        QCOMPARE(_resultado->at(k).valor, std::optional<double>(valores.at(k)));
}

void AdicionarParcelasFidelidadeModalTest::registrarRecusa()
{
    QFETCH(QStringList, digitados);
    QFETCH(QString, erro);
    abrir(100.50, 6, 3);
    auto *seletor = abrirSeletor(3);
    // The date is moved away from the proposed 5 March so the checks after the refusal can tell a
    // kept pick from a restored proposal.
    seletor->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2027, 4, 9));
    QVERIFY(clickButton(seletor, QStringLiteral("OK")));
    QTRY_COMPARE(dataParcela(3)->text(), QStringLiteral("9/4/2027"));
    for (int k = 0; k < digitados.size(); ++k)
        digitar(valorParcela(k + 1), digitados.at(k));

    QVERIFY(clickButton(dialogo(), QStringLiteral("Registrar")));
    // The refusal opens a second dialog on top, so the open dialog differs from the instalment one
    // until the message is dismissed.
    QTRY_VERIFY(openDialog() && openDialog() != dialogo());
    QCOMPARE(mensagem(openDialog()), erro);
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_COMPARE(openDialog(), dialogo());
    // The coroutine is still waiting: a refusal does not end the dialog or produce a result.
    QVERIFY(!_fechou);
    // Everything typed and picked is still there.
    QCOMPARE(valores(), digitados);
    QCOMPARE(dataParcela(3)->text(), QStringLiteral("9/4/2027"));

    // Mended, the same instalments register.
    digitar(valorParcela(1), QStringLiteral("34,50"));
    digitar(valorParcela(2), QStringLiteral("33"));
    digitar(valorParcela(3), QStringLiteral("33,00"));
    QVERIFY(clickButton(dialogo(), QStringLiteral("Registrar")));
    esperarFim();
    QVERIFY(_resultado);
    QCOMPARE(_resultado->size(), 3);
    QCOMPARE(_resultado->at(2).dataPagamento, QDateTime(QDate(2027, 4, 9), QTime(0, 0)));
}

void AdicionarParcelasFidelidadeModalTest::muitasParcelasRolam()
{
    abrir(1200.00, 24, 24);
    QCOMPARE(linhas(), 24);
    auto *area = campo<QScrollArea>(QStringLiteral("conteudoParcelas"));
    QVERIFY(area);
    // The card stays inside the window, the rows scroll, the actions stay in sight.
    auto *card = dialogo()->findChild<QWidget *>(QStringLiteral("modalCard"));
    // Layout may settle over several passes of the event loop, so the geometry is polled rather
    // than read once.
    QTRY_VERIFY(card->geometry().bottom() <= dialogo()->height());
    QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
    auto *registrar = findButton(dialogo(), QStringLiteral("Registrar"));
    QVERIFY(registrar->isVisible());
    // The button's bottom edge is mapped into dialog coordinates, since its own geometry is
    // relative to its parent. Being visible is not enough: a widget beyond the window edge still
    // counts as visible.
    QVERIFY(registrar->mapTo(dialogo(), QPoint(0, registrar->height())).y() <= dialogo()->height());
    // The 24 months run from January 2027 to December 2028, crossing a second year end.
    QCOMPARE(datas().last(), QStringLiteral("05/12/2028"));
}

void AdicionarParcelasFidelidadeModalTest::olharDialogo()
{
    abrir(100.50, 6, 3);
    auto *area = campo<QScrollArea>(QStringLiteral("conteudoParcelas"));
    // At its normal size every row shows without scrolling.
    QTRY_COMPARE(area->verticalScrollBar()->maximum(), 0);
    for (int n = 1; n <= 3; ++n) {
        QVERIFY(valorParcela(n)->isVisible());
        // Lower bounds in pixels rather than exact sizes, so a change of font or style does not
        // break the test while a squashed row does.
        QVERIFY(valorParcela(n)->height() >= 30);
        QVERIFY(dataParcela(n)->width() >= 150);
    }
    QVERIFY(!grab(dialogo(), QStringLiteral("adicionar_parcelas_fidelidade")).isEmpty());
}

// The class with Q_OBJECT is declared in a .cpp, so its generated .moc has to be included at the
// end, after the full definition.
TARVICO_TEST_MAIN(AdicionarParcelasFidelidadeModalTest)
#include "adicionar_parcelas_fidelidade_modal_test.moc"
