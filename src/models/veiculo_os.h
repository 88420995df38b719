/*
 * Holds one vehicle; all but its id may be none, so a 0 in idCliente is a value and not a gap.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include "models/json_read.h"
#include <optional>

// A customer's vehicle.
struct VeiculoOs
{
    int idVeiculo = 0;
    std::optional<QString> placa;
    std::optional<int> idFabricante;
    std::optional<QDateTime> dataCadastro;
    std::optional<int> idFuncionarioCadastro;
    std::optional<QString> status;
    std::optional<int> idCliente;
    std::optional<int> idOrganizacao;

    static VeiculoOs fromJson(const JsonRead::Value &json);
};
