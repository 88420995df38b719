#pragma once

#include "pages/module_page.h"

// The page "NFe".
class NfeList : public ModulePage
{
    Q_OBJECT
public:
    explicit NfeList(QWidget *parent = nullptr);
};
