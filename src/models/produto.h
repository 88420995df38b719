#pragma once

#include "models/tabela_preco.h"

#include <QList>
#include <QString>
#include "models/json_read.h"
#include <optional>

struct Filiais;

// One branch's block of a product: idEmpresa is the branch's idFilial.
struct ProdutoFilial
{
    int idEmpresa = 0;
    std::optional<QString> nomeFantasia;
    QList<TabelaPreco> tabelasPrecos;

    static ProdutoFilial fromJson(const JsonRead::Value &json);
};

// A product. Built by its reader only.
struct Produto
{
    int idProduto = 0;
    std::optional<QString> nomeProduto;
    std::optional<QString> tipoAliquotaICMS;
    std::optional<double> valorAliquotaICMS;
    std::optional<int> idUnd;
    std::optional<QString> nomeUnidadeVenda;
    std::optional<int> idCSOSN;
    std::optional<int> idPis;
    std::optional<int> idCofins;
    std::optional<int> idIPI;
    std::optional<QString> ncm;
    std::optional<int> idOrigemICMS;
    std::optional<double> iva;
    std::optional<int> idSituacaoICMS;
    std::optional<double> percentualReducaoBaseCalculoICMS;
    std::optional<double> aliquotaFundoCombatePobreza;
    std::optional<double> aliquotaIPI;
    std::optional<QString> cfopEstadual;
    std::optional<QString> cfopInterEstadual;
    std::optional<double> aliquotaPIS;
    std::optional<double> aliquotaCOFINS;
    std::optional<QString> cest;
    std::optional<QString> cbsCst;
    std::optional<QString> cbsClassificacao;
    std::optional<double> cbsAliquota;
    std::optional<double> ibsEstadualAliquota;
    std::optional<double> ibsMunicipalAliquota;
    std::optional<double> qtdParaPrecoAtacado;
    QList<QString> eans;
    // One block per branch, despite the name.
    QList<ProdutoFilial> tabelasPreco;

    static Produto fromJson(const JsonRead::Value &json);

    // The product's price in a branch: the preco of the branch's idTabelaPrecoPdv table in
    // the product's block for that branch, taking the first match at each step; none when
    // no block or no table matches (each caller decides what that means).
    std::optional<double> precoPdv(const Filiais &filial) const;
};
