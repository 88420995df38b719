#pragma once

// The NFC-e form's state apart from its sheet: the branch, the items and the payments as typed,
// the six amounts in centavos, the checks before issuing and the body that is posted.

#include "core/centavos.h"
#include "models/filiais.h"
#include "models/formas_pagamentos.h"
#include "models/produto.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// One item row of the receipt: the product and its three texts as typed.
struct NFCeItem
{
    Produto produto;
    QString quantidade = QStringLiteral("1");
    QString preco;
    QString desconto = QStringLiteral("0,00");
};

// One payment row: the method and the amount paid with it.
struct NFCEFormaPagamento
{
    FormasPagamentos formaPagamento;
    double valor = 0;
};

namespace NFCeCalculo {

// A typed number: "," read as "."; a text that is not a number counts as 0.
double numero(const QString &texto);
// Whether the text reads as a number, or holds none at all (empty or blanks: 0).
bool legivel(const QString &texto);
// A cash method: its name holds "dinheiro" in any letter case. A method without a name
// cannot be told and throws AppError.
bool ehDinheiro(const FormasPagamentos &forma);
// The same, a method without a name counting as not cash.
bool ehDinheiroOuNao(const FormasPagamentos &forma);
// The price of the product in the branch (its point-of-sale table), else 0.
double precoNaFilial(const Produto &produto, const std::optional<Filiais> &filial);

struct Totais
{
    Centavos subtotal, totalDesconto, totalNota, totalPagamentos, valorRestante, troco;
};
// The six amounts of the receipt. While a cash payment exists, everything paid beyond the
// total is change and nothing remains; without cash an overpayment stays as a negative
// remaining amount.
Totais calcular(const QList<NFCeItem> &itens, const QList<NFCEFormaPagamento> &pagamentos);

} // namespace NFCeCalculo

class NfceFormDados
{
public:
    QList<Filiais> filiais;
    std::optional<Filiais> filialSelecionada;
    QList<FormasPagamentos> formasPagamentos;
    std::optional<FormasPagamentos> formaPagamentoSelecionada;
    QList<NFCeItem> itens;
    QList<NFCEFormaPagamento> pagamentos;
    NFCeCalculo::Totais totais;

    // The amounts again from the items and payments as they stand.
    void recalcular() { totais = NFCeCalculo::calcular(itens, pagamentos); }
    // A row for the product, priced in the branch, the amounts recomputed.
    void adicionarItem(const Produto &produto);
    // Pays `valor` (as typed) with the chosen method: cash joins the cash row; another method
    // may not pay more than is left while no cash is in. The failure's text, or none once
    // added (the choice of method then cleared). AppError for a method without a name.
    std::optional<QString> adicionarPagamento(double valor);
    bool removerPagamento(int indice);
    // Nothing typed left; the branch and its methods stay.
    void esvaziar();

    // The first failure of the checks before issuing, or none.
    std::optional<QString> primeiraFalha() const;
    // The receipt as it is posted, with the customer's document as its field shows it.
    nlohmann::ordered_json corpoNfce(const QString &documentoCliente) const;
};
