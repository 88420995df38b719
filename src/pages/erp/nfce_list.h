#pragma once

#include "core/centavos.h"
#include "models/filiais.h"
#include "models/nfce.h"
#include "pages/erp/lista_fiscal.h"
#include "widgets/paged_card_list.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>

class QLabel;

// The ERP page "Cupom Fiscal": the consumer receipts (NFC-e) of the chosen branches emitted
// within a range of days (optionally one number or access key), fetched as one page when the
// page opens and on every search, with the grand total of what is listed. An authorised
// receipt is shared (the document output dialog) or cancelled with a reason; "+" opens the
// NFC-e form, and the list searches again when it closes.
class NfceList : public QWidget
{
    Q_OBJECT
public:
    explicit NfceList(QWidget *parent = nullptr);

    // Opens the NFC-e form over the page and finishes when its sheet closes: NFCeForm::show,
    // unless a test puts a plain function in its place; empty restores it.
    using AbrirNfceForm = std::function<QCoro::Task<>(QWidget *context)>;
    static void setAbrirNfceForm(AbrirNfceForm abrir);

    // A new search from page 1: the cards go at once, then the page is asked.
    void _refreshSearch();
    // The first search; scrolling never asks for more (one page holds every receipt).
    void _loadMore();
    QCoro::Task<QList<NFCe>> getNfce(int pagina);
    // The request path of page n with the filters as they stand now.
    QString caminhoDaPagina(int pagina) const;

    const QList<NFCe> &nfces() const { return _fiscal.lista()->itens(); }
    int pagina() const { return _fiscal.lista()->paginasRecebidas(); }
    bool carregando() const { return _fiscal.lista()->carregando(); }
    FilterBar *filtros() const { return _fiscal.filtros(); }
    PagedCardList *lista() const { return _fiscal.lista(); }
    // "Total: " and the sum of the listed receipts; hidden while nothing is listed.
    QLabel *rotuloTotal() const { return _total; }

    // The sum of "valorTotalNota" of the receipts (none counts 0), whatever their status.
    static Centavos totalDe(const QList<NFCe> &nfces);

    QCoro::Task<> compartilhar(NFCe nfce);
    QCoro::Task<> cancelar(NFCe nfce);
    QCoro::Task<> abrirForm();

private:
    QList<ListaFiscal::Linha> linhasDoCartao(const NFCe &nfce) const;
    QList<ListaFiscal::Botao> botoesDoCartao(const NFCe &nfce);
    void atualizarTotal();

    QList<Filiais> _filiais;
    ListaFiscal::Lista<NFCe> _fiscal;
    QLabel *_total = nullptr;
};
