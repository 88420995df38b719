#pragma once

#include <QDateTime>
#include "models/json_read.h"
#include <optional>

// One instalment of an account payable or receivable; the date of payment lives here.
struct ParcelasContas
{
    int idContaParcelamento = 0;
    std::optional<int> numeroParcela;
    std::optional<double> valorParcela;
    std::optional<QDateTime> dataVencimento;
    std::optional<QDateTime> dataPagamento;
    std::optional<bool> parcelaPaga;

    static ParcelasContas fromJson(const JsonRead::Value &json);
};
