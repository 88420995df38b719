/*
 * Reads one service from JSON, its id into a plain int and the rest into optionals.
 */
#include "models/servico.h"

#include "models/json_read.h"

using namespace JsonRead;

Servico Servico::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "servico");
    Servico s;
    s.idServico = reqInt(o, "idServico");
    s.idOrganizacao = optInt(o, "idOrganizacao");
    s.nome = optText(o, "nome");
    s.preco = optReal(o, "preco");
    // Both dates go through strictDate, not optDateText, which VeiculoOs uses for its
    // dataCadastro.
    s.dataCadastro = strictDate(o, "dataCadastro");
    s.idFuncionarioCadastro = optInt(o, "idFuncionarioCadastro");
    s.status = optText(o, "status");
    s.dataExclusao = strictDate(o, "dataExclusao");
    s.idFuncionarioExclusao = optInt(o, "idFuncionarioExclusao");
    return s;
}
