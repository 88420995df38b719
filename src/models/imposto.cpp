#include "models/imposto.h"

#include "models/json_read.h"
#include "services/http_services.h"

using namespace JsonRead;

SituacaoTributacaoIcms SituacaoTributacaoIcms::fromJson(const nlohmann::json &json)
{
    const auto &o = object(json, "situacaoTributacaoIcms");
    SituacaoTributacaoIcms r;
    r.idImpostoSituacaoTributacaoIcms = reqInt(o, "idImpostoSituacaoTributacaoIcms");
    (void)reqText(o, "codigo");
    r.situacaoTributaria = reqText(o, "situacaoTributaria");
    return r;
}

ImpostoOrigemIcms ImpostoOrigemIcms::fromJson(const nlohmann::json &json)
{
    const auto &o = object(json, "impostosOrigemIcms");
    ImpostoOrigemIcms r;
    r.idOrigemIcms = reqInt(o, "idOrigemIcms");
    (void)reqText(o, "codigo");
    r.origem = reqText(o, "origem");
    return r;
}

Ipi Ipi::fromJson(const nlohmann::json &json)
{
    const auto &o = object(json, "ipi");
    Ipi r;
    r.idIpi = reqInt(o, "idIpi");
    (void)reqText(o, "codigo");
    r.ipi = reqText(o, "ipi");
    return r;
}

Pis Pis::fromJson(const nlohmann::json &json)
{
    const auto &o = object(json, "pis");
    Pis r;
    r.idPis = reqInt(o, "idPis");
    (void)reqText(o, "codigo");
    r.pis = reqText(o, "pis");
    return r;
}

Cofins Cofins::fromJson(const nlohmann::json &json)
{
    const auto &o = object(json, "cofins");
    Cofins r;
    r.idCofins = reqInt(o, "idCofins");
    (void)reqText(o, "codigo");
    r.cofins = reqText(o, "cofins");
    return r;
}

Csons Csons::fromJson(const nlohmann::json &json)
{
    const auto &o = object(json, "csons");
    Csons r;
    r.idCsosn = reqInt(o, "idCsosn");
    (void)reqText(o, "codigo");
    r.csosn = reqText(o, "csosn");
    return r;
}

namespace {

// The nine keys of an entry CFOP row: only "idCfop" is required.
template<class Row>
Row cfopEntrada(const nlohmann::json &json, const char *what)
{
    const auto &o = object(json, what);
    Row r;
    (void)reqInt64(o, "idCfop");
    r.codigo = optText(o, "codigo");
    r.cfop = optText(o, "cfop");
    dropText(o, "entradaSaida");
    dropInt(o, "devolucao");
    dropText(o, "naturezaOperacao");
    dropInt(o, "cfopCombustivel");
    dropInt(o, "cfopExigeChaveReferenciada");
    dropInt(o, "calculaImpostoIbpt");
    return r;
}

// The nine keys of an exit CFOP row, every one required.
template<class Row>
Row cfopSaida(const nlohmann::json &json, const char *what)
{
    const auto &o = object(json, what);
    Row r;
    (void)reqInt64(o, "idCfop");
    r.codigo = reqText(o, "codigo");
    r.cfop = reqText(o, "cfop");
    (void)reqText(o, "entradaSaida");
    (void)reqInt64(o, "devolucao");
    (void)reqText(o, "naturezaOperacao");
    (void)reqInt64(o, "cfopCombustivel");
    (void)reqInt64(o, "cfopExigeChaveReferenciada");
    (void)reqInt64(o, "calculaImpostoIbpt");
    return r;
}

} // namespace

CfopEntradaEstadual CfopEntradaEstadual::fromJson(const nlohmann::json &json)
{
    return cfopEntrada<CfopEntradaEstadual>(json, "cfopEntradaEstadual");
}

CfopEntradaInterestadual CfopEntradaInterestadual::fromJson(const nlohmann::json &json)
{
    return cfopEntrada<CfopEntradaInterestadual>(json, "cfopEntradaInterestadual");
}

CfopSaidaEstadual CfopSaidaEstadual::fromJson(const nlohmann::json &json)
{
    return cfopSaida<CfopSaidaEstadual>(json, "cfopSaidaEstadual");
}

CfopSaidaInterestadual CfopSaidaInterestadual::fromJson(const nlohmann::json &json)
{
    return cfopSaida<CfopSaidaInterestadual>(json, "cfopSaidaInterestadual");
}

CbsCts CbsCts::fromJson(const nlohmann::json &json)
{
    const auto &o = object(json, "cbsCsts");
    CbsCts r;
    (void)reqInt64(o, "idCstcbsibs");
    r.codigoCst = optText(o, "codigoCst");
    r.descricaoCst = optText(o, "descricaoCst");
    dropText(o, "literalDescricao");
    dropText(o, "status");
    return r;
}

CbsClassTrib CbsClassTrib::fromJson(const nlohmann::json &json)
{
    const auto &o = object(json, "cbsClasTrib");
    CbsClassTrib r;
    (void)reqInt64(o, "idClassTribCbsibs");
    r.codigoCst = optText(o, "codigoCst");
    r.codigoClassificacao = optText(o, "codigoClassificacao");
    r.descricaoClassificacao = optText(o, "descricaoClassificacao");
    dropText(o, "literalDescricao");
    dropText(o, "status");
    return r;
}

Impostos Impostos::fromJson(const nlohmann::json &json)
{
    const auto &o = object(json, "impostos");
    Impostos r;
    r.situacaoTributacaoIcms = reqList<SituacaoTributacaoIcms>(o, "situacaoTributacaoIcms", SituacaoTributacaoIcms::fromJson);
    r.impostosOrigemIcms = reqList<ImpostoOrigemIcms>(o, "impostosOrigemIcms", ImpostoOrigemIcms::fromJson);
    r.ipi = reqList<Ipi>(o, "ipi", Ipi::fromJson);
    r.pis = reqList<Pis>(o, "pis", Pis::fromJson);
    r.cofins = reqList<Cofins>(o, "cofins", Cofins::fromJson);
    r.csons = reqList<Csons>(o, "csons", Csons::fromJson);
    r.cfopEntradaEstadual = reqList<CfopEntradaEstadual>(o, "cfopEntradaEstadual", CfopEntradaEstadual::fromJson);
    r.cfopEntradaInterestadual =
        reqList<CfopEntradaInterestadual>(o, "cfopEntradaInterestadual", CfopEntradaInterestadual::fromJson);
    r.cfopSaidaEstadual = reqList<CfopSaidaEstadual>(o, "cfopSaidaEstadual", CfopSaidaEstadual::fromJson);
    r.cfopSaidaInterestadual =
        reqList<CfopSaidaInterestadual>(o, "cfopSaidaInterestadual", CfopSaidaInterestadual::fromJson);
    r.cbsCts = reqList<CbsCts>(o, "cbsCsts", CbsCts::fromJson);
    r.cbsClassTrib = reqList<CbsClassTrib>(o, "cbsClasTrib", CbsClassTrib::fromJson);
    return r;
}

QCoro::Task<Impostos> Impostos::load()
{
    const nlohmann::json content = co_await HttpService().get(QStringLiteral("Impostos/Impostos"));
    co_return fromJson(content);
}
