#include "pages/erp/nfse_list.h"

NfseList::NfseList(QWidget *parent) : ModulePage(QStringLiteral("Nota de Serviço"), Icons::receipt, parent)
{
    setObjectName(QStringLiteral("NfseList"));
}
