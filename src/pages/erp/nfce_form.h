#pragma once

#include "pages/erp/nfce_form_state.h"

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

// The NFC-e sheet over its state (nfce_form_state): the branch, the customer's CPF, the items
// and the payments; it posts the receipt to "Fiscal/NFCe" and hands the receipt's PDF to the document output
// dialog, then empties itself for the next receipt with the same branch.
class _NFCeFormState : public QWidget, public NfceFormDados
{
    Q_OBJECT
public:
    explicit _NFCeFormState(QWidget *parent = nullptr);

    QLineEdit *cpfController = nullptr;
    QLineEdit *codigoProdutoController = nullptr;
    QLineEdit *valorController = nullptr;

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

    // Set when the server took a receipt whose answer could not be read: the receipt may be
    // issued, so this form issues no other until it is closed and the list consulted.
    bool emissaoIncerta = false;
    static QString textoEmissaoIncerta();

    // The receipt as it is posted, from the state as it stands.
    nlohmann::ordered_json corpo() const;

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
    // Tells screen readers of a payment added or removed, and what is left to pay or the change.
    void anunciarPagamentos(const QString &mudanca);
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
