/*
 * Reads one NFC-e record key by key into a flat NFCe. The note's id, organisation and branch must
 * be present; the other keys may give no value and then leave their optional empty. Embedded
 * documents stay as the text received, so decoding or parsing them is the caller's work.
 */
#include "models/nfce.h"

#include "models/json_read.h"

using namespace JsonRead;

NFCe NFCe::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "nfce");
    NFCe n;
    n.idNfce = reqInt64(o, "idNfce");
    n.idOrganizacao = reqInt64(o, "idOrganizacao");
    n.idFilial = reqInt64(o, "idFilial");
    n.origemVenda = optText(o, "origemVenda");
    n.numeroNfce = optInt64(o, "numeroNfce");
    n.chave = optText(o, "chave");
    // Kept as text because a CPF or CNPJ may start with zeros, which a number would lose.
    n.cpfcnpj = optText(o, "cpfcnpj");
    n.autorizacaoProtocolo = optText(o, "autorizacaoProtocolo");
    n.autorizacaoData = optDateText(o, "autorizacaoData");
    n.dataEmissao = optDateText(o, "dataEmissao");
    n.dataRegistroBd = optDateText(o, "dataRegistroBd");
    n.jsonItens = optText(o, "jsonItens");
    // The two status numbers are kept beside the statusFinal text; nothing here checks that they
    // agree.
    n.statusAutorizacao = optInt64(o, "statusAutorizacao");
    n.statusCancelamento = optInt64(o, "statusCancelamento");
    n.caixa = optInt64(o, "caixa");
    n.idOperador = optInt64(o, "idOperador");
    n.nomeOperador = optText(o, "nomeOperador");
    n.email = optText(o, "email");
    n.uuidNfce = optText(o, "uuidNfce");
    n.xmlproc = optText(o, "xmlproc");
    n.xmlprocCancelamento = optText(o, "xmlprocCancelamento");
    n.valorTotalNota = optReal(o, "valorTotalNota");
    n.statusFinal = optText(o, "statusFinal");
    n.numeroCupom = optInt64(o, "numeroCupom");
    n.numeroMesa = optInt64(o, "numeroMesa");
    n.numeroDelivery = optInt64(o, "numeroDelivery");
    n.pdfbase64 = optText(o, "pdfbase64");
    n.xmlInutilizacao = optText(o, "xmlInutilizacao");
    n.dataInutilizacao = optDateText(o, "dataInutilizacao");
    n.idPedidoErp = optInt64(o, "idPedidoErp");
    n.idOs = optInt64(o, "idOs");
    return n;
}
