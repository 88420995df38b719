/*
 * Reads one price table entry from JSON into plain values, replacing a missing name or amount by
 * an empty text or zero; the two ids have no such fallback.
 */
#include "models/tabela_preco.h"

#include "models/json_read.h"

using namespace JsonRead;

TabelaPreco TabelaPreco::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "tabelaPreco");
    TabelaPreco t;
    // The table's id arrives as "idTabela".
    t.idTabelaPreco = reqInt(o, "idTabela");
    t.idFilial = reqInt(o, "idFilial");
    t.margemBrutaVenda = optReal(o, "margemBrutaVenda").value_or(0.0);
    t.percentualComissao = optReal(o, "percentualComissao").value_or(0.0);
    t.nomeTabela = optText(o, "nomeTabela").value_or(QString());
    // After this a missing price and a price of zero look alike.
    t.preco = optReal(o, "preco").value_or(0.0);
    t.descontoMinimo = optReal(o, "descontoMinimo").value_or(0.0);
    t.descontoMaximo = optReal(o, "descontoMaximo").value_or(0.0);
    return t;
}
