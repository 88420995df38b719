#include "pages/erp/pessoas_list.h"

#include "models/json_read.h"
#include "pages/erp/pessoas_form.h"
#include "providers/app_controller.h"
#include "services/endereco_services.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "widgets/icons.h"
#include "widgets/masked_input.h"
#include "widgets/modais.h"
#include "widgets/spinner.h"

#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString kMascaraCpf = QStringLiteral("###.###.###-##");
const QString kMascaraCnpj = QStringLiteral("##.###.###/####-##");
constexpr int kEspaco = 12;

QPushButton *botaoIcone(QWidget *parent, const QString &nome, const QString &objectName, const QIcon &icone)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(objectName);
    b->setIcon(icone);
    b->setIconSize(QSize(22, 22));
    b->setAccessibleName(nome);
    b->setToolTip(nome);
    b->setFixedSize(40, 40);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 20px; background: transparent; }"
                                    " QPushButton:hover { background: rgba(103,80,164,0.10); }"));
    return b;
}

QWidget *comRotulo(QWidget *parent, const QString &rotulo, QWidget *input)
{
    auto *box = new QWidget(parent);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    auto *caption = new QLabel(rotulo, box);
    caption->setStyleSheet(QStringLiteral("font-size: 12px; color: #79747E;"));
    l->addWidget(caption);
    input->setParent(box);
    input->setAccessibleName(rotulo);
    l->addWidget(input);
    return box;
}

} // namespace

PessoasList::PessoasList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pessoasList"));
    setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #79747E; border-radius: 6px; padding: 0 10px; }"
                                 " QLineEdit, QComboBox { min-height: 38px; font-size: 14px; }"
                                 " QFrame#cartaoPessoa { border: 1px solid #CAC4D0; border-radius: 12px; background: palette(base); }"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *filtros = new QWidget(this);
    filtros->setObjectName(QStringLiteral("filtros"));
    auto *f = new QVBoxLayout(filtros);
    f->setContentsMargins(16, 12, 16, 12);
    f->setSpacing(8);
    auto *linha1 = new QHBoxLayout();
    _nome = new QLineEdit();
    _nome->setObjectName(QStringLiteral("filtroNome"));
    linha1->addWidget(comRotulo(filtros, QStringLiteral("Nome"), _nome), 1);
    auto *mais = botaoIcone(filtros, QStringLiteral("Adicionar pessoa"), QStringLiteral("adicionar"), Icons::mais());
    linha1->addWidget(mais, 0, Qt::AlignBottom);
    auto *buscar = botaoIcone(filtros, QStringLiteral("Buscar"), QStringLiteral("buscar"), Icons::busca());
    linha1->addWidget(buscar, 0, Qt::AlignBottom);
    f->addLayout(linha1);
    auto *linha2 = new QHBoxLayout();
    _documento = new MaskedInput(kMascaraCpf);
    _documento->setObjectName(QStringLiteral("filtroDocumento"));
    linha2->addWidget(comRotulo(filtros, QStringLiteral("CPF/CNPJ"), _documento), 3);
    _tipoCombo = new QComboBox();
    _tipoCombo->setObjectName(QStringLiteral("filtroTipo"));
    _tipoCombo->addItems({QStringLiteral("PF"), QStringLiteral("PJ")});
    linha2->addWidget(comRotulo(filtros, QStringLiteral("Tipo pessoa"), _tipoCombo), 1);
    f->addLayout(linha2);
    root->addWidget(filtros);
    auto *traco = new QFrame(this);
    traco->setFrameShape(QFrame::HLine);
    traco->setStyleSheet(QStringLiteral("color: #BDBDBD;"));
    root->addWidget(traco);

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("gradePessoas"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _grade = new QWidget();
    _grade->setObjectName(QStringLiteral("grade"));
    _scroll->setWidget(_grade);
    _spinner = new Spinner(_grade);
    root->addWidget(_scroll, 1);

    connect(_nome, &QLineEdit::returnPressed, this, &PessoasList::_refreshSearch);
    connect(_documento, &QLineEdit::returnPressed, this, &PessoasList::_refreshSearch);
    connect(buscar, &QPushButton::clicked, this, &PessoasList::_refreshSearch);
    connect(mais, &QPushButton::clicked, this, [this] { launch(abrirForm(std::nullopt)); });
    connect(_tipoCombo, &QComboBox::activated, this, [this](int i) {
        const QString t = _tipoCombo->itemText(i);
        _tipo = t.isEmpty() ? QStringLiteral("PF") : t;
        _documento->setMask(_tipo == QStringLiteral("PF") ? kMascaraCpf : kMascaraCnpj);
    });
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &PessoasList::aoRolar);

    redesenhar();
    _loadMore();
}

QString PessoasList::nomeDoCartao(const Pessoas &p)
{
    const QString nome = p.nome ? *p.nome : p.nomeFantasia.value_or(QStringLiteral("Nome não encontrado"));
    return nome.size() > 26 ? nome.left(26) + QStringLiteral("...") : nome;
}

void PessoasList::_refreshSearch()
{
    _pagina = 0;
    _pessoas.clear();
    redesenhar();
    launch(getPessoas(1));
}

void PessoasList::_loadMore()
{
    if (carregando())
        return;
    launch(getPessoas(_pagina + 1));
}

void PessoasList::aoRolar(int valor)
{
    auto *barra = _scroll->verticalScrollBar();
    if (valor >= barra->maximum() - 100)
        _loadMore();
}

QCoro::Task<> PessoasList::getPessoas(int pagina)
{
    const QString documento = _documento->text();
    if (!documento.isEmpty()) {
        const int tamanho = _tipo == QStringLiteral("PF") ? 14 : 18;
        if (documento.size() != tamanho) {
            launch(showErrorModal(this, QStringLiteral("Documento invalido!")));
            co_return;
        }
    }
    QPointer<PessoasList> self(this);
    const int pedido = ++_pedido;
    _carregandoPagina = true;
    redesenhar();

    QString path = QStringLiteral("pessoas/Pessoas?pagina=") + QString::number(pagina) + QStringLiteral("&numeroPorPagina=") +
                   QString::number(numeroPorPagina);
    if (!_nome->text().isEmpty())
        path += QStringLiteral("&nomeCliente=") + EnderecoServices::encode(_nome->text());
    if (!documento.isEmpty())
        path += QStringLiteral("&cpfCnpj=") + EnderecoServices::encode(documento);

    std::exception_ptr falha;
    QList<Pessoas> recebidas;
    try {
        const auto reply = co_await HttpService().get(path);
        recebidas = JsonRead::readList<Pessoas>(reply, "pessoas", &Pessoas::fromJson);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!self)
        co_return;
    // A reply to a page or search that a newer request superseded changes nothing.
    if (pedido != _pedido) {
        if (falha)
            std::rethrow_exception(falha);
        co_return;
    }
    _carregandoPagina = false;
    if (!falha) {
        _pessoas += recebidas;
        _pagina = pagina; // the page counts as read only once it arrived
    }
    redesenhar();
    if (falha)
        std::rethrow_exception(falha); // not shown on the page: the error guard logs it
}

QCoro::Task<> PessoasList::abrirForm(std::optional<Pessoas> pessoa)
{
    QPointer<PessoasList> self(this);
    std::function<void()> refresh = [self] {
        if (self)
            self->_refreshSearch();
    };
    co_await PessoasForm::show(this, std::move(pessoa), std::move(refresh), false);
}

QCoro::Task<> PessoasList::deletar(Pessoas pessoa)
{
    QPointer<PessoasList> self(this);
    auto confirmado = std::make_shared<bool>(false);
    Callback sim = [confirmado] { *confirmado = true; };
    const QString pergunta = QStringLiteral("Deseja realmente deletar a pessoa ") +
                             pessoa.nome.value_or(pessoa.nomeFantasia.value_or(QString())) + QStringLiteral("?");
    co_await showConfirmModal(this, pergunta, std::move(sim));
    if (!self || !*confirmado)
        co_return;
    _deletando = true;
    redesenhar();
    const auto &funcionario = AppController::instance().funcionario;
    const QString path = QStringLiteral("pessoas/Pessoas?idPessoa=") + QString::number(pessoa.idPessoa) +
                         QStringLiteral("&idFuncionario=") + QString::number(funcionario ? funcionario->idFuncionario : 0);
    bool ok = false;
    try {
        const auto corpo = nlohmann::ordered_json::object();
        co_await HttpService().delete_(path, corpo);
        ok = true;
    } catch (const std::exception &e) {
        qDebug() << "deletar pessoa:" << e.what();
    }
    if (!self)
        co_return;
    if (ok)
        _refreshSearch();
    else
        launch(showErrorModal(this, QStringLiteral("Erro ao deletar Pessoa")));
    _deletando = false;
    redesenhar();
}

void PessoasList::redesenhar()
{
    qDeleteAll(_cartoes);
    _cartoes.clear();
    for (const Pessoas &p : std::as_const(_pessoas)) {
        auto *cartao = new QFrame(_grade);
        cartao->setObjectName(QStringLiteral("cartaoPessoa"));
        auto *l = new QVBoxLayout(cartao);
        l->setContentsMargins(16, 14, 12, 10);
        l->setSpacing(4);
        auto *cod = new QLabel(QStringLiteral("COD: ") + QString::number(p.idPessoa), cartao);
        cod->setObjectName(QStringLiteral("codigo"));
        QFont bold = cod->font();
        bold.setBold(true);
        cod->setFont(bold);
        l->addWidget(cod);
        for (const auto &[nome, texto] : {std::pair{QStringLiteral("nome"), nomeDoCartao(p)},
                                          std::pair{QStringLiteral("documento"), p.documento.value_or(QString())},
                                          std::pair{QStringLiteral("celular"), p.celular.value_or(QString())}}) {
            auto *label = new QLabel(texto, cartao);
            label->setObjectName(nome);
            label->setTextFormat(Qt::PlainText);
            l->addWidget(label);
        }
        l->addStretch(1);
        auto *botoes = new QHBoxLayout();
        botoes->addStretch(1);
        auto *editar = botaoIcone(cartao, QStringLiteral("Editar"), QStringLiteral("editar"), Icons::editar());
        auto *deletarButton = botaoIcone(cartao, QStringLiteral("Deletar"), QStringLiteral("deletar"), Icons::deletar());
        botoes->addWidget(editar);
        botoes->addWidget(deletarButton);
        l->addLayout(botoes);
        connect(editar, &QPushButton::clicked, this, [this, p] { launch(abrirForm(p)); });
        connect(deletarButton, &QPushButton::clicked, this, [this, p] { launch(deletar(p)); });
        cartao->show();
        _cartoes << cartao;
    }
    _spinner->setVisible(carregando());
    posicionarCartoes();
}

void PessoasList::posicionarCartoes()
{
    const int janela = window()->width();
    const int maxLargura = janela >= 600 ? 400 : 500;
    const double proporcao = janela >= 450 ? 0.75 : 1.1;
    const int largura = qMax(1, _scroll->viewport()->width() - 2 * kEspaco);
    const int colunas = qMax(1, int(std::ceil(double(largura) / double(maxLargura + kEspaco))));
    const int celula = (largura - (colunas - 1) * kEspaco) / colunas;
    const int altura = int(celula / proporcao);
    const int total = int(_cartoes.size()) + (carregando() ? 1 : 0);
    for (int i = 0; i < total; ++i) {
        const QRect r(kEspaco + (i % colunas) * (celula + kEspaco), kEspaco + (i / colunas) * (altura + kEspaco), celula, altura);
        if (i < _cartoes.size())
            _cartoes.at(i)->setGeometry(r);
        else
            _spinner->move(r.center() - QPoint(_spinner->sizeHint().width() / 2, _spinner->sizeHint().height() / 2));
    }
    const int linhas = (total + colunas - 1) / colunas;
    _grade->setMinimumHeight(kEspaco + linhas * (altura + kEspaco));
}

void PessoasList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    posicionarCartoes();
}
