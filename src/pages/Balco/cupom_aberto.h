#pragma once

// The open coupon of the point of sale, apart from the screen that shows it: its lines and
// payments, the rule by which a coupon open on the server is restored, the totals in
// centavos, and the body of every request the sale sends. No widget lives here: the sale
// screen and its panes show it and run its requests.

#include "core/centavos.h"
#include "models/filiais.h"
#include "models/formas_pagamentos.h"
#include "models/pessoas.h"
#include "models/produto.h"
#include "pages/Balco/adicionar_parcelas_fidelidade_modal.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

// One line of the open coupon, kept only once the web API accepted it.
struct ItemCupomBalco
{
    Produto produto;
    // The line's number in the coupon, as sent to the web API.
    int sequencia = 0;
    double preco = 0.0;
    double qtd = 0.0;
};

// One payment of the open coupon.
struct PagamentoCupomBalco
{
    FormasPagamentos pagamento;
    int sequencia = 0;
    double valor = 0.0;
    // The instalment count: as the web API returned it for a restored payment, as it was
    // posted for one added here (a loyalty payment's count of instalments); none for cash
    // added here.
    std::optional<int> numParcelas;
    // Empty for a posted payment that is not loyalty; none for a cash line and a restored one.
    std::optional<QList<PagamentoFidelidadeBalco>> parcelasFidelidade;
    // The numbers under which the web API holds this line: its own for a posted or restored
    // payment, every one merged into it for the cash line; empty for cash typed here, which
    // is sent only with the finished sale.
    QList<int> sequenciasRegistradas;
};

// The point-of-sale login a request is made for: the branch, the operator and the register.
// A screen left behind by a logout has none of them.
struct LoginBalco
{
    std::optional<int> idFilial;
    std::optional<int> idOperador;
    std::optional<int> caixa;
    std::optional<QString> nomeOperador;
    std::optional<Filiais> filial;
};

// What the machine says of itself in the bodies that ask for it.
struct FatosDispositivo
{
    QString pcOrigem;
    std::optional<QString> ip;
    std::optional<QString> mac;
};

class CupomAberto
{
public:
    // The open movement; none or 0 is no open movement.
    std::optional<qint64> idAberturaFechamentoCaixa;
    QList<ItemCupomBalco> itens;
    QList<PagamentoCupomBalco> pagamentos;
    QList<FormasPagamentos> formasPagamentos;
    std::optional<Pessoas> cliente;
    // None until the coupon lookup answers.
    std::optional<int> numCupom;

    // Shown when something is sold on a coupon that was not wholly loaded.
    static QString textoCupomIncompleto()
    {
        return QStringLiteral(u"O cupom n\u00e3o foi carregado por completo. Recarregue o cupom antes de continuar a venda.");
    }

    bool movimentoAberto() const { return idAberturaFechamentoCaixa && *idAberturaFechamentoCaixa != 0; }
    bool vazio() const { return itens.isEmpty() && pagamentos.isEmpty(); }

    // The paths of the sale.
    static QString caminhoMovimento() { return QStringLiteral("Cupom/AberturaFechamentoCaixa"); }
    static QString caminhoCupom() { return QStringLiteral("Cupom/Cupom"); }
    static QString caminhoItem() { return QStringLiteral("Cupom/VendaItem"); }
    static QString caminhoPagamento() { return QStringLiteral("Cupom/TempPagamentosCupom"); }
    static QString caminhoNfce() { return QStringLiteral("Fiscal/NFCe"); }
    // "produtos/Produtos?unico=true&eanProdutos=..." (and "&buscaEan=true" for a code typed at
    // the screen).
    static QString caminhoProduto(const QString &ean, bool buscaEan);
    // The open movement of the operator, the coupon open on the register, the branch's methods.
    static QString caminhoBuscarMovimento(const LoginBalco &login);
    static QString caminhoBuscarCupom(const LoginBalco &login);
    static QString caminhoFormasPagamento(const LoginBalco &login);

    // The movement's number as the web API answers it: null is none; anything but an integer
    // throws.
    static std::optional<qint64> lerMovimento(const nlohmann::json &content);

    // Restores the coupon open on the server from its GET content, step by step: the number
    // first, then each line (its product looked up by EAN), the customer, then the payments,
    // every cash payment merged into one line. A line or payment that fails is reported to
    // `falhaElemento` and the next one is restored all the same; a shape that fails the whole
    // coupon is reported to `falhaCupom` and the steps done so far stay done. `mudou` runs
    // after every step; `vigente` says whether the restore is still wanted after each reply.
    // Whether the coupon on show agrees with the server's: false after any failure.
    struct Restauro
    {
        std::function<void()> mudou;
        std::function<bool()> vigente;
        std::function<void(const QString &motivo)> falhaCupom;
        std::function<void(const std::exception &e)> falhaElemento;
        // The customer's document, as each restored line gives it.
        std::function<void(const QString &documento)> documentoCliente;
    };
    QCoro::Task<bool> restaurar(nlohmann::json content, Restauro observador);

    // The totals: each line counts as its amount rounded to the centavo, as its card shows it,
    // so the lines on show add up to the total on show.
    Centavos centavosItens() const;
    Centavos centavosPagos() const;
    // What the payments pay beyond the items; never below zero.
    Centavos centavosTroco() const;
    // What is left to pay: 0,00 or less once the payments reach the items.
    Centavos centavosRestantes() const { return centavosItens() - centavosPagos(); }

    // The highest number in use + 1: after a removal the count + 1 may repeat a line's number.
    int proximaSequenciaItem() const;
    int proximaSequenciaPagamento() const;
    // The first cash line, into which every cash amount goes; null when there is none.
    PagamentoCupomBalco *linhaDinheiro();
    bool temFidelidade() const;

    // The state changes once the web API accepted a request (or, for cash, at once).
    void itemRegistrado(const ItemCupomBalco &item) { itens.append(item); }
    // The line with that number (lines may have moved meanwhile); false when it is gone.
    bool retirarItem(int sequencia);
    bool retirarPagamento(int sequencia);
    // Cash goes into the one cash line, a new one when there is none yet.
    void adicionarDinheiro(const FormasPagamentos &forma, Centavos valor);
    // Empties the coupon for a fresh sale: the next lookup gives its number.
    void esvaziar();

    static bool ehFidelidade(const FormasPagamentos &forma);
    static bool ehDinheiro(const FormasPagamentos &forma);
    // The product's price in table `tabela` of the point-of-sale branch; 0 when the product
    // has no block for the branch, the block no such table, or there is no table.
    static double precoTabela(const Produto &produto, const std::optional<Filiais> &filial, std::optional<int> tabela);

    // The bodies, key by key in the order the web API documents them.
    static nlohmann::ordered_json corpoAbrirMovimento(const LoginBalco &login, double valorSuprimento);
    nlohmann::ordered_json corpoFecharMovimento() const;
    // `cpf` is the text of the CPF field; the wholesale price comes from the branch's table.
    nlohmann::ordered_json corpoVendaItem(const LoginBalco &login, const Produto &produto, double qtd, double preco,
                                          int sequencia, const QString &cpf, const FatosDispositivo &fatos) const;
    nlohmann::ordered_json corpoRemoverItem(const LoginBalco &login, const ItemCupomBalco &linha, const QDateTime &agora) const;
    nlohmann::ordered_json corpoPagamento(const LoginBalco &login, const FormasPagamentos &forma, Centavos valor,
                                          int numParcelas, const QList<PagamentoFidelidadeBalco> &parcelas,
                                          int sequencia) const;
    nlohmann::ordered_json corpoRemoverPagamento(const LoginBalco &login, const PagamentoCupomBalco &pagamento,
                                                 int sequencia) const;
    nlohmann::ordered_json corpoFinalizar(const LoginBalco &login, int idCliente, const FatosDispositivo &fatos) const;
    nlohmann::ordered_json corpoNfce(const LoginBalco &login, const QString &documentoCliente, const QString &origem) const;
    nlohmann::ordered_json corpoCancelar(const LoginBalco &login, const FatosDispositivo &fatos) const;
};
