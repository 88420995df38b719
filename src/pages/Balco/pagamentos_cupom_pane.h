#pragma once

#include "pages/Balco/caixa_comum.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

// The payments pane of the sale screen: "Forma de pagamento", "Parcelas", "Valor" and the
// coupon's payments with their delete buttons. Cash stays on the screen, one line, until the
// sale is finished; every other payment is posted when added and deleted when removed.
class PagamentosCupomPane : public QWidget
{
    Q_OBJECT
public:
    PagamentosCupomPane(EstadoCaixa &estado, QWidget *parent);

    QLineEdit *valorPagamento() const { return _valorPagamento; }
    QComboBox *formaPagamento() const { return _formaPagamento; }
    bool pagando() const { return _pagando; }

    // Choosing in "Forma de pagamento" and "Parcelas", as the drop-downs do.
    void escolherFormaPagamento(int index);
    void escolherParcelas(int numParcelas);
    QCoro::Task<> adicionarPagamento();
    QCoro::Task<> removerPagamento(int index);

    // The methods of the branch, as the coupon now holds them.
    void preencherFormasPagamento();
    void limpar();
    void redesenhar();

Q_SIGNALS:
    // The coupon or the pane's state changed: the screen redraws.
    void mudou();

private:
    // Ends a payment added: the method chosen again from scratch.
    void pagamentoConcluido();
    // Tells screen readers of a payment added or removed, and what is left to pay or the change.
    void anunciar(const QString &mudanca);

    EstadoCaixa &_estado;
    bool _pagando = false;

    QComboBox *_formaPagamento = nullptr;
    QComboBox *_parcelas = nullptr;
    QLineEdit *_valorPagamento = nullptr;
    QToolButton *_adicionarPagamento = nullptr;
    QVBoxLayout *_listaPagamentos = nullptr;
};
