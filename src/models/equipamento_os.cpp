/*
 * Turns one JSON object into an EquipamentoOS. The equipment's own id is read as required; the
 * other values land in optionals, so one not given stays distinct from 0.
 */
#include "models/equipamento_os.h"

#include "models/json_read.h"

using namespace JsonRead;

EquipamentoOS EquipamentoOS::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "equipamento");
    EquipamentoOS r;
    r.idEquipamento = reqInt(o, "idEquipamento");
    r.serie = optText(o, "serie");
    r.idFabricante = optInt(o, "idFabricante");
    r.dataCadastro = strictDate(o, "dataCadastro");
    r.idFuncionarioCadastro = optInt(o, "idFuncionarioCadastro");
    r.status = optText(o, "status");
    r.idCliente = optInt(o, "idCliente");
    r.idOrganizacao = optInt(o, "idOrganizacao");
    return r;
}
