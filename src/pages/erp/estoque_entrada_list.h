#pragma once

#include "pages/module_page.h"

// The page "Estoque Entrada".
class EstoqueEntradaList : public ModulePage
{
    Q_OBJECT
public:
    explicit EstoqueEntradaList(QWidget *parent = nullptr);
};
