#pragma once

#include "pages/module_page.h"

// The page "Frente de Caixa - PDV".
class BalcoCaixaApp : public ModulePage
{
    Q_OBJECT
public:
    explicit BalcoCaixaApp(QWidget *parent = nullptr);
};
