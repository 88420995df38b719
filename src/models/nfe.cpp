/*
 * Turns the JSON of an NF-e, with its people, items, volumes, payments and correction letters,
 * into an NFe. NFe::fromJson drives the work: it reads the people and lists from the outer object,
 * handing list elements to their type's own fromJson, then reads the note from the inner object.
 * Many keys are checked and then discarded, either with a req reader cast to void or with a drop
 * reader. Those calls are part of the accepted format, so removing one makes the read more
 * lenient.
 */
#include "models/nfe.h"

#include "models/json_read.h"

using namespace JsonRead;

NFeItem NFeItem::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "itens");
    NFeItem i;
    (void)reqInt64(o, "idItensNfeNuvemFiscal");
    (void)reqInt64(o, "idNfeNuvemFiscal");
    (void)reqInt64(o, "idOrg");
    (void)reqInt64(o, "idFilial");
    i.cProd = reqText(o, "cProd");
    // May be none, although cEanTrib further down must be present as text for the same item.
    i.cEan = optText(o, "cEan");
    i.xProd = reqText(o, "xProd");
    i.ncm = optText(o, "ncm");
    i.cfop = optText(o, "cfop");
    (void)reqText(o, "unidade");
    // Both quant and valor are required, so after a read a 0.0 here was really sent and is not the
    // default.
    i.quant = reqReal(o, "quant");
    i.valor = reqReal(o, "valor");
    (void)reqText(o, "cEanTrib");
    (void)reqInt64(o, "indTot");
    // The amounts and rates from here on are optional: none means not sent, which differs from a
    // sent 0.0.
    i.vDesc = optReal(o, "vDesc");
    i.vOutro = optReal(o, "vOutro");
    i.vFrete = optReal(o, "vFrete");
    i.vSeg = optReal(o, "vSeg");
    i.pDevol = optReal(o, "pDevol");
    i.vIpidevol = optReal(o, "vIpidevol");
    i.aliquotaIcms = optReal(o, "aliquotaIcms");
    i.aliquotaIva = optReal(o, "aliquotaIva");
    i.csosn = optText(o, "csosn");
    i.idOrigemIcms = optInt64(o, "idOrigemIcms");
    i.unidadeVenda = optText(o, "unidadeVenda");
    i.idIpi = optInt64(o, "idIpi");
    i.aliquotaIpi = optReal(o, "aliquotaIpi");
    i.cEnqIpi = optText(o, "cEnqIpi");
    i.idPis = optInt64(o, "idPis");
    i.aliquotaPis = optReal(o, "aliquotaPis");
    i.idCofins = optInt64(o, "idCofins");
    i.aliquotaCofins = optReal(o, "aliquotaCofins");
    i.cbsCst = optText(o, "cbsCst");
    i.cbsClassificacao = optText(o, "cbsClassificacao");
    i.cbsAliquota = optReal(o, "cbsAliquota");
    i.ibsEstadualAliquota = optReal(o, "ibsEstadualAliquota");
    i.ibsMunicipalAliquota = optReal(o, "ibsMunicipalAliquota");
    return i;
}

NFeVolume NFeVolume::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "volumes");
    NFeVolume v;
    (void)reqInt64(o, "idVolumesNfeNuvemFiscal");
    (void)reqInt64(o, "idNfe");
    (void)reqInt64(o, "idOrg");
    (void)reqInt64(o, "idFilial");
    // A number, while nVol below is text and may hold more than digits.
    v.qVol = optInt64(o, "qVol");
    v.esp = optText(o, "esp");
    v.marca = optText(o, "marca");
    v.nVol = optText(o, "nVol");
    v.pesoL = optReal(o, "pesoL");
    v.pesoB = optReal(o, "pesoB");
    return v;
}

NFePagamento NFePagamento::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "pagamentos");
    NFePagamento p;
    (void)reqInt64(o, "idPagamentosNfeNuvemFiscal");
    (void)reqInt64(o, "idNfe");
    (void)reqInt64(o, "idOrg");
    (void)reqInt64(o, "idFilial");
    // Its type is tested but NFePagamento has no member for it, so the value ends here.
    dropInt(o, "indPag");
    dropText(o, "identificador");
    p.formaPagamento = optText(o, "formaPagamento");
    p.vPag = optReal(o, "vPag");
    return p;
}

NFeCartaDeCorrecao NFeCartaDeCorrecao::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "cartasDeCorrecao");
    NFeCartaDeCorrecao c;
    (void)reqInt64(o, "idNfeNuvemFiscalCartaCorrecao");
    dropText(o, "uuidNfeNuvemFiscalCartaCorrecao");
    c.uuidCartaCorrecaoNfeAssinador = optText(o, "uuidCartaCorrecaoNfeAssinador");
    dropText(o, "uuidNfeAssinadorXml");
    c.correcao = optText(o, "correcao");
    c.base64PdfCartaCorrecao = optText(o, "base64PdfCartaCorrecao");
    c.xmlCartaCorrecao = optText(o, "xmlCartaCorrecao");
    c.statusFinal = optText(o, "statusFinal");
    return c;
}

NFe NFe::fromJson(const JsonRead::Value &json)
{
    // Here "nfe" names the whole record; in reqObject below the same word is the key of the inner
    // object.
    const auto &top = object(json, "nfe");
    NFe n;
    // An absent person leaves the optional empty; one that is present goes through the checks in
    // Pessoas::fromJson.
    n.destinatario = optRecord<Pessoas>(top, "destinatario", Pessoas::fromJson);
    n.transportadora = optRecord<Pessoas>(top, "transportadora", Pessoas::fromJson);
    n.volumes = optList<NFeVolume>(top, "volumes", NFeVolume::fromJson);
    // The item reader's required keys hold for the elements, so a note with an item lacking xProd
    // does not read.
    n.itens = optList<NFeItem>(top, "itens", NFeItem::fromJson);
    n.pagamentos = optList<NFePagamento>(top, "pagamentos", NFePagamento::fromJson);
    n.cartasDeCorrecao = optList<NFeCartaDeCorrecao>(top, "cartasDeCorrecao", NFeCartaDeCorrecao::fromJson);
    // From here keys are looked up on o, not top; mixing the two would search the wrong level.
    const auto &o = reqObject(top, "nfe");
    (void)reqInt64(o, "idNfeNuvemFiscal");
    n.uuidNfe = optText(o, "uuidNfe");
    // Required, unlike uuidNfe, so it is the identifier a caller can count on having.
    n.uuidNfeLocal = reqText(o, "uuidNfeLocal");
    (void)reqInt64(o, "idOrg");
    n.idFilial = reqInt64(o, "idFilial");
    dropText(o, "origem");
    n.valorTotal = reqReal(o, "valorTotal");
    // Text dates not kept: read as optDateText reads them, minus the dates.
    dropText(o, "dataRegistroBd");
    dropText(o, "dataEmissao");
    dropText(o, "serieNfe");
    n.numeroNfe = optInt64(o, "numeroNfe");
    dropText(o, "idUnicoNfeNuvemFiscal");
    n.chave = optText(o, "chave");
    n.statusFinal = optText(o, "statusFinal");
    n.base64PdfDanfe = optText(o, "base64PdfDanfe");
    n.xmlNfeProcessada = optText(o, "xmlNfeProcessada");
    dropText(o, "xmlNfe");
    dropText(o, "xmlProtocolo");
    dropText(o, "xmlCancelamento");
    dropText(o, "xmlInutiliacao");
    dropText(o, "protocoloAutorizacao");
    dropInt(o, "idCliente");
    dropText(o, "email");
    dropText(o, "wpp");
    n.natOp = reqText(o, "natOp");
    n.dhEmi = optDateText(o, "dhEmi");
    // The required codes are stored as received, with no check of their range.
    n.tpNf = reqInt64(o, "tpNf");
    (void)reqInt64(o, "idDest");
    dropText(o, "cMunFg");
    (void)reqInt64(o, "tpEmis");
    n.finNfe = reqInt64(o, "finNfe");
    n.indFinal = reqInt64(o, "indFinal");
    n.indPres = reqInt64(o, "indPres");
    (void)reqInt64(o, "procEmi");
    dropText(o, "verProc");
    n.dhSaiEnt = optDateText(o, "dhSaiEnt");
    n.infCpl = optText(o, "infCpl");
    n.modFrete = reqInt64(o, "modFrete");
    dropReal(o, "vServFrete");
    dropReal(o, "vBcretFrete");
    dropReal(o, "pIcmsretFrete");
    dropReal(o, "vIcmsretFrete");
    // Tested as a real number, whereas the item's cfop is read as text.
    dropReal(o, "cfopfrete");
    dropReal(o, "cMunFgfrete");
    n.placaVeiculoFrete = optText(o, "placaVeiculoFrete");
    n.siglaUfVeiculoFrete = optText(o, "siglaUfVeiculoFrete");
    n.codAnttveiculoFrete = optText(o, "codAnttveiculoFrete");
    n.vagaoFrete = optText(o, "vagaoFrete");
    n.balsaFrete = optText(o, "balsaFrete");
    dropReal(o, "vTroco");
    dropText(o, "base64PdfPreviaDanfe");
    return n;
}
