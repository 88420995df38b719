#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include "models/json_read.h"
#include <optional>

// A branch of the organisation ("empresa" on the wire).
struct Filiais
{
    int idFilial = 0;
    int idOrg = 0;
    std::optional<QString> razaoSocial;
    std::optional<QString> nomeFantasia;
    std::optional<QString> nomeIdentificacao;
    std::optional<QString> cnpj;
    std::optional<QString> inscricaoEstadual;
    std::optional<QString> inscricaoMunicipal;
    std::optional<QString> fone;
    std::optional<QString> celular;
    std::optional<QString> emailDocs;
    std::optional<QString> emailContato;
    std::optional<QString> emailContador;
    std::optional<QString> docContador;
    std::optional<QString> website;
    std::optional<QString> endComplemento;
    std::optional<QString> endLogradouro;
    std::optional<QString> endNumero;
    std::optional<QString> endBairro;
    std::optional<QString> endUf;
    std::optional<QString> endCep;
    std::optional<int> idMunicipio;
    std::optional<int> idTabelaPrecoPdv;
    std::optional<int> idTabelaPrecoEmissaoPedidos;
    std::optional<int> idTabelaPrecoNfeavulsa;
    std::optional<int> idTabelaPrecoBalanca;
    std::optional<int> idTabelaPdvatacado;
    std::optional<int> idTabelaLojaVirtual;
    std::optional<QString> perfilOs;
    std::optional<bool> obrigaCnae;
    std::optional<int> provedorNfse;

    static Filiais fromJson(const JsonRead::Value &json);

    // Branch identity: the same branch of the same organisation, whatever its names.
    friend bool operator==(const Filiais &a, const Filiais &b)
    {
        return a.idFilial == b.idFilial && a.idOrg == b.idOrg;
    }
};

size_t qHash(const Filiais &filial, size_t seed = 0) noexcept;

// The branches as a branch drop-down lists them: each by its trade name, standing for its id.
template<class Id = int>
QList<QPair<QString, Id>> escolhasDeFiliais(const QList<Filiais> &filiais)
{
    QList<QPair<QString, Id>> escolhas;
    for (const auto &f : filiais)
        escolhas.append({f.nomeFantasia.value_or(QString()), Id(f.idFilial)});
    return escolhas;
}
