/*
 * Gives the shared account form its payable variant: show passes the account on as ContaDados, and
 * abrir builds the form, fills it before opening and waits for the sheet.
 */
#include "pages/erp/contasPagar_form.h"

_ContasPagarFormState::_ContasPagarFormState(QWidget *parent) : ContaFormState(tipoContasPagar(), parent) {}

QCoro::Task<> ContasPagarForm::show(QWidget *context, std::optional<ContasPagar> conta)
{
    std::optional<ContaDados> d;
    if (conta)
        d = *conta;
    co_await abrir(context, std::move(d));
}

QCoro::Task<> ContasPagarForm::abrir(QWidget *context, std::optional<ContaDados> conta)
{
    auto *form = new _ContasPagarFormState();
    if (conta)
        form->setContaPagar(*conta);
    co_await ContaFormState::abrir(context, form);
}
