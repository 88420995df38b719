/*
 * Drives the product list page and the product picker dialog as a user would, with clicks, keys
 * and scrolling, while a fake API answers their requests. Each test registers the replies it
 * needs, opens the page or the picker, waits for the event loop to bring the result, and then
 * checks both the widgets and the exact requests that were sent. The fake API object is shared by
 * all tests, whereas the host window is built before each test and destroyed after it. Replies
 * have to be registered before the page is shown, because showing it already loads the first page.
 */
#include "pages/erp/produto_list.h"
#include "providers/app_controller.h"
#include "test_support.h"
#include "widgets/buscar_produto_modal.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace TestSupport;
using Json = nlohmann::json;

namespace {

// Builds one product record. The name is a Json value and not a string so that a test can pass
// nullptr for a product without a name. Bar codes and price blocks default to empty arrays.
Json produto(int id, Json nome, Json eans = Json::array(), Json blocos = Json::array())
{
    return Json{{"tabelasPreco", blocos}, {"eans", eans}, {"idProduto", id}, {"idOrganizacao", 3}, {"nomeProduto", nome},
                {"nomeUnidadeVenda", "UN"}};
}

// Makes a page of products with consecutive ids. Name and bar code are derived from the id, so a
// check can tell which record it got: id 21 becomes "Produto 21" with bar code "789100010" + "21"
// = "78910001021".
Json pagina(int primeiro, int quantos)
{
    // Starting from an explicit array makes a page of 0 products serialize as [] and not as null,
    // which the picker treats differently.
    Json list = Json::array();
    for (int i = 0; i < quantos; ++i)
        list.push_back(produto(primeiro + i, "Produto " + std::to_string(primeiro + i), Json::array({"789100010" + std::to_string(primeiro + i)})));
    return list;
}

// Returns the decoded value of one query parameter. A missing key gives "<absent>", which differs
// from a parameter that is present but empty and which toInt() turns into 0.
QString queryItem(const FakeApi::Request &r, const char *key)
{
    // The query is split while still percent-encoded and only the value is decoded afterwards.
    // Decoding first would break a search such as "café & chá", whose own "&" travels as %26 and
    // would then be taken for a separator.
    for (const auto &item : QString::fromLatin1(r.query).split(QLatin1Char('&'))) {
        const auto kv = item.split(QLatin1Char('='));
        if (kv.value(0) == QLatin1String(key))
            return QUrl::fromPercentEncoding(kv.value(1).toLatin1());
    }
    return QStringLiteral("<absent>");
}

} // namespace

// Qt Test runs each private slot as a test, apart from the reserved names: initTestCase runs once,
// init and cleanup run around every test and every data row, and a slot ending in _data supplies
// rows.
class ProdutoListTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstPageAndPaging();
    void failedPageDoesNotAdvance();
    void cards();
    void textBoxesScrollByKeys();
    void searchAndStaleReply();
    void deleteProduct_data();
    void deleteProduct();
    void deleteTwiceSendsOneDelete();
    void formCloseSearchesAgain();

    void pickerPagesAndChoice();
    void pickerNotFoundAndErrors();
    void pickerDismissed();

private:
    ProdutoList *showList();
    QDialog *waitDialog(const QString &name);

    FakeApi _api;
    // Owns the window and, through Qt parenthood, the list inside it. The list is held in a
    // QPointer because it is deleted with the host, and the pointer then turns null instead of
    // dangling.
    std::unique_ptr<QWidget> _host;
    QPointer<ProdutoList> _list;
};

// The fake API is started once for all tests. If this fails, Qt Test runs none of them.
void ProdutoListTest::initTestCase() { QVERIFY(_api.start()); }

void ProdutoListTest::init()
{
    resetState();
    setLoggedIn();
    // Empties the request log. Tests call this midway too, so that later counts cover only what
    // follows, and they still expect the registered handlers to answer.
    _api.clear();
    // The list page asks for this path with a capital P, while the picker's requests spell it with
    // a small one, which the picker tests register themselves.
    _api.on("GET", QStringLiteral("Produtos/ProdutosByEan"), [](const FakeApi::Request &r) {
        const int p = queryItem(r, "pagina").toInt();
        // Page p starts at id (p - 1) * 30 + 1, so page 1 holds 1 to 30 and page 2 holds 31 to 60
        // without overlap. Every page is full, so the list does not run out unless a test replaces
        // this handler.
        return FakeApi::Reply::ok(pagina((p - 1) * 30 + 1, 30));
    });
    _host = std::make_unique<QWidget>();
    _host->resize(1000, 720);
    // The host has to be shown because isVisible() is true for a child only when all its ancestors
    // are visible too.
    _host->show();
    QVERIFY(QTest::qWaitForWindowExposed(_host.get()));
}

// Runs after failed tests as well, since a failing check just returns from the test and may leave
// dialogs open.
void ProdutoListTest::cleanup()
{
    // Dialogs can be stacked, for example an error on top of the picker, so they are closed one by
    // one until none is reported.
    while (auto *d = openDialog())
        d->done(0);
    _host.reset();
    // Objects released with deleteLater() normally wait for an event loop. Flushing those
    // deletions here keeps them from running in the middle of the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Creates the page as a child of the host, which owns it. The host has no layout, so the size is
// copied by hand, and a child added to a window that is already visible stays hidden until its own
// show().
ProdutoList *ProdutoListTest::showList()
{
    _list = new ProdutoList(_host.get());
    _list->resize(_host->size());
    _list->show();
    return _list;
}

// Polls until the open dialog has the given object name. Whether the wait timed out is ignored
// because the name is checked again at the end: no dialog, or a different one, gives nullptr, so
// callers verify the result before using it.
QDialog *ProdutoListTest::waitDialog(const QString &name)
{
    QDialog *d = nullptr;
    (void)QTest::qWaitFor([&] { return (d = openDialog()) && d->objectName() == name; });
    return d && d->objectName() == name ? d : nullptr;
}

void ProdutoListTest::firstPageAndPaging()
{
    showList();
    QTRY_COMPARE(_list->produtos().size(), 30);
    auto reqs = _api.apiRequests();
    QCOMPARE(reqs.size(), 1);
    QCOMPARE(reqs[0].target, QByteArray("/Produtos/ProdutosByEan?pagina=1&unico=false&nomeSkuEanProdutos=&numeroPorPagina=30"));
    // pagina() is the page to be requested next, not the one last loaded, so it reads 2 once page
    // 1 has arrived.
    QCOMPARE(_list->pagina(), 2);
    QTRY_VERIFY(!_list->carregando());

    // Scrolling near the end loads the next page.
    auto *bar = _list->findChild<QScrollArea *>(QStringLiteral("produtosGrid"))->verticalScrollBar();
    // The range is 0 until the cards have been laid out, and setting the bar to its maximum would
    // then move nothing and load nothing.
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    QTRY_COMPARE(_list->produtos().size(), 60);
    QCOMPARE(_list->pagina(), 3);
    QCOMPARE(_api.apiRequests().last().target.contains("pagina=2&"), true);

    // An empty page still advances.
    _api.on("GET", QStringLiteral("Produtos/ProdutosByEan"), FakeApi::Reply::ok(Json::array()));
    QTRY_VERIFY(!_list->carregando());
    // A scroll bar reports only real changes of value. Going to the top first guarantees that the
    // jump to the end counts as a new scroll.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    QTRY_COMPARE(_list->pagina(), 4);
    QCOMPARE(_list->produtos().size(), 60);
}

void ProdutoListTest::failedPageDoesNotAdvance()
{
    // The second record has a text where the id should be a number. One bad record rejects the
    // whole page: the valid product "A" is not shown either, and the page number stays at 1.
    _api.on("GET", QStringLiteral("Produtos/ProdutosByEan"), FakeApi::Reply::ok(Json::array({produto(1, "A"), Json{{"idProduto", "x"}}})));
    MessageCapture capture;
    showList();
    // The request count is part of the condition because "not loading" could also be true before
    // the load has begun.
    QTRY_VERIFY(_api.apiRequests().size() == 1 && !_list->carregando());
    QCOMPARE(_list->produtos().size(), 0);
    QCOMPARE(_list->pagina(), 1);
    QCOMPARE(openDialog(), nullptr);
    // Shown as a failure with a retry, never as a search that found nothing.
    QVERIFY(_list->findChild<QWidget *>(QStringLiteral("erroPagina"))->isVisible());
    QVERIFY(!_list->findChild<QLabel *>(QStringLiteral("textoVazio"))->isVisible());
    // The retry is answered with an empty page. That counts as a success, so the same page 1 is
    // requested again, the number moves on to 2, and the error gives way to the "nothing found"
    // text.
    _api.on("GET", QStringLiteral("Produtos/ProdutosByEan"), FakeApi::Reply::ok(Json::array()));
    QTest::mouseClick(_list->findChild<QPushButton *>(QStringLiteral("tentarNovamente")), Qt::LeftButton);
    QTRY_COMPARE(_list->pagina(), 2);
    QCOMPARE(_api.apiRequests().last().target,
             QByteArray("/Produtos/ProdutosByEan?pagina=1&unico=false&nomeSkuEanProdutos=&numeroPorPagina=30"));
    QVERIFY(!_list->findChild<QWidget *>(QStringLiteral("erroPagina"))->isVisible());
    QCOMPARE(_list->findChild<QLabel *>(QStringLiteral("textoVazio"))->text(), QStringLiteral("Nenhum produto encontrado"));
    QVERIFY(_list->findChild<QLabel *>(QStringLiteral("textoVazio"))->isVisible());
}

void ProdutoListTest::cards()
{
    // One company block with one price table. The price 12.5 has to appear as "R$ 12,50", with a
    // decimal comma and two digits, under the title "N/A - Varejo".
    const Json bloco = Json::array({Json{{"idEmpresa", 11},
                                         {"tabelasPrecos", Json::array({Json{{"idTabela", 1}, {"idFilial", 11}, {"nomeTabela", "Varejo"}, {"preco", 12.5}}})}}});
    // The first two names sit on either side of the length limit. 25 characters are shown whole,
    // while 26 are cut to the first 22 plus "...", which is 25 again. The third product has
    // neither name, bar code nor price.
    _api.on("GET", QStringLiteral("Produtos/ProdutosByEan"),
            FakeApi::Reply::ok(Json::array({produto(1, "Arroz agulhinha tipo 1 5kg", Json::array({"7891"})),        // 26 characters
                                            produto(2, "Feijão carioca tipo 1 1kg", Json::array({"7892"}), bloco), // 25
                                            produto(3, nullptr)})));
    showList();
    QTRY_COMPARE(_list->findChildren<QFrame *>(QStringLiteral("produtoCard")).size(), 3);
    const auto cards = _list->findChildren<QFrame *>(QStringLiteral("produtoCard"));
    auto label = [](QWidget *card, const char *name) { return card->findChild<QLabel *>(QLatin1String(name))->text(); };
    QCOMPARE(label(cards[0], "skuLabel"), QStringLiteral("SKU: 1"));
    QCOMPARE(label(cards[0], "nomeLabel"), QStringLiteral("Arroz agulhinha tipo 1..."));
    QCOMPARE(label(cards[1], "nomeLabel"), QStringLiteral("Feijão carioca tipo 1 1kg"));
    QCOMPARE(label(cards[2], "nomeLabel"), QStringLiteral("Nome não encontrado"));
    // The bar code box takes 150 pixels when the card has no prices. With prices it shrinks to 40
    // and leaves 75 for the price box. A product without bar codes gets no box at all.
    QCOMPARE(cards[0]->findChild<QScrollArea *>(QStringLiteral("eansBox"))->height(), 150);
    QCOMPARE(cards[1]->findChild<QScrollArea *>(QStringLiteral("eansBox"))->height(), 40);
    QCOMPARE(cards[1]->findChild<QScrollArea *>(QStringLiteral("precosBox"))->height(), 75);
    QCOMPARE(label(cards[1], "precoTitulo"), QStringLiteral("N/A - Varejo"));
    QCOMPARE(label(cards[1], "precoValor"), QStringLiteral("R$ 12,50"));
    QVERIFY(!cards[2]->findChild<QScrollArea *>(QStringLiteral("eansBox")));
    // 1000 wide: cards at most 300 wide, 3 : 4.
    QVERIFY(cards[0]->width() <= 300);
    // The height follows from the width and is truncated to whole pixels: a card 300 wide is 300 /
    // 0.75 = 400 high.
    QCOMPARE(cards[0]->height(), int(cards[0]->width() / 0.75));
    grab(_host.get(), QStringLiteral("produto_list"));
}

// A card's bar codes and prices are texts, which take no focus: each box is a Tab stop of its
// own, named by what it lists, and the keys scroll it there.
void ProdutoListTest::textBoxesScrollByKeys()
{
    // Twelve codes are enough to overflow the tall box of a card without prices. Counting from 10
    // keeps the suffix at two digits, so all codes have the same length.
    Json eans = Json::array();
    for (int i = 0; i < 12; ++i)
        eans.push_back("78910001010" + std::to_string(10 + i));
    // Six price tables overflow the price box. They also make the second card use the low bar code
    // box, where four codes are already too many.
    Json tabelas = Json::array();
    for (int i = 0; i < 6; ++i)
        tabelas.push_back(Json{{"idTabela", i + 1}, {"idFilial", 11}, {"nomeTabela", "Tabela " + std::to_string(i + 1)}, {"preco", 10.0 + i}});
    const Json bloco = Json::array({Json{{"idEmpresa", 11}, {"tabelasPrecos", tabelas}}});
    _api.on("GET", QStringLiteral("Produtos/ProdutosByEan"),
            FakeApi::Reply::ok(Json::array({produto(1, "Arroz agulhinha tipo 1 5kg", eans),
                                            produto(2, "Feijão carioca tipo 1 1kg", Json::array({"7892", "7893", "7894", "7895"}), bloco)})));
    showList();
    // Qt gives keyboard focus only to widgets in the active window, so without this the hasFocus()
    // checks could not succeed.
    _host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_host.get()));
    QTRY_COMPARE(_list->findChildren<QFrame *>(QStringLiteral("produtoCard")).size(), 2);
    const auto cards = _list->findChildren<QFrame *>(QStringLiteral("produtoCard"));
    QVERIFY(settle());

    struct Box
    {
        QScrollArea *area;
        QString name;
    };
    auto *eans1 = cards[0]->findChild<QScrollArea *>(QStringLiteral("eansBox"));
    auto *eans2 = cards[1]->findChild<QScrollArea *>(QStringLiteral("eansBox"));
    auto *precos2 = cards[1]->findChild<QScrollArea *>(QStringLiteral("precosBox"));
    QVERIFY(eans1 && eans2 && precos2);
    // Reached by Tab: the first card's box after its own "Excluir produto", then the second card's.
    cards[0]->findChild<QToolButton *>(QStringLiteral("editButton"))->setFocus(Qt::TabFocusReason);
    // Shift+Tab from the edit button lands on the bar codes of the same card, and Tab from the
    // delete button on those of the next card. Together they place the text boxes ahead of the
    // buttons in each card's tab order.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(eans1->hasFocus());
    cards[0]->findChild<QToolButton *>(QStringLiteral("deleteButton"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY(eans2->hasFocus());
    QTest::keyClick(eans2, Qt::Key_Tab);
    QTRY_VERIFY(precos2->hasFocus());

    for (const Box &box : {Box{eans1, QStringLiteral("Códigos de barras")}, Box{eans2, QStringLiteral("Códigos de barras")},
                           Box{precos2, QStringLiteral("Preços")}}) {
        // The box itself has no visible caption to take a name from, so the name that assistive
        // tools read is checked through the accessibility interface.
        QCOMPARE(QAccessible::queryAccessibleInterface(box.area)->text(QAccessible::Name), box.name);
        QScrollBar *bar = box.area->verticalScrollBar();
        QVERIFY2(bar->maximum() > 0, qPrintable(box.area->objectName()));
        box.area->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box.area->hasFocus());
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(box.area, Qt::Key_Down);
        QVERIFY(bar->value() > 0);
        // Ten pages are more than these lists need. Further presses at the end leave the bar at
        // its maximum, so the exact count does not matter.
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(box.area, Qt::Key_PageDown);
        QCOMPARE(bar->value(), bar->maximum());
        QTest::keyClick(box.area, Qt::Key_PageUp);
        QVERIFY(bar->value() < bar->maximum());
    }
    QCOMPARE(unnamedTabStops(_host.get()), QStringList());
}

void ProdutoListTest::searchAndStaleReply()
{
    showList();
    QTRY_COMPARE(_list->produtos().size(), 30);
    _api.clear();
    auto *busca = _list->findChild<QLineEdit *>(QStringLiteral("buscaField"));
    busca->setText(QStringLiteral("café & chá"));
    // Lets the event loop run once before the request log is read.
    QTest::qWait(0);
    QVERIFY(_api.apiRequests().isEmpty()); // typing alone sends nothing

    // A slow first search, then a second one started while it runs: the first reply is dropped.
    _api.on("GET", QStringLiteral("Produtos/ProdutosByEan"), [](const FakeApi::Request &r) {
        // The two searches return distinguishable results: ids 900 to 902 after 300 ms for the old
        // text, ids 100 and 101 at once for the new one.
        const bool velho = queryItem(r, "nomeSkuEanProdutos") == QStringLiteral("café & chá");
        auto reply = FakeApi::Reply::ok(velho ? pagina(900, 3) : pagina(100, 2));
        return velho ? reply.after(300) : reply;
    });
    QTest::keyClick(busca, Qt::Key_Return);
    // The first request must have reached the server before the second search starts, otherwise
    // the order of the two would not be fixed.
    QTRY_COMPARE(_api.apiRequests().size(), 1);
    QCOMPARE(_api.apiRequests()[0].target,
             QByteArray("/Produtos/ProdutosByEan?pagina=1&unico=false&nomeSkuEanProdutos=caf%C3%A9%20%26%20ch%C3%A1&numeroPorPagina=30"));
    busca->setText(QStringLiteral("leite"));
    QTest::mouseClick(_list->findChild<QToolButton *>(QStringLiteral("searchButton")), Qt::LeftButton);
    QTRY_COMPARE(_api.apiRequests().size(), 2);
    QTRY_VERIFY(!_list->carregando());
    // Two products beginning at id 100 can only come from the second search. The next page is 2,
    // because a search starts again from page 1.
    QCOMPARE(_list->produtos().size(), 2);
    QCOMPARE(_list->produtos()[0].idProduto, 100);
    QCOMPARE(_list->pagina(), 2);
}

// Runs deleteProduct twice, once with the server accepting the deletion and once with it refusing.
// Each row gets its own init and cleanup.
void ProdutoListTest::deleteProduct_data()
{
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("deleted") << true;
    QTest::newRow("refused") << false;
}

void ProdutoListTest::deleteProduct()
{
    QFETCH(bool, succeeds);
    _api.on("DELETE", QStringLiteral("produtos/Produtos"),
            succeeds ? FakeApi::Reply::ok(nullptr) : FakeApi::Reply::fail(QStringLiteral("em uso")));
    showList();
    QTRY_COMPARE(_list->produtos().size(), 30);
    QTRY_VERIFY(!_list->carregando());
    _api.clear();
    // Ids start at 1, so the card at index 1 is product 2, the id and name expected in the
    // question and in the request.
    auto *card = _list->findChildren<QFrame *>(QStringLiteral("produtoCard")).at(1);
    QTest::mouseClick(card->findChild<QToolButton *>(QStringLiteral("deleteButton")), Qt::LeftButton);
    auto *confirm = waitDialog(QStringLiteral("confirmModal"));
    QVERIFY(confirm);
    QCOMPARE(confirm->accessibleName(), QStringLiteral("Deseja realmente excluir o produto Produto 2 ?"));
    // The click on the delete button only asks. Nothing may be sent before the question is
    // confirmed.
    QVERIFY(_api.apiRequests().isEmpty());
    QVERIFY(clickButton(confirm, QStringLiteral("Confirmar")));
    QTRY_VERIFY(!_api.requestsTo(QStringLiteral("produtos/Produtos")).isEmpty());
    const auto del = _api.requestsTo(QStringLiteral("produtos/Produtos")).first();
    QCOMPARE(del.method, QByteArray("DELETE"));
    QCOMPARE(del.target, QByteArray("/produtos/Produtos?idProduto=2&idFuncionario=7"));
    QCOMPARE(del.body, QByteArray("{}"));
    if (succeeds) {
        // After a deletion the list is fetched again from page 1. After a refusal the 30 products
        // stay as they were and nothing is fetched.
        QTRY_COMPARE(_api.requestsTo(QStringLiteral("Produtos/ProdutosByEan")).size(), 1);
        QVERIFY(_api.requestsTo(QStringLiteral("Produtos/ProdutosByEan")).first().target.contains("pagina=1&"));
        QCOMPARE(openDialog(), nullptr);
    } else {
        auto *erro = waitDialog(QStringLiteral("errorModal"));
        QVERIFY(erro);
        QCOMPARE(messageOf(erro), QStringLiteral("Ocorreu um erro ao tentar excluir o produto"));
        QCOMPARE(_list->produtos().size(), 30);
        QVERIFY(_api.requestsTo(QStringLiteral("Produtos/ProdutosByEan")).isEmpty());
    }
}

// Asked to delete again while the first DELETE is under way: one DELETE reaches the server.
void ProdutoListTest::deleteTwiceSendsOneDelete()
{
    // The delay keeps the first DELETE pending during the whole second attempt, which waits up to
    // 300 ms for a question to open.
    _api.on("DELETE", QStringLiteral("produtos/Produtos"), FakeApi::Reply::fail(QStringLiteral("em uso")).after(1500));
    showList();
    QTRY_COMPARE(_list->produtos().size(), 30);
    QTRY_VERIFY(!_list->carregando());
    _api.clear();
    // The button is looked up anew at each use, so no pointer is kept to a card that may have been
    // rebuilt in the meantime.
    const auto botao = [this] {
        return _list->findChildren<QFrame *>(QStringLiteral("produtoCard")).at(1)->findChild<QToolButton *>(QStringLiteral("deleteButton"));
    };
    bool offWhileDeleting = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        QTest::mouseClick(botao(), Qt::LeftButton);
        // In the second pass the disabled button opens no question, the wait runs out and the
        // branch is skipped. Should a question open after all, it is confirmed, so that a second
        // DELETE would show up in the count below.
        if (QTest::qWaitFor([] { return openDialog() && openDialog()->objectName() == QStringLiteral("confirmModal"); }, 300))
            QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
        QTRY_VERIFY(!_api.requestsTo(QStringLiteral("produtos/Produtos")).isEmpty());
        // Sampled while the first DELETE is still pending, but checked only at the end, after the
        // number of requests.
        if (attempt == 0)
            offWhileDeleting = !botao()->isEnabled();
    }
    auto *erro = waitDialog(QStringLiteral("errorModal"));
    QVERIFY(erro);
    QCOMPARE(messageOf(erro), QStringLiteral("Ocorreu um erro ao tentar excluir o produto"));
    QVERIFY(settle());
    QCOMPARE(_api.requestsTo(QStringLiteral("produtos/Produtos")).size(), qsizetype(1));
    QVERIFY(offWhileDeleting);
    // Once it has ended, the product can be deleted again.
    QVERIFY(botao()->isEnabled());
}

void ProdutoListTest::formCloseSearchesAgain()
{
    // Replies for the lookups made when the edit form opens. Two return empty lists and the tax
    // lookup fails, which has to produce a message without keeping the form from opening.
    _api.on("GET", QStringLiteral("produtos/UndVendas"), FakeApi::Reply::ok(Json::array()));
    _api.on("GET", QStringLiteral("TabelaPreco/TabelaPreco"), FakeApi::Reply::ok(Json::array()));
    _api.on("GET", QStringLiteral("Impostos/Impostos"), FakeApi::Reply::fail(QStringLiteral("x")));
    showList();
    QTRY_COMPARE(_list->produtos().size(), 30);
    QTRY_VERIFY(!_list->carregando());
    auto *card = _list->findChildren<QFrame *>(QStringLiteral("produtoCard")).at(0);
    QTest::mouseClick(card->findChild<QToolButton *>(QStringLiteral("editButton")), Qt::LeftButton);
    // The error has to be dismissed first, as waitDialog looks only at the dialog openDialog()
    // reports.
    auto *erro = waitDialog(QStringLiteral("errorModal"));
    QVERIFY(erro);
    QCOMPARE(messageOf(erro), QStringLiteral("Ocorreu um erro ao buscar os impostos"));
    QVERIFY(clickButton(erro, QStringLiteral("OK")));
    auto *form = waitDialog(QStringLiteral("produtoForm"));
    QVERIFY(form);
    QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("nomeField"))->text(), QStringLiteral("Produto 1"));
    // Drops the first load and the form's lookups from the log, so the single list request counted
    // below is the one caused by closing the form. Cancelling is enough to trigger it.
    _api.clear();
    QVERIFY(clickButton(form, QStringLiteral("Cancelar")));
    QTRY_COMPARE(_api.requestsTo(QStringLiteral("Produtos/ProdutosByEan")).size(), 1);
    QVERIFY(_api.requestsTo(QStringLiteral("Produtos/ProdutosByEan")).first().target.contains("pagina=1&"));
    QTRY_COMPARE(_list->produtos().size(), 30);
}

void ProdutoListTest::pickerPagesAndChoice()
{
    // One path serves two kinds of request. With contaRegistros=true the reply is a bare number of
    // matches, otherwise it is a page of products. At 5 products a page, 12 matches for "arroz"
    // make 3 pages and 7 for any other text make 2.
    _api.on("GET", QStringLiteral("produtos/ProdutosByEan"), [](const FakeApi::Request &r) {
        if (queryItem(r, "contaRegistros") == QLatin1String("true"))
            return FakeApi::Reply::ok(queryItem(r, "nomeSkuEanProdutos") == QLatin1String("arroz") ? 12 : 7);
        const int p = queryItem(r, "pagina").toInt();
        // Page p begins at id p * 10, so the ids reveal the page: page 2 holds 20 to 24.
        return FakeApi::Reply::ok(pagina(p * 10, 5));
    });
    QWidget *host = _host.get();
    // The returned object delivers the choice once the dialog closes. It is kept here and moved
    // into await() at the end, since the test has to operate the dialog in between.
    auto escolha = showBuscarProdutoByEan(host);
    auto *dialog = qobject_cast<BuscarProdutoDialog *>(waitDialog(QStringLiteral("buscarProdutoDialog")));
    QVERIFY(dialog);
    auto *busca = dialog->findChild<QLineEdit *>(QStringLiteral("buscaProdutoField"));
    QTest::keyClick(busca, Qt::Key_Return); // empty: nothing
    QTest::qWait(0);
    QVERIFY(_api.apiRequests().isEmpty());

    QTest::keyClicks(busca, QStringLiteral("arroz"));
    QTest::keyClick(busca, Qt::Key_Return);
    // From here on this local name hides the pagina() helper, which the handler above can still
    // use because it was written before the declaration.
    auto *pagina = dialog->findChild<QLabel *>(QStringLiteral("paginaLabel"));
    QTRY_COMPARE(pagina->text(), QStringLiteral("Página 1 de 3"));
    QTRY_VERIFY(!dialog->carregando());
    QStringList targets;
    for (const auto &r : _api.apiRequests())
        targets << QString::fromLatin1(r.target);
    // The count and the page are requested by one search, and their order of arrival is not part
    // of the check, so the targets are sorted before comparing.
    targets.sort();
    QCOMPARE(targets, QStringList({"/produtos/ProdutosByEan?nomeSkuEanProdutos=arroz&unico=false&contaRegistros=true&buscaEan=true",
                                   "/produtos/ProdutosByEan?nomeSkuEanProdutos=arroz&unico=false&pagina=1&numeroPorPagina=5&buscaEan=true"}));
    auto *anterior = dialog->findChild<QToolButton *>(QStringLiteral("anteriorButton"));
    auto *proxima = dialog->findChild<QToolButton *>(QStringLiteral("proximaButton"));
    QVERIFY(!anterior->isEnabled());
    QVERIFY(proxima->isEnabled());
    QCOMPARE(dialog->findChildren<QWidget *>(QStringLiteral("produtoRow")).size(), 5);
    // The rows that came do not shrink the dialog: it still covers the window behind it.
    QCOMPARE(dialog->geometry(), host->window()->geometry());
    QVERIFY(dialog->card()->height() > 5 * 44);
    grab(dialog, QStringLiteral("buscar_produto"));

    QTest::mouseClick(proxima, Qt::LeftButton);
    QTRY_COMPARE(pagina->text(), QStringLiteral("Página 2 de 3"));
    QTest::mouseClick(proxima, Qt::LeftButton);
    QTRY_COMPARE(pagina->text(), QStringLiteral("Página 3 de 3"));
    QVERIFY(!proxima->isEnabled());
    QVERIFY(anterior->isEnabled());

    // A new text and "<" without searching: page 2 of the new text, pages from its count.
    busca->setText(QStringLiteral("feijão"));
    // Empties the log so that first() below is a request caused by the "<" click.
    _api.clear();
    QTest::mouseClick(anterior, Qt::LeftButton);
    // Going back from page 3 gives page 2, and the 7 matches of the new text give 2 pages, so the
    // total changes along with the results.
    QTRY_COMPARE(pagina->text(), QStringLiteral("Página 2 de 2"));
    QVERIFY(_api.apiRequests().first().target.contains("nomeSkuEanProdutos=feij%C3%A3o"));

    // The rows are fetched again because the earlier ones belonged to another page. Index 1 on
    // page 2 is id 20 + 1 = 21.
    auto rows = dialog->findChildren<QWidget *>(QStringLiteral("produtoRow"));
    QCOMPARE(rows.at(1)->findChild<QLabel *>(QStringLiteral("skuProduto"))->text(), QStringLiteral("SKU: 21"));
    QTest::mouseClick(rows.at(1)->findChild<QToolButton *>(QStringLiteral("escolherButton")), Qt::LeftButton);
    const auto escolhido = TestSupport::await(std::move(escolha));
    QVERIFY(escolhido);
    QCOMPARE(escolhido->idProduto, 21);
    QCOMPARE(escolhido->eans, QList<QString>({"78910001021"}));
}

void ProdutoListTest::pickerNotFoundAndErrors()
{
    // Captured by reference, so changing it later switches the count reply from 0 to a failure
    // without registering the handler again.
    int countStatus = 0;
    _api.on("GET", QStringLiteral("produtos/ProdutosByEan"), [&countStatus](const FakeApi::Request &r) {
        if (queryItem(r, "contaRegistros") == QLatin1String("true"))
            return countStatus ? FakeApi::Reply::fail(QStringLiteral("x")) : FakeApi::Reply::ok(0);
        const QString t = queryItem(r, "nomeSkuEanProdutos");
        if (t == QLatin1String("nada"))
            return FakeApi::Reply::ok(nullptr);
        if (t == QLatin1String("vazio"))
            return FakeApi::Reply::ok(Json::array());
        if (t == QLatin1String("semnome"))
            return FakeApi::Reply::ok(Json::array({produto(5, nullptr)}));
        return FakeApi::Reply::fail(QStringLiteral("erro"));
    });
    auto escolha = showBuscarProdutoByEan(_host.get());
    auto *dialog = qobject_cast<BuscarProdutoDialog *>(waitDialog(QStringLiteral("buscarProdutoDialog")));
    QVERIFY(dialog);
    auto *busca = dialog->findChild<QLineEdit *>(QStringLiteral("buscaProdutoField"));
    auto *lista = dialog->findChild<QWidget *>(QStringLiteral("listaProdutos"));

    // The count reply is 0 here, yet the product is shown: the rows come from the page reply, not
    // from the count.
    busca->setText(QStringLiteral("semnome"));
    QTest::keyClick(busca, Qt::Key_Return);
    QTRY_COMPARE(dialog->produtos().size(), 1);
    QTRY_VERIFY(!dialog->carregando());
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("nomeProduto"))->text(), QStringLiteral("Sem nome"));

    // A failing page keeps what was shown.
    busca->setText(QStringLiteral("falha"));
    QTest::keyClick(busca, Qt::Key_Return);
    auto *erro = waitDialog(QStringLiteral("errorModal"));
    QVERIFY(erro);
    QCOMPARE(messageOf(erro), QStringLiteral("Erro ao buscar o produto"));
    QVERIFY(clickButton(erro, QStringLiteral("OK")));
    // Closing the message must leave the picker open beneath it. The cast gives both sides of the
    // comparison the same pointer type.
    QTRY_COMPARE(openDialog(), static_cast<QDialog *>(dialog));
    QCOMPARE(dialog->produtos().size(), 1);

    // Null: "Produto não encontrado", an empty dialog, page 1 of 1.
    busca->setText(QStringLiteral("nada"));
    QTest::keyClick(busca, Qt::Key_Return);
    auto *sucesso = waitDialog(QStringLiteral("successModal"));
    QVERIFY(sucesso);
    QCOMPARE(messageOf(sucesso), QStringLiteral("Produto não encontrado"));
    QVERIFY(clickButton(sucesso, QStringLiteral("Fechar")));
    QTRY_COMPARE(openDialog(), static_cast<QDialog *>(dialog));
    QVERIFY(dialog->produtos().isEmpty());
    QVERIFY(!lista->isVisible());

    // An empty array and a count of 0: nothing below the row, no message.
    busca->setText(QStringLiteral("vazio"));
    QTest::keyClick(busca, Qt::Key_Return);
    QTRY_COMPARE(dialog->totalPaginas(), 0);
    QTRY_VERIFY(!dialog->carregando());
    QVERIFY(!lista->isVisible());
    QCOMPARE(openDialog(), static_cast<QDialog *>(dialog));

    // A failing count.
    countStatus = 1;
    // The field still holds "vazio", so the page request succeeds with an empty array and the
    // error can only come from the count.
    QTest::keyClick(busca, Qt::Key_Return);
    erro = waitDialog(QStringLiteral("errorModal"));
    QVERIFY(erro);
    QCOMPARE(messageOf(erro), QStringLiteral("Erro ao buscar o produto"));
    QVERIFY(clickButton(erro, QStringLiteral("OK")));
    QTRY_COMPARE(openDialog(), static_cast<QDialog *>(dialog));
    QCOMPARE(dialog->totalPaginas(), 0);

    QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("fecharButton")), Qt::LeftButton);
    // Closing with the button ends the wait with an empty result, which is how a caller sees that
    // no product was chosen.
    QVERIFY(!TestSupport::await(std::move(escolha)));
}

// Clicking outside the card closes the picker and, like the close button, yields no product. The
// dialog covers the whole host window, so a point near its corner belongs to the dialog but not to
// the card.
void ProdutoListTest::pickerDismissed()
{
    auto escolha = showBuscarProdutoByEan(_host.get());
    auto *dialog = waitDialog(QStringLiteral("buscarProdutoDialog"));
    QVERIFY(dialog);
    TestSupport::tapOutside(dialog, QPoint(5, 5)); // on the dimmed area
    QVERIFY(!TestSupport::await(std::move(escolha)));
}

// The .moc include after this is needed because a Q_OBJECT class declared in a .cpp file gets its
// meta-object code generated into a file that the same source must include.
TARVICO_TEST_MAIN(ProdutoListTest)
#include "produto_list_test.moc"
