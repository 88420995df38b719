/*
 * Reads products with their prices per branch and finds a product's point-of-sale price.
 * Produto::fromJson reads one ProdutoFilial per branch block, which in turn reads one TabelaPreco
 * per price table, so the prices sit two lists deep. Some keys without a field in the structs
 * still pass through the drop calls or a discarded read. precoPdv later walks the two lists by
 * branch id and table id and changes nothing.
 */
#include "models/produto.h"

#include "models/filiais.h"
#include "models/json_read.h"

using namespace JsonRead;

ProdutoFilial ProdutoFilial::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "tabelasPreco");
    ProdutoFilial f;
    f.tabelasPrecos = reqList<TabelaPreco>(o, "tabelasPrecos", TabelaPreco::fromJson);
    // This id is what precoPdv compares with the branch's idFilial; a wrong one hides the whole
    // block from it.
    f.idEmpresa = reqInt(o, "idEmpresa");
    f.nomeFantasia = optText(o, "nomeFantasia");
    dropText(o, "razaoSocial");
    return f;
}

Produto Produto::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "produto");
    Produto p;
    p.tabelasPreco = reqList<ProdutoFilial>(o, "tabelasPreco", ProdutoFilial::fromJson);
    p.eans = reqTextList(o, "eans");
    p.idProduto = reqInt(o, "idProduto");
    (void)reqInt64(o, "idOrganizacao");
    p.nomeProduto = optText(o, "nomeProduto");
    // The drop calls hand nothing back to the product: to keep one of these values, add a field
    // and assign it from the matching opt call, as for nomeProduto.
    dropText(o, "nomeLojaVirtual");
    dropText(o, "nomeProdutoEtiqueta");
    dropReal(o, "composicaoCustoOperacional");
    dropReal(o, "composicaoCustoImposto");
    dropReal(o, "precoMinimoVenda");
    p.tipoAliquotaICMS = optText(o, "tipoAliquotaICMS");
    p.valorAliquotaICMS = optReal(o, "valorAliquotaICMS");
    dropText(o, "ativado");
    dropInt(o, "idFuncionarioCadastro");
    dropText(o, "nomeFuncionarioCadastro");
    dropText(o, "dataCadastro"); // a text date not kept: read as optDateText reads it, minus the date
    dropInt(o, "idMarca");
    dropText(o, "descMarca");
    dropInt(o, "balanca");
    dropReal(o, "margemBrutaVenda");
    dropReal(o, "pesoBruto");
    dropReal(o, "pesoLiquido");
    dropReal(o, "pontuacaoProgramaFidelidade");
    dropText(o, "localEstoque");
    dropInt(o, "qtdProdutosFilhos");
    p.idUnd = optInt(o, "idUnd");
    p.nomeUnidadeVenda = optText(o, "nomeUnidadeVenda");
    p.idCSOSN = optInt(o, "idCSOSN");
    p.idPis = optInt(o, "idPis");
    p.idCofins = optInt(o, "idCofins");
    p.idIPI = optInt(o, "idIPI");
    p.ncm = optText(o, "ncm");
    p.idOrigemICMS = optInt(o, "idOrigemICMS");
    p.iva = optReal(o, "iva");
    p.idSituacaoICMS = optInt(o, "idSituacaoICMS");
    dropInt(o, "calculaTaxaServico");
    dropReal(o, "valorPercentualTaxaServico");
    dropInt(o, "prazoDiasValidade");
    dropText(o, "referencia");
    dropText(o, "nomeProdutoNotaFiscal");
    dropText(o, "nomeProdutoCupom");
    dropInt(o, "idFornecedor");
    dropInt(o, "permiteQtdAdicional");
    p.percentualReducaoBaseCalculoICMS = optReal(o, "percentualReducaoBaseCalculoICMS");
    p.aliquotaFundoCombatePobreza = optReal(o, "aliquotaFundoCombatePobreza");
    dropText(o, "codigoANP");
    dropText(o, "descricaoANP");
    p.aliquotaIPI = optReal(o, "aliquotaIPI");
    dropReal(o, "percentualGLPNacional");
    dropReal(o, "percentualGLPImportado");
    dropReal(o, "comissaoVenda");
    dropText(o, "descTIPOICMS");
    dropText(o, "descCST");
    dropText(o, "codigoCST");
    dropText(o, "descOrigemICMS");
    dropText(o, "descCSOSN");
    dropText(o, "descIPI");
    dropText(o, "descPIS");
    dropText(o, "descCOFINS");
    dropInt(o, "idPKComposicao");
    p.cfopEstadual = optText(o, "cfopEstadual");
    p.cfopInterEstadual = optText(o, "cfopInterEstadual");
    p.aliquotaPIS = optReal(o, "aliquotaPIS");
    p.aliquotaCOFINS = optReal(o, "aliquotaCOFINS");
    p.cest = optText(o, "cest");
    dropText(o, "cfopsaT2");
    dropInt(o, "csosnsaT2");
    dropText(o, "descCSOSNSAT2");
    p.cbsCst = optText(o, "cbsCst");
    p.cbsClassificacao = optText(o, "cbsClassificacao");
    p.cbsAliquota = optReal(o, "cbsAliquota");
    p.ibsEstadualAliquota = optReal(o, "ibsEstadualAliquota");
    p.ibsMunicipalAliquota = optReal(o, "ibsMunicipalAliquota");
    dropText(o, "lojaVirtualAtivo");
    dropText(o, "lojaVirtualProdutoUsado");
    dropInt(o, "requerSelecaoAdicional");
    dropInt(o, "adicionalObrigatorio");
    dropText(o, "msgPadraoNFe");
    p.qtdParaPrecoAtacado = optReal(o, "qtdParaPrecoAtacado");
    dropReal(o, "fatorConversaoCompras");
    dropInt(o, "naoDisponibilizaVenda");
    dropText(o, "codigoNFePersonalizado");
    dropReal(o, "impostoAplicado");
    dropInt(o, "naoGerenciaEstoque");
    dropText(o, "integraLojaVirtual");
    dropText(o, "descricaoLojaVirtual");
    dropReal(o, "estoqueMinimo");
    return p;
}

// With blocks for branches 1, 2 and 2, and a branch 2 whose idTabelaPrecoPdv is 7, block 1 is
// skipped and the first block 2 decides: if it lists tables 5 and 7, the preco of 7 is returned;
// if it lists only 5, the result is none, even when the last block has table 7.
std::optional<double> Produto::precoPdv(const Filiais &filial) const
{
    // The first block of the branch, then the first table of its point-of-sale price table.
    for (const auto &bloco : tabelasPreco) {
        if (bloco.idEmpresa != filial.idFilial)
            continue;
        // This test must come before the loop, which dereferences idTabelaPrecoPdv; a branch
        // without such a table gets no price, whatever the block holds.
        if (!filial.idTabelaPrecoPdv)
            return std::nullopt;
        // A match always gives a number: TabelaPreco::fromJson turns a missing preco into 0.0, so
        // a result of 0.0 can mean a price the server left out.
        for (const auto &tabela : bloco.tabelasPrecos)
            if (tabela.idTabelaPreco == *filial.idTabelaPrecoPdv)
                return tabela.preco;
        return std::nullopt;
    }
    // Reached when no block has the branch's id, also when tabelasPreco is empty.
    return std::nullopt;
}
