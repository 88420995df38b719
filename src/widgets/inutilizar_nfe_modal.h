#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

// The voiding of a range of NF-e numbers of one branch: "Inutilizar bloco de NFe" with the
// branch, "Numero de", "Numero até" and "Justificativa". "OK" does nothing until a branch is
// chosen, both numbers read as whole numbers and the justification holds more than blanks;
// then it posts "Fiscal/InutilizarBlocoNotas" and stays disabled while the request runs.
// Finishes when the dialog closes: after "Cancelar" or a successful voiding. A click outside
// does not close it.
QCoro::Task<> showInutilizarNfeModal(QWidget *context);

namespace InutilizarNfe {

struct Entradas
{
    std::optional<qint64> idFilial;
    QString numeroDe;
    QString numeroAte;
    QString justificativa;
};

// What "OK" makes of the entries: nothing to do while an entry is missing or unreadable (no
// branch, a number that is not a whole number, a justification of blanks only); otherwise the
// numbers as typed, in whatever order, and the trimmed justification.
struct Verificacao
{
    bool pronto = false;
    qint64 numDe = 0;
    qint64 numAte = 0;
    QString justificativa;
};
Verificacao verificar(const Entradas &entradas);

} // namespace InutilizarNfe
