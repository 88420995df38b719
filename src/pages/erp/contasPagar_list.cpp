#include "pages/erp/contasPagar_list.h"

ContasPagarList::ContasPagarList(QWidget *parent) : ModulePage(QStringLiteral("Contas a Pagar"), Icons::money, parent)
{
    setObjectName(QStringLiteral("ContasPagarList"));
}
