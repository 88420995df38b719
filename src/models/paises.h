#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// A country of the country list.
struct Paises
{
    std::optional<QString> pais;
    std::optional<QString> codigoIbge;

    static Paises fromJson(const nlohmann::json &json);
};
