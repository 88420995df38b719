#pragma once

#include <QString>
#include <QStringList>
#include "models/json_read.h"
#include <optional>

// The documents of one sale as "Cupom/GerarTicketPdf" returns them, each a PDF in base64:
// the sale ticket and, for a loyalty sale, its contract and instalment booklets.
struct TicketVenda
{
    QString ticket;
    std::optional<QString> contrato;
    QStringList crediario;

    // "ticket" (text, required), "contrato" (text or null), "crediario" (list of text,
    // required, possibly empty); any other shape fails the read.
    static TicketVenda fromJson(const JsonRead::Value &json);
};
