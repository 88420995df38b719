/*
 * Builds an Nbs from one JSON record that must carry idNbs, while the code and description texts
 * may each be none.
 */
#include "models/nbs.h"

#include "models/json_read.h"

using namespace JsonRead;

Nbs Nbs::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "nbs");
    Nbs r;
    r.idNbs = reqInt64(o, "idNbs");
    r.codigo = optText(o, "codigo");
    r.descricao = optText(o, "descricao");
    r.codigoDescricao = optText(o, "codigoDescricao");
    return r;
}
