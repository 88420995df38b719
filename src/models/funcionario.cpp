/*
 * Reads the logged employee from the login reply, with the organisation and the list of branches
 * nested inside it. The nested objects go through their own readers, so a branch here follows the
 * same rules as one read alone.
 */
#include "models/funcionario.h"

#include "models/json_read.h"

using namespace JsonRead;

Funcionario Funcionario::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "funcionario");
    Funcionario f;
    // The branches first, then the organisation, then the employee's own keys.
    f.filiais = reqList<Filiais>(o, "empresas", Filiais::fromJson);
    f.organizacao = Organizacao::fromJson(reqObject(o, "organizacao"));
    f.idFuncionario = reqInt(o, "idFuncionario");
    f.nomeFuncionario = optText(o, "nomeFuncionario");
    f.login = reqText(o, "login");
    f.ativado = optText(o, "ativado");
    f.idOrg = reqInt(o, "idOrganizacao");
    f.nomeOrganizacao = optText(o, "nomeOrganizacao");
    // Not compared with the branches read above, so a lookup in filiais may find no match.
    f.idFilialDefault = reqInt(o, "idEmpresaDefault");
    f.status = optText(o, "status");
    f.administrador = reqInt(o, "administrador");
    f.clientKey = reqText(o, "clientKey");
    f.cxOperador = optInt(o, "cxOperador");
    f.idOperador = optInt(o, "idOperador");
    return f;
}
