#include "pages/erp/nfe_list.h"

NfeList::NfeList(QWidget *parent) : ModulePage(QStringLiteral("NFe"), Icons::receipt, parent)
{
    setObjectName(QStringLiteral("NfeList"));
}
