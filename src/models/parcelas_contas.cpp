/*
 * Reads one instalment from JSON; idConta is read too, but its value is discarded and no field
 * keeps it.
 */
#include "models/parcelas_contas.h"

#include "models/json_read.h"

using namespace JsonRead;

ParcelasContas ParcelasContas::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "parcelas");
    ParcelasContas p;
    p.idContaParcelamento = reqInt(o, "idContaParcelamento");
    (void)reqInt64(o, "idConta");
    p.numeroParcela = optInt(o, "numeroParcela");
    p.valorParcela = optReal(o, "valorParcela");
    p.dataVencimento = strictDate(o, "dataVencimento");
    p.dataPagamento = strictDate(o, "dataPagamento");
    // Read apart from dataPagamento; neither is derived from the other.
    p.parcelaPaga = optBool(o, "parcelaPaga");
    return p;
}
