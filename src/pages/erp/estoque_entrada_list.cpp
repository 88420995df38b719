#include "pages/erp/estoque_entrada_list.h"

EstoqueEntradaList::EstoqueEntradaList(QWidget *parent) : ModulePage(QStringLiteral("Estoque Entrada"), Icons::list, parent)
{
    setObjectName(QStringLiteral("EstoqueEntradaList"));
}
