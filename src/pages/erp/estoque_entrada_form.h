#pragma once

#include "pages/erp/estoque_movimento_form.h"

// The form that puts products into the stock of a branch.
class _EstoqueEntradaFormState : public _EstoqueMovimentoFormState
{
    Q_OBJECT
public:
    explicit _EstoqueEntradaFormState(QWidget *parent = nullptr);

    static const MovimentoEstoqueForm &movimentoEntrada();
};

class EstoqueEntradaForm
{
public:
    // Opens the entry form as a bottom sheet; finishes when the sheet closes.
    static QCoro::Task<> show(QWidget *context);
};
