/*
 * Drives the till screen, BalcoCaixaApp, by keys and clicks against a fake HTTP server and checks
 * what it shows, what a screen reader hears and the exact JSON it sends. init() sets up a shop
 * where every route answers with success; a test then replaces a route or edits the cupom and
 * produtos members, which the server reads at the moment of a request. The usual path is
 * abrirTela(), carregada() to wait for the loading, then helpers such as buscar() and pagar(), and
 * last a look at app->state(), the labels and api->requestsTo(). Device facts, operator, branch
 * and default printer live in singletons, so cleanup() has to undo what a test put there.
 */
#include "fake_public_ip.h"
#include "fake_ws.h"
#include "models/impressora.h"
#include "pages/Balco/balco_caixa_app.h"
#include "screens/home_balco_screen.h"
#include "providers/app_controller.h"
#include "providers/balco_controller.h"
#include "providers/device_utils.h"
#include "services/error_guard.h"
#include "services/printer_service.h"
#include "widgets/buscar_produto_modal.h"
#include "widgets/icons.h"
#include "receipt_pdf.h"
#include "recording_printer.h"
#include "anuncios_ouvidos.h"
#include "ponto_de_venda_fixture.h"
#include "test_support.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QSet>
#include <QUrlQuery>

using namespace TestSupport;
using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

namespace {

// "CPF inválido" with its accent decomposed (a + U+0301), as the screen stores it.
const QByteArray kCpfInvalido("CPF inva\xcc\x81lido");

// The machine's facts in the order the screen asked for them: "wifi" (the Wi-Fi address),
// "mac" (the access point), "pc" (the device facts) and "ip" (the public address).
QStringList ordemFatosCaixa;

// Both answers are fixed so that whole request bodies can be compared as literals. Asking also
// writes to ordemFatosCaixa, which is how the tests see the order in which the screen collects its
// facts.
struct FakeWifi : WifiFactsSource
{
    std::optional<QString> ipAddress() override
    {
        ordemFatosCaixa << QStringLiteral("wifi");
        return QStringLiteral("192.168.0.23");
    }
    std::optional<QString> bssid() override
    {
        // No access point is found, which the bodies carry as a JSON null: "macAdressOrigem" in an
        // item, "macAdresss" in a sale or a cancellation.
        ordemFatosCaixa << QStringLiteral("mac");
        return std::nullopt;
    }
};

// The test object keeps its own pointer to the installed instance, so a test can change the facts
// after init() has handed them to DeviceUtils.
struct FakeDevice : DeviceFactsSource
{
    // Kept as a member because itemBodyExact swaps it for 300 letters, to push the device
    // description over the 250 characters an item may carry.
    QString nome = QStringLiteral("CAIXA-01");
    DeviceFacts facts() override
    {
        // A test that calls facts() itself to work out an expected text adds a "pc" here too, so
        // such a test can't compare the order afterwards without clearing the list.
        ordemFatosCaixa << QStringLiteral("pc");
        DeviceFacts f;
        f.computerName = nome;
        f.numberOfCores = 4;
        f.systemMemoryInMegabytes = 8192;
        f.userName = QStringLiteral("operador");
        f.majorVersion = 10;
        f.buildNumber = 19045;
        return f;
    }
};

// A product of the demo shop: the branch 11 sells it for 4,50 (table 1), wholesale 4,00.
Json produto(int id, const QString &ean, const QString &nome)
{
    // The tax, NCM and wholesale quantity come back in the body of a posted item, so itemBodyExact
    // depends on these values. Prices hang on both table and branch: table 1 of branch 11 gives
    // 4.5, while the same table asked for branch 12 gives 0.
    Json p = Json::parse(R"({"tabelasPreco": [{"idEmpresa": 11, "tabelasPrecos": [
                                {"idTabela": 1, "idFilial": 11, "preco": 4.5}, {"idTabela": 2, "idFilial": 11, "preco": 4.0}]}],
                             "valorAliquotaICMS": 18.0, "tipoAliquotaICMS": "T", "ncm": "21069090",
                             "qtdParaPrecoAtacado": 10.0, "idOrganizacao": 3})");
    p["idProduto"] = id;
    p["nomeProduto"] = nome.toStdString();
    // An empty ean gives an empty list, not a list with one empty text. That makes the product
    // without EAN which adicionarItem() refuses and subtituloItem() labels "EAN não encontrado".
    p["eans"] = ean.isEmpty() ? Json::array() : Json::array({ean.toStdString()});
    return p;
}

// A coupon line as the server stores it: it carries the code and no product name, so restoring a
// coupon costs one product lookup per line. A code that is not a key of produtos therefore makes a
// line that can't be restored. The documento goes into the CPF field of the screen.
Json itemCupom(const QString &ean, int sequencia, double preco, double qtd, const Json &documento = nullptr)
{
    return Json{{"ean", ean.toStdString()}, {"sequenciaItem", sequencia}, {"preco", preco}, {"qtd", qtd},
                {"documentoCliente", documento}};
}

// A coupon without lines, payments or customer. Tests that finish, cancel or rebuild switch the
// server to number 43, so that the fresh coupon can be told from 42, the one before.
Json cupomVazio(int numCupom = 42)
{
    return Json{{"numCupom", numCupom}, {"itensCupons", Json::array()}, {"pagamentos", Json::array()}, {"cliente", nullptr}};
}

// Joins the texts of the dialog's labels, leaving out empty ones. Comparing the result as a whole
// also proves that the dialog shows no further label text.
QString textoDoDialogo(QDialog *dialog)
{
    QStringList textos;
    for (auto *l : dialog->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            textos << l->text();
    return textos.join(QLatin1Char('\n'));
}

// Waits for the error dialog and gives its message (the title "Erro" left out).
QString erroAberto()
{
    // QVERIFY can't be used in a function that returns a value, so a timeout gives a placeholder
    // text. The caller's QCOMPARE then fails and prints it beside the message that was expected.
    if (!QTest::qWaitFor([] { return openDialog() && openDialog()->objectName() == QLatin1String("errorModal"); }, 5000))
        return QStringLiteral("<nenhum erro>");
    return messageOf(openDialog());
}

// Presses a button of the dialog on top and waits until that dialog has given way. A failed check
// here returns from this helper and not from the calling test, which goes on with its next line.
void fecharDialogo(const QString &botao = QStringLiteral("OK"))
{
    auto *d = openDialog();
    QVERIFY(d);
    QVERIFY(clickButton(d, botao));
    // Compares with the closed dialog instead of waiting for none, because closing one dialog may
    // bring up the next, as the confirmation does before the password.
    QTRY_VERIFY(openDialog() != d);
}

// Reads the titles of the coupon's rows. The test on the parent keeps out labels of the same name
// placed elsewhere. The "#1" in a title is the row's position on the screen, not the line's
// "sequencia".
QStringList titulosItens(BalcoCaixaApp &app)
{
    QStringList out;
    for (auto *l : app.findChildren<QLabel *>(QStringLiteral("tituloItem")))
        if (l->parentWidget()->objectName() == QLatin1String("itemCupom"))
            out << l->text();
    return out;
}

} // namespace

// The private slots are the tests, and QtTest runs them in the order they are declared. The
// members at the end are the fake shop's data, shared by the routes, the helpers and the tests.
class BalcoCaixaAppTest : public QObject, public PontoDeVendaFixture
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this before each test and, for a test with a _data slot, before each of its
    // rows. Calling api->on() again with the same method and path replaces a route set here, which
    // is how a test brings in a failure or a slow reply.
    void init()
    {
        QVERIFY(iniciarPontoDeVenda());
        device = std::make_shared<FakeDevice>();
        DeviceUtils::setSourcesForTesting(std::make_shared<FakeWifi>(), device);
        ipService = std::make_unique<FakePublicIp>();
        QVERIFY(ipService->apontado());
        // The public address is asked over HTTP and not through a fact source, so its place in the
        // order is noted when the request reaches the fake service.
        connect(ipService.get(), &FakeApi::requestReceived, this, [] { ordemFatosCaixa << QStringLiteral("ip"); });
        // The list belongs to the file and outlives the test object's runs, so entries of the test
        // before would otherwise spoil the order checks.
        ordemFatosCaixa.clear();

        // The key is the code the operator types and need not be an EAN of the product: "SEMEAN"
        // finds a product whose own EAN list is empty.
        produtos = {{"7891000101001", produto(1001, QStringLiteral("7891000101001"), QStringLiteral("Café torrado 500 g"))},
                    {"7891000101002", produto(1002, QStringLiteral("7891000101002"), QStringLiteral("Açúcar cristal 1 kg"))},
                    {"7891000101003", produto(1003, QStringLiteral("7891000101003"), QStringLiteral("Feijão carioca 1 kg"))},
                    {"SEMEAN", produto(1004, QString(), QStringLiteral("Sacola"))}};
        // The lookup reads produtos when a request comes in, so a product added while the screen
        // is open is found by the next search or reload.
        api->on("GET", QStringLiteral("produtos/Produtos"), [this](const FakeApi::Request &r) {
            // Decoded before the lookup because the query arrives encoded: "789%20999" has to be
            // looked up as "789 999".
            const QString ean = QUrlQuery(QString::fromLatin1(r.query)).queryItemValue(QStringLiteral("eanProdutos"),
                                                                                         QUrl::FullyDecoded);
            // An unknown code answers with success and a null body. To the screen this is a
            // product not found, a different case from a request that fails.
            return FakeApi::Reply::ok(produtos.value(ean.toStdString(), Json(nullptr)));
        });
        // The number is the id of the open cash movement. The screen keeps it in its state and
        // sends it back when the movement is closed; null or 0 in its place means that none is
        // open.
        api->on("GET", QStringLiteral("Cupom/AberturaFechamentoCaixa"), FakeApi::Reply::ok(77));
        cupom = cupomVazio();
        // Captures the test object and not a copy of the coupon, so a test that assigns cupom in
        // the middle of a sale decides what the next load brings.
        api->on("GET", QStringLiteral("Cupom/Cupom"), [this](const FakeApi::Request &) { return FakeApi::Reply::ok(cupom); });
        // The order is the order of the entries in the method box: Dinheiro 0, Cartão 1,
        // Fidelidade 2, PIX 3. The maximum of instalments covers three cases: left out for
        // Dinheiro, above one for Cartão and Fidelidade, and 0 for PIX, which offers 1x alone.
        api->on("GET", QStringLiteral("FormasPagamentos/FormasPagamentos"), FakeApi::Reply::ok(Json::parse(
            R"([{"idFormaPagamento": 1, "idFormaPagamentoFilal": 11, "formaPagamento": "Dinheiro"},
                {"idFormaPagamento": 2, "idFormaPagamentoFilal": 12, "formaPagamento": "Cartão", "qtdParcelamentoMaximo": 3},
                {"idFormaPagamento": 3, "idFormaPagamentoFilal": 13, "formaPagamento": "Fidelidade", "qtdParcelamentoMaximo": 4},
                {"idFormaPagamento": 4, "idFormaPagamentoFilal": 14, "formaPagamento": "PIX", "qtdParcelamentoMaximo": 0}])")));
        api->on("POST", QStringLiteral("Cupom/VendaItem"), FakeApi::Reply::ok(true));
        api->on("DELETE", QStringLiteral("Cupom/VendaItem"), FakeApi::Reply::ok(true));
        api->on("POST", QStringLiteral("Cupom/TempPagamentosCupom"), FakeApi::Reply::ok(true));
        api->on("DELETE", QStringLiteral("Cupom/TempPagamentosCupom"), FakeApi::Reply::ok(true));
        api->on("POST", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::ok(true));
        api->on("DELETE", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::ok(true));
        // The ticket has to be a real PDF in base64, since finishedSalePrintsTheTicket turns it
        // into printer data.
        api->on("GET", QStringLiteral("Cupom/GerarTicketPdf"),
                FakeApi::Reply::ok(Json{{"ticket", kTicket.toStdString()}, {"contrato", nullptr}, {"crediario", Json::array()}}));
        api->on("POST", QStringLiteral("Fiscal/NFCe"), FakeApi::Reply::ok(Json{{"nfce", "{}"}, {"pdf", kNfce.toStdString()}}));
    }
    void cleanup()
    {
        // Dialogs go first, while the fake server and the session they may still use exist. More
        // than one can be stacked, so the loop runs until none is left.
        while (auto *d = openDialog())
            d->close();
        // The sources sit in DeviceUtils beyond the life of this test, so they are taken out
        // again.
        DeviceUtils::setSourcesForTesting(nullptr, nullptr);
        // The default printer belongs to the AppController singleton. Left in place, it would make
        // the following tests see the printer of finishedSalePrintsTheTicket, whose port is gone
        // by then.
        AppController::instance().impressoraTermicaPadrao.reset();
        encerrarPontoDeVenda();
        ipService.reset();
    }

    void restoresCouponWithItemsCustomerAndPayments();
    void itemThatFailsToRestoreBlocksSelling();
    // A slot ending in _data fills the table for the test of the same name, which QtTest then runs
    // once per row, with init() and cleanup() around each run.
    void failedLookupsLogOutOnOk_data();
    void failedLookupsLogOutOnOk();
    void failedPaymentMethodsAreShownAndEndTheLoading();
    void noMovementOffersOpening_data();
    void noMovementOffersOpening();
    void openingPostsTheFloat_data();
    void openingPostsTheFloat();
    void scannerCodeEnterEnterAddsOneItem();
    void saleIsHeard();
    void itemBodyExact();
    void doubleEnterWhilePostingAddsOneItem();
    void addChecksInOrder_data();
    void addChecksInOrder();
    void searchNotFoundAndEmptyCode();
    void failedItemPostKeepsTheFields();
    void removeKeepsSequenciasAndNextIsHighestPlusOne();
    void eachLineSaysWhichLine();
    void closingTheMovement();
    void cpfChecks();
    void pickerClosedEmptyClearsTheProduct();
    void rebuildEmptiesAndReloads();
    void helpers();
    void paymentsAndChange_data();
    void paymentsAndChange();
    void choosingAMethod();
    void everyTabStopIsNamed();
    void paymentBodiesAndRemoval();
    void cashLinesStayOnTheScreen();
    void removedPaymentKeepsTheFocusInTheSale_data();
    void removedPaymentKeepsTheFocusInTheSale();
    void restoredPaymentsAreRemovedOnTheServer();
    void loyaltyPayment();
    void finishingInOrder_data();
    void finishingInOrder();
    void finishBodiesExact();
    void finishRefusals_data();
    void finishRefusals();
    void failedFinishKeepsTheCoupon();
    void cancelling();
    void cancelRefusals_data();
    void cancelRefusals();
    void finishedSalePrintsTheTicket();
    void cpfRefusedOnATapOutside();
    void partialCpfInAReadOnlyFieldRefusedOnATap();
    void partialCpfRefusedOnATapWhileLoading();
    void partialCpfRefusedOnATapOnTheShellsBar();
    void openingTwiceSendsOneRequest();
    void closingTwiceSendsOneRequest();
    void codeTypedWhileAnItemIsPostedSurvives();
    void restoredCashWithoutSequenciaMerges();
    void totalsWrapOnANarrowWindow();
    void menusAreToldApart();
    void pictures();

private:
    // Logs the operator in (the channel opens on the fake server) and shows the screen.
    std::unique_ptr<BalcoCaixaApp> abrirTela(std::optional<int> atacado = std::nullopt)
    {
        // Operator, till and branch are set before the screen is built, because its first requests
        // already carry them: idOperador=5, numeroCaixa=101 and idFilial=11. The permission and
        // the password 4321 are what cancelling() needs.
        auto &b = BalcoController::instance();
        b.setOperador(Operador::fromJson(
            Json::parse(R"({"idOperador": 5, "nome": "Ana Demo", "permiteExclusaoCupomBalco": 1, "senhaExclusaoVenda": "4321"})")));
        b.setCaixa(101);
        // A copy, so that the wholesale table set below changes the selected branch and not the
        // employee's own list.
        Filiais filial = AppController::instance().funcionario->filiais.first();
        // With table 2 a posted item carries 4.0 as "precoAtacado"; itemBodyExact is the test that
        // asks for it.
        filial.idTabelaPdvatacado = atacado;
        b.setFilialSelecionada(filial);
        auto app = std::make_unique<BalcoCaixaApp>();
        app->resize(1000, 700);
        app->show();
        // Keyboard focus exists in the active window alone, so without this the hasFocus() checks
        // of the tests would fail.
        QApplication::setActiveWindow(app.get());
        // The screen is returned while its loading still runs. Callers wait with carregada() or,
        // where a lookup is made to fail, with erroAberto().
        return app;
    }

    // Tells that the loading has ended, not that it went well: it also ends after a failed list of
    // payment methods or a line that could not be restored. Gives false after 5 seconds.
    static bool carregada(BalcoCaixaApp &app)
    {
        return QTest::qWaitFor([&] { return !app.state().carregando; }, 5000);
    }

    // Searches the code as a scanner types it.
    void buscar(BalcoCaixaApp &app, const QString &codigo)
    {
        // Moving the focus to the code field first matters for the wait below: the price may still
        // have the focus from an earlier search, and the condition would then hold before the new
        // reply.
        auto *campo = app.codigoProdutoController();
        campo->setFocus();
        // Types into the field as it stands, so the tests call this with the code field empty.
        QTest::keyClicks(campo, codigo);
        QTest::keyClick(campo, Qt::Key_Return);
        // For codes that are found. Afterwards the price has the focus, and Enter there adds the
        // item, which is the step most tests take next.
        QTRY_VERIFY(app.state().produtoSelecionado && app.precoController()->hasFocus());
    }

    // Chooses the entry as the operator does, by keyboard: each arrow press is a choice.
    static void escolher(QComboBox *combo, int index)
    {
        // Works in both directions and does nothing when the entry is already chosen. The index
        // must be an entry of the box, since the loops end when it is reached. From nothing chosen
        // (-1) to entry 1, the operator passes entry 0 and so chooses it on the way.
        combo->setFocus();
        while (combo->currentIndex() < index)
            QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > index)
            QTest::keyClick(combo, Qt::Key_Up);
    }

    // The position in the screen's list is also the row in the method box, as both hold the
    // methods in the server's order. Gives -1 for a name that is not in the list.
    static int indiceForma(BalcoCaixaApp &app, const QString &nome)
    {
        const auto &formas = app.state().formasPagamentos;
        for (int i = 0; i < formas.size(); ++i)
            if (formas.at(i).formaPagamento == nome)
                return i;
        return -1;
    }

    // "Cartão@3=10,30": the method, the instalments (1 when left out) and the amount typed
    // in "Valor", then Enter. Gives the error shown (and closes it), or an empty text.
    QString pagar(BalcoCaixaApp &app, const QString &passo)
    {
        // Clicks the payments button only when the items tab (0) is on show, so several payments
        // can follow one another on the payments tab (1).
        if (app.state().abaAtual != 1)
            app.findChild<QPushButton *>(QStringLiteral("pagamentos"))->click();
        // For "Cartão@3=10,30" the part before "=" is "Cartão@3" and the part after it "10,30".
        // The method part is then split at "@" into "Cartão" and 3.
        const QString metodo = passo.section(QLatin1Char('='), 0, 0);
        const QString valor = passo.section(QLatin1Char('='), 1);
        const QString nome = metodo.section(QLatin1Char('@'), 0, 0);
        const int parcelas = metodo.contains(QLatin1Char('@')) ? metodo.section(QLatin1Char('@'), 1).toInt() : 1;
        // The method comes before the instalments and the amount because choosing it resets both:
        // the count goes back to 1x and "Valor" is filled with what is left to pay.
        escolher(app.findChild<QComboBox *>(QStringLiteral("formaPagamento")), indiceForma(app, nome));
        // Row 0 of the box is "1x", so three instalments are row 2.
        if (parcelas > 1)
            escolher(app.findChild<QComboBox *>(QStringLiteral("parcelas")), parcelas - 1);
        auto *campo = app.valorPagamentoController();
        campo->setFocus();
        // "Valor" already holds the amount left to pay. Selecting it lets the typed amount replace
        // it instead of being added to its end.
        campo->selectAll();
        QTest::keyClicks(campo, valor);
        const auto antes = app.state().pagamentos;
        QTest::keyClick(campo, Qt::Key_Return);
        // Waits for whichever comes first, an error dialog on top or the end of the payment. Other
        // dialogs are not answered here, so loyaltyPayment drives the steps that open the
        // instalments dialog on its own.
        if (!QTest::qWaitFor([&] {
                return (openDialog() && openDialog()->objectName() == QLatin1String("errorModal")) || !app.pagando();
            }, 5000))
            return QStringLiteral("<sem resposta>");
        if (openDialog() && openDialog()->objectName() == QLatin1String("errorModal")) {
            // The dialog is closed before returning, so the next step of a test finds the screen
            // free again.
            const QString texto = erroAberto();
            fecharDialogo();
            return texto;
        }
        // An empty text means accepted. Tests compare with QString(), so a refusal shows its
        // message in the test's output.
        return QString();
    }

    // Gives an empty text for a label that is hidden, so "not shown" and the text shown can stand
    // in one column of a data table. isHidden() looks at the label itself, so a total can also be
    // read while its page is not on show.
    QString rotulo(BalcoCaixaApp &app, const char *nome)
    {
        auto *l = app.findChild<QLabel *>(QString::fromLatin1(nome));
        return l->isHidden() ? QString() : l->text();
    }

    // Waits for the top dialog to be the one named, with the waiting dialog still under it.
    static bool aberto(const char *nome)
    {
        // Compares the name of the top dialog and nothing else. Whether the waiting dialog is up
        // as well is a separate question, answered by esperaAberta().
        return QTest::qWaitFor([nome] { return openDialog() && openDialog()->objectName() == QLatin1String(nome); }, 5000);
    }
    // Looks for a visible waiting dialog below each top-level widget. The finishing tests need it
    // beside openDialog(), since the waiting dialog may lie under another one and has to be gone
    // at the end.
    static bool esperaAberta()
    {
        for (auto *w : QApplication::topLevelWidgets())
            for (auto *d : w->findChildren<QDialog *>(QStringLiteral("loadingModal")))
                if (d->isVisible())
                    return true;
        return false;
    }

    // Items worth 30,00 (one line) and nothing paid.
    std::unique_ptr<BalcoCaixaApp> telaCom30()
    {
        // One line of 15,00 x 2,0 = 30,00, a round sum for the payment tests. Changing the member
        // keeps the number 42 and the empty list of payments from init().
        cupom["itensCupons"] = Json::array({itemCupom(QStringLiteral("7891000101001"), 1, 15.0, 2.0)});
        auto app = abrirTela();
        // A null pointer tells the test that the loading did not end. Each test checks it with
        // QVERIFY before using the screen.
        if (!carregada(*app))
            return nullptr;
        return app;
    }

    // Lives from init() to cleanup(). Its list of requests shows whether the screen asked for the
    // public address at all, which refused sales must not do.
    std::unique_ptr<FakePublicIp> ipService;
    // The same object that DeviceUtils holds, shared so that a test can change it or work out the
    // expected description from it.
    std::shared_ptr<FakeDevice> device;
    // The server's products by typed code, read anew at each product request.
    Json produtos;
    // What the server gives at the next load of the coupon. Changing it does nothing to a screen
    // that has already loaded.
    Json cupom;
    // Built once per test object, so the data sent to the screen and the data expected at the
    // printer come from the same text.
    const QString kTicket = QString::fromLatin1(ReceiptPdf::receipt(4).toBase64());
    // Handed to the screen as the receipt's document; no test here prints it.
    const QString kNfce = QStringLiteral("TkZDRQ==");
};

// Restores a coupon that has everything at once. The lines come to 9,00 and 11,475, shown as
// 11,48, with a total of 20,48. The payments come to 10,00 + 2,00 + 5,00 = 17,00, which leaves the
// coupon short and so without change.
void BalcoCaixaAppTest::restoresCouponWithItemsCustomerAndPayments()
{
    cupom = cupomVazio(42);
    // Only the second line has a document, so the check of the CPF field also shows that the first
    // line need not carry it.
    cupom["itensCupons"] = Json::array({itemCupom(QStringLiteral("7891000101001"), 1, 4.5, 2.0),
                                        itemCupom(QStringLiteral("7891000101002"), 2, 7.65, 1.5, "52998224725")});
    cupom["cliente"] = Json::parse(R"({"idPessoa": 8, "tipoPessoa": "PF", "documento": "52998224725", "nome": "João"})");
    // The third payment is cash under another spelling, "DINHEIRO", and with a whole number as its
    // amount. It still has to join the first payment, so the match can't depend on upper and lower
    // case.
    cupom["pagamentos"] = Json::parse(R"([
        {"pagamento": {"idFormaPagamento": 1, "idFormaPagamentoFilal": 11, "formaPagamento": "Dinheiro"}, "sequencia": 1, "valor": 10.0, "numParcelas": null},
        {"pagamento": {"idFormaPagamento": 2, "idFormaPagamentoFilal": 12, "formaPagamento": "Cartão"}, "sequencia": 2, "valor": 2.0, "numParcelas": 2},
        {"pagamento": {"idFormaPagamento": 1, "idFormaPagamentoFilal": 11, "formaPagamento": "DINHEIRO"}, "sequencia": 3, "valor": 5}])");
    // Created before the screen, so that it hears what is announced at the end of the first load.
    AnunciosOuvidos ouvidos;
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    QVERIFY(!openDialog());

    QStringList caminhos;
    for (const auto &r : api->apiRequests())
        caminhos << QString::fromLatin1(r.method + ' ' + r.target);
    // The order is part of the check: the movement decides whether there is a sale at all, the
    // coupon names the products to look up, and the methods come last. These lookups go without
    // "buscaEan=true", which a code typed by the operator does carry.
    QCOMPARE(caminhos, (QStringList{
                           "GET /Cupom/AberturaFechamentoCaixa?idFilial=11&idOperador=5",
                           "GET /Cupom/Cupom?idFilial=11&numeroCaixa=101",
                           "GET /produtos/Produtos?unico=true&eanProdutos=7891000101001",
                           "GET /produtos/Produtos?unico=true&eanProdutos=7891000101002",
                           "GET /FormasPagamentos/FormasPagamentos?idFilial=11",
                       }));
    QCOMPARE(app->findChild<QLabel *>(QStringLiteral("tituloCupom"))->text(), QStringLiteral("Cupom de Venda: 42"));
    // One announcement for the whole load, with number, count of lines and total, instead of one
    // per line restored.
    QTRY_COMPARE(ouvidos.textos(), QStringList{QStringLiteral("Cupom de Venda: 42, 2 itens. Total R$ 20,48")});
    QCOMPARE(titulosItens(*app), (QStringList{QStringLiteral("#1 - Café torrado 500 g - R$ 4,50 x 2,0 = R$ 9,00"),
                                              QStringLiteral("#2 - Açúcar cristal 1 kg - R$ 7,65 x 1,5 = R$ 11,48")}));
    QCOMPARE(app->findChildren<QLabel *>(QStringLiteral("subtituloItem")).first()->text(),
             QStringLiteral("Código: 1001 - EAN: 7891000101001"));
    // The second line's document; read-only now that the coupon has lines and a customer.
    QCOMPARE(app->cpfController()->text(), QStringLiteral("52998224725"));
    QVERIFY(app->cpfController()->isReadOnly());
    QCOMPARE(app->state().cliente->nome, QStringLiteral("João"));
    // Two cash payments are one line of 15,00 under the first one's method.
    QCOMPARE(app->state().pagamentos.size(), qsizetype(2));
    QCOMPARE(app->state().pagamentos.at(0).pagamento.formaPagamento, QStringLiteral("Dinheiro"));
    // 10,00 + 5,00 under one line. The "sequencia" of the first payment stays on it, as the next
    // check shows.
    QCOMPARE(app->state().pagamentos.at(0).valor, 15.0);
    QCOMPARE(app->state().pagamentos.at(0).sequencia, 1);
    // A payment that is not cash keeps its own line and its two instalments.
    QCOMPARE(app->state().pagamentos.at(1).numParcelas, 2);
    QCOMPARE(app->state().formasPagamentos.size(), qsizetype(4));
    QCOMPARE(app->findChild<QLabel *>(QStringLiteral("totalItens"))->text(), QStringLiteral("Total itens: R$ 20,48"));
    // The merged cash line and the card: 15,00 + 2,00.
    QCOMPARE(app->findChild<QLabel *>(QStringLiteral("totalPagamentos"))->text(), QStringLiteral("Total pagamentos: R$ 17,00"));
    QVERIFY(app->findChild<QLabel *>(QStringLiteral("troco"))->isHidden());
    // True because each line and payment of the server's coupon made it to the screen;
    // itemThatFailsToRestoreBlocksSelling shows the opposite case.
    QVERIFY(app->cupomConfere());
    // Idle: the code field has the focus.
    QTRY_VERIFY(app->codigoProdutoController()->hasFocus());
}

// A coupon shown in part would have a wrong total, so the screen blocks new items until a reload
// has brought it in whole. The test takes it from the failed load through the refused sale to the
// reload that frees it.
void BalcoCaixaAppTest::itemThatFailsToRestoreBlocksSelling()
{
    // The code of zeros is no key of produtos, so its lookup answers null. The second line is a
    // known product and has to be restored although the first one failed.
    cupom["itensCupons"] = Json::array({itemCupom(QStringLiteral("0000000000000"), 1, 1.0, 1.0),
                                        itemCupom(QStringLiteral("7891000101002"), 2, 7.65, 1.0)});
    auto app = abrirTela();
    QCOMPARE(erroAberto(), QStringLiteral("Erro ao buscar cupom: Exception: Produto do cupom não encontrado não encontrado"));
    // A click outside keeps the operator logged in; the other line was restored all the same.
    openDialog()->reject();
    // The error was dismissed without "OK". On the lookups of failedLookupsLogOutOnOk the "OK"
    // button logs the operator out, while this way of closing leaves the session open.
    QVERIFY(carregada(*app));
    QCOMPARE(titulosItens(*app).size(), 1);
    QVERIFY(!app->cupomConfere());
    QVERIFY(BalcoController::instance().operadorLogado());

    // Searching still works on an incomplete coupon; it is the adding of the item that is refused,
    // before any request goes out.
    buscar(*app, QStringLiteral("7891000101001"));
    QTest::keyClick(app->precoController(), Qt::Key_Return);
    QCOMPARE(erroAberto().toUtf8(),
             QByteArray("O cupom n\xc3\xa3o foi carregado por completo. Recarregue o cupom antes de continuar a venda."));
    fecharDialogo();
    QVERIFY(api->requestsTo(QStringLiteral("Cupom/VendaItem")).isEmpty());

    // The screen says so where the cashier works, with the reload it asks for.
    auto *bloco = app->findChild<QWidget *>(QStringLiteral("cupomIncompleto"));
    QVERIFY(bloco->isVisible());
    QCOMPARE(bloco->findChild<QLabel *>(QStringLiteral("avisoCupomIncompleto"))->text(),
             QStringLiteral("O cupom não foi carregado por completo. Recarregue o cupom antes de continuar a venda."));
    // The server knows the product from here on, so the same line that failed is found by the
    // reload.
    produtos["0000000000000"] = produto(1000, QStringLiteral("0000000000000"), QStringLiteral("Arroz 5 kg"));
    auto *recarregar = bloco->findChild<QPushButton *>(QStringLiteral("recarregarCupom"));
    QCOMPARE(recarregar->text(), QStringLiteral("Recarregar cupom"));
    QTest::mouseClick(recarregar, Qt::LeftButton);
    QTRY_VERIFY(app->cupomConfere());
    QVERIFY(carregada(*app));
    QCOMPARE(titulosItens(*app).size(), 2);
    // The block found before the reload is still the same widget: it is hidden, not deleted, so
    // the pointer can be used.
    QVERIFY(!bloco->isVisible());
    QVERIFY(!openDialog());
}

// The two lookups without which there is nothing to sell on. The list of payment methods is not
// among them: its failure keeps the operator logged in.
void BalcoCaixaAppTest::failedLookupsLogOutOnOk_data()
{
    QTest::addColumn<QString>("rota");
    QTest::addColumn<QString>("texto");
    QTest::newRow("movimento") << "Cupom/AberturaFechamentoCaixa" << "Erro ao buscar abertura/fechamento";
    QTest::newRow("cupom") << "Cupom/Cupom" << "Erro ao buscar cupom";
}

void BalcoCaixaAppTest::failedLookupsLogOutOnOk()
{
    QFETCH(QString, rota);
    QFETCH(QString, texto);
    // Replaces the route of init(), and has to do so before the screen opens, because the lookup
    // starts with it.
    api->on("GET", rota, FakeApi::Reply::fail(QStringLiteral("indisponível")));
    auto app = abrirTela();
    // The reason the server gave, "indisponível", is not part of the text shown for these two
    // lookups.
    QCOMPARE(erroAberto(), texto);
    fecharDialogo();
    // The message is closed with "OK", and that ends the operator's session.
    QVERIFY(!BalcoController::instance().operadorLogado());
}

// Without the methods the coupon can still be seen, so this failure ends the loading and leaves
// the operator logged in. Unlike the two lookups before it, its message carries the server's own
// text.
void BalcoCaixaAppTest::failedPaymentMethodsAreShownAndEndTheLoading()
{
    api->on("GET", QStringLiteral("FormasPagamentos/FormasPagamentos"), FakeApi::Reply::fail(QStringLiteral("fora do ar")));
    auto app = abrirTela();
    QCOMPARE(erroAberto(), QStringLiteral("Erro ao buscar as formas de pagamento: Exception: Erro GET fora do ar"));
    QVERIFY(carregada(*app));
    fecharDialogo();
    QVERIFY(BalcoController::instance().operadorLogado());
}

// A null body and an id of 0 both stand for "no movement open" and must lead to the same page.
void BalcoCaixaAppTest::noMovementOffersOpening_data()
{
    QTest::addColumn<Json>("resposta");
    QTest::newRow("null") << Json(nullptr);
    QTest::newRow("zero") << Json(0);
}

// Without a movement the sale page stays hidden, the title of the coupon included, and the focus
// waits on the button that opens the till, so that the operator can go on by keyboard.
void BalcoCaixaAppTest::noMovementOffersOpening()
{
    QFETCH(Json, resposta);
    api->on("GET", QStringLiteral("Cupom/AberturaFechamentoCaixa"), FakeApi::Reply::ok(resposta));
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    QVERIFY(!app->movimentoAberto());
    auto *abrir = app->findChild<QPushButton *>(QStringLiteral("abrirCaixa"));
    QVERIFY(abrir->isVisible());
    QVERIFY(!app->findChild<QLabel *>(QStringLiteral("tituloCupom"))->isVisible());
    QTRY_VERIFY(abrir->hasFocus());
}

// An empty "corpo" marks an amount that must send nothing. "150" is expected as 150.0 because the
// float is sent as a decimal number even when whole.
void BalcoCaixaAppTest::openingPostsTheFloat_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("corpo");
    QTest::newRow("10,5") << "10,5" << R"({"idFilial":11,"idOperador":5,"numCaixa":101,"valorSuprimento":10.5})";
    QTest::newRow("inteiro") << "150" << R"({"idFilial":11,"idOperador":5,"numCaixa":101,"valorSuprimento":150.0})";
    QTest::newRow("abc") << "abc" << QString();
}

void BalcoCaixaAppTest::openingPostsTheFloat()
{
    QFETCH(QString, digitado);
    QFETCH(QString, corpo);
    // No movement is open, so the screen offers the opening. The GET and the POST share one path,
    // and the tests tell them apart by method or by count.
    api->on("GET", QStringLiteral("Cupom/AberturaFechamentoCaixa"), FakeApi::Reply::ok(nullptr));
    api->on("POST", QStringLiteral("Cupom/AberturaFechamentoCaixa"), FakeApi::Reply::ok(78));
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    auto *abrir = app->findChild<QPushButton *>(QStringLiteral("abrirCaixa"));
    QTRY_VERIFY(abrir->hasFocus());
    // Keyboard only: Space on the button, the float typed over the "0", Enter.
    QTest::keyClick(abrir, Qt::Key_Space);
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QLatin1String("abrirCaixaModal"));
    // A screen reader announces the dialog by its own title.
    QCOMPARE(QAccessible::queryAccessibleInterface(openDialog())->text(QAccessible::Name), QStringLiteral("Abertura de caixa"));
    // The field starts with "0", and typing has to replace it: "10,5" must be sent as 10.5 and not
    // be joined to the zero.
    auto *campo = openDialog()->findChild<QLineEdit *>(QStringLiteral("suprimento"));
    QCOMPARE(campo->text(), QStringLiteral("0"));
    QCOMPARE(campo->accessibleName(), QStringLiteral("Suprimento:"));
    QTRY_VERIFY(campo->hasFocus());
    QTest::keyClicks(campo, digitado);
    QTest::keyClick(campo, Qt::Key_Return);
    QTRY_VERIFY(!openDialog());
    // For "abc" the dialog closes and no error follows it. The single request on this path is the
    // GET of the first load.
    if (corpo.isEmpty()) {
        QVERIFY(api->requestsTo(QStringLiteral("Cupom/AberturaFechamentoCaixa")).size() == 1);
        QVERIFY(!app->movimentoAberto());
        return;
    }
    QTRY_VERIFY(app->movimentoAberto());
    const auto posts = api->requestsTo(QStringLiteral("Cupom/AberturaFechamentoCaixa"));
    QCOMPARE(posts.last().method, QByteArray("POST"));
    // Compared as text from ordered JSON, so the order of the keys counts as well as the values.
    QCOMPARE(QString::fromStdString(posts.last().orderedJson().dump()), corpo);
    // The reply to the POST is the id of the new movement, the one a later closing will send.
    QCOMPARE(*app->state().idAberturaFechamentoCaixa, 78);
    QTRY_VERIFY(app->codigoProdutoController()->hasFocus());
}

// The whole sale of one product as a scanner and two Enter keys make it. Keys go to whatever has
// the focus and not to named fields, so a focus that ends up in the wrong place breaks the test.
void BalcoCaixaAppTest::scannerCodeEnterEnterAddsOneItem()
{
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    QTRY_VERIFY(app->codigoProdutoController()->hasFocus());
    // The scanner types into whatever has the focus: the code field.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7891000101001"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(app->precoController()->hasFocus());
    // A code typed on the screen asks with "buscaEan=true", unlike the lookups made while a coupon
    // is restored.
    QCOMPARE(api->requestsTo(QStringLiteral("produtos/Produtos")).last().target,
             QByteArray("/produtos/Produtos?unico=true&eanProdutos=7891000101001&buscaEan=true"));
    // 4,50 is the price of table 1 for branch 11, in the format with a decimal comma; the quantity
    // stays at its start value of 1.
    QCOMPARE(app->precoController()->text(), QStringLiteral("4,50"));
    QCOMPARE(app->quantidadeController()->text(), QStringLiteral("1"));
    QCOMPARE(app->findChild<QLabel *>(QStringLiteral("nomeProdutoSelecionado"))->text(), QStringLiteral("Café torrado 500 g"));
    // The focus is in the price, and Enter there adds the item without a stop at the quantity.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(titulosItens(*app), QStringList{QStringLiteral("#1 - Café torrado 500 g - R$ 4,50 x 1,0 = R$ 4,50")});
    QTRY_VERIFY(app->codigoProdutoController()->hasFocus());
    QCOMPARE(api->requestsTo(QStringLiteral("Cupom/VendaItem")).size(), qsizetype(1));
    // After the post succeeds, product, code and price are emptied and the focus is back in the
    // code field, ready for the next scan.
    QVERIFY(!app->state().produtoSelecionado);
    QVERIFY(app->codigoProdutoController()->text().isEmpty());
    QVERIFY(app->precoController()->text().isEmpty());
    QCOMPARE(app->findChild<QLabel *>(QStringLiteral("totalItens"))->text(), QStringLiteral("Total itens: R$ 4,50"));
}

// By keys alone, each change of the coupon is told to a screen reader after the focus has
// moved, in one text with the total or what is left to pay; the totals stay readable.
void BalcoCaixaAppTest::saleIsHeard()
{
    AnunciosOuvidos ouvidos;
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    QTRY_COMPARE(ouvidos.textos(), QStringList{QStringLiteral("Cupom de Venda: 42")});
    QCOMPARE(ouvidos.focos(), QStringList{QStringLiteral("codigoProduto")});
    // Forgets what was heard so far, so that the next comparison covers one step of the sale
    // alone.
    ouvidos.limpar();

    QTRY_VERIFY(app->codigoProdutoController()->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7891000101001"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(app->precoController()->hasFocus());
    // The focus names the price; the product found is told after it, by its name.
    QTRY_COMPARE(ouvidos.textos(), QStringList{QStringLiteral("Café torrado 500 g.")});
    QCOMPARE(ouvidos.focos(), QStringList{QStringLiteral("preco")});
    ouvidos.limpar();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Adding is told in one text with product, quantity, line total and new total, after the focus
    // is back in the code field.
    QTRY_COMPARE(ouvidos.textos(),
                 QStringList{QStringLiteral("Item adicionado: Café torrado 500 g, quantidade 1, R$ 4,50. Total R$ 4,50")});
    QCOMPARE(ouvidos.focos(), QStringList{QStringLiteral("codigoProduto")});

    buscar(*app, QStringLiteral("7891000101002"));
    QTRY_COMPARE(ouvidos.ultimo(), QStringLiteral("Açúcar cristal 1 kg."));
    // The quantity holds "1"; selecting it makes the "2" replace it.
    app->quantidadeController()->selectAll();
    QTest::keyClicks(app->quantidadeController(), QStringLiteral("2"));
    // Enter is pressed in the price field, so the focus goes back there from the quantity.
    app->precoController()->setFocus();
    QTest::keyClick(app->precoController(), Qt::Key_Return);
    // Products made by produto() share one price, so two of the second cost 9,00, and 4,50 + 9,00
    // gives the total of 13,50.
    QTRY_COMPARE(ouvidos.ultimo(), QStringLiteral("Item adicionado: Açúcar cristal 1 kg, quantidade 2, R$ 9,00. Total R$ 13,50"));

    auto remover = app->findChildren<QToolButton *>(QStringLiteral("removerItem"));
    QCOMPARE(remover.size(), qsizetype(2));
    // Removes the line of 4,50, which leaves 13,50 - 4,50 = 9,00. The payments further down are
    // measured against this amount.
    remover.first()->click();
    QTRY_COMPARE(ouvidos.ultimo(), QStringLiteral("Item removido: Café torrado 500 g. Total R$ 9,00"));
    // Counts what was heard since the last clearing: first item added, second product found,
    // second item added, first item removed. A text told twice would show here.
    QCOMPARE(ouvidos.textos().size(), qsizetype(4));

    ouvidos.limpar();
    // 9,00 - 5,00 leaves 4,00 to pay. The 10,00 in cash that follow make 15,00 paid, so the text
    // changes from what is left to a change of 6,00.
    QCOMPARE(pagar(*app, QStringLiteral("Cartão=5")), QString());
    QTRY_COMPARE(ouvidos.textos(), QStringList{QStringLiteral("Pagamento adicionado: Cartão, R$ 5,00. Restante a pagar R$ 4,00")});
    QCOMPARE(ouvidos.focos(), QStringList{QStringLiteral("formaPagamento")});
    QCOMPARE(pagar(*app, QStringLiteral("Dinheiro=10")), QString());
    QTRY_COMPARE(ouvidos.ultimo(), QStringLiteral("Pagamento adicionado: Dinheiro, R$ 10,00. Troco R$ 6,00"));
    app->findChildren<QToolButton *>(QStringLiteral("removerPagamento")).last()->click();
    QTRY_COMPARE(ouvidos.ultimo(), QStringLiteral("Pagamento removido: Dinheiro. Restante a pagar R$ 4,00"));
    // A payment refused is told by its error dialog, not as a payment.
    QCOMPARE(pagar(*app, QStringLiteral("Cartão=5")), QStringLiteral("O valor de pagamento não pode superar o valor dos itens!"));
    // Two payments added and one removed. The refused card, 5,00 + 5,00 against 9,00, must not add
    // a fourth text.
    QCOMPARE(ouvidos.textos().size(), qsizetype(3));

    // The totals are text a reader reads again at will: labels named by what they show.
    for (const auto &[nome, texto] : {std::pair{"totalItens", "Total itens: R$ 9,00"},
                                       std::pair{"totalPagamentos", "Total pagamentos: R$ 5,00"}}) {
        // Asks the accessibility interface, which is what a reader sees, and not the label's own
        // text.
        QAccessibleInterface *i = QAccessible::queryAccessibleInterface(app->findChild<QLabel *>(QString::fromLatin1(nome)));
        QVERIFY(i);
        QCOMPARE(i->role(), QAccessible::StaticText);
        QCOMPARE(i->text(QAccessible::Name), QString::fromUtf8(texto));
        QVERIFY(!i->state().invisible);
    }
    // Nothing of it is drawn: the carrier has no size.
    auto *carrier = app->findChild<QWidget *>(QString::fromLatin1(ScreenReader::kCarrierName));
    QVERIFY(carrier);
    QVERIFY(carrier->size().isEmpty());
}

void BalcoCaixaAppTest::itemBodyExact()
{
    // A device description longer than 250 characters is sent cut.
    device->nome = QString(300, QLatin1Char('A'));
    // Works out the full description with the same function the screen's facts go through, so the
    // expected text holds whatever format that function writes.
    const QString pc = DeviceUtils::deviceInfoJson(device->facts());
    // Makes sure that there is something to cut; with a shorter text the check on the 250
    // characters would pass without proving anything.
    QVERIFY(pc.size() > 250);
    cupom = cupomVazio(42);
    // Table 2 is the branch's wholesale table here, which is where "precoAtacado":4.0 in the
    // expected body comes from.
    auto app = abrirTela(2);
    QVERIFY(carregada(*app));
    buscar(*app, QStringLiteral("7891000101001"));
    app->quantidadeController()->selectAll();
    QTest::keyClicks(app->quantidadeController(), QStringLiteral("2,5"));
    app->precoController()->selectAll();
    // Three decimals on purpose: the price is rounded to cents before it is sent, so 10,567 must
    // become 10.57.
    QTest::keyClicks(app->precoController(), QStringLiteral("10,567"));
    QTest::keyClick(app->precoController(), Qt::Key_Return);
    QTRY_COMPARE(app->state().itens.size(), qsizetype(1));

    // Compared with the order of its keys. The address is the one of the Wi-Fi, whereas finishing
    // or cancelling a sale sends the public one. "cpfcnpj" is an empty text and not null, because
    // no CPF was typed.
    OJson esperado = OJson::parse(R"({"idFilial":11,"idPdv":101,"idOperador":5,"numCupom":42,"codigoBarras":"7891000101001",
        "qtdDoItem":2.5,"precoDoItem":10.57,"valorAliquota":18.0,"tipoDaAliquota":"T","sequencia":1,
        "codigoProdutoRetaguarda":1001,"numeroCaixa":101,"tipoCupom":"NF","pNCM":"21069090","AliquotaNCMFederal":0,
        "AliquotaNCMEstadual":0,"sequenciaVariacaoPacote":0,"qtdUnidadePacote":0,"qtdAtacado":10.0,"precoAtacado":4.0,
        "origemCanalVenda":"TARVICO","cpfcnpj":"","idClientePontuacao":null,"docClientePontuacao":null,
        "nomeClientePontuacao":null,"pontuacaoUtilizada":0,"pcOrigem":"","ipOrigem":"192.168.0.23",
        "macAdressOrigem":null,"configAtual":""})");
    // The first 250 characters; the rest of the description is dropped.
    esperado["pcOrigem"] = pc.left(250).toStdString();
    const auto post = api->requestsTo(QStringLiteral("Cupom/VendaItem")).first();
    QCOMPARE(QString::fromStdString(post.orderedJson().dump()), QString::fromStdString(esperado.dump()));
    // The screen keeps the rounded price as well, so its total agrees with the server's.
    QCOMPARE(app->state().itens.first().preco, 10.57);
    // 10,57 x 2,5 = 26,425, shown as 26,43.
    QCOMPARE(titulosItens(*app).first(), QStringLiteral("#1 - Café torrado 500 g - R$ 10,57 x 2,5 = R$ 26,43"));
}

void BalcoCaixaAppTest::doubleEnterWhilePostingAddsOneItem()
{
    // The reply is held back for 300 ms, to leave time for a second Enter while the post is still
    // running.
    api->on("POST", QStringLiteral("Cupom/VendaItem"), FakeApi::Reply::ok(true).after(300));
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    buscar(*app, QStringLiteral("7891000101001"));
    QTest::keyClick(app->precoController(), Qt::Key_Return);
    // Waits until the post is really under way, so that the second Enter falls into it and not
    // before it.
    QTRY_VERIFY(app->adicionando());
    QVERIFY(!app->findChild<QToolButton *>(QStringLiteral("adicionarItem"))->isEnabled());
    // While adicionando() holds, a further Enter has to be dropped without a message. Otherwise
    // the same product would be posted and charged twice.
    QTest::keyClick(app->precoController(), Qt::Key_Return);
    QTRY_COMPARE(app->state().itens.size(), qsizetype(1));
    QTRY_VERIFY(!app->adicionando());
    QCOMPARE(api->requestsTo(QStringLiteral("Cupom/VendaItem")).size(), qsizetype(1));
    QVERIFY(!openDialog());
}

// The rows show the order of the checks: quantity, price, product chosen, EAN. The first row
// breaks two rules at once, and the quantity's message must win.
void BalcoCaixaAppTest::addChecksInOrder_data()
{
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("qtd");
    QTest::addColumn<QString>("preco");
    QTest::addColumn<QString>("texto");
    // The accents are separate combining characters, as the screen stores these texts. They look
    // the same as composed letters but have other bytes, so an ordinary "á" typed here would not
    // match.
    const QString qtdInvalida = QStringLiteral(u"Quantidade inva\u0301lida");
    const QString precoInvalido = QStringLiteral(u"Prec\u0327o inva\u0301lido");
    QTest::newRow("qtd 0 vence o preço") << "7891000101001" << "0" << "abc" << qtdInvalida;
    QTest::newRow("qtd negativa") << "7891000101001" << "-1" << "1" << qtdInvalida;
    QTest::newRow("qtd vazia") << "7891000101001" << "" << "1" << qtdInvalida;
    QTest::newRow("preço negativo") << "7891000101001" << "1" << "-0,01" << precoInvalido;
    QTest::newRow("preço texto") << "7891000101001" << "1" << "x" << precoInvalido;
    QTest::newRow("sem produto") << "" << "1" << "1" << QStringLiteral(u"Produto na\u0303o selecionado");
    QTest::newRow("sem EAN") << "SEMEAN" << "1" << "1" << QStringLiteral("Produto sem EAN");
}

void BalcoCaixaAppTest::addChecksInOrder()
{
    QFETCH(QString, codigo);
    QFETCH(QString, qtd);
    QFETCH(QString, preco);
    QFETCH(QString, texto);
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    // The row without a code leaves the screen without a chosen product, and its quantity and
    // price are valid so that the check on the product is reached.
    if (!codigo.isEmpty())
        buscar(*app, codigo);
    // Set directly and after the search, because finding a product writes the price into its
    // field.
    app->quantidadeController()->setText(qtd);
    app->precoController()->setText(preco);
    // Calls the action itself and not a key, so the row is tested without regard to which field
    // has the focus.
    launch(app->adicionarItem());
    QCOMPARE(erroAberto().toUtf8(), texto.toUtf8());
    fecharDialogo();
    QVERIFY(api->requestsTo(QStringLiteral("Cupom/VendaItem")).isEmpty());
    // After a refusal the fields keep what was typed, so the operator can correct it instead of
    // starting again.
    QCOMPARE(app->quantidadeController()->text(), qtd);
    QCOMPARE(app->precoController()->text(), preco);
}

void BalcoCaixaAppTest::searchNotFoundAndEmptyCode()
{
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    QTRY_VERIFY(app->codigoProdutoController()->hasFocus());
    // Drops the requests of the loading, so that an empty list below means the empty code was
    // refused on the screen.
    api->clear();
    QTest::keyClick(app->codigoProdutoController(), Qt::Key_Return);
    QCOMPARE(erroAberto().toUtf8(), QStringLiteral(u"EAN inva\u0301lido").toUtf8());
    fecharDialogo();
    QVERIFY(api->apiRequests().isEmpty());

    // A product is chosen first, so that the next, unknown code can be seen to clear it along with
    // its price.
    buscar(*app, QStringLiteral("7891000101001"));
    app->codigoProdutoController()->setText(QStringLiteral("789 999"));
    QTest::keyClick(app->codigoProdutoController(), Qt::Key_Return);
    QCOMPARE(erroAberto(), QStringLiteral("Produto nao encontrado"));
    // The space typed inside the code has to arrive encoded as %20.
    QCOMPARE(api->requestsTo(QStringLiteral("produtos/Produtos")).last().target,
             QByteArray("/produtos/Produtos?unico=true&eanProdutos=789%20999&buscaEan=true"));
    // After "not found" nothing of the earlier product may stay, or Enter in the price would sell
    // the wrong article.
    QVERIFY(!app->state().produtoSelecionado);
    QVERIFY(app->codigoProdutoController()->text().isEmpty());
    QVERIFY(app->precoController()->text().isEmpty());
    fecharDialogo();
    QTRY_VERIFY(app->codigoProdutoController()->hasFocus());

    // A reply that can't be read, as the id is text where a number belongs. It counts as a failed
    // search, not as a product not found.
    api->on("GET", QStringLiteral("produtos/Produtos"), FakeApi::Reply::ok(Json::parse(R"({"idProduto": "x"})")));
    app->codigoProdutoController()->setText(QStringLiteral("123"));
    QTest::keyClick(app->codigoProdutoController(), Qt::Key_Return);
    QCOMPARE(erroAberto(), QStringLiteral("Erro ao buscar o produto"));
    fecharDialogo();
    // The two cases part here: after an error the code stays for another try, whereas a product
    // not found empties the field.
    QCOMPARE(app->codigoProdutoController()->text(), QStringLiteral("123"));
}

// A line counts only once the server has taken it. When the post fails, the coupon stays empty and
// product, price and code stay in place, so pressing Enter again is a full retry.
void BalcoCaixaAppTest::failedItemPostKeepsTheFields()
{
    api->on("POST", QStringLiteral("Cupom/VendaItem"), FakeApi::Reply::fail(QStringLiteral("cupom fechado")));
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    buscar(*app, QStringLiteral("7891000101001"));
    QTest::keyClick(app->precoController(), Qt::Key_Return);
    QCOMPARE(erroAberto(), QStringLiteral("Erro ao adicionar o item"));
    fecharDialogo();
    QVERIFY(app->state().itens.isEmpty());
    QVERIFY(app->state().produtoSelecionado);
    QCOMPARE(app->precoController()->text(), QStringLiteral("4,50"));
    QCOMPARE(app->codigoProdutoController()->text(), QStringLiteral("7891000101001"));
    QVERIFY(!app->adicionando());
}

// Two numberings must not be mixed up. The "#1" on the screen is counted anew after a removal,
// while "sequencia" is the line's key on the server and stays. After 1 is removed from 1, 2, 3 the
// rows read #1 and #2 with the keys 2 and 3, and the next line gets 3 + 1 = 4.
void BalcoCaixaAppTest::removeKeepsSequenciasAndNextIsHighestPlusOne()
{
    cupom["itensCupons"] = Json::array({itemCupom(QStringLiteral("7891000101001"), 1, 4.5, 1.0),
                                        itemCupom(QStringLiteral("7891000101002"), 2, 7.65, 1.0),
                                        itemCupom(QStringLiteral("7891000101003"), 3, 8.0, 1.0)});
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    auto *remover = app->findChildren<QToolButton *>(QStringLiteral("removerItem")).first();
    QCOMPARE(remover->accessibleName(), QStringLiteral("Remover item 1, Café torrado 500 g"));
    // Keyboard: the delete button takes the focus and Space presses it.
    remover->setFocus(Qt::TabFocusReason);
    QTest::keyClick(remover, Qt::Key_Space);
    QTRY_COMPARE(app->state().itens.size(), qsizetype(2));
    // Restored lines are not posted again, so the first request on this path is the DELETE.
    const auto del = api->requestsTo(QStringLiteral("Cupom/VendaItem")).first();
    QCOMPARE(del.method, QByteArray("DELETE"));
    // A copy that can be changed: the time of sale is checked on its own and then blanked, so that
    // the rest can be compared as one text.
    auto corpo = del.orderedJson();
    QVERIFY(corpo["dataVenda"].is_string());
    // A time read back as local time carries no "Z" and no offset in its text; the server gets the
    // till's own clock time.
    const QDateTime data = QDateTime::fromString(QString::fromStdString(corpo["dataVenda"].get<std::string>()), Qt::ISODateWithMs);
    QVERIFY(data.isValid() && data.timeSpec() == Qt::LocalTime);
    // A minute of room covers a slow run, in either direction.
    QVERIFY(qAbs(data.secsTo(QDateTime::currentDateTime())) < 60);
    corpo["dataVenda"] = "*";
    QCOMPARE(QString::fromStdString(corpo.dump()),
             QStringLiteral(R"({"idFilial":11,"idCupom":42,"sequencia":1,"numeroCaixa":101,"tipoCupom":"NF","idOperador":5,)"
                            R"("ean":"7891000101001","sku":1001,"dataVenda":"*","quantidade":1.0,"qtdVariacao":0})"));
    QTRY_COMPARE(titulosItens(*app).size(), 2);
    QVERIFY(titulosItens(*app).first().startsWith(QStringLiteral("#1 - Açúcar")));
    QCOMPARE(app->state().itens.at(0).sequencia, 2);
    QCOMPARE(app->state().itens.at(1).sequencia, 3);

    // A line added leaves the rows on show as they are and adds its own.
    const QPointer<QWidget> primeira = app->findChildren<QLabel *>(QStringLiteral("tituloItem")).first()->parentWidget();
    buscar(*app, QStringLiteral("7891000101001"));
    QTest::keyClick(app->precoController(), Qt::Key_Return);
    QTRY_COMPARE(app->state().itens.size(), qsizetype(3));
    const auto post = api->requestsTo(QStringLiteral("Cupom/VendaItem")).last();
    // Highest key plus one, not the count of lines plus one: two lines are left, which would give
    // 3, a key already in use.
    QCOMPARE(post.json()["sequencia"], Json(4));
    QTRY_COMPARE(titulosItens(*app).size(), 3);
    // The guarded pointer turns null if its row is deleted, so this proves that adding a line did
    // not rebuild the rows already there.
    QVERIFY(primeira && primeira->isVisible());
    QVERIFY(titulosItens(*app).last().startsWith(QStringLiteral("#3 - Café")));

    // When the DELETE fails the line stays on the screen, since it is still part of the coupon on
    // the server.
    api->on("DELETE", QStringLiteral("Cupom/VendaItem"), FakeApi::Reply::fail(QStringLiteral("não")));
    QTest::mouseClick(app->findChildren<QToolButton *>(QStringLiteral("removerItem")).first(), Qt::LeftButton);
    QCOMPARE(erroAberto(), QStringLiteral("Erro ao remover o item"));
    fecharDialogo();
    QCOMPARE(app->state().itens.size(), qsizetype(3));
}

// Three closings: refused because the coupon has an item, accepted once it is empty, and failing
// on the server, which ends the operator's session.
void BalcoCaixaAppTest::closingTheMovement()
{
    cupom["itensCupons"] = Json::array({itemCupom(QStringLiteral("7891000101001"), 1, 4.5, 1.0)});
    api->on("DELETE", QStringLiteral("Cupom/AberturaFechamentoCaixa"), FakeApi::Reply::ok(nullptr));
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    auto *menu = app->findChild<QToolButton *>(QStringLiteral("menuCaixaButton"));
    QStringList entradas;
    for (auto *a : menu->menu()->actions())
        entradas << (a->isSeparator() ? QStringLiteral("---") : a->text());
    QCOMPARE(entradas, (QStringList{"Fechar Movimento", "---", "Config Impressão", "---", "Lista de Aberturas e Fechamentos"}));
    // The entry is taken by its place, first in the menu, which the comparison above has just
    // confirmed.
    QAction *fechar = menu->menu()->actions().first();

    fechar->trigger();
    QTRY_VERIFY(openDialog());
    QVERIFY(textoDoDialogo(openDialog()).contains(QStringLiteral("Deseja realmente fechar o movimento ?")));
    fecharDialogo(QStringLiteral("Confirmar"));
    // The question comes first and the refusal after "Confirmar", with no DELETE sent.
    QCOMPARE(erroAberto(), QStringLiteral("O movimento nao pode ser fechado pois possui itens ou pagamentos"));
    fecharDialogo();
    // The one request is the GET of the loading.
    QVERIFY(api->requestsTo(QStringLiteral("Cupom/AberturaFechamentoCaixa")).size() == 1);

    QTest::mouseClick(app->findChild<QToolButton *>(QStringLiteral("removerItem")), Qt::LeftButton);
    // Waits for the server's answer to the removal; a closing tried before it would still find the
    // item and be refused.
    QTRY_VERIFY(app->state().itens.isEmpty());
    QTRY_VERIFY(!openDialog());
    fechar->trigger();
    QTRY_VERIFY(openDialog());
    fecharDialogo(QStringLiteral("Confirmar"));
    QTRY_VERIFY(!app->movimentoAberto());
    const auto del = api->requestsTo(QStringLiteral("Cupom/AberturaFechamentoCaixa")).last();
    QCOMPARE(del.method, QByteArray("DELETE"));
    // The body holds nothing but the id which the loading brought, 77.
    QCOMPARE(QString::fromLatin1(del.body), QStringLiteral(R"({"idAberturaFechamentoCaixa":77})"));
    QVERIFY(app->findChild<QPushButton *>(QStringLiteral("abrirCaixa"))->isVisible());

    // A failed closing logs the operator out on "OK".
    api->on("GET", QStringLiteral("Cupom/AberturaFechamentoCaixa"), FakeApi::Reply::ok(77));
    // Set after the first closing has succeeded, for the second screen opened below.
    api->on("DELETE", QStringLiteral("Cupom/AberturaFechamentoCaixa"), FakeApi::Reply::fail(QStringLiteral("x")));
    // The server's coupon still holds the item, as the fake does not follow removals. Without this
    // the second screen would load it and refuse the closing before any DELETE.
    cupom = cupomVazio();
    auto outra = abrirTela();
    QVERIFY(carregada(*outra));
    outra->findChild<QToolButton *>(QStringLiteral("menuCaixaButton"))->menu()->actions().first()->trigger();
    QTRY_VERIFY(openDialog());
    fecharDialogo(QStringLiteral("Confirmar"));
    // A failed closing shows the same text as a failed lookup of the movement, and its "OK" also
    // logs the operator out.
    QCOMPARE(erroAberto(), QStringLiteral("Erro ao buscar abertura/fechamento"));
    fecharDialogo();
    QVERIFY(!BalcoController::instance().operadorLogado());
}

// Goes through the moments at which the CPF is checked: the eleventh digit, Enter, and leaving the
// field. A refused CPF is emptied at once, so it can't reach an item.
void BalcoCaixaAppTest::cpfChecks()
{
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    auto *cpf = app->cpfController();
    QCOMPARE(cpf->accessibleName(), QStringLiteral("CPF"));
    QVERIFY(!cpf->isReadOnly());
    cpf->setFocus();
    // Ten digits are still incomplete, so nothing is said yet. The dots and the dash are put in
    // while typing.
    QTest::keyClicks(cpf, QStringLiteral("1234567890"));
    QVERIFY(!openDialog());
    QCOMPARE(cpf->text(), QStringLiteral("123.456.789-0"));
    // The eleventh digit completes the number and starts the check. 123456789 calls for the check
    // digits 09, so 00 is refused.
    QTest::keyClicks(cpf, QStringLiteral("0"));
    QCOMPARE(erroAberto().toUtf8(), kCpfInvalido);
    QVERIFY(cpf->text().isEmpty());
    fecharDialogo();

    // Enter on an empty field refuses it too.
    cpf->setFocus();
    // The one case here where an empty field is refused: Enter asks for a CPF to be taken, while
    // merely leaving the empty field does not.
    QTest::keyClick(cpf, Qt::Key_Return);
    QCOMPARE(erroAberto().toUtf8(), kCpfInvalido);
    fecharDialogo();

    // Leaving an incomplete CPF by Tab refuses it; leaving an empty one says nothing.
    cpf->setFocus();
    QTest::keyClicks(cpf, QStringLiteral("529"));
    QTest::keyClick(cpf, Qt::Key_Tab);
    QCOMPARE(erroAberto().toUtf8(), kCpfInvalido);
    fecharDialogo();
    QVERIFY(cpf->text().isEmpty());

    // A valid CPF and Enter go on to the product code; the CPF goes with the item.
    cpf->setFocus();
    QTest::keyClicks(cpf, QStringLiteral("52998224725"));
    QVERIFY(!openDialog());
    QTest::keyClick(cpf, Qt::Key_Return);
    QTRY_VERIFY(app->codigoProdutoController()->hasFocus());
    QTest::keyClicks(app->codigoProdutoController(), QStringLiteral("7891000101001"));
    QTest::keyClick(app->codigoProdutoController(), Qt::Key_Return);
    QTRY_VERIFY(app->precoController()->hasFocus());
    QTest::keyClick(app->precoController(), Qt::Key_Return);
    QTRY_COMPARE(app->state().itens.size(), qsizetype(1));
    // The item carries the CPF as the field shows it, with dots and dash.
    QCOMPARE(api->requestsTo(QStringLiteral("Cupom/VendaItem")).first().json()["cpfcnpj"], Json("529.982.247-25"));
    // From the first item on, the customer's document can no longer be changed by typing, though
    // it stays in view.
    QVERIFY(cpf->isReadOnly());
    QVERIFY(cpf->isVisible());
}

// Closing the product list without a choice drops the product found before. The price then reads
// "0,00", not empty as after a sale, and the typed code stays in its field.
void BalcoCaixaAppTest::pickerClosedEmptyClearsTheProduct()
{
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    buscar(*app, QStringLiteral("7891000101001"));
    app->codigoProdutoController()->setText(QStringLiteral("7891000101001"));
    QTest::mouseClick(app->findChild<QToolButton *>(QStringLiteral("listaProdutos")), Qt::LeftButton);
    // Checks the dialog by its type, since the search window is what the button must open.
    QTRY_VERIFY(qobject_cast<BuscarProdutoDialog *>(openDialog()));
    openDialog()->reject();
    QTRY_VERIFY(!app->state().produtoSelecionado);
    QCOMPARE(app->precoController()->text(), QStringLiteral("0,00"));
    QCOMPARE(app->codigoProdutoController()->text(), QStringLiteral("7891000101001"));
    QTRY_VERIFY(app->codigoProdutoController()->hasFocus());
}

void BalcoCaixaAppTest::rebuildEmptiesAndReloads()
{
    cupom["itensCupons"] = Json::array({itemCupom(QStringLiteral("7891000101001"), 1, 4.5, 1.0, "52998224725")});
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    // Product, tab and instalments are all moved away from their start values, so that the checks
    // after the rebuild show which of them it resets.
    buscar(*app, QStringLiteral("7891000101002"));
    app->findChild<QPushButton *>(QStringLiteral("pagamentos"))->click();
    QCOMPARE(app->state().abaAtual, 1);
    app->escolherParcelas(3);

    cupom = cupomVazio(43);
    // The checks right after this line run without waiting, so they see the screen emptied before
    // the server has answered.
    launch(app->rebuildCaixaApp());
    QVERIFY(app->state().carregando);
    QVERIFY(app->state().itens.isEmpty());
    QVERIFY(!app->state().produtoSelecionado);
    QCOMPARE(app->state().abaAtual, 0);
    // A stand-by number while the coupon loads; the 43 from the server takes its place below.
    QCOMPARE(*app->state().numCupom, 1);
    QVERIFY(app->cpfController()->text().isEmpty());
    QCOMPARE(app->quantidadeController()->text(), QStringLiteral("1"));
    QVERIFY(carregada(*app));
    QCOMPARE(*app->state().numCupom, 43);
    QCOMPARE(app->findChild<QLabel *>(QStringLiteral("tituloCupom"))->text(), QStringLiteral("Cupom de Venda: 43"));
    // The coupon before had a line with a document and so a read-only field. The new one is empty,
    // and the CPF can be typed again.
    QVERIFY(!app->cpfController()->isReadOnly());
    QTRY_VERIFY(app->codigoProdutoController()->hasFocus());
    // The instalments chosen stay as they were.
    QCOMPARE(app->state().numParcelas, 3);
}

void BalcoCaixaAppTest::helpers()
{
    // The limit is 30 characters, and a name of exactly 30 passes whole. One of 31 is cut to 30
    // with "..." added, so the result is longer than the name it shortens.
    QCOMPARE(BalcoCaixaApp::nomeCurto(QString(30, QLatin1Char('a'))), QString(30, QLatin1Char('a')));
    QCOMPARE(BalcoCaixaApp::nomeCurto(QString(31, QLatin1Char('a'))), QString(30, QLatin1Char('a')) + QStringLiteral("..."));
    const Produto p = Produto::fromJson(produto(1, QStringLiteral("1"), QStringLiteral("x")));
    Filiais f = AppController::instance().funcionario->filiais.first();
    QCOMPARE(BalcoCaixaApp::precoTabela(p, f, 1), 4.5);
    // A table the product has no price in, or no table at all, gives 0.0 and no failure.
    QCOMPARE(BalcoCaixaApp::precoTabela(p, f, 9), 0.0);
    QCOMPARE(BalcoCaixaApp::precoTabela(p, f, std::nullopt), 0.0);
    // The same table 1, asked by another branch: the product's prices belong to branch 11, so the
    // result is 0.0 again.
    f.idFilial = 12;
    QCOMPARE(BalcoCaixaApp::precoTabela(p, f, 1), 0.0);
    ItemCupomBalco semEan{Produto::fromJson(produto(7, QString(), QStringLiteral("x"))), 1, 1.0, 1.0};
    QCOMPARE(BalcoCaixaApp::subtituloItem(semEan), QStringLiteral("Código: 7 - EAN não encontrado"));
}

// Each row plays its steps through pagar(). "erro" belongs to the last step, as those before it
// must be accepted, and "postados" counts the requests to the server: cash stays on the screen and
// does not count.
void BalcoCaixaAppTest::paymentsAndChange_data()
{
    QTest::addColumn<Json>("itens");
    QTest::addColumn<QStringList>("passos");
    QTest::addColumn<QString>("erro");      // of the last step; empty: accepted
    QTest::addColumn<QString>("pagos");     // the totals line
    QTest::addColumn<QString>("troco");     // empty: not shown
    QTest::addColumn<int>("postados");

    // 15,00 x 2,0 = 30,00.
    const Json trinta = Json::array({itemCupom(QStringLiteral("7891000101001"), 1, 15.0, 2.0)});
    // 0.1 x 3.0 is not exactly 0.3 in binary floating point, so this line tests that paying 0,30
    // is not upset by the last digits.
    const Json tresDez = Json::array({itemCupom(QStringLiteral("7891000101001"), 1, 0.1, 3.0)});
    const QString acima = QStringLiteral(u"O valor de pagamento n\u00e3o pode superar o valor dos itens!");
    // Cash may exceed the total, 50,00 - 30,00 = 20,00 of change, and it is not posted.
    QTest::newRow("cash 50 on 30: change 20") << trinta << QStringList{"Dinheiro=50"} << QString()
                                              << "Total pagamentos: R$ 50,00" << "Troco: R$ 20,00" << 0;
    QTest::newRow("cash 20 on 30: no change") << trinta << QStringList{"Dinheiro=20"} << QString()
                                              << "Total pagamentos: R$ 20,00" << QString() << 0;
    // 10,00 + 20,00 is exactly 30,00. The limit itself is allowed, and of the two payments only
    // the card is posted.
    QTest::newRow("card equal to what is left") << trinta << QStringList{"Dinheiro=10", "Cartão=20"} << QString()
                                                << "Total pagamentos: R$ 30,00" << QString() << 1;
    // 10,00 + 20,01 = 30,01, one cent over. The card is refused before any request, and the total
    // stays at the cash already there.
    QTest::newRow("card one cent more") << trinta << QStringList{"Dinheiro=10", "Cartão=20,01"} << acima
                                        << "Total pagamentos: R$ 10,00" << QString() << 0;
    QTest::newRow("3 x 0,10 paid with 0,30") << tresDez << QStringList{"PIX=0,30"} << QString()
                                             << "Total pagamentos: R$ 0,30" << QString() << 1;
    // 19,90 + 10,10 must count as 30,00 to the cent, so that the card is taken as filling the
    // coupon exactly.
    QTest::newRow("10,10 on top of 20 cash") << trinta << QStringList{"Dinheiro=19,90", "Cartão=10,10"} << QString()
                                             << "Total pagamentos: R$ 30,00" << QString() << 1;
    // Any amount that reads is taken: zero, and a negative one (within the items when posted).
    QTest::newRow("zero card accepted") << trinta << QStringList{"Cartão=0"} << QString()
                                        << "Total pagamentos: R$ 0,00" << QString() << 1;
    QTest::newRow("negative cash accepted") << trinta << QStringList{"Dinheiro=-5"} << QString()
                                            << "Total pagamentos: R$ -5,00" << QString() << 0;
    // 10,00 - 5,00 = 5,00. The limit looks at the sum, and a negative amount stays under it, so
    // the payment is posted.
    QTest::newRow("negative card accepted") << trinta << QStringList{"Dinheiro=10", "PIX=-5"} << QString()
                                            << "Total pagamentos: R$ 5,00" << QString() << 1;
    QTest::newRow("text refused") << trinta << QStringList{"Cartão=abc"} << "Valor invalido!"
                                  << "Total pagamentos: R$ 0,00" << QString() << 0;
    // The card takes two instalments and the cash follows. Choosing "Dinheiro" has put the count
    // back to 1x, so the cash is accepted.
    QTest::newRow("cash in two instalments") << trinta << QStringList{"Cartão@2=5", "Dinheiro=10"} << QString()
                                             << "Total pagamentos: R$ 15,00" << QString() << 1;
    // The customer is asked for before the instalments dialog opens, so pagar() meets the error
    // directly.
    QTest::newRow("loyalty without a customer") << trinta << QStringList{"Fidelidade=10"}
                                                << "Para pagamento fidelidade e necessario selecionar um cliente"
                                                << "Total pagamentos: R$ 0,00" << QString() << 0;
}

void BalcoCaixaAppTest::paymentsAndChange()
{
    QFETCH(Json, itens);
    QFETCH(QStringList, passos);
    QFETCH(QString, erro);
    QFETCH(QString, pagos);
    QFETCH(QString, troco);
    QFETCH(int, postados);
    cupom["itensCupons"] = itens;
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    QString ultimo;
    for (const auto &passo : passos) {
        // Stops the row when a step before the last was refused, and prints that step's message.
        QVERIFY2(ultimo.isEmpty(), qPrintable(ultimo));
        ultimo = pagar(*app, passo);
    }
    QCOMPARE(ultimo, erro);
    QCOMPARE(rotulo(*app, "totalPagamentos"), pagos);
    // An empty "troco" in the table stands for the label being hidden, which is how rotulo()
    // reports it.
    QCOMPARE(rotulo(*app, "troco"), troco);
    // Counts the posts of payments alone; nothing in these rows removes one, so there is no DELETE
    // in the number.
    QCOMPARE(api->requestsTo(QStringLiteral("Cupom/TempPagamentosCupom")).size(), qsizetype(postados));
    // What was refused stays typed for the operator to correct.
    if (!erro.isEmpty())
        QVERIFY(!app->valorPagamentoController()->text().isEmpty());
    QTRY_VERIFY(!app->pagando());
}

// Follows the instalments box and the proposed amount as the method changes. The amount proposed
// is the total less what is paid, and the box offers 1x up to the method's maximum.
void BalcoCaixaAppTest::choosingAMethod()
{
    auto app = telaCom30();
    QVERIFY(app);
    app->findChild<QPushButton *>(QStringLiteral("pagamentos"))->click();
    QTRY_VERIFY(app->findChild<QComboBox *>(QStringLiteral("formaPagamento"))->hasFocus());
    auto *formas = app->findChild<QComboBox *>(QStringLiteral("formaPagamento"));
    auto *parcelas = app->findChild<QComboBox *>(QStringLiteral("parcelas"));
    // Nothing is chosen at first, so the operator has to pick a method, and the instalments box
    // offers 1x until then.
    QCOMPARE(formas->currentIndex(), -1);
    QCOMPARE(formas->count(), 4);
    QCOMPARE(formas->itemText(1), QStringLiteral("Cartão"));
    QCOMPARE(parcelas->count(), 1);
    QCOMPARE(parcelas->itemText(0), QStringLiteral("1x"));

    escolher(formas, 1);
    // Nothing is paid yet, so the whole 30,00 is proposed. "Cartão" allows up to 3, hence three
    // entries.
    QCOMPARE(app->valorPagamentoController()->text(), QStringLiteral("30,00"));
    QCOMPARE(parcelas->count(), 3);
    QCOMPARE(parcelas->itemText(2), QStringLiteral("3x"));
    escolher(parcelas, 2);
    QCOMPARE(app->state().numParcelas, 3);
    // Another method sets the count back to 1x; one without a maximum offers only 1x.
    escolher(formas, 3);
    QCOMPARE(app->state().numParcelas, 1);
    QCOMPARE(parcelas->count(), 1);
    QCOMPARE(parcelas->currentText(), QStringLiteral("1x"));
    escolher(formas, 0);
    escolher(parcelas, 0);
    // Cash chosen and then 2x is refused on adding.
    QCOMPARE(pagar(*app, QStringLiteral("Dinheiro=35")), QString());
    // An accepted payment leaves the form empty, with no method chosen, for the next one.
    QCOMPARE(formas->currentIndex(), -1);
    QVERIFY(app->valorPagamentoController()->text().isEmpty());
    // The payments beyond the items: what is left is negative, and shown as it is.
    escolher(formas, 1);
    // 30,00 - 35,00 = -5,00.
    QCOMPARE(app->valorPagamentoController()->text(), QStringLiteral("-5,00"));
    escolher(formas, 0);
    QCOMPARE(app->valorPagamentoController()->text(), QStringLiteral("-5,00"));
}

// The sale screen walked with Tab, on its items and on its payments: each stop is heard with its
// name (the list of payments was a silent stop after "Valor").
void BalcoCaixaAppTest::everyTabStopIsNamed()
{
    auto app = telaCom30();
    QVERIFY(app);
    // An empty list means that Tab met no stop without a name. The items page and the payments
    // page are walked separately, since Tab reaches what is on show.
    QCOMPARE(unnamedTabStops(app.get()), QStringList());
    app->findChild<QPushButton *>(QStringLiteral("pagamentos"))->click();
    QTRY_VERIFY(app->findChild<QComboBox *>(QStringLiteral("formaPagamento"))->hasFocus());
    QCOMPARE(unnamedTabStops(app.get()), QStringList());
}

// Each line's delete button is heard with its line's number as shown and its product or payment
// form; a line removed, the names follow the new numbers.
void BalcoCaixaAppTest::eachLineSaysWhichLine()
{
    // The names a reader reads, top to bottom.
    const auto nomes = [](BalcoCaixaApp &app, const char *botao) {
        auto botoes = app.findChildren<QToolButton *>(QString::fromLatin1(botao));
        // findChildren() gives the order in the object tree, which need not be the order on the
        // screen. Each button's own y counts from its row, so the positions are mapped to the
        // screen widget before they are compared.
        std::sort(botoes.begin(), botoes.end(),
                  [&app](QWidget *a, QWidget *b) { return a->mapTo(&app, QPoint()).y() < b->mapTo(&app, QPoint()).y(); });
        QStringList out;
        // Reads the name through the accessibility interface, so it is the text a reader gets and
        // not just a property of the button.
        for (auto *b : botoes)
            out << QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name);
        return out;
    };
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    for (const auto &ean : {QStringLiteral("7891000101001"), QStringLiteral("7891000101002")}) {
        // The count is taken before the search, and the wait below is for one more, so the second
        // product is not searched while the first is still being posted.
        const auto antes = app->state().itens.size();
        buscar(*app, ean);
        QTest::keyClick(app->precoController(), Qt::Key_Return);
        QTRY_COMPARE(app->state().itens.size(), antes + 1);
    }
    QTRY_COMPARE(nomes(*app, "removerItem"),
                 (QStringList{QStringLiteral("Remover item 1, Café torrado 500 g"), QStringLiteral("Remover item 2, Açúcar cristal 1 kg")}));
    QTest::mouseClick(app->findChildren<QToolButton *>(QStringLiteral("removerItem")).first(), Qt::LeftButton);
    QTRY_COMPARE(app->state().itens.size(), qsizetype(1));
    QTRY_COMPARE(nomes(*app, "removerItem"), QStringList{QStringLiteral("Remover item 1, Açúcar cristal 1 kg")});
    // Nothing drawn says more than before.
    QCOMPARE(titulosItens(*app), QStringList{QStringLiteral("#1 - Açúcar cristal 1 kg - R$ 4,50 x 1,0 = R$ 4,50")});

    // One item of 4,50 is left, so 1,00 and 2,00 both fit under the total.
    QCOMPARE(pagar(*app, QStringLiteral("Cartão=1")), QString());
    QCOMPARE(pagar(*app, QStringLiteral("PIX=2")), QString());
    QTRY_COMPARE(nomes(*app, "removerPagamento"),
                 (QStringList{QStringLiteral("Remover pagamento 1, Cartão"), QStringLiteral("Remover pagamento 2, PIX")}));
    QTest::mouseClick(app->findChildren<QToolButton *>(QStringLiteral("removerPagamento")).first(), Qt::LeftButton);
    QTRY_COMPARE(app->state().pagamentos.size(), qsizetype(1));
    // "PIX" was payment 2 and is called 1 after the removal: the name follows the row on show, not
    // the key on the server.
    QTRY_COMPARE(nomes(*app, "removerPagamento"), QStringList{QStringLiteral("Remover pagamento 1, PIX")});
}

// Checks the exact bodies of adding and removing a payment and how the payments are numbered, then
// that a failure on either side leaves the list as it was.
void BalcoCaixaAppTest::paymentBodiesAndRemoval()
{
    cupom = cupomVazio(42);
    cupom["itensCupons"] = Json::array({itemCupom(QStringLiteral("7891000101001"), 1, 15.0, 2.0)});
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    // The amount is rounded to cents, 12,345 to 12.35, both in the body and in the screen's state.
    QCOMPARE(pagar(*app, QStringLiteral("Cartão@3=12,345")), QString());
    QCOMPARE(pagar(*app, QStringLiteral("PIX=5")), QString());
    const auto posts = api->requestsTo(QStringLiteral("Cupom/TempPagamentosCupom"));
    QCOMPARE(posts.size(), qsizetype(2));
    // The list of loyalty instalments is sent empty for a card; only loyaltyPayment fills it.
    QCOMPARE(QString::fromStdString(posts.at(0).orderedJson().dump()),
             QStringLiteral(R"({"idFilial":11,"idOperador":5,"numeroCaixa":101,"numeroCupom":42,"idFormaPagamento":2,)"
                            R"("idFormaPagamentoFilial":12,"valor":12.35,"numParcelas":3,"parcelasFidelidade":[],"sequencia":1})"));
    QCOMPARE(posts.at(1).json()["sequencia"], Json(2));
    QCOMPARE(app->state().pagamentos.at(0).valor, 12.35);
    QCOMPARE(app->state().pagamentos.at(0).numParcelas, 3);
    QStringList cartoes;
    for (auto *l : app->findChildren<QLabel *>(QStringLiteral("valorPagamentoCupom")))
        cartoes << l->text();
    QCOMPARE(cartoes, (QStringList{"R$ 12,35", "R$ 5,00"}));

    // Removing the first: its DELETE, the other keeps its number, the next one is the highest + 1.
    auto *remover = app->findChildren<QToolButton *>(QStringLiteral("removerPagamento")).first();
    QCOMPARE(remover->accessibleName(), QStringLiteral("Remover pagamento 1, Cartão"));
    QTest::mouseClick(remover, Qt::LeftButton);
    QTRY_COMPARE(app->state().pagamentos.size(), qsizetype(1));
    // The waiting dialog covers the screen while the DELETE runs, and the next payment is typed
    // once it is gone.
    QTRY_VERIFY(!esperaAberta());
    const auto del = api->requestsTo(QStringLiteral("Cupom/TempPagamentosCupom")).last();
    QCOMPARE(del.method, QByteArray("DELETE"));
    // Method, branch method and "sequencia" name the payment to remove; the amount is not sent.
    QCOMPARE(QString::fromLatin1(del.body),
             QStringLiteral(R"({"idFilial":11,"numeroCaixa":101,"numeroCupom":42,"idFormaPagamento":2,"idFormaPagamentoFilial":12,"sequencia":1})"));
    QCOMPARE(app->state().pagamentos.at(0).sequencia, 2);
    // The payment left has number 2, so the next one gets 3. Counting the payments would give 2 a
    // second time.
    QCOMPARE(pagar(*app, QStringLiteral("PIX=1")), QString());
    QCOMPARE(api->requestsTo(QStringLiteral("Cupom/TempPagamentosCupom")).last().json()["sequencia"], Json(3));

    // Failures: the payment is neither added nor removed.
    api->on("POST", QStringLiteral("Cupom/TempPagamentosCupom"), FakeApi::Reply::fail(QStringLiteral("recusado")));
    QCOMPARE(pagar(*app, QStringLiteral("PIX=1")), QStringLiteral("Ocorreu um erro ao tentar adicionar uma forma de pagamento"));
    // The list still holds the two PIX payments of 5,00 and 1,00.
    QCOMPARE(app->state().pagamentos.size(), qsizetype(2));
    api->on("DELETE", QStringLiteral("Cupom/TempPagamentosCupom"), FakeApi::Reply::fail(QStringLiteral("recusado")));
    QTest::mouseClick(app->findChildren<QToolButton *>(QStringLiteral("removerPagamento")).first(), Qt::LeftButton);
    QCOMPARE(erroAberto(), QStringLiteral("Erro ao excluir pagamento"));
    // The waiting dialog must also go when the removal fails, or it would stay over the screen.
    QVERIFY(!esperaAberta());
    fecharDialogo();
    QCOMPARE(app->state().pagamentos.size(), qsizetype(2));
}

// Cash is kept on the screen until the sale is finished. Two cash payments share one line, 10,00 +
// 5,00 = 15,00, under the number 2 that the first of them took after the card.
void BalcoCaixaAppTest::cashLinesStayOnTheScreen()
{
    auto app = telaCom30();
    QVERIFY(app);
    QCOMPARE(pagar(*app, QStringLiteral("Cartão=1")), QString());
    QCOMPARE(pagar(*app, QStringLiteral("Dinheiro=10")), QString());
    QCOMPARE(pagar(*app, QStringLiteral("Dinheiro=5")), QString());
    QCOMPARE(app->state().pagamentos.size(), qsizetype(2));
    QCOMPARE(app->state().pagamentos.at(1).valor, 15.0);
    QCOMPARE(app->state().pagamentos.at(1).sequencia, 2);
    // The card alone was posted.
    QCOMPARE(api->requestsTo(QStringLiteral("Cupom/TempPagamentosCupom")).size(), qsizetype(1));
    // Never sent, so removed from the screen alone.
    api->clear();
    QTest::mouseClick(app->findChildren<QToolButton *>(QStringLiteral("removerPagamento")).last(), Qt::LeftButton);
    QTRY_COMPARE(app->state().pagamentos.size(), qsizetype(1));
    // Removing cash that the server does not know must not ask the server to delete it.
    QVERIFY(api->apiRequests().isEmpty());
    QVERIFY(!openDialog());
}

// "linha" is the row whose button is pressed, "foco" the name of the widget that must have the
// focus afterwards, and "daLinha" the payment beside that button, left empty when the focus goes
// to the method box.
void BalcoCaixaAppTest::removedPaymentKeepsTheFocusInTheSale_data()
{
    QTest::addColumn<int>("linha");
    QTest::addColumn<QString>("foco");
    QTest::addColumn<QString>("daLinha");
    QTest::newRow("sent, removed on the server: the next line") << 0 << "removerPagamento" << "Dinheiro";
    QTest::newRow("cash never sent: the method") << 1 << "formaPagamento" << "";
}

// A payment removed by its button (Space) leaves the focus in the sale: on the next line's
// button, or, with no line after it, on the method that adds the next payment.
void BalcoCaixaAppTest::removedPaymentKeepsTheFocusInTheSale()
{
    QFETCH(int, linha);
    QFETCH(QString, foco);
    QFETCH(QString, daLinha);
    auto app = telaCom30();
    QVERIFY(app);
    // The card is the first row and known to the server; the cash is the second and is not. So the
    // two data rows take the two ways of removing.
    QCOMPARE(pagar(*app, QStringLiteral("Cartão=1")), QString());
    QCOMPARE(pagar(*app, QStringLiteral("Dinheiro=10")), QString());
    // The focus can be followed only in an active window, so the test asks for it and waits.
    app->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app->window()));
    auto botoes = app->findChildren<QToolButton *>(QStringLiteral("removerPagamento"));
    // Sorted by height on the screen, so that "linha" means the row as the operator sees it.
    std::sort(botoes.begin(), botoes.end(), [](auto *a, auto *b) { return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y(); });
    QCOMPARE(botoes.size(), qsizetype(2));
    botoes.at(linha)->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), botoes.at(linha));
    QTest::keyClick(botoes.at(linha), Qt::Key_Space);
    QTRY_COMPARE(app->state().pagamentos.size(), qsizetype(1));
    // Removing on the server brings up the waiting dialog, which takes the focus for a while. The
    // focus is checked after it has closed and the window is active again.
    QTRY_VERIFY(!esperaAberta());
    QTRY_VERIFY(QApplication::activeWindow() == app->window());
    QTRY_VERIFY(QApplication::focusWidget());
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), foco);
    // Both rows have buttons of the same name, so the label beside the focused button tells which
    // line it belongs to.
    if (!daLinha.isEmpty())
        QCOMPARE(QApplication::focusWidget()->parentWidget()->findChild<QLabel *>(QStringLiteral("nomePagamento"))->text(), daLinha);
}

// Restored cash is known to the server, unlike cash typed in this session. One line on the screen
// can therefore stand for several payments there, and removing it has to delete each of them.
void BalcoCaixaAppTest::restoredPaymentsAreRemovedOnTheServer()
{
    cupom["itensCupons"] = Json::array({itemCupom(QStringLiteral("7891000101001"), 1, 15.0, 2.0)});
    cupom["pagamentos"] = Json::parse(R"([
        {"pagamento": {"idFormaPagamento": 1, "idFormaPagamentoFilal": 11, "formaPagamento": "Dinheiro"}, "sequencia": 1, "valor": 10.0},
        {"pagamento": {"idFormaPagamento": 1, "idFormaPagamentoFilal": 11, "formaPagamento": "Dinheiro"}, "sequencia": 3, "valor": 5.0}])");
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    QCOMPARE(app->state().pagamentos.size(), qsizetype(1));
    // A cash line added now joins the restored one; the next posted payment comes after both.
    QCOMPARE(pagar(*app, QStringLiteral("Dinheiro=2")), QString());
    // 10,00 + 5,00 restored and 2,00 typed make 17,00 on one line.
    QCOMPARE(app->state().pagamentos.at(0).valor, 17.0);
    QCOMPARE(pagar(*app, QStringLiteral("PIX=1")), QString());
    // The highest number includes the payments merged away: 3 is taken although no line shows it,
    // so PIX gets 4.
    QCOMPARE(api->requestsTo(QStringLiteral("Cupom/TempPagamentosCupom")).last().json()["sequencia"], Json(4));
    api->clear();
    QTest::mouseClick(app->findChildren<QToolButton *>(QStringLiteral("removerPagamento")).first(), Qt::LeftButton);
    QTRY_COMPARE(app->state().pagamentos.size(), qsizetype(1));
    QStringList apagados;
    for (const auto &r : api->requestsTo(QStringLiteral("Cupom/TempPagamentosCupom")))
        apagados << QString::fromLatin1(r.method) + QLatin1Char(' ') + QString::number(r.json()["sequencia"].get<int>());
    // One DELETE for each restored payment under its own number, and none for the 2,00 that were
    // not sent.
    QCOMPARE(apagados, (QStringList{"DELETE 1", "DELETE 3"}));
}

// A loyalty payment opens a dialog in which the instalments are set. The test goes through an
// amount too high, a cancelled dialog and a payment in three parts, and then checks that the
// finished sale repeats these parts.
void BalcoCaixaAppTest::loyaltyPayment()
{
    cupom = cupomVazio(42);
    cupom["itensCupons"] = Json::array({itemCupom(QStringLiteral("7891000101001"), 1, 15.0, 2.0)});
    // Without a customer the payment would be refused before the dialog opens.
    cupom["cliente"] = Json::parse(R"({"idPessoa": 8, "tipoPessoa": "PF", "documento": "52998224725", "nome": "João"})");
    auto app = abrirTela();
    QVERIFY(carregada(*app));

    // The dialog comes first; what it returns over the items is refused after it.
    auto abrirParcelas = [&](const QString &passo) {
        // The attempt before may still be ending after its error was closed, so the next one waits
        // for it.
        if (!QTest::qWaitFor([&] { return !app->pagando(); }, 5000))
            return false;
        app->findChild<QPushButton *>(QStringLiteral("pagamentos"))->click();
        const QString metodo = passo.section(QLatin1Char('='), 0, 0);
        escolher(app->findChild<QComboBox *>(QStringLiteral("formaPagamento")), indiceForma(*app, QStringLiteral("Fidelidade")));
        if (metodo.contains(QLatin1Char('@')))
            escolher(app->findChild<QComboBox *>(QStringLiteral("parcelas")), metodo.section(QLatin1Char('@'), 1).toInt() - 1);
        // The amount left to pay was filled in when the method was chosen, and the typed one has
        // to replace it.
        app->valorPagamentoController()->selectAll();
        QTest::keyClicks(app->valorPagamentoController(), passo.section(QLatin1Char('='), 1));
        QTest::keyClick(app->valorPagamentoController(), Qt::Key_Return);
        // Stops with the dialog open, so that the test can press "Registrar" or "Cancelar" itself.
        return aberto("adicionarParcelasFidelidadeModal");
    };
    QVERIFY(abrirParcelas(QStringLiteral("Fidelidade=30,01")));
    fecharDialogo(QStringLiteral("Registrar"));
    // 30,01 against 30,00 is refused after "Registrar", with nothing posted.
    QCOMPARE(erroAberto(), QStringLiteral(u"O valor de pagamento n\u00e3o pode superar o valor dos itens!"));
    fecharDialogo();
    QVERIFY(abrirParcelas(QStringLiteral("Fidelidade=30")));
    fecharDialogo(QStringLiteral("Cancelar"));
    QCOMPARE(erroAberto(), QStringLiteral("O metodo de pagamento fidelidade deve conter as parcelas!"));
    fecharDialogo();
    QVERIFY(api->requestsTo(QStringLiteral("Cupom/TempPagamentosCupom")).isEmpty());

    // Two instalments chosen on the screen are the dialog's first proposal.
    QVERIFY(abrirParcelas(QStringLiteral("Fidelidade@2=30")));
    // The count chosen on the screen is proposed in the dialog, but the count set there is the one
    // that is sent.
    QCOMPARE(openDialog()->findChild<QComboBox *>(QStringLiteral("parcelar"))->currentText(), QStringLiteral("2x"));
    // The operator makes it three: the payment goes with three.
    escolher(openDialog()->findChild<QComboBox *>(QStringLiteral("parcelar")), 2);
    fecharDialogo(QStringLiteral("Registrar"));
    QTRY_COMPARE(app->state().pagamentos.size(), qsizetype(1));
    QTRY_VERIFY(!app->pagando());
    const QDate hoje = QDate::currentDate();
    QStringList datas;
    for (int k = 1; k <= 3; ++k) {
        // The due dates are the 5th of the next three months. Counting from the first of the month
        // keeps the month right on its last days: from 31 January the first step gives 1 February
        // and so 5 February.
        const QDate d = QDate(hoje.year(), hoje.month(), 1).addMonths(k);
        datas << QDate(d.year(), d.month(), 5).startOfDay().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    }
    const auto post = api->requestsTo(QStringLiteral("Cupom/TempPagamentosCupom")).first().orderedJson();
    // 30,00 in three parts of 10.0 each, dated at midnight without milliseconds.
    QCOMPARE(QString::fromStdString(post.dump()),
             QStringLiteral(R"({"idFilial":11,"idOperador":5,"numeroCaixa":101,"numeroCupom":42,"idFormaPagamento":3,)"
                            R"("idFormaPagamentoFilial":13,"valor":30.0,"numParcelas":3,"parcelasFidelidade":[)"
                            R"({"valor":10.0,"dataPagamento":"%1"},{"valor":10.0,"dataPagamento":"%2"},)"
                            R"({"valor":10.0,"dataPagamento":"%3"}],"sequencia":1})")
                 .arg(datas.at(0), datas.at(1), datas.at(2)));

    // One loyalty payment per coupon.
    QCOMPARE(pagar(*app, QStringLiteral("Fidelidade=1")), QStringLiteral("Apenas uma forma de pagamento fidelidade pode ser adicionada"));

    // The finished sale sends the instalments again, with milliseconds, and their count.
    launch(app->finalizarCompra());
    QVERIFY(aberto("confirmModal"));
    fecharDialogo(QStringLiteral("Confirmar"));
    // The second confirmation asks about the fiscal receipt. It comes after the sale was posted,
    // so the body can already be read here.
    QVERIFY(aberto("confirmModal"));
    // The loading used the same path with a GET, so the POST is the last request on it.
    const auto venda = api->requestsTo(QStringLiteral("Cupom/Cupom")).last().orderedJson();
    const auto &forma = venda["formasPagamentos"].at(0);
    QCOMPARE(forma["numParcelas"], OJson(3));
    // The same dates as in the payment's own post, here with ".000" for the milliseconds.
    QCOMPARE(QString::fromStdString(forma["parcelasFidelidade"].dump()),
             QStringLiteral(R"([{"valor":10.0,"dataPagamento":"%1.000"},{"valor":10.0,"dataPagamento":"%2.000"},)"
                            R"({"valor":10.0,"dataPagamento":"%3.000"}])")
                 .arg(datas.at(0), datas.at(1), datas.at(2)));
    // No receipt is wanted, so the dialog with the ticket follows.
    fecharDialogo(QStringLiteral("Não"));
    QVERIFY(aberto("ticketNfceModal"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_VERIFY(!esperaAberta());
}

// The rows combine a failing ticket, the answer to the receipt question and a failing receipt. A
// document that could not be made must not open an empty dialog, and an error about one document
// does not stop the question about the other.
void BalcoCaixaAppTest::finishingInOrder_data()
{
    QTest::addColumn<bool>("ticketFalha");
    QTest::addColumn<bool>("nfce");
    QTest::addColumn<bool>("nfceFalha");
    QTest::addColumn<QString>("fecharPor");   // how the document dialog is closed
    QTest::addColumn<QStringList>("dialogos"); // in the order they come up

    // The error of the ticket comes before the receipt question, because the ticket is fetched as
    // soon as the sale is posted.
    const QString ticketErro = QStringLiteral("errorModal:Ocorreu um erro ao tentar gerar o ticket da venda: Exception: Erro GET sem pdf");
    const QString pergunta = QStringLiteral("confirmModal:Deseja emitir cupom fiscal?");
    QTest::newRow("ticket, closed by Fechar")
        << false << false << false << "Fechar"
        << QStringList{pergunta, QStringLiteral(u"ticketNfceModal:Cupom N\u00ba 42")};
    QTest::newRow("ticket, closed outside")
        << false << false << false << "<fora>" << QStringList{pergunta, QStringLiteral(u"ticketNfceModal:Cupom N\u00ba 42")};
    QTest::newRow("ticket failed, no receipt: no empty document") << true << false << false << QString()
                                                                  << QStringList{ticketErro, pergunta};
    QTest::newRow("receipt, closed by Fechar")
        << false << true << false << "Fechar"
        << QStringList{pergunta, QStringLiteral(u"ticketNfceModal:Cupom N\u00ba 42 - NFCe")};
    QTest::newRow("receipt, closed outside")
        << false << true << false << "<fora>" << QStringList{pergunta, QStringLiteral(u"ticketNfceModal:Cupom N\u00ba 42 - NFCe")};
    QTest::newRow("ticket failed, receipt issued")
        << true << true << false << "Fechar"
        << QStringList{ticketErro, pergunta, QStringLiteral(u"ticketNfceModal:Cupom N\u00ba 42 - NFCe")};
    // When the receipt was asked for and fails, its error ends the flow and the ticket is not
    // shown in its place.
    QTest::newRow("receipt failed") << false << true << true << QString()
                                    << QStringList{pergunta, QStringLiteral("errorModal:Ocorreu um erro ao tentar emitir a NFCe")};
}

void BalcoCaixaAppTest::finishingInOrder()
{
    QFETCH(bool, ticketFalha);
    QFETCH(bool, nfce);
    QFETCH(bool, nfceFalha);
    QFETCH(QString, fecharPor);
    QFETCH(QStringList, dialogos);
    if (ticketFalha)
        api->on("GET", QStringLiteral("Cupom/GerarTicketPdf"), FakeApi::Reply::fail(QStringLiteral("sem pdf")));
    if (nfceFalha)
        api->on("POST", QStringLiteral("Fiscal/NFCe"), FakeApi::Reply::fail(QStringLiteral("SEFAZ fora")));
    auto app = telaCom30();
    QVERIFY(app);
    QCOMPARE(pagar(*app, QStringLiteral("Dinheiro=30")), QString());
    // From now on the server hands out a new coupon, so number 43 on the screen proves that the
    // sale was followed by a reload.
    cupom = cupomVazio(43);
    AnunciosOuvidos ouvidos;

    QTest::mouseClick(app->findChild<QPushButton *>(QStringLiteral("finalizarCompra")), Qt::LeftButton);
    QVERIFY(aberto("confirmModal"));
    QCOMPARE(textoDoDialogo(openDialog()), QStringLiteral("Deseja realmente finalizar a compra?"));
    fecharDialogo(QStringLiteral("Confirmar"));

    QStringList vistos;
    for (int i = 0; i < dialogos.size(); ++i) {
        // The name up to the first colon picks the dialog to wait for. The message may hold more
        // colons, and it is compared as a whole at the end.
        const QString nome = dialogos.at(i).section(QLatin1Char(':'), 0, 0);
        QVERIFY2(aberto(qPrintable(nome)), qPrintable(dialogos.at(i)));
        auto *d = openDialog();
        // Every dialog of the flow comes over the waiting dialog.
        QVERIFY(esperaAberta());
        // The document is told by its title.
        const bool documento = nome == QLatin1String("ticketNfceModal");
        auto *titulo = d->findChild<QLabel *>(QStringLiteral("modalTitle"));
        QVERIFY(titulo);
        // Builds the same "name:text" form as the table, so that one comparison covers the order,
        // the kind and the wording of the dialogs.
        vistos << nome + QLatin1Char(':') + (documento ? titulo->text() : messageOf(d));
        if (nome == QLatin1String("confirmModal")) {
            QVERIFY(clickButton(d, nfce ? QStringLiteral("Sim") : QStringLiteral("Não")));
        } else if (nome == QLatin1String("ticketNfceModal")) {
            // Rejecting stands for closing the dialog from outside. It must lead to the same end
            // as "Fechar".
            if (fecharPor == QLatin1String("<fora>"))
                d->reject();
            else
                QVERIFY(clickButton(d, fecharPor));
        } else {
            QVERIFY(clickButton(d, QStringLiteral("OK")));
        }
        // Waits for this dialog to give way before looking for the next, since two confirmations
        // can follow with the same name.
        QTRY_VERIFY(openDialog() != d);
    }
    QCOMPARE(vistos, dialogos);
    // The waiting dialog goes last, and a fresh sale follows however the flow ended.
    QTRY_VERIFY(!esperaAberta());
    // The sale was posted, so a fresh coupon must come even when ticket or receipt failed; keeping
    // the old one would invite charging it twice.
    QTRY_COMPARE(*app->state().numCupom, 43);
    QVERIFY(carregada(*app));
    QVERIFY(app->state().itens.isEmpty());
    QVERIFY(app->state().pagamentos.isEmpty());
    QCOMPARE(app->state().abaAtual, 0);
    // The fresh sale is told with how the last one ended.
    QTRY_COMPARE(ouvidos.ultimo(), QStringLiteral("Venda finalizada. Cupom de Venda: 43"));
    QVERIFY(!openDialog());
    QCOMPARE(api->requestsTo(QStringLiteral("Cupom/Cupom")).first().method, QByteArray("GET"));
    // The receipt is requested once when it was wanted, also in the row where it fails, and not at
    // all otherwise.
    QCOMPARE(api->requestsTo(QStringLiteral("Fiscal/NFCe")).size(), qsizetype(nfce ? 1 : 0));
}

// Checks what a finished sale sends, and in which order: the sale, then its ticket, then the
// receipt.
void BalcoCaixaAppTest::finishBodiesExact()
{
    cupom = cupomVazio(42);
    cupom["itensCupons"] = Json::array({itemCupom(QStringLiteral("7891000101001"), 1, 4.5, 2.0),
                                        itemCupom(QStringLiteral("7891000101002"), 2, 7.65, 1.5, "52998224725")});
    cupom["cliente"] = Json::parse(R"({"idPessoa": 8, "tipoPessoa": "PF", "documento": "52998224725", "nome": "João"})");
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    QCOMPARE(rotulo(*app, "totalItens"), QStringLiteral("Total itens: R$ 20,48"));
    // 10,48 by card and 20,00 in cash make 30,48 on a total of 20,48, hence the change of 10,00.
    QCOMPARE(pagar(*app, QStringLiteral("Cartão@2=10,48")), QString());
    QCOMPARE(pagar(*app, QStringLiteral("Dinheiro=20")), QString());
    QCOMPARE(rotulo(*app, "troco"), QStringLiteral("Troco: R$ 10,00"));
    // Drops the loading and the posted card payment, so that the list below is the finishing
    // alone.
    api->clear();
    launch(app->finalizarCompra());
    QVERIFY(aberto("confirmModal"));
    fecharDialogo(QStringLiteral("Confirmar"));
    QVERIFY(aberto("confirmModal"));
    fecharDialogo(QStringLiteral("Sim"));
    QVERIFY(aberto("ticketNfceModal"));

    QStringList caminhos;
    for (const auto &r : api->apiRequests())
        caminhos << QString::fromLatin1(r.method + ' ' + r.target);
    QCOMPARE(caminhos, (QStringList{"POST /Cupom/Cupom", "GET /Cupom/GerarTicketPdf?idFilial=11&numeroCaixa=101&numeroCupom=42",
                                    "POST /Fiscal/NFCe"}));
    // The public address is asked once for the whole flow.
    QCOMPARE(ipService->requests.size(), qsizetype(1));
    OJson venda = api->requestsTo(QStringLiteral("Cupom/Cupom")).first().orderedJson();
    QCOMPARE(QString::fromStdString(venda["pcOrigem"].get<std::string>()), DeviceUtils::deviceInfoJson(device->facts()));
    // Checked on its own one line earlier; a mark takes its place so that the rest can be compared
    // as a literal.
    venda["pcOrigem"] = "*";
    // Here the cash reaches the server for the first time, as payment 2 with the full 20.0 handed
    // over; the change stands apart in "totalTroco". The customer is sent by id, 8.
    QCOMPARE(QString::fromStdString(venda.dump()),
             QStringLiteral(R"({"idFilial":11,"numCaixa":101,"numCupom":42,"idCliente":8,"idOperador":5,"totalDesconto":0,)"
                            R"("totalCupom":20.48,"totalTroco":10.0,"tipoCupom":"NF","idVendedor":0,"ipOrigem":"203.0.113.7",)"
                            R"("pcOrigem":"*","macAdresss":null,"origemCanalVenda":"TARVICO","formasPagamentos":[)"
                            R"({"formaPagamento":"Cartão","idFormaPagamento":2,"idFormaPagamentoFilial":12,"sequencia":1,"valor":10.48,)"
                            R"("numParcelas":2,"codigoBandeira":0,"numeroAutorizacao":"","parcelasFidelidade":[]},)"
                            R"({"formaPagamento":"Dinheiro","idFormaPagamento":1,"idFormaPagamentoFilial":11,"sequencia":2,"valor":20.0,)"
                            R"("numParcelas":1,"codigoBandeira":0,"numeroAutorizacao":"","parcelasFidelidade":[]}]})"));
    // The receipt lists products with quantity and price, but of the payments only name and
    // amount. The customer appears by document here, not by id.
    QCOMPARE(QString::fromStdString(api->requestsTo(QStringLiteral("Fiscal/NFCe")).first().orderedJson().dump()),
             QStringLiteral(R"({"idFilial":11,"documentoCliente":"52998224725","itens":[)"
                            R"({"idProduto":1001,"quantidade":2.0,"preco":4.5,"ean":"7891000101001","deconto":0},)"
                            R"({"idProduto":1002,"quantidade":1.5,"preco":7.65,"ean":"7891000101002","deconto":0}],)"
                            R"("formasPagamentos":[{"formaPagamento":"Cartão","valor":10.48},{"formaPagamento":"Dinheiro","valor":20.0}],)"
                            R"("numeroCupom":42,"numeroCaixa":101,"idOperador":5,"nomeOperador":"Ana Demo","origem":"TARVICO_DESKTOP"})"));
    // The document dialog of the receipt, with the texts of the sale.
    auto *d = openDialog();
    // The wording depends on the document shown; finishedSalePrintsTheTicket has the one for the
    // ticket.
    QCOMPARE(d->findChild<QLabel *>(QStringLiteral("modalMessage"))->text(),
             QStringLiteral("Venda gerada com sucesso! \n NFC-e emitida com sucesso!"));
    QVERIFY(clickButton(d, QStringLiteral("Fechar")));
    QTRY_VERIFY(!esperaAberta());
}

// The sum paid must reach the total, to the cent: 29,99 on 30,00 is refused. Cash gets no
// exception when it is short, although it may go over.
void BalcoCaixaAppTest::finishRefusals_data()
{
    QTest::addColumn<QStringList>("passos");
    QTest::addColumn<QString>("erro");
    const QString diferente = QStringLiteral("Total de pagamento diferente do total da compra");
    QTest::newRow("short by a card") << QStringList{"Cartão=29,99"} << diferente;
    // Whatever the method is called, a sale that is not paid is not finished.
    QTest::newRow("short with Dinheiro") << QStringList{"Dinheiro=8"} << diferente;
    QTest::newRow("nothing paid") << QStringList{} << diferente;
}

// The check runs after the confirmation and before any request. Not even the public address may be
// asked for a sale that is not going to be made.
void BalcoCaixaAppTest::finishRefusals()
{
    QFETCH(QStringList, passos);
    QFETCH(QString, erro);
    auto app = telaCom30();
    QVERIFY(app);
    for (const auto &p : passos)
        QCOMPARE(pagar(*app, p), QString());
    api->clear();
    launch(app->finalizarCompra());
    QVERIFY(aberto("confirmModal"));
    fecharDialogo(QStringLiteral("Confirmar"));
    QCOMPARE(erroAberto(), erro);
    fecharDialogo();
    QVERIFY(api->apiRequests().isEmpty());
    QVERIFY(ipService->requests.isEmpty());
    QCOMPARE(app->state().itens.size(), qsizetype(1));

    // "Cancelar" on the question sends nothing either.
    launch(app->finalizarCompra());
    QVERIFY(aberto("confirmModal"));
    fecharDialogo(QStringLiteral("Cancelar"));
    // fecharDialogo() has waited for the question to go; no error may have taken its place.
    QVERIFY(!openDialog());
    QVERIFY(api->apiRequests().isEmpty());
}

// If the server does not take the sale, the coupon has to stay as it is for another try: same
// number, same item, same payment, and no ticket asked for.
void BalcoCaixaAppTest::failedFinishKeepsTheCoupon()
{
    api->on("POST", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::fail(QStringLiteral("caixa fechado")));
    auto app = telaCom30();
    QVERIFY(app);
    QCOMPARE(pagar(*app, QStringLiteral("Cartão=30")), QString());
    launch(app->finalizarCompra());
    QVERIFY(aberto("confirmModal"));
    fecharDialogo(QStringLiteral("Confirmar"));
    QCOMPARE(erroAberto(), QStringLiteral("Ocorreu um erro ao tentar finalizar a compra"));
    // The waiting dialog is already gone while the error is on show, unlike in a finished sale,
    // where the dialogs come over it.
    QVERIFY(!esperaAberta());
    fecharDialogo();
    QVERIFY(api->requestsTo(QStringLiteral("Cupom/GerarTicketPdf")).isEmpty());
    QCOMPARE(app->state().itens.size(), qsizetype(1));
    QCOMPARE(app->state().pagamentos.size(), qsizetype(1));
    QCOMPARE(*app->state().numCupom, 42);
}

void BalcoCaixaAppTest::cancelling()
{
    auto app = telaCom30();
    QVERIFY(app);
    QCOMPARE(pagar(*app, QStringLiteral("Cartão=30")), QString());
    // The button that cancels is used from the items page, so the test goes back from the payments
    // first.
    app->findChild<QPushButton *>(QStringLiteral("voltar"))->click();
    api->clear();
    // Adding nothing but the cancellation's own facts to the list lets the order be compared
    // exactly.
    ordemFatosCaixa.clear();
    cupom = cupomVazio(43);
    QTest::mouseClick(app->findChild<QPushButton *>(QStringLiteral("cancelarCupom")), Qt::LeftButton);
    QVERIFY(aberto("confirmModal"));
    QCOMPARE(textoDoDialogo(openDialog()), QStringLiteral("Deseja realmente cancelar o cupom ?"));
    fecharDialogo(QStringLiteral("Confirmar"));
    QVERIFY(aberto("senhaModal"));
    auto *senha = openDialog()->findChild<QLineEdit *>(QStringLiteral("senhaField"));
    // The password must not be readable on the screen.
    QCOMPARE(senha->echoMode(), QLineEdit::Password);
    // Starts listening just before the password is typed, so the last text heard is the one about
    // the cancelled coupon.
    AnunciosOuvidos ouvidos;
    QTest::keyClicks(senha, QStringLiteral("4321"));
    fecharDialogo(QStringLiteral("OK"));
    QTRY_COMPARE(*app->state().numCupom, 43);
    QVERIFY(carregada(*app));
    QTRY_VERIFY(!esperaAberta());
    QTRY_COMPARE(ouvidos.ultimo(), QStringLiteral("Cupom cancelado. Cupom de Venda: 43"));
    QVERIFY(app->state().itens.isEmpty() && app->state().pagamentos.isEmpty());
    // The requests were cleared before, so the first one on this path is the DELETE; the GET of
    // the fresh coupon follows it.
    OJson corpo = api->requestsTo(QStringLiteral("Cupom/Cupom")).first().orderedJson();
    QCOMPARE(api->requestsTo(QStringLiteral("Cupom/Cupom")).first().method, QByteArray("DELETE"));
    // The public address, the access point, then the device facts, one after the other.
    QCOMPARE(ordemFatosCaixa, (QStringList{"ip", "mac", "pc"}));
    corpo["pcOrigem"] = "*";
    // The coupon is named by branch, number and till. The address is the public one, as in a
    // finished sale.
    QCOMPARE(QString::fromStdString(corpo.dump()),
             QStringLiteral(R"({"idFilial":11,"numCupom":42,"caixa":101,"tipoCupom":"NF","ipOrigem":"203.0.113.7",)"
                            R"("macAdresss":null,"pcOrigem":"*","idOperador":5})"));

    // A failed cancellation keeps the coupon.
    cupom["itensCupons"] = Json::array({itemCupom(QStringLiteral("7891000101001"), 1, 15.0, 2.0)});
    // Loads a coupon with an item again, because an empty one would be refused before the failing
    // DELETE is reached.
    launch(app->rebuildCaixaApp());
    QVERIFY(carregada(*app));
    QTRY_COMPARE(app->state().itens.size(), qsizetype(1));
    api->on("DELETE", QStringLiteral("Cupom/Cupom"), FakeApi::Reply::fail(QStringLiteral("não")));
    launch(app->cancelarCupom());
    QVERIFY(aberto("confirmModal"));
    fecharDialogo(QStringLiteral("Confirmar"));
    QVERIFY(aberto("senhaModal"));
    QTest::keyClicks(openDialog()->findChild<QLineEdit *>(QStringLiteral("senhaField")), QStringLiteral("4321"));
    fecharDialogo(QStringLiteral("OK"));
    QCOMPARE(erroAberto(), QStringLiteral("Ocorreu um erro ao tentar cancelar o cupom"));
    QVERIFY(!esperaAberta());
    fecharDialogo();
    // The item is still there: the coupon is emptied only after the server has agreed.
    QCOMPARE(app->state().itens.size(), qsizetype(1));
}

// The rows follow the order of the checks: something to cancel, the permission, a password on
// record, the right password. Those before the last are decided without asking for the password.
void BalcoCaixaAppTest::cancelRefusals_data()
{
    QTest::addColumn<bool>("comItens");
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("digitada"); // empty: no password asked
    QTest::addColumn<QString>("erro");
    const QString permitido = QStringLiteral(R"({"idOperador": 5, "permiteExclusaoCupomBalco": 1, "senhaExclusaoVenda": "4321"})");
    // A coupon with a payment of 10,00 and no items counts as having nothing to cancel.
    QTest::newRow("payments alone are no content") << false << permitido << QString()
                                                   << "O cupom nao pode ser cancelado pois nao possui itens";
    QTest::newRow("not allowed") << true << R"({"idOperador": 5, "permiteExclusaoCupomBalco": 0, "senhaExclusaoVenda": "4321"})"
                                 << QString() << QStringLiteral(u"Operador sem permiss\u00e3o para cancelar vendas!");
    QTest::newRow("no password kept") << true << R"({"idOperador": 5, "permiteExclusaoCupomBalco": 1})" << QString()
                                      << "Operador sem senha de cancelamento de venda cadastrada!";
    // The right password with one more digit, so comparing just the beginning would let it
    // through.
    QTest::newRow("wrong password") << true << permitido << "43210" << "Senha de cancelamento de venda incorreta!";
}

void BalcoCaixaAppTest::cancelRefusals()
{
    QFETCH(bool, comItens);
    QFETCH(QString, operador);
    QFETCH(QString, digitada);
    QFETCH(QString, erro);
    if (comItens)
        cupom["itensCupons"] = Json::array({itemCupom(QStringLiteral("7891000101001"), 1, 15.0, 2.0)});
    else
        cupom["pagamentos"] = Json::parse(R"([{"pagamento": {"idFormaPagamento": 2, "idFormaPagamentoFilal": 12,
            "formaPagamento": "Cartão"}, "sequencia": 1, "valor": 10.0}])");
    auto app = abrirTela();
    // Replaces the operator after the screen has opened, because abrirTela() sets its own. The
    // screen must therefore look at the current operator when it cancels.
    BalcoController::instance().setOperador(Operador::fromJson(Json::parse(operador.toStdString())));
    QVERIFY(carregada(*app));
    api->clear();
    launch(app->cancelarCupom());
    QVERIFY(aberto("confirmModal"));
    fecharDialogo(QStringLiteral("Confirmar"));
    if (!digitada.isEmpty()) {
        QVERIFY(aberto("senhaModal"));
        QTest::keyClicks(openDialog()->findChild<QLineEdit *>(QStringLiteral("senhaField")), digitada);
        fecharDialogo(QStringLiteral("OK"));
    }
    QCOMPARE(erroAberto(), erro);
    fecharDialogo();
    QVERIFY(!openDialog());
    // A refused cancellation sends nothing, and the next line shows that the public address is not
    // asked either.
    QVERIFY(api->apiRequests().isEmpty());
    QVERIFY(ipService->requests.isEmpty());
}

void BalcoCaixaAppTest::finishedSalePrintsTheTicket()
{
    // Listens on a local port and keeps the bytes it receives, so the print job can be compared
    // without a device.
    RecordingPrinter impressora;
    // The screen finds the printer through this singleton; cleanup() takes it out again.
    AppController::instance().impressoraTermicaPadrao =
        std::make_shared<WifiImpressora>(ProtocoloImpressora::escpos, 3, QStringLiteral("127.0.0.1"), impressora.port());
    auto app = telaCom30();
    QVERIFY(app);
    QCOMPARE(pagar(*app, QStringLiteral("Dinheiro=50")), QString());
    launch(app->finalizarCompra());
    QVERIFY(aberto("confirmModal"));
    fecharDialogo(QStringLiteral("Confirmar"));
    QVERIFY(aberto("confirmModal"));
    // "Não" leads to the dialog with the ticket, whose button prints it.
    fecharDialogo(QStringLiteral("Não"));
    QVERIFY(aberto("ticketNfceModal"));
    auto *d = openDialog();
    QCOMPARE(d->findChild<QLabel *>(QStringLiteral("modalMessage"))->text(),
             QStringLiteral("Venda gerada com sucesso! \n Ticket de venda emitida com sucesso!"));
    QVERIFY(clickButton(d, QStringLiteral("Imprimir")));
    const QByteArray esperado = PrinterService::generatePdfAsEscPosImage(kTicket);
    // Two empty results would be equal, so the comparison below needs proof that there is
    // something to print.
    QVERIFY(!esperado.isEmpty());
    // The closed connection marks the end of the job. Comparing earlier could see a part of the
    // bytes.
    QTRY_COMPARE_WITH_TIMEOUT(impressora.closed, 1, 10000);
    // The sizes are compared first because a difference there gives a readable message, while the
    // bytes are too many to print.
    QCOMPARE(impressora.received.size(), esperado.size());
    QVERIFY(impressora.received == esperado);
    // Printing leaves the dialog open, so the ticket can be printed again before "Fechar" ends the
    // flow.
    QTRY_COMPARE(openDialog(), d);
    QVERIFY(clickButton(d, QStringLiteral("Fechar")));
    QTRY_VERIFY(!esperaAberta());
    QVERIFY(carregada(*app));
}

// A partial CPF goes no further than the next tap outside its field, also on a part of the
// screen that takes no focus: it is refused and emptied, and the item goes without it.
void BalcoCaixaAppTest::cpfRefusedOnATapOutside()
{
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    auto *cpf = app->cpfController();
    auto *fundo = app->findChild<QWidget *>(QStringLiteral("itensCupom"));
    // Confirms the point of the test: a click on this widget moves no focus, so a check that waits
    // for the field to lose it would not run.
    QVERIFY(fundo && fundo->focusPolicy() == Qt::NoFocus);

    // Empty, a tap says nothing.
    QTest::mouseClick(fundo, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(!openDialog());

    cpf->setFocus();
    QTest::keyClicks(cpf, QStringLiteral("529982"));
    // Six digits, already formatted, but short of the eleven a CPF has.
    QCOMPARE(cpf->text(), QStringLiteral("529.982"));
    QTest::mouseClick(fundo, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(erroAberto(), QStringLiteral(u"CPF inva\u0301lido"));
    QVERIFY(cpf->text().isEmpty());
    fecharDialogo();
    QVERIFY(!openDialog());

    // A valid CPF stays through a tap.
    cpf->setFocus();
    QTest::keyClicks(cpf, QStringLiteral("52998224725"));
    QTest::mouseClick(fundo, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(!openDialog());
    QCOMPARE(cpf->text(), QStringLiteral("529.982.247-25"));
    // Emptied by hand, so that the next digits start in an empty field.
    cpf->clear();

    // A click into another field refuses it as well, before the next item goes out.
    cpf->setFocus();
    QTest::keyClicks(cpf, QStringLiteral("123"));
    QTest::mouseClick(app->codigoProdutoController(), Qt::LeftButton);
    QCOMPARE(erroAberto(), QStringLiteral(u"CPF inva\u0301lido"));
    fecharDialogo();
    QVERIFY(cpf->text().isEmpty());
    buscar(*app, QStringLiteral("7891000101001"));
    QTest::keyClick(app->precoController(), Qt::Key_Return);
    QTRY_COMPARE(app->state().itens.size(), qsizetype(1));
    // The refused digits are gone before the item is posted, so it goes out with an empty text.
    QCOMPARE(api->requestsTo(QStringLiteral("Cupom/VendaItem")).first().json()["cpfcnpj"], Json(""));
    // The item's facts: the device facts, the Wi-Fi address, the access point.
    QCOMPARE(ordemFatosCaixa, (QStringList{"pc", "wifi", "mac"}));
}

// A restored coupon whose customer document is a partial CPF: the field is read-only (the
// coupon has an item) and still shows it. A tap refuses and empties it, so the next item
// goes without it.
void BalcoCaixaAppTest::partialCpfInAReadOnlyFieldRefusedOnATap()
{
    // The document is part of a CPF, "529.982". Restoring puts it into the field without a check,
    // so it is in place before the operator has touched anything.
    cupom["itensCupons"] = Json::array({itemCupom(QStringLiteral("7891000101001"), 1, 4.5, 1.0, "529.982")});
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    auto *cpf = app->cpfController();
    QCOMPARE(cpf->text(), QStringLiteral("529.982"));
    // Nobody could correct the text by typing, which is why the refusal has to empty it.
    QVERIFY(cpf->isReadOnly());
    QVERIFY(cpf->isVisible());
    QVERIFY(!openDialog());

    QTest::mouseClick(app->findChild<QWidget *>(QStringLiteral("itensCupom")), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(erroAberto().toUtf8(), kCpfInvalido);
    QVERIFY(cpf->text().isEmpty());
    fecharDialogo();
    QVERIFY(!openDialog());

    buscar(*app, QStringLiteral("7891000101002"));
    QTest::keyClick(app->precoController(), Qt::Key_Return);
    QTRY_COMPARE(app->state().itens.size(), qsizetype(2));
    // The restored line was not posted again, so the first post is the one of the new item.
    QCOMPARE(api->requestsTo(QStringLiteral("Cupom/VendaItem")).first().json()["cpfcnpj"], Json(""));
}

// While the screen still loads, the field is hidden behind the progress indicator; a tap
// there checks what the restored coupon put into it all the same.
void BalcoCaixaAppTest::partialCpfRefusedOnATapWhileLoading()
{
    cupom["itensCupons"] = Json::array({itemCupom(QStringLiteral("7891000101001"), 1, 4.5, 1.0, "529.982")});
    // The methods are the last lookup of the loading. Holding them back for 1500 ms leaves a time
    // in which the coupon is already restored but the screen still shows its progress indicator.
    api->on("GET", QStringLiteral("FormasPagamentos/FormasPagamentos"), FakeApi::Reply::ok(Json::array()).after(1500));
    auto app = abrirTela();
    auto *cpf = app->cpfController();
    QTRY_COMPARE(cpf->text(), QStringLiteral("529.982"));
    // Makes sure that the click below falls into that time.
    QVERIFY(app->state().carregando);
    QVERIFY(!cpf->isVisible());
    auto *spinner = app->findChild<QWidget *>(QStringLiteral("carregandoCaixa"));
    QVERIFY(spinner->isVisible());

    QTest::mouseClick(spinner, Qt::LeftButton);
    QCOMPARE(erroAberto().toUtf8(), kCpfInvalido);
    QVERIFY(cpf->text().isEmpty());
    fecharDialogo();
    // The refusal must not disturb the loading, which goes on to its end.
    QVERIFY(carregada(*app));
}

// The shell's bar stands outside the sale screen, in its window: a press there checks the CPF
// too; a valid one stays.
void BalcoCaixaAppTest::partialCpfRefusedOnATapOnTheShellsBar()
{
    // The session is set up by hand, since abrirTela() builds the sale screen alone and this test
    // needs it inside the shell.
    auto &b = BalcoController::instance();
    b.setOperador(Operador::fromJson(Json::parse(R"({"idOperador": 5, "nome": "Ana Demo"})")));
    b.setCaixa(101);
    b.setFilialSelecionada(AppController::instance().funcionario->filiais.first());
    HomeBalcoScreen shell([](int) {});
    shell.resize(1000, 700);
    shell.show();
    QApplication::setActiveWindow(&shell);
    BalcoCaixaApp *app = nullptr;
    // The shell puts the sale screen in by itself, so the search is repeated until it is there and
    // visible; the pointer is set by the condition itself.
    QTRY_VERIFY((app = shell.findChild<BalcoCaixaApp *>()) && app->isVisible());
    QVERIFY(carregada(*app));
    auto *barra = shell.findChild<QLabel *>(QStringLiteral("bemVindo"));
    // Proves that the bar is no child of the sale screen. Clicks on it do not pass through that
    // screen, so it has to watch the whole window.
    QVERIFY(barra->isVisible() && !app->isAncestorOf(barra));

    auto *cpf = app->cpfController();
    cpf->setFocus();
    QTest::keyClicks(cpf, QStringLiteral("529982"));
    QTest::mouseClick(barra, Qt::LeftButton);
    QCOMPARE(erroAberto().toUtf8(), kCpfInvalido);
    QVERIFY(cpf->text().isEmpty());
    fecharDialogo();

    cpf->setFocus();
    QTest::keyClicks(cpf, QStringLiteral("52998224725"));
    QTest::mouseClick(barra, Qt::LeftButton);
    // Lets pending work run first, so that an error dialog coming late would still be caught.
    QVERIFY(settle());
    QVERIFY(!openDialog());
    QCOMPARE(cpf->text(), QStringLiteral("529.982.247-25"));
}

// "Abrir caixa" is one request at a time: while the reply is slow the button is disabled,
// and a second click or call opens nothing and sends nothing.
void BalcoCaixaAppTest::openingTwiceSendsOneRequest()
{
    api->on("GET", QStringLiteral("Cupom/AberturaFechamentoCaixa"), FakeApi::Reply::ok(nullptr));
    // The 600 ms leave room for the second tries while the first request is on its way.
    api->on("POST", QStringLiteral("Cupom/AberturaFechamentoCaixa"), FakeApi::Reply::ok(78).after(600));
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    auto *abrir = app->findChild<QPushButton *>(QStringLiteral("abrirCaixa"));
    QTest::mouseClick(abrir, Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QLatin1String("abrirCaixaModal"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Abrir Caixa")));
    QTRY_VERIFY(!openDialog());
    // The dialog is closed but the reply has not come, so the movement does not count as open yet.
    QVERIFY(!app->movimentoAberto());
    QVERIFY(!abrir->isEnabled());
    QTest::mouseClick(abrir, Qt::LeftButton);
    QTest::mouseDClick(abrir, Qt::LeftButton);
    // A direct call gets past the disabled button, so this shows that the method itself also
    // refuses to start twice.
    launch(app->abrirAberturaFechamento());
    QVERIFY(!openDialog());
    QTRY_VERIFY(app->movimentoAberto());
    QTRY_VERIFY(abrir->isEnabled());
    int posts = 0;
    // The GET of the loading uses the same path, so the posts are counted by their method.
    for (const auto &r : api->requestsTo(QStringLiteral("Cupom/AberturaFechamentoCaixa")))
        posts += r.method == "POST" ? 1 : 0;
    QCOMPARE(posts, 1);
    QVERIFY(!openDialog());
}

// "Fechar Movimento" likewise: its entry is disabled from the question to the DELETE's reply,
// and once the movement is closed there is nothing left to close: the menu opened meanwhile
// goes with the sale's page, and its entry, or a call, asks nothing and sends nothing (a DELETE
// without an id would fail and log the operator out).
void BalcoCaixaAppTest::closingTwiceSendsOneRequest()
{
    // The slow reply gives three spans to test: the question on show, the DELETE on its way, and
    // the movement closed.
    api->on("DELETE", QStringLiteral("Cupom/AberturaFechamentoCaixa"), FakeApi::Reply::ok(nullptr).after(600));
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    auto *botaoMenu = app->findChild<QToolButton *>(QStringLiteral("menuCaixaButton"));
    QMenu *menu = botaoMenu->menu();
    QAction *fechar = menu->actions().first();
    fechar->trigger();
    QVERIFY(aberto("confirmModal"));
    // The entry is disabled as soon as the question opens, not just when the request starts.
    QVERIFY(!fechar->isEnabled());
    fecharDialogo(QStringLiteral("Confirmar"));
    QVERIFY(app->movimentoAberto());
    QTRY_VERIFY(!fechar->isEnabled());
    // The menu opened again while the DELETE runs, and left open.
    menu->popup(botaoMenu->mapToGlobal(QPoint(0, botaoMenu->height())));
    QTRY_VERIFY(menu->isVisible());
    // A disabled action ignores trigger(). The two calls after it take the ways that do not pass
    // through the entry and must be stopped by the screen itself.
    fechar->trigger();
    launch(app->fecharAberturaFechamento());
    launch(app->confirmarFecharMovimento());
    QVERIFY(!openDialog());
    QTRY_VERIFY(!app->movimentoAberto());
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(!fechar->isEnabled());
    // After the closing: the entry, a call, and the question's path each send nothing.
    fechar->trigger();
    launch(app->fecharAberturaFechamento());
    launch(app->confirmarFecharMovimento());
    QVERIFY(settle());
    QVERIFY(!openDialog());
    QStringList pedidos;
    for (const auto &r : api->requestsTo(QStringLiteral("Cupom/AberturaFechamentoCaixa")))
        pedidos << QString::fromLatin1(r.method + ' ' + r.body);
    // The GET of the loading and a single DELETE. Several closings were tried during the request
    // and after it, and none of them reached the server.
    QCOMPARE(pedidos, (QStringList{QStringLiteral("GET "), QStringLiteral(R"(DELETE {"idAberturaFechamentoCaixa":77})")}));
    QVERIFY(BalcoController::instance().operadorLogado());
    QVERIFY(app->findChild<QPushButton *>(QStringLiteral("abrirCaixa"))->isVisible());
    QTRY_VERIFY(app->findChild<QPushButton *>(QStringLiteral("abrirCaixa"))->hasFocus());
}

// A scanner does not wait for the item post: the next code typed meanwhile, and the next
// product found meanwhile, are still there when the post succeeds.
void BalcoCaixaAppTest::codeTypedWhileAnItemIsPostedSurvives()
{
    // Half a second in which the operator goes on typing while the item is still being posted.
    api->on("POST", QStringLiteral("Cupom/VendaItem"), FakeApi::Reply::ok(true).after(500));
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    auto *codigo = app->codigoProdutoController();

    buscar(*app, QStringLiteral("7891000101001"));
    QTest::keyClick(app->precoController(), Qt::Key_Return);
    QTRY_VERIFY(app->adicionando());
    codigo->setFocus();
    codigo->selectAll();
    // The first ten digits of the next code. The end of the post must neither clear them nor move
    // the focus away, or the digits typed afterwards would go astray.
    QTest::keyClicks(codigo, QStringLiteral("7891000101"));
    QTRY_COMPARE(app->state().itens.size(), qsizetype(1));
    QTRY_VERIFY(!app->adicionando());
    QCOMPARE(codigo->text(), QStringLiteral("7891000101"));
    // The last three digits complete 7891000101002 in the same field.
    QTest::keyClicks(codigo, QStringLiteral("002"));
    QCOMPARE(codigo->text(), QStringLiteral("7891000101002"));

    // Found during the next post, the product stays chosen with its price.
    QTest::keyClick(codigo, Qt::Key_Return);
    QTRY_VERIFY(app->state().produtoSelecionado && app->state().produtoSelecionado->idProduto == 1002);
    QTest::keyClick(app->precoController(), Qt::Key_Return);
    QTRY_VERIFY(app->adicionando());
    codigo->setFocus();
    codigo->selectAll();
    QTest::keyClicks(codigo, QStringLiteral("7891000101003"));
    QTest::keyClick(codigo, Qt::Key_Return);
    QTRY_VERIFY(app->state().produtoSelecionado && app->state().produtoSelecionado->idProduto == 1003);
    QTRY_COMPARE(app->state().itens.size(), qsizetype(2));
    QTRY_VERIFY(!app->adicionando());
    // The line holds the product that was posted, 1002, although 1003 had been chosen by the time
    // the reply came.
    QCOMPARE(app->state().itens.at(1).produto.idProduto, 1002);
    // The product found during the post stays chosen; clearing the fields on success is meant for
    // the product that was sold.
    QVERIFY(app->state().produtoSelecionado && app->state().produtoSelecionado->idProduto == 1003);
    QCOMPARE(codigo->text(), QStringLiteral("7891000101003"));
    QCOMPARE(app->precoController()->text(), QStringLiteral("4,50"));
    QVERIFY(!openDialog());

    // With nothing typed meanwhile, the fields empty as before.
    QTest::keyClick(app->precoController(), Qt::Key_Return);
    QTRY_COMPARE(app->state().itens.size(), qsizetype(3));
    QTRY_VERIFY(!app->adicionando());
    QVERIFY(codigo->text().isEmpty());
    QVERIFY(!app->state().produtoSelecionado);
    QTRY_VERIFY(codigo->hasFocus());
}

// A second cash payment of the restored coupon merges by its amount alone: without its own
// "sequencia" it still adds to the first cash line, and the coupon is whole.
void BalcoCaixaAppTest::restoredCashWithoutSequenciaMerges()
{
    // One line of 15,00, which the two cash payments of 10,00 and 5,00 cover together.
    cupom["itensCupons"] = Json::array({itemCupom(QStringLiteral("7891000101001"), 1, 15.0, 1.0)});
    cupom["pagamentos"] = Json::parse(R"([
        {"pagamento": {"idFormaPagamento": 1, "idFormaPagamentoFilal": 11, "formaPagamento": "Dinheiro"}, "sequencia": 1, "valor": 10.0, "numParcelas": null},
        {"pagamento": {"idFormaPagamento": 1, "idFormaPagamentoFilal": 11, "formaPagamento": "DINHEIRO"}, "valor": 5, "numParcelas": null}])");
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    QVERIFY(!openDialog());
    // The second payment has no "sequencia" of its own, and that must not count as a coupon
    // restored in part, which would block selling.
    QVERIFY(app->cupomConfere());
    QCOMPARE(app->state().pagamentos.size(), qsizetype(1));
    QCOMPARE(app->state().pagamentos.at(0).valor, 15.0);
    QCOMPARE(app->state().pagamentos.at(0).pagamento.formaPagamento, std::optional<QString>(QStringLiteral("Dinheiro")));
    QCOMPARE(rotulo(*app, "totalPagamentos"), QStringLiteral("Total pagamentos: R$ 15,00"));
    QVERIFY(BalcoController::instance().operadorLogado());
}

// The totals are centred and wrap: on a narrow window each shows whole, on rows of their
// own; on a wide one they share a row.
void BalcoCaixaAppTest::totalsWrapOnANarrowWindow()
{
    // 1234,50 x 2 = 2469,00, and the 3000,00 in cash leave a change of 531,00. All three labels
    // are then on show, with texts long enough to need more than one row when the window is
    // narrow.
    cupom["itensCupons"] = Json::array({itemCupom(QStringLiteral("7891000101001"), 1, 1234.5, 2.0)});
    cupom["pagamentos"] = Json::parse(R"([
        {"pagamento": {"idFormaPagamento": 1, "idFormaPagamentoFilal": 11, "formaPagamento": "Dinheiro"}, "sequencia": 1, "valor": 3000.0, "numParcelas": null}])");
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    QStringList nomes{"totalItens", "totalPagamentos", "troco"};
    QCOMPARE(rotulo(*app, "troco"), QStringLiteral("Troco: R$ 531,00"));
    // Labels on the same row share their y, so the number of different values is the number of
    // rows.
    auto linhas = [&] {
        QSet<int> ys;
        for (const auto &n : nomes)
            ys.insert(app->findChild<QLabel *>(n)->y());
        return ys.size();
    };
    // Whole means visible, at least as wide as the text asks for, and inside the block on both
    // sides.
    auto inteiros = [&] {
        auto *bloco = app->findChild<QWidget *>(QStringLiteral("totais"));
        for (const auto &n : nomes) {
            auto *l = app->findChild<QLabel *>(n);
            if (!l->isVisible() || l->width() < l->sizeHint().width() || l->x() < 0 || l->geometry().right() >= bloco->width())
                return false;
        }
        return true;
    };
    QTRY_COMPARE(linhas(), 1);
    QVERIFY(inteiros());
    // Centred: as much room on the left as on the right.
    auto *bloco = app->findChild<QWidget *>(QStringLiteral("totais"));
    const int esquerda = app->findChild<QLabel *>(QStringLiteral("totalItens"))->x();
    // right() is the last pixel inside the label, hence the 1 taken off: in a block 100 wide, a
    // label ending at pixel 89 leaves 100 - 1 - 89 = 10 on the right.
    const int direita = bloco->width() - 1 - app->findChild<QLabel *>(QStringLiteral("troco"))->geometry().right();
    // Two pixels of room allow for a remainder that can't be split evenly.
    QVERIFY2(qAbs(esquerda - direita) <= 2, qPrintable(QStringLiteral("%1 %2").arg(esquerda).arg(direita)));

    app->resize(320, 700);
    QTRY_VERIFY(linhas() > 1);
    QTRY_VERIFY(inteiros());
    // The block has to grow with its rows; otherwise the lower ones would be cut off.
    QVERIFY(bloco->height() >= 2 * app->findChild<QLabel *>(QStringLiteral("totalItens"))->height());
}

// The point of sale shows two menu buttons at once, the home screen's and the sale screen's:
// each is named for what it opens (their tooltip stays "Menu").
void BalcoCaixaAppTest::menusAreToldApart()
{
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    auto *menu = app->findChild<QToolButton *>(QStringLiteral("menuCaixaButton"));
    QCOMPARE(menu->accessibleName(), QStringLiteral("Menu do caixa"));
    QCOMPARE(menu->toolTip(), QStringLiteral("Menu"));
    // The icons the screen shows: the back arrow on "Voltar", the printer on "Config Impressão".
    QVERIFY(!app->findChild<QPushButton *>(QStringLiteral("voltar"))->icon().isNull());
    // The entries count the separators too: "Fechar Movimento" is 0, the line is 1 and "Config
    // Impressão" is 2.
    QAction *impressora = menu->menu()->actions().at(2);
    QCOMPARE(impressora->text(), QStringLiteral("Config Impressão"));
    // Icons have no comparison of their own, so both are drawn at the same size and compared as
    // images.
    QCOMPARE(impressora->icon().pixmap(24).toImage(), Icons::icon(Icons::printer, QColor(0x3a, 0x3a, 0x3a)).pixmap(24).toImage());
}

// Takes three pictures of the screen in states full enough to be worth looking at, and checks that
// each one is not empty.
void BalcoCaixaAppTest::pictures()
{
    cupom["itensCupons"] = Json::array({itemCupom(QStringLiteral("7891000101001"), 1, 4.5, 2.0),
                                        itemCupom(QStringLiteral("7891000101002"), 2, 7.65, 1.0)});
    auto app = abrirTela();
    QVERIFY(carregada(*app));
    // A product chosen but not yet added, so the first picture shows the form filled in above the
    // two lines.
    buscar(*app, QStringLiteral("7891000101003"));
    QVERIFY(!grab(app.get(), QStringLiteral("balco_caixa_app")).isEmpty());
    app->findChild<QPushButton *>(QStringLiteral("pagamentos"))->click();
    QVERIFY(app->findChild<QPushButton *>(QStringLiteral("voltar"))->isVisible());
    QCOMPARE(pagar(*app, QStringLiteral("Cartão@2=10")), QString());
    // 10,00 + 10,00 on a total of 16,65 gives a change of 3,35, so the label of the change is in
    // the picture as well.
    QCOMPARE(pagar(*app, QStringLiteral("Dinheiro=10")), QString());
    // A method is chosen again after the payments emptied the form, so that its fields appear
    // filled.
    escolher(app->findChild<QComboBox *>(QStringLiteral("formaPagamento")), 1);
    QVERIFY(!grab(app.get(), QStringLiteral("balco_caixa_pagamentos")).isEmpty());
    // A narrow window: the totals wrap onto rows of their own.
    app->resize(340, 700);
    QVERIFY(!grab(app.get(), QStringLiteral("balco_caixa_estreito")).isEmpty());
}

// The .moc include after this line belongs to it: a class with Q_OBJECT defined in a .cpp file
// needs its generated code compiled in the same file.
TARVICO_TEST_MAIN(BalcoCaixaAppTest)
#include "balco_caixa_app_test.moc"
