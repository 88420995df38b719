#pragma once

#include "pages/module_page.h"

// The page "Frente de Caixa - PDV". Until the sale screen stands here, it offers the list of
// the register's openings and closings.
class BalcoCaixaApp : public ModulePage
{
    Q_OBJECT
public:
    explicit BalcoCaixaApp(QWidget *parent = nullptr);
};
