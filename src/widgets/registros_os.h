#pragma once

// What the six registers of the service orders (equipment, vehicles, manufacturers, models,
// services, technicians) share as register dialogs: their texts' conventions and the
// behaviour every one of them has, so that each register file is only its table of
// differences.

#include "widgets/register_dialog.h"

#include <QDateTime>
#include <optional>

namespace RegistrosOs {

// A register of the service orders: "Fechar" with a close icon above the list, the bin at
// the row's right, a failed load whose "OK" closes the register, adds under the waiting
// dialog, and after every add or delete, successful or not, the list loaded again. A failed
// add keeps what was typed and chosen.
Register::Kind base(QString nome, QString titulo);

// A record's date as its row's second line: "dd/MM/yyyy", or "Data não encontrada".
QString data(const std::optional<QDateTime> &quando);

// The logged employee's id, sent with every add and delete (0 when nobody is logged in).
qint64 idFuncionario();

// A text of a record as the web API sent it: the JSON null for none.
HttpService::Body textoOuNulo(const QVariant &texto);
QVariant textoRecebido(const std::optional<QString> &texto);

// A delete of the register: the path with its query, an empty JSON object as the body, and
// the question asked first.
Register::Request exclusao(QString caminho, QString pergunta);

} // namespace RegistrosOs
