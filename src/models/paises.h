#pragma once

#include <QString>
#include "models/json_read.h"
#include <optional>

// A country of the country list.
struct Paises
{
    std::optional<QString> pais;
    std::optional<QString> codigoIbge;

    static Paises fromJson(const JsonRead::Value &json);
};
