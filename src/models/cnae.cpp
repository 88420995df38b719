/*
 * Builds one Cnae from JSON: the id must be a number, both texts may be none.
 */
#include "models/cnae.h"

#include "models/json_read.h"

using namespace JsonRead;

Cnae Cnae::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "cnae");
    Cnae r;
    r.idCnae = reqInt64(o, "idCnae");
    r.codigo = optText(o, "codigo");
    r.descricao = optText(o, "descricao");
    return r;
}
