#pragma once

#include "models/json_read.h"
#include "models/parcelas_contas.h"
#include "models/pessoas.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// Accounts payable and accounts receivable are one record told apart by four names on the
// wire: the record's own name (in a failure's text), its id, its party and its amount.
struct NomesConta
{
    const char *registro; // "contaPagar"
    const char *id;       // "idContaPagar"
    const char *pessoa;   // "fornecedor"
    const char *valor;    // "valor"
};

// An account, payable or receivable: its id, branch, party (supplier or customer) and
// amount, then the description, the dates, the instalments and whether it is paid. The
// payment date is checked but not kept: it lives in each instalment.
struct ContaDados
{
    int id = 0;
    int idFilial = 0;
    std::optional<Pessoas> pessoa;
    std::optional<double> valor;
    std::optional<QString> descricao;
    std::optional<QDateTime> dataVencimento;
    std::optional<QDateTime> dataLancamento;
    std::optional<int> qtdParcelamento;
    // None when the server sends no list, unlike an empty one.
    std::optional<QList<ParcelasContas>> parcelas;
    std::optional<bool> contaPaga;

    static ContaDados fromJson(const JsonRead::Value &json, const NomesConta &nomes);
};

// One kind of account: the record read under its row of names.
template<const NomesConta &Nomes>
struct Conta : ContaDados
{
    static Conta fromJson(const JsonRead::Value &json) { return {ContaDados::fromJson(json, Nomes)}; }
};
