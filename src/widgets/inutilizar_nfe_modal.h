#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

// The voiding of a range of NF-e numbers of one branch: "Inutilizar bloco de NFe" with the
// branch, "Numero de", "Numero até" and "Justificativa". "OK" checks the entries, asks
// first (voiding cannot be undone), then posts "Fiscal/InutilizarBlocoNotas"; it stays
// disabled while the request runs. Finishes when the dialog closes: after "Cancelar" or a
// successful voiding. A click outside does not close it.
QCoro::Task<> showInutilizarNfeModal(QWidget *context);

namespace InutilizarNfe {

struct Entradas
{
    std::optional<qint64> idFilial;
    QString numeroDe;
    QString numeroAte;
    QString justificativa;
};

// What "OK" makes of the entries: nothing to do while an entry is missing (no branch, a
// number not typed, a justification of blanks only); a message for numbers that cannot be a
// range; otherwise the range to void.
struct Verificacao
{
    enum class Resultado { incompleto, recusado, pronto };
    Resultado resultado = Resultado::incompleto;
    QString mensagem;      // recusado: what the user is told
    int numDe = 0;         // pronto: the range and the trimmed justification
    int numAte = 0;
    QString justificativa;
};
Verificacao verificar(const Entradas &entradas);

} // namespace InutilizarNfe
