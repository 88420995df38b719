/*
 * Gathers an organisation's identity and settings in one flat value that fromJson fills. Every
 * member but the id is an optional, so a setting that was not sent stays apart from one sent as 0
 * or as empty text. The optionals are independent of each other, with no rule in the type tying
 * them together.
 */
#pragma once

#include <QString>
#include "models/json_read.h"
#include <optional>

// The employee's organisation, with its default tax settings and the dashboard notice.
struct Organizacao
{
    int idOrganizacao = 0;
    std::optional<QString> nomeOrganizacao;
    std::optional<QString> dashboardGraficoLucratividadeBruta;
    std::optional<QString> dashboardGraficoReceberPagar;
    std::optional<QString> dashboardGraficoUltimasVendas;
    std::optional<QString> padraoImpostoTipoAliquotaIcms;
    // A double, as the other rates are; the type does not fix whether 18 or 0.18 stands for 18
    // percent.
    std::optional<double> padraoImpostoValorAliquotaIcms;
    std::optional<int> padraoImpostoCst;
    std::optional<int> padraoImpostoOrigemIcms;
    std::optional<int> padraoImpostoCsosn;
    std::optional<int> padraoImpostoIpi;
    std::optional<double> padraoImpostoAliquotaIpi;
    std::optional<int> padraoImpostoPis;
    std::optional<int> padraoImpostoCofins;
    std::optional<QString> custoProdutoMovimentacaoZeroPegarCustoAtual;
    std::optional<double> padraoAliquotaPis;
    std::optional<double> padraoAliquotaCofins;
    std::optional<QString> padraoCfopestadual;
    std::optional<QString> padraoCfopinterEstadual;
    std::optional<double> padraoImpostoIva;
    std::optional<QString> padraoCbsibscst;
    std::optional<QString> padraoCbsibsclassificacao;
    std::optional<double> padraoCbsibsaliquotaCbs;
    std::optional<double> padraoCbsibsaliquotaIbsestadual;
    std::optional<double> padraoCbsibsaliquotaIbsmunicipal;
    // A number, not a bool: if (atualizaEstoque) is true even for a sent 0, because it only tests
    // for presence.
    std::optional<int> atualizaEstoque;
    // Text, unlike atualizaEstoque, so compare it with the expected word rather than with a
    // number.
    std::optional<QString> lojaVirtualLojaIntegradaAtiva;
    std::optional<QString> lojaVirtualLojaIntegradaChaveKey;
    std::optional<QString> lojaVirtualLojaIntegradaUrlLja;
    std::optional<int> idFilialBaixaEstoqueLojaVirtualLojaIntegrada;
    std::optional<QString> lojaVirtualLojaIntegradaKeyApliacao;
    std::optional<QString> restringeAcessoIp;
    std::optional<QString> bloqueiaExibicaoCustoCadastroNoTopo;
    std::optional<QString> bloqueiaGeracaoPedidosOrcamentosErp;
    std::optional<QString> exibeDashboardApenasAdministradores;
    std::optional<QString> bloqueiaLancamentoContasPagarSemPlanoContas;
    std::optional<int> bloqueiaEmissaoPedidoSemEndEntregaSelecionado;
    std::optional<int> atualizaBalcoSistema;
    std::optional<int> atualizaBalcoBancoDados;
    std::optional<QString> tarvicoNotificacaoBanner;
    std::optional<QString> tarvicoNotificacaoTexto;

    static Organizacao fromJson(const JsonRead::Value &json);
};
