#pragma once

#include "models/json_read.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// An operator of the point of sale, as the web API's operator list gives it.
struct Operador
{
    std::optional<QString> nomeOperador;
    std::optional<int> permiteExclusaoCupomBalco;
    std::optional<QString> senhaExclusaoVenda; // in memory only: never shown, logged or stored
    std::optional<int> idOrganizacao;
    std::optional<int> idOperador;

    // A row of the web API's operator list ("nome", "permiteExclusaoCupomBalco",
    // "senhaExclusaoVenda", "idOrganizacao", "idOperador"); a value of another type fails.
    static Operador fromJson(const JsonRead::Value &row);

    // The operator's public fields. The sale-cancelling password is left out: it never
    // leaves this process's memory.
    nlohmann::ordered_json toJson() const;

    // Whether the typed text is the sale-cancelling password, compared in constant time.
    // An operator without a password (none or empty) never confirms a cancellation.
    bool confereSenhaExclusaoVenda(const QString &digitada) const;
};
