/*
 * Reads a service tax code record from a JSON object, failing unless the numeric id is there.
 */
#include "models/issqn.h"

#include "models/json_read.h"

using namespace JsonRead;

Issqn Issqn::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "issqn");
    Issqn r;
    r.idRetaImpostoIssqnNfse = reqInt64(o, "idRetaImpostoIssqnNfse");
    r.codIssqn = optText(o, "codIssqn");
    r.descricao = optText(o, "descricao");
    return r;
}
