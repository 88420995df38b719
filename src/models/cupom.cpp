/*
 * Turns the JSON of one finished sale into a Cupom. Cupom::fromJson is the entry: it opens the
 * wrapper and passes the arrays to the readers of items, payments, instalment books and receipts;
 * a book passes its own array on to ParcelaDetalhada. The records share no state and are returned
 * by value, so an exception that leaves Cupom::fromJson leaves no half-filled sale behind. The
 * same key may be read differently from one record to another, so a line should not be copied
 * between them without checking its reader.
 */
#include "models/cupom.h"

#include "models/json_read.h"

using namespace JsonRead;

// The id is the one field with a plain type; the others are optional, so code using an item must
// allow for none.
ItemCupom ItemCupom::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "itensCupom");
    ItemCupom i;
    i.idItemVendaCupom = reqInt64(o, "idItemVendaCupom");
    i.idOrganizacao = optInt64(o, "idOrganizacao");
    // Branch, operator, sale and till numbers go through the text reader, while idOrganizacao,
    // idProduto and idPdv go through optInt64.
    i.idFilial = reqTextInt64(o, "idFilial");
    i.idProduto = optInt64(o, "idProduto");
    i.idPdv = optInt64(o, "idPdv");
    i.idOperador = reqTextInt64(o, "idOperador");
    i.cupomFiscal = reqTextInt64(o, "cupomFiscal");
    i.codigoBarras = optText(o, "codigoBarras");
    i.codigoNFePersonalizado = optText(o, "codigoNFePersonalizado");
    i.qtd = optReal(o, "qtd");
    // Price and discount are read from text, unlike qtd and precoCusto, which are read as real
    // numbers.
    i.preco = reqTextNumber(o, "preco");
    i.tipoAliquotaImposto = optText(o, "tipoAliquotaImposto");
    i.desconto = reqTextNumber(o, "desconto");
    i.valorAliquotaImposto = reqTextNumber(o, "valorAliquotaImposto");
    i.numeroCaixa = reqTextInt64(o, "numeroCaixa");
    i.cpfCnpj = optText(o, "cpfCnpj");
    i.statusItem = optText(o, "statusItem");
    i.sequencia = reqTextInt64(o, "sequencia");
    i.nomeProduto = optText(o, "nomeProduto");
    i.siglaUnidadeVenda = optText(o, "siglaUnidadeVenda");
    i.precoCusto = optReal(o, "precoCusto");
    // These three rates pass false explicitly; the weights and GLP percentages at the end leave
    // that argument at its default.
    i.aliquotaIPI = anyNumber(o, "aliquotaIPI", false);
    i.aliquotaIVA = anyNumber(o, "aliquotaIVA", false);
    i.aliquotaICMS = anyNumber(o, "aliquotaICMS", false);
    i.idCSOSN = optInt64(o, "idCSOSN");
    i.ncm = optText(o, "ncm");
    i.cest = optText(o, "cest");
    // idCSTICMS, idCofins, idIpi and idPis are read from text; idCSOSN and idOrigemICMS are not.
    i.idCSTICMS = reqTextInt64(o, "idCSTICMS");
    i.idCofins = reqTextInt64(o, "idCofins");
    i.aliquotaCOFINS = reqTextNumber(o, "aliquotaCOFINS");
    i.idIpi = reqTextInt64(o, "idIpi");
    i.idPis = reqTextInt64(o, "idPis");
    i.aliquotaPIS = reqTextNumber(o, "aliquotaPIS");
    i.idOrigemICMS = optInt64(o, "idOrigemICMS");
    i.idVendedor = optInt64(o, "idVendedor");
    i.msgPadraoNFe = optText(o, "msgPadraoNFe");
    i.codigoANP = optText(o, "codigoANP");
    i.descricaoANP = optText(o, "descricaoANP");
    i.nomeProdutoNota = optText(o, "nomeProdutoNota");
    i.cfopEstadual = optText(o, "cfopEstadual");
    i.cfopInterEstadual = optText(o, "cfopInterEstadual");
    i.sequenciaUnidadeVariacao = optInt64(o, "sequenciaUnidadeVariacao");
    i.qtdUnidadeVariacao = optInt64(o, "qtdUnidadeVariacao");
    i.pesoLiquido = anyNumber(o, "pesoLiquido");
    i.pesoBruto = anyNumber(o, "pesoBruto");
    i.percentualGLPNacional = anyNumber(o, "percentualGLPNacional");
    i.percentualGLPImportado = anyNumber(o, "percentualGLPImportado");
    return i;
}

FinalizadoraCupom FinalizadoraCupom::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "finalizadorasCupom");
    FinalizadoraCupom f;
    f.idPagamento = reqInt64(o, "idPagamento");
    f.idOrganizacao = optInt64(o, "idOrganizacao");
    // idEmpresa, cupom and numeroCaixa use the text reader; idOperador does not, though an item's
    // idOperador does.
    f.idEmpresa = reqTextInt64(o, "idEmpresa");
    f.cupom = reqTextInt64(o, "cupom");
    f.formaPagamento = optText(o, "formaPagamento");
    f.valorPago = reqTextNumber(o, "valorPago");
    f.dataPagamento = reqDateText(o, "dataPagamento");
    f.idCliente = optInt64(o, "idCliente");
    f.idOperador = optInt64(o, "idOperador");
    f.totalCupom = optReal(o, "totalCupom");
    f.idPdv = optInt64(o, "idPdv");
    f.numeroCaixa = reqTextInt64(o, "numeroCaixa");
    f.codigoBandeira = optInt64(o, "codigoBandeira");
    f.autorizacaoCartao = optText(o, "autorizacaoCartao");
    f.tipoCupom = optText(o, "tipoCupom");
    f.idVendedor = optInt64(o, "idVendedor");
    f.nomeVendedor = optText(o, "nomeVendedor");
    // The key "desconto" has three readers: optReal here, reqTextNumber in an item and anyNumber
    // in the sale itself.
    f.desconto = optReal(o, "desconto");
    f.qtdParcelas = optInt64(o, "qtdParcelas");
    f.dataRegistroBD = reqDateText(o, "dataRegistroBD");
    f.troco = optReal(o, "troco");
    f.totalGeral = anyNumber(o, "totalGeral", false);
    f.qtdItens = optInt64(o, "qtdItens");
    f.statusCupom = optText(o, "statusCupom");
    f.motivoCancelamento = optText(o, "motivoCancelamento");
    f.dataCancelamento = reqDateText(o, "dataCancelamento");
    f.idContaReceberFidelidade = optInt64(o, "idContaReceberFidelidade");
    f.nomeCliente = optText(o, "nomeCliente");
    f.dataPagamentoFormatoDiaMesAno = reqDateText(o, "dataPagamentoFormatoDiaMesAno");
    f.macAdressOrigemVenda = optText(o, "macAdressOrigemVenda");
    f.origemCanalVendas = optText(o, "origemCanalVendas");
    f.ipOrigemVenda = optText(o, "ipOrigemVenda");
    f.dadosClienteEntrega = optText(o, "dadosClienteEntrega");
    f.dadosOrcamentoLocal = optText(o, "dadosOrcamentoLocal");
    f.dadosClienteEntregaIdClienteLocal = optInt64(o, "dadosClienteEntregaIdClienteLocal");
    // Kept as a whole number: the field is a qint64, so it has no room for a fraction such as 2.5.
    f.percentualComissaoVendedor = optInt64(o, "percentualComissaoVendedor");
    f.idOrcamentoLocal = optInt64(o, "idOrcamentoLocal");
    f.dadosClientePontuacao = optText(o, "dadosClientePontuacao");
    f.qtdCfeEmitidos = optInt64(o, "qtdCfeEmitidos");
    f.sequenciaPagamento = optInt64(o, "sequenciaPagamento");
    return f;
}

ParcelaDetalhada ParcelaDetalhada::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "parcelasDetalhadas");
    ParcelaDetalhada p;
    p.idParcelaLocal = reqInt64(o, "idParcelaLocal");
    p.idCupom = optInt64(o, "idCupom");
    p.numeroParcela = optInt64(o, "numeroParcela");
    p.valorParcela = anyNumber(o, "valorParcela");
    p.vencimento = reqDateText(o, "vencimento");
    return p;
}

// No field here is a guaranteed identifier: idCupom and idCliente may both be none, so neither can
// be relied on to tell books apart.
CarneCrediarioFidelidade CarneCrediarioFidelidade::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "carneCrediarioFidelidade");
    CarneCrediarioFidelidade c;
    // optList keeps a missing list apart from an empty one, unlike the listOrEmpty calls in
    // Cupom::fromJson, so test the optional before walking the instalments.
    c.parcelasDetalhadas = optList<ParcelaDetalhada>(o, "parcelasDetalhadas", ParcelaDetalhada::fromJson);
    c.idCupom = optInt64(o, "idCupom");
    c.nomeCliente = optText(o, "nomeCliente");
    c.idCliente = optInt64(o, "idCliente");
    c.dataCompra = reqDateText(o, "dataCompra");
    return c;
}

Cupom Cupom::fromJson(const JsonRead::Value &json)
{
    // "cupom" serves twice: here as the record's name, on the next line as the key of the inner
    // object.
    const auto &wrapper = object(json, "cupom");
    const auto &o = reqObject(wrapper, "cupom");
    Cupom c;
    // These lists are plain QLists, so a sale without items, payments or books can be walked
    // without a test first.
    c.itensCupom = listOrEmpty<ItemCupom>(o, "itensCupom", ItemCupom::fromJson);
    c.finalizadorasCupom = listOrEmpty<FinalizadoraCupom>(o, "finalizadorasCupom", FinalizadoraCupom::fromJson);
    c.carneCrediarioFidelidade =
        listOrEmpty<CarneCrediarioFidelidade>(o, "carneCrediarioFidelidade", CarneCrediarioFidelidade::fromJson);
    // Taken from the wrapper, not from o like everything else in this method.
    c.nfces = listOrEmpty<NFCe>(wrapper, "nfces", NFCe::fromJson);
    // The sale number is the one scalar here without an optional, so it uses the strict reader;
    // the other numbers read from text may end as none.
    c.numeroCupom = reqTextInt64Strict(o, "numeroCupom");
    c.valor = anyNumber(o, "valor");
    c.data = optText(o, "data");
    c.operador = optText(o, "operador");
    c.documento = optText(o, "documento");
    c.qtdCfeEmitidos = optInt64(o, "qtdCfeEmitidos");
    c.nomeVendedor = optText(o, "nomeVendedor");
    c.troco = anyNumber(o, "troco");
    c.idOperador = optInt64(o, "idOperador");
    c.nomeClienteFidelidade = optText(o, "nomeClienteFidelidade");
    c.codigoClienteFidelidade = reqTextInt64(o, "codigoClienteFidelidade");
    c.desconto = anyNumber(o, "desconto");
    // Read with optInt64, although items and payments read numeroCaixa from text; idFilial on the
    // next line is read from text, as in an item.
    c.numeroCaixa = optInt64(o, "numeroCaixa");
    c.idFilial = reqTextInt64(o, "idFilial");
    c.tipoCupom = optText(o, "tipoCupom");
    c.idOrcamentoLocal = optInt64(o, "idOrcamentoLocal");
    c.dadosClienteEntregaIdClienteLocal = optInt64(o, "dadosClienteEntregaIdClienteLocal");
    c.dadosOrcamentoLocal = optText(o, "dadosOrcamentoLocal");
    c.dadosClienteEntrega = optText(o, "dadosClienteEntrega");
    c.dadosClientePontuacao = optText(o, "dadosClientePontuacao");
    return c;
}
