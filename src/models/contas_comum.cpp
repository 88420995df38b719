/*
 * Reads payable and receivable accounts with one routine: the NomesConta row passed in supplies
 * the record's name and the keys of its id, party and amount, while the remaining keys are the
 * same for both kinds.
 */
#include "models/contas_comum.h"

using namespace JsonRead;

ContaDados ContaDados::fromJson(const JsonRead::Value &json, const NomesConta &nomes)
{
    const auto &o = object(json, nomes.registro);
    ContaDados c;
    c.id = reqInt(o, nomes.id);
    c.idFilial = reqInt(o, "idFilial");
    c.pessoa = optRecord<Pessoas>(o, nomes.pessoa, Pessoas::fromJson);
    c.valor = optReal(o, nomes.valor);
    c.descricao = optText(o, "descricao");
    c.dataVencimento = strictDate(o, "dataVencimento");
    c.dataLancamento = strictDate(o, "dataLancamento");
    c.qtdParcelamento = optInt(o, "qtdParcelamento");
    c.parcelas = optList<ParcelasContas>(o, "parcelas", ParcelasContas::fromJson);
    (void)strictDate(o, "dataPagamento");
    c.contaPaga = optBool(o, "contaPaga");
    return c;
}
