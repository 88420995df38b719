/*
 * Builds one CodTribNac from JSON; codigoDescricao is read from its own key, not joined from the
 * code and the description.
 */
#include "models/cod_trib_nac.h"

#include "models/json_read.h"

using namespace JsonRead;

CodTribNac CodTribNac::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "codTribNac");
    CodTribNac r;
    r.idNfseCodigoTributacaoNacional = reqInt64(o, "idNfseCodigoTributacaoNacional");
    r.codTributacao = optText(o, "codTributacao");
    r.descricao = optText(o, "descricao");
    r.codigoDescricao = optText(o, "codigoDescricao");
    return r;
}
