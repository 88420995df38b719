#pragma once

#include "models/contas_pagar.h"
#include "pages/erp/contas_list.h"

// The page "Contas a Pagar": the account list of accounts payable.
class ContasPagarList : public ContaListPage
{
    Q_OBJECT
public:
    explicit ContasPagarList(QWidget *parent = nullptr);

    QCoro::Task<QList<ContaDados>> getContasPagar() { return buscar(); }
};

// The payment dialog of an account payable.
QCoro::Task<> abrirModalDataPagamento(QWidget *context, ContasPagar conta);
