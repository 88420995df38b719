#include "pages/erp/contasReceber_list.h"

ContaReceberList::ContaReceberList(QWidget *parent) : ModulePage(QStringLiteral("Contas a Receber"), Icons::money, parent)
{
    setObjectName(QStringLiteral("ContaReceberList"));
}
