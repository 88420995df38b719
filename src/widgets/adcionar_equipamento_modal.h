#pragma once

// The twin dialogs by which a service order gets the object it services: a customer's
// equipment (found by serial number) or vehicle (found by plate). Each lists the customer's
// records, searches them by the text typed, registers a new one for the customer with a
// model and a manufacturer of its kind (1 equipment, 2 vehicle), and closes with the record
// picked by a row's check mark. Both are one register kind and a table of their differences
// (this file holds the vehicle's twin too; adicionar_veiculo_modal.h names it).
//
// A new record is registered only with a text, a manufacturer and a model; the equipment
// dialog stops silently without a text or a manufacturer, the vehicle dialog says
// "Preencha todos os campos". After an add the customer's whole list is loaded again.

#include "models/equipamento_os.h"
#include "models/veiculo_os.h"
#include "widgets/register_dialog.h"

#include <QCoro/QCoroTask>
#include <optional>

class QWidget;

namespace ObjetosOs {

enum class Tipo { equipamento = 1, veiculo = 2 };

// The register of one kind of object of the customer.
Register::Kind kind(Tipo tipo, qint64 idCliente);

} // namespace ObjetosOs

// Opens the customer's equipment and finishes with the one picked, or none when the dialog
// was closed otherwise (or after a failed load).
QCoro::Task<std::optional<EquipamentoOS>> showCadastrarEquipamentoDialog(QWidget *context, qint64 idCliente);

// Opens the customer's vehicles and finishes with the one picked, or none.
QCoro::Task<std::optional<VeiculoOs>> showCadastrarVeiculoDialog(QWidget *context, qint64 idCliente);
