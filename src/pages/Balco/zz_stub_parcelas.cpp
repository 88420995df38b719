/*
 * Finishes at once with no list, whatever the arguments, and opens no dialog.
 */
#include "pages/Balco/adicionar_parcelas_fidelidade_modal.h"
QCoro::Task<std::optional<QList<PagamentoFidelidadeBalco>>> showAdicionarParcelasModal(QWidget *, double, int, int)
{
    co_return std::nullopt;
}
