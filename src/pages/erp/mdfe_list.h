#pragma once

#include "pages/module_page.h"

// The page "MDFe".
class MdfeList : public ModulePage
{
    Q_OBJECT
public:
    explicit MdfeList(QWidget *parent = nullptr);
};
