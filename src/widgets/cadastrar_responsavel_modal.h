#pragma once

// The technician register (showCadastrarResponsavelDialog) is the service register's twin:
// one register kind and its table of differences, in cadastrar_servico_modal.
#include "widgets/cadastrar_servico_modal.h"
