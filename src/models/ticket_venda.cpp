/*
 * Reads the documents of one sale from JSON; the texts are stored as read, nothing is decoded
 * here.
 */
#include "models/ticket_venda.h"

#include "models/json_read.h"

using namespace JsonRead;

TicketVenda TicketVenda::fromJson(const Value &json)
{
    const auto o = object(json, "ticket");
    TicketVenda t;
    t.ticket = reqText(o, "ticket");
    t.contrato = optText(o, "contrato");
    t.crediario = reqTextList(o, "crediario");
    return t;
}
