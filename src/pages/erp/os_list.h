#pragma once

#include "pages/module_page.h"

// The page "Ordem de Serviço".
class OsList : public ModulePage
{
    Q_OBJECT
public:
    explicit OsList(QWidget *parent = nullptr);
};
