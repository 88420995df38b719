#pragma once

#include <QString>
#include "models/json_read.h"
#include <optional>

// A code of the services nomenclature (NBS).
struct Nbs
{
    qint64 idNbs = 0;
    std::optional<QString> codigo;
    std::optional<QString> descricao;
    std::optional<QString> codigoDescricao;

    static Nbs fromJson(const JsonRead::Value &json);
};
