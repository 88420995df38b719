// The demo API keeps what the user saves: a person saved is answered as it was sent (and is
// then the supplier of a payable), a new product and a new or transmitted NF-e join their
// lists, and the product list pages and ends. Driven over HTTP on 127.0.0.1 against the
// demo's own routes and fixtures.

#include "demo_fixtures.h"
#include "models/nfe.h"
#include "models/pessoas.h"
#include "models/produto.h"
#include "pages/erp/nfe_form_state.h"
#include "pages/erp/pessoas_form.h"
#include "providers/app_controller.h"
#include "services/error_guard.h"
#include "services/file_output.h"
#include "services/http_services.h"
#include "test_support.h"

#include <QComboBox>
#include <QLineEdit>

using namespace TestSupport;
using Json = nlohmann::json;
using Body = nlohmann::ordered_json;

// Each test sends requests through HttpService to one FakeApi and reads the answers back through
// the models' own fromJson, so the stored records and their parsing are checked together. The
// routes are registered once, before the first test, and nothing resets them between tests, so ids
// and counts depend on what earlier steps have saved. The person and product tests delete what
// they add; the payable and the notes stay. One test also drives the real person form in a window,
// and another builds its second request from the NF-e form's state.
void registrarPessoas(FakeApi &api);
void registrarProdutos(FakeApi &api);
void registrarNfe(FakeApi &api);
void registrarContas(FakeApi &api);

namespace {

// The temporary HttpService lives until the end of the full expression, so it is still there while
// await runs the request to its end.
Json get(const QString &path) { return await(HttpService().get(path)); }

QList<Produto> produtos(int pagina, int porPagina)
{
    QList<Produto> lidos;
    // get() returns the array by value and the range-for keeps it alive for the whole loop. An
    // empty page simply gives an empty list, which the paging checks rely on.
    for (const auto &p : get(QStringLiteral("Produtos/ProdutosByEan?pagina=%1&unico=false&nomeSkuEanProdutos=&numeroPorPagina=%2")
                                 .arg(pagina)
                                 .arg(porPagina)))
        lidos.append(Produto::fromJson(p));
    return lidos;
}

QList<NFe> notas(int pagina)
{
    QList<NFe> lidas;
    // Always asks for branch 11, and sends no page size, so the API's default applies. The test
    // below needs that default to fit at least eight notes on page 1.
    for (const auto &n : get(QStringLiteral("Fiscal/NFe?pagina=%1&unico=false&idFiliaisIN=11").arg(pagina)))
        lidas.append(NFe::fromJson(n));
    return lidas;
}

} // namespace

class DemoRegistrosTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the other slots, which then follow in the order declared here.
    void initTestCase();
    void pessoaSalvaVoltaComoEnviada();
    void pessoaNovaEntraNoRegistro();
    void produtoNovoNaListaQuePaginaEAcaba();
    void nfeGuardadaETransmitidaNaLista();

private:
    // The person form opened with the register's person, confirmed as it stands.
    std::optional<Pessoas> confirmarNoForm(int idPessoa);

    // Declared before the window, so it is destroyed after it: the server outlives the widgets
    // that may still be talking to it.
    FakeApi _api;
    QWidget _host;
};

void DemoRegistrosTest::initTestCase()
{
    resetState();
    setLoggedIn();
    setFixturesDir(QStringLiteral(TARVICO_DEMO_FIXTURES));
    // All routes are in place before start(), so no request can arrive ahead of its handler.
    registrarPessoas(_api);
    registrarProdutos(_api);
    registrarNfe(_api);
    registrarContas(_api);
    _api.setFallback(respostaDaFixture);
    QVERIFY(_api.start());
    _host.resize(1000, 900);
    _host.show();
    // The person form opens over this window and its button is clicked, so the window has to be on
    // screen first. A failure here stops the tests from running.
    QVERIFY(QTest::qWaitForWindowExposed(&_host));
}

// Fetches the person, opens the form on it, waits, clicks Confirmar and hands back what the form
// answered. The result is nullopt if the id does not match exactly one person, if the form does
// not open or finish in time, or if the form itself answers with nothing.
std::optional<Pessoas> DemoRegistrosTest::confirmarNoForm(int idPessoa)
{
    const Json achadas = get(QStringLiteral("pessoas/Pessoas?idCliente=%1").arg(idPessoa));
    if (achadas.size() != 1)
        return std::nullopt;
    // Two levels of optional: the outer one says that the form has finished, the inner one is its
    // answer, which may be none. It is shared because the coroutine can outlive this function when
    // a wait times out.
    auto resultado = std::make_shared<std::optional<std::optional<Pessoas>>>();
    // The lambda captures nothing and takes everything as parameters, which are copied into the
    // coroutine's frame. Captures would belong to the lambda object, which is gone once this
    // function returns.
    auto abrir = [](QWidget *host, Pessoas p, std::shared_ptr<std::optional<std::optional<Pessoas>>> r) -> QCoro::Task<> {
        std::function<void()> nada = [] {};
        *r = co_await PessoasForm::show(host, std::move(p), std::move(nada), true);
    };
    // Started without waiting for it: show() finishes only after the click further down, so
    // awaiting it here would never get there.
    launch(abrir(&_host, Pessoas::fromJson(achadas.front()), resultado));
    PessoasForm *form = nullptr;
    // The condition is tried again while events are processed, and it also sets form once the
    // dialog holds one.
    if (!QTest::qWaitFor([&] { return openDialog() && (form = openDialog()->findChild<PessoasForm *>()); }))
        return std::nullopt;
    // Filled, with the city of its UF.
    (void)QTest::qWaitFor([&] { return !form->findChild<QComboBox *>(QStringLiteral("cidade"))->currentText().isEmpty(); });
    // The result of the wait above is dropped, so the click follows even if the city stayed empty.
    clickButton(openDialog(), QStringLiteral("Confirmar"));
    if (!QTest::qWaitFor([&] { return resultado->has_value(); }))
        return std::nullopt;
    // The first star opens the shared pointer, the second the outer optional, leaving the form's
    // own answer.
    return **resultado;
}

// The supplier of a new payable is picked through the person form: each pick is answered
// with that person, not with one fixed person.
void DemoRegistrosTest::pessoaSalvaVoltaComoEnviada()
{
    const auto distribuidora = confirmarNoForm(104);
    // QVERIFY leaves the test on failure, so the accesses below never touch an empty optional.
    QVERIFY(distribuidora);
    QCOMPARE(distribuidora->idPessoa, 104);
    QCOMPARE(distribuidora->nomeFantasia, std::optional<QString>(QStringLiteral("Distribuidora Sul")));
    QCOMPARE(distribuidora->documento, std::optional<QString>(QStringLiteral("45723174000110")));
    QCOMPARE(distribuidora->idCidade, std::optional<int>(4106902));
    QCOMPARE(distribuidora->nomeCidade, std::optional<QString>(QStringLiteral("Curitiba")));
    const auto padaria = confirmarNoForm(102);
    QVERIFY(padaria);
    QCOMPARE(padaria->idPessoa, 102);
    QCOMPARE(padaria->nomeFantasia, std::optional<QString>(QStringLiteral("Padaria Pão Quente")));
    QCOMPARE(padaria->razaoSocial, std::optional<QString>(QStringLiteral("Pão Quente Alimentos Ltda")));

    // The payable saved with that supplier lists it.
    Body conta = {{"idFilial", 11}, {"idFornecedor", 102}, {"valor", 80.0}, {"descricao", "Pães da semana"},
                  {"dataVencimento", "2026-12-20T00:00:00"}, {"parcelas", Body::array()}};
    // The body names the supplier by id 102 alone; the name checked below has to be looked up in
    // the register.
    await(HttpService().post(QStringLiteral("financeiro/ContasPagar"), conta));
    const Json contas = get(QStringLiteral("financeiro/ContasPagar?pagina=1"));
    QCOMPARE(contas.front().at("descricao"), Json("Pães da semana"));
    QCOMPARE(contas.front().at("fornecedor").at("nomeFantasia"), Json("Padaria Pão Quente"));
}

void DemoRegistrosTest::pessoaNovaEntraNoRegistro()
{
    Body corpo = {{"nomeCliente", "Carla Nogueira"}, {"nomeFantasia", ""}, {"razaoSocial", ""}, {"documento", "74185296300"},
                  {"inscricaoEstadual", ""}, {"email", "carla@exemplo.com.br"}, {"celular", "(41) 99876-5432"},
                  {"endereco", "Rua XV de Novembro"}, {"enderecoNumero", "12"}, {"enderecoBairro", "Centro"},
                  {"enderecoCep", "80020-310"}, {"dataNascimento", "1990-05-04"}, {"idUf", 41}, {"idCidadeIBGE", 4106902},
                  {"codPaisIbge", "1058"}, {"TipoPessoa", "PF"}, {"idClassificacao", Body::array({2})}};
    const auto salva = Pessoas::fromJson(await(HttpService().post(QStringLiteral("pessoas/Pessoas"), corpo)));
    // The next free id. It holds as long as no earlier test adds a person.
    QCOMPARE(salva.idPessoa, 106);
    QCOMPARE(salva.nome, std::optional<QString>(QStringLiteral("Carla Nogueira")));
    QVERIFY(!salva.nomeFantasia); // an empty text is kept as none
    QCOMPARE(salva.celular, std::optional<QString>(QStringLiteral("(41) 99876-5432")));
    // Only idUf 41 was sent; the letters are worked out from it.
    QCOMPARE(salva.siglaUf, std::optional<QString>(QStringLiteral("PR")));
    QCOMPARE(salva.dataNascimento->date(), QDate(1990, 5, 4));
    QCOMPARE(salva.idsClassificacao, QList<int>{2});

    // Found by its document (as typed, with the mask), and on the register's last page.
    const Json porDocumento = get(QStringLiteral("pessoas/Pessoas?cpfCnpj=741.852.963-00"));
    QCOMPARE(porDocumento.size(), size_t(1));
    QCOMPARE(porDocumento.front().at("idPessoa"), Json(106));
    // New people go to the end, unlike products and notes, which go to the front. With five a
    // page, the five earlier people fill page 1 and the new one, the sixth, opens page 2.
    QCOMPARE(get(QStringLiteral("pessoas/Pessoas?pagina=2&numeroPorPagina=5")).front().at("idPessoa"), Json(106));
    QVERIFY(get(QStringLiteral("pessoas/Pessoas?pagina=3&numeroPorPagina=5")).empty());

    // Puts the register back as it was. The search after it uses the bare digits, so both ways of
    // writing the document are covered.
    await(HttpService().delete_(QStringLiteral("pessoas/Pessoas?idPessoa=106&idFuncionario=7"), Body::object()));
    QVERIFY(get(QStringLiteral("pessoas/Pessoas?cpfCnpj=74185296300")).empty());
}

void DemoRegistrosTest::produtoNovoNaListaQuePaginaEAcaba()
{
    // The fixture's twelve, five a page: 5, 5, 2, then nothing.
    QCOMPARE(produtos(1, 5).size(), 5);
    QCOMPARE(produtos(3, 5).size(), 2);
    QCOMPARE(produtos(3, 5).last().idProduto, 1012);
    // A page past the end is an empty list, neither an error nor the last page again.
    QVERIFY(produtos(4, 5).isEmpty());
    QCOMPARE(produtos(1, 30).size(), 12);
    QVERIFY(produtos(2, 30).isEmpty());

    // The prices are flat rows, with branch 11 on both sides of branch 12, and the barcodes
    // include an empty one. The checks below show how each is tidied up.
    Body corpo = {{"nomeProduto", "PÃO DE QUEIJO 1 KG"}, {"idUndVenda", 2}, {"idFuncionario", 7}, {"ncm", "19012000"},
                  {"valorAliquotaIcms", 18.0}, {"idSituacaoIcms", 0}, {"idOrigemIcms", 0}, {"idPis", 1}, {"idIpi", 53},
                  {"idCofins", 1}, {"idCsosn", 102}, {"iva", 0.0}, {"aliquotaIpi", 0.0}, {"cfopEstadual", "5102"},
                  {"cfopInterEstadual", "6102"}, {"aliquotaPis", 1.65}, {"aliquotaCofins", 7.6}, {"cest", ""},
                  {"aliquotaFundoCombatePobreza", 0.0}, {"aliquotaReducaoBaseIcms", 0.0},
                  {"codBarras", Body::array({"7891000999001", ""})},
                  {"precoFilial", Body::array({Body{{"idFilial", 11}, {"idTabelaPreco", 1}, {"preco", 29.9}},
                                               Body{{"idFilial", 12}, {"idTabelaPreco", 3}, {"preco", 31.5}},
                                               Body{{"idFilial", 11}, {"idTabelaPreco", 2}, {"preco", 27.0}}})},
                  {"cbsCst", "000"}, {"cbsClassificacao", "000001"}, {"cbsAliquota", 0.9}, {"ibsEstadualAliquota", 0.1},
                  {"ibsMunicipalAliquota", 0.0}};
    await(HttpService().post(QStringLiteral("produtos/Produtos"), corpo));
    auto lista = produtos(1, 30);
    QCOMPARE(lista.size(), 13);
    const Produto novo = lista.first();
    // One above the fixture's last id, 1012.
    QCOMPARE(novo.idProduto, 1013);
    QCOMPARE(novo.nomeProduto, std::optional<QString>(QStringLiteral("PÃO DE QUEIJO 1 KG")));
    // Looked up from idUndVenda 2; the body carries no unit name.
    QCOMPARE(novo.nomeUnidadeVenda, std::optional<QString>(QStringLiteral("KG")));
    // Two barcodes were sent and the empty one is dropped.
    QCOMPARE(novo.eans, QStringList{QStringLiteral("7891000999001")});
    QCOMPARE(novo.aliquotaPIS, std::optional<double>(1.65));
    // Three rows become two branches: 11 with tables 1 and 2, and 12 with table 3. The late row
    // for 11 joins the group already begun instead of starting a third.
    QCOMPARE(novo.tabelasPreco.size(), 2);
    QCOMPARE(novo.tabelasPreco.at(0).nomeFantasia, std::optional<QString>(QStringLiteral("Loja Centro")));
    QCOMPARE(novo.tabelasPreco.at(0).tabelasPrecos.size(), 2);
    QCOMPARE(novo.tabelasPreco.at(0).tabelasPrecos.at(1).nomeTabela, QStringLiteral("Atacado"));
    QCOMPARE(novo.tabelasPreco.at(0).tabelasPrecos.at(1).preco, 27.0);
    QCOMPARE(novo.tabelasPreco.at(1).nomeFantasia, std::optional<QString>(QStringLiteral("Loja Norte")));
    // Thirteen products at five a page: 5, 5, 3.
    QCOMPARE(produtos(3, 5).size(), 3);

    // Edited in place, then deleted.
    corpo["nomeProduto"] = "PÃO DE QUEIJO 2 KG";
    // The id travels in the query, not in the body. The count staying at 13 shows that the product
    // was replaced and not added again.
    await(HttpService().put(QStringLiteral("produtos/Produtos?idProduto=1013"), corpo));
    QCOMPARE(produtos(1, 30).first().nomeProduto, std::optional<QString>(QStringLiteral("PÃO DE QUEIJO 2 KG")));
    QCOMPARE(produtos(1, 30).size(), 13);
    await(HttpService().delete_(QStringLiteral("produtos/Produtos?idProduto=1013&idFuncionario=7"), Body::object()));
    QCOMPARE(produtos(1, 30).size(), 12);
    QCOMPARE(produtos(1, 30).first().idProduto, 1001);
}

void DemoRegistrosTest::nfeGuardadaETransmitidaNaLista()
{
    // Kept to the end: the highest number among these notes is the base for the numbers expected
    // later.
    const auto antes = notas(1);
    QCOMPARE(antes.size(), 6);
    Body item = {{"idProduto", 1001}, {"quantidade", 2.0}, {"preco", 4.5}, {"nomeProduto", "Café torrado e moído 500 g"},
                 {"ean", "7891000101001"}, {"deconto", 1.0}, {"vOutros", nullptr}, {"vFrete", nullptr}, {"vSeg", nullptr},
                 {"cfop", "5102"}, {"unidadeVenda", "UN"}, {"idIPI", 53}, {"ncm", "21069090"}};
    Body corpo = {{"idFilial", 11},
                  {"emiteNFe", false},
                  {"nfe",
                   {{"origem", "TARVICO"}, {"natOp", "Venda de mercadoria"}, {"tpNF", 1}, {"tpEmis", 1}, {"finNFe", 1},
                    {"indFinal", 1}, {"indPres", 1}, {"dhSaiEnt", "2026-12-17T10:00:00.000"}, {"dhEmi", "2026-12-17T10:00:00.000"},
                    {"infCpl", nullptr}, {"vTroco", 0},
                    {"destinatario", {{"documentoDestinatario", "39053344705"}, {"nomeDestinatario", "Maria Aparecida Souza"}}},
                    {"frete", {{"modFrete", 9}, {"documentoTransportadora", nullptr}, {"xNome", nullptr}, {"placaVeiculoFrete", ""},
                               {"codANTTVeiculoFrete", ""}, {"siglaUfVeiculoFrete", nullptr}, {"vagao", nullptr}, {"balsa", nullptr},
                               {"volumesFrete", nullptr}}},
                    {"itens", Body::array({item})},
                    {"formas_pagamentos", Body::array({Body{{"formaPagamento", "Dinheiro"}, {"valor", 8.0}, {"dataPagamento", nullptr}}})}}}};
    await(HttpService().post(QStringLiteral("Fiscal/NFe"), corpo));
    auto lista = notas(1);
    QCOMPARE(lista.size(), 7);
    // A copy, because lista is replaced after the transmission while this note is still compared
    // against.
    const NFe guardada = lista.first();
    QVERIFY(!guardada.statusFinal); // kept for later: the pencil continues it
    QVERIFY(!guardada.uuidNfeLocal.isEmpty());
    // The body has no total for the note: 2 × 4.5 = 9.0, less the discount of 1.0, gives 8.0, the
    // same as the payment.
    QCOMPARE(guardada.valorTotal, 8.0);
    // The recipient was sent with a document and a name only; the id comes from matching the
    // register.
    QCOMPARE(guardada.destinatario->idPessoa, 101);
    QCOMPARE(guardada.itens->size(), 1);
    QCOMPARE(guardada.itens->at(0).xProd, QStringLiteral("Café torrado e moído 500 g"));
    // Sent under the key "deconto" and read back as vDesc.
    QCOMPARE(guardada.itens->at(0).vDesc, std::optional<double>(1.0));
    QCOMPARE(guardada.pagamentos->at(0).vPag, std::optional<double>(8.0));

    // Continued in the form as the list gives it, and transmitted: the same note, now
    // authorised with its documents.
    NfeFormState estado;
    // Dereferences the logged-in employee, so it depends on the login made in initTestCase.
    estado.filiais = AppController::instance().funcionario->filiais;
    NfeRegras::carregarNota(estado, guardada);
    NfeRegras::TextosNota textos;
    // The operation text is held apart from the form state, so it has to be carried over by hand.
    textos.natOp = guardada.natOp;
    const Body doForm = NfeRegras::corpoNFe(estado, textos, true);
    await(HttpService().post(NfeRegras::caminhoRegistro(estado), doForm));
    lista = notas(1);
    // Still seven: the transmission updates the saved note. A second record would make eight.
    QCOMPARE(lista.size(), 7);
    const NFe transmitida = lista.first();
    QCOMPARE(transmitida.uuidNfeLocal, guardada.uuidNfeLocal);
    QCOMPARE(transmitida.statusFinal, std::optional<QString>(QStringLiteral("Autorizado")));
    // Taken from the notes read at the start, since the current list already holds the new number.
    // A note without a number counts as 0.
    qint64 maior = 0;
    for (const auto &n : antes)
        maior = std::max(maior, n.numeroNfe.value_or(0));
    QCOMPARE(transmitida.numeroNfe, std::optional<qint64>(maior + 1));
    // An NF-e access key has 44 digits.
    QCOMPARE(transmitida.chave->size(), 44);
    // A missing or undecodable PDF falls back to empty bytes, so the check fails cleanly instead
    // of reading an empty optional.
    QVERIFY(FileOutput::fromBase64(transmitida.base64PdfDanfe.value_or(QString())).value_or(QByteArray()).startsWith("%PDF-"));
    // The number inside the XML has to agree with the one in the list.
    QVERIFY(transmitida.xmlNfeProcessada->contains(QStringLiteral("<nNF>%1</nNF>").arg(maior + 1)));
    QCOMPARE(transmitida.valorTotal, 8.0);
    QCOMPARE(transmitida.itens->at(0).quant, 2.0);
    QCOMPARE(transmitida.itens->at(0).cEan, std::optional<QString>(QStringLiteral("7891000101001")));
    QCOMPARE(transmitida.destinatario->nome, std::optional<QString>(QStringLiteral("Maria Aparecida Souza")));
    QVERIFY(notas(2).isEmpty());

    // A new note transmitted at once joins the list too; a cancellation marks it.
    corpo["emiteNFe"] = true;
    await(HttpService().post(QStringLiteral("Fiscal/NFe"), corpo));
    lista = notas(1);
    QCOMPARE(lista.size(), 8);
    // Numbers run on without a gap: the continued note took maior + 1 and this one takes the next.
    QCOMPARE(lista.first().numeroNfe, std::optional<qint64>(maior + 2));
    QVERIFY(lista.first().uuidNfeLocal != guardada.uuidNfeLocal);
    // Cancelling goes by uuidNfe, not by the local uuid that identified the saved note. The reason
    // is already percent-encoded because it is part of the query.
    await(HttpService().delete_(QStringLiteral("Fiscal/NFe?idFilial=11&uuid=") + *lista.first().uuidNfe
                                    + QStringLiteral("&justificativa=Emitida%20em%20duplicidade"),
                                Body::object()));
    // The note keeps its place at the top of the list; only its status changes, unlike the deleted
    // person and product, which disappear.
    QCOMPARE(notas(1).first().statusFinal, std::optional<QString>(QStringLiteral("Cancelado")));
}

// The class with Q_OBJECT is defined in this source file, so its generated .moc has to be included
// below for the slots to be found.
TARVICO_TEST_MAIN(DemoRegistrosTest)
#include "demo_registros_test.moc"
