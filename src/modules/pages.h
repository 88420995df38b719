#pragma once

#include "modules/module_entry.h"

class QWidget;

// The screens of a logged-in employee (the ERP's pages and the point of sale's, and the home
// screens that hold them), library "pages": the login screen shows without loading or
// relocating them, and the first home screen loads them.
namespace PagesModule {

struct Table
{
    int abi;
    // The home screen (screens/home_screen.h), owned by `parent`.
    QWidget *(*homeScreen)(QWidget *parent);
};

} // namespace PagesModule

TARVICO_MODULE_ENTRY const PagesModule::Table tarvico_pages;
