/*
 * Reads manual stock entries and withdrawals from JSON. Each public reader takes its own required
 * id, then hands the record to one shared helper that fills the common base part.
 */
#include "models/estoque_movimento.h"

using namespace JsonRead;

namespace {

// The keys after the id, the same in both records.
void lerMovimento(const Value &o, EstoqueMovimento &m)
{
    // The value is not kept: EstoqueMovimento has no field for it.
    dropInt(o, "idFilial");
    m.codigoEan = optText(o, "codigoEan");
    m.dataLancamento = optDateText(o, "dataLancamento");
    m.nomeProduto = optText(o, "nomeProduto");
    m.sku = optInt(o, "sku");
    m.qtd = optReal(o, "qtd");
}

} // namespace

EstoqueEntrada EstoqueEntrada::fromJson(const JsonRead::Value &json)
{
    const auto o = object(json, "entrada de estoque");
    EstoqueEntrada e;
    e.idEntradaManual = reqInt(o, "idEntradaManual");
    lerMovimento(o, e);
    return e;
}

EstoqueBaixa EstoqueBaixa::fromJson(const JsonRead::Value &json)
{
    const auto o = object(json, "baixa de estoque");
    EstoqueBaixa b;
    b.idBaixaManual = reqInt(o, "idBaixaManual");
    lerMovimento(o, b);
    return b;
}
