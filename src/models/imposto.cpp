/*
 * Turns the tax reply into the lists of choices that the fiscal forms offer. Impostos::fromJson
 * goes through the twelve lists and hands each row to its type's own reader; ten of these readers
 * delegate to three templates, since their rows differ only in key names or in how strict they
 * are. Some required values have no field in the row: they are read just for the check, so a row
 * without them fails although the value is then discarded.
 */
#include "models/imposto.h"

#include "models/json_read.h"

using namespace JsonRead;

namespace {

// The tables of one id, a code that is read but not kept, and one text: each key required.
template <class R>
R idCodigoTexto(const JsonRead::Value &json, const char *contexto, const char *idKey, int R::*id, const char *textKey,
                QString R::*texto)
{
    const auto &o = object(json, contexto);
    R r;
    // The member pointers say which fields of R to fill, and R itself is deduced from them. For
    // Ipi, a row with "idIpi": 7 sets r.idIpi to 7, and its "ipi" text goes to r.ipi.
    r.*id = reqInt(o, idKey);
    (void)reqText(o, "codigo");
    r.*texto = reqText(o, textKey);
    return r;
}

} // namespace

SituacaoTributacaoIcms SituacaoTributacaoIcms::fromJson(const JsonRead::Value &json)
{
    return idCodigoTexto(json, "situacaoTributacaoIcms", "idImpostoSituacaoTributacaoIcms", &SituacaoTributacaoIcms::idImpostoSituacaoTributacaoIcms,
                         "situacaoTributaria", &SituacaoTributacaoIcms::situacaoTributaria);
}

ImpostoOrigemIcms ImpostoOrigemIcms::fromJson(const JsonRead::Value &json)
{
    return idCodigoTexto(json, "impostosOrigemIcms", "idOrigemIcms", &ImpostoOrigemIcms::idOrigemIcms,
                         "origem", &ImpostoOrigemIcms::origem);
}

Ipi Ipi::fromJson(const JsonRead::Value &json)
{
    return idCodigoTexto(json, "ipi", "idIpi", &Ipi::idIpi,
                         "ipi", &Ipi::ipi);
}

Pis Pis::fromJson(const JsonRead::Value &json)
{
    return idCodigoTexto(json, "pis", "idPis", &Pis::idPis,
                         "pis", &Pis::pis);
}

Cofins Cofins::fromJson(const JsonRead::Value &json)
{
    return idCodigoTexto(json, "cofins", "idCofins", &Cofins::idCofins,
                         "cofins", &Cofins::cofins);
}

Csons Csons::fromJson(const JsonRead::Value &json)
{
    // The type and its list say "csons" but the row's keys say "csosn"; both spellings are looked
    // up in the reply, so neither can be changed here to match the other.
    return idCodigoTexto(json, "csons", "idCsosn", &Csons::idCsosn,
                         "csosn", &Csons::csosn);
}

namespace {

// The nine keys of an entry CFOP row: only "idCfop" is required.
template<class Row>
Row cfopEntrada(const JsonRead::Value &json, const char *what)
{
    const auto &o = object(json, what);
    Row r;
    (void)reqInt64(o, "idCfop");
    // Both texts are read as optionals, so this template fits only rows whose codigo and cfop are
    // optional; the exit rows, with plain QString fields, would not compile here.
    r.codigo = optText(o, "codigo");
    r.cfop = optText(o, "cfop");
    // From here on the keys have no field in Row and, unlike "idCfop", need not be present.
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
Row cfopSaida(const JsonRead::Value &json, const char *what)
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

CfopEntradaEstadual CfopEntradaEstadual::fromJson(const JsonRead::Value &json)
{
    return cfopEntrada<CfopEntradaEstadual>(json, "cfopEntradaEstadual");
}

CfopEntradaInterestadual CfopEntradaInterestadual::fromJson(const JsonRead::Value &json)
{
    return cfopEntrada<CfopEntradaInterestadual>(json, "cfopEntradaInterestadual");
}

CfopSaidaEstadual CfopSaidaEstadual::fromJson(const JsonRead::Value &json)
{
    return cfopSaida<CfopSaidaEstadual>(json, "cfopSaidaEstadual");
}

CfopSaidaInterestadual CfopSaidaInterestadual::fromJson(const JsonRead::Value &json)
{
    return cfopSaida<CfopSaidaInterestadual>(json, "cfopSaidaInterestadual");
}

CbsCts CbsCts::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "cbsCsts");
    CbsCts r;
    (void)reqInt64(o, "idCstcbsibs");
    // The id above is only checked, so codigoCst is what remains to match this row with its
    // CbsClassTrib rows.
    r.codigoCst = optText(o, "codigoCst");
    r.descricaoCst = optText(o, "descricaoCst");
    dropText(o, "literalDescricao");
    dropText(o, "status");
    return r;
}

CbsClassTrib CbsClassTrib::fromJson(const JsonRead::Value &json)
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

Impostos Impostos::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "impostos");
    Impostos r;
    // Each list is required, and a bad row fails the whole read, so the caller gets all twelve
    // tables or none. A new table therefore needs the service to send its key before this reader
    // asks for it.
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
    // The wire key is "cbsCsts" while the field is cbsCts; likewise the next list is "cbsClasTrib"
    // on the wire, with one "s" fewer than its field.
    r.cbsCts = reqList<CbsCts>(o, "cbsCsts", CbsCts::fromJson);
    r.cbsClassTrib = reqList<CbsClassTrib>(o, "cbsClasTrib", CbsClassTrib::fromJson);
    return r;
}
