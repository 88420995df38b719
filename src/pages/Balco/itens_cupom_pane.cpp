/*
 * Turns a product code, a quantity and a price into a line of the coupon, and takes lines off
 * again, keeping the shared EstadoCaixa in step with what the server has accepted. A product comes
 * from the typed code or from the list, and both ways end in produtoEscolhido. The post or delete
 * goes first, and _estado changes only after it succeeds. Widgets follow the state: a step emits
 * mudou for the screen to redraw and concluido for the focus to move on. A coroutine may outlive
 * the pane, so each holds a QPointer and tests it before using members after a wait.
 */
#include "pages/Balco/itens_cupom_pane.h"

#include "core/money.h"
#include "models/json_read.h"
#include "pages/form_save.h"
#include "services/error_guard.h"
#include "widgets/buscar_produto_modal.h"
#include "widgets/form_checks.h"
#include "widgets/labelled_field.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/screen_reader.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace CaixaComum;

namespace {

const QColor kVerde(0x2e, 0x7d, 0x32);

// A quantity as the cashier types it: "2", "2,5".
QString quantidadeFalada(double qtd) { return QString::number(qtd, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(',')); }

} // namespace

// The state is kept by reference and must outlive the pane. The CPF comes as a function, not as
// text, so that a line is posted with what the field holds at that moment and not with what it
// held when the pane was built.
ItensCupomPane::ItensCupomPane(EstadoCaixa &estado, std::function<QString()> cpf, QWidget *parent)
    : QWidget(parent), _estado(estado), _cpf(std::move(cpf))
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 8, 0, 0);

    auto *linha = new QHBoxLayout();
    _codigoProduto = new QLineEdit(this);
    _codigoProduto->setObjectName(QStringLiteral("codigoProduto"));
    linha->addWidget(new FormKit::LabelledField(QStringLiteral("Código do Produto"), _codigoProduto, this), 1);
    auto *buscar = botaoDaTela(Icons::busca(), QStringLiteral("Buscar produto"), QStringLiteral("buscarProduto"), this);
    auto *lista = botaoDaTela(Icons::lista(), QStringLiteral("Escolher produto na lista"), QStringLiteral("listaProdutos"), this);
    linha->addWidget(buscar, 0, Qt::AlignBottom);
    linha->addWidget(lista, 0, Qt::AlignBottom);
    v->addLayout(linha);

    // Name, quantity, price and add button share one container, so redesenhar shows or hides them
    // all with a single call.
    _selecionado = new QWidget(this);
    auto *vs = new QVBoxLayout(_selecionado);
    vs->setContentsMargins(0, 4, 0, 4);
    _nomeProduto = new QLabel(_selecionado);
    _nomeProduto->setObjectName(QStringLiteral("nomeProdutoSelecionado"));
    // Without this QLabel guesses the format, and a product name that looks like markup would be
    // rendered instead of shown as written.
    _nomeProduto->setTextFormat(Qt::PlainText);
    _nomeProduto->setAlignment(Qt::AlignCenter);
    QFont f = _nomeProduto->font();
    f.setPixelSize(18);
    _nomeProduto->setFont(f);
    vs->addWidget(_nomeProduto);
    auto *hq = new QHBoxLayout();
    _quantidade = new QLineEdit(QStringLiteral("1"), _selecionado);
    _quantidade->setObjectName(QStringLiteral("quantidade"));
    _quantidade->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _preco = new QLineEdit(_selecionado);
    _preco->setObjectName(QStringLiteral("preco"));
    _preco->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    hq->addWidget(new FormKit::LabelledField(QStringLiteral("Qtd"), _quantidade, _selecionado), 1);
    hq->addWidget(new QLabel(QStringLiteral("X"), _selecionado), 0, Qt::AlignBottom);
    hq->addWidget(new FormKit::LabelledField(QStringLiteral("R$"), _preco, _selecionado), 1);
    _adicionar = botaoDaTela(Icons::mais(kVerde), QStringLiteral("Adicionar item"), QStringLiteral("adicionarItem"), _selecionado, 32);
    hq->addWidget(_adicionar, 0, Qt::AlignBottom);
    vs->addLayout(hq);
    v->addWidget(_selecionado);

    auto *cabecalho = new QLabel(QStringLiteral("Itens do Cupom:"), this);
    QFont b = cabecalho->font();
    b.setBold(true);
    cabecalho->setFont(b);
    v->addWidget(cabecalho, 0, Qt::AlignLeft);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *linhas = new QWidget(scroll);
    linhas->setObjectName(QStringLiteral("itensCupom"));
    _listaItens = new QVBoxLayout(linhas);
    _listaItens->setContentsMargins(0, 0, 0, 0);
    // The stretch stays behind the rows, which are inserted by index ahead of it; it keeps a short
    // coupon packed at the top.
    _listaItens->addStretch();
    scroll->setWidget(linhas);
    v->addWidget(scroll, 1);

    // Enter alone carries a sale: on the code it searches, a found product moves the focus to the
    // price, and Enter there adds the item. Enter on the quantity only moves on to the price.
    connect(_codigoProduto, &QLineEdit::returnPressed, this, [this] { launch(buscarProdutoPorEan()); });
    connect(buscar, &QToolButton::clicked, this, [this] { launch(buscarProdutoPorEan()); });
    connect(lista, &QToolButton::clicked, this, [this] { launch(escolherProduto()); });
    connect(_preco, &QLineEdit::returnPressed, this, [this] { launch(adicionarItem()); });
    connect(_quantidade, &QLineEdit::returnPressed, this, [this] { focar(this, _preco); });
    connect(_adicionar, &QToolButton::clicked, this, [this] { launch(adicionarItem()); });
}

// Touches the fields alone. The chosen product and the rows belong to _estado, so they change on
// show only when the state is reset and redesenhar runs.
void ItensCupomPane::limpar()
{
    _codigoProduto->clear();
    _quantidade->setText(QStringLiteral("1"));
    _preco->clear();
}

// Reads everything from _estado and _adicionando and changes neither, so it can run at any time.
// The old name may stay in the label when nothing is chosen, because its container is hidden then.
void ItensCupomPane::redesenhar()
{
    _selecionado->setVisible(_estado.produtoSelecionado.has_value());
    if (_estado.produtoSelecionado)
        _nomeProduto->setText(nomeCurto(_estado.produtoSelecionado->nomeProduto.value_or(QString())));
    _adicionar->setEnabled(!_adicionando);
    redesenharItens();
}

void ItensCupomPane::redesenharItens()
{
    // Only the rows that changed are made again: a coupon of hundreds of lines is redrawn on
    // every keystroke and choice of the screen, and restored one line at a time.
    QStringList chaves;
    // A key holds all that a row shows, position included, plus the item's sequence number, which
    // is not shown but tells apart lines with the same text.
    chaves.reserve(_estado.itens.size());
    for (int i = 0; i < _estado.itens.size(); ++i) {
        const auto &item = _estado.itens.at(i);
        chaves << QString::number(item.sequencia) + QLatin1Char('\n') + tituloItem(i + 1, item) + QLatin1Char('\n')
                      + subtituloItem(item);
    }
    // Counts the leading rows that can stay. With five lines and the second removed, only the
    // first key still matches, since the others change their position number; iguais is 1 and rows
    // are made again from index 1.
    qsizetype iguais = 0;
    while (iguais < chaves.size() && iguais < _itensDesenhados.size() && chaves.at(iguais) == _itensDesenhados.at(iguais))
        ++iguais;
    // Both sizes must match. When the last of five lines is removed, all four keys match but five
    // rows are on show, so the surplus one still has to go.
    if (iguais == chaves.size() && iguais == _itensDesenhados.size())
        return;
    esvaziarLista(_listaItens, int(iguais));
    _itensDesenhados = chaves;
    for (int i = int(iguais); i < _estado.itens.size(); ++i) {
        const auto &item = _estado.itens.at(i);
        auto *linha = new QWidget(_listaItens->parentWidget());
        linha->setObjectName(QStringLiteral("itemCupom"));
        auto *h = new QHBoxLayout(linha);
        h->setContentsMargins(4, 2, 4, 2);
        auto *textos = new QVBoxLayout();
        textos->setSpacing(0);
        auto *titulo = new QLabel(tituloItem(i + 1, item), linha);
        titulo->setObjectName(QStringLiteral("tituloItem"));
        titulo->setTextFormat(Qt::PlainText);
        auto *sub = new QLabel(subtituloItem(item), linha);
        sub->setObjectName(QStringLiteral("subtituloItem"));
        sub->setTextFormat(Qt::PlainText);
        textos->addWidget(titulo);
        textos->addWidget(sub);
        h->addLayout(textos, 1);
        auto *remover = botaoDaTela(Icons::deletar(),
                                    ScreenReader::Venda::daLinha(QStringLiteral("Remover item"), i + 1,
                                                                 item.produto.nomeProduto.value_or(QString())),
                                    QStringLiteral("removerItem"), linha);
        h->addWidget(remover);
        // The button remembers the position, not the item. This holds because a row whose position
        // changes gets a different key and is made again with a new connection.
        connect(remover, &QToolButton::clicked, this, [this, i] { launch(removerItem(i)); });
        _listaItens->insertWidget(i, linha);
    }
}

QString ItensCupomPane::nomeCurto(const QString &nome)
{
    // A name of exactly 30 characters stays whole; one of 31 is cut to 30 and gets the dots, 33 in
    // all.
    return nome.size() > 30 ? nome.left(30) + QStringLiteral("...") : nome;
}

QString ItensCupomPane::tituloItem(int posicao, const ItemCupomBalco &item)
{
    // The line's total is the product of the two numbers, formatted only for show: 2,5 at 4,50
    // gives 11,25. The coupon's total is not summed from these texts; textoTotal takes it from
    // centavosItens.
    const QString qtd = Money::formatShortest(item.qtd).replace(QLatin1Char('.'), QLatin1Char(','));
    return QStringLiteral("#") + QString::number(posicao) + QStringLiteral(" - ") + item.produto.nomeProduto.value_or(QString())
           + QStringLiteral(" - R$ ") + duasCasas(item.preco) + QStringLiteral(" x ") + qtd + QStringLiteral(" = R$ ")
           + duasCasas(item.qtd * item.preco);
}

QString ItensCupomPane::subtituloItem(const ItemCupomBalco &item)
{
    return QStringLiteral(u"C\u00f3digo: ") + QString::number(item.produto.idProduto) + QStringLiteral(" - ")
           + (item.produto.eans.isEmpty() ? QStringLiteral(u"EAN n\u00e3o encontrado")
                                          : QStringLiteral("EAN: ") + item.produto.eans.first());
}

// The product chosen (or none): its price in the branch's point-of-sale table.
void ItensCupomPane::produtoEscolhido(const std::optional<Produto> &produto)
{
    // Without a branch there is no price table to name, so precoTabela gets an empty one. Without
    // a product the price field is set from 0.0.
    const auto filial = loginAtual().filial;
    // A counter rather than a comparison of products: choosing the same product again during a
    // post still counts as a new choice, and adicionarItem must leave it alone.
    ++_escolha;
    _estado.produtoSelecionado = produto;
    _preco->setText(duasCasas(
        produto ? CupomAberto::precoTabela(*produto, filial, filial ? filial->idTabelaPrecoPdv : std::nullopt) : 0.0));
    emit mudou();
}

QCoro::Task<> ItensCupomPane::buscarProdutoPorEan()
{
    QPointer<ItensCupomPane> self(this);
    const QString codigo = _codigoProduto->text();
    // Only an empty field is refused here; any other text is looked up as it was typed.
    if (codigo.isEmpty()) {
        co_await showErrorModal(this, QStringLiteral(u"EAN inva\u0301lido"));
        if (self)
            emit concluido();
        co_return;
    }
    std::optional<Produto> achado;
    // The reader fills a local by reference, which works because the coroutine's frame lives on
    // through the wait. Null content leaves it empty, and that is how an unknown code is told from
    // a failed request.
    FormSave::Reader ler = [&achado](const nlohmann::json &content) {
        if (!content.is_null())
            achado = Produto::fromJson(JsonRead::object(content, "produto"));
    };
    FormSave::Request pedido(FormSave::Method::get, CupomAberto::caminhoProduto(codigo, true), nlohmann::ordered_json::object(),
                             QStringLiteral("Erro ao buscar o produto"));
    pedido.awaitFailure = false;
    const auto resposta = co_await FormSave::save(this, std::move(pedido), std::move(ler));
    // A failed request ends here with the earlier choice and the typed code untouched; only an
    // answer without a product clears them below.
    if (!resposta || !self)
        co_return;
    if (!achado) {
        _estado.produtoSelecionado.reset();
        _preco->clear();
        _codigoProduto->clear();
        emit mudou();
        co_await showErrorModal(this, QStringLiteral("Produto nao encontrado"));
        if (self)
            emit concluido();
        co_return;
    }
    // The choice comes first, as it fills the price and emits mudou, so that the price field is on
    // show before the focus goes to it.
    produtoEscolhido(achado);
    // The price is filled: a second Enter adds the item.
    focar(this, _preco);
    dizerProdutoEscolhido();
}

// The product found is told to screen readers once the focus is on its price: the focus names
// the price, and the product's name is shown above it, which a reader would never say.
void ItensCupomPane::dizerProdutoEscolhido()
{
    if (_estado.produtoSelecionado)
        ScreenReader::announce(this, _estado.produtoSelecionado->nomeProduto.value_or(QString()) + QLatin1Char('.'));
}

QCoro::Task<> ItensCupomPane::escolherProduto()
{
    QPointer<ItensCupomPane> self(this);
    try {
        const auto produto = co_await showBuscarProdutoByEan(this);
        if (!self)
            co_return;
        // A list closed without a product passes here too: the earlier choice is dropped and the
        // price goes back to zero.
        produtoEscolhido(produto);
        if (produto) {
            focar(this, _preco);
            dizerProdutoEscolhido();
        } else {
            emit concluido();
        }
    } catch (const std::exception &e) {
        // C++ allows no co_await inside a catch block, so the error dialog is launched on its own
        // instead of being awaited.
        qDebug().noquote() << QStringLiteral("Erro ao selecionar produto: ") + errorText(e);
        if (self)
            launch(showErrorModal(this, QStringLiteral("Erro ao selecionar produto")));
    }
}

QCoro::Task<> ItensCupomPane::adicionarItem()
{
    // One item at a time: a second Enter or click while the first is posted adds nothing.
    if (_adicionando)
        co_return;
    QPointer<ItensCupomPane> self(this);

    const auto qtd = Money::parseDecimal(_quantidade->text());
    const auto precoDigitado = Money::parseDecimal(_preco->text());
    // The first failure is the one shown, and the order matters: the EAN check dereferences the
    // chosen product, so it must follow the check that there is one. A quantity must be above
    // zero, while a price of zero passes.
    const auto falha = FormKit::Checks()
                           .require([&] { return qtd && *qtd > 0; }, QStringLiteral(u"Quantidade inva\u0301lida"))
                           .require([&] { return precoDigitado && *precoDigitado >= 0; }, QStringLiteral(u"Prec\u0327o inva\u0301lido"))
                           .require([&] { return _estado.produtoSelecionado.has_value(); },
                                    QStringLiteral(u"Produto na\u0303o selecionado"))
                           .require([&] { return !_estado.produtoSelecionado->eans.isEmpty(); }, QStringLiteral("Produto sem EAN"))
                           .require([&] { return _estado.cupomConfere && _estado.numCupom; }, CupomAberto::textoCupomIncompleto())
                           .firstFailure();
    if (falha) {
        co_await showErrorModal(this, *falha);
        co_return;
    }

    // Whatever ends the post, the add control is given back.
    const Ocupado ocupado(this, _adicionando, [this] { emit mudou(); });

    // What the item was made of: the cashier (or a scanner) may type the next code, or find
    // the next product, while the post runs, and that must survive its success.
    const QString codigoUsado = _codigoProduto->text();
    const QString qtdUsada = _quantidade->text();
    const QString precoUsado = _preco->text();
    const quint64 escolhaUsada = _escolha;

    ItemCupomBalco item;
    // The item is a copy, so a product chosen while the post runs cannot change what is sent or
    // recorded.
    item.produto = *_estado.produtoSelecionado;
    // The price is brought to whole cents before use, so the posted line, the recorded one and the
    // announcement share one value. If fromReais gives nothing, the number stays as typed.
    item.preco = Centavos::fromReais(*precoDigitado) ? Centavos::fromReais(*precoDigitado)->reais() : *precoDigitado;
    item.qtd = *qtd;
    // The number is fixed before the first wait; the post and the recorded line carry the same
    // one, and removerItem later finds the line by it.
    item.sequencia = _estado.proximaSequenciaItem();

    // A failure to read the device facts goes to the error guard: nothing is sent.
    const FatosDispositivo fatos = co_await fatosDispositivo(ParaPedido::item);
    if (!self)
        co_return;

    // Read after the device facts have arrived, so a CPF typed during that wait is still included.
    // The body then works on copies of item, CPF and facts.
    const QString cpf = _cpf();
    std::function<nlohmann::ordered_json()> corpo = [this, item, cpf, fatos] {
        return _estado.corpoVendaItem(loginAtual(), item.produto, item.qtd, item.preco, item.sequencia, cpf, fatos);
    };
    FormSave::Request pedido(FormSave::Method::post, CupomAberto::caminhoItem(), nlohmann::ordered_json::object(),
                             QStringLiteral("Erro ao adicionar o item"));
    pedido.makeBody = std::move(corpo);
    pedido.waiting = false;
    pedido.awaitFailure = false;
    const auto resposta = co_await FormSave::save(this, std::move(pedido));
    // After a failure nothing is recorded and the fields keep their text, so the cashier can try
    // again; leaving the scope frees the add button.
    if (!resposta || !self)
        co_return;
    _estado.itemRegistrado(item);
    bool intocado = true;
    // Quantity and price belong to the chosen product, so they are reset only if no other was
    // chosen meanwhile, and then only where the text is unchanged.
    if (_escolha == escolhaUsada) {
        _estado.produtoSelecionado.reset();
        if (_quantidade->text() == qtdUsada)
            _quantidade->setText(QStringLiteral("1"));
        if (_preco->text() == precoUsado)
            _preco->clear();
    } else {
        intocado = false;
    }
    // The code is judged apart from the choice. If the next code was typed during the post but not
    // yet searched, it stays, while the used product, quantity and price above are still cleared.
    if (_codigoProduto->text() == codigoUsado)
        _codigoProduto->clear();
    else
        intocado = false;
    // Freed by hand before the signals, so that this redraw already enables the button; the guard
    // would do it only at the end, after the focus had moved.
    _adicionando = false;
    emit mudou();
    // The focus moves (selecting what the field holds) only when nothing new was typed.
    if (intocado)
        emit concluido();
    // Told after the focus has moved, or the field's own name would cut it off.
    ScreenReader::announce(this, ScreenReader::Venda::itemAdicionado(item.produto.nomeProduto.value_or(QString()),
                                                                     quantidadeFalada(item.qtd),
                                                                     QStringLiteral("R$ ") + duasCasas(item.qtd * item.preco),
                                                                     textoTotal()));
}

QString ItensCupomPane::textoTotal() const
{
    // Summed in cents from the state, so it must be called after the line was added or removed to
    // tell the new total.
    return QStringLiteral("R$ ") + duasCasas(_estado.centavosItens().reais());
}

QCoro::Task<> ItensCupomPane::removerItem(int index)
{
    // The position comes from a row drawn earlier and may no longer exist, in which case nothing
    // is sent.
    if (index < 0 || index >= _estado.itens.size())
        co_return;
    QPointer<ItensCupomPane> self(this);
    // A copy, because the list may change during the wait and a reference into it could then
    // dangle.
    const ItemCupomBalco linha = _estado.itens.at(index);
    std::function<nlohmann::ordered_json()> corpo = [this, linha] {
        return _estado.corpoRemoverItem(loginAtual(), linha, QDateTime::currentDateTime());
    };
    FormSave::Request pedido(FormSave::Method::del, CupomAberto::caminhoItem(), nlohmann::ordered_json::object(),
                             QStringLiteral("Erro ao remover o item"));
    pedido.makeBody = std::move(corpo);
    pedido.awaitFailure = false;
    const auto resposta = co_await FormSave::save(this, std::move(pedido));
    // If the delete fails the line stays in the state, and so on the screen, matching what the
    // server still holds.
    if (!resposta || !self)
        co_return;
    // Lines may have moved meanwhile: the one removed is found by its number.
    _estado.retirarItem(linha.sequencia);
    emit mudou();
    emit concluido();
    ScreenReader::announce(this, ScreenReader::Venda::itemRemovido(linha.produto.nomeProduto.value_or(QString()), textoTotal()));
}
