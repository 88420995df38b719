/*
 * Creates the shared controller on first use and never deletes it.
 */
#include "providers/tarvico_controller.h"

TarvicoController &TarvicoController::instance()
{
    static TarvicoController *controller = new TarvicoController();
    return *controller;
}
