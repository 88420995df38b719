/*
 * Reads the employee's organisation and its settings from one JSON record. idOrganizacao is
 * required; the rest end up in optionals, covering the dashboard, default tax values, the online
 * shop, restrictions and notices. The settings are only carried: no default is filled in and no
 * rate or code is checked against a range, so the code that uses them must decide what none means.
 */
#include "models/organizacao.h"

#include "models/json_read.h"

using namespace JsonRead;

Organizacao Organizacao::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "organizacao");
    Organizacao r;
    r.idOrganizacao = reqInt(o, "idOrganizacao");
    r.nomeOrganizacao = optText(o, "nomeOrganizacao");
    r.dashboardGraficoLucratividadeBruta = optText(o, "dashboardGraficoLucratividadeBruta");
    r.dashboardGraficoReceberPagar = optText(o, "dashboardGraficoReceberPagar");
    r.dashboardGraficoUltimasVendas = optText(o, "dashboardGraficoUltimasVendas");
    // The type is text and the rate that goes with it a real number, each optional on its own, so
    // one may come without the other.
    r.padraoImpostoTipoAliquotaIcms = optText(o, "padraoImpostoTipoAliquotaIcms");
    r.padraoImpostoValorAliquotaIcms = optReal(o, "padraoImpostoValorAliquotaIcms");
    // Read as a number, so a code keeps no leading zeros, while padraoCbsibscst below is text and
    // keeps them: "000" stays three characters there.
    r.padraoImpostoCst = optInt(o, "padraoImpostoCst");
    r.padraoImpostoOrigemIcms = optInt(o, "padraoImpostoOrigemIcms");
    r.padraoImpostoCsosn = optInt(o, "padraoImpostoCsosn");
    r.padraoImpostoIpi = optInt(o, "padraoImpostoIpi");
    r.padraoImpostoAliquotaIpi = optReal(o, "padraoImpostoAliquotaIpi");
    r.padraoImpostoPis = optInt(o, "padraoImpostoPis");
    r.padraoImpostoCofins = optInt(o, "padraoImpostoCofins");
    r.custoProdutoMovimentacaoZeroPegarCustoAtual = optText(o, "custoProdutoMovimentacaoZeroPegarCustoAtual");
    r.padraoAliquotaPis = optReal(o, "padraoAliquotaPis");
    r.padraoAliquotaCofins = optReal(o, "padraoAliquotaCofins");
    // The CFOP defaults are text, as is cfop in NFeItem, so they can be copied there without
    // conversion.
    r.padraoCfopestadual = optText(o, "padraoCfopestadual");
    r.padraoCfopinterEstadual = optText(o, "padraoCfopinterEstadual");
    r.padraoImpostoIva = optReal(o, "padraoImpostoIva");
    r.padraoCbsibscst = optText(o, "padraoCbsibscst");
    r.padraoCbsibsclassificacao = optText(o, "padraoCbsibsclassificacao");
    r.padraoCbsibsaliquotaCbs = optReal(o, "padraoCbsibsaliquotaCbs");
    r.padraoCbsibsaliquotaIbsestadual = optReal(o, "padraoCbsibsaliquotaIbsestadual");
    r.padraoCbsibsaliquotaIbsmunicipal = optReal(o, "padraoCbsibsaliquotaIbsmunicipal");
    // Some settings are integers and others text. The reader must match what the JSON holds, so
    // changing optInt to optText here would refuse numbers.
    r.atualizaEstoque = optInt(o, "atualizaEstoque");
    r.lojaVirtualLojaIntegradaAtiva = optText(o, "lojaVirtualLojaIntegradaAtiva");
    r.lojaVirtualLojaIntegradaChaveKey = optText(o, "lojaVirtualLojaIntegradaChaveKey");
    r.lojaVirtualLojaIntegradaUrlLja = optText(o, "lojaVirtualLojaIntegradaUrlLja");
    // This branch id is a number among the text settings of the shop.
    r.idFilialBaixaEstoqueLojaVirtualLojaIntegrada = optInt(o, "idFilialBaixaEstoqueLojaVirtualLojaIntegrada");
    r.lojaVirtualLojaIntegradaKeyApliacao = optText(o, "lojaVirtualLojaIntegradaKeyApliacao");
    r.restringeAcessoIp = optText(o, "restringeAcessoIp");
    r.bloqueiaExibicaoCustoCadastroNoTopo = optText(o, "bloqueiaExibicaoCustoCadastroNoTopo");
    r.bloqueiaGeracaoPedidosOrcamentosErp = optText(o, "bloqueiaGeracaoPedidosOrcamentosErp");
    r.exibeDashboardApenasAdministradores = optText(o, "exibeDashboardApenasAdministradores");
    r.bloqueiaLancamentoContasPagarSemPlanoContas = optText(o, "bloqueiaLancamentoContasPagarSemPlanoContas");
    r.bloqueiaEmissaoPedidoSemEndEntregaSelecionado = optInt(o, "bloqueiaEmissaoPedidoSemEndEntregaSelecionado");
    r.atualizaBalcoSistema = optInt(o, "atualizaBalcoSistema");
    r.atualizaBalcoBancoDados = optInt(o, "atualizaBalcoBancoDados");
    r.tarvicoNotificacaoBanner = optText(o, "tarvicoNotificacaoBanner");
    r.tarvicoNotificacaoTexto = optText(o, "tarvicoNotificacaoTexto");
    return r;
}
