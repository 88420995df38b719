/*
 * Runs the counter sale on one shared _state, which the movement, items and payments pieces read
 * and change. They signal a change back, and redesenhar() then redraws the whole screen from that
 * state. A load goes through init(): the movement, the coupon, then the payment methods, each
 * awaited in turn. Each load takes a new _geracao, and after every wait a step compares its own
 * number with it, so a late answer to an older load is dropped. A finished or cancelled sale goes
 * through rebuildCaixaApp(), which empties the state and loads again.
 */
#include "pages/Balco/balco_caixa_app.h"

#include "core/app_error.h"
#include "pages/Balco/fim_da_venda.h"
#include "pages/Balco/itens_cupom_pane.h"
#include "pages/Balco/pagamentos_cupom_pane.h"
#include "pages/escolher_pessoa.h"
#include "providers/app_controller.h"
#include "providers/balco_controller.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "models/json_read.h"
#include "widgets/app_bar.h"
#include "widgets/definir_impressora_padrao.h"
#include "widgets/labelled_field.h"
#include "widgets/linhas_centradas.h"
#include "widgets/icons.h"
#include "widgets/lista_abertura_fechamento.h"
#include "widgets/masked_input.h"
#include "widgets/modais.h"
#include "widgets/screen_reader.h"
#include "widgets/spinner.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

using namespace CaixaComum;

namespace {

using Json = nlohmann::json;

QString textoFalhaMovimento() { return QStringLiteral("Erro ao buscar abertura/fechamento"); }
QString textoFalhaCupom() { return QStringLiteral("Erro ao buscar cupom"); }

// The failure as the screens append it: "Exception: " and the message.
QString textoDaFalha(const std::exception &e)
{
    // An AppError brings its own text form; the "Exception: " prefix is put only before other
    // exceptions, so it does not appear twice by this path.
    if (const auto *app = dynamic_cast<const AppError *>(&e))
        return app->textForm();
    return QStringLiteral("Exception: ") + errorText(e);
}

} // namespace

// The accent is a combining mark after a plain "a": a comparison with the one-character form of
// the letter does not match unless both are normalised first.
QString BalcoCaixaApp::textoCpfInvalido() { return QStringLiteral(u"CPF inva\u0301lido"); }
QString BalcoCaixaApp::textoCupomIncompleto() { return CupomAberto::textoCupomIncompleto(); }
QString BalcoCaixaApp::tituloItem(int posicao, const ItemCupomBalco &item) { return ItensCupomPane::tituloItem(posicao, item); }
QString BalcoCaixaApp::subtituloItem(const ItemCupomBalco &item) { return ItensCupomPane::subtituloItem(item); }
QString BalcoCaixaApp::nomeCurto(const QString &nome) { return ItensCupomPane::nomeCurto(nome); }

// Both pages must exist before the first redesenhar(), which reaches into the widgets of each
// without testing for null. The load starts last, since init() redraws before its first wait.
BalcoCaixaApp::BalcoCaixaApp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BalcoCaixaApp"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _paginas = new QStackedWidget(this);
    _movimento = new MovimentoCaixa(_state, _paginas);
    connect(_movimento, &MovimentoCaixa::mudou, this, [this] { redesenhar(); });
    connect(_movimento, &MovimentoCaixa::concluido, this, [this] {
        focarCodigo();
        // The register just opened: its coupon is told as on a load.
        if (movimentoAberto() && !_cupomAnunciado)
            anunciarCupom();
    });
    // The order of these two calls sets the page numbers redesenhar() relies on: 0 for the
    // movement, 1 for the sale.
    _paginas->addWidget(_movimento);
    _paginas->addWidget(buildVenda());
    layout->addWidget(_paginas);
    redesenhar();
    launch(init());
}

BalcoCaixaApp::~BalcoCaixaApp() = default;

QLineEdit *BalcoCaixaApp::cpfController() const { return _cpf; }
QLineEdit *BalcoCaixaApp::valorPagamentoController() const { return _pagamentos->valorPagamento(); }
QLineEdit *BalcoCaixaApp::codigoProdutoController() const { return _itens->codigoProduto(); }
QLineEdit *BalcoCaixaApp::quantidadeController() const { return _itens->quantidade(); }
QLineEdit *BalcoCaixaApp::precoController() const { return _itens->preco(); }
bool BalcoCaixaApp::adicionando() const { return _itens->adicionando(); }
bool BalcoCaixaApp::pagando() const { return _pagamentos->pagando(); }

bool BalcoCaixaApp::movimentoAberto() const { return _state.movimentoAberto(); }

// ---------------------------------------------------------------------------------------------
// Layout

QWidget *BalcoCaixaApp::buildVenda()
{
    // Built once, in the constructor. Afterwards nothing here is created again: redesenhar() only
    // switches pages, shows or hides parts and rewrites the texts, so each widget that changes is
    // kept in a member.
    auto *pagina = new QWidget(this);
    auto *v = new QVBoxLayout(pagina);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto *barra = new AppBar(QColor(0xff, 0xc1, 0x07), Qt::black, pagina);
    _titulo = new QLabel(QStringLiteral("Cupom de Venda: "), barra);
    _titulo->setObjectName(QStringLiteral("tituloCupom"));
    QFont f = _titulo->font();
    f.setPixelSize(20);
    f.setWeight(QFont::Medium);
    _titulo->setFont(f);
    barra->setTitle(_titulo);

    auto *menu = makeShellMenu(this);
    menu->setObjectName(QStringLiteral("menuCaixa"));
    const QColor corMenu(0x3a, 0x3a, 0x3a);
    // Kept in a member because redesenhar() enables and disables it; the other two entries stay
    // available whatever the state.
    _fecharMovimento = menu->addAction(Icons::fechar(corMenu), QStringLiteral("Fechar Movimento"));
    connect(_fecharMovimento, &QAction::triggered, this, [this] { launch(confirmarFecharMovimento()); });
    menu->addSeparator();
    connect(menu->addAction(Icons::icon(Icons::printer, corMenu), QStringLiteral(u"Config Impress\u00e3o")), &QAction::triggered,
            this, [this] { DefinirImpressoraPadrao::show(this); });
    menu->addSeparator();
    connect(menu->addAction(Icons::icon(Icons::list, corMenu), QStringLiteral("Lista de Aberturas e Fechamentos")),
            &QAction::triggered, this, [this] { launch(showModalListaAberturaFechamento(this)); });
    _menu = makeAppBarButton(Icons::icon(Icons::menu, Qt::black), QStringLiteral("Menu"), barra, menu);
    _menu->setObjectName(QStringLiteral("menuCaixaButton"));
    // The home screen's bar has a "Menu" too: this one is told apart by what it opens.
    _menu->setAccessibleName(QStringLiteral("Menu do caixa"));
    // White tints would hardly show on the amber bar, so they become black. The replacement is
    // textual: a colour written with spaces after the commas would be left as it is.
    _menu->setStyleSheet(_menu->styleSheet().replace(QStringLiteral("255,255,255"), QStringLiteral("0,0,0")));
    barra->addAction(_menu);
    v->addWidget(barra);

    // Page 0 is the spinner and page 1 the coupon; redesenhar() picks one by _state.carregando, so
    // the order of the two addWidget() calls matters.
    _corpo = new QStackedWidget(pagina);
    auto *esperando = new QWidget(_corpo);
    auto *ve = new QVBoxLayout(esperando);
    ve->addStretch();
    auto *spinner = new Spinner(esperando);
    spinner->setObjectName(QStringLiteral("carregandoCaixa"));
    ve->addWidget(spinner, 0, Qt::AlignCenter);
    ve->addStretch();
    _corpo->addWidget(esperando);

    auto *conteudo = new QWidget(_corpo);
    auto *vc = new QVBoxLayout(conteudo);
    vc->setContentsMargins(16, 12, 16, 12);

    // A coupon that did not load whole is sold on no further: the block says so and reloads it.
    _cupomIncompleto = new QFrame(conteudo);
    _cupomIncompleto->setObjectName(QStringLiteral("cupomIncompleto"));
    _cupomIncompleto->setStyleSheet(QStringLiteral("QFrame#cupomIncompleto { background: #fff3e0; border: 1px solid #ef6c00;"
                                                   " border-radius: 8px; }"));
    auto *hi = new QHBoxLayout(_cupomIncompleto);
    hi->setContentsMargins(12, 8, 12, 8);
    auto *avisoIncompleto = new QLabel(CupomAberto::textoCupomIncompleto(), _cupomIncompleto);
    avisoIncompleto->setObjectName(QStringLiteral("avisoCupomIncompleto"));
    avisoIncompleto->setWordWrap(true);
    avisoIncompleto->setTextFormat(Qt::PlainText);
    hi->addWidget(avisoIncompleto, 1);
    _recarregar = botaoCor(QStringLiteral("Recarregar cupom"), QStringLiteral("#ef6c00"), _cupomIncompleto);
    _recarregar->setObjectName(QStringLiteral("recarregarCupom"));
    _recarregar->setIcon(Icons::atualizar(Qt::white));
    hi->addWidget(_recarregar, 0, Qt::AlignVCenter);
    vc->addWidget(_cupomIncompleto);
    // Reloading starts from an empty state instead of patching the partial coupon, so lines
    // already restored are not added a second time.
    connect(_recarregar, &QPushButton::clicked, this, [this] { launch(rebuildCaixaApp()); });

    _linhaCpf = new QWidget(conteudo);
    auto *hc = new QHBoxLayout(_linhaCpf);
    hc->setContentsMargins(0, 0, 0, 0);
    _cpf = new MaskedInput(QStringLiteral("###.###.###-##"), _linhaCpf);
    _cpf->setObjectName(QStringLiteral("cpf"));
    _cpf->setInputMethodHints(Qt::ImhDigitsOnly);
    // The filter on the application sees this field's events as well, so leaving it by Tab reaches
    // eventFilter() twice. The second pass does no harm: a refused text has been cleared by then,
    // and an accepted one passes again.
    _cpf->installEventFilter(this);
    // Presses and releases on the whole screen: a tap outside the CPF field checks it.
    qApp->installEventFilter(this);
    hc->addWidget(new FormKit::LabelledField(QStringLiteral("CPF"), _cpf, _linhaCpf), 1);
    _buscarCliente = botaoDaTela(Icons::busca(), QStringLiteral("Buscar cliente"), QStringLiteral("buscarCliente"), _linhaCpf);
    hc->addWidget(_buscarCliente, 0, Qt::AlignBottom);
    vc->addWidget(_linhaCpf, 0, Qt::AlignLeft);
    vc->addWidget(divisor(conteudo));

    _abas = new QStackedWidget(conteudo);
    // Handed over as a function, not as text: the items pane gets what the field holds when it
    // asks, including a CPF typed or restored after the pane was built.
    const std::function<QString()> cpf = [this] { return _cpf->text(); };
    _itens = new ItensCupomPane(_state, cpf, _abas);
    _pagamentos = new PagamentosCupomPane(_state, _abas);
    _abas->addWidget(_itens);
    _abas->addWidget(_pagamentos);
    connect(_itens, &ItensCupomPane::mudou, this, [this] { redesenhar(); });
    connect(_itens, &ItensCupomPane::concluido, this, [this] { focarCodigo(); });
    connect(_pagamentos, &PagamentosCupomPane::mudou, this, [this] { redesenhar(); });
    vc->addWidget(_abas, 1);
    vc->addWidget(divisor(conteudo));

    // Centred, and on as many rows as a narrow window needs.
    auto *blocoTotais = new QWidget(conteudo);
    blocoTotais->setObjectName(QStringLiteral("totais"));
    auto *totais = new LinhasCentradas(blocoTotais);
    // The loop runs over the addresses of the three members, so each new label is stored in its
    // member as well as laid out. They must be set before redesenhar() first runs.
    for (auto **label : {&_totalItens, &_totalPagamentos, &_troco}) {
        *label = new QLabel(blocoTotais);
        QFont bold = (*label)->font();
        bold.setBold(true);
        (*label)->setFont(bold);
        totais->addWidget(*label);
    }
    _totalItens->setObjectName(QStringLiteral("totalItens"));
    _totalPagamentos->setObjectName(QStringLiteral("totalPagamentos"));
    _troco->setObjectName(QStringLiteral("troco"));
    vc->addWidget(blocoTotais);

    // The four buttons share one row, but redesenhar() shows two at a time: cancel and payments
    // with the items, back and finish with the payments. The stretches keep the visible ones
    // spread evenly.
    auto *botoes = new QHBoxLayout();
    _cancelarCupom = botaoCor(QStringLiteral("Cancelar Cupom"), QStringLiteral("#c62828"), conteudo);
    _cancelarCupom->setObjectName(QStringLiteral("cancelarCupom"));
    _voltar = botaoCor(QStringLiteral("Voltar"), QStringLiteral("#c62828"), conteudo);
    _voltar->setObjectName(QStringLiteral("voltar"));
    _voltar->setIcon(Icons::voltar(Qt::white));
    _pagamentosBotao = botaoCor(QStringLiteral("Pagamentos"), QStringLiteral("#1565c0"), conteudo);
    _pagamentosBotao->setObjectName(QStringLiteral("pagamentos"));
    _pagamentosBotao->setIcon(Icons::icon(Icons::money, Qt::white));
    _finalizar = botaoCor(QStringLiteral("Finalizar Compra"), QStringLiteral("#2e7d32"), conteudo);
    _finalizar->setObjectName(QStringLiteral("finalizarCompra"));
    botoes->addStretch();
    botoes->addWidget(_cancelarCupom);
    botoes->addWidget(_voltar);
    botoes->addStretch();
    botoes->addWidget(_pagamentosBotao);
    botoes->addWidget(_finalizar);
    botoes->addStretch();
    vc->addLayout(botoes);
    _corpo->addWidget(conteudo);
    v->addWidget(_corpo, 1);

    // Each shown in turn (the sale or the register's opening, the coupon or its loading, the
    // items or the payments, the buttons of each): a review of the screen reads what shows,
    // the totals among it, as text.
    for (QWidget *parte : std::initializer_list<QWidget *>{pagina, conteudo, _itens, _pagamentos, _cupomIncompleto, _linhaCpf,
                                                           _troco, _cancelarCupom, _pagamentosBotao, _voltar, _finalizar})
        ScreenReader::renewWhenShown(parte);

    // QLineEdit emits textEdited for the user's edits and not for setText() or clear(). A CPF set
    // by the coupon or the customer search therefore does not come through cpfEditado().
    connect(_cpf, &QLineEdit::textEdited, this, [this](const QString &t) { cpfEditado(t); });
    connect(_cpf, &QLineEdit::returnPressed, this, [this] { cpfConcluido(); });
    connect(_buscarCliente, &QToolButton::clicked, this, [this] { launch(buscarCliente()); });
    connect(_cancelarCupom, &QPushButton::clicked, this, [this] { launch(cancelarCupom()); });
    connect(_finalizar, &QPushButton::clicked, this, [this] { launch(finalizarCompra()); });
    // The tab is switched and redrawn before the focus moves, so that the payment method field is
    // already on the visible page when it receives it. Going back keeps the same order.
    connect(_pagamentosBotao, &QPushButton::clicked, this, [this] {
        _state.abaAtual = 1;
        redesenhar();
        focar(this, _pagamentos->formaPagamento());
    });
    connect(_voltar, &QPushButton::clicked, this, [this] {
        _state.abaAtual = 0;
        redesenhar();
        focarCodigo();
    });
    return pagina;
}

// Derives the whole display from _state and the CPF field, so it can be called after any change
// and as often as needed. It must run after the change, not before, and it changes neither _state
// nor the CPF text.
void BalcoCaixaApp::redesenhar()
{
    _paginas->setCurrentIndex(movimentoAberto() ? 1 : 0);
    // Without a coupon number the title keeps its label and ends there.
    _titulo->setText(QStringLiteral("Cupom de Venda: ") + (_state.numCupom ? QString::number(*_state.numCupom) : QString()));
    _corpo->setCurrentIndex(_state.carregando ? 0 : 1);

    _cupomIncompleto->setVisible(!_state.cupomConfere);
    // One closing at a time, and only of an open movement. The menu belongs to the sale's
    // page: once the movement is closed it is not left open over "Abrir caixa".
    _fecharMovimento->setEnabled(movimentoAberto() && !_movimento->ocupado());
    if (!movimentoAberto() && _menu->menu()->isVisible())
        _menu->menu()->hide();
    // The row stays while the coupon is empty or the field holds text, but typing needs an empty
    // coupon and no chosen customer. With a CPF typed and the first item added, the row remains
    // visible and turns read-only; with no CPF typed, it disappears.
    const bool vazio = _state.vazio();
    _linhaCpf->setVisible(vazio || !_cpf->text().isEmpty());
    _cpf->setReadOnly(!(vazio && !_state.cliente));

    _abas->setCurrentIndex(_state.abaAtual);
    _cancelarCupom->setVisible(_state.abaAtual == 0);
    _pagamentosBotao->setVisible(_state.abaAtual == 0);
    _voltar->setVisible(_state.abaAtual == 1);
    _finalizar->setVisible(_state.abaAtual == 1);

    _itens->redesenhar();
    _pagamentos->redesenhar();

    _totalItens->setText(QStringLiteral("Total itens: R$ ") + duasCasas(total()));
    _totalPagamentos->setText(QStringLiteral("Total pagamentos: R$ ") + duasCasas(totalPagamentos()));
    const double t = troco();
    _troco->setText(QStringLiteral("Troco: R$ ") + duasCasas(t));
    _troco->setVisible(t > 0);
    // Needed here too, not only on a resize: the row may have just been shown.
    ajustarLarguraCpf();
}

void BalcoCaixaApp::ajustarLarguraCpf()
{
    // From 800 pixels up the row takes half the width: 1000 gives 500. Below that it takes all but
    // the content's 16-pixel margins on both sides: 799 gives 767. The max() keeps a width under
    // 32 from turning negative, which a fixed width cannot be.
    _linhaCpf->setFixedWidth(width() >= 800 ? width() / 2 : std::max(0, width() - 32));
}

void BalcoCaixaApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ajustarLarguraCpf();
}

void BalcoCaixaApp::focarCodigo()
{
    // An open dialog keeps the focus. Loads and finished operations may end while an error is
    // still being shown, and moving the focus then would take it from the message.
    if (QApplication::activeModalWidget())
        return;
    // With the movement open, nothing is focused during a load or on the payments tab, since the
    // code field is not on the visible page then.
    if (movimentoAberto() && !_state.carregando && _state.abaAtual == 0) {
        focar(this, _itens->codigoProduto());
    } else if (!movimentoAberto()) {
        focar(this, _movimento->abrirCaixa());
    }
}

// ---------------------------------------------------------------------------------------------
// Loading

QCoro::Task<> BalcoCaixaApp::init()
{
    // The screen can be destroyed during any wait below, so self is tested before a member is
    // touched, _geracao included.
    QPointer<BalcoCaixaApp> self(this);
    // Say load 3 is waiting when a reload starts load 4: when 3 resumes, 3 != 4 and it returns
    // without touching the state. It also leaves carregando set, because the end of load 4 is what
    // clears it.
    const quint64 geracao = ++_geracao;
    _cupomAnunciado = false;
    _state.carregando = true;
    // False until restaurarCupom() proves otherwise. If the coupon request fails, nothing sets it
    // to true, and the incomplete block shows once loading ends.
    _state.cupomConfere = false;
    redesenhar();
    // The steps catch their own request failures and return normally, so a failed movement search
    // does not stop the coupon and the payment methods from being requested, nor the loading state
    // from ending.
    co_await buscarAberturaFechamento();
    if (!self || geracao != _geracao)
        co_return;
    co_await buscarNumCupom();
    if (!self || geracao != _geracao)
        co_return;
    co_await getFormasPagamentos();
    if (!self || geracao != _geracao)
        co_return;
    // Cleared before the two calls below: redesenhar() would keep the spinner up, and
    // focarCodigo() would leave an open movement's code field unfocused.
    _state.carregando = false;
    redesenhar();
    focarCodigo();
    anunciarCupom();
}

void BalcoCaixaApp::anunciarCupom()
{
    // How the last sale ended, the coupon now open and what it holds, after the focus has
    // moved; with the register closed, only how the sale ended (or a welcome kept for this).
    QStringList partes;
    // Read and emptied in one step, so the end of a sale is told once and not again at the next
    // reload.
    if (!_fimAnunciado.isEmpty())
        partes << std::exchange(_fimAnunciado, QString());
    // Coupon 152 with one item is told as "Cupom de Venda: 152, 1 item. Total R$ " and the total;
    // with no items the number stands alone.
    if (movimentoAberto() && _state.numCupom) {
        QString cupom = QStringLiteral("Cupom de Venda: ") + QString::number(*_state.numCupom);
        if (const auto n = _state.itens.size())
            cupom += QStringLiteral(", ") + QString::number(n) + (n == 1 ? QStringLiteral(" item. ") : QStringLiteral(" itens. "))
                     + QStringLiteral("Total R$ ") + duasCasas(total());
        partes << cupom;
        // Set only when the coupon was really told. With the register closed it stays false, and
        // the movement's concluido handler tells the coupon after the opening.
        _cupomAnunciado = true;
    }
    ScreenReader::announce(this, partes.join(QLatin1Char(' ')));
}

QCoro::Task<> BalcoCaixaApp::rebuildCaixaApp()
{
    // Set first, so any redraw caused by the clearing below shows the spinner and not a
    // half-emptied coupon.
    _state.carregando = true;
    _state.esvaziar();
    _cpf->clear();
    // Only a starting value: it is not shown, as the spinner covers the coupon, but the title does
    // carry it until the load brings the real number.
    _state.numCupom = 1;
    _state.idAberturaFechamentoCaixa.reset();
    _pagamentos->limpar();
    _itens->limpar();
    _state.abaAtual = 0;
    _state.produtoSelecionado.reset();
    _state.formaPagamentoSelecionada.reset();
    redesenhar();
    // There is no wait between the clearing and this call, and init() takes its new number before
    // its own first wait. No answer to an older load can therefore slip in and fill the emptied
    // state.
    co_await init();
}

QCoro::Task<> BalcoCaixaApp::buscarAberturaFechamento()
{
    QPointer<BalcoCaixaApp> self(this);
    // Read, not incremented: this step belongs to the load that called it. Incrementing here would
    // make init() take its own load for an outdated one.
    const quint64 geracao = _geracao;
    try {
        const QString path = CupomAberto::caminhoBuscarMovimento(loginAtual());
        const Json content = co_await HttpService().get(path);
        if (!self || geracao != _geracao)
            co_return;
        _state.idAberturaFechamentoCaixa = CupomAberto::lerMovimento(content);
        redesenhar();
    } catch (const std::exception &e) {
        qDebug().noquote() << textoFalhaMovimento() + QStringLiteral(": ") + errorText(e);
        if (self && geracao == _geracao) {
            const Callback sair = [] { BalcoController::instance().deslogar(); };
            // Started without waiting, since C++ does not allow co_await inside a catch block. The
            // load therefore goes on behind the dialog, whose callback logs the operator out.
            launch(showErrorModal(this, textoFalhaMovimento(), sair));
        }
    }
}

QCoro::Task<> BalcoCaixaApp::buscarNumCupom()
{
    QPointer<BalcoCaixaApp> self(this);
    const quint64 geracao = _geracao;
    const Callback sair = [] { BalcoController::instance().deslogar(); };
    // Declared outside the try so that the restoring below stays out of it: only a failure of the
    // request itself is reported by this catch.
    Json content;
    try {
        const QString path = CupomAberto::caminhoBuscarCupom(loginAtual());
        content = co_await HttpService().get(path);
    } catch (const std::exception &e) {
        qDebug().noquote() << textoFalhaCupom() + QStringLiteral(": ") + errorText(e);
        if (self && geracao == _geracao)
            launch(showErrorModal(this, textoFalhaCupom(), sair));
        // Returning here leaves cupomConfere false, as init() set it.
        co_return;
    }
    if (!self || geracao != _geracao)
        co_return;
    co_await restaurarCupom(std::move(content));
}

QCoro::Task<> BalcoCaixaApp::restaurarCupom(nlohmann::json content)
{
    QPointer<BalcoCaixaApp> self(this);
    const quint64 geracao = _geracao;
    CupomAberto::Restauro observador;
    observador.mudou = [this] { redesenhar(); };
    // self is tested first: once the screen is destroyed, reading _geracao through this would
    // touch freed memory.
    observador.vigente = [this, self, geracao] { return self && geracao == _geracao; };
    // The whole coupon's shape failed: the steps done so far stay done.
    observador.falhaCupom = [this](const QString &motivo) {
        qDebug().noquote() << textoFalhaCupom() + QStringLiteral(": ") + motivo;
        const Callback sair = [] { BalcoController::instance().deslogar(); };
        launch(showErrorModal(this, textoFalhaCupom(), sair));
    };
    // One line or payment failed: the next one is restored all the same.
    observador.falhaElemento = [this](const std::exception &e) {
        const Callback sair = [] { BalcoController::instance().deslogar(); };
        launch(showErrorModal(this, textoFalhaCupom() + QStringLiteral(": ") + textoDaFalha(e), sair));
    };
    // Set by code, so cpfEditado() does not check it on arrival. A partial number is caught at the
    // next press outside the field, or on leaving it by Tab.
    observador.documentoCliente = [this](const QString &documento) { _cpf->setText(documento); };
    // Held in a local until the load is known to be current: an outdated restore must not mark a
    // newer coupon as matching.
    const bool confere = co_await _state.restaurar(std::move(content), std::move(observador));
    if (!self || geracao != _geracao)
        co_return;
    _state.cupomConfere = confere;
}

QCoro::Task<> BalcoCaixaApp::getFormasPagamentos()
{
    QPointer<BalcoCaixaApp> self(this);
    const quint64 geracao = _geracao;
    try {
        const QString path = CupomAberto::caminhoFormasPagamento(loginAtual());
        const Json content = co_await HttpService().get(path);
        if (!self || geracao != _geracao)
            co_return;
        // Read completely into a local first: if an entry cannot be read, the exception leaves the
        // previous list and selection untouched.
        const auto formas = JsonRead::readList<FormasPagamentos>(content, "formasPagamentos", &FormasPagamentos::fromJson);
        _state.formasPagamentos = formas;
        // The old selection came from the previous list. It is dropped before the pane refills its
        // choices from the new one.
        _state.formaPagamentoSelecionada.reset();
        _pagamentos->preencherFormasPagamento();
        redesenhar();
    } catch (const std::exception &e) {
        // Shown, not swallowed: the screen must not stay in its loading state for good.
        qDebug().noquote() << QStringLiteral("Erro ao buscar as formas de pagamento: ") + errorText(e);
        if (self && geracao == _geracao)
            launch(showErrorModal(this, QStringLiteral("Erro ao buscar as formas de pagamento: ") + textoDaFalha(e)));
    }
}

// ---------------------------------------------------------------------------------------------
// The movement, the items, the payments and the end of the sale, in their own pieces

QCoro::Task<> BalcoCaixaApp::abrirAberturaFechamento() { co_await _movimento->abrir(); }
// This and the calls after it hold no rules of their own: each awaits its pane, so the caller
// resumes when the pane's operation has ended.
QCoro::Task<> BalcoCaixaApp::confirmarFecharMovimento() { co_await _movimento->confirmarFechar(); }
QCoro::Task<> BalcoCaixaApp::fecharAberturaFechamento() { co_await _movimento->fechar(); }
QCoro::Task<> BalcoCaixaApp::buscarProdutoPorEan() { co_await _itens->buscarProdutoPorEan(); }
QCoro::Task<> BalcoCaixaApp::escolherProduto() { co_await _itens->escolherProduto(); }
QCoro::Task<> BalcoCaixaApp::adicionarItem() { co_await _itens->adicionarItem(); }
QCoro::Task<> BalcoCaixaApp::removerItem(int index) { co_await _itens->removerItem(index); }
QCoro::Task<> BalcoCaixaApp::adicionarPagamento() { co_await _pagamentos->adicionarPagamento(); }
QCoro::Task<> BalcoCaixaApp::removerPagamento(int index) { co_await _pagamentos->removerPagamento(index); }
void BalcoCaixaApp::escolherFormaPagamento(int index) { _pagamentos->escolherFormaPagamento(index); }
void BalcoCaixaApp::escolherParcelas(int numParcelas) { _pagamentos->escolherParcelas(numParcelas); }

QCoro::Task<> BalcoCaixaApp::finalizarCompra()
{
    QPointer<BalcoCaixaApp> self(this);
    // A function again, so the CPF is read when the closing of the sale asks for it and not when
    // the button was pressed.
    const std::function<QString()> documento = [this] { return _cpf->text(); };
    const bool novaVenda = co_await FimDaVenda::finalizar(this, _state, documento);
    // False means no new sale is to begin: the coupon is not reloaded and the screen stays on it.
    // When it is true, the text is stored before the reload, because anunciarCupom() speaks it
    // only at the end of init(), after the focus has moved.
    if (self && novaVenda) {
        _fimAnunciado = QStringLiteral("Venda finalizada.");
        launch(rebuildCaixaApp());
    }
}

QCoro::Task<> BalcoCaixaApp::cancelarCupom()
{
    QPointer<BalcoCaixaApp> self(this);
    // Works as in finalizarCompra(): only a true result clears the screen, so a refused or
    // abandoned cancellation triggers no reload here.
    const bool novaVenda = co_await FimDaVenda::cancelar(this, _state);
    if (self && novaVenda) {
        _fimAnunciado = QStringLiteral("Cupom cancelado.");
        launch(rebuildCaixaApp());
    }
}

// ---------------------------------------------------------------------------------------------
// The customer

bool BalcoCaixaApp::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches: every event goes on to the base class, so a press that triggers the CPF check
    // still reaches the button or field it was meant for.
    const auto tipo = event->type();
    if (tipo == QEvent::MouseButtonPress || tipo == QEvent::MouseButtonRelease) {
        // A press or a release anywhere in the window but in the field checks what it holds:
        // on a part that takes no focus (the coupon's background, a label), and on the shell's
        // bar around the screen too. Dialogs and menus over the window are windows of their own.
        auto *alvo = qobject_cast<QWidget *>(watched);
        // alvo is null when the press is delivered to an object that is not a widget, such as the
        // native window. The visibility test keeps a hidden screen from reacting to presses meant
        // for another one.
        if (alvo && isVisible() && alvo->window() == window() && alvo != _cpf && !_cpf->isAncestorOf(alvo))
            verificarCpfAoSair();
    } else if (watched == _cpf && tipo == QEvent::FocusOut) {
        // Leaving it by Tab checks it the same way.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Other reasons are left out on purpose of scope: a click is handled by the branch above,
        // and a switch to another window or an opening menu should not refuse a number still being
        // typed.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            verificarCpfAoSair();
    }
    return QWidget::eventFilter(watched, event);
}

// Whether the field can be typed in or not, shown or not: a partial CPF left in it (one the
// restored coupon brought, or one still there when the first item went in) would go out with
// every later request of the coupon.
void BalcoCaixaApp::verificarCpfAoSair()
{
    // An empty field is accepted here, so a sale can go on without a CPF.
    if (_cpf->text().isEmpty())
        return;
    if (!AppController::isValidCpfCnpj(_cpf->text()))
        launch(recusarCpf());
}

void BalcoCaixaApp::cpfEditado(const QString &)
{
    // The mask has shaped the text by now.
    const QString texto = _cpf->text();
    // Checked only once complete: "123.456.789-0" has ten digits and is left alone, and the
    // eleventh starts the check. A refused number is already cleared when redesenhar() runs, since
    // the coroutine runs at once up to its first wait.
    if (MaskFormatter::digitsOf(texto).size() == 11 && !AppController::isValidCpfCnpj(texto))
        launch(recusarCpf());
    redesenhar();
}

void BalcoCaixaApp::cpfConcluido()
{
    // A read-only field is not judged on Enter, which then just moves on to the product code.
    if (_cpf->isReadOnly()) {
        focarCodigo();
        return;
    }
    if (!AppController::isValidCpfCnpj(_cpf->text())) {
        launch(recusarCpf());
        return;
    }
    focarCodigo();
}

QCoro::Task<> BalcoCaixaApp::recusarCpf()
{
    // Emptied first: the dialog taking the focus must not find the same text to refuse again.
    _cpf->clear();
    co_await showErrorModal(this, textoCpfInvalido());
}

QCoro::Task<> BalcoCaixaApp::buscarCliente()
{
    QPointer<BalcoCaixaApp> self(this);
    try {
        // The current customer goes in with the call. An empty result is not treated as "no
        // change": it clears both the customer and the CPF below.
        const auto pessoa = co_await escolherPessoa(this, _state.cliente);
        if (!self)
            co_return;
        // A person without a type counts as not "PF" and is refused too. Returning before the
        // assignments keeps the previous customer and CPF.
        if (pessoa && pessoa->tipoPessoa.value_or(QString()) != QLatin1String("PF")) {
            co_await showErrorModal(this, QStringLiteral(u"O cliente selecionado na\u0303o e\u0301 pessoa fi\u0301sica"));
            co_return;
        }
        // The customer is stored before redesenhar(), which makes the CPF field read-only when
        // there is one and lets it be typed in again when there is none and the coupon is empty.
        _state.cliente = pessoa;
        _cpf->setText(pessoa ? pessoa->documento.value_or(QString()) : QString());
        redesenhar();
        focarCodigo();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Ocorreu um errro ao tentar buscar a pessoa!: ") + errorText(e);
        if (self)
            launch(showErrorModal(this, QStringLiteral("Ocorreu um errro ao tentar buscar a pessoa!")));
    }
}

