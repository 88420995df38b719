/*
 * Sets up the shared movement list for stock entries through its table alone: one path serves both
 * search and deletion, idEntradaManual identifies a record, and the new-record button opens the
 * entry form.
 */
#include "pages/erp/estoque_entrada_list.h"

#include "pages/erp/estoque_entrada_form.h"

EstoqueEntradaList::EstoqueEntradaList(QWidget *parent)
    : EstoqueMovimentoList<EstoqueEntrada>({QStringLiteral("EstoqueEntradaList"), QStringLiteral("Estoque/InsereEstoque"),
                                            "idEntradaManual", &EstoqueEntrada::idEntradaManual,
                                            QStringLiteral("Deseja realmente excluir essa entrada de estoque ?"),
                                            QStringLiteral("Entrada deletada com sucesso"), QStringLiteral("Nova entrada de estoque"),
                                            &EstoqueEntradaForm::show},
                                           parent)
{
}
