#pragma once

#include "pages/module_page.h"

// The page "Contas a Receber".
class ContaReceberList : public ModulePage
{
    Q_OBJECT
public:
    explicit ContaReceberList(QWidget *parent = nullptr);
};
