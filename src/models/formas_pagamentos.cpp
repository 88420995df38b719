/*
 * Reads a payment method of a branch from JSON. Two ids are required, the method's and the one
 * under "idFormaPagamentoFilal"; the remaining values are optional. Flag-like values are passed on
 * as text or number without being interpreted, so their meaning is left to the code that uses the
 * record.
 */
#include "models/formas_pagamentos.h"

#include "models/json_read.h"

using namespace JsonRead;

FormasPagamentos FormasPagamentos::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "formaPagamento");
    FormasPagamentos f;
    f.idFormaPagamento = reqInt64(o, "idFormaPagamento");
    // The key is looked up in exactly this spelling, so tidying it here alone would make this
    // required read fail.
    f.idFormaPagamentoFilal = reqInt64(o, "idFormaPagamentoFilal");
    f.idFilial = optInt64(o, "idFilial");
    f.formaPagamento = optText(o, "formaPagamento");
    f.nomeFilial = optText(o, "nomeFilial");
    f.qtdParcelamentoMaximo = optInt64(o, "qtdParcelamentoMaximo");
    f.idOrganizacao = optInt64(o, "idOrganizacao");
    f.percentualTaxaAdministracao = optReal(o, "percentualTaxaAdministracao");
    f.periodoCreditoCaixa = optInt64(o, "periodoCreditoCaixa");
    f.liberaContasReceber = optText(o, "liberaContasReceber");
    f.liberaContasPagar = optText(o, "liberaContasPagar");
    f.nomeFormaPagamentoPDV = optText(o, "nomeFormaPagamentoPDV");
    f.confirmaPagamentoDireto = optInt64(o, "confirmaPagamentoDireto");
    // Interest and fines each come as an amount and as a percentage, read independently: both, one
    // or neither may be set, and nothing here picks between them.
    f.jurosEmValor = optReal(o, "jurosEmValor");
    f.jurosEmPercentual = optReal(o, "jurosEmPercentual");
    f.multaEmValor = optReal(o, "multaEmValor");
    f.multaEmPercentual = optReal(o, "multaEmPercentual");
    f.formaPagamentoEhChequeRequerTodosCampos = optText(o, "formaPagamentoEhChequeRequerTodosCampos");
    f.periodicidadeParcela = optText(o, "periodicidadeParcela");
    f.idContaBancariaIntegracaoBoleto = optInt64(o, "idContaBancariaIntegracaoBoleto");
    f.idContaBancariaConciliacao = optInt64(o, "idContaBancariaConciliacao");
    f.formaPagamentoAVista = optText(o, "formaPagamentoAVista");
    f.percentualDescontoPedidoERP = optReal(o, "percentualDescontoPedidoERP");
    f.contaInvervaloVencimentoPedidoERPDataEntrega = optText(o, "contaInvervaloVencimentoPedidoERPDataEntrega");
    f.ajustaVencimentoContaReceberEmissaoNota = optText(o, "ajustaVencimentoContaReceberEmissaoNota");
    return f;
}
