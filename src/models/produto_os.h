/*
 * Holds one product line of an order; OS keeps these in its produtos list.
 */
#pragma once

#include <QString>
#include "models/json_read.h"
#include <optional>

// A product line of a service order.
struct ProdutoOS
{
    // The only field without a none state: 0 stands until a reader sets it.
    int idOsProduto = 0;
    std::optional<QString> descricao;
    std::optional<int> idFilial;
    std::optional<int> idOrganizacao;
    std::optional<int> idOs;
    std::optional<int> idProduto;
    std::optional<double> preco;
    std::optional<double> precoCusto;
    std::optional<double> qtd;
    std::optional<int> sequencia;
    std::optional<QString> local;

    static ProdutoOS fromJson(const JsonRead::Value &json);
};
