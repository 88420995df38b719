#include "pages/erp/empresa_form.h"

ConfigTarvicoForm::ConfigTarvicoForm(QWidget *parent) : ModulePage(QStringLiteral("Configurações"), Icons::settings, parent)
{
    setObjectName(QStringLiteral("ConfigTarvicoForm"));
}
