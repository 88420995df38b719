#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// A national service tax code.
struct CodTribNac
{
    qint64 idNfseCodigoTributacaoNacional = 0;
    std::optional<QString> codTributacao;
    std::optional<QString> descricao;
    std::optional<QString> codigoDescricao;

    static CodTribNac fromJson(const nlohmann::json &json);
};
