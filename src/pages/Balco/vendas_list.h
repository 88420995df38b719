#pragma once

#include "models/cupom.h"
#include "models/ticket_venda.h"
#include "widgets/paged_card_list.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class FilterBar;
class QLineEdit;

// The point of sale's page "Vendas": the sales of the logged branch and cash register by
// emission date, customer document and coupon number, one card per sale with its NFC-e.
// A sale's ticket or one of its NFC-e goes to the document output dialog again, and a
// finished sale is cancelled with a reason by an operator allowed to, after the operator's
// sale-cancelling password. Nothing searches until the search button (or Enter) is pressed.
class VendasList : public QWidget
{
    Q_OBJECT
public:
    explicit VendasList(QWidget *parent = nullptr);

    // Runs the search with the filters as they stand now. A reply to an earlier search
    // that arrives after a newer one started changes nothing; a failed search shows
    // "Erro ao buscar os cupons" and keeps the sales shown before.
    void getCupons();

    // The bounds of the emission date: the first millisecond of the lower day and the last
    // of the upper one.
    QDateTime dataDe() const;
    QDateTime dataAte() const;
    QString documento() const;
    QString numeroCupom() const;
    bool carregando() const { return _lista->carregando(); }
    // The sales found, in the order of the reply.
    const QList<Cupom> &cupons() const { return _lista->itens(); }

    // The search of the current filters for the point-of-sale login; AppError without one.
    QString caminhoBusca() const;

    // The card's actions.
    QCoro::Task<> compartilharTicket(Cupom cupom);
    QCoro::Task<> compartilharNfce(Cupom cupom, NFCe nfce);
    QCoro::Task<> cancelarCupom(Cupom cupom);

private:
    QCoro::Task<QList<Cupom>> buscarCupons();
    // Asks the sale's documents behind the waiting dialog; on a failure shows its text,
    // waits for that dialog to close and gives none.
    QCoro::Task<std::optional<TicketVenda>> pedirTicket(Cupom cupom);
    QWidget *criarCartao(const Cupom &cupom, QWidget *pai);
    QWidget *criarLinhaNfce(const Cupom &cupom, const NFCe &nfce, QWidget *pai);

    FilterBar *_filtros = nullptr;
    QLineEdit *_documento = nullptr;
    QLineEdit *_numeroCupom = nullptr;
    PagedCards<Cupom> *_lista = nullptr;
};
