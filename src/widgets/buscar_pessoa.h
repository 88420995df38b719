#pragma once

#include "models/pessoas.h"

#include <QCoro/QCoroTask>
#include <optional>

class QWidget;

// The person search: one text matched against name and document at once, in pages of 5.
// Finishes with the picked person, or none when closed by a click outside (or Esc).
QCoro::Task<std::optional<Pessoas>> showBuscarPessoa(QWidget *context);
