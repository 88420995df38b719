/*
 * Holds one piece of equipment as read from JSON, with optionals keeping a value not given apart
 * from 0 or an empty text.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include "models/json_read.h"
#include <optional>

// A customer's equipment.
struct EquipamentoOS
{
    int idEquipamento = 0;
    std::optional<QString> serie;
    std::optional<int> idFabricante;
    std::optional<QDateTime> dataCadastro;
    std::optional<int> idFuncionarioCadastro;
    std::optional<QString> status;
    std::optional<int> idCliente;
    std::optional<int> idOrganizacao;

    static EquipamentoOS fromJson(const JsonRead::Value &json);
};
