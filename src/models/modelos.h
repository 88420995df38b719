/*
 * Holds one equipment or vehicle model, where an empty optional means no value was given and the
 * plain members start at 0 and false.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include "models/json_read.h"
#include <optional>

// A model of equipment or vehicle.
struct Modelos
{
    int idOsmodelo = 0;
    std::optional<int> idOrganizacao;
    std::optional<QString> modelo;
    std::optional<QDateTime> dataRegistroBd;
    bool status = false;
    std::optional<int> idFuncionarioCadastro;
    std::optional<int> idFuncionarioExclusao;
    std::optional<QString> tipo;

    static Modelos fromJson(const JsonRead::Value &json);
};
