/*
 * Tests the service-invoice form end to end: the widgets are driven as a user would, a fake API
 * answers with scripted replies, and the requests it recorded are checked along with the messages
 * on screen. Two table-driven tests call static functions of the form's state class and a third
 * builds that state directly; none of the three opens a window. The others share one host window
 * and one API, with the login and the routes set again before each test. Opening the form starts a
 * coroutine that ends when the sheet closes, and the cleanup waits for that end before the next
 * test begins.
 */
#include "models/funcionario.h"
#include "pages/erp/nfse_form.h"
#include "providers/app_controller.h"
#include "services/error_guard.h"
#include "test_support.h"
#include "widgets/register_dialog.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace TestSupport;
using Codigos = _NFSeFormState::Codigos;

// QTest keeps table columns in QVariant, so addColumn and QFETCH accept this enum only once it is
// declared as a metatype. The declaration has to stand at global scope.
Q_DECLARE_METATYPE(Codigos)

namespace {

// The demo employee with branches of both providers and one of neither.
void entrarComProvedores()
{
    // The position in "empresas" becomes the index in the branch combo: 0 is branch 11 with
    // provider 1, 1 is branch 12 with provider 2, and 2 is branch 13 with provider 4, which has no
    // code rows. Tests pass these indices, so a branch inserted earlier would shift them.
    auto j = loginReply();
    j["empresas"][0]["provedorNfse"] = 1;
    j["empresas"][1]["provedorNfse"] = 2;
    j["empresas"].push_back({{"idEmpresa", 13}, {"idOrganizacao", 3}, {"empresaFantasia", "Loja Sul"}, {"provedorNfse", 4}});
    AppController::instance().setFuncionario(Funcionario::fromJson(j));
}

Pessoas tomador()
{
    // These values come back in the posted body, so a change here must be matched there: 21 as
    // idClienteTomador, "3550308" as clienteEndMunicipio, "01001000" as clienteEndEmitCep.
    return Pessoas(21, QStringLiteral("12345678909"), QStringLiteral("Maria Cliente"), QStringLiteral("Rua Direita"),
                   QStringLiteral("10"), QStringLiteral("3550308"), QStringLiteral("01001000"), QStringLiteral("Centro"));
}

nlohmann::json issqn(int id, const char *codigo, const char *descricao)
{
    // A braced list whose entries are all pairs starting with a string becomes a JSON object, not
    // an array.
    return {{"idRetaImpostoIssqnNfse", id}, {"codIssqn", codigo}, {"descricao", descricao}};
}

} // namespace

class NfseFormTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void lerPreco_data();
    void lerPreco();
    void verificacoesEmOrdem_data();
    void verificacoesEmOrdem();
    void codigosDoProvedor_data();
    void codigosDoProvedor();
    void linhasDeCodigoPelaFilial();
    void salvarParaDepoisEnviaOCorpo();
    void transmitirPerguntaAntes();
    void falhaAoEmitirMantemOFormulario();
    void salvoNaoEnviaDeNovo_data();
    void salvoNaoEnviaDeNovo();
    void falhaAoBuscarCodigos();
    void respostaDeOutraFilialDescartada();
    void editarNotaPreencheOFormulario();
    void editarNotaSemEntradaAteAsListas();
    void fecharCadastroDeCodigosRecarregaSoAquele();
    void olhar();

private:
    // Starts the form's coroutine and returns once the sheet is visible. QTRY_VERIFY contains a
    // bare return, which would not compile in a function returning a pointer, so it sits in a void
    // lambda. On a timeout the failure is recorded and the caller gets null.
    NFSeForm *abrir(std::optional<NFSe> nota = std::nullopt)
    {
        _fechou = false;
        // The lambda captures nothing and takes its data as parameters, because a coroutine copies
        // parameters into its frame while captures would die with the lambda object when this
        // function returns.
        auto tarefa = [](QWidget *host, std::optional<NFSe> n, bool *fechou) -> QCoro::Task<> {
            co_await NFSeForm::show(host, std::move(n));
            *fechou = true;
        };
        // The task is kept in a member since it outlives this call: it finishes only when the
        // sheet closes, and then sets _fechou.
        _tarefa.emplace(tarefa(_host, std::move(nota), &_fechou));
        [&] { QTRY_VERIFY(form()); }();
        return form();
    }
    // Hidden forms are skipped, so a sheet that is closed but not yet destroyed is not picked up.
    // The helpers below use the result unchecked and need an open form.
    NFSeForm *form() const
    {
        for (auto *f : _host->findChildren<NFSeForm *>())
            if (f->isVisible())
                return f;
        return nullptr;
    }
    // Looks a widget up by object name and type. The result is null if either does not match, so
    // renaming an object in the form breaks the tests that use it.
    template<class W>
    W *campo(const char *nome) const
    {
        return form()->findChild<W *>(QString::fromLatin1(nome));
    }
    // Matches the exact caption within the form's action area only, and returns null when no
    // button carries it.
    QPushButton *botao(const QString &texto) const
    {
        for (auto *b : form()->acoes()->findChildren<QPushButton *>())
            if (b->text() == texto)
                return b;
        return nullptr;
    }
    void escolherFilial(int indice)
    {
        auto *c = campo<QComboBox>("filial");
        c->setCurrentIndex(indice);
        // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the
        // user, so the signal is raised by hand to reach the form's handler.
        Q_EMIT c->activated(indice);
    }
    // The index must already exist in the combo. Code lists arrive asynchronously, so callers
    // first wait for the expected count.
    void escolher(const char *nome, int indice)
    {
        auto *c = campo<QComboBox>(nome);
        c->setCurrentIndex(indice);
        Q_EMIT c->activated(indice);
    }
    // Brings a new note to a state that can be saved: branch 11, ISSQN "14.01" (index 1), CNAE
    // "9511-8/00" (index 0), the taker, price 150 and a description. The start date and the
    // complementary information are left as the form set them.
    void preencherTudo()
    {
        escolherFilial(0);
        // A timeout here returns from this helper alone. The calling test goes on, so later
        // failures may only be consequences of this one.
        QTRY_COMPARE(campo<QComboBox>("issqn")->count(), 2);
        QTRY_COMPARE(campo<QComboBox>("cnae")->count(), 1);
        escolher("issqn", 1);
        escolher("cnae", 0);
        form()->definirPessoa(tomador());
        auto *preco = campo<QLineEdit>("preco");
        // Typed keys are added to the text already in the field, so it is emptied first.
        preco->clear();
        QTest::keyClicks(preco, QStringLiteral("150"));
        campo<QPlainTextEdit>("descricaoServicos")->insertPlainText(QStringLiteral("Manutenção")); // keyClicks types ASCII only
    }
    // Counts exact matches, query string included. Recorded targets begin with a slash, unlike the
    // route names given to _api.on: "Impostos/Nbs" is recorded as "/Impostos/Nbs?idFilial=11".
    int pedidosDe(const QByteArray &metodo, const QByteArray &alvo) const
    {
        int n = 0;
        for (const auto &r : _api.apiRequests())
            n += r.method == metodo && r.target == alvo;
        return n;
    }

    // One server serves the whole class. Requests and routes would leak from one test into the
    // next if init did not set them again.
    FakeApi _api;
    QWidget *_host = nullptr;
    // Empty for tests that never open the form, which cleanup takes as nothing to wait for.
    std::optional<QCoro::Task<>> _tarefa;
    bool _fechou = false;
};

void NfseFormTest::initTestCase()
{
    QVERIFY(_api.start());
    _host = new QWidget();
    _host->resize(1000, 800);
    _host->show();
    // The form is found by isVisible, which is true only while its ancestors are shown, so the
    // host has to be on screen before any test runs. A failure in this function makes QTest skip
    // the tests.
    QVERIFY(QTest::qWaitForWindowExposed(_host));
}

void NfseFormTest::init()
{
    resetState();
    entrarComProvedores();
    _api.clear();
    const auto issqns = FakeApi::Reply::ok(nlohmann::json::array({issqn(1, "01.07", "Suporte técnico"), issqn(2, "14.01", "Manutenção")}));
    // The outer braces are the list, the middle ones the object and the inner ones its pairs. With
    // one level fewer the pairs themselves would become the array's elements.
    const auto cnaes = FakeApi::Reply::ok(nlohmann::json::array({{{"idCnae", 5}, {"codigo", "9511-8/00"}, {"descricao", "Reparação"}}}));
    // Routes of one query that a test scripted go back to the common answer.
    for (const char *filial : {"", "?idFilial=11", "?idFilial=13"}) {
        _api.on("GET", QStringLiteral("Impostos/Issqn") + QLatin1String(filial), issqns);
        _api.on("GET", QStringLiteral("Impostos/Cnae") + QLatin1String(filial), cnaes);
    }
    // Registered without a query, this route also answers "?idFilial=11" and the other branches.
    // Branch 12 gets its ISSQN and CNAE lists in the same way.
    _api.on("GET", QStringLiteral("Impostos/Nbs"),
            FakeApi::Reply::ok(nlohmann::json::array({{{"idNbs", 6}, {"codigo", "1.1502"}, {"descricao", "Suporte TI"}}})));
    _api.on("GET", QStringLiteral("Impostos/CodTribNac"),
            FakeApi::Reply::ok(nlohmann::json::array(
                {{{"idNfseCodigoTributacaoNacional", 7}, {"codTributacao", "010701"}, {"descricao", "Suporte"}}})));
    // An empty object is enough for the form to report success; tests of a failed save replace
    // this route.
    _api.on("POST", QStringLiteral("Fiscal/NFSe"), FakeApi::Reply::ok(nlohmann::json::object()));
}

void NfseFormTest::cleanup()
{
    // Closes from the topmost dialog down to the sheet itself, since a message may still lie over
    // it. Events are processed in between so that each closing takes effect before the next
    // lookup.
    while (auto *d = openDialog()) {
        d->done(0);
        QCoreApplication::processEvents();
    }
    // The coroutine must have ended before its task is dropped, because it still writes to _fechou
    // when the sheet closes.
    QTRY_VERIFY(!_tarefa || _fechou);
    _tarefa.reset();
}

void NfseFormTest::lerPreco_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");
    QTest::addColumn<double>("valor");
    QTest::newRow("inteiro") << "150" << true << 150.0;
    QTest::newRow("vírgula") << "12,5" << true << 12.5;
    QTest::newRow("ponto") << "12.5" << true << 12.5;
    QTest::newRow("zero") << "0,00" << true << 0.0;
    QTest::newRow("negativo") << "-3,10" << true << -3.1;
    QTest::newRow("milhar") << "1.234,56" << false << 0.0;
    QTest::newRow("vazio") << "" << false << 0.0;
    QTest::newRow("letras") << "abc" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("infinito") << "inf" << false << 0.0;
}

void NfseFormTest::lerPreco()
{
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    QFETCH(double, valor);
    const auto lido = _NFSeFormState::lerPreco(texto);
    QCOMPARE(lido.has_value(), valido);
    // An empty optional must not be dereferenced; in the refused rows the 0.0 is only a filler.
    if (valido)
        QCOMPARE(*lido, valor);
}

// Rows leave later fields wrong as well, so they prove the order and not just the checks. "sem
// pessoa" also has the price "x" and no description, yet only the person may be reported. An empty
// "falha" means that nothing is wrong, and a description of blanks counts as filled.
void NfseFormTest::verificacoesEmOrdem_data()
{
    QTest::addColumn<bool>("filial");
    QTest::addColumn<bool>("pessoa");
    QTest::addColumn<QString>("preco");
    QTest::addColumn<QString>("descricao");
    QTest::addColumn<QString>("falha");
    QTest::newRow("nada") << false << false << "x" << "" << "Selecione uma filial!";
    QTest::newRow("sem pessoa") << true << false << "x" << "" << "Selecione uma pessoa!";
    QTest::newRow("preço") << true << true << "1.234,56" << "" << "Informe um preço valido!";
    QTest::newRow("descrição") << true << true << "10" << "" << "Informe uma descrição!";
    QTest::newRow("brancos bastam") << true << true << "10" << "   " << "";
}

void NfseFormTest::verificacoesEmOrdem()
{
    QFETCH(bool, filial);
    QFETCH(bool, pessoa);
    QFETCH(QString, preco);
    QFETCH(QString, descricao);
    QFETCH(QString, falha);
    _NFSeFormState e;
    // The state gets its branches from the logged-in employee before one is chosen. Its
    // escolherFilial takes the branch id, 11, while the test helper of that name takes a combo
    // index.
    e.filiais = AppController::instance().funcionario->filiais;
    if (filial)
        e.escolherFilial(11);
    if (pessoa)
        e.pessoa = tomador();
    e.preco = preco;
    e.descricaoServicos = descricao;
    QCOMPARE(e.primeiraFalha().value_or(QString()), falha);
}

void NfseFormTest::codigosDoProvedor_data()
{
    QTest::addColumn<int>("provedor");
    QTest::addColumn<Codigos>("codigos");
    QTest::newRow("1") << 1 << Codigos::issqnCnae;
    QTest::newRow("2") << 2 << Codigos::nbsCodTrib;
    QTest::newRow("0") << 0 << Codigos::nenhum;
    QTest::newRow("3") << 3 << Codigos::nenhum;
    // The column is a plain int, so -1 stands for a branch without a provider and is turned into
    // nullopt below.
    QTest::newRow("nenhum") << -1 << Codigos::nenhum;
}

void NfseFormTest::codigosDoProvedor()
{
    QFETCH(int, provedor);
    QFETCH(Codigos, codigos);
    QCOMPARE(_NFSeFormState::codigosDoProvedor(provedor < 0 ? std::nullopt : std::optional<int>(provedor)), codigos);
}

void NfseFormTest::linhasDeCodigoPelaFilial()
{
    abrir();
    // isVisibleTo asks whether the combo would show if the form did, so the answer depends on the
    // rows the form hides and not on the window's own state.
    auto visiveis = [this] {
        QStringList v;
        for (const char *n : {"issqn", "cnae", "nbs", "codTribNac"})
            if (campo<QComboBox>(n)->isVisibleTo(form()))
                v << QString::fromLatin1(n);
        return v;
    };
    QCOMPARE(visiveis(), QStringList());
    QVERIFY(_api.apiRequests().isEmpty()); // nothing is fetched before a branch is chosen

    escolherFilial(0);
    QCOMPARE(visiveis(), (QStringList{"issqn", "cnae"}));
    // All four lists are requested although only two rows are shown: the provider decides what is
    // visible, not what is fetched.
    QTRY_COMPARE(_api.apiRequests().size(), 4);
    for (const char *alvo : {"/Impostos/Issqn?idFilial=11", "/Impostos/Cnae?idFilial=11", "/Impostos/Nbs?idFilial=11",
                             "/Impostos/CodTribNac?idFilial=11"})
        QCOMPARE(pedidosDe("GET", alvo), 1);
    QTRY_COMPARE(campo<QComboBox>("issqn")->count(), 2);
    QCOMPARE(campo<QComboBox>("issqn")->itemText(1), QStringLiteral("Manutenção"));
    escolher("issqn", 1);

    escolherFilial(1);
    QCOMPARE(visiveis(), (QStringList{"nbs", "codTribNac"}));
    QVERIFY(!form()->estado().issqn); // another branch: the chosen codes go
    QTRY_COMPARE(pedidosDe("GET", "/Impostos/Nbs?idFilial=12"), 1);

    escolherFilial(2);
    QCOMPARE(visiveis(), QStringList());
}

void NfseFormTest::salvarParaDepoisEnviaOCorpo()
{
    abrir();
    preencherTudo();
    QTest::keyClicks(campo<QPlainTextEdit>("informacoesComplementares"), QStringLiteral("Garantia"));
    botao(QStringLiteral("Salvar e Continuar Depois"))->click();
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("NFSe cadastrada com sucesso!"));
    const auto posts = _api.requestsTo(QStringLiteral("Fiscal/NFSe"));
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].target, QByteArray("/Fiscal/NFSe?emitir=false"));
    // The helper does not touch the start date, so the body must carry the form's default, which
    // is today.
    const QString hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QByteArray esperado =
        QStringLiteral(R"({"idNFSe":null,"idFilial":11,"valorTotal":150.0,"codIssqn":"14.01","descricaoServico":"Manutenção",)"
                       R"("documentoClienteTomador":"12345678909","nomeClienteTomador":"Maria Cliente","codigoCnae":"9511-8/00",)"
                       R"("codigoNbs":null,"codigoNacionalTributacao":null,"clienteEndMunicipio":"3550308",)"
                       R"("clienteEndEmitCep":"01001000","clienteEndLogradouro":"Rua Direita","clienteEndBairro":"Centro",)"
                       R"("clienteEndNumero":"10","clienteEndComplemento":"","xInfComp":"Garantia","dataInicioServico":"%1",)"
                       R"("idClienteTomador":21})")
            .arg(hoje)
            .toUtf8();
    // The bytes are compared, not the parsed JSON, so key order, 150.0 with its decimal and the
    // explicit nulls are all fixed. idNFSe is null for a new note, and the NBS and national codes
    // are null because none was chosen.
    QCOMPARE(posts[0].body, esperado);
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_VERIFY(_fechou);
}

void NfseFormTest::transmitirPerguntaAntes()
{
    abrir();
    preencherTudo();
    botao(QStringLiteral("Salvar e Transmitir Agora"))->click();
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Deseja realmente emitir a nota de serviço ?"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Cancelar")));
    // Absence can be asserted only after pending work has run; a post still on its way would
    // otherwise go unnoticed.
    QVERIFY(settle());
    QVERIFY(_api.requestsTo(QStringLiteral("Fiscal/NFSe")).isEmpty());

    botao(QStringLiteral("Salvar e Transmitir Agora"))->click();
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Deseja realmente emitir a nota de serviço ?"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("NFSe emitida com sucesso!"));
    const auto posts = _api.requestsTo(QStringLiteral("Fiscal/NFSe"));
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].target, QByteArray("/Fiscal/NFSe?emitir=true"));
    // Posted once: the sheet does not send the note again.
    QVERIFY(!botao(QStringLiteral("Salvar e Transmitir Agora"))->isEnabled());
}

void NfseFormTest::falhaAoEmitirMantemOFormulario()
{
    // Replaces the successful answer for this test only; init registers it again before the next
    // one.
    _api.on("POST", QStringLiteral("Fiscal/NFSe"), FakeApi::Reply::fail(QStringLiteral("Serviço indisponível")));
    abrir();
    preencherTudo();
    botao(QStringLiteral("Salvar e Continuar Depois"))->click();
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Ocorreu um erro ao tentar emitir a NFSe"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    // With the error closed, the sheet is again the topmost dialog, still holding what was typed
    // and ready for another try.
    QTRY_COMPARE(openDialog()->objectName(), QStringLiteral("nfseSheet"));
    QCOMPARE(campo<QLineEdit>("preco")->text(), QStringLiteral("150"));
    QVERIFY(botao(QStringLiteral("Salvar e Continuar Depois"))->isEnabled());
}

void NfseFormTest::salvoNaoEnviaDeNovo_data()
{
    QTest::addColumn<bool>("emitir");
    QTest::addColumn<bool>("esc");
    QTest::newRow("transmitir, Esc") << true << true;
    QTest::newRow("transmitir, clique fora") << true << false;
    QTest::newRow("continuar depois, Esc") << false << true;
    QTest::newRow("continuar depois, clique fora") << false << false;
}

// The success message closed otherwise than by "Fechar" leaves the sheet open; whatever is
// redrawn after it, the saved note is not posted again. A failed post can be sent again.
void NfseFormTest::salvoNaoEnviaDeNovo()
{
    QFETCH(bool, emitir);
    QFETCH(bool, esc);
    const QString enviar = emitir ? QStringLiteral("Salvar e Transmitir Agora") : QStringLiteral("Salvar e Continuar Depois");
    const QString sucesso = emitir ? QStringLiteral("NFSe emitida com sucesso!") : QStringLiteral("NFSe cadastrada com sucesso!");
    const auto posts = [this] { return _api.requestsTo(QStringLiteral("Fiscal/NFSe")).size(); };
    // Transmitting asks for confirmation first, saving for later does not. A failed check inside
    // returns from the lambda alone, and the test carries on.
    const auto enviarEConfirmar = [&] {
        botao(enviar)->click();
        if (emitir) {
            QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Deseja realmente emitir a nota de serviço ?"));
            QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
        }
    };
    abrir();
    preencherTudo();

    _api.on("POST", QStringLiteral("Fiscal/NFSe"), FakeApi::Reply::fail(QStringLiteral("Serviço indisponível")));
    enviarEConfirmar();
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Ocorreu um erro ao tentar emitir a NFSe"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_COMPARE(openDialog()->objectName(), QStringLiteral("nfseSheet"));
    QVERIFY(settle());
    QVERIFY(botao(enviar)->isEnabled());

    _api.on("POST", QStringLiteral("Fiscal/NFSe"), FakeApi::Reply::ok(nlohmann::json::object()));
    enviarEConfirmar();
    QTRY_COMPARE(messageOf(openDialog()), sucesso);
    // The failed attempt and the successful one. This count must stay at 2 to the end of the test.
    QCOMPARE(posts(), qsizetype(2));
    QVERIFY(dismissOpenDialog(esc));
    QTRY_COMPARE(openDialog()->objectName(), QStringLiteral("nfseSheet"));
    QVERIFY(!_fechou);

    // Every redraw of the form: another branch (its code lists load anew), a taker, a date,
    // a code list reloaded after its register closed.
    escolherFilial(1);
    QTRY_COMPARE(campo<QComboBox>("nbs")->count(), 1);
    escolherFilial(0);
    QTRY_COMPARE(campo<QComboBox>("cnae")->count(), 1);
    form()->definirPessoa(tomador());
    QTest::mouseClick(campo<QLineEdit>("dataInicioServico"), Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->findChild<QCalendarWidget *>());
    openDialog()->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2026, 12, 1));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_COMPARE(campo<QLineEdit>("dataInicioServico")->text(), QStringLiteral("01/12/2026"));
    // Branch 11 has been loaded before, so the current count is the baseline. Two more are
    // expected: one from the register as it opens, one from the form once it closes.
    const auto cnaes = pedidosDe("GET", "/Impostos/Cnae?idFilial=11");
    campo<QToolButton>("cnaeMais")->click();
    QTRY_VERIFY(qobject_cast<RegisterDialog *>(openDialog()));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_VERIFY(pedidosDe("GET", "/Impostos/Cnae?idFilial=11") >= cnaes + 2);
    QVERIFY(settle());

    for (const QString &texto : {QStringLiteral("Salvar e Transmitir Agora"), QStringLiteral("Salvar e Continuar Depois")}) {
        QVERIFY2(!botao(texto)->isEnabled(), qPrintable(texto));
        QTest::mouseClick(botao(texto), Qt::LeftButton);
    }
    // Calling cadastrar directly goes round the disabled buttons, so this shows that the method
    // itself refuses a saved note, with emission and without.
    launch(form()->cadastrar(true));
    launch(form()->cadastrar(false));
    QVERIFY(settle());
    QCOMPARE(openDialog()->objectName(), QStringLiteral("nfseSheet")); // not even the question
    QCOMPARE(posts(), qsizetype(2));
    // "Cancelar" still closes the sheet.
    botao(QStringLiteral("Cancelar"))->click();
    QTRY_VERIFY(_fechou);
}

void NfseFormTest::falhaAoBuscarCodigos()
{
    // The reply succeeds but its entry lacks idCnae, so the failure comes from reading the list
    // and not from the request.
    _api.on("GET", QStringLiteral("Impostos/Cnae?idFilial=11"), FakeApi::Reply::ok(nlohmann::json::array({{{"codigo", "sem id"}}})));
    abrir();
    escolherFilial(0);
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Ocorreu um erro ao tentar buscar os CNAEs"));
    QTRY_COMPARE(campo<QComboBox>("issqn")->count(), 2); // the other lists are filled all the same
    QCOMPARE(campo<QComboBox>("cnae")->count(), 0);
}

void NfseFormTest::respostaDeOutraFilialDescartada()
{
    // The delay makes the answer for branch 11 arrive after the one for branch 13, which is chosen
    // right after it.
    _api.on("GET", QStringLiteral("Impostos/Issqn?idFilial=11"),
            FakeApi::Reply::ok(nlohmann::json::array({issqn(1, "antigo", "Da filial anterior")})).after(300));
    _api.on("GET", QStringLiteral("Impostos/Issqn?idFilial=13"), FakeApi::Reply::ok(nlohmann::json::array({issqn(9, "9", "Nova")})));
    abrir();
    escolherFilial(0);
    escolherFilial(2);
    QTRY_COMPARE(form()->estado().issqns.size(), 1);
    QVERIFY(settle()); // the earlier branch's list has been answered too
    QCOMPARE(pedidosDe("GET", "/Impostos/Issqn?idFilial=11"), 1);
    QCOMPARE(form()->estado().issqns.size(), 1);
    // Both replies hold one entry, so the size cannot tell them apart. Only the description shows
    // that the late list did not replace the current one.
    QCOMPARE(form()->estado().issqns[0].descricao, QStringLiteral("Nova"));
}

void NfseFormTest::editarNotaPreencheOFormulario()
{
    // The keys read here differ from those posted: codigoIssqn against codIssqn, idNfse against
    // idNFSe. The CNAE is deliberately one that the scripted list does not contain.
    const auto nota = NFSe::fromJson(nlohmann::json::parse(R"({
        "idNfse": 77, "idFilial": 11, "idClienteTomador": 21, "documentoClienteTomador": "12345678909",
        "nomeClienteTomador": "Maria Cliente", "clienteEndMunicipioIbge": "3550308", "clienteEndEmitenteCep": "01001000",
        "clienteEndLogradouro": "Rua Direita", "clienteEndBairro": "Centro", "clienteEndNumero": "10",
        "codigoIssqn": "14.01", "codigoCnae": "0000-0/00", "valorTotal": 1234.5,
        "dataInicioServico": "2026-03-04T00:00:00", "descricaoServicos": "Revisão", "xInfComp": null})"));
    abrir(nota);
    // The price is written with two decimals and no thousands mark, because lerPreco would refuse
    // "1.234,50" when the note is saved.
    QTRY_COMPARE(campo<QLineEdit>("preco")->text(), QStringLiteral("1234,50"));
    QCOMPARE(campo<QComboBox>("filial")->currentText(), QStringLiteral("Loja Centro"));
    QCOMPARE(campo<QLineEdit>("cliente")->text(), QStringLiteral("12345678909"));
    QCOMPARE(campo<QLineEdit>("dataInicioServico")->text(), QStringLiteral("04/03/2026"));
    QCOMPARE(campo<QPlainTextEdit>("descricaoServicos")->toPlainText(), QStringLiteral("Revisão"));
    QCOMPARE(campo<QComboBox>("issqn")->currentText(), QStringLiteral("Manutenção"));
    QCOMPARE(campo<QComboBox>("cnae")->currentIndex(), -1); // no longer linked: left unchosen
    // The four lists one after another, in this order.
    QStringList alvos;
    for (const auto &r : _api.apiRequests())
        alvos << QString::fromLatin1(r.target);
    QCOMPARE(alvos, (QStringList{"/Impostos/Issqn?idFilial=11", "/Impostos/Cnae?idFilial=11", "/Impostos/Nbs?idFilial=11",
                                 "/Impostos/CodTribNac?idFilial=11"}));
    botao(QStringLiteral("Salvar e Continuar Depois"))->click();
    QTRY_COMPARE(_api.requestsTo(QStringLiteral("Fiscal/NFSe")).size(), 1);
    const auto corpo = _api.requestsTo(QStringLiteral("Fiscal/NFSe"))[0].json();
    QCOMPARE(corpo["idNFSe"], nlohmann::json(77));
    QCOMPARE(corpo["valorTotal"], nlohmann::json(1234.5));
    // A code that matched nothing in the list is posted as null, not carried over from the old
    // note.
    QCOMPARE(corpo["codigoCnae"], nlohmann::json(nullptr));
    QCOMPARE(corpo["dataInicioServico"], nlohmann::json("2026-03-04"));
}

void NfseFormTest::editarNotaSemEntradaAteAsListas()
{
    // The note's fields are written once its four lists are in: until then the form takes
    // nothing that would be overwritten, and says that it is loading.
    _api.on("GET", QStringLiteral("Impostos/Issqn?idFilial=11"),
            FakeApi::Reply::ok(nlohmann::json::array({issqn(2, "14.01", "Manutenção")})).after(1500));
    const auto nota = NFSe::fromJson(nlohmann::json::parse(R"({
        "idNfse": 78, "idFilial": 11, "documentoClienteTomador": "12345678909", "valorTotal": 80.0,
        "descricaoServicos": "Revisão", "codigoIssqn": "14.01"})"));
    // Returns as soon as the sheet is visible, well before the delayed ISSQN list, so the checks
    // below see the loading state.
    abrir(nota);
    auto *aviso = campo<QLabel>("aviso");
    QVERIFY(aviso && aviso->isVisible());
    QCOMPARE(aviso->text(), QStringLiteral("Carregando a nota..."));
    auto *preco = campo<QLineEdit>("preco");
    auto *descricao = campo<QPlainTextEdit>("descricaoServicos");
    QTest::keyClicks(preco, QStringLiteral("99"));
    QTest::keyClicks(descricao, QStringLiteral("x"));
    // Keys sent to the locked fields are dropped, leaving the initial "0,00" and an empty
    // description.
    QCOMPARE(preco->text(), QStringLiteral("0,00"));
    QCOMPARE(descricao->toPlainText(), QString());
    for (const char *b : {"Salvar e Transmitir Agora", "Salvar e Continuar Depois"})
        QVERIFY(!botao(QString::fromUtf8(b))->isEnabled());
    QVERIFY(botao(QStringLiteral("Cancelar"))->isEnabled());
    QVERIFY(!campo<QComboBox>("filial")->isEnabled());
    grab(openDialog(), QStringLiteral("nfse_form_carregando"));

    // The default QTRY limit of five seconds leaves room for the 1500 ms delay.
    QTRY_VERIFY(!form()->carregando());
    QVERIFY(!aviso->isVisible());
    QCOMPARE(preco->text(), QStringLiteral("80,00"));
    QCOMPARE(campo<QComboBox>("issqn")->currentText(), QStringLiteral("Manutenção"));
    QVERIFY(preco->isEnabled() && botao(QStringLiteral("Salvar e Continuar Depois"))->isEnabled());
    preco->clear();
    QTest::keyClicks(preco, QStringLiteral("99"));
    QCOMPARE(preco->text(), QStringLiteral("99"));
}

void NfseFormTest::fecharCadastroDeCodigosRecarregaSoAquele()
{
    _api.on("GET", QStringLiteral("Impostos/Cnae?idFilial=11"),
            FakeApi::Reply::ok(nlohmann::json::array({{{"idCnae", 5}, {"codigo", "9511-8/00"}, {"descricao", "Reparação"}}})));
    abrir();
    escolherFilial(0);
    QTRY_COMPARE(campo<QComboBox>("issqn")->count(), 2);
    QTRY_COMPARE(campo<QComboBox>("cnae")->count(), 1);
    escolher("issqn", 0);
    escolher("cnae", 0);
    // Drops the requests made by choosing the branch, so the totals below count from the opening
    // of the register.
    _api.clear();
    campo<QToolButton>("cnaeMais")->click();
    QTRY_VERIFY(qobject_cast<RegisterDialog *>(openDialog()));
    QCOMPARE(openDialog()->findChild<QLabel *>(QStringLiteral("modalTitle"))->text(), QStringLiteral("CNAES"));
    QTRY_COMPARE(_api.apiRequests().size(), 2);
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_COMPARE(pedidosDe("GET", "/Impostos/Cnae?idFilial=11"), 2);
    QVERIFY(settle());
    QCOMPARE(_api.apiRequests().size(), 3); // the dialog's two loads, then the CNAE list alone
    // Reloading a list clears the choice made from it, while the ISSQN, whose list was not
    // reloaded, stays chosen.
    QVERIFY(!form()->estado().cnae);
    QVERIFY(form()->estado().issqn);
}

// Saves a picture of the completed form for viewing; the test itself only requires that the
// picture is not empty.
void NfseFormTest::olhar()
{
    abrir();
    preencherTudo();
    QVERIFY(settle());
    QVERIFY(!grab(openDialog(), QStringLiteral("nfse_form")).isEmpty());
}

// The Q_OBJECT class is defined in this source file, so its moc output has to be included here,
// after the definition.
TARVICO_TEST_MAIN(NfseFormTest)
#include "nfse_form_test.moc"
