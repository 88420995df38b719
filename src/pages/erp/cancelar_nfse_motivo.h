#pragma once

#include "pages/erp/cancelar_documento_fiscal.h"

#include <QCoro/QCoroTask>
#include <optional>

class QWidget;

// The reason of an NFS-e's cancellation: "Cancelamento da NFSe" lists the branch's coded
// reasons ("Fiscal/BuscarCodigoCancelamento"), each shown by its description, with an
// optional free text. "Confirmar" gives the chosen code and the trimmed text, and does
// nothing while no reason (or one without a code) is chosen; "Cancelar" or a click outside
// gives none. When the reasons cannot be loaded the dialog closes by itself (none) and the
// failure is told over the context.
QCoro::Task<std::optional<MotivoCancelamento>> showCancelarNFSeMotivo(QWidget *context, qint64 idFilial);
