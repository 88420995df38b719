#pragma once

#include <QString>
#include "models/json_read.h"
#include <optional>

// A municipal service tax code (ISSQN).
struct Issqn
{
    qint64 idRetaImpostoIssqnNfse = 0;
    std::optional<QString> codIssqn;
    std::optional<QString> descricao;

    static Issqn fromJson(const JsonRead::Value &json);
};
