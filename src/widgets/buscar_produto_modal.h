#pragma once

#include "models/produto.h"
#include "widgets/modal_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <optional>

class QLineEdit;

template<class T>
class PagedCards;

// The product picker of every module: EAN, SKU or part of a name, five matches a page.
// Finishes with the picked product, or none when closed by its close button or a click
// outside.
QCoro::Task<std::optional<Produto>> showBuscarProdutoByEan(QWidget *context);

// The picker's dialog (tests drive it; callers use showBuscarProdutoByEan).
class BuscarProdutoDialog : public ModalDialog
{
    Q_OBJECT
public:
    explicit BuscarProdutoDialog(QWidget *context);

    static constexpr int porPagina = 5;

    // The page on show, its number, the number of pages the count gave, and whether a page
    // request runs.
    const QList<Produto> &produtos() const;
    int paginaAtual() const;
    int totalPaginas() const;
    bool carregando() const;
    std::optional<Produto> escolhido;

    // Asks page n of the matches of the field's text (and their count); nothing when empty.
    void buscarProdutos(int page = 1);
    QCoro::Task<> contarProdutos();

    // Pages for a count of matches: 12 gives 3, 10 gives 2, 0 gives 0.
    static int paginasPara(qint64 count);

private:
    QCoro::Task<QList<Produto>> pedirPagina(int page);
    QWidget *linha(const Produto &produto, QWidget *parent);

    QLineEdit *_busca = nullptr;
    PagedCards<Produto> *_lista = nullptr;
    // Only the latest count counts; older ones are dropped.
    quint64 _contaSeq = 0;
};
