#pragma once

#include "models/pessoas.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

class MaskedInput;
class QComboBox;
class QLineEdit;
class QScrollArea;
class Spinner;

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
    // Asks for one page and appends it when it arrives.
    QCoro::Task<> getPessoas(int pagina);

    const QList<Pessoas> &pessoas() const { return _pessoas; }
    // The last page received (0 before the first arrives).
    int pagina() const { return _pagina; }
    bool carregando() const { return _carregandoPagina || _deletando; }

    // The name a card shows for a person.
    static QString nomeDoCartao(const Pessoas &pessoa);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> abrirForm(std::optional<Pessoas> pessoa);
    QCoro::Task<> deletar(Pessoas pessoa);
    void redesenhar();
    void posicionarCartoes();
    void aoRolar(int valor);

    QString _tipo = QStringLiteral("PF");
    QList<Pessoas> _pessoas;
    int _pagina = 0;
    bool _carregandoPagina = false;
    bool _deletando = false;
    int _pedido = 0; // the latest page request; replies to earlier ones are dropped

    QLineEdit *_nome = nullptr;
    MaskedInput *_documento = nullptr;
    QComboBox *_tipoCombo = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_grade = nullptr;
    QList<QWidget *> _cartoes;
    Spinner *_spinner = nullptr;
};
