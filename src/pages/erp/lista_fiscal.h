#pragma once

#include "services/http_services.h"
#include "widgets/paged_card_list.h"

#include <QCoro/QCoroTask>
#include <QIcon>
#include <QList>
#include <QMargins>
#include <QString>
#include <functional>
#include <optional>

class FilterBar;
class QAbstractButton;
class QLayout;
class QLineEdit;
class QVBoxLayout;
class QWidget;

// The page of a fiscal-document list (NF-e, NFC-e, MDF-e, NFS-e): the filter bar (branches, an
// emission-date range, the number and optionally the access key, "+" and the search button), a
// rule, and the grid of cards fetched a page at a time. A page gives the table of what its
// document does differently (`ListaFiscal::Documento`), its reader, the lines of a card and the
// buttons a record's status allows; the piece builds the rest the same way for every one.
namespace ListaFiscal {

// A line of a card.
struct Linha
{
    // How a text too long for the card breaks: at blanks; at blanks where it can and
    // anywhere where it must (a CNPJ has no blank); anywhere (an access key takes two lines
    // rather than three).
    enum class Quebra { Palavra, PalavraOuQualquer, QualquerPonto };

    QString nome;
    QString texto;
    bool negrito = false;
    Quebra quebra = Quebra::Palavra;
    QString dica = QString();
    // In place of a text: a row of the page's own (a status with its button).
    std::function<QLayout *(QWidget *cartao)> montar = {};
};

// A card's button and what it starts.
struct Botao
{
    QIcon icone;
    QString nome;
    QString objeto;
    std::function<QCoro::Task<>()> tarefa;
};

// What one document's page does differently.
struct Documento
{
    QString objeto;                        // the page's object name
    QString cartao;                        // the cards' object name (the style sheet's too)
    QString grade;                         // the grid's scroll area
    QString textoVazio;                    // a search that found nothing
    QString caminho;                       // the list's request path
    std::optional<qint64> porPagina = {};  // "numeroPorPagina", after "pagina" and "unico"
    QString formatoDatas = QString();      // the date bounds' format; empty for FilterBar's own
    bool numeroNaSegundaLinha = true;      // the number (and key) on a row under the dates
    QString rotuloNumero;                  // the number filter's label
    bool filtroChave = true;               // an access-key filter after the number
    QString nomeNovo;                      // "+"'s accessible name
    QString objetoNovo;                    // and object name
    PagedCardList::Grade celulas;
    QMargins margens = QMargins(12, 8, 8, 4);
    int espacoLinhas = 2;
    bool botoesNoTopo = false;             // the buttons beside the first line, not under the card
    QString estiloExtra = QString();       // more rules for the page's style sheet
};

// The parts that do not depend on the record type.
class Base
{
public:
    FilterBar *filtros() const { return _filtros; }
    QLineEdit *numero() const { return _numero; }
    QLineEdit *chave() const { return _chave; }
    QAbstractButton *botaoNovo() const { return _novo; }
    // The page's column: the filter bar, the rule, then the grid.
    QVBoxLayout *raiz() const { return _raiz; }

    // The request path of page n with the filters as they stand now: "pagina", "unico",
    // "numeroPorPagina" when the document sets it, the bar's branches and dates, the key
    // ("chaveNFCe", the server's name for every document) and the number when typed.
    QString caminhoDaPagina(int pagina) const;

protected:
    Base(QWidget *pagina, Documento documento);
    // A card of these lines and buttons; the buttons' tasks start through `launch`.
    QWidget *montarCartao(QWidget *pai, const QList<Linha> &linhas, const QList<Botao> &botoes) const;
    // Puts the grid under the rule; the search button and Enter start a new search in it.
    void colocarGrade(PagedCardList *lista);

    QWidget *_pagina;
    Documento _doc;
    FilterBar *_filtros = nullptr;
    QLineEdit *_numero = nullptr;
    QLineEdit *_chave = nullptr;
    QAbstractButton *_novo = nullptr;
    QVBoxLayout *_raiz = nullptr;
};

// One document's list, for records of type T.
template<class T>
class Lista : public Base
{
public:
    // Reads a reply into records off the interface thread: it touches nothing but its argument.
    using Ler = QList<T> (*)(const JsonRead::Value &reply);
    using Linhas = std::function<QList<Linha>(const T &)>;
    using Botoes = std::function<QList<Botao>(const T &)>;

    // `buscar` is the page's own member coroutine for page n (a test or a caller may ask it
    // directly); it calls `buscarPagina`.
    Lista(QWidget *pagina, Documento documento, typename PagedCards<T>::Buscar buscar, Linhas linhas, Botoes botoes)
        : Base(pagina, std::move(documento)), _linhas(std::move(linhas)), _botoes(std::move(botoes))
    {
        typename PagedCards<T>::Criar criar = [this](const T &item, QWidget *pai) {
            return montarCartao(pai, _linhas(item), _botoes(item));
        };
        _lista = new PagedCards<T>(PagedCardList::Modo::Rolagem, _doc.celulas, std::move(buscar), std::move(criar), pagina);
        colocarGrade(_lista);
    }

    PagedCards<T> *lista() const { return _lista; }

    // Page n with the filters as they stand now, read by `ler`.
    QCoro::Task<QList<T>> buscarPagina(int pagina, Ler ler) const
    {
        const QString path = caminhoDaPagina(pagina);
        auto itens = co_await HttpService().get(path, ler);
        co_return itens;
    }

private:
    Linhas _linhas;
    Botoes _botoes;
    PagedCards<T> *_lista = nullptr;
};

// The buttons of one record: each action that its status allows, through the page's table of
// what each action shows and starts.
template<class Pagina, class T, class Acao>
struct BotaoDaAcao
{
    Acao acao;
    QIcon (*icone)();
    QString nome;
    QString objeto;
    QCoro::Task<> (*tarefa)(Pagina *pagina, const T &item);
};

template<class Pagina, class T, class Acao, std::size_t N>
QList<Botao> botoesDas(const QList<Acao> &acoes, const BotaoDaAcao<Pagina, T, Acao> (&tabela)[N], Pagina *pagina, const T &item)
{
    QList<Botao> botoes;
    for (const Acao acao : acoes)
        for (const auto &linha : tabela)
            if (linha.acao == acao) {
                auto tarefa = linha.tarefa;
                botoes.append({linha.icone(), linha.nome, linha.objeto, [tarefa, pagina, item] { return tarefa(pagina, item); }});
                break;
            }
    return botoes;
}

} // namespace ListaFiscal
