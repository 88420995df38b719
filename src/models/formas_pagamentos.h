/*
 * Carries the settings of one payment method as read from JSON, with ids in 64 bits and rates as
 * doubles. The two ids that start at 0 are required by the reader; an unset optional means the
 * value was not given, which is different from a rate of 0.
 */
#pragma once

#include <QString>
#include "models/json_read.h"
#include <optional>

// A payment method of a branch; the flag-like texts are held as received.
struct FormasPagamentos
{
    qint64 idFormaPagamento = 0;
    qint64 idFormaPagamentoFilal = 0;
    std::optional<qint64> idFilial;
    std::optional<QString> formaPagamento;
    std::optional<QString> nomeFilial;
    std::optional<qint64> qtdParcelamentoMaximo;
    std::optional<qint64> idOrganizacao;
    std::optional<double> percentualTaxaAdministracao;
    std::optional<qint64> periodoCreditoCaixa;
    std::optional<QString> liberaContasReceber;
    std::optional<QString> liberaContasPagar;
    std::optional<QString> nomeFormaPagamentoPDV;
    // Held as a number where liberaContasReceber and formaPagamentoAVista are texts, so the same
    // comparison does not serve for both.
    std::optional<qint64> confirmaPagamentoDireto;
    std::optional<double> jurosEmValor;
    std::optional<double> jurosEmPercentual;
    std::optional<double> multaEmValor;
    std::optional<double> multaEmPercentual;
    std::optional<QString> formaPagamentoEhChequeRequerTodosCampos;
    std::optional<QString> periodicidadeParcela;
    std::optional<qint64> idContaBancariaIntegracaoBoleto;
    std::optional<qint64> idContaBancariaConciliacao;
    std::optional<QString> formaPagamentoAVista;
    std::optional<double> percentualDescontoPedidoERP;
    std::optional<QString> contaInvervaloVencimentoPedidoERPDataEntrega;
    std::optional<QString> ajustaVencimentoContaReceberEmissaoNota;

    static FormasPagamentos fromJson(const JsonRead::Value &json);
};
