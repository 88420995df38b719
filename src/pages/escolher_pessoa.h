#pragma once

// How a module outside the ERP registers picks a person: the person form over `context`,
// filled with the person (or empty), its search by document on. Finishes once the form has
// closed, with the person as the web API saved it, or none after "Cancelar".

#include "models/pessoas.h"

#include <QCoro/QCoroTask>
#include <optional>

class QWidget;

QCoro::Task<std::optional<Pessoas>> escolherPessoa(QWidget *context, std::optional<Pessoas> pessoa);
