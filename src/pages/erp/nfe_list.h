#pragma once

#include "models/filiais.h"
#include "models/nfe.h"
#include "pages/erp/lista_fiscal.h"
#include "widgets/paged_card_list.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>


// The ERP page "NFe": the NF-e of the chosen branches emitted within a range of dates
// (optionally one number or access key), as cards fetched a page at a time while the user
// scrolls. Each card offers what its status allows: an authorised note saves its PDF and
// XML, shares them by e-mail or WhatsApp, opens its correction letters and is cancelled; a
// note kept for later, rejected, closed or in error is continued in the NF-e form. The
// filter row also starts a new NF-e and voids a range of numbers.
class NfeList : public QWidget
{
    Q_OBJECT
public:
    explicit NfeList(QWidget *parent = nullptr);

    // What a card's buttons do, left to right.
    enum class Acao { baixarPdf, baixarXml, compartilhar, cartasCorrecao, cancelar, continuar };
    // The buttons of a note with this status: all but "continuar" for exactly "Autorizado";
    // "continuar" for no status or "Rejeitado", "Encerrado" or "Erro" in any letter case;
    // none otherwise.
    static QList<Acao> acoesDoStatus(const std::optional<QString> &statusFinal);

    // Opens the NF-e form over the page, for a new note (none) or to continue a listed one,
    // and finishes when the form's sheet closes: NfeForm::show, unless a test puts a plain
    // function (not a coroutine lambda with captures) in its place; empty restores it.
    using AbrirNfeForm = std::function<QCoro::Task<>(QWidget *context, std::optional<NFe> nfe)>;
    static void setAbrirNfeForm(AbrirNfeForm abrir);

    // A new search from page 1: the cards go at once, then page 1 is asked.
    void _refreshSearch();
    // The next page, unless one is loading (an empty page does not stop paging).
    void _loadMore();
    // Page n with the filters as they stand now.
    QCoro::Task<QList<NFe>> getNfe(int pagina);
    // The request path of page n with the filters as they stand now.
    QString caminhoDaPagina(int pagina) const;

    const QList<NFe> &nfes() const { return _fiscal.lista()->itens(); }
    // The last page received (0 before the first arrives).
    int pagina() const { return _fiscal.lista()->paginasRecebidas(); }
    bool carregando() const { return _fiscal.lista()->carregando(); }
    FilterBar *filtros() const { return _fiscal.filtros(); }
    PagedCardList *lista() const { return _fiscal.lista(); }

    // "the number" of a note: its "numeroNfe" in decimal digits, empty without one.
    static QString numero(const NFe &nota);

    // The card's actions, each started by its button.
    QCoro::Task<> baixarPdf(NFe nota);
    QCoro::Task<> baixarXml(NFe nota);
    QCoro::Task<> compartilhar(NFe nota);
    QCoro::Task<> cartasCorrecao(NFe nota);
    QCoro::Task<> cancelar(NFe nota);
    QCoro::Task<> abrirForm(std::optional<NFe> nota);
    QCoro::Task<> inutilizar();

private:
    QList<ListaFiscal::Linha> linhasDoCartao(const NFe &nota) const;
    QList<ListaFiscal::Botao> botoesDoCartao(const NFe &nota);
    const Filiais *filialDaNota(const NFe &nota) const;

    // The logged employee's branches when the page was made.
    QList<Filiais> _filiais;
    ListaFiscal::Lista<NFe> _fiscal;
};
