#pragma once

#include "models/contas_comum.h"

// An account payable with its supplier ("fornecedor") and instalments.
inline constexpr NomesConta nomesContasPagar{"contaPagar", "idContaPagar", "fornecedor", "valor"};
using ContasPagar = Conta<nomesContasPagar>;
