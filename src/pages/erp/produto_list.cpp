#include "pages/erp/produto_list.h"

#include "pages/erp/produto_form.h"
#include "providers/app_controller.h"
#include "core/app_error.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "core/money.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/spinner.h"

#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace {

QString enc(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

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

// A fixed-height scrolling box holding the lines.
QScrollArea *scrollBox(const QString &objectName, int height, QWidget *content, QWidget *parent)
{
    auto *box = new QScrollArea(parent);
    box->setObjectName(objectName);
    box->setFrameShape(QFrame::NoFrame);
    box->setWidgetResizable(true);
    box->setFixedHeight(height);
    box->setWidget(content);
    return box;
}

} // namespace

ProdutoList::ProdutoList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("produtoList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);

    auto *bar = new QHBoxLayout();
    _busca = new QLineEdit(this);
    _busca->setObjectName(QStringLiteral("buscaField"));
    _busca->setPlaceholderText(QStringLiteral("Nome, SKU ou Ean"));
    _busca->setAccessibleName(QStringLiteral("Nome, SKU ou Ean"));
    _busca->setMinimumHeight(36);
    bar->addWidget(_busca, 1);
    auto *adicionar = iconButton(Icons::mais, QStringLiteral("Adicionar produto"), QStringLiteral("addButton"), this);
    auto *buscar = iconButton(Icons::busca, QStringLiteral("Buscar"), QStringLiteral("searchButton"), this);
    bar->addWidget(adicionar);
    bar->addWidget(buscar);
    column->addLayout(bar);
    connect(_busca, &QLineEdit::textChanged, this, [this](const QString &t) { textoBusca = t; });
    connect(_busca, &QLineEdit::returnPressed, this, &ProdutoList::_refreshSearch);
    connect(buscar, &QToolButton::clicked, this, &ProdutoList::_refreshSearch);
    connect(adicionar, &QToolButton::clicked, this, [this] { abrirForm(std::nullopt); });

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("produtosGrid"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _gridBox = new QWidget(_scroll);
    _grid = new QGridLayout(_gridBox);
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setSpacing(12);
    _grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    _scroll->setWidget(_gridBox);
    column->addWidget(_scroll, 1);
    _spinner = new Spinner(_gridBox, 32);
    _spinner->setObjectName(QStringLiteral("listSpinner"));
    _spinner->hide();

    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= _scroll->verticalScrollBar()->maximum() - 100)
            _loadMore();
    });

    _loadMore();
}

QString ProdutoList::nomeCard(const std::optional<QString> &nome)
{
    if (!nome)
        return QStringLiteral("Nome não encontrado");
    if (nome->size() > 25)
        return nome->left(22) + QStringLiteral("...");
    return *nome;
}

void ProdutoList::_loadMore()
{
    if (!carregando)
        launch(getProdutos());
}

void ProdutoList::_refreshSearch()
{
    ++_geracao;
    pagina = 1;
    produtos.clear();
    syncCards();
    if (carregando) {
        _buscaPendente = true; // sent as soon as the running page ends
        return;
    }
    launch(getProdutos());
}

QCoro::Task<> ProdutoList::getProdutos()
{
    if (carregando)
        co_return;
    QPointer<ProdutoList> self(this);
    carregando = true;
    _buscaPendente = false;
    syncCards();
    const quint64 geracao = _geracao;
    const QString path = QStringLiteral("Produtos/ProdutosByEan?pagina=") + QString::number(pagina)
                         + QStringLiteral("&unico=false&nomeSkuEanProdutos=") + enc(textoBusca)
                         + QStringLiteral("&numeroPorPagina=") + QString::number(numeroPorPagina);
    std::exception_ptr falha;
    try {
        const auto content = co_await HttpService().get(path);
        QList<Produto> lidos;
        if (!content.is_null()) {
            if (!content.is_array())
                throw AppError(QStringLiteral("Produtos/ProdutosByEan: lista esperada"));
            for (const auto &item : content)
                lidos.append(Produto::fromJson(item));
        }
        if (!self)
            co_return;
        if (geracao == _geracao) {
            produtos.append(lidos);
            ++pagina;
        }
    } catch (...) {
        falha = std::current_exception();
    }
    if (!self)
        co_return;
    carregando = false;
    syncCards();
    if (falha)
        ErrorGuard::reportUncaught(falha);
    if (_buscaPendente)
        launch(getProdutos());
}

void ProdutoList::abrirForm(std::optional<Produto> produto)
{
    QPointer<ProdutoList> self(this);
    ProdutoForm::show(this, std::move(produto), [self] {
        if (self)
            self->_refreshSearch();
    });
}

QCoro::Task<> ProdutoList::excluir(Produto produto)
{
    QPointer<ProdutoList> self(this);
    auto confirmado = std::make_shared<bool>(false);
    Callback confirmar = [confirmado] { *confirmado = true; };
    const QString pergunta = QStringLiteral("Deseja realmente excluir o produto ") + produto.nomeProduto.value_or(QString())
                             + QStringLiteral(" ?");
    co_await showConfirmModal(this, pergunta, std::move(confirmar));
    if (!self || !*confirmado)
        co_return;
    const auto &funcionario = AppController::instance().funcionario;
    const QString path = QStringLiteral("produtos/Produtos?idProduto=") + QString::number(produto.idProduto)
                         + QStringLiteral("&idFuncionario=") + QString::number(funcionario ? funcionario->idFuncionario : 0);
    try {
        const HttpService::Body vazio = HttpService::Body::object();
        (void)co_await HttpService().delete_(path, vazio);
        if (!self)
            co_return;
        _refreshSearch();
        co_return;
    } catch (const std::exception &e) {
        qDebug().noquote() << "produtos/Produtos DELETE:" << errorText(e);
    }
    if (self)
        co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao tentar excluir o produto"));
}

QWidget *ProdutoList::buildCard(const Produto &produto)
{
    auto *card = new QFrame(_gridBox);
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
        v->addStretch();
        column->addWidget(scrollBox(QStringLiteral("eansBox"), temPrecos ? 40 : 150, lines, card));
    }
    if (temPrecos) {
        column->addWidget(divider(card));
        auto *lines = new QWidget;
        auto *v = new QVBoxLayout(lines);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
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
        column->addWidget(scrollBox(QStringLiteral("precosBox"), temEans ? 75 : 150, lines, card));
    }
    column->addStretch(1);

    auto *acoes = new QHBoxLayout();
    acoes->addStretch();
    auto *editar = iconButton(Icons::editar, QStringLiteral("Editar produto"), QStringLiteral("editButton"), card);
    auto *apagar = iconButton(Icons::bloqueado, QStringLiteral("Excluir produto"), QStringLiteral("deleteButton"), card);
    acoes->addWidget(editar);
    acoes->addWidget(apagar);
    column->addLayout(acoes);
    connect(editar, &QToolButton::clicked, this, [this, produto] { abrirForm(produto); });
    connect(apagar, &QToolButton::clicked, this, [this, produto] { launch(excluir(produto)); });
    return card;
}

void ProdutoList::syncCards()
{
    // Cards follow the list: the loaded pages only ever grow or empty.
    if (produtos.size() < _cards.size()) {
        qDeleteAll(_cards);
        _cards.clear();
    }
    for (qsizetype i = _cards.size(); i < produtos.size(); ++i)
        _cards.append(buildCard(produtos[i]));
    _spinner->setVisible(carregando);
    relayout();
}

void ProdutoList::relayout()
{
    const int window = this->window() ? this->window()->width() : width();
    const double maxExtent = window >= 600 ? 300 : 400;
    const double ratio = window >= 450 ? 0.75 : 1.1;
    constexpr int spacing = 12;
    const int available = std::max(1, _scroll->viewport()->width());
    const int colunas = std::max(1, int(std::ceil(available / (maxExtent + spacing))));
    const int largura = std::max(1, (available - spacing * (colunas - 1)) / colunas);
    const int altura = int(largura / ratio);

    while (_grid->count() > 0)
        _grid->takeAt(0);
    int i = 0;
    for (auto *card : _cards) {
        card->setFixedSize(largura, altura);
        _grid->addWidget(card, i / colunas, i % colunas);
        ++i;
    }
    if (carregando) {
        _grid->addWidget(_spinner, i / colunas, i % colunas, Qt::AlignCenter);
    }
}

void ProdutoList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}
