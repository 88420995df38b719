#pragma once

#include "models/estoque_movimento.h"
#include "pages/erp/estoque_movimento_list.h"

// The ERP page "Estoque Baixa": the recorded stock withdrawals of the chosen branches and days.
class EstoqueBaixaList : public EstoqueMovimentoList<EstoqueBaixa>
{
    Q_OBJECT
public:
    explicit EstoqueBaixaList(QWidget *parent = nullptr);

    QCoro::Task<QList<EstoqueBaixa>> getEstoqueBaixa() { return buscar(); }
    QCoro::Task<> _deleteEstoqueBaixa(int idBaixaManual) { return deletar(idBaixaManual); }
};
