/*
 * Opens the stock entry and stock withdrawal sheets against a fake server and checks what the user
 * reads, what is posted and when the sheet closes. Both sheets hold the same form widget, so
 * shared tests take an index into a table of their differences and run the same steps for either.
 * A test opens a sheet, picks a branch, adds rows through the product picker, then confirms or
 * cancels. That order matters: the product field is hidden until a branch is chosen, the quantity
 * until a product is, and "Confirmar" until a row exists. Dialogs come and go through the event
 * loop, so the steps poll for the expected state instead of reading it at once. Table-driven tests
 * cover the filtering, reading and display of quantities without any window.
 */
#include "pages/erp/estoque_baixa_form.h"
#include "pages/erp/estoque_entrada_form.h"
#include "services/error_guard.h"
#include "test_support.h"
#include "widgets/buscar_produto_modal.h"
#include "widgets/modal_dialog.h"
#include "widgets/paged_card_list.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrlQuery>

using namespace TestSupport;
using json = nlohmann::json;

namespace {

// What tells the twins apart, written out here as the user and the server see it.
struct Gemeo
{
    // Ends when the sheet is closed, which is how the tests learn of the closing.
    QCoro::Task<> (*abrir)(QWidget *context);
    QString caminho;
    // The name of the array of rows in the posted JSON; the rest of the body has the same form for
    // both twins.
    QString chave;
    QString perguntaRemover;
    QString falhaEnvio;
};

// The position in this list is the twin's number: 0 is the entry, 1 the withdrawal. The rows of
// gemeosData and the tests that open a fixed twin and then check a literal path rely on this
// order.
const QList<Gemeo> &gemeos()
{
    static const QList<Gemeo> lista{
        {&EstoqueEntradaForm::show, QStringLiteral("Estoque/InsereEstoque"), QStringLiteral("insercoesEstoque"),
         QStringLiteral("Deseja realmente remover da lista essa entrada ?"), QStringLiteral("Ocorreu um erro ao tentar inserir estoque!")},
        {&EstoqueBaixaForm::show, QStringLiteral("Estoque/BaixaEstoque"), QStringLiteral("baixasEstoque"),
         QStringLiteral("Deseja realmente remover da lista essa baixa ?"), QStringLiteral("Ocorreu um erro ao tentar baixar estoque!")},
    };
    return lista;
}

// Passes only the twin's index through the test table; each test looks up the rest with
// gemeos().at(gemeo). A new twin needs a row here as well as an entry in the list.
void gemeosData()
{
    QTest::addColumn<int>("gemeo");
    QTest::newRow("entrada") << 0;
    QTest::newRow("baixa") << 1;
}

// Name and EANs are taken as JSON rather than strings so that a product can carry a null name or
// an empty EAN list.
json produto(int id, json nome, json eans)
{
    return {{"idProduto", id}, {"idOrganizacao", 3}, {"nomeProduto", nome}, {"eans", eans}, {"tabelasPreco", json::array()}};
}

// The picker's answer: three products, one without a name or EAN, one with two EANs.
const json produtos = json::array({produto(1001, "Café torrado e moído 500 g", json::array({"7891000101001"})),
                                   produto(1002, nullptr, json::array()),
                                   produto(1003, "Açúcar cristal 1 kg", json::array({"7891000101003", "7891000101004"}))});

// Becomes true only after the sheet's coroutine has finished. It outlives a single test, so
// abrir() clears it before each launch.
bool fechado = false;
// Wraps the awaited sheet so that its end leaves a mark: the line after co_await runs only once
// the sheet is done. While a success or error dialog lies over the sheet, the flag therefore stays
// false.
QCoro::Task<> abrirAteFechar(QCoro::Task<> (*abrir)(QWidget *), QWidget *contexto)
{
    co_await abrir(contexto);
    fechado = true;
}

} // namespace

// One object runs all the tests, so its fields keep their values from one test to the next unless
// init(), cleanup() or abrir() renews them.
class EstoqueMovimentoFormTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void filtroDaQuantidade_data();
    void filtroDaQuantidade();
    void leituraDaQuantidade_data();
    void leituraDaQuantidade();
    void exibicaoDaQuantidade_data();
    void exibicaoDaQuantidade();

    void envioCompleto_data() { gemeosData(); }
    void envioCompleto();
    void falhaEDepoisSucesso_data() { gemeosData(); }
    void falhaEDepoisSucesso();
    void removerLinha_data() { gemeosData(); }
    void removerLinha();
    void quantidadeInvalida_data();
    void quantidadeInvalida();
    void digitacaoFiltrada();
    void produtoTrocado();
    void cancelarNaoEnvia();
    void nenhumItem();
    void sucessoDispensado();

private:
    // Shows a host window, launches the chosen twin's sheet over it and returns the form inside,
    // or null if the window is not exposed or the form does not turn up. Callers wrap it in
    // QVERIFY, since the other helpers use _form without checking it. Without an argument it opens
    // the entry sheet.
    _EstoqueMovimentoFormState *abrir(int gemeo = 0)
    {
        _host = new QWidget();
        _host->resize(1000, 800);
        _host->show();
        if (!QTest::qWaitForWindowExposed(_host))
            return nullptr;
        fechado = false;
        launch(abrirAteFechar(gemeos().at(gemeo).abrir, _host));
        // Looks for the form up to 100 times, 10 ms apart, so it gives up after about a second.
        // The dialog is tested first because there may be none yet.
        for (int i = 0; i < 100 && !(openDialog() && openDialog()->findChild<_EstoqueMovimentoFormState *>()); ++i)
            QTest::qWait(10);
        _form = openDialog() ? openDialog()->findChild<_EstoqueMovimentoFormState *>() : nullptr;
        return _form;
    }
    QPushButton *acao(const char *nome) const { return _form->acoes()->findChild<QPushButton *>(QString::fromLatin1(nome)); }
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the signal is sent by hand after the index is set.
    void escolherFilial(int indice)
    {
        auto *combo = _form->findChild<QComboBox *>(QStringLiteral("filial"));
        combo->setCurrentIndex(indice);
        Q_EMIT combo->activated(indice);
    }
    // Taps "Produto", searches in the picker and picks the product at this place of its page.
    void escolherProduto(int indice)
    {
        QTest::mouseClick(_form->campoProduto(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<BuscarProdutoDialog *>(openDialog()));
        auto *seletor = qobject_cast<BuscarProdutoDialog *>(openDialog());
        auto *busca = seletor->findChild<QLineEdit *>(QStringLiteral("buscaProdutoField"));
        // The fake server gives the same three products whatever the term, so the letter serves
        // only to start a search.
        QTest::keyClicks(busca, QStringLiteral("a"));
        QTest::keyClick(busca, Qt::Key_Return);
        auto *lista = seletor->findChild<PagedCardList *>(QStringLiteral("listaProdutos"));
        // Waits for all three cards before one is taken by index; at(indice) on a list still being
        // filled would be out of range.
        QTRY_COMPARE(lista->cartoes().size(), qsizetype(produtos.size()));
        QTest::mouseClick(lista->cartoes().at(indice)->findChild<QToolButton *>(QStringLiteral("escolherButton")), Qt::LeftButton);
        const int id = produtos.at(std::size_t(indice))["idProduto"].get<int>();
        // Three waits in sequence: the form has taken the product, the picker is gone and the
        // sheet is the open dialog again, and the quantity field can be typed in. Typing before
        // the last one would aim at a hidden field.
        QTRY_VERIFY(_form->produtoSelecionado() && _form->produtoSelecionado()->idProduto == id);
        QTRY_VERIFY(openDialog() && openDialog()->findChild<_EstoqueMovimentoFormState *>());
        QTRY_VERIFY(_form->campoQuantidade()->isVisible());
    }
    // Adds one row by the button and waits until the list has grown by exactly one. A branch must
    // be chosen already, and the quantity must be one that the form accepts, or the wait fails.
    void adicionar(int indice, const QString &quantidade)
    {
        const auto antes = _form->produtos().size();
        escolherProduto(indice);
        QTest::keyClicks(_form->campoQuantidade(), quantidade);
        QTest::mouseClick(_form->findChild<QToolButton *>(QStringLiteral("adicionar")), Qt::LeftButton);
        QTRY_COMPARE(_form->produtos().size(), antes + 1);
    }
    // The rows as the user reads them, top to bottom.
    QStringList linhas() const
    {
        auto frames = _form->findChildren<QFrame *>(QStringLiteral("linhaEstoque"));
        // Hidden frames are dropped and the rest sorted by y, because findChildren follows the
        // object tree and tells nothing of visibility or of the order on screen.
        frames.erase(std::remove_if(frames.begin(), frames.end(), [](QFrame *f) { return !f->isVisible(); }), frames.end());
        std::sort(frames.begin(), frames.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
        QStringList out;
        for (auto *f : frames)
            out << f->findChild<QLabel *>(QStringLiteral("descricaoLinha"))->text();
        return out;
    }
    // Keeps only the POST requests to the path, in the order of the server's list, so that a test
    // can count submissions and compare the first with the second.
    QList<FakeApi::Request> posts(const QString &caminho) const
    {
        QList<FakeApi::Request> out;
        for (const auto &r : _api->requestsTo(caminho))
            if (r.method == "POST")
                out << r;
        return out;
    }

    std::unique_ptr<FakeApi> _api;
    QPointer<QWidget> _host;
    // A QPointer turns null when the form is destroyed with its sheet, so it does not dangle after
    // a close.
    QPointer<_EstoqueMovimentoFormState> _form;
    // Read by the POST handlers at each request, not when they are registered. A test can thus
    // change it between two submissions: first a failure, then a success.
    FakeApi::Reply _respostaEnvio = FakeApi::Reply::ok(true);
};

// Runs before each test. The new fake server starts with no recorded requests, which the exact
// counts of posts depend on.
void EstoqueMovimentoFormTest::init()
{
    resetState();
    setLoggedIn();
    _api = std::make_unique<FakeApi>();
    QVERIFY(_api->start());
    _api->on("GET", QStringLiteral("produtos/ProdutosByEan"), [](const FakeApi::Request &r) {
        // The picker's address serves two questions: with contaRegistros in the query the answer
        // is the number of products, 3, and otherwise the products themselves. Both come from the
        // same array, so they agree.
        if (QUrlQuery(QString::fromLatin1(r.query)).hasQueryItem(QStringLiteral("contaRegistros")))
            return FakeApi::Reply::ok(produtos.size());
        return FakeApi::Reply::ok(produtos);
    });
    // Restores the plain success, since a test may have left another answer behind in this field.
    _respostaEnvio = FakeApi::Reply::ok(true);
    for (const auto &g : gemeos())
        _api->on("POST", g.caminho, [this](const FakeApi::Request &) { return _respostaEnvio; });
}

// Closes the dialogs from the top down, letting events run after each so that the code waiting on
// it can go on. The widgets go next and the server last, so that nothing in the interface outlives
// the server it talks to.
void EstoqueMovimentoFormTest::cleanup()
{
    while (auto *d = openDialog()) {
        d->done(0);
        QCoreApplication::processEvents();
    }
    delete _host;
    // Objects released with deleteLater are destroyed here rather than during the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    _api.reset();
}

// The filter keeps the longest leading part that is a valid quantity so far: digits, then at most
// one comma and four decimals. It stops at the first character that does not fit instead of
// skipping it, so "1.5" gives "1" and not "15". A comma needs a digit before it, so ",5" gives
// nothing, and digits of other scripts are refused.
void EstoqueMovimentoFormTest::filtroDaQuantidade_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("mantido");
    QTest::newRow("inteiro") << "12" << "12";
    QTest::newRow("quatro decimais") << "1,2345" << "1,2345";
    QTest::newRow("cinco decimais") << "1,23456" << "1,2345";
    QTest::newRow("vírgula no fim") << "12," << "12,";
    QTest::newRow("letra no fim") << "12a" << "12";
    QTest::newRow("ponto") << "1.5" << "1";
    QTest::newRow("duas vírgulas") << "1,,2" << "1,";
    QTest::newRow("vírgula no começo") << ",5" << "";
    QTest::newRow("letra no começo") << "a1" << "";
    QTest::newRow("sinal") << "-1" << "";
    QTest::newRow("vazio") << "" << "";
    QTest::newRow("dígito de outra escrita") << QStringLiteral("1\u0663") << "1";
}

void EstoqueMovimentoFormTest::filtroDaQuantidade()
{
    QFETCH(QString, digitado);
    QFETCH(QString, mantido);
    QCOMPARE(QuantidadeEstoque::filtrar(digitado), mantido);
}

// Zero in any spelling is refused like an empty text. With four decimals at most, "0,0001" is the
// smallest quantity that can be entered.
void EstoqueMovimentoFormTest::leituraDaQuantidade_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<double>("valor"); // -1: refused
    QTest::newRow("vazio") << "" << -1.0;
    QTest::newRow("zero") << "0" << -1.0;
    QTest::newRow("zero vírgula zero") << "0,0" << -1.0;
    QTest::newRow("zero com quatro zeros") << "0,0000" << -1.0;
    QTest::newRow("zero e vírgula") << "0," << -1.0;
    QTest::newRow("inteiro") << "3" << 3.0;
    QTest::newRow("vírgula no fim") << "12," << 12.0;
    QTest::newRow("decimal") << "2,5" << 2.5;
    QTest::newRow("o menor") << "0,0001" << 0.0001;
}

void EstoqueMovimentoFormTest::leituraDaQuantidade()
{
    QFETCH(QString, texto);
    QFETCH(double, valor);
    // An empty optional means refused. In the accepted rows value_or(-1) turns a wrong refusal
    // into a failed comparison instead of a read of an empty optional.
    const auto lido = QuantidadeEstoque::ler(texto);
    if (valor < 0)
        QVERIFY(!lido);
    else
        QCOMPARE(lido.value_or(-1), valor);
}

// Quantities are shown rounded to three decimals, or with none when the rounded value is whole:
// 1.0004 rounds to 1.000 and reads "1", while 1.0006 reads "1,001". Thousands get no separator.
void EstoqueMovimentoFormTest::exibicaoDaQuantidade_data()
{
    QTest::addColumn<double>("quantidade");
    QTest::addColumn<QString>("exibida");
    QTest::newRow("2.5") << 2.5 << "2,500";
    QTest::newRow("3") << 3.0 << "3";
    QTest::newRow("0.25") << 0.25 << "0,250";
    QTest::newRow("1.0004") << 1.0004 << "1";
    QTest::newRow("1.0006") << 1.0006 << "1,001";
    QTest::newRow("1000") << 1000.0 << "1000";
    QTest::newRow("12.75") << 12.75 << "12,750";
}

void EstoqueMovimentoFormTest::exibicaoDaQuantidade()
{
    QFETCH(double, quantidade);
    QFETCH(QString, exibida);
    QCOMPARE(QuantidadeEstoque::exibir(quantidade), exibida);
}

// Follows one sheet from opening to closing, with four rows that cover a repeated product, a
// fraction, a product with two EANs and one with neither name nor EAN.
void EstoqueMovimentoFormTest::envioCompleto()
{
    QFETCH(int, gemeo);
    const Gemeo &g = gemeos().at(gemeo);
    QVERIFY(abrir(gemeo));
    QPointer<QDialog> sheet = openDialog();

    // No branch yet: the drop-down and "Cancelar" only.
    auto *combo = _form->findChild<QComboBox *>(QStringLiteral("filial"));
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("Loja Centro"));
    QCOMPARE(combo->itemText(1), QStringLiteral("Loja Norte"));
    // Nothing is preselected, so the user has to choose a branch before the product field appears.
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(combo->accessibleName(), QStringLiteral("Selecione a filial"));
    QVERIFY(!_form->campoProduto()->isVisible());
    QVERIFY(!_form->campoQuantidade()->isVisible());
    QVERIFY(!acao("confirmar")->isVisible());
    QVERIFY(acao("cancelar")->isVisible());
    // However short its content, the sheet rises to the window's top (but for the dimmed strip).
    QTRY_VERIFY(qobject_cast<ModalDialog *>(sheet.data())->card()->y() <= 30);

    escolherFilial(0);
    QVERIFY(_form->campoProduto()->isVisible());
    QCOMPARE(_form->campoProduto()->accessibleName(), QStringLiteral("Produto"));
    QVERIFY(!_form->campoQuantidade()->isVisible());

    // The same product twice is two rows; a trailing comma reads as a whole number.
    adicionar(0, QStringLiteral("1"));
    QVERIFY(!_form->campoQuantidade()->isVisible());
    QVERIFY(_form->campoProduto()->text().isEmpty());
    QVERIFY(acao("confirmar")->isVisible());
    adicionar(0, QStringLiteral("2"));
    adicionar(2, QStringLiteral("0,5"));
    // Index 1 is the product with a null name: the form shows a substitute text, while the body
    // further down carries its id and a null EAN.
    escolherProduto(1);
    QCOMPARE(_form->campoProduto()->text(), QStringLiteral("Nome não encontrado"));
    QTest::keyClicks(_form->campoQuantidade(), QStringLiteral("12,"));
    QTest::keyClick(_form->campoQuantidade(), Qt::Key_Return); // Enter adds too
    QTRY_COMPARE(_form->produtos().size(), qsizetype(4));
    QTRY_COMPARE(linhas(), QStringList({QStringLiteral("Café torrado e moído 500 g - 1"), QStringLiteral("Café torrado e moído 500 g - 2"),
                                    QStringLiteral("Açúcar cristal 1 kg - 0,500"), QStringLiteral("Nome não encontrado - 12")}));

    // With "Confirmar" among its buttons the sheet still fits the window.
    QTRY_COMPARE(sheet->height(), _host->height());
    // Maps the bottom edge of "Cancelar" into the sheet's coordinates; a value above the sheet's
    // height would mean that the button is cut off.
    QVERIFY(acao("cancelar")->mapTo(sheet, QPoint(0, acao("cancelar")->height())).y() <= sheet->height());
    grab(openDialog(), gemeo == 0 ? QStringLiteral("estoque_entrada_form") : QStringLiteral("estoque_baixa_form"));

    // Another branch afterwards: every row goes with it.
    escolherFilial(1);
    QCOMPARE(_form->produtos().size(), qsizetype(4));
    QTest::mouseClick(acao("confirmar"), Qt::LeftButton);
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Estoque sincronizado com sucesso!"));
    QCOMPARE(posts(g.caminho).size(), 1);
    const auto &pedido = posts(g.caminho).first();
    QCOMPARE(pedido.header("Authorization"), QByteArray("Bearer tok-1"));
    // The body is compared as text, so key order and number format count too: a whole quantity
    // goes out as 1.0. Of two EANs the first is sent, and a product without any sends null. The
    // branch is 12, the one chosen last, though the rows were added under the other.
    QCOMPARE(QString::fromUtf8(pedido.body),
             QStringLiteral("{\"idFilial\":12,\"idFuncionario\":7,\"") + g.chave
                 + QStringLiteral("\":[{\"sku\":1001,\"quantidade\":1.0,\"ean\":\"7891000101001\"},"
                                  "{\"sku\":1001,\"quantidade\":2.0,\"ean\":\"7891000101001\"},"
                                  "{\"sku\":1003,\"quantidade\":0.5,\"ean\":\"7891000101003\"},"
                                  "{\"sku\":1002,\"quantidade\":12.0,\"ean\":null}]}"));
    // The rows are cleared as soon as the server accepts them, while the sheet is still open
    // beneath the success dialog.
    QVERIFY(_form->produtos().isEmpty());
    QVERIFY(!fechado);

    // The success dialog's "Fechar" closes the sheet.
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_VERIFY(fechado);
    QTRY_VERIFY(!sheet);
    // Closing the sheet does not send the rows a second time.
    QCOMPARE(posts(g.caminho).size(), 1);
}

// A refused submission must lose nothing: rows and branch stay, and a second "Confirmar" sends the
// same body.
void EstoqueMovimentoFormTest::falhaEDepoisSucesso()
{
    QFETCH(int, gemeo);
    const Gemeo &g = gemeos().at(gemeo);
    QVERIFY(abrir(gemeo));
    escolherFilial(1);
    adicionar(2, QStringLiteral("3"));
    adicionar(0, QStringLiteral("1,25"));

    _respostaEnvio = FakeApi::Reply::fail(QStringLiteral("Estoque bloqueado"));
    QTest::mouseClick(acao("confirmar"), Qt::LeftButton);
    // The action's own text, never the server's.
    QTRY_COMPARE(messageOf(openDialog()), g.falhaEnvio);
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(openDialog() && openDialog()->findChild<_EstoqueMovimentoFormState *>());
    QCOMPARE(_form->produtos().size(), qsizetype(2));
    QCOMPARE(_form->filialSelecionada()->idFilial, 12);
    QVERIFY(acao("confirmar")->isVisible());

    // A successful answer with null as its data counts as success just as true does.
    _respostaEnvio = FakeApi::Reply::ok(nullptr);
    QTest::mouseClick(acao("confirmar"), Qt::LeftButton);
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Estoque sincronizado com sucesso!"));
    const auto enviados = posts(g.caminho);
    QCOMPARE(enviados.size(), 2);
    // Compared byte for byte, so the failed attempt has neither changed, reordered nor doubled the
    // rows.
    QCOMPARE(enviados.at(1).body, enviados.at(0).body);
    const json corpo = enviados.at(1).json();
    QCOMPARE(corpo[g.chave.toStdString()].size(), std::size_t(2));
    // Rows keep the order in which they were added: the product at index 2, id 1003, came first,
    // and "1,25" of the second row is sent as the number 1.25.
    QCOMPARE(corpo[g.chave.toStdString()][0]["sku"], json(1003));
    QCOMPARE(corpo[g.chave.toStdString()][1]["quantidade"], json(1.25));
}

void EstoqueMovimentoFormTest::removerLinha()
{
    QFETCH(int, gemeo);
    const Gemeo &g = gemeos().at(gemeo);
    QVERIFY(abrir(gemeo));
    escolherFilial(0);
    adicionar(0, QStringLiteral("1"));
    adicionar(0, QStringLiteral("1"));
    adicionar(2, QStringLiteral("4"));
    // Takes the row's place on screen, counted from 0 among the visible rows, and sorts afresh at
    // each call because earlier removals shift the places.
    auto remover = [this](int i) {
        auto frames = _form->findChildren<QFrame *>(QStringLiteral("linhaEstoque"));
        frames.erase(std::remove_if(frames.begin(), frames.end(), [](QFrame *f) { return !f->isVisible(); }), frames.end());
        std::sort(frames.begin(), frames.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
        QTest::mouseClick(frames.at(i)->findChild<QToolButton *>(QStringLiteral("remover")), Qt::LeftButton);
    };

    remover(2);
    QTRY_COMPARE(messageOf(openDialog()), g.perguntaRemover);
    QVERIFY(clickButton(openDialog(), QStringLiteral("Cancelar")));
    QTRY_COMPARE(linhas().size(), 3);

    // Rows 0 and 1 are identical, so this shows that a removal takes one row and not every row of
    // that product.
    remover(1);
    QTRY_COMPARE(messageOf(openDialog()), g.perguntaRemover);
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(linhas(), QStringList({QStringLiteral("Café torrado e moído 500 g - 1"), QStringLiteral("Açúcar cristal 1 kg - 4")}));

    remover(0);
    QTRY_VERIFY(openDialog() && messageOf(openDialog()) == g.perguntaRemover);
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(linhas(), QStringList({QStringLiteral("Açúcar cristal 1 kg - 4")}));
    // The form's own list must agree with the screen: the row left is the one for product 1003.
    QCOMPARE(_form->produtos().first().produto.idProduto, 1003);

    // The last row goes, and "Confirmar" with it.
    remover(0);
    QTRY_VERIFY(openDialog() && messageOf(openDialog()) == g.perguntaRemover);
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_VERIFY(_form->produtos().isEmpty());
    QVERIFY(!acao("confirmar")->isVisible());
    QVERIFY(posts(g.caminho).isEmpty());
    // Without "Confirmar" the sheet still rises to the window's top.
    auto *sheet = qobject_cast<ModalDialog *>(openDialog());
    QTRY_VERIFY2(sheet->card()->y() <= 30, qPrintable(QString::number(sheet->card()->y())));
    QCOMPARE(sheet->height(), _host->height());
}

void EstoqueMovimentoFormTest::quantidadeInvalida_data()
{
    QTest::addColumn<QString>("quantidade");
    QTest::newRow("vazia") << "";
    QTest::newRow("0") << "0";
    QTest::newRow("0,0") << "0,0";
    QTest::newRow("0,0000") << "0,0000";
}

// A refused quantity leaves the form as it was: once the message is closed, the product and the
// typed text are still there to be corrected, and no row has been added.
void EstoqueMovimentoFormTest::quantidadeInvalida()
{
    QFETCH(QString, quantidade);
    QVERIFY(abrir());
    escolherFilial(0);
    escolherProduto(0);
    QTest::keyClicks(_form->campoQuantidade(), quantidade);
    QTest::mouseClick(_form->findChild<QToolButton *>(QStringLiteral("adicionar")), Qt::LeftButton);
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Quantidade inválida!"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(openDialog() && openDialog()->findChild<_EstoqueMovimentoFormState *>());
    QVERIFY(_form->produtos().isEmpty());
    QCOMPARE(_form->produtoSelecionado()->idProduto, 1001);
    QCOMPARE(_form->campoProduto()->text(), QStringLiteral("Café torrado e moído 500 g"));
    QCOMPARE(_form->campoQuantidade()->text(), quantidade);
    QVERIFY(_form->campoQuantidade()->isVisible());
}

void EstoqueMovimentoFormTest::digitacaoFiltrada()
{
    QVERIFY(abrir());
    escolherFilial(0);
    escolherProduto(0);
    auto *campo = _form->campoQuantidade();
    QTest::keyClicks(campo, QStringLiteral("1,23456"));
    QCOMPARE(campo->text(), QStringLiteral("1,2345"));
    campo->clear();
    // The filter runs after each key, so "a" and "." are dropped one at a time and the comma then
    // follows "12" directly. Filtering the whole text "12a.,” at once would stop at the letter and
    // give "12".
    QTest::keyClicks(campo, QStringLiteral("12a.,"));
    QCOMPARE(campo->text(), QStringLiteral("12,"));
    campo->clear();
    QTest::keyClicks(campo, QStringLiteral(",x"));
    QCOMPARE(campo->text(), QString());
    // A paste keeps its leading part.
    campo->clear();
    // The whole text enters the field in one step, unlike typed keys, and textEdited is then
    // emitted with it. The filter stops at the space, leaving "7,5".
    campo->insert(QStringLiteral("7,5 unidades"));
    Q_EMIT campo->textEdited(campo->text());
    QCOMPARE(campo->text(), QStringLiteral("7,5"));
}

void EstoqueMovimentoFormTest::produtoTrocado()
{
    QVERIFY(abrir());
    escolherFilial(0);
    escolherProduto(0);
    QTest::keyClicks(_form->campoQuantidade(), QStringLiteral("5"));
    // Picking again replaces the product and empties the quantity.
    escolherProduto(2);
    QCOMPARE(_form->campoProduto()->text(), QStringLiteral("Açúcar cristal 1 kg"));
    QVERIFY(_form->campoQuantidade()->text().isEmpty());
    QTest::keyClicks(_form->campoQuantidade(), QStringLiteral("9"));
    // A picker closed without a choice changes nothing.
    QTest::mouseClick(_form->campoProduto(), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<BuscarProdutoDialog *>(openDialog()));
    QTest::mouseClick(openDialog()->findChild<QToolButton *>(QStringLiteral("fecharButton")), Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->findChild<_EstoqueMovimentoFormState *>());
    // Both the product and the typed "9" survive, so the quantity is emptied by a new choice and
    // not by merely opening the picker.
    QCOMPARE(_form->produtoSelecionado()->idProduto, 1003);
    QCOMPARE(_form->campoQuantidade()->text(), QStringLiteral("9"));
}

// Uses the withdrawal sheet, twin 1, with a row ready to send, so that the absence of a request is
// due to "Cancelar" and not to an empty list.
void EstoqueMovimentoFormTest::cancelarNaoEnvia()
{
    QVERIFY(abrir(1));
    QPointer<QDialog> sheet = openDialog();
    escolherFilial(0);
    adicionar(0, QStringLiteral("2"));
    QTest::mouseClick(acao("cancelar"), Qt::LeftButton);
    QTRY_VERIFY(fechado);
    QTRY_VERIFY(!sheet);
    QVERIFY(!openDialog());
    QVERIFY(posts(QStringLiteral("Estoque/BaixaEstoque")).isEmpty());
}

void EstoqueMovimentoFormTest::nenhumItem()
{
    QVERIFY(abrir());
    escolherFilial(0);
    // "Confirmar" is hidden while there are no rows, so the submission is started directly to
    // reach its own check for an empty list.
    launch(_form->syncEstoque());
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Nenhum item selecionado!"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QVERIFY(posts(QStringLiteral("Estoque/InsereEstoque")).isEmpty());
}

void EstoqueMovimentoFormTest::sucessoDispensado()
{
    QVERIFY(abrir());
    QPointer<QDialog> sheet = openDialog();
    escolherFilial(0);
    adicionar(0, QStringLiteral("1"));
    QTest::mouseClick(acao("confirmar"), Qt::LeftButton);
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Estoque sincronizado com sucesso!"));
    // Dismissed without its button: the sheet stays, already empty, and "Cancelar" closes it.
    openDialog()->reject();
    QTRY_VERIFY(openDialog() == sheet.data());
    QVERIFY(_form->produtos().isEmpty());
    QVERIFY(!acao("confirmar")->isVisible());
    QTest::mouseClick(acao("cancelar"), Qt::LeftButton);
    QTRY_VERIFY(fechado);
    // The only request is the one from "Confirmar"; neither dismissing the message nor "Cancelar"
    // adds another.
    QCOMPARE(posts(QStringLiteral("Estoque/InsereEstoque")).size(), 1);
}

TARVICO_TEST_MAIN(EstoqueMovimentoFormTest)
#include "estoque_movimento_form_test.moc"
