#pragma once

#include "models/json_read.h"

#include <QDateTime>
#include <QString>
#include <optional>

// What a recorded manual stock movement tells, entry or withdrawal alike: the product moved,
// how much and when.
struct EstoqueMovimento
{
    std::optional<QString> codigoEan;
    std::optional<QDateTime> dataLancamento;
    std::optional<QString> nomeProduto;
    std::optional<int> sku; // the product id
    std::optional<double> qtd;
};

// A stock entry as the entries' list reads it; its id is what a deletion sends.
struct EstoqueEntrada : EstoqueMovimento
{
    int idEntradaManual = 0;

    static EstoqueEntrada fromJson(const JsonRead::Value &json);
};

// A stock withdrawal as the withdrawals' list reads it.
struct EstoqueBaixa : EstoqueMovimento
{
    int idBaixaManual = 0;

    static EstoqueBaixa fromJson(const JsonRead::Value &json);
};
