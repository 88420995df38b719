#pragma once

#include "pages/module_page.h"

// The page "Nota de Serviço".
class NfseList : public ModulePage
{
    Q_OBJECT
public:
    explicit NfseList(QWidget *parent = nullptr);
};
