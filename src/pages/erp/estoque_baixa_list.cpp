#include "pages/erp/estoque_baixa_list.h"

EstoqueBaixaList::EstoqueBaixaList(QWidget *parent) : ModulePage(QStringLiteral("Estoque Baixa"), Icons::list, parent)
{
    setObjectName(QStringLiteral("EstoqueBaixaList"));
}
