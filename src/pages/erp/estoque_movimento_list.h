#pragma once

// The one list page of manual stock movements, of which the entries' and the withdrawals'
// pages are twins (estoque_entrada_list, estoque_baixa_list): the movements of the chosen
// branches within a range of days, one card each, deleted after a question; "+" opens the
// twin's form, and the page searches again when it closes. The twins differ only in their
// record and the table below. Built for EstoqueEntrada and EstoqueBaixa alone.

#include "widgets/paged_card_list.h"
#include "widgets/records_under_way.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class FilterBar;

template<class Registro>
struct MovimentoEstoqueLista
{
    QString objectName;
    QString caminho;           // searched, and deleted from
    const char *chaveId;       // the query key of a deletion
    int Registro::*id;         // the record's id, which a deletion sends
    QString perguntaExcluir;   // asked before a deletion
    QString sucessoExcluir;    // shown after it
    QString nomeNovo;          // what the add button says it does
    QCoro::Task<> (*abrirForm)(QWidget *context);
};

// The card texts of a movement, one per line.
namespace CartaoEstoque {
QString qtd(std::optional<double> qtd);
// The first 25 characters of the name, without an ellipsis.
QString nomeProduto(const std::optional<QString> &nome);
} // namespace CartaoEstoque

template<class Registro>
class EstoqueMovimentoList : public QWidget
{
public:
    EstoqueMovimentoList(MovimentoEstoqueLista<Registro> tabela, QWidget *parent);

    // Empties the cards and searches anew with the filters as they stand; a reply of an
    // earlier search still under way is dropped.
    void _refreshSearch();
    // The request path of a search with the filters as they stand now.
    QString caminhoDaBusca() const;
    // The movements of one search, in the answer's order.
    QCoro::Task<QList<Registro>> buscar();
    // The card's delete button: the question, then the deletion.
    QCoro::Task<> excluir(int id);
    // One deletion, with its success or failure message; the page searches again when the
    // success dialog is closed with its button. A movement is deleted once: nothing is sent
    // while its DELETE runs or after it succeeded, and its "Excluir" is off meanwhile.
    QCoro::Task<> deletar(int id);
    // The add button: the twin's form, then a new search.
    QCoro::Task<> abrirForm();

    const QList<Registro> &registros() const { return _lista->itens(); }
    bool carregando() const { return _lista->carregando(); }
    FilterBar *filtros() const { return _filtros; }
    PagedCards<Registro> *lista() const { return _lista; }

private:
    QWidget *criarCartao(const Registro &registro, QWidget *pai);

    MovimentoEstoqueLista<Registro> _tabela;
    FilterBar *_filtros = nullptr;
    PagedCards<Registro> *_lista = nullptr;
    RecordsUnderWay _excluindo;
};
