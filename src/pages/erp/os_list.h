#pragma once

#include "pages/module_page.h"

class QMenu;

// The page "Ordem de Serviço". Until the order list is built here, the page is the module's
// frame with the list's menu at its top right: the registers of technicians, services,
// manufacturers and models and, for a customer picked first, of equipment and vehicles.
class OsList : public ModulePage
{
    Q_OBJECT
public:
    explicit OsList(QWidget *parent = nullptr);

    QMenu *menu() const { return _menu; }

private:
    QMenu *_menu = nullptr;
};
