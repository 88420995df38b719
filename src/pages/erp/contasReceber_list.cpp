/*
 * Binds the shared account list and payment dialog to the receivable type, tipoContaReceber.
 */
#include "pages/erp/contasReceber_list.h"

ContaReceberList::ContaReceberList(QWidget *parent) : ContaListPage(tipoContaReceber(), parent) {}

QCoro::Task<> abrirModalDataPagamento(QWidget *context, ContaReceber conta)
{
    co_await abrirModalDataPagamento(context, tipoContaReceber(), std::move(conta));
}
