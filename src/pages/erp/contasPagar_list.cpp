/*
 * Binds the shared account list and payment dialog to the payable type, tipoContasPagar.
 */
#include "pages/erp/contasPagar_list.h"

ContasPagarList::ContasPagarList(QWidget *parent) : ContaListPage(tipoContasPagar(), parent) {}

QCoro::Task<> abrirModalDataPagamento(QWidget *context, ContasPagar conta)
{
    co_await abrirModalDataPagamento(context, tipoContasPagar(), std::move(conta));
}
