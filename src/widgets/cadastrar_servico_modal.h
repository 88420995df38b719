#pragma once

// The twin registers of the services (each with its price) and of the technicians that
// service orders are assigned to. Each lists all entries, adds one after a question and
// deletes one after a question. Both are one register kind and a table of their differences
// (this file holds the technician's twin too; cadastrar_responsavel_modal.h names it).
//
// A service is added only with a name and a price greater than zero; the price is typed
// with a decimal comma or point ("12,5", "1234.5"), and a text that reads as no number
// ("1.234,5" among them) adds nothing.

#include "widgets/register_dialog.h"

#include <QCoro/QCoroTask>
#include <optional>

class QWidget;

namespace PessoalOs {

enum class Tipo { servico, responsavel };

Register::Kind kind(Tipo tipo);

// The price typed in "Preço": "," read as the decimal point; none when it reads as no
// finite number.
std::optional<double> lerPreco(const QString &texto);

} // namespace PessoalOs

// Opens the register of services, or of technicians, and finishes when it has closed.
QCoro::Task<> showCadastrarServicoDialog(QWidget *context);
QCoro::Task<> showCadastrarResponsavelDialog(QWidget *context);
