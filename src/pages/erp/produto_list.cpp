/*
 * Builds the product search page and feeds its card grid. Typing updates textoBusca, getProdutos
 * puts that text into each page request, and the paged list turns the records it gets into cards
 * through buildCard. A card's buttons open the form or start a deletion. Closing the form and a
 * successful deletion both restart the list, so the cards are reloaded from the server rather than
 * patched in place. The form and the deletion can outlast the page, so their continuations hold a
 * QPointer and test it first.
 */
#include "pages/erp/produto_list.h"

#include "pages/erp/produto_form.h"
#include "providers/app_controller.h"
#include "core/app_error.h"
#include "services/error_guard.h"
#include "services/api_query.h"
#include "services/http_services.h"
#include "widgets/filter_bar.h"
#include "core/money.h"
#include "widgets/icons.h"
#include "widgets/modais.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// The button shows no text, so the name serves both as its tooltip and as what a screen reader
// announces. The icon is made with the parent's text colour as it is at the time of the call.
QToolButton *iconButton(QIcon (*icon)(QColor), const QString &name, const QString &objectName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setIcon(icon(parent->palette().color(QPalette::WindowText)));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    return button;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

// A fixed-height scrolling box holding the lines. They are texts, which take no focus: the box
// itself is the stop from which the keys scroll them, named by what it lists.
QScrollArea *scrollBox(const QString &objectName, const QString &name, int height, QWidget *content, QWidget *parent)
{
    auto *box = new QScrollArea(parent);
    box->setFocusPolicy(Qt::StrongFocus);
    box->setAccessibleName(name);
    box->setObjectName(objectName);
    box->setFrameShape(QFrame::NoFrame);
    box->setWidgetResizable(true);
    box->setFixedHeight(height);
    // The scroll area takes ownership of the content here, which is why callers can create it
    // without a parent.
    box->setWidget(content);
    return box;
}

} // namespace

ProdutoList::ProdutoList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("produtoList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _filtros = new FilterBar(this);
    _busca = new QLineEdit();
    _busca->setObjectName(QStringLiteral("buscaField"));
    _busca->setPlaceholderText(QStringLiteral("Nome, SKU ou Ean"));
    _busca->setAccessibleName(QStringLiteral("Nome, SKU ou Ean"));
    _busca->setMinimumHeight(36);
    _filtros->addCampo(QString(), _busca);
    auto *adicionar = _filtros->addAcao(iconButton(Icons::mais, QStringLiteral("Adicionar produto"), QStringLiteral("addButton"), this));
    _filtros->addBuscar(iconButton(Icons::busca, QStringLiteral("Buscar"), QStringLiteral("searchButton"), this));
    column->addWidget(_filtros);
    // Typing only stores the text; the list restarts when the filter bar emits buscar.
    connect(_busca, &QLineEdit::textChanged, this, [this](const QString &t) { textoBusca = t; });
    connect(_filtros, &FilterBar::buscar, this, &ProdutoList::_refreshSearch);
    connect(adicionar, &QAbstractButton::clicked, this, [this] { abrirForm(std::nullopt); });

    PagedCardList::Grade grade;
    grade.larguraMaxima = 300;
    grade.larguraMaximaJanelaEstreita = 400;
    // The list pulls everything through these two callbacks: one fetches page p, the other builds
    // the card of one record under the parent the list gives it.
    PagedCards<Produto>::Buscar buscar = [this](int p) { return getProdutos(p); };
    PagedCards<Produto>::Criar criar = [this](const Produto &produto, QWidget *pai) { return buildCard(produto, pai); };
    _lista = new PagedCards<Produto>(PagedCardList::Modo::Rolagem, grade, std::move(buscar), std::move(criar), this);
    _lista->area()->setObjectName(QStringLiteral("produtosGrid"));
    _lista->setTextoVazio(QStringLiteral("Nenhum produto encontrado"));
    // The server gives no count: every scroll near the end asks for the next page, even past the last.
    _lista->setPararNaPaginaVazia(false);
    _lista->setUmPedidoPorVez(true);
    column->addWidget(_lista, 1);

    // Asks for the first page as soon as the page is built. It has to come after _lista is
    // assigned, since _loadMore goes straight through that pointer.
    _loadMore();
}

// A name of exactly 25 characters is shown whole, while one of 26 becomes 22 plus the three dots,
// so the result never exceeds 25. A missing name gets a text of its own, but an empty one stays
// empty.
QString ProdutoList::nomeCard(const std::optional<QString> &nome)
{
    if (!nome)
        return QStringLiteral("Nome não encontrado");
    if (nome->size() > 25)
        return nome->left(22) + QStringLiteral("...");
    return *nome;
}

void ProdutoList::_loadMore() { _lista->carregarMais(); }

void ProdutoList::_refreshSearch() { _lista->recomecar(); }

// The path is built before the first suspension, so text typed while the request runs does not
// change it. Failures are not caught here: they leave through the task to whoever awaits it.
QCoro::Task<QList<Produto>> ProdutoList::getProdutos(int pagina)
{
    const QString path = ApiQuery(QStringLiteral("Produtos/ProdutosByEan"))
                             .add("pagina", pagina)
                             .add("unico", false)
                             .add("nomeSkuEanProdutos", textoBusca)
                             .add("numeroPorPagina", numeroPorPagina)
                             .toString();
    // A page of products runs to megabytes: it is read into records off the interface thread.
    const auto ler = [](const JsonRead::Value &content) {
        // The reader captures nothing, so it touches no state of the page while it runs on the
        // other thread.
        QList<Produto> lidos;
        // A null reply counts as a page without products. Any other content that is not an array
        // throws, so that an unexpected reply is not mistaken for an empty result.
        if (content.isNull())
            return lidos;
        if (!content.isArray())
            throw AppError(QStringLiteral("Produtos/ProdutosByEan: lista esperada"));
        for (const JsonRead::Value item : content)
            lidos.append(Produto::fromJson(item));
        return lidos;
    };
    auto lidos = co_await HttpService().get(path, ler);
    co_return lidos;
}

// Without a product the form creates one; with a product it edits that one. The list restarts
// after either, even if the user cancelled, because the callback tells only that the sheet has
// closed.
void ProdutoList::abrirForm(std::optional<Produto> produto)
{
    QPointer<ProdutoList> self(this);
    ProdutoForm::show(this, std::move(produto), [self] {
        if (self)
            self->_refreshSearch();
    });
}

// Takes the product by value because the coroutine runs on after the click that started it, and a
// refresh may have removed the card by then. The steps are: ask, mark the product as being
// deleted, send the DELETE, remove the mark, then refresh or show the error.
QCoro::Task<> ProdutoList::excluir(Produto produto)
{
    QPointer<ProdutoList> self(this);
    const QString pergunta = QStringLiteral("Deseja realmente excluir o produto ") + produto.nomeProduto.value_or(QString())
                             + QStringLiteral(" ?");
    const bool confirmado = co_await askConfirm(this, pergunta);
    const int id = produto.idProduto;
    // The order of the tests matters: _excluindo belongs to the page, so the page must still
    // exist, and an unconfirmed question must not mark the product. A product already marked ends
    // here without a second DELETE.
    if (!self || !confirmado || !_excluindo.begin(id))
        co_return;
    // The request carries employee id 0 when the controller holds no employee.
    const auto &funcionario = AppController::instance().funcionario;
    // The outcome is kept in a flag because C++ does not allow co_await inside a catch block, and
    // the error dialog has to be awaited.
    bool ok = false;
    try {
        const QString path = ApiQuery(QStringLiteral("produtos/Produtos"))
                                 .add("idProduto", id)
                                 .add("idFuncionario", funcionario ? funcionario->idFuncionario : 0)
                                 .toString();
        const HttpService::Body vazio = HttpService::Body::object();
        (void)co_await HttpService().delete_(path, vazio);
        ok = true;
    } catch (const std::exception &e) {
        qDebug().noquote() << "produtos/Produtos DELETE:" << errorText(e);
    }
    // The page may have been destroyed during the request, so this test must precede any use of
    // its members.
    if (!self)
        co_return;
    // The mark is removed on success and failure alike, otherwise a product whose deletion failed
    // could not be tried again.
    _excluindo.end(id);
    if (ok)
        _refreshSearch();
    else
        co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao tentar excluir o produto"));
}

QWidget *ProdutoList::buildCard(const Produto &produto, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("produtoCard"));
    card->setFrameShape(QFrame::StyledPanel);
    card->setAutoFillBackground(true);
    card->setBackgroundRole(QPalette::Base);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 8);
    column->setSpacing(4);

    auto *sku = new QLabel(QStringLiteral("SKU: ") + QString::number(produto.idProduto), card);
    sku->setObjectName(QStringLiteral("skuLabel"));
    QFont bold = sku->font();
    bold.setBold(true);
    sku->setFont(bold);
    column->addWidget(sku);
    auto *nome = new QLabel(nomeCard(produto.nomeProduto), card);
    nome->setObjectName(QStringLiteral("nomeLabel"));
    column->addWidget(nome);
    auto *unidade = new QLabel(produto.nomeUnidadeVenda.value_or(QString()), card);
    unidade->setObjectName(QStringLiteral("unidadeLabel"));
    column->addWidget(unidade);

    // These flags set the heights of the two boxes. A product with both gets 40 for the bar codes
    // and 75 for the prices; a product with just one of them gives that box 150.
    const bool temEans = !produto.eans.isEmpty();
    const bool temPrecos = !produto.tabelasPreco.isEmpty();
    if (temEans) {
        column->addWidget(divider(card));
        auto *lines = new QWidget;
        auto *v = new QVBoxLayout(lines);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        for (const auto &ean : produto.eans) {
            auto *label = new QLabel(ean, lines);
            label->setFont(bold);
            v->addWidget(label);
        }
        // Takes up the spare height, so a few short lines stay at the top of the box instead of
        // spreading out.
        v->addStretch();
        column->addWidget(scrollBox(QStringLiteral("eansBox"), QStringLiteral("Códigos de barras"), temPrecos ? 40 : 150, lines, card));
    }
    if (temPrecos) {
        column->addWidget(divider(card));
        auto *lines = new QWidget;
        auto *v = new QVBoxLayout(lines);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        // Each price table of each block gives a title and a value: two blocks with 3 and 1 tables
        // make 4 pairs. A block without a trade name is titled "N/A".
        for (const auto &bloco : produto.tabelasPreco)
            for (const auto &tabela : bloco.tabelasPrecos) {
                auto *titulo = new QLabel(bloco.nomeFantasia.value_or(QStringLiteral("N/A")) + QStringLiteral(" - ") + tabela.nomeTabela,
                                          lines);
                titulo->setObjectName(QStringLiteral("precoTitulo"));
                auto *valor = new QLabel(Money::formatReais(tabela.preco), lines);
                valor->setObjectName(QStringLiteral("precoValor"));
                v->addWidget(titulo);
                v->addWidget(valor);
            }
        v->addStretch();
        column->addWidget(scrollBox(QStringLiteral("precosBox"), QStringLiteral("Preços"), temEans ? 75 : 150, lines, card));
    }
    // Pushes the buttons to the bottom edge when the card is taller than its content.
    column->addStretch(1);

    auto *acoes = new QHBoxLayout();
    acoes->addStretch();
    auto *editar = iconButton(Icons::editar, QStringLiteral("Editar produto"), QStringLiteral("editButton"), card);
    auto *apagar = iconButton(Icons::bloqueado, QStringLiteral("Excluir produto"), QStringLiteral("deleteButton"), card);
    acoes->addWidget(editar);
    acoes->addWidget(apagar);
    column->addLayout(acoes);
    // Both handlers copy the whole record, since the reference passed to buildCard need not
    // outlive the call.
    connect(editar, &QToolButton::clicked, this, [this, produto] { abrirForm(produto); });
    connect(apagar, &QToolButton::clicked, this, [this, produto] { launch(excluir(produto)); });
    // Binds the button under the product's id, the same key that excluir passes to begin and end.
    _excluindo.bind(apagar, produto.idProduto);
    return card;
}
