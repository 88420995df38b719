/*
 * Runs a modal product search by text and returns the product picked, if there is one. Each search
 * or page turn goes through buscarProdutos(), which sends two independent requests: one for the
 * number of matches, which sets the page total, and one for the rows of the page. Their answers
 * may arrive in either order. A row's button stores the product and finishes the dialog, and
 * showBuscarProdutoByEan() copies it out on the finished signal.
 */
#include "widgets/buscar_produto_modal.h"

#include "core/app_error.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/paged_card_list.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// A page request answered null: nothing matches the text.
struct NadaEncontrado
{
};

// Takes the icon as a function, so the colour has to be passed explicitly: default arguments don't
// carry over through a function pointer. The name serves as both tooltip and accessible name,
// since the button shows no text.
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
    // The pointer leads into this coroutine's own frame, which stays alive while it is suspended
    // in the wait below.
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

    PagedCardList::Grade linhas;
    linhas.alturaLinha = 44;
    linhas.espaco = 4;
    PagedCards<Produto>::Buscar pedir = [this](int page) { return pedirPagina(page); };
    PagedCards<Produto>::Criar criar = [this](const Produto &produto, QWidget *pai) { return linha(produto, pai); };
    _lista = new PagedCards<Produto>(PagedCardList::Modo::PorPagina, linhas, std::move(pedir), std::move(criar), card());
    _lista->setObjectName(QStringLiteral("listaProdutos"));
    _lista->botaoAnterior()->setObjectName(QStringLiteral("anteriorButton"));
    _lista->botaoProxima()->setObjectName(QStringLiteral("proximaButton"));
    _lista->rotuloPagina()->setObjectName(QStringLiteral("paginaLabel"));
    // An exception_ptr can't be inspected directly, so it is thrown again to tell "nothing found"
    // from a real failure. Any other type falls through the empty catch to the log and the error
    // message.
    _lista->setAoFalhar([this](std::exception_ptr falha) {
        try {
            std::rethrow_exception(falha);
        } catch (const NadaEncontrado &) {
            _lista->limpar(); // an empty list, page 1 of 1
            showSuccessModal(this, QStringLiteral("Produto não encontrado"));
            return;
        } catch (...) {
        }
        qDebug().noquote() << "produtos/ProdutosByEan:" << PagedCardList::textoDaFalha(falha);
        launch(showErrorModal(this, QStringLiteral("Erro ao buscar o produto")));
    });
    contentLayout()->addWidget(_lista);

    connect(_busca, &QLineEdit::returnPressed, this, [this] { buscarProdutos(1); });
    connect(buscar, &QToolButton::clicked, this, [this] { buscarProdutos(1); });
    // Leaves escolhido unset, so the caller receives no product.
    connect(fechar, &QToolButton::clicked, this, [this] { finish(Dismissed); });
    // A page turn passes through buscarProdutos() as well, so the count is asked again for the
    // text now in the field.
    connect(_lista, &PagedCardList::paginaPedida, this, [this](int page) { buscarProdutos(page); });
    // The card grows with its rows; the dialog keeps covering the window behind it.
    connect(_lista, &PagedCardList::mudou, this, [this] { card()->updateGeometry(); });
}

const QList<Produto> &BuscarProdutoDialog::produtos() const { return _lista->itens(); }
int BuscarProdutoDialog::paginaAtual() const { return _lista->paginaAtual(); }
int BuscarProdutoDialog::totalPaginas() const { return _lista->totalPaginas(); }
bool BuscarProdutoDialog::carregando() const { return _lista->carregando(); }

// Rounds up, so a partly filled last page counts. If porPagina were 10, 20 matches would give (20
// + 9) / 10 = 2 pages and 21 would give 30 / 10 = 3. Zero or a negative count gives 0.
int BuscarProdutoDialog::paginasPara(qint64 count)
{
    if (count <= 0)
        return 0;
    return int((count + porPagina - 1) / porPagina);
}

QWidget *BuscarProdutoDialog::linha(const Produto &produto, QWidget *parent)
{
    const QColor text = palette().color(QPalette::WindowText);
    auto *linha = new QWidget(parent);
    linha->setObjectName(QStringLiteral("produtoRow"));
    auto *h = new QHBoxLayout(linha);
    h->setContentsMargins(4, 2, 4, 2);
    auto *textos = new QVBoxLayout();
    textos->setSpacing(0);
    auto *nome = new QLabel(produto.nomeProduto.value_or(QStringLiteral("Sem nome")), linha);
    nome->setObjectName(QStringLiteral("nomeProduto"));
    // Keeps a product name containing tags from being rendered as markup.
    nome->setTextFormat(Qt::PlainText);
    auto *sku = new QLabel(QStringLiteral("SKU: ") + QString::number(produto.idProduto), linha);
    sku->setObjectName(QStringLiteral("skuProduto"));
    textos->addWidget(nome);
    textos->addWidget(sku);
    h->addLayout(textos, 1);
    auto *escolher = iconButton(Icons::confirmar, QStringLiteral("Escolher ") + nome->text(), QStringLiteral("escolherButton"),
                                linha, text);
    h->addWidget(escolher);
    // The product is copied into the handler, which runs long after the reference may have gone.
    // It is stored before finish() because the finished handler reads it.
    connect(escolher, &QToolButton::clicked, this, [this, produto] {
        escolhido = produto;
        finish(QDialog::Accepted);
    });
    return linha;
}

// The common entry for new searches and page turns; with an empty field neither request is sent
// and the list stays as it is.
void BuscarProdutoDialog::buscarProdutos(int page)
{
    if (_busca->text().isEmpty())
        return;
    // Started without waiting, so the rows don't have to wait for the count.
    launch(contarProdutos());
    _lista->irPara(page);
}

// Fetches one page of products. A null answer leaves as a NadaEncontrado exception and reaches the
// list's failure handler, whereas an empty array is an ordinary page with no rows.
QCoro::Task<QList<Produto>> BuscarProdutoDialog::pedirPagina(int page)
{
    const QString path = ApiQuery(QStringLiteral("produtos/ProdutosByEan"))
                             .add("nomeSkuEanProdutos", _busca->text())
                             .add("unico", false)
                             .add("pagina", page)
                             .add("numeroPorPagina", porPagina)
                             .add("buscaEan", true)
                             .toString();
    // A page of products runs to megabytes: it is read into records off the interface thread.
    const auto ler = [](const JsonRead::Value &content) -> std::optional<QList<Produto>> {
        // The empty optional carries "nothing found" out of the reader, apart from a list that
        // merely has no items. The reader captures nothing, so it touches no widget while away
        // from the interface thread.
        if (content.isNull())
            return std::nullopt;
        if (!content.isArray())
            throw AppError(QStringLiteral("produtos/ProdutosByEan: lista esperada"));
        QList<Produto> lidos;
        for (const JsonRead::Value item : content)
            lidos.append(Produto::fromJson(item));
        return lidos;
    };
    auto lidos = co_await HttpService().get(path, ler);
    if (!lidos)
        throw NadaEncontrado();
    // Moves the list out of the optional, which avoids copying a large page.
    co_return std::move(*lidos);
}

// Asks only for the number of matches and turns it into the page total. Several counts may be
// under way when the user searches quickly; each takes a sequence number, and only the latest may
// change the total or show an error.
QCoro::Task<> BuscarProdutoDialog::contarProdutos()
{
    // Turns null if the dialog is deleted during the wait, when no member may be touched.
    QPointer<BuscarProdutoDialog> self(this);
    const quint64 seq = ++_contaSeq;
    const QString path = ApiQuery(QStringLiteral("produtos/ProdutosByEan"))
                             .add("nomeSkuEanProdutos", _busca->text())
                             .add("unico", false)
                             .add("contaRegistros", true)
                             .add("buscaEan", true)
                             .toString();
    try {
        const auto content = co_await HttpService().get(path);
        // self is tested first because _contaSeq is itself a member of the dialog. An answer
        // overtaken by a newer count is dropped here, so it can't overwrite the newer total.
        if (!self || seq != _contaSeq)
            co_return;
        // A null count leaves the page total as it was; the message for "nothing found" comes from
        // the page request.
        if (content.is_null())
            co_return;
        if (!content.is_number())
            throw AppError(QStringLiteral("produtos/ProdutosByEan: contagem esperada"));
        // The number is read as a double, so 12 and 12.0 both work, and a fraction is rounded up
        // before the pages are worked out.
        _lista->setTotalPaginas(paginasPara(qint64(std::ceil(content.get<double>()))));
        co_return;
    } catch (const std::exception &e) {
        qDebug().noquote() << "produtos/ProdutosByEan (contagem):" << errorText(e);
    }
    // Reached only after a failure, since the paths without one return inside the try. The message
    // waits until here because co_await isn't allowed in a catch block. An outdated count that
    // fails is logged but not shown.
    if (self && seq == _contaSeq)
        co_await showErrorModal(this, QStringLiteral("Erro ao buscar o produto"));
}
