#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// An economic activity code (CNAE).
struct Cnae
{
    qint64 idCnae = 0;
    std::optional<QString> codigo;
    std::optional<QString> descricao;

    static Cnae fromJson(const nlohmann::json &json);
};
