#include "models/contas_pagar.h"

#include "models/json_read.h"

using namespace JsonRead;

ContasPagar ContasPagar::fromJson(const nlohmann::json &json)
{
    const auto &o = object(json, "contaPagar");
    ContasPagar c;
    c.idContaPagar = reqInt(o, "idContaPagar");
    c.idFilial = reqInt(o, "idFilial");
    c.fornecedor = optRecord<Pessoas>(o, "fornecedor", Pessoas::fromJson);
    c.valor = optReal(o, "valor");
    c.descricao = optText(o, "descricao");
    c.dataVencimento = strictDate(o, "dataVencimento");
    c.dataLancamento = strictDate(o, "dataLancamento");
    c.qtdParcelamento = optInt(o, "qtdParcelamento");
    c.parcelas = optList<ParcelasContas>(o, "parcelas", ParcelasContas::fromJson);
    (void)strictDate(o, "dataPagamento");
    c.contaPaga = optBool(o, "contaPaga");
    return c;
}
