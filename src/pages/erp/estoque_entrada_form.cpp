/*
 * Supplies the texts, path and row key that turn the shared movement form into a stock entry, and
 * opens it as a sheet.
 */
#include "pages/erp/estoque_entrada_form.h"

const MovimentoEstoqueForm &_EstoqueEntradaFormState::movimentoEntrada()
{
    static const MovimentoEstoqueForm movimento{
        QStringLiteral("estoqueEntradaForm"),
        QStringLiteral("Estoque Entrada"),
        QStringLiteral("Estoque/InsereEstoque"),
        "insercoesEstoque",
        QStringLiteral("Deseja realmente remover da lista essa entrada ?"),
        QStringLiteral("Ocorreu um erro ao tentar inserir estoque!"),
    };
    return movimento;
}

_EstoqueEntradaFormState::_EstoqueEntradaFormState(QWidget *parent) : _EstoqueMovimentoFormState(movimentoEntrada(), parent) {}

QCoro::Task<> EstoqueEntradaForm::show(QWidget *context)
{
    // Created without a parent; the shared show puts it into the sheet as its body.
    co_await _EstoqueMovimentoFormState::show(context, new _EstoqueEntradaFormState());
}
