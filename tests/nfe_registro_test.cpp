// The NF-e form's payments, totals and registration, and the continuing of a kept note.
#include "pages/erp/nfe_form.h"
#include "nfe_textos_esperados.h"
#include "providers/app_controller.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "test_support.h"

#include <QComboBox>
#include <QScopeGuard>
#include <QTcpServer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

using namespace TestSupport;
using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;
namespace T = NfeTextosEsperados;

// Checks the NfeRegras rules on bare states and drives the real NfeForm sheet against a fake HTTP
// API. The rule tests build an NfeFormState with the small factories below, change it and compare
// what the rules return. The sheet tests open the form with openSheet(), fill it through choose()
// and type(), then read the dialog on top, the form's estado() and the requests FakeApi recorded.
// They share one server and one host window, so init() sets the replies anew before a test and
// cleanup() closes what it left open. The sheet must be open before the helpers that look inside
// _form are used. The metatype declared here lets a reply stand in a test's data table.
Q_DECLARE_METATYPE(FakeApi::Reply)

namespace {

// The name is UTF-8 and uf may be nullopt for a person without a state. Fields not set here keep
// the defaults of Pessoas; bodyBytes() fills in the document and the address itself.
Pessoas pessoaDestino(const char *nome, std::optional<QString> uf)
{
    Pessoas p;
    p.idPessoa = 7;
    p.nome = QString::fromUtf8(nome);
    p.siglaUf = std::move(uf);
    return p;
}

// The id 11 is the idFilial that bodyBytes() expects in the body.
Filiais filial()
{
    Filiais f;
    f.idFilial = 11;
    f.endUf = QStringLiteral("SP");
    f.idTabelaPrecoPdv = 1;
    return f;
}

// A line worth quantidade × preco: item(3, 10.0) adds 30,00 to the products. Shares and tax fields
// stay unset, which the body sends as null.
ProdutosNfeForm item(double quantidade, double preco)
{
    ProdutosNfeForm i;
    i.idProduto = 1;
    i.nomeProduto = QStringLiteral("Item");
    i.quantidade = quantidade;
    i.preco = preco;
    return i;
}

// A nullopt forma stands for "SEM PAGAMENTO" and is not the same as an empty name. In bodyBytes()
// the payment with an empty name is sent with its 5.35, while the nullopt one is left out of the
// list.
FormaPagamentoNfeForm pagamento(std::optional<QString> forma, double valor)
{
    FormaPagamentoNfeForm p;
    p.formaPagamento = std::move(forma);
    p.valor = valor;
    return p;
}

// A note that passes every check.
NfeFormState notaValida()
{
    // finNFe and indPres are not set below, yet the "valid" row of checks() passes, so both come
    // from the defaults of NfeFormState. Rows 6 and 8 reset them to reach their messages.
    NfeFormState e;
    e.filialSelecionada = filial();
    e.tpNF = 1;
    e.indFinal = 0;
    e.modFrete = 9;
    e.destinatario = pessoaDestino("Maria", QStringLiteral("SP"));
    e.itens = {item(1, 10)};
    e.pagamentos = {pagamento(QStringLiteral("PIX"), 10)};
    return e;
}

// The nature of the operation is the one text filled in. The plate, the ANTT code, the wagon, the
// ferry and the extra information stay empty, and the "valid" row shows that they may.
NfeRegras::TextosNota textosValidos()
{
    NfeRegras::TextosNota t;
    t.natOp = QStringLiteral("Venda");
    return t;
}

// A kept note as the list reads it: branch 11, two items with shares, a volume, a vehicle in
// RJ and one payment (unless the test drops it).
Json notaGuardada()
{
    // The amounts agree with each other: 2 × 10,00 + 8,55 = 28,55 of products, less 3,55 + 2,00 of
    // discount, plus 4,00 + 3,00 of freight, gives 30,00, the payment's value. The valorTotal of
    // 25.0 does not, so a form that showed it instead of computing would be noticed. The code
    // "X-9" is not a number, and the local id has a blank and a slash so that its encoding in the
    // query is tested.
    return Json::parse(R"({
      "nfe": {"idNfeNuvemFiscal": 9, "uuidNfe": null, "uuidNfeLocal": "local 7/a", "idOrg": 3, "idFilial": 11,
              "valorTotal": 25.0, "numeroNfe": null, "statusFinal": "Salva", "natOp": "Remessa para conserto",
              "dhEmi": "2025-03-07T00:00:00", "dhSaiEnt": "2025-03-07T14:05:00", "tpNf": 0, "idDest": 1, "tpEmis": 1,
              "finNfe": 4, "indFinal": 1, "indPres": 9, "procEmi": 0, "modFrete": 1, "infCpl": "Frágil",
              "placaVeiculoFrete": "ABC1D23", "siglaUfVeiculoFrete": "RJ", "codAnttveiculoFrete": "RNTRC1",
              "vagaoFrete": null, "balsaFrete": null},
      "destinatario": {"idPessoa": 7, "nome": "Maria", "documento": "12345678909", "siglaUfCorrespondia": "SP"},
      "transportadora": {"idPessoa": 8, "nomeFantasia": "Transportes Rápidos"},
      "volumes": [{"idVolumesNfeNuvemFiscal": 1, "idNfe": 9, "idOrg": 3, "idFilial": 11, "qVol": 2, "esp": "CX",
                   "marca": null, "nVol": "1-2", "pesoL": 1.5, "pesoB": 2.0}],
      "itens": [
        {"idItensNfeNuvemFiscal": 1, "idNfeNuvemFiscal": 9, "idOrg": 3, "idFilial": 11, "cProd": "501",
         "cEan": "7891000100103", "xProd": "Café Torrado", "ncm": "09012100", "cfop": "1102", "unidade": "KG",
         "quant": 2.0, "valor": 10.0, "cEanTrib": "", "indTot": 1, "vDesc": 3.55, "vFrete": 4.0, "vSeg": null,
         "vOutro": null, "idIpi": 53, "vIpidevol": 0.5, "csosn": "500", "idOrigemIcms": 0},
        {"idItensNfeNuvemFiscal": 2, "idNfeNuvemFiscal": 9, "idOrg": 3, "idFilial": 11, "cProd": "X-9",
         "cEan": null, "xProd": "Avulso", "unidade": "UN", "quant": 1.0, "valor": 8.55, "cEanTrib": "",
         "indTot": 1, "vDesc": 2.0, "vFrete": 3.0}],
      "pagamentos": [{"idPagamentosNfeNuvemFiscal": 1, "idNfe": 9, "idOrg": 3, "idFilial": 11,
                      "formaPagamento": "PIX", "vPag": 30.0}]
    })");
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data fills
// the table for the test of the same name, which then runs once per row, with init() and cleanup()
// around each run. The helpers are not slots, so they are not taken for tests.
class NfeRegistroTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // Rules on the state alone.
    void checks_data();
    void checks();
    void spreading_data();
    void spreading();
    void sharesAndPaymentsCheck();
    void paymentChecks_data();
    void paymentChecks();
    void freightReading_data();
    void freightReading();
    void amountFilter_data();
    void amountFilter();
    void registrationPath();
    void bodyBytes();

    // The sheet.
    void paymentsTab();
    void totalsTab();
    void registrationRefusals();
    void transmitsAndCloses();
    void refusedPostClosesForm();
    void refusedByStatusClosesForm();
    void unansweredPostKeepsFormAndAsks_data();
    void unansweredPostKeepsFormAndAsks();
    void tokenFailureKeepsForm_data();
    void tokenFailureKeepsForm();
    void continuesKeptNote();
    void keptNoteWithoutPayments();
    void looks();

private:
    void openSheet(std::optional<NFe> nota = std::nullopt);
    void noteReadyToSend();
    void goTo(const QString &aba);
    // The tab on show. goTo() searches inside it for the title and the next button, since a search
    // from the whole form could return the widget of another tab.
    QWidget *page() const { return _form->findChild<QStackedWidget *>(QStringLiteral("abas"))->currentWidget(); }
    template<class W = QLineEdit>
    W *in(const char *name, QWidget *root = nullptr) const
    {
        // Searches by object name at any depth and gives null when nothing matches. Without a root
        // it starts at _form, so the sheet must be alive. The cast gives both branches of the
        // conditional the same type.
        return (root ? root : static_cast<QWidget *>(_form.data()))->findChild<W *>(QLatin1String(name));
    }
    void choose(QComboBox *combo, int index);
    QString expectError();
    void type(QLineEdit *field, const QString &text, bool enter = false);
    QStringList cards() const;
    QPushButton *acao(const QString &texto) const;
    // The first button of this name that is on show (not one of a card on its way out).
    QToolButton *botao(const char *name) const;

    // Declared first and so destroyed last: the server outlives the host window and whatever still
    // hangs from it.
    FakeApi _api;
    // The window the sheets open over. It stays shown for the whole run.
    QWidget _host;
    // Turns null by itself when the sheet is destroyed, so cleanup() can ask for it without
    // touching a dead pointer.
    QPointer<NfeForm> _form;
    // Set by the coroutine that awaits NfeForm::show(), once the sheet has closed. Tests wait on
    // it to know that the closing has run to its end.
    bool _sheetDone = false;
};

// Runs once. If a check fails here, Qt Test runs none of the tests, so a server that did not start
// shows up as one failure and not as a row of time-outs.
void NfeRegistroTest::initTestCase()
{
    QVERIFY(_api.start());
    _host.resize(1100, 900);
    _host.show();
    // Windows appear asynchronously; the sheets should open over a window that is already on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(&_host));
}

// Runs before each test and each data row. Clearing the API first matters twice: the tests count
// requests from zero, and a reply set by an earlier test must not answer this one.
void NfeRegistroTest::init()
{
    resetState();
    setLoggedIn();
    _api.clear();
    // Two states, because openSheet() waits until estado().ufs holds two. RJ has the id 33 that
    // continuesKeptNote() expects for the vehicle.
    _api.on("GET", QStringLiteral("pessoas/ListaUfs"),
            FakeApi::Reply::ok(Json::parse(R"([{"idUf": 35, "uf": "SP"}, {"idUf": 33, "uf": "RJ"}])")));
    // Fails on purpose. openSheet() expects the tax tables' message as the first dialog, so a good
    // reply here would break the sheet tests that use it.
    _api.on("GET", QStringLiteral("Impostos/Impostos"), FakeApi::Reply::fail(QStringLiteral("sem tabelas")));
    _api.on("GET", QStringLiteral("produtos/UndVendas"), FakeApi::Reply::ok(Json::array()));
    // Their order gives the combo's indexes: 0 is PIX, 1 is Boleto, and the form adds "SEM
    // PAGAMENTO" after them at 2.
    _api.on("GET", QStringLiteral("FormasPagamentos/FormasPagamentos"), FakeApi::Reply::ok(Json::parse(R"([
        {"idFormaPagamento": 1, "idFormaPagamentoFilal": 101, "formaPagamento": "PIX"},
        {"idFormaPagamento": 2, "idFormaPagamentoFilal": 102, "formaPagamento": "Boleto"}])")));
    // The usual outcome of a registration. Tests that need another one call on() again for the
    // same path.
    _api.on("POST", QStringLiteral("Fiscal/NFe"), FakeApi::Reply::ok(true));
    _sheetDone = false;
}

// Runs after failed tests too, so it must cope with a sheet left at any stage, such as one with an
// error dialog over it.
void NfeRegistroTest::cleanup()
{
    // Closes the dialogs one at a time, from the one openDialog() reports, until none is open.
    // Closing the sheet is what lets its coroutine go on.
    while (auto *d = openDialog())
        d->done(0);
    // The rule tests open no sheet and pass through the null _form. After a sheet test the
    // coroutine still has to write to this object, so the next test must not start before it has
    // ended.
    QTRY_VERIFY(!_form || _sheetDone);
    // Widgets given to deleteLater() are destroyed now; otherwise the next test's searches could
    // still find them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Opens the sheet, empty or for a kept note, and leaves it open with _form set. NfeForm::show()
// ends only when the sheet closes, so it is launched and not awaited. On return the tax tables'
// message has been dismissed and the states are loaded.
void NfeRegistroTest::openSheet(std::optional<NFe> nota)
{
    // The test and the note are parameters, not captures. A coroutine keeps its parameters in its
    // own frame, while captures live in the lambda object, which is gone when openSheet() returns
    // and the sheet is still open.
    auto runner = [](NfeRegistroTest *t, std::optional<NFe> n) -> QCoro::Task<> {
        co_await NfeForm::show(&t->_host, std::move(n));
        t->_sheetDone = true;
    };
    launch(runner(this, std::move(nota)));
    // The sheet opens from the event loop. The wait keeps it running until the dialog on top is
    // the one that holds the form.
    QTRY_VERIFY(openDialog() && openDialog()->findChild<NfeForm *>());
    _form = openDialog()->findChild<NfeForm *>();
    // The tax tables fail to load in these cases: their message comes first.
    QCOMPARE(expectError(), T::erroImpostos());
    QTRY_VERIFY(_form->estado().ufs.size() == 2);
}

// Branch, header, recipient and one item of 2 × 10,90; no payment yet.
void NfeRegistroTest::noteReadyToSend()
{
    openSheet();
    // The branch comes first because choosing it loads its payment methods. That request is
    // asynchronous, so the next line waits for both methods before the payments tab is used.
    choose(in<QComboBox>("filial"), 0);
    QTRY_COMPARE(_form->estado().formasPagamentosFilial.size(), 2);
    type(_form->natOpController, QStringLiteral("Venda de mercadoria"));
    // Purpose and presence are not chosen here. The note still passes their checks with the form's
    // own defaults, as registrationRefusals() shows when the missing payment is the first thing
    // refused.
    choose(in<QComboBox>("tpNF"), 1);
    choose(in<QComboBox>("indFinal"), 1);
    choose(in<QComboBox>("modFrete"), 5);
    // The recipient and the product are handed to the form directly, without going through a
    // search.
    _form->definirDestinatario(pessoaDestino("Maria", QStringLiteral("SP")));
    Produto p;
    p.idProduto = 501;
    p.nomeProduto = QStringLiteral("Caf\u00e9 Torrado");
    p.eans = {QStringLiteral("7891000100103")};
    _form->definirProduto(p);
    // Quantity and price are given as text, with a decimal comma, as a user would leave them in
    // the fields. They make the line of 2 × 10,90 = 21,80 on which the amounts in the sheet tests
    // rest.
    _form->quantidadeController->setText(QStringLiteral("2"));
    _form->precoController->setText(QStringLiteral("10,90"));
    launch(_form->adicionarProduto());
    // adicionarProduto() is a coroutine that was launched, so the item may arrive after the call
    // has returned.
    QTRY_COMPARE(_form->estado().itens.size(), 1);
}

// Moves with the next button of the page on show, which is looked up again after each click
// because the page changes. The limit of six clicks ends the search when no tab has this title,
// and the comparison after the loop then reports the title reached.
void NfeRegistroTest::goTo(const QString &aba)
{
    for (int i = 0; i < 6 && in<QLabel>("tituloAba", page())->text() != aba; ++i)
        QTest::mouseClick(in<QToolButton>("proximaAba", page()), Qt::LeftButton);
    QCOMPARE(in<QLabel>("tituloAba", page())->text(), aba);
}

// Picks an entry as a user would. A failed check inside leaves this helper, not the test that
// called it; the test is marked as failed but goes on.
void NfeRegistroTest::choose(QComboBox *combo, int index)
{
    QVERIFY(combo);
    QVERIFY2(index < combo->count(), qPrintable(combo->objectName()));
    // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the user.
    // Emitting it by hand runs the handlers bound to it, even when the index was already the
    // current one.
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

// Waits for an error dialog, dismisses it and returns its message. When none comes it returns a
// marker text, so the caller's comparison fails and shows what was missing.
QString NfeRegistroTest::expectError()
{
    QDialog *d = nullptr;
    if (!QTest::qWaitFor([&] { return (d = openDialog()) && d->objectName() == QStringLiteral("errorModal"); }))
        return QStringLiteral("<no error dialog>");
    // Read before the click, because the dialog may be gone after it.
    const QString text = messageOf(d);
    // Becomes null when the dialog is destroyed. Waiting for that keeps a following call from
    // finding the same dialog again, as when keptNoteWithoutPayments() collects three messages in
    // a row.
    QPointer<QDialog> fechado(d);
    clickButton(d, QStringLiteral("OK"));
    (void)QTest::qWaitFor([&] { return !fechado; });
    return text;
}

// Replaces the field's content through key events, so the field's filter sees the characters one
// by one. setText() would hand over the whole text at once and is not reported by Qt as an edit by
// the user.
void NfeRegistroTest::type(QLineEdit *field, const QString &text, bool enter)
{
    QVERIFY(field);
    field->setFocus();
    field->selectAll();
    // Typing an empty text would send no key and leave the old content; Backspace removes the
    // selection.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
    // Enter submits the field. In the totals tab this is what stores the amount in the state.
    if (enter)
        QTest::keyClick(field, Qt::Key_Return);
}

// The payment cards as the user reads them, one line per card.
QStringList NfeRegistroTest::cards() const
{
    QStringList out;
    for (auto *card : _form->findChildren<QFrame *>(QStringLiteral("pagamento"))) {
        // Cards of an earlier drawing are hidden on their way out; new ones show once the
        // event loop runs.
        if (card->isHidden() && card->testAttribute(Qt::WA_WState_ExplicitShowHide))
            continue;
        QStringList linhas;
        for (auto *l : card->findChildren<QLabel *>())
            linhas << l->text();
        // A dated payment reads "PIX | R$ 20,00 | Data pagamento: " and the day; one without a
        // date ends after the amount, and "SEM PAGAMENTO" is that text alone.
        out << linhas.join(QStringLiteral(" | "));
    }
    return out;
}

// Returns null when no such button shows. Visibility is judged up to the form, so a button on a
// tab that is not the current one is passed over. Ask again after each change: the cards are drawn
// anew, and an earlier pointer may be dead.
QToolButton *NfeRegistroTest::botao(const char *name) const
{
    QCoreApplication::processEvents(); // new rows show once the event loop has run
    for (auto *b : _form->findChildren<QToolButton *>(QLatin1String(name)))
        if (b->isVisibleTo(_form))
            return b;
    return nullptr;
}

// The buttons are searched by caption under the form's acoes(), the bar with the save and close
// actions. The result is null if nothing with that caption is a QPushButton.
QPushButton *NfeRegistroTest::acao(const QString &texto) const
{
    return qobject_cast<QPushButton *>(findButton(_form->acoes(), texto));
}

// --- Rules -------------------------------------------------------------------------------

void NfeRegistroTest::checks_data()
{
    using Muda = std::function<void(NfeFormState &, NfeRegras::TextosNota &)>;
    // The alias must name the same type as the one in checks(), since QFETCH compares the column's
    // type with the variable's.
    QTest::addColumn<Muda>("muda");
    QTest::addColumn<QString>("esperado"); // empty: every check passes
    // A length the ANTT, wagon and ferry checks refuse.
    const QString v21(21, u'v');
    QTest::newRow("valid") << Muda([](auto &, auto &) {}) << QString();
    // A blank state lacks nearly everything, so the branch message proves that this check comes
    // before the others. The numbers in the row names give the order in which primeiraFalha() must
    // look.
    QTest::newRow("1 branch first of all") << Muda([](NfeFormState &e, NfeRegras::TextosNota &t) {
        e = NfeFormState();
        t = NfeRegras::TextosNota();
    }) << T::selecioneFilial();
    QTest::newRow("2 nature empty") << Muda([](auto &, auto &t) { t.natOp.clear(); }) << T::informeNatOp();
    // With the next row this fixes the limit: 60 characters pass, 61 do not.
    QTest::newRow("3 nature of 61") << Muda([](auto &, auto &t) { t.natOp = QString(61, u'n'); }) << T::natOpLonga();
    QTest::newRow("3 nature of 60 passes") << Muda([](auto &, auto &t) { t.natOp = QString(60, u'n'); }) << QString();
    QTest::newRow("4 information of 5001") << Muda([](auto &, auto &t) { t.infCpl = QString(5001, u'i'); })
                                           << T::infCplLonga();
    QTest::newRow("5 type") << Muda([](NfeFormState &e, auto &) { e.tpNF.reset(); }) << T::selecioneTipo();
    QTest::newRow("6 purpose") << Muda([](NfeFormState &e, auto &) { e.finNFe.reset(); }) << T::selecioneFinalidade();
    // What fails is the missing choice, not a zero: notaValida() has indFinal at 0 and passes. The
    // other choices are reset in the same way.
    QTest::newRow("7 final consumer") << Muda([](NfeFormState &e, auto &) { e.indFinal.reset(); })
                                      << T::selecioneConsumidor();
    QTest::newRow("8 presence") << Muda([](NfeFormState &e, auto &) { e.indPres.reset(); }) << T::selecionePresenca();
    QTest::newRow("9 freight mode") << Muda([](NfeFormState &e, auto &) { e.modFrete.reset(); })
                                    << T::selecioneModFrete();
    // A plate has exactly 7 characters or is empty: 6 and 8 are refused, 7 pass, and the "valid"
    // row has none.
    QTest::newRow("10 plate of 6") << Muda([](auto &, auto &t) { t.placa = QStringLiteral("ABC123"); })
                                   << T::placaTamanho();
    QTest::newRow("10 plate of 8") << Muda([](auto &, auto &t) { t.placa = QStringLiteral("ABC12345"); })
                                   << T::placaTamanho();
    QTest::newRow("10 plate of 7 passes") << Muda([](auto &, auto &t) { t.placa = QStringLiteral("ABC1D23"); })
                                          << QString();
    QTest::newRow("11 ANTT of 21") << Muda([v21](auto &, auto &t) { t.antt = v21; }) << T::anttLonga();
    // Both texts are too long and one message comes back, which fixes that the wagon is looked at
    // before the ferry.
    QTest::newRow("12 wagon and ferry too long: wagon") << Muda([v21](auto &, auto &t) {
        t.vagao = v21;
        t.balsa = v21;
    }) << T::vagaoLongo();
    QTest::newRow("13 ferry of 21") << Muda([v21](auto &, auto &t) { t.balsa = v21; }) << T::balsaLonga();
    QTest::newRow("14 recipient") << Muda([](NfeFormState &e, auto &) { e.destinatario.reset(); })
                                  << T::selecioneDestinatario();
    // Items and payments are both missing; the message about the product shows which check runs
    // first.
    QTest::newRow("15 items before payments") << Muda([](NfeFormState &e, auto &) {
        e.itens.clear();
        e.pagamentos.clear();
    }) << T::selecioneProduto();
    QTest::newRow("16 payments") << Muda([](NfeFormState &e, auto &) { e.pagamentos.clear(); })
                                 << T::selecionePagamento();
    // The list holds one entry of value 0 for a note of 10,00 and still passes. primeiraFalha()
    // asks for a payment to be there; comparing the sums is left to pagamentosConferem().
    QTest::newRow("16 SEM PAGAMENTO counts") << Muda([](NfeFormState &e, auto &) {
        e.pagamentos = {pagamento(std::nullopt, 0)};
    }) << QString();
}

// Applies the row's change to a valid note and asks for the first failure. Since the start is
// valid, a message can come only from that change.
void NfeRegistroTest::checks()
{
    using Muda = std::function<void(NfeFormState &, NfeRegras::TextosNota &)>;
    QFETCH(Muda, muda);
    QFETCH(QString, esperado);
    NfeFormState e = notaValida();
    NfeRegras::TextosNota t = textosValidos();
    muda(e, t);
    // No failure is turned into an empty text, which is how the table marks the rows that must
    // pass.
    QCOMPARE(NfeRegras::primeiraFalha(e, t).value_or(QString()), esperado);
}

void NfeRegistroTest::spreading_data()
{
    QTest::addColumn<double>("valor");
    QTest::addColumn<int>("n");
    QTest::addColumn<QList<double>>("partes");
    // Whole units are divided and the first item takes what is left: 10 over 3 gives 3 each, and
    // the remaining 1 makes the first share 4.
    QTest::newRow("10 over 3") << 10.0 << 3 << QList<double>{4, 3, 3};
    // The cents go to the first item as well: 5 over 2 is 2 each, so the first gets 5,55 − 2 =
    // 3,55.
    QTest::newRow("5,55 over 2") << 5.55 << 2 << QList<double>{3.55, 2};
    // Less than one unit per item leaves a base of 0, and the first item carries the whole amount.
    QTest::newRow("0,50 over 2") << 0.5 << 2 << QList<double>{0.5, 0};
    QTest::newRow("one item") << 7.89 << 1 << QList<double>{7.89};
    // The shares add up to 12,56, the amount rounded to the centavo, so no third decimal reaches
    // an item.
    QTest::newRow("cents of a third decimal") << 12.555 << 2 << QList<double>{6.56, 6};
}

// Comparing whole lists checks the number of shares and their order too; the remainder must sit on
// the first item.
void NfeRegistroTest::spreading()
{
    QFETCH(double, valor);
    QFETCH(int, n);
    QFETCH(QList<double>, partes);
    QCOMPARE(NfeRegras::espalhar(valor, n), partes);
}

// Follows one state through spreading, total and payment check. The three must agree to the
// centavo, or a note the user has paid in full would be refused.
void NfeRegistroTest::sharesAndPaymentsCheck()
{
    NfeFormState e = notaValida();
    // Three lines of 0,125 are 0,13 each once rounded to the centavo: the note is 0,39,
    // not the 0,38 of the unrounded sum.
    e.itens = {item(1, 0.125), item(1, 0.125), item(1, 0.125)};
    e.itens[1].deconto = 9.0; // an earlier registration's share is cleared first
    // An amount of zero leaves the shares unset and not at 0, as the loop below checks. That
    // includes the 9.0 put into the second item above.
    e.valorDesconto = 0.0;
    // 10,00 over three items is 4, 3 and 3, by the rule tested in spreading().
    e.valorFrete = 10.0;
    NfeRegras::distribuirValores(e);
    QCOMPARE(e.itens.at(0).vFrete, std::optional<double>(4.0));
    QCOMPARE(e.itens.at(2).vFrete, std::optional<double>(3.0));
    for (const auto &i : e.itens)
        QVERIFY(!i.deconto && !i.vSeg && !i.vOutros);
    // The total is held in whole centavos: 3 × 13 for the items plus 1000 for the freight is 1039.
    QCOMPARE(NfeRegras::totalItens(e).valor(), 1039);

    // 10,00 + 0,39 = 10,39 meets the total exactly. One centavo less, just below, is refused:
    // there is no tolerance.
    e.pagamentos = {pagamento(QStringLiteral("PIX"), 10.0), pagamento(QStringLiteral("Boleto"), 0.39)};
    QVERIFY(NfeRegras::pagamentosConferem(e));
    e.pagamentos[1].valor = 0.38;
    QVERIFY(!NfeRegras::pagamentosConferem(e));
    // 0,1 + 0,2 + 0,09 as reals is not 0,39 exactly; in centavos it is.
    e.pagamentos = {pagamento(QStringLiteral("PIX"), 10.0), pagamento(QStringLiteral("Boleto"), 0.1),
                    pagamento(QStringLiteral("Dinheiro"), 0.2), pagamento(QStringLiteral("Cheque"), 0.09)};
    QVERIFY(NfeRegras::pagamentosConferem(e));
    // "SEM PAGAMENTO" passes whatever the totals.
    e.pagamentos = {pagamento(std::nullopt, 0)};
    QVERIFY(NfeRegras::pagamentosConferem(e));
}

// The rows apply to the state built in paymentChecks(): a note of 100,00 with 60,00 already paid,
// so 40,00 remains.
void NfeRegistroTest::paymentChecks_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<bool>("comSemPagamento");
    QTest::addColumn<QString>("esperado"); // the failure, or the amount added
    QTest::newRow("what remains") << "40" << false << "40";
    QTest::newRow("remainder as offered") << "40,00" << false << "40";
    // Paying exactly what remains passes, as the two rows above show; one centavo more does not.
    QTest::newRow("a centavo above") << "40,01" << false << T::pagamentoAcimaDoRestante();
    QTest::newRow("empty") << "" << false << T::pagamentoNaoPositivo();
    QTest::newRow("zero") << "0" << false << T::pagamentoNaoPositivo();
    // A text that is no number gets the same message as an empty, zero or negative amount.
    QTest::newRow("letters") << "abc" << false << T::pagamentoNaoPositivo();
    QTest::newRow("negative") << "-5" << false << T::pagamentoNaoPositivo();
    QTest::newRow("with SEM PAGAMENTO") << "10" << true << T::pagamentoComSemPagamento();
    // Both rules are broken here; the answer fixes that the amount is looked at before the "SEM
    // PAGAMENTO" entry.
    QTest::newRow("amount first, then SEM PAGAMENTO") << "0" << true << T::pagamentoNaoPositivo();
}

// Tests novoPagamento() on a state without a form. It returns either the message of a failure or
// the payment to add.
void NfeRegistroTest::paymentChecks()
{
    QFETCH(QString, valor);
    QFETCH(bool, comSemPagamento);
    QFETCH(QString, esperado);
    NfeFormState e;
    e.itens = {item(1, 70.0), item(3, 10.0)};
    e.pagamentos = {pagamento(QStringLiteral("PIX"), 60.0)};
    // Its value of 0 leaves the 40,00 to pay unchanged, so what differs in these rows is the
    // presence of the entry.
    if (comSemPagamento)
        e.pagamentos.append(pagamento(std::nullopt, 0));
    // totalNota and valorRestante are stored values. They must be computed after the items and
    // payments are in place and before novoPagamento() compares with them: 70 + 3 × 10 = 100, less
    // 60 = 40.
    NfeRegras::recalcularTotais(e);
    QCOMPARE(e.totalNota, 100.0);
    QCOMPARE(NfeRegras::dinheiro(e.valorRestante), QStringLiteral("40,00"));
    FormasPagamentos forma;
    forma.formaPagamento = QStringLiteral("Boleto");
    e.formaPagamentoSelecionada = forma;
    e.dataPagamentoSelecionada = QDateTime(QDate(2026, 12, 20), QTime(0, 0));
    const auto r = NfeRegras::novoPagamento(e, valor);
    // If a row that expects a failure yields a payment, the amount compared below differs from the
    // message and the test still fails.
    if (const auto *erro = std::get_if<QString>(&r)) {
        QCOMPARE(*erro, esperado);
        return;
    }
    const auto &p = std::get<FormaPagamentoNfeForm>(r);
    // Written as a number without padding, so "40" and "40,00" both give "40".
    QCOMPARE(QString::number(p.valor), esperado);
    QCOMPARE(p.formaPagamento, std::optional<QString>(QStringLiteral("Boleto")));
    QCOMPARE(p.dataPagamento, e.dataPagamentoSelecionada);
}

// The freight field takes thousands points, unlike the amounts of amountFilter(), which drop a
// point.
void NfeRegistroTest::freightReading_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<double>("valor"); // -1: not a number
    QTest::newRow("thousands and decimals") << "1.234,56" << 1234.56;
    QTest::newRow("decimal comma") << "12,5" << 12.5;
    // Points are removed before the comma is read as the decimal mark, so "12.5" means 125, not
    // twelve and a half.
    QTest::newRow("a point is a thousands point") << "12.5" << 125.0;
    // No text means no freight, a valid 0. Texts that cannot be read, as in the last two rows,
    // give no value at all.
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("blanks") << "  " << 0.0;
    QTest::newRow("letters") << "abc" << -1.0;
    QTest::newRow("two commas") << "1,2,3" << -1.0;
}

// -1.0 stands for "no value" and cannot be mistaken for a result, since no row expects a negative
// freight.
void NfeRegistroTest::freightReading()
{
    QFETCH(QString, texto);
    QFETCH(double, valor);
    QCOMPARE(NfeRegras::lerFrete(texto).value_or(-1.0), valor);
}

void NfeRegistroTest::amountFilter_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("mantido");
    // Cut, not rounded: the third decimal is simply dropped.
    QTest::newRow("third decimal") << "12,345" << "12,34";
    // The text ends at the first character that does not fit. Skipping the point instead would
    // turn 12.3 into 123.
    QTest::newRow("point") << "12.3" << "12";
    // A comma needs a digit before it, so nothing of this text is kept when it is filtered in one
    // piece. Typed key by key it ends differently, as totalsTab() shows.
    QTest::newRow("leading comma") << ",5" << "";
    QTest::newRow("minus") << "-3" << "";
    // The comma stays although no decimal follows yet; without it the user could not go on to type
    // 7,5.
    QTest::newRow("comma at the end") << "7," << "7,";
    QTest::newRow("second comma") << "7,1,2" << "7,1";
}

void NfeRegistroTest::amountFilter()
{
    QFETCH(QString, digitado);
    QFETCH(QString, mantido);
    QCOMPARE(NfeRegras::filtrarValor(digitado), mantido);
}

// The local id is what directs a save to a kept note. Unset and empty must both give the plain
// path, not a key without a value.
void NfeRegistroTest::registrationPath()
{
    NfeFormState e;
    QCOMPARE(NfeRegras::caminhoRegistro(e), QStringLiteral("Fiscal/NFe"));
    e.uuidNfeLocal = QString();
    QCOMPARE(NfeRegras::caminhoRegistro(e), QStringLiteral("Fiscal/NFe"));
    // The id cannot add a key or end the query.
    e.uuidNfeLocal = QStringLiteral("a1 b&emiteNFe=true#x");
    // The blank becomes %20, & becomes %26, = becomes %3D and # becomes %23, so the whole text
    // remains one value.
    QCOMPARE(NfeRegras::caminhoRegistro(e), QStringLiteral("Fiscal/NFe?uuidNfeLocal=a1%20b%26emiteNFe%3Dtrue%23x"));
}

// Compares the body as one string, which pins what a comparison of values would miss: the order of
// the keys, null against an empty text, and 1.0 against 1. A field added to or moved in corpoNFe()
// must be changed in the expected text as well.
void NfeRegistroTest::bodyBytes()
{
    NfeFormState e;
    e.filialSelecionada = filial();
    e.tpNF = 1;
    e.finNFe = 1;
    e.indFinal = 0;
    e.indPres = 1;
    e.modFrete = 0;
    // Seconds and milliseconds are set because the body must carry them, as 14:05:09.123.
    e.dhSaiEnt = QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9, 123));
    e.dhEmi = QDateTime(QDate(2025, 3, 7), QTime(0, 0));
    Pessoas d = pessoaDestino("Maria da Silva", QStringLiteral("SP"));
    d.documento = QStringLiteral("12345678909");
    d.logradouro = QStringLiteral("Rua A");
    d.numero = QStringLiteral("10");
    d.bairro = QStringLiteral("Centro");
    d.codCidadeIbge = QStringLiteral("3550308");
    d.nomeCidade = QStringLiteral("S\u00e3o Paulo");
    d.cep = QStringLiteral("01001000");
    d.codigoPaisIbge = QStringLiteral("1058");
    e.destinatario = d;
    // The state holds the vehicle's UF as an id, while the body wants its letters; 33 is looked up
    // here and goes out as "RJ".
    e.ufs = {{35, QStringLiteral("SP")}, {33, QStringLiteral("RJ")}};
    e.idUfVeiculo = 33;
    // Brand and number are empty texts, which go out as "" and not as null. continuesKeptNote()
    // covers the unset brand, which is sent as null.
    e.volumesFrete = {{2, QStringLiteral("CX"), QString(), QString(), 1.5, 2.0}};
    ProdutosNfeForm a = item(1, 10.9);
    a.idProduto = 501;
    a.nomeProduto = QStringLiteral("Caf\u00e9 Torrado");
    // The body has room for one code per item and takes the first of the list; the second item has
    // none and sends null.
    a.eans = {QStringLiteral("7891000100103"), QStringLiteral("2")};
    a.cfop = QStringLiteral("5405");
    a.aliquotaIcms = 18.0;
    a.csosn = QStringLiteral("500");
    a.idOrigemIcms = 0;
    a.unidadeVenda = QStringLiteral("KG");
    a.idIPI = 53;
    a.aliquotaPis = 1.65;
    a.ncm = QStringLiteral("09012100");
    // An item with the id 0 and hardly anything filled in, to pin that its unset fields are
    // written as null and not left out.
    ProdutosNfeForm b = item(2, 5);
    b.idProduto = 0;
    b.nomeProduto = QStringLiteral("Avulso");
    e.itens = {a, b};
    e.valorDesconto = 5.55;
    // Must run before corpoNFe(), which takes the shares from the items: 5,55 over two items is
    // 3.55 and 2.0. The total is then 10,90 + 10,00 − 5,55 = 15,35, matched by the payments of
    // 10,00 and 5,35 below.
    NfeRegras::distribuirValores(e);
    FormaPagamentoNfeForm pix = pagamento(QStringLiteral("PIX"), 10.0);
    pix.dataPagamento = QDateTime(QDate(2025, 3, 10), QTime(0, 0));
    // Three cases: a dated payment, one with an empty name, which is sent with a null date, and a
    // "SEM PAGAMENTO", which does not appear in the body.
    e.pagamentos = {pix, pagamento(QString(), 5.35), pagamento(std::nullopt, 0)};
    NfeRegras::TextosNota t;
    t.natOp = QStringLiteral("Venda de mercadoria");
    t.placa = QStringLiteral("ABC1D23");

    const std::string corpo = NfeRegras::corpoNFe(e, t, false).dump();
    // The texts left untouched do not go out alike: the ANTT code is "" while infCpl, vagao and
    // balsa are null. Whole quantities and prices keep their decimal, as in 1.0, while qVol is an
    // integer.
    const std::string esperado =
        R"({"idFilial":11,"emiteNFe":false,"nfe":{"origem":"TARVICO_DESKTOP","natOp":"Venda de mercadoria","tpNF":1,)"
        R"("tpEmis":1,"finNFe":1,"indFinal":0,"indPres":1,"dhSaiEnt":"2025-03-07T14:05:09.123",)"
        R"("dhEmi":"2025-03-07T00:00:00.000","infCpl":null,"vTroco":0,)"
        R"("destinatario":{"documentoDestinatario":"12345678909","nomeDestinatario":"Maria da Silva",)"
        R"("logradouroDestinatario":"Rua A","numeroDestinatario":"10","bairroDestinatario":"Centro",)"
        R"("cMunicipioDestinatario":"3550308","nomeMunicipioDestinatario":"São Paulo","ufDestinatario":"SP",)"
        R"("cepDestinatario":"01001000","ieDestinatario":null,"codigoIbgePais":"1058"},)"
        R"("frete":{"modFrete":0,"documentoTransportadora":null,"xNome":null,"ie":null,"xEnder":null,"xMun":null,)"
        R"("uf":null,"placaVeiculoFrete":"ABC1D23","codANTTVeiculoFrete":"","siglaUfVeiculoFrete":"RJ",)"
        R"("vagao":null,"balsa":null,"volumesFrete":[{"qVol":2,"esp":"CX","marca":"","nVol":"","pesoL":1.5,"pesoB":2.0}]},)"
        R"("itens":[{"idProduto":501,"quantidade":1.0,"preco":10.9,"nomeProduto":"Café Torrado","ean":"7891000100103",)"
        R"("deconto":3.55,"vOutros":null,"vFrete":null,"vSeg":null,"cfop":"5405","aliquotaIcms":18.0,"aliquotaIva":null,)"
        R"("csosn":"500","idOrigemIcms":0,"unidadeVenda":"KG","idIPI":53,"aliquotaIpi":null,"cEnqIpi":null,"idPis":null,)"
        R"("aliquotaPis":1.65,"idCofins":null,"aliquotaCofins":null,"ncm":"09012100","cbsCst":null,"cbsClassificacao":null,)"
        R"("cbsAliquota":null,"ibsEstadualAliquota":null,"ibsMunicipalAliquota":null,"pDevol":null,"vIPIDevol":null},)"
        R"({"idProduto":0,"quantidade":2.0,"preco":5.0,"nomeProduto":"Avulso","ean":null,)"
        R"("deconto":2.0,"vOutros":null,"vFrete":null,"vSeg":null,"cfop":null,"aliquotaIcms":null,"aliquotaIva":null,)"
        R"("csosn":null,"idOrigemIcms":null,"unidadeVenda":null,"idIPI":null,"aliquotaIpi":null,"cEnqIpi":null,"idPis":null,)"
        R"("aliquotaPis":null,"idCofins":null,"aliquotaCofins":null,"ncm":null,"cbsCst":null,"cbsClassificacao":null,)"
        R"("cbsAliquota":null,"ibsEstadualAliquota":null,"ibsMunicipalAliquota":null,"pDevol":null,"vIPIDevol":null}],)"
        R"("formas_pagamentos":[{"formaPagamento":"PIX","valor":10.0,"dataPagamento":"2025-03-10T00:00:00.000"},)"
        R"({"formaPagamento":"","valor":5.35,"dataPagamento":null}]}})";
    QCOMPARE(QString::fromStdString(corpo), QString::fromStdString(esperado));

    // A note whose only payment is "SEM PAGAMENTO" sends none; no volume sends null.
    e.pagamentos = {pagamento(std::nullopt, 0)};
    e.volumesFrete.clear();
    t.infCpl = QStringLiteral("Entregar pela manh\u00e3");
    const auto outro = NfeRegras::corpoNFe(e, t, true);
    // The key stays, with an empty list; the volumes, by contrast, become null when there are
    // none.
    QCOMPARE(outro["nfe"]["formas_pagamentos"], OJson::array());
    QVERIFY(outro["nfe"]["frete"]["volumesFrete"].is_null());
    QCOMPARE(outro["nfe"]["infCpl"], OJson("Entregar pela manh\u00e3"));
    QCOMPARE(outro["emiteNFe"], OJson(true));
}

// --- The sheet ---------------------------------------------------------------------------

void NfeRegistroTest::paymentsTab()
{
    // The note is worth 21,80 and nothing is paid yet; the amounts below follow from that.
    noteReadyToSend();
    goTo(T::abaPagamentos());
    auto *forma = in<QComboBox>("formaPagamento");
    QCOMPARE(forma->count(), 3);
    QCOMPARE(forma->itemText(2), T::semPagamento());
    // "SEM PAGAMENTO" is the choice shown at the start. With no payment entered it has its own add
    // button and needs no amount, so the amount field is hidden.
    QCOMPARE(forma->currentText(), T::semPagamento());
    auto *restante = in<QLabel>("restante");
    QVERIFY(restante->isVisibleTo(_form));
    QCOMPARE(restante->text(), QStringLiteral("Restante a pagar: 21,80"));
    QVERIFY(in<QToolButton>("adicionarSemPagamento")->isVisibleTo(_form));
    QVERIFY(!_form->valorPagamentoController->isVisibleTo(_form));

    // A method offers what remains and today; part of it is paid.
    choose(forma, 0);
    QCOMPARE(_form->valorPagamentoController->text(), QStringLiteral("21,80"));
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(_form->dataPagamentoController->text(), hoje);
    QVERIFY(!in<QToolButton>("adicionarSemPagamento")->isVisibleTo(_form));
    type(_form->valorPagamentoController, QStringLiteral("21,81"));
    QTest::mouseClick(in<QToolButton>("adicionarPagamento"), Qt::LeftButton);
    QCOMPARE(expectError(), T::pagamentoAcimaDoRestante());
    // A refused amount stays in the field, so the user can correct it.
    QCOMPARE(_form->valorPagamentoController->text(), QStringLiteral("21,81"));
    type(_form->valorPagamentoController, QStringLiteral("20"));
    QTest::mouseClick(in<QToolButton>("adicionarPagamento"), Qt::LeftButton);
    QTRY_COMPARE(_form->estado().pagamentos.size(), 1);
    QCOMPARE(cards(), QStringList{QStringLiteral("PIX | R$ 20,00 | Data pagamento: ") + hoje});
    // 21,80 − 20,00. The choice then returns to "SEM PAGAMENTO" and the amount is cleared, ready
    // for the next payment.
    QCOMPARE(restante->text(), QStringLiteral("Restante a pagar: 1,80"));
    QCOMPARE(forma->currentText(), T::semPagamento());
    QVERIFY(_form->valorPagamentoController->text().isEmpty());
    // With payments entered and no method chosen, no add button.
    QVERIFY(!in<QToolButton>("adicionarSemPagamento")->isVisibleTo(_form));
    QVERIFY(!in<QToolButton>("adicionarPagamento")->isVisibleTo(_form));

    // The rest, as offered, is accepted; the remaining line goes away.
    choose(forma, 1);
    QCOMPARE(_form->valorPagamentoController->text(), QStringLiteral("1,80"));
    QTest::mouseClick(in<QToolButton>("adicionarPagamento"), Qt::LeftButton);
    QTRY_COMPARE(_form->estado().pagamentos.size(), 2);
    QVERIFY(!restante->isVisibleTo(_form));
    // Nothing remains: 0,00 is offered and refused.
    choose(forma, 0);
    // 21,80 is paid, so the offer is zero, and a payment must be above zero.
    QCOMPARE(_form->valorPagamentoController->text(), QStringLiteral("0,00"));
    QTest::mouseClick(in<QToolButton>("adicionarPagamento"), Qt::LeftButton);
    QCOMPARE(expectError(), T::pagamentoNaoPositivo());

    // Deleting cards brings the remaining line back.
    QTest::mouseClick(botao("excluirPagamento"), Qt::LeftButton);
    QTRY_COMPARE(_form->estado().pagamentos.size(), 1);
    QVERIFY(restante->isVisibleTo(_form));
    QCOMPARE(restante->text(), QStringLiteral("Restante a pagar: 20,00"));
    // The button is looked up afresh because the remaining card was drawn again after the first
    // deletion.
    QTest::mouseClick(botao("excluirPagamento"), Qt::LeftButton);
    QTRY_VERIFY(_form->estado().pagamentos.isEmpty());

    // "SEM PAGAMENTO" alone; then no method can be added until it is deleted.
    choose(forma, 2);
    QVERIFY(in<QToolButton>("adicionarSemPagamento")->isVisibleTo(_form));
    QTest::mouseClick(in<QToolButton>("adicionarSemPagamento"), Qt::LeftButton);
    QCOMPARE(cards(), QStringList{T::semPagamento()});
    QVERIFY(!_form->estado().pagamentos.at(0).formaPagamento);
    choose(forma, 0);
    // 5,00 is well below the 21,80 to pay, so the refusal comes from the "SEM PAGAMENTO" entry and
    // not from the amount.
    type(_form->valorPagamentoController, QStringLiteral("5"));
    QTest::mouseClick(in<QToolButton>("adicionarPagamento"), Qt::LeftButton);
    QCOMPARE(expectError(), T::pagamentoComSemPagamento());
    QCOMPARE(_form->estado().pagamentos.size(), 1);
}

void NfeRegistroTest::totalsTab()
{
    noteReadyToSend();
    goTo(T::abaTotais());
    // Two labels share the name "total", so they are told apart by their order: products first,
    // freight second.
    auto *produtos = _form->findChildren<QLabel *>(QStringLiteral("total")).at(0);
    auto *frete = _form->findChildren<QLabel *>(QStringLiteral("total")).at(1);
    auto *nota = in<QLabel>("totalNota");
    QCOMPARE(produtos->text(), QStringLiteral("Total de produtos: 21,80"));
    QCOMPARE(frete->text(), QStringLiteral("Total do frete: 0,00"));
    QCOMPARE(nota->text(), QStringLiteral("Total nota: 21,80"));

    // The filter keeps two decimals; Enter stores the amount and the totals follow.
    type(_form->descontoController, QStringLiteral("12,345"));
    QCOMPARE(_form->descontoController->text(), QStringLiteral("12,34"));
    // The keys pass the filter one at a time. The comma is dropped because no digit comes before
    // it, then the 5 is accepted, so "5" remains where the whole text at once would give nothing.
    type(_form->descontoController, QStringLiteral(",5"));
    QCOMPARE(_form->descontoController->text(), QStringLiteral("5"));
    QTest::keyClicks(_form->descontoController, QStringLiteral("."));
    QCOMPARE(_form->descontoController->text(), QStringLiteral("5"));
    // 21,80 − 5,00 = 16,80. Until Enter is pressed, the amount is just text in the field.
    QTest::keyClick(_form->descontoController, Qt::Key_Return);
    QCOMPARE(_form->estado().valorDesconto, 5.0);
    QCOMPARE(nota->text(), QStringLiteral("Total nota: 16,80"));
    QCOMPARE(_form->descontoController->accessibleName(), T::totalDesconto());

    // Typed without Enter, then "Totalizar" reads all four (the freight with its thousands).
    type(_form->seguroController, QStringLiteral("1,20"));
    type(_form->outrosController, QStringLiteral("0,5"));
    // None of the three fields is submitted, which is why the total on the next line has not
    // moved.
    _form->freteController->setText(QStringLiteral("1.000,00"));
    QCOMPARE(nota->text(), QStringLiteral("Total nota: 16,80"));
    QVERIFY(clickButton(_form, T::totalizar()));
    QCOMPARE(_form->estado().valorFrete, 1000.0);
    QCOMPARE(frete->text(), QStringLiteral("Total do frete: 1000,00"));
    // 21,80 − 5,00 + 1,20 + 0,50 + 1000,00 = 1018,50. The labels write thousands without the point
    // that the freight field accepts.
    QCOMPARE(nota->text(), QStringLiteral("Total nota: 1018,50"));

    // A discount above the note shows the negative total as typed money; deleting the item
    // recomputes at once.
    type(_form->descontoController, QStringLiteral("2000"), true);
    QCOMPARE(nota->text(), QStringLiteral("Total nota: -976,50"));
    _form->freteController->clear();
    type(_form->descontoController, QString(), true);
    type(_form->seguroController, QString(), true);
    type(_form->outrosController, QString(), true);
    QVERIFY(clickButton(_form, T::totalizar()));
    QCOMPARE(nota->text(), QStringLiteral("Total nota: 21,80"));
    // The deletion waits for the user's answer, so it is launched and the test goes on to press
    // "Confirmar" in the dialog.
    launch(_form->excluirProduto(0));
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("confirmModal"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_VERIFY(_form->estado().itens.isEmpty());
    QCOMPARE(produtos->text(), QStringLiteral("Total de produtos: 0,00"));
    QCOMPARE(nota->text(), QStringLiteral("Total nota: 0,00"));
}

// Walks through the refusals in the order in which a user would clear them, and ends by checking
// that none of the attempts sent a request.
void NfeRegistroTest::registrationRefusals()
{
    openSheet();
    // Before a branch, both buttons stop at the first check; nothing is sent.
    for (const QString &botao : {T::salvarTransmitir(), T::salvarContinuar()}) {
        QTest::mouseClick(acao(botao), Qt::LeftButton);
        QCOMPARE(expectError(), T::selecioneFilial());
    }
    // The first sheet is let go and closed before another one opens. Waiting for its coroutine
    // matters, since a late write would set _sheetDone during the second half.
    _form.clear();
    while (auto *d = openDialog())
        d->done(0);
    QTRY_VERIFY(_sheetDone);

    // Must be reset by hand, because init() does not run again in the middle of a test; cleanup()
    // would otherwise take the second sheet for closed.
    _sheetDone = false;
    noteReadyToSend();
    // "Continuar Depois" runs the same checks.
    QTest::mouseClick(acao(T::salvarContinuar()), Qt::LeftButton);
    QCOMPARE(expectError(), T::selecionePagamento());

    // Payments that differ from the note.
    goTo(T::abaPagamentos());
    choose(in<QComboBox>("formaPagamento"), 0);
    type(_form->valorPagamentoController, QStringLiteral("21,80"));
    QTest::mouseClick(in<QToolButton>("adicionarPagamento"), Qt::LeftButton);
    QTRY_COMPARE(_form->estado().pagamentos.size(), 1);
    // Typed after the payment and not submitted. The save reads it itself, and the note becomes
    // 22,80 against 21,80 paid.
    _form->freteController->setText(QStringLiteral("1,00"));
    QTest::mouseClick(acao(T::salvarTransmitir()), Qt::LeftButton);
    QCOMPARE(expectError(), T::pagamentosDiferentes());
    // The freight typed but not submitted was read and spread.
    QCOMPARE(_form->estado().valorFrete, 1.0);
    // With a single item the whole freight is its share. The state keeps it although the save was
    // refused.
    QCOMPARE(_form->estado().itens.at(0).vFrete, std::optional<double>(1.0));

    // A freight that is not a number is refused with its message.
    _form->freteController->setText(QStringLiteral("dez reais"));
    QTest::mouseClick(acao(T::salvarTransmitir()), Qt::LeftButton);
    QCOMPARE(expectError(), T::freteInvalido());
    // The share of 1.0 from the attempt before is gone: old shares are cleared even when the new
    // amounts cannot be read.
    QVERIFY(!_form->estado().itens.at(0).vFrete);
    QVERIFY(_api.requestsTo(QStringLiteral("Fiscal/NFe")).isEmpty());
}

// The full path of a transmission: a discount and a payment that match, one request, the success
// message, and the sheet closing after it.
void NfeRegistroTest::transmitsAndCloses()
{
    noteReadyToSend();
    goTo(T::abaPagamentos());
    choose(in<QComboBox>("formaPagamento"), 0);
    QTest::mouseClick(in<QToolButton>("adicionarPagamento"), Qt::LeftButton);
    QTRY_COMPARE(_form->estado().pagamentos.size(), 1);
    // 10,00 of discount over the note, paid less by it.
    type(_form->descontoController, QStringLiteral("10"), true);
    // The payment of 21,80 is now more than the note. Deleting it lets the form offer the new
    // remainder, 21,80 − 10,00 = 11,80.
    QTest::mouseClick(botao("excluirPagamento"), Qt::LeftButton);
    choose(in<QComboBox>("formaPagamento"), 1);
    QCOMPARE(_form->valorPagamentoController->text(), QStringLiteral("11,80"));
    QTest::mouseClick(in<QToolButton>("adicionarPagamento"), Qt::LeftButton);
    QTRY_COMPARE(_form->estado().pagamentos.size(), 1);

    // The reply is held back for 200 ms so that the loading dialog is on screen long enough to be
    // seen by the next check.
    _api.on("POST", QStringLiteral("Fiscal/NFe"), FakeApi::Reply::ok(true).after(200));
    QTest::mouseClick(acao(T::salvarTransmitir()), Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("loadingModal"));
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("successModal"));
    QCOMPARE(messageOf(openDialog()), T::registrada());
    const auto pedidos = _api.requestsTo(QStringLiteral("Fiscal/NFe"));
    QCOMPARE(pedidos.size(), 1);
    QCOMPARE(pedidos.at(0).method, QByteArray("POST"));
    QCOMPARE(pedidos.at(0).target, QByteArray("/Fiscal/NFe"));
    QCOMPARE(pedidos.at(0).header("Authorization"), QByteArray("Bearer tok-1"));
    const auto corpo = pedidos.at(0).orderedJson();
    QCOMPARE(corpo["idFilial"], OJson(11));
    QCOMPARE(corpo["emiteNFe"], OJson(true));
    QCOMPARE(corpo["nfe"]["natOp"], OJson("Venda de mercadoria"));
    // Compared as written text: as JSON values 10 and 10.0 are equal, and an integer in place of a
    // real would pass unnoticed.
    QCOMPARE(corpo["nfe"]["itens"][0]["deconto"].dump(), std::string("10.0"));
    QCOMPARE(corpo["nfe"]["itens"][0]["quantidade"].dump(), std::string("2.0"));
    QCOMPARE(corpo["nfe"]["formas_pagamentos"][0]["formaPagamento"], OJson("Boleto"));
    QCOMPARE(corpo["nfe"]["formas_pagamentos"][0]["valor"], OJson(11.8));
    // Registered: the buttons stand idle under the dialog; its "Fechar" closes the sheet.
    QVERIFY(!acao(T::salvarTransmitir())->isEnabled());
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_VERIFY(_sheetDone);
}

void NfeRegistroTest::refusedPostClosesForm()
{
    noteReadyToSend();
    goTo(T::abaPagamentos());
    choose(in<QComboBox>("formaPagamento"), 0);
    QTest::mouseClick(in<QToolButton>("adicionarPagamento"), Qt::LeftButton);
    QTRY_COMPARE(_form->estado().pagamentos.size(), 1);

    // The server answered: it keeps the refused note, which goes on from its card in the list.
    // This sheet posts nothing more and closes with the message.
    _api.on("POST", QStringLiteral("Fiscal/NFe"), FakeApi::Reply::fail(QStringLiteral("Rejei\u00e7\u00e3o: CFOP inv\u00e1lido")));
    QTest::mouseClick(acao(T::salvarContinuar()), Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("errorModal"));
    QVERIFY(!acao(T::salvarTransmitir())->isEnabled());
    QVERIFY(!acao(T::salvarContinuar())->isEnabled());
    // A click on a disabled button does nothing; the count of one request at the end confirms it.
    QTest::mouseClick(acao(T::salvarTransmitir()), Qt::LeftButton);
    QCOMPARE(expectError(), QStringLiteral("Ocorreu um erro ao tentar registrar a NF-e: Exception: Erro POST Rejei\u00e7\u00e3o: CFOP inv\u00e1lido"));
    QTRY_VERIFY(_sheetDone);
    QCOMPARE(_api.requestsTo(QStringLiteral("Fiscal/NFe")).size(), 1);
    // "Continuar Depois" keeps the note without issuing it, so the flag is false;
    // transmitsAndCloses() sees true from the other button.
    QCOMPARE(_api.requestsTo(QStringLiteral("Fiscal/NFe")).at(0).orderedJson()["emiteNFe"], OJson(false));
}

// An HTTP error status counts as an answer just like a refusal in the body: the message is shown,
// the sheet closes and the note is posted once.
void NfeRegistroTest::refusedByStatusClosesForm()
{
    noteReadyToSend();
    goTo(T::abaPagamentos());
    choose(in<QComboBox>("formaPagamento"), 0);
    QTest::mouseClick(in<QToolButton>("adicionarPagamento"), Qt::LeftButton);
    QTRY_COMPARE(_form->estado().pagamentos.size(), 1);
    _api.on("POST", QStringLiteral("Fiscal/NFe"), FakeApi::Reply::raw(502, "Bad Gateway"));
    QTest::mouseClick(acao(T::salvarTransmitir()), Qt::LeftButton);
    // The blank at the end belongs to the message and must stay for the comparison to hold.
    QCOMPARE(expectError(), QStringLiteral("Ocorreu um erro ao tentar registrar a NF-e: Exception: Erro POST 502: Bad Gateway "));
    QTRY_VERIFY(_sheetDone);
    QCOMPARE(_api.requestsTo(QStringLiteral("Fiscal/NFe")).size(), 1);
}

void NfeRegistroTest::unansweredPostKeepsFormAndAsks_data()
{
    // In these rows the request has gone out but its result cannot be known: the connection breaks
    // inside the body, the server falls silent after the headers, or the text is not JSON despite
    // status 200.
    QTest::addColumn<FakeApi::Reply>("resposta");
    QTest::addColumn<QString>("falha"); // the failure's own text; empty: not compared
    QTest::newRow("connection lost") << FakeApi::Reply::closeMidBody()
                                     << QStringLiteral("A conex\u00e3o com a API caiu antes do fim da resposta");
    QTest::newRow("time-out") << FakeApi::Reply::stallAfterHeaders() << QStringLiteral("Tempo esgotado: a API deixou de responder");
    QTest::newRow("unreadable reply") << FakeApi::Reply::raw(200, "<html>ok</html>", "text/html") << QString();
}

// When the outcome is unknown, posting again might register the note twice. The form therefore
// stays open, warns the user and asks before another attempt.
void NfeRegistroTest::unansweredPostKeepsFormAndAsks()
{
    QFETCH(FakeApi::Reply, resposta);
    QFETCH(QString, falha);
    // Short limits make the silent server fail in a fraction of a second. They hold for the whole
    // service, so they are put back as soon as the message has been read.
    HttpService::setLimits({.transferTimeoutMs = 300, .deadlineMs = 3000});
    noteReadyToSend();
    goTo(T::abaPagamentos());
    choose(in<QComboBox>("formaPagamento"), 0);
    QTest::mouseClick(in<QToolButton>("adicionarPagamento"), Qt::LeftButton);
    QTRY_COMPARE(_form->estado().pagamentos.size(), 1);
    // A text with no part in the checks, entered to see that the failed attempt loses nothing.
    _form->infCplController->setPlainText(QStringLiteral("Entregar \u00e0 tarde"));

    const QString aviso = QStringLiteral(
        "A NF-e pode ter sido registrada, mas a resposta do servidor n\u00e3o chegou ou n\u00e3o p\u00f4de ser lida. Confira a "
        "lista de NF-e antes de enviar esta nota novamente.");
    _api.on("POST", QStringLiteral("Fiscal/NFe"), resposta);
    QTest::mouseClick(acao(T::salvarTransmitir()), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(openDialog() && openDialog()->objectName() == QStringLiteral("errorModal"), 10000);
    grab(openDialog(), QStringLiteral("nfe_registro_sem_resposta_") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    const QString mensagem = expectError();
    // Placed before the comparisons, because a failing one leaves the function and the short
    // limits would reach the following tests.
    HttpService::setLimits({});
    if (!falha.isEmpty())
        QCOMPARE(mensagem, QStringLiteral("Ocorreu um erro ao tentar registrar a NF-e: Exception: ") + falha + QStringLiteral("\n\n") + aviso);
    // The unreadable reply has no fixed reason to compare, so the start and the closing warning
    // are checked for it; the other two rows have been compared in full.
    QVERIFY2(mensagem.startsWith(QStringLiteral("Ocorreu um erro ao tentar registrar a NF-e: ")), qPrintable(mensagem));
    QVERIFY2(mensagem.endsWith(QStringLiteral("\n\n") + aviso), qPrintable(mensagem));
    // Still open, with everything typed.
    QVERIFY(_form && !_sheetDone);
    QTRY_VERIFY(openDialog() && openDialog()->findChild<NfeForm *>() == _form);
    QCOMPARE(_form->natOpController->text(), QStringLiteral("Venda de mercadoria"));
    QCOMPARE(_form->infCplController->toPlainText(), QStringLiteral("Entregar \u00e0 tarde"));
    QCOMPARE(_form->estado().itens.size(), 1);
    QCOMPARE(_form->estado().pagamentos.size(), 1);
    QCOMPARE(_api.requestsTo(QStringLiteral("Fiscal/NFe")).size(), 1);

    // Sending again takes the user's explicit choice; declined, nothing goes.
    const QString pergunta = QStringLiteral(
        "A NF-e enviada antes pode j\u00e1 estar registrada. Confira a lista de NF-e antes de enviar de novo. Deseja enviar "
        "esta nota mesmo assim?");
    _api.on("POST", QStringLiteral("Fiscal/NFe"), FakeApi::Reply::ok(true));
    // The question depends on the earlier attempt and not on the button: "Continuar Depois" asks
    // as well, and so does the transmission further down.
    QTest::mouseClick(acao(T::salvarContinuar()), Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("confirmModal"));
    QCOMPARE(openDialog()->findChild<QLabel *>(QStringLiteral("modalTitle"))->text(), pergunta);
    QVERIFY(clickButton(openDialog(), QStringLiteral("Cancelar")));
    QTRY_VERIFY(openDialog() && openDialog()->findChild<NfeForm *>() == _form);
    QCOMPARE(_api.requestsTo(QStringLiteral("Fiscal/NFe")).size(), 1);
    // Chosen, it goes once more.
    QTest::mouseClick(acao(T::salvarTransmitir()), Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("confirmModal"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("successModal"));
    // The unanswered attempt and the confirmed one; the declined one added nothing.
    QCOMPARE(_api.requestsTo(QStringLiteral("Fiscal/NFe")).size(), 2);
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_VERIFY(_sheetDone);
}

void NfeRegistroTest::tokenFailureKeepsForm_data()
{
    QTest::addColumn<bool>("unreachable"); // nobody listens where the API should be
    QTest::addColumn<FakeApi::Reply>("token"); // otherwise, the token request's reply
    QTest::addColumn<QString>("falha");
    QTest::newRow("token refused") << false << FakeApi::Reply::raw(500, "falhou")
                                   << QStringLiteral("Erro ao obter token 500: falhou");
    // The reply column is not used in this row, so an empty reply fills it.
    QTest::newRow("API unreachable") << true << FakeApi::Reply() << QStringLiteral("Conex\u00e3o recusada");
    // The same break as in the test above, but on the token request. The note had not been sent
    // yet, so the message must come without the warning.
    QTest::newRow("connection lost") << false << FakeApi::Reply::closeMidBody()
                                     << QStringLiteral("A conex\u00e3o com a API caiu antes do fim da resposta");
    // The reason is the JSON library's own wording for a text that starts with '<', so the row
    // depends on the library as well as on the form.
    QTest::newRow("unreadable token reply")
        << false << FakeApi::Reply::raw(200, "<html>ok</html>", "text/html")
        << QStringLiteral("JSON inv\u00e1lido: [json.exception.parse_error.101] parse error at line 1, column 1: syntax error "
                          "while parsing value - invalid literal; last read: '<'");
}

// However the token request fails, the note never left: the sheet stays with what was typed,
// tells the failure without the warning that the note may exist, and sends it again as it is,
// without a question.
void NfeRegistroTest::tokenFailureKeepsForm()
{
    QFETCH(bool, unreachable);
    QFETCH(FakeApi::Reply, token);
    QFETCH(QString, falha);
    noteReadyToSend();
    goTo(T::abaPagamentos());
    choose(in<QComboBox>("formaPagamento"), 0);
    QTest::mouseClick(in<QToolButton>("adicionarPagamento"), Qt::LeftButton);
    QTRY_COMPARE(_form->estado().pagamentos.size(), 1);
    _form->infCplController->setPlainText(QStringLiteral("Entregar \u00e0 tarde"));

    // A failed check returns at once. Without the guard the next tests would talk to a closed port
    // or receive the bad token reply.
    const auto restore = qScopeGuard([this] {
        _api.setTokenReply(std::nullopt);
        HttpService::setBaseUrl(_api.baseUrl());
    });
    if (unreachable) {
        // Listening and closing again yields a port number that was free a moment ago, where a
        // connection is refused and does not hang.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        QVERIFY(HttpService::setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    } else {
        _api.setTokenReply(token);
    }
    QTest::mouseClick(acao(T::salvarTransmitir()), Qt::LeftButton);
    QCOMPARE(expectError(), QStringLiteral("Ocorreu um erro ao tentar registrar a NF-e: Exception: ") + falha);
    // The API works again from here on, as the second save needs. The guard repeats these two
    // calls on leaving, which changes nothing.
    _api.setTokenReply(std::nullopt);
    HttpService::setBaseUrl(_api.baseUrl());
    // Still open, with everything typed, and nothing sent.
    QVERIFY(_form && !_sheetDone);
    QTRY_VERIFY(openDialog() && openDialog()->findChild<NfeForm *>() == _form);
    QCOMPARE(_form->natOpController->text(), QStringLiteral("Venda de mercadoria"));
    QCOMPARE(_form->infCplController->toPlainText(), QStringLiteral("Entregar \u00e0 tarde"));
    QCOMPARE(_form->estado().itens.size(), 1);
    QCOMPARE(_form->estado().pagamentos.size(), 1);
    // The buttons are free again because nothing was sent, whereas after an answered request they
    // stay off.
    QVERIFY(acao(T::salvarTransmitir())->isEnabled());
    QCOMPARE(_api.requestsTo(QStringLiteral("Fiscal/NFe")).size(), 0);
    // The next save goes straight out, once.
    QTest::mouseClick(acao(T::salvarTransmitir()), Qt::LeftButton);
    // Waits for whatever dialog follows the loading one. A question would end the wait too, and
    // the next line would then show its name in place of the success dialog's.
    QTRY_VERIFY(openDialog() && openDialog()->objectName() != QStringLiteral("loadingModal")
                && openDialog()->findChild<NfeForm *>() != _form);
    QCOMPARE(openDialog()->objectName(), QStringLiteral("successModal"));
    QCOMPARE(_api.requestsTo(QStringLiteral("Fiscal/NFe")).size(), 1);
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_VERIFY(_sheetDone);
    QCOMPARE(_api.requestsTo(QStringLiteral("Fiscal/NFe")).size(), 1);
}

// Loads a kept note, checks what each tab shows, then keeps it again and checks the request.
// Values the user did not touch must come back as they were.
void NfeRegistroTest::continuesKeptNote()
{
    openSheet(NFe::fromJson(notaGuardada()));
    // The branch comes from the note, and its payment methods are loaded without anyone choosing
    // it.
    QTRY_COMPARE(_form->estado().formasPagamentosFilial.size(), 2);
    // The note keeps the letters "RJ"; the id is found through the list of states, so it is there
    // only after that list has arrived.
    QTRY_COMPARE(_form->estado().idUfVeiculo, std::optional<int>(33));
    // The UFs are asked again for the note.
    QCOMPARE(_api.requestsTo(QStringLiteral("pessoas/ListaUfs")).size(), 2);
    QCOMPARE(in<QComboBox>("filial")->currentText(), QStringLiteral("Loja Centro"));

    // "Dados Básicos".
    QCOMPARE(_form->natOpController->text(), QStringLiteral("Remessa para conserto"));
    QCOMPARE(in<QComboBox>("tpNF")->currentText(), T::entrada());
    QCOMPARE(in<QComboBox>("tpNF")->count(), 1); // items are in the note
    QCOMPARE(in<QComboBox>("finNFe")->currentText(), T::devolucaoRetorno());
    QCOMPARE(in<QComboBox>("indFinal")->currentText(), T::consumidorFinalSim());
    QCOMPARE(in<QComboBox>("indPres")->currentText(), QStringLiteral("N\u00e3o presencial, outros"));
    // The issue date is shown as a day, the departure with hour and minute.
    QCOMPARE(_form->dhEmiController->text(), QStringLiteral("07/03/2025"));
    QCOMPARE(_form->dhSaiEntController->text(), QStringLiteral("07/03/2025 14:05"));
    QCOMPARE(_form->infCplController->toPlainText(), QStringLiteral("Fr\u00e1gil"));
    // "Destinatário" and "Frete".
    QCOMPARE(_form->destinatarioField->text(), QStringLiteral("Maria"));
    QCOMPARE(_form->transportadoraField->text(), QStringLiteral("Transportes R\u00e1pidos"));
    QCOMPARE(in<QComboBox>("modFrete")->currentIndex(), 1);
    // The freight is kept as shares of the items and not as one amount: 4,00 + 3,00.
    QCOMPARE(_form->freteController->text(), QStringLiteral("7,00"));
    QCOMPARE(_form->placaController->text(), QStringLiteral("ABC1D23"));
    QCOMPARE(_form->anttController->text(), QStringLiteral("RNTRC1"));
    QCOMPARE(in<QComboBox>("ufVeiculo")->currentText(), QStringLiteral("RJ"));
    QVERIFY(!_form->vagaoController->isVisibleTo(_form));
    QCOMPARE(_form->estado().volumesFrete.size(), 1);
    // A null brand stays unset and does not turn into an empty text; the body further down sends
    // it as null again.
    QCOMPARE(_form->estado().volumesFrete.at(0).marca, std::optional<QString>());
    QCOMPARE(_form->estado().volumesFrete.at(0).pesoL, std::optional<double>(1.5));
    // "Itens".
    const auto &itens = _form->estado().itens;
    QCOMPARE(itens.size(), 2);
    // The id is read from the product code: "501" gives 501, and "X-9", which is no number, gives
    // 0.
    QCOMPARE(itens.at(0).idProduto, 501);
    QCOMPARE(itens.at(1).idProduto, 0);
    QCOMPARE(itens.at(0).eans, QList<QString>{QStringLiteral("7891000100103")});
    QVERIFY(itens.at(1).eans.isEmpty());
    QCOMPARE(itens.at(0).idIPI, std::optional<int>(53));
    QCOMPARE(itens.at(0).vIPIDevol, std::optional<double>(0.5));
    QCOMPARE(itens.at(0).cfop, std::optional<QString>(QStringLiteral("1102")));
    QStringList nomes;
    // Rows of an earlier drawing may still be children of the form; they are hidden and must not
    // be counted.
    for (auto *f : _form->findChildren<QLineEdit *>(QStringLiteral("nomeProduto")))
        if (!f->isHidden())
            nomes << f->text();
    QCOMPARE(nomes, (QStringList{QStringLiteral("Caf\u00e9 Torrado"), QStringLiteral("Avulso")}));
    // "Pagamentos" and "Totais": the note-level values are the sums of the shares.
    QCOMPARE(cards(), QStringList{QStringLiteral("PIX | R$ 30,00")});
    // 3,55 + 2,00. The insurance is null in both items and adds up to 0,00.
    QCOMPARE(_form->descontoController->text(), QStringLiteral("5,55"));
    QCOMPARE(_form->seguroController->text(), QStringLiteral("0,00"));
    QCOMPARE(_form->estado().totalProdutos, 28.55);
    // 28,55 − 5,55 + 7,00 = 30,00. The returned IPI of 0.5 on the first item has no part in it.
    QCOMPARE(_form->estado().totalNota, 30.0);
    QCOMPARE(in<QLabel>("totalNota")->text(), QStringLiteral("Total nota: 30,00"));

    // Kept again: to the same note, its id percent-encoded, the shares spread anew.
    QTest::mouseClick(acao(T::salvarContinuar()), Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("successModal"));
    const auto pedidos = _api.requestsTo(QStringLiteral("Fiscal/NFe"));
    QCOMPARE(pedidos.size(), 1);
    QCOMPARE(pedidos.at(0).target, QByteArray("/Fiscal/NFe?uuidNfeLocal=local%207%2Fa"));
    const auto corpo = pedidos.at(0).orderedJson();
    QCOMPARE(corpo["emiteNFe"], OJson(false));
    QCOMPARE(corpo["nfe"]["tpNF"], OJson(0));
    QCOMPARE(corpo["nfe"]["dhSaiEnt"], OJson("2025-03-07T14:05:00.000"));
    // Spreading the sums gives the kept shares again: 5,55 becomes 3,55 and 2, and 7,00 becomes 4
    // and 3. Keeping a note repeatedly therefore does not shift its amounts.
    QCOMPARE(corpo["nfe"]["itens"][0]["deconto"], OJson(3.55));
    QCOMPARE(corpo["nfe"]["itens"][1]["deconto"], OJson(2.0));
    QCOMPARE(corpo["nfe"]["itens"][0]["vFrete"], OJson(4.0));
    QCOMPARE(corpo["nfe"]["itens"][1]["vFrete"], OJson(3.0));
    QCOMPARE(corpo["nfe"]["itens"][1]["ean"], OJson(nullptr));
    QCOMPARE(corpo["nfe"]["frete"]["siglaUfVeiculoFrete"], OJson("RJ"));
    // The kept carrier has a nomeFantasia but no nome. The field above shows the first, while the
    // body sends null here.
    QCOMPARE(corpo["nfe"]["frete"]["xNome"], OJson(nullptr));
    QCOMPARE(corpo["nfe"]["frete"]["volumesFrete"][0]["marca"], OJson(nullptr));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_VERIFY(_sheetDone);
}

// Covers two gaps in a kept note, no list of payments and a vehicle whose state cannot be
// resolved, and checks that it can still be transmitted.
void NfeRegistroTest::keptNoteWithoutPayments()
{
    Json nota = notaGuardada();
    nota.erase("pagamentos");
    nota["nfe"]["siglaUfVeiculoFrete"] = "AM";
    // The UFs cannot be loaded again: their own message, and the vehicle has no UF.
    _api.on("GET", QStringLiteral("pessoas/ListaUfs"), FakeApi::Reply::fail(QStringLiteral("fora")));
    // Does by itself what openSheet() would do, because that helper waits for two loaded states
    // and these never arrive here.
    auto runner = [](NfeRegistroTest *t, NFe n) -> QCoro::Task<> {
        co_await NfeForm::show(&t->_host, std::move(n));
        t->_sheetDone = true;
    };
    launch(runner(this, NFe::fromJson(nota)));
    QTRY_VERIFY(openDialog() && openDialog()->findChild<NfeForm *>());
    _form = openDialog()->findChild<NfeForm *>();
    QStringList erros;
    // Two requests for the states and one for the tax tables fail, and their replies may come in
    // any order. The messages are sorted before comparing, so the expected list must be in sorted
    // order too.
    for (int i = 0; i < 3; ++i)
        erros << expectError();
    erros.sort();
    QCOMPARE(erros, (QStringList{T::erroUfs(), T::erroUfs(), T::erroImpostos()}));
    QVERIFY(!_form->estado().idUfVeiculo);
    // A missing list becomes a "SEM PAGAMENTO" entry, so the note does not fail the check that
    // asks for a payment.
    QCOMPARE(cards(), QStringList{T::semPagamento()});
    // "SEM PAGAMENTO" passes the payments check whatever the totals, and sends no payment.
    QTest::mouseClick(acao(T::salvarTransmitir()), Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("successModal"));
    const auto corpo = _api.requestsTo(QStringLiteral("Fiscal/NFe")).at(0).orderedJson();
    QCOMPARE(corpo["nfe"]["formas_pagamentos"], OJson::array());
    QCOMPARE(corpo["nfe"]["frete"]["siglaUfVeiculoFrete"], OJson(nullptr));
    QCOMPARE(corpo["emiteNFe"], OJson(true));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_VERIFY(_sheetDone);
}

// Saves pictures of the payments and totals tabs for someone to look at. The code checks that the
// widgets show and that the pictures are not empty, not how they look.
void NfeRegistroTest::looks()
{
    openSheet(NFe::fromJson(notaGuardada()));
    QTRY_COMPARE(_form->estado().formasPagamentosFilial.size(), 2);
    goTo(T::abaPagamentos());
    // Choosing a method brings the amount field on show, so the picture includes it.
    choose(in<QComboBox>("formaPagamento"), 1);
    QVERIFY(_form->valorPagamentoController->isVisibleTo(_form));
    QVERIFY(!grab(openDialog(), QStringLiteral("nfe_pagamentos")).isEmpty());
    goTo(T::abaTotais());
    QVERIFY(in<QLabel>("totalNota")->isVisibleTo(_form));
    QVERIFY(!grab(openDialog(), QStringLiteral("nfe_totais")).isEmpty());
    // Leaves through the sheet's own close button, which must end the coroutine without a
    // registration.
    QVERIFY(clickButton(_form->acoes(), T::fechar()));
    QTRY_VERIFY(_sheetDone);
}

// The class with Q_OBJECT is defined in a .cpp, so the moc output has to be included after it.
// Without that the class's meta-object would be undefined when linking.
TARVICO_TEST_MAIN(NfeRegistroTest)
#include "nfe_registro_test.moc"
