#pragma once

#include "pages/module_page.h"

// The page "Configurações".
class ConfigTarvicoForm : public ModulePage
{
    Q_OBJECT
public:
    explicit ConfigTarvicoForm(QWidget *parent = nullptr);
};
