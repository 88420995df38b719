#include "pages/erp/mdfe_list.h"

MdfeList::MdfeList(QWidget *parent) : ModulePage(QStringLiteral("MDFe"), Icons::receipt, parent)
{
    setObjectName(QStringLiteral("MdfeList"));
}
