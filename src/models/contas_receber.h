#pragma once

#include "models/contas_comum.h"

// An account receivable with its customer ("cliente") and instalments.
inline constexpr NomesConta nomesContaReceber{"contaReceber", "idContaReceber", "cliente", "valorTotal"};
using ContaReceber = Conta<nomesContaReceber>;
