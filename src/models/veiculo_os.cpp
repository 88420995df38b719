/*
 * Reads one vehicle from JSON: its id into a plain int, the rest into optionals.
 */
#include "models/veiculo_os.h"

#include "models/json_read.h"

using namespace JsonRead;

VeiculoOs VeiculoOs::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "veiculo");
    VeiculoOs r;
    r.idVeiculo = reqInt(o, "idVeiculo");
    r.placa = optText(o, "placa");
    r.idFabricante = optInt(o, "idFabricante");
    // Read by optDateText, as the birth date of Pessoas is, not by strictDate.
    r.dataCadastro = optDateText(o, "dataCadastro");
    r.idFuncionarioCadastro = optInt(o, "idFuncionarioCadastro");
    r.status = optText(o, "status");
    r.idCliente = optInt(o, "idCliente");
    r.idOrganizacao = optInt(o, "idOrganizacao");
    return r;
}
