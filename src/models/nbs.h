#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// A code of the services nomenclature (NBS).
struct Nbs
{
    qint64 idNbs = 0;
    std::optional<QString> codigo;
    std::optional<QString> descricao;
    std::optional<QString> codigoDescricao;

    static Nbs fromJson(const nlohmann::json &json);
};
