#pragma once

#include "models/estoque_movimento.h"
#include "pages/erp/estoque_movimento_list.h"

// The ERP page "Estoque Entrada": the recorded stock entries of the chosen branches and days.
class EstoqueEntradaList : public EstoqueMovimentoList<EstoqueEntrada>
{
    Q_OBJECT
public:
    explicit EstoqueEntradaList(QWidget *parent = nullptr);

    QCoro::Task<QList<EstoqueEntrada>> getEstoqueEntrada() { return buscar(); }
    QCoro::Task<> _deleteEstoqueEntrada(int idEntradaManual) { return deletar(idEntradaManual); }
};
