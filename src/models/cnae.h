/*
 * Holds one CNAE record; only the id is not optional, so test both texts.
 */
#pragma once

#include <QString>
#include "models/json_read.h"
#include <optional>

// An economic activity code (CNAE).
struct Cnae
{
    qint64 idCnae = 0;
    std::optional<QString> codigo;
    std::optional<QString> descricao;

    static Cnae fromJson(const JsonRead::Value &json);
};
