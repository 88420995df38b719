#include "models/contas_receber.h"

#include "models/json_read.h"

using namespace JsonRead;

ContaReceber ContaReceber::fromJson(const nlohmann::json &json)
{
    const auto &o = object(json, "contaReceber");
    ContaReceber c;
    c.idContaReceber = reqInt(o, "idContaReceber");
    c.idFilial = reqInt(o, "idFilial");
    c.cliente = optRecord<Pessoas>(o, "cliente", Pessoas::fromJson);
    c.valorTotal = optReal(o, "valorTotal");
    c.descricao = optText(o, "descricao");
    c.dataVencimento = strictDate(o, "dataVencimento");
    c.dataLancamento = strictDate(o, "dataLancamento");
    c.qtdParcelamento = optInt(o, "qtdParcelamento");
    c.parcelas = optList<ParcelasContas>(o, "parcelas", ParcelasContas::fromJson);
    (void)strictDate(o, "dataPagamento");
    c.contaPaga = optBool(o, "contaPaga");
    return c;
}
