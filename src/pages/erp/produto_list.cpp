#include "pages/erp/produto_list.h"

ProdutoList::ProdutoList(QWidget *parent) : ModulePage(QStringLiteral("Produtos"), Icons::inventory, parent)
{
    setObjectName(QStringLiteral("ProdutoList"));
}
