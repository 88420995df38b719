#pragma once

#include "pages/module_page.h"

// The page "Pessoas".
class PessoasList : public ModulePage
{
    Q_OBJECT
public:
    explicit PessoasList(QWidget *parent = nullptr);
};
