/*
 * Checks how the record readers turn JSON text into typed structs: which keys they require, which
 * become none, zero or empty when null or absent, and which wrong types fail the whole read.
 * Nearly all tests are data driven: a _data slot lists rows, and the slot with the same base name
 * reads a complete fixture and compares one piece of text with the row's expected value. Where the
 * rows carry a patch, it changes the fixture before the read, and FAIL is the expected text for a
 * read that must not succeed. The fixtures are constant text parsed again for each row, so a
 * change made for one row does not reach the next.
 */
#include "models/contas_pagar.h"
#include "models/contas_receber.h"
#include "models/equipamento_os.h"
#include "models/fabricante.h"
#include "models/filiais.h"
#include "models/modelos.h"
#include "models/os.h"
#include "models/paises.h"
#include "models/pessoas.h"
#include "models/produto.h"
#include "models/responsavel.h"
#include "models/servico.h"
#include "models/veiculo_os.h"
#include "record_cases.h"
#include "test_support.h"

using namespace RecordCases;

namespace {

// A person with every key the reader takes.
const char *const pessoaJson = R"({
  "idPessoa": 42, "tipoPessoa": "PF", "documento": "12345678909", "ie": "ISENTO",
  "nome": "Maria da Silva", "nomeFantasia": "Maria", "razaoSocial": "Maria da Silva ME",
  "dataNascimento": "1990-03-15T00:00:00", "limiteCredito": 1500.0, "email": "maria@example.com",
  "telefoneCelular": "11999990000", "siglaUfCorrespondia": "SP", "codIbgeUfCorrespondencia": "35",
  "idUfCorrespondencia": 25, "nomeCidadeCorrespondencia": "São Paulo", "idCidadeCorrespondencia": 3550,
  "codCidadeIbgeCidadeCorrespondencia": "3550308", "codigoPaisIbge": "1058",
  "logradouroCorrespondencia": "Rua das Flores", "numeroCorrespondencia": "100", "cepCorrespondencia": "01001000",
  "bairroCorrespondencia": "Centro", "idsClassificacao": [1, 2], "chaveQueNinguemLe": {"x": 1}
})";

// A product with every key the reader takes: two branch blocks, the first with two tables.
const char *const produtoJson = R"({
  "tabelasPreco": [
    {"tabelasPrecos": [
       {"idTabela": 1, "idFilial": 10, "margemBrutaVenda": 30.0, "percentualComissao": 2.5, "nomeTabela": "Varejo",
        "preco": 12.9, "descontoMinimo": 0.0, "descontoMaximo": 10.0},
       {"idTabela": 2, "idFilial": 10, "nomeTabela": "Atacado", "preco": 11.5}],
     "idEmpresa": 10, "nomeFantasia": "Loja Centro", "razaoSocial": "Loja Centro Ltda"},
    {"tabelasPrecos": [{"idTabela": 1, "idFilial": 20, "preco": 99.0}], "idEmpresa": 20}
  ],
  "eans": ["7891000100103", "7891000100110"],
  "idProduto": 101,
  "idOrganizacao": 102,
  "nomeProduto": "nomeProduto",
  "nomeLojaVirtual": "nomeLojaVirtual",
  "nomeProdutoEtiqueta": "nomeProdutoEtiqueta",
  "composicaoCustoOperacional": 6.5,
  "composicaoCustoImposto": 7.5,
  "precoMinimoVenda": 8.5,
  "tipoAliquotaICMS": "tipoAliquotaICMS",
  "valorAliquotaICMS": 10.5,
  "ativado": "ativado",
  "idFuncionarioCadastro": 112,
  "nomeFuncionarioCadastro": "nomeFuncionarioCadastro",
  "dataCadastro": "2024-05-15T10:20:30",
  "idMarca": 115,
  "descMarca": "descMarca",
  "balanca": 117,
  "margemBrutaVenda": 18.5,
  "pesoBruto": 19.5,
  "pesoLiquido": 20.5,
  "pontuacaoProgramaFidelidade": 21.5,
  "localEstoque": "localEstoque",
  "qtdProdutosFilhos": 123,
  "idUnd": 124,
  "nomeUnidadeVenda": "nomeUnidadeVenda",
  "idCSOSN": 126,
  "idPis": 127,
  "idCofins": 128,
  "idIPI": 129,
  "ncm": "ncm",
  "idOrigemICMS": 131,
  "iva": 32.5,
  "idSituacaoICMS": 133,
  "calculaTaxaServico": 134,
  "valorPercentualTaxaServico": 35.5,
  "prazoDiasValidade": 136,
  "referencia": "referencia",
  "nomeProdutoNotaFiscal": "nomeProdutoNotaFiscal",
  "nomeProdutoCupom": "nomeProdutoCupom",
  "idFornecedor": 140,
  "permiteQtdAdicional": 141,
  "percentualReducaoBaseCalculoICMS": 42.5,
  "aliquotaFundoCombatePobreza": 43.5,
  "codigoANP": "codigoANP",
  "descricaoANP": "descricaoANP",
  "aliquotaIPI": 46.5,
  "percentualGLPNacional": 47.5,
  "percentualGLPImportado": 48.5,
  "comissaoVenda": 49.5,
  "descTIPOICMS": "descTIPOICMS",
  "descCST": "descCST",
  "codigoCST": "codigoCST",
  "descOrigemICMS": "descOrigemICMS",
  "descCSOSN": "descCSOSN",
  "descIPI": "descIPI",
  "descPIS": "descPIS",
  "descCOFINS": "descCOFINS",
  "idPKComposicao": 158,
  "cfopEstadual": "cfopEstadual",
  "cfopInterEstadual": "cfopInterEstadual",
  "aliquotaPIS": 61.5,
  "aliquotaCOFINS": 62.5,
  "cest": "cest",
  "cfopsaT2": "cfopsaT2",
  "csosnsaT2": 165,
  "descCSOSNSAT2": "descCSOSNSAT2",
  "cbsCst": "cbsCst",
  "cbsClassificacao": "cbsClassificacao",
  "cbsAliquota": 69.5,
  "ibsEstadualAliquota": 70.5,
  "ibsMunicipalAliquota": 71.5,
  "lojaVirtualAtivo": "lojaVirtualAtivo",
  "lojaVirtualProdutoUsado": "lojaVirtualProdutoUsado",
  "requerSelecaoAdicional": 174,
  "adicionalObrigatorio": 175,
  "msgPadraoNFe": "msgPadraoNFe",
  "qtdParaPrecoAtacado": 77.5,
  "fatorConversaoCompras": 78.5,
  "naoDisponibilizaVenda": 179,
  "codigoNFePersonalizado": "codigoNFePersonalizado",
  "impostoAplicado": 81.5,
  "naoGerenciaEstoque": 182,
  "integraLojaVirtual": "integraLojaVirtual",
  "descricaoLojaVirtual": "descricaoLojaVirtual",
  "estoqueMinimo": 85.5
})";

// A service order with one line of each kind and one attachment.
const char *const osJson = R"({
  "servicos": [{"descricaoServicoAdicional": "troca de tela", "descricaoServicoPrincipal": "Manutenção",
                "idFilial": 10, "idOrganizacao": 1, "idOs": 112, "idOsServico": 501, "idServico": 7,
                "preco": 50, "sequencia": 1, "tecnicoResponsavel": 3, "servico": "Manutenção"}],
  "produtos": [{"descricao": "Tela", "idFilial": 10, "idOrganizacao": 1, "idOs": 112, "idOsProduto": 601,
                "idProduto": 9, "preco": 250.0, "precoCusto": 120.0, "qtd": 1.0, "sequencia": 1, "local": "A1"}],
  "medias": [{"base64Content": "aGVsbG8=", "key": "foto1", "mimeType": "image/png"}],
  "idcontareceberos": 101,
  "tecnicoresponsavel": "tecnicoresponsavel",
  "totalprodutos": 3.5,
  "totalservicos": 4.5,
  "cidadecliente": "cidadecliente",
  "formapagamento": "formapagamento",
  "qtdcfesemitidos": 107,
  "faturada": "faturada",
  "descServicosExecutados": "descServicosExecutados",
  "descProdutosUtilizados": "descProdutosUtilizados",
  "dadoscompracliente": "dadoscompracliente",
  "idOs": 112,
  "idOrganizacao": 113,
  "idFilial": 114,
  "idCliente": 115,
  "idFormaPagamento": 116,
  "statusOs": "statusOs",
  "dataEmissao": "2024-05-19T10:20:30",
  "dataEmissaoBd": "2024-05-20T10:20:30",
  "descricaoProblemaRelatado": "descricaoProblemaRelatado",
  "descricaoProblemaEncontrado": "descricaoProblemaEncontrado",
  "obs": "obs",
  "status": "status",
  "idFuncionarioEmissao": 124,
  "idFuncionarioUltimaEdicao": 125,
  "dataUltimaEdicao": "2024-05-27T10:20:30",
  "idFuncionarioExclusao": 127,
  "dataExclusao": "2024-05-01T10:20:30",
  "idTecnicoResponsavel": 129,
  "idVeiculo": 130,
  "idEquipamento": 131,
  "placa": "placa",
  "serie": "serie",
  "idTabelaPrecosProdutos": 134,
  "proximaRevisao": "proximaRevisao",
  "idContaReceber": 136,
  "dataAtualizacaoContaReceber": "2024-05-10T10:20:30",
  "idFuncionarioFaturamento": 138,
  "qtdParcelamentoFaturamento": 139,
  "atendimento": "atendimento",
  "km": "km",
  "informacoesGeraisOs": "informacoesGeraisOs",
  "razaoSocial": "razaoSocial",
  "cpf": "cpf",
  "fantasia": "fantasia",
  "nome": "nome",
  "tipoPessoa": "tipoPessoa",
  "cnpj": "cnpj",
  "ie": "ie",
  "cepCorrespondencia": "cepCorrespondencia",
  "emailsRecebeNfe": "emailsRecebeNfe",
  "bairroCorrespondencia": "bairroCorrespondencia",
  "numeroCorrespondencia": "numeroCorrespondencia",
  "logradouroCorrespondencia": "logradouroCorrespondencia",
  "telefoneFixo": "telefoneFixo",
  "telefoneCelular": "telefoneCelular",
  "nomeIndentificacaoFilial": "nomeIndentificacaoFilial",
  "nomeFantasiaFilial": "nomeFantasiaFilial",
  "foneFilial": "foneFilial",
  "logradouroFilial": "logradouroFilial",
  "numeroFilial": "numeroFilial",
  "cidadeFilial": "cidadeFilial",
  "ufFilial": "ufFilial",
  "cepFilial": "cepFilial"
})";

// One account that feeds both account readers: it carries both ids, both persons and both amounts.
// The pairs differ (5 and 6, 42 and 43, 300 and 400), so the value read shows which key a reader
// took. Keep them different when editing.
const char *const contaJson = R"({
  "idContaPagar": 5, "idContaReceber": 6, "idFilial": 10,
  "fornecedor": {"idPessoa": 42, "nome": "Fornecedor"}, "cliente": {"idPessoa": 43, "nome": "Cliente"},
  "valor": 300.0, "valorTotal": 400.0, "descricao": "Aluguel",
  "dataVencimento": "2024-06-10T00:00:00", "dataLancamento": "2024-05-10T00:00:00", "qtdParcelamento": 2,
  "parcelas": [
    {"idContaParcelamento": 1, "idConta": 5, "numeroParcela": 1, "valorParcela": 150.0,
     "dataVencimento": "2024-06-10T00:00:00", "dataPagamento": "2024-06-09T14:00:00", "parcelaPaga": true},
    {"idContaParcelamento": 2, "idConta": 5, "numeroParcela": 2, "valorParcela": 150.0,
     "dataVencimento": "2024-07-10T00:00:00", "dataPagamento": null, "parcelaPaga": false}],
  "dataPagamento": null, "contaPaga": false
})";

// Returns a newly parsed value on each call, so the caller owns it and may change it, as precoPdv
// does when it appends a block.
Json fixture(const char *text) { return Json::parse(text); }

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one named like it plus _data,
// so the two names must be changed together. pessoasConstructor has no such partner and runs once,
// without rows.
class RecordsRegistersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pessoas_data();
    void pessoas();
    void pessoasConstructor();
    void produto_data();
    void produto();
    void precoPdv_data();
    void precoPdv();
    void paises_data();
    void paises();
    void os_data();
    void os();
    void registers_data();
    void registers();
    void contas_data();
    void contas();
};

// An empty patch reads the fixture as it stands. Otherwise the patch is a JSON object whose keys
// are paths into the fixture and whose values replace what is there; the value "$absent" takes the
// key out, which is a different case from setting it to null.
void RecordsRegistersTest::pessoas_data()
{
    // The columns must exist before the first newRow, because the values streamed into a row fill
    // them in order: patch, field, expected.
    addColumns();
    QTest::newRow("whole: id") << "" << "idPessoa" << "42";
    QTest::newRow("whole: kind") << "" << "tipoPessoa" << "PF";
    // The rows name the struct member, not the JSON key. Here the member celular has to be filled
    // from the key telefoneCelular.
    QTest::newRow("whole: mobile from telefoneCelular") << "" << "celular" << "11999990000";
    // This key ends in Correspondia while its neighbours end in Correspondencia. Key lookup is
    // exact, so the fixture has to keep this spelling for the reader to find the value.
    QTest::newRow("whole: UF from siglaUfCorrespondia") << "" << "siglaUf" << "SP";
    QTest::newRow("whole: city") << "" << "nomeCidade" << "São Paulo";
    QTest::newRow("whole: city id") << "" << "idCidade" << "3550";
    QTest::newRow("whole: IBGE city") << "" << "codCidadeIbge" << "3550308";
    QTest::newRow("whole: street") << "" << "logradouro" << "Rua das Flores";
    QTest::newRow("whole: cep") << "" << "cep" << "01001000";
    QTest::newRow("whole: district") << "" << "bairro" << "Centro";
    QTest::newRow("whole: birth") << "" << "dataNascimento" << "1990-03-15T00:00:00";
    QTest::newRow("whole: classifications") << "" << "idsClassificacao" << "[1,2]";
    // The id is required and must be a JSON number: null, a missing key and the text "42" each
    // fail the read, with no conversion from text.
    QTest::newRow("id null fails") << R"({"/idPessoa": null})" << "idPessoa" << "FAIL";
    QTest::newRow("id absent fails") << R"({"/idPessoa": "$absent"})" << "idPessoa" << "FAIL";
    QTest::newRow("id as text fails") << R"({"/idPessoa": "42"})" << "idPessoa" << "FAIL";
    // The birth date is lenient about content but strict about type. Text that is not in the
    // expected form, such as 15/03/1990, gives none, while a number in its place fails the person.
    QTest::newRow("birth empty text gives none") << R"({"/dataNascimento": ""})" << "dataNascimento" << "none";
    QTest::newRow("birth day first gives none") << R"({"/dataNascimento": "15/03/1990"})" << "dataNascimento" << "none";
    QTest::newRow("birth as number fails") << R"({"/dataNascimento": 19900315})" << "dataNascimento" << "FAIL";
    // Absent and null both end as an empty list, so code using the person has one case to handle.
    // The elements are strict: a single text, or 2.0, which JSON holds as a real, fails the whole
    // read.
    QTest::newRow("classifications absent give empty") << R"({"/idsClassificacao": "$absent"})" << "idsClassificacao" << "[]";
    QTest::newRow("classifications null give empty") << R"({"/idsClassificacao": null})" << "idsClassificacao" << "[]";
    QTest::newRow("classification text fails") << R"({"/idsClassificacao": [1, "2"]})" << "idsClassificacao" << "FAIL";
    QTest::newRow("classification real fails") << R"({"/idsClassificacao": [1, 2.0]})" << "idsClassificacao" << "FAIL";
    // These keys have no member to compare, yet their type is still checked on reading. The rows
    // therefore look at idPessoa: 42 means the read went through, FAIL means the unused key
    // stopped it.
    QTest::newRow("dropped credit limit whole number passes") << R"({"/limiteCredito": 100})" << "idPessoa" << "42";
    QTest::newRow("dropped credit limit as text fails") << R"({"/limiteCredito": "100"})" << "idPessoa" << "FAIL";
    QTest::newRow("dropped UF IBGE as number fails") << R"({"/codIbgeUfCorrespondencia": 35})" << "idPessoa" << "FAIL";
}

void RecordsRegistersTest::pessoas()
{
    // Maps the field names used in the rows to functions that print that member. A row can name
    // just what is listed here, so a new row on another member needs an entry first. Being static,
    // the map is built once and serves all rows.
    static const Fields<Pessoas> fields = {FIELD(idPessoa), FIELD(tipoPessoa), FIELD(celular), FIELD(siglaUf), FIELD(nomeCidade),
                                           FIELD(idCidade), FIELD(codCidadeIbge), FIELD(logradouro), FIELD(cep), FIELD(bairro),
                                           FIELD(dataNascimento), FIELD(idsClassificacao)};
    check<Pessoas>(fixture(pessoaJson), fields, Pessoas::fromJson);
}

void RecordsRegistersTest::pessoasConstructor()
{
    // Only the id: every text and date none, no classification.
    const Pessoas soId = Pessoas::fromJson(Json::parse(R"({"idPessoa": 7})"));
    // The id is the one key given, which also shows that a person can be read without any of the
    // others.
    QCOMPARE(soId.idPessoa, 7);
    // The negation tests whether a value is present. An optional holding an empty text would count
    // as present and fail here, so missing keys must give none and not "".
    QVERIFY(!soId.nome && !soId.documento && !soId.dataNascimento && !soId.siglaUf);
    QVERIFY(soId.idsClassificacao.isEmpty());

    // The eight values of a builder; the rest none unless given by name.
    const Pessoas oito(0, QStringLiteral("12345678909"), QStringLiteral("Tomador"), QStringLiteral("Rua A"),
                       QStringLiteral("1"), QStringLiteral("3550308"), QStringLiteral("01001000"),
                       QStringLiteral("Centro"));
    // Zero is kept as given and is not turned into none. The seven arguments after the id are
    // texts, so swapping two of them would still compile; comparing by member name catches a
    // shift, for example when the sixth argument no longer arrives in codCidadeIbge.
    QCOMPARE(oito.idPessoa, 0);
    QCOMPARE(oito.documento, QStringLiteral("12345678909"));
    QCOMPARE(oito.nome, QStringLiteral("Tomador"));
    QCOMPARE(oito.codCidadeIbge, QStringLiteral("3550308"));
    QCOMPARE(oito.bairro, QStringLiteral("Centro"));
    // Members outside the eight arguments must come from defaults of none, whether they hold text
    // or a number.
    QVERIFY(!oito.tipoPessoa && !oito.email && !oito.idCidade);
    QVERIFY(oito.idsClassificacao.isEmpty());

}

// In the fixture most texts repeat their own key and the numbers differ between neighbours, so a
// reader that takes the wrong key shows up in the value: idUnd must give 124, not the 123 of
// qtdProdutosFilhos beside it.
void RecordsRegistersTest::produto_data()
{
    addColumns();
    QTest::newRow("whole: id") << "" << "idProduto" << "101";
    QTest::newRow("whole: name") << "" << "nomeProduto" << "nomeProduto";
    QTest::newRow("whole: unit id") << "" << "idUnd" << "124";
    QTest::newRow("whole: iva") << "" << "iva" << "32.5";
    QTest::newRow("whole: cbs rate") << "" << "cbsAliquota" << "69.5";
    QTest::newRow("whole: wholesale quantity") << "" << "qtdParaPrecoAtacado" << "77.5";
    // The codes are JSON texts and are printed without quotes, so the expected value looks like a
    // list of numbers although the elements are not numbers.
    QTest::newRow("whole: eans") << "" << "eans" << "[7891000100103,7891000100110]";
    // Blocks are separated by semicolons and tables by commas. The second block has neither a
    // nomeFantasia nor a nomeTabela: the first prints none, the second is plain empty text, which
    // leaves the two spaces in "1  99".
    QTest::newRow("whole: blocks") << "" << "blocos" << "10:Loja Centro:[1 Varejo 12.9,2 Atacado 11.5];20:none:[1  99]";
    // Order of the amounts: gross margin, commission, minimum discount, maximum discount. The
    // fixture's 30.0 and 0.0 print as 30 and 0.
    QTest::newRow("whole: table amounts") << "" << "tabela0" << "30/2.5/0/10";
    // Both lists of a product are required, unlike idsClassificacao of a person, where a missing
    // list is read as empty. An empty list is accepted, as the row "empty lists" shows.
    QTest::newRow("blocks null fail") << R"({"/tabelasPreco": null})" << "idProduto" << "FAIL";
    QTest::newRow("blocks absent fail") << R"({"/tabelasPreco": "$absent"})" << "idProduto" << "FAIL";
    QTest::newRow("eans absent fail") << R"({"/eans": "$absent"})" << "idProduto" << "FAIL";
    QTest::newRow("ean as number fails") << R"({"/eans": [7891000100103]})" << "idProduto" << "FAIL";
    QTest::newRow("empty lists") << R"({"/tabelasPreco": [], "/eans": []})" << "blocos" << "";
    // idOrganizacao has no member to compare, but it is still a required number, so null in it
    // fails the product.
    QTest::newRow("organisation null fails although dropped") << R"({"/idOrganizacao": null})" << "idProduto" << "FAIL";
    // A JSON integer is widened to a real, but text is not parsed as a number, whatever decimal
    // sign it uses.
    QTest::newRow("iva whole number reads as real") << R"({"/iva": 5})" << "iva" << "5";
    QTest::newRow("iva as text fails") << R"({"/iva": "5,0"})" << "iva" << "FAIL";
    // For this unused date the reader checks that it is text and does not look at the content, so
    // "ontem" passes and 5 fails. The unused payment date of an account is stricter; see
    // contas_data.
    QTest::newRow("dropped date as text that is no date passes") << R"({"/dataCadastro": "ontem"})" << "idProduto" << "101";
    QTest::newRow("dropped date as number fails") << R"({"/dataCadastro": 5})" << "idProduto" << "FAIL";
    // Inside a price table null falls back to 0 or empty text rather than none, so after reading,
    // a null price cannot be told from a price of 0.
    QTest::newRow("price null gives 0") << R"({"/tabelasPreco/0/tabelasPrecos/0/preco": null})" << "tabela0preco" << "0";
    QTest::newRow("table name null gives empty") << R"({"/tabelasPreco/0/tabelasPrecos/0/nomeTabela": null})" << "tabela0nome" << "";
    // The member is called idTabelaPreco but the JSON key is idTabela. The patch replaces the
    // whole second table of the first block with one that uses the member's name, so the required
    // key is missing and the read fails.
    QTest::newRow("table with idTabelaPreco and no idTabela fails")
        << R"({"/tabelasPreco/0/tabelasPrecos/1": {"idTabelaPreco": 2, "idFilial": 10}})" << "idProduto" << "FAIL";
    // An error deep in the lists fails the whole product; the bad table or block is not skipped.
    // The paths here point into the second block, which shows that reading goes on past the first.
    QTest::newRow("a bad table fails the product") << R"({"/tabelasPreco/1/tabelasPrecos/0/preco": "99"})" << "idProduto" << "FAIL";
    QTest::newRow("block without tables fails") << R"({"/tabelasPreco/1/tabelasPrecos": "$absent"})" << "idProduto" << "FAIL";
    QTest::newRow("block element not an object fails") << R"({"/tabelasPreco/1": 20})" << "idProduto" << "FAIL";
}

void RecordsRegistersTest::produto()
{
    // Plain members use FIELD. Nested lists are flattened to one line of text by a lambda, so a
    // single row can check the number, order and content of blocks and tables at once.
    static const Fields<Produto> fields = {
        FIELD(idProduto), FIELD(nomeProduto), FIELD(idUnd), FIELD(iva), FIELD(cbsAliquota), FIELD(qtdParaPrecoAtacado), FIELD(eans),
        {QStringLiteral("blocos"),
         [](const Produto &p) {
             // With no blocks the loop does not run and the join gives "", which is what the row
             // "empty lists" expects.
             QStringList blocos;
             for (const auto &b : p.tabelasPreco) {
                 QStringList tabelas;
                 for (const auto &t : b.tabelasPrecos)
                     tabelas << QStringLiteral("%1 %2 %3").arg(t.idTabelaPreco).arg(t.nomeTabela).arg(t.preco);
                 // The two texts go into one arg call, which fills both places in one pass.
                 // Chained calls would scan the inserted branch name again and could replace a %3
                 // contained in it.
                 blocos << QStringLiteral("%1:%2:[%3]").arg(b.idEmpresa).arg(show(b.nomeFantasia), tabelas.join(u','));
             }
             return blocos.join(u';');
         }},
        {QStringLiteral("tabela0"),
         [](const Produto &p) {
             // at(0) requires a first block with a first table. The row that empties the lists
             // therefore reads blocos and not one of the tabela0 fields.
             const auto &t = p.tabelasPreco.at(0).tabelasPrecos.at(0);
             return QStringLiteral("%1/%2/%3/%4")
                 .arg(t.margemBrutaVenda)
                 .arg(t.percentualComissao)
                 .arg(t.descontoMinimo)
                 .arg(t.descontoMaximo);
         }},
        {QStringLiteral("tabela0preco"), [](const Produto &p) { return show(p.tabelasPreco.at(0).tabelasPrecos.at(0).preco); }},
        {QStringLiteral("tabela0nome"), [](const Produto &p) { return p.tabelasPreco.at(0).tabelasPrecos.at(0).nomeTabela; }},
    };
    check<Produto>(fixture(produtoJson), fields, Produto::fromJson);
}

void RecordsRegistersTest::precoPdv_data()
{
    // This test has its own columns, since its input is a branch and not a patch to the JSON.
    QTest::addColumn<int>("idFilial");
    QTest::addColumn<QString>("idTabelaPrecoPdv"); // "" for none
    QTest::addColumn<QString>("expected");
    // The lookup goes in two steps, first the block of the branch and then the table in that
    // block. Table 1 exists in both blocks, so 12.9 for branch 10 and 99 for branch 20 show that
    // the branch is taken into account.
    QTest::newRow("first table of the branch") << 10 << "1" << "12.9";
    QTest::newRow("second table of the branch") << 10 << "2" << "11.5";
    QTest::newRow("other branch") << 20 << "1" << "99";
    QTest::newRow("no block for the branch") << 30 << "1" << "none";
    // Table 3 does exist in the extra block that precoPdv appends for branch 10, at a price of 1.
    // Expecting none shows that the search stays in the first matching block and does not go on to
    // the next.
    QTest::newRow("no such table in the block") << 10 << "3" << "none";
    QTest::newRow("branch without a point-of-sale table") << 10 << "" << "none";
}

void RecordsRegistersTest::precoPdv()
{
    QFETCH(int, idFilial);
    QFETCH(QString, idTabelaPrecoPdv);
    QFETCH(QString, expected);
    // A local copy that is extended before the read, so the added block passes through the same
    // reader as the others.
    Json produto = fixture(produtoJson);
    // A second block of branch 10 must not be looked at: the first match wins.
    produto["tabelasPreco"].push_back(Json::parse(
        R"({"tabelasPrecos": [{"idTabela": 3, "idFilial": 10, "preco": 1.0}], "idEmpresa": 10})"));
    const Produto p = Produto::fromJson(produto);
    // The branch is built by hand, without JSON, and the test sets just the id and, where given,
    // the point-of-sale table.
    Filiais filial;
    filial.idFilial = idFilial;
    // toInt on empty text returns 0, which would set a table id of 0. Skipping the assignment
    // leaves the member at none, the case that the last row is about.
    if (!idTabelaPrecoPdv.isEmpty())
        filial.idTabelaPrecoPdv = idTabelaPrecoPdv.toInt();
    // A missing price must print as none. A result of 0 would differ, because it would read as a
    // real price.
    QCOMPARE(show(p.precoPdv(filial)), expected);
}

void RecordsRegistersTest::paises_data()
{
    addColumns();
    QTest::newRow("whole") << "" << "pais" << "Brasil";
    QTest::newRow("whole: code") << "" << "codigoIbge" << "1058";
    // idPais is required even though the field map has no entry for it, so the failure is seen
    // through pais.
    QTest::newRow("without idPais fails") << R"({"/idPais": "$absent"})" << "pais" << "FAIL";
    QTest::newRow("name null gives none") << R"({"/pais": null})" << "pais" << "none";
}

void RecordsRegistersTest::paises()
{
    static const Fields<Paises> fields = {FIELD(pais), FIELD(codigoIbge)};
    // The fixture is short enough to stand here; the rows patch it in the same way as the larger
    // ones.
    check<Paises>(fixture(R"({"idPais": 1, "pais": "Brasil", "codigoIbge": "1058"})"), fields, Paises::fromJson);
}

void RecordsRegistersTest::os_data()
{
    addColumns();
    QTest::newRow("whole: id") << "" << "idOs" << "112";
    // The order carries two similar keys, idcontareceberos with 101 and idContaReceber with 136.
    // The values differ, so a mix-up between them would show.
    QTest::newRow("whole: receivable of the order") << "" << "idcontareceberos" << "101";
    QTest::newRow("whole: issued") << "" << "dataEmissao" << "2024-05-19T10:20:30";
    QTest::newRow("whole: cnpj") << "" << "cnpj" << "cnpj";
    QTest::newRow("whole: branch city") << "" << "cidadeFilial" << "cidadeFilial";
    // Three parts divided by bars: services as S, id, price and additional description; products
    // as P, id, price and location; attachments as M, key and type. The price 250.0 prints as 250.
    QTest::newRow("whole: lines") << "" << "linhas" << "S501 50 troca de tela|P601 250 A1|M foto1 image/png";
    // The attachment list must be present as a list. An empty one is accepted and leaves the last
    // part blank, so the expected text ends in a bar.
    QTest::newRow("medias absent fail") << R"({"/medias": "$absent"})" << "idOs" << "FAIL";
    QTest::newRow("medias null fail") << R"({"/medias": null})" << "idOs" << "FAIL";
    QTest::newRow("medias empty") << R"({"/medias": []})" << "linhas" << "S501 50 troca de tela|P601 250 A1|";
    QTest::newRow("servicos absent fail") << R"({"/servicos": "$absent"})" << "idOs" << "FAIL";
    // Null and absent both become 0 here rather than none, while text in the same key still fails
    // the order.
    QTest::newRow("receivable null gives 0") << R"({"/idcontareceberos": null})" << "idcontareceberos" << "0";
    QTest::newRow("receivable absent gives 0") << R"({"/idcontareceberos": "$absent"})" << "idcontareceberos" << "0";
    QTest::newRow("receivable as text fails") << R"({"/idcontareceberos": "12"})" << "idcontareceberos" << "FAIL";
    // The two descriptions of a service line have different rules: the additional one must not be
    // null, the main one may be null or missing without changing the rest of the line.
    QTest::newRow("service line without additional description fails")
        << R"({"/servicos/0/descricaoServicoAdicional": null})" << "idOs" << "FAIL";
    QTest::newRow("service line with a null main description") << R"({"/servicos/0/descricaoServicoPrincipal": null})"
        << "linhas" << "S501 50 troca de tela|P601 250 A1|M foto1 image/png";
    QTest::newRow("service line without a main description")
        << R"({"/servicos/0/descricaoServicoPrincipal": "$absent"})" << "linhas" << "S501 50 troca de tela|P601 250 A1|M foto1 image/png";
    QTest::newRow("service price real") << R"({"/servicos/0/preco": 50.5})" << "linhas" << "S501 50.5 troca de tela|P601 250 A1|M foto1 image/png";
    QTest::newRow("service price as text fails") << R"({"/servicos/0/preco": "50"})" << "idOs" << "FAIL";
    // The patch replaces the whole product line, so keys such as idProduto and local are missing
    // while three others are null. Just the line id is needed; the values printed after it come
    // out as none.
    QTest::newRow("product line with only its id")
        << R"({"/produtos/0": {"idOsProduto": 601, "descricao": null, "preco": null, "qtd": null}})" << "produto0" << "601 none none none";
    // The fields of produto0 are id, description, price and quantity, so the patched integer 50
    // must appear third, read as a real.
    QTest::newRow("product price whole number reads as real") << R"({"/produtos/0/preco": 50})" << "produto0" << "601 Tela 50 1";
    QTest::newRow("product price as text fails") << R"({"/produtos/0/preco": "50"})" << "idOs" << "FAIL";
    QTest::newRow("media without mimeType fails") << R"({"/medias/0/mimeType": "$absent"})" << "idOs" << "FAIL";
    // The issue date follows the same rule as a person's birth date: text in another form gives
    // none, a wrong JSON type fails the read.
    QTest::newRow("issued empty gives none") << R"({"/dataEmissao": ""})" << "dataEmissao" << "none";
    QTest::newRow("issued other form gives none") << R"({"/dataEmissao": "19/05/2024"})" << "dataEmissao" << "none";
    QTest::newRow("issued as number fails") << R"({"/dataEmissao": 20240519})" << "dataEmissao" << "FAIL";
    QTest::newRow("id absent fails") << R"({"/idOs": "$absent"})" << "idOs" << "FAIL";
}

void RecordsRegistersTest::os()
{
    static const Fields<OS> fields = {
        FIELD(idOs), FIELD(idcontareceberos), FIELD(dataEmissao), FIELD(cnpj), FIELD(cidadeFilial),
        {QStringLiteral("linhas"),
         [](const OS &o) {
             // One list of pieces per kind of line, so an empty kind still keeps its place between
             // the bars.
             QStringList s, p, m;
             for (const auto &l : o.servicos)
                 s << QStringLiteral("S%1 %2 %3").arg(l.idOsServico).arg(l.preco).arg(l.descricaoServicoAdicional);
             for (const auto &l : o.produtos)
                 p << QStringLiteral("P%1 %2 %3").arg(l.idOsProduto).arg(show(l.preco), show(l.local));
             for (const auto &l : o.medias)
                 m << QStringLiteral("M %1 %2").arg(l.key, l.mimeType);
             // The outer join works on three strings even when one is empty, so the number of bars
             // is constant and a missing kind can be seen in the comparison.
             return QStringList{s.join(u','), p.join(u','), m.join(u',')}.join(u'|');
         }},
        {QStringLiteral("produto0"),
         [](const OS &o) {
             // at(0) requires a product line; the rows that name produto0 replace or patch that
             // line but leave the list filled.
             const auto &l = o.produtos.at(0);
             return QStringLiteral("%1 %2 %3 %4").arg(l.idOsProduto).arg(show(l.descricao), show(l.preco), show(l.qtd));
         }},
    };
    check<OS>(fixture(osJson), fields, OS::fromJson);
}

// The six registers share one table: the record kind is the first word of the field.
void RecordsRegistersTest::registers_data()
{
    // A field is either a bare kind, which compares a line made of several members, or a kind with
    // a member after a dot, which compares that member alone.
    addColumns();
    QTest::newRow("servico whole") << "" << "servico" << "7 Formatação 80 2024-05-01T10:00:00 ativo none";
    // The expected text has lost the .123 milliseconds but keeps the offset -03:00, so the time is
    // not converted to UTC or to local time.
    QTest::newRow("servico iso date") << R"({"/dataCadastro": "2024-05-02T08:30:00.123-03:00"})" << "servico.dataCadastro" << "2024-05-02T08:30:00-03:00";
    // Dates of a service are strict: null gives none, but text that is no ISO date fails, and so
    // does empty text. In a person or an order the same texts would give none.
    QTest::newRow("servico day first date fails") << R"({"/dataCadastro": "02/05/2024"})" << "servico" << "FAIL";
    QTest::newRow("servico null date") << R"({"/dataCadastro": null})" << "servico.dataCadastro" << "none";
    QTest::newRow("servico empty date fails") << R"({"/dataExclusao": ""})" << "servico" << "FAIL";
    QTest::newRow("servico price whole number") << R"({"/preco": 30})" << "servico.preco" << "30";
    QTest::newRow("servico price text fails") << R"({"/preco": "30,0"})" << "servico" << "FAIL";
    QTest::newRow("servico status as bool fails") << R"({"/status": true})" << "servico" << "FAIL";

    // The status becomes a bool by exact comparison with the text "True". Other input, be it
    // "true", JSON true, null, an object or no key at all, gives false and does not fail, whereas
    // the id of the same record stays strict.
    QTest::newRow("responsavel True") << "" << "responsavel" << "3 João true";
    QTest::newRow("responsavel lower case") << R"({"/status": "true"})" << "responsavel" << "3 João false";
    QTest::newRow("responsavel False") << R"({"/status": "False"})" << "responsavel" << "3 João false";
    QTest::newRow("responsavel JSON true") << R"({"/status": true})" << "responsavel" << "3 João false";
    QTest::newRow("responsavel null") << R"({"/status": null})" << "responsavel" << "3 João false";
    QTest::newRow("responsavel absent") << R"({"/status": "$absent"})" << "responsavel" << "3 João false";
    QTest::newRow("responsavel object status") << R"({"/status": {"a": 1}})" << "responsavel" << "3 João false";
    QTest::newRow("responsavel id null fails") << R"({"/idResponsavel": null})" << "responsavel" << "FAIL";

    // Equipment and vehicle have nearly the same JSON but different date rules: 01/05/2024 fails
    // the equipment and gives none in the vehicle. Sharing one date reader between them would
    // break one of the two sets of rows.
    QTest::newRow("equipamento whole") << "" << "equipamento" << "11 SN-1 4 2024-05-01T10:00:00 8";
    QTest::newRow("equipamento day first fails") << R"({"/dataCadastro": "01/05/2024"})" << "equipamento" << "FAIL";
    QTest::newRow("veiculo whole") << "" << "veiculo" << "12 ABC1D23 4 2024-05-01T10:00:00 8";
    QTest::newRow("veiculo day first gives none") << R"({"/dataCadastro": "01/05/2024"})" << "veiculo" << "12 ABC1D23 4 none 8";
    QTest::newRow("veiculo date as number fails") << R"({"/dataCadastro": 1})" << "veiculo" << "FAIL";
    QTest::newRow("veiculo plate as number fails") << R"({"/placa": 1})" << "veiculo" << "FAIL";

    QTest::newRow("fabricante whole") << "" << "fabricante" << "21 Samsung 1 true 2024-05-01T10:00:00";
    // The case-sensitive "True" rule applies here as well, so "TRUE" reads as false.
    QTest::newRow("fabricante TRUE is not True") << R"({"/status": "TRUE"})" << "fabricante" << "21 Samsung 1 false 2024-05-01T10:00:00";
    QTest::newRow("fabricante id null fails") << R"({"/idOsFabricante": null})" << "fabricante" << "FAIL";
    // The exclusion date is not part of the compared line, but its text is still parsed, and a bad
    // one fails the record.
    QTest::newRow("fabricante bad date fails") << R"({"/dataExclusao": "amanhã"})" << "fabricante" << "FAIL";

    QTest::newRow("modelo whole") << "" << "modelo" << "31 Galaxy 2024-05-01T10:00:00 true 2";
    // The model's date turns the service rule round: absent or null fails, while text that is no
    // date is accepted and gives none. A JSON number fails in both.
    QTest::newRow("modelo date absent fails") << R"({"/dataRegistroBd": "$absent"})" << "modelo" << "FAIL";
    QTest::newRow("modelo date null fails") << R"({"/dataRegistroBd": null})" << "modelo" << "FAIL";
    QTest::newRow("modelo date no date") << R"({"/dataRegistroBd": "sem data"})" << "modelo" << "31 Galaxy none true 2";
    QTest::newRow("modelo date as number fails") << R"({"/dataRegistroBd": 1})" << "modelo" << "FAIL";
}

void RecordsRegistersTest::registers()
{
    QFETCH(QString, patch);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    // Takes the text before the first dot, so "servico.preco" gives "servico"; a field without a
    // dot is returned whole.
    const QString kind = field.section(u'.', 0, 0);
    // Parses and patches one of the record texts below. It captures the row's patch by reference,
    // so a branch has to supply nothing but its JSON.
    const auto base = [&](const char *text) { return patched(fixture(text), patch); };
    // The read has to happen inside this callback, because outcome is what turns a failing read
    // into the text that the FAIL rows expect.
    const QString got = outcome([&]() -> QString {
        if (kind == "servico") {
            const auto s = Servico::fromJson(base(R"({"idServico": 7, "idOrganizacao": 1, "nome": "Formatação",
                "preco": 80.0, "dataCadastro": "2024-05-01T10:00:00", "idFuncionarioCadastro": 2, "status": "ativo",
                "dataExclusao": null, "idFuncionarioExclusao": null})"));
            // The member fields are tested before the full line, which is the fallback for the
            // bare kind.
            if (field == "servico.dataCadastro")
                return show(s.dataCadastro);
            if (field == "servico.preco")
                return show(s.preco);
            // The order here must match the expected text: id, name, price, registration date,
            // status, exclusion date. The last is null in the fixture and prints none.
            return QStringList{show(s.idServico), show(s.nome), show(s.preco), show(s.dataCadastro), show(s.status),
                               show(s.dataExclusao)}
                .join(u' ');
        }
        if (kind == "responsavel") {
            const auto r = Responsavel::fromJson(base(R"({"idResponsavel": 3, "nome": "João", "status": "True"})"));
            return QStringList{show(r.idResponsavel), show(r.nome), show(r.status)}.join(u' ');
        }
        if (kind == "equipamento") {
            // The employee, status and organisation keys complete the record but are not printed,
            // so a change in how they are stored would not show in this line.
            const auto e = EquipamentoOS::fromJson(base(R"({"idEquipamento": 11, "serie": "SN-1", "idFabricante": 4,
                "dataCadastro": "2024-05-01T10:00:00", "idFuncionarioCadastro": 2, "status": "A", "idCliente": 8,
                "idOrganizacao": 1})"));
            return QStringList{show(e.idEquipamento), show(e.serie), show(e.idFabricante), show(e.dataCadastro),
                               show(e.idCliente)}
                .join(u' ');
        }
        if (kind == "veiculo") {
            const auto v = VeiculoOs::fromJson(base(R"({"idVeiculo": 12, "placa": "ABC1D23", "idFabricante": 4,
                "dataCadastro": "2024-05-01T10:00:00", "idFuncionarioCadastro": 2, "status": "A", "idCliente": 8,
                "idOrganizacao": 1})"));
            return QStringList{show(v.idVeiculo), show(v.placa), show(v.idFabricante), show(v.dataCadastro),
                               show(v.idCliente)}
                .join(u' ');
        }
        if (kind == "fabricante") {
            const auto f = FabricanteOS::fromJson(base(R"({"idOsFabricante": 21, "fabricante": "Samsung",
                "idOrganizacao": 1, "tipo": "1", "idFuncionarioExclusao": null, "dataExclusao": null, "status": "True",
                "idFuncionarioCadastro": 2, "dataCadastro": "2024-05-01T10:00:00"})"));
            return QStringList{show(f.idOsFabricante), show(f.fabricante), show(f.tipo), show(f.status),
                               show(f.dataCadastro)}
                .join(u' ');
        }
        // The model has no test of its own on kind and takes what the tests above let through. A
        // branch for a further kind therefore has to come before this point.
        const auto m = Modelos::fromJson(base(R"({"idOsmodelo": 31, "idOrganizacao": 1, "modelo": "Galaxy",
            "dataRegistroBd": "2024-05-01T10:00:00", "status": "True", "idFuncionarioCadastro": 2,
            "idFuncionarioExclusao": null, "tipo": "2"})"));
        return QStringList{show(m.idOsmodelo), show(m.modelo), show(m.dataRegistroBd), show(m.status), show(m.tipo)}
            .join(u' ');
    });
    QCOMPARE(got, expected);
}

// Payable and receivable read the same shape; each row runs against both ("pagar."/"receber.").
void RecordsRegistersTest::contas_data()
{
    addColumns();
    // Runs the same 17 rows once per account type, 34 in total. The prefix in the row name keeps
    // the names unique and tells which reader failed.
    for (const QString &conta : {QStringLiteral("pagar"), QStringLiteral("receber")}) {
        // The two readers take different keys for the person and the amount, so patches to these
        // must be built with the right name; a patch to the other type's key would leave the
        // result unchanged.
        const QString pessoa = conta == "pagar" ? QStringLiteral("fornecedor") : QStringLiteral("cliente");
        const QString valor = conta == "pagar" ? QStringLiteral("valor") : QStringLiteral("valorTotal");
        // The reference in the return type matters: QTestData cannot be copied, and the values
        // streamed after the call must land in the row that Qt has stored. newRow copies the name,
        // so the temporary text may end with the statement.
        const auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(conta + ": " + name)); };
        // Order: account id, branch, person id, amount, description, due date, number of
        // instalments, paid. Reading with the wrong keys would give the other account's 6, 43 and
        // 400 in place of 5, 42 and 300, or the reverse.
        row("whole") << "" << conta
                     << (conta == "pagar" ? "5 10 42 300 Aluguel 2024-06-10T00:00:00 2 false"
                                          : "6 10 43 400 Aluguel 2024-06-10T00:00:00 2 false");
        // Each instalment prints its id, number, amount, payment date and paid flag. The second
        // has a null payment date, hence "2 2 150 none false".
        row("instalments") << "" << conta + ".parcelas"
                           << "1 1 150 2024-06-09T14:00:00 true;2 2 150 none false";
        // Here a missing list stays distinct from an empty one: absent and null give none, []
        // gives a present list that prints as empty text.
        row("instalments absent give none") << R"({"/parcelas": "$absent"})" << conta + ".parcelas" << "none";
        row("instalments null give none") << R"({"/parcelas": null})" << conta + ".parcelas" << "none";
        row("instalments empty") << R"({"/parcelas": []})" << conta + ".parcelas" << "";
        // The payment date of the account is not kept, yet its text is parsed: "pago" fails, while
        // a missing key is accepted.
        row("payment date no date fails although dropped") << R"({"/dataPagamento": "pago"})" << conta << "FAIL";
        row("payment date absent") << R"({"/dataPagamento": "$absent"})" << conta + ".parcelas"
                                   << "1 1 150 2024-06-09T14:00:00 true;2 2 150 none false";
        // The person may be null, but one that is present is held to the rule for Pessoas and
        // needs its idPessoa, so {"nome": "X"} fails the account.
        row("person null") << QStringLiteral(R"({"/%1": null})").arg(pessoa) << conta + ".pessoa" << "none";
        row("person without id fails") << QStringLiteral(R"({"/%1": {"nome": "X"}})").arg(pessoa) << conta << "FAIL";
        row("person as text fails") << QStringLiteral(R"({"/%1": "X"})").arg(pessoa) << conta << "FAIL";
        // The path points to the second instalment. One bad instalment fails the whole account
        // instead of being left out of the list.
        row("instalment without idConta fails") << R"({"/parcelas/1/idConta": "$absent"})" << conta << "FAIL";
        row("instalment bad due date fails") << R"({"/parcelas/1/dataVencimento": "10/07/2024"})" << conta << "FAIL";
        // The paid flag must be a JSON bool. This is the opposite of the status in the registers,
        // which is a text compared with "True".
        row("paid as text fails") << R"({"/contaPaga": "true"})" << conta << "FAIL";
        row("paid true") << R"({"/contaPaga": true})" << conta + ".contaPaga" << "true";
        row("amount whole number") << QStringLiteral(R"({"/%1": 100})").arg(valor) << conta + ".valor" << "100";
        row("amount as text fails") << QStringLiteral(R"({"/%1": "100"})").arg(valor) << conta << "FAIL";
        row("branch null fails") << R"({"/idFilial": null})" << conta << "FAIL";
    }
}

void RecordsRegistersTest::contas()
{
    QFETCH(QString, patch);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    // Built before outcome is called, so FAIL comes from reading the account and not from
    // preparing its JSON.
    const Json json = patched(fixture(contaJson), patch);
    // Prints the optional list, keeping the difference between no list, shown as none, and an
    // empty one, shown as "".
    const auto parcelas = [](const std::optional<QList<ParcelasContas>> &list) -> QString {
        if (!list)
            return QStringLiteral("none");
        QStringList out;
        for (const auto &p : *list)
            out << QStringList{show(p.idContaParcelamento), show(p.numeroParcela), show(p.valorParcela),
                               show(p.dataPagamento), show(p.parcelaPaga)}
                       .join(u' ');
        return out.join(u';');
    };
    // Generic over the record type, so both account structs must offer parcelas, idFilial,
    // contaPaga, descricao, dataVencimento and qtdParcelamento under the same names. The id,
    // person and amount are passed in by the caller.
    const auto describe = [&](const auto &c, qint64 id, const std::optional<Pessoas> &pessoa,
                              const std::optional<double> &valor) -> QString {
        // The text after the first dot: "pagar.valor" gives "valor". A bare "pagar" gives empty
        // text, matches none of the tests below and so prints the full line.
        const QString part = field.section(u'.', 1);
        if (part == "parcelas")
            return parcelas(c.parcelas);
        if (part == "pessoa")
            return pessoa ? show(pessoa->idPessoa) : QStringLiteral("none");
        if (part == "contaPaga")
            return show(c.contaPaga);
        if (part == "valor")
            return show(valor);
        // A missing person prints none in its place, so the later values do not shift in the line.
        return QStringList{show(id), show(c.idFilial), pessoa ? show(pessoa->idPessoa) : QStringLiteral("none"),
                           show(valor), show(c.descricao), show(c.dataVencimento), show(c.qtdParcelamento),
                           show(c.contaPaga)}
            .join(u' ');
    };
    const QString got = outcome([&] {
        // Fields that do not start with pagar go to the receivable reader. Both branches read the
        // same patched JSON.
        if (field.startsWith(u"pagar")) {
            const auto c = ContasPagar::fromJson(json);
            return describe(c, c.id, c.pessoa, c.valor);
        }
        const auto c = ContaReceber::fromJson(json);
        return describe(c, c.id, c.pessoa, c.valor);
    });
    QCOMPARE(got, expected);
}

// The class with Q_OBJECT is declared in this .cpp and not in a header, so the generated moc code
// has to be included here, after the class it refers to.
TARVICO_TEST_MAIN(RecordsRegistersTest)
#include "records_registers_test.moc"
