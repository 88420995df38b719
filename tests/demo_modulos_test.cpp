// The demo API as `./dev run` serves it, driven with the bodies the forms build: every module
// that keeps what the user saves lists it as the client reads it, a record reopened in its form
// is saved again from what was listed, and a body the demo cannot read is refused with a
// failure envelope instead of ending the demo. Over HTTP on 127.0.0.1.

#include "demo_api.h"
#include "demo_fixtures.h"
#include "models/cupom.h"
#include "models/estoque_movimento.h"
#include "models/funcionario.h"
#include "models/mdfe.h"
#include "models/nfce.h"
#include "models/nfe.h"
#include "models/nfse.h"
#include "models/produto.h"
#include "pages/Balco/cupom_aberto.h"
#include "pages/erp/contas_form.h"
#include "pages/erp/contas_tipo.h"
#include "pages/erp/estoque_movimento_form.h"
#include "pages/erp/mdfe_form_state.h"
#include "pages/erp/nfce_form_state.h"
#include "pages/erp/nfe_list.h"
#include "pages/erp/nfse_form_state.h"
#include "providers/app_controller.h"
#include "services/http_services.h"
#include "test_support.h"
#include "widgets/adcionar_equipamento_modal.h"
#include "widgets/cadastrar_codigos_servico.h"
#include "widgets/cadastrar_fabricante_modal.h"
#include "widgets/cadastrar_servico_modal.h"
#include "widgets/paged_card_list.h"

#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>

using namespace TestSupport;
using Json = nlohmann::json;
using Body = nlohmann::ordered_json;

// QTest::addColumn and QFETCH carry each cell by its metatype, so the type of the "kind" column in
// cadastroAdicionaEApaga_data has to be declared here, at global scope and ahead of its use.
Q_DECLARE_METATYPE(std::function<Register::Kind()>)

namespace {

// Waits for the reply and hands back what the envelope carried: callers use the result directly as
// a list or an object, whereas enviar below returns the whole envelope with its code, msg and
// content.
Json get(const QString &path) { return await(HttpService().get(path)); }

// The envelope the server at `base` answers to these bytes, sent as they are.
Json enviar(const QString &base, const QByteArray &method, const QString &path, const QByteArray &corpo)
{
    // The manager lives for one call and owns its reply, so whatever is needed from the reply has
    // to be read before the function returns.
    QNetworkAccessManager rede;
    // The base carries no trailing slash and the paths carry no leading one; a path may bring its
    // own query, as in "Fiscal/MDFe?pagina=1".
    QNetworkRequest pedido(QUrl(base + QLatin1Char('/') + path));
    pedido.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    QNetworkReply *resposta = rede.sendCustomRequest(pedido, method, corpo);
    QEventLoop espera;
    QObject::connect(resposta, &QNetworkReply::finished, &espera, &QEventLoop::quit);
    // Entering the loop after the reply has finished would wait for a signal that has already been
    // sent, so the state is checked first.
    if (!resposta->isFinished())
        espera.exec();
    // Deletion is put off until control is back in an event loop, so the error and the bytes can
    // still be read below.
    resposta->deleteLater();
    // A transport failure becomes an object without "code", which the callers' default values turn
    // into a failed comparison. Qt also reports HTTP statuses of 400 and above as errors, so a
    // refusal has to arrive with a success status for its envelope to be read here.
    if (resposta->error() != QNetworkReply::NoError)
        return Json{{"falhaDeRede", resposta->errorString().toStdString()}};
    // Exceptions are turned off, so an answer that is not JSON comes back as a discarded value; it
    // is the caller's value("code", ...) that then throws, because a discarded value is not an
    // object.
    return Json::parse(resposta->readAll().toStdString(), nullptr, false);
}

// Reads each element through T::fromJson, keeping the server's order, which the tests rely on when
// they take first() as the newest record. A JSON null iterates as empty and gives an empty list.
template<class T>
QList<T> lerLista(const Json &lista)
{
    QList<T> lidos;
    for (const auto &r : lista)
        lidos.append(T::fromJson(r));
    return lidos;
}

// Asks again at each call, so a list held from an earlier call does not show later saves. Just
// page 1 of branch 11 is read, and the counts compared against it are counts of that page.
QList<Mdfe> manifestos() { return lerLista<Mdfe>(get(QStringLiteral("Fiscal/MDFe?pagina=1&idFiliaisIN=11"))); }

// Returns a reference into the logged-in employee's own list, so it must not be kept beyond a
// change of employee. An unknown id ends the test program through qFatal, which is why no return
// follows the loop.
const Filiais &filial(int id)
{
    for (const auto &f : AppController::instance().funcionario->filiais)
        if (f.idFilial == id)
            return f;
    qFatal("filial %d fora do login da demonstração", id);
}

// The manifest filled as the README's walkthrough fills it: Curitiba (PR) to São Paulo (SP),
// one NF-e, 1500,5 of cargo weighing 320,5 kg, a truck with a closed body and one driver.
MdfeFormState manifestoDoReadme()
{
    // The steps go through MdfeRegras where the form applies rules and set plain fields elsewhere.
    // The discharge cities must be confirmed before municipiosDescarrega[0] is touched, since that
    // entry stands for the city confirmed there.
    MdfeFormState e = MdfeRegras::novo(AppController::instance().funcionario->filiais, QDateTime::currentDateTime());
    e.filialSelecionada = filial(11);
    e.modal = 1;
    MdfeRegras::escolherUfIni(e, QStringLiteral("PR"));
    e.municipiosCarrega = {4106902};
    MdfeRegras::escolherUfFim(e, QStringLiteral("SP"));
    MdfeRegras::confirmarCidadesFim(e, {3550308});
    e.municipiosDescarrega[0].chNFes = {QStringLiteral("35261211222333000181550010000010071000070070")};
    e.unidadeCarga = 1;
    // Amounts are given as typed text with a decimal comma: "1500,5" leaves the form as the number
    // 1500.5 and "320,5" as 320.5, which mdfeGuardadoEDepoisNovoTransmitido checks in the listing.
    e.valorTotalTexto = QStringLiteral("1500,5");
    e.pesoBrutoTexto = QStringLiteral("320,5");
    e.placaTexto = QStringLiteral("ABC1D23");
    e.taraTexto = QStringLiteral("8000");
    e.tpRod = QStringLiteral("01");
    e.tpCar = QStringLiteral("02");
    e.nomeCondutorTexto = QStringLiteral("Joao Motorista");
    e.cpfCondutorTexto = QStringLiteral("52998224725");
    // Turns the two driver texts above into an entry of the driver list; the transmitted manifest
    // is later expected to list exactly one driver, with this CPF.
    MdfeRegras::adicionarCondutor(e);
    return e;
}

// The manifest's body exactly as the issue's report quotes it, when the demo ended on it.
const QByteArray corpoMdfeDoRelato =
    R"({"origem":"TARVICO_DESKTOP","idFilial":11,"ufIni":"PR","municipiosCarrega":[4106902],"ufFim":"SP",)"
    R"("municipiosDescarrega":[{"idMunicipio":3550308,"chCTes":[],"chNFes":["35261211222333000181550010000010071000070070"],)"
    R"("chMDFes":[]}],"unidadeCarga":1,"modal":1,"dhEmi":"2026-12-17T19:21:51.113","valorTotalcarga":1500.5,)"
    R"("quantidadeTotalCarga":320.5,"rodo":{"placa":"ABC1D23","tara":8000,"tpRod":"01","tpCar":"02",)"
    R"("condutores":[{"xNome":"Joao Motorista","CPF":"52998224725"}]}})";

// %1 takes the method and %2 the path without its query. The closing ": " is followed by a reason
// whose wording the tests do not fix, and corpoIlegivelRespondeFalha uses that ending to tell a
// beginning from a whole message.
const QString naoLido = QStringLiteral("Requisição não lida pela API de demonstração (%1 %2): ");

} // namespace

// Qt Test runs the slots in the order they are declared, and they share one DemoApi whose lists
// keep what earlier slots saved. corpoIlegivelRespondeFalha expects five manifests, so it has to
// stay ahead of mdfeGuardadoEDepoisNovoTransmitido, which leaves more behind. The other slots
// mostly measure a list before they add to it. programaDaDemoNaoCai talks to a process of its own
// and leaves this server's lists alone.
class DemoModulosTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void corpoIlegivelRespondeFalha_data();
    void corpoIlegivelRespondeFalha();
    void programaDaDemoNaoCai();
    void mdfeGuardadoEDepoisNovoTransmitido();
    void nfseGuardadaReabertaEEmitida();
    void nfceEmitidaECancelada();
    void vendaDoCaixaReabertaEFinalizada();
    void contaSalvaReabertaEPaga_data();
    void contaSalvaReabertaEPaga();
    void movimentoDeEstoqueListadoEApagado_data();
    void movimentoDeEstoqueListadoEApagado();
    void cadastroAdicionaEApaga_data();
    void cadastroAdicionaEApaga();
    void cartaDeCorrecaoListadaAoReabrir();
    void impostosPadraoLidosComoSalvos();

private:
    // Started once in initTestCase and kept for all slots; besides answering, it records the
    // requests it received, which cartaDeCorrecaoListadaAoReabrir counts.
    std::unique_ptr<DemoApi> _api;
    // Parent window of the NF-e list under test; it is shown once so that simulated clicks reach a
    // visible window.
    QWidget _host;
};

// Puts the employee, the server and the host window in place for all the slots. A check that fails
// here makes Qt Test skip the test functions, so none of them runs without a server.
void DemoModulosTest::initTestCase()
{
    resetState();
    // The directory has to be set before the next line looks up the login fixture.
    setFixturesDir(QStringLiteral(TARVICO_DEMO_FIXTURES));
    // The session comes straight from the stored login answer, with no login request sent. The
    // branches that filial() searches and the forms copy come from this employee.
    AppController::instance().setFuncionario(Funcionario::fromJson(*fixture(QStringLiteral("AuthApi/LoginFuncionario"), "POST")));
    _api = std::make_unique<DemoApi>();
    QVERIFY(_api->start());
    _host.resize(1100, 800);
    _host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&_host));
}

// The rows cover two kinds of refusal. A body that cannot be parsed, or that breaks while its
// fields are being read, gets the general message with the method and path; a body that reads but
// is of the wrong shape or names something unknown gets a fixed sentence, compared whole.
void DemoModulosTest::corpoIlegivelRespondeFalha_data()
{
    QTest::addColumn<QByteArray>("metodo");
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<QString>("falha"); // the whole text, or its beginning when it ends in ": "

    // The path is given without its query, because the message leaves it out:
    // "Fiscal/MDFe?&emiteMDFe=true" is reported as "Fiscal/MDFe". Both placeholders are filled in
    // one arg call, so a percent sign in a value would not be taken for a placeholder.
    const auto ilegivel = [](const char *metodo, const char *caminho) {
        return naoLido.arg(QString::fromLatin1(metodo), QString::fromLatin1(caminho));
    };
    // The first 120 bytes end right after the key "municipiosDescarrega", before its colon, so the
    // object is never closed and parsing fails.
    QTest::newRow("MDF-e cut short") << QByteArray("POST") << QStringLiteral("Fiscal/MDFe?&emiteMDFe=true")
                                     << corpoMdfeDoRelato.left(120) << ilegivel("POST", "Fiscal/MDFe");
    // Well-formed JSON but a list where an object is due, hence the fixed sentence and not the
    // parse message.
    QTest::newRow("MDF-e as a list") << QByteArray("POST") << QStringLiteral("Fiscal/MDFe?&emiteMDFe=true") << QByteArray("[1,2]")
                                     << QStringLiteral("Corpo inválido");
    // This body parses; it breaks when the items are read as a list, which shows that type errors
    // met deeper in a handler also end in the general message. The accented letter puts bytes
    // outside ASCII into the text involved.
    QTest::newRow("NF-e items as a text") << QByteArray("POST") << QStringLiteral("Fiscal/NFe")
                                          << QByteArray(R"({"idFilial":11,"nfe":{"itens":"café"}})") << ilegivel("POST", "Fiscal/NFe");
    // A bare null is valid JSON, so this passes the parser and has to be caught while the person
    // is read.
    QTest::newRow("person null") << QByteArray("POST") << QStringLiteral("pessoas/Pessoas") << QByteArray("null")
                                 << ilegivel("POST", "pessoas/Pessoas");
    // The list of instalments is right in kind but its element is the number 1, so the refusal
    // comes from the check of each instalment.
    QTest::newRow("instalment a number") << QByteArray("POST") << QStringLiteral("financeiro/ContasPagar")
                                         << QByteArray(R"({"idFilial":11,"parcelas":[1]})") << QStringLiteral("Parcela inválida");
    QTest::newRow("payment a text") << QByteArray("PUT") << QStringLiteral("financeiro/ContasReceber") << QByteArray(R"("pago")")
                                    << QStringLiteral("Corpo inválido");
    // The item is identified by a bar code, and the price is text where a number is needed.
    QTest::newRow("coupon item priced in words") << QByteArray("POST") << QStringLiteral("Cupom/VendaItem")
                                                 << QByteArray(R"({"codigoBarras":"7891000101001","precoDoItem":"caro"})")
                                                 << ilegivel("POST", "Cupom/VendaItem");
    // The price itself is fine; the null branch id is what cannot be read as a number.
    QTest::newRow("product price without a branch") << QByteArray("POST") << QStringLiteral("produtos/Produtos")
                                                    << QByteArray(R"({"precoFilial":[{"idFilial":null,"preco":1.5}]})")
                                                    << ilegivel("POST", "produtos/Produtos");
    QTest::newRow("order not JSON") << QByteArray("POST") << QStringLiteral("OS/OS") << QByteArray("OS 1")
                                    << ilegivel("POST", "OS/OS");
    // An empty body is not treated as an empty object: it is refused like any other text that does
    // not parse.
    QTest::newRow("stock entry empty") << QByteArray("POST") << QStringLiteral("Estoque/InsereEstoque") << QByteArray()
                                       << ilegivel("POST", "Estoque/InsereEstoque");
    QTest::newRow("login half an object") << QByteArray("POST") << QStringLiteral("AuthApi/LoginFuncionario") << QByteArray("{")
                                          << ilegivel("POST", "AuthApi/LoginFuncionario");
    // The number 5 cannot be a start day, and the answer is the same request for the date that a
    // form user would understand, not a type error.
    QTest::newRow("NFS-e of an order, start day a number")
        << QByteArray("POST") << QStringLiteral("Fiscal/EmitirNfse_OS")
        << QByteArray(R"({"idOs":42,"idOsServicos":[4201],"dataInicioServico":5})") << QStringLiteral("Informe a data de início do serviço");
    // Here the date is well formed, so the request gets as far as looking for service 4301 in
    // order 42, where it is not found. The row above names 4201 for the same order.
    QTest::newRow("NFS-e of an order, a service of another order")
        << QByteArray("POST") << QStringLiteral("Fiscal/EmitirNfse_OS")
        << QByteArray(R"({"idOs":42,"idOsServicos":[4301],"dataInicioServico":"2026-12-15T10:30:00.000"})")
        << QStringLiteral("Serviço não encontrado na OS");
    // The body is complete and readable; just the note it names does not exist, so the refusal
    // depends on the lookup.
    QTest::newRow("correction letter of no note") << QByteArray("POST") << QStringLiteral("Fiscal/NFe/CartaCorrecao")
                                                  << QByteArray(R"({"idFilial":11,"uuidNfe":"nfe-que-nao-existe","correcao":"Correção do endereço"})")
                                                  << QStringLiteral("NF-e não encontrada");
}

void DemoModulosTest::corpoIlegivelRespondeFalha()
{
    QFETCH(QByteArray, metodo);
    QFETCH(QString, caminho);
    QFETCH(QByteArray, corpo);
    QFETCH(QString, falha);
    // The bytes go through enviar because bodies such as "{" or an empty one cannot be expressed
    // as the JSON values that HttpService posts.
    const Json resposta = enviar(_api->baseUrl(), metodo, caminho, corpo);
    // Code 1 marks a failure and 0 a success. The default of 0 makes an answer without any code
    // fail this comparison.
    QCOMPARE(resposta.value("code", 0), 1);
    // The default "ausente" separates a missing content from a null one: the failure envelope must
    // contain the key, and its value must be null.
    QCOMPARE(resposta.value("content", Json("ausente")), Json());
    const QString msg = QString::fromStdString(resposta.value("msg", std::string()));
    // For a general message the text must also be longer than the beginning, so an empty reason
    // after ": " does not pass.
    if (falha.endsWith(QStringLiteral(": ")))
        QVERIFY2(msg.startsWith(falha) && msg.size() > falha.size(), qPrintable(msg));
    else
        QCOMPARE(msg, falha);
    // The demo goes on answering, and its lists are as they were.
    QCOMPARE(manifestos().size(), 5);
    // nlohmann's size() returns size_t, and QCOMPARE needs both sides to be of the same type.
    QCOMPARE(get(QStringLiteral("OS/OS")).size(), size_t(2));
}

// The program of `./dev run` itself, sent what ended it before: it answers every request and
// is still running afterwards.
void DemoModulosTest::programaDaDemoNaoCai()
{
    // Should a check below fail and leave the function early, the destructor of QProcess kills the
    // program, so no server stays behind.
    QProcess demo;
    // Error output is merged into standard output, so the address is found whichever of the two
    // the program prints it to.
    demo.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system pick a free port, so the test does not clash with a demo already
    // running; the real port is then read from the program's output.
    demo.start(QStringLiteral(TARVICO_DEMO_API_PROGRAM), {QStringLiteral("--port"), QStringLiteral("0")});
    QVERIFY(demo.waitForStarted());
    QString saida;
    const QRegularExpression endereco(QStringLiteral("demo_api on (http://127\\.0\\.0\\.1:\\d+)"));
    // The macro evaluates its condition again at each try, and each evaluation appends the newly
    // arrived output to saida. The announcement is therefore found even when it arrives over
    // several reads.
    QTRY_VERIFY((saida += QString::fromUtf8(demo.readAll())).contains(endereco));
    const QString base = endereco.match(saida).captured(1);

    // The kept manifest saved for later, then the new one transmitted, as in the report.
    Json r = enviar(base, "POST", QStringLiteral("Fiscal/MDFe?uuidNfeLocal=local-43"), corpoMdfeDoRelato);
    // The default of -1 equals neither success nor failure, so an answer without a code fails the
    // comparison in each of these checks.
    QCOMPARE(r.value("code", -1), 0);
    r = enviar(base, "POST", QStringLiteral("Fiscal/MDFe?&emiteMDFe=true"), corpoMdfeDoRelato);
    QCOMPARE(r.value("code", -1), 0);
    // Well-formed JSON whose values have the wrong types. Unlike the cut-short body it is
    // accepted, and the manifest it creates counts in the list below.
    r = enviar(base, "POST", QStringLiteral("Fiscal/MDFe?&emiteMDFe=true"), R"({"valorTotalcarga":"muito","rodo":{"tara":[]}})");
    QCOMPARE(r.value("code", -1), 0); // what does not read is listed as none
    r = enviar(base, "POST", QStringLiteral("pessoas/Pessoas"), "[");
    QCOMPARE(r.value("code", -1), 1);
    QVERIFY2(QString::fromStdString(r.value("msg", std::string())).startsWith(naoLido.arg(QStringLiteral("POST"), QStringLiteral("pessoas/Pessoas"))),
             r.dump().c_str());

    r = enviar(base, "GET", QStringLiteral("Fiscal/MDFe?pagina=1"), QByteArray());
    QCOMPARE(r.value("code", -1), 0);
    const QList<Mdfe> lista = lerLista<Mdfe>(r.at("content"));
    // The five manifests of a fresh start plus the two transmitted ones. Saving under local-43
    // replaces the kept manifest and adds no row.
    QCOMPARE(lista.size(), 7);
    // New manifests go to the front: position 0 holds the one with unreadable values and position
    // 1 the one transmitted before it, which took number 43.
    QCOMPARE(lista.at(1).numeroMdFe, std::optional<qint64>(43));
    QCOMPARE(lista.at(1).statusFinal, std::optional<QString>(QStringLiteral("Autorizado")));
    QCOMPARE(demo.state(), QProcess::Running);
    // Ending the program is asked for only after its state was seen as running, so a program that
    // had already ended by itself cannot pass.
    demo.terminate();
    QVERIFY(demo.waitForFinished());
}

// The report's walk: the kept manifest continued and saved for later again, then a new one
// filled as the README says and transmitted at once. Both are listed as the form sent them,
// and the kept one opens again in the form with what was saved.
void DemoModulosTest::mdfeGuardadoEDepoisNovoTransmitido()
{
    QList<Mdfe> lista = manifestos();
    // A manifest kept for later is recognised by having no final status.
    const auto kept = std::find_if(lista.begin(), lista.end(), [](const Mdfe &m) { return !m.statusFinal; });
    QVERIFY(kept != lista.end());
    // Copied because lista is assigned again further down, which would leave the iterator
    // dangling.
    const Mdfe guardado = *kept;
    MdfeFormState continuado = MdfeRegras::novo(AppController::instance().funcionario->filiais, QDateTime::currentDateTime());
    MdfeRegras::carregar(continuado, guardado);
    // An empty result means the form finds nothing that prevents sending; the loaded manifest must
    // be complete before it is saved again.
    QCOMPARE(MdfeRegras::primeiraFalha(continuado), std::nullopt);
    // The new plate marks this save, so reopening can tell the saved data from what the demo
    // started with.
    continuado.placaTexto = QStringLiteral("XYZ9K88");
    // The second argument of caminhoRegistro chooses between keeping for later (false, here) and
    // transmitting (true, below); the body is built the same way for both.
    await(HttpService().post(MdfeRegras::caminhoRegistro(continuado, false), MdfeRegras::corpo(continuado)));

    MdfeFormState novo = manifestoDoReadme();
    QCOMPARE(MdfeRegras::primeiraFalha(novo), std::nullopt);
    const Json resposta = await(HttpService().post(MdfeRegras::caminhoRegistro(novo, true), MdfeRegras::corpo(novo)));
    QVERIFY(resposta.at("uuidMdfeLocal").is_string());

    lista = manifestos();
    // Five at the start plus the transmitted one; the continued manifest was replaced, so it adds
    // nothing.
    QCOMPARE(lista.size(), 6);
    const Mdfe &transmitido = lista.first();
    QCOMPARE(transmitido.statusFinal, std::optional<QString>(QStringLiteral("Autorizado")));
    QCOMPARE(transmitido.numeroMdFe, std::optional<qint64>(43));
    // A fiscal document's access key has 44 digits; here its length is checked and not its
    // contents.
    QCOMPARE(transmitido.chave->size(), 44);
    QVERIFY(transmitido.base64PdfDanfe && !transmitido.base64PdfDanfe->isEmpty());
    QCOMPARE(transmitido.totVCarga, std::optional<double>(1500.5));
    QCOMPARE(transmitido.totQCarga, std::optional<double>(320.5));
    // The form holds the cargo unit as the number 1, but the listing gives it back as text.
    QCOMPARE(transmitido.totCUnid, std::optional<QString>(QStringLiteral("1")));
    QCOMPARE(transmitido.infModalRodoTara, std::optional<qint64>(8000));
    QCOMPARE(transmitido.municipioCarrega, QList<qint64>{4106902});
    QCOMPARE(transmitido.municipioDescarrega.size(), 1);
    QCOMPARE(transmitido.municipioDescarrega[0].chNFes, QList<QString>{QStringLiteral("35261211222333000181550010000010071000070070")});
    QCOMPARE(transmitido.condutores.size(), 1);
    QCOMPARE(transmitido.condutores[0].cpf, QStringLiteral("52998224725"));

    // The kept one, in its place, still kept, and opened again as it was saved.
    const auto denovo = std::find_if(lista.begin(), lista.end(), [&](const Mdfe &m) { return m.uuidMdfeLocal == guardado.uuidMdfeLocal; });
    QVERIFY(denovo != lista.end());
    // Transmitting another manifest must not give the kept one a status or a number.
    QVERIFY(!denovo->statusFinal);
    QVERIFY(!denovo->numeroMdFe);
    MdfeFormState reaberto = MdfeRegras::novo(AppController::instance().funcionario->filiais, QDateTime::currentDateTime());
    MdfeRegras::carregar(reaberto, *denovo);
    QCOMPARE(reaberto.placaTexto, QStringLiteral("XYZ9K88"));
    // Comparing the two bodies covers all that the form would send, not just the plate. Whatever
    // novo() fills in by itself, it has to be replaced by the saved data wherever it goes into the
    // body.
    QCOMPARE(MdfeRegras::corpo(reaberto), MdfeRegras::corpo(continuado));

    // The new one closed, then a second new one numbered after it.
    await(HttpService().get(QStringLiteral("Fiscal/EncerarMDFe?idFilial=11&uuid=") + *transmitido.uuidMdfe
                            + QStringLiteral("&idMunicipio=3550308")));
    // The same form state is posted a second time and still produces a new manifest, numbered 44,
    // so a transmission is not matched to an earlier one by its contents.
    await(HttpService().post(MdfeRegras::caminhoRegistro(novo, true), MdfeRegras::corpo(novo)));
    lista = manifestos();
    // The closed manifest has moved to position 1, because the one just transmitted stands ahead
    // of it.
    QCOMPARE(lista.at(1).statusFinal, std::optional<QString>(QStringLiteral("Encerrado")));
    QCOMPARE(lista.first().numeroMdFe, std::optional<qint64>(44));
}

// The NFS-e form's body kept for later, the note opened again in the form (its taker, price,
// texts and codes as saved), then issued from there: the same note, authorised, numbered.
void DemoModulosTest::nfseGuardadaReabertaEEmitida()
{
    const auto notas = [] { return lerLista<NFSe>(get(QStringLiteral("Fiscal/NFSe?pagina=1&idFiliaisIN=11"))); };
    const auto antes = notas();
    _NFSeFormState e;
    e.filiais = AppController::instance().funcionario->filiais;
    e.escolherFilial(11);
    // The choice of branch decides which pair of service codes the note uses; for branch 11 it is
    // ISSQN with CNAE, so those two lists are loaded next.
    QCOMPARE(e.codigos(), _NFSeFormState::Codigos::issqnCnae);
    e.issqns = lerLista<Issqn>(get(QStringLiteral("Impostos/Issqn?idFilial=11")));
    e.cnaes = lerLista<Cnae>(get(QStringLiteral("Impostos/Cnae?idFilial=11")));
    QVERIFY(!e.issqns.isEmpty() && !e.cnaes.isEmpty());
    e.issqn = e.issqns.first();
    e.cnae = e.cnaes.first();
    // The endpoint answers with a list even when asked for one client id, hence at(0).
    e.pessoa = Pessoas::fromJson(get(QStringLiteral("pessoas/Pessoas?idCliente=101")).at(0));
    // Typed with one decimal place, shown as "1234,50" when the note is opened again, and listed
    // as 1234.5: the text changes while the amount stays.
    e.preco = QStringLiteral("1234,5");
    // The ampersand is there on purpose for the XML check further down, where it has to appear
    // escaped as "&amp;".
    e.descricaoServicos = QStringLiteral("Troca de fonte & limpeza");
    e.informacoesComplementares = QStringLiteral("Garantia de 90 dias");
    e.dataInicioServico = QDateTime(QDate(2026, 12, 14), QTime(9, 30));
    QCOMPARE(e.primeiraFalha(), std::nullopt);
    await(HttpService().post(_NFSeFormState::caminho(false), e.corpo()));

    auto lista = notas();
    QCOMPARE(lista.size(), antes.size() + 1);
    const NFSe guardada = lista.first();
    // Falling back to true makes a listing without the field fail, so the note has to be marked
    // explicitly as not issued.
    QVERIFY(!guardada.emitido.value_or(true));
    QVERIFY(!guardada.numNota);
    QCOMPARE(guardada.nomeClienteTomador, std::optional<QString>(QStringLiteral("Maria Aparecida Souza")));
    QCOMPARE(guardada.dataInicioServico->date(), QDate(2026, 12, 14));

    _NFSeFormState reaberta;
    reaberta.filiais = AppController::instance().funcionario->filiais;
    // The order matters: preencher takes the fields from the note, then the two code lists are
    // supplied, and escolherCodigosDaNota finds the note's codes in them. With empty lists there
    // would be nothing to choose from.
    reaberta.preencher(guardada);
    reaberta.issqns = e.issqns;
    reaberta.cnaes = e.cnaes;
    reaberta.escolherCodigosDaNota(guardada);
    QCOMPARE(reaberta.issqn->codIssqn, e.issqn->codIssqn);
    QCOMPARE(reaberta.cnae->codigo, e.cnae->codigo);
    QCOMPARE(reaberta.preco, QStringLiteral("1234,50"));
    QCOMPARE(reaberta.informacoesComplementares, QStringLiteral("Garantia de 90 dias"));
    // The expected body is the first one plus the note's id. An ordered_json compares its keys in
    // insertion order, so the id is appended at the end, where the form must put it too.
    Body corpo = e.corpo();
    corpo["idNFSe"] = guardada.idNfse;
    // What the note had of its taker is what the form sends again.
    QCOMPARE(reaberta.corpo(), corpo);
    await(HttpService().post(_NFSeFormState::caminho(true), reaberta.corpo()));

    lista = notas();
    // Still just one more than before: the id in the body made the server issue the kept note
    // instead of creating a second one.
    QCOMPARE(lista.size(), antes.size() + 1);
    const NFSe emitida = lista.first();
    QCOMPARE(emitida.idNfse, guardada.idNfse);
    QCOMPARE(emitida.statusFinal, std::optional<QString>(QStringLiteral("Autorizado")));
    QCOMPARE(emitida.numNota, std::optional<qint64>(126));
    QVERIFY(emitida.xmlProc->contains(QStringLiteral("<xServ>Troca de fonte &amp; limpeza</xServ>")));
    QCOMPARE(emitida.valorTotal, std::optional<double>(1234.5));

    // All that the cancellation needs travels in the query, with an empty object as the body. The
    // reason is percent-encoded UTF-8: "digita%C3%A7%C3%A3o" stands for "digitação".
    await(HttpService().delete_(QStringLiteral("Fiscal/NFSe?idFilial=11&uuid=") + *emitida.uuid
                                    + QStringLiteral("&codigoMotivoCancelamento=1&motivo=Erro%20de%20digita%C3%A7%C3%A3o"),
                                Body::object()));
    // A cancelled note keeps its place in the list and changes status; it is not removed.
    QCOMPARE(notas().first().statusFinal, std::optional<QString>(QStringLiteral("Cancelado")));
}

// The NFC-e form's receipt: issued, first in the list of receipts with its total, cancelled.
void DemoModulosTest::nfceEmitidaECancelada()
{
    const auto receitas = [] { return lerLista<NFCe>(get(QStringLiteral("Fiscal/NFCe?idFilial=11"))); };
    const auto antes = receitas();
    NfceFormDados d;
    d.filiais = AppController::instance().funcionario->filiais;
    d.filialSelecionada = filial(11);
    d.formasPagamentos = lerLista<FormasPagamentos>(get(QStringLiteral("FormasPagamentos/FormasPagamentos?idFilial=11")));
    // The path is written with a capital P here and in lower case in the later tests, so the demo
    // has to answer both spellings.
    const auto produtos = lerLista<Produto>(get(QStringLiteral("Produtos/ProdutosByEan?pagina=1&numeroPorPagina=30")));
    d.adicionarItem(produtos.at(0));
    d.adicionarItem(produtos.at(1));
    // Quantity and discount are assigned directly to the item, which updates no totals;
    // recalcular() below must run before the total is used for the payment.
    d.itens[1].quantidade = QStringLiteral("3");
    d.itens[1].desconto = QStringLiteral("1,5");
    d.recalcular();
    d.formaPagamentoSelecionada = d.formasPagamentos.first();
    // Pays exactly the total of the note, so nothing is left open when primeiraFalha is asked. An
    // empty result means the payment was accepted.
    QCOMPARE(d.adicionarPagamento(d.totais.totalNota.reais()), std::nullopt);
    QCOMPARE(d.primeiraFalha(), std::nullopt);
    await(HttpService().post(CupomAberto::caminhoNfce(), d.corpoNfce(QStringLiteral("390.533.447-05"))));

    auto lista = receitas();
    QCOMPARE(lista.size(), antes.size() + 1);
    const NFCe emitida = lista.first();
    QCOMPARE(emitida.statusFinal, std::optional<QString>(QStringLiteral("Autorizado")));
    // The listed total must equal the one the form computed, which ties the server's reading of
    // the 1,5 discount and the quantity of 3 to the form's own arithmetic.
    QCOMPARE(emitida.valorTotalNota, std::optional<double>(d.totais.totalNota.reais()));
    QCOMPARE(emitida.chave->size(), 44);
    await(HttpService().delete_(QStringLiteral("Fiscal/NFCe?idFilial=11&uuid=") + *emitida.uuidNfce
                                    + QStringLiteral("&justificativa=Cliente%20desistiu%20da%20compra"),
                                Body::object()));
    QCOMPARE(receitas().first().statusFinal, std::optional<QString>(QStringLiteral("Cancelado")));
}

// The point of sale: the register opened, two items and a payment posted, the coupon restored
// from the server as the sale screen does when it opens again, then the sale finished with
// its receipt: it joins the list of sales and the next coupon opens empty.
void DemoModulosTest::vendaDoCaixaReabertaEFinalizada()
{
    LoginBalco login;
    login.idFilial = 11;
    login.idOperador = 5;
    login.caixa = 101;
    login.nomeOperador = QStringLiteral("Ana Demonstração");
    login.filial = filial(11);
    // Fixed device details, so the bodies do not depend on the machine that runs the test.
    const FatosDispositivo fatos{QStringLiteral("caixa-01"), QStringLiteral("192.168.0.10"), QStringLiteral("00:11:22:33:44:55")};

    CupomAberto cupom;
    // lerMovimento gives an empty result when no register is open. The walk has to begin in that
    // state, and it returns to it by closing the register at the end.
    QVERIFY(!CupomAberto::lerMovimento(get(CupomAberto::caminhoBuscarMovimento(login))));
    cupom.idAberturaFechamentoCaixa =
        CupomAberto::lerMovimento(await(HttpService().post(CupomAberto::caminhoMovimento(), CupomAberto::corpoAbrirMovimento(login, 150.0))));
    QVERIFY(cupom.movimentoAberto());
    QCOMPARE(CupomAberto::lerMovimento(get(CupomAberto::caminhoBuscarMovimento(login))), cupom.idAberturaFechamentoCaixa);

    // Two of the callbacks turn a reported problem into a test failure. QFAIL inside a lambda
    // returns from the lambda alone, so the failure is recorded while restaurar carries on.
    const CupomAberto::Restauro observador{[] {}, [] { return true; },
                                            [](const QString &motivo) { QFAIL(qPrintable(motivo)); },
                                            [](const std::exception &e) { QFAIL(e.what()); }, [](const QString &) {}};
    QVERIFY(await(cupom.restaurar(get(CupomAberto::caminhoBuscarCupom(login)), observador)));
    QVERIFY(cupom.vazio());
    // Kept as a plain number, since the reopened coupon, the finished sale and the coupon after it
    // are all compared with it.
    const int numero = *cupom.numCupom;
    cupom.formasPagamentos = lerLista<FormasPagamentos>(get(CupomAberto::caminhoFormasPagamento(login)));
    const auto produtos = lerLista<Produto>(get(QStringLiteral("produtos/ProdutosByEan")));
    // The sequence and the price are fixed before posting, and the item joins the local coupon
    // once the server has accepted it. Leaving out itemRegistrado would leave the next sequence
    // and the amount still to pay computed without this item.
    for (int i = 0; i < 2; ++i) {
        const Produto &p = produtos.at(i);
        const double preco = CupomAberto::precoTabela(p, login.filial, login.filial->idTabelaPrecoPdv);
        const int sequencia = cupom.proximaSequenciaItem();
        await(HttpService().post(CupomAberto::caminhoItem(),
                                 cupom.corpoVendaItem(login, p, 2, preco, sequencia, QString(), fatos)));
        cupom.itemRegistrado({p, sequencia, preco, 2});
    }
    const FormasPagamentos cartao = cupom.formasPagamentos.at(1);
    // Pays all that remains in one go. The payment is not added to cupom, so the payment seen in
    // reaberto below can have come from the server alone.
    await(HttpService().post(CupomAberto::caminhoPagamento(),
                             cupom.corpoPagamento(login, cartao, cupom.centavosRestantes(), 1, {}, cupom.proximaSequenciaPagamento())));

    // The sale screen opened again: the same coupon, its lines and its payment.
    CupomAberto reaberto;
    QVERIFY(await(reaberto.restaurar(get(CupomAberto::caminhoBuscarCupom(login)), observador)));
    QCOMPARE(reaberto.numCupom, std::optional<int>(numero));
    QCOMPARE(reaberto.itens.size(), 2);
    QCOMPARE(reaberto.itens[1].produto.idProduto, produtos.at(1).idProduto);
    QCOMPARE(reaberto.itens[1].qtd, 2.0);
    QCOMPARE(reaberto.pagamentos.size(), 1);
    QCOMPARE(reaberto.pagamentos[0].pagamento.idFormaPagamentoFilal, cartao.idFormaPagamentoFilal);
    // Nothing remains to be paid, which needs both the two items and the payment to be restored
    // with their full amounts.
    QCOMPARE(reaberto.centavosRestantes().reais(), 0.0);

    // The open register's id and the payment forms are carried over from the first coupon before
    // the sale is finished.
    reaberto.idAberturaFechamentoCaixa = cupom.idAberturaFechamentoCaixa;
    reaberto.formasPagamentos = cupom.formasPagamentos;
    // The coupon is finished first and its receipt posted second; the receipt must then appear
    // attached to that same sale.
    await(HttpService().post(CupomAberto::caminhoCupom(), reaberto.corpoFinalizar(login, 0, fatos)));
    await(HttpService().post(CupomAberto::caminhoNfce(), reaberto.corpoNfce(login, QString(), QStringLiteral("TARVICO_DESKTOP"))));
    const auto vendas = lerLista<Cupom>(get(QStringLiteral("Cupom/Cupom?dataEmissaoDe=2026-12-01&idFilial=11&mostrarNumUltimoCupom=false")));
    QCOMPARE(vendas.first().numeroCupom, qint64(numero));
    QCOMPARE(vendas.first().valor, std::optional<double>(reaberto.centavosItens().reais()));
    QCOMPARE(vendas.first().nfces.size(), 1);

    CupomAberto seguinte;
    QVERIFY(await(seguinte.restaurar(get(CupomAberto::caminhoBuscarCupom(login)), observador)));
    // Finishing the sale frees the register for the following number; a coupon that had stayed
    // open would be restored here with its items.
    QCOMPARE(seguinte.numCupom, std::optional<int>(numero + 1));
    QVERIFY(seguinte.vazio());
    // Closing the register brings the demo back to the state in which this test began.
    await(HttpService().delete_(CupomAberto::caminhoMovimento(), reaberto.corpoFecharMovimento()));
    QVERIFY(!CupomAberto::lerMovimento(get(CupomAberto::caminhoBuscarMovimento(login))));
}

// One flag per row chooses the account type; the walk is the same for both, and the type supplies
// the path and the key names.
void DemoModulosTest::contaSalvaReabertaEPaga_data()
{
    QTest::addColumn<bool>("pagar");
    QTest::newRow("payable") << true;
    QTest::newRow("receivable") << false;
}

// The account form's body in three instalments, listed with its party; opened again in the
// form and saved unchanged it stays one account; an instalment paid, then the account itself.
void DemoModulosTest::contaSalvaReabertaEPaga()
{
    QFETCH(bool, pagar);
    // The lambda below captures this reference, and all paths and keys that differ between payable
    // and receivable accounts are taken from it.
    const ContaTipo &tipo = pagar ? tipoContasPagar() : tipoContaReceber();
    const auto contas = [&tipo] {
        QList<ContaDados> lidas;
        for (const auto &c : get(tipo.caminho + QStringLiteral("?pagina=1&idFiliaisIN=11")))
            lidas.append(tipo.ler(c));
        return lidas;
    };
    const qsizetype antes = contas().size();
    ContaFormDados d;
    d.filiais = AppController::instance().funcionario->filiais;
    d.filial = filial(11);
    d.pessoa = Pessoas::fromJson(get(QStringLiteral("pessoas/Pessoas?idCliente=104")).at(0));
    // The amount does not divide evenly by three: 30010 cents make 10003 each with 1 left over.
    // The first instalment takes the extra cent, hence the 100.04 expected below.
    d.valorTexto = QStringLiteral("300,10");
    d.descricao = QStringLiteral("Mercadorias de dezembro");
    d.quantidadeTexto = QStringLiteral("3");
    // Instalments fall due month by month after the given day: with 17 December 2026 the third is
    // due on 17 March 2027, across the turn of the year.
    d.regenerarParcelas(QDate(2026, 12, 17));
    QCOMPARE(d.primeiraFalha(), std::nullopt);
    // 7 is the employee's id, the same one that the payment below sends as idFuncionario.
    await(HttpService().post(tipo.caminho, d.corpo(tipo, 7)));

    QList<ContaDados> lista = contas();
    QCOMPARE(lista.size(), antes + 1);
    const ContaDados salva = lista.first();
    QCOMPARE(salva.pessoa->idPessoa, 104);
    QCOMPARE(salva.pessoa->nomeFantasia, std::optional<QString>(QStringLiteral("Distribuidora Sul")));
    QCOMPARE(salva.valor, std::optional<double>(300.10));
    QCOMPARE(salva.parcelas->size(), 3);
    QCOMPARE(salva.parcelas->at(0).valorParcela, std::optional<double>(100.04));
    QCOMPARE(salva.parcelas->at(2).dataVencimento->date(), QDate(2027, 3, 17));

    // An instalment paid, then the account opened in the form and saved again: the same
    // account, its instalment still paid.
    const int paga = salva.parcelas->at(0).idContaParcelamento;
    // With idParcela the payment settles that one instalment; without it, as at the end of this
    // test, it settles the account. The key that names the account differs by type.
    Body pagamento = {{tipo.chaveIdPagamento, salva.id}, {"idParcela", paga}, {"idFuncionario", 7},
                      {"dataPagamento", "2026-12-18T00:00:00.000"}};
    await(HttpService().put(tipo.caminho, pagamento));
    ContaFormDados reaberta;
    reaberta.filiais = d.filiais;
    // The list is read again here, because salva was taken before the payment and still shows the
    // instalment as open.
    reaberta.preencher(contas().first(), QDateTime::currentDateTime());
    // The id in the body is what makes the next save change the existing account and not add
    // another.
    QCOMPARE(reaberta.corpo(tipo, 7).at(tipo.chaveIdConta), Body(salva.id));
    reaberta.descricao = QStringLiteral("Mercadorias de dezembro (revisada)");
    await(HttpService().post(tipo.caminho, reaberta.corpo(tipo, 7)));
    lista = contas();
    QCOMPARE(lista.size(), antes + 1);
    QCOMPARE(lista.first().id, salva.id);
    QCOMPARE(lista.first().descricao, std::optional<QString>(QStringLiteral("Mercadorias de dezembro (revisada)")));
    // The instalments must keep their ids and payment through the save; building them anew would
    // lose the date on which the first was paid.
    QCOMPARE(lista.first().parcelas->at(0).idContaParcelamento, paga);
    QCOMPARE(lista.first().parcelas->at(0).parcelaPaga, std::optional<bool>(true));
    QCOMPARE(lista.first().parcelas->at(0).dataPagamento->date(), QDate(2026, 12, 18));
    QCOMPARE(lista.first().parcelas->at(1).parcelaPaga, std::optional<bool>(false));
    // One paid instalment out of three does not make the account paid.
    QCOMPARE(lista.first().contaPaga, std::optional<bool>(false));

    pagamento.erase("idParcela");
    await(HttpService().put(tipo.caminho, pagamento));
    QCOMPARE(contas().first().contaPaga, std::optional<bool>(true));
}

// Entries and withdrawals take the same rows, under a different path, list key and id key.
void DemoModulosTest::movimentoDeEstoqueListadoEApagado_data()
{
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<QString>("chaveLinhas");
    QTest::addColumn<QString>("chaveId");
    QTest::newRow("entry") << QStringLiteral("Estoque/InsereEstoque") << QStringLiteral("insercoesEstoque")
                           << QStringLiteral("idEntradaManual");
    QTest::newRow("withdrawal") << QStringLiteral("Estoque/BaixaEstoque") << QStringLiteral("baixasEstoque")
                                << QStringLiteral("idBaixaManual");
}

// The stock form's rows are listed first, with the product's name; a deletion takes one out.
void DemoModulosTest::movimentoDeEstoqueListadoEApagado()
{
    QFETCH(QString, caminho);
    QFETCH(QString, chaveLinhas);
    QFETCH(QString, chaveId);
    const auto movimentos = [&caminho] { return get(caminho + QStringLiteral("?idFiliaisIN=11&dataDe=2026-12-01")); };
    const size_t antes = movimentos().size();
    const auto produtos = lerLista<Produto>(get(QStringLiteral("produtos/ProdutosByEan")));
    // A fractional and a whole quantity, of products 0 and 2, so the two rows cannot be mistaken
    // for each other.
    const QList<ProdutoEstoque> linhas{{produtos.at(0), 2.5}, {produtos.at(2), 12}};
    // The rows travel in one body under the key of the module, and the server has to list each as
    // a movement of its own, hence the count of two more.
    await(HttpService().post(caminho, corpoMovimentoEstoque(chaveLinhas.toStdString(), 11, 7, linhas)));

    Json lista = movimentos();
    QCOMPARE(lista.size(), antes + 2);
    // Entries and withdrawals have their own readers, but both convert to EstoqueMovimento, so the
    // checks below serve the two rows of data.
    const EstoqueMovimento primeiro = chaveId == QStringLiteral("idEntradaManual") ? EstoqueMovimento(EstoqueEntrada::fromJson(lista.at(0)))
                                                                                  : EstoqueMovimento(EstoqueBaixa::fromJson(lista.at(0)));
    // The listing's sku is the product's id, not its bar code, which comes separately in
    // codigoEan.
    QCOMPARE(primeiro.sku, std::optional<int>(int(produtos.at(0).idProduto)));
    QCOMPARE(primeiro.qtd, std::optional<double>(2.5));
    QCOMPARE(primeiro.nomeProduto, produtos.at(0).nomeProduto);
    QCOMPARE(primeiro.codigoEan, std::optional<QString>(produtos.at(0).eans.first()));
    // Position 1 is the second of the two rows just posted, so the deletion takes away one of this
    // test's own movements.
    const qint64 id = lista.at(1).at(chaveId.toStdString()).get<qint64>();
    await(HttpService().delete_(caminho + QStringLiteral("?%1=%2&idFuncionarioExclusao=7").arg(chaveId).arg(id), Body(nullptr)));
    lista = movimentos();
    QCOMPARE(lista.size(), antes + 1);
    for (const auto &m : lista)
        QVERIFY(m.at(chaveId.toStdString()).get<qint64>() != id);
}

// Each row supplies the input for one register: texts and choices are used up in the order of its
// fields, so their counts must match the fields of the kind. An empty expected line means the new
// row's text is not compared.
void DemoModulosTest::cadastroAdicionaEApaga_data()
{
    // The column holds a function and not a finished kind, so each kind is built when its own row
    // runs.
    QTest::addColumn<std::function<Register::Kind()>>("kind");
    QTest::addColumn<QStringList>("textos"); // the text fields, in order
    QTest::addColumn<QList<int>>("escolhas"); // the entry chosen in each drop-down, in order
    QTest::addColumn<QString>("linha");       // the new row's first line
    QTest::addColumn<bool>("vincula");        // the register links codes of a table: one not linked yet is chosen

    // The name is listed in capitals, accents included, and the price with two decimals: "150,5"
    // becomes "R$ 150,50".
    QTest::newRow("service") << std::function([] { return PessoalOs::kind(PessoalOs::Tipo::servico); })
                             << QStringList{QStringLiteral("Formatação"), QStringLiteral("150,5")} << QList<int>{}
                             << QStringLiteral("FORMATAÇÃO (R$ 150,50)") << false;
    QTest::newRow("technician") << std::function([] { return PessoalOs::kind(PessoalOs::Tipo::responsavel); })
                                << QStringList{QStringLiteral("Carlos Técnico")} << QList<int>{} << QStringLiteral("CARLOS TÉCNICO") << false;
    // Choice 0 of the drop-down gives a line ending in VEICULO; the model below takes choice 1 and
    // ends in EQUIPAMENTO, so both kinds of object are exercised.
    QTest::newRow("manufacturer") << std::function([] { return CatalogosOs::kind(CatalogosOs::Tipo::fabricante); })
                                  << QStringList{QStringLiteral("Bosch")} << QList<int>{0} << QStringLiteral("BOSCH (VEICULO)") << false;
    QTest::newRow("model") << std::function([] { return CatalogosOs::kind(CatalogosOs::Tipo::modelo); })
                           << QStringList{QStringLiteral("GSB 13 RE")} << QList<int>{1} << QStringLiteral("GSB 13 RE (EQUIPAMENTO)") << false;
    // 101 is a client's id. The register has one text field and two drop-downs, and the first
    // entry of each is taken.
    QTest::newRow("equipment") << std::function([] { return ObjetosOs::kind(ObjetosOs::Tipo::equipamento, 101); })
                               << QStringList{QStringLiteral("SN-7788")} << QList<int>{0, 0} << QStringLiteral("SN-7788") << false;
    QTest::newRow("vehicle") << std::function([] { return ObjetosOs::kind(ObjetosOs::Tipo::veiculo, 101); })
                             << QStringList{QStringLiteral("RST4U56")} << QList<int>{0, 0} << QStringLiteral("RST4U56") << false;
    // A tax code is chosen and not typed, so there are no texts; 11 is the branch whose links are
    // listed, and the NBS row uses branch 12.
    QTest::newRow("ISSQN of Loja Centro") << std::function([] { return CodigosServico::kind(CodigosServico::Tipo::issqn, 11); })
                                          << QStringList{} << QList<int>{0} << QString() << true;
    QTest::newRow("NBS of Loja Norte") << std::function([] { return CodigosServico::kind(CodigosServico::Tipo::nbs, 12); })
                                       << QStringList{} << QList<int>{0} << QString() << true;
}

// Each register of the service orders and of the service tax codes, through its own kind:
// the add it builds joins the list it loads, and the delete it builds takes it out.
void DemoModulosTest::cadastroAdicionaEApaga()
{
    QFETCH(std::function<Register::Kind()>, kind);
    QFETCH(QStringList, textos);
    QFETCH(QList<int>, escolhas);
    QFETCH(QString, linha);
    QFETCH(bool, vincula);
    const Register::Kind k = kind();
    // A kind that searches its list builds the path from the search text, here an empty one; the
    // others have a fixed path.
    const auto listar = [&k] { return k.lerLista(get(k.listaPor ? k.listaPor(QString()) : k.lista)); };
    // Inside this test the name hides the raw enviar above; it sends the request exactly as the
    // kind built it, so a wrong path or body shows up as a missing change in the list.
    const auto enviar = [](const Register::Request &pedido) {
        if (pedido.metodo == Register::Request::Metodo::post)
            await(HttpService().post(pedido.caminho, pedido.corpo));
        else
            await(HttpService().delete_(pedido.caminho, pedido.corpo));
    };
    const QList<Register::Entry> antes = listar();
    Register::Input entrada;
    // Both lists of the input get an element for each field, blank in the one that does not apply,
    // so that position i means field i in either of them.
    for (const auto &campo : k.campos) {
        if (campo.tipo == Register::Field::Tipo::texto) {
            entrada.textos << textos.takeFirst();
            entrada.escolhas << std::nullopt;
            continue;
        }
        QList<Register::Entry> opcoes = campo.opcoes;
        // A drop-down either brings its entries with it or names a catalogue to be read from the
        // server.
        if (!campo.catalogo.isEmpty())
            opcoes = campo.lerCatalogo(get(campo.catalogo));
        // Codes already linked are taken out first; otherwise choice 0 could be a code that the
        // register already has, and no row would be added.
        if (vincula)
            opcoes.removeIf([&antes](const Register::Entry &o) {
                return std::any_of(antes.begin(), antes.end(), [&o](const Register::Entry &e) { return e.id == o.id; });
            });
        QVERIFY(!opcoes.isEmpty());
        entrada.textos << QString();
        // An index past the end gives an empty entry here, not a crash, so a wrong choice in the
        // data shows up in the steps after this one.
        entrada.escolhas << opcoes.value(escolhas.takeFirst());
    }
    // The step is either a request to send or a stop with a message for the user; it also receives
    // the present entries, so a kind can compare the input with them.
    const Register::AddStep passo = k.adicionar(entrada, antes);
    if (const auto *parada = std::get_if<Register::Stop>(&passo))
        QFAIL(qPrintable(QStringLiteral("nada enviado: ") + parada->mensagem));
    enviar(std::get<Register::Request>(passo));

    const QList<Register::Entry> depois = listar();
    QCOMPARE(depois.size(), antes.size() + 1);
    // A row is new when no earlier row has both its id and its line. The comparison does not
    // depend on where in the list the server puts it.
    const auto novo = std::find_if(depois.begin(), depois.end(), [&antes](const Register::Entry &e) {
        return std::none_of(antes.begin(), antes.end(), [&e](const Register::Entry &a) { return a.id == e.id && a.linha == e.linha; });
    });
    QVERIFY(novo != depois.end());
    if (!linha.isEmpty())
        QCOMPARE(novo->linha, linha);
    // A kind without a delete action ends here, and its new row stays in the demo for the tests
    // that follow.
    if (!k.excluir)
        return;
    enviar(k.excluir(*novo));
    QCOMPARE(listar().size(), antes.size());
}

// A correction letter sent from the NF-e list's sheet: when the letters are opened again, after
// the list searched again, the new letter stands after the note's first one.
void DemoModulosTest::cartaDeCorrecaoListadaAoReabrir()
{
    // The host window owns the list, so it is still cleaned up when a check fails before the
    // delete at the end.
    auto *lista = new NfeList(&_host);
    lista->resize(1100, 760);
    lista->show();
    QTRY_VERIFY(!lista->lista()->cartoes().isEmpty());
    QTRY_VERIFY(!lista->carregando());
    // Counts the searches in the server's own record. Other methods are left out, since an earlier
    // test posts to this same path.
    const auto buscas = [this] {
        int n = 0;
        for (const auto &r : _api->requestsTo(QStringLiteral("Fiscal/NFe")))
            n += r.method == "GET";
        return n;
    };
    // Exactly one search so far; no earlier test reads this path, and the later count of 2 depends
    // on that.
    QCOMPARE(buscas(), 1);
    // The button is looked up on each call, because the list searches again in between and a
    // pointer to an earlier card might no longer be valid.
    const auto abrirCartas = [lista] {
        auto *botao = lista->lista()->cartoes().value(0)->findChild<QAbstractButton *>(QStringLiteral("cartasCorrecao"));
        QVERIFY(botao);
        QTest::mouseClick(botao, Qt::LeftButton);
        QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("cartasCorrecaoSheet"));
    };
    // Joins text and status with a bar, so that one comparison checks the number of letters, their
    // order and both values.
    const auto textosDasCartas = [] {
        QStringList textos;
        for (auto *c : openDialog()->findChildren<QWidget *>(QStringLiteral("cartaCorrecao")))
            textos << c->findChild<QLabel *>(QStringLiteral("correcao"))->text() + QLatin1Char('|')
                          + c->findChild<QLabel *>(QStringLiteral("status"))->text();
        return textos;
    };
    abrirCartas();
    QCOMPARE(textosDasCartas(), QStringList{QStringLiteral("Correção do endereço de entrega do destinatário|Status: Autorizado")});
    QVERIFY(clickButton(openDialog(), QStringLiteral("Adicionar Carta de Correção")));
    // Adding opens a second dialog over the letters; waiting for its input field keeps the typing
    // from going to the wrong one.
    QTRY_VERIFY(openDialog() && openDialog()->findChild<QLineEdit *>(QStringLiteral("inputField")));
    QTest::keyClicks(openDialog()->findChild<QLineEdit *>(QStringLiteral("inputField")),
                     QStringLiteral("Peso bruto correto: 320,5 kg"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Carta de correção enviada com sucesso!"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_VERIFY(!openDialog());
    // Closing the message leads to a second search, and the letters are opened again after it has
    // finished, so they come from the new answer.
    QTRY_COMPARE(buscas(), 2);
    QTRY_VERIFY(!lista->carregando());

    abrirCartas();
    // The extra parentheses keep the comma between the two texts from being read as a separator of
    // the macro's arguments.
    QCOMPARE(textosDasCartas(), (QStringList{QStringLiteral("Correção do endereço de entrega do destinatário|Status: Autorizado"),
                                             QStringLiteral("Peso bruto correto: 320,5 kg|Status: Autorizado")}));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Sair")));
    QTRY_VERIFY(!openDialog());
    delete lista;
}

// The configuration saves the default taxes under one set of names and reads them back under
// another: what it reads back is what it saved, so the organisation keeps the user's values.
void DemoModulosTest::impostosPadraoLidosComoSalvos()
{
    // The body of the tab's "Salvar", as it sends it.
    const Body corpo = Body::parse(R"({"aliquotaIcms":18.0,"iva":12.5,"cfopEstadual":"5102","cfopInterestadual":null,"csosn":102,)"
                                   R"("cstIcms":1,"origemIcms":null,"sitIpi":null,"aliquotaIpi":0.0,"sitPis":null,"aliquotaPis":1.65,)"
                                   R"("sitCofins":null,"aliquotaCofins":null,"cstCbs":null,"cbsClassTrib":"000001","cbsAliquota":0.0,)"
                                   R"("ibsEstadualAliquota":0.0,"ibsMunicipalAliquota":0.0})");
    await(HttpService().put(QStringLiteral("Organizacao/OrganizacaoPadraoImposto"), corpo));
    // Read back through a separate request, so the comparison is with what the server stored and
    // not with an echo of the save.
    const Json lidos = get(QStringLiteral("Organizacao/OrganizacaoPadraoImposto"));
    // The expected values repeat those of the body under the reading names, such as aliquotaPis
    // 1.65 as padraoAliquotaPis. The CBS and IBS fields of the body are not among them and are not
    // compared.
    const Json esperados = Json::parse(R"({"padraoImpostoValorAliquotaIcms":18.0,"padraoImpostoIva":12.5,"padraoCfopestadual":"5102",)"
                                       R"("padraoCfopinterEstadual":null,"padraoImpostoCsosn":102,"padraoImpostoCst":1,)"
                                       R"("padraoImpostoOrigemIcms":null,"padraoImpostoIpi":null,"padraoImpostoAliquotaIpi":0.0,)"
                                       R"("padraoImpostoPis":null,"padraoAliquotaPis":1.65,"padraoImpostoCofins":null,)"
                                       R"("padraoAliquotaCofins":null})");
    // Each expected key is looked up on its own, so further keys in the answer do no harm. The
    // default "ausente" makes a missing key differ from one that was saved as null.
    for (const auto &[chave, valor] : esperados.items())
        QVERIFY2(lidos.value(chave, Json("ausente")) == valor, chave.c_str());
}

// The test class is declared in this source file, so the moc output has to be included at its end.
TARVICO_TEST_MAIN(DemoModulosTest)
#include "demo_modulos_test.moc"
