#include "pages/Balco/balco_caixa_app.h"

#include "core/app_error.h"
#include "core/centavos.h"
#include "core/money.h"
#include "core/origem_documento.h"
#include "models/json_read.h"
#include "pages/Balco/autorizar_cancelamento.h"
#include "pages/erp/pessoas_form.h"
#include "providers/app_controller.h"
#include "providers/balco_controller.h"
#include "providers/device_utils.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "services/ticket_venda_services.h"
#include "widgets/app_bar.h"
#include "widgets/buscar_produto_modal.h"
#include "widgets/definir_impressora_padrao.h"
#include "widgets/form_kit.h"
#include "widgets/icons.h"
#include "widgets/lista_abertura_fechamento.h"
#include "widgets/masked_input.h"
#include "widgets/modais.h"
#include "widgets/modal_dialog.h"
#include "widgets/modal_ticket_nfce.h"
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
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

using Json = nlohmann::json;
using Body = nlohmann::ordered_json;

const QColor kVerde(0x2e, 0x7d, 0x32);

QString textoFalhaMovimento() { return QStringLiteral("Erro ao buscar abertura/fechamento"); }
QString textoFalhaCupom() { return QStringLiteral("Erro ao buscar cupom"); }

// The failure as the screens append it: "Exception: " and the message.
QString textoDaFalha(const std::exception &e)
{
    if (const auto *app = dynamic_cast<const AppError *>(&e))
        return app->textForm();
    return QStringLiteral("Exception: ") + errorText(e);
}

bool semMovimento(const std::optional<qint64> &id) { return !id || *id == 0; }

// An amount in centavos, rounded as it is written with two decimals; 0 for what no amount
// can hold.
Centavos centavosDe(double reais) { return Centavos::fromReais(reais).value_or(Centavos()); }

// An amount rounded to the centavo, as it is written with two decimals and read back.
double arredondado(double valor)
{
    const auto c = Centavos::fromReais(valor);
    return c ? c->reais() : valor;
}

QString duasCasas(double valor) { return Money::formatDecimal(valor); }

QPushButton *botaoCor(const QString &texto, const QString &cor, QWidget *parent)
{
    auto *b = new QPushButton(texto, parent);
    b->setMinimumHeight(40);
    b->setMinimumWidth(160);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                    " padding: 8px 18px; font-weight: bold; }"
                                    "QPushButton:focus { border: 2px solid #1a1a1a; }"
                                    "QPushButton:disabled { background: #bdbdbd; }")
                         .arg(cor));
    return b;
}

// An icon button of the screen, reachable by Tab like every other control: the cashier
// works from the keyboard.
QToolButton *botaoDaTela(const QIcon &icone, const QString &nome, const QString &objectName, QWidget *parent, int tamanho = 24)
{
    auto *b = FormKit::iconButton(icone, nome, parent, tamanho);
    b->setObjectName(objectName);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

// A line's red delete icon.
QToolButton *botaoRemover(const QString &nome, const QString &objectName, QWidget *parent)
{
    return botaoDaTela(Icons::deletar(), nome, objectName, parent);
}

QFrame *divisor(QWidget *parent)
{
    auto *linha = new QFrame(parent);
    linha->setFrameShape(QFrame::HLine);
    linha->setFrameShadow(QFrame::Sunken);
    return linha;
}

// "unico=true&eanProdutos=..." (and "&buscaEan=true" for a code typed at the screen).
QString caminhoProduto(const QString &ean, bool buscaEan)
{
    ApiQuery q(QStringLiteral("produtos/Produtos"));
    q.add("unico", true).add("eanProdutos", ean);
    if (buscaEan)
        q.add("buscaEan", true);
    return q.toString();
}

// The point-of-sale login the requests are made for; a screen left behind by a logout has none.
struct Login
{
    std::optional<int> idFilial;
    std::optional<int> idOperador;
    std::optional<int> caixa;
};

Login loginAtual()
{
    const auto &balco = BalcoController::instance();
    Login l;
    if (balco.filialSelecionada)
        l.idFilial = balco.filialSelecionada->idFilial;
    if (balco.operador)
        l.idOperador = balco.operador->idOperador;
    l.caixa = balco.caixa;
    return l;
}

Body intOuNull(const std::optional<int> &v) { return v ? Body(*v) : Body(nullptr); }
Body textoOuNull(const std::optional<QString> &v) { return v ? Body(v->toStdString()) : Body(nullptr); }

// Text cut to its first n characters, never in the middle of a surrogate pair.
QString primeiros(const QString &texto, int n)
{
    if (texto.size() <= n)
        return texto;
    int corte = n;
    if (texto.at(corte - 1).isHighSurrogate())
        --corte;
    return texto.left(corte);
}

// The opening dialog: the float the register starts with.
class AbrirCaixaDialog : public ModalDialog
{
public:
    explicit AbrirCaixaDialog(QWidget *context) : ModalDialog(context, false)
    {
        setObjectName(QStringLiteral("abrirCaixaModal"));
        auto *topo = new QHBoxLayout();
        auto *titulo = new QLabel(QStringLiteral("Abertura de caixa"), card());
        QFont f = titulo->font();
        f.setPixelSize(20);
        f.setBold(true);
        titulo->setFont(f);
        topo->addWidget(titulo, 1);
        auto *fechar = FormKit::iconButton(Icons::fechar(), QStringLiteral("Fechar"), card());
        fechar->setObjectName(QStringLiteral("fecharAbertura"));
        topo->addWidget(fechar);
        contentLayout()->addLayout(topo);

        auto *info = new QLabel(QStringLiteral("Informe o suprimento"), card());
        info->setAlignment(Qt::AlignCenter);
        contentLayout()->addWidget(info);

        _campo = new QLineEdit(QStringLiteral("0"), card());
        _campo->setObjectName(QStringLiteral("suprimento"));
        _campo->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        contentLayout()->addWidget(new FormKit::LabelledField(QStringLiteral("Suprimento:"), _campo, card()));

        auto *abrir = addAction(QStringLiteral("Abrir Caixa"), [this] { confirmar(); });
        abrir->setObjectName(QStringLiteral("abrirCaixaConfirmar"));
        abrir->setStyleSheet(QStringLiteral("QPushButton { background: #2e7d32; color: white; border-radius: 6px; padding: 6px 14px; }"));
        auto *sair = addAction(QStringLiteral("Fechar"), [this] { finish(Dismissed); });
        sair->setStyleSheet(QStringLiteral("QPushButton { background: #c62828; color: white; border-radius: 6px; padding: 6px 14px; }"));
        connect(fechar, &QToolButton::clicked, this, [this] { finish(Dismissed); });
        connect(_campo, &QLineEdit::returnPressed, this, [this] { confirmar(); });
        _campo->selectAll();
        _campo->setFocus();
    }

    std::optional<double> valor;

    // Esc is "Fechar" here: a click outside does nothing, but the keyboard can always leave.
    void reject() override { finish(Dismissed); }

private:
    void confirmar()
    {
        valor = Money::parseDecimal(_campo->text());
        finish(QDialog::Accepted);
    }

    QLineEdit *_campo = nullptr;
};

} // namespace

// Raises one of the screen's busy flags for as long as it lives, the controls it disables
// redrawn both times; a screen gone by the end is left alone.
struct BalcoCaixaApp::Ocupado
{
    Ocupado(BalcoCaixaApp *tela, bool BalcoCaixaApp::*flag) : _tela(tela), _flag(flag)
    {
        tela->*flag = true;
        tela->redesenhar();
    }
    ~Ocupado()
    {
        if (_tela) {
            _tela->*_flag = false;
            _tela->redesenhar();
        }
    }
    Ocupado(const Ocupado &) = delete;
    Ocupado &operator=(const Ocupado &) = delete;

private:
    QPointer<BalcoCaixaApp> _tela;
    bool BalcoCaixaApp::*_flag;
};

QCoro::Task<std::optional<double>> showAbrirCaixaModal(QWidget *context)
{
    auto *dialog = new AbrirCaixaDialog(context);
    QPointer<AbrirCaixaDialog> guard(dialog);
    co_await ModalDialog::openAndWait(dialog);
    if (!guard)
        co_return std::nullopt;
    co_return guard->valor;
}

QString BalcoCaixaApp::textoCpfInvalido() { return QStringLiteral(u"CPF inva\u0301lido"); }
QString BalcoCaixaApp::textoCupomIncompleto()
{
    return QStringLiteral(u"O cupom n\u00e3o foi carregado por completo. Recarregue o cupom antes de continuar a venda.");
}

BalcoCaixaApp::BalcoCaixaApp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BalcoCaixaApp"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _paginas = new QStackedWidget(this);
    _paginas->addWidget(buildAbrirCaixa());
    _paginas->addWidget(buildVenda());
    layout->addWidget(_paginas);
    redesenhar();
    launch(init());
}

BalcoCaixaApp::~BalcoCaixaApp() = default;

QLineEdit *BalcoCaixaApp::cpfController() const { return _cpf; }

bool BalcoCaixaApp::movimentoAberto() const { return !semMovimento(_state.idAberturaFechamentoCaixa); }

// ---------------------------------------------------------------------------------------------
// Layout

QWidget *BalcoCaixaApp::buildAbrirCaixa()
{
    auto *pagina = new QWidget(this);
    auto *v = new QVBoxLayout(pagina);
    v->addStretch();
    _abrirCaixa = botaoCor(QStringLiteral("Abrir caixa"), QStringLiteral("#2e7d32"), pagina);
    _abrirCaixa->setObjectName(QStringLiteral("abrirCaixa"));
    _abrirCaixa->setAutoDefault(true);
    v->addWidget(_abrirCaixa, 0, Qt::AlignCenter);
    v->addStretch();
    connect(_abrirCaixa, &QPushButton::clicked, this, [this] { launch(abrirAberturaFechamento()); });
    return pagina;
}

QWidget *BalcoCaixaApp::buildVenda()
{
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
    connect(menu->addAction(Icons::fechar(corMenu), QStringLiteral("Fechar Movimento")), &QAction::triggered, this,
            [this] { launch(confirmarFecharMovimento()); });
    menu->addSeparator();
    connect(menu->addAction(Icons::icon(Icons::receipt, corMenu), QStringLiteral(u"Config Impress\u00e3o")), &QAction::triggered,
            this, [this] { DefinirImpressoraPadrao::show(this); });
    menu->addSeparator();
    connect(menu->addAction(Icons::icon(Icons::list, corMenu), QStringLiteral("Lista de Aberturas e Fechamentos")),
            &QAction::triggered, this, [this] { launch(showModalListaAberturaFechamento(this)); });
    _menu = makeAppBarButton(Icons::icon(Icons::menu, Qt::black), QStringLiteral("Menu"), barra, menu);
    _menu->setObjectName(QStringLiteral("menuCaixaButton"));
    _menu->setStyleSheet(_menu->styleSheet().replace(QStringLiteral("255,255,255"), QStringLiteral("0,0,0")));
    barra->addAction(_menu);
    v->addWidget(barra);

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

    _linhaCpf = new QWidget(conteudo);
    auto *hc = new QHBoxLayout(_linhaCpf);
    hc->setContentsMargins(0, 0, 0, 0);
    _cpf = new MaskedInput(QStringLiteral("###.###.###-##"), _linhaCpf);
    _cpf->setObjectName(QStringLiteral("cpf"));
    _cpf->setInputMethodHints(Qt::ImhDigitsOnly);
    _cpf->installEventFilter(this);
    hc->addWidget(new FormKit::LabelledField(QStringLiteral("CPF"), _cpf, _linhaCpf), 1);
    _buscarCliente = botaoDaTela(Icons::busca(), QStringLiteral("Buscar cliente"), QStringLiteral("buscarCliente"), _linhaCpf);
    hc->addWidget(_buscarCliente, 0, Qt::AlignBottom);
    vc->addWidget(_linhaCpf, 0, Qt::AlignLeft);
    vc->addWidget(divisor(conteudo));

    _abas = new QStackedWidget(conteudo);
    _abas->addWidget(buildItens());
    _abas->addWidget(buildPagamentos());
    vc->addWidget(_abas, 1);
    vc->addWidget(divisor(conteudo));

    auto *totais = new QHBoxLayout();
    totais->addStretch();
    for (auto **label : {&_totalItens, &_totalPagamentos, &_troco}) {
        *label = new QLabel(conteudo);
        QFont bold = (*label)->font();
        bold.setBold(true);
        (*label)->setFont(bold);
        totais->addWidget(*label);
        totais->addSpacing(16);
    }
    _totalItens->setObjectName(QStringLiteral("totalItens"));
    _totalPagamentos->setObjectName(QStringLiteral("totalPagamentos"));
    _troco->setObjectName(QStringLiteral("troco"));
    totais->addStretch();
    vc->addLayout(totais);

    auto *botoes = new QHBoxLayout();
    _cancelarCupom = botaoCor(QStringLiteral("Cancelar Cupom"), QStringLiteral("#c62828"), conteudo);
    _cancelarCupom->setObjectName(QStringLiteral("cancelarCupom"));
    _voltar = botaoCor(QStringLiteral("Voltar"), QStringLiteral("#c62828"), conteudo);
    _voltar->setObjectName(QStringLiteral("voltar"));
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

    connect(_cpf, &QLineEdit::textEdited, this, [this](const QString &t) { cpfEditado(t); });
    connect(_cpf, &QLineEdit::returnPressed, this, [this] { cpfConcluido(); });
    connect(_buscarCliente, &QToolButton::clicked, this, [this] { launch(buscarCliente()); });
    connect(_cancelarCupom, &QPushButton::clicked, this, [this] { launch(cancelarCupom()); });
    connect(_finalizar, &QPushButton::clicked, this, [this] { launch(finalizarCompra()); });
    connect(_pagamentosBotao, &QPushButton::clicked, this, [this] {
        _state.abaAtual = 1;
        redesenhar();
        focar(_formaPagamento);
    });
    connect(_voltar, &QPushButton::clicked, this, [this] {
        _state.abaAtual = 0;
        redesenhar();
        focarCodigo();
    });
    return pagina;
}

QWidget *BalcoCaixaApp::buildItens()
{
    auto *pane = new QWidget(this);
    auto *v = new QVBoxLayout(pane);
    v->setContentsMargins(0, 8, 0, 0);

    auto *linha = new QHBoxLayout();
    _codigoProduto = new QLineEdit(pane);
    _codigoProduto->setObjectName(QStringLiteral("codigoProduto"));
    linha->addWidget(new FormKit::LabelledField(QStringLiteral("Código do Produto"), _codigoProduto, pane), 1);
    _buscarProduto = botaoDaTela(Icons::busca(), QStringLiteral("Buscar produto"), QStringLiteral("buscarProduto"), pane);
    _listaProdutos =
        botaoDaTela(Icons::lista(), QStringLiteral("Escolher produto na lista"), QStringLiteral("listaProdutos"), pane);
    linha->addWidget(_buscarProduto, 0, Qt::AlignBottom);
    linha->addWidget(_listaProdutos, 0, Qt::AlignBottom);
    v->addLayout(linha);

    _selecionado = new QWidget(pane);
    auto *vs = new QVBoxLayout(_selecionado);
    vs->setContentsMargins(0, 4, 0, 4);
    _nomeProduto = new QLabel(_selecionado);
    _nomeProduto->setObjectName(QStringLiteral("nomeProdutoSelecionado"));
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

    auto *cabecalho = new QLabel(QStringLiteral("Itens do Cupom:"), pane);
    QFont b = cabecalho->font();
    b.setBold(true);
    cabecalho->setFont(b);
    v->addWidget(cabecalho, 0, Qt::AlignLeft);

    auto *scroll = new QScrollArea(pane);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *lista = new QWidget(scroll);
    lista->setObjectName(QStringLiteral("itensCupom"));
    _listaItens = new QVBoxLayout(lista);
    _listaItens->setContentsMargins(0, 0, 0, 0);
    _listaItens->addStretch();
    scroll->setWidget(lista);
    v->addWidget(scroll, 1);

    connect(_codigoProduto, &QLineEdit::returnPressed, this, [this] { launch(buscarProdutoPorEan()); });
    connect(_buscarProduto, &QToolButton::clicked, this, [this] { launch(buscarProdutoPorEan()); });
    connect(_listaProdutos, &QToolButton::clicked, this, [this] { launch(escolherProduto()); });
    connect(_preco, &QLineEdit::returnPressed, this, [this] { launch(adicionarItem()); });
    connect(_quantidade, &QLineEdit::returnPressed, this, [this] { focar(_preco); });
    connect(_adicionar, &QToolButton::clicked, this, [this] { launch(adicionarItem()); });
    return pane;
}

QWidget *BalcoCaixaApp::buildPagamentos()
{
    auto *pane = new QWidget(this);
    auto *v = new QVBoxLayout(pane);
    v->setContentsMargins(0, 8, 0, 0);

    auto *linha = new QHBoxLayout();
    _formaPagamento = new QComboBox(pane);
    _formaPagamento->setObjectName(QStringLiteral("formaPagamento"));
    linha->addWidget(new FormKit::LabelledField(QStringLiteral("Forma de pagamento"), _formaPagamento, pane), 1);
    _adicionarPagamento =
        botaoDaTela(Icons::mais(kVerde), QStringLiteral("Adicionar pagamento"), QStringLiteral("adicionarPagamento"), pane, 32);
    linha->addWidget(_adicionarPagamento, 0, Qt::AlignBottom);
    v->addLayout(linha);

    auto *linha2 = new QHBoxLayout();
    _parcelas = new QComboBox(pane);
    _parcelas->setObjectName(QStringLiteral("parcelas"));
    linha2->addWidget(new FormKit::LabelledField(QStringLiteral("Parcelas"), _parcelas, pane), 1);
    _valorPagamento = new QLineEdit(pane);
    _valorPagamento->setObjectName(QStringLiteral("valorPagamento"));
    _valorPagamento->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // As tall as the drop-down beside it, so both rows line up.
    _valorPagamento->setMinimumHeight(_parcelas->sizeHint().height());
    linha2->addWidget(new FormKit::LabelledField(QStringLiteral("Valor"), _valorPagamento, pane), 1);
    v->addLayout(linha2);
    v->addWidget(divisor(pane));

    connect(_formaPagamento, &QComboBox::activated, this, [this](int index) { escolherFormaPagamento(index); });
    connect(_parcelas, &QComboBox::activated, this, [this](int index) { escolherParcelas(index + 1); });
    connect(_valorPagamento, &QLineEdit::returnPressed, this, [this] { launch(adicionarPagamento()); });
    connect(_adicionarPagamento, &QToolButton::clicked, this, [this] { launch(adicionarPagamento()); });

    auto *scroll = new QScrollArea(pane);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *lista = new QWidget(scroll);
    lista->setObjectName(QStringLiteral("pagamentosCupom"));
    _listaPagamentos = new QVBoxLayout(lista);
    _listaPagamentos->setContentsMargins(0, 0, 0, 0);
    _listaPagamentos->addStretch();
    scroll->setWidget(lista);
    v->addWidget(scroll, 1);
    return pane;
}

void BalcoCaixaApp::redesenhar()
{
    _paginas->setCurrentIndex(movimentoAberto() ? 1 : 0);
    _titulo->setText(QStringLiteral("Cupom de Venda: ") + (_state.numCupom ? QString::number(*_state.numCupom) : QString()));
    _corpo->setCurrentIndex(_state.carregando ? 0 : 1);

    const bool vazio = _state.itens.isEmpty() && _state.pagamentos.isEmpty();
    _linhaCpf->setVisible(vazio || !_cpf->text().isEmpty());
    _cpf->setReadOnly(!(vazio && !_state.cliente));

    _abas->setCurrentIndex(_state.abaAtual);
    _cancelarCupom->setVisible(_state.abaAtual == 0);
    _pagamentosBotao->setVisible(_state.abaAtual == 0);
    _voltar->setVisible(_state.abaAtual == 1);
    _finalizar->setVisible(_state.abaAtual == 1);

    _selecionado->setVisible(_state.produtoSelecionado.has_value());
    if (_state.produtoSelecionado)
        _nomeProduto->setText(nomeCurto(_state.produtoSelecionado->nomeProduto.value_or(QString())));
    _adicionar->setEnabled(!_adicionando);
    _adicionarPagamento->setEnabled(!_pagando);

    redesenharItens();
    redesenharPagamentos();

    _totalItens->setText(QStringLiteral("Total itens: R$ ") + duasCasas(total()));
    _totalPagamentos->setText(QStringLiteral("Total pagamentos: R$ ") + duasCasas(totalPagamentos()));
    const double t = troco();
    _troco->setText(QStringLiteral("Troco: R$ ") + duasCasas(t));
    _troco->setVisible(t > 0);
    ajustarLarguraCpf();
}

namespace {

// Takes the rows from `manter` on out of a list, its closing stretch left. The rows go at once
// from the layout and from name look-ups; the widgets themselves are deleted later, after the
// events under way.
void esvaziarLista(QBoxLayout *lista, int manter = 0)
{
    while (lista->count() > manter + 1) {
        auto *item = lista->takeAt(manter);
        if (auto *w = item->widget()) {
            w->setObjectName(QString());
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

} // namespace

void BalcoCaixaApp::redesenharItens()
{
    // Only the rows that changed are made again: a coupon of hundreds of lines is redrawn on
    // every keystroke and choice of the screen, and restored one line at a time.
    QStringList chaves;
    chaves.reserve(_state.itens.size());
    for (int i = 0; i < _state.itens.size(); ++i) {
        const auto &item = _state.itens.at(i);
        chaves << QString::number(item.sequencia) + QLatin1Char('\n') + tituloItem(i + 1, item) + QLatin1Char('\n')
                      + subtituloItem(item);
    }
    qsizetype iguais = 0;
    while (iguais < chaves.size() && iguais < _itensDesenhados.size() && chaves.at(iguais) == _itensDesenhados.at(iguais))
        ++iguais;
    if (iguais == chaves.size() && iguais == _itensDesenhados.size())
        return;
    esvaziarLista(_listaItens, int(iguais));
    _itensDesenhados = chaves;
    for (int i = int(iguais); i < _state.itens.size(); ++i) {
        const auto &item = _state.itens.at(i);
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
        auto *remover = botaoRemover(QStringLiteral("Remover item ") + QString::number(i + 1), QStringLiteral("removerItem"), linha);
        h->addWidget(remover);
        connect(remover, &QToolButton::clicked, this, [this, i] { launch(removerItem(i)); });
        _listaItens->insertWidget(i, linha);
    }
}

void BalcoCaixaApp::redesenharPagamentos()
{
    // The chosen method and count as the state holds them; the entries stay as filled.
    {
        const QSignalBlocker b(_formaPagamento);
        int indice = -1;
        if (const auto &f = _state.formaPagamentoSelecionada) {
            for (int i = 0; i < _state.formasPagamentos.size(); ++i) {
                const auto &o = _state.formasPagamentos.at(i);
                if (o.idFormaPagamento == f->idFormaPagamento && o.idFormaPagamentoFilal == f->idFormaPagamentoFilal) {
                    indice = i;
                    break;
                }
            }
        }
        _formaPagamento->setCurrentIndex(indice < _formaPagamento->count() ? indice : -1);
    }
    {
        const QSignalBlocker b(_parcelas);
        qint64 maximo = 1;
        if (const auto &f = _state.formaPagamentoSelecionada)
            maximo = std::max<qint64>(1, std::min<qint64>(f->qtdParcelamentoMaximo.value_or(1), 999));
        if (_parcelas->count() != maximo) {
            _parcelas->clear();
            for (qint64 n = 1; n <= maximo; ++n)
                _parcelas->addItem(QString::number(n) + QLatin1Char('x'), int(n));
        }
        _parcelas->setCurrentIndex(std::clamp(_state.numParcelas, 1, int(maximo)) - 1);
    }

    esvaziarLista(_listaPagamentos);
    for (int i = 0; i < _state.pagamentos.size(); ++i) {
        const auto &p = _state.pagamentos.at(i);
        auto *card = new QFrame(_listaPagamentos->parentWidget());
        card->setObjectName(QStringLiteral("pagamentoCupom"));
        card->setFrameShape(QFrame::StyledPanel);
        auto *h = new QHBoxLayout(card);
        h->setContentsMargins(8, 2, 4, 2);
        auto *nome = new QLabel(p.pagamento.formaPagamento.value_or(QString()), card);
        nome->setObjectName(QStringLiteral("nomePagamento"));
        nome->setTextFormat(Qt::PlainText);
        h->addWidget(nome, 1);
        auto *valor = new QLabel(QStringLiteral("R$ ") + duasCasas(p.valor), card);
        valor->setObjectName(QStringLiteral("valorPagamentoCupom"));
        h->addWidget(valor);
        auto *remover =
            botaoRemover(QStringLiteral("Remover pagamento ") + QString::number(i + 1), QStringLiteral("removerPagamento"), card);
        h->addWidget(remover);
        connect(remover, &QToolButton::clicked, this, [this, i] { launch(removerPagamento(i)); });
        _listaPagamentos->insertWidget(i, card);
    }
}

void BalcoCaixaApp::preencherFormasPagamento()
{
    const QSignalBlocker b(_formaPagamento);
    _formaPagamento->clear();
    for (const auto &f : _state.formasPagamentos)
        _formaPagamento->addItem(f.formaPagamento.value_or(QString()));
    _formaPagamento->setCurrentIndex(-1);
}

void BalcoCaixaApp::ajustarLarguraCpf()
{
    _linhaCpf->setFixedWidth(width() >= 800 ? width() / 2 : std::max(0, width() - 32));
}

void BalcoCaixaApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ajustarLarguraCpf();
}

void BalcoCaixaApp::focar(QWidget *campo)
{
    campo->setFocus(Qt::OtherFocusReason);
    // A dialog that just closed may leave no window active: once its closing has gone
    // through, the screen takes the keyboard back.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && !window()->isActiveWindow() && !QApplication::activeModalWidget())
            window()->activateWindow();
    });
    if (auto *linha = qobject_cast<QLineEdit *>(campo))
        linha->selectAll();
}

void BalcoCaixaApp::focarCodigo()
{
    if (QApplication::activeModalWidget())
        return;
    if (movimentoAberto() && !_state.carregando && _state.abaAtual == 0) {
        focar(_codigoProduto);
    } else if (!movimentoAberto()) {
        focar(_abrirCaixa);
    }
}

// ---------------------------------------------------------------------------------------------
// Loading

QCoro::Task<> BalcoCaixaApp::init()
{
    QPointer<BalcoCaixaApp> self(this);
    const quint64 geracao = ++_geracao;
    _state.carregando = true;
    _cupomConfere = false;
    redesenhar();
    co_await buscarAberturaFechamento();
    if (!self || geracao != _geracao)
        co_return;
    co_await buscarNumCupom();
    if (!self || geracao != _geracao)
        co_return;
    co_await getFormasPagamentos();
    if (!self || geracao != _geracao)
        co_return;
    _state.carregando = false;
    redesenhar();
    focarCodigo();
}

QCoro::Task<> BalcoCaixaApp::rebuildCaixaApp()
{
    _state.carregando = true;
    _state.itens.clear();
    _state.pagamentos.clear();
    _state.cliente.reset();
    _cpf->clear();
    _state.numCupom = 1;
    _state.idAberturaFechamentoCaixa.reset();
    _valorPagamento->clear();
    _codigoProduto->clear();
    _quantidade->setText(QStringLiteral("1"));
    _preco->clear();
    _state.abaAtual = 0;
    _state.produtoSelecionado.reset();
    _state.formaPagamentoSelecionada.reset();
    _state.numParcelas = 1;
    redesenhar();
    co_await init();
}

QCoro::Task<> BalcoCaixaApp::buscarAberturaFechamento()
{
    QPointer<BalcoCaixaApp> self(this);
    const quint64 geracao = _geracao;
    try {
        const auto login = loginAtual();
        const QString path = ApiQuery(QStringLiteral("Cupom/AberturaFechamentoCaixa"))
                                 .add("idFilial", login.idFilial)
                                 .add("idOperador", login.idOperador)
                                 .toString();
        const Json content = co_await HttpService().get(path);
        if (!self || geracao != _geracao)
            co_return;
        if (content.is_null())
            _state.idAberturaFechamentoCaixa.reset();
        else if (content.is_number_integer())
            _state.idAberturaFechamentoCaixa = content.get<qint64>();
        else
            throw AppError(QStringLiteral("a abertura de caixa não é um número"));
        redesenhar();
    } catch (const std::exception &e) {
        qDebug().noquote() << textoFalhaMovimento() + QStringLiteral(": ") + errorText(e);
        if (self && geracao == _geracao) {
            const Callback sair = [] { BalcoController::instance().deslogar(); };
            launch(showErrorModal(this, textoFalhaMovimento(), sair));
        }
    }
}

QCoro::Task<> BalcoCaixaApp::buscarNumCupom()
{
    QPointer<BalcoCaixaApp> self(this);
    const quint64 geracao = _geracao;
    const Callback sair = [] { BalcoController::instance().deslogar(); };
    Json content;
    try {
        const auto login = loginAtual();
        const QString path = ApiQuery(QStringLiteral("Cupom/Cupom"))
                                 .add("idFilial", login.idFilial)
                                 .add("numeroCaixa", login.caixa)
                                 .toString();
        content = co_await HttpService().get(path);
    } catch (const std::exception &e) {
        qDebug().noquote() << textoFalhaCupom() + QStringLiteral(": ") + errorText(e);
        if (self && geracao == _geracao)
            launch(showErrorModal(this, textoFalhaCupom(), sair));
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
    const Callback sair = [] { BalcoController::instance().deslogar(); };
    bool confere = true;
    // The whole coupon's shape failed: the steps done so far stay done.
    auto falhaCupom = [&](const QString &motivo) {
        qDebug().noquote() << textoFalhaCupom() + QStringLiteral(": ") + motivo;
        launch(showErrorModal(this, textoFalhaCupom(), sair));
    };
    // One line or payment failed: the next one is restored all the same.
    auto falhaElemento = [&](const std::exception &e) {
        confere = false;
        launch(showErrorModal(this, textoFalhaCupom() + QStringLiteral(": ") + textoDaFalha(e), sair));
    };

    if (!content.is_object() || !content.contains("numCupom") || !content.at("numCupom").is_number_integer()) {
        falhaCupom(QStringLiteral("numCupom ausente"));
        co_return;
    }
    _state.numCupom = content.at("numCupom").get<int>();
    redesenhar();

    if (!content.contains("itensCupons") || !content.at("itensCupons").is_array()) {
        falhaCupom(QStringLiteral("itensCupons ausente"));
        co_return;
    }
    QList<ItemCupomBalco> itens;
    const Json elementos = content.at("itensCupons");
    for (const auto &elemento : elementos) {
        try {
            const QString ean = JsonRead::reqText(JsonRead::object(elemento, "itensCupons"), "ean");
            const Json produto = co_await HttpService().get(caminhoProduto(ean, false));
            if (!self || geracao != _geracao)
                co_return;
            if (produto.is_null())
                throw AppError(QStringLiteral(u"Produto do cupom n\u00e3o encontrado n\u00e3o encontrado"));
            ItemCupomBalco item;
            item.produto = Produto::fromJson(JsonRead::object(produto, "produto"));
            item.sequencia = JsonRead::reqInt(elemento, "sequenciaItem");
            item.preco = JsonRead::reqNum(elemento, "preco");
            item.qtd = JsonRead::reqNum(elemento, "qtd");
            itens.append(item);
            _cpf->setText(JsonRead::optText(elemento, "documentoCliente").value_or(QString()));
            _state.itens = itens;
            redesenhar();
        } catch (const std::exception &e) {
            if (!self || geracao != _geracao)
                co_return;
            falhaElemento(e);
        }
    }

    if (content.contains("cliente") && !content.at("cliente").is_null()) {
        const Json &cliente = content.at("cliente");
        if (!cliente.is_object()) {
            falhaCupom(QStringLiteral("cliente não é um objeto"));
            _cupomConfere = false;
            co_return;
        }
        if (!cliente.empty()) {
            try {
                _state.cliente = Pessoas::fromJson(cliente);
            } catch (const std::exception &e) {
                falhaCupom(errorText(e));
                co_return;
            }
        }
    }

    if (!content.contains("pagamentos") || !content.at("pagamentos").is_array()) {
        falhaCupom(QStringLiteral("pagamentos ausente"));
        co_return;
    }
    for (const auto &elemento : content.at("pagamentos")) {
        try {
            const auto &o = JsonRead::object(elemento, "pagamentos");
            const FormasPagamentos metodo = FormasPagamentos::fromJson(JsonRead::reqObject(o, "pagamento"));
            auto *existente = ehDinheiro(metodo) ? linhaDinheiro() : nullptr;
            if (existente) {
                const double valor = JsonRead::reqNum(o, "valor");
                const int sequencia = JsonRead::reqInt(o, "sequencia");
                existente->valor = (centavosDe(existente->valor) + centavosDe(valor)).reais();
                existente->sequenciasRegistradas.append(sequencia);
                continue;
            }
            PagamentoCupomBalco p;
            p.pagamento = metodo;
            p.sequencia = JsonRead::reqInt(o, "sequencia");
            p.valor = JsonRead::reqNum(o, "valor");
            p.numParcelas = JsonRead::optInt(o, "numParcelas");
            p.sequenciasRegistradas = {p.sequencia};
            _state.pagamentos.append(p);
        } catch (const std::exception &e) {
            falhaElemento(e);
        }
    }
    _cupomConfere = confere;
    redesenhar();
}

QCoro::Task<> BalcoCaixaApp::getFormasPagamentos()
{
    QPointer<BalcoCaixaApp> self(this);
    const quint64 geracao = _geracao;
    try {
        const auto login = loginAtual();
        const QString path = ApiQuery(QStringLiteral("FormasPagamentos/FormasPagamentos")).add("idFilial", login.idFilial);
        const Json content = co_await HttpService().get(path);
        if (!self || geracao != _geracao)
            co_return;
        const auto formas = JsonRead::readList<FormasPagamentos>(content, "formasPagamentos", &FormasPagamentos::fromJson);
        _state.formasPagamentos = formas;
        _state.formaPagamentoSelecionada.reset();
        preencherFormasPagamento();
        redesenhar();
    } catch (const std::exception &e) {
        // Shown, not swallowed: the screen must not stay in its loading state for good.
        qDebug().noquote() << QStringLiteral("Erro ao buscar as formas de pagamento: ") + errorText(e);
        if (self && geracao == _geracao)
            launch(showErrorModal(this, QStringLiteral("Erro ao buscar as formas de pagamento: ") + textoDaFalha(e)));
    }
}

// ---------------------------------------------------------------------------------------------
// The movement

QCoro::Task<> BalcoCaixaApp::abrirAberturaFechamento()
{
    QPointer<BalcoCaixaApp> self(this);
    try {
        const auto valor = co_await showAbrirCaixaModal(this);
        if (!self || !valor)
            co_return;
        const auto login = loginAtual();
        if (!login.caixa)
            throw AppError(QStringLiteral("sem caixa"));
        Body corpo = Body::object();
        corpo["idFilial"] = intOuNull(login.idFilial);
        corpo["idOperador"] = intOuNull(login.idOperador);
        corpo["numCaixa"] = *login.caixa;
        corpo["valorSuprimento"] = double(*valor);
        const Json content = co_await HttpService().post(QStringLiteral("Cupom/AberturaFechamentoCaixa"), corpo);
        if (!self)
            co_return;
        if (content.is_null())
            _state.idAberturaFechamentoCaixa.reset();
        else if (content.is_number_integer())
            _state.idAberturaFechamentoCaixa = content.get<qint64>();
        else
            throw AppError(QStringLiteral("a abertura de caixa não é um número"));
        redesenhar();
        focarCodigo();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Ocorreu um erro ao tentar abrir o caixa: ") + errorText(e);
        if (self)
            launch(showErrorModal(this, QStringLiteral("Ocorreu um erro ao tentar abrir o caixa")));
    }
}

QCoro::Task<> BalcoCaixaApp::confirmarFecharMovimento()
{
    QPointer<BalcoCaixaApp> self(this);
    const bool confirmado = co_await askConfirm(this, QStringLiteral("Deseja realmente fechar o movimento ?"));
    if (!self || !confirmado)
        co_return;
    co_await fecharAberturaFechamento();
}

QCoro::Task<> BalcoCaixaApp::fecharAberturaFechamento()
{
    QPointer<BalcoCaixaApp> self(this);
    if (!_state.itens.isEmpty() || !_state.pagamentos.isEmpty()) {
        co_await showErrorModal(this, QStringLiteral("O movimento nao pode ser fechado pois possui itens ou pagamentos"));
        if (self)
            focarCodigo();
        co_return;
    }
    try {
        Body corpo = Body::object();
        corpo["idAberturaFechamentoCaixa"] = _state.idAberturaFechamentoCaixa ? Body(*_state.idAberturaFechamentoCaixa)
                                                                                : Body(nullptr);
        co_await HttpService().delete_(QStringLiteral("Cupom/AberturaFechamentoCaixa"), corpo);
        if (!self)
            co_return;
        _state.idAberturaFechamentoCaixa.reset();
        redesenhar();
        focarCodigo();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Erro ao fechar o movimento: ") + errorText(e);
        if (self) {
            const Callback sair = [] { BalcoController::instance().deslogar(); };
            launch(showErrorModal(this, textoFalhaMovimento(), sair));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The customer

bool BalcoCaixaApp::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the CPF field by a click elsewhere or by Tab checks what it holds.
    if (watched == _cpf && event->type() == QEvent::FocusOut && !_cpf->isReadOnly()) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        const bool saiu = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
        if (saiu && !_cpf->text().isEmpty() && !AppController::isValidCpfCnpj(_cpf->text()))
            launch(recusarCpf());
    }
    return QWidget::eventFilter(watched, event);
}

void BalcoCaixaApp::cpfEditado(const QString &)
{
    // The mask has shaped the text by now.
    const QString texto = _cpf->text();
    if (MaskFormatter::digitsOf(texto).size() == 11 && !AppController::isValidCpfCnpj(texto))
        launch(recusarCpf());
    redesenhar();
}

void BalcoCaixaApp::cpfConcluido()
{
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
        const std::function<void()> aoFechar = [] {};
        const auto pessoa = co_await PessoasForm::show(this, _state.cliente, aoFechar, true);
        if (!self)
            co_return;
        if (pessoa && pessoa->tipoPessoa.value_or(QString()) != QLatin1String("PF")) {
            co_await showErrorModal(this, QStringLiteral(u"O cliente selecionado na\u0303o e\u0301 pessoa fi\u0301sica"));
            co_return;
        }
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

// ---------------------------------------------------------------------------------------------
// Items

double BalcoCaixaApp::precoTabela(const Produto &produto, const std::optional<Filiais> &filial, std::optional<int> tabela)
{
    if (!filial || !tabela)
        return 0.0;
    for (const auto &bloco : produto.tabelasPreco) {
        if (bloco.idEmpresa != filial->idFilial)
            continue;
        for (const auto &t : bloco.tabelasPrecos)
            if (t.idTabelaPreco == *tabela)
                return t.preco;
        return 0.0;
    }
    return 0.0;
}

QString BalcoCaixaApp::nomeCurto(const QString &nome)
{
    return nome.size() > 30 ? nome.left(30) + QStringLiteral("...") : nome;
}

QString BalcoCaixaApp::tituloItem(int posicao, const ItemCupomBalco &item)
{
    const QString qtd = Money::formatShortest(item.qtd).replace(QLatin1Char('.'), QLatin1Char(','));
    return QStringLiteral("#") + QString::number(posicao) + QStringLiteral(" - ") + item.produto.nomeProduto.value_or(QString())
           + QStringLiteral(" - R$ ") + duasCasas(item.preco) + QStringLiteral(" x ") + qtd + QStringLiteral(" = R$ ")
           + duasCasas(item.qtd * item.preco);
}

QString BalcoCaixaApp::subtituloItem(const ItemCupomBalco &item)
{
    return QStringLiteral(u"C\u00f3digo: ") + QString::number(item.produto.idProduto) + QStringLiteral(" - ")
           + (item.produto.eans.isEmpty() ? QStringLiteral(u"EAN n\u00e3o encontrado")
                                          : QStringLiteral("EAN: ") + item.produto.eans.first());
}

QCoro::Task<> BalcoCaixaApp::buscarProdutoPorEan()
{
    QPointer<BalcoCaixaApp> self(this);
    const QString codigo = _codigoProduto->text();
    if (codigo.isEmpty()) {
        co_await showErrorModal(this, QStringLiteral(u"EAN inva\u0301lido"));
        if (self)
            focarCodigo();
        co_return;
    }
    auto espera = showLoadingModal(this);
    try {
        const Json content = co_await HttpService().get(caminhoProduto(codigo, true));
        if (!self)
            co_return;
        if (content.is_null()) {
            espera.close();
            _state.produtoSelecionado.reset();
            _preco->clear();
            _codigoProduto->clear();
            redesenhar();
            co_await showErrorModal(this, QStringLiteral("Produto nao encontrado"));
            if (self)
                focarCodigo();
            co_return;
        }
        const Produto produto = Produto::fromJson(JsonRead::object(content, "produto"));
        espera.close();
        _state.produtoSelecionado = produto;
        _preco->setText(duasCasas(precoTabela(produto, BalcoController::instance().filialSelecionada,
                                              BalcoController::instance().filialSelecionada
                                                  ? BalcoController::instance().filialSelecionada->idTabelaPrecoPdv
                                                  : std::nullopt)));
        redesenhar();
        // The price is filled: a second Enter adds the item.
        focar(_preco);
    } catch (const std::exception &e) {
        espera.close();
        qDebug().noquote() << QStringLiteral("Erro ao buscar o produto: ") + errorText(e);
        if (self)
            launch(showErrorModal(this, QStringLiteral("Erro ao buscar o produto")));
    }
}

QCoro::Task<> BalcoCaixaApp::escolherProduto()
{
    QPointer<BalcoCaixaApp> self(this);
    try {
        const auto produto = co_await showBuscarProdutoByEan(this);
        if (!self)
            co_return;
        const auto &filial = BalcoController::instance().filialSelecionada;
        _state.produtoSelecionado = produto;
        _preco->setText(duasCasas(produto ? precoTabela(*produto, filial, filial ? filial->idTabelaPrecoPdv : std::nullopt)
                                          : 0.0));
        redesenhar();
        if (produto) {
            focar(_preco);
        } else {
            focarCodigo();
        }
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Erro ao selecionar produto: ") + errorText(e);
        if (self)
            launch(showErrorModal(this, QStringLiteral("Erro ao selecionar produto")));
    }
}

QCoro::Task<> BalcoCaixaApp::adicionarItem()
{
    // One item at a time: a second Enter or click while the first is posted adds nothing.
    if (_adicionando)
        co_return;
    QPointer<BalcoCaixaApp> self(this);

    const auto qtd = Money::parseDecimal(_quantidade->text());
    const auto precoDigitado = Money::parseDecimal(_preco->text());
    std::optional<QString> falha;
    if (!qtd || *qtd <= 0)
        falha = QStringLiteral(u"Quantidade inva\u0301lida");
    else if (!precoDigitado || *precoDigitado < 0)
        falha = QStringLiteral(u"Prec\u0327o inva\u0301lido");
    else if (!_state.produtoSelecionado)
        falha = QStringLiteral(u"Produto na\u0303o selecionado");
    else if (_state.produtoSelecionado->eans.isEmpty())
        falha = QStringLiteral("Produto sem EAN");
    else if (!_cupomConfere || !_state.numCupom)
        falha = textoCupomIncompleto();
    if (falha) {
        co_await showErrorModal(this, *falha);
        co_return;
    }

    // Whatever ends the post, the add control is given back.
    const Ocupado ocupado(this, &BalcoCaixaApp::_adicionando);

    const Produto produto = *_state.produtoSelecionado;
    const double preco = arredondado(*precoDigitado);
    int maior = 0;
    for (const auto &item : _state.itens)
        maior = std::max(maior, item.sequencia);
    // The highest number in use + 1: after a removal the count + 1 may repeat a line's number.
    const int sequencia = maior + 1;
    const int numCupom = *_state.numCupom;

    // A failure to read the device facts goes to the error guard: nothing is sent.
    const QString pc = co_await DeviceUtils::getDeviceInfoJson();
    if (!self)
        co_return;
    const auto ip = co_await DeviceUtils::getIpAddress();
    if (!self)
        co_return;
    const auto mac = co_await DeviceUtils::getMacAddress();
    if (!self)
        co_return;

    try {
        const auto &balco = BalcoController::instance();
        const auto login = loginAtual();
        if (!login.caixa)
            throw AppError(QStringLiteral("sem caixa"));
        const auto &cliente = _state.cliente;
        Body corpo = Body::object();
        corpo["idFilial"] = intOuNull(login.idFilial);
        corpo["idPdv"] = *login.caixa;
        corpo["idOperador"] = intOuNull(login.idOperador);
        corpo["numCupom"] = numCupom;
        corpo["codigoBarras"] = produto.eans.first().toStdString();
        corpo["qtdDoItem"] = *qtd;
        corpo["precoDoItem"] = preco;
        corpo["valorAliquota"] = produto.valorAliquotaICMS ? Body(*produto.valorAliquotaICMS) : Body(nullptr);
        corpo["tipoDaAliquota"] = textoOuNull(produto.tipoAliquotaICMS);
        corpo["sequencia"] = sequencia;
        corpo["codigoProdutoRetaguarda"] = produto.idProduto;
        corpo["numeroCaixa"] = *login.caixa;
        corpo["tipoCupom"] = "NF";
        corpo["pNCM"] = textoOuNull(produto.ncm);
        corpo["AliquotaNCMFederal"] = 0;
        corpo["AliquotaNCMEstadual"] = 0;
        corpo["sequenciaVariacaoPacote"] = 0;
        corpo["qtdUnidadePacote"] = 0;
        corpo["qtdAtacado"] = produto.qtdParaPrecoAtacado.value_or(0.0);
        corpo["precoAtacado"] = double(precoTabela(
            produto, balco.filialSelecionada,
            balco.filialSelecionada ? balco.filialSelecionada->idTabelaPdvatacado : std::nullopt));
        corpo["origemCanalVenda"] = "TARVICO";
        corpo["cpfcnpj"] = _cpf->text().toStdString();
        corpo["idClientePontuacao"] = cliente ? Body(cliente->idPessoa) : Body(nullptr);
        corpo["docClientePontuacao"] = cliente ? textoOuNull(cliente->documento) : Body(nullptr);
        corpo["nomeClientePontuacao"] = cliente ? textoOuNull(cliente->nome) : Body(nullptr);
        corpo["pontuacaoUtilizada"] = 0;
        corpo["pcOrigem"] = primeiros(pc, 250).toStdString();
        corpo["ipOrigem"] = textoOuNull(ip);
        corpo["macAdressOrigem"] = textoOuNull(mac);
        corpo["configAtual"] = "";
        co_await HttpService().post(QStringLiteral("Cupom/VendaItem"), corpo);
        if (!self)
            co_return;
        ItemCupomBalco item;
        item.produto = produto;
        item.sequencia = sequencia;
        item.preco = preco;
        item.qtd = *qtd;
        _state.itens.append(item);
        _state.produtoSelecionado.reset();
        _quantidade->setText(QStringLiteral("1"));
        _preco->clear();
        _codigoProduto->clear();
        _adicionando = false;
        redesenhar();
        focarCodigo();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Erro ao adicionar o item: ") + errorText(e);
        if (self)
            launch(showErrorModal(this, QStringLiteral("Erro ao adicionar o item")));
    }
}

QCoro::Task<> BalcoCaixaApp::removerItem(int index)
{
    if (index < 0 || index >= _state.itens.size())
        co_return;
    QPointer<BalcoCaixaApp> self(this);
    const ItemCupomBalco linha = _state.itens.at(index);
    auto espera = showLoadingModal(this);
    try {
        const auto login = loginAtual();
        if (!login.caixa || !_state.numCupom)
            throw AppError(QStringLiteral("sem caixa ou cupom"));
        Body corpo = Body::object();
        corpo["idFilial"] = intOuNull(login.idFilial);
        corpo["idCupom"] = *_state.numCupom;
        corpo["sequencia"] = linha.sequencia;
        corpo["numeroCaixa"] = *login.caixa;
        corpo["tipoCupom"] = "NF";
        corpo["idOperador"] = intOuNull(login.idOperador);
        corpo["ean"] = linha.produto.eans.isEmpty() ? Body(nullptr) : Body(linha.produto.eans.first().toStdString());
        corpo["sku"] = linha.produto.idProduto;
        corpo["dataVenda"] = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
        corpo["quantidade"] = linha.qtd;
        corpo["qtdVariacao"] = 0;
        co_await HttpService().delete_(QStringLiteral("Cupom/VendaItem"), corpo);
        espera.close();
        if (!self)
            co_return;
        // Lines may have moved meanwhile: the one removed is found by its number.
        for (int i = 0; i < _state.itens.size(); ++i) {
            if (_state.itens.at(i).sequencia == linha.sequencia) {
                _state.itens.removeAt(i);
                break;
            }
        }
        redesenhar();
        focarCodigo();
    } catch (const std::exception &e) {
        espera.close();
        qDebug().noquote() << QStringLiteral("Erro ao remover o item: ") + errorText(e);
        if (self)
            launch(showErrorModal(this, QStringLiteral("Erro ao remover o item")));
    }
}

// ---------------------------------------------------------------------------------------------
// Totals

namespace {

// What a line counts for: its amount rounded to the centavo, as its card shows it, so the
// lines on show add up to the total on show.
Centavos totalDaLinha(const ItemCupomBalco &item)
{
    return centavosDe(item.qtd * item.preco);
}

} // namespace

bool BalcoCaixaApp::ehFidelidade(const FormasPagamentos &forma)
{
    return forma.formaPagamento.value_or(QString()).toUpper() == QLatin1String("FIDELIDADE");
}

bool BalcoCaixaApp::ehDinheiro(const FormasPagamentos &forma)
{
    return forma.formaPagamento.value_or(QString()).toUpper() == QLatin1String("DINHEIRO");
}

Centavos BalcoCaixaApp::centavosItens() const
{
    Centavos soma;
    for (const auto &item : _state.itens)
        soma += totalDaLinha(item);
    return soma;
}

Centavos BalcoCaixaApp::centavosPagos() const
{
    Centavos soma;
    for (const auto &p : _state.pagamentos)
        soma += centavosDe(p.valor);
    return soma;
}

Centavos BalcoCaixaApp::centavosTroco() const
{
    const Centavos diferenca = centavosPagos() - centavosItens();
    return diferenca > Centavos() ? diferenca : Centavos();
}

double BalcoCaixaApp::total() const { return centavosItens().reais(); }
double BalcoCaixaApp::totalPagamentos() const { return centavosPagos().reais(); }
double BalcoCaixaApp::troco() const { return centavosTroco().reais(); }

PagamentoCupomBalco *BalcoCaixaApp::linhaDinheiro()
{
    for (auto &p : _state.pagamentos)
        if (ehDinheiro(p.pagamento))
            return &p;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Payments

namespace {

QString textoFalhaAdicionarPagamento() { return QStringLiteral("Ocorreu um erro ao tentar adicionar uma forma de pagamento"); }

// A due date as the web API reads it: local time without a zone designator.
Body dataOuNull(const QDateTime &data, bool comMilissegundos)
{
    if (!data.isValid())
        return nullptr;
    return data.toLocalTime()
        .toString(comMilissegundos ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz") : QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
        .toStdString();
}

Body parcelasDoCorpo(const QList<PagamentoFidelidadeBalco> &parcelas, bool comMilissegundos)
{
    Body lista = Body::array();
    for (const auto &p : parcelas) {
        Body o = Body::object();
        o["valor"] = p.valor ? Body(*p.valor) : Body(nullptr);
        o["dataPagamento"] = dataOuNull(p.dataPagamento, comMilissegundos);
        lista.push_back(std::move(o));
    }
    return lista;
}

} // namespace

void BalcoCaixaApp::escolherFormaPagamento(int index)
{
    if (index < 0 || index >= _state.formasPagamentos.size())
        return;
    _state.numParcelas = 1;
    _state.formaPagamentoSelecionada = _state.formasPagamentos.at(index);
    // What is left to pay, as it is: 0,00 or less once the payments reach the items.
    _valorPagamento->setText((centavosItens() - centavosPagos()).texto());
    redesenhar();
    focar(_valorPagamento);
}

void BalcoCaixaApp::escolherParcelas(int numParcelas)
{
    _state.numParcelas = std::max(1, numParcelas);
    redesenhar();
}

int BalcoCaixaApp::proximaSequenciaPagamento() const
{
    // The highest number in use + 1: after a removal the count + 1 may repeat a payment's.
    int maior = 0;
    for (const auto &p : _state.pagamentos) {
        maior = std::max(maior, p.sequencia);
        for (int s : p.sequenciasRegistradas)
            maior = std::max(maior, s);
    }
    return maior + 1;
}

QCoro::Task<> BalcoCaixaApp::adicionarPagamento()
{
    if (_pagando || !_state.formaPagamentoSelecionada)
        co_return;
    QPointer<BalcoCaixaApp> self(this);
    const FormasPagamentos forma = *_state.formaPagamentoSelecionada;
    const int numParcelas = std::max(1, _state.numParcelas);

    const Ocupado ocupado(this, &BalcoCaixaApp::_pagando);

    // Nothing is paid with nothing: an amount must be a number above zero.
    const auto digitado = Money::parseDecimal(_valorPagamento->text());
    const auto valor = digitado ? Centavos::fromReais(*digitado) : std::nullopt;
    if (!valor || *valor <= Centavos()) {
        co_await showErrorModal(this, QStringLiteral("Valor invalido!"));
        co_return;
    }
    if (!_cupomConfere || !_state.numCupom) {
        co_await showErrorModal(this, textoCupomIncompleto());
        co_return;
    }

    QList<PagamentoFidelidadeBalco> parcelas;
    if (ehFidelidade(forma)) {
        const bool jaTem = std::any_of(_state.pagamentos.begin(), _state.pagamentos.end(),
                                       [](const PagamentoCupomBalco &p) { return ehFidelidade(p.pagamento); });
        if (jaTem) {
            co_await showErrorModal(this, QStringLiteral("Apenas uma forma de pagamento fidelidade pode ser adicionada"));
            co_return;
        }
        if (!_state.cliente) {
            co_await showErrorModal(this, QStringLiteral("Para pagamento fidelidade e necessario selecionar um cliente"));
            co_return;
        }
        std::optional<QList<PagamentoFidelidadeBalco>> escolhidas;
        std::optional<QString> falhaDialogo;
        try {
            const int maximo = int(std::clamp<qint64>(forma.qtdParcelamentoMaximo.value_or(1), 0, 999));
            escolhidas = co_await showAdicionarParcelasModal(this, valor->reais(), maximo, numParcelas);
        } catch (const std::exception &e) {
            falhaDialogo = QStringLiteral("Erro ao adicionar pagamento: ") + errorText(e);
        }
        if (!self)
            co_return;
        if (falhaDialogo) {
            co_await showErrorModal(this, *falhaDialogo);
            co_return;
        }
        if (!escolhidas || escolhidas->isEmpty()) {
            co_await showErrorModal(this, QStringLiteral("O metodo de pagamento fidelidade deve conter as parcelas!"));
            co_return;
        }
        parcelas = *escolhidas;
    }

    if (ehDinheiro(forma)) {
        if (numParcelas > 1) {
            co_await showErrorModal(this, QStringLiteral("Dinheiro so pode ser pago em 1 parcela"));
            co_return;
        }
        // Cash stays on the screen, one line, until the sale is finished; it may exceed the
        // items: the excess is the change.
        if (auto *existente = linhaDinheiro()) {
            existente->valor = (centavosDe(existente->valor) + *valor).reais();
        } else {
            PagamentoCupomBalco p;
            p.pagamento = forma;
            p.valor = valor->reais();
            p.sequencia = proximaSequenciaPagamento();
            _state.pagamentos.append(p);
        }
        _state.formaPagamentoSelecionada.reset();
        _valorPagamento->clear();
        _state.numParcelas = 1;
        redesenhar();
        focar(_formaPagamento);
        co_return;
    }

    if (*valor + centavosPagos() > centavosItens()) {
        co_await showErrorModal(this, QStringLiteral(u"O valor de pagamento n\u00e3o pode superar o valor dos itens!"));
        co_return;
    }

    // A loyalty payment goes with as many instalments as it was split into.
    const int parcelasEnviadas = ehFidelidade(forma) ? int(parcelas.size()) : numParcelas;
    const int sequencia = proximaSequenciaPagamento();
    auto espera = showLoadingModal(this);
    try {
        const auto login = loginAtual();
        if (!login.caixa)
            throw AppError(QStringLiteral("sem caixa"));
        Body corpo = Body::object();
        corpo["idFilial"] = intOuNull(login.idFilial);
        corpo["idOperador"] = intOuNull(login.idOperador);
        corpo["numeroCaixa"] = *login.caixa;
        corpo["numeroCupom"] = *_state.numCupom;
        corpo["idFormaPagamento"] = forma.idFormaPagamento;
        corpo["idFormaPagamentoFilial"] = forma.idFormaPagamentoFilal;
        corpo["valor"] = valor->reais();
        corpo["numParcelas"] = parcelasEnviadas;
        corpo["parcelasFidelidade"] = parcelasDoCorpo(parcelas, false);
        corpo["sequencia"] = sequencia;
        co_await HttpService().post(QStringLiteral("Cupom/TempPagamentosCupom"), corpo);
        if (!self)
            co_return;
        PagamentoCupomBalco p;
        p.pagamento = forma;
        p.valor = valor->reais();
        p.sequencia = sequencia;
        p.numParcelas = parcelasEnviadas;
        p.parcelasFidelidade = parcelas;
        p.sequenciasRegistradas = {sequencia};
        _state.pagamentos.append(p);
        _state.formaPagamentoSelecionada.reset();
        _valorPagamento->clear();
        _state.numParcelas = 1;
        espera.close();
        redesenhar();
        focar(_formaPagamento);
    } catch (const std::exception &e) {
        espera.close();
        qDebug().noquote() << textoFalhaAdicionarPagamento() + QStringLiteral(": ") + errorText(e);
        if (self)
            launch(showErrorModal(this, textoFalhaAdicionarPagamento()));
    }
}

QCoro::Task<> BalcoCaixaApp::removerPagamento(int index)
{
    if (_pagando || index < 0 || index >= _state.pagamentos.size())
        co_return;
    QPointer<BalcoCaixaApp> self(this);
    const PagamentoCupomBalco pagamento = _state.pagamentos.at(index);
    auto retirar = [this, &pagamento] {
        // Found again by its number: the list may have changed while the request ran.
        for (int i = 0; i < _state.pagamentos.size(); ++i) {
            if (_state.pagamentos.at(i).sequencia == pagamento.sequencia) {
                _state.pagamentos.removeAt(i);
                break;
            }
        }
        redesenhar();
    };
    // Cash typed here was never sent: it goes from the screen alone.
    if (pagamento.sequenciasRegistradas.isEmpty()) {
        retirar();
        co_return;
    }

    std::optional<Ocupado> ocupado(std::in_place, this, &BalcoCaixaApp::_pagando);
    auto espera = showLoadingModal(this);
    bool removido = false;
    try {
        const auto login = loginAtual();
        if (!login.caixa || !_state.numCupom)
            throw AppError(QStringLiteral("sem caixa ou cupom"));
        // A cash line restored from several payments is every one of them on the server.
        for (int sequencia : pagamento.sequenciasRegistradas) {
            Body corpo = Body::object();
            corpo["idFilial"] = intOuNull(login.idFilial);
            corpo["numeroCaixa"] = *login.caixa;
            corpo["numeroCupom"] = *_state.numCupom;
            corpo["idFormaPagamento"] = pagamento.pagamento.idFormaPagamento;
            corpo["idFormaPagamentoFilial"] = pagamento.pagamento.idFormaPagamentoFilal;
            corpo["sequencia"] = sequencia;
            co_await HttpService().delete_(QStringLiteral("Cupom/TempPagamentosCupom"), corpo);
            if (!self)
                co_return;
            // What the server no longer holds is no longer this line's.
            for (auto &p : _state.pagamentos)
                if (p.sequencia == pagamento.sequencia)
                    p.sequenciasRegistradas.removeAll(sequencia);
        }
        removido = true;
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Erro ao excluir pagamento: ") + errorText(e);
    }
    espera.close();
    if (!self)
        co_return;
    ocupado.reset();
    if (removido) {
        retirar();
    } else {
        redesenhar();
        co_await showErrorModal(this, QStringLiteral("Erro ao excluir pagamento"));
    }
}

// ---------------------------------------------------------------------------------------------
// Finishing and cancelling

namespace {

QString textoFalhaFinalizar() { return QStringLiteral("Ocorreu um erro ao tentar finalizar a compra"); }
QString textoFalhaNfce() { return QStringLiteral("Ocorreu um erro ao tentar emitir a NFCe"); }

} // namespace

QCoro::Task<> BalcoCaixaApp::finalizarCompra()
{
    QPointer<BalcoCaixaApp> self(this);
    const bool confirmado = co_await askConfirm(this, QStringLiteral("Deseja realmente finalizar a compra?"));
    if (!self || !confirmado)
        co_return;
    if (!_cupomConfere || !_state.numCupom) {
        co_await showErrorModal(this, textoCupomIncompleto());
        co_return;
    }

    // The payments must cover the items, whatever they are called; what they pay beyond
    // the items is the change.
    const Centavos devido = centavosItens();
    const Centavos troco = centavosTroco();
    const Centavos pago = centavosPagos();
    if (devido + troco != pago) {
        co_await showErrorModal(this, QStringLiteral("Total de pagamento diferente do total da compra"));
        co_return;
    }

    // Everything the flow sends is taken now: the screen may change under the dialogs.
    const auto login = loginAtual();
    const auto &balco = BalcoController::instance();
    const int numCupom = *_state.numCupom;
    const QList<ItemCupomBalco> itens = _state.itens;
    const QList<PagamentoCupomBalco> pagamentos = _state.pagamentos;
    const QString documentoCliente = _cpf->text();
    const int idCliente = _state.cliente ? _state.cliente->idPessoa : 0;
    const std::optional<QString> nomeOperador = balco.operador ? balco.operador->nomeOperador : std::nullopt;
    const QString razaoSocial = balco.filialSelecionada ? balco.filialSelecionada->razaoSocial.value_or(QString()) : QString();

    Body formas = Body::array();
    for (const auto &p : pagamentos) {
        Body o = Body::object();
        o["formaPagamento"] = textoOuNull(p.pagamento.formaPagamento);
        o["idFormaPagamento"] = p.pagamento.idFormaPagamento;
        o["idFormaPagamentoFilial"] = p.pagamento.idFormaPagamentoFilal;
        o["sequencia"] = p.sequencia;
        o["valor"] = p.valor;
        o["numParcelas"] = p.numParcelas.value_or(1);
        o["codigoBandeira"] = 0;
        o["numeroAutorizacao"] = "";
        o["parcelasFidelidade"] = parcelasDoCorpo(p.parcelasFidelidade.value_or(QList<PagamentoFidelidadeBalco>()), true);
        formas.push_back(std::move(o));
    }

    auto espera = showLoadingModal(this);
    bool finalizado = false;
    try {
        if (!login.caixa)
            throw AppError(QStringLiteral("sem caixa"));
        const auto ipOrigem = co_await DeviceUtils::getExternalIpAddress();
        const QString pcOrigem = co_await DeviceUtils::getDeviceInfoJson();
        const auto macAdresss = co_await DeviceUtils::getMacAddress();
        Body corpo = Body::object();
        corpo["idFilial"] = intOuNull(login.idFilial);
        corpo["numCaixa"] = *login.caixa;
        corpo["numCupom"] = numCupom;
        corpo["idCliente"] = idCliente;
        corpo["idOperador"] = intOuNull(login.idOperador);
        corpo["totalDesconto"] = 0;
        corpo["totalCupom"] = devido.reais();
        corpo["totalTroco"] = troco.reais();
        corpo["tipoCupom"] = "NF";
        corpo["idVendedor"] = 0;
        corpo["ipOrigem"] = textoOuNull(ipOrigem);
        corpo["pcOrigem"] = pcOrigem.toStdString();
        corpo["macAdresss"] = textoOuNull(macAdresss);
        corpo["origemCanalVenda"] = "TARVICO";
        corpo["formasPagamentos"] = formas;
        co_await HttpService().post(QStringLiteral("Cupom/Cupom"), corpo);
        finalizado = true;
    } catch (const std::exception &e) {
        qDebug().noquote() << textoFalhaFinalizar() + QStringLiteral(": ") + errorText(e);
    }
    if (!finalizado) {
        espera.close();
        if (self)
            co_await showErrorModal(this, textoFalhaFinalizar());
        co_return;
    }
    // The sale is finished on the server: from here on only its documents are made, and the
    // screen ends on a fresh sale whatever happens to them.
    if (!self)
        co_return;

    const PedidoTicketVenda ticket = co_await pedirTicketVenda(numCupom);
    if (!self)
        co_return;
    // Read before the question, so that no dialog is left behind the document.
    if (ticket.falha) {
        co_await showErrorModal(this, *ticket.falha);
        if (!self)
            co_return;
    }

    const bool emitirNfce = co_await askConfirm(this, QStringLiteral("Deseja emitir cupom fiscal?"), true);
    if (!self)
        co_return;

    const QString numero = QString::number(numCupom);
    QString titulo = QStringLiteral(u"Cupom N\u00ba ") + numero;
    QString corpoEmail = QStringLiteral(u"Segue cupom da venda N\u00ba ") + numero;
    QString mensagemWpp = corpoEmail + QStringLiteral(" - ") + razaoSocial;
    QString arquivo = QStringLiteral("Cupom_") + numero + QStringLiteral(".pdf");
    QString tituloCompartilhar = titulo;
    QString assunto = titulo + QLatin1Char('"');
    std::optional<QString> numCupomTexto = numero;
    const std::optional<QString> contrato = ticket.ticket ? ticket.ticket->contrato : std::nullopt;
    const std::optional<QStringList> crediario = ticket.ticket ? std::optional<QStringList>(ticket.ticket->crediario) : std::nullopt;

    if (!emitirNfce) {
        if (ticket.ticket) {
            Callback nada = [] {};
            QString mensagem = QStringLiteral("Venda gerada com sucesso! \n Ticket de venda emitida com sucesso!");
            co_await showModalTicketNFCe(this, std::move(titulo), std::move(mensagem), ticket.ticket->ticket, contrato, crediario,
                                         std::move(nada), std::move(corpoEmail), std::move(mensagemWpp), std::move(arquivo),
                                         std::move(tituloCompartilhar), std::move(assunto), std::move(numCupomTexto));
        }
        espera.close();
        if (self)
            launch(rebuildCaixaApp());
        co_return;
    }

    std::optional<QString> pdfNfce;
    bool falhou = false;
    try {
        Body corpo = Body::object();
        corpo["idFilial"] = intOuNull(login.idFilial);
        corpo["documentoCliente"] = documentoCliente.toStdString();
        Body lista = Body::array();
        for (const auto &item : itens) {
            Body o = Body::object();
            o["idProduto"] = item.produto.idProduto;
            o["quantidade"] = item.qtd;
            o["preco"] = item.preco;
            o["ean"] = item.produto.eans.isEmpty() ? Body(nullptr) : Body(item.produto.eans.first().toStdString());
            o["deconto"] = 0;
            lista.push_back(std::move(o));
        }
        corpo["itens"] = std::move(lista);
        Body formasNfce = Body::array();
        for (const auto &p : pagamentos) {
            Body o = Body::object();
            o["formaPagamento"] = textoOuNull(p.pagamento.formaPagamento);
            o["valor"] = p.valor;
            formasNfce.push_back(std::move(o));
        }
        corpo["formasPagamentos"] = std::move(formasNfce);
        corpo["numeroCupom"] = numCupom;
        corpo["numeroCaixa"] = login.caixa.value_or(0);
        corpo["idOperador"] = intOuNull(login.idOperador);
        corpo["nomeOperador"] = textoOuNull(nomeOperador);
        corpo["origem"] = origemDocumento().toStdString();
        const Json content = co_await HttpService().post(QStringLiteral("Fiscal/NFCe"), corpo);
        if (content.is_object() && content.contains("pdf") && content.at("pdf").is_string()
            && !content.at("pdf").get_ref<const std::string &>().empty())
            pdfNfce = QString::fromStdString(content.at("pdf").get<std::string>());
    } catch (const std::exception &e) {
        qDebug().noquote() << textoFalhaNfce() + QStringLiteral(": ") + errorText(e);
        falhou = true;
    }
    if (!self)
        co_return;

    if (pdfNfce) {
        titulo += QStringLiteral(" - NFCe");
        QString mensagem = QStringLiteral("Venda gerada com sucesso! \n NFC-e emitida com sucesso!");
        // The fresh sale follows the dialog however it is closed: Fechar adds nothing.
        Callback nada = [] {};
        co_await showModalTicketNFCe(this, std::move(titulo), std::move(mensagem), *pdfNfce, contrato, crediario, std::move(nada),
                                     std::move(corpoEmail), std::move(mensagemWpp), std::move(arquivo),
                                     std::move(tituloCompartilhar), std::move(assunto), std::move(numCupomTexto));
    } else if (falhou) {
        co_await showErrorModal(this, textoFalhaNfce());
    } else {
        // The server answered without the receipt: it may or may not be issued.
        co_await showErrorModal(this, QStringLiteral(u"N\u00e3o foi poss\u00edvel confirmar a emiss\u00e3o da NFC-e. Confira a lista de "
                                                     u"cupons fiscais antes de emitir novamente."));
    }
    espera.close();
    if (self)
        launch(rebuildCaixaApp());
}

QCoro::Task<> BalcoCaixaApp::cancelarCupom()
{
    QPointer<BalcoCaixaApp> self(this);
    const bool confirmado = co_await askConfirm(this, QStringLiteral("Deseja realmente cancelar o cupom ?"));
    if (!self || !confirmado)
        co_return;
    if (_state.itens.isEmpty()) {
        co_await showErrorModal(this, QStringLiteral("O cupom nao pode ser cancelado pois nao possui itens"));
        co_return;
    }
    const bool autorizado = co_await autorizarCancelamentoVenda(this);
    if (!self || !autorizado)
        co_return;
    if (!_state.numCupom) {
        co_await showErrorModal(this, textoCupomIncompleto());
        co_return;
    }
    const auto login = loginAtual();
    const int numCupom = *_state.numCupom;

    auto espera = showLoadingModal(this);
    bool cancelado = false;
    try {
        if (!login.caixa)
            throw AppError(QStringLiteral("sem caixa"));
        const auto ipOrigem = co_await DeviceUtils::getExternalIpAddress();
        const auto macAdresss = co_await DeviceUtils::getMacAddress();
        const QString pcOrigem = co_await DeviceUtils::getDeviceInfoJson();
        Body corpo = Body::object();
        corpo["idFilial"] = intOuNull(login.idFilial);
        corpo["numCupom"] = numCupom;
        corpo["caixa"] = *login.caixa;
        corpo["tipoCupom"] = "NF";
        corpo["ipOrigem"] = textoOuNull(ipOrigem);
        corpo["macAdresss"] = textoOuNull(macAdresss);
        corpo["pcOrigem"] = pcOrigem.toStdString();
        corpo["idOperador"] = intOuNull(login.idOperador);
        co_await HttpService().delete_(QStringLiteral("Cupom/Cupom"), corpo);
        cancelado = true;
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Ocorreu um erro ao tentar cancelar o cupom: ") + errorText(e);
    }
    if (!cancelado) {
        espera.close();
        if (self)
            co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao tentar cancelar o cupom"));
        co_return;
    }
    if (self)
        launch(rebuildCaixaApp());
    espera.close();
}
