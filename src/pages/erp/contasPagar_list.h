#pragma once

#include "pages/module_page.h"

// The page "Contas a Pagar".
class ContasPagarList : public ModulePage
{
    Q_OBJECT
public:
    explicit ContasPagarList(QWidget *parent = nullptr);
};
