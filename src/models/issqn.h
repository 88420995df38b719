#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// A municipal service tax code (ISSQN).
struct Issqn
{
    qint64 idRetaImpostoIssqnNfse = 0;
    std::optional<QString> codIssqn;
    std::optional<QString> descricao;

    static Issqn fromJson(const nlohmann::json &json);
};
