#pragma once

// The model register (showCadastrarModelosDialog) is the manufacturer register's twin: one
// register kind and its table of differences, in cadastrar_fabricante_modal.
#include "widgets/cadastrar_fabricante_modal.h"
