/*
 * Checks how fiscal records are read from JSON: goods notes, service notes, manifests, service
 * code tables and tax tables. Fixture builders give one well-formed reply per record. A data slot
 * then lists rows that patch one place in it, name a getter and state the expected text, or FAIL
 * where reading must throw. The test slot supplies the getters, which flatten a record to a short
 * string, and passes them to check with the fixture and fromJson. The last slots run
 * Impostos::load against a FakeApi, which has to be started and given its route before the load is
 * awaited.
 */
#include "models/cnae.h"
#include "models/cod_trib_nac.h"
#include "models/imposto.h"
#include "models/issqn.h"
#include "models/mdfe.h"
#include "models/nbs.h"
#include "models/nfe.h"
#include "models/nfse.h"
#include "record_cases.h"
#include "test_support.h"

#include <QCoro/QCoroTask>

using namespace RecordCases;

namespace {

// In this literal and the ones below, a value tells its position in the object: position n gives
// 100+n for whole numbers, n.5 for reals and the key's own name for texts. A date takes day n mod
// 28 + 1, so dhEmi, at 26, falls on the 27th and dhSaiEnt, at 36, on the 9th. Two members read
// from each other's keys therefore show up in the expected strings. Adding a key in the middle
// shifts the pattern for the ones after it.
const char *const nfeHeaderJson = R"({
  "idNfeNuvemFiscal": 101,
  "uuidNfe": "uuidNfe",
  "uuidNfeLocal": "uuidNfeLocal",
  "idOrg": 104,
  "idFilial": 105,
  "origem": "origem",
  "valorTotal": 7.5,
  "dataRegistroBd": "2024-05-09T10:20:30",
  "dataEmissao": "2024-05-10T10:20:30",
  "serieNfe": "serieNfe",
  "numeroNfe": 111,
  "idUnicoNfeNuvemFiscal": "idUnicoNfeNuvemFiscal",
  "chave": "chave",
  "statusFinal": "statusFinal",
  "base64PdfDanfe": "base64PdfDanfe",
  "xmlNfeProcessada": "xmlNfeProcessada",
  "xmlNfe": "xmlNfe",
  "xmlProtocolo": "xmlProtocolo",
  "xmlCancelamento": "xmlCancelamento",
  "xmlInutiliacao": "xmlInutiliacao",
  "protocoloAutorizacao": "protocoloAutorizacao",
  "idCliente": 122,
  "email": "email",
  "wpp": "wpp",
  "natOp": "natOp",
  "dhEmi": "2024-05-27T10:20:30",
  "tpNf": 127,
  "idDest": 128,
  "cMunFg": "cMunFg",
  "tpEmis": 130,
  "finNfe": 131,
  "indFinal": 132,
  "indPres": 133,
  "procEmi": 134,
  "verProc": "verProc",
  "dhSaiEnt": "2024-05-09T10:20:30",
  "infCpl": "infCpl",
  "modFrete": 138,
  "vServFrete": 39.5,
  "vBcretFrete": 40.5,
  "pIcmsretFrete": 41.5,
  "vIcmsretFrete": 42.5,
  "cfopfrete": 43.5,
  "cMunFgfrete": 44.5,
  "placaVeiculoFrete": "placaVeiculoFrete",
  "siglaUfVeiculoFrete": "siglaUfVeiculoFrete",
  "codAnttveiculoFrete": "codAnttveiculoFrete",
  "vagaoFrete": "vagaoFrete",
  "balsaFrete": "balsaFrete",
  "vTroco": 50.5,
  "base64PdfPreviaDanfe": "base64PdfPreviaDanfe"
})";
// Reals end in .5, which a double holds exactly, so they print back as written: quant is 11.5 and
// valor 12.5 in the expected item text.
const char *const nfeItemJson = R"({
  "idItensNfeNuvemFiscal": 101,
  "idNfeNuvemFiscal": 102,
  "idOrg": 103,
  "idFilial": 104,
  "cProd": "cProd",
  "cEan": "cEan",
  "xProd": "xProd",
  "ncm": "ncm",
  "cfop": "cfop",
  "unidade": "unidade",
  "quant": 11.5,
  "valor": 12.5,
  "cEanTrib": "cEanTrib",
  "indTot": 114,
  "vDesc": 15.5,
  "vOutro": 16.5,
  "vFrete": 17.5,
  "vSeg": 18.5,
  "pDevol": 19.5,
  "vIpidevol": 20.5,
  "aliquotaIcms": 21.5,
  "aliquotaIva": 22.5,
  "csosn": "csosn",
  "idOrigemIcms": 124,
  "unidadeVenda": "unidadeVenda",
  "idIpi": 126,
  "aliquotaIpi": 27.5,
  "cEnqIpi": "cEnqIpi",
  "idPis": 129,
  "aliquotaPis": 30.5,
  "idCofins": 131,
  "aliquotaCofins": 32.5,
  "cbsCst": "cbsCst",
  "cbsClassificacao": "cbsClassificacao",
  "cbsAliquota": 35.5,
  "ibsEstadualAliquota": 36.5,
  "ibsMunicipalAliquota": 37.5
})";
const char *const nfeVolumeJson = R"({
  "idVolumesNfeNuvemFiscal": 101,
  "idNfe": 102,
  "idOrg": 103,
  "idFilial": 104,
  "qVol": 105,
  "esp": "esp",
  "marca": "marca",
  "nVol": "nVol",
  "pesoL": 9.5,
  "pesoB": 10.5
})";
const char *const nfePagamentoJson = R"({
  "idPagamentosNfeNuvemFiscal": 101,
  "idNfe": 102,
  "idOrg": 103,
  "idFilial": 104,
  "indPag": 105,
  "identificador": "identificador",
  "formaPagamento": "formaPagamento",
  "vPag": 8.5
})";
const char *const nfeCartaJson = R"({
  "idNfeNuvemFiscalCartaCorrecao": 101,
  "uuidNfeNuvemFiscalCartaCorrecao": "uuidNfeNuvemFiscalCartaCorrecao",
  "uuidCartaCorrecaoNfeAssinador": "uuidCartaCorrecaoNfeAssinador",
  "uuidNfeAssinadorXml": "uuidNfeAssinadorXml",
  "correcao": "correcao",
  "base64PdfCartaCorrecao": "base64PdfCartaCorrecao",
  "xmlCartaCorrecao": "xmlCartaCorrecao",
  "statusFinal": "statusFinal"
})";
// Unlike the goods note, this object is flat, with no header wrapped under a key of its own, so
// patches name its members directly, as in "/emitido".
const char *const nfseJson = R"({
  "idNfse": 101,
  "idFilial": 102,
  "idOrganizacao": 103,
  "base64Pdf": "base64Pdf",
  "clienteEndBairro": "clienteEndBairro",
  "clienteEndComplemento": "clienteEndComplemento",
  "clienteEndEmitenteCep": "clienteEndEmitenteCep",
  "clienteEndLogradouro": "clienteEndLogradouro",
  "clienteEndMunicipioIbge": "clienteEndMunicipioIbge",
  "clienteEndNumero": "clienteEndNumero",
  "cnpjfilialEmitente": "cnpjfilialEmitente",
  "codigoCnae": "codigoCnae",
  "codigoIssqn": "codigoIssqn",
  "codigoNbs": "codigoNbs",
  "codigoTribNac": "codigoTribNac",
  "dataAutorizacao": "2024-05-17T10:20:30",
  "dataEmissao": "2024-05-18T10:20:30",
  "dataInicioServico": "2024-05-19T10:20:30",
  "dataRegistroBd": "2024-05-20T10:20:30",
  "descricaoServicos": "descricaoServicos",
  "xInfComp": "xInfComp",
  "documentoClienteTomador": "documentoClienteTomador",
  "emailEnvioAutorizacao": "emailEnvioAutorizacao",
  "idClienteTomador": 124,
  "idDps": "idDps",
  "numNota": 126,
  "idResponsavel": 127,
  "nomeClienteTomador": "nomeClienteTomador",
  "numeroOs": 129,
  "serieNfseEmpresa": "serieNfseEmpresa",
  "statusAutorizacao": 131,
  "statusCancelamento": 132,
  "statusFinal": "statusFinal",
  "uuid": "uuid",
  "valorTotal": 35.5,
  "wppEnvioAutorizacao": "wppEnvioAutorizacao",
  "xmlProc": "xmlProc",
  "motivoRejeicao": "motivoRejeicao",
  "emitido": true
})";
// Only the manifest's header. Drivers and cities sit beside it in the reply and are added by
// mdfeFixture.
const char *const mdfeHeaderJson = R"({
  "idMdfeNuvemFiscal": 101,
  "uuidMdfe": "uuidMdfe",
  "uuidMdfeLocal": "uuidMdfeLocal",
  "idOrg": 104,
  "idFilial": 105,
  "origem": "origem",
  "dataRegistroBd": "2024-05-08T10:20:30",
  "serieMdfe": 108,
  "numeroMdFe": 109,
  "idUnicoNfeNuvemFiscal": "idUnicoNfeNuvemFiscal",
  "chave": "chave",
  "statusFinal": "statusFinal",
  "base64PdfDanfe": "base64PdfDanfe",
  "base64pdfEnceramento": "base64pdfEnceramento",
  "xmlEnceramento": "xmlEnceramento",
  "xmlMdfeProcessada": "xmlMdfeProcessada",
  "xmlMdfe": "xmlMdfe",
  "xmlProtocolo": "xmlProtocolo",
  "xmlCancelamento": "xmlCancelamento",
  "base64pdfCancelamento": "base64pdfCancelamento",
  "xmlInutiliacao": "xmlInutiliacao",
  "protocoloAutorizacao": "protocoloAutorizacao",
  "email": "email",
  "wpp": "wpp",
  "dataEmissao": "2024-05-26T10:20:30",
  "modal": 126,
  "ufIni": "ufIni",
  "ufFim": "ufFim",
  "totVCarga": 29.5,
  "totCUnid": "totCUnid",
  "totQCarga": 31.5,
  "infModalVersaoModal": "infModalVersaoModal",
  "infModalRodoPlaca": "infModalRodoPlaca",
  "infModalRodoTara": 134,
  "infModalRodoTpRod": "infModalRodoTpRod",
  "infModalRodoTpCar": "infModalRodoTpCar"
})";

// A note as its list receives it: people and lists at the top level, the note under "nfe".
Json nfeFixture()
{
    // The recipient has a value and the carrier is null, so the unpatched fixture covers both
    // states of an optional person and reads as "42 none". Each list holds one element, which is
    // why the "listas" getter gives "1 1 1 1" and patches address element 0.
    return Json{{"destinatario", Json::parse(R"({"idPessoa": 42, "nome": "Destinatário", "siglaUfCorrespondia": "SP"})")},
                {"transportadora", nullptr},
                {"volumes", Json::array({Json::parse(nfeVolumeJson)})},
                {"itens", Json::array({Json::parse(nfeItemJson)})},
                {"pagamentos", Json::array({Json::parse(nfePagamentoJson)})},
                {"cartasDeCorrecao", Json::array({Json::parse(nfeCartaJson)})},
                {"nfe", Json::parse(nfeHeaderJson)}};
}

// The unloading city mixes an empty list, a filled one and a null one. All three must read as
// lists, null becoming empty, so the expected text is "3550308 [] [3524] []".
Json mdfeFixture()
{
    return Json{{"mdfe", Json::parse(mdfeHeaderJson)},
                {"condutores", Json::parse(R"([{"nome": "José", "cpf": "12345678909"}])")},
                {"municipioDescarrega",
                 Json::parse(R"([{"idCidade": 3550308, "chCtes": [], "chNFes": ["3524"], "chMDFes": null}])")},
                {"municipioCarrega", Json::parse("[4106902, 4113700]")}};
}

// One reply of the tax code tables: a row of each kind, two of the ICMS situations.
Json impostosFixture()
{
    // The ICMS rows stand in the order 2, 1 so that a reader which sorted them would be noticed.
    // The interstate entry CFOP has only its id, code and a null text, which shows that entry rows
    // may lack the remaining keys; the exit rows carry them all because they are required there.
    return Json::parse(R"({
      "situacaoTributacaoIcms": [
        {"idImpostoSituacaoTributacaoIcms": 2, "codigo": "10", "situacaoTributaria": "10 - Tributada com ST"},
        {"idImpostoSituacaoTributacaoIcms": 1, "codigo": "00", "situacaoTributaria": "00 - Tributada integralmente"}],
      "impostosOrigemIcms": [{"idOrigemIcms": 0, "codigo": "0", "origem": "Nacional"}],
      "ipi": [{"idIpi": 50, "codigo": "50", "ipi": "Saída tributada"}],
      "pis": [{"idPis": 1, "codigo": "01", "pis": "Operação tributável"}],
      "cofins": [{"idCofins": 1, "codigo": "01", "cofins": "Operação tributável"}],
      "csons": [{"idCsosn": 102, "codigo": "102", "csosn": "Sem permissão de crédito"}],
      "cfopEntradaEstadual": [{"idCfop": 1, "codigo": "1102", "cfop": "Compra para comercialização", "entradaSaida": "E",
        "devolucao": 0, "naturezaOperacao": "Compra", "cfopCombustivel": 0, "cfopExigeChaveReferenciada": 0,
        "calculaImpostoIbpt": 0}],
      "cfopEntradaInterestadual": [{"idCfop": 2, "codigo": "2102", "cfop": null}],
      "cfopSaidaEstadual": [{"idCfop": 3, "codigo": "5102", "cfop": "Venda de mercadoria", "entradaSaida": "S",
        "devolucao": 0, "naturezaOperacao": "Venda", "cfopCombustivel": 0, "cfopExigeChaveReferenciada": 0,
        "calculaImpostoIbpt": 1}],
      "cfopSaidaInterestadual": [{"idCfop": 4, "codigo": "6102", "cfop": "Venda interestadual", "entradaSaida": "S",
        "devolucao": 0, "naturezaOperacao": "Venda", "cfopCombustivel": 0, "cfopExigeChaveReferenciada": 0,
        "calculaImpostoIbpt": 1}],
      "cbsCsts": [{"idCstcbsibs": 1, "codigoCst": "000", "descricaoCst": "Tributação integral", "literalDescricao": null,
        "status": "A"}],
      "cbsClasTrib": [{"idClassTribCbsibs": 1, "codigoCst": "000", "codigoClassificacao": "000001",
        "descricaoClassificacao": "Situações tributadas integralmente", "literalDescricao": "x", "status": "A"}]
    })");
}

// Flattens the tables into one line that can be compared with impostosLidos. Optional members go
// through show, which gives "none" for a missing value, while the exit CFOP texts are joined as
// they are. A new table needs a loop here and a segment in impostosLidos at the same place.
QString describe(const Impostos &i)
{
    QStringList out;
    // The ICMS rows share one segment, joined by commas, whereas the other tables add a segment
    // per row. The segment is added even with no rows, so empty tables give a list holding one
    // empty string, and that joins to an empty text.
    QStringList icms;
    for (const auto &r : i.situacaoTributacaoIcms)
        icms << show(r.idImpostoSituacaoTributacaoIcms) + u' ' + r.situacaoTributaria;
    out << icms.join(u',');
    for (const auto &r : i.impostosOrigemIcms)
        out << show(r.idOrigemIcms) + u' ' + r.origem;
    for (const auto &r : i.ipi)
        out << show(r.idIpi) + u' ' + r.ipi;
    for (const auto &r : i.pis)
        out << show(r.idPis) + u' ' + r.pis;
    for (const auto &r : i.cofins)
        out << show(r.idCofins) + u' ' + r.cofins;
    for (const auto &r : i.csons)
        out << show(r.idCsosn) + u' ' + r.csosn;
    for (const auto &r : i.cfopEntradaEstadual)
        out << show(r.codigo) + u' ' + show(r.cfop);
    for (const auto &r : i.cfopEntradaInterestadual)
        out << show(r.codigo) + u' ' + show(r.cfop);
    for (const auto &r : i.cfopSaidaEstadual)
        out << r.codigo + u' ' + r.cfop;
    for (const auto &r : i.cfopSaidaInterestadual)
        out << r.codigo + u' ' + r.cfop;
    // The member is cbsCts, but the reply's key is "cbsCsts"; the next table likewise reads
    // "cbsClasTrib" into cbsClassTrib.
    for (const auto &r : i.cbsCts)
        out << show(r.codigoCst) + u' ' + show(r.descricaoCst);
    for (const auto &r : i.cbsClassTrib)
        out << show(r.codigoCst) + u' ' + show(r.codigoClassificacao) + u' ' + show(r.descricaoClassificacao);
    return out.join(u'|');
}

// What describe gives for impostosFixture, in the order of its loops. "2102 none" comes from the
// interstate entry row, whose cfop is null. Used both for direct parsing and for the load over
// HTTP, so the two paths must agree.
const QString impostosLidos = QStringLiteral(
    "2 10 - Tributada com ST,1 00 - Tributada integralmente|0 Nacional|50 Saída tributada|1 Operação tributável|"
    "1 Operação tributável|102 Sem permissão de crédito|1102 Compra para comercialização|2102 none|"
    "5102 Venda de mercadoria|6102 Venda interestadual|000 Tributação integral|"
    "000 000001 Situações tributadas integralmente");

// The load's failure text, caught inside a coroutine: waitFor does not return when the task
// it waits for throws.
QCoro::Task<QString> failureOfLoad()
{
    // Only AppError is turned into text. Another exception type would leave the coroutine and
    // bring back the endless wait described above.
    try {
        (void)co_await Impostos::load();
    } catch (const AppError &e) {
        // The message is returned as the task's value, so the caller can compare it outside the
        // coroutine.
        co_return e.message();
    }
    // Reached when the load succeeds. The text matches no expected message, so a failure that did
    // not happen shows up as a plain mismatch.
    co_return QStringLiteral("no failure");
}

// Keeps a missing list apart from an empty one: nullopt gives "none" and an empty list gives "0".
template<class T>
QString count(const std::optional<QList<T>> &list)
{
    return list ? QString::number(list->size()) : QStringLiteral("none");
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per row.
// The names must stay matched, or QFETCH finds no columns.
class RecordsFiscalTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void nfe_data();
    void nfe();
    void nfse_data();
    void nfse();
    void codigosServico_data();
    void codigosServico();
    void mdfe_data();
    void mdfe();
    void mdfeConstructors();
    void impostos_data();
    void impostos();
    void impostosEmpty();
    void impostosLoad();
    void impostosLoadFailures_data();
    void impostosLoadFailures();
};

// Qt Test calls init before each test function and again before each data row, so a login or fake
// server set up by one row does not carry over to the next.
void RecordsFiscalTest::init() { TestSupport::resetState(); }

// A row gives a patch, the name of a getter in nfe() and the expected text. An empty patch leaves
// the fixture whole; otherwise its keys are paths into the fixture and "$absent" stands for a key
// that is not there. In the FAIL rows the getter hardly matters, since there is no record to read
// from.
void RecordsFiscalTest::nfe_data()
{
    addColumns();
    QTest::newRow("whole: header") << "" << "header" << "uuidNfeLocal 105 7.5 natOp 2024-05-27T10:20:30 127 138";
    QTest::newRow("whole: people") << "" << "pessoas" << "42 none";
    QTest::newRow("whole: lists") << "" << "listas" << "1 1 1 1";
    QTest::newRow("whole: item") << "" << "item" << "cProd cEan xProd 11.5 12.5 csosn 124 cfop ncm";
    QTest::newRow("whole: volume") << "" << "volume" << "105 esp 9.5 10.5";
    QTest::newRow("whole: payment") << "" << "pagamento" << "formaPagamento 8.5";
    QTest::newRow("whole: letter") << "" << "carta" << "uuidCartaCorrecaoNfeAssinador correcao statusFinal";
    // The note itself is required: with "nfe" missing or null nothing is returned, although the
    // people and lists around it are intact.
    QTest::newRow("without nfe fails") << R"({"/nfe": "$absent"})" << "header" << "FAIL";
    QTest::newRow("nfe null fails") << R"({"/nfe": null})" << "header" << "FAIL";
    QTest::newRow("total 100.0") << R"({"/nfe/valorTotal": 100.0})" << "valorTotal" << "100";
    // Real members accept a whole number, as 100 here, but not the text "100" in the next row.
    // Whole-number members are stricter, and the tpNf row below shows 1.0 being refused.
    QTest::newRow("total whole number reads as real") << R"({"/nfe/valorTotal": 100})" << "valorTotal" << "100";
    QTest::newRow("total as text fails") << R"({"/nfe/valorTotal": "100"})" << "header" << "FAIL";
    // cfopfrete is read as a real that may be null, so 5352, null and the fixture's 43.5 pass
    // while text fails. The rows that pass look at valorTotal, to show that the rest of the note
    // was still read.
    QTest::newRow("cfopfrete whole number passes") << R"({"/nfe/cfopfrete": 5352})" << "valorTotal" << "7.5";
    QTest::newRow("cfopfrete null passes") << R"({"/nfe/cfopfrete": null})" << "valorTotal" << "7.5";
    QTest::newRow("cfopfrete as text fails") << R"({"/nfe/cfopfrete": "5352"})" << "header" << "FAIL";
    // A date the record does not keep is checked for being text but not for being a date: "" and
    // "ontem" pass, the number 5 does not.
    QTest::newRow("dropped date empty passes") << R"({"/nfe/dataRegistroBd": ""})" << "valorTotal" << "7.5";
    QTest::newRow("dropped date no date passes") << R"({"/nfe/dataRegistroBd": "ontem"})" << "valorTotal" << "7.5";
    QTest::newRow("dropped date as number fails") << R"({"/nfe/dataRegistroBd": 5})" << "header" << "FAIL";
    // Not keeping a member does not make it optional. A null idDest still fails the whole note.
    QTest::newRow("dropped required id null fails") << R"({"/nfe/idDest": null})" << "header" << "FAIL";
    // For a date that is kept, an empty text counts as no date. The service note below treats the
    // same input as an error.
    QTest::newRow("issue date empty gives none") << R"({"/nfe/dhEmi": ""})" << "dhEmi" << "none";
    QTest::newRow("type as real fails") << R"({"/nfe/tpNf": 1.0})" << "header" << "FAIL";
    QTest::newRow("recipient null") << R"({"/destinatario": null})" << "pessoas" << "none none";
    // A person may be null, but an object must carry idPessoa. The next row shows that idPessoa
    // alone is enough.
    QTest::newRow("recipient empty object fails") << R"({"/destinatario": {}})" << "header" << "FAIL";
    QTest::newRow("carrier read") << R"({"/transportadora": {"idPessoa": 77}})" << "pessoas" << "42 77";
    // The lists are optional and keep the difference between missing and empty: without the key
    // the second count is "none", with [] it is "0".
    QTest::newRow("items absent give none") << R"({"/itens": "$absent"})" << "listas" << "1 none 1 1";
    QTest::newRow("items empty give empty") << R"({"/itens": []})" << "listas" << "1 0 1 1";
    QTest::newRow("lists null give none")
        << R"({"/volumes": null, "/pagamentos": null, "/cartasDeCorrecao": null})" << "listas" << "none 1 none none";
    // One bad element fails the whole note instead of being skipped. The rows on volumes, payments
    // and letters below hold the same rule for their lists.
    QTest::newRow("item without cEanTrib fails the note") << R"({"/itens/0/cEanTrib": "$absent"})" << "header" << "FAIL";
    QTest::newRow("item quantity whole number") << R"({"/itens/0/quant": 2})" << "item" << "cProd cEan xProd 2 12.5 csosn 124 cfop ncm";
    // An item may lack these three codes, whether null or missing, and reads as "none" in their
    // places. cEanTrib has no such allowance, as the row above shows.
    QTest::newRow("item kept for later: ean, cfop and ncm null or absent")
        << R"({"/itens/0/cEan": null, "/itens/0/cfop": null, "/itens/0/ncm": "$absent"})" << "item"
        << "cProd none xProd 11.5 12.5 csosn 124 none none";
    QTest::newRow("volume without its id fails") << R"({"/volumes/0/idVolumesNfeNuvemFiscal": null})" << "header" << "FAIL";
    QTest::newRow("payment amount as text fails") << R"({"/pagamentos/0/vPag": "8,5"})" << "header" << "FAIL";
    QTest::newRow("letter without its id fails") << R"({"/cartasDeCorrecao/0/idNfeNuvemFiscalCartaCorrecao": "$absent"})" << "header" << "FAIL";
    QTest::newRow("list element not an object fails") << R"({"/volumes/0": "v"})" << "header" << "FAIL";
}

void RecordsFiscalTest::nfe()
{
    // Built once and shared by the rows. The names are the ones the data rows give in their second
    // column, so renaming one here means changing its rows too.
    static const Fields<NFe> fields = {
        {QStringLiteral("header"),
         [](const NFe &n) {
             return QStringList{n.uuidNfeLocal, show(n.idFilial), show(n.valorTotal), n.natOp, show(n.dhEmi),
                                show(n.tpNf), show(n.modFrete)}
                 .join(u' ');
         }},
        FIELD(valorTotal), FIELD(dhEmi),
        {QStringLiteral("pessoas"),
         [](const NFe &n) {
             // Reduces an optional person to its id, so "42 none" means that the recipient was
             // read and there was no carrier.
             const auto id = [](const std::optional<Pessoas> &p) { return p ? show(p->idPessoa) : QStringLiteral("none"); };
             return id(n.destinatario) + u' ' + id(n.transportadora);
         }},
        {QStringLiteral("listas"),
         [](const NFe &n) {
             return QStringList{count(n.volumes), count(n.itens), count(n.pagamentos), count(n.cartasDeCorrecao)}.join(u' ');
         }},
        {QStringLiteral("item"),
         [](const NFe &n) {
             // Needs a list that is present and holds at least one item. A row may use this getter
             // only if its patch leaves element 0 in place; the same holds for the volume, payment
             // and letter getters below.
             const auto &i = n.itens->at(0);
             return QStringList{i.cProd, show(i.cEan), i.xProd, show(i.quant), show(i.valor), show(i.csosn), show(i.idOrigemIcms),
                               show(i.cfop), show(i.ncm)}
                 .join(u' ');
         }},
        {QStringLiteral("volume"),
         [](const NFe &n) {
             const auto &v = n.volumes->at(0);
             return QStringList{show(v.qVol), show(v.esp), show(v.pesoL), show(v.pesoB)}.join(u' ');
         }},
        {QStringLiteral("pagamento"),
         [](const NFe &n) { return show(n.pagamentos->at(0).formaPagamento) + u' ' + show(n.pagamentos->at(0).vPag); }},
        {QStringLiteral("carta"),
         [](const NFe &n) {
             const auto &c = n.cartasDeCorrecao->at(0);
             return QStringList{show(c.uuidCartaCorrecaoNfeAssinador), show(c.correcao), show(c.statusFinal)}.join(u' ');
         }},
    };
    check<NFe>(nfeFixture(), fields, NFe::fromJson);
}

// Here null and missing both read as none for the optional members, and only idNfse is required.
void RecordsFiscalTest::nfse_data()
{
    addColumns();
    QTest::newRow("whole") << "" << "resumo" << "101 2024-05-18T10:20:30 126 35.5 true motivoRejeicao";
    QTest::newRow("issued null") << R"({"/dataEmissao": null})" << "dataEmissao" << "none";
    QTest::newRow("issued absent") << R"({"/dataEmissao": "$absent"})" << "dataEmissao" << "none";
    // An issue date that is present must be a valid ISO date. An empty text and the day-first form
    // "18/05/2024" are refused, not turned into none.
    QTest::newRow("issued empty fails") << R"({"/dataEmissao": ""})" << "dataEmissao" << "FAIL";
    QTest::newRow("issued no date fails") << R"({"/dataEmissao": "18/05/2024"})" << "dataEmissao" << "FAIL";
    // Flags must be JSON booleans. The text "true" is refused, false stays false and null gives
    // none, so the flag has three states.
    QTest::newRow("issued text \"true\" fails") << R"({"/emitido": "true"})" << "emitido" << "FAIL";
    QTest::newRow("issued flag false") << R"({"/emitido": false})" << "emitido" << "false";
    QTest::newRow("issued flag null") << R"({"/emitido": null})" << "emitido" << "none";
    QTest::newRow("total 150.0") << R"({"/valorTotal": 150.0})" << "valorTotal" << "150";
    QTest::newRow("total whole number reads as real") << R"({"/valorTotal": 150})" << "valorTotal" << "150";
    QTest::newRow("id null fails") << R"({"/idNfse": null})" << "resumo" << "FAIL";
    QTest::newRow("order number as text fails") << R"({"/numeroOs": "12"})" << "resumo" << "FAIL";
    // "$only" is not a patch but a mark that nfse() looks for, since the fixture is replaced
    // altogether in this case.
    QTest::newRow("only the id") << "$only" << "resto" << "none none none none none none none";
}

void RecordsFiscalTest::nfse()
{
    static const Fields<NFSe> fields = {
        {QStringLiteral("resumo"),
         [](const NFSe &n) {
             return QStringList{show(n.idNfse), show(n.dataEmissao), show(n.numNota), show(n.valorTotal),
                                show(n.emitido), show(n.motivoRejeicao)}
                 .join(u' ');
         }},
        {QStringLiteral("resto"),
         [](const NFSe &n) {
             return QStringList{show(n.idFilial), show(n.base64Pdf), show(n.dataAutorizacao), show(n.numeroOs),
                                show(n.statusFinal), show(n.valorTotal), show(n.emitido)}
                 .join(u' ');
         }},
        FIELD(dataEmissao), FIELD(emitido), FIELD(valorTotal)};
    QFETCH(QString, patch);
    // Has to return before check, which would take the mark for a patch. The record is built from
    // an id alone, and the seven members of "resto" must all come out as "none". The expected text
    // is written out here, so keep it in step with the row's.
    if (patch == "$only") {
        QCOMPARE(fields.value("resto")(NFSe::fromJson(Json::parse(R"({"idNfse": 1})"))),
                 QStringLiteral("none none none none none none none"));
        return;
    }
    check<NFSe>(Json::parse(nfseJson), fields, NFSe::fromJson);
}

// Four small record types share one table, so the columns are the type, the whole JSON text and
// the result in place of a patch on a fixture. In each type the id is required and the texts are
// optional but must be texts when given.
void RecordsFiscalTest::codigosServico_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("cnae") << "cnae" << R"({"idCnae": 1, "codigo": "6201501", "descricao": "Software"})" << "1 6201501 Software";
    QTest::newRow("cnae only id") << "cnae" << R"({"idCnae": 1})" << "1 none none";
    QTest::newRow("cnae id null fails") << "cnae" << R"({"idCnae": null, "codigo": "1"})" << "FAIL";
    // A code is not converted from a number, which would lose leading zeros in codes such as
    // "010101".
    QTest::newRow("cnae code as number fails") << "cnae" << R"({"idCnae": 1, "codigo": 6201501})" << "FAIL";
    QTest::newRow("codTribNac") << "codTribNac"
                                << R"({"idNfseCodigoTributacaoNacional": 2, "codTributacao": "010101", "descricao": "Análise", "codigoDescricao": "010101 - Análise"})"
                                << "2 010101 Análise 010101 - Análise";
    QTest::newRow("codTribNac only id") << "codTribNac" << R"({"idNfseCodigoTributacaoNacional": 2})" << "2 none none none";
    QTest::newRow("issqn") << "issqn" << R"({"idRetaImpostoIssqnNfse": 3, "codIssqn": "1.01", "descricao": "Análise"})" << "3 1.01 Análise";
    QTest::newRow("issqn id absent fails") << "issqn" << R"({"codIssqn": "1.01"})" << "FAIL";
    QTest::newRow("nbs") << "nbs" << R"({"idNbs": 4, "codigo": "115011000", "descricao": "Serviços", "codigoDescricao": "115011000 - Serviços"})"
                         << "4 115011000 Serviços 115011000 - Serviços";
    // Ids follow the whole-number rule: 4.0 is refused although it equals 4.
    QTest::newRow("nbs id as real fails") << "nbs" << R"({"idNbs": 4.0})" << "FAIL";
}

void RecordsFiscalTest::codigosServico()
{
    QFETCH(QString, kind);
    QFETCH(QString, json);
    QFETCH(QString, expected);
    // Parsed outside outcome, so a typing error in a row's JSON is not mistaken for an expected
    // FAIL.
    const Json o = Json::parse(json.toStdString());
    // Runs the reading and gives its text, or FAIL when fromJson throws, so good and bad rows end
    // in the same comparison.
    const QString got = outcome([&]() -> QString {
        if (kind == "cnae") {
            const auto r = Cnae::fromJson(o);
            return QStringList{show(r.idCnae), show(r.codigo), show(r.descricao)}.join(u' ');
        }
        if (kind == "codTribNac") {
            const auto r = CodTribNac::fromJson(o);
            return QStringList{show(r.idNfseCodigoTributacaoNacional), show(r.codTributacao), show(r.descricao),
                               show(r.codigoDescricao)}
                .join(u' ');
        }
        if (kind == "issqn") {
            const auto r = Issqn::fromJson(o);
            return QStringList{show(r.idRetaImpostoIssqnNfse), show(r.codIssqn), show(r.descricao)}.join(u' ');
        }
        // The remaining kind, "nbs", has no test of its own. A misspelled kind in a row would land
        // here too and be read as an Nbs.
        const auto r = Nbs::fromJson(o);
        return QStringList{show(r.idNbs), show(r.codigo), show(r.descricao), show(r.codigoDescricao)}.join(u' ');
    });
    QCOMPARE(got, expected);
}

// The "listas" text has three parts split by a bar: drivers, unloading cities, loading cities.
void RecordsFiscalTest::mdfe_data()
{
    addColumns();
    QTest::newRow("whole: header") << "" << "header" << "101 uuidMdfeLocal 105 109 2024-05-26T10:20:30 29.5";
    QTest::newRow("whole: lists") << "" << "listas" << "José/12345678909|3550308 [] [3524] []|[4106902,4113700]";
    // A manifest kept for later has no id at the issuing service yet.
    QTest::newRow("service id absent") << R"({"/mdfe/idMdfeNuvemFiscal": "$absent"})" << "header"
                                       << "none uuidMdfeLocal 105 109 2024-05-26T10:20:30 29.5";
    QTest::newRow("service id null") << R"({"/mdfe/idMdfeNuvemFiscal": null})" << "header"
                                     << "none uuidMdfeLocal 105 109 2024-05-26T10:20:30 29.5";
    QTest::newRow("service id as text fails") << R"({"/mdfe/idMdfeNuvemFiscal": "101"})" << "header" << "FAIL";
    // Lists differ in what they demand. Drivers and unloading cities must be present, and null
    // drivers fail, though an empty driver list is fine. Loading cities may be missing or null and
    // then become an empty list.
    QTest::newRow("drivers absent fail") << R"({"/condutores": "$absent"})" << "header" << "FAIL";
    QTest::newRow("drivers null fail") << R"({"/condutores": null})" << "header" << "FAIL";
    // With no drivers the first part is empty, so the expected text begins with the bar.
    QTest::newRow("drivers empty") << R"({"/condutores": []})" << "listas" << "|3550308 [] [3524] []|[4106902,4113700]";
    QTest::newRow("unloading absent fails") << R"({"/municipioDescarrega": "$absent"})" << "header" << "FAIL";
    QTest::newRow("loading absent gives empty") << R"({"/municipioCarrega": "$absent"})" << "carrega" << "[]";
    QTest::newRow("loading null gives empty") << R"({"/municipioCarrega": null})" << "carrega" << "[]";
    QTest::newRow("loading one id") << R"({"/municipioCarrega": [7]})" << "carrega" << "[7]";
    // Elements are checked one by one and not converted. This needs rows of its own because show
    // prints the ids [7] and the texts [3524] alike, without quotes.
    QTest::newRow("loading text element fails") << R"({"/municipioCarrega": ["7"]})" << "carrega" << "FAIL";
    QTest::newRow("loading null element fails") << R"({"/municipioCarrega": [null]})" << "carrega" << "FAIL";
    // The record date must be present and not null, yet its text is not parsed: "" and "ontem"
    // pass in the rows below. The issue date is the reverse, since null or empty gives none.
    QTest::newRow("record date null fails") << R"({"/mdfe/dataRegistroBd": null})" << "header" << "FAIL";
    QTest::newRow("record date absent fails") << R"({"/mdfe/dataRegistroBd": "$absent"})" << "header" << "FAIL";
    QTest::newRow("record date empty passes") << R"({"/mdfe/dataRegistroBd": ""})" << "totVCarga" << "29.5";
    QTest::newRow("record date no date passes") << R"({"/mdfe/dataRegistroBd": "ontem"})" << "totVCarga" << "29.5";
    QTest::newRow("issued null") << R"({"/mdfe/dataEmissao": null})" << "dataEmissao" << "none";
    QTest::newRow("issued empty") << R"({"/mdfe/dataEmissao": ""})" << "dataEmissao" << "none";
    // The patch replaces the whole element, so the three key lists are missing and not null, and
    // they still read as empty lists.
    QTest::newRow("unloading with only its city")
        << R"({"/municipioDescarrega/0": {"idCidade": 9}})" << "listas" << "José/12345678909|9 [] [] []|[4106902,4113700]";
    // A null list is accepted but a null inside a list is not; neither is a number where a key
    // text belongs.
    QTest::newRow("unloading key null element fails") << R"({"/municipioDescarrega/0/chNFes": [null]})" << "header" << "FAIL";
    QTest::newRow("unloading key number element fails") << R"({"/municipioDescarrega/0/chCtes": [35]})" << "header" << "FAIL";
    QTest::newRow("driver without cpf fails") << R"({"/condutores/0/cpf": "$absent"})" << "header" << "FAIL";
    QTest::newRow("cargo value whole number reads as real") << R"({"/mdfe/totVCarga": 1000})" << "totVCarga" << "1000";
    QTest::newRow("cargo value as text fails") << R"({"/mdfe/totVCarga": "1000"})" << "totVCarga" << "FAIL";
    QTest::newRow("series as text fails although dropped") << R"({"/mdfe/serieMdfe": "1"})" << "header" << "FAIL";
    QTest::newRow("mdfe absent fails") << R"({"/mdfe": "$absent"})" << "header" << "FAIL";
}

void RecordsFiscalTest::mdfe()
{
    static const Fields<Mdfe> fields = {
        {QStringLiteral("header"),
         [](const Mdfe &m) {
             return QStringList{show(m.idMdfeNuvemFiscal), show(m.uuidMdfeLocal), show(m.idFilial), show(m.numeroMdFe),
                                show(m.dataEmissao), show(m.totVCarga)}
                 .join(u' ');
         }},
        {QStringLiteral("listas"),
         [](const Mdfe &m) {
             // c gathers the drivers as name/cpf and d the unloading cities, so each list stays in
             // reply order within its part of the text.
             QStringList c, d;
             for (const auto &x : m.condutores)
                 c << x.nome + u'/' + x.cpf;
             for (const auto &x : m.municipioDescarrega)
                 d << QStringList{show(x.idCidade), show(x.chCtes), show(x.chNFes), show(x.chMDFes)}.join(u' ');
             return QStringList{c.join(u','), d.join(u','), show(m.municipioCarrega)}.join(u'|');
         }},
        {QStringLiteral("carrega"), [](const Mdfe &m) { return show(m.municipioCarrega); }},
        FIELD(dataEmissao), FIELD(totVCarga)};
    check<Mdfe>(mdfeFixture(), fields, Mdfe::fromJson);
}

// Builds the two manifest parts directly, without JSON, as code that composes a manifest would.
// The lists start empty and can be assigned afterwards.
void RecordsFiscalTest::mdfeConstructors()
{
    MdfeMunicipioDescarrega m(3550308, {}, {}, {});
    QCOMPARE(m.idCidade, 3550308);
    QVERIFY(m.chCtes.isEmpty() && m.chNFes.isEmpty() && m.chMDFes.isEmpty());
    m.chNFes = {QStringLiteral("35240512345678000190550010000000011000000010")};
    QCOMPARE(m.chNFes.size(), 1);
    const MdfeRodoCondutor c(QStringLiteral("José"), QStringLiteral("12345678909"));
    QCOMPARE(c.nome, QStringLiteral("José"));
    QCOMPARE(c.cpf, QStringLiteral("12345678909"));
}

void RecordsFiscalTest::impostos_data()
{
    addColumns();
    QTest::newRow("whole") << "" << "tudo" << impostosLidos;
    // The reply's key differs from the member by one letter. Offering the member's name in place
    // of the key must fail, so the two cannot be quietly swapped.
    QTest::newRow("cbsCts instead of cbsCsts fails")
        << R"({"/cbsCts": [], "/cbsCsts": "$absent"})" << "tudo" << "FAIL";
    // Unlike the note's lists, a tax table may not be null: an empty table has to arrive as [].
    QTest::newRow("list null fails") << R"({"/ipi": null})" << "tudo" << "FAIL";
    QTest::newRow("list as object fails") << R"({"/pis": {}})" << "tudo" << "FAIL";
    QTest::newRow("row not an object fails") << R"({"/cofins/0": 1})" << "tudo" << "FAIL";
    // Exit CFOP rows require their nature and flags, while entry rows accept a null code and text,
    // as the row on entry texts shows.
    QTest::newRow("exit CFOP nature null fails") << R"({"/cfopSaidaEstadual/0/naturezaOperacao": null})" << "tudo" << "FAIL";
    QTest::newRow("exit CFOP flag absent fails") << R"({"/cfopSaidaInterestadual/0/calculaImpostoIbpt": "$absent"})" << "tudo" << "FAIL";
    QTest::newRow("entry CFOP texts null")
        << R"({"/cfopEntradaEstadual/0/codigo": null, "/cfopEntradaEstadual/0/cfop": null})" << "entrada" << "none none";
    QTest::newRow("entry CFOP id absent fails") << R"({"/cfopEntradaEstadual/0/idCfop": "$absent"})" << "tudo" << "FAIL";
    // Entry flags may be missing, as in the interstate fixture row, but one that is present must
    // have the right type even though the record does not keep it.
    QTest::newRow("entry CFOP dropped flag as text fails") << R"({"/cfopEntradaEstadual/0/devolucao": "0"})" << "tudo" << "FAIL";
    QTest::newRow("CSOSN code null fails although dropped") << R"({"/csons/0/codigo": null})" << "tudo" << "FAIL";
    QTest::newRow("ICMS id as real fails") << R"({"/situacaoTributacaoIcms/0/idImpostoSituacaoTributacaoIcms": 2.0})" << "tudo" << "FAIL";
    QTest::newRow("CBS status as number fails") << R"({"/cbsCsts/0/status": 1})" << "tudo" << "FAIL";
    QTest::newRow("classification without its id fails") << R"({"/cbsClasTrib/0/idClassTribCbsibs": null})" << "tudo" << "FAIL";
    // The fixture has a single IPI row, so "/ipi/1" adds a second with the same id. The result
    // "50,50" shows that rows are neither merged nor keyed by id.
    QTest::newRow("duplicates kept in order")
        << R"({"/ipi/1": {"idIpi": 50, "codigo": "50", "ipi": "Saída tributada"}})" << "ipi" << "50,50";
}

void RecordsFiscalTest::impostos()
{
    static const Fields<Impostos> fields = {
        {QStringLiteral("tudo"), [](const Impostos &i) { return describe(i); }},
        {QStringLiteral("entrada"),
         [](const Impostos &i) {
             // Takes element 0 without a check, so rows using "entrada" must leave the state entry
             // table filled.
             return show(i.cfopEntradaEstadual.at(0).codigo) + u' ' + show(i.cfopEntradaEstadual.at(0).cfop);
         }},
        {QStringLiteral("ipi"),
         [](const Impostos &i) {
             QStringList ids;
             for (const auto &r : i.ipi)
                 ids << show(r.idIpi);
             return ids.join(u',');
         }},
    };
    check<Impostos>(impostosFixture(), fields, Impostos::fromJson);
}

void RecordsFiscalTest::impostosEmpty()
{
    const Impostos vazio{};
    // describe gives an empty string for empty tables, and Qt treats that as equal to a null
    // QString.
    QCOMPARE(describe(vazio), QString());
    // The smallest reply that can be read: the twelve keys present, each with an empty list.
    // Leaving one out would make fromJson throw, as the "list missing" row of the load failures
    // shows.
    Json doze = Json::object();
    for (const char *key : {"situacaoTributacaoIcms", "impostosOrigemIcms", "ipi", "pis", "cofins", "csons",
                            "cfopEntradaEstadual", "cfopEntradaInterestadual", "cfopSaidaEstadual",
                            "cfopSaidaInterestadual", "cbsCsts", "cbsClasTrib"})
        doze[key] = Json::array();
    const Impostos lido = Impostos::fromJson(doze);
    // Samples the first, the tenth and the last table of the list above.
    QVERIFY(lido.situacaoTributacaoIcms.isEmpty() && lido.cfopSaidaInterestadual.isEmpty() && lido.cbsClassTrib.isEmpty());
}

// Follows a load from request to parsed record. The server must be running, the login set and the
// route registered before load() is awaited.
void RecordsFiscalTest::impostosLoad()
{
    FakeApi api;
    QVERIFY(api.start());
    TestSupport::setLoggedIn();
    api.on("GET", QStringLiteral("Impostos/Impostos"), FakeApi::Reply::ok(impostosFixture()));

    // Waits on load() itself and not on failureOfLoad, so this form suits only a load that
    // succeeds: if load() threw, the wait would not return.
    const Impostos impostos = QCoro::waitFor(Impostos::load());

    QCOMPARE(describe(impostos), impostosLidos);
    const auto requests = api.apiRequests();
    // Exactly one GET, with an empty query and the bearer token of the logged-in state. The path
    // is compared without a leading slash or host.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).method, QByteArray("GET"));
    QCOMPARE(requests.at(0).path, QStringLiteral("Impostos/Impostos"));
    QCOMPARE(requests.at(0).query, QByteArray());
    QCOMPARE(requests.at(0).header("Authorization"), QByteArray("Bearer tok-1"));
}

// The texts come from three stages. A refusal by the service or a bad status is prefixed with
// "Erro GET", content that is not an object is reported under the name "impostos", and a bad list
// or member is named by its JSON key.
void RecordsFiscalTest::impostosLoadFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("envelope failure") << "envelope" << "Erro GET Tabelas indisponíveis";
    // For a status failure the message carries both the code and the reply's body.
    QTest::newRow("server error") << "status" << "Erro GET 500: falhou";
    QTest::newRow("content not an object") << "list" << "impostos: esperado objeto JSON";
    QTest::newRow("content null") << "null" << "impostos: esperado objeto JSON";
    QTest::newRow("list missing") << "missing" << "Campo \"cbsClasTrib\" ausente";
    // The message names the member only, not the table or the row it was found in.
    QTest::newRow("bad row") << "row" << "Campo \"cfop\": esperado texto";
}

void RecordsFiscalTest::impostosLoadFailures()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    FakeApi api;
    QVERIFY(api.start());
    TestSupport::setLoggedIn();
    Json content = impostosFixture();
    // Starts from a good reply that each kind below replaces. A kind that matches no branch would
    // keep it, and the test would then fail with "no failure".
    FakeApi::Reply reply = FakeApi::Reply::ok(content);
    if (kind == "envelope")
        reply = FakeApi::Reply::fail(QStringLiteral("Tabelas indisponíveis"));
    else if (kind == "status")
        reply = FakeApi::Reply::raw(500, "falhou");
    else if (kind == "list")
        reply = FakeApi::Reply::ok(Json::array());
    else if (kind == "null")
        reply = FakeApi::Reply::ok(nullptr);
    else if (kind == "missing") {
        // The key is taken out of a complete reply, so the missing table is the only possible
        // cause. The reply is then built again to carry the changed content.
        content.erase("cbsClasTrib");
        reply = FakeApi::Reply::ok(content);
    } else if (kind == "row") {
        // Puts a number where the exit row needs text. The other tables stay valid, so the message
        // can only come from this member.
        content["cfopSaidaEstadual"][0]["cfop"] = 5102;
        reply = FakeApi::Reply::ok(content);
    }
    api.on("GET", QStringLiteral("Impostos/Impostos"), reply);

    // Goes through failureOfLoad because waiting on a task that throws would hang the test.
    QCOMPARE(QCoro::waitFor(failureOfLoad()), expected);
    // A failed load is not tried again: one request is seen for each kind, the server error
    // included.
    QCOMPARE(api.requestsTo(QStringLiteral("Impostos/Impostos")).size(), 1);
}

// The class with Q_OBJECT is defined in a .cpp, so the code moc generates for it is included
// below, after the full class definition. Without that include the test would not link.
TARVICO_TEST_MAIN(RecordsFiscalTest)
#include "records_fiscal_test.moc"
