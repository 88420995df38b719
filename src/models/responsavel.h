#pragma once

#include <QString>
#include "models/json_read.h"
#include <optional>

// A technician responsible for service-order work.
struct Responsavel
{
    int idResponsavel = 0;
    std::optional<QString> nome;
    bool status = false;

    static Responsavel fromJson(const JsonRead::Value &json);
};
