/*
 * Drives the product form through its widgets against a fake API and checks what the user sees and
 * which requests go out. Before each test, init() logs in an employee, sets the organisation's
 * defaults and registers a reply for each request; a test that needs another reply registers it
 * before the request is made. openForm() shows the form and waits until its lists are loaded.
 * Tests then find widgets by object name, click "Salvar" and compare either the error dialog or
 * the recorded requests. _closed counts how often the form reported that it closed.
 */
#include "pages/erp/produto_form.h"
#include "providers/app_controller.h"
#include "services/error_guard.h"
#include "test_support.h"
#include <QFile>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <functional>

using namespace TestSupport;
using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

namespace {

// The tax lists the form loads. The descriptions and codes in here are what the tests expect in
// the combos and in the saved body, so a change must be made in both places.
Json impostosReply()
{
    Json j = Json::parse(R"({
      "situacaoTributacaoIcms": [{"idImpostoSituacaoTributacaoIcms": 0, "codigo": "00", "situacaoTributaria": "00 - Tributada integralmente"},
                                 {"idImpostoSituacaoTributacaoIcms": 2, "codigo": "10", "situacaoTributaria": "10 - Com ST"}],
      "impostosOrigemIcms": [{"idOrigemIcms": 0, "codigo": "0", "origem": "Nacional"}],
      "ipi": [{"idIpi": 53, "codigo": "53", "ipi": "Saída não tributada"}],
      "pis": [{"idPis": 1, "codigo": "01", "pis": "Tributável"}],
      "cofins": [{"idCofins": 1, "codigo": "01", "cofins": "Tributável"}],
      "csons": [{"idCsosn": 102, "codigo": "102", "csosn": "Sem permissão de crédito"},
                {"idCsosn": 500, "codigo": "500", "csosn": "ICMS por ST"}],
      "cfopEntradaEstadual": [], "cfopEntradaInterestadual": [],
      "cfopSaidaEstadual": [{"idCfop": 3, "codigo": "5102", "cfop": "Venda"}, {"idCfop": 5, "codigo": "5405", "cfop": "Venda com ST"}],
      "cfopSaidaInterestadual": [{"idCfop": 4, "codigo": "6102", "cfop": "Venda interestadual"}],
      "cbsCsts": [{"idCstcbsibs": 1, "codigoCst": "000", "descricaoCst": "Tributação integral"},
                  {"idCstcbsibs": 2, "codigoCst": "200", "descricaoCst": null}],
      "cbsClasTrib": [{"idClassTribCbsibs": 1, "codigoCst": "000", "codigoClassificacao": "000001", "descricaoClassificacao": "Integral"},
                      {"idClassTribCbsibs": 2, "codigoCst": "200", "codigoClassificacao": "200001", "descricaoClassificacao": "Redução"}]
    })");
    const Json saida = Json::parse(R"({"entradaSaida": "S", "devolucao": 0, "naturezaOperacao": "Venda", "cfopCombustivel": 0,
                                       "cfopExigeChaveReferenciada": 0, "calculaImpostoIbpt": 1})");
    // Adds the fields shared by the outgoing CFOP rows, which keeps the text above short. The
    // reference is needed for the update to reach j.
    for (const char *lista : {"cfopSaidaEstadual", "cfopSaidaInterestadual"})
        for (auto &row : j[lista])
            row.update(saida);
    return j;
}

// Branch 11 has two price tables and branch 12 has one. The tests tell from these counts whether
// the table combo follows the chosen branch.
Json tabelasReply()
{
    return Json::parse(R"([{"idTabela": 1, "idFilial": 11, "nomeTabela": "Varejo"},
                           {"idTabela": 2, "idFilial": 11, "nomeTabela": "Atacado"},
                           {"idTabela": 3, "idFilial": 12, "nomeTabela": "Norte"}])");
}

// An existing product: two blocks, a pair met twice, a block of a branch the employee lacks.
Json produtoJson()
{
    // Varejo comes first at 10.0 and again at 10.9, and the later price must win. idPis is null so
    // that the default has to step in, and the IBS and poverty-fund rates are left out so that
    // they must be saved as null.
    return Json::parse(R"({
      "tabelasPreco": [
        {"idEmpresa": 11, "nomeFantasia": "Loja Centro", "tabelasPrecos": [
            {"idTabela": 1, "idFilial": 11, "nomeTabela": "Varejo", "preco": 10.0},
            {"idTabela": 2, "idFilial": 11, "nomeTabela": "Atacado", "preco": 9.5},
            {"idTabela": 1, "idFilial": 11, "nomeTabela": "Varejo", "preco": 10.9}]},
        {"idEmpresa": 99, "tabelasPrecos": [{"idTabela": 7, "idFilial": 99, "preco": 1.25}]}],
      "eans": ["7891000100103", "7891000100110"],
      "idProduto": 501, "idOrganizacao": 3, "nomeProduto": "Café Torrado",
      "valorAliquotaICMS": 1.65, "idUnd": 2, "nomeUnidadeVenda": "KG", "idCSOSN": 500,
      "idPis": null, "idCofins": 1, "idIPI": 53, "ncm": "09012100", "idOrigemICMS": 0, "iva": 40.0,
      "idSituacaoICMS": 2, "percentualReducaoBaseCalculoICMS": 0.65, "aliquotaIPI": 0.0,
      "cfopEstadual": "5405", "cfopInterEstadual": "6102", "aliquotaPIS": 1.65, "aliquotaCOFINS": 7.6,
      "cest": "0300100", "cbsCst": "200", "cbsClassificacao": "200001", "cbsAliquota": 0.9
    })");
}

} // namespace

// QtTest calls initTestCase() once, and init() and cleanup() around each test and each data row.
// One server and one host window serve the whole run, while the form is new each time.
class ProdutoFormTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void newProductStartValuesAndBody();
    void editedProductStartValuesAndBody();
    void checksInOrder_data();
    void checksInOrder();
    void badRateRefused();
    void saveFailures_data();
    void saveFailures();
    void priceRows();
    void barCodes();
    void barCodeReplies_data();
    void barCodeReplies();
    void loadFailureShown();
    void looks();

private:
    ProdutoForm *openForm(std::optional<Produto> produto = std::nullopt);
    void waitLoaded(ProdutoForm *form);
    // Needs an open form. A name that does not exist gives null, which the callers do not expect.
    QLineEdit *field(const char *name) const { return _form->findChild<QLineEdit *>(QLatin1String(name)); }
    QComboBox *combo(const char *name) const { return _form->findChild<QComboBox *>(QLatin1String(name)); }
    void choose(const char *comboName, int index);
    void clickTool(const char *name, QWidget *root = nullptr);
    QString expectError();

    FakeApi _api;
    QWidget _host;
    // A QPointer turns null when the form is deleted, so a test can still ask about the form after
    // it has closed.
    QPointer<ProdutoForm> _form;
    // A count instead of a flag, so that a callback that ran twice would not look like one that
    // ran once.
    int _closed = 0;
};

void ProdutoFormTest::initTestCase()
{
    QVERIFY(_api.start());
    _host.resize(1100, 800);
    _host.show();
    // Visibility checks, mouse clicks and pictures need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&_host));
}

void ProdutoFormTest::init()
{
    // The order matters: state left by the last test goes first, then the login provides the
    // employee whose organisation is filled in below.
    resetState();
    setLoggedIn();
    auto &org = AppController::instance().funcionario->organizacao;
    org.padraoCfopinterEstadual = QStringLiteral("6102");
    org.padraoImpostoCsosn = 102;
    org.padraoImpostoOrigemIcms = 0;
    org.padraoImpostoIpi = 53;
    org.padraoImpostoPis = 1;
    org.padraoImpostoCofins = 1;
    org.padraoAliquotaCofins = 7.6;
    // "0" stands for no default here; newProductStartValuesAndBody expects both values to be unset
    // in the form.
    org.padraoCbsibscst = QStringLiteral("0");
    org.padraoCbsibsclassificacao = QStringLiteral("0");
    _api.clear();
    // Unit 0, shown as "--", is a placeholder that the form refuses on saving, see the "unit 0"
    // row of checksInOrder_data.
    _api.on("GET", QStringLiteral("produtos/UndVendas"),
            FakeApi::Reply::ok(Json::parse(R"([{"idUnidade": 0, "unidade": "--"}, {"idUnidade": 1, "unidade": "UN"},
                                               {"idUnidade": 2, "unidade": "KG"}])")));
    _api.on("GET", QStringLiteral("Impostos/Impostos"), FakeApi::Reply::ok(impostosReply()));
    _api.on("GET", QStringLiteral("TabelaPreco/TabelaPreco"), FakeApi::Reply::ok(tabelasReply()));
    // A plain true means that the NCM exists. The form asks this before it saves.
    _api.on("GET", QStringLiteral("Impostos/ncm"), FakeApi::Reply::ok(true));
    _api.on("GET", QStringLiteral("produtos/ValidarEan"), FakeApi::Reply::ok(true));
    // A null content is still a success: the form needs nothing back from a save.
    _api.on("POST", QStringLiteral("produtos/Produtos"), FakeApi::Reply::ok(nullptr));
    _api.on("PUT", QStringLiteral("produtos/Produtos"), FakeApi::Reply::ok(nullptr));
    _closed = 0;
}

void ProdutoFormTest::cleanup()
{
    // Several dialogs can be open at once, such as an error over the form when a test stopped
    // halfway, so this goes on until none is left.
    while (auto *d = openDialog())
        d->done(0);
    // Widgets given to deleteLater() are removed right now, so that no old form is found by the
    // next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Without a product the form starts a new one; with one it edits it. The form is a child of _host,
// and the callback counts its closing.
ProdutoForm *ProdutoFormTest::openForm(std::optional<Produto> produto)
{
    _form = ProdutoForm::open(&_host, std::move(produto), [this] { ++_closed; });
    waitLoaded(_form);
    return _form;
}

void ProdutoFormTest::waitLoaded(ProdutoForm *form)
{
    // The three lists come from separate requests, so all of them must be in before a combo is
    // read. The counts match the replies set in init() and change with them.
    QTRY_VERIFY(form->undVendas.size() == 3 && !form->impostos.csons.isEmpty() && form->tabPrecos.size() == 3);
}

// Stands in for a user's choice. setCurrentIndex() does not emit activated(), so the signal is
// sent by hand; without it a form listening to activated() would not notice the choice.
void ProdutoFormTest::choose(const char *comboName, int index)
{
    auto *c = combo(comboName);
    QVERIFY(c);
    // An index past the end would leave the combo with no selection and make the test fail much
    // later, in a less obvious place.
    QVERIFY(index < c->count());
    c->setCurrentIndex(index);
    Q_EMIT c->activated(index);
}

void ProdutoFormTest::clickTool(const char *name, QWidget *root)
{
    // findChild() gives the first match. With several price rows, "excluirPrecoButton" is
    // therefore the button of the first one.
    auto *b = (root ? root : _form.data())->findChild<QToolButton *>(QLatin1String(name));
    QVERIFY2(b, name);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Waits for the error dialog, closes it and returns its text. When none appears it returns a
// marker instead of failing, so the caller's comparison fails and shows which message was missing.
QString ProdutoFormTest::expectError()
{
    QDialog *d = nullptr;
    if (!QTest::qWaitFor([&] { return (d = openDialog()) && d->objectName() == QStringLiteral("errorModal"); }))
        return QStringLiteral("<no error dialog>");
    // The text has to be read before "OK", which closes the dialog.
    const QString text = messageOf(d);
    // After the click the helper waits until the form is the open dialog again, so that the test
    // can go on working in it.
    clickButton(d, QStringLiteral("OK"));
    (void)QTest::qWaitFor([&] { return openDialog() == _form.data(); });
    return text;
}

void ProdutoFormTest::newProductStartValuesAndBody()
{
    openForm();
    // Start values from the organisation's defaults.
    QCOMPARE(field("icmsField")->text(), QStringLiteral("18,00"));
    QCOMPARE(field("ivaField")->text(), QStringLiteral("0,00"));
    QCOMPARE(field("aliquotaPisField")->text(), QStringLiteral("1,65"));
    QCOMPARE(field("aliquotaCofinsField")->text(), QStringLiteral("7,60"));
    // The organisation has no default for the IPI rate. The field starts empty and is saved as
    // null, not as 0.
    QCOMPARE(field("aliquotaIpiField")->text(), QString());
    QCOMPARE(_form->codBarras().size(), 1);
    // The names count from 1, and screen readers and the tests rely on them.
    QCOMPARE(_form->codBarras().first()->accessibleName(), QStringLiteral("Código de Barras 1"));
    QVERIFY(!_form->cbsCst && !_form->cbsClassificacao); // "0" means none
    QCOMPARE(combo("csosnCombo")->currentText(), QStringLiteral("Sem permissão de crédito"));
    // No selection at all, since the default is none.
    QCOMPARE(combo("cbsCstCombo")->currentIndex(), -1);
    // The second CST has a null description in impostosReply(), so the form puts a text of its own
    // in its place.
    QCOMPARE(combo("cbsCstCombo")->itemText(1), QStringLiteral("Sem Descricao"));

    choose("undVendaCombo", 1);
    // Typed in lower case; the saved body must hold it in capitals, accents included.
    field("nomeField")->setText(QStringLiteral("café moído"));
    // Typed key by key, because setText() would skip a validator on the field. The point and the
    // hyphen must be gone in the request, where ncm is 12345678.
    QTest::keyClicks(field("ncmField"), QStringLiteral("1234.56-78"));
    choose("cbsCstCombo", 0);
    // Choosing CST 000 narrows the classifications to those with the same codigoCst, one of the
    // two in the reply.
    QCOMPARE(combo("cbsClassificacaoCombo")->count(), 1);
    choose("cbsClassificacaoCombo", 0);
    // Forgets the requests made while loading, so that the count below covers the save alone.
    _api.clear();
    QVERIFY(clickButton(_form, QStringLiteral("Salvar")));
    // Saving waits for two replies, so the closing is polled for.
    QTRY_COMPARE(_closed, 1);
    // By now the form may be deleted or just hidden; both are fine.
    QVERIFY(!_form || !_form->isVisible());

    const auto reqs = _api.apiRequests();
    QCOMPARE(reqs.size(), 2);
    // The NCM is checked before anything is sent for saving, so this order is part of the test.
    QCOMPARE(reqs[0].target, QByteArray("/Impostos/ncm?ncm=12345678"));
    QCOMPARE(reqs[1].method, QByteArray("POST"));
    QCOMPARE(reqs[1].target, QByteArray("/produtos/Produtos"));
    // Parsed as ordered JSON so that the order of the keys is compared too. The ids 0 for
    // idSituacaoIcms and idOrigemIcms are real choices and must not turn into null. The untouched
    // bar-code field leaves codBarras empty.
    const OJson expected = OJson::parse(R"({
      "nomeProduto": "CAFÉ MOÍDO", "idUndVenda": 1, "idFuncionario": 7, "ncm": "12345678",
      "valorAliquotaIcms": 18.0, "idSituacaoIcms": 0, "idOrigemIcms": 0, "idPis": 1, "idIpi": 53, "idCofins": 1,
      "idCsosn": 102, "iva": 0.0, "aliquotaIpi": null, "cfopEstadual": "5102", "cfopInterEstadual": "6102",
      "aliquotaPis": 1.65, "aliquotaCofins": 7.6, "cest": "", "aliquotaFundoCombatePobreza": null,
      "aliquotaReducaoBaseIcms": null, "codBarras": [], "precoFilial": [], "cbsCst": "000",
      "cbsClassificacao": "000001", "cbsAliquota": null, "ibsEstadualAliquota": null, "ibsMunicipalAliquota": null})");
    QCOMPARE(QString::fromStdString(reqs[1].orderedJson().dump()), QString::fromStdString(expected.dump()));
    // Guards the expected text itself: a key lost from it by accident would show here.
    QCOMPARE(expected.size(), size_t(27));
}

void ProdutoFormTest::editedProductStartValuesAndBody()
{
    openForm(Produto::fromJson(produtoJson()));
    QCOMPARE(field("nomeField")->text(), QStringLiteral("Café Torrado"));
    QCOMPARE(field("icmsField")->text(), QStringLiteral("1,65"));
    // The IVA appears with a point and one decimal, while the rates around it use a comma. The
    // body below must still hold 40.0.
    QCOMPARE(field("ivaField")->text(), QStringLiteral("40.0"));
    QCOMPARE(field("reducaoBaseField")->text(), QStringLiteral("0,65"));
    // A rate missing from the product stays empty instead of showing 0,00.
    QCOMPARE(field("aliquotaIbsEstadualField")->text(), QString());
    QCOMPARE(_form->codBarras().size(), 2);
    QCOMPARE(_form->idPis, std::optional<int>(1)); // none in the product: the default
    QCOMPARE(combo("undVendaCombo")->currentText(), QStringLiteral("KG"));
    // The product stores only the code 200001; the combo has to find its description among the
    // classifications of CST 200.
    QCOMPARE(combo("cbsClassificacaoCombo")->currentText(), QStringLiteral("Redução"));
    // Price cards: the repeated pair keeps its place with the later price; unknown branch shows "-".
    QStringList lines;
    // Each price card has three such labels for branch, table and price, so three cards give nine
    // lines.
    for (auto *l : _form->findChildren<QLabel *>(QStringLiteral("precoLine")))
        lines << l->text();
    QCOMPARE(lines, QStringList({"Filial: Loja Centro", "Tabela: Varejo", "Preço: R$ 10.90", "Filial: Loja Centro",
                                 "Tabela: Atacado", "Preço: R$ 9.50", "Filial: -", "Tabela: -", "Preço: R$ 1.25"}));

    // An added price for the second branch, and the first price row deleted.
    choose("filialCombo", 1);
    // The second branch is 12, which has the single table Norte.
    QCOMPARE(combo("tabelaCombo")->count(), 1);
    choose("tabelaCombo", 0);
    // A decimal comma as the user types it; the body must carry the number 12.5.
    QTest::keyClicks(field("precoField"), QStringLiteral("12,5"));
    clickTool("addPrecoButton");
    // The product starts with three prices, as its repeated pair counts once, and the new one is
    // the fourth.
    QTRY_COMPARE(_form->precos.size(), 4);
    // This hits the first row, branch 11 with table 1. The row must remain until the question is
    // confirmed.
    clickTool("excluirPrecoButton");
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("confirmModal"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(_form->precos.size(), 3);

    _api.clear();
    QVERIFY(clickButton(_form, QStringLiteral("Salvar")));
    QTRY_COMPARE(_closed, 1);
    const auto reqs = _api.apiRequests();
    QCOMPARE(reqs.size(), 2);
    QCOMPARE(reqs[1].method, QByteArray("PUT"));
    // An existing product is saved with PUT, and its id goes in the address, not in the body.
    QCOMPARE(reqs[1].target, QByteArray("/produtos/Produtos?idProduto=501"));
    // The deleted pair is gone, the rest keep their order and the new price is last. The price of
    // branch 99 must survive the save although the employee does not have that branch. idPis is
    // the default 1.
    const OJson expected = OJson::parse(R"({
      "nomeProduto": "CAFÉ TORRADO", "idUndVenda": 2, "idFuncionario": 7, "ncm": "09012100",
      "valorAliquotaIcms": 1.65, "idSituacaoIcms": 2, "idOrigemIcms": 0, "idPis": 1, "idIpi": 53, "idCofins": 1,
      "idCsosn": 500, "iva": 40.0, "aliquotaIpi": 0.0, "cfopEstadual": "5405", "cfopInterEstadual": "6102",
      "aliquotaPis": 1.65, "aliquotaCofins": 7.6, "cest": "0300100", "aliquotaFundoCombatePobreza": null,
      "aliquotaReducaoBaseIcms": 0.65, "codBarras": ["7891000100103", "7891000100110"],
      "precoFilial": [{"idFilial": 11, "idTabelaPreco": 2, "preco": 9.5}, {"idFilial": 99, "idTabelaPreco": 7, "preco": 1.25},
                      {"idFilial": 12, "idTabelaPreco": 3, "preco": 12.5}],
      "cbsCst": "200", "cbsClassificacao": "200001", "cbsAliquota": 0.9, "ibsEstadualAliquota": null,
      "ibsMunicipalAliquota": null})");
    QCOMPARE(QString::fromStdString(reqs[1].orderedJson().dump()), QString::fromStdString(expected.dump()));
}

// Each row spoils a product that could be saved and names the message that must appear. Rows with
// two faults, or with a value right at a limit, show which check comes first.
void ProdutoFormTest::checksInOrder_data()
{
    using Edit = std::function<void(ProdutoForm *)>;
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("message");
    // Both values are captured by copy because the edit runs long after this call has returned.
    // The name is a string literal, so keeping its pointer is enough.
    auto text = [](const char *name, QString value) {
        return [name, value](ProdutoForm *f) { f->findChild<QLineEdit *>(QLatin1String(name))->setText(value); };
    };
    // The lambda is wrapped in Edit because a test row accepts only the exact type of its column.
    QTest::newRow("no unit") << Edit([](ProdutoForm *f) { f->idUndVenda.reset(); }) << "Selecione uma unidade de venda!";
    // The placeholder "--" has id 0 and counts as no choice.
    QTest::newRow("unit 0") << Edit([](ProdutoForm *f) { f->idUndVenda = 0; }) << "Selecione uma unidade de venda!";
    QTest::newRow("no name") << Edit(text("nomeField", "")) << "Preencha o nome do produto!";
    QTest::newRow("no ncm") << Edit(text("ncmField", "")) << "Preencha o NCM do produto!";
    // One character above the limit of 250.
    QTest::newRow("long name") << Edit(text("nomeField", QString(251, QLatin1Char('a'))))
                               << "O nome do produto deve ter no máximo 250 caracteres!";
    // Exactly 250 characters must pass, which shows because the next fault, an NCM of nine digits,
    // is the one reported.
    QTest::newRow("250 name passes, ncm 9") << Edit([text](ProdutoForm *f) {
        text("nomeField", QString(250, QLatin1Char('a')))(f);
        text("ncmField", "123456789")(f);
    }) << "O NCM do produto deve ter no máximo 8 caracteres!";
    // A point alone is not empty, so it gets past the "Preencha" check, yet it holds no digit.
    QTest::newRow("lone point") << Edit(text("ncmField", ".")) << "O NCM do produto deve ser numérico!";
    QTest::newRow("ncm letters") << Edit(text("ncmField", "12ab")) << "O NCM do produto deve ser numérico!";
    const QString ean = QStringLiteral("Os códigos de barras devem ser numéricos e ter no máximo 50 caracteres!");
    QTest::newRow("ean 20 digits") << Edit([](ProdutoForm *f) { f->codBarras().first()->setText("12345678901234567890"); }) << ean;
    // checksInOrder empties the first bar code before the edit runs. The row above fills that
    // field again, while this one changes the second code.
    QTest::newRow("ean 12a") << Edit([](ProdutoForm *f) { f->codBarras().last()->setText("12a"); }) << ean;
    const QString cfop = QStringLiteral("Selecione um CFOP estadual e um CFOP internacional!");
    QTest::newRow("no cfop") << Edit([](ProdutoForm *f) { f->cfopEstadual.reset(); }) << cfop;
    // Here a value is present but empty, unlike the unset one above; both must count as no CFOP
    // chosen.
    QTest::newRow("empty cfop") << Edit([](ProdutoForm *f) { f->cfopInterEstadual = QString(); }) << cfop;
    QTest::newRow("csosn") << Edit([](ProdutoForm *f) { f->idCsosn.reset(); }) << "Selecione um CSOSN!";
    QTest::newRow("cst") << Edit([](ProdutoForm *f) { f->idSituacaoIcms.reset(); }) << "Selecione um CST!";
    QTest::newRow("origem") << Edit([](ProdutoForm *f) { f->idOrigemIcms.reset(); }) << "Selecione uma origem do ICMS!";
    QTest::newRow("ipi") << Edit([](ProdutoForm *f) { f->idIpi.reset(); }) << "Selecione uma situação do IPI!";
    QTest::newRow("pis") << Edit([](ProdutoForm *f) { f->idPis.reset(); }) << "Selecione uma situação do PIS!";
    QTest::newRow("cofins") << Edit([](ProdutoForm *f) { f->idCofins.reset(); }) << "Selecione uma situação do COFINS!";
    // COFINS is cleared first but the CSOSN is reported, so the order comes from the form's checks
    // and not from the edits.
    QTest::newRow("cofins before earlier-free ipi")
        << Edit([](ProdutoForm *f) {
               f->idCofins.reset();
               f->idCsosn.reset();
           })
        << "Selecione um CSOSN!";
    // An empty message marks the row in which the save must go through.
    QTest::newRow("all good") << Edit([](ProdutoForm *) {}) << QString();
}

void ProdutoFormTest::checksInOrder()
{
    using Edit = std::function<void(ProdutoForm *)>;
    QFETCH(Edit, edit);
    QFETCH(QString, message);
    openForm(Produto::fromJson(produtoJson()));
    _form->codBarras().first()->clear(); // dropped, never a failure
    edit(_form);
    _api.clear();
    QVERIFY(clickButton(_form, QStringLiteral("Salvar")));
    // The untouched product is saved even though its first bar code was emptied, so an empty code
    // is no fault.
    if (message.isEmpty()) {
        QTRY_COMPARE(_closed, 1);
        return;
    }
    QCOMPARE(expectError(), message);
    // Not even the NCM request may go out: the checks in the form come before the first call to
    // the server.
    QVERIFY(_api.apiRequests().isEmpty());
    QCOMPARE(_closed, 0);
    QVERIFY(_form->isVisible());
    // The empty bar-code field is gone whatever failed.
    for (auto *f : _form->codBarras())
        QVERIFY(!f->text().isEmpty());
}

void ProdutoFormTest::badRateRefused()
{
    openForm(Produto::fromJson(produtoJson()));
    // The percent sign makes the text unreadable as a number. It must be refused, not saved as 0
    // or null.
    field("aliquotaCofinsField")->setText(QStringLiteral("7,6%"));
    field("fcpField")->clear(); // empty still goes as null
    _api.clear();
    QVERIFY(clickButton(_form, QStringLiteral("Salvar")));
    // The message names the field by its label, as the form has many rates.
    QCOMPARE(expectError(), QStringLiteral("O campo \"Alíquota de COFINS (%)\" deve ser numérico!"));
    QVERIFY(_api.apiRequests().isEmpty());
    // The same form is corrected and saved again, so a refusal must leave it usable.
    field("aliquotaCofinsField")->setText(QStringLiteral("7,6"));
    QVERIFY(clickButton(_form, QStringLiteral("Salvar")));
    QTRY_COMPARE(_closed, 1);
    const auto body = _api.requestsTo(QStringLiteral("produtos/Produtos")).last().json();
    // The comma is read as the decimal sign.
    QCOMPARE(body.at("aliquotaCofins").get<double>(), 7.6);
    QVERIFY(body.at("aliquotaFundoCombatePobreza").is_null());
}

// The column "failing" is a key that saveFailures turns into fake replies, and "existing" decides
// between PUT and POST. The expected messages are the form's own; the server's text must not
// appear in their place.
void ProdutoFormTest::saveFailures_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("message");
    // Here the request succeeds and the answer is no. The next row covers a request that fails,
    // which has another message.
    QTest::newRow("ncm refused") << false << "ncm false" << "NCM inválido!";
    QTest::newRow("ncm request fails") << false << "ncm fail" << "Ocorreu um erro ao tentar buscar o NCM";
    QTest::newRow("post fails") << false << "save" << "Ocorreu um erro ao tentar salvar o produto";
    QTest::newRow("put fails") << true << "save" << "Ocorreu um erro ao tentar atualizar o produto";
}

void ProdutoFormTest::saveFailures()
{
    QFETCH(bool, existing);
    QFETCH(QString, failing);
    QFETCH(QString, message);
    // These replies take the place of those from init(), so they must be set before "Salvar" is
    // clicked.
    if (failing == QLatin1String("ncm false"))
        _api.on("GET", QStringLiteral("Impostos/ncm"), FakeApi::Reply::ok(false));
    if (failing == QLatin1String("ncm fail"))
        _api.on("GET", QStringLiteral("Impostos/ncm"), FakeApi::Reply::fail(QStringLiteral("fora do ar")));
    // Both methods fail, so the row works whether the form creates or updates.
    if (failing == QLatin1String("save")) {
        _api.on("POST", QStringLiteral("produtos/Produtos"), FakeApi::Reply::fail(QStringLiteral("recusado")));
        _api.on("PUT", QStringLiteral("produtos/Produtos"), FakeApi::Reply::fail(QStringLiteral("recusado")));
    }
    if (existing) {
        openForm(Produto::fromJson(produtoJson()));
    } else {
        openForm();
        // A new product needs at least a unit, a name and an NCM, or the checks would stop it
        // before a request is sent.
        choose("undVendaCombo", 2);
        field("nomeField")->setText(QStringLiteral("Arroz"));
        field("ncmField")->setText(QStringLiteral("10063021"));
    }
    QVERIFY(clickButton(_form, QStringLiteral("Salvar")));
    QCOMPARE(expectError(), message);
    // The waiting dialog must be gone or hidden, as it would block a form that stays open.
    QVERIFY(!_form->findChild<QDialog *>(QStringLiteral("loadingModal")) || !_form->findChild<QDialog *>(QStringLiteral("loadingModal"))->isVisible());
    QVERIFY(_form->isVisible());
    QCOMPARE(_closed, 0);
    // What the user typed is kept, and in its own case: the capitals belong to the saved body, not
    // to the field.
    QCOMPARE(field("nomeField")->text(), existing ? QStringLiteral("Café Torrado") : QStringLiteral("Arroz"));
    // "Cancelar" closes without saving and runs onClose once.
    QVERIFY(clickButton(_form, QStringLiteral("Cancelar")));
    // The failed save did not count as closing, so the one run comes from "Cancelar".
    QTRY_COMPARE(_closed, 1);
}

void ProdutoFormTest::priceRows()
{
    openForm();
    const QString faltando = QStringLiteral("Preencha todos os campos para adicionar um preço ao produto!");
    // Nothing is chosen yet, so this is the message for missing values.
    clickTool("addPrecoButton");
    QCOMPARE(expectError(), faltando);
    choose("filialCombo", 0);
    // Branch 11 has the tables Varejo and Atacado.
    QCOMPARE(combo("tabelaCombo")->count(), 2);
    choose("tabelaCombo", 1);
    clickTool("addPrecoButton"); // no price typed
    QCOMPARE(expectError(), faltando);
    // A negative price and a text share one message, different from that for an empty field, and
    // neither adds a row. Branch and table stay chosen, since the add after this loop works with
    // just a new price.
    for (const char *bad : {"-1", "abc"}) {
        field("precoField")->setText(QString::fromLatin1(bad));
        clickTool("addPrecoButton");
        QCOMPARE(expectError(), QStringLiteral("Preço inválido!"));
        QVERIFY(_form->precos.isEmpty());
    }
    field("precoField")->setText(QStringLiteral("12,5"));
    clickTool("addPrecoButton");
    QTRY_COMPARE(_form->precos.size(), 1);
    // A successful add clears the choice, and the table combo is emptied because it depends on the
    // branch.
    QVERIFY(!_form->idFilialSelecionada && !_form->idTabelaSelecionada);
    QCOMPARE(field("precoField")->text(), QString());
    QCOMPARE(combo("tabelaCombo")->count(), 0);
    // Reads the labels afresh on each call, since the cards change with every added price. Entries
    // 0 to 2 belong to the first card and 3 to 5 to the second.
    auto lines = [this] {
        QStringList out;
        for (auto *l : _form->findChildren<QLabel *>(QStringLiteral("precoLine")))
            out << l->text();
        return out;
    };
    QCOMPARE(lines(), QStringList({"Filial: Loja Centro", "Tabela: Atacado", "Preço: R$ 12.50"}));

    // Another table, then the first pair again: replaced in its place. A price of 0 is accepted.
    choose("filialCombo", 0);
    choose("tabelaCombo", 0);
    field("precoField")->setText(QStringLiteral("3"));
    clickTool("addPrecoButton");
    QTRY_COMPARE(_form->precos.size(), 2);
    choose("filialCombo", 0);
    choose("tabelaCombo", 1);
    field("precoField")->setText(QStringLiteral("0"));
    clickTool("addPrecoButton");
    // The number of rows stays at two here, so the test waits for the text to change. value()
    // gives an empty string when a line is missing, where an index would stop the run.
    QTRY_COMPARE(lines().value(2), QStringLiteral("Preço: R$ 0.00"));
    QCOMPARE(_form->precos.size(), 2);
    // The second card is still Varejo, so the replaced price did not move to the end.
    QCOMPARE(lines().value(4), QStringLiteral("Tabela: Varejo"));

    // Delete asks first; "Cancelar" keeps the row.
    clickTool("excluirPrecoButton");
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("confirmModal"));
    // The question is read from the message or, when that is empty, from the dialog's accessible
    // name.
    QCOMPARE(messageOf(openDialog()).isEmpty() ? openDialog()->accessibleName() : messageOf(openDialog()),
             QStringLiteral("Deseja realmente excluir o preço desta filial?"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Cancelar")));
    // Waits until the question has closed, so that the count is taken after the answer was
    // handled.
    QTRY_VERIFY(openDialog() == _form.data());
    QCOMPARE(_form->precos.size(), 2);
}

void ProdutoFormTest::barCodes()
{
    // The reply depends on the request: one code is accepted, everything else is refused.
    _api.on("GET", QStringLiteral("produtos/ValidarEan"), [](const FakeApi::Request &r) {
        return FakeApi::Reply::ok(r.query == "ean=7891000100103");
    });
    openForm();
    // The form starts with one field, and six is the limit: five clicks add a field and the last
    // two change nothing.
    for (int i = 0; i < 7; ++i)
        clickTool("addEanButton");
    QCOMPARE(_form->codBarras().size(), 6);
    QCOMPARE(_form->codBarras().last()->accessibleName(), QStringLiteral("Código de Barras 6"));
    // Six clicks empty the list, and the seventh must do no harm. Unlike at the start, no field at
    // all is allowed.
    for (int i = 0; i < 7; ++i)
        clickTool("removeEanButton");
    QCOMPARE(_form->codBarras().size(), 0);
    clickTool("addEanButton");
    auto *ean = _form->codBarras().first();

    // Accepted: nothing shown.
    _api.clear();
    ean->setText(QStringLiteral("7891000100103"));
    // Return in the field starts the check with the server.
    QTest::keyClick(ean, Qt::Key_Return);
    QTRY_COMPARE(_api.apiRequests().size(), 1);
    QCOMPARE(_api.apiRequests().first().target, QByteArray("/produtos/ValidarEan?ean=7891000100103"));
    // Lets waiting events run, so that a dialog about to open would be seen by the next line.
    QTest::qWait(0);
    QCOMPARE(openDialog(), _form.data());

    // Refused: the field is emptied, without a message. The typed text is percent-encoded.
    ean->setText(QStringLiteral("12 3&x=1"));
    // Unencoded, the & would begin a second parameter and the server would check another code. The
    // space becomes %20, the & %26 and the = %3D.
    QTest::keyClick(ean, Qt::Key_Return);
    QTRY_COMPARE(ean->text(), QString());
    QCOMPARE(_api.apiRequests().last().target, QByteArray("/produtos/ValidarEan?ean=12%203%26x%3D1"));
    QCOMPARE(openDialog(), _form.data());
}

// Only a JSON true keeps the code. The text "true", the number 1 and null count as refusals and
// empty the field.
void ProdutoFormTest::barCodeReplies_data()
{
    QTest::addColumn<QByteArray>("resposta"); // the envelope's content, or empty for a failed request
    QTest::addColumn<QString>("depois");
    QTest::newRow("true") << QByteArray("true") << QStringLiteral("7891000100103");
    QTest::newRow("false") << QByteArray("false") << QString();
    QTest::newRow("texto true") << QByteArray(R"("true")") << QString();
    QTest::newRow("1") << QByteArray("1") << QString();
    QTest::newRow("null") << QByteArray("null") << QString();
    // A failed request leaves the code as typed; the failure goes to the error log.
    QTest::newRow("falha") << QByteArray() << QStringLiteral("7891000100103");
}

void ProdutoFormTest::barCodeReplies()
{
    QFETCH(QByteArray, resposta);
    QFETCH(QString, depois);
    // A text found nowhere else, so that it can be searched for in the log.
    const QString falha = QStringLiteral("servico de EAN fora do ar");
    _api.on("GET", QStringLiteral("produtos/ValidarEan"),
            resposta.isEmpty() ? FakeApi::Reply::fail(falha) : FakeApi::Reply::ok(Json::parse(resposta.toStdString())));
    // Flushes first so that entries still waiting are in the file. A log that cannot be opened,
    // for example because it does not exist yet, reads as empty.
    const auto lerLog = [] {
        ErrorGuard::flushLog();
        QFile log(ErrorGuard::logFilePath());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    };
    // The log may hold entries from earlier tests, so just what is added after this point is
    // searched.
    const QString logAntes = lerLog();
    openForm();
    auto *ean = _form->codBarras().first();
    QTest::keyClicks(ean, QStringLiteral("7891000100103"));
    QTest::keyClick(ean, Qt::Key_Return);
    QTRY_COMPARE(_api.requestsTo(QStringLiteral("produtos/ValidarEan")).size(), qsizetype(1));
    // The request reaching the server does not mean that the form has handled the reply, so the
    // test waits for that before looking at the field.
    QVERIFY(settle());
    QCOMPARE(ean->text(), depois);
    QCOMPARE(openDialog(), _form.data()); // nothing is said
    // The text must be in the log exactly when the request failed.
    QCOMPARE(lerLog().mid(logAntes.size()).contains(falha), resposta.isEmpty());
}

void ProdutoFormTest::loadFailureShown()
{
    _api.on("GET", QStringLiteral("produtos/UndVendas"), FakeApi::Reply::fail(QStringLiteral("x")));
    // Opened directly, because openForm() waits for three units that never arrive here.
    _form = ProdutoForm::open(&_host, std::nullopt, [this] { ++_closed; });
    QCOMPARE(expectError(), QStringLiteral("Ocorreu um erro ao buscar as unidades de venda"));
    // One failed list must not keep the others from loading.
    QTRY_VERIFY(!_form->impostos.csons.isEmpty());
    QCOMPARE(combo("undVendaCombo")->count(), 0);
    field("nomeField")->setText(QStringLiteral("X"));
    QVERIFY(clickButton(_form, QStringLiteral("Salvar")));
    // With no unit to choose, saving stops at the first check.
    QCOMPARE(expectError(), QStringLiteral("Selecione uma unidade de venda!"));
}

void ProdutoFormTest::looks()
{
    // What the pictures show: every input of the tab on screen, under its label and named by it.
    const auto labelsOnTab = [this](int tab) {
        auto *tabs = _form->findChild<QTabWidget *>();
        // The tab has to be switched first, as the inputs of a hidden page do not count as
        // visible.
        tabs->setCurrentIndex(tab);
        QStringList labels;
        for (auto *input : tabs->currentWidget()->findChildren<QWidget *>()) {
            if (!(qobject_cast<QLineEdit *>(input) || qobject_cast<QComboBox *>(input)))
                continue;
            // The caption must be a direct child of the input's own parent. A deeper search could
            // find the caption of another field and let a missing one pass.
            auto *caption = input->parentWidget()->findChild<QLabel *>(QStringLiteral("caption"), Qt::FindDirectChildrenOnly);
            // On the first bad input the list is replaced by one entry naming it, so none of the
            // expected labels is found and the test fails.
            if (!input->isVisible() || !caption || caption->text() != input->accessibleName())
                return QStringList{QStringLiteral("unlabelled: ") + input->objectName()};
            labels << input->accessibleName();
        }
        return labels;
    };
    openForm(Produto::fromJson(produtoJson()));
    const QStringList dados = labelsOnTab(0);
    QVERIFY(!QImage(grab(_form, QStringLiteral("produto_form_dados"))).isNull());
    // The two bar-code labels come from the two codes of the product.
    for (const char *label : {"Nome", "Unidade de Venda", "Código de Barras 1", "Código de Barras 2", "Filial",
                              "Tabela de preços", "Preço"})
        QVERIFY2(dados.contains(QString::fromUtf8(label)), label);
    QCOMPARE(field("nomeField")->text(), QStringLiteral("Café Torrado"));

    const QStringList imposto = labelsOnTab(1);
    QVERIFY(!QImage(grab(_form, QStringLiteral("produto_form_imposto"))).isNull());
    for (const char *label : {"ICMS", "NCM", "IVA", "CEST", "CST CBS", "CFOP Estadual", "CSOSN", "Situação Tributária do IPI",
                              "Alíquota de COFINS (%)"})
        QVERIFY2(imposto.contains(QString::fromUtf8(label)), label);
    // "Nome" belongs to the first tab. Finding it here would mean that the tab did not change and
    // the same inputs were read twice.
    QVERIFY(!imposto.contains(QStringLiteral("Nome")));
}

TARVICO_TEST_MAIN(ProdutoFormTest)
#include "produto_form_test.moc"
