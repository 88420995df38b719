/*
 * Supplies the texts, path and row key that turn the shared movement form into a stock withdrawal,
 * and opens it as a sheet.
 */
#include "pages/erp/estoque_baixa_form.h"

const MovimentoEstoqueForm &_EstoqueBaixaFormState::movimentoBaixa()
{
    // Built once, on the first call; the base constructor takes its own copy by value.
    static const MovimentoEstoqueForm movimento{
        QStringLiteral("estoqueBaixaForm"),
        QStringLiteral("Estoque Baixa"),
        QStringLiteral("Estoque/BaixaEstoque"),
        "baixasEstoque",
        QStringLiteral("Deseja realmente remover da lista essa baixa ?"),
        QStringLiteral("Ocorreu um erro ao tentar baixar estoque!"),
    };
    return movimento;
}

_EstoqueBaixaFormState::_EstoqueBaixaFormState(QWidget *parent) : _EstoqueMovimentoFormState(movimentoBaixa(), parent) {}

QCoro::Task<> EstoqueBaixaForm::show(QWidget *context)
{
    co_await _EstoqueMovimentoFormState::show(context, new _EstoqueBaixaFormState());
}
