#pragma once

// The vehicle dialog (showCadastrarVeiculoDialog) is the equipment dialog's twin: one
// register kind and its table of differences, in adcionar_equipamento_modal.
#include "widgets/adcionar_equipamento_modal.h"
