#pragma once

#include <QString>
#include "models/json_read.h"

// A product's price in one price table of a branch. What the server leaves out reads as
// an empty name and zero amounts.
struct TabelaPreco
{
    QString nomeTabela;
    int idTabelaPreco = 0;
    int idFilial = 0;
    double margemBrutaVenda = 0.0;
    double percentualComissao = 0.0;
    double preco = 0.0;
    double descontoMinimo = 0.0;
    double descontoMaximo = 0.0;

    static TabelaPreco fromJson(const JsonRead::Value &json);
};
