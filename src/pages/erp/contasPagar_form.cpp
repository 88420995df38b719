#include "pages/erp/contasPagar_form.h"

_ContasPagarFormState::_ContasPagarFormState(QWidget *parent) : ContaFormState(tipoContasPagar(), parent) {}

ContaDados ContasPagarForm::dados(const ContasPagar &c)
{
    return {c.idContaPagar, c.idFilial,       c.fornecedor,      c.valor,    c.descricao,
            c.dataVencimento, c.dataLancamento, c.qtdParcelamento, c.parcelas, c.contaPaga};
}

QCoro::Task<> ContasPagarForm::show(QWidget *context, std::optional<ContasPagar> conta)
{
    std::optional<ContaDados> d;
    if (conta)
        d = dados(*conta);
    co_await abrir(context, std::move(d));
}

QCoro::Task<> ContasPagarForm::abrir(QWidget *context, std::optional<ContaDados> conta)
{
    auto *form = new _ContasPagarFormState();
    if (conta)
        form->setContaPagar(*conta);
    co_await ContaFormState::abrir(context, form);
}
