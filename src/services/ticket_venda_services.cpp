/*
 * Asks the server for a sale's ticket and turns the outcome into a value the caller can test: the
 * path is built from register and coupon number, awaited over HTTP, and the reply parsed into
 * `ticket` or the failure worded into `falha`.
 */
#include "services/ticket_venda_services.h"

#include "core/app_error.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/http_services.h"

#include <QDebug>

namespace {

QString textoFalhaTicket() { return QStringLiteral("Ocorreu um erro ao tentar gerar o ticket da venda"); }

} // namespace

QString caminhoTicketVenda(const CaixaDaVenda &caixa, qint64 numeroCupom)
{
    // `idFilial` is dereferenced below, so an empty one must stop here; `numeroCaixa` goes on as
    // an optional, unchecked.
    if (!caixa.idFilial)
        throw AppError(QStringLiteral("nenhuma filial no caixa"));
    return ApiQuery(QStringLiteral("Cupom/GerarTicketPdf"))
        .add("idFilial", *caixa.idFilial)
        .add("numeroCaixa", caixa.numeroCaixa)
        .add("numeroCupom", numeroCupom);
}

QCoro::Task<PedidoTicketVenda> pedirTicketVenda(CaixaDaVenda caixa, qint64 numeroCupom)
{
    PedidoTicketVenda pedido;
    try {
        // Inside the try, so a missing branch ends up in `falha` and no request is sent.
        const QString caminho = caminhoTicketVenda(caixa, numeroCupom);
        const auto content = co_await HttpService().get(caminho);
        if (content.is_null())
            pedido.falha = textoFalhaTicket() + QLatin1Char('!');
        else
            pedido.ticket = TicketVenda::fromJson(content);
    } catch (const AppError &e) {
        pedido.falha = textoFalhaTicket() + QStringLiteral(": ") + e.textForm();
    } catch (const std::exception &e) {
        // A parsing failure lands here too, before `ticket` is assigned, so the two are not both
        // set.
        pedido.falha = textoFalhaTicket() + QStringLiteral(": Exception: ") + errorText(e);
    }
    if (pedido.falha)
        qDebug().noquote() << *pedido.falha;
    co_return pedido;
}
