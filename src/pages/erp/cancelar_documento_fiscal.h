#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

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

// A reason chosen from the authority's coded list (an NFS-e's cancellation), with an
// optional text of the user's.
struct MotivoCancelamento
{
    QString codigo;
    QString descricao;
};

// The coded reason step that replaces the free-text prompt: the dialog that gives the code
// and text (none when the user gave none), the text shown then, and the DELETE path for the
// pair (may throw like CancelamentoFiscal::caminho). The text of the prompt and its length
// check do not apply.
struct MotivoCodificado
{
    std::function<QCoro::Task<std::optional<MotivoCancelamento>>(QWidget *pagina)> perguntar;
    QString textoSemMotivo;
    std::function<QString(const MotivoCancelamento &motivo)> caminho;
};

// The same steps with a coded reason: confirm, the reason dialog (none shows
// textoSemMotivo), DELETE under the waiting dialog, then the success or the failure text.
// passos.rotuloMotivo and passos.caminho are not used.
QCoro::Task<bool> cancelarDocumentoFiscal(QWidget *pagina, CancelamentoFiscal passos, MotivoCodificado motivo);
