/*
 * Reads an account receivable: the party is under "cliente" and the amount under "valorTotal",
 * then readContaFields receives the same JSON object and record.
 */
#include "models/contas_receber.h"

#include "models/contas_comum.h"
#include "models/json_read.h"

using namespace JsonRead;

ContaReceber ContaReceber::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "contaReceber");
    ContaReceber c;
    c.idContaReceber = reqInt(o, "idContaReceber");
    c.idFilial = reqInt(o, "idFilial");
    c.cliente = optRecord<Pessoas>(o, "cliente", Pessoas::fromJson);
    c.valorTotal = optReal(o, "valorTotal");
    readContaFields(o, c);
    return c;
}
