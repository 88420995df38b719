#pragma once

#include "models/impressora.h"

#include <QCoro/QCoroTask>
#include <memory>

// Makes `impressora` the default receipt printer, as AppController::setImpressoraTermicaPadrao
// does (set at once, observers notified), and completes only once the settings keep it: throws
// AppError with the store's failure when they could not (it stays set for this run all the
// same). For whoever tells the user that the printer was saved.
QCoro::Task<> definirImpressoraTermicaPadrao(std::shared_ptr<Impressora> impressora);
