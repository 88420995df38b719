#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include "models/json_read.h"
#include <optional>

// A person: customer, supplier, recipient or carrier; "PF" an individual, "PJ" a company.
struct Pessoas
{
    int idPessoa = 0;
    std::optional<QString> tipoPessoa;
    std::optional<QString> documento;
    std::optional<QString> ie;
    std::optional<QString> nome;
    std::optional<QString> nomeFantasia;
    std::optional<QString> razaoSocial;
    std::optional<QDateTime> dataNascimento;
    std::optional<QString> email;
    std::optional<QString> celular;
    std::optional<QString> siglaUf;
    std::optional<int> idUf;
    std::optional<QString> nomeCidade;
    std::optional<int> idCidade;
    std::optional<QString> codCidadeIbge;
    std::optional<QString> codigoPaisIbge;
    std::optional<QString> logradouro;
    std::optional<QString> numero;
    std::optional<QString> cep;
    std::optional<QString> bairro;
    QList<int> idsClassificacao;

    Pessoas() = default;
    // The eight values every builder gives (0 for idPessoa when there is no person id yet);
    // the other fields start as none (idsClassificacao empty) and may be set afterwards.
    Pessoas(int idPessoa, std::optional<QString> documento, std::optional<QString> nome,
            std::optional<QString> logradouro, std::optional<QString> numero, std::optional<QString> codCidadeIbge,
            std::optional<QString> cep, std::optional<QString> bairro);

    static Pessoas fromJson(const JsonRead::Value &json);
};
