#pragma once

#include "models/produto.h"
#include "widgets/modal_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <optional>

class QLineEdit;
class QVBoxLayout;
class QLabel;
class QToolButton;
class Spinner;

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

    QList<Produto> produtos;
    int paginaAtual = 1;
    int totalPaginas = 1;
    bool carregando = false;
    std::optional<Produto> escolhido;

    QCoro::Task<> buscarProdutos(int page = 1);
    QCoro::Task<> contarProdutos();

    // Pages for a count of matches: 12 gives 3, 10 gives 2, 0 gives 0.
    static int paginasPara(qint64 count);

private:
    void redraw();

    QLineEdit *_busca = nullptr;
    Spinner *_spinner = nullptr;
    QWidget *_lista = nullptr;
    QVBoxLayout *_linhas = nullptr;
    QToolButton *_anterior = nullptr, *_proxima = nullptr;
    QLabel *_pagina = nullptr;
    // Only the latest search's answers count; older ones are dropped.
    quint64 _buscaSeq = 0, _contaSeq = 0;
};
