// The service-order form's line sections ("Serviços Executados", "Produtos Utilizados") and
// its attachments ("Anexos").

#include "pages/erp/os_form.h"

#include "core/app_error.h"
#include "pages/erp/os_form_parts.h"
#include "platform/image_picker.h"
#include "services/error_guard.h"
#include "widgets/buscar_produto_modal.h"
#include "widgets/form_kit.h"
#include "widgets/form_kit_sheet.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/spinner.h"

#include <QCoro/QCoroFuture>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QStackedWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <variant>

using namespace OsFormParts;
using FormKit::Choices;

namespace {

// Enter stores what a row's field reads as; leaving the field shows the stored value again,
// so text that was not confirmed with Enter is dropped.
void aoConfirmar(QLineEdit *field, QObject *context, std::function<void(const QString &)> guardar,
                 std::function<QString()> armazenado)
{
    // On Enter QLineEdit emits returnPressed before editingFinished, so the value is stored here
    // first and the handler below then shows what was stored. With a stored price of 10 and 12
    // typed, Enter keeps 12, while Tab runs only the second handler and brings 10 back.
    QObject::connect(field, &QLineEdit::returnPressed, context, [field, guardar] { guardar(field->text()); });
    QObject::connect(field, &QLineEdit::editingFinished, context, [field, armazenado] {
        // A null string is how the callers say that the row's index is past the end of its list;
        // the field is then left as it stands.
        const QString texto = armazenado();
        if (!texto.isNull())
            field->setText(texto);
    });
}

// The card's picture: cropped to fill 200 by 200, corners rounded.
QPixmap desenhoCartao(const QImage &imagem, const QString &extensao)
{
    // The same 200 as the card's fixed size in cartaoImagem; a label does not scale its pixmap, so
    // the two have to change together.
    constexpr int lado = 200;
    QPixmap pix(lado, lado);
    // A new QPixmap has undefined contents. Clearing it keeps the four corners outside the rounded
    // shape see-through.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath forma;
    forma.addRoundedRect(QRectF(0, 0, lado, lado), 12, 12);
    // Set before either branch draws, so that the grey card and the picture are both cut to the
    // rounded shape.
    p.setClipPath(forma);
    if (imagem.isNull()) {
        // Not a picture (a video or a document of an edited order): its kind on grey.
        p.fillRect(pix.rect(), QColor(0xE0, 0xE0, 0xE0));
        p.setPen(QColor(0x49, 0x45, 0x4f));
        QFont f = p.font();
        f.setPixelSize(28);
        f.setBold(true);
        p.setFont(f);
        p.drawText(pix.rect(), Qt::AlignCenter, extensao.toUpper());
        return pix;
    }
    // Expanding makes the shorter side 200 and lets the longer one run over; the negative offset
    // below centres it and the pixmap's edge crops the rest. A 600 by 400 thumbnail becomes 300 by
    // 200 and is drawn at x = -50, losing 50 pixels on the left and 50 on the right.
    const QImage cheia = imagem.scaled(lado, lado, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    p.drawImage(QPointF((lado - cheia.width()) / 2.0, (lado - cheia.height()) / 2.0), cheia);
    return pix;
}

} // namespace

// --- "Serviços Executados" ---------------------------------------------------------------

QWidget *OsForm::_buildServicos()
{
    // The layout comes back from pagina through this pointer, so nothing may be added to it before
    // that call.
    QVBoxLayout *v = nullptr;
    auto *page = pagina(QStringLiteral("Servi\u00e7os Executados"), v);

    servicoField = lista(QStringLiteral("servico"));
    // The list gives only the id. The whole service is copied into the state, because novoServico
    // puts it in the new line; an id that is not among the loaded services leaves the earlier
    // choice standing.
    FormKit::onChosen<int>(servicoField, this, [this](int id) {
        for (const auto &s : _estado.servicos)
            if (s.idServico == id) {
                _estado.servicoSelecionado = s;
                break;
            }
        redesenhar();
    });
    responsavelServicoField = lista(QStringLiteral("responsavelServico"));
    // This is the technician of the line being entered, held apart from the technician of the
    // whole order in _estado.responsavel.
    FormKit::onChosen<int>(responsavelServicoField, this, [this](int id) {
        for (const auto &r : _estado.responsaveis)
            if (r.idResponsavel == id) {
                _estado.responsavelServico = r;
                break;
            }
        redesenhar();
    });
    v->addWidget(lado({campo(QStringLiteral("Servi\u00e7o"), servicoField),
                       campo(QStringLiteral("Respons\u00e1vel"), responsavelServicoField)}));

    // The same 400 that novoServico checks and that the counter shows; the three have to change
    // together.
    descricaoAdicionalField = texto(QStringLiteral("descricaoAdicional"), 400);
    _contadorAdicional = FormKit::plainLabel(QStringLiteral("0/400"), nullptr, {QStringLiteral("contador")});
    _contadorAdicional->setAlignment(Qt::AlignRight);
    // textChanged fires for text set by code as well as for typing, so the state and the counter
    // also follow when the field is emptied or filled from the state. The count is in UTF-16
    // units, the same measure that novoServico uses.
    connect(descricaoAdicionalField, &QLineEdit::textChanged, this, [this](const QString &t) {
        _estado.descricaoAdicional = t;
        _contadorAdicional->setText(QStringLiteral("%1/400").arg(t.size()));
    });
    v->addWidget(campo(QStringLiteral("Descri\u00e7\u00e3o adicional"), descricaoAdicionalField));
    v->addWidget(_contadorAdicional);

    auto *valor = new QWidget;
    auto *h = linha(valor);
    valorServicoField = texto(QStringLiteral("valorServico"));
    valorServicoField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The state keeps the raw text. It is parsed only when the line is added, so a half-typed
    // number raises no complaint.
    connect(valorServicoField, &QLineEdit::textChanged, this, [this](const QString &t) { _estado.valorServico = t; });
    h->addWidget(campo(QStringLiteral("Valor"), valorServicoField), 1);
    auto *adicionar = FormKit::iconButton(Icons::mais(), QStringLiteral("Adicionar servi\u00e7o"), QStringLiteral("adicionarServico"), nullptr);
    // adicionarServico is a coroutine and a plain slot cannot wait for it, so the task is handed
    // to launch.
    connect(adicionar, &QToolButton::clicked, this, [this] { launch(adicionarServico()); });
    h->addWidget(adicionar, 0, Qt::AlignBottom);
    v->addWidget(valor);

    v->addWidget(divisor());
    v->addWidget(FormKit::scrollBox(_servicosLista, QStringLiteral("servicos")));
    v->addStretch(1);
    return page;
}

// Builds the row for the line at this position. Its handlers keep the position and not the line
// itself, so whatever removes or reorders lines has to call redesenharServicos afterwards; an old
// row would otherwise write into its neighbour.
QWidget *OsForm::_buildServicoItem(int index)
{
    // This reference serves only while the row is built. Appending to the list may move its
    // elements, which is why the handlers below look the line up again by index.
    const ServicoOSForm &item = _estado.servicosOs.at(index);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("servicoOs"));
    auto *v = new QVBoxLayout(row);
    v->setContentsMargins(0, 4, 0, 4);
    v->setSpacing(8);

    auto *numeros = new QWidget;
    auto *h = linha(numeros);
    auto *codigo = somenteLeitura(QStringLiteral("codigoServico"));
    // A line of an edited order has no service when its id was not among the loaded ones. The row
    // then shows an empty code and name, and can still be removed.
    codigo->setText(item.servico ? QString::number(item.servico->idServico) : QString());
    auto *preco = texto(QStringLiteral("precoServico"));
    preco->setText(OsRegras::numero(item.preco));
    // Both handlers check the index because limpar hides a row at once but deletes it later: a
    // field in it can still lose the focus and fire after the list has become shorter.
    aoConfirmar(
        preco, this,
        [this, index](const QString &t) {
            // Text that does not parse leaves the stored price alone, and the editingFinished
            // handler then puts that price back in the field.
            const auto n = OsRegras::lerNumero(t);
            if (!n || index >= _estado.servicosOs.size())
                return;
            _estado.servicosOs[index].preco = *n;
        },
        [this, index] { return index < _estado.servicosOs.size() ? OsRegras::numero(_estado.servicosOs[index].preco) : QString(); });
    h->addWidget(campo(QStringLiteral("C\u00f3digo"), codigo), 1);
    h->addWidget(campo(QStringLiteral("Pre\u00e7o"), preco), 1);
    auto *excluir = FormKit::iconButton(Icons::deletar(), QStringLiteral("Remover servi\u00e7o"), QStringLiteral("removerServico"), nullptr);
    connect(excluir, &QToolButton::clicked, this, [this, index] { launch(removerServico(index)); });
    h->addWidget(excluir, 0, Qt::AlignBottom);
    v->addWidget(numeros);

    auto *nome = somenteLeitura(QStringLiteral("nomeServico"));
    nome->setText(item.servico ? item.servico->nome.value_or(QString()) : QString());
    v->addWidget(campo(QStringLiteral("Servi\u00e7o"), nome));
    auto *adicional = somenteLeitura(QStringLiteral("adicionalServico"));
    adicional->setText(item.descricaoServicoAdicional);
    // setText leaves the cursor at the end, which would show the tail of a long text; at 0 the
    // field shows its beginning.
    adicional->setCursorPosition(0);
    v->addWidget(campo(QStringLiteral("Adicional"), adicional));
    v->addWidget(divisor());
    return row;
}

// Rebuilds every row, so that the index held in each one matches the list again.
void OsForm::redesenharServicos()
{
    // limpar leaves the last item, the stretch, in place. Inserting at i puts the rows ahead of
    // it: with three lines they take positions 0 to 2 and the stretch ends at 3, whereas addWidget
    // would put them below it.
    limpar(_servicosLista);
    for (int i = 0; i < _estado.servicosOs.size(); ++i)
        _servicosLista->insertWidget(i, _buildServicoItem(i));
}

// novoServico only checks and builds, so after an error the user finds the entry as it was typed.
// On success OsRegras::adicionarServico also empties the entry, and redesenhar comes last because
// it has to see that settled state.
QCoro::Task<> OsForm::adicionarServico()
{
    auto resultado = OsRegras::novoServico(_estado);
    if (const auto *erro = std::get_if<QString>(&resultado)) {
        const QString mensagem = *erro;
        // The coroutine ends right after this wait and does not touch the form again, so unlike
        // removerServico it holds no QPointer.
        co_await showErrorModal(this, mensagem);
        co_return;
    }
    // The text case has returned above, so the variant can only hold a line here and std::get does
    // not throw.
    OsRegras::adicionarServico(_estado, std::get<ServicoOSForm>(std::move(resultado)));
    redesenharServicos();
    redesenhar();
}

// The index is checked twice: here because the line is read for the question, and again after the
// dialog because the list may have changed while it was open.
QCoro::Task<> OsForm::removerServico(int index)
{
    if (index < 0 || index >= _estado.servicosOs.size())
        co_return;
    // The form can be destroyed while the dialog waits. The QPointer then turns null, whereas the
    // bare this would dangle.
    QPointer<OsForm> self(this);
    // The reference must not be used past the wait below, since the list may have moved its
    // elements by then; the question is therefore put together beforehand.
    const auto &linhaServico = _estado.servicosOs.at(index);
    const QString nome = linhaServico.servico ? linhaServico.servico->nome.value_or(QString()) : QString();
    const QString pergunta = QStringLiteral("Deseja realmente remover o servi\u00e7o ") + nome + QStringLiteral(" ?");
    const bool confirmado = co_await askConfirm(this, pergunta);
    // self is tested first because the last test reads _estado, a member of the form.
    if (!self || !confirmado || index >= _estado.servicosOs.size())
        co_return;
    // The lines after this one move up: with three lines, removing index 1 turns index 2 into 1.
    // The rows are rebuilt at once so that none keeps its old index.
    _estado.servicosOs.removeAt(index);
    redesenharServicos();
    redesenhar();
}

// --- "Produtos Utilizados" ---------------------------------------------------------------

QWidget *OsForm::_buildProdutos()
{
    QVBoxLayout *v = nullptr;
    auto *page = pagina(QStringLiteral("Produtos Utilizados"), v);

    // Read-only because the name comes from the product search that a tap opens; typed text would
    // have no product behind it.
    produtoField = somenteLeitura(QStringLiteral("produto"));
    FormKit::onTap(produtoField, [this] { launch(selecionarProduto()); });
    v->addWidget(campo(QStringLiteral("Produto"), produtoField));

    _entradaProduto = new QWidget;
    auto *h = linha(_entradaProduto);
    quantidadeField = texto(QStringLiteral("quantidade"));
    quantidadeField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // As with the service's value, the raw texts of quantity and price stay in the state until
    // novoProduto parses them.
    connect(quantidadeField, &QLineEdit::textChanged, this, [this](const QString &t) { _estado.quantidade = t; });
    valorProdutoField = texto(QStringLiteral("valorProduto"));
    valorProdutoField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(valorProdutoField, &QLineEdit::textChanged, this, [this](const QString &t) { _estado.valorProduto = t; });
    h->addWidget(campo(QStringLiteral("Quantidade"), quantidadeField), 1);
    h->addWidget(campo(QStringLiteral("Valor"), valorProdutoField), 1);
    auto *adicionar = FormKit::iconButton(Icons::mais(), QStringLiteral("Adicionar produto"), QStringLiteral("adicionarProduto"), nullptr);
    connect(adicionar, &QToolButton::clicked, this, [this] { launch(adicionarProduto()); });
    h->addWidget(adicionar, 0, Qt::AlignBottom);
    v->addWidget(_entradaProduto);

    v->addWidget(FormKit::scrollBox(_produtosLista, QStringLiteral("produtos")));
    v->addStretch(1);
    return page;
}

// Builds the row for one product line, with the same hold on its index as a service row. Here the
// name can be edited too; that changes the text of this line only, and its idProduto stays the
// same.
QWidget *OsForm::_buildProdutoItem(int index)
{
    const ProdutoOSForm &item = _estado.produtosOs.at(index);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("produtoOs"));
    auto *v = new QVBoxLayout(row);
    v->setContentsMargins(0, 0, 0, 4);
    v->setSpacing(8);
    v->addWidget(divisor());

    auto *nome = texto(QStringLiteral("nomeProduto"));
    nome->setText(item.descricao);
    // Any text is accepted as a name, an empty one included, so this handler has nothing to parse
    // and checks only the index.
    aoConfirmar(
        nome, this,
        [this, index](const QString &t) {
            if (index < _estado.produtosOs.size())
                _estado.produtosOs[index].descricao = t;
        },
        [this, index] { return index < _estado.produtosOs.size() ? _estado.produtosOs[index].descricao : QString(); });
    v->addWidget(campo(QStringLiteral("Nome Produto"), nome));

    auto *numeros = new QWidget;
    auto *h = linha(numeros);
    auto *quantidade = texto(QStringLiteral("quantidadeProduto"));
    quantidade->setText(OsRegras::numero(item.qtd));
    auto *preco = texto(QStringLiteral("precoProduto"));
    preco->setText(OsRegras::numero(item.preco));
    auto *subtotal = titulo(QStringLiteral("Subtotal: ") + OsRegras::subtotal(item), 14);
    subtotal->setObjectName(QStringLiteral("subtotal"));
    // Shared by the two number fields. It changes the one label and does not rebuild the rows,
    // which would delete the field the user is typing in. The label sits in the same row as the
    // fields, so it lives as long as they do.
    auto mostrarSubtotal = [this, index, subtotal] {
        if (index < _estado.produtosOs.size())
            subtotal->setText(QStringLiteral("Subtotal: ") + OsRegras::subtotal(_estado.produtosOs[index]));
    };
    // Zero and negative quantities are stored too, as in novoProduto. Going from 2 to 3 at a price
    // of 10 takes the subtotal from 20 to 30 reais.
    aoConfirmar(
        quantidade, this,
        [this, index, mostrarSubtotal](const QString &t) {
            const auto n = OsRegras::lerNumero(t);
            if (!n || index >= _estado.produtosOs.size())
                return;
            _estado.produtosOs[index].qtd = *n;
            mostrarSubtotal();
        },
        [this, index] { return index < _estado.produtosOs.size() ? OsRegras::numero(_estado.produtosOs[index].qtd) : QString(); });
    aoConfirmar(
        preco, this,
        [this, index, mostrarSubtotal](const QString &t) {
            const auto n = OsRegras::lerNumero(t);
            if (!n || index >= _estado.produtosOs.size())
                return;
            _estado.produtosOs[index].preco = *n;
            // Has to come after the write above, because it reads the line back from _estado and
            // not from the fields.
            mostrarSubtotal();
        },
        [this, index] { return index < _estado.produtosOs.size() ? OsRegras::numero(_estado.produtosOs[index].preco) : QString(); });
    h->addWidget(campo(QStringLiteral("Quantidade"), quantidade), 1);
    h->addWidget(campo(QStringLiteral("Pre\u00e7o"), preco), 1);
    h->addWidget(subtotal, 1, Qt::AlignBottom);
    auto *excluir = FormKit::iconButton(Icons::deletar(), QStringLiteral("Remover produto"), QStringLiteral("removerProduto"), nullptr);
    connect(excluir, &QToolButton::clicked, this, [this, index] { launch(removerProduto(index)); });
    h->addWidget(excluir, 0, Qt::AlignBottom);
    v->addWidget(numeros);
    return row;
}

// Works as redesenharServicos does, on the product lines, and likewise needs the stretch that
// limpar leaves at the end.
void OsForm::redesenharProdutos()
{
    limpar(_produtosLista);
    for (int i = 0; i < _estado.produtosOs.size(); ++i)
        _produtosLista->insertWidget(i, _buildProdutoItem(i));
}

QCoro::Task<> OsForm::selecionarProduto()
{
    QPointer<OsForm> self(this);
    const auto produto = co_await showBuscarProdutoByEan(this);
    // An empty result means no product was chosen; the earlier choice and its price then stay as
    // they are.
    if (!self || !produto)
        co_return;
    definirProduto(*produto);
}

// Kept apart from the search so that a product can be set without the dialog. escolherProduto
// replaces the name, the price and the quantity together, and redesenhar then brings the form into
// line.
void OsForm::definirProduto(const Produto &produto)
{
    OsRegras::escolherProduto(_estado, produto);
    redesenhar();
}

// Follows the same path as adicionarServico: check and build, show the first error or append, then
// rebuild the rows and refresh the form.
QCoro::Task<> OsForm::adicionarProduto()
{
    auto resultado = OsRegras::novoProduto(_estado);
    if (const auto *erro = std::get_if<QString>(&resultado)) {
        const QString mensagem = *erro;
        co_await showErrorModal(this, mensagem);
        co_return;
    }
    OsRegras::adicionarProduto(_estado, std::get<ProdutoOSForm>(std::move(resultado)));
    redesenharProdutos();
    redesenhar();
}

QCoro::Task<> OsForm::removerProduto(int index)
{
    if (index < 0 || index >= _estado.produtosOs.size())
        co_return;
    QPointer<OsForm> self(this);
    // The description is copied into the question before the wait, so the line is not read again
    // once the dialog has closed.
    const QString pergunta =
        QStringLiteral("Deseja realmente excluir o produto ") + _estado.produtosOs.at(index).descricao + QStringLiteral(" ?");
    const bool confirmado = co_await askConfirm(this, pergunta);
    // Same order as in removerServico: the form must still exist before its list is measured.
    if (!self || !confirmado || index >= _estado.produtosOs.size())
        co_return;
    _estado.produtosOs.removeAt(index);
    redesenharProdutos();
    redesenhar();
}

// --- "Anexos" ----------------------------------------------------------------------------

QWidget *OsForm::_buildImagePickerSection()
{
    QVBoxLayout *v = nullptr;
    auto *page = pagina(QStringLiteral("Anexos"), v);

    auto *cabecalho = titulo(QStringLiteral("Imagens"), 16);
    cabecalho->setAlignment(Qt::AlignHCenter);
    v->addWidget(cabecalho);

    _semImagens = FormKit::plainLabel(QStringLiteral("Nenhuma imagem selecionada."), nullptr, {QStringLiteral("aviso")});
    _semImagens->setAlignment(Qt::AlignHCenter);
    v->addWidget(_semImagens);

    _faixaImagens = new QScrollArea;
    // Its content takes the focus, not the area itself: a Tab stop without a name.
    _faixaImagens->setFocusPolicy(Qt::NoFocus);
    _faixaImagens->setObjectName(QStringLiteral("imagens"));
    _faixaImagens->setFrameShape(QFrame::NoFrame);
    // The cards are 200 high, which leaves 20 pixels for a horizontal scroll bar.
    _faixaImagens->setFixedHeight(220);
    // Lets the inner widget grow to the width of the strip, so that the stretch can hold a few
    // cards to the left.
    _faixaImagens->setWidgetResizable(true);
    _faixaImagens->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget;
    _imagensLista = new QHBoxLayout(inner);
    _imagensLista->setContentsMargins(0, 0, 0, 0);
    _imagensLista->setSpacing(10);
    // This stretch has to be in place before the first redesenharImagens: limpar spares the last
    // item whatever it is, and without the stretch that would be a card.
    _imagensLista->addStretch(1);
    _faixaImagens->setWidget(inner);
    _faixaImagens->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    // The strip follows a mouse drag as well as touch.
    QScroller::grabGesture(_faixaImagens->viewport(), QScroller::LeftMouseButtonGesture);
    v->addWidget(_faixaImagens);

    auto *selecionar = new QPushButton(Icons::galeria(), QStringLiteral("Selecionar Imagens"));
    selecionar->setObjectName(QStringLiteral("selecionarImagens"));
    selecionar->setIconSize(QSize(20, 20));
    // In a dialog, Enter in a line edit also presses an auto-default button, and Enter is what
    // confirms a value in the rows of this form.
    selecionar->setAutoDefault(false);
    selecionar->setCursor(Qt::PointingHandCursor);
    connect(selecionar, &QPushButton::clicked, this, [this] { launch(pickImages()); });
    v->addWidget(selecionar, 0, Qt::AlignHCenter);

    _spinner = new Spinner(nullptr, 32);
    _spinner->setObjectName(QStringLiteral("carregandoImagens"));
    // Hidden explicitly, so that showing the page does not show the spinner along with it.
    _spinner->setVisible(false);
    v->addWidget(_spinner, 0, Qt::AlignHCenter);
    v->addStretch(1);

    // Picking and removing only emit the signal, and the strip is rebuilt from here. The
    // connection belongs to building the page: a second build would connect it twice.
    connect(this, &OsForm::imagensAlteradas, this, &OsForm::redesenharImagens);
    return page;
}

// Like the rows, a card holds its position in the list, so the strip is rebuilt after each change.
QWidget *OsForm::cartaoImagem(int index)
{
    const ImageData &imagem = _estado.imagens.at(index);
    auto *card = new QLabel;
    card->setObjectName(QStringLiteral("imagem"));
    card->setAccessibleName(QStringLiteral("Imagem %1").arg(index + 1));
    card->setFixedSize(200, 200);
    card->setPixmap(desenhoCartao(imagem.miniatura, imagem.extensao));
    auto *remover = FormKit::iconButton(Icons::fechar(Qt::white), QStringLiteral("Remover imagem"), QStringLiteral("removerImagem"), nullptr, 16);
    // The button is a child of the card and in no layout, so it is placed by hand: 200 - 26 - 6 =
    // 168 puts it 6 pixels from the right edge and 6 from the top. It is deleted with the card.
    remover->setParent(card);
    remover->setFixedSize(26, 26);
    remover->move(200 - 26 - 6, 6);
    connect(remover, &QToolButton::clicked, this, [this, index] { launch(removeImage(index)); });
    return card;
}

void OsForm::redesenharImagens()
{
    limpar(_imagensLista);
    for (int i = 0; i < _estado.imagens.size(); ++i)
        _imagensLista->insertWidget(i, cartaoImagem(i));
    // Called here so that code which emits imagensAlteradas need not refresh the form itself.
    redesenhar();
}

namespace {

using Leitura = std::variant<QList<ImageData>, QString>;

// Every picked file read whole, in order, off the interface thread; the first failure's text
// stops the rest (none of that pick is kept).
Leitura lerArquivos(const QStringList &caminhos)
{
    // Runs on a worker thread, so it must not touch the form or its state. It works on its own
    // copy of the paths and makes QImage thumbnails; the QPixmap is drawn later, on the interface
    // thread.
    QList<ImageData> lidas;
    try {
        for (const auto &c : caminhos)
            lidas.append(OsRegras::lerArquivo(c));
    } catch (const AppError &e) {
        // Failures leave the worker as text inside the result, so no exception has to cross
        // threads. The pictures read so far are dropped with the local list.
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    }
    return lidas;
}

} // namespace

// Chooses files, reads them on a worker and appends them to the state. Failures along the way are
// gathered in falha, so that success, cancelling and failure all pass through the same ending.
QCoro::Task<> OsForm::pickImages()
{
    QPointer<OsForm> self(this);
    // Set before the first wait and cleared only in the common ending; an exception let out in
    // between would leave it on.
    _escolhendo = true;
    redesenhar();
    QString falha;
    try {
        const QStringList caminhos = co_await ImagePicker::instance().pickImages(this);
        // Checked after each wait, before any member is used, since the form may have been closed
        // meanwhile.
        if (!self)
            co_return;
        // No paths means there is nothing to read: no signal is emitted and the list stays as it
        // is.
        if (!caminhos.isEmpty()) {
            QFuture<Leitura> leitura = QtConcurrent::run(lerArquivos, caminhos);
            const Leitura lido = co_await leitura;
            if (!self)
                co_return;
            if (const auto *erro = std::get_if<QString>(&lido)) {
                falha = *erro;
            } else {
                // Each pick appends to the list as it stands now (another pick may have ended
                // meanwhile).
                QList<ImageData> copia = _estado.imagens;
                copia.append(std::get<QList<ImageData>>(lido));
                _estado.imagens = std::move(copia);
                // The slot runs during this call, so the strip is already rebuilt when the ending
                // below refreshes the form once more.
                Q_EMIT imagensAlteradas();
            }
        }
    } catch (const AppError &e) {
        falha = e.message();
    } catch (const std::exception &e) {
        falha = QString::fromLocal8Bit(e.what());
    }
    // Needed here as well: an exception jumps over the checks above, and the form may have gone
    // while the failed step was waiting.
    if (!self)
        co_return;
    _escolhendo = false;
    redesenhar();
    if (!falha.isEmpty())
        throw AppError(falha); // reaches the error guard, as a file that cannot be read should
}

// Asks first, then removes, with the index checked before and after the dialog as for the service
// and product lines.
QCoro::Task<> OsForm::removeImage(int index)
{
    if (index < 0 || index >= _estado.imagens.size())
        co_return;
    QPointer<OsForm> self(this);
    const bool confirmado = co_await askConfirm(this, QStringLiteral("Deseja realmente excluir essa imagem?"));
    if (!self || !confirmado || index >= _estado.imagens.size())
        co_return;
    // The list is changed in a copy and put back whole. QList shares its data, so the pictures'
    // bytes are not duplicated.
    QList<ImageData> copia = _estado.imagens;
    copia.removeAt(index);
    _estado.imagens = std::move(copia);
    Q_EMIT imagensAlteradas();
}
