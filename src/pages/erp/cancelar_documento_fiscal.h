#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

class QWidget;

// Cancelling an authorised fiscal document from its list, the same steps for an NF-e and an
// NFC-e: confirm, ask the reason (at least 15 characters as the user sees them), DELETE the
// path built from that reason with the waiting dialog up, then the success or the failure text.
struct CancelamentoFiscal
{
    QString pergunta;  // "Deseja realmente cancelar a NFe ?"
    QString rotuloMotivo; // the reason prompt's label
    QString textoFalha;   // shown for any failure of the prompt or the request
    QString textoSucesso;
    QString prefixoConsole; // the debug console line of a failure
    // The DELETE path for a reason; may throw (a document without its id cannot be cancelled).
    std::function<QString(const QString &motivo)> caminho;
};

// True once the document was cancelled (the success dialog is up); false when the user gave up,
// a step failed (its text was shown) or the page was closed meanwhile.
QCoro::Task<bool> cancelarDocumentoFiscal(QWidget *pagina, CancelamentoFiscal passos);
