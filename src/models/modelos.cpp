/*
 * Turns one JSON record into a Modelos, refusing it when a required key is missing or a value has
 * the wrong type.
 */
#include "models/modelos.h"

#include "models/json_read.h"

using namespace JsonRead;

Modelos Modelos::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "modelo");
    Modelos m;
    m.idOsmodelo = reqInt(o, "idOsmodelo");
    m.idOrganizacao = optInt(o, "idOrganizacao");
    m.modelo = optText(o, "modelo");
    m.dataRegistroBd = reqDateText(o, "dataRegistroBd");
    // The text becomes a plain bool here, so its wording is lost.
    m.status = textTrue(o, "status");
    m.idFuncionarioCadastro = optInt(o, "idFuncionarioCadastro");
    m.idFuncionarioExclusao = optInt(o, "idFuncionarioExclusao");
    m.tipo = optText(o, "tipo");
    return m;
}
