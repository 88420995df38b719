#include "pages/Balco/vendas_list.h"

VendasList::VendasList(QWidget *parent) : ModulePage(QStringLiteral("Vendas"), Icons::list, parent)
{
    setObjectName(QStringLiteral("VendasList"));
}
