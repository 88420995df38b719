/*
 * Drives a paged card list against a local fake HTTP API and checks what it requests, shows and
 * keeps. A Pagina puts a PagedCards<int> in a window; the list calls buscarItens for a page
 * number, which goes through HttpService to the handler registered in _api, and the numbers that
 * come back become QLabel cards. Tests swap that handler partway through to change what the next
 * request gets, and set pagina.busca before recomecar() to start another search. State changes
 * made inside a call are checked at once, while anything that waits for a reply uses the QTRY_
 * macros, which keep the event loop running.
 */
#include "core/app_error.h"
#include "services/api_query.h"
#include "services/http_services.h"
#include "test_support.h"
#include "widgets/paged_card_list.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QUrlQuery>
#include <memory>

using namespace TestSupport;
using Json = nlohmann::json;

namespace {

// Reads one query parameter back in decoded form, so "busca=a%20b" gives "a b". A missing key
// gives an empty string, which toInt() turns into 0.
QString param(const FakeApi::Request &r, const QString &chave)
{
    return QUrlQuery(QString::fromLatin1(r.query)).queryItemValue(chave, QUrl::FullyDecoded);
}

// Consecutive numbers from primeiro: numeros(31, 30) is 31 to 60, the content of page 2 in the
// default handler.
Json numeros(int primeiro, int quantos)
{
    // An explicit array, since a default Json is null: with quantos at 0 the reply would then be
    // null, and buscarItens rejects anything that is not an array.
    Json lista = Json::array();
    for (int i = 0; i < quantos; ++i)
        lista.push_back(primeiro + i);
    return lista;
}

// The page of "itens" for a search text: a JSON array of numbers.
QCoro::Task<QList<int>> buscarItens(QString busca, int pagina)
{
    // The path is complete before the co_await, so changing pagina.busca while a request runs
    // affects only later ones. The order matters as well: the tests compare the raw query, such as
    // "pagina=1&busca=".
    const QString path = ApiQuery(QStringLiteral("itens")).add("pagina", pagina).add("busca", busca).toString();
    const auto reply = co_await HttpService().get(path);
    if (!reply.is_array())
        throw AppError(QStringLiteral("lista esperada"));
    // One element that is not a number makes get<int>() throw, and the whole page is lost with it:
    // [1, "dois"] fails instead of giving a page with just 1.
    QList<int> out;
    for (const auto &n : reply)
        out << n.get<int>();
    co_return out;
}

// A list page as a module builds one: a search text, and a card per number.
struct Pagina
{
    explicit Pagina(PagedCardList::Modo modo = PagedCardList::Modo::Rolagem)
    {
        janela.resize(900, 600);
        // Captures this and reads busca when a page is asked for, so a test can assign a new text
        // and call recomecar() without rebuilding the list.
        PagedCards<int>::Buscar buscar = [this](int n) { return buscarItens(busca, n); };
        PagedCards<int>::Criar criar = [](const int &n, QWidget *pai) {
            // Parented to pai, so Qt's object tree owns the label.
            auto *cartao = new QLabel(QString::number(n), pai);
            cartao->setObjectName(QStringLiteral("cartao"));
            return cartao;
        };
        lista = new PagedCards<int>(modo, PagedCardList::Grade(), std::move(buscar), std::move(criar), &janela);
        // No layout manages the list inside janela, so its size has to be set by hand; a test that
        // resizes the window must resize the list too.
        lista->resize(janela.size());
        janela.show();
    }
    // The card texts in list order. The cast is valid because criar makes nothing but QLabels.
    QStringList cartoes() const
    {
        QStringList out;
        for (auto *c : lista->cartoes())
            out << static_cast<QLabel *>(c)->text();
        return out;
    }
    // Tells whether the named child would show once janela does, so the answer doesn't depend on
    // the state of the window itself. A name that isn't found counts as not visible.
    bool visivel(const char *nome) const
    {
        auto *w = lista->findChild<QWidget *>(QLatin1String(nome));
        return w && w->isVisibleTo(&janela);
    }
    QScrollBar *barra() const { return lista->area()->verticalScrollBar(); }

    QWidget janela;
    QString busca;
    // Owned by janela as its child, so it is not deleted here.
    PagedCards<int> *lista = nullptr;
};

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and again for each row of
// grade_data(), so handlers and request counts start afresh from a new FakeApi.
class PagedCardListTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void duasPaginasDepoisUmaVazia();
    void semPararNaPaginaVazia();
    void semPedirAoRolar();
    void gradeQueEncurtaNaoPede();
    void respostaAntigaDescartada();
    void umPedidoPorVez();
    void paginaComFalhaETentarDeNovo();
    void primeiraPaginaComFalhaNaoEhListaVazia();
    void textoVazio();
    void ocupadoSeguraAPaginacao();
    void grade_data();
    void grade();
    void porPagina();
    void umaPaginaSemPaginador();

private:
    // Requests to "itens" in the order they are read by index: at(0) is the first page asked for,
    // and last() the newest.
    QList<FakeApi::Request> pedidos() const { return _api->requestsTo(QStringLiteral("itens")); }

    std::unique_ptr<FakeApi> _api;
};

void PagedCardListTest::init()
{
    resetState();
    setLoggedIn();
    _api = std::make_unique<FakeApi>();
    // A failure here makes Qt Test skip the test function, so no test runs against a server that
    // did not start.
    QVERIFY(_api->start());
    // 30 numbers on each of pages 1 and 2, none after.
    _api->on("GET", QStringLiteral("itens"), [](const FakeApi::Request &r) {
        // Page 2 starts at (2 - 1) * 30 + 1 = 31, so the card at index 30 reads "31"; page 3 gives
        // an empty array.
        const int p = param(r, QStringLiteral("pagina")).toInt();
        return FakeApi::Reply::ok(p <= 2 ? numeros((p - 1) * 30 + 1, 30) : Json::array());
    });
}

void PagedCardListTest::cleanup()
{
    // Closes dialogs left open, for instance by a test that stopped at a failed check. It asks
    // again after each one because another may still be open.
    while (auto *d = openDialog())
        d->done(0);
    _api.reset();
}

void PagedCardListTest::duasPaginasDepoisUmaVazia()
{
    Pagina pagina;
    pagina.lista->setPararNaPaginaVazia(true);
    _api->on("GET", QStringLiteral("itens"), [](const FakeApi::Request &r) {
        const int p = param(r, QStringLiteral("pagina")).toInt();
        auto reply = FakeApi::Reply::ok(p <= 2 ? numeros((p - 1) * 30 + 1, 30) : Json::array());
        return reply.after(150); // long enough to see the busy cell
    });
    // carregando() and the busy cell must change inside this call: the two checks below run before
    // the event loop can deliver a reply.
    pagina.lista->carregarMais();
    QVERIFY(pagina.lista->carregando());
    QVERIFY(pagina.visivel("carregandoPagina"));
    QTRY_COMPARE(pagina.cartoes().size(), 30);
    QVERIFY(!pagina.visivel("carregandoPagina"));
    QCOMPARE(pedidos().at(0).query, QByteArray("pagina=1&busca="));

    // Within 100 px of the end: the next page.
    QTRY_VERIFY(pagina.barra()->maximum() > 0);
    // The limit is inclusive: with a maximum of 1000, moving to 900 asks for a page and 899 does
    // not. The scroll bar signals the change directly, so the next line can check without waiting.
    pagina.barra()->setValue(pagina.barra()->maximum() - 100);
    QVERIFY(pagina.lista->carregando());
    // The busy cell follows the last card.
    QVERIFY(pagina.visivel("carregandoPagina"));
    QVERIFY(pagina.lista->findChild<QWidget *>(QStringLiteral("carregandoPagina"))->y() > pagina.lista->cartoes().last()->y());
    QTRY_COMPARE(pagina.cartoes().size(), 60);
    QCOMPARE(pagina.cartoes().at(30), QStringLiteral("31"));
    QCOMPARE(pagina.lista->paginasRecebidas(), 2);

    // Further from the end than 100 px: nothing.
    pagina.barra()->setValue(pagina.barra()->maximum() - 101);
    QVERIFY(!pagina.lista->carregando());
    pagina.barra()->setValue(pagina.barra()->maximum());
    // The empty page counts as received, hence 3 pages but still 60 cards, and it is what sets
    // noFim().
    QTRY_COMPARE(pagina.lista->paginasRecebidas(), 3);
    QVERIFY(pagina.lista->noFim());
    QCOMPARE(pagina.cartoes().size(), 60);

    // Past the empty page nothing more is asked, until a new search.
    pagina.barra()->setValue(0);
    // The move to 0 just before is needed: a scroll bar signals only a changed value, and it may
    // already have been at its maximum.
    pagina.barra()->setValue(pagina.barra()->maximum());
    pagina.lista->carregarMais();
    QVERIFY(!pagina.lista->carregando());
    QCOMPARE(pedidos().size(), 3);
    pagina.busca = QStringLiteral("a b");
    // Restarts at page 1 and lifts the stop left by the empty page, as the query and the last
    // check of this test show.
    pagina.lista->recomecar();
    QCOMPARE(pagina.cartoes().size(), 0); // the cards go at once
    QTRY_COMPARE(pedidos().size(), 4);
    QCOMPARE(pedidos().at(3).query, QByteArray("pagina=1&busca=a%20b"));
    QTRY_COMPARE(pagina.cartoes().size(), 30);
    QVERIFY(!pagina.lista->noFim());
}

void PagedCardListTest::semPararNaPaginaVazia()
{
    // By default an empty page stops nothing: the next one is asked all the same.
    Pagina pagina;
    _api->on("GET", QStringLiteral("itens"), FakeApi::Reply::ok(Json::array()));
    pagina.lista->carregarMais();
    QTRY_COMPARE(pagina.lista->paginasRecebidas(), 1);
    pagina.lista->carregarMais();
    QTRY_COMPARE(pagina.lista->paginasRecebidas(), 2);
    // An empty page still moves the numbering on, so the second request is for page 2 rather than
    // page 1 again.
    QCOMPARE(param(pedidos().last(), QStringLiteral("pagina")), QStringLiteral("2"));
    QVERIFY(!pagina.lista->noFim());
}

void PagedCardListTest::gradeQueEncurtaNaoPede()
{
    // Scrolled to the very end while a page loads (the busy cell included), an empty page leaves
    // the grid shorter and the bar follows it back: that asks for nothing until the user scrolls.
    Pagina pagina;
    _api->on("GET", QStringLiteral("itens"), [](const FakeApi::Request &r) {
        const int p = param(r, QStringLiteral("pagina")).toInt();
        return FakeApi::Reply::ok(p == 1 ? numeros(1, 30) : Json::array()).after(150);
    });
    pagina.lista->carregarMais();
    QTRY_COMPARE(pagina.cartoes().size(), 30);
    QTRY_VERIFY(pagina.barra()->maximum() > 0);
    // Measured before any busy cell exists, to tell the grid's own length from the length it has
    // while loading.
    const int fimSemCelula = pagina.barra()->maximum();
    pagina.barra()->setValue(fimSemCelula);
    QVERIFY(pagina.lista->carregando());
    QTRY_VERIFY(pagina.barra()->maximum() > fimSemCelula); // the busy cell lengthens the grid
    // Moves on to the lengthened end while page 2 is still running. This must not start another
    // request, which the count of 2 below confirms.
    pagina.barra()->setValue(pagina.barra()->maximum());
    QTRY_COMPARE(pagina.lista->paginasRecebidas(), 2);
    QTRY_COMPARE(pagina.barra()->maximum(), fimSemCelula);
    // Delivers pending layout and scroll events first; otherwise a request set off by the bar
    // moving back could start after the checks had passed.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(!pagina.lista->carregando());
    QCOMPARE(pedidos().size(), 2);

    // The user's own scroll to the end asks for the next page.
    pagina.barra()->setValue(0);
    pagina.barra()->setValue(pagina.barra()->maximum());
    QVERIFY(pagina.lista->carregando());
    QTRY_COMPARE(pagina.lista->paginasRecebidas(), 3);
    QCOMPARE(param(pedidos().last(), QStringLiteral("pagina")), QStringLiteral("3"));
}

void PagedCardListTest::semPedirAoRolar()
{
    // A list that loads once when it opens: scrolling asks for nothing more.
    Pagina pagina;
    // Turns off only the requests made by scrolling: the direct carregarMais() below still loads
    // page 1.
    pagina.lista->setPedirAoRolar(false);
    pagina.lista->carregarMais();
    QTRY_COMPARE(pagina.cartoes().size(), 30);
    QTRY_VERIFY(pagina.barra()->maximum() > 0);
    pagina.barra()->setValue(pagina.barra()->maximum());
    QVERIFY(!pagina.lista->carregando());
    QCOMPARE(pedidos().size(), 1);
}

void PagedCardListTest::respostaAntigaDescartada()
{
    // The first search is slow; a newer one answers first, and the old reply changes nothing.
    _api->on("GET", QStringLiteral("itens"), [](const FakeApi::Request &r) {
        if (param(r, QStringLiteral("busca")) == QStringLiteral("velha"))
            return FakeApi::Reply::ok(numeros(900, 3)).after(400);
        return FakeApi::Reply::ok(numeros(1, 2));
    });
    int respostas = 0;
    // Counts replies at the network level, because the list gives no visible sign when it drops
    // one. Without this the test could not know that the slow reply had arrived before its final
    // checks.
    QObject::connect(&HttpService::network(), &QNetworkAccessManager::finished, _api.get(), [&respostas](QNetworkReply *r) {
        if (r->url().path().endsWith(QStringLiteral("itens")))
            ++respostas;
    });
    Pagina pagina;
    pagina.busca = QStringLiteral("velha");
    pagina.lista->carregarMais();
    // Waits until the old request has reached the server, so that recomecar() really overtakes one
    // in progress.
    QTRY_COMPARE(pedidos().size(), 1);
    pagina.busca = QStringLiteral("nova");
    pagina.lista->recomecar();
    QTRY_COMPARE(pagina.cartoes(), QStringList({"1", "2"}));
    // Already false although the old request is still pending: only the newest search decides
    // whether the list is loading.
    QVERIFY(!pagina.lista->carregando());
    QTRY_COMPARE(respostas, 2);
    // Lets whatever still waits on the finished reply run, so that a late change to the cards
    // would show up below.
    QCoreApplication::processEvents();
    QCOMPARE(pagina.cartoes(), QStringList({"1", "2"}));
    QCOMPARE(pagina.lista->itens(), QList<int>({1, 2}));
    QVERIFY(!pagina.lista->carregando());
    QCOMPARE(pagina.lista->paginasRecebidas(), 1);
}

void PagedCardListTest::umPedidoPorVez()
{
    _api->on("GET", QStringLiteral("itens"), [](const FakeApi::Request &r) {
        if (param(r, QStringLiteral("busca")) == QStringLiteral("velha"))
            return FakeApi::Reply::ok(numeros(900, 3)).after(300);
        return FakeApi::Reply::ok(numeros(1, 2));
    });
    Pagina pagina;
    // Unlike the default, where the new search overtakes the old one, this makes it wait for the
    // running request to end.
    pagina.lista->setUmPedidoPorVez(true);
    pagina.busca = QStringLiteral("velha");
    pagina.lista->carregarMais();
    QTRY_COMPARE(pedidos().size(), 1);
    pagina.busca = QStringLiteral("nova");
    pagina.lista->recomecar();
    // Still loading because of the old request, though recomecar() has already cleared the cards.
    QVERIFY(pagina.lista->carregando());
    QVERIFY(pagina.cartoes().isEmpty());
    // The new search goes out only once the running page has ended, and only its reply shows.
    QTRY_COMPARE(pagina.cartoes(), QStringList({"1", "2"}));
    QCOMPARE(pedidos().size(), 2);
    QCOMPARE(param(pedidos().at(1), QStringLiteral("busca")), QStringLiteral("nova"));
    QVERIFY(!pagina.lista->carregando());
}

void PagedCardListTest::paginaComFalhaETentarDeNovo()
{
    Pagina pagina;
    pagina.lista->carregarMais();
    QTRY_COMPARE(pagina.cartoes().size(), 30);
    _api->on("GET", QStringLiteral("itens"), FakeApi::Reply::fail(QStringLiteral("Servidor fora do ar")));
    MessageCapture log;
    pagina.lista->carregarMais();
    QTRY_VERIFY(pagina.visivel("erroPagina"));
    QVERIFY(!pagina.lista->carregando());
    QCOMPARE(pagina.lista->findChild<QLabel *>(QStringLiteral("mensagemErro"))->text(),
             QStringLiteral("Não foi possível carregar a lista: Erro GET Servidor fora do ar"));
    // erro() holds the bare failure text; the label above puts its own sentence in front of it.
    QCOMPARE(pagina.lista->erro(), QStringLiteral("Erro GET Servidor fora do ar"));
    // The pages already shown stay; the failed one does not count.
    QCOMPARE(pagina.cartoes().size(), 30);
    // Because the count stays at 1, the retry asks for page 2 again and leaves no gap.
    QCOMPARE(pagina.lista->paginasRecebidas(), 1);
    QVERIFY(!pagina.visivel("textoVazio"));
    QCOMPARE(openDialog(), nullptr);

    // The retry asks for the same page, and it works now.
    _api->on("GET", QStringLiteral("itens"), FakeApi::Reply::ok(numeros(31, 30)));
    QTest::mouseClick(pagina.lista->findChild<QPushButton *>(QStringLiteral("tentarNovamente")), Qt::LeftButton);
    QTRY_COMPARE(pagina.cartoes().size(), 60);
    // The new handler returns 31 to 60 whatever the page, so the cards alone would not prove which
    // page was asked for; the request does.
    QCOMPARE(param(pedidos().last(), QStringLiteral("pagina")), QStringLiteral("2"));
    QVERIFY(!pagina.visivel("erroPagina"));
    QVERIFY(pagina.lista->erro().isEmpty());
}

void PagedCardListTest::primeiraPaginaComFalhaNaoEhListaVazia()
{
    Pagina pagina;
    pagina.lista->setTextoVazio(QStringLiteral("Nada por aqui"));
    // The HTTP reply succeeds and the failure comes from reading "dois" as an int, so errors
    // raised while converting a page must reach the error panel too. The valid 1 before it makes
    // no card.
    _api->on("GET", QStringLiteral("itens"), FakeApi::Reply::ok(Json::array({1, "dois"})));
    pagina.lista->carregarMais();
    QTRY_VERIFY(pagina.visivel("erroPagina"));
    QVERIFY(!pagina.visivel("textoVazio"));
    QVERIFY(pagina.cartoes().isEmpty());
    grab(&pagina.janela, QStringLiteral("paged_card_list_erro"));
}

void PagedCardListTest::textoVazio()
{
    Pagina pagina;
    pagina.lista->setTextoVazio(QStringLiteral("Nada por aqui"));
    // The delay keeps the first page pending, so the check that the text is still hidden is made
    // during loading.
    _api->on("GET", QStringLiteral("itens"), FakeApi::Reply::ok(Json::array()).after(100));
    pagina.lista->carregarMais();
    QVERIFY(!pagina.visivel("textoVazio")); // not while the first page loads
    QTRY_VERIFY(pagina.visivel("textoVazio"));
    QCOMPARE(pagina.lista->findChild<QLabel *>(QStringLiteral("textoVazio"))->text(), QStringLiteral("Nada por aqui"));
    // A search that finds something hides it.
    _api->on("GET", QStringLiteral("itens"), FakeApi::Reply::ok(numeros(1, 1)));
    pagina.lista->recomecar();
    QTRY_COMPARE(pagina.cartoes().size(), 1);
    QVERIFY(!pagina.visivel("textoVazio"));
}

void PagedCardListTest::ocupadoSeguraAPaginacao()
{
    Pagina pagina;
    pagina.lista->carregarMais();
    QTRY_COMPARE(pagina.cartoes().size(), 30);
    // Shows the busy cell with no request running, and carregarMais() is ignored meanwhile. The
    // ignored call is not kept for later: the count is still 1 after setOcupado(false).
    pagina.lista->setOcupado(true);
    QVERIFY(pagina.visivel("carregandoPagina"));
    pagina.lista->carregarMais();
    QCoreApplication::processEvents();
    QCOMPARE(pedidos().size(), 1);
    pagina.lista->setOcupado(false);
    QVERIFY(!pagina.visivel("carregandoPagina"));
    // The owner's gate can hold a request back too.
    bool deixa = false;
    // The gate is consulted when carregarMais() is called, and false drops that call. Setting
    // deixa to true sends nothing by itself, so the call is repeated.
    pagina.lista->setAntesDeCarregar([&deixa] { return deixa; });
    pagina.lista->carregarMais();
    QCOMPARE(pedidos().size(), 1);
    deixa = true;
    pagina.lista->carregarMais();
    QTRY_COMPARE(pedidos().size(), 2);
}

void PagedCardListTest::grade_data()
{
    QTest::addColumn<int>("largura");
    QTest::addColumn<int>("colunas");
    // Width divided by height. The column counts are the fewest that respect the cell limit: at
    // 1000 px two columns would be 500 px each, over 400, so three are needed; at 600 px one would
    // be too wide, so two.
    QTest::addColumn<double>("proporcao");
    // 400 px cells at most from a 600 px window, 500 below; 3 : 4 from 450 px, 1.1 below.
    QTest::newRow("1000") << 1000 << 3 << 0.75;
    QTest::newRow("600") << 600 << 2 << 0.75;
    QTest::newRow("500") << 500 << 1 << 0.75;
    QTest::newRow("400") << 400 << 1 << 1.1;
}

void PagedCardListTest::grade()
{
    QFETCH(int, largura);
    QFETCH(int, colunas);
    QFETCH(double, proporcao);
    Pagina pagina;
    pagina.janela.resize(largura, 600);
    pagina.lista->resize(largura, 600);
    // One card more than fits in a row, so the last must wrap. With 3 columns, cards 0 to 2 share
    // a row and card 3 starts the next.
    _api->on("GET", QStringLiteral("itens"), FakeApi::Reply::ok(numeros(1, colunas + 1)));
    pagina.lista->carregarMais();
    QTRY_COMPARE(pagina.cartoes().size(), colunas + 1);
    const auto cartoes = pagina.lista->cartoes();
    // A row of `colunas` cards, the next one on a row of its own.
    QCOMPARE(cartoes.at(colunas - 1)->y(), cartoes.at(0)->y());
    QVERIFY(cartoes.at(colunas)->y() > cartoes.at(0)->y());
    QCOMPARE(cartoes.at(colunas)->x(), cartoes.at(0)->x());
    // The height is cut to a whole number, not rounded: a width of 331 at 0.75 gives 441.33, so
    // 441.
    QCOMPARE(cartoes.at(0)->height(), int(cartoes.at(0)->width() / proporcao));
    QVERIFY(cartoes.at(0)->width() <= (largura >= 600 ? 400 : 500));
}

void PagedCardListTest::porPagina()
{
    _api->on("GET", QStringLiteral("itens"), [](const FakeApi::Request &r) {
        const int p = param(r, QStringLiteral("pagina")).toInt();
        return FakeApi::Reply::ok(p <= 2 ? numeros(p * 10, 5) : Json::array());
    });
    Pagina pagina(PagedCardList::Modo::PorPagina);
    auto *lista = pagina.lista;
    QList<int> pedidas;
    // The pager buttons only announce the wanted page; here the owner answers by calling irPara().
    // A direct irPara() does not emit the signal, so pedidas holds just 2 after the first click.
    connect(lista, &PagedCardList::paginaPedida, lista, [&pedidas, lista](int p) {
        pedidas << p;
        lista->irPara(p);
    });
    // Runs for a received page and decides whether it is shown: false refuses it. Setting the
    // total to p + 1 keeps the next button usable while the real end is unknown, giving "1 de 2"
    // and then "2 de 3".
    lista->setAoReceber([lista](int p, const QList<int> &itens) {
        if (itens.isEmpty())
            return false;
        lista->setTotalPaginas(p + 1);
        return true;
    });
    QVERIFY(!lista->isVisibleTo(&pagina.janela)); // nothing to show yet
    lista->irPara(1);
    QVERIFY(lista->isVisibleTo(&pagina.janela));
    QVERIFY(pagina.visivel("carregandoPagina"));
    QVERIFY(!pagina.visivel("paginador"));
    QTRY_COMPARE(pagina.cartoes(), QStringList({"10", "11", "12", "13", "14"}));
    QVERIFY(pagina.visivel("paginador"));
    QCOMPARE(lista->rotuloPagina()->text(), QStringLiteral("Página 1 de 2"));
    QVERIFY(!lista->botaoAnterior()->isEnabled());
    QVERIFY(lista->botaoProxima()->isEnabled());

    QTest::mouseClick(lista->botaoProxima(), Qt::LeftButton);
    QCOMPARE(pedidas, QList<int>({2}));
    // While the page loads, only the spinner shows.
    QVERIFY(!lista->cartoes().first()->isVisibleTo(&pagina.janela));
    QTRY_COMPARE(pagina.cartoes(), QStringList({"20", "21", "22", "23", "24"}));
    QCOMPARE(lista->rotuloPagina()->text(), QStringLiteral("Página 2 de 3"));
    QVERIFY(lista->botaoAnterior()->isEnabled());

    // A page the owner refuses keeps the one shown.
    QTest::mouseClick(lista->botaoProxima(), Qt::LeftButton);
    // This click asks for page 3, which is empty and therefore refused, so paginaAtual() stays at
    // 2.
    QTRY_VERIFY(!lista->carregando());
    QCOMPARE(pagina.cartoes(), QStringList({"20", "21", "22", "23", "24"}));
    QCOMPARE(lista->paginaAtual(), 2);

    // A failure goes to the owner's handler, and the page shown stays.
    std::exception_ptr falha;
    // With a handler set, the failure goes there and the list's own error panel stays hidden.
    lista->setAoFalhar([&falha](std::exception_ptr f) { falha = f; });
    _api->on("GET", QStringLiteral("itens"), FakeApi::Reply::fail(QStringLiteral("x")));
    lista->irPara(1);
    QTRY_VERIFY(falha);
    QCOMPARE(PagedCardList::textoDaFalha(falha), QStringLiteral("Erro GET x"));
    QVERIFY(!pagina.visivel("erroPagina"));
    QCOMPARE(pagina.cartoes().size(), 5);

    // Back to the starting state: no cards, page 1 of 1, and the list hidden until the next
    // irPara().
    lista->limpar();
    QVERIFY(pagina.cartoes().isEmpty());
    QCOMPARE(lista->paginaAtual(), 1);
    QCOMPARE(lista->totalPaginas(), 1);
    QVERIFY(!lista->isVisibleTo(&pagina.janela));
}

void PagedCardListTest::umaPaginaSemPaginador()
{
    // A search with no paging: a spinner in place of the cards while it runs, the cards shown
    // before stay when it fails.
    Pagina pagina(PagedCardList::Modo::PorPagina);
    auto *lista = pagina.lista;
    lista->setMostrarPaginador(false);
    // An empty handler takes the failure, leaving the test to look only at what happens to the
    // cards.
    lista->setAoFalhar([](std::exception_ptr) {});
    lista->irPara(1);
    QTRY_COMPARE(pagina.cartoes().size(), 30);
    QVERIFY(!pagina.visivel("paginador"));
    QVERIFY(lista->area()->verticalScrollBar()->maximum() > 0); // the grid scrolls inside the list
    // The delay leaves time to see the spinner replace the cards before the failure arrives.
    _api->on("GET", QStringLiteral("itens"), FakeApi::Reply::fail(QStringLiteral("x")).after(100));
    lista->irPara(1);
    QVERIFY(pagina.visivel("carregandoPagina"));
    QVERIFY(!lista->cartoes().first()->isVisibleTo(&pagina.janela));
    QTRY_VERIFY(!lista->carregando());
    QCOMPARE(pagina.cartoes().size(), 30);
    QVERIFY(lista->cartoes().first()->isVisibleTo(&pagina.janela));
}

// The .moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file,
// and it has to follow the class definition.
TARVICO_TEST_MAIN(PagedCardListTest)
#include "paged_card_list_test.moc"
