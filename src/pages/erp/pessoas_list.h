#pragma once

#include "models/pessoas.h"
#include "widgets/paged_card_list.h"
#include "widgets/records_under_way.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

class FilterBar;
class MaskedInput;
class QComboBox;
class QLineEdit;

// The ERP page "Pessoas": searches the people page by page (50 a page), shows them as cards,
// and adds, edits and deletes a person through the person form.
class PessoasList : public QWidget
{
    Q_OBJECT
public:
    explicit PessoasList(QWidget *parent = nullptr);

    static constexpr int numeroPorPagina = 50;

    // Back to page 1 with an empty list, then asks for page 1.
    void _refreshSearch();
    // Asks for the next page, unless a request is loading.
    void _loadMore();
    // One page of the search as the filters stand now.
    QCoro::Task<QList<Pessoas>> getPessoas(int pagina);

    const QList<Pessoas> &pessoas() const { return _lista->itens(); }
    // The last page received (0 before the first arrives).
    int pagina() const { return _lista->paginasRecebidas(); }
    bool carregando() const { return _lista->carregando(); }

    // The name a card shows for a person.
    static QString nomeDoCartao(const Pessoas &pessoa);

private:
    QCoro::Task<> abrirForm(std::optional<Pessoas> pessoa);
    QCoro::Task<> deletar(Pessoas pessoa);
    QWidget *criarCartao(const Pessoas &pessoa, QWidget *pai);
    // A document typed in part does not search: "Documento invalido!".
    bool documentoValido();

    QString _tipo = QStringLiteral("PF");
    // The people whose DELETE is under way: one deletion of a person at a time.
    RecordsUnderWay _deletando;

    FilterBar *_filtros = nullptr;
    QLineEdit *_nome = nullptr;
    MaskedInput *_documento = nullptr;
    QComboBox *_tipoCombo = nullptr;
    PagedCards<Pessoas> *_lista = nullptr;
};
