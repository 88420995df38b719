#pragma once

// The twin registers of the manufacturers and the models of the objects that service orders
// deal with. Each lists the entries of both kinds (equipment and vehicle) together, adds an
// entry of the kind chosen in "Tipo" ("Veiculo" 2, "Equipamento" 1) and deletes one after a
// question. Both are one register kind and a table of their differences (this file holds the
// model's twin too; cadastrar_modelo_modal.h names it). The equipment and vehicle dialogs
// offer these entries, each only of its own kind.

#include "widgets/register_dialog.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace CatalogosOs {

enum class Tipo { fabricante, modelo };

Register::Kind kind(Tipo tipo);

} // namespace CatalogosOs

// Opens the register of manufacturers, or of models, and finishes when it has closed.
QCoro::Task<> showCadastrarFabricanteDialog(QWidget *context);
QCoro::Task<> showCadastrarModelosDialog(QWidget *context);
