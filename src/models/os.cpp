/*
 * Builds a work order from JSON, together with its services, products and attached media.
 * OS::fromJson reads the flat fields from one object and hands the elements of the three lists to
 * ServicoOS, ProdutoOS and Media, whose own checks then count for the order too. The lists must be
 * present, while client, branch and vehicle details are optional. Client and branch data sit
 * directly in the order as flat fields, not as nested records.
 */
#include "models/os.h"

#include "models/json_read.h"

using namespace JsonRead;

ServicoOS ServicoOS::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "servicos");
    ServicoOS s;
    // The additional description is required but the main one is optional, so a service without
    // descricaoServicoPrincipal still reads.
    s.descricaoServicoAdicional = reqText(o, "descricaoServicoAdicional");
    s.descricaoServicoPrincipal = optText(o, "descricaoServicoPrincipal");
    s.idFilial = reqInt(o, "idFilial");
    s.idOrganizacao = reqInt(o, "idOrganizacao");
    s.idOs = reqInt(o, "idOs");
    s.idOsServico = reqInt(o, "idOsServico");
    s.idServico = reqInt(o, "idServico");
    // Required, so a free service must send 0 rather than leave the key out.
    s.preco = reqReal(o, "preco");
    s.sequencia = reqInt(o, "sequencia");
    s.tecnicoResponsavel = reqInt(o, "tecnicoResponsavel");
    s.servico = reqText(o, "servico");
    return s;
}

Media Media::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "medias");
    Media m;
    // Stays base64 text: four characters carry three bytes, so a 3 MB picture takes about 4
    // million characters, or 8 MB in a QString.
    m.base64Content = reqText(o, "base64Content");
    m.key = reqText(o, "key");
    m.mimeType = reqText(o, "mimeType");
    return m;
}

OS OS::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "os");
    OS r;
    // None becomes 0, so a missing id and a sent 0 look the same afterwards. idContaReceber below
    // is a separate key and is read without this fallback.
    r.idcontareceberos = optInt(o, "idcontareceberos").value_or(0);
    r.tecnicoresponsavel = optText(o, "tecnicoresponsavel");
    r.totalprodutos = optReal(o, "totalprodutos");
    r.totalservicos = optReal(o, "totalservicos");
    r.cidadecliente = optText(o, "cidadecliente");
    r.formapagamento = optText(o, "formapagamento");
    r.qtdcfesemitidos = optInt(o, "qtdcfesemitidos");
    r.faturada = optText(o, "faturada");
    // The three lists use reqList, not the optList of NFe, so an order whose JSON lacks one of
    // these keys does not read.
    r.servicos = reqList<ServicoOS>(o, "servicos", ServicoOS::fromJson);
    r.produtos = reqList<ProdutoOS>(o, "produtos", ProdutoOS::fromJson);
    r.medias = reqList<Media>(o, "medias", Media::fromJson);
    r.descServicosExecutados = optText(o, "descServicosExecutados");
    r.descProdutosUtilizados = optText(o, "descProdutosUtilizados");
    r.dadoscompracliente = optText(o, "dadoscompracliente");
    // The one flat field read with a req reader; the other ids may be missing.
    r.idOs = reqInt(o, "idOs");
    r.idOrganizacao = optInt(o, "idOrganizacao");
    r.idFilial = optInt(o, "idFilial");
    r.idCliente = optInt(o, "idCliente");
    r.idFormaPagamento = optInt(o, "idFormaPagamento");
    r.statusOs = optText(o, "statusOs");
    r.dataEmissao = optDateText(o, "dataEmissao");
    r.dataEmissaoBd = optDateText(o, "dataEmissaoBd");
    r.descricaoProblemaRelatado = optText(o, "descricaoProblemaRelatado");
    r.descricaoProblemaEncontrado = optText(o, "descricaoProblemaEncontrado");
    r.obs = optText(o, "obs");
    // A separate key from statusOs; both are kept and neither is derived from the other.
    r.status = optText(o, "status");
    r.idFuncionarioEmissao = optInt(o, "idFuncionarioEmissao");
    r.idFuncionarioUltimaEdicao = optInt(o, "idFuncionarioUltimaEdicao");
    r.dataUltimaEdicao = optDateText(o, "dataUltimaEdicao");
    r.idFuncionarioExclusao = optInt(o, "idFuncionarioExclusao");
    r.dataExclusao = optDateText(o, "dataExclusao");
    r.idTecnicoResponsavel = optInt(o, "idTecnicoResponsavel");
    r.idVeiculo = optInt(o, "idVeiculo");
    r.idEquipamento = optInt(o, "idEquipamento");
    r.placa = optText(o, "placa");
    r.serie = optText(o, "serie");
    r.idTabelaPrecosProdutos = optInt(o, "idTabelaPrecosProdutos");
    // Kept as text, not parsed like the order's date fields, so it cannot be compared as a date.
    r.proximaRevisao = optText(o, "proximaRevisao");
    r.idContaReceber = optInt(o, "idContaReceber");
    r.dataAtualizacaoContaReceber = optDateText(o, "dataAtualizacaoContaReceber");
    r.idFuncionarioFaturamento = optInt(o, "idFuncionarioFaturamento");
    r.qtdParcelamentoFaturamento = optInt(o, "qtdParcelamentoFaturamento");
    r.atendimento = optText(o, "atendimento");
    r.km = optText(o, "km");
    r.informacoesGeraisOs = optText(o, "informacoesGeraisOs");
    r.razaoSocial = optText(o, "razaoSocial");
    r.cpf = optText(o, "cpf");
    r.fantasia = optText(o, "fantasia");
    r.nome = optText(o, "nome");
    r.tipoPessoa = optText(o, "tipoPessoa");
    r.cnpj = optText(o, "cnpj");
    r.ie = optText(o, "ie");
    r.cepCorrespondencia = optText(o, "cepCorrespondencia");
    r.emailsRecebeNfe = optText(o, "emailsRecebeNfe");
    r.bairroCorrespondencia = optText(o, "bairroCorrespondencia");
    r.numeroCorrespondencia = optText(o, "numeroCorrespondencia");
    r.logradouroCorrespondencia = optText(o, "logradouroCorrespondencia");
    r.telefoneFixo = optText(o, "telefoneFixo");
    r.telefoneCelular = optText(o, "telefoneCelular");
    r.nomeIndentificacaoFilial = optText(o, "nomeIndentificacaoFilial");
    r.nomeFantasiaFilial = optText(o, "nomeFantasiaFilial");
    r.foneFilial = optText(o, "foneFilial");
    r.logradouroFilial = optText(o, "logradouroFilial");
    r.numeroFilial = optText(o, "numeroFilial");
    r.cidadeFilial = optText(o, "cidadeFilial");
    r.ufFilial = optText(o, "ufFilial");
    r.cepFilial = optText(o, "cepFilial");
    return r;
}
