#pragma once

#include "pages/erp/estoque_movimento_form.h"

// The form that takes products out of the stock of a branch.
class _EstoqueBaixaFormState : public _EstoqueMovimentoFormState
{
    Q_OBJECT
public:
    explicit _EstoqueBaixaFormState(QWidget *parent = nullptr);

    static const MovimentoEstoqueForm &movimentoBaixa();
};

class EstoqueBaixaForm
{
public:
    // Opens the withdrawal form as a bottom sheet; finishes when the sheet closes.
    static QCoro::Task<> show(QWidget *context);
};
