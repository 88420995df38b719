/*
 * Reads an account payable: its id, branch, supplier and amount are taken here, then
 * readContaFields receives the same JSON object and record.
 */
#include "models/contas_pagar.h"

#include "models/contas_comum.h"
#include "models/json_read.h"

using namespace JsonRead;

ContasPagar ContasPagar::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "contaPagar");
    ContasPagar c;
    c.idContaPagar = reqInt(o, "idContaPagar");
    c.idFilial = reqInt(o, "idFilial");
    c.fornecedor = optRecord<Pessoas>(o, "fornecedor", Pessoas::fromJson);
    c.valor = optReal(o, "valor");
    readContaFields(o, c);
    return c;
}
