/*
 * Builds a FabricanteOS from one JSON object. Its own id is required; the employee ids and dates
 * of registration and exclusion are read independently, and no rule here ties them together.
 */
#include "models/fabricante.h"

#include "models/json_read.h"

using namespace JsonRead;

FabricanteOS FabricanteOS::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "fabricante");
    FabricanteOS f;
    f.idOsFabricante = reqInt(o, "idOsFabricante");
    f.fabricante = optText(o, "fabricante");
    f.idOrganizacao = optInt(o, "idOrganizacao");
    f.tipo = optText(o, "tipo");
    f.idFuncionarioExclusao = optInt(o, "idFuncionarioExclusao");
    f.dataExclusao = strictDate(o, "dataExclusao");
    f.status = textTrue(o, "status");
    f.idFuncionarioCadastro = optInt(o, "idFuncionarioCadastro");
    f.dataCadastro = strictDate(o, "dataCadastro");
    return f;
}
