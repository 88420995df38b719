#pragma once

#include "core/centavos.h"
#include "models/filiais.h"
#include "models/formas_pagamentos.h"
#include "models/produto.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <nlohmann/json.hpp>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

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
// Whether the text reads as a number at all.
bool ehNumero(const QString &texto);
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
// The six amounts of the receipt. The change is what is paid beyond the total while a cash
// payment exists, but never more than the cash handed over: an overpayment by other means
// stays as a negative remaining amount.
Totais calcular(const QList<NFCeItem> &itens, const QList<NFCEFormaPagamento> &pagamentos);

} // namespace NFCeCalculo

// The state of the NFC-e sheet: the branch, the customer's CPF, the items and the payments;
// it posts the receipt to "Fiscal/NFCe" and hands the receipt's PDF to the document output
// dialog, then empties itself for the next receipt with the same branch.
class _NFCeFormState : public QWidget
{
    Q_OBJECT
public:
    explicit _NFCeFormState(QWidget *parent = nullptr);

    QList<Filiais> filiais;
    std::optional<Filiais> filialSelecionada;
    QList<FormasPagamentos> formasPagamentos;
    std::optional<FormasPagamentos> formaPagamentoSelecionada;
    QLineEdit *cpfController = nullptr;
    QLineEdit *codigoProdutoController = nullptr;
    QLineEdit *valorController = nullptr;
    QList<NFCeItem> itens;
    QList<NFCEFormaPagamento> pagamentos;
    NFCeCalculo::Totais totais;

    // The branch of the receipt (the first with this id); loads its payment methods.
    void escolherFilial(int idFilial);
    void escolherFormaPagamento(int indice);
    QCoro::Task<> getFormasPagamentos();
    QCoro::Task<> buscarProdutoPorEan();
    QCoro::Task<> buscarProdutoNoSeletor();
    QCoro::Task<> removerItem(int indice);
    QCoro::Task<> adicionarPagamento();
    void removerPagamento(int indice);
    void recalcularTotais();
    QCoro::Task<> emitir();
    QCoro::Task<> cancelar();

    // The receipt as it is posted, from the state as it stands.
    nlohmann::ordered_json corpo() const;
    // The first failure of the checks before issuing, or none.
    std::optional<QString> primeiraFalha() const;

    QWidget *acoes() const { return _acoes; }

Q_SIGNALS:
    void fecharSolicitado();

private:
    void montar();
    void redesenhar();
    void redesenharItens();
    void redesenharPagamentos();
    void redesenharTotais();
    void adicionarItem(const Produto &produto);
    void esvaziar();

    QComboBox *_filial = nullptr;
    QStackedWidget *_corpo = nullptr;
    QVBoxLayout *_itens = nullptr;
    QVBoxLayout *_pagamentos = nullptr;
    QLabel *_subtotal = nullptr;
    QLabel *_desconto = nullptr;
    QLabel *_total = nullptr;
    QComboBox *_forma = nullptr;
    QLabel *_totalPagamentos = nullptr;
    QLabel *_troco = nullptr;
    QLabel *_restante = nullptr;
    QWidget *_acoes = nullptr;
    QPushButton *_emitir = nullptr;
};

// The NFC-e form as a bottom sheet; finishes when the sheet closes.
class NFCeForm
{
public:
    static QCoro::Task<> show(QWidget *context);
};
