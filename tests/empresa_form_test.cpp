/*
 * Drives ConfigTarvicoForm, with its tabs for branch, login, password and default taxes, the way a
 * user would: it types, picks from boxes and clicks, then checks the requests that reached
 * FakeApi, the dialogs shown and the data held by AppController. One server and one parent window
 * serve the whole class, while init renews the session data and the usual replies and cleanup
 * removes dialogs and the form. The form loads its UF list and tax tables on opening, so a test
 * that needs other replies there must register them first. Replies arrive through the event loop,
 * which is why their effects are awaited with the QTRY_ macros.
 */
#include "pages/erp/empresa_form.h"
#include "providers/app_controller.h"
#include "services/email_wpp_services.h"
#include "test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>

using namespace TestSupport;
using json = nlohmann::json;

namespace {

// The session data of the tests: loginReply() with the first branch completed so that it passes
// the save checks. Its city id is São Paulo's in cidadesDe(), and the tax codes below are chosen
// to match, or to miss, rows of impostos().
json employee()
{
    json e = loginReply();
    auto &b = e["empresas"][0];
    b["empresaIdentificacao"] = "Centro";
    b["empresaIE"] = "123456";
    b["empresaEndCEP"] = "01001-000";
    b["empresaEndLogradouro"] = "Praça da Sé";
    b["empresaEndNumero"] = "10";
    b["empresaEndBairro"] = "Sé";
    b["idMunicipio"] = 3550308;
    b["provedorNfse"] = 4;
    // With no profile in the data, the "Perfil OS" box has to show "Todas".
    b.erase("perfilOs");
    auto &o = e["organizacao"];
    o["padraoImpostoIva"] = 40.0;
    // Matches neither "000" nor "200" in impostos(), so the "CST CBS" box starts with nothing
    // chosen and is saved as null.
    o["padraoCbsibscst"] = "0";
    o["padraoCbsibsclassificacao"] = "000001";
    o["padraoImpostoCsosn"] = 102;
    return e;
}

// Branches hold their UF as letters while the form sends an id, so this list is what turns "SP"
// into 35. Without it the form has no UF for the branch.
json ufs() { return json::parse(R"([{"idUf": 35, "uf": "SP"}, {"idUf": 31, "uf": "MG"}])"); }

// Any query other than uf=SP gets the MG list. SP has two cities and MG one, so the number of
// items tells which list a box holds.
json cidadesDe(const QByteArray &query)
{
    if (query == "uf=SP")
        return json::parse(R"([{"idCidade": 3550308, "cidade": "São Paulo"}, {"idCidade": 3509502, "cidade": "Campinas"}])");
    return json::parse(R"([{"idCidade": 3106200, "cidade": "Belo Horizonte"}])");
}

json impostos()
{
    // Ids and codes differ in places so that a test can see which of them is sent: CST ICMS "00"
    // goes out as its id 1, while the CFOP goes out as the code "5102" and not as its id 1. The
    // CST "200" has no description, for the text shown in its place.
    return json::parse(R"({
        "situacaoTributacaoIcms": [{"idImpostoSituacaoTributacaoIcms": 1, "codigo": "00", "situacaoTributaria": "00 - Tributada integralmente"}],
        "impostosOrigemIcms": [{"idOrigemIcms": 0, "codigo": "0", "origem": "0 - Nacional"}],
        "ipi": [{"idIpi": 50, "codigo": "50", "ipi": "50 - Saída tributada"}],
        "pis": [{"idPis": 1, "codigo": "01", "pis": "01 - Operação tributável"}],
        "cofins": [{"idCofins": 1, "codigo": "01", "cofins": "01 - Operação tributável"}],
        "csons": [{"idCsosn": 102, "codigo": "102", "csosn": "102 - Sem permissão de crédito"}],
        "cfopEntradaEstadual": [], "cfopEntradaInterestadual": [],
        "cfopSaidaEstadual": [{"idCfop": 1, "codigo": "5102", "cfop": "5102 - Venda de mercadoria", "entradaSaida": "S",
            "devolucao": 0, "naturezaOperacao": "Venda", "cfopCombustivel": 0, "cfopExigeChaveReferenciada": 0, "calculaImpostoIbpt": 1}],
        "cfopSaidaInterestadual": [{"idCfop": 2, "codigo": "6102", "cfop": "6102 - Venda interestadual", "entradaSaida": "S",
            "devolucao": 0, "naturezaOperacao": "Venda", "cfopCombustivel": 0, "cfopExigeChaveReferenciada": 0, "calculaImpostoIbpt": 1}],
        "cbsCsts": [{"idCstcbsibs": 1, "codigoCst": "000", "descricaoCst": "Tributação integral"}, {"idCstcbsibs": 2, "codigoCst": "200"}],
        "cbsClasTrib": [{"idClassTribCbsibs": 1, "codigoCst": "000", "codigoClassificacao": "000001", "descricaoClassificacao": "Padrão"}]
    })");
}

} // namespace

class EmpresaFormTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void opensWithVersionTabsAndOnlyBranchChoice();
    void choosingBranchFillsFieldsAndCity();
    void laterBranchWinsOverSlowCities();
    void branchSaveChecks_data();
    void branchSaveChecks();
    void branchSaveSendsBodyAndUpdatesInPlace();
    void branchSaveFailureKeepsEverything();
    void cepLookup();
    void cnpjLookup();
    void cnpjWithoutNomeFantasia();
    void ufListFailure();

    void codeValidationLine();
    void loginChecks_data();
    void loginChecks();
    void loginChangeFlow();
    void passwordChecks_data();
    void passwordChecks();
    void passwordChange();

    void taxesStartFromOrganisation();
    void taxesSaveAndRefresh();
    void taxesBadRateRefused();
    void taxesRefreshFailureSaysSaved();
    void taxesTablesFail();

private:
    void open();
    QLineEdit *field(const QString &label) { return _form->campo(label); }
    void type(const QString &label, const QString &text);
    void choose(const QString &box, const QString &text);
    void expectError(const QString &message);
    void confirm();
    QList<FakeApi::Request> sent(const QByteArray &method, const QString &path) const;

    FakeApi _api;
    // Parent of each form. It has to be shown, because isVisible() is true for a child only when
    // its parents are visible too.
    QWidget _window;
    // Becomes null when the form is destroyed, so cleanup can delete it whether or not a test has
    // opened one.
    QPointer<ConfigTarvicoForm> _form;
    // Counts AppController::changed, for the tests that require a save to edit the session data
    // without that signal.
    std::unique_ptr<QSignalSpy> _changed;
};

void EmpresaFormTest::initTestCase()
{
    QVERIFY(_api.start());
    _window.resize(1000, 900);
    _window.show();
}

void EmpresaFormTest::init()
{
    resetState();
    // The form takes its branches, login and default taxes from this object, so it must be in
    // place before a form is built.
    AppController::instance().setFuncionario(Funcionario::fromJson(employee()));
    _api.clear();
    // Usual replies, registered anew for each test and each data row. A later on() for the same
    // method and path takes over, which is how tests swap in a failure or other data.
    _api.on("GET", QStringLiteral("pessoas/ListaUfs"), FakeApi::Reply::ok(ufs()));
    // A function and not a fixed reply, because the answer depends on the UF in the query.
    _api.on("GET", QStringLiteral("pessoas/ListaCidades"),
            [](const FakeApi::Request &r) { return FakeApi::Reply::ok(cidadesDe(r.query)); });
    _api.on("GET", QStringLiteral("Impostos/Impostos"), FakeApi::Reply::ok(impostos()));
    _api.on("PUT", QStringLiteral("Filial/Filial"), FakeApi::Reply::ok(nullptr));
    _api.on("PUT", QStringLiteral("Funcionarios/Funcionarios"), FakeApi::Reply::ok(nullptr));
    _api.on("POST", QStringLiteral("Email"), FakeApi::Reply::ok(nullptr));
    _api.on("PUT", QStringLiteral("Organizacao/OrganizacaoPadraoImposto"), FakeApi::Reply::ok(nullptr));
    // Created last, so that a signal from setFuncionario above is not counted and a test can
    // expect 0.
    _changed = std::make_unique<QSignalSpy>(&AppController::instance(), &AppController::changed);
}

void EmpresaFormTest::cleanup()
{
    // Loops until no dialog is left, as a test may end with one still open, such as the printer
    // sheet or a success message.
    while (auto *d = openDialog())
        d->done(0);
    delete _form;
    // Objects given to deleteLater() wait for an event loop. Flushing them here keeps widgets of
    // this test from being found by the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Waits for both lists the form loads on opening, so that the boxes can be used at once. Tests
// where one of these replies is empty or fails build the form themselves, since the counts would
// never be reached. As in the other helpers, a failed check leaves the helper and not the test
// that called it.
void EmpresaFormTest::open()
{
    _form = new ConfigTarvicoForm(&_window);
    _form->resize(_window.size());
    _form->show();
    // The UF list and the tax tables arrive.
    QTRY_COMPARE(_form->findChild<QComboBox *>(QStringLiteral("UF"))->count(), 2);
    QTRY_COMPARE(_form->findChild<QComboBox *>(QStringLiteral("CSOSN"))->count(), 1);
}

// Sends the text key by key and not with setText, so the formatting and checks that run while
// typing take part: "01310100" ends up as "01310-100" in the CEP field. An empty text just clears
// the field.
void EmpresaFormTest::type(const QString &label, const QString &text)
{
    auto *f = field(label);
    QVERIFY2(f, qPrintable(label));
    f->clear();
    if (!text.isEmpty())
        QTest::keyClicks(f, text);
}

void EmpresaFormTest::choose(const QString &name, const QString &text)
{
    auto *box = _form->findChild<QComboBox *>(name);
    QVERIFY2(box, qPrintable(name));
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    // Qt emits activated for a choice made by the user, not for setCurrentIndex, so it is emitted
    // by hand to make this count as one.
    Q_EMIT box->activated(index);
}

// Waits for the message, makes sure that it is in the error dialog and closes it. The last wait
// matters: without it, the next dialog check could still find this one.
void EmpresaFormTest::expectError(const QString &message)
{
    QTRY_COMPARE(messageOf(openDialog()), message);
    QCOMPARE(openDialog()->objectName(), QStringLiteral("errorModal"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(openDialog() == nullptr);
}

// Accepts a confirmation dialog. It does not wait for the dialog to go, so callers wait for the
// next message or request.
void EmpresaFormTest::confirm()
{
    QTRY_VERIFY(findButton(openDialog(), QStringLiteral("Confirmar")));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
}

// Narrows the requests of a path to one method. The tax defaults need this, as saving them uses
// PUT and reloading them GET on the same path. The order is kept, so last() is the latest request.
QList<FakeApi::Request> EmpresaFormTest::sent(const QByteArray &method, const QString &path) const
{
    QList<FakeApi::Request> r;
    for (const auto &q : _api.requestsTo(path))
        if (q.method == method)
            r.append(q);
    return r;
}

// ------------------------------------------------------------------ Filial

void EmpresaFormTest::opensWithVersionTabsAndOnlyBranchChoice()
{
    open();
    QCOMPARE(_form->findChild<QLabel *>(QStringLiteral("versao"))->text(),
             QStringLiteral("Versão do app: ") + QCoreApplication::applicationVersion());
    auto *tabs = _form->findChild<QTabWidget *>(QStringLiteral("abasConfiguracao"));
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Filial"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Usuario"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Senha"));
    QCOMPARE(tabs->tabText(3), QStringLiteral("Config Padão de Imposto"));
    QVERIFY(findButton(_form, QStringLiteral("Definir Impressora")));
    auto *filial = _form->findChild<QComboBox *>(QStringLiteral("Filial"));
    QCOMPARE(filial->count(), 2);
    QCOMPARE(filial->itemText(0), QStringLiteral("Loja Centro"));
    // No branch is chosen for the user: the index is -1, and the fields exist but stay hidden
    // until a choice is made.
    QCOMPARE(filial->currentIndex(), -1);
    QVERIFY(!field(QStringLiteral("Razão Social"))->isVisible());
    QVERIFY(field(QStringLiteral("Razão Social"))->isReadOnly());
    grab(_form, QStringLiteral("config_filial_vazia"));

    // The printer button opens the default-printer sheet.
    QVERIFY(clickButton(_form, QStringLiteral("Definir Impressora")));
    // The expression is evaluated again until it matches, and at first there may be no dialog, so
    // the pointer is tested before its name is read.
    QTRY_COMPARE(openDialog() ? openDialog()->objectName() : QString(), QStringLiteral("definirImpressoraPadrao"));
}

void EmpresaFormTest::choosingBranchFillsFieldsAndCity()
{
    open();
    choose(QStringLiteral("Filial"), QStringLiteral("Loja Centro"));
    // The text fields are filled at once from the session data, so they need no waiting. The city
    // does, as it depends on the list fetched for the UF.
    QCOMPARE(field(QStringLiteral("Razão Social"))->text(), QStringLiteral("Demo Comércio Ltda"));
    QCOMPARE(field(QStringLiteral("CNPJ"))->text(), QStringLiteral("11222333000181"));
    QCOMPARE(field(QStringLiteral("Inscrição Municipal"))->text(), QString());
    QVERIFY(field(QStringLiteral("Razão Social"))->isVisible());
    QTRY_COMPARE(_form->idCidade(), std::optional<int>(3550308));
    QCOMPARE(_form->idUf(), std::optional<int>(35));
    QCOMPARE(_form->findChild<QComboBox *>(QStringLiteral("Cidade"))->currentText(), QStringLiteral("São Paulo"));
    QCOMPARE(_form->findChild<QComboBox *>(QStringLiteral("Perfil OS"))->currentText(), QStringLiteral("Todas"));
    // The request carries the letters of the UF, not its id 35.
    QCOMPARE(sent("GET", QStringLiteral("pessoas/ListaCidades")).last().query, QByteArray("uf=SP"));
    grab(_form, QStringLiteral("config_filial"));

    // Another UF keeps the chosen city until one of the new list is chosen.
    choose(QStringLiteral("UF"), QStringLiteral("MG"));
    // The box goes from two items to one when the MG list has replaced the SP one.
    QTRY_COMPARE(_form->findChild<QComboBox *>(QStringLiteral("Cidade"))->count(), 1);
    // São Paulo's id is not in the list now shown, so idCidade() cannot simply be reading the box.
    QCOMPARE(_form->idCidade(), std::optional<int>(3550308));
}

// Loja Centro (SP) chosen, then Loja Norte (MG) before the SP cities came: the SP reply,
// arriving last, changes nothing, and "Salvar" saves Loja Norte with its own city.
void EmpresaFormTest::laterBranchWinsOverSlowCities()
{
    json e = employee();
    auto &norte = e["empresas"][1];
    norte["empresaRazaoSocial"] = "Norte Comércio Ltda";
    norte["empresaCNPJ"] = "11222333000262";
    norte["empresaIE"] = "0620000001";
    norte["empresaEndCEP"] = "30130-003";
    norte["empresaEndLogradouro"] = "Avenida Afonso Pena";
    norte["empresaEndNumero"] = "900";
    norte["empresaEndBairro"] = "Centro";
    norte["idMunicipio"] = 3106200;
    AppController::instance().setFuncionario(Funcionario::fromJson(e));
    _api.on("GET", QStringLiteral("pessoas/ListaCidades"), [](const FakeApi::Request &r) {
        auto reply = FakeApi::Reply::ok(cidadesDe(r.query));
        // Holding back the SP reply alone makes the replies arrive in the opposite order of the
        // requests.
        return r.query == "uf=SP" ? reply.after(700) : reply;
    });
    open();
    choose(QStringLiteral("Filial"), QStringLiteral("Loja Centro"));
    // The first request must be on its way before the branch is changed, otherwise there would be
    // no late reply to test.
    QTRY_COMPARE(sent("GET", QStringLiteral("pessoas/ListaCidades")).size(), 1);
    choose(QStringLiteral("Filial"), QStringLiteral("Loja Norte"));
    QTRY_COMPARE(_form->idCidade(), std::optional<int>(3106200));
    QVERIFY(settle()); // the SP cities have arrived too
    // One request for each branch chosen; the late reply does not set off a third.
    QCOMPARE(sent("GET", QStringLiteral("pessoas/ListaCidades")).size(), 2);
    QCOMPARE(_form->idUf(), std::optional<int>(31));
    // The same check as before settle(), but now the late SP reply has come in and must not have
    // changed the city. The box is checked as well, since it could be refilled while the id stayed
    // right.
    QCOMPARE(_form->idCidade(), std::optional<int>(3106200));
    auto *cidade = _form->findChild<QComboBox *>(QStringLiteral("Cidade"));
    QCOMPARE(cidade->count(), 1);
    QCOMPARE(cidade->currentText(), QStringLiteral("Belo Horizonte"));
    QCOMPARE(field(QStringLiteral("Nome Fantasia"))->text(), QStringLiteral("Loja Norte"));

    QVERIFY(clickButton(_form, QStringLiteral("Salvar")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Filial atualizada com sucesso!"));
    const auto puts = sent("PUT", QStringLiteral("Filial/Filial"));
    QCOMPARE(puts.size(), 1);
    // 12 is Loja Norte; Loja Centro is 11.
    QCOMPARE(puts.at(0).query, QByteArray("idFilial=12"));
    QCOMPARE(puts.at(0).json().at("idCidade"), json(3106200));
    QCOMPARE(puts.at(0).json().at("idUf"), json(31));
    const auto &filiais = AppController::instance().funcionario->filiais;
    // The save must write to the second branch and leave the first with its own city and UF.
    QCOMPARE(filiais.at(0).idMunicipio, std::optional<int>(3550308));
    QCOMPARE(filiais.at(0).endUf, std::optional<QString>(QStringLiteral("SP")));
    QCOMPARE(filiais.at(1).idMunicipio, std::optional<int>(3106200));
    QCOMPARE(filiais.at(1).endUf, std::optional<QString>(QStringLiteral("MG")));
}

// Each row leaves something out and names the message expected. The rows with semUf and an emptied
// field lack two things, so they also fix the order: "Inscrição Estadual" and "Bairro" are
// reported before the missing UF.
void EmpresaFormTest::branchSaveChecks_data()
{
    QTest::addColumn<QString>("emptied");
    QTest::addColumn<bool>("semUf");
    QTest::addColumn<QString>("message");
    QTest::newRow("razao") << QStringLiteral("Razão Social") << false << QStringLiteral("Preencha o campo 'Razão Social'");
    QTest::newRow("fantasia") << QStringLiteral("Nome Fantasia") << false << QStringLiteral("Preencha o campo 'Nome Fantasia'");
    QTest::newRow("cnpj") << QStringLiteral("CNPJ") << false << QStringLiteral("Preencha o campo 'CNPJ'");
    // The message writes the name without the accents of the label, so the label cannot be used to
    // build the expected text.
    QTest::newRow("ie") << QStringLiteral("Inscrição Estadual") << true << QStringLiteral("Preencha o campo 'Inscricao Estadual'");
    QTest::newRow("cep") << QStringLiteral("CEP") << false << QStringLiteral("Preencha o campo 'CEP'");
    QTest::newRow("endereco") << QStringLiteral("Endereço") << false << QStringLiteral("Preencha o campo 'Endereço'");
    QTest::newRow("bairro before uf") << QStringLiteral("Bairro") << true << QStringLiteral("Preencha o campo 'Bairro'");
    // No field is emptied in this row; the missing UF is the one thing wrong.
    QTest::newRow("uf") << QString() << true << QStringLiteral("Selecione uma UF");
    QTest::newRow("numero last") << QStringLiteral("Número") << false << QStringLiteral("Preencha o campo 'Número'");
}

void EmpresaFormTest::branchSaveChecks()
{
    QFETCH(QString, emptied);
    QFETCH(bool, semUf);
    QFETCH(QString, message);
    if (semUf) // the UFs never arrive: the branch's UF cannot be set
        _api.on("GET", QStringLiteral("pessoas/ListaUfs"), FakeApi::Reply::ok(json::array()));
    // Built here and not with open(), which waits for two UFs and would fail in the rows that have
    // none.
    _form = new ConfigTarvicoForm(&_window);
    _form->show();
    // An empty list changes nothing in the box that could be waited for, so the request itself is
    // awaited.
    if (semUf)
        QTRY_VERIFY(!sent("GET", QStringLiteral("pessoas/ListaUfs")).isEmpty());
    else
        QTRY_COMPARE(_form->findChild<QComboBox *>(QStringLiteral("UF"))->count(), 2);
    choose(QStringLiteral("Filial"), QStringLiteral("Loja Centro"));
    // Lets the city arrive before anything is emptied, so that what the row leaves out is the one
    // thing missing.
    if (!semUf)
        QTRY_COMPARE(_form->idCidade(), std::optional<int>(3550308));
    else
        QVERIFY(!_form->idUf());
    if (!emptied.isEmpty()) {
        // A read-only field takes no keys from the user but can still be cleared from code.
        if (field(emptied)->isReadOnly())
            field(emptied)->clear();
        else
            type(emptied, QString());
    }
    // Drops the requests made while opening, so that what is recorded from here on comes from the
    // click.
    _api.clear();
    QVERIFY(clickButton(_form, QStringLiteral("Salvar")));
    expectError(message);
    QVERIFY(sent("PUT", QStringLiteral("Filial/Filial")).isEmpty());
}

void EmpresaFormTest::branchSaveSendsBodyAndUpdatesInPlace()
{
    open();
    choose(QStringLiteral("Filial"), QStringLiteral("Loja Centro"));
    QTRY_COMPARE(_form->idCidade(), std::optional<int>(3550308));
    type(QStringLiteral("Nome de Identificação"), QStringLiteral("Matriz"));
    type(QStringLiteral("CEP"), QStringLiteral("01310100"));
    // The dash is added while typing, and the value is sent and stored with it, as the body below
    // shows. The phone number gets no such treatment and goes out as the ten digits typed.
    QCOMPARE(field(QStringLiteral("CEP"))->text(), QStringLiteral("01310-100"));
    type(QStringLiteral("Fone"), QStringLiteral("1133334444"));
    // Shown as "Carro", but sent and stored as "CARRO".
    choose(QStringLiteral("Perfil OS"), QStringLiteral("Carro"));
    choose(QStringLiteral("Cidade"), QStringLiteral("Campinas"));
    QVERIFY(clickButton(_form, QStringLiteral("Salvar")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Filial atualizada com sucesso!"));

    const auto puts = sent("PUT", QStringLiteral("Filial/Filial"));
    QCOMPARE(puts.size(), 1);
    QCOMPARE(puts.at(0).query, QByteArray("idFilial=11"));
    // Parsed as ordered_json and compared as text, so the key order counts. Fields left blank are
    // sent as "", and the CNPJ goes out in the plain digits it was loaded with, as it was not
    // typed again.
    const auto expected = nlohmann::ordered_json::parse(R"({"razaoSocial": "Demo Comércio Ltda", "nomeFantasia": "Loja Centro",
        "nomeIdentificacao": "Matriz", "cnpj": "11222333000181", "ie": "123456", "im": "", "fone": "1133334444", "celular": "",
        "emailDocs": "", "emailContato": "", "emailContador": "", "docContador": "", "website": "", "cep": "01310-100",
        "logradouro": "Praça da Sé", "numero": "10", "complemento": "", "bairro": "Sé", "idCidade": 3509502, "idUf": 35,
        "perfilOS": "CARRO"})");
    QCOMPARE(QString::fromStdString(puts.at(0).orderedJson().dump()), QString::fromStdString(expected.dump()));

    // The server answers this PUT with null, so the new values in the session can come from
    // nowhere but the form.
    const auto &f = AppController::instance().funcionario->filiais.at(0);
    QCOMPARE(f.nomeIdentificacao, std::optional<QString>(QStringLiteral("Matriz")));
    QCOMPARE(f.endCep, std::optional<QString>(QStringLiteral("01310-100")));
    // A blank field is stored as an empty string, not as an empty optional.
    QCOMPARE(f.inscricaoMunicipal, std::optional<QString>(QString()));
    QCOMPARE(f.idMunicipio, std::optional<int>(3509502));
    // The body carries the id 35, while the session keeps the letters.
    QCOMPARE(f.endUf, std::optional<QString>(QStringLiteral("SP")));
    QCOMPARE(f.perfilOs, std::optional<QString>(QStringLiteral("CARRO")));
    // These two are not among the values the form sends. They must survive, so the branch has to
    // be edited in place and not rebuilt from the form.
    QCOMPARE(f.provedorNfse, std::optional<int>(4));
    QCOMPARE(f.idTabelaPrecoPdv, std::optional<int>(1));
    // The data is changed without the signal that init started to count.
    QCOMPARE(_changed->count(), 0);
    // Back to the branch choice alone.
    QVERIFY(!_form->filialSelecionada());
    QVERIFY(!field(QStringLiteral("Razão Social"))->isVisible());
}

void EmpresaFormTest::branchSaveFailureKeepsEverything()
{
    // The refusal is registered over the usual reply before anything is clicked.
    _api.on("PUT", QStringLiteral("Filial/Filial"), FakeApi::Reply::fail(QStringLiteral("recusado")));
    open();
    choose(QStringLiteral("Filial"), QStringLiteral("Loja Centro"));
    QTRY_COMPARE(_form->idCidade(), std::optional<int>(3550308));
    type(QStringLiteral("Nome de Identificação"), QStringLiteral("Matriz"));
    QVERIFY(clickButton(_form, QStringLiteral("Salvar")));
    expectError(QStringLiteral("Ocorreu um erro ao salvar a empresa"));
    QCOMPARE(field(QStringLiteral("Nome de Identificação"))->text(), QStringLiteral("Matriz"));
    // "Centro" comes from employee(): the session may change only once the server has accepted the
    // save. The form keeps the typed "Matriz" and the chosen branch, so the user can try again.
    QCOMPARE(AppController::instance().funcionario->filiais.at(0).nomeIdentificacao, std::optional<QString>(QStringLiteral("Centro")));
    QVERIFY(_form->filialSelecionada());
}

void EmpresaFormTest::cepLookup()
{
    _api.on("GET", QStringLiteral("pessoas/ConsultaCep"), FakeApi::Reply::ok(json::parse(
        R"({"logradouro": "Avenida Afonso Pena", "bairro": "Centro", "idUf": 31, "idCidade": 3106200})")));
    open();
    choose(QStringLiteral("Filial"), QStringLiteral("Loja Centro"));
    // The SP city has to be in place first, so the change awaited below can only come from the
    // lookup.
    QTRY_COMPARE(_form->idCidade(), std::optional<int>(3550308));
    type(QStringLiteral("CEP"), QStringLiteral("30130003"));
    QVERIFY(clickButton(_form, QStringLiteral("Buscar CEP")));
    // The reply brings the ids 31 and 3106200 but no names. "Belo Horizonte" in the box below
    // therefore needs the city list of MG too, which the form has to fetch after the lookup.
    QTRY_COMPARE(_form->idCidade(), std::optional<int>(3106200));
    // The CEP is sent with the dash the field added, not as the eight digits typed.
    QCOMPARE(sent("GET", QStringLiteral("pessoas/ConsultaCep")).at(0).query, QByteArray("cepInput=30130-003"));
    QCOMPARE(field(QStringLiteral("Endereço"))->text(), QStringLiteral("Avenida Afonso Pena"));
    QCOMPARE(field(QStringLiteral("Bairro"))->text(), QStringLiteral("Centro"));
    QCOMPARE(_form->idUf(), std::optional<int>(31));
    QCOMPARE(_form->findChild<QComboBox *>(QStringLiteral("Cidade"))->currentText(), QStringLiteral("Belo Horizonte"));

    _api.on("GET", QStringLiteral("pessoas/ConsultaCep"), FakeApi::Reply::fail(QStringLiteral("CEP inexistente")));
    QVERIFY(clickButton(_form, QStringLiteral("Buscar CEP")));
    // A failed lookup shows a general message; the server's own text is not shown.
    expectError(QStringLiteral("Ocorreu um erro ao buscar o cep"));
}

void EmpresaFormTest::cnpjLookup()
{
    // There are three state registrations: two for SP, the state of the company, and one for MG.
    // The test expects "333", so other states are skipped and the last match wins over "111".
    _api.on("GET", QStringLiteral("Filial/ConsultarCNPJ"), FakeApi::Reply::ok(json::parse(R"({
        "razao_social": "Nova Razão SA",
        "estabelecimento": {"nome_fantasia": "Nova", "tipo_logradouro": "Rua", "logradouro": "das Flores", "numero": "5",
            "complemento": "sala 2", "bairro": "Jardim", "cep": "13010000", "email": "contato@nova.com",
            "estado": {"sigla": "SP"}, "cidade": {"nome": "Campinas"},
            "inscricoes_estaduais": [{"estado": {"sigla": "SP"}, "inscricao_estadual": "111"},
                                     {"estado": {"sigla": "MG"}, "inscricao_estadual": "222"},
                                     {"estado": {"sigla": "SP"}, "inscricao_estadual": "333"}]}})")));
    open();
    choose(QStringLiteral("Filial"), QStringLiteral("Loja Norte"));
    type(QStringLiteral("CNPJ"), QStringLiteral("12345678000195"));
    // The fourteen digits typed get their punctuation while typing, and the lookup sends them in
    // that form.
    QCOMPARE(field(QStringLiteral("CNPJ"))->text(), QStringLiteral("12.345.678/0001-95"));
    QVERIFY(clickButton(_form, QStringLiteral("Buscar CNPJ")));
    // The reply gives the city by name and the UF by letters, so the ids 3509502 and 35 have to be
    // found in the lists, and the SP cities must have been loaded first.
    QTRY_COMPARE(_form->idCidade(), std::optional<int>(3509502));
    // Decoded before comparing, so the check holds whether or not the slash was percent-encoded.
    QCOMPARE(QUrl::fromPercentEncoding(sent("GET", QStringLiteral("Filial/ConsultarCNPJ")).at(0).query),
             QStringLiteral("cnpj=12.345.678/0001-95"));
    QCOMPARE(field(QStringLiteral("Razão Social"))->text(), QStringLiteral("Nova Razão SA"));
    QCOMPARE(field(QStringLiteral("Nome Fantasia"))->text(), QStringLiteral("Nova"));
    // The kind of street and its name arrive apart and are joined with a space.
    QCOMPARE(field(QStringLiteral("Endereço"))->text(), QStringLiteral("Rua das Flores"));
    QCOMPARE(field(QStringLiteral("E-mail para contato filial"))->text(), QStringLiteral("contato@nova.com"));
    QCOMPARE(field(QStringLiteral("Inscrição Estadual"))->text(), QStringLiteral("333"));
    QCOMPARE(_form->idUf(), std::optional<int>(35));
    QVERIFY(openDialog() == nullptr);
}

void EmpresaFormTest::cnpjWithoutNomeFantasia()
{
    // "nome_fantasia" is missing while "razao_social" is there, so the reply can be used in part.
    _api.on("GET", QStringLiteral("Filial/ConsultarCNPJ"), FakeApi::Reply::ok(json::parse(
        R"({"razao_social": "Só Razão", "estabelecimento": {"logradouro": "x"}})")));
    open();
    choose(QStringLiteral("Filial"), QStringLiteral("Loja Norte"));
    // Has to exist before the click in order to record what is logged by it.
    MessageCapture capture;
    QVERIFY(clickButton(_form, QStringLiteral("Buscar CNPJ")));
    expectError(QStringLiteral("Ocorreu um erro ao buscar o CNPJ"));
    // The company name was filled in before the missing key was reached, and it stays: the lookup
    // is not undone when it fails halfway.
    QCOMPARE(field(QStringLiteral("Razão Social"))->text(), QStringLiteral("Só Razão"));
    // The dialog does not say what was wrong; the name of the missing key is in the log.
    QVERIFY(capture.contains(QStringLiteral("nome_fantasia")));
}

void EmpresaFormTest::ufListFailure()
{
    _api.on("GET", QStringLiteral("pessoas/ListaUfs"), FakeApi::Reply::fail(QStringLiteral("fora")));
    // Built here because open() would wait for two UFs that never come.
    _form = new ConfigTarvicoForm(&_window);
    _form->show();
    expectError(QStringLiteral("Ocorreu um erro ao buscar as UFs"));
    QCOMPARE(_form->findChild<QComboBox *>(QStringLiteral("UF"))->count(), 0);
}

// ------------------------------------------------------------------ Usuario, Senha

void EmpresaFormTest::codeValidationLine()
{
    open();
    const QString code = QString::number(_form->codigoValidacao());
    // Five digits with no leading zero, so the number and its text always have the same length.
    QVERIFY(_form->codigoValidacao() >= 10000 && _form->codigoValidacao() <= 99999);
    auto *line = _form->findChild<QLabel *>(QStringLiteral("codigoValidado"));
    // A label on a tab page that is not the current one is hidden, so isVisible() below needs this
    // tab in front.
    _form->findChild<QTabWidget *>(QStringLiteral("abasConfiguracao"))->setCurrentIndex(1);
    // The space in front makes the code wrong: the text is compared without trimming. The label is
    // spelled with combining accents, and the lookup uses the same spelling.
    type(QStringLiteral("Co\u0301digo de Validac\u0327a\u0303o"), QStringLiteral(" ") + code);
    QVERIFY(!_form->codigoValidado());
    type(QStringLiteral("Co\u0301digo de Validac\u0327a\u0303o"), code);
    QVERIFY(_form->codigoValidado());
    QVERIFY(line->isVisible());
    QCOMPARE(line->text(), QStringLiteral("O codigo foi validado com sucesso!"));
    // The line follows the text as it stands and does not remember an earlier match: one digit too
    // many hides it, and taking the digit away brings it back.
    QTest::keyClicks(field(QStringLiteral("Co\u0301digo de Validac\u0327a\u0303o")), QStringLiteral("1"));
    QVERIFY(!line->isVisible());
    QTest::keyClick(field(QStringLiteral("Co\u0301digo de Validac\u0327a\u0303o")), Qt::Key_Backspace);
    QVERIFY(line->isVisible());
    grab(_form, QStringLiteral("config_usuario"));
}

// Both buttons require the two logins to be filled in and equal. The row for an unvalidated code
// belongs to "Salvar", since sending the code comes before there is anything to validate.
void EmpresaFormTest::loginChecks_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("send differ") << "a@b.com" << "a@b.co" << "Enviar Código" << "O login deve ser igual!";
    QTest::newRow("send empty") << "" << "" << "Enviar Código" << "O login deve ser preenchido!";
    QTest::newRow("save differ") << "a@b.com" << "x" << "Salvar" << "O login deve ser igual!";
    QTest::newRow("save empty") << "" << "" << "Salvar" << "O login deve ser preenchido!";
    QTest::newRow("save unvalidated") << "a@b.com" << "a@b.com" << "Salvar" << "O codigo de validac\u0327a\u0303o na\u0303o foi validado!";
}

void EmpresaFormTest::loginChecks()
{
    QFETCH(QString, login);
    QFETCH(QString, again);
    QFETCH(QString, button);
    QFETCH(QString, message);
    open();
    auto *tabs = _form->findChild<QTabWidget *>(QStringLiteral("abasConfiguracao"));
    tabs->setCurrentIndex(1);
    type(QStringLiteral("Novo Login"), login);
    type(QStringLiteral("Novo Login Novamente"), again);
    // Validated line shown, but no code was sent during this visit.
    type(QStringLiteral("Co\u0301digo de Validac\u0327a\u0303o"), QString::number(_form->codigoValidacao()));
    // Forgets the lists loaded on opening, so that the last check can demand no request at all.
    _api.clear();
    // More than one tab has a "Salvar" button, so the search is limited to the current page.
    QVERIFY(clickButton(tabs->currentWidget(), button));
    expectError(message);
    QVERIFY(_api.apiRequests().isEmpty());
}

void EmpresaFormTest::loginChangeFlow()
{
    open();
    auto *tabs = _form->findChild<QTabWidget *>(QStringLiteral("abasConfiguracao"));
    tabs->setCurrentIndex(1);
    type(QStringLiteral("Novo Login"), QStringLiteral("novo@demo.com.br"));
    type(QStringLiteral("Novo Login Novamente"), QStringLiteral("novo@demo.com.br"));
    QVERIFY(clickButton(tabs->currentWidget(), QStringLiteral("Enviar Código")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Codigo enviado com sucesso!"));
    // The success message closes with "Fechar" and not "OK", so expectError() cannot be used for
    // it.
    clickButton(openDialog(), QStringLiteral("Fechar"));
    QTRY_VERIFY(openDialog() == nullptr);
    const auto emails = sent("POST", QStringLiteral("Email"));
    QCOMPARE(emails.size(), 1);
    // Read after the e-mail went out, so it is the code to hold against the one in the message.
    const QString code = QString::number(_form->codigoValidacao());
    const auto body = emails.at(0).orderedJson();
    // The expected body comes from the same function the form uses, so this checks the address and
    // the code. The shape of the body has its own test with the e-mail services.
    QCOMPARE(QString::fromStdString(body.dump()),
             QString::fromStdString(EmailWpp::corpoCodigoValidacao(QStringLiteral("novo@demo.com.br"),
                                                                   _form->codigoValidacao()).dump()));
    QCOMPARE(QString::fromStdString(body[0]["tos"][0].get<std::string>()), QStringLiteral("novo@demo.com.br"));

    // Changing both login fields after sending: the code is not valid for the new address.
    type(QStringLiteral("Co\u0301digo de Validac\u0327a\u0303o"), code);
    type(QStringLiteral("Novo Login"), QStringLiteral("outro@demo.com.br"));
    type(QStringLiteral("Novo Login Novamente"), QStringLiteral("outro@demo.com.br"));
    QVERIFY(clickButton(tabs->currentWidget(), QStringLiteral("Salvar")));
    expectError(QStringLiteral("O codigo de validac\u0327a\u0303o na\u0303o foi validado!"));

    // Back to the address the code was sent to: the code still in its field counts again and no
    // second e-mail is needed. The code is therefore tied to the address and not used up by the
    // refused save.
    type(QStringLiteral("Novo Login"), QStringLiteral("novo@demo.com.br"));
    type(QStringLiteral("Novo Login Novamente"), QStringLiteral("novo@demo.com.br"));
    QVERIFY(clickButton(tabs->currentWidget(), QStringLiteral("Salvar")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Funcionario atualizado com sucesso!"));
    const auto puts = sent("PUT", QStringLiteral("Funcionarios/Funcionarios"));
    QCOMPARE(puts.size(), 1);
    QCOMPARE(puts.at(0).query, QByteArray("idFuncionario=7"));
    // The old login comes from the session, as the form asks only for the new one. No password key
    // is sent with a login change.
    QCOMPARE(QString::fromStdString(puts.at(0).orderedJson().dump()),
             QStringLiteral(R"({"loginAntigo":"ana@demo.com.br","loginNovo":"novo@demo.com.br"})"));
    // The employee in the session takes the new login at once, while the separate login value of
    // AppController stays unset.
    QCOMPARE(AppController::instance().funcionario->login, QStringLiteral("novo@demo.com.br"));
    QCOMPARE(AppController::instance().login, std::optional<QString>());
    QCOMPARE(_changed->count(), 0);
    QVERIFY(field(QStringLiteral("Novo Login"))->text().isEmpty());
    QVERIFY(field(QStringLiteral("Co\u0301digo de Validac\u0327a\u0303o"))->text().isEmpty());
    // Emptying the code field also takes back the validation, so the next change needs a code
    // again.
    QVERIFY(!_form->codigoValidado());
}

void EmpresaFormTest::passwordChecks_data()
{
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QString>("nova");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("message");
    QTest::newRow("differ") << "abc" << "123" << "124" << "A nova senha deve ser igual!";
    // The new password is also too short here, so this row fixes the order: the missing current
    // password is reported before the length.
    QTest::newRow("empty current first") << "" << "12" << "12" << "A senha deve ser preenchida!";
    // Two characters, one below the minimum of three. The new password is equal in both fields, so
    // the length is all that is left to refuse.
    QTest::newRow("short") << "abc" << "12" << "12" << "A nova senha deve ter pelo menos 3 caracteres!";
}

void EmpresaFormTest::passwordChecks()
{
    QFETCH(QString, senha);
    QFETCH(QString, nova);
    QFETCH(QString, again);
    QFETCH(QString, message);
    open();
    auto *tabs = _form->findChild<QTabWidget *>(QStringLiteral("abasConfiguracao"));
    tabs->setCurrentIndex(2);
    type(QStringLiteral("Senha"), senha);
    type(QStringLiteral("Nova Senha"), nova);
    type(QStringLiteral("Nova Senha Novamente"), again);
    // As with the login checks, a refused password must not reach the server at all.
    _api.clear();
    QVERIFY(clickButton(tabs->currentWidget(), QStringLiteral("Salvar")));
    expectError(message);
    QVERIFY(_api.apiRequests().isEmpty());
}

void EmpresaFormTest::passwordChange()
{
    open();
    auto *tabs = _form->findChild<QTabWidget *>(QStringLiteral("abasConfiguracao"));
    tabs->setCurrentIndex(2);
    QCOMPARE(field(QStringLiteral("Senha"))->echoMode(), QLineEdit::Password);
    grab(_form, QStringLiteral("config_senha"));
    // Records the log from here on, over the failed and the good attempt, for the check near the
    // end that the password is not in it.
    MessageCapture capture;
    // A failure first: the fields keep what was typed.
    _api.on("PUT", QStringLiteral("Funcionarios/Funcionarios"), FakeApi::Reply::fail(QStringLiteral("senha incorreta")));
    type(QStringLiteral("Senha"), QStringLiteral("segredoAtual"));
    // Three spaces meet the minimum of three characters, and the body below shows them unchanged:
    // a password is neither trimmed nor taken for empty.
    type(QStringLiteral("Nova Senha"), QStringLiteral("   "));
    type(QStringLiteral("Nova Senha Novamente"), QStringLiteral("   "));
    QVERIFY(clickButton(tabs->currentWidget(), QStringLiteral("Salvar")));
    expectError(QStringLiteral("Ocorreu um erro ao tentar atualizar o funcionario"));
    QCOMPARE(field(QStringLiteral("Senha"))->text(), QStringLiteral("segredoAtual"));

    _api.on("PUT", QStringLiteral("Funcionarios/Funcionarios"), FakeApi::Reply::ok(nullptr));
    // Clicked again with nothing retyped, so this works only if the failure has left all three
    // fields filled.
    QVERIFY(clickButton(tabs->currentWidget(), QStringLiteral("Salvar")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Funcionario atualizado com sucesso!"));
    const auto puts = sent("PUT", QStringLiteral("Funcionarios/Funcionarios"));
    // last() is needed because the refused attempt was recorded too. The login is sent along to
    // name the account, but the body has no "loginNovo".
    QCOMPARE(QString::fromStdString(puts.last().orderedJson().dump()),
             QStringLiteral(R"({"loginAntigo":"ana@demo.com.br","senhaAntiga":"segredoAtual","novaSenha":"   "})"));
    QVERIFY(field(QStringLiteral("Senha"))->text().isEmpty());
    QVERIFY(field(QStringLiteral("Nova Senha"))->text().isEmpty());
    QVERIFY(!capture.contains(QStringLiteral("segredoAtual")));
    QCOMPARE(AppController::instance().funcionario->login, QStringLiteral("ana@demo.com.br"));
}

// ------------------------------------------------------------------ Impostos

void EmpresaFormTest::taxesStartFromOrganisation()
{
    open();
    // Rates are shown with a decimal comma and two places: 40.0 in the session becomes "40,00".
    QCOMPARE(field(QStringLiteral("Aliquota de ICMS %"))->text(), QStringLiteral("18,00"));
    QCOMPARE(field(QStringLiteral("IVA %"))->text(), QStringLiteral("40,00"));
    // A rate of zero is written out and not left blank. A blank field means something else: it is
    // sent as null.
    QCOMPARE(field(QStringLiteral("Alíquota de IPI (%)"))->text(), QStringLiteral("0,00"));
    QCOMPARE(field(QStringLiteral("Alíquota de PIS (%)"))->text(), QStringLiteral("1,65"));
    // The organisation's code "0" is in no row of the table, so nothing is chosen.
    QCOMPARE(_form->findChild<QComboBox *>(QStringLiteral("CST CBS"))->currentIndex(), -1);
    // The row for "200" came without a description and gets this text in its place.
    QCOMPARE(_form->findChild<QComboBox *>(QStringLiteral("CST CBS"))->itemText(1), QStringLiteral("Sem Descricao"));
    // Here the organisation's code "000001" is in the table, so its row is chosen. The CFOP and
    // CSOSN boxes below are set in the same way.
    QCOMPARE(_form->findChild<QComboBox *>(QStringLiteral("CBS Classificação"))->currentText(), QStringLiteral("Padrão"));
    QCOMPARE(_form->findChild<QComboBox *>(QStringLiteral("CFOP Estadual"))->currentText(),
             QStringLiteral("5102 - Venda de mercadoria"));
    QCOMPARE(_form->findChild<QComboBox *>(QStringLiteral("CSOSN"))->currentText(),
             QStringLiteral("102 - Sem permissão de crédito"));
    _form->findChild<QTabWidget *>(QStringLiteral("abasConfiguracao"))->setCurrentIndex(3);
    grab(_form, QStringLiteral("config_impostos"));
}

void EmpresaFormTest::taxesSaveAndRefresh()
{
    // The reply to the reload after saving. It differs on purpose from what is typed below, 17.5
    // against 18,00 for ICMS and null against 12,5 for IVA, so the test can tell which of the two
    // ends up in the session.
    _api.on("GET", QStringLiteral("Organizacao/OrganizacaoPadraoImposto"), FakeApi::Reply::ok(json::parse(R"({
        "padraoImpostoValorAliquotaIcms": 17.5, "padraoImpostoIva": null, "padraoCfopestadual": "5405",
        "padraoCfopinterEstadual": "6102", "padraoImpostoCsosn": 102, "padraoImpostoCst": 1, "padraoImpostoOrigemIcms": 0,
        "padraoImpostoIpi": 50, "padraoImpostoAliquotaIpi": 0.0, "padraoImpostoPis": 1, "padraoAliquotaPis": 1.65,
        "padraoImpostoCofins": 1, "padraoAliquotaCofins": 7.6, "padraoCbsibscst": "999"})")));
    open();
    _form->findChild<QTabWidget *>(QStringLiteral("abasConfiguracao"))->setCurrentIndex(3);
    type(QStringLiteral("IVA %"), QStringLiteral("12,5"));
    // An emptied rate goes out as null ("aliquotaCofins" below), unlike an untouched 0,00, which
    // goes out as 0.0.
    type(QStringLiteral("Alíquota de COFINS (%)"), QString());
    choose(QStringLiteral("CST ICMS"), QStringLiteral("00 - Tributada integralmente"));

    // Cancelling the confirmation sends nothing.
    QVERIFY(clickButton(_form, QStringLiteral("Salvar")));
    QTRY_VERIFY(findButton(openDialog(), QStringLiteral("Cancelar")));
    clickButton(openDialog(), QStringLiteral("Cancelar"));
    QTRY_VERIFY(openDialog() == nullptr);
    // By now the confirmation is closed, so a request sent in spite of "Cancelar" has had its
    // chance to show.
    QVERIFY(sent("PUT", QStringLiteral("Organizacao/OrganizacaoPadraoImposto")).isEmpty());

    QTest::mouseClick(_form->findChild<QPushButton *>(QStringLiteral("salvarImpostos")), Qt::LeftButton);
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Deseja realmente salvar as configurac\u0327o\u0303es de imposto padra\u0303o?"));
    confirm();
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Configurac\u0327o\u0303es salvas com sucesso!"));
    const auto puts = sent("PUT", QStringLiteral("Organizacao/OrganizacaoPadraoImposto"));
    QCOMPARE(puts.size(), 1);
    // "12,5" is sent as the number 12.5. The boxes where nothing is chosen are sent as null, and
    // the chosen ones by id or by code: "cstIcms" is the id 1, "cfopEstadual" the code "5102".
    QCOMPARE(QString::fromStdString(puts.at(0).orderedJson().dump()),
             QStringLiteral(R"({"aliquotaIcms":18.0,"iva":12.5,"cfopEstadual":"5102","cfopInterestadual":null,"csosn":102,)"
                            R"("cstIcms":1,"origemIcms":null,"sitIpi":null,"aliquotaIpi":0.0,"sitPis":null,"aliquotaPis":1.65,)"
                            R"("sitCofins":null,"aliquotaCofins":null,"cstCbs":null,"cbsClassTrib":"000001","cbsAliquota":0.0,)"
                            R"("ibsEstadualAliquota":0.0,"ibsMunicipalAliquota":0.0})"));
    const auto &org = AppController::instance().funcionario->organizacao;
    // 17.5 is from the reload; 18.0 was sent. The session takes what the server holds after the
    // save, not what the form sent.
    QCOMPARE(org.padraoImpostoValorAliquotaIcms, std::optional<double>(17.5));
    // A null in the reply clears the 40.0 held before; it is not skipped as if the key were
    // missing.
    QCOMPARE(org.padraoImpostoIva, std::optional<double>());
    QCOMPARE(org.padraoCfopestadual, std::optional<QString>(QStringLiteral("5405")));
    QCOMPARE(org.padraoAliquotaCofins, std::optional<double>(7.6));
    QCOMPARE(org.padraoCbsibscst, std::optional<QString>(QStringLiteral("0"))); // only the 13 keys are taken
    // As with the branch, the session changes without the signal.
    QCOMPARE(_changed->count(), 0);
    // The tab keeps what the user left.
    QCOMPARE(field(QStringLiteral("IVA %"))->text(), QStringLiteral("12,5"));
}

void EmpresaFormTest::taxesBadRateRefused()
{
    open();
    // The comma is the decimal sign, as in "12,5", but a point between thousands makes the text
    // invalid. It is refused and not read as some other number.
    type(QStringLiteral("Aliquota de ICMS %"), QStringLiteral("1.234,5"));
    QTest::mouseClick(_form->findChild<QPushButton *>(QStringLiteral("salvarImpostos")), Qt::LeftButton);
    // The error comes straight after the click, with no confirmation in between: the rates are
    // read before the user is asked.
    expectError(QStringLiteral("O campo 'Aliquota de ICMS %' não contém um número válido"));
    QVERIFY(sent("PUT", QStringLiteral("Organizacao/OrganizacaoPadraoImposto")).isEmpty());
}

void EmpresaFormTest::taxesRefreshFailureSaysSaved()
{
    // The first value is good and the second is text where a number belongs, so the reload fails
    // halfway after the save itself went through.
    _api.on("GET", QStringLiteral("Organizacao/OrganizacaoPadraoImposto"), FakeApi::Reply::ok(json::parse(
        R"({"padraoImpostoValorAliquotaIcms": 12.0, "padraoImpostoIva": "muito"})")));
    open();
    QTest::mouseClick(_form->findChild<QPushButton *>(QStringLiteral("salvarImpostos")), Qt::LeftButton);
    confirm();
    // The message has to say that the values were saved, or the user would take the save for
    // failed. The refused PUT further down gets a different text.
    expectError(QStringLiteral("As configurações de imposto padrão foram salvas, mas ocorreu um erro ao recarregá-las. "
                               "Abra a página novamente para ver os valores salvos."));
    // The values are taken over one at a time: 12.0 was stored before the bad one stopped the
    // reload, and it is not rolled back.
    QCOMPARE(AppController::instance().funcionario->organizacao.padraoImpostoValorAliquotaIcms, std::optional<double>(12.0));

    _api.on("PUT", QStringLiteral("Organizacao/OrganizacaoPadraoImposto"), FakeApi::Reply::fail(QStringLiteral("não")));
    // The form must still be usable after the failed reload, so the same button is pressed again,
    // this time with the save itself refused.
    QTest::mouseClick(_form->findChild<QPushButton *>(QStringLiteral("salvarImpostos")), Qt::LeftButton);
    confirm();
    expectError(QStringLiteral("Ocorreu um erro ao salvar as configurac\u0327o\u0303es de imposto padra\u0303o"));
}

void EmpresaFormTest::taxesTablesFail()
{
    _api.on("GET", QStringLiteral("Impostos/Impostos"), FakeApi::Reply::fail(QStringLiteral("fora")));
    // Built here because open() waits for the CSOSN table, which does not come in this test.
    _form = new ConfigTarvicoForm(&_window);
    _form->show();
    expectError(QStringLiteral("Ocorreu um erro ao buscar os impostos"));
    QCOMPARE(_form->findChild<QComboBox *>(QStringLiteral("CSOSN"))->count(), 0);
    // The codes from the organisation are still sent.
    QTest::mouseClick(_form->findChild<QPushButton *>(QStringLiteral("salvarImpostos")), Qt::LeftButton);
    confirm();
    // Waits for the request and not for a message, as what the reload gives afterwards does not
    // matter here; cleanup closes any dialog left open.
    QTRY_VERIFY(!sent("PUT", QStringLiteral("Organizacao/OrganizacaoPadraoImposto")).isEmpty());
    const auto body = sent("PUT", QStringLiteral("Organizacao/OrganizacaoPadraoImposto")).at(0).json();
    // The boxes have no rows, so these codes can only be the ones loaded from the organisation.
    // Sending null instead would wipe the stored defaults whenever the tables fail to load.
    QCOMPARE(body["csosn"], json(102));
    QCOMPARE(body["cfopEstadual"], json("5102"));
}

TARVICO_TEST_MAIN(EmpresaFormTest)
#include "empresa_form_test.moc"
