#pragma once

#include "pages/module_page.h"

// The page "Produtos".
class ProdutoList : public ModulePage
{
    Q_OBJECT
public:
    explicit ProdutoList(QWidget *parent = nullptr);
};
