/*
 * Checks how payment methods, receipts (NFC-e) and whole sales are read from JSON, and which
 * malformed input is refused or turned into an empty value. A data method lists rows holding a
 * patch, a field name and the expected text. Its partner then hands check a full JSON fixture, a
 * table of functions that print fields, and the fromJson under test. The word none stands for an
 * empty value and FAIL for a reading that must not succeed. The sale fixture is built out of the
 * receipt, item and payment fixtures, so a change to one of those also reaches the sale rows.
 */
#include "models/cupom.h"
#include "models/formas_pagamentos.h"
#include "models/nfce.h"
#include "record_cases.h"
#include "test_support.h"

using namespace RecordCases;

namespace {

// Values encode the position of their key, so a reader that mixes up two fields gives a visibly
// wrong result. The sixth key holds 106, the eighth, a real, holds 8.5, and text entries repeat
// their own key. Inserting a key in the middle breaks this numbering and the expected values that
// rely on it.
const char *const formaJson = R"({
  "idFormaPagamento": 101,
  "idFormaPagamentoFilal": 102,
  "idFilial": 103,
  "formaPagamento": "formaPagamento",
  "nomeFilial": "nomeFilial",
  "qtdParcelamentoMaximo": 106,
  "idOrganizacao": 107,
  "percentualTaxaAdministracao": 8.5,
  "periodoCreditoCaixa": 109,
  "liberaContasReceber": "liberaContasReceber",
  "liberaContasPagar": "liberaContasPagar",
  "nomeFormaPagamentoPDV": "nomeFormaPagamentoPDV",
  "confirmaPagamentoDireto": 113,
  "jurosEmValor": 14.5,
  "jurosEmPercentual": 15.5,
  "multaEmValor": 16.5,
  "multaEmPercentual": 17.5,
  "formaPagamentoEhChequeRequerTodosCampos": "formaPagamentoEhChequeRequerTodosCampos",
  "periodicidadeParcela": "periodicidadeParcela",
  "idContaBancariaIntegracaoBoleto": 120,
  "idContaBancariaConciliacao": 121,
  "formaPagamentoAVista": "formaPagamentoAVista",
  "percentualDescontoPedidoERP": 23.5,
  "contaInvervaloVencimentoPedidoERPDataEntrega": "contaInvervaloVencimentoPedidoERPDataEntrega",
  "ajustaVencimentoContaReceberEmissaoNota": "ajustaVencimentoContaReceberEmissaoNota"
})";

// Numbered by position like the payment method fixture, with dates following too: the tenth key,
// dataEmissao, falls on 11 May, one day after its position. The 29th key wraps round to 2 May,
// which keeps the day valid in the month.
const char *const nfceJson = R"({
  "idNfce": 101,
  "idOrganizacao": 102,
  "idFilial": 103,
  "origemVenda": "origemVenda",
  "numeroNfce": 105,
  "chave": "chave",
  "cpfcnpj": "cpfcnpj",
  "autorizacaoProtocolo": "autorizacaoProtocolo",
  "autorizacaoData": "2024-05-10T10:20:30",
  "dataEmissao": "2024-05-11T10:20:30",
  "dataRegistroBd": "2024-05-12T10:20:30",
  "jsonItens": "jsonItens",
  "statusAutorizacao": 113,
  "statusCancelamento": 114,
  "caixa": 115,
  "idOperador": 116,
  "nomeOperador": "nomeOperador",
  "email": "email",
  "uuidNfce": "uuidNfce",
  "xmlproc": "xmlproc",
  "xmlprocCancelamento": "xmlprocCancelamento",
  "valorTotalNota": 22.5,
  "statusFinal": "statusFinal",
  "numeroCupom": 124,
  "numeroMesa": 125,
  "numeroDelivery": 126,
  "pdfbase64": "pdfbase64",
  "xmlInutilizacao": "xmlInutilizacao",
  "dataInutilizacao": "2024-05-02T10:20:30",
  "idPedidoErp": 130,
  "idOs": 131
})";

// The form of a value shows the JSON type the item uses for it. Integers sent as numbers are 100
// plus the position, integers sent as text are 200 plus the position, so "203" is the third key.
// Decimals sent as text mostly carry a comma, as "11,25" does, but aliquotaICMS uses a dot because
// its reader treats commas differently.
const char *const itemJson = R"({
  "idItemVendaCupom": 101,
  "idOrganizacao": 102,
  "idFilial": "203",
  "idProduto": 104,
  "idPdv": 105,
  "idOperador": "206",
  "cupomFiscal": "207",
  "codigoBarras": "codigoBarras",
  "codigoNFePersonalizado": "codigoNFePersonalizado",
  "qtd": 10.5,
  "preco": "11,25",
  "tipoAliquotaImposto": "tipoAliquotaImposto",
  "desconto": "13,25",
  "valorAliquotaImposto": "14,25",
  "numeroCaixa": "215",
  "cpfCnpj": "cpfCnpj",
  "statusItem": "statusItem",
  "sequencia": "218",
  "nomeProduto": "nomeProduto",
  "siglaUnidadeVenda": "siglaUnidadeVenda",
  "precoCusto": 21.5,
  "aliquotaIPI": "22,5",
  "aliquotaIVA": "23,5",
  "aliquotaICMS": "24.5",
  "idCSOSN": 125,
  "ncm": "ncm",
  "cest": "cest",
  "idCSTICMS": "228",
  "idCofins": "229",
  "aliquotaCOFINS": "30,25",
  "idIpi": "231",
  "idPis": "232",
  "aliquotaPIS": "33,25",
  "idOrigemICMS": 134,
  "idVendedor": 135,
  "msgPadraoNFe": "msgPadraoNFe",
  "codigoANP": "codigoANP",
  "descricaoANP": "descricaoANP",
  "nomeProdutoNota": "nomeProdutoNota",
  "cfopEstadual": "cfopEstadual",
  "cfopInterEstadual": "cfopInterEstadual",
  "sequenciaUnidadeVariacao": 142,
  "qtdUnidadeVariacao": 143,
  "pesoLiquido": "44,5",
  "pesoBruto": "45,5",
  "percentualGLPNacional": "46,5",
  "percentualGLPImportado": "47,5"
})";

// Follows the numbering of the item fixture, again mixing numbers with numbers in text. valorPago
// has a comma and totalGeral a dot, and the two must stay that way: the rows below expect a comma
// in totalGeral to give no value.
const char *const finalizadoraJson = R"({
  "idPagamento": 101,
  "idOrganizacao": 102,
  "idEmpresa": "203",
  "cupom": "204",
  "formaPagamento": "formaPagamento",
  "valorPago": "6,25",
  "dataPagamento": "2024-05-08T10:20:30",
  "idCliente": 108,
  "idOperador": 109,
  "totalCupom": 10.5,
  "idPdv": 111,
  "numeroCaixa": "212",
  "codigoBandeira": 113,
  "autorizacaoCartao": "autorizacaoCartao",
  "tipoCupom": "tipoCupom",
  "idVendedor": 116,
  "nomeVendedor": "nomeVendedor",
  "desconto": 18.5,
  "qtdParcelas": 119,
  "dataRegistroBD": "2024-05-21T10:20:30",
  "troco": 21.5,
  "totalGeral": "22.5",
  "qtdItens": 123,
  "statusCupom": "statusCupom",
  "motivoCancelamento": "motivoCancelamento",
  "dataCancelamento": "2024-05-27T10:20:30",
  "idContaReceberFidelidade": 127,
  "nomeCliente": "nomeCliente",
  "dataPagamentoFormatoDiaMesAno": "2024-05-02T10:20:30",
  "macAdressOrigemVenda": "macAdressOrigemVenda",
  "origemCanalVendas": "origemCanalVendas",
  "ipOrigemVenda": "ipOrigemVenda",
  "dadosClienteEntrega": "dadosClienteEntrega",
  "dadosOrcamentoLocal": "dadosOrcamentoLocal",
  "dadosClienteEntregaIdClienteLocal": 135,
  "percentualComissaoVendedor": 136,
  "idOrcamentoLocal": 137,
  "dadosClientePontuacao": "dadosClientePontuacao",
  "qtdCfeEmitidos": 139,
  "sequenciaPagamento": 140
})";

// A sale as the list of sales receives it: the sale under "cupom", its receipts beside it.
Json cupomFixture()
{
    // The two instalments differ on purpose: the first has its amount as text with a comma and a
    // due date, the second has a plain JSON number and an empty due date. One unpatched reading
    // thus covers both forms of amount and the empty date.
    Json cupom = Json::parse(R"({
      "carneCrediarioFidelidade": [{
        "parcelasDetalhadas": [
          {"idParcelaLocal": 1, "idCupom": 15, "numeroParcela": 1, "valorParcela": "50,25", "vencimento": "2024-06-01T00:00:00"},
          {"idParcelaLocal": 2, "idCupom": 15, "numeroParcela": 2, "valorParcela": 50, "vencimento": ""}],
        "idCupom": 15, "nomeCliente": "Ana", "idCliente": 9, "dataCompra": "2024-05-01T10:00:00"}],
      "numeroCupom": "15", "valor": "100,50", "data": "01/05/2024 10:00", "operador": "Caixa 1",
      "documento": "12345678909", "qtdCfeEmitidos": 1, "nomeVendedor": "Zé", "troco": 0.5, "idOperador": 4,
      "nomeClienteFidelidade": "Ana", "codigoClienteFidelidade": "9", "desconto": "0", "numeroCaixa": 101,
      "idFilial": "3", "tipoCupom": "V", "idOrcamentoLocal": null, "dadosClienteEntregaIdClienteLocal": null,
      "dadosOrcamentoLocal": "", "dadosClienteEntrega": null, "dadosClientePontuacao": null
    })");
    // Each list gets exactly one element, which is what lets patches address index 0 and lets the
    // field functions call at(0).
    cupom["itensCupom"] = Json::array({Json::parse(itemJson)});
    cupom["finalizadorasCupom"] = Json::array({Json::parse(finalizadoraJson)});
    return Json{{"cupom", cupom}, {"nfces", Json::array({Json::parse(nfceJson)})}};
}

} // namespace

// Qt Test pairs slots by name: nfce_data() fills the table and nfce() then runs once for each of
// its rows. Renaming one of a pair without the other separates them. cupomMinimal has no data slot
// and runs once.
class RecordsSalesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void formasPagamentos_data();
    void formasPagamentos();
    void nfce_data();
    void nfce();
    void cupom_data();
    void cupom();
    void cupomMinimal();
};

// An empty patch leaves the fixture whole. Otherwise the patch maps JSON pointer paths to
// replacement values, with "$absent" standing for a key that is taken out, which is a different
// case from null.
void RecordsSalesTest::formasPagamentos_data()
{
    addColumns();
    QTest::newRow("whole: ids") << "" << "ids" << "101 102";
    QTest::newRow("whole: name") << "" << "formaPagamento" << "formaPagamento";
    QTest::newRow("whole: instalments") << "" << "qtdParcelamentoMaximo" << "106";
    QTest::newRow("whole: fee") << "" << "percentualTaxaAdministracao" << "8.5";
    // The key has to be matched with this exact spelling, so tidying it up in the model would lose
    // the value.
    QTest::newRow("whole: misspelt key") << "" << "contaInvervaloVencimentoPedidoERPDataEntrega"
                                         << "contaInvervaloVencimentoPedidoERPDataEntrega";
    // "$only" is a marker and not a patch; formasPagamentos() looks for it and reads a two-key
    // object instead of the fixture.
    QTest::newRow("only the two ids") << "$only" << "rest" << "none none none none none";
    // Both ids are required integers. Missing, null, text and even 7.0 are refused, since 7.0 is a
    // real number in JSON although its value is whole.
    QTest::newRow("branch entry absent fails") << R"({"/idFormaPagamentoFilal": "$absent"})" << "ids" << "FAIL";
    QTest::newRow("branch entry null fails") << R"({"/idFormaPagamentoFilal": null})" << "ids" << "FAIL";
    QTest::newRow("branch entry 7.0 fails") << R"({"/idFormaPagamentoFilal": 7.0})" << "ids" << "FAIL";
    QTest::newRow("id as text fails") << R"({"/idFormaPagamento": "7"})" << "ids" << "FAIL";
    QTest::newRow("fee 2.0") << R"({"/percentualTaxaAdministracao": 2.0})" << "percentualTaxaAdministracao" << "2";
    // The tolerance runs one way: an integer is accepted where a real is expected, but not the
    // reverse. The printed text drops a zero fraction, so 2 and 2.0 both show as "2".
    QTest::newRow("fee whole number reads as real") << R"({"/percentualTaxaAdministracao": 2})" << "percentualTaxaAdministracao" << "2";
    QTest::newRow("fee null") << R"({"/percentualTaxaAdministracao": null})" << "percentualTaxaAdministracao" << "none";
    // The flag is free text as far as reading goes: an unexpected word passes through unchanged,
    // and only a wrong JSON type is refused.
    QTest::newRow("flag held as received") << R"({"/formaPagamentoAVista": "Sim!"})" << "formaPagamentoAVista" << "Sim!";
    QTest::newRow("flag as bool fails") << R"({"/formaPagamentoAVista": true})" << "formaPagamentoAVista" << "FAIL";
    // Supplies the regular spelling while removing the one that is read. The failure proves that
    // there is no fallback from one key to the other.
    QTest::newRow("request spelling is not read")
        << R"({"/idFormaPagamentoFilal": "$absent", "/idFormaPagamentoFilial": 102})" << "ids" << "FAIL";
}

void RecordsSalesTest::formasPagamentos()
{
    // Static, so the table is built on the first row and reused for the later ones. The names in
    // it must match the field column of the data rows. "ids" joins both ids with a blank, which
    // gives "101 102" for the whole fixture.
    static const Fields<FormasPagamentos> fields = {
        {QStringLiteral("ids"),
         [](const FormasPagamentos &f) { return show(f.idFormaPagamento) + u' ' + show(f.idFormaPagamentoFilal); }},
        {QStringLiteral("rest"),
         [](const FormasPagamentos &f) {
             // A sample of optional members of differing types: text, integer, real, a text flag
             // and another integer. The order fixes the order of the words in the expected text.
             return QStringList{show(f.formaPagamento), show(f.qtdParcelamentoMaximo), show(f.jurosEmValor),
                                show(f.formaPagamentoAVista), show(f.confirmaPagamentoDireto)}
                 .join(u' ');
         }},
        FIELD(formaPagamento), FIELD(qtdParcelamentoMaximo), FIELD(percentualTaxaAdministracao),
        FIELD(contaInvervaloVencimentoPedidoERPDataEntrega), FIELD(formaPagamentoAVista)};
    QFETCH(QString, patch);
    // Handled before check, which works from the full fixture and could not show what happens when
    // the optional keys are missing together. This branch compares with its own literal, so
    // editing the expected column of the "$only" row alone does not change what is tested.
    if (patch == "$only") {
        const auto f = FormasPagamentos::fromJson(Json::parse(R"({"idFormaPagamento": 1, "idFormaPagamentoFilal": 2})"));
        QCOMPARE(fields.value("rest")(f), QStringLiteral("none none none none none"));
        return;
    }
    check<FormasPagamentos>(Json::parse(formaJson), fields, FormasPagamentos::fromJson);
}

// Covers a receipt read on its own; the same reader's strictness shows up again in the sale rows,
// where one bad receipt fails the whole sale.
void RecordsSalesTest::nfce_data()
{
    addColumns();
    QTest::newRow("whole: ids") << "" << "ids" << "101 102 103";
    QTest::newRow("whole: number") << "" << "numeroNfce" << "105";
    QTest::newRow("whole: key") << "" << "chave" << "chave";
    QTest::newRow("whole: issued") << "" << "dataEmissao" << "2024-05-11T10:20:30";
    QTest::newRow("whole: total") << "" << "valorTotalNota" << "22.5";
    QTest::newRow("whole: voiding xml") << "" << "xmlInutilizacao" << "xmlInutilizacao";
    // For the issue date, missing, null, empty and unreadable text all lead to no value. Only a
    // wrong JSON type, such as the number 1, is an error. The payment dates of a sale are
    // stricter, as null fails there.
    QTest::newRow("issued absent") << R"({"/dataEmissao": "$absent"})" << "dataEmissao" << "none";
    QTest::newRow("issued null") << R"({"/dataEmissao": null})" << "dataEmissao" << "none";
    QTest::newRow("issued empty") << R"({"/dataEmissao": ""})" << "dataEmissao" << "none";
    QTest::newRow("issued no date") << R"({"/dataEmissao": "ontem"})" << "dataEmissao" << "none";
    QTest::newRow("issued as number fails") << R"({"/dataEmissao": 1})" << "dataEmissao" << "FAIL";
    QTest::newRow("total whole number reads as real") << R"({"/valorTotalNota": 25})" << "valorTotalNota" << "25";
    // The total must be a JSON number here. Text with a comma is refused, although the item price
    // in a sale is accepted in just that form.
    QTest::newRow("total as text fails") << R"({"/valorTotalNota": "25,00"})" << "valorTotalNota" << "FAIL";
    // Organisation and branch are required, so null or a missing key stops the reading instead of
    // leaving an empty id.
    QTest::newRow("branch null fails") << R"({"/idFilial": null})" << "ids" << "FAIL";
    QTest::newRow("organisation absent fails") << R"({"/idOrganizacao": "$absent"})" << "ids" << "FAIL";
    // The key without the "za" must be ignored. As the voiding XML is optional, the result is none
    // rather than a failure.
    QTest::newRow("NF-e spelling of the voiding xml is not read")
        << R"({"/xmlInutilizacao": "$absent", "/xmlInutiliacao": "x"})" << "xmlInutilizacao" << "none";
}

void RecordsSalesTest::nfce()
{
    // "ids" joins three required ids, so a row that expects FAIL can name it whichever of them the
    // patch damages.
    static const Fields<NFCe> fields = {
        {QStringLiteral("ids"),
         [](const NFCe &n) { return QStringList{show(n.idNfce), show(n.idOrganizacao), show(n.idFilial)}.join(u' '); }},
        FIELD(numeroNfce), FIELD(chave), FIELD(dataEmissao), FIELD(valorTotalNota), FIELD(xmlInutilizacao)};
    check<NFCe>(Json::parse(nfceJson), fields, NFCe::fromJson);
}

// Paths starting with "/cupom/" reach into the sale, while "/nfces" lies beside it at the top
// level. Many failing rows name "header" even when the damage is in an item or a payment: the
// whole reading must fail, so the field asked for makes no difference.
void RecordsSalesTest::cupom_data()
{
    addColumns();
    // Shows the conversions in one line: "100,50" becomes 100.5, and the number, loyalty code and
    // branch arrive as text and come out as 15, 9 and 3. The date keeps its day-first text.
    QTest::newRow("whole: header") << "" << "header" << "15 100.5 01/05/2024 10:00 Caixa 1 9 3 101";
    QTest::newRow("whole: receipts") << "" << "nfces" << "105 chave 2024-05-11T10:20:30";
    QTest::newRow("whole: item") << "" << "item" << "101 203 206 207 10.5 11.25 24.5 45.5";
    QTest::newRow("whole: payment") << "" << "pagamento" << "101 204 6.25 2024-05-08T10:20:30 22.5 2024-05-27T10:20:30";
    // The amounts "50,25" and 50 print as 50.25 and 50, and the empty due date of the second
    // instalment prints as none.
    QTest::newRow("whole: books") << "" << "carne" << "15 Ana 2024-05-01T10:00:00 [1 50.25 2024-06-01T00:00:00,2 50 none]";

    QTest::newRow("no cupom fails") << R"({"/cupom": "$absent"})" << "header" << "FAIL";
    QTest::newRow("cupom null fails") << R"({"/cupom": null})" << "header" << "FAIL";
    QTest::newRow("cupom as list fails") << R"({"/cupom": []})" << "header" << "FAIL";
    // The sale number must be text that holds a whole integer. Blanks around it are tolerated, but
    // trailing letters or a JSON number are errors, because a sale cannot be read without its
    // number.
    QTest::newRow("number 15a fails") << R"({"/cupom/numeroCupom": "15a"})" << "header" << "FAIL";
    QTest::newRow("number as JSON number fails") << R"({"/cupom/numeroCupom": 15})" << "header" << "FAIL";
    QTest::newRow("number with blanks") << R"({"/cupom/numeroCupom": " 15 "})" << "numeroCupom" << "15";
    // The sale value is read leniently: text with a comma or a JSON number both work, and anything
    // unusable gives none instead of failing the sale. In "1.234,56" the thousands dot is the
    // obstacle, since turning the comma into a dot leaves 1.234.56, which is not a number.
    QTest::newRow("value 10,50") << R"({"/cupom/valor": "10,50"})" << "valor" << "10.5";
    QTest::newRow("value JSON 10") << R"({"/cupom/valor": 10})" << "valor" << "10";
    QTest::newRow("value 1.234,56 gives none") << R"({"/cupom/valor": "1.234,56"})" << "valor" << "none";
    QTest::newRow("value absent") << R"({"/cupom/valor": "$absent"})" << "valor" << "none";
    QTest::newRow("value bool gives none") << R"({"/cupom/valor": true})" << "valor" << "none";
    QTest::newRow("value object gives none") << R"({"/cupom/valor": {"v": 1}})" << "valor" << "none";
    // The loyalty code must be present and must be text, yet its content may be unusable: "abc"
    // gives none, where the sale number would fail on "15a".
    QTest::newRow("loyalty code absent fails") << R"({"/cupom/codigoClienteFidelidade": "$absent"})" << "header" << "FAIL";
    QTest::newRow("loyalty code as number fails") << R"({"/cupom/codigoClienteFidelidade": 7})" << "header" << "FAIL";
    QTest::newRow("loyalty code abc gives none") << R"({"/cupom/codigoClienteFidelidade": "abc"})" << "codigoClienteFidelidade" << "none";
    QTest::newRow("branch as number fails") << R"({"/cupom/idFilial": 3})" << "header" << "FAIL";
    // Only the list beside the sale counts. The one placed inside it is ignored without an error,
    // so the joined text is empty.
    QTest::newRow("receipts inside cupom are not read")
        << R"({"/nfces": "$absent", "/cupom/nfces": [{"idNfce": 1, "idOrganizacao": 1, "idFilial": 1}]})" << "nfces" << "";
    QTest::newRow("receipts null give empty") << R"({"/nfces": null})" << "nfces" << "";
    // Errors in nested records are passed up: one receipt with its total as text makes the whole
    // sale unreadable, rather than being skipped.
    QTest::newRow("a bad receipt fails the sale") << R"({"/nfces/0/valorTotalNota": "22,5"})" << "header" << "FAIL";
    // The counts are items, payments, books and receipts, in that order, so "0 1 1 1" also shows
    // that the other lists are untouched. Null counts as an empty list, but an object in place of
    // the list is an error.
    QTest::newRow("items null give empty") << R"({"/cupom/itensCupom": null})" << "listas" << "0 1 1 1";
    QTest::newRow("items as object fail") << R"({"/cupom/itensCupom": {}})" << "header" << "FAIL";
    QTest::newRow("item element not an object fails") << R"({"/cupom/itensCupom/0": 1})" << "header" << "FAIL";

    // The item price is the reverse of the receipt total: only text is accepted, with the comma
    // read as the decimal sign. Empty text means no price, whereas null or a JSON number fails the
    // sale.
    QTest::newRow("item price 12,90") << R"({"/cupom/itensCupom/0/preco": "12,90"})" << "item.preco" << "12.9";
    QTest::newRow("item price JSON 12.9 fails") << R"({"/cupom/itensCupom/0/preco": 12.9})" << "header" << "FAIL";
    QTest::newRow("item price empty gives none") << R"({"/cupom/itensCupom/0/preco": ""})" << "item.preco" << "none";
    QTest::newRow("item price null fails") << R"({"/cupom/itensCupom/0/preco": null})" << "header" << "FAIL";
    // This rate takes either a JSON number or text with a dot. Its comma is not replaced, so
    // "18,5" gives none, while the weight "1,5" three rows down becomes 1.5. A shared conversion
    // for both fields would break one of these rows.
    QTest::newRow("item ICMS JSON 18") << R"({"/cupom/itensCupom/0/aliquotaICMS": 18})" << "item.aliquotaICMS" << "18";
    QTest::newRow("item ICMS 18.5") << R"({"/cupom/itensCupom/0/aliquotaICMS": "18.5"})" << "item.aliquotaICMS" << "18.5";
    QTest::newRow("item ICMS 18,5 keeps its comma") << R"({"/cupom/itensCupom/0/aliquotaICMS": "18,5"})" << "item.aliquotaICMS" << "none";
    QTest::newRow("item weight 1,5 replaces its comma") << R"({"/cupom/itensCupom/0/pesoBruto": "1,5"})" << "item.pesoBruto" << "1.5";
    QTest::newRow("item quantity whole number reads as real") << R"({"/cupom/itensCupom/0/qtd": 1})" << "item.qtd" << "1";
    QTest::newRow("item quantity as text fails") << R"({"/cupom/itensCupom/0/qtd": "1"})" << "header" << "FAIL";
    // Present but empty gives none; missing altogether is an error. The presence of the key is
    // checked separately from its content.
    QTest::newRow("item branch not a number gives none") << R"({"/cupom/itensCupom/0/idFilial": ""})" << "item.idFilial" << "none";
    QTest::newRow("item branch absent fails") << R"({"/cupom/itensCupom/0/idFilial": "$absent"})" << "header" << "FAIL";
    QTest::newRow("item without its id fails") << R"({"/cupom/itensCupom/0/idItemVendaCupom": null})" << "header" << "FAIL";

    // Empty or unreadable date text gives none, but the key must hold text, so null fails.
    // Payments not cancelled therefore need "" in this field.
    QTest::newRow("payment cancel date empty gives none") << R"({"/cupom/finalizadorasCupom/0/dataCancelamento": ""})" << "pagamento.dataCancelamento" << "none";
    QTest::newRow("payment cancel date null fails") << R"({"/cupom/finalizadorasCupom/0/dataCancelamento": null})" << "header" << "FAIL";
    QTest::newRow("payment date no date gives none") << R"({"/cupom/finalizadorasCupom/0/dataPagamento": "hoje"})" << "pagamento.dataPagamento" << "none";
    // totalGeral leaves the comma alone and ends up without a value, while valorPago in the next
    // row turns "6,25" into 6.25.
    QTest::newRow("payment total 1,5 keeps its comma") << R"({"/cupom/finalizadorasCupom/0/totalGeral": "1,5"})" << "pagamento.totalGeral" << "none";
    QTest::newRow("payment amount 6,25") << R"({"/cupom/finalizadorasCupom/0/valorPago": "6,25"})" << "pagamento.valorPago" << "6.25";
    // The commission is an integer in spite of its name suggesting a percentage, so 1.5 is refused
    // rather than rounded.
    QTest::newRow("payment commission as real fails") << R"({"/cupom/finalizadorasCupom/0/percentualComissaoVendedor": 1.5})" << "header" << "FAIL";

    // A missing instalment list is kept apart from an empty one: it prints as none, where a list
    // without entries would print as [].
    QTest::newRow("book without instalments has none")
        << R"({"/cupom/carneCrediarioFidelidade/0/parcelasDetalhadas": "$absent"})" << "carne" << "15 Ana 2024-05-01T10:00:00 none";
    QTest::newRow("book purchase date null fails") << R"({"/cupom/carneCrediarioFidelidade/0/dataCompra": null})" << "header" << "FAIL";
    // The fixture already holds an empty due date here, which is accepted; replacing it with null
    // is what causes the failure.
    QTest::newRow("instalment due null fails")
        << R"({"/cupom/carneCrediarioFidelidade/0/parcelasDetalhadas/1/vencimento": null})" << "header" << "FAIL";
    QTest::newRow("instalment without its id fails")
        << R"({"/cupom/carneCrediarioFidelidade/0/parcelasDetalhadas/0/idParcelaLocal": "$absent"})" << "header" << "FAIL";
}

// Names with a dot print a single member of the first item or payment, so a row can check one
// conversion without repeating the full line.
void RecordsSalesTest::cupom()
{
    static const Fields<Cupom> fields = {
        {QStringLiteral("header"),
         [](const Cupom &c) {
             return QStringList{show(c.numeroCupom), show(c.valor), show(c.data), show(c.operador),
                                show(c.codigoClienteFidelidade), show(c.idFilial), show(c.numeroCaixa)}
                 .join(u' ');
         }},
        FIELD(numeroCupom), FIELD(valor), FIELD(codigoClienteFidelidade),
        {QStringLiteral("nfces"),
         [](const Cupom &c) {
             // Prints three members for each receipt, parted by semicolons, and gives an empty
             // string when there are none, which is what the rows without receipts expect.
             QStringList out;
             for (const auto &n : c.nfces)
                 out << QStringList{show(n.numeroNfce), show(n.chave), show(n.dataEmissao)}.join(u' ');
             return out.join(u';');
         }},
        {QStringLiteral("listas"),
         [](const Cupom &c) {
             // Prints sizes only and never touches an element, so it is the field to use when a
             // patch empties a list.
             return QStringLiteral("%1 %2 %3 %4")
                 .arg(c.itensCupom.size())
                 .arg(c.finalizadorasCupom.size())
                 .arg(c.carneCrediarioFidelidade.size())
                 .arg(c.nfces.size());
         }},
        {QStringLiteral("item"),
         [](const Cupom &c) {
             // at(0) needs an element to exist. Rows that empty the item list must not ask for
             // this field or the other "item." ones; the same holds for payments and books below.
             const auto &i = c.itensCupom.at(0);
             return QStringList{show(i.idItemVendaCupom), show(i.idFilial), show(i.idOperador), show(i.cupomFiscal),
                                show(i.qtd), show(i.preco), show(i.aliquotaICMS), show(i.pesoBruto)}
                 .join(u' ');
         }},
        {QStringLiteral("item.preco"), [](const Cupom &c) { return show(c.itensCupom.at(0).preco); }},
        {QStringLiteral("item.aliquotaICMS"), [](const Cupom &c) { return show(c.itensCupom.at(0).aliquotaICMS); }},
        {QStringLiteral("item.pesoBruto"), [](const Cupom &c) { return show(c.itensCupom.at(0).pesoBruto); }},
        {QStringLiteral("item.qtd"), [](const Cupom &c) { return show(c.itensCupom.at(0).qtd); }},
        {QStringLiteral("item.idFilial"), [](const Cupom &c) { return show(c.itensCupom.at(0).idFilial); }},
        {QStringLiteral("pagamento"),
         [](const Cupom &c) {
             const auto &f = c.finalizadorasCupom.at(0);
             return QStringList{show(f.idPagamento), show(f.cupom), show(f.valorPago), show(f.dataPagamento),
                                show(f.totalGeral), show(f.dataCancelamento)}
                 .join(u' ');
         }},
        {QStringLiteral("pagamento.dataCancelamento"), [](const Cupom &c) { return show(c.finalizadorasCupom.at(0).dataCancelamento); }},
        {QStringLiteral("pagamento.dataPagamento"), [](const Cupom &c) { return show(c.finalizadorasCupom.at(0).dataPagamento); }},
        {QStringLiteral("pagamento.totalGeral"), [](const Cupom &c) { return show(c.finalizadorasCupom.at(0).totalGeral); }},
        {QStringLiteral("pagamento.valorPago"), [](const Cupom &c) { return show(c.finalizadorasCupom.at(0).valorPago); }},
        {QStringLiteral("carne"),
         [](const Cupom &c) {
             const auto &b = c.carneCrediarioFidelidade.at(0);
             // Stays at none unless the book has a list, so the optional is dereferenced only
             // after the test. The brackets then mark a list that is present, even one with no
             // entries.
             QString parcelas = QStringLiteral("none");
             if (b.parcelasDetalhadas) {
                 QStringList out;
                 for (const auto &p : *b.parcelasDetalhadas)
                     out << QStringList{show(p.idParcelaLocal), show(p.valorParcela), show(p.vencimento)}.join(u' ');
                 parcelas = u'[' + out.join(u',') + u']';
             }
             return QStringList{show(b.idCupom), show(b.nomeCliente), show(b.dataCompra), parcelas}.join(u' ');
         }},
    };
    // The fixture is built anew for each row, so a patch from one row cannot carry over into the
    // next.
    check<Cupom>(cupomFixture(), fields, Cupom::fromJson);
}

// Reads the smallest sale used here, with three keys and no receipts. It guards against an
// optional key becoming required by accident, which the rows built on the full fixture would only
// notice for the keys they remove.
void RecordsSalesTest::cupomMinimal()
{
    const Cupom c = Cupom::fromJson(Json::parse(
        R"({"cupom": {"numeroCupom": "15", "codigoClienteFidelidade": "", "idFilial": "3"}})"));
    QCOMPARE(c.numeroCupom, 15);
    // The loyalty code has to be sent, but as empty text it gives no value, in line with the "abc"
    // row.
    QVERIFY(!c.codigoClienteFidelidade);
    QCOMPARE(c.idFilial, 3);
    QVERIFY(!c.valor && !c.data && !c.operador && !c.documento && !c.qtdCfeEmitidos && !c.troco && !c.desconto);
    QVERIFY(!c.numeroCaixa && !c.tipoCupom && !c.dadosClientePontuacao);
    // Missing lists come out empty rather than causing an error, so callers can loop over them
    // without first testing whether they were sent.
    QVERIFY(c.itensCupom.isEmpty() && c.finalizadorasCupom.isEmpty() && c.carneCrediarioFidelidade.isEmpty());
    QVERIFY(c.nfces.isEmpty());
}

// The class carries Q_OBJECT and is declared in a .cpp file, so the generated .moc below has to be
// included after it; without that the meta-object code is missing at link time.
TARVICO_TEST_MAIN(RecordsSalesTest)
#include "records_sales_test.moc"
