#pragma once

#include "models/ticket_venda.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// The documents of a sale of the point-of-sale register, GET "Cupom/GerarTicketPdf", as the
// finishing of a sale and the list of sales ask for them.
struct PedidoTicketVenda
{
    std::optional<TicketVenda> ticket;
    // What the operator is told when there is no ticket.
    std::optional<QString> falha;
};

// The register a sale was made on: its branch (none when no branch is logged in) and number.
struct CaixaDaVenda
{
    std::optional<int> idFilial;
    std::optional<int> numeroCaixa;
};

// "Cupom/GerarTicketPdf?idFilial=..&numeroCaixa=..&numeroCupom=.." for the register's branch
// and number; AppError when there is no branch.
QString caminhoTicketVenda(const CaixaDaVenda &caixa, qint64 numeroCupom);

// Never throws: a null content gives "Ocorreu um erro ao tentar gerar o ticket da venda!",
// a failure the same text followed by ": Exception: " and its message.
QCoro::Task<PedidoTicketVenda> pedirTicketVenda(CaixaDaVenda caixa, qint64 numeroCupom);
