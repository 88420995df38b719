#pragma once

#include "pages/module_page.h"

// The page "Estoque Baixa".
class EstoqueBaixaList : public ModulePage
{
    Q_OBJECT
public:
    explicit EstoqueBaixaList(QWidget *parent = nullptr);
};
