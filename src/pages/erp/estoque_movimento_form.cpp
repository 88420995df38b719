/*
 * Collects products with quantities for one branch and posts them as a single stock movement. The
 * form opens up in steps: a branch reveals the product field, a picked product reveals the
 * quantity, and the first pending row reveals "Confirmar". Operations change the state and then
 * call redesenhar, which derives visibility and row cards from it. Those that touch members after
 * waiting for a dialog or the server test a QPointer first, because the form may be gone by then.
 * The whole list is cleared only after a successful send.
 */
#include "pages/erp/estoque_movimento_form.h"

#include "pages/form_save.h"
#include "providers/app_controller.h"
#include "services/error_guard.h"
#include "widgets/bottom_sheet.h"
#include "widgets/buscar_produto_modal.h"
#include "widgets/form_kit.h"
#include "widgets/labelled_field.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/modais.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString kSemNome = QStringLiteral("Nome não encontrado");

QString nomeDe(const Produto &produto) { return produto.nomeProduto.value_or(kSemNome); }

QFrame *divisor(QWidget *pai)
{
    auto *linha = new QFrame(pai);
    linha->setObjectName(QStringLiteral("divisor"));
    linha->setFrameShape(QFrame::HLine);
    linha->setStyleSheet(QStringLiteral("color: #CAC4D0;"));
    return linha;
}

QPushButton *botao(const QString &texto, const QString &nome, QWidget *pai)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    // In a dialog, Enter can press an auto-default button. Enter in the quantity field must add a
    // row, not also confirm or cancel the sheet.
    b->setAutoDefault(false);
    b->setMinimumHeight(40);
    return b;
}

} // namespace

// --- Quantities --------------------------------------------------------------------------

namespace QuantidadeEstoque {

QString filtrar(const QString &texto)
{
    // Anchored at the start and greedy, so the match is the longest valid beginning. A leading
    // comma matches nothing: ",5" becomes empty, and a half has to be typed as "0,5".
    static const QRegularExpression permitido(QStringLiteral("^[0-9]+,?[0-9]{0,4}"));
    const auto achado = permitido.match(texto);
    return achado.hasMatch() ? achado.captured(0) : QString();
}

std::optional<double> ler(const QString &texto)
{
    QString t = texto;
    // The C locale reads a decimal point whatever the system's language, so the comma is turned
    // into one first: "2,5" is read as 2.5.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    bool ok = false;
    const double valor = QLocale::c().toDouble(t, &ok);
    // Written as !(valor > 0) so that NaN is refused along with zero and negatives. A run of
    // digits too large for a double is refused as well.
    if (!ok || !(valor > 0) || !std::isfinite(valor))
        return std::nullopt;
    return valor;
}

QString exibir(double quantidade)
{
    QString t = QString::number(quantidade, 'f', 3);
    // Must come before the point becomes a comma, since it looks for ".000": 3 gives "3.000" and
    // then "3", while 12.5 gives "12.500" and then "12,500". The rounding affects the text only;
    // the row keeps the full value for the request.
    t.remove(QStringLiteral(".000"));
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

} // namespace QuantidadeEstoque

nlohmann::ordered_json corpoMovimentoEstoque(const std::string &chaveLinhas, int idFilial, int idFuncionario,
                                             const QList<ProdutoEstoque> &linhas)
{
    // Starts as an explicit array, so that no rows would give [] and not null.
    auto lista = nlohmann::ordered_json::array();
    for (const auto &l : linhas) {
        nlohmann::ordered_json linha;
        linha["sku"] = l.produto.idProduto;
        linha["quantidade"] = l.quantidade; // a real: 3 goes as 3.0
        // Only the first EAN is sent; a product without any sends null, and first() is not called
        // on an empty list.
        linha["ean"] = l.produto.eans.isEmpty() ? nlohmann::ordered_json(nullptr)
                                                : nlohmann::ordered_json(l.produto.eans.first().toStdString());
        lista.push_back(std::move(linha));
    }
    nlohmann::ordered_json corpo;
    corpo["idFilial"] = idFilial;
    corpo["idFuncionario"] = idFuncionario;
    // The one key that differs between the twins, for example "baixasEstoque" for withdrawals;
    // ordered_json writes the keys in the order they were set here.
    corpo[chaveLinhas] = std::move(lista);
    return corpo;
}

// --- The sheet ---------------------------------------------------------------------------

QCoro::Task<> _EstoqueMovimentoFormState::show(QWidget *context, _EstoqueMovimentoFormState *form)
{
    auto *sheet = new BottomSheet(context, 16);
    sheet->setObjectName(form->movimento().objectName + QStringLiteral("Sheet"));
    sheet->setAccessibleName(form->movimento().nome);
    sheet->setBody(form);
    sheet->setActions(form->acoes());
    sheet->setFillsHeight(true);
    // The form does not close the sheet itself: it emits the signal and the sheet finishes, which
    // ends the wait below. With the sheet as context object, the connection goes when the sheet
    // does.
    QObject::connect(form, &_EstoqueMovimentoFormState::fecharSolicitado, sheet, [sheet] { sheet->finish(QDialog::Accepted); });
    co_await ModalDialog::openAndWait(sheet);
}

_EstoqueMovimentoFormState::_EstoqueMovimentoFormState(MovimentoEstoqueForm movimento, QWidget *parent)
    : QWidget(parent), _movimento(std::move(movimento))
{
    setObjectName(_movimento.objectName);
    // Copied once at construction. Without a logged employee the list stays empty, so no branch
    // can be chosen and the product field stays hidden.
    if (const auto &f = AppController::instance().funcionario)
        _filiais = f->filiais;
    // Needs _filiais already filled for the branch choices, and must run before redesenhar, which
    // dereferences the widgets created here.
    montar();
    redesenhar();
}

void _EstoqueMovimentoFormState::montar()
{
    const auto cores = ModalDialog::coresCampos();
    // The #names in this style sheet must match the object names given to the widgets, or the
    // rules silently stop applying.
    setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                                 " padding: 0 10px; min-height: 38px; font-size: 14px; }"
                                 " QLineEdit:focus { border-color: %4; }"
                                 " QFrame#linhaEstoque { border: 1px solid %5; border-radius: 10px; }"
                                 " QLabel#descricaoLinha { font-size: 14px; }"
                                 " QPushButton#confirmar { background: #388E3C; color: white; border: none; border-radius: 8px;"
                                 " font-weight: bold; }"
                                 " QPushButton#cancelar { background: #D32F2F; color: white; border: none; border-radius: 8px;"
                                 " font-weight: bold; }")
                      .arg(cores.campo, cores.texto, cores.borda, cores.foco, cores.divisor));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(16, 16, 16, 12);
    raiz->setSpacing(12);

    _filial = new QComboBox(this);
    _filial->setObjectName(QStringLiteral("filial"));
    FormKit::Choices<int> escolhas;
    // The value of a choice is idFilial, which escolherFilial looks up again in _filiais. A branch
    // without nomeFantasia is listed with an empty text.
    for (const auto &f : _filiais)
        escolhas.append({f.nomeFantasia.value_or(QString()), f.idFilial});
    FormKit::fill<int>(_filial, escolhas, std::nullopt);
    FormKit::matchFields(_filial, 40, 14);
    FormKit::onChosen<int>(_filial, this, [this](int id) { escolherFilial(id); });
    raiz->addWidget(new FormKit::LabelledField(QStringLiteral("Selecione a filial"), _filial, this));

    _campoProduto = new QLineEdit(this);
    _campoProduto->setObjectName(QStringLiteral("produto"));
    // The text is only a picture of _produtoSelecionado, so it changes through the picker and not
    // by typing.
    _campoProduto->setReadOnly(true);
    FormKit::onTap(_campoProduto, [this] { launch(escolherProduto()); });
    // The magnifier says that the field opens a search, and opens it too.
    auto *lupa = _campoProduto->addAction(Icons::busca(), QLineEdit::TrailingPosition);
    lupa->setText(QStringLiteral("Buscar produto"));
    connect(lupa, &QAction::triggered, this, [this] { launch(escolherProduto()); });
    _linhaProduto = new FormKit::LabelledField(QStringLiteral("Produto"), _campoProduto, this);
    raiz->addWidget(_linhaProduto);

    _linhaQuantidade = new QWidget(this);
    auto *q = new QHBoxLayout(_linhaQuantidade);
    q->setContentsMargins(0, 0, 0, 0);
    _quantidade = new QLineEdit(_linhaQuantidade);
    _quantidade->setObjectName(QStringLiteral("quantidade"));
    _quantidade->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    q->addWidget(new FormKit::LabelledField(QStringLiteral("Quantidade"), _quantidade, _linhaQuantidade), 1);
    auto *adicionarBotao = FormKit::iconButton(Icons::mais(), QStringLiteral("Adicionar produto"), _linhaQuantidade);
    adicionarBotao->setObjectName(QStringLiteral("adicionar"));
    q->addWidget(adicionarBotao, 0, Qt::AlignBottom);
    raiz->addWidget(_linhaQuantidade);
    // What the pattern refuses is dropped as it is typed or pasted.
    connect(_quantidade, &QLineEdit::textEdited, this, [this](const QString &texto) {
        // setText does not emit textEdited, so this handler does not call itself. It is skipped
        // when nothing was refused, because setText would move the cursor to the end.
        const QString mantido = QuantidadeEstoque::filtrar(texto);
        if (mantido != texto)
            _quantidade->setText(mantido);
    });
    connect(_quantidade, &QLineEdit::returnPressed, this, [this] { launch(adicionar()); });
    connect(adicionarBotao, &QToolButton::clicked, this, [this] { launch(adicionar()); });

    _pendentes = new QWidget(this);
    auto *p = new QVBoxLayout(_pendentes);
    p->setContentsMargins(0, 0, 0, 0);
    p->setSpacing(8);
    p->addWidget(divisor(_pendentes));
    // A layout of its own for the row cards, so that redesenharLinhas can empty it without
    // removing the divider above.
    _linhas = new QVBoxLayout();
    _linhas->setSpacing(6);
    p->addLayout(_linhas);
    raiz->addWidget(_pendentes);
    raiz->addStretch(1);

    // Created without a parent because show hands it to the sheet through setActions, separate
    // from the form's own layout.
    _acoes = new QWidget();
    auto *a = new QVBoxLayout(_acoes);
    a->setContentsMargins(0, 0, 0, 4);
    a->setSpacing(8);
    a->addWidget(divisor(_acoes));
    _confirmar = botao(QStringLiteral("Confirmar"), QStringLiteral("confirmar"), _acoes);
    auto *cancelarBotao = botao(QStringLiteral("Cancelar"), QStringLiteral("cancelar"), _acoes);
    a->addWidget(_confirmar);
    a->addWidget(cancelarBotao);
    connect(_confirmar, &QPushButton::clicked, this, [this] { launch(syncEstoque()); });
    // Pending rows are dropped unsent, without a question.
    connect(cancelarBotao, &QPushButton::clicked, this, &_EstoqueMovimentoFormState::fecharSolicitado);
}

// Derives all visibility from the state, so each change to the branch, the product or the rows has
// to be followed by a call to it.
void _EstoqueMovimentoFormState::redesenhar()
{
    const bool comFilial = _filialSelecionada.has_value();
    _linhaProduto->setVisible(comFilial);
    _linhaQuantidade->setVisible(comFilial && _produtoSelecionado.has_value());
    _pendentes->setVisible(comFilial);
    _confirmar->setVisible(!_produtos.isEmpty());
    redesenharLinhas();
    // In the constructor the form is not inside a sheet yet; the cast then gives null and the
    // fitting is skipped.
    if (auto *sheet = qobject_cast<BottomSheet *>(window()))
        sheet->fitContent();
}

void _EstoqueMovimentoFormState::redesenharLinhas()
{
    // takeAt passes ownership of the layout item to the caller, and deleting the item does not
    // delete its widget, so both are disposed of here. deleteLater waits for the event loop; hide
    // takes the old card off the screen at once.
    while (auto *item = _linhas->takeAt(0)) {
        if (auto *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (int i = 0; i < _produtos.size(); ++i) {
        const auto &linha = _produtos.at(i);
        auto *cartao = new QFrame(_pendentes);
        cartao->setObjectName(QStringLiteral("linhaEstoque"));
        auto *l = new QHBoxLayout(cartao);
        l->setContentsMargins(12, 4, 4, 4);
        const QString texto = nomeDe(linha.produto) + QStringLiteral(" - ") + QuantidadeEstoque::exibir(linha.quantidade);
        l->addWidget(FormKit::plainLabel(texto, cartao, {.objectName = QStringLiteral("descricaoLinha"), .wordWrap = true}), 1);
        auto *removerBotao = FormKit::iconButton(Icons::deletar(), QStringLiteral("Remover da lista"), cartao);
        removerBotao->setObjectName(QStringLiteral("remover"));
        l->addWidget(removerBotao);
        // The index is captured by value and stays right only because every change to the list
        // rebuilds all cards: after row 0 of three is removed, the former row 2 gets a new button
        // with index 1.
        connect(removerBotao, &QToolButton::clicked, this, [this, i] { launch(remover(i)); });
        _linhas->addWidget(cartao);
    }
}

// --- Operations --------------------------------------------------------------------------

void _EstoqueMovimentoFormState::escolherFilial(int idFilial)
{
    // An id that is not in the list leaves the earlier choice in place. The branch is copied into
    // the state, so it does not depend on _filiais afterwards.
    for (const auto &f : _filiais)
        if (f.idFilial == idFilial) {
            _filialSelecionada = f;
            break;
        }
    redesenhar();
}

QCoro::Task<> _EstoqueMovimentoFormState::escolherProduto()
{
    QPointer<_EstoqueMovimentoFormState> self(this);
    const auto escolhido = co_await showBuscarProdutoByEan(this);
    // Leaving the picker without a product keeps the earlier product and the typed quantity.
    if (!self || !escolhido)
        co_return;
    _produtoSelecionado = escolhido;
    _campoProduto->setText(nomeDe(*escolhido));
    _quantidade->clear();
    // Shows the quantity row before the focus is set, so that the focus goes to a visible field.
    redesenhar();
    _quantidade->setFocus();
}

QCoro::Task<> _EstoqueMovimentoFormState::adicionar()
{
    if (!_produtoSelecionado)
        co_return;
    const auto quantidade = QuantidadeEstoque::ler(_quantidade->text());
    // Refused text, such as an empty field or "0", leaves the product and the text in place for
    // correction. No member is touched after this dialog, so no QPointer is needed.
    if (!quantidade) {
        Callback nada = [] {};
        co_await showErrorModal(this, QStringLiteral("Quantidade inválida!"), std::move(nada));
        co_return;
    }
    // The product is copied into the row before the reset below empties it. The quantity text is
    // left alone: its field is hidden by redesenhar and cleared at the next pick.
    _produtos.append({*_produtoSelecionado, *quantidade});
    _produtoSelecionado.reset();
    _campoProduto->clear();
    redesenhar();
}

QCoro::Task<> _EstoqueMovimentoFormState::remover(int indice)
{
    // The sheet may be destroyed while the question is open, so self is tested before the list is
    // read.
    QPointer<_EstoqueMovimentoFormState> self(this);
    const bool confirmado = co_await askConfirm(this, _movimento.perguntaRemover);
    // The question is modal: the list is as it was when the row's button was pressed.
    if (!self || !confirmado || indice < 0 || indice >= _produtos.size())
        co_return;
    _produtos.removeAt(indice);
    redesenhar();
}

QCoro::Task<> _EstoqueMovimentoFormState::syncEstoque()
{
    QPointer<_EstoqueMovimentoFormState> self(this);
    // "Confirmar" is hidden while the list is empty, but this method is public and can be called
    // without the button.
    if (_produtos.isEmpty()) {
        Callback nada = [] {};
        co_await showErrorModal(this, QStringLiteral("Nenhum item selecionado!"), std::move(nada));
        co_return;
    }
    // A reference into shared application state, read only before the request is awaited; what the
    // request needs from it is copied into the body.
    const auto &funcionario = AppController::instance().funcionario;
    if (!_filialSelecionada || !funcionario) { // rows exist only once a branch is chosen
        Callback nada = [] {};
        co_await showErrorModal(this, _movimento.falhaEnvio, std::move(nada));
        co_return;
    }
    // The body is built in full before the wait, so it holds the rows as they stood at
    // confirmation. Two rows of one product go as two objects, not as a sum.
    const auto corpo = corpoMovimentoEstoque(_movimento.chaveLinhas, _filialSelecionada->idFilial, funcionario->idFuncionario,
                                             _produtos);
    FormSave::Request pedido{FormSave::Method::post, _movimento.caminho, corpo, _movimento.falhaEnvio};
    const auto enviado = co_await FormSave::save(this, std::move(pedido));
    if (!enviado || !self)
        co_return; // the rows stay for another try
    // Sent: the same rows can never go twice, even if the success dialog is dismissed.
    _produtos.clear();
    // With no rows left, this hides "Confirmar" too.
    redesenhar();
    // Captures the QPointer and not this, because the dialog may be closed after the form is gone.
    Callback fechar = [self] {
        if (self)
            Q_EMIT self->fecharSolicitado();
    };
    // Not awaited: the coroutine ends here, and closing the sheet is left to the callback.
    showSuccessModal(this, QStringLiteral("Estoque sincronizado com sucesso!"), std::move(fechar));
}
