#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <any>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class Spinner;

// The paged grid of cards that every list page and picker shows. It asks its owner for page
// n (a coroutine that yields the page's records) and builds one card per record through the
// owner's function; it keeps the records, the cards and the paging state.
//
// Two ways of paging:
// - Modo::Rolagem: pages are appended; the next page is asked when the view scrolls within
//   `distancia()` (100 px by default) of its end. While a page loads one more cell with a
//   spinner follows the cards. An empty page still counts: the next scroll asks for the page
//   after it, unless the owner has paging stop at an empty page until the next search.
// - Modo::PorPagina: one page is shown at a time, with "<", "Página x de y" and ">" under it;
//   while a page loads only the spinner shows, and with nothing to show the list hides. A list
//   that is one page (a search with no paging) hides the pager (`setMostrarPaginador`).
//
// The focus is never dropped with the cards: when a card that holds it (say, the "Editar"
// that opened a form) goes or hides for a new search or page, the list itself keeps it, and
// once cards show again it goes to the same control of the card in that place (the last
// card when there are fewer now); with none to show it stays on the list.
//
// Every new search (`recomecar`, `irPara`, `limpar`) raises a generation number: a reply that
// arrives for an earlier one changes nothing. A failed page shows its error and a button that
// asks for it again (never an empty list), unless the owner takes failures itself
// (`setAoFalhar`); the failure also reaches the error log.
//
// The owner's fetch function must not be a coroutine lambda with captures (its captures die
// with the function, not with the coroutine): let it call a member coroutine, which checks a
// QPointer to its widget after every co_await.
class PagedCardList : public QWidget
{
    Q_OBJECT
public:
    enum class Modo { Rolagem, PorPagina };

    // The cells: as many columns as fit cells at most `larguraMaxima` wide (a wider limit
    // while the window is narrower than 600 px), each `proporcao` times as wide as high (another
    // ratio while the window is narrower than 450 px), `espaco` apart. With `alturaLinha` set,
    // one column of rows that high instead; page by page, such rows set the list's height to
    // theirs (a picker's dialog grows with its page) where cards scroll inside the list.
    struct Grade
    {
        int larguraMaxima = 400;
        int larguraMaximaJanelaEstreita = 500;
        double proporcao = 0.75;
        double proporcaoJanelaEstreita = 1.1;
        int espaco = 12;
        int alturaLinha = 0;
    };

    PagedCardList(Modo modo, Grade grade, QWidget *parent = nullptr);
    ~PagedCardList() override;

    Modo modo() const { return _modo; }

    // Rolagem: the next page, unless one is loading, the list is busy, paging stopped at an
    // empty page, or the owner's gate (`setAntesDeCarregar`) says no. A failed page is asked again.
    void carregarMais();
    // A new search from page 1: the cards go at once, then page 1 is asked.
    void recomecar();
    // PorPagina: asks page n of a new search; the page shown stays until it arrives.
    void irPara(int pagina);
    // No cards and no request (page 1 of 1); a reply still under way is dropped.
    void limpar();
    // Asks again for the page that failed.
    void tentarDeNovo();

    // Rolagem: pages received since the search (the last page number received).
    int paginasRecebidas() const { return _recebidas; }
    // PorPagina: the page shown and the number of pages the owner knows of.
    int paginaAtual() const { return _paginaAtual; }
    int totalPaginas() const { return _totalPaginas; }
    void setTotalPaginas(int total);

    // A page request of the current search is running (or the owner marked the list busy).
    bool carregando() const { return _carregando || _ocupado; }
    // The owner's own work (a deletion, say) shows the spinner cell and holds paging back.
    void setOcupado(bool ocupado);
    // Paging stopped at an empty page (Rolagem, with pararNaPaginaVazia).
    bool noFim() const { return _fim; }
    // The failure text of the page that failed, empty when none did.
    const QString &erro() const { return _erro; }

    void setDistancia(int px) { _distancia = px; }
    int distancia() const { return _distancia; }
    // Rolagem: an empty page ends paging until the next search (off by default).
    void setPararNaPaginaVazia(bool parar) { _pararNaPaginaVazia = parar; }
    // Rolagem: a new search started while a page loads is sent when that page has ended
    // (whose reply is dropped), so that one page request runs at a time. Off by default.
    void setUmPedidoPorVez(bool um) { _umPedidoPorVez = um; }
    // Rolagem: whether scrolling near the end asks for the next page (on by default); off, only
    // carregarMais asks (a list that loads once when it opens).
    void setPedirAoRolar(bool pedir) { _pedirAoRolar = pedir; }
    // PorPagina: whether "<", "Página x de y" and ">" show under the page (on by default).
    void setMostrarPaginador(bool mostrar);
    // Shown in place of the cards when a search found nothing; empty for none.
    void setTextoVazio(const QString &texto);
    // Asked before every request of carregarMais; false stops it (the gate shows its own message).
    void setAntesDeCarregar(std::function<bool()> gate) { _antesDeCarregar = std::move(gate); }
    // Failures go to this handler instead of the error cell (the cards shown stay).
    void setAoFalhar(std::function<void(std::exception_ptr)> handler) { _aoFalhar = std::move(handler); }

    QScrollArea *area() const { return _scroll; }
    QToolButton *botaoAnterior() const { return _anterior; }
    QToolButton *botaoProxima() const { return _proxima; }
    QLabel *rotuloPagina() const { return _rotuloPagina; }
    // The cards, in the order of their records.
    const QList<QWidget *> &cartoes() const { return _cartoes; }

    // Lays the cells out again (the window's width decides the grid).
    void reposicionar();

    // The text shown for a failure.
    static QString textoDaFalha(const std::exception_ptr &falha);

Q_SIGNALS:
    // After every change of what the list shows.
    void mudou();
    // PorPagina: "<" or ">" asked for this page (the owner calls irPara, or not).
    void paginaPedida(int pagina);

protected:
    // The records of page n, type-erased by PagedCards<T>.
    virtual QCoro::Task<std::any> buscarPagina(int pagina) = 0;
    // PorPagina: whether to show this page that arrived (the owner's say).
    virtual bool aceitar(int pagina, const std::any &recebida) = 0;
    // Keeps the records (appended, or in place of the ones kept); returns how many came.
    virtual qsizetype guardar(std::any &&recebida, bool substituir) = 0;
    virtual qsizetype quantidade() const = 0;
    virtual void esvaziarItens() = 0;
    virtual QWidget *criarCartao(qsizetype indice, QWidget *pai) = 0;

    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> carregar(int pagina);
    void novaGeracao();
    void removerCartoes();
    void criarCartoesQueFaltam();
    void redesenhar();
    void aoRolar(int valor);
    // Before cards go or hide: the card that holds its window's focus hands it to the list.
    void guardarFoco();
    // Once cards show: the focus the list kept goes back into the card in its place.
    void devolverFoco();

    Modo _modo;
    Grade _grade;
    int _distancia = 100;
    int _valorAnterior = 0; // the scroll bar's last value, to tell a move toward the end
    bool _pararNaPaginaVazia = false;
    bool _umPedidoPorVez = false;
    bool _pedirAoRolar = true;
    bool _mostrarPaginador = true;
    std::function<bool()> _antesDeCarregar;
    std::function<void(std::exception_ptr)> _aoFalhar;

    quint64 _geracao = 0;
    int _emVoo = 0;          // requests under way, of any generation
    bool _pendente = false;  // a search waits for the running page (one request at a time)
    bool _carregando = false;
    bool _ocupado = false;
    bool _fim = false;
    bool _buscou = false;    // a page of this search arrived: an empty list means "found nothing"
    int _recebidas = 0;
    int _paginaAtual = 1;
    int _totalPaginas = 1;
    int _paginaComFalha = 0;
    QString _erro;
    QString _textoVazio;
    // The place of the card that had the focus and the name of its control, while the list
    // keeps the focus for it.
    std::optional<std::pair<qsizetype, QString>> _focoGuardado;

    QScrollArea *_scroll = nullptr;
    QWidget *_conteudo = nullptr;
    QList<QWidget *> _cartoes;
    Spinner *_spinner = nullptr;
    QWidget *_celulaErro = nullptr;
    QLabel *_mensagemErro = nullptr;
    QLabel *_vazio = nullptr;
    QWidget *_paginador = nullptr;
    QToolButton *_anterior = nullptr;
    QToolButton *_proxima = nullptr;
    QLabel *_rotuloPagina = nullptr;
};

// The list of records of one type: the page's fetch function and the card's builder.
template<class T>
class PagedCards : public PagedCardList
{
public:
    using Buscar = std::function<QCoro::Task<QList<T>>(int pagina)>;
    using Criar = std::function<QWidget *(const T &item, QWidget *pai)>;
    // PorPagina: called when a page of the current search arrives; true shows it, false
    // keeps the page shown (the owner may set the number of pages or tell the user here).
    using AoReceber = std::function<bool(int pagina, const QList<T> &itens)>;

    PagedCards(Modo modo, Grade grade, Buscar buscar, Criar criar, QWidget *parent = nullptr)
        : PagedCardList(modo, grade, parent), _buscar(std::move(buscar)), _criar(std::move(criar))
    {
    }

    const QList<T> &itens() const { return _itens; }
    void setAoReceber(AoReceber handler) { _aoReceber = std::move(handler); }

protected:
    QCoro::Task<std::any> buscarPagina(int pagina) override
    {
        auto pedido = _buscar(pagina);
        QList<T> lista = co_await std::move(pedido);
        co_return std::any(std::move(lista));
    }
    bool aceitar(int pagina, const std::any &recebida) override
    {
        return !_aoReceber || _aoReceber(pagina, std::any_cast<const QList<T> &>(recebida));
    }
    qsizetype guardar(std::any &&recebida, bool substituir) override
    {
        QList<T> lista = std::any_cast<QList<T>>(std::move(recebida));
        if (substituir)
            _itens.clear();
        _itens += lista;
        return lista.size();
    }
    qsizetype quantidade() const override { return _itens.size(); }
    void esvaziarItens() override { _itens.clear(); }
    QWidget *criarCartao(qsizetype indice, QWidget *pai) override { return _criar(_itens.at(indice), pai); }

private:
    Buscar _buscar;
    Criar _criar;
    AoReceber _aoReceber;
    QList<T> _itens;
};
