#pragma once

#include "models/produto.h"
#include "widgets/paged_card_list.h"
#include "widgets/records_under_way.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

class FilterBar;
class QLineEdit;

// The "Produtos" page: searches the organisation's products by name, SKU or bar code,
// shows them as cards 30 at a time as the grid scrolls, and adds, edits and deletes.
class ProdutoList : public QWidget
{
    Q_OBJECT
public:
    explicit ProdutoList(QWidget *parent = nullptr);

    static constexpr int numeroPorPagina = 30;

    // The state, readable by tests: the products loaded so far, the number of the next page
    // to ask for, whether a page request runs, and the search text as last typed.
    const QList<Produto> &produtos() const { return _lista->itens(); }
    int pagina() const { return _lista->paginasRecebidas() + 1; }
    bool carregando() const { return _lista->carregando(); }
    QString textoBusca;

    // One page of the search for the text as last typed.
    QCoro::Task<QList<Produto>> getProdutos(int pagina);
    // Loads the next page (nothing while one is loading).
    void _loadMore();
    // Starts again from page 1. A page of an older search still under way is dropped and
    // the new search is sent when it ends, so that one page request runs at a time.
    void _refreshSearch();

    // A name as the card shows it: cut to 22 characters and "..." above 25.
    static QString nomeCard(const std::optional<QString> &nome);

private:
    QCoro::Task<> excluir(Produto produto);
    void abrirForm(std::optional<Produto> produto);
    QWidget *buildCard(const Produto &produto, QWidget *parent);

    FilterBar *_filtros = nullptr;
    QLineEdit *_busca = nullptr;
    PagedCards<Produto> *_lista = nullptr;
    // The products whose DELETE is under way: one deletion of a product at a time.
    RecordsUnderWay _excluindo;
};
