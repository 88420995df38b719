#pragma once

#include "models/json_read.h"
#include "models/parcelas_contas.h"

#include "models/json_read.h"

// What an account payable and an account receivable share, read alike: after its own id,
// branch, party and amount come the description, the dates, the instalments and whether it is
// paid. The payment date is checked but not kept.
template<class Conta>
void readContaFields(const JsonRead::Value &o, Conta &c)
{
    using namespace JsonRead;
    c.descricao = optText(o, "descricao");
    c.dataVencimento = strictDate(o, "dataVencimento");
    c.dataLancamento = strictDate(o, "dataLancamento");
    c.qtdParcelamento = optInt(o, "qtdParcelamento");
    c.parcelas = optList<ParcelasContas>(o, "parcelas", ParcelasContas::fromJson);
    (void)strictDate(o, "dataPagamento");
    c.contaPaga = optBool(o, "contaPaga");
}
