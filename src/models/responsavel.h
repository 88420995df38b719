#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// A technician responsible for service-order work.
struct Responsavel
{
    int idResponsavel = 0;
    std::optional<QString> nome;
    bool status = false;

    static Responsavel fromJson(const nlohmann::json &json);
};
