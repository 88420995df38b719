/*
 * Runs the sheet on which a branch, items and payments become a posted NFC-e. The widgets are
 * built once; after that an action changes the inherited NfceFormDados state first, redraws from
 * it, and then tells screen readers what changed. Item and payment cards are thrown away and
 * rebuilt when their list changes, whereas typing in a card refreshes the totals but leaves the
 * cards alone. Operations that wait for the network or a dialog are coroutines, which check that
 * the form still exists before they touch it again. Issuing ends with an emptied form, or with a
 * blocked one when the server's answer cannot be read.
 */
#include "pages/erp/nfce_form.h"

#include "core/app_error.h"
#include "core/money.h"
#include "core/origem_documento.h"
#include "models/json_read.h"
#include "pages/form_save.h"
#include "providers/app_controller.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "widgets/bottom_sheet.h"
#include "widgets/buscar_produto_modal.h"
#include "widgets/focus_rows.h"
#include "widgets/form_kit.h"
#include "widgets/labelled_field.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/masked_input.h"
#include "widgets/modais.h"
#include "widgets/modal_ticket_nfce.h"
#include "widgets/screen_reader.h"

#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString kFalhaEmitir = QStringLiteral("Ocorreu um erro ao tentar emitir a NFCe");
const QString kFalhaProduto = QStringLiteral("Erro ao buscar o produto");
// How long typing in a line's "Qtd" pauses before its new total is told.
constexpr int kPausaDaDigitacaoMs = 600;

QLabel *rotulo(const QString &texto, QWidget *pai, const QString &nome = QString(), bool negrito = false)
{
    return FormKit::plainLabel(texto, pai, {.objectName = nome, .bold = negrito});
}

QLineEdit *campoNumerico(QWidget *pai, const QString &nome)
{
    auto *c = new QLineEdit(pai);
    c->setObjectName(nome);
    c->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return c;
}

// Auto-default is off because Qt lets Enter press such a button inside a dialog, and Enter in the
// product code field must start the search without also cancelling or issuing.
QPushButton *botao(const QString &texto, const QString &cor, const QString &nome, QWidget *pai)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    b->setMinimumHeight(40);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                    " padding: 0 20px; font-weight: bold; }")
                         .arg(cor));
    return b;
}

} // namespace

// --- The sheet ---------------------------------------------------------------------------

QCoro::Task<> NFCeForm::show(QWidget *context)
{
    auto *sheet = new BottomSheet(context, 16);
    sheet->setObjectName(QStringLiteral("nfceSheet"));
    sheet->setAccessibleName(QStringLiteral("NFC-e"));
    auto *form = new _NFCeFormState();
    sheet->setBody(form);
    sheet->setActions(form->acoes());
    QObject::connect(form, &_NFCeFormState::fecharSolicitado, sheet, [sheet] { sheet->finish(QDialog::Accepted); });
    co_await ModalDialog::openAndWait(sheet);
}

// The order matters: montar fills the branch combo from filiais once, so the list must be in place
// before it, and redesenhar writes to widgets that montar creates. Without a logged employee the
// branch list gets nothing here, and the form stays on its prompt.
_NFCeFormState::_NFCeFormState(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("nfceForm"));
    if (const auto &f = AppController::instance().funcionario)
        filiais = f->filiais;
    montar();
    redesenhar();
}

// Creates the widgets and connections once. Texts, visibility and the chosen payment method are
// left to redesenhar, so nothing here reads the totals.
void _NFCeFormState::montar()
{
    setStyleSheet(QStringLiteral("QLineEdit, QComboBox { border: 1px solid #79747E; border-radius: 6px; padding: 0 10px;"
                                 " min-height: 36px; font-size: 14px; }"
                                 " QFrame#itemNfce, QFrame#pagamentoNfce { border: 1px solid #CAC4D0; border-radius: 10px; }"));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(16, 16, 16, 8);
    raiz->setSpacing(10);

    _filial = new QComboBox(this);
    _filial->setObjectName(QStringLiteral("filial"));
    FormKit::Choices<int> escolhas;
    for (const auto &f : filiais)
        escolhas.append({f.nomeFantasia.value_or(QString()), f.idFilial});
    FormKit::fill<int>(_filial, escolhas, std::nullopt);
    FormKit::onChosen<int>(_filial, this, [this](int id) { escolherFilial(id); });
    raiz->addWidget(new FormKit::LabelledField(QStringLiteral("Filial"), _filial, this));

    cpfController = new MaskedInput(QStringLiteral("###.###.###-##"), this);
    cpfController->setObjectName(QStringLiteral("cpf"));
    cpfController->setInputMethodHints(Qt::ImhDigitsOnly);
    raiz->addWidget(new FormKit::LabelledField(QStringLiteral("CPF"), cpfController, this));

    // The order of the pages is relied on by redesenhar: index 0 is the prompt to choose a branch,
    // index 1 the receipt itself. Items can thus be added from the screen only after a branch is
    // there to price them.
    _corpo = new QStackedWidget(this);
    auto *semFilial = rotulo(QStringLiteral("Selecione uma filial para continuar ..."), _corpo, QStringLiteral("semFilial"));
    _corpo->addWidget(semFilial);

    auto *conteudo = new QWidget(_corpo);
    auto *c = new QVBoxLayout(conteudo);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(10);
    c->addWidget(rotulo(QStringLiteral("Itens da nota:"), conteudo, QString(), true));
    auto *linhaCodigo = new QHBoxLayout();
    codigoProdutoController = campoNumerico(conteudo, QStringLiteral("codigoProduto"));
    linhaCodigo->addWidget(new FormKit::LabelledField(QStringLiteral("Código do Produto"), codigoProdutoController, conteudo), 1);
    auto *buscar = FormKit::iconButton(Icons::busca(), QStringLiteral("Buscar produto pelo código"), conteudo);
    buscar->setObjectName(QStringLiteral("buscarProduto"));
    auto *seletor = FormKit::iconButton(Icons::lista(), QStringLiteral("Escolher produto na lista"), conteudo);
    seletor->setObjectName(QStringLiteral("listaProdutos"));
    linhaCodigo->addWidget(buscar, 0, Qt::AlignBottom);
    linhaCodigo->addWidget(seletor, 0, Qt::AlignBottom);
    c->addLayout(linhaCodigo);
    connect(codigoProdutoController, &QLineEdit::returnPressed, this, [this] { launch(buscarProdutoPorEan()); });
    connect(buscar, &QToolButton::clicked, this, [this] { launch(buscarProdutoPorEan()); });
    connect(seletor, &QToolButton::clicked, this, [this] { launch(buscarProdutoNoSeletor()); });

    // Empty for now: redesenharItens fills this layout with one card per item, and _pagamentos
    // below works the same way for payments.
    _itens = new QVBoxLayout();
    _itens->setSpacing(8);
    c->addLayout(_itens);

    auto *linhaTotais = new QHBoxLayout();
    _subtotal = rotulo(QString(), conteudo, QStringLiteral("subtotal"));
    _desconto = rotulo(QString(), conteudo, QStringLiteral("totalDesconto"));
    _total = rotulo(QString(), conteudo, QStringLiteral("totalNota"), true);
    linhaTotais->addWidget(_subtotal);
    linhaTotais->addWidget(_desconto);
    linhaTotais->addWidget(_total);
    linhaTotais->addStretch(1);
    c->addLayout(linhaTotais);

    _forma = new QComboBox(conteudo);
    _forma->setObjectName(QStringLiteral("formaPagamento"));
    // activated fires on a choice by the user, even of the entry already shown, and not when code
    // changes the index. Choosing the same method again therefore refills the amount, and the
    // refill in redesenhar never counts as a choice.
    connect(_forma, &QComboBox::activated, this, [this](int i) { escolherFormaPagamento(i); });
    c->addWidget(new FormKit::LabelledField(QStringLiteral("Forma de pagamento"), _forma, conteudo));
    auto *linhaValor = new QHBoxLayout();
    valorController = campoNumerico(conteudo, QStringLiteral("valor"));
    linhaValor->addWidget(new FormKit::LabelledField(QStringLiteral("Valor"), valorController, conteudo), 1);
    auto *adicionar = FormKit::iconButton(Icons::mais(), QStringLiteral("Adicionar forma de pagamento"), conteudo);
    adicionar->setObjectName(QStringLiteral("adicionarPagamento"));
    linhaValor->addWidget(adicionar, 0, Qt::AlignBottom);
    c->addLayout(linhaValor);
    connect(adicionar, &QToolButton::clicked, this, [this] { launch(adicionarPagamento()); });

    _pagamentos = new QVBoxLayout();
    _pagamentos->setSpacing(8);
    c->addLayout(_pagamentos);

    auto *linhaPagos = new QHBoxLayout();
    _totalPagamentos = rotulo(QString(), conteudo, QStringLiteral("totalPagamentos"));
    _troco = rotulo(QString(), conteudo, QStringLiteral("troco"));
    _restante = rotulo(QString(), conteudo, QStringLiteral("valorRestante"), true);
    linhaPagos->addWidget(_totalPagamentos);
    linhaPagos->addWidget(_troco);
    linhaPagos->addWidget(_restante);
    linhaPagos->addStretch(1);
    c->addLayout(linhaPagos);
    _corpo->addWidget(conteudo);
    raiz->addWidget(_corpo);
    // Shown once a branch is chosen: a review of the screen reads it, the totals among it.
    ScreenReader::renewWhenShown(conteudo);
    raiz->addStretch(1);

    // Has no parent here, since the buttons sit in the sheet's action area and not in the form's
    // layout; acoes() gives it to NFCeForm::show, which passes it on. The buttons still act on
    // this form through the connections below.
    _acoes = new QWidget();
    auto *a = new QHBoxLayout(_acoes);
    a->setContentsMargins(0, 8, 0, 8);
    a->addStretch(1);
    auto *cancelarBotao = botao(QStringLiteral("Cancelar"), QStringLiteral("#D32F2F"), QStringLiteral("cancelar"), _acoes);
    _emitir = botao(QStringLiteral("Emitir NFCe"), QStringLiteral("#388E3C"), QStringLiteral("emitir"), _acoes);
    a->addWidget(cancelarBotao);
    a->addWidget(_emitir);
    ScreenReader::renewWhenShown(_emitir);
    connect(cancelarBotao, &QPushButton::clicked, this, [this] { launch(cancelar()); });
    connect(_emitir, &QPushButton::clicked, this, [this] { launch(emitir()); });
}

// Brings everything except the item and payment cards in line with the state. It may run at each
// keystroke in a card, so it must not rebuild the cards: that would destroy the field being typed
// in. After a change to the list of items or payments, the matching card redraw has to be called
// as well.
void _NFCeFormState::redesenhar()
{
    _corpo->setCurrentIndex(filialSelecionada ? 1 : 0);
    _emitir->setVisible(filialSelecionada.has_value());
    _emitir->setEnabled(!emissaoIncerta);
    // Clearing and refilling the combo changes its current index several times; blocked, these
    // steps do not reach listeners as if the user had made them.
    const QSignalBlocker bloqueio(_forma);
    _forma->clear();
    for (const auto &f : formasPagamentos)
        _forma->addItem(f.formaPagamento.value_or(QString()));
    // Matched by id, because the list may have been loaded again since the choice was made and
    // positions can differ. With nothing chosen the index stays -1 and the combo shows no method,
    // as happens after each accepted payment.
    int atual = -1;
    if (formaPagamentoSelecionada)
        for (int i = 0; i < formasPagamentos.size(); ++i)
            if (formasPagamentos.at(i).idFormaPagamentoFilal == formaPagamentoSelecionada->idFormaPagamentoFilal) {
                atual = i;
                break;
            }
    _forma->setCurrentIndex(atual);
    redesenharTotais();
    // The height changes with the page and the number of cards. While the constructor runs for
    // NFCeForm::show the form is not yet in a sheet, so the cast gives null and the step is
    // skipped.
    if (auto *sheet = qobject_cast<BottomSheet *>(window()))
        sheet->fitContent();
}

void _NFCeFormState::redesenharTotais()
{
    _subtotal->setText(QStringLiteral("Subtotal: ") + totais.subtotal.texto());
    _desconto->setText(QStringLiteral("Desconto: ") + totais.totalDesconto.texto());
    _total->setText(QStringLiteral("Total: ") + totais.totalNota.texto());
    _totalPagamentos->setText(QStringLiteral("Total dos pagamentos: ") + totais.totalPagamentos.texto());
    _troco->setText(QStringLiteral("Troco: ") + totais.troco.texto());
    _restante->setText(QStringLiteral("Restante a pagar: ") + totais.valorRestante.texto());
}

// Rebuilds the cards from itens. The handlers of a card capture its position, so this must run
// after any insertion or removal: with old cards left in place after removing item 1, the card of
// item 2 would still write to index 1, which by then holds the former item 3.
void _NFCeFormState::redesenharItens()
{
    // The focus on a line goes to the line now in its place, or to the code that adds lines.
    const auto foco = FocusRows::withFocus(_itens);
    // takeAt hands over the layout item but not the widget inside it, so the two are disposed of
    // separately. The widget goes through deleteLater, because a redraw can be started by a signal
    // from within the very card it replaces.
    while (auto *item = _itens->takeAt(0)) {
        if (auto *w = item->widget()) {
            // A quantity's total not yet told is that of a line now drawn anew.
            for (auto *aviso : w->findChildren<QTimer *>())
                aviso->stop();
            w->deleteLater();
        }
        delete item;
    }
    for (int i = 0; i < itens.size(); ++i) {
        const QString nome = itens.at(i).produto.nomeProduto.value_or(QString());
        auto *cartao = new QFrame(this);
        cartao->setObjectName(QStringLiteral("itemNfce"));
        auto *l = new QVBoxLayout(cartao);
        l->setContentsMargins(10, 6, 6, 8);
        auto *topo = new QHBoxLayout();
        topo->addWidget(rotulo(nome, cartao, QStringLiteral("nomeProduto")), 1);
        auto *remover =
            FormKit::iconButton(Icons::deletar(), ScreenReader::Venda::daLinha(QStringLiteral("Remover item"), i + 1, nome), cartao);
        remover->setObjectName(QStringLiteral("removerItem"));
        topo->addWidget(remover);
        l->addLayout(topo);
        auto *campos = new QHBoxLayout();
        // Pairs a label and an object name with the NFCeItem text it edits. The pointer to member
        // lets one loop build the three fields and one handler store into the right one.
        struct Campo
        {
            const char *rotulo;
            const char *nome;
            QString NFCeItem::*texto;
        };
        for (const Campo &campo : {Campo{"Qtd", "quantidade", &NFCeItem::quantidade}, Campo{"Preço", "preco", &NFCeItem::preco},
                                   Campo{"Desconto", "desconto", &NFCeItem::desconto}}) {
            auto *edit = campoNumerico(cartao, QString::fromLatin1(campo.nome));
            edit->setText(itens.at(i).*campo.texto);
            const auto membro = campo.texto;
            // textEdited reports typing only, so the setText above does not come back as an edit.
            // The text is stored as typed, even when it is not a number yet: the totals count it
            // as 0 meanwhile, and primeiraFalha refuses it when issuing. The bound check covers a
            // card that outlives its item until its deferred deletion.
            connect(edit, &QLineEdit::textEdited, this, [this, i, membro](const QString &t) {
                if (i < itens.size()) {
                    itens[i].*membro = t;
                    recalcularTotais();
                }
            });
            const QString rotuloCampo = QString::fromUtf8(campo.rotulo);
            campos->addWidget(new FormKit::LabelledField(rotuloCampo, edit, cartao));
            // Every line has its "Qtd", "Preço" and "Desconto": the name says whose they are.
            edit->setAccessibleName(ScreenReader::Venda::daLinha(rotuloCampo + QStringLiteral(" do item"), i + 1, nome));
            if (membro == &NFCeItem::quantidade) {
                // The new total is told once the typing pauses: told at each keystroke, it would
                // cut off the digit a reader echoes and say a total per digit.
                auto *aviso = new QTimer(edit);
                aviso->setSingleShot(true);
                aviso->setInterval(kPausaDaDigitacaoMs);
                // Starting a running timer restarts it: keystrokes at 0 ms and 400 ms lead to one
                // announcement, at about 1000 ms. The overload without arguments is picked because
                // start also has one that takes an interval.
                connect(edit, &QLineEdit::textEdited, aviso, qOverload<>(&QTimer::start));
                connect(aviso, &QTimer::timeout, this, [this, i] {
                    if (i >= itens.size())
                        return;
                    const NFCeItem &item = itens.at(i);
                    // Speaks the quantity that the total was worked out with: a text that does not
                    // parse counts as 0 in the totals, so "0" is told and not the text.
                    const QString quantidade = Money::parseDecimal(item.quantidade) ? item.quantidade.trimmed() : QStringLiteral("0");
                    ScreenReader::announce(this, ScreenReader::Venda::quantidadeAlterada(item.produto.nomeProduto.value_or(QString()),
                                                                                         quantidade, totais.totalNota.textoReais()));
                });
            }
        }
        l->addLayout(campos);
        connect(remover, &QToolButton::clicked, this, [this, i] { launch(removerItem(i)); });
        _itens->addWidget(cartao);
    }
    FocusRows::giveBack(_itens, int(itens.size()), foco, codigoProdutoController);
}

// Same scheme as redesenharItens, with the position captured by each remove button. Here the
// deferred deletion is essential: removerPagamento runs directly inside the button's clicked
// signal, and deleting the card at once would destroy the button while it is still emitting.
void _NFCeFormState::redesenharPagamentos()
{
    const auto foco = FocusRows::withFocus(_pagamentos);
    while (auto *item = _pagamentos->takeAt(0)) {
        if (auto *w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (int i = 0; i < pagamentos.size(); ++i) {
        auto *cartao = new QFrame(this);
        cartao->setObjectName(QStringLiteral("pagamentoNfce"));
        auto *l = new QHBoxLayout(cartao);
        l->setContentsMargins(10, 4, 6, 4);
        l->addWidget(rotulo(pagamentos.at(i).formaPagamento.formaPagamento.value_or(QString()), cartao, QStringLiteral("nomeForma")), 1);
        // Shown as the rounded amount that calcular also adds up, so the lines agree with the
        // total of payments below them.
        const auto valor = Centavos::fromReaisOr(pagamentos.at(i).valor);
        l->addWidget(rotulo(valor.textoReais(), cartao, QStringLiteral("valorForma")));
        auto *remover = FormKit::iconButton(
            Icons::deletar(),
            ScreenReader::Venda::daLinha(QStringLiteral("Remover forma de pagamento"), i + 1,
                                         pagamentos.at(i).formaPagamento.formaPagamento.value_or(QString())),
            cartao);
        remover->setObjectName(QStringLiteral("removerPagamento"));
        l->addWidget(remover);
        connect(remover, &QToolButton::clicked, this, [this, i] { removerPagamento(i); });
        _pagamentos->addWidget(cartao);
    }
    FocusRows::giveBack(_pagamentos, int(pagamentos.size()), foco, _forma);
}

// --- Operations --------------------------------------------------------------------------

void _NFCeFormState::escolherFilial(int idFilial)
{
    // Items, payments and a chosen method stay; the items keep the prices they were given.
    for (const auto &f : filiais)
        if (f.idFilial == idFilial) {
            filialSelecionada = f;
            break;
        }
    // Drawn before the methods are requested, so the receipt appears at once; methods loaded for
    // an earlier branch stay on offer until the reply replaces them.
    redesenhar();
    launch(getFormasPagamentos());
}

// Loads the payment methods of the chosen branch and redraws the combo from them.
QCoro::Task<> _NFCeFormState::getFormasPagamentos()
{
    // The form can be destroyed while a coroutine is suspended. QPointer turns null when that
    // happens, so it is tested after the wait and before any member is used; the other coroutines
    // here follow the same rule.
    QPointer<_NFCeFormState> self(this);
    if (!filialSelecionada)
        co_return;
    try {
        const QString path =
            ApiQuery(QStringLiteral("FormasPagamentos/FormasPagamentos")).add("idFilial", filialSelecionada->idFilial).toString();
        const auto reply = co_await HttpService().get(path);
        if (!self)
            co_return;
        if (!reply.is_array())
            throw AppError(QStringLiteral("a resposta não é uma lista"));
        // Read into a local list and moved over at the end: if fromJson throws on the third entry,
        // the methods already on offer remain whole instead of being replaced by two.
        QList<FormasPagamentos> lista;
        for (const auto &item : reply)
            lista.append(FormasPagamentos::fromJson(item));
        formasPagamentos = std::move(lista);
        redesenhar();
    } catch (const std::exception &e) {
        // The user sees nothing: the methods already offered stay.
        qDebug().noquote() << QStringLiteral("Erro ao carregar as formas de pagamento: ") + errorText(e);
    }
}

// Offers the amount still missing as the value: with a total of 50 reais and 20 paid, the field
// gets 30. The index can be used directly because redesenhar fills the combo in the order of
// formasPagamentos.
void _NFCeFormState::escolherFormaPagamento(int indice)
{
    if (indice < 0 || indice >= formasPagamentos.size())
        return;
    formaPagamentoSelecionada = formasPagamentos.at(indice);
    valorController->setText(totais.valorRestante.texto());
}

// The state appends the item and recalculates before anything is drawn or told, so the new card,
// the labels and the announcement share the same totals. last() is the item just added, and the
// list cannot be empty here.
void _NFCeFormState::adicionarItem(const Produto &produto)
{
    NfceFormDados::adicionarItem(produto);
    redesenharItens();
    redesenhar();
    const NFCeItem &item = itens.last();
    ScreenReader::announce(this, ScreenReader::Venda::itemAdicionado(item.produto.nomeProduto.value_or(QString()), item.quantidade,
                                                                     QStringLiteral("R$ ") + item.preco,
                                                                     totais.totalNota.textoReais()));
}

// Call it after the totals have been recalculated, since the balance is read from them. Change is
// passed on only when there is some; otherwise it is absent, which is different from telling a
// change of zero.
void _NFCeFormState::anunciarPagamentos(const QString &mudanca)
{
    ScreenReader::announce(this, ScreenReader::Venda::comSaldo(mudanca,
                                                               totais.troco > Centavos() ? std::optional(totais.troco.textoReais())
                                                                                         : std::nullopt,
                                                               totais.valorRestante.textoReais()));
}

// Looks up the typed code and adds the product found. There are three outcomes to keep apart: a
// failed request or unreadable product, an answer of null meaning there is no such product, and a
// product.
QCoro::Task<> _NFCeFormState::buscarProdutoPorEan()
{
    QPointer<_NFCeFormState> self(this);
    const QString codigo = codigoProdutoController->text();
    if (codigo.isEmpty()) {
        Callback nada = [] {};
        co_await showErrorModal(this, QStringLiteral(u"EAN inva\u0301lido"), std::move(nada));
        co_return;
    }
    auto espera = showLoadingModal(this);
    // Stays empty if the request throws, which sets that case apart from a null answer. The error
    // dialog has to wait until after the catch block, because C++ does not allow co_await inside a
    // handler.
    std::optional<nlohmann::json> reply;
    try {
        const QString path = ApiQuery(QStringLiteral("produtos/Produtos"))
                                 .add("unico", true)
                                 .add("eanProdutos", codigo)
                                 .add("buscaEan", true)
                                 .toString();
        reply = co_await HttpService().get(path);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Erro ao buscar o produto: ") + errorText(e);
    }
    // Placed after the try block so that the loading dialog is closed on success and on failure
    // alike, and before the form is checked, so it closes even if the form is gone.
    espera.close();
    if (!self)
        co_return;
    std::optional<Produto> produto;
    // No reply at all counts as a failure; a null reply skips the parsing below and leaves both
    // falhou false and produto empty, which leads to the not-found message.
    bool falhou = !reply;
    if (reply && !reply->is_null()) {
        try {
            produto = Produto::fromJson(*reply);
        } catch (const std::exception &e) {
            qDebug().noquote() << QStringLiteral("Erro ao ler o produto: ") + errorText(e);
            falhou = true;
        }
    }
    if (falhou) {
        Callback nada = [] {};
        co_await showErrorModal(this, kFalhaProduto, std::move(nada));
        co_return;
    }
    if (!produto) {
        // A code that matched nothing is cleared for the next one, whereas a failed lookup above
        // leaves it in the field to be tried again.
        codigoProdutoController->clear();
        Callback nada = [] {};
        co_await showErrorModal(this, QStringLiteral("Produto nao encontrado"), std::move(nada));
        co_return;
    }
    adicionarItem(*produto);
}

// Adds the product picked from the list dialog. An empty result without an error means nothing was
// picked, and the form stays as it is. The error text is kept in falha because the dialog that
// shows it cannot be awaited inside the catch block.
QCoro::Task<> _NFCeFormState::buscarProdutoNoSeletor()
{
    QPointer<_NFCeFormState> self(this);
    std::optional<Produto> produto;
    std::optional<QString> falha;
    try {
        produto = co_await showBuscarProdutoByEan(this);
    } catch (const std::exception &e) {
        falha = errorText(e);
    }
    if (!self)
        co_return;
    if (falha) {
        Callback nada = [] {};
        co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao tentar buscar o produto ") + *falha, std::move(nada));
        co_return;
    }
    if (produto)
        adicionarItem(*produto);
}

// Asks first, then checks the position again, since the list may have become shorter while the
// question was open. The name is copied before removeAt, as the announcement needs it once the
// item is gone.
QCoro::Task<> _NFCeFormState::removerItem(int indice)
{
    QPointer<_NFCeFormState> self(this);
    const bool confirmado = co_await askConfirm(this, QStringLiteral("Deseja realmente remover o item?"));
    if (!self || !confirmado || indice >= itens.size())
        co_return;
    const QString nome = itens.at(indice).produto.nomeProduto.value_or(QString());
    itens.removeAt(indice);
    redesenharItens();
    recalcularTotais();
    ScreenReader::announce(this, ScreenReader::Venda::itemRemovido(nome, totais.totalNota.textoReais()));
}

// Adds the typed amount under the chosen method and shows the refusal, if there is one. The early
// return is needed because the state's adicionarPagamento also answers with no error when no
// method is chosen, which would be announced here as a payment added.
QCoro::Task<> _NFCeFormState::adicionarPagamento()
{
    if (!formaPagamentoSelecionada)
        co_return;
    std::optional<QString> erro;
    try {
        // Read before the call below, which resets formaPagamentoSelecionada when it accepts the
        // payment.
        const QString forma = formaPagamentoSelecionada->formaPagamento.value_or(QString());
        // Text that is not a number becomes 0, which the state then refuses with its message about
        // amounts having to be greater than zero.
        const double valor = NFCeCalculo::numero(valorController->text());
        erro = NfceFormDados::adicionarPagamento(valor);
        if (!erro) {
            valorController->clear();
            redesenharPagamentos();
            redesenhar();
            anunciarPagamentos(ScreenReader::Venda::pagamentoAdicionado(forma, Centavos::fromReaisOr(valor).textoReais()));
        }
    } catch (const std::exception &e) {
        erro = QStringLiteral("Ocorreu um erro ao tentar adicionar uma forma de pagamento ") + errorText(e);
    }
    if (erro) {
        Callback nada = [] {};
        co_await showErrorModal(this, *erro, std::move(nada));
    }
}

// The name is taken before the removal, for the announcement, and therefore needs its own bound
// check; a position outside the list is then turned down by the state, and nothing is redrawn or
// told.
void _NFCeFormState::removerPagamento(int indice)
{
    const QString forma = indice >= 0 && indice < pagamentos.size()
                              ? pagamentos.at(indice).formaPagamento.formaPagamento.value_or(QString())
                              : QString();
    if (!NfceFormDados::removerPagamento(indice))
        return;
    redesenharPagamentos();
    redesenhar();
    anunciarPagamentos(ScreenReader::Venda::pagamentoRemovido(forma));
}

// For edits within a card: totals and labels change while the cards stay, so the field being typed
// in keeps its focus and cursor.
void _NFCeFormState::recalcularTotais()
{
    recalcular();
    redesenhar();
}

// The CPF lives only in its field and not in the state, so it is joined to the rest here.
nlohmann::ordered_json _NFCeFormState::corpo() const { return corpoNfce(cpfController->text()); }

// Used both when the unreadable answer arrives and when issuing is tried again, so the user gets
// the same advice each time.
QString _NFCeFormState::textoEmissaoIncerta()
{
    return QStringLiteral(u"A NFC-e pode ter sido emitida, mas a resposta do servidor n\u00e3o p\u00f4de ser lida. Confira a lista "
                          u"de cupons fiscais antes de emitir esta venda novamente.");
}

// Checks the form, asks for confirmation, posts the receipt and reads the answer. A request that
// does not succeed leaves the sale as typed, so it can be tried again; an accepted one with an
// unreadable answer blocks the form; a readable one opens the document and empties the form.
QCoro::Task<> _NFCeFormState::emitir()
{
    QPointer<_NFCeFormState> self(this);
    if (emissaoIncerta) {
        // The same sale is not issued twice from here: the list says whether it was.
        Callback nada = [] {};
        co_await showErrorModal(this, textoEmissaoIncerta(), std::move(nada));
        co_return;
    }
    if (const auto erro = primeiraFalha()) {
        Callback nada = [] {};
        co_await showErrorModal(this, *erro, std::move(nada));
        co_return;
    }
    const bool confirmado = co_await askConfirm(this, QStringLiteral("Deseja realmente emitir o cupom fiscal?"));
    if (!self || !confirmado)
        co_return;

    struct Emitida
    {
        QString numNota;
        QString pdf;
    };
    // Filled by the reader below and inspected after the save. Shared ownership keeps it valid for
    // as long as either side holds it, and its staying empty after a successful save is the mark
    // of an unreadable answer.
    auto emitida = std::make_shared<std::optional<Emitida>>();
    // Never throws: a reply that cannot be read is not a failed request, since the server
    // answered that it took it.
    FormSave::Reader ler = [emitida](const nlohmann::json &reply) {
        try {
            if (!reply.is_object() || !reply.contains("nfce") || !reply.at("nfce").is_string() || !reply.contains("pdf")
                || !reply.at("pdf").is_string())
                return;
            const auto pdf = reply.at("pdf").get<std::string>();
            // "nfce" is a string that itself contains JSON, so it is parsed a second time. An
            // invalid text throws and ends in the catch below, with emitida left empty.
            const auto nfce = nlohmann::json::parse(reply.at("nfce").get<std::string>());
            if (pdf.empty() || !nfce.is_object())
                return;
            // The number may come as text or as a JSON number: both "123" and 123 give 123. A
            // missing number does not make the answer unreadable; only the texts built from it
            // lack it.
            QString n;
            if (nfce.contains("numNota")) {
                const auto &v = nfce.at("numNota");
                n = v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
            }
            *emitida = Emitida{n, QString::fromStdString(pdf)};
        } catch (const std::exception &e) {
            qDebug().noquote() << QStringLiteral("Resposta da NFC-e ilegível: ") + errorText(e);
        }
    };
    // The body is built after the confirmation, from the state as it stands at that moment.
    FormSave::Request pedido{FormSave::Method::post, QStringLiteral("Fiscal/NFCe"), corpo(), kFalhaEmitir};
    const auto salvo = co_await FormSave::save(this, std::move(pedido), std::move(ler));
    // Without a successful save emissaoIncerta stays false, so the button remains enabled, and the
    // items and payments are kept.
    if (!salvo || !self)
        co_return;
    if (!*emitida) {
        // The server took the receipt but its answer cannot be read: it may well be issued.
        // This form issues nothing more; the list tells whether it was.
        emissaoIncerta = true;
        // Disables the issue button. The items and payments stay on screen, so the user can
        // compare them with the list of receipts.
        redesenhar();
        Callback nada = [] {};
        co_await showErrorModal(this, textoEmissaoIncerta(), std::move(nada));
        co_return;
    }
    const QString n = (*emitida)->numNota;
    const QString razaoSocial = filialSelecionada ? filialSelecionada->razaoSocial.value_or(QString()) : QString();
    // Every argument a named local: g++ 12 mishandles temporaries in a coroutine's calls.
    QString titulo = QStringLiteral("A NFC-e foi emitida com sucesso");
    QString pdf = (*emitida)->pdf;
    QString corpoEmail = QStringLiteral("Segue Cupom Fiscal ") + n;
    QString mensagemWpp = corpoEmail + QStringLiteral(" - ") + razaoSocial;
    QString arquivo = QStringLiteral("NFCe_") + n + QStringLiteral(".pdf");
    QString tituloCompartilhar = QStringLiteral("Cupom Fiscal Nº ") + n + QStringLiteral(" emitido com sucesso");
    QString assunto = QStringLiteral("Cupom Fiscal Nº ") + n + QStringLiteral("\"");
    std::optional<QString> numCupom = n;
    Callback nada = [] {};
    auto documento = showModalTicketNFCe(this, std::move(titulo), std::nullopt, std::move(pdf), std::nullopt, std::nullopt,
                                         std::move(nada), std::move(corpoEmail), std::move(mensagemWpp), std::move(arquivo),
                                         std::move(tituloCompartilhar), std::move(assunto), std::move(numCupom));
    // The form does not wait for the document: it is ready for the next receipt at once.
    launch(std::move(documento));
    esvaziar();
}

// The state is emptied before the redraws, which read from it. The branch and its payment methods
// are kept, so the next receipt can start without loading them again.
void _NFCeFormState::esvaziar()
{
    valorController->clear();
    cpfController->clear();
    codigoProdutoController->clear();
    NfceFormDados::esvaziar();
    redesenharItens();
    redesenharPagamentos();
    redesenhar();
}

// Asks only if there are items to lose; with an empty list the sheet closes at once, even if a CPF
// or a payment was entered.
QCoro::Task<> _NFCeFormState::cancelar()
{
    QPointer<_NFCeFormState> self(this);
    if (!itens.isEmpty()) {
        const bool confirmado = co_await askConfirm(this, QStringLiteral("Deseja realmente cancelar o cupom fiscal ?"));
        if (!self || !confirmado)
            co_return;
    }
    Q_EMIT fecharSolicitado();
}
