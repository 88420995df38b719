#include "pages/erp/os_list.h"

OsList::OsList(QWidget *parent) : ModulePage(QStringLiteral("Ordem de Serviço"), Icons::list, parent)
{
    setObjectName(QStringLiteral("OsList"));
}
