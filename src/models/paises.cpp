/*
 * Reads one country from JSON into its two optional texts; idPais is read but not kept.
 */
#include "models/paises.h"

#include "models/json_read.h"

using namespace JsonRead;

Paises Paises::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "pais");
    Paises p;
    (void)reqInt64(o, "idPais");
    p.pais = optText(o, "pais");
    p.codigoIbge = optText(o, "codigoIbge");
    return p;
}
