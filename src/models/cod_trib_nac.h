/*
 * Holds one national service tax code; its three texts are independent optionals, so one may be
 * set without another.
 */
#pragma once

#include <QString>
#include "models/json_read.h"
#include <optional>

// A national service tax code.
struct CodTribNac
{
    qint64 idNfseCodigoTributacaoNacional = 0;
    std::optional<QString> codTributacao;
    std::optional<QString> descricao;
    std::optional<QString> codigoDescricao;

    static CodTribNac fromJson(const JsonRead::Value &json);
};
