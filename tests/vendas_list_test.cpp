/*
 * Drives the sales list page with simulated clicks and keys against a fake HTTP API, and checks
 * what the page shows, which dialogs open and what requests leave it. A test registers the replies
 * it wants, opens the page, searches, and then acts on one of the cards that appear. The API fake,
 * the page and the device facts are shared through the fixture object and are set up and torn down
 * around each test row. A reply must be registered before the click that asks for it. Since
 * replies and dialogs arrive through the event loop, results are waited for and not read right
 * after a click.
 */
#include "core/app_error.h"
#include "fake_public_ip.h"
#include "fake_ws.h"
#include "pages/Balco/vendas_list.h"
#include "providers/balco_controller.h"
#include "providers/device_utils.h"
#include "models/json_read.h"
#include "services/file_output.h"
#include "services/http_services.h"
#include "ponto_de_venda_fixture.h"
#include "test_support.h"
#include "widgets/filter_bar.h"

#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSignalSpy>
#include <QToolButton>

using namespace TestSupport;
using Json = nlohmann::json;

namespace {

struct FakeWifi : WifiFactsSource
{
    std::optional<QString> ipAddress() override { return QStringLiteral("192.168.0.20"); }
    std::optional<QString> bssid() override { return QStringLiteral("aa:bb:cc:dd:ee:ff"); }
};

struct FakeDevice : DeviceFactsSource
{
    // Read at each call of facts(), so a test can switch the failure on after init has installed
    // the source.
    bool falha = false;
    DeviceFacts facts() override
    {
        // The throw stands for a system that refuses its data. cancelFailures uses it to check
        // that no DELETE leaves when the facts cannot be gathered.
        if (falha)
            throw AppError(QStringLiteral("sem acesso ao sistema"));
        DeviceFacts f;
        f.computerName = QStringLiteral("CAIXA-01");
        f.numberOfCores = 4;
        f.userName = QStringLiteral("operador");
        return f;
    }
};

// A sale as the list receives it; nfces may be empty.
Json venda(const char *numero, Json cupom, Json nfces = Json::array())
{
    // The base every sale has. The sale number and the branch are texts here, while the page is
    // expected to hold and send them as numbers, as in 15 and 11.
    Json c = {{"numeroCupom", numero}, {"codigoClienteFidelidade", ""}, {"idFilial", "11"}};
    // Fields in cupom replace the base ones of the same name and add the others. A field left out
    // stays absent and does not become null, which is how the tests get a sale without a total or
    // a date.
    c.update(cupom);
    return Json{{"cupom", c}, {"nfces", nfces}};
}

Json nfce(Json campos)
{
    // Same scheme as venda: without an override, the NFC-e has no number, date, key or PDF.
    Json n = {{"idNfce", 1}, {"idOrganizacao", 3}, {"idFilial", 11}};
    n.update(campos);
    return n;
}

// Each sale covers a different case, and tests choose the case by its number. Sale 15 is complete
// but has no NFC-e, 16 has one full NFC-e and one with nothing but a key, and 17 has no total,
// date, register or kind.
Json tresVendas()
{
    return Json::array({
        venda("15", {{"valor", "1234,5"}, {"data", "05/03/2024 10:12"}, {"numeroCaixa", 101}, {"tipoCupom", "V"}}),
        venda("16", {{"valor", "20"}, {"data", "05/03/2024 11:00"}},
              Json::array({nfce({{"numeroNfce", 77}, {"dataEmissao", "2024-03-05T11:01:00"}, {"chave", "3524"},
                                 {"pdfbase64", "TkZDRTc3"}}),
                           nfce({{"chave", "3525"}})})),
        venda("17", Json::object()),
    });
}

// Texts are grouped by the order of nomes first and by child order second. For two NFC-e, both
// titles therefore come before both keys in the result, and a name without a label adds nothing.
QStringList textos(QWidget *w, const QStringList &nomes)
{
    QStringList out;
    for (const auto &nome : nomes)
        for (auto *l : w->findChildren<QLabel *>(nome))
            out << l->text();
    return out;
}

// A null dialog or one without a title gives an empty text, so the caller's comparison fails with
// a message instead of crashing the run.
QString tituloDe(QDialog *d)
{
    auto *t = d ? d->findChild<QLabel *>(QStringLiteral("modalTitle")) : nullptr;
    return t ? t->text() : QString();
}

// Gives null both when no dialog is open and when the one openDialog() finds has another name.
// That makes it fit for QTRY_VERIFY, which keeps asking until the expected dialog is there.
QDialog *aberto(const QString &nome)
{
    auto *d = openDialog();
    return d && d->objectName() == nome ? d : nullptr;
}

// Handled as opaque text: the share test expects to find it unchanged in the email's attachment.
const QString kTicket = QStringLiteral("VElDS0VU");

} // namespace

// QtTest runs each private slot as a test, with a slot named like it plus _data giving its rows;
// init and cleanup run around every row, so no page or login state is carried from one row to the
// next.
class VendasListTest : public QObject, public PontoDeVendaFixture
{
    Q_OBJECT
private Q_SLOTS:
    // The order matters. The fakes are in place before the login, and the websocket connection is
    // waited for before the recorded requests are cleared. Tests that expect an empty request list
    // start counting from that point.
    void init()
    {
        QVERIFY(iniciarPontoDeVenda(false));
        ipService = std::make_unique<FakePublicIp>();
        QVERIFY(ipService->apontado());
        // Kept in a member as well as handed over, so both sides share one object and a test can
        // still change falha.
        device = std::make_shared<FakeDevice>();
        DeviceUtils::setSourcesForTesting(std::make_shared<FakeWifi>(), device);

        setLoggedIn();
        logar(1, QStringLiteral("4321"));
        QTRY_COMPARE(ws->connections.size(), qsizetype(1));
        api->clear();
    }
    // Undoes init in an order that respects use: dialogs first, then the page they belong to, then
    // the sources and the fixture that the page works with.
    void cleanup()
    {
        // Closing one dialog may uncover another, so this asks again until none is left. It relies
        // on a closed dialog no longer being given by openDialog(). Tests may therefore end with a
        // dialog still open.
        while (auto *d = openDialog())
            d->close();
        pagina.reset();
        DeviceUtils::setSourcesForTesting(nullptr, nullptr);
        encerrarPontoDeVenda();
        ipService.reset();
    }

    void filtersAndTheirLabels();
    void searchQuery_data();
    void searchQuery();
    void nothingSearchesBeforeTheButton();
    void cardsShowTheSales();
    void everyTabStopIsNamed();
    void nfceKeyShowsWhole_data();
    void nfceKeyShowsWhole();
    void nullContentEmptiesFailedSearchKeeps_data();
    void nullContentEmptiesFailedSearchKeeps();
    void replyOfAnEarlierSearchIsDropped();
    void ticketGoesToTheDocumentDialog();
    void ticketFailures_data();
    void ticketFailures();
    void nfceGoesToTheDocumentDialog();
    void nfceWithoutPdfOrTicket();
    void cancelStopsBeforeSending_data();
    void cancelStopsBeforeSending();
    void cancelSendsTheSaleAndSearchesAgain();
    void doubleClickOnTheReasonKeepsThePasswordPrompt();
    void cancelledSaleLeavesTheFocusInTheList();
    void cancelFailures_data();
    void cancelFailures();
    void demoFixturesRead();

private:
    // Sets who is at the till. permite is 1 or 0 for the right to cancel a sale, and an empty
    // senha means that the operator has no cancellation password on record.
    void logar(int permite, std::optional<QString> senha)
    {
        auto &b = BalcoController::instance();
        Operador op;
        op.nomeOperador = QStringLiteral("Ana");
        op.idOperador = 9;
        op.permiteExclusaoCupomBalco = permite;
        op.senhaExclusaoVenda = std::move(senha);
        b.operador = op;
        // True for the first login of a test, when no register is chosen yet. A later call, as in
        // cancelStopsBeforeSending, replaces just the operator and leaves register 101 and branch
        // 11 as they are. Those two numbers are the ones the expected queries contain.
        if (!b.caixa) {
            b.setOperador(op);
            b.setCaixa(101);
            Filiais filial;
            filial.idFilial = 11;
            filial.razaoSocial = QStringLiteral("Loja Demo Ltda");
            b.setFilialSelecionada(filial);
        }
    }
    // The page gets a fixed size because the card checks depend on its width. Calling it again
    // builds a new page and then destroys the former one, so pointers to old cards must not be
    // kept.
    VendasList *abrir()
    {
        pagina = std::make_unique<VendasList>();
        pagina->resize(1000, 760);
        pagina->show();
        return pagina.get();
    }
    // Counts the cards that would be seen if the page is, leaving out hidden ones. The order is
    // that of the page's children, and tests rely on it to find sale 15 at index 0. The page must
    // have been opened first.
    QList<QWidget *> cartoes() const
    {
        QList<QWidget *> out;
        for (auto *w : pagina->findChildren<QWidget *>(QStringLiteral("cartaoCupom")))
            if (w->isVisibleTo(pagina.get()))
                out << w;
        return out;
    }
    // Returns as soon as the click is delivered; callers wait for the cards or the request
    // themselves.
    void buscar() { QTest::mouseClick(pagina->findChild<QToolButton *>(QStringLiteral("buscar")), Qt::LeftButton); }
    // Lists the three sales and gives the card of the one numbered so.
    QWidget *listar(const QString &numero)
    {
        api->on("GET", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::ok(tresVendas()));
        if (!pagina)
            abrir();
        buscar();
        // On failure QTRY_COMPARE leaves its function with a plain return, which does not compile
        // in one that returns a pointer. The lambda gives it a void function to leave. After a
        // failed wait the code goes on from here with the test already marked as failed.
        [&] { QTRY_COMPARE(cartoes().size(), 3); }();
        // Forgets the search just made, so that a caller's first recorded request is the one its
        // own action causes.
        api->clear();
        // The whole label is compared, so asking for "1" would not find sale 15. The card returned
        // belongs to the page, and null means that no card has this number, which callers check
        // before using it.
        for (auto *c : cartoes())
            if (textos(c, {QStringLiteral("numeroCupom")}) == QStringList{QStringLiteral(u"N\u00ba Cupom: ") + numero})
                return c;
        return nullptr;
    }
    // Searches below the widget it is given and takes the first match. For a sale with several
    // NFC-e the caller passes the NFC-e's row and not the card. A failed QVERIFY leaves just this
    // helper, and the caller goes on.
    void clicar(QWidget *cartao, const QString &nome)
    {
        auto *b = cartao->findChild<QToolButton *>(nome);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    std::unique_ptr<FakePublicIp> ipService;
    std::shared_ptr<FakeDevice> device;
    // Null until abrir() runs; buscar() and cartoes() use it without a check.
    std::unique_ptr<VendasList> pagina;
};

// Checks the page as it stands before any search: captions, start values and limits of the
// filters, and an empty list.
void VendasListTest::filtersAndTheirLabels()
{
    abrir();
    QStringList legendas;
    for (auto *l : pagina->findChildren<QLabel *>(QStringLiteral("legenda")))
        legendas << l->text();
    QCOMPARE(legendas, (QStringList{QStringLiteral(u"Data Emiss\u00e3o de"), QStringLiteral(u"Data Emiss\u00e3o ate"),
                                    QStringLiteral("Documento"), QStringLiteral(u"Nu\u0301mero Cupom")}));
    // Pins the exact bytes: the accent is the combining mark U+0301, written CC 81 in UTF-8 after
    // a plain u. The single letter U+00FA looks the same on screen but is C3 BA, and would fail
    // here.
    QCOMPARE(legendas.at(3).toUtf8(), QByteArray("Nu\xcc\x81mero Cupom"));
    // The field is announced with the very text of its caption, combining mark included.
    QCOMPARE(pagina->findChild<QLineEdit *>(QStringLiteral("numeroCupom"))->accessibleName(), legendas.at(3));
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(pagina->findChild<QDateEdit *>(QStringLiteral("filtroDataDe"))->text(), hoje);
    QCOMPARE(pagina->findChild<QDateEdit *>(QStringLiteral("filtroDataAte"))->text(), hoje);
    // The end date cannot go past today, while the start date can go back to the first day of
    // 2000.
    QCOMPARE(pagina->findChild<QDateEdit *>(QStringLiteral("filtroDataAte"))->maximumDate(), QDate::currentDate());
    QCOMPARE(pagina->findChild<QDateEdit *>(QStringLiteral("filtroDataDe"))->minimumDate(), QDate(2000, 1, 1));
    // Nothing is listed until the first search; the filters stay at the top.
    QVERIFY(pagina->cupons().isEmpty());
    // Without cards below it, a layout could let the bar drift to the middle of the page, so its
    // top must stay within 20 pixels.
    QVERIFY(pagina->findChild<FilterBar *>()->geometry().top() < 20);
    grab(pagina.get(), QStringLiteral("vendas_list_vazia"));
}

// Each row gives the filters and the complete query they must produce, with the order of the
// parameters included.
void VendasListTest::searchQuery_data()
{
    QTest::addColumn<QDate>("de");
    QTest::addColumn<QDate>("ate");
    QTest::addColumn<QString>("documento");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QByteArray>("query");

    const QByteArray hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    // Invalid dates tell the test to leave the period alone, so this row checks the page's own
    // start values. The first day is sent from 00:00:00.000 and the last one up to 23:59:59.999,
    // with the blank as %20 and each colon as %3A.
    QTest::newRow("start values: today, the whole day")
        << QDate() << QDate() << QString() << QString()
        << "idFilial=11&dataEmissaoDe=" + hoje + "%2000%3A00%3A00.000&dataEmissaoAte=" + hoje +
               "%2023%3A59%3A59.999&numeroCupom=&documentoParam=&mostrarNumUltimoCupom=false&numeroCaixa=101";
    // The document goes out with its dots and dash as typed, not reduced to digits.
    QTest::newRow("picked days, texts typed")
        << QDate(2024, 3, 5) << QDate(2024, 3, 7) << QStringLiteral("123.456.789-09") << QStringLiteral("15")
        << QByteArray("idFilial=11&dataEmissaoDe=2024-03-05%2000%3A00%3A00.000&dataEmissaoAte=2024-03-07%2023%3A59%3A59.999"
                      "&numeroCupom=15&documentoParam=123.456.789-09&mostrarNumUltimoCupom=false&numeroCaixa=101");
    // The dates are not swapped, so 9 March stays the start and 1 March the end. In the typed
    // texts "&" becomes %26, "=" becomes %3D and a blank %20. The numeroCaixa=999 typed in the
    // document field therefore stays part of that value, and the register sent is still 101.
    QTest::newRow("reversed range as chosen, text that would break the query")
        << QDate(2024, 3, 9) << QDate(2024, 3, 1) << QStringLiteral("1&numeroCaixa=999") << QStringLiteral("1 2")
        << QByteArray("idFilial=11&dataEmissaoDe=2024-03-09%2000%3A00%3A00.000&dataEmissaoAte=2024-03-01%2023%3A59%3A59.999"
                      "&numeroCupom=1%202&documentoParam=1%26numeroCaixa%3D999&mostrarNumUltimoCupom=false&numeroCaixa=101");
}

void VendasListTest::searchQuery()
{
    QFETCH(QDate, de);
    QFETCH(QDate, ate);
    QFETCH(QString, documento);
    QFETCH(QString, numero);
    QFETCH(QByteArray, query);

    api->on("GET", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::ok(Json::array()));
    abrir();
    // Skipped for the row with invalid dates, which is about today's defaults.
    if (de.isValid())
        pagina->findChild<FilterBar *>()->setPeriodo(de, ate);
    QTest::keyClicks(pagina->findChild<QLineEdit *>(QStringLiteral("documento")), documento);
    QTest::keyClicks(pagina->findChild<QLineEdit *>(QStringLiteral("numeroCupom")), numero);
    // The page's getters must give the raw text; the encoding belongs to the request alone.
    QCOMPARE(pagina->documento(), documento);
    QCOMPARE(pagina->numeroCupom(), numero);
    buscar();
    // Typing sent nothing, so the one request found here is that of the click.
    QTRY_COMPARE(api->requestsTo(QStringLiteral("Cupom/Cupom")).size(), qsizetype(1));
    const auto r = api->requestsTo(QStringLiteral("Cupom/Cupom")).first();
    QCOMPARE(r.method, QByteArray("GET"));
    QCOMPARE(r.query, query);
    QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok-1"));
}

// Changing the period and typing must not search by themselves; the button or Enter does.
void VendasListTest::nothingSearchesBeforeTheButton()
{
    api->on("GET", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::ok(tresVendas()));
    abrir();
    pagina->findChild<FilterBar *>()->setPeriodo(QDate(2024, 3, 1), QDate(2024, 3, 2));
    QTest::keyClicks(pagina->findChild<QLineEdit *>(QStringLiteral("documento")), QStringLiteral("123"));
    // Gives a request queued by the filter changes the chance to leave before its absence is
    // checked.
    QCoreApplication::processEvents();
    QVERIFY(api->apiRequests().isEmpty());
    QVERIFY(cartoes().isEmpty());
    // Enter in a text field is the search asked for.
    QTest::keyClick(pagina->findChild<QLineEdit *>(QStringLiteral("documento")), Qt::Key_Return);
    QTRY_COMPARE(cartoes().size(), 3);
}

// The sales walked with Tab, filters and cards (one with its NFC-e rows): each stop is heard
// with its name.
void VendasListTest::everyTabStopIsNamed()
{
    api->on("GET", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::ok(tresVendas()));
    abrir();
    buscar();
    // The walk has to wait for the cards, or it would cover little more than the filters.
    QTRY_COMPARE(cartoes().size(), 3);
    QCOMPARE(unnamedTabStops(pagina->window()), QStringList());
}

void VendasListTest::cardsShowTheSales()
{
    // The delay keeps the search pending long enough for the loading state to be seen.
    api->on("GET", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::ok(tresVendas()).after(150));
    abrir();
    buscar();
    QTRY_VERIFY(pagina->carregando());
    QVERIFY(pagina->findChild<QWidget *>(QStringLiteral("carregandoPagina"))->isVisible());
    QTRY_COMPARE(cartoes().size(), 3);
    QVERIFY(!pagina->carregando());
    QVERIFY(!openDialog());
    // The order of these names fixes the order of the texts in the three comparisons below. A name
    // with no label on a card is simply missing from its list.
    const QStringList campos{QStringLiteral("numeroCupom"), QStringLiteral("dataEmissao"), QStringLiteral("total"),
                             QStringLiteral("semNfce"), QStringLiteral("tituloNfce"), QStringLiteral("chaveNfce")};
    // The decimal comma is read and the cents are filled up, so "1234,5" shows as 1234,50 without
    // a thousands separator. Having no NFC-e, the sale shows the notice in place of titles and
    // keys.
    QCOMPARE(textos(cartoes().at(0), campos),
             (QStringList{QStringLiteral(u"N\u00ba Cupom: 15"), QStringLiteral(u"Data Emiss\u00e3o: 05/03/2024 10:12"),
                          QStringLiteral("Total: R$ 1234,50"), QStringLiteral("Nenhuma NFC-e encontrada!")}));
    // The NFC-e date is turned from 2024-03-05T11:01:00 into 05/03/2024, without its time. The
    // second NFC-e has neither number nor date and is still listed, with "null" and a notice in
    // their places.
    QCOMPARE(textos(cartoes().at(1), campos),
             (QStringList{QStringLiteral(u"N\u00ba Cupom: 16"), QStringLiteral(u"Data Emiss\u00e3o: 05/03/2024 11:00"),
                          QStringLiteral("Total: R$ 20,00"), QStringLiteral(u"NFC-e N\u00ba 77 - 05/03/2024"),
                          QStringLiteral(u"NFC-e N\u00ba null - Data n\u00e3o encontrada"), QStringLiteral("Chave: 3524"),
                          QStringLiteral("Chave: 3525")}));
    // A missing total counts as zero. The notice for a missing sale date has no accent, unlike the
    // one for an NFC-e, so the two texts are not interchangeable here.
    QCOMPARE(textos(cartoes().at(2), campos),
             (QStringList{QStringLiteral(u"N\u00ba Cupom: 17"), QStringLiteral(u"Data Emiss\u00e3o: Data nao encontrada"),
                          QStringLiteral("Total: R$ 0,00"), QStringLiteral("Nenhuma NFC-e encontrada!")}));
    // The ticket is shared from a sale without NFC-e; each NFC-e has its own button; every sale cancels.
    auto botoes = [](QWidget *c, const char *nome) { return c->findChildren<QToolButton *>(QString::fromLatin1(nome)).size(); };
    QCOMPARE(botoes(cartoes().at(0), "compartilharTicket"), qsizetype(1));
    QCOMPARE(botoes(cartoes().at(1), "compartilharTicket"), qsizetype(0));
    QCOMPARE(botoes(cartoes().at(1), "compartilharNfce"), qsizetype(2));
    for (auto *c : cartoes())
        QCOMPARE(botoes(c, "cancelarCupom"), qsizetype(1));
    QCOMPARE(cartoes().at(0)->findChild<QToolButton *>(QStringLiteral("cancelarCupom"))->accessibleName(),
             QStringLiteral("Cancelar venda"));
    QVERIFY(cartoes().at(0)->width() <= 600);
    // The height follows from the width at a ratio of 1.2, cut to whole pixels: a card 600 wide is
    // 500 high, and one 590 wide is 491.
    QCOMPARE(cartoes().at(0)->height(), int(cartoes().at(0)->width() / 1.2));
    grab(pagina.get(), QStringLiteral("vendas_list"));
}

// The widths are those of the page, not of the card, which is held to 600 pixels in
// cardsShowTheSales.
void VendasListTest::nfceKeyShowsWhole_data()
{
    QTest::addColumn<int>("largura");
    QTest::newRow("1024 px") << 1024;
    QTest::newRow("1280 px") << 1280;
    QTest::newRow("600 px") << 600;
}

// A sale's NFC-e key shows its 44 digits whole inside the card, at the widths a till has.
void VendasListTest::nfceKeyShowsWhole()
{
    QFETCH(int, largura);
    const QString chave = QStringLiteral("35261211222333000181650010000012341000056789");
    api->on("GET", QStringLiteral("Cupom/Cupom"),
            FakeApi::Reply::ok(Json::array({venda("16", {{"valor", "20"}},
                                                  Json::array({nfce({{"numeroNfce", 77}, {"chave", chave.toStdString()}})}))})));
    abrir();
    // Resized before the search, so the card is created and laid out at the width under test.
    pagina->resize(largura, 760);
    buscar();
    QTRY_COMPARE(cartoes().size(), 1);
    // The card is counted as soon as it exists, but its layout may still be waiting as a posted
    // event. Geometry read before these two calls could be that of an unfinished layout.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    auto *cartao = cartoes().at(0);
    auto *rotulo = cartao->findChild<QLabel *>(QStringLiteral("chaveNfce"));
    QCOMPARE(rotulo->text(), QStringLiteral("Chave: ") + chave);
    // The label's rectangle is moved into the card's coordinates before the comparison. Lying
    // inside the card does not prove that the text is whole, since a label can cut its own text,
    // hence the two size checks after it.
    QVERIFY(cartao->rect().contains(QRect(rotulo->mapTo(cartao, QPoint(0, 0)), rotulo->size())));
    // Its narrowest layout (the key's run of digits for a label that breaks at blanks) fits
    // its width, and its height holds every line.
    QVERIFY(rotulo->minimumSizeHint().width() <= rotulo->width());
    QVERIFY(rotulo->height() >= rotulo->heightForWidth(rotulo->width()));
    QVERIFY(!grab(pagina.get(), QStringLiteral("vendas_list_") + QString::number(largura)).isEmpty());
}

// The rows are ways for a search to fail; the null content of the test's name is checked in each
// of them before the failure.
void VendasListTest::nullContentEmptiesFailedSearchKeeps_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("request fails") << 0;
    QTest::newRow("a sale cannot be read") << 1;
    QTest::newRow("content is not a list") << 2;
}

// Separates two outcomes: null content is a valid answer meaning no sales, while a failure must
// leave the former list as it was.
void VendasListTest::nullContentEmptiesFailedSearchKeeps()
{
    QFETCH(int, kind);
    abrir();
    api->on("GET", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::ok(tresVendas()));
    buscar();
    QTRY_COMPARE(cartoes().size(), 3);
    // Null content empties the list without any error dialog.
    api->on("GET", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::ok(nullptr));
    buscar();
    QTRY_COMPARE(cartoes().size(), 0);
    QVERIFY(!openDialog());

    // Fills the list again, because keeping the old cards can be shown just when there are some to
    // lose.
    api->on("GET", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::ok(tresVendas()));
    buscar();
    QTRY_COMPARE(cartoes().size(), 3);
    // In kind 1 sale 18 is readable and "x" is not a number. One bad sale must refuse the whole
    // reply, so 18 must not appear either. Kind 2 sends an object where a list is expected.
    if (kind == 0)
        api->on("GET", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::fail(QStringLiteral("fora do ar")));
    else if (kind == 1)
        api->on("GET", QStringLiteral("Cupom/Cupom"),
                FakeApi::Reply::ok(Json::array({venda("18", Json::object()), venda("x", Json::object())})));
    else
        api->on("GET", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::ok(Json{{"cupom", 1}}));
    // Created before the click so that it is already listening when the failure is logged.
    MessageCapture console;
    buscar();
    QTRY_VERIFY(aberto(QStringLiteral("errorModal")));
    QCOMPARE(messageOf(openDialog()), QStringLiteral("Erro ao buscar os cupons"));
    QCOMPARE(cartoes().size(), 3);
    // Sale 15 still comes first, so the three cards are the old ones and not part of the refused
    // reply.
    QCOMPARE(pagina->cupons().first().numeroCupom, 15);
    QVERIFY(!pagina->carregando());
    // The user sees the short text, while the console gets the same text followed by a colon and
    // the cause.
    QVERIFY(console.contains(QStringLiteral("Erro ao buscar os cupons: ")));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(!openDialog());
    QCOMPARE(cartoes().size(), 3);
}

// Two searches overlap and the older one answers last; the list must follow the newer search, not
// the later reply.
void VendasListTest::replyOfAnEarlierSearchIsDropped()
{
    abrir();
    // Watches the network manager shared by the requests, from before the first search, so that
    // the end of both can be counted.
    QSignalSpy terminadas(&HttpService::network(), &QNetworkAccessManager::finished);
    api->on("GET", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::ok(Json::array({venda("1", Json::object())})).after(400));
    buscar();
    // The first request must have reached the API before the next reply is registered, or the
    // first search could be answered with the quick reply and no overlap would occur.
    QTRY_COMPARE(api->requestsTo(QStringLiteral("Cupom/Cupom")).size(), qsizetype(1));
    api->on("GET", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::ok(Json::array({venda("2", Json::object())})));
    buscar();
    QTRY_COMPARE(cartoes().size(), 1);
    QCOMPARE(pagina->cupons().first().numeroCupom, 2);
    // Both searches are over (a token and a search each): the late reply changed nothing.
    QTRY_COMPARE(terminadas.size(), 4);
    // The page may handle the late reply after the signal that the spy counts, so its events are
    // run before the list is checked again.
    QCoreApplication::processEvents();
    QCOMPARE(pagina->cupons().size(), qsizetype(1));
    QCOMPARE(pagina->cupons().first().numeroCupom, 2);
    QCOMPARE(cartoes().size(), 1);
    QVERIFY(!pagina->carregando());
}

// Follows a sale without NFC-e from its share button to the email and WhatsApp requests, and back
// to the document dialog.
void VendasListTest::ticketGoesToTheDocumentDialog()
{
    QWidget *cartao = listar(QStringLiteral("15"));
    QVERIFY(cartao);
    // This reply holds a contract and a non-empty crediario, which is why both print buttons are
    // looked for below. The delay lets the loading dialog be seen first.
    api->on("GET", QStringLiteral("Cupom/GerarTicketPdf"),
            FakeApi::Reply::ok(Json{{"ticket", kTicket.toStdString()}, {"contrato", "Q09OVFJBVE8="}, {"crediario", {"Q1JFRA=="}}})
                .after(100));
    api->on("POST", QStringLiteral("Email"), FakeApi::Reply::ok(nullptr));
    api->on("POST", QStringLiteral("wpp/Wpp"), FakeApi::Reply::ok(true));
    clicar(cartao, QStringLiteral("compartilharTicket"));
    QTRY_VERIFY(aberto(QStringLiteral("loadingModal")));
    QTRY_VERIFY(aberto(QStringLiteral("ticketNfceModal")));
    auto *dialogo = openDialog();
    const auto tickets = api->requestsTo(QStringLiteral("Cupom/GerarTicketPdf"));
    QCOMPARE(tickets.size(), qsizetype(1));
    // Branch, register and number identify the ticket. For sale 15 the register is 101 both on the
    // sale and at the till.
    QCOMPARE(tickets.first().target, QByteArray("/Cupom/GerarTicketPdf?idFilial=11&numeroCaixa=101&numeroCupom=15"));
    QCOMPARE(tituloDe(dialogo), QStringLiteral(u"Cupom N\u00ba 15"));
    QCOMPARE(messageOf(dialogo), QStringLiteral("Venda consultada com sucesso!"));
    QVERIFY(findButton(dialogo, QStringLiteral("Imprimir Contrato Fidelidade")));
    QVERIFY(findButton(dialogo, QStringLiteral("Imprimir Crediario Fidelidade")));
    grab(dialogo, QStringLiteral("vendas_list_ticket"));

    QVERIFY(clickButton(dialogo, QStringLiteral("Compartilhar Email/Whatsapp")));
    QTRY_VERIFY(aberto(QStringLiteral("emailWppModal")));
    auto *prompt = openDialog();
    QCOMPARE(tituloDe(prompt), QStringLiteral(u"Cupom N\u00ba 15"));
    QTest::keyClicks(prompt->findChild<QLineEdit *>(QStringLiteral("emailField")), QStringLiteral("cliente@exemplo.com.br"));
    QTest::keyClicks(prompt->findChild<QLineEdit *>(QStringLiteral("wppField")), QStringLiteral("11987654321"));
    QVERIFY(clickButton(prompt, QStringLiteral("Confirmar")));
    QTRY_COMPARE(api->requestsTo(QStringLiteral("Email")).size(), qsizetype(1));
    QTRY_COMPARE(api->requestsTo(QStringLiteral("wpp/Wpp")).size(), qsizetype(1));
    // The request body is a list, and its first entry is the message.
    const auto email = api->requestsTo(QStringLiteral("Email")).first().json().at(0);
    QCOMPARE(QString::fromStdString(email.at("Subject").get<std::string>()), QStringLiteral(u"Cupom Fiscal N\u00ba 15\""));
    QCOMPARE(email.at("Body"), Json("Segue Cupom Fiscal 15"));
    QCOMPARE(email.at("Attachments").at(0).at("FileName"), Json("NFCe_15.pdf"));
    // The attachment is the ticket text as received, with no second encoding.
    QCOMPARE(email.at("Attachments").at(0).at("Base64Data"), Json(kTicket.toStdString()));
    const auto primeira = api->requestsTo(QStringLiteral("wpp/Wpp")).first().json().at(0);
    // The WhatsApp text adds the name of the selected branch, which comes from logar().
    QCOMPARE(primeira.at("mensagem"), Json("Segue Cupom Fiscal 15 - Loja Demo Ltda"));
    QCOMPARE(primeira.at("filename"), Json("NFCe_15.pdf"));
    // Sending leads back to the document dialog, which then has to be closed on its own.
    QTRY_VERIFY(aberto(QStringLiteral("ticketNfceModal")));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_VERIFY(!openDialog());
}

// Null content gives a message ending in "!", while the other rows end in a colon and the cause.
// The "sem ticket" given to the fake comes back as "Erro GET sem ticket".
void VendasListTest::ticketFailures_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("null content") << 0 << QStringLiteral("Ocorreu um erro ao tentar gerar o ticket da venda!");
    QTest::newRow("request fails") << 1
                                   << QStringLiteral("Ocorreu um erro ao tentar gerar o ticket da venda: Exception: Erro GET sem ticket");
    QTest::newRow("reply without the ticket")
        << 2 << QStringLiteral("Ocorreu um erro ao tentar gerar o ticket da venda: Exception: Campo \"ticket\" ausente");
}

void VendasListTest::ticketFailures()
{
    QFETCH(int, kind);
    QFETCH(QString, mensagem);
    QWidget *cartao = listar(QStringLiteral("15"));
    QVERIFY(cartao);
    // Kind 2 answers with an object that lacks just the ticket, so the error comes from reading
    // the reply and not from the request.
    if (kind == 0)
        api->on("GET", QStringLiteral("Cupom/GerarTicketPdf"), FakeApi::Reply::ok(nullptr));
    else if (kind == 1)
        api->on("GET", QStringLiteral("Cupom/GerarTicketPdf"), FakeApi::Reply::fail(QStringLiteral("sem ticket")));
    else
        api->on("GET", QStringLiteral("Cupom/GerarTicketPdf"), FakeApi::Reply::ok(Json{{"crediario", Json::array()}}));
    clicar(cartao, QStringLiteral("compartilharTicket"));
    QTRY_VERIFY(aberto(QStringLiteral("errorModal")));
    QCOMPARE(messageOf(openDialog()), mensagem);
    // The waiting dialog is gone under the error.
    QCOMPARE(pagina->window()->findChildren<QDialog *>(QStringLiteral("loadingModal")).size(), qsizetype(0));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(!openDialog());
    // A failed ticket must not touch the list of sales.
    QCOMPARE(cartoes().size(), 3);
}

void VendasListTest::nfceGoesToTheDocumentDialog()
{
    QWidget *cartao = listar(QStringLiteral("16"));
    QVERIFY(cartao);
    // With a null contract and an empty crediario, the dialog must not offer to print a contract.
    api->on("GET", QStringLiteral("Cupom/GerarTicketPdf"),
            FakeApi::Reply::ok(Json{{"ticket", kTicket.toStdString()}, {"contrato", nullptr}, {"crediario", Json::array()}}));
    api->on("POST", QStringLiteral("Email"), FakeApi::Reply::ok(nullptr));
    // The first row is NFC-e 77, the one that carries a PDF.
    clicar(cartao->findChildren<QWidget *>(QStringLiteral("linhaNfce")).first(), QStringLiteral("compartilharNfce"));
    QTRY_VERIFY(aberto(QStringLiteral("ticketNfceModal")));
    auto *dialogo = openDialog();
    // The ticket is asked for here too, by sale number and not by NFC-e number, although the
    // shared document is the NFC-e's own.
    QCOMPARE(api->requestsTo(QStringLiteral("Cupom/GerarTicketPdf")).first().target,
             QByteArray("/Cupom/GerarTicketPdf?idFilial=11&numeroCaixa=101&numeroCupom=16"));
    QCOMPARE(tituloDe(dialogo), QStringLiteral(u"NFC-e N\u00ba 77 do Cupom N\u00ba 16"));
    QCOMPARE(messageOf(dialogo), QStringLiteral("Venda consultada com sucesso!"));
    QVERIFY(!findButton(dialogo, QStringLiteral("Imprimir Contrato Fidelidade")));
    QVERIFY(clickButton(dialogo, QStringLiteral("Compartilhar Email/Whatsapp")));
    QTRY_VERIFY(aberto(QStringLiteral("emailWppModal")));
    QCOMPARE(tituloDe(openDialog()), QStringLiteral(u"NFC-e N\u00ba 77 do Cupom N\u00ba 16"));
    QTest::keyClicks(openDialog()->findChild<QLineEdit *>(QStringLiteral("emailField")), QStringLiteral("a@b.com"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(api->requestsTo(QStringLiteral("Email")).size(), qsizetype(1));
    const auto email = api->requestsTo(QStringLiteral("Email")).first().json().at(0);
    QCOMPARE(email.at("Attachments").size(), size_t(1));
    // The attachment is the pdfbase64 that came with the sale, not the ticket just fetched. Its
    // file name is built from sale number 16 and not from NFC-e number 77.
    QCOMPARE(email.at("Attachments").at(0).at("Base64Data"), Json("TkZDRTc3"));
    QCOMPARE(email.at("Attachments").at(0).at("FileName"), Json("NFCe_16.pdf"));
    QCOMPARE(email.at("Body"), Json("Segue Cupom Fiscal 16"));
}

// The two missing pieces weigh differently: without its PDF an NFC-e cannot be shared, while
// without the ticket it can.
void VendasListTest::nfceWithoutPdfOrTicket()
{
    QWidget *cartao = listar(QStringLiteral("16"));
    QVERIFY(cartao);
    const auto linhas = cartao->findChildren<QWidget *>(QStringLiteral("linhaNfce"));
    QCOMPARE(linhas.size(), qsizetype(2));

    // The NFC-e without a PDF: asked for the ticket, then told.
    api->on("GET", QStringLiteral("Cupom/GerarTicketPdf"),
            FakeApi::Reply::ok(Json{{"ticket", kTicket.toStdString()}, {"contrato", nullptr}, {"crediario", Json::array()}}));
    // The second row is the NFC-e with nothing but a key.
    clicar(linhas.at(1), QStringLiteral("compartilharNfce"));
    QTRY_VERIFY(aberto(QStringLiteral("errorModal")));
    QCOMPARE(messageOf(openDialog()),
             QStringLiteral(u"O Pdf deste cupom n\u00e3o foi encontrado! Por favor, contate o suporte!"));
    QCOMPARE(api->requestsTo(QStringLiteral("Cupom/GerarTicketPdf")).size(), qsizetype(1));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(!openDialog());

    // Without its ticket the NFC-e still goes, after the error, without loyalty documents.
    api->on("GET", QStringLiteral("Cupom/GerarTicketPdf"), FakeApi::Reply::fail(QStringLiteral("sem ticket")));
    clicar(linhas.at(0), QStringLiteral("compartilharNfce"));
    QTRY_VERIFY(aberto(QStringLiteral("errorModal")));
    QCOMPARE(messageOf(openDialog()),
             QStringLiteral("Ocorreu um erro ao tentar gerar o ticket da venda: Exception: Erro GET sem ticket"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(aberto(QStringLiteral("ticketNfceModal")));
    QCOMPARE(tituloDe(openDialog()), QStringLiteral(u"NFC-e N\u00ba 77 do Cupom N\u00ba 16"));
    // This dialog stays open at the end of the test, and cleanup closes it.
    QVERIFY(!findButton(openDialog(), QStringLiteral("Imprimir Contrato Fidelidade")));
}

// The rows follow the checks a cancellation passes: reason, permission, password on record,
// password typed. Each stops at one of them.
void VendasListTest::cancelStopsBeforeSending_data()
{
    QTest::addColumn<int>("permite");
    QTest::addColumn<std::optional<QString>>("senha");
    QTest::addColumn<QString>("motivo");    // "<fechar>": the prompt is closed
    QTest::addColumn<QString>("digitada");  // "<fechar>": the password prompt is closed
    QTest::addColumn<QString>("mensagem");  // empty: no error dialog

    // Matches the password that init gives the operator, so the rows about typed passwords differ
    // from it in what is typed alone.
    const std::optional<QString> s(QStringLiteral("4321"));
    QTest::newRow("reason prompt closed") << 1 << s << "<fechar>" << QString() << QString();
    // Blanks count as no reason, so the text is trimmed before it is tested.
    QTest::newRow("blank reason") << 1 << s << "   " << QString() << "Motivo do cancelamento nao informado!";
    QTest::newRow("not allowed") << 0 << s << "cliente desistiu" << QString()
                                 << QStringLiteral(u"Operador sem permiss\u00e3o para cancelar vendas!");
    QTest::newRow("no password kept") << 1 << std::optional<QString>() << "cliente desistiu" << QString()
                                      << "Operador sem senha de cancelamento de venda cadastrada!";
    QTest::newRow("password prompt closed") << 1 << s << "cliente desistiu" << "<fechar>" << QString();
    // 4322 is wrong by its last digit. The next row shows that a password is compared as typed:
    // "4321 " is refused, although a reason with blanks around it is trimmed.
    QTest::newRow("wrong password") << 1 << s << "cliente desistiu" << "4322" << "Senha de cancelamento de venda incorreta!";
    QTest::newRow("password with a blank") << 1 << s << "cliente desistiu" << "4321 "
                                           << "Senha de cancelamento de venda incorreta!";
}

void VendasListTest::cancelStopsBeforeSending()
{
    QFETCH(int, permite);
    QFETCH(std::optional<QString>, senha);
    QFETCH(QString, motivo);
    QFETCH(QString, digitada);
    QFETCH(QString, mensagem);
    // Replaces the operator set by init before the page is opened, keeping register and branch.
    logar(permite, senha);
    QWidget *cartao = listar(QStringLiteral("15"));
    QVERIFY(cartao);
    clicar(cartao, QStringLiteral("cancelarCupom"));
    // The reason comes first, whoever the operator is.
    QTRY_VERIFY(aberto(QStringLiteral("inputModal")));
    QCOMPARE(tituloDe(openDialog()), QStringLiteral("Motivo do cancelamento"));
    if (motivo == QLatin1String("<fechar>")) {
        QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    } else {
        QTest::keyClicks(openDialog()->findChild<QLineEdit *>(QStringLiteral("inputField")), motivo);
        QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    }
    // An empty digitada means that the flow must end before the password prompt; that prompt would
    // then be found open by the last wait and fail the row.
    if (!digitada.isEmpty()) {
        QTRY_VERIFY(aberto(QStringLiteral("senhaModal")));
        auto *campo = openDialog()->findChild<QLineEdit *>(QStringLiteral("senhaField"));
        QCOMPARE(campo->echoMode(), QLineEdit::Password);
        if (digitada == QLatin1String("<fechar>")) {
            QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
        } else {
            QTest::keyClicks(campo, digitada);
            QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
        }
    }
    if (!mensagem.isEmpty()) {
        QTRY_VERIFY(aberto(QStringLiteral("errorModal")));
        QCOMPARE(messageOf(openDialog()), mensagem);
        QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    }
    QTRY_VERIFY(!openDialog());
    // Lets a request started by the last dialog's closing come out before the lists are checked.
    QCoreApplication::processEvents();
    QVERIFY(api->apiRequests().isEmpty());
    // The public address is not asked for either, so a stopped cancellation causes no traffic at
    // all.
    QVERIFY(ipService->requests.isEmpty());
    QCOMPARE(cartoes().size(), 3);
}

// The full path of a cancellation: reason, password, DELETE, success message, and a new search
// behind the open message.
void VendasListTest::cancelSendsTheSaleAndSearchesAgain()
{
    QWidget *cartao = listar(QStringLiteral("15"));
    QVERIFY(cartao);
    // The filters as they stand when the cancellation ends are the ones searched again.
    QTest::keyClicks(pagina->findChild<QLineEdit *>(QStringLiteral("numeroCupom")), QStringLiteral("15"));
    // Both requests share one path and are told apart by method. The delay keeps the loading
    // dialog up long enough to be seen.
    api->on("DELETE", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::ok(true).after(100));
    api->on("GET", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::ok(Json::array({venda("16", Json::object())})));
    clicar(cartao, QStringLiteral("cancelarCupom"));
    QTRY_VERIFY(aberto(QStringLiteral("inputModal")));
    // The blanks around the reason must be gone in the body checked below.
    QTest::keyClicks(openDialog()->findChild<QLineEdit *>(QStringLiteral("inputField")), QStringLiteral("  cliente desistiu "));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(aberto(QStringLiteral("senhaModal")));
    QCOMPARE(tituloDe(openDialog()), QStringLiteral("Senha de cancelamento de venda"));
    grab(openDialog(), QStringLiteral("vendas_list_senha"));
    QTest::keyClicks(openDialog()->findChild<QLineEdit *>(QStringLiteral("senhaField")), QStringLiteral("4321"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(aberto(QStringLiteral("loadingModal")));
    QTRY_VERIFY(aberto(QStringLiteral("successModal")));
    QCOMPARE(messageOf(openDialog()), QStringLiteral("Cupom cancelado com sucesso!"));

    // Holds every request to the path, GET included. The DELETE is expected first, because the new
    // search starts after the cancellation.
    const auto deletes = api->requestsTo(QStringLiteral("Cupom/Cupom"));
    QVERIFY(!deletes.isEmpty());
    QCOMPARE(deletes.first().method, QByteArray("DELETE"));
    QCOMPARE(deletes.first().target, QByteArray("/Cupom/Cupom"));
    // A second fake with the same fixed facts, used to build the expected text without touching
    // the one the page asks.
    FakeDevice facts;
    // The bodies are compared as text, so the order of the fields counts. A plain nlohmann::json
    // would sort them by name and hide a change of order.
    nlohmann::ordered_json esperado;
    esperado["idFilial"] = 11;
    esperado["numCupom"] = 15;
    esperado["caixa"] = 101;
    esperado["tipoCupom"] = "V";
    esperado["ipOrigem"] = "203.0.113.7";
    esperado["pcOrigem"] = DeviceUtils::deviceInfoJson(facts.facts()).toStdString();
    // The key is written with three s in the request, and the comparison needs it exactly so.
    esperado["macAdresss"] = "aa:bb:cc:dd:ee:ff";
    esperado["idOperador"] = 9;
    esperado["motivoCancelamento"] = "cliente desistiu";
    QCOMPARE(deletes.first().orderedJson().dump(), esperado.dump());

    QTRY_COMPARE(api->requestsTo(QStringLiteral("Cupom/Cupom")).size(), qsizetype(2));
    const auto nova = api->requestsTo(QStringLiteral("Cupom/Cupom")).at(1);
    QCOMPARE(nova.method, QByteArray("GET"));
    // Sale number 15 was typed after the list was loaded, so finding it here shows that the
    // filters are read anew.
    QVERIFY2(nova.query.contains("&numeroCupom=15&documentoParam=&"), nova.query.constData());
    QTRY_COMPARE(cartoes().size(), 1);
    // The new list is already in place while the success dialog is still open; closing that dialog
    // is not what starts the search.
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_VERIFY(!openDialog());
}

// "OK" of the reason double clicked: the password prompt opens where the reason was, and the
// second click presses nothing of it: no refusal of a password never typed, nothing sent, the
// focus still in the password field. The password typed then and "OK" pressed cancel the sale.
void VendasListTest::doubleClickOnTheReasonKeepsThePasswordPrompt()
{
    QWidget *cartao = listar(QStringLiteral("15"));
    QVERIFY(cartao);
    api->on("DELETE", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::ok(true));
    api->on("GET", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::ok(tresVendas()));
    clicar(cartao, QStringLiteral("cancelarCupom"));
    QTRY_VERIFY(aberto(QStringLiteral("inputModal")));
    QTest::keyClicks(openDialog()->findChild<QLineEdit *>(QStringLiteral("inputField")), QStringLiteral("cliente desistiu"));
    // The lambda gives the target of the second click. It returns null until the password dialog
    // exists, and then that dialog's own OK button.
    QWidget *ok = doubleClickAcross(findButton(openDialog(), QStringLiteral("OK")), []() -> QWidget * {
        return aberto(QStringLiteral("senhaModal")) ? findButton(openDialog(), QStringLiteral("OK")) : nullptr;
    });
    QVERIFY(ok);
    QVERIFY(settle());
    QDialog *senha = aberto(QStringLiteral("senhaModal"));
    QVERIFY(senha);
    QCOMPARE(tituloDe(senha), QStringLiteral("Senha de cancelamento de venda"));
    auto *campo = senha->findChild<QLineEdit *>(QStringLiteral("senhaField"));
    // The dialog's own focus widget is asked for, which does not need the window to be active.
    QCOMPARE(senha->focusWidget(), static_cast<QWidget *>(campo));
    QVERIFY(api->apiRequests().isEmpty());
    QVERIFY(ipService->requests.isEmpty());

    QTest::keyClicks(campo, QStringLiteral("4321"));
    // Puts time between the clicks, so that the next press counts as a new click and not as the
    // tail of the earlier double click.
    pastDoubleClickTime();
    QVERIFY(clickButton(senha, QStringLiteral("OK")));
    QTRY_VERIFY(aberto(QStringLiteral("successModal")));
    QCOMPARE(messageOf(openDialog()), QStringLiteral("Cupom cancelado com sucesso!"));
    QList<FakeApi::Request> cancelamentos;
    // The search that follows a success goes to the same path, so the DELETEs are picked out
    // before they are counted. One must be left, or the sale was cancelled twice.
    for (const auto &r : api->requestsTo(QStringLiteral("Cupom/Cupom")))
        if (r.method == "DELETE")
            cancelamentos << r;
    QCOMPARE(cancelamentos.size(), qsizetype(1));
    QCOMPARE(QString::fromStdString(cancelamentos.first().orderedJson().value("motivoCancelamento", std::string())),
             QStringLiteral("cliente desistiu"));
}

// The two rows fail at different points: after the DELETE was sent, and before it could be.
void VendasListTest::cancelFailures_data()
{
    QTest::addColumn<bool>("facts");
    QTest::newRow("request fails") << false;
    QTest::newRow("device facts fail") << true;
}

void VendasListTest::cancelFailures()
{
    QFETCH(bool, facts);
    // Reaches the source already installed by init, because both hold the same object.
    device->falha = facts;
    // Sale 17 has neither register nor kind, which the body check below depends on.
    QWidget *cartao = listar(QStringLiteral("17"));
    QVERIFY(cartao);
    api->on("DELETE", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::fail(QStringLiteral("cupom ja cancelado")));
    clicar(cartao, QStringLiteral("cancelarCupom"));
    QTRY_VERIFY(aberto(QStringLiteral("inputModal")));
    QTest::keyClicks(openDialog()->findChild<QLineEdit *>(QStringLiteral("inputField")), QStringLiteral("erro"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(aberto(QStringLiteral("senhaModal")));
    QTest::keyClicks(openDialog()->findChild<QLineEdit *>(QStringLiteral("senhaField")), QStringLiteral("4321"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(aberto(QStringLiteral("errorModal")));
    QCOMPARE(messageOf(openDialog()), QStringLiteral("Ocorreu um erro ao tentar cancelar o cupom"));
    QCOMPARE(pagina->window()->findChildren<QDialog *>(QStringLiteral("loadingModal")).size(), qsizetype(0));
    const auto enviados = api->requestsTo(QStringLiteral("Cupom/Cupom"));
    // No DELETE may leave without the device facts, while a refused one has been sent once.
    QCOMPARE(enviados.size(), qsizetype(facts ? 0 : 1));
    if (!facts) {
        // A sale without register, kind or branch number sends them as null.
        const auto corpo = enviados.first().orderedJson();
        // The branch is given by the sale as the text "11" and must be sent as a number.
        QCOMPARE(corpo.at("idFilial"), nlohmann::ordered_json(11));
        // at() throws for a missing key, so this checks that the field is present and null, not
        // left out.
        QVERIFY(corpo.at("caixa").is_null());
        QVERIFY(corpo.at("tipoCupom").is_null());
    }
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(!openDialog());
    // No search follows a failure.
    QCOMPARE(api->requestsTo(QStringLiteral("Cupom/Cupom")).size(), enviados.size());
    QCOMPARE(cartoes().size(), 3);
}

void VendasListTest::demoFixturesRead()
{
    // What the demo API serves must read, or `./dev run` lists nothing.
    const QString dir = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../tools/demo_api/fixtures/Cupom/");
    // Throws when a fixture cannot be opened, since a QVERIFY cannot leave a lambda that returns a
    // value. Malformed JSON throws too, from parse.
    auto ler = [&](const QString &nome) {
        QFile f(dir + nome);
        if (!f.open(QIODevice::ReadOnly))
            throw AppError(QStringLiteral("fixture ausente: ") + f.fileName());
        return Json::parse(f.readAll().toStdString());
    };
    const auto vendas = JsonRead::readList<Cupom>(ler(QStringLiteral("Cupom[mostrarNumUltimoCupom=false].GET.json")), "cupons",
                                                  &Cupom::fromJson);
    // The demo needs both kinds of sale: one without NFC-e, to share a ticket, and one whose first
    // NFC-e has a PDF. The emptiness test comes before nfces[0] is read.
    QVERIFY(vendas.size() >= 2);
    QVERIFY(std::any_of(vendas.begin(), vendas.end(), [](const Cupom &c) { return c.nfces.isEmpty(); }));
    QVERIFY(std::any_of(vendas.begin(), vendas.end(), [](const Cupom &c) { return !c.nfces.isEmpty() && c.nfces[0].pdfbase64; }));
    const auto ticket = TicketVenda::fromJson(ler(QStringLiteral("GerarTicketPdf.GET.json")));
    // A text that is not valid base64 becomes an empty array here, which fails the check for the
    // PDF header instead of reading a missing value.
    QVERIFY(FileOutput::fromBase64(ticket.ticket).value_or(QByteArray()).startsWith("%PDF-"));
}

// A sale cancelled from its card's button by the keys: once its dialogs have closed and the
// page is searched again, the focus is on the same button of the card now in its place, not on
// the window's first button.
void VendasListTest::cancelledSaleLeavesTheFocusInTheList()
{
    QWidget *cartao = listar(QStringLiteral("15"));
    QVERIFY(cartao);
    api->on("DELETE", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::ok(true));
    // The new search brings sale 16 alone, so the button that had the focus goes away with its
    // card and the focus has to be placed anew.
    api->on("GET", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::ok(Json::array({venda("16", Json::object())})));
    QWidget *janela = pagina->window();
    janela->activateWindow();
    // QApplication::focusWidget() gives null while no window of the application is active, so the
    // focus checks depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(janela));
    auto *cancelar = cartao->findChild<QToolButton *>(QStringLiteral("cancelarCupom"));
    cancelar->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), cancelar);
    // Space presses the focused button, so the flow starts from the keyboard and not from a mouse
    // click.
    QTest::keyClick(cancelar, Qt::Key_Space);
    QTRY_VERIFY(aberto(QStringLiteral("inputModal")));
    QTest::keyClicks(openDialog()->findChild<QLineEdit *>(QStringLiteral("inputField")), QStringLiteral("cliente desistiu"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(aberto(QStringLiteral("senhaModal")));
    QTest::keyClicks(openDialog()->findChild<QLineEdit *>(QStringLiteral("senhaField")), QStringLiteral("4321"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(aberto(QStringLiteral("successModal")));
    // The cards are replaced while the success dialog still holds the focus, so the right button
    // can receive it only after the dialog has closed.
    QTRY_COMPARE(cartoes().size(), 1);
    QTRY_VERIFY(openDialog()->isActiveWindow());
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_VERIFY(!openDialog());
    QTRY_VERIFY(QApplication::activeWindow() == janela);
    // Checked before the name is read, because the focus may be nowhere for a moment while the
    // dialog closes.
    QTRY_VERIFY(QApplication::focusWidget());
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cancelarCupom"));
    // The name alone would fit the cancel button of any card, so the button must also lie inside
    // the card now shown.
    QVERIFY(cartoes().first()->isAncestorOf(QApplication::focusWidget()));
}

// The class is declared in this source and uses Q_OBJECT, so the code moc makes for it has to be
// included after it; without that include the program would not link.
TARVICO_TEST_MAIN(VendasListTest)
#include "vendas_list_test.moc"
