#pragma once

#include "models/contas_receber.h"
#include "pages/erp/contas_list.h"

// The page "Contas a Receber": the account list of accounts receivable.
class ContaReceberList : public ContaListPage
{
    Q_OBJECT
public:
    explicit ContaReceberList(QWidget *parent = nullptr);

    QCoro::Task<QList<ContaDados>> getContaReceber() { return buscar(); }
};

// The payment dialog of an account receivable.
QCoro::Task<> abrirModalDataPagamento(QWidget *context, ContaReceber conta);
