/*
 * Reads one technician from JSON; textTrue reduces the status text to the bool the struct keeps.
 */
#include "models/responsavel.h"

#include "models/json_read.h"

using namespace JsonRead;

Responsavel Responsavel::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "responsavel");
    Responsavel r;
    r.idResponsavel = reqInt(o, "idResponsavel");
    r.nome = optText(o, "nome");
    r.status = textTrue(o, "status");
    return r;
}
