/*
 * Holds one service of the register, with the dates and employee ids of its registration and
 * deletion.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include "models/json_read.h"
#include <optional>

// A service of the service-order register.
struct Servico
{
    int idServico = 0;
    std::optional<int> idOrganizacao;
    std::optional<QString> nome;
    std::optional<double> preco;
    std::optional<QDateTime> dataCadastro;
    std::optional<int> idFuncionarioCadastro;
    std::optional<QString> status;
    // Optional and independent of status; setting one leaves the other as it was.
    std::optional<QDateTime> dataExclusao;
    std::optional<int> idFuncionarioExclusao;

    static Servico fromJson(const JsonRead::Value &json);
};
