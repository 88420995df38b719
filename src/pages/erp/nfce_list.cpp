#include "pages/erp/nfce_list.h"

NfceList::NfceList(QWidget *parent) : ModulePage(QStringLiteral("Cupom Fiscal"), Icons::receipt, parent)
{
    setObjectName(QStringLiteral("NfceList"));
}
