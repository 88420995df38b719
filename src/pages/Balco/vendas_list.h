#pragma once

#include "pages/module_page.h"

// The page "Vendas".
class VendasList : public ModulePage
{
    Q_OBJECT
public:
    explicit VendasList(QWidget *parent = nullptr);
};
