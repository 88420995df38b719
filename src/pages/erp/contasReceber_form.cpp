/*
 * Gives the shared account form its receivable variant: show passes the account on as ContaDados,
 * and abrir builds the form, fills it before opening and waits for the sheet.
 */
#include "pages/erp/contasReceber_form.h"

_ContaReceberFormState::_ContaReceberFormState(QWidget *parent) : ContaFormState(tipoContaReceber(), parent) {}

QCoro::Task<> ContaReceberForm::show(QWidget *context, std::optional<ContaReceber> conta)
{
    std::optional<ContaDados> d;
    if (conta)
        d = *conta;
    co_await abrir(context, std::move(d));
}

QCoro::Task<> ContaReceberForm::abrir(QWidget *context, std::optional<ContaDados> conta)
{
    auto *form = new _ContaReceberFormState();
    if (conta)
        form->setContaPagar(*conta);
    co_await ContaFormState::abrir(context, form);
}
