/*
 * Sets up the shared movement list for withdrawals through its table alone: one path serves both
 * search and deletion, idBaixaManual identifies a record, and the new-record button opens the
 * withdrawal form.
 */
#include "pages/erp/estoque_baixa_list.h"

#include "pages/erp/estoque_baixa_form.h"

EstoqueBaixaList::EstoqueBaixaList(QWidget *parent)
    : EstoqueMovimentoList<EstoqueBaixa>({QStringLiteral("EstoqueBaixaList"), QStringLiteral("Estoque/BaixaEstoque"),
                                          "idBaixaManual", &EstoqueBaixa::idBaixaManual,
                                          QStringLiteral("Deseja realmente excluir essa baixa de estoque ?"),
                                          QStringLiteral("Baixa deletada com sucesso"), QStringLiteral("Nova baixa de estoque"),
                                          &EstoqueBaixaForm::show},
                                         parent)
{
}
