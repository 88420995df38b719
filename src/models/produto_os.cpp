/*
 * Reads one product line of an order from JSON, key for key under the field names; idOsProduto
 * goes through reqInt and lands in a plain int, the other values in optionals.
 */
#include "models/produto_os.h"

#include "models/json_read.h"

using namespace JsonRead;

ProdutoOS ProdutoOS::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "produtos");
    ProdutoOS p;
    p.descricao = optText(o, "descricao");
    p.idFilial = optInt(o, "idFilial");
    p.idOrganizacao = optInt(o, "idOrganizacao");
    p.idOs = optInt(o, "idOs");
    p.idOsProduto = reqInt(o, "idOsProduto");
    p.idProduto = optInt(o, "idProduto");
    p.preco = optReal(o, "preco");
    p.precoCusto = optReal(o, "precoCusto");
    p.qtd = optReal(o, "qtd");
    p.sequencia = optInt(o, "sequencia");
    p.local = optText(o, "local");
    return p;
}
