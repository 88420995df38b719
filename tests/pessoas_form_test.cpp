/*
 * Drives the person form through real dialogs against a fake API server and checks what the user
 * sees, what goes over the wire and what the awaiting caller gets back. A test registers replies,
 * opens the sheet in a coroutine that reports into a shared Picker, types and clicks, and polls
 * until the dialogs, fields and recorded requests reach the expected state. Replies that differ
 * from the defaults have to be registered before the action that asks for them. The errors checked
 * here appear as a dialog on top of the sheet, so it has to be dismissed before the form can be
 * used again. Fixture data is shared, so its ids, cities and country codes reappear in the
 * expected request bodies.
 */
#include "fake_api_thread.h"
#include "pages/erp/pessoas_form.h"
#include "services/error_guard.h"
#include "test_support.h"
#include "widgets/masked_input.h"
#include "widgets/multi_select_field.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

using namespace TestSupport;
using json = nlohmann::json;

namespace {

// What one opening of the form reported. The test and the running coroutine hold it together
// through a shared_ptr, so it stays valid whichever of them lets go first.
struct Picker
{
    // Turns true when the awaited show() has come back, after a cancel as well as after a save;
    // resultado tells the two apart, being empty after a cancel.
    bool terminou = false;
    std::optional<Pessoas> resultado;
    int fechamentos = 0;
    // Records the order of two events: it is true only if the close callback had already run,
    // exactly once, when the coroutine resumed. No call, or two calls, leave it false.
    bool fechouAntesDoResultado = false;
};

// Everything except the host pointer is taken by value: a coroutine keeps its parameters in its
// own frame, while a reference could dangle once the caller has gone on past launch().
QCoro::Task<> abrir(QWidget *host, std::optional<Pessoas> pessoa, bool busca, std::shared_ptr<Picker> estado)
{
    std::function<void()> onClose = [estado] { ++estado->fechamentos; };
    auto r = co_await PessoasForm::show(host, std::move(pessoa), std::move(onClose), busca);
    // Has to be read right at the resumption, before anything else can run the callback; a later
    // look at the counter could not tell which came first.
    estado->fechouAntesDoResultado = estado->fechamentos == 1;
    estado->resultado = r;
    estado->terminou = true;
}

// A complete individual as the API returns one: UF 35 (SP), city 3550308 (São Paulo), country
// "0639" (Argentina) and classification 2. The country differs from the "1058" of a new form, so a
// test can see whether it came from the person.
json pessoaJson(int id, const char *nome)
{
    return json{{"idPessoa", id}, {"tipoPessoa", "PF"}, {"nome", nome}, {"documento", "12345678901"},
                {"idUfCorrespondencia", 35}, {"idCidadeCorrespondencia", 3550308}, {"codigoPaisIbge", "0639"},
                {"telefoneCelular", "11999998888"}, {"logradouroCorrespondencia", "Rua B"},
                {"idsClassificacao", json::array({2})}};
}

// Gives an empty string when no dialog is open, when the one found is not the error dialog, or
// when it has no message label. That makes it fit for polling with QTRY_COMPARE before the error
// has appeared.
QString mensagemErro()
{
    auto *d = openDialog();
    if (!d || d->objectName() != QStringLiteral("errorModal"))
        return {};
    auto *m = d->findChild<QLabel *>(QStringLiteral("modalMessage"));
    return m ? m->text() : QString();
}

// The tables the form loads when it opens.
void tabelas(FakeApi &api)
{
    // The third country has a null code on purpose: it can be chosen in the drop-down but leaves
    // nothing to send, which is how the tests provoke "Selecione o pais".
    api.on("GET", QStringLiteral("pessoas/ListaPais"),
           FakeApi::Reply::ok(json::array({json{{"idPais", 1}, {"pais", "Brasil"}, {"codigoIbge", "1058"}},
                                           json{{"idPais", 2}, {"pais", "Argentina"}, {"codigoIbge", "0639"}},
                                           json{{"idPais", 3}, {"pais", "Sem código"}, {"codigoIbge", nullptr}}})));
    api.on("GET", QStringLiteral("pessoas/ListaUfs"),
           FakeApi::Reply::ok(json::array({json{{"idUf", 35}, {"uf", "SP"}}, json{{"idUf", 41}, {"uf", "PR"}}})));
    // The reply depends on the query: "uf=PR" gives one city, anything else gives the two of SP.
    // The differing counts let a test wait for the right list with count() alone.
    api.on("GET", QStringLiteral("pessoas/ListaCidades"), [](const FakeApi::Request &r) {
        if (r.query == "uf=PR")
            return FakeApi::Reply::ok(json::array({json{{"idCidade", 4106902}, {"cidade", "Curitiba"}}}));
        return FakeApi::Reply::ok(json::array({json{{"idCidade", 3550308}, {"cidade", "São Paulo"}},
                                               json{{"idCidade", 3509502}, {"cidade", "Campinas"}}}));
    });
    api.on("GET", QStringLiteral("pessoas/TipoClassificacao"),
           FakeApi::Reply::ok(json::array({json{{"idClassificacao", 1}, {"descricao", "Cliente"}},
                                           json{{"idClassificacao", 2}, {"descricao", "Fornecedor"}}})));
}

// Chooses an entry as a user would. setCurrentIndex() does not emit activated(), which QComboBox
// keeps for user choices, so the signal is sent by hand; without it a handler tied to activated()
// would not run.
void escolher(QComboBox *combo, const QString &texto)
{
    const int i = combo->findText(texto);
    // On failure this leaves only escolher(): the test is marked as failed, but its caller goes on
    // with the next line. The text in the message names the entry that was not found.
    QVERIFY2(i >= 0, qPrintable(texto));
    combo->setCurrentIndex(i);
    Q_EMIT combo->activated(i);
}

} // namespace

// Qt Test runs initTestCase() once, and init() and cleanup() around each test function and each of
// its data rows. A row therefore gets its own server and no leftover dialogs, while the host
// window is shared by the whole run. A slot ending in _data supplies the rows for the test of the
// same name.
class PessoasFormTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void checksInOrder_data();
    void checksInOrder();
    void semTipoPedeTipo();
    void bodyPessoaFisica();
    void bodyPessoaJuridicaComCnpj();
    void cnpjSemEstabelecimento();
    void cepPreencheEndereco();
    void trocarUfMantemCidade_data();
    void trocarUfMantemCidade();
    void ufTrocadaNaoPassaCidadeAOutraPessoa();
    void pickerAtualizaComIdsDaPessoa();
    void classificacoesNaoOferecidasFicam_data();
    void classificacoesNaoOferecidasFicam();
    void paisECidadeSoQuandoAsTabelasTem_data();
    void paisECidadeSoQuandoAsTabelasTem();
    void cancelarDevolveNada();
    void buscaPorDocumentoComEnter();
    void outraUfSemCidadesNaoLevaCidadeAntiga_data();
    void outraUfSemCidadesNaoLevaCidadeAntiga();
    void falhaAoSalvar();
    void respostaPerdidaEnviaUmaVez();
    void olharForm();

private:
    // Looked up anew at each call rather than stored, because a test may open a second sheet. It
    // gives null once the sheet has been destroyed, so campo() and digitar() may be used only
    // while a sheet is open.
    PessoasForm *form() const { return _sheet ? _sheet->findChild<PessoasForm *>() : nullptr; }
    template<class T>
    T *campo(const char *nome) const
    {
        // Finds by object name and by type, and gives null if either does not fit. A base class is
        // enough, which is why "documento" can be asked for both as MaskedInput and as QLineEdit.
        return form()->findChild<T *>(QString::fromLatin1(nome));
    }
    // Adds at the cursor and does not clear the field first. For "Razão" the letters R, a, z and o
    // go in as key presses and only ã through insert(). The key presses let the input's mask
    // format the text as it grows.
    void digitar(const char *nome, const QString &texto)
    {
        // QTest types ASCII only; other letters go in as typed text.
        auto *edit = campo<QLineEdit>(nome);
        for (const QChar c : texto) {
            if (c.unicode() < 128)
                QTest::keyClick(edit, c.toLatin1());
            else
                edit->insert(QString(c));
        }
    }
    void abrirForm(std::optional<Pessoas> pessoa = std::nullopt, bool busca = true);
    void confirmar() { QVERIFY(clickButton(_sheet, QStringLiteral("Confirmar"))); }
    // The first wait is needed because errors arrive after a network reply. The last one makes
    // sure the sheet is the open dialog again, so that the next click or openDialog() does not
    // meet the closing error.
    void fecharErro()
    {
        QTRY_VERIFY(!mensagemErro().isEmpty());
        clickButton(openDialog(), QStringLiteral("OK"));
        QTRY_VERIFY(openDialog() == _sheet);
    }

    std::unique_ptr<FakeApi> _api;
    QWidget *_host = nullptr;
    // A QPointer, so it turns null by itself when the dialog is deleted instead of pointing to
    // freed memory.
    QPointer<QDialog> _sheet;
    // Replaced at each opening, so counters and results of an earlier sheet do not mix with those
    // of the next.
    std::shared_ptr<Picker> _estado;
};

void PessoasFormTest::initTestCase()
{
    _host = new QWidget();
    _host->resize(1000, 900);
    _host->show();
    // isVisible() on a child is true only when its parents are shown too, so the checks on visible
    // inputs depend on this window being up.
    QVERIFY(QTest::qWaitForWindowExposed(_host));
}

// Gives each row a fresh server with the tables and default answers for saving. The two answers
// differ so that the path taken can be recognised: a POST returns id 501, a PUT returns the name
// "Atualizada". Tests register the same method and path again to put another reply in their place.
void PessoasFormTest::init()
{
    resetState();
    setLoggedIn();
    _api = std::make_unique<FakeApi>();
    QVERIFY(_api->start());
    tabelas(*_api);
    _api->on("POST", QStringLiteral("pessoas/Pessoas"), FakeApi::Reply::ok(pessoaJson(501, "Salva")));
    _api->on("PUT", QStringLiteral("pessoas/Pessoas"), FakeApi::Reply::ok(pessoaJson(9, "Atualizada")));
}

// Closes what a test left open, from the top down, since a test that failed midway may leave an
// error or a picker over the sheet.
void PessoasFormTest::cleanup()
{
    while (auto *d = openDialog()) {
        // The form is left through its own cancel button, so that the coroutine awaiting it
        // resumes and ends; other dialogs are simply ended with done().
        if (d->findChild<PessoasForm *>())
            clickButton(d, QStringLiteral("Cancelar"));
        else
            d->done(0);
        // Lets the closing and the awaiting coroutine proceed before the loop asks again which
        // dialog is open.
        QCoreApplication::processEvents();
    }
    // processEvents() does not by itself carry out every pending deleteLater(), so these are
    // forced here. The widgets then go while the server still exists, and the server is taken down
    // last.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    _api.reset();
}

// Opens the sheet and returns once its tables have been asked for and the UF and country lists are
// filled. It sets _estado and _sheet, on which the other helpers rely. The checks inside leave
// only this helper when they fail, not the calling test.
void PessoasFormTest::abrirForm(std::optional<Pessoas> pessoa, bool busca)
{
    _estado = std::make_shared<Picker>();
    // Some tests open the form twice on the same server. The count taken before lets the wait
    // below look for one request more: on the second opening antes is 1 and the wait is for 2.
    const auto antes = _api->requestsTo(QStringLiteral("pessoas/TipoClassificacao")).size();
    launch(abrir(_host, std::move(pessoa), busca, _estado));
    QTRY_VERIFY(openDialog() && openDialog()->findChild<PessoasForm *>());
    _sheet = openDialog();
    // The tables are in.
    QTRY_COMPARE(campo<QComboBox>("uf")->count(), 2);
    // Three includes the country without a code: it is listed like the others.
    QTRY_COMPARE(campo<QComboBox>("pais")->count(), 3);
    // Waits for the request only, not for its reply. The tests on classifications let this table
    // fail or come seconds late, and the sheet has to be usable then too.
    QTRY_VERIFY(_api->requestsTo(QStringLiteral("pessoas/TipoClassificacao")).size() == antes + 1);
}

// Each entry of "campos" reads "object name=text to type", and an empty "pais" keeps the preset
// country. Fields that a row leaves empty would fail later checks, so the expected message also
// proves which check comes first.
void PessoasFormTest::checksInOrder_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QStringList>("campos");
    QTest::addColumn<QString>("pais");
    QTest::addColumn<QString>("esperado");
    // Enough to pass every check of a "PJ" before the country, so that the last row can only fail
    // on the country.
    const QStringList pjCompleto{QStringLiteral("documento=12345678000190"), QStringLiteral("nomeFantasia=Loja"),
                                 QStringLiteral("razaoSocial=Loja Ltda"), QStringLiteral("ie=123")};
    QTest::newRow("pf sem nome") << "PF" << QStringList() << "" << "Informe o nome";
    // Both the name and the country are wrong here, and the name has to be reported: it is checked
    // before the country.
    QTest::newRow("pf sem nome e sem pais") << "PF" << QStringList() << "Sem código" << "Informe o nome";
    QTest::newRow("pf pais sem codigo") << "PF" << QStringList{"nome=Ana"} << "Sem código" << "Selecione o pais";
    // 1234567800019 has 13 digits, one short of the 14 in the rows below. Those rows get past this
    // check and stop at the next empty field: trade name, then company name, then state
    // registration.
    QTest::newRow("pj cnpj de 13") << "PJ" << QStringList{"documento=1234567800019", "nomeFantasia=Loja"} << ""
                                   << "Informe um CNPJ valido";
    QTest::newRow("pj sem fantasia") << "PJ" << QStringList{"documento=12345678000190"} << "" << "Informe o nome fantasia";
    QTest::newRow("pj sem razao") << "PJ" << QStringList{"documento=12345678000190", "nomeFantasia=Loja"} << ""
                                  << QStringLiteral("Informe a Razão Social");
    QTest::newRow("pj sem ie") << "PJ" << QStringList{"documento=12345678000190", "nomeFantasia=Loja", "razaoSocial=L"} << ""
                               << QStringLiteral("Informe a inscrição estadual");
    QTest::newRow("pj pais sem codigo") << "PJ" << pjCompleto << "Sem código" << "Selecione o pais";
}

void PessoasFormTest::checksInOrder()
{
    QFETCH(QString, tipo);
    QFETCH(QStringList, campos);
    QFETCH(QString, pais);
    QFETCH(QString, esperado);
    abrirForm();
    // The kind goes first because it decides which inputs are shown and which mask the document
    // gets.
    escolher(campo<QComboBox>("tipoPessoa"), tipo);
    for (const QString &c : campos) {
        const auto partes = c.split(QLatin1Char('='));
        // The temporary from toLatin1() lives until the end of this statement, so the pointer
        // handed to digitar() is valid for the whole call.
        digitar(partes.at(0).toLatin1().constData(), partes.at(1));
    }
    if (!pais.isEmpty())
        escolher(campo<QComboBox>("pais"), pais);
    confirmar();
    QTRY_COMPARE(mensagemErro(), esperado);
    // A refused check must stop before the network: with the error on screen, no save may have
    // been sent.
    QVERIFY(_api->requestsTo(QStringLiteral("pessoas/Pessoas")).isEmpty());
    fecharErro();
}

void PessoasFormTest::semTipoPedeTipo()
{
    Pessoas p = Pessoas::fromJson(pessoaJson(9, "Sem tipo"));
    // Takes the kind out after parsing, which gives a person whose kind is unknown rather than one
    // of the two that the drop-down offers.
    p.tipoPessoa.reset();
    abrirForm(p, false);
    // Without a kind nothing is selected, and the form is a mixture: the name input of an
    // individual is visible while the document has the CNPJ mask. Confirming then asks for the
    // kind before anything else, although the name is filled.
    QCOMPARE(campo<QComboBox>("tipoPessoa")->currentIndex(), -1);
    QVERIFY(campo<QLineEdit>("nome")->isVisible());
    QCOMPARE(campo<MaskedInput>("documento")->mask(), QStringLiteral("##.###.###/####-##"));
    confirmar();
    QTRY_COMPARE(mensagemErro(), QStringLiteral("Selecione o tipo de pessoa"));
    fecharErro();
}

// Fills a whole individual by hand and compares the POST body as one text, so a change in key
// order, in a key's spelling or in a null fails as much as a wrong value.
void PessoasFormTest::bodyPessoaFisica()
{
    abrirForm();
    // Texts typed while the kind was "PJ" stay and are sent.
    escolher(campo<QComboBox>("tipoPessoa"), QStringLiteral("PJ"));
    digitar("nomeFantasia", QStringLiteral("Fantasia"));
    digitar("razaoSocial", QStringLiteral("Razão"));
    digitar("ie", QStringLiteral("IE1"));
    // Has to come before the document is typed, as the mask follows the kind: 12345678901 becomes
    // 123.456.789-01 under "PF".
    escolher(campo<QComboBox>("tipoPessoa"), QStringLiteral("PF"));
    digitar("nome", QStringLiteral("Maria & Filhos #1"));
    digitar("documento", QStringLiteral("12345678901"));
    QCOMPARE(campo<QLineEdit>("documento")->text(), QStringLiteral("123.456.789-01"));
    digitar("celular", QStringLiteral("11987654321"));
    QCOMPARE(campo<QLineEdit>("celular")->text(), QStringLiteral("(11) 98765-4321"));
    digitar("cep", QStringLiteral("01310100"));
    digitar("email", QStringLiteral("m@x.com"));
    digitar("endereco", QStringLiteral("Av. Paulista"));
    digitar("numero", QStringLiteral("1000"));
    digitar("bairro", QStringLiteral("Bela Vista"));
    escolher(campo<QComboBox>("uf"), QStringLiteral("SP"));
    // The cities are requested only after the UF is chosen, and escolher() does not wait, so
    // choosing a city before the list is in would fail.
    QTRY_COMPARE(campo<QComboBox>("cidade")->count(), 2);
    escolher(campo<QComboBox>("cidade"), QStringLiteral("Campinas"));

    // Birth date through the picker, which the keyboard opens too (Enter or Space on the field).
    for (const auto tecla : {Qt::Key_Space, Qt::Key_Return}) {
        // Opens the picker once with each key and cancels it both times; the field must still be
        // empty afterwards. Waiting for the picker to go keeps the second key from being tested
        // against the first dialog.
        campo<QLineEdit>("dataNascimento")->setFocus();
        QTest::keyClick(campo<QLineEdit>("dataNascimento"), tecla);
        QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("dataNascimentoPicker"));
        QVERIFY(clickButton(openDialog(), QStringLiteral("Cancelar")));
        QTRY_VERIFY(!openDialog() || openDialog()->objectName() != QStringLiteral("dataNascimentoPicker"));
    }
    QVERIFY(campo<QLineEdit>("dataNascimento")->text().isEmpty());
    QTest::mouseClick(campo<QLineEdit>("dataNascimento"), Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("dataNascimentoPicker"));
    auto *picker = openDialog();
    auto *cal = picker->findChild<QCalendarWidget *>();
    // The calendar bounds a birth date: nothing before 1900 and nothing after today.
    QCOMPARE(cal->minimumDate(), QDate(1900, 1, 1));
    QCOMPARE(cal->maximumDate(), QDate::currentDate());
    cal->setSelectedDate(QDate(1990, 5, 7));
    QVERIFY(clickButton(picker, QStringLiteral("OK")));
    // Shown with the day first and sent in ISO order: 7 May 1990 reads 07/05/1990 here and
    // "1990-05-07" in the body below.
    QTRY_COMPARE(campo<QLineEdit>("dataNascimento")->text(), QStringLiteral("07/05/1990"));

    // Classifications through the chips.
    QVERIFY(clickButton(form(), QStringLiteral("Tipo Clasificação")));
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("classificacaoPicker"));
    auto *chips = openDialog();
    // "Fornecedor" has id 2 in the table, which is the [2] at the end of the expected body.
    QVERIFY(clickButton(chips, QStringLiteral("Fornecedor")));
    QVERIFY(clickButton(chips, QStringLiteral("CONFIRMAR")));
    // The field keeps reading its name; the chosen classification stands under it.
    QTRY_VERIFY(form()->findChild<QLabel *>(QStringLiteral("chipEscolhido")));
    QCOMPARE(form()->findChild<QLabel *>(QStringLiteral("chipEscolhido"))->text(), QStringLiteral("Fornecedor"));
    QCOMPARE(campo<QPushButton>("campoMultiplo")->text(), QStringLiteral("Tipo Clasificação"));

    confirmar();
    QTRY_VERIFY(_estado->terminou);
    const auto posts = _api->requestsTo(QStringLiteral("pessoas/Pessoas"));
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.at(0).method, QByteArray("POST"));
    // The masks are treated differently: the document is sent as bare digits, while the mobile
    // number and the postal code keep their punctuation. The country is the preset "1058", as none
    // was chosen. There is no "idPessoa", since the person is new.
    QCOMPARE(QString::fromStdString(posts.at(0).orderedJson().dump()),
             QStringLiteral(R"({"nomeCliente":"Maria & Filhos #1","nomeFantasia":"Fantasia","razaoSocial":"Razão",)"
                            R"("documento":"12345678901","inscricaoEstadual":"IE1","email":"m@x.com","celular":"(11) 98765-4321",)"
                            R"("endereco":"Av. Paulista","enderecoNumero":"1000","enderecoBairro":"Bela Vista",)"
                            R"("enderecoCep":"01310-100","dataNascimento":"1990-05-07","idUf":35,"idCidadeIBGE":3509502,)"
                            R"("codPaisIbge":"1058","TipoPessoa":"PF","idClassificacao":[2]})"));
    QVERIFY(_estado->resultado);
    // 501 exists only in the server's reply, so the caller gets the person as saved and not a copy
    // of what was typed.
    QCOMPARE(_estado->resultado->idPessoa, 501);
    QCOMPARE(_estado->fechamentos, 1);
    QVERIFY(_estado->fechouAntesDoResultado);
}

// Fills a company from the CNPJ lookup and saves it. The reply holds the awkward cases: a null
// district becomes empty text, and of the state registrations only those of the establishment's
// own UF count. With SP that leaves "111" and "222", and the later one wins; "999" belongs to PR
// and one entry has no state.
void PessoasFormTest::bodyPessoaJuridicaComCnpj()
{
    _api->on("GET", QStringLiteral("Filial/ConsultarCNPJ"), FakeApi::Reply::ok(json::parse(R"({
        "razao_social": "ACME COMERCIO LTDA",
        "estabelecimento": {"nome_fantasia": "ACME", "tipo_logradouro": "RUA", "logradouro": "DAS FLORES",
            "numero": "12", "bairro": null, "cep": "13010000", "email": "acme@acme.com",
            "estado": {"sigla": "SP"}, "cidade": {"nome": "Campinas"},
            "inscricoes_estaduais": [
                {"estado": {"sigla": "SP"}, "inscricao_estadual": "111"},
                {"estado": {"sigla": "PR"}, "inscricao_estadual": "999"},
                {"inscricao_estadual": "sem estado"},
                {"estado": {"sigla": "SP"}, "inscricao_estadual": "222"}]}
    })")));
    abrirForm();
    escolher(campo<QComboBox>("tipoPessoa"), QStringLiteral("PJ"));
    // Typed with its punctuation, which the mask must accept without doubling it.
    digitar("documento", QStringLiteral("12.345.678/0001-90"));
    QCOMPARE(campo<QLineEdit>("documento")->text(), QStringLiteral("12.345.678/0001-90"));
    QVERIFY(clickButton(form(), QStringLiteral("Buscar CNPJ")));
    // The city is settled last, because its list has to be loaded for the UF first. Once it shows,
    // the other fields are filled and can be compared without waiting.
    QTRY_COMPARE(campo<QComboBox>("cidade")->currentText(), QStringLiteral("Campinas"));
    // The lookup sends the document as displayed, with the slash percent-encoded as %2F, unlike
    // the save, which sends only digits.
    QCOMPARE(_api->requestsTo(QStringLiteral("Filial/ConsultarCNPJ")).at(0).query, QByteArray("cnpj=12.345.678%2F0001-90"));
    QCOMPARE(campo<QLineEdit>("razaoSocial")->text(), QStringLiteral("ACME COMERCIO LTDA"));
    QCOMPARE(campo<QLineEdit>("nomeFantasia")->text(), QStringLiteral("ACME"));
    // Joined from two keys of the reply, the kind of street and its name, with a space between
    // them.
    QCOMPARE(campo<QLineEdit>("endereco")->text(), QStringLiteral("RUA DAS FLORES"));
    QCOMPARE(campo<QLineEdit>("ie")->text(), QStringLiteral("222"));
    // Text filled in from a reply is not formatted as typed text is: the code stays 13010000
    // without a hyphen, and is sent that way.
    QCOMPARE(campo<QLineEdit>("cep")->text(), QStringLiteral("13010000"));
    QCOMPARE(campo<QComboBox>("uf")->currentText(), QStringLiteral("SP"));

    confirmar();
    QTRY_VERIFY(_estado->terminou);
    const auto posts = _api->requestsTo(QStringLiteral("pessoas/Pessoas"));
    QCOMPARE(posts.size(), 1);
    QCOMPARE(QString::fromStdString(posts.at(0).orderedJson().dump()),
             QStringLiteral(R"({"nomeCliente":"","nomeFantasia":"ACME","razaoSocial":"ACME COMERCIO LTDA",)"
                            R"("documento":"12345678000190","inscricaoEstadual":"222","email":"acme@acme.com","celular":"",)"
                            R"("endereco":"RUA DAS FLORES","enderecoNumero":"12","enderecoBairro":"",)"
                            R"("enderecoCep":"13010000","dataNascimento":null,"idUf":35,"idCidadeIBGE":3509502,)"
                            R"("codPaisIbge":"1058","TipoPessoa":"PJ","idClassificacao":[]})"));
}

// Sends three poorer replies to the same open form, one after the other, to show how far each of
// them gets. Fields keep what an earlier step put there.
void PessoasFormTest::cnpjSemEstabelecimento()
{
    _api->on("GET", QStringLiteral("Filial/ConsultarCNPJ"), FakeApi::Reply::ok(json{{"razao_social", "SO RAZAO"}}));
    abrirForm();
    escolher(campo<QComboBox>("tipoPessoa"), QStringLiteral("PJ"));
    digitar("nomeFantasia", QStringLiteral("Antes"));
    // The document is still empty: the lookup does not require one, and the reply is applied all
    // the same.
    QVERIFY(clickButton(form(), QStringLiteral("Buscar CNPJ")));
    QTRY_COMPARE(campo<QLineEdit>("razaoSocial")->text(), QStringLiteral("SO RAZAO"));
    // A reply without an establishment touches only the company name; the typed trade name stays.
    QCOMPARE(campo<QLineEdit>("nomeFantasia")->text(), QStringLiteral("Antes"));

    // A reply that breaks its kinds: what was read first stays, and the failure is shown.
    _api->on("GET", QStringLiteral("Filial/ConsultarCNPJ"),
             FakeApi::Reply::ok(json{{"razao_social", "OUTRA"}, {"estabelecimento", {{"nome_fantasia", 5}}}}));
    QVERIFY(clickButton(form(), QStringLiteral("Buscar CNPJ")));
    QTRY_COMPARE(mensagemErro(), QStringLiteral("Ocorreu um erro ao buscar o CNPJ"));
    // The company name is read before the establishment, so it has already changed from "SO RAZAO"
    // to "OUTRA" when the numeric trade name makes the reading fail.
    QCOMPARE(campo<QLineEdit>("razaoSocial")->text(), QStringLiteral("OUTRA"));
    fecharErro();

    // A city that cannot be read fails only the city step: the UF and the IE are set, the
    // cities are loaded, and then the city step reports.
    _api->on("GET", QStringLiteral("Filial/ConsultarCNPJ"), FakeApi::Reply::ok(json::parse(R"({
        "razao_social": "TERCEIRA", "estabelecimento": {"nome_fantasia": "T", "estado": {"sigla": "SP"},
            "cidade": {"nome": 7}, "inscricoes_estaduais": [{"estado": {"sigla": "SP"}, "inscricao_estadual": "555"}]}
    })")));
    QVERIFY(clickButton(form(), QStringLiteral("Buscar CNPJ")));
    QTRY_COMPARE(mensagemErro(), QStringLiteral("Ocorreu um erro ao tentar setar a cidade"));
    QCOMPARE(campo<QComboBox>("uf")->currentText(), QStringLiteral("SP"));
    QCOMPARE(campo<QLineEdit>("ie")->text(), QStringLiteral("555"));
    QCOMPARE(_api->requestsTo(QStringLiteral("pessoas/ListaCidades")).last().query, QByteArray("uf=SP"));
    fecharErro();
}

// The postal code reply names the UF and the city by id, where the CNPJ reply uses an abbreviation
// and a name. Id 41 has to be matched to "PR" in the UF table before the cities can be requested,
// and 4106902 is then found among them as Curitiba.
void PessoasFormTest::cepPreencheEndereco()
{
    _api->on("GET", QStringLiteral("pessoas/ConsultaCep"),
             FakeApi::Reply::ok(json{{"logradouro", "Rua XV"}, {"bairro", "Centro"}, {"idUf", 41}, {"idCidade", 4106902}}));
    abrirForm();
    // Typed before the lookup to show that it survives: the reply has no house number.
    digitar("numero", QStringLiteral("7"));
    digitar("cep", QStringLiteral("80020-310"));
    QCOMPARE(campo<QLineEdit>("cep")->text(), QStringLiteral("80020-310"));
    QVERIFY(clickButton(form(), QStringLiteral("Buscar CEP")));
    QTRY_COMPARE(campo<QComboBox>("cidade")->currentText(), QStringLiteral("Curitiba"));
    QCOMPARE(_api->requestsTo(QStringLiteral("pessoas/ConsultaCep")).at(0).query, QByteArray("cepInput=80020-310"));
    QCOMPARE(_api->requestsTo(QStringLiteral("pessoas/ListaCidades")).last().query, QByteArray("uf=PR"));
    QCOMPARE(campo<QLineEdit>("endereco")->text(), QStringLiteral("Rua XV"));
    QCOMPARE(campo<QLineEdit>("bairro")->text(), QStringLiteral("Centro"));
    QCOMPARE(campo<QLineEdit>("numero")->text(), QStringLiteral("7"));
    QCOMPARE(campo<QComboBox>("uf")->currentText(), QStringLiteral("PR"));

    // A second lookup that fails must report and leave the address of the first one in place.
    _api->on("GET", QStringLiteral("pessoas/ConsultaCep"), FakeApi::Reply::fail(QStringLiteral("CEP inexistente")));
    QVERIFY(clickButton(form(), QStringLiteral("Buscar CEP")));
    QTRY_COMPARE(mensagemErro(), QStringLiteral("Ocorreu um erro ao buscar o cep"));
    QCOMPARE(campo<QLineEdit>("endereco")->text(), QStringLiteral("Rua XV"));
    fecharErro();
}

void PessoasFormTest::trocarUfMantemCidade_data()
{
    QTest::addColumn<bool>("porCnpj");
    QTest::newRow("UF escolhida") << false;
    // The establishment's city is not among the new UF's cities.
    QTest::newRow("UF do CNPJ") << true;
}

// Joana (SP, São Paulo) gets the UF PR: the city stays chosen, the drop-down shows none of
// the PR cities, and the update carries the kept id with the new UF.
void PessoasFormTest::trocarUfMantemCidade()
{
    QFETCH(bool, porCnpj);
    _api->on("GET", QStringLiteral("Filial/ConsultarCNPJ"), FakeApi::Reply::ok(json::parse(R"({
        "razao_social": "JOANA LTDA",
        "estabelecimento": {"nome_fantasia": "JOANA", "tipo_logradouro": "RUA", "logradouro": "XV", "numero": "1",
            "bairro": "Centro", "cep": "86010000", "email": null, "estado": {"sigla": "PR"}, "cidade": {"nome": "Londrina"},
            "inscricoes_estaduais": [{"estado": {"sigla": "PR"}, "inscricao_estadual": "901"}]}
    })")));
    abrirForm(Pessoas::fromJson(pessoaJson(9, "Joana")));
    // The SP list has to be in before the UF changes; only then has the city been matched and is
    // there a chosen city to keep.
    QTRY_COMPARE(campo<QComboBox>("cidade")->currentText(), QStringLiteral("São Paulo"));
    if (porCnpj) {
        escolher(campo<QComboBox>("tipoPessoa"), QStringLiteral("PJ"));
        // digitar() adds to what is there, so the individual's document has to go first.
        campo<QLineEdit>("documento")->clear();
        digitar("documento", QStringLiteral("12345678000190"));
        QVERIFY(clickButton(form(), QStringLiteral("Buscar CNPJ")));
        // The registration of the PR establishment shows that the reply has been applied as far as
        // the UF; the city list may still be on its way.
        QTRY_COMPARE(campo<QLineEdit>("ie")->text(), QStringLiteral("901"));
    } else {
        escolher(campo<QComboBox>("uf"), QStringLiteral("PR"));
    }
    QCOMPARE(campo<QComboBox>("uf")->currentText(), QStringLiteral("PR"));
    QTRY_COMPARE(campo<QComboBox>("cidade")->count(), 1);
    QCOMPARE(campo<QComboBox>("cidade")->itemText(0), QStringLiteral("Curitiba"));
    // The new list can be in before the step that picks a city has run, so the empty selection is
    // checked only after settling. Otherwise a late choice would go unseen.
    QVERIFY(settle());
    QCOMPARE(campo<QComboBox>("cidade")->currentIndex(), -1);
    QCOMPARE(_api->requestsTo(QStringLiteral("pessoas/ListaCidades")).last().query, QByteArray("uf=PR"));
    // A city that is missing from the new list, such as Londrina, is not an error for the user.
    QVERIFY(mensagemErro().isEmpty());
    confirmar();
    QTRY_VERIFY(_estado->terminou);
    const auto puts = _api->requestsTo(QStringLiteral("pessoas/Pessoas"));
    QCOMPARE(puts.size(), 1);
    QCOMPARE(puts.at(0).method, QByteArray("PUT"));
    const auto body = puts.at(0).json();
    QCOMPARE(body.at("idPessoa"), json(9));
    QCOMPARE(body.at("idUf"), json(41));
    // The drop-down shows nothing, yet São Paulo's id is sent with PR's: the id is held apart from
    // the selection, and an empty selection does not clear it.
    QCOMPARE(body.at("idCidadeIBGE"), json(3550308));
}

// Joana's city, kept when the UF was changed by hand, is not the city of Bruno, then found
// by his document under that UF without a city of his own.
void PessoasFormTest::ufTrocadaNaoPassaCidadeAOutraPessoa()
{
    json b = pessoaJson(12, "Bruno");
    b["documento"] = "98765432100";
    b["idUfCorrespondencia"] = 41;
    b["idCidadeCorrespondencia"] = nullptr;
    // Replies are kept per method, so this search does not displace the PUT reply registered in
    // init(), although the path is the same.
    _api->on("GET", QStringLiteral("pessoas/Pessoas"), FakeApi::Reply::ok(json::array({b})));
    abrirForm(Pessoas::fromJson(pessoaJson(9, "Joana")));
    QTRY_COMPARE(campo<QComboBox>("cidade")->currentText(), QStringLiteral("São Paulo"));
    escolher(campo<QComboBox>("uf"), QStringLiteral("PR"));
    QTRY_COMPARE(campo<QComboBox>("cidade")->count(), 1);

    // Enter searches with Joana's document, still in the field; the fake server answers with Bruno
    // whatever the query.
    QTest::keyClick(campo<QLineEdit>("documento"), Qt::Key_Return);
    QTRY_COMPARE(campo<QLineEdit>("nome")->text(), QStringLiteral("Bruno"));
    QVERIFY(settle());
    QCOMPARE(campo<QComboBox>("uf")->currentText(), QStringLiteral("PR"));
    QCOMPARE(campo<QComboBox>("cidade")->currentIndex(), -1);
    confirmar();
    QTRY_VERIFY(_estado->terminou);
    // The search went to the same path as the save, so the list holds the GET as well; last()
    // picks the save.
    const auto body = _api->requestsTo(QStringLiteral("pessoas/Pessoas")).last().json();
    QCOMPARE(body.at("idPessoa"), json(12));
    QCOMPARE(body.at("idUf"), json(41));
    QVERIFY(body.at("idCidadeIBGE").is_null());
}

void PessoasFormTest::pickerAtualizaComIdsDaPessoa()
{
    // The cities are slow: the person's own city and country are sent all the same.
    _api->on("GET", QStringLiteral("pessoas/ListaCidades"),
             FakeApi::Reply::ok(json::array({json{{"idCidade", 3550308}, {"cidade", "São Paulo"}}})).after(3000));
    // Opens the sheet without abrirForm(), which would wait for the UF and country tables. Here
    // the form is confirmed as early as possible, while the city list is still three seconds away.
    _estado = std::make_shared<Picker>();
    const Pessoas p = Pessoas::fromJson(pessoaJson(9, "Joana"));
    launch(abrir(_host, p, true, _estado));
    QTRY_VERIFY(openDialog() && openDialog()->findChild<PessoasForm *>());
    _sheet = openDialog();
    // Compared without waiting: the person's own data is in the fields as soon as the sheet is
    // open, independent of the tables.
    QCOMPARE(campo<QLineEdit>("nome")->text(), QStringLiteral("Joana"));
    confirmar();
    QTRY_VERIFY(_estado->terminou);
    const auto puts = _api->requestsTo(QStringLiteral("pessoas/Pessoas"));
    QCOMPARE(puts.size(), 1);
    QCOMPARE(puts.at(0).method, QByteArray("PUT"));
    const auto body = puts.at(0).orderedJson();
    // With no table to look them up in yet, the ids the person came with are sent as they are. A
    // table that has arrived and lacks the id is another case, covered by
    // paisECidadeSoQuandoAsTabelasTem().
    QCOMPARE(body.at("idCidadeIBGE"), nlohmann::ordered_json(3550308));
    QCOMPARE(body.at("codPaisIbge"), nlohmann::ordered_json("0639"));
    QCOMPARE(body.at("idUf"), nlohmann::ordered_json(35));
    QCOMPARE(body.at("idClassificacao"), nlohmann::ordered_json::array({2}));
    // The number came from the person and was not typed, so it has no punctuation;
    // bodyPessoaFisica() sends a typed one as "(11) 98765-4321".
    QCOMPARE(body.at("celular"), nlohmann::ordered_json("11999998888"));
    // ordered_json keeps the order of insertion, so this shows that an update adds the id after
    // all the other keys.
    QCOMPARE(std::prev(body.end()).key(), std::string("idPessoa"));
    QCOMPARE(body.at("idPessoa"), nlohmann::ordered_json(9));
    QVERIFY(_estado->resultado);
    QCOMPARE(_estado->resultado->nome, std::optional<QString>(QStringLiteral("Atualizada")));
    QCOMPARE(_estado->fechamentos, 1);
}

void PessoasFormTest::classificacoesNaoOferecidasFicam_data()
{
    // "falha" answers 500, "tarde" answers after four seconds, "todas" has all three
    // classifications and "sem3" lacks the third. The person holds 1 and 3 in each row.
    QTest::addColumn<QString>("tabela");   // what "pessoas/TipoClassificacao" does
    QTest::addColumn<QString>("desmarcar"); // a chip the user unticks, or none
    QTest::addColumn<bool>("porEnter");     // Enter instead of a press on "CONFIRMAR"
    QTest::addColumn<QStringList>("chips"); // what the dialog offers
    QTest::addColumn<QString>("enviado");   // "idClassificacao" of the PUT
    const QStringList todas{QStringLiteral("Cliente"), QStringLiteral("Fornecedor"), QStringLiteral("Parceiro")};
    const QStringList semParceiro{QStringLiteral("Cliente"), QStringLiteral("Fornecedor")};
    // With no table the dialog has no chips, and confirming an empty dialog must not be taken as
    // unticking everything: 1 and 3 are still sent.
    QTest::newRow("tabela falhou") << "falha" << "" << false << QStringList() << "[1,3]";
    QTest::newRow("tabela falhou, Enter") << "falha" << "" << true << QStringList() << "[1,3]";
    QTest::newRow("tabela ainda por vir") << "tarde" << "" << false << QStringList() << "[1,3]";
    QTest::newRow("tabela com as duas") << "todas" << "" << false << todas << "[1,3]";
    QTest::newRow("tabela sem a 3") << "sem3" << "" << false << semParceiro << "[1,3]";
    QTest::newRow("tabela sem a 3, Enter") << "sem3" << "" << true << semParceiro << "[1,3]";
    QTest::newRow("desmarcada sai") << "todas" << "Cliente" << false << todas << "[3]";
    // The two rules together: Cliente (1) was offered and unticked, so it goes; 3 was not offered,
    // so it stays. The result is [3].
    QTest::newRow("desmarcada sai, a 3 fica") << "sem3" << "Cliente" << false << semParceiro << "[3]";
}

// A person holding the classifications 1 and 3 is edited; the classification dialog is opened
// and confirmed. What the dialog could not offer was not unticked by the user and is still
// sent; what the user unticked among what it offered goes.
void PessoasFormTest::classificacoesNaoOferecidasFicam()
{
    QFETCH(QString, tabela);
    QFETCH(QString, desmarcar);
    QFETCH(bool, porEnter);
    QFETCH(QStringList, chips);
    QFETCH(QString, enviado);
    auto linhas = json::array({json{{"idClassificacao", 1}, {"descricao", "Cliente"}},
                               json{{"idClassificacao", 2}, {"descricao", "Fornecedor"}}});
    if (tabela == QStringLiteral("todas"))
        linhas.push_back(json{{"idClassificacao", 3}, {"descricao", "Parceiro"}});
    if (tabela == QStringLiteral("falha"))
        _api->on("GET", QStringLiteral("pessoas/TipoClassificacao"), FakeApi::Reply::raw(500, "erro interno"));
    else if (tabela == QStringLiteral("tarde"))
        _api->on("GET", QStringLiteral("pessoas/TipoClassificacao"), FakeApi::Reply::ok(linhas).after(4000));
    else
        _api->on("GET", QStringLiteral("pessoas/TipoClassificacao"), FakeApi::Reply::ok(linhas));
    json dados = pessoaJson(9, "Joana");
    // Replaces the default of 2, so that one id is in every version of the table and the other
    // only in "todas".
    dados["idsClassificacao"] = json::array({1, 3});
    abrirForm(Pessoas::fromJson(dados));
    QTRY_COMPARE(campo<QLineEdit>("nome")->text(), QStringLiteral("Joana"));
    // The failed table puts its error over the sheet, and that has to be closed before the field
    // can be pressed. In the late case there is nothing to wait for, and in the others a chip
    // under the field shows that the table has arrived.
    if (tabela == QStringLiteral("falha")) {
        QTRY_COMPARE(mensagemErro(), QStringLiteral("Ocorreu um erro ao buscar as clasificações de pessoas"));
        fecharErro();
    } else if (tabela != QStringLiteral("tarde"))
        QTRY_VERIFY(form()->findChild<QLabel *>(QStringLiteral("chipEscolhido")));

    QVERIFY(clickButton(form(), QStringLiteral("Tipo Clasificação")));
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("classificacaoPicker"));
    auto *dialogo = openDialog();
    QStringList oferecidas;
    for (auto *chip : dialogo->findChildren<QPushButton *>(QStringLiteral("chip")))
        oferecidas << chip->text();
    // Compares the order as well as the texts: the chips have to stand in the order of the table.
    QCOMPARE(oferecidas, chips);
    if (!desmarcar.isEmpty())
        QVERIFY(clickButton(dialogo, desmarcar));
    if (porEnter) {
        QVERIFY(dialogo->focusWidget());
        pastDoubleClickTime(); // a deliberate Enter, not the rest of what opened the dialog
        // Goes to whatever has the focus inside the dialog, as a real key press would; the check
        // above makes sure that there is such a widget.
        QTest::keyClick(dialogo->focusWidget(), Qt::Key_Return);
    } else {
        QVERIFY(clickButton(dialogo, QStringLiteral("CONFIRMAR")));
    }
    // The field has taken the choice.
    QTRY_VERIFY(openDialog() == _sheet && !form()->findChild<MultiSelectField *>()->escolhendo());

    confirmar();
    QTRY_VERIFY(_estado->terminou);
    const auto puts = _api->requestsTo(QStringLiteral("pessoas/Pessoas"));
    QCOMPARE(puts.size(), 1);
    QCOMPARE(puts.at(0).method, QByteArray("PUT"));
    QCOMPARE(QString::fromStdString(puts.at(0).orderedJson().at("idClassificacao").dump()), enviado);
}

void PessoasFormTest::paisECidadeSoQuandoAsTabelasTem_data()
{
    QTest::addColumn<QString>("pais");
    QTest::addColumn<int>("cidade");
    QTest::addColumn<QString>("paisMostrado");
    QTest::addColumn<QString>("paisEnviado");
    QTest::addColumn<QVariant>("cidadeEnviada"); // invalid: null
    // Neither value is a default: Argentina is not the preset country, and Campinas is not the
    // city that pessoaJson() gives. Seeing them in the body shows that they came from this person.
    QTest::newRow("ambos nas tabelas") << "0639" << 3509502 << "Argentina" << "0639" << QVariant(3509502);
    // Code "9999" and city 1234 are in no table, so the form falls back to Brasil with "1058" and
    // sends a null city.
    QTest::newRow("nenhum nas tabelas") << "9999" << 1234 << "Brasil" << "1058" << QVariant();
}

// Filled from a person, the country and the city are taken only when the tables hold them;
// otherwise they stay as they were (a new form's "1058" and no city).
void PessoasFormTest::paisECidadeSoQuandoAsTabelasTem()
{
    QFETCH(QString, pais);
    QFETCH(int, cidade);
    QFETCH(QString, paisMostrado);
    QFETCH(QString, paisEnviado);
    QFETCH(QVariant, cidadeEnviada);
    json dados = pessoaJson(9, "Joana");
    dados["codigoPaisIbge"] = pais.toStdString();
    dados["idCidadeCorrespondencia"] = cidade;
    abrirForm(Pessoas::fromJson(dados));
    QTRY_COMPARE(_api->requestsTo(QStringLiteral("pessoas/ListaCidades")).size(), qsizetype(1));
    QTRY_COMPARE(campo<QComboBox>("pais")->currentText(), paisMostrado);
    confirmar();
    QTRY_VERIFY(_estado->terminou);
    const auto body = _api->requestsTo(QStringLiteral("pessoas/Pessoas")).at(0).json();
    QCOMPARE(body.at("codPaisIbge"), json(paisEnviado.toStdString()));
    // An invalid QVariant stands for null, since the column needs one type for both an id and its
    // absence.
    if (cidadeEnviada.isValid())
        QCOMPARE(body.at("idCidadeIBGE"), json(cidadeEnviada.toInt()));
    else
        QVERIFY(body.at("idCidadeIBGE").is_null());
}

// Cancelling completes the awaited call with an empty result, calls the close callback once and
// sends nothing, even though a name was typed.
void PessoasFormTest::cancelarDevolveNada()
{
    abrirForm();
    digitar("nome", QStringLiteral("Ana"));
    QVERIFY(clickButton(_sheet, QStringLiteral("Cancelar")));
    QTRY_VERIFY(_estado->terminou);
    QVERIFY(!_estado->resultado);
    QCOMPARE(_estado->fechamentos, 1);
    QVERIFY(_api->requestsTo(QStringLiteral("pessoas/Pessoas")).isEmpty());
    // Neither Esc nor a click outside closes the sheet.
    abrirForm();
    QTest::keyClick(_sheet, Qt::Key_Escape);
    tapOutside(_sheet);
    // Lets a close that was merely queued take effect, so that the checks below would notice it.
    QCoreApplication::processEvents();
    QVERIFY(_sheet && _sheet->isVisible());
    // The second opening has its own Picker, so 0 refers to this sheet and not to the one
    // cancelled above.
    QCOMPARE(_estado->fechamentos, 0);
}

// Finds a person by pressing Enter in the document field. The server returns matches only for the
// document with its punctuation, so a search with bare digits would find nobody. Of two matches
// the first is taken.
void PessoasFormTest::buscaPorDocumentoComEnter()
{
    _api->on("GET", QStringLiteral("pessoas/Pessoas"), [](const FakeApi::Request &r) {
        if (r.query != "cpfCnpj=123.456.789-01")
            return FakeApi::Reply::ok(json::array());
        return FakeApi::Reply::ok(json::array({pessoaJson(77, "Primeira"), pessoaJson(78, "Segunda")}));
    });
    abrirForm(std::nullopt, false);
    // Opened with busca false the search button is hidden, but Enter still searches.
    QVERIFY(!form()->findChild<QPushButton *>(QStringLiteral("icone"))->isVisible());
    digitar("documento", QStringLiteral("12345678901"));
    QTest::keyClick(campo<QLineEdit>("documento"), Qt::Key_Return);
    QTRY_COMPARE(campo<QLineEdit>("nome")->text(), QStringLiteral("Primeira"));
    QTRY_COMPARE(campo<QComboBox>("cidade")->currentText(), QStringLiteral("São Paulo"));
    QCOMPARE(campo<QComboBox>("pais")->currentText(), QStringLiteral("Argentina"));
    // The punctuation is gone because the person's own document has replaced the typed text.
    QCOMPARE(campo<QLineEdit>("documento")->text(), QStringLiteral("12345678901"));
    confirmar();
    QTRY_VERIFY(_estado->terminou);
    const auto saves = _api->requestsTo(QStringLiteral("pessoas/Pessoas"));
    // A person found this way is updated and not created anew: the form has taken over id 77,
    // although it was opened empty.
    QCOMPARE(saves.last().method, QByteArray("PUT"));
    QCOMPARE(saves.last().json().at("idPessoa"), json(77));

    // Nobody found.
    abrirForm(std::nullopt, false);
    // Not the one query the server knows, so it answers with an empty array, which the form
    // reports as nobody found.
    digitar("documento", QStringLiteral("999"));
    QTest::keyClick(campo<QLineEdit>("documento"), Qt::Key_Return);
    QTRY_COMPARE(mensagemErro(), QStringLiteral("Nenhum cliente encontrado"));
    fecharErro();
}

void PessoasFormTest::outraUfSemCidadesNaoLevaCidadeAntiga_data()
{
    QTest::addColumn<QVariant>("cidadeDeB"); // invalid: B has no city
    QTest::newRow("B com cidade") << QVariant(4106902);
    QTest::newRow("B sem cidade") << QVariant();
}

// Person A (SP, São Paulo) is open with the SP cities; the document finds person B of PR,
// whose cities fail to load. The SP table says nothing about B: A's city is never sent
// with B's UF, nor offered under it.
void PessoasFormTest::outraUfSemCidadesNaoLevaCidadeAntiga()
{
    QFETCH(QVariant, cidadeDeB);
    json b = pessoaJson(12, "Bruno");
    b["documento"] = "98765432100";
    b["idUfCorrespondencia"] = 41;
    b["idCidadeCorrespondencia"] = cidadeDeB.isValid() ? json(cidadeDeB.toInt()) : json(nullptr);
    _api->on("GET", QStringLiteral("pessoas/Pessoas"), FakeApi::Reply::ok(json::array({b})));
    // Takes the place of the handler from tabelas(): SP still loads, while PR now fails, so the
    // form holds a list that belongs to another UF when Bruno arrives.
    _api->on("GET", QStringLiteral("pessoas/ListaCidades"), [](const FakeApi::Request &r) {
        if (r.query == "uf=PR")
            return FakeApi::Reply::fail(QStringLiteral("fora do ar"));
        return FakeApi::Reply::ok(json::array({json{{"idCidade", 3550308}, {"cidade", "São Paulo"}}}));
    });
    abrirForm(Pessoas::fromJson(pessoaJson(9, "Joana")));
    QTRY_COMPARE(campo<QComboBox>("cidade")->currentText(), QStringLiteral("São Paulo"));

    QTest::keyClick(campo<QLineEdit>("documento"), Qt::Key_Return);
    QTRY_COMPARE(mensagemErro(), QStringLiteral("Ocorreu um erro ao buscar as cidades"));
    fecharErro();
    QCOMPARE(campo<QLineEdit>("nome")->text(), QStringLiteral("Bruno"));
    QCOMPARE(campo<QComboBox>("uf")->currentText(), QStringLiteral("PR"));
    // The SP cities are removed even though nothing replaces them; left in place, they could be
    // chosen under PR.
    QCOMPARE(campo<QComboBox>("cidade")->count(), 0);
    confirmar();
    QTRY_VERIFY(_estado->terminou);
    const auto puts = _api->requestsTo(QStringLiteral("pessoas/Pessoas"));
    QCOMPARE(puts.last().method, QByteArray("PUT"));
    const auto body = puts.last().json();
    QCOMPARE(body.at("idPessoa"), json(12));
    QCOMPARE(body.at("idUf"), json(41));
    // Bruno's own city is sent although no list could confirm it. A failed table does not count as
    // one that lacks the city, so 4106902 is kept, and without a city of his own the value is
    // null.
    if (cidadeDeB.isValid())
        QCOMPARE(body.at("idCidadeIBGE"), json(cidadeDeB.toInt()));
    else
        QVERIFY(body.at("idCidadeIBGE").is_null());
}

void PessoasFormTest::falhaAoSalvar()
{
    _api->on("POST", QStringLiteral("pessoas/Pessoas"), FakeApi::Reply::fail(QStringLiteral("duplicado")));
    abrirForm();
    // A name alone gets a new individual past the checks; the document is not required for "PF".
    digitar("nome", QStringLiteral("Ana"));
    confirmar();
    QTRY_COMPARE(mensagemErro(), QStringLiteral("Ocorreu um erro ao tentar cadastrar o cliente"));
    fecharErro();
    QCOMPARE(campo<QLineEdit>("nome")->text(), QStringLiteral("Ana"));
    // The awaited call is still pending: a failed save keeps the sheet open, so the user can try
    // again with what was typed.
    QVERIFY(!_estado->terminou);
}

// The server takes the save and the connection drops before its reply: the person went once,
// and the form tells its failure and keeps what was typed, as for any failed save.
void PessoasFormTest::respostaPerdidaEnviaUmaVez()
{
    FakeApiThread servidor; // apart from the client, as a real server is
    servidor.on([](FakeApi &api) {
        // This server does not share the replies registered in init(), so it needs the tables of
        // its own.
        tabelas(api);
        api.on("POST", QStringLiteral("pessoas/Pessoas"), FakeApi::Reply::closeBeforeReply());
    });
    QVERIFY(servidor.start());
    // abrirForm() counts requests on _api, while this form talks to servidor; the opening and the
    // waits are therefore repeated here against the right server.
    _estado = std::make_shared<Picker>();
    launch(abrir(_host, std::nullopt, true, _estado));
    QTRY_VERIFY(openDialog() && openDialog()->findChild<PessoasForm *>());
    _sheet = openDialog();
    QTRY_COMPARE(campo<QComboBox>("uf")->count(), 2);
    QTRY_COMPARE(servidor.requestsTo(QStringLiteral("pessoas/TipoClassificacao")).size(), 1);
    digitar("nome", QStringLiteral("Ana"));
    digitar("email", QStringLiteral("ana@x.com"));
    confirmar();
    QTRY_COMPARE(mensagemErro(), QStringLiteral("Ocorreu um erro ao tentar cadastrar o cliente"));
    const auto posts = servidor.requestsTo(QStringLiteral("pessoas/Pessoas"));
    QCOMPARE(posts.size(), 1);
    // value() gives "" for an absent key, so a missing name shows up as a failed comparison and
    // not as an exception.
    QCOMPARE(posts.at(0).json().value("nomeCliente", ""), "Ana");
    fecharErro();
    QCOMPARE(campo<QLineEdit>("nome")->text(), QStringLiteral("Ana"));
    QCOMPARE(campo<QLineEdit>("email")->text(), QStringLiteral("ana@x.com"));
    QVERIFY(!_estado->terminou);
    // Counted again after the error was closed, to catch a repeat sent late: sending twice could
    // create the person twice.
    QCOMPARE(servidor.requestsTo(QStringLiteral("pessoas/Pessoas")).size(), 1);
}

void PessoasFormTest::olharForm()
{
    // What the pictures show: the inputs of the kind chosen, each under its label and named by it.
    const auto rotulosVisiveis = [this] {
        // Collects the accessible names of the visible inputs. At the first input whose caption is
        // absent, hidden or different it returns a single entry naming that input, so the checks
        // on expected labels fail and show the culprit.
        QStringList rotulos;
        for (auto *input : form()->findChildren<QWidget *>()) {
            if (!(qobject_cast<QLineEdit *>(input) || qobject_cast<QComboBox *>(input)) || !input->isVisible())
                continue;
            // Searches only the direct children of the input's parent; a deeper search could find
            // the caption of another field.
            auto *caption = input->parentWidget()->findChild<QLabel *>(QStringLiteral("caption"), Qt::FindDirectChildrenOnly);
            if (!caption || caption->text() != input->accessibleName() || !caption->isVisible())
                return QStringList{QStringLiteral("sem rótulo: ") + input->objectName()};
            rotulos << input->accessibleName();
        }
        return rotulos;
    };
    abrirForm();
    digitar("nome", QStringLiteral("Maria da Silva"));
    QVERIFY(!QImage(grab(_sheet, QStringLiteral("pessoas_form_pf"))).isNull());
    const QStringList pf = rotulosVisiveis();
    for (const char *rotulo : {"CPF/CNPJ", "Tipo pessoa", "Nome", "Email", "Celular", "Data de Nascimento", "CEP", "Endereço",
                               "Número", "Bairro", "UF", "Cidade", "Paises"})
        QVERIFY2(pf.contains(QString::fromUtf8(rotulo)), rotulo);
    // Fields of the other kind have to be hidden. A new form starts as an individual, so no kind
    // is chosen before this point.
    QVERIFY(!pf.contains(QStringLiteral("Razão Social")));
    QVERIFY(findButton(_sheet, QStringLiteral("Confirmar")) && findButton(_sheet, QStringLiteral("Confirmar"))->isVisible());

    escolher(campo<QComboBox>("tipoPessoa"), QStringLiteral("PJ"));
    QVERIFY(!QImage(grab(_sheet, QStringLiteral("pessoas_form_pj"))).isNull());
    const QStringList pjRotulos = rotulosVisiveis();
    for (const char *rotulo : {"CPF/CNPJ", "Nome Fantasia", "Razão Social", "IE", "Email", "Paises"})
        QVERIFY2(pjRotulos.contains(QString::fromUtf8(rotulo)), rotulo);
    // contains() on a string list compares whole entries, so "Nome Fantasia" does not count as
    // "Nome".
    QVERIFY(!pjRotulos.contains(QStringLiteral("Nome")));
    // The name typed for the individual stays in the form.
    QCOMPARE(campo<QLineEdit>("nome")->text(), QStringLiteral("Maria da Silva"));
}

// The .moc include that follows is required because the class with Q_OBJECT is declared in a
// source file and not in a header; without it the meta-object code would be missing at link time.
TARVICO_TEST_MAIN(PessoasFormTest)
#include "pessoas_form_test.moc"
