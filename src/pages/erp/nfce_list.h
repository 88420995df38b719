#pragma once

#include "pages/module_page.h"

// The page "Cupom Fiscal".
class NfceList : public ModulePage
{
    Q_OBJECT
public:
    explicit NfceList(QWidget *parent = nullptr);
};
