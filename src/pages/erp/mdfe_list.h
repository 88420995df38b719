#pragma once

#include "models/mdfe.h"
#include "pages/erp/lista_fiscal.h"
#include "widgets/paged_card_list.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>


// The ERP page "MDFe": the cargo manifests of the chosen branches issued within a range of
// days (optionally one number or access key), as cards fetched a page at a time while the
// user scrolls. A card offers what its status allows: an issued manifest ("Autorizado")
// saves its PDF, is closed or cancelled; a closed or cancelled one saves the PDF of that
// event; one kept for later (no status) continues in the MDF-e form. "+" starts a new one.
class MdfeList : public QWidget
{
    Q_OBJECT
public:
    explicit MdfeList(QWidget *parent = nullptr);

    // What a card's buttons do, left to right.
    enum class Acao { baixarPdf, encerrar, cancelar, baixarPdfEncerramento, baixarPdfCancelamento, editar };
    // The buttons of a manifest with this status (its exact text).
    static QList<Acao> acoesDoStatus(const std::optional<QString> &statusFinal);

    // Opens the MDF-e form over the page, for a new manifest (none) or one kept for later, and
    // finishes when its sheet closes: MdfeForm::show, unless a test puts a plain function in
    // its place; empty restores it.
    using AbrirMdfeForm = std::function<QCoro::Task<>(QWidget *context, std::optional<Mdfe> mdfe)>;
    static void setAbrirMdfeForm(AbrirMdfeForm abrir);
    // The same for the closing sheet (showEncerrarMDFeModal).
    using AbrirEncerrar = std::function<QCoro::Task<>(QWidget *context, qint64 idFilial, QString uuidMdfe)>;
    static void setAbrirEncerrar(AbrirEncerrar abrir);

    // A new search from page 1: the cards go at once, then page 1 is asked.
    void _refreshSearch();
    // The next page, unless one is loading.
    void _loadMore();
    QCoro::Task<QList<Mdfe>> getMdfe(int pagina);
    // The request path of page n with the filters as they stand now.
    QString caminhoDaPagina(int pagina) const;

    const QList<Mdfe> &mdfes() const { return _fiscal.lista()->itens(); }
    // The last page received (0 before the first arrives).
    int pagina() const { return _fiscal.lista()->paginasRecebidas(); }
    bool carregando() const { return _fiscal.lista()->carregando(); }
    FilterBar *filtros() const { return _fiscal.filtros(); }
    PagedCardList *lista() const { return _fiscal.lista(); }

    QCoro::Task<> baixarPdf(Mdfe mdfe, Acao acao);
    QCoro::Task<> cancelar(Mdfe mdfe);
    QCoro::Task<> encerrar(Mdfe mdfe);
    QCoro::Task<> abrirForm(std::optional<Mdfe> mdfe);

private:
    QList<ListaFiscal::Linha> linhasDoCartao(const Mdfe &mdfe) const;
    QList<ListaFiscal::Botao> botoesDoCartao(const Mdfe &mdfe);

    ListaFiscal::Lista<Mdfe> _fiscal;
};
