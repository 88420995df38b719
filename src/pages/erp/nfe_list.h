#pragma once

#include "pages/module_page.h"

// The page "NFe": for now the module's frame with the button that opens a new NF-e.
class NfeList : public ModulePage
{
    Q_OBJECT
public:
    explicit NfeList(QWidget *parent = nullptr);
};
