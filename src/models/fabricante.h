/*
 * Describes one manufacturer record, with its registration and exclusion data.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include "models/json_read.h"
#include <optional>

// A manufacturer of equipment or vehicles.
struct FabricanteOS
{
    int idOsFabricante = 0;
    std::optional<QString> fabricante;
    std::optional<int> idOrganizacao;
    std::optional<QString> tipo;
    std::optional<int> idFuncionarioExclusao;
    std::optional<QDateTime> dataExclusao;
    // A plain bool, so unlike its optional neighbours it cannot show that no value was given.
    bool status = false;
    std::optional<int> idFuncionarioCadastro;
    std::optional<QDateTime> dataCadastro;

    static FabricanteOS fromJson(const JsonRead::Value &json);
};
