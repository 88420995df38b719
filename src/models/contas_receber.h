#pragma once

#include "models/parcelas_contas.h"
#include "models/pessoas.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include "models/json_read.h"
#include <optional>

// An account receivable with its customer and instalments.
struct ContaReceber
{
    int idContaReceber = 0;
    int idFilial = 0;
    std::optional<Pessoas> cliente;
    std::optional<double> valorTotal;
    std::optional<QString> descricao;
    std::optional<QDateTime> dataVencimento;
    std::optional<QDateTime> dataLancamento;
    std::optional<int> qtdParcelamento;
    // None when the server sends no list, unlike an empty one.
    std::optional<QList<ParcelasContas>> parcelas;
    std::optional<bool> contaPaga;

    static ContaReceber fromJson(const JsonRead::Value &json);
};
