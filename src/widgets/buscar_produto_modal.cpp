#include "widgets/buscar_produto_modal.h"

#include "core/app_error.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/spinner.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

namespace {

QString enc(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QToolButton *iconButton(QIcon (*icon)(QColor), const QString &name, const QString &objectName, QWidget *parent,
                        const QColor &color)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setIcon(icon(color));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    return button;
}

} // namespace

QCoro::Task<std::optional<Produto>> showBuscarProdutoByEan(QWidget *context)
{
    auto *dialog = new BuscarProdutoDialog(context);
    std::optional<Produto> escolhido;
    // Copied out before openAndWait deletes the dialog.
    auto *escolha = &escolhido;
    const auto copiar = [dialog, escolha] { *escolha = dialog->escolhido; };
    QObject::connect(dialog, &QDialog::finished, dialog, copiar);
    co_await ModalDialog::openAndWait(dialog);
    co_return escolhido;
}

BuscarProdutoDialog::BuscarProdutoDialog(QWidget *context)
    : ModalDialog(context, true, QStringLiteral("Buscar Produto por EAN, SKU ou Nome"))
{
    setObjectName(QStringLiteral("buscarProdutoDialog"));
    card()->setFixedWidth(500);
    const QColor text = palette().color(QPalette::WindowText);

    auto *row = new QHBoxLayout();
    _busca = new QLineEdit(card());
    _busca->setObjectName(QStringLiteral("buscaProdutoField"));
    _busca->setPlaceholderText(QStringLiteral("Ean, SKU ou Nome do produto"));
    _busca->setAccessibleName(QStringLiteral("Ean, SKU ou Nome do produto"));
    _busca->setMinimumHeight(36);
    row->addWidget(_busca, 1);
    auto *buscar = iconButton(Icons::busca, QStringLiteral("Buscar"), QStringLiteral("buscarButton"), card(), text);
    row->addWidget(buscar);
    auto *fechar = iconButton(Icons::fechar, QStringLiteral("Fechar"), QStringLiteral("fecharButton"), card(), Qt::white);
    fechar->setAutoRaise(false);
    fechar->setStyleSheet(QStringLiteral("QToolButton { background: #D32F2F; border: none; border-radius: 6px; padding: 6px; }"));
    row->addWidget(fechar);
    contentLayout()->addLayout(row);

    _spinner = new Spinner(card(), 36);
    _spinner->setObjectName(QStringLiteral("buscaSpinner"));
    contentLayout()->addWidget(_spinner, 0, Qt::AlignHCenter);

    _lista = new QWidget(card());
    _lista->setObjectName(QStringLiteral("listaProdutos"));
    auto *listaColumn = new QVBoxLayout(_lista);
    listaColumn->setContentsMargins(0, 0, 0, 0);
    _linhas = new QVBoxLayout();
    _linhas->setSpacing(4);
    listaColumn->addLayout(_linhas);
    auto *pager = new QHBoxLayout();
    _anterior = new QToolButton(_lista);
    _anterior->setObjectName(QStringLiteral("anteriorButton"));
    _anterior->setText(QStringLiteral("<"));
    _anterior->setAccessibleName(QStringLiteral("Página anterior"));
    _pagina = new QLabel(_lista);
    _pagina->setObjectName(QStringLiteral("paginaLabel"));
    _proxima = new QToolButton(_lista);
    _proxima->setObjectName(QStringLiteral("proximaButton"));
    _proxima->setText(QStringLiteral(">"));
    _proxima->setAccessibleName(QStringLiteral("Próxima página"));
    pager->addStretch();
    pager->addWidget(_anterior);
    pager->addWidget(_pagina);
    pager->addWidget(_proxima);
    pager->addStretch();
    listaColumn->addLayout(pager);
    contentLayout()->addWidget(_lista);

    connect(_busca, &QLineEdit::returnPressed, this, [this] { launch(buscarProdutos(1)); });
    connect(buscar, &QToolButton::clicked, this, [this] { launch(buscarProdutos(1)); });
    connect(fechar, &QToolButton::clicked, this, [this] { finish(Dismissed); });
    connect(_anterior, &QToolButton::clicked, this, [this] { launch(buscarProdutos(paginaAtual - 1)); });
    connect(_proxima, &QToolButton::clicked, this, [this] { launch(buscarProdutos(paginaAtual + 1)); });
    redraw();
}

int BuscarProdutoDialog::paginasPara(qint64 count)
{
    if (count <= 0)
        return 0;
    return int((count + porPagina - 1) / porPagina);
}

void BuscarProdutoDialog::redraw()
{
    _spinner->setVisible(carregando);
    _lista->setVisible(!carregando && !produtos.isEmpty());
    while (auto *item = _linhas->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QColor text = palette().color(QPalette::WindowText);
    for (const auto &produto : produtos) {
        auto *linha = new QWidget(_lista);
        linha->setObjectName(QStringLiteral("produtoRow"));
        auto *h = new QHBoxLayout(linha);
        h->setContentsMargins(4, 2, 4, 2);
        auto *textos = new QVBoxLayout();
        textos->setSpacing(0);
        auto *nome = new QLabel(produto.nomeProduto.value_or(QStringLiteral("Sem nome")), linha);
        nome->setObjectName(QStringLiteral("nomeProduto"));
        auto *sku = new QLabel(QStringLiteral("SKU: ") + QString::number(produto.idProduto), linha);
        sku->setObjectName(QStringLiteral("skuProduto"));
        textos->addWidget(nome);
        textos->addWidget(sku);
        h->addLayout(textos, 1);
        auto *escolher = iconButton(Icons::confirmar, QStringLiteral("Escolher ") + nome->text(),
                                    QStringLiteral("escolherButton"), linha, text);
        h->addWidget(escolher);
        connect(escolher, &QToolButton::clicked, this, [this, produto] {
            escolhido = produto;
            finish(QDialog::Accepted);
        });
        _linhas->addWidget(linha);
    }
    _anterior->setEnabled(paginaAtual >= 2);
    _proxima->setEnabled(paginaAtual < totalPaginas);
    _pagina->setText(QStringLiteral("Página ") + QString::number(paginaAtual) + QStringLiteral(" de ")
                     + QString::number(totalPaginas));
    adjustSize();
}

QCoro::Task<> BuscarProdutoDialog::buscarProdutos(int page)
{
    const QString texto = _busca->text();
    if (texto.isEmpty())
        co_return;
    QPointer<BuscarProdutoDialog> self(this);
    const quint64 seq = ++_buscaSeq;
    carregando = true;
    redraw();
    launch(contarProdutos());
    const QString path = QStringLiteral("produtos/ProdutosByEan?nomeSkuEanProdutos=") + enc(texto)
                         + QStringLiteral("&unico=false&pagina=") + QString::number(page) + QStringLiteral("&numeroPorPagina=")
                         + QString::number(porPagina) + QStringLiteral("&buscaEan=true");
    bool falhou = false;
    bool vazio = false;
    QList<Produto> lidos;
    try {
        const auto content = co_await HttpService().get(path);
        if (content.is_null()) {
            vazio = true;
        } else {
            if (!content.is_array())
                throw AppError(QStringLiteral("produtos/ProdutosByEan: lista esperada"));
            for (const auto &item : content)
                lidos.append(Produto::fromJson(item));
        }
    } catch (const std::exception &e) {
        qDebug().noquote() << "produtos/ProdutosByEan:" << errorText(e);
        falhou = true;
    }
    // A later search has started: this answer is stale.
    if (!self || seq != _buscaSeq)
        co_return;
    if (falhou) {
        carregando = false;
        redraw();
        co_await showErrorModal(this, QStringLiteral("Erro ao buscar o produto"));
        co_return;
    }
    if (vazio) {
        produtos.clear();
        totalPaginas = 1;
        paginaAtual = 1;
        carregando = false;
        redraw();
        showSuccessModal(this, QStringLiteral("Produto não encontrado"));
        co_return;
    }
    produtos = lidos;
    paginaAtual = page;
    carregando = false;
    redraw();
}

QCoro::Task<> BuscarProdutoDialog::contarProdutos()
{
    QPointer<BuscarProdutoDialog> self(this);
    const quint64 seq = ++_contaSeq;
    const QString path = QStringLiteral("produtos/ProdutosByEan?nomeSkuEanProdutos=") + enc(_busca->text())
                         + QStringLiteral("&unico=false&contaRegistros=true&buscaEan=true");
    try {
        const auto content = co_await HttpService().get(path);
        if (!self || seq != _contaSeq)
            co_return;
        if (content.is_null())
            co_return;
        if (!content.is_number())
            throw AppError(QStringLiteral("produtos/ProdutosByEan: contagem esperada"));
        totalPaginas = paginasPara(qint64(std::ceil(content.get<double>())));
        redraw();
        co_return;
    } catch (const std::exception &e) {
        qDebug().noquote() << "produtos/ProdutosByEan (contagem):" << errorText(e);
    }
    if (self && seq == _contaSeq)
        co_await showErrorModal(this, QStringLiteral("Erro ao buscar o produto"));
}
