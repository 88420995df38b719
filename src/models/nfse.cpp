/*
 * Fills an NFSe from one JSON record in a single pass, with no nested objects or lists. Only
 * idNfse is required; the other members are optionals left empty when their key gives no value.
 * Nothing is cross-checked between keys, so the status numbers, the status text and the emitido
 * flag may disagree in the result.
 */
#include "models/nfse.h"

#include "models/json_read.h"

using namespace JsonRead;

NFSe NFSe::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "nfse");
    NFSe n;
    n.idNfse = reqInt64(o, "idNfse");
    n.idFilial = optInt64(o, "idFilial");
    n.idOrganizacao = optInt64(o, "idOrganizacao");
    n.base64Pdf = optText(o, "base64Pdf");
    n.clienteEndBairro = optText(o, "clienteEndBairro");
    n.clienteEndComplemento = optText(o, "clienteEndComplemento");
    // Postal, municipality, tax and service codes stay text so that leading zeros survive: "01310"
    // as a number would become 1310.
    n.clienteEndEmitenteCep = optText(o, "clienteEndEmitenteCep");
    n.clienteEndLogradouro = optText(o, "clienteEndLogradouro");
    n.clienteEndMunicipioIbge = optText(o, "clienteEndMunicipioIbge");
    n.clienteEndNumero = optText(o, "clienteEndNumero");
    n.cnpjfilialEmitente = optText(o, "cnpjfilialEmitente");
    n.codigoCnae = optText(o, "codigoCnae");
    n.codigoIssqn = optText(o, "codigoIssqn");
    n.codigoNbs = optText(o, "codigoNbs");
    n.codigoTribNac = optText(o, "codigoTribNac");
    // The dates here go through strictDate, not the optDateText used for NFCe and NFe; they are
    // separate readers, so check what each accepts before swapping them.
    n.dataAutorizacao = strictDate(o, "dataAutorizacao");
    n.dataEmissao = strictDate(o, "dataEmissao");
    n.dataInicioServico = strictDate(o, "dataInicioServico");
    n.dataRegistroBd = strictDate(o, "dataRegistroBd");
    n.descricaoServicos = optText(o, "descricaoServicos");
    n.xInfComp = optText(o, "xInfComp");
    n.documentoClienteTomador = optText(o, "documentoClienteTomador");
    n.emailEnvioAutorizacao = optText(o, "emailEnvioAutorizacao");
    n.idClienteTomador = optInt64(o, "idClienteTomador");
    n.idDps = optText(o, "idDps");
    n.numNota = optInt64(o, "numNota");
    n.idResponsavel = optInt64(o, "idResponsavel");
    n.nomeClienteTomador = optText(o, "nomeClienteTomador");
    n.numeroOs = optInt64(o, "numeroOs");
    n.serieNfseEmpresa = optText(o, "serieNfseEmpresa");
    n.statusAutorizacao = optInt64(o, "statusAutorizacao");
    n.statusCancelamento = optInt64(o, "statusCancelamento");
    n.statusFinal = optText(o, "statusFinal");
    n.uuid = optText(o, "uuid");
    n.valorTotal = optReal(o, "valorTotal");
    n.wppEnvioAutorizacao = optText(o, "wppEnvioAutorizacao");
    n.xmlProc = optText(o, "xmlProc");
    n.motivoRejeicao = optText(o, "motivoRejeicao");
    n.emitido = optBool(o, "emitido");
    return n;
}
