#pragma once

#include "models/produto.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

class QGridLayout;
class QLineEdit;
class QScrollArea;
class Spinner;

// The "Produtos" page: searches the organisation's products by name, SKU or bar code,
// shows them as cards 30 at a time as the grid scrolls, and adds, edits and deletes.
class ProdutoList : public QWidget
{
    Q_OBJECT
public:
    explicit ProdutoList(QWidget *parent = nullptr);

    static constexpr int numeroPorPagina = 30;

    // The state, readable by tests.
    QList<Produto> produtos;
    int pagina = 1;
    bool carregando = false;
    QString textoBusca;

    // Loads the next page (nothing while one is loading).
    QCoro::Task<> getProdutos();
    void _loadMore();
    // Starts again from page 1. A page of an older search still under way is dropped and
    // the new search is sent when it ends, so that one page request runs at a time.
    void _refreshSearch();

    // A name as the card shows it: cut to 22 characters and "..." above 25.
    static QString nomeCard(const std::optional<QString> &nome);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> excluir(Produto produto);
    void abrirForm(std::optional<Produto> produto);
    QWidget *buildCard(const Produto &produto);
    void syncCards();
    void relayout();

    QLineEdit *_busca = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_gridBox = nullptr;
    QGridLayout *_grid = nullptr;
    Spinner *_spinner = nullptr;
    QList<QWidget *> _cards;
    quint64 _geracao = 0;
    bool _buscaPendente = false;
};
