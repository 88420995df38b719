#pragma once

// The document output dialog: hands a finished document (a sale ticket, an NFC-e or NFS-e,
// a cash register closing) to the customer by e-mail or WhatsApp, as a saved PDF or on the
// default receipt printer; for loyalty sales also the contract and the instalment booklet.

#include "widgets/modais.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Impressora;
class PrinterService;
class QWidget;

// What the share prompt gives: both texts trimmed, either possibly empty.
struct EmailWppNfce
{
    QString email;
    QString wpp;
};

// The share prompt: "Email do cliente" and "Whatsapp do cliente" (shaped "(##) #####-####"),
// filled with the initial values. Finishes when it closes: the two texts for "Confirmar",
// none for "Cancelar". A click outside does not close it.
QCoro::Task<std::optional<EmailWppNfce>> showEmailWppNfce(QWidget *context, QString title,
                                                          std::optional<QString> initialEmail = std::nullopt,
                                                          std::optional<QString> initialWpp = std::nullopt);

// Opens the document dialog and finishes when it closes. "Fechar" closes it and then runs
// onClose; a click outside closes it without onClose. Every other button leaves it open.
// The loyalty buttons and attachments appear only when contratoBase64 is a non-empty text
// and crediarioList a non-empty list. fileName names the document's attachment and, made
// safe for a file name and with ".pdf" added, the proposed save name. A save that fails is
// written to the debug console ("Erro ao baixar a NFCe: ") and told in the message bar. The
// e-mail and the WhatsApp message go without waiting; one that fails is told in an error
// dialog ("Não foi possível enviar o e-mail: " or "Não foi possível enviar o WhatsApp: " and
// the failure), over the document dialog or, once that has closed, over its window.
QCoro::Task<> showModalTicketNFCe(QWidget *context, QString title, std::optional<QString> message, QString pdfBase64,
                                  std::optional<QString> contratoBase64, std::optional<QStringList> crediarioList,
                                  Callback onClose, QString emailBody, QString wppMessage, QString fileName,
                                  QString shareTitle, QString emailSubject,
                                  std::optional<QString> numCupom = std::nullopt);

// Sends an e-mail or a WhatsApp message that nobody waits for (`envio`, already started): the
// debug console says how it went (`enviado`, or "Erro ao enviar " + oQue + ": " and the failure),
// and a failure comes up over the first of `janelas` still shown, in an error dialog
// ("Não foi possível enviar " + oQue + ": " and the failure's message), so that nobody believes
// the customer has the document.
QCoro::Task<> enviarAvisando(QCoro::Task<> envio, QString enviado, QString oQue, QList<QPointer<QWidget>> janelas);

namespace ModalTicketNFCe {

// Makes the print service for the default printer; PrinterServiceFactory::create unless a
// test installs another (an empty function restores it).
using PrinterServiceMaker = std::function<std::unique_ptr<PrinterService>(std::shared_ptr<const Impressora>)>;
void setPrinterServiceMakerForTesting(PrinterServiceMaker maker);

// The WhatsApp number's mask in the share prompt.
inline constexpr char16_t mascaraWhatsapp[] = u"(##) #####-####";

} // namespace ModalTicketNFCe
