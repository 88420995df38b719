/*
 * Runs the two stock pages, entries and write-offs, through shared tests against a fake HTTP
 * server, with a row index picking the twin. A test opens its page through abrir(), which sets the
 * canned answer first, then clicks widgets found by object name and checks the cards shown and the
 * requests the server recorded. The handlers set up in init() read members when a request arrives,
 * so assigning _resposta, _respostaExclusao or _atraso changes the next answer without registering
 * anything again. Two tests skip the pages and check how the models read JSON.
 */
#include "models/estoque_movimento.h"
#include "pages/erp/estoque_baixa_form.h"
#include "pages/erp/estoque_baixa_list.h"
#include "pages/erp/estoque_entrada_form.h"
#include "pages/erp/estoque_entrada_list.h"
#include "record_cases.h"
#include "services/error_guard.h"
#include "test_support.h"
#include "widgets/filter_bar.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace TestSupport;
using json = nlohmann::json;

namespace {

// What tells the twin pages apart, as the user and the server see it.
struct Gemeo
{
    // Has no leading slash: the server handlers are registered with it as it is, and
    // primeiraBusca() adds the slash when it compares the full target.
    QString caminho;
    // Serves twice: as the key of the id in the JSON records and as the name of the query
    // parameter in the DELETE.
    QString chaveId;
    // Compared character by character with the dialog, the blank before the question mark
    // included.
    QString pergunta;
    QString sucesso;
};

// The order is part of the contract: index 0 is the entry and 1 the write-off, as gemeosData(),
// abrir() and the literal at(0) calls assume. The static list lives until the program ends, so
// tests may hold references to its elements.
const QList<Gemeo> &gemeos()
{
    static const QList<Gemeo> lista{
        {QStringLiteral("Estoque/InsereEstoque"), QStringLiteral("idEntradaManual"),
         QStringLiteral("Deseja realmente excluir essa entrada de estoque ?"), QStringLiteral("Entrada deletada com sucesso")},
        {QStringLiteral("Estoque/BaixaEstoque"), QStringLiteral("idBaixaManual"),
         QStringLiteral("Deseja realmente excluir essa baixa de estoque ?"), QStringLiteral("Baixa deletada com sucesso")},
    };
    return lista;
}

// Shared by the tests that vary by nothing but the twin. The column name has to match the
// QFETCH(int, gemeo) in them.
void gemeosData()
{
    QTest::addColumn<int>("gemeo");
    QTest::newRow("entrada") << 0;
    QTest::newRow("baixa") << 1;
}

// The page's common face, whichever twin it is.
struct Pagina
{
    QWidget *widget = nullptr;
    FilterBar *filtros = nullptr;
    PagedCardList *lista = nullptr;
    // Hides the page's own type, since the two pages keep lists of different records. It captures
    // the raw page pointer, so it can be called only while the page lives.
    std::function<qsizetype()> registros;
};

// A missing root or label gives a marker text instead of a null pointer, so a comparison fails
// with something readable.
QString texto(QWidget *raiz, const char *nome)
{
    auto *l = raiz ? raiz->findChild<QLabel *>(QString::fromLatin1(nome)) : nullptr;
    return l ? l->text() : QStringLiteral("<ausente>");
}

// Builds a complete record as the server would send it, with the id under the twin's own key.
// Tests pass in extra just the fields that differ.
json movimento(const QString &chaveId, int id, json extra = json::object())
{
    json m = {{chaveId.toStdString(), id},
              {"idFilial", 11},
              {"codigoEan", "7891000101001"},
              {"dataLancamento", "2026-12-16T10:15:00"},
              {"nomeProduto", "Café torrado e moído 500 g"},
              {"sku", 1001},
              {"qtd", 2.5}};
    // Assignment by key replaces or adds, but does not remove: {"qtd", nullptr} turns 2.5 into a
    // null that is still present. Absent keys are made with the "$absent" patches in
    // leitura_data().
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m[it.key()] = it.value();
    return m;
}

} // namespace

class EstoqueMovimentoListTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void leitura_data();
    void leitura();

    void primeiraBusca_data() { gemeosData(); }
    void primeiraBusca();
    void filtros_data() { gemeosData(); }
    void filtros();
    void cartoes();
    void conteudoNulo();
    void buscaComFalha_data();
    void buscaComFalha();
    void buscaDuranteBusca();
    void excluir_data() { gemeosData(); }
    void excluir();
    void exclusaoComFalha();
    void excluidoUmaVez_data();
    void excluidoUmaVez();
    void formBuscaAoFechar_data() { gemeosData(); }
    void formBuscaAoFechar();
    void fixturesDaDemoLidas();

private:
    // Creates the chosen twin, shows it and waits until its window is exposed. If that does not
    // happen, the result is an empty Pagina with null pointers, which callers can detect through
    // widget.
    Pagina abrir(int gemeo, json resposta = json::array())
    {
        // Set before the page exists, because the page searches by itself when opened and that
        // first GET already takes this answer.
        _resposta = std::move(resposta);
        _gemeo = gemeo;
        Pagina p;
        if (gemeo == 0) {
            auto *page = new EstoqueEntradaList();
            p = {page, page->filtros(), page->lista(), [page] { return page->registros().size(); }};
        } else {
            auto *page = new EstoqueBaixaList();
            p = {page, page->filtros(), page->lista(), [page] { return page->registros().size(); }};
        }
        // Recorded before the wait below, so cleanup() deletes the page even when the early return
        // is taken.
        _page = p.widget;
        // Wider than 600 px, the width from which the card size checked in cartoes() applies.
        p.widget->resize(1000, 700);
        p.widget->show();
        if (!QTest::qWaitForWindowExposed(p.widget))
            return {};
        return p;
    }
    // Requests sent to the twin opened last, narrowed to one HTTP method. It builds a fresh list
    // on each call, which is what lets the QTRY macros poll it until a request turns up.
    QList<FakeApi::Request> pedidos(const QByteArray &metodo) const
    {
        QList<FakeApi::Request> out;
        for (const auto &r : _api->requestsTo(gemeos().at(_gemeo).caminho))
            if (r.method == metodo)
                out << r;
        return out;
    }
    // Clicks "Excluir" on the card at position i, which follows the order of the answer: with ids
    // 5 and 6 listed, i = 1 deletes 6. It returns right after the click, so the caller has to wait
    // for the question.
    void excluirCartao(const Pagina &p, int i)
    {
        auto *b = p.lista->cartoes().value(i)->findChild<QAbstractButton *>(QStringLiteral("excluir"));
        QVERIFY(b);
        QCOMPARE(b->accessibleName(), QStringLiteral("Excluir"));
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Made anew for each test, so recorded requests and replaced handlers do not carry over to the
    // next one.
    std::unique_ptr<FakeApi> _api;
    // Turns null if the page is destroyed earlier, and deleting null in cleanup() does nothing.
    QPointer<QWidget> _page;
    // Written by abrir() and read by pedidos(), so counting requests makes sense only after a page
    // was opened.
    int _gemeo = 0;
    // Needs no reset in init(), since abrir() overwrites it before a page can ask for it.
    json _resposta = json::array();
    FakeApi::Reply _respostaExclusao = FakeApi::Reply::ok(true);
    // Milliseconds the GET answer is held back. Deletions take their delay from _respostaExclusao
    // instead.
    int _atraso = 0;
};

// Puts the session and the answers back to their defaults before each test. The server has to be
// running before a test opens a page, as opening one sends a request.
void EstoqueMovimentoListTest::init()
{
    resetState();
    setLoggedIn();
    _api = std::make_unique<FakeApi>();
    QVERIFY(_api->start());
    _respostaExclusao = FakeApi::Reply::ok(true);
    _atraso = 0;
    // Both paths are served whichever twin a test opens. The lambdas capture this, not the values,
    // so each reply is built from what the members hold at that moment.
    for (const auto &g : gemeos()) {
        _api->on("GET", g.caminho, [this](const FakeApi::Request &) { return FakeApi::Reply::ok(_resposta).after(_atraso); });
        _api->on("DELETE", g.caminho, [this](const FakeApi::Request &) { return _respostaExclusao; });
    }
}

// Takes things down from the outside in: dialogs, then the page, then objects waiting for
// deletion, and the server last, so that nothing still alive is left talking to a server that is
// gone.
void EstoqueMovimentoListTest::cleanup()
{
    // A test that failed halfway may leave dialogs open, perhaps one over another. Events are
    // processed after each one so that it can finish closing before openDialog() is asked again.
    while (auto *d = openDialog()) {
        d->done(0);
        QCoreApplication::processEvents();
    }
    delete _page;
    // Objects released with deleteLater() wait for an event loop, and none runs at this point.
    // Sending their events by hand destroys them before the server goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    _api.reset();
}

// Twelve cases for each twin, 24 rows. A patch maps JSON pointers to new values over the base
// record, and "$absent" takes the key out.
void EstoqueMovimentoListTest::leitura_data()
{
    QTest::addColumn<int>("gemeo");
    QTest::addColumn<QString>("patch");
    // Six parts in the order id, EAN, date, name, SKU and quantity, joined by bars, with "-" for
    // an optional that is empty.
    QTest::addColumn<QString>("lido"); // the fields, or the failure

    const QString completo = QStringLiteral("5|7891000101001|2026-12-16T10:15:00|Café torrado e moído 500 g|1001|2.5");
    for (int g = 0; g < 2; ++g) {
        const QString id = g == 0 ? QStringLiteral("idEntradaManual") : QStringLiteral("idBaixaManual");
        const char *nome = g == 0 ? "entrada" : "baixa";
        // Starts a row named after twin and case and already fills the first column, so the lines
        // below stream just the patch and the expected text.
        auto linha = [&](const char *caso) -> QTestData & { return QTest::addRow("%s: %s", nome, caso) << g; };
        linha("completo") << QString() << completo;
        linha("qtd inteira") << R"({"/qtd": 3})" << QStringLiteral("5|7891000101001|2026-12-16T10:15:00|Café torrado e moído 500 g|1001|3");
        // Null and absent fields must read alike, as empty optionals. The branch is patched too
        // but has no part in the text, so for it these rows prove only that the record is
        // accepted.
        linha("nulos") << R"({"/codigoEan": null, "/nomeProduto": null, "/sku": null, "/qtd": null, "/dataLancamento": null, "/idFilial": null})"
                       << QStringLiteral("5|-|-|-|-|-");
        linha("ausentes") << R"({"/codigoEan": "$absent", "/nomeProduto": "$absent", "/sku": "$absent", "/qtd": "$absent",)"
                             R"( "/dataLancamento": "$absent", "/idFilial": "$absent"})"
                          << QStringLiteral("5|-|-|-|-|-");
        // A text that is not an ISO date costs the date alone and the other fields are kept. A
        // number in its place, in the next row, refuses the whole record.
        linha("data ilegível") << R"({"/dataLancamento": "16/12/2026"})"
                               << QStringLiteral("5|7891000101001|-|Café torrado e moído 500 g|1001|2.5");
        linha("data que não é texto") << R"({"/dataLancamento": 20261216})" << QStringLiteral("falha");
        // The id is the one field here that cannot be missing, and a text "5" does not stand in
        // for the number 5.
        linha("sem id") << QStringLiteral(R"({"/%1": "$absent"})").arg(id) << QStringLiteral("falha");
        linha("id em texto") << QStringLiteral(R"({"/%1": "5"})").arg(id) << QStringLiteral("falha");
        linha("qtd em texto") << R"({"/qtd": "2,5"})" << QStringLiteral("falha");
        // A fraction in a whole-number field is refused, not cut down to 1001.
        linha("sku real") << R"({"/sku": 1001.5})" << QStringLiteral("falha");
        linha("filial em texto") << R"({"/idFilial": "11"})" << QStringLiteral("falha");
        linha("ean numérico") << R"({"/codigoEan": 789})" << QStringLiteral("falha");
    }
}

// Reads one patched record with the twin's model and turns the outcome into a single text, so good
// and refused records are compared in the same way.
void EstoqueMovimentoListTest::leitura()
{
    QFETCH(int, gemeo);
    QFETCH(QString, patch);
    QFETCH(QString, lido);
    const json base = movimento(gemeos().at(gemeo).chaveId, 5);
    const json entrada = RecordCases::patched(base, patch);
    // Takes the base type, which holds the fields common to both twins. The id comes separately
    // because each twin names it differently.
    auto campos = [](int id, const EstoqueMovimento &m) {
        auto ou = [](const std::optional<QString> &t) { return t.value_or(QStringLiteral("-")); };
        // QString::number drops needless decimals: 2.5 gives "2.5" and 3 gives "3", which is why
        // the rows expect those forms.
        return QStringList{QString::number(id), ou(m.codigoEan),
                           m.dataLancamento ? m.dataLancamento->toString(Qt::ISODate) : QStringLiteral("-"), ou(m.nomeProduto),
                           m.sku ? QString::number(*m.sku) : QStringLiteral("-"), m.qtd ? QString::number(*m.qtd) : QStringLiteral("-")}
            .join(QLatin1Char('|'));
    };
    QString obtido;
    // An AppError is what counts as a refusal. An exception of an unrelated type is not turned
    // into "falha" and so cannot pass for the expected failure.
    try {
        if (gemeo == 0) {
            const auto e = EstoqueEntrada::fromJson(entrada);
            obtido = campos(e.idEntradaManual, e);
        } else {
            const auto b = EstoqueBaixa::fromJson(entrada);
            obtido = campos(b.idBaixaManual, b);
        }
    } catch (const AppError &) {
        obtido = QStringLiteral("falha");
    }
    QCOMPARE(obtido, lido);
}

// Opening the page must send one search without a click, for no chosen branch and for the whole of
// the current day.
void EstoqueMovimentoListTest::primeiraBusca()
{
    QFETCH(int, gemeo);
    auto p = abrir(gemeo);
    QVERIFY(p.widget);
    // Polled, since the request leaves and is recorded while the event loop runs, not inside
    // abrir().
    QTRY_COMPARE(pedidos("GET").size(), 1);
    QVERIFY(p.filtros->filiaisSelecionadas().isEmpty());
    const QString hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The branch parameter is sent even when empty, and the colons go percent-encoded, so 00:00:00
    // becomes 00%3A00%3A00. The day runs from its first second to 23:59:59.
    QCOMPARE(QString::fromLatin1(pedidos("GET").first().target),
             QLatin1Char('/') + gemeos().at(gemeo).caminho + QStringLiteral("?idFiliaisIN=&dataDe=") + hoje
                 + QStringLiteral("T00%3A00%3A00&dataAte=") + hoje + QStringLiteral("T23%3A59%3A59"));
    QCOMPARE(pedidos("GET").first().header("Authorization"), QByteArray("Bearer tok-1"));
    // The field shows day first, while the request above carries the same date year first.
    QCOMPARE(p.filtros->findChild<QDateEdit *>(QStringLiteral("filtroDataDe"))->text(),
             QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(p.filtros->findChild<QDateEdit *>(QStringLiteral("filtroDataDe"))->accessibleName(), QStringLiteral("Data de"));
    QCOMPARE(p.filtros->findChild<QDateEdit *>(QStringLiteral("filtroDataAte"))->accessibleName(), QStringLiteral("Data até"));
    // Lets the answer arrive before the test ends, so cleanup() does not delete the page in the
    // middle of a search.
    QTRY_VERIFY(!p.lista->carregando());
}

// Follows a choice of branches and days from the widgets to the query string, and checks that
// choosing alone sends nothing.
void EstoqueMovimentoListTest::filtros()
{
    QFETCH(int, gemeo);
    auto p = abrir(gemeo);
    QTRY_COMPARE(pedidos("GET").size(), 1);
    QTRY_VERIFY(!p.lista->carregando());
    // Branches and days chosen change nothing until the search button; a lower bound after
    // the upper one goes as it is.
    // The branches are chosen in the multi-select dialog, as a user does: no search box there.
    auto *botao = p.filtros->findChild<QPushButton *>(QStringLiteral("filtroFiliais"));
    QCOMPARE(botao->text(), QStringLiteral("Filiais"));
    QTest::mouseClick(botao, Qt::LeftButton);
    // The click only starts the opening of the dialog, so its window is awaited before it is used.
    QTRY_VERIFY(QApplication::activeModalWidget());
    auto *dialogo = QApplication::activeModalWidget();
    QVERIFY(!dialogo->findChild<QLineEdit *>(QStringLiteral("busca")));
    const auto chips = dialogo->findChildren<QPushButton *>(QStringLiteral("chip"));
    QCOMPARE(chips.size(), 2);
    // Chips are found by their accessible name, so their order in the dialog does not matter. A
    // label without a chip would show up below as an id missing from the selection.
    for (const QString &rotulo : {QStringLiteral("Loja Centro"), QStringLiteral("Loja Norte")})
        for (auto *chip : chips)
            if (chip->accessibleName() == rotulo) {
                QVERIFY(!chip->isChecked()); // nothing chosen at the start
                QTest::mouseClick(chip, Qt::LeftButton);
                QVERIFY(chip->isChecked());
            }
    QVERIFY(clickButton(dialogo, QStringLiteral("CONFIRMAR")));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // The dialog shows names and the filter holds ids: the two branches picked come back as 11 and
    // 12.
    QTRY_COMPARE(p.filtros->filiaisSelecionadas(), QList<int>({11, 12}));
    p.filtros->setPeriodo(QDate(2024, 3, 10), QDate(2024, 3, 1));
    // Lets whatever was started finish first. Without this wait the count below could be taken
    // before an unwanted request reached the server.
    QVERIFY(settle());
    QCOMPARE(pedidos("GET").size(), 1);
    QTest::mouseClick(p.filtros->findChild<QToolButton *>(QStringLiteral("buscar")), Qt::LeftButton);
    QTRY_COMPARE(pedidos("GET").size(), 2);
    // The comma between ids stays bare while the colons are encoded. With the days inverted, the
    // 10th still gets 00:00:00 and the 1st 23:59:59: the times belong to the field, not to the
    // earlier day.
    QCOMPARE(pedidos("GET").at(1).query, QByteArray("idFiliaisIN=11,12&dataDe=2024-03-10T00%3A00%3A00&dataAte=2024-03-01T23%3A59%3A59"));
}

// Checks the text of each label on three cards: one with its fields filled and a long name, one
// with a whole quantity and an unreadable date, and one full of nulls.
void EstoqueMovimentoListTest::cartoes()
{
    const QString nome30 = QStringLiteral("Parafuso sextavado inox 8 mm!");
    // Pins the length, so that the X added below makes exactly 30 and the name is long enough to
    // be shortened.
    QCOMPARE(nome30.size(), 29);
    const QString longo = nome30 + QStringLiteral("X"); // 30 characters
    auto p = abrir(0, json::array({movimento(QStringLiteral("idEntradaManual"), 5, {{"nomeProduto", longo.toStdString()}}),
                                   movimento(QStringLiteral("idEntradaManual"), 6,
                                             {{"qtd", 3.0}, {"nomeProduto", "Açúcar 1kg"}, {"dataLancamento", "ontem"}}),
                                   movimento(QStringLiteral("idEntradaManual"), 7,
                                             {{"qtd", nullptr}, {"nomeProduto", nullptr}, {"dataLancamento", nullptr},
                                              {"codigoEan", nullptr}, {"sku", nullptr}})}));
    QTRY_COMPARE(p.lista->cartoes().size(), qsizetype(3));
    struct Esperado
    {
        const char *nome;
        QString textos[3];
    };
    // One row per label, by object name, with the texts for cards 0, 1 and 2. A quantity of 2.5 is
    // shown with a comma and three decimals, but 3.0 as plain 3. The 30-character name is cut to
    // its first 25, and "ontem" gives the same text as a null date.
    const QList<Esperado> tabela{
        {"qtd", {QStringLiteral("Qtd: 2,500"), QStringLiteral("Qtd: 3"), QStringLiteral("Qtd não encontrada")}},
        {"nomeProduto",
         {QStringLiteral("Nome Produto: Parafuso sextavado inox 8"), QStringLiteral("Nome Produto: Açúcar 1kg"),
          QStringLiteral("Nome Produto: Nome não encontrado")}},
        {"dataLancamento",
         {QStringLiteral("Data Lançamento: 16/12/2026"), QStringLiteral("Data Lançamento: Data nao encontrada"),
          QStringLiteral("Data Lançamento: Data nao encontrada")}},
        {"codigoEan",
         {QStringLiteral("Ean Produto: 7891000101001"), QStringLiteral("Ean Produto: 7891000101001"),
          QStringLiteral("Ean Produto: Ean não encontrado")}},
        {"sku", {QStringLiteral("Sku Produto: 1001"), QStringLiteral("Sku Produto: 1001"), QStringLiteral("Sku Produto: Sku não encontrado")}},
    };
    // The index i picks the card and the column of the table at once, so the columns must keep the
    // order of the records in the answer.
    for (int i = 0; i < 3; ++i)
        for (const auto &linha : tabela)
            QCOMPARE(texto(p.lista->cartoes().at(i), linha.nome), linha.textos[i]);
    // The quantity stands out in bold. The SKU is the counterexample, showing that bold is not
    // simply the font of the card.
    QVERIFY(p.lista->cartoes().at(0)->findChild<QLabel *>(QStringLiteral("qtd"))->font().bold());
    QVERIFY(!p.lista->cartoes().at(0)->findChild<QLabel *>(QStringLiteral("sku"))->font().bold());
    // 300 px at most in a window 600 px wide or more, 1.2 times as wide as high.
    const QWidget *c = p.lista->cartoes().at(0);
    QVERIFY(c->width() <= 300);
    // At 300 px wide the card is 250 high, as 1.2 * 250 = 300. One pixel of difference is allowed
    // because both sizes are whole numbers.
    QVERIFY(qAbs(c->width() - qRound(1.2 * c->height())) <= 1);
    grab(p.widget, QStringLiteral("estoque_entrada_list"));
}

// A null where the list should be means that there are no movements, not that the search failed.
void EstoqueMovimentoListTest::conteudoNulo()
{
    // The nullptr becomes a JSON null, unlike the default argument of abrir(), which is an empty
    // array.
    auto p = abrir(1, nullptr);
    QTRY_COMPARE(pedidos("GET").size(), 1);
    QTRY_VERIFY(!p.lista->carregando());
    QVERIFY(p.lista->cartoes().isEmpty());
    // An empty page alone would not tell the two outcomes apart, so the error text and the dialogs
    // are checked as well.
    QVERIFY(p.lista->erro().isEmpty());
    QVERIFY(!openDialog());
}

// The numbers are read in buscaComFalha(): 0 is an error from the server, 1 and 2 are successful
// answers whose content cannot be used.
void EstoqueMovimentoListTest::buscaComFalha_data()
{
    QTest::addColumn<int>("caso");
    QTest::newRow("recusada") << 0;
    QTest::newRow("não é lista") << 1;
    QTest::newRow("um elemento que não serve") << 2;
}

// Starts from a search that worked, so that there is a card on the page for the failure to
// replace.
void EstoqueMovimentoListTest::buscaComFalha()
{
    QFETCH(int, caso);
    const json bom = movimento(QStringLiteral("idEntradaManual"), 5);
    auto p = abrir(0, json::array({bom}));
    QTRY_COMPARE(p.lista->cartoes().size(), qsizetype(1));
    // The refusal needs a handler of its own in place of the one from init(), which can only
    // answer with success.
    if (caso == 0)
        _api->on("GET", gemeos().at(0).caminho, FakeApi::Reply::fail(QStringLiteral("Servidor em manutenção")));
    else
        _resposta = caso == 1 ? json{{"idEntradaManual", 9}} : json::array({bom, json{{"idEntradaManual", "x"}}});
    QTest::mouseClick(p.filtros->findChild<QToolButton *>(QStringLiteral("buscar")), Qt::LeftButton);
    QTRY_VERIFY(!p.lista->erro().isEmpty());
    // The failure is shown where the cards were, none of that answer among them.
    QVERIFY(p.lista->cartoes().isEmpty());
    // The records behind the cards are emptied too, so the page holds nothing that it does not
    // show.
    QCOMPARE(p.registros(), qsizetype(0));
    QVERIFY(!p.lista->carregando());
    // The server's own words are expected just for its refusal. For the unusable answers it is
    // enough that some error is shown.
    if (caso == 0)
        QVERIFY(p.lista->erro().contains(QStringLiteral("Servidor em manutenção")));
    QVERIFY(!openDialog());
}

// Overlaps a slow search and a fast one, where the older answer arrives last and must not
// overwrite the newer.
void EstoqueMovimentoListTest::buscaDuranteBusca()
{
    auto p = abrir(0, json::array({movimento(QStringLiteral("idEntradaManual"), 5), movimento(QStringLiteral("idEntradaManual"), 6)}));
    QTRY_COMPARE(p.lista->cartoes().size(), qsizetype(2));
    // Long enough for the second click to happen while this search is still waiting.
    _atraso = 300;
    auto *buscar = p.filtros->findChild<QToolButton *>(QStringLiteral("buscar"));
    QTest::mouseClick(buscar, Qt::LeftButton);
    // The server must have received the slow search before _resposta and _atraso change below, or
    // it would be answered with the new values and there would be no overlap.
    QTRY_COMPARE(pedidos("GET").size(), 2);
    QVERIFY(p.lista->carregando());
    // The cards go as soon as a search starts, not when its answer comes.
    QVERIFY(p.lista->cartoes().isEmpty());
    // A newer search while one runs: the one under way is dropped, the newer one fills the page.
    p.filtros->setFiliaisSelecionadas({12});
    _resposta = json::array({movimento(QStringLiteral("idEntradaManual"), 8)});
    _atraso = 0;
    QTest::mouseClick(buscar, Qt::LeftButton);
    QTRY_COMPARE(pedidos("GET").size(), 3);
    QTRY_VERIFY(!p.lista->carregando());
    QVERIFY(settle()); // the search dropped has been answered too
    // The dropped search carries two records and the newer one a single record, so the count tells
    // which answer filled the page.
    QCOMPARE(p.lista->cartoes().size(), qsizetype(1));
    QCOMPARE(texto(p.lista->cartoes().at(0), "qtd"), QStringLiteral("Qtd: 2,500"));
    // Index 2 is the newest search: 0 was sent on opening and 1 is the slow one.
    QVERIFY(pedidos("GET").at(2).query.startsWith("idFiliaisIN=12&"));
}

// Goes through a deletion twice on the same card, first cancelled and then confirmed, and checks
// when the list is searched again.
void EstoqueMovimentoListTest::excluir()
{
    QFETCH(int, gemeo);
    const Gemeo &g = gemeos().at(gemeo);
    auto p = abrir(gemeo, json::array({movimento(g.chaveId, 5), movimento(g.chaveId, 6)}));
    QTRY_COMPARE(p.lista->cartoes().size(), qsizetype(2));

    // Card 1 is the record with id 6. The second card is used so that a page that deleted the
    // first one regardless would be noticed.
    excluirCartao(p, 1);
    QTRY_COMPARE(messageOf(openDialog()), g.pergunta);
    QVERIFY(clickButton(openDialog(), QStringLiteral("Cancelar")));
    QTRY_VERIFY(!openDialog());
    QVERIFY(pedidos("DELETE").isEmpty());

    excluirCartao(p, 1);
    QTRY_COMPARE(messageOf(openDialog()), g.pergunta);
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(messageOf(openDialog()), g.sucesso);
    QCOMPARE(pedidos("DELETE").size(), 1);
    const auto &pedido = pedidos("DELETE").first();
    QCOMPARE(QString::fromLatin1(pedido.query), g.chaveId + QStringLiteral("=6&idFuncionarioExclusao=7"));
    QCOMPARE(pedido.body, QByteArray("null"));
    QCOMPARE(pedido.header("Authorization"), QByteArray("Bearer tok-1"));
    // The card goes only with the search after the dialog's "Fechar".
    QCOMPARE(pedidos("GET").size(), 1);
    // After the success message appears, the deleted record is still on the page: both cards
    // remain and no new search has been sent.
    QCOMPARE(p.lista->cartoes().size(), qsizetype(2));
    // Replaced before the click, since closing with "Fechar" is what starts the search that takes
    // this answer.
    _resposta = json::array({movimento(g.chaveId, 5)});
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_COMPARE(pedidos("GET").size(), 2);
    QTRY_COMPARE(p.lista->cartoes().size(), qsizetype(1));
}

// A refused deletion changes nothing on the page: the card stays, and closing the message starts
// no search.
void EstoqueMovimentoListTest::exclusaoComFalha()
{
    auto p = abrir(1, json::array({movimento(QStringLiteral("idBaixaManual"), 5)}));
    QTRY_COMPARE(p.lista->cartoes().size(), qsizetype(1));
    // Touches the DELETE alone, as the GET handlers read other members.
    _respostaExclusao = FakeApi::Reply::raw(500, "falhou");
    excluirCartao(p, 0);
    QTRY_VERIFY(openDialog());
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    // The page shows a fixed sentence. The body "falhou" sent by the server is not part of it.
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Ocorreu um erro ao tentar deletar o estoque"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(!openDialog());
    QCOMPARE(pedidos("GET").size(), 1);
    QCOMPARE(p.lista->cartoes().size(), qsizetype(1));
}

// Two twins by two ways of closing the success message without its button: the Esc key, or a click
// outside the dialog.
void EstoqueMovimentoListTest::excluidoUmaVez_data()
{
    QTest::addColumn<int>("gemeo");
    QTest::addColumn<bool>("esc");
    QTest::newRow("entrada, Esc") << 0 << true;
    QTest::newRow("entrada, clique fora") << 0 << false;
    QTest::newRow("baixa, Esc") << 1 << true;
    QTest::newRow("baixa, clique fora") << 1 << false;
}

// A refused deletion can be asked again; "Excluir" is off while the DELETE runs; once it
// succeeded, the card that stays (its success message closed otherwise than by "Fechar")
// takes no second deletion, nor does a card of it built again. Other movements still do.
void EstoqueMovimentoListTest::excluidoUmaVez()
{
    QFETCH(int, gemeo);
    QFETCH(bool, esc);
    const Gemeo &g = gemeos().at(gemeo);
    auto p = abrir(gemeo, json::array({movimento(g.chaveId, 5), movimento(g.chaveId, 6)}));
    QTRY_COMPARE(p.lista->cartoes().size(), qsizetype(2));
    // Looks the button up again on each call, because a search builds new cards and a pointer kept
    // from before would refer to a destroyed one.
    const auto excluir = [&p](int i) { return p.lista->cartoes().value(i)->findChild<QAbstractButton *>(QStringLiteral("excluir")); };
    // Answers the question for card 1, id 6, and returns while the DELETE may still be running.
    // What the server says is set by the caller beforehand.
    const auto confirmar = [&] {
        excluirCartao(p, 1);
        QTRY_COMPARE(messageOf(openDialog()), g.pergunta);
        QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    };

    _respostaExclusao = FakeApi::Reply::raw(500, "falhou");
    confirmar();
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Ocorreu um erro ao tentar deletar o estoque"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(!openDialog());
    QVERIFY(excluir(1)->isEnabled());

    // The 400 ms leave a window in which the button can be seen switched off before the success
    // message opens.
    _respostaExclusao = FakeApi::Reply::ok(true).after(400);
    confirmar();
    QTRY_VERIFY(!excluir(1)->isEnabled()); // while the DELETE runs
    // The lock belongs to one movement, so the card with id 5 stays usable meanwhile.
    QVERIFY(excluir(0)->isEnabled());
    QTRY_COMPARE(messageOf(openDialog()), g.sucesso);
    // One request was refused and one succeeded. The same count at the end of the test proves that
    // no third one was sent.
    QCOMPARE(pedidos("DELETE").size(), 2);
    QVERIFY(dismissOpenDialog(esc));
    QTRY_VERIFY(!openDialog());
    QCOMPARE(p.lista->cartoes().size(), qsizetype(2)); // no search without "Fechar"

    QVERIFY(!excluir(1)->isEnabled());
    QTest::mouseClick(excluir(1), Qt::LeftButton);
    // Calls the page directly, past the disabled button, so the refusal must come from the page's
    // own record of what was deleted. The casts hold because abrir() made the page from the same
    // index.
    if (gemeo == 0) {
        auto *page = static_cast<EstoqueEntradaList *>(p.widget);
        launch(page->excluir(6));
        launch(page->deletar(6));
    } else {
        auto *page = static_cast<EstoqueBaixaList *>(p.widget);
        launch(page->excluir(6));
        launch(page->deletar(6));
    }
    QVERIFY(!openDialog()); // not even the question
    // A search that still lists it builds its card with "Excluir" off.
    QTest::mouseClick(p.filtros->findChild<QToolButton *>(QStringLiteral("buscar")), Qt::LeftButton);
    // The answer was left as it was, so the server still lists 5 and 6 as if the deletion had not
    // reached the list yet.
    QTRY_COMPARE(pedidos("GET").size(), 2);
    QTRY_COMPARE(p.lista->cartoes().size(), qsizetype(2));
    // Gives a DELETE started by the direct calls time to reach the server before the final count.
    QVERIFY(settle());
    QVERIFY(!excluir(1)->isEnabled());
    QVERIFY(excluir(0)->isEnabled());
    QCOMPARE(pedidos("DELETE").size(), 2);
}

// Opens the form from the "novo" button and leaves it by cancelling, which must still bring the
// list up to date.
void EstoqueMovimentoListTest::formBuscaAoFechar()
{
    QFETCH(int, gemeo);
    auto p = abrir(gemeo);
    QTRY_COMPARE(pedidos("GET").size(), 1);
    auto *novo = p.filtros->findChild<QToolButton *>(QStringLiteral("novo"));
    QCOMPARE(novo->accessibleName(), gemeo == 0 ? QStringLiteral("Nova entrada de estoque") : QStringLiteral("Nova baixa de estoque"));
    QTest::mouseClick(novo, Qt::LeftButton);
    // Waits for the dialog and for the form inside it, which may appear at different moments.
    QTRY_VERIFY(openDialog() && openDialog()->findChild<_EstoqueMovimentoFormState *>());
    auto *form = openDialog()->findChild<_EstoqueMovimentoFormState *>();
    // The search above finds the form by its base class. The two casts then tell which twin it is,
    // and exactly one of them may succeed.
    QCOMPARE(bool(qobject_cast<_EstoqueEntradaFormState *>(form)), gemeo == 0);
    QCOMPARE(bool(qobject_cast<_EstoqueBaixaFormState *>(form)), gemeo == 1);
    // "Cancelar" sends nothing, and the page still searches again.
    QTest::mouseClick(form->acoes()->findChild<QPushButton *>(QStringLiteral("cancelar")), Qt::LeftButton);
    QTRY_VERIFY(!openDialog());
    // The first GET came from opening the page, so the second is the search made when the form
    // closed.
    QTRY_COMPARE(pedidos("GET").size(), 2);
    QVERIFY(pedidos("POST").isEmpty());
}

// Reads the demo's sample answers with the same models as the pages, so a change in the models
// that breaks the demo fails here.
void EstoqueMovimentoListTest::fixturesDaDemoLidas()
{
    // What the demo API serves must read, or `./dev run` lists nothing.
    const QString dir = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../tools/demo_api/fixtures/Estoque/");
    if (!QFileInfo::exists(dir))
        QSKIP("source tree not found from this build (relative __FILE__)");
    auto ler = [&](const char *nome) {
        QFile f(dir + QString::fromLatin1(nome));
        // A file that cannot be opened gives a JSON null, whose size is 0, so the size checks
        // below catch it.
        return f.open(QIODevice::ReadOnly) ? json::parse(f.readAll().toStdString()) : json();
    };
    const json entradas = ler("InsereEstoque.GET.json");
    const json baixas = ler("BaixaEstoque.GET.json");
    QVERIFY(entradas.size() >= 2);
    QVERIFY(baixas.size() >= 1);
    // A record that cannot be read throws. The check itself asks whether a quantity is present,
    // not what it is, so a quantity of 0 would pass.
    for (const auto &e : entradas)
        QVERIFY(EstoqueEntrada::fromJson(e).qtd);
    for (const auto &b : baixas)
        QVERIFY(EstoqueBaixa::fromJson(b).qtd);
}

TARVICO_TEST_MAIN(EstoqueMovimentoListTest)
#include "estoque_movimento_list_test.moc"
