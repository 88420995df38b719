/*
 * Turns the filter fields into paged API requests, shows the people returned as cards, and starts
 * adding, editing and deleting from them. The paged list drives loading: it calls getPessoas for a
 * page and criarCartao for a person, both handed to it in the constructor. Adding and editing go
 * through the form's bottom sheet, deleting through a confirmation and a DELETE request, and these
 * paths come back to _refreshSearch, so changes are seen by reading page 1 again. The coroutines
 * that touch the page after a wait hold a QPointer to it, because it can be destroyed meanwhile.
 */
#include "pages/erp/pessoas_list.h"

#include "models/json_read.h"
#include "pages/erp/pessoas_form.h"
#include "providers/app_controller.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "widgets/plain_controls.h"
#include "widgets/filter_bar.h"
#include "widgets/icons.h"
#include "widgets/masked_input.h"
#include "widgets/modais.h"

#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The full lengths of these masks, 14 and 18 characters with punctuation, are the numbers
// documentoValido compares against; change them together.
const QString kMascaraCpf = QStringLiteral("###.###.###-##");
const QString kMascaraCnpj = QStringLiteral("##.###.###/####-##");

// A round icon button of the list.
QPushButton *botaoRedondo(QWidget *parent, const QString &nome, const QString &objectName, const QIcon &icone)
{
    auto *b = FormKit::iconButton<QPushButton>(icone, nome, objectName, parent, 22);
    // The 20px radius in the style is half of this side, which makes the hover background a
    // circle.
    b->setFixedSize(40, 40);
    b->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 20px; background: transparent; }"
                                    " QPushButton:hover { background: rgba(103,80,164,0.10); }"));
    return b;
}

} // namespace

PessoasList::PessoasList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pessoasList"));
    setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #79747E; border-radius: 6px; padding: 0 10px; }"
                                 " QLineEdit, QComboBox { min-height: 38px; font-size: 14px; }") +
                  FormKit::cardStyle(QStringLiteral("cartaoPessoa")));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    _filtros = new FilterBar(this);
    _nome = _filtros->addTexto(QStringLiteral("Nome"), "nomeCliente");
    _nome->setObjectName(QStringLiteral("filtroNome"));
    auto *mais = _filtros->addAcao(botaoRedondo(_filtros, QStringLiteral("Adicionar pessoa"), QStringLiteral("adicionar"), Icons::mais()));
    _filtros->addBuscar(botaoRedondo(_filtros, QStringLiteral("Buscar"), QStringLiteral("buscar"), Icons::busca()));
    _filtros->novaLinha();
    // The CPF mask, the first combo entry "PF" and the initial value of _tipo have to agree, since
    // no signal sets them at start-up.
    _documento = new MaskedInput(kMascaraCpf);
    _documento->setObjectName(QStringLiteral("filtroDocumento"));
    _filtros->addCampo(QStringLiteral("CPF/CNPJ"), _documento, 3);
    _tipoCombo = new QComboBox();
    _tipoCombo->setObjectName(QStringLiteral("filtroTipo"));
    _tipoCombo->addItems({QStringLiteral("PF"), QStringLiteral("PJ")});
    _filtros->addCampo(QStringLiteral("Tipo pessoa"), _tipoCombo, 1);
    root->addWidget(_filtros);
    auto *traco = new QFrame(this);
    traco->setFrameShape(QFrame::HLine);
    traco->setStyleSheet(QStringLiteral("color: #BDBDBD;"));
    root->addWidget(traco);

    PagedCardList::Grade grade; // cells at most 400 px wide (500 in a narrow window), 3 : 4 (1.1 : 1 when narrower)
    // Capturing the bare page pointer works here because the list is a child of the page and is
    // destroyed with it.
    PagedCards<Pessoas>::Buscar buscar = [this](int pagina) { return getPessoas(pagina); };
    PagedCards<Pessoas>::Criar criar = [this](const Pessoas &p, QWidget *pai) { return criarCartao(p, pai); };
    _lista = new PagedCards<Pessoas>(PagedCardList::Modo::Rolagem, grade, std::move(buscar), std::move(criar), this);
    _lista->area()->setObjectName(QStringLiteral("gradePessoas"));
    _lista->setTextoVazio(QStringLiteral("Nenhuma pessoa encontrada"));
    // The server gives no count: every scroll near the end asks for the next page, even past the last.
    _lista->setPararNaPaginaVazia(false);
    _lista->setAntesDeCarregar([this] { return documentoValido(); });
    root->addWidget(_lista, 1);

    connect(_filtros, &FilterBar::buscar, this, &PessoasList::_refreshSearch);
    connect(mais, &QAbstractButton::clicked, this, [this] { launch(abrirForm(std::nullopt)); });
    // The activated signal comes only from a choice by the user, not from code setting the index.
    // The type picks the mask and the length to check; getPessoas does not send it, and changing
    // it starts no search.
    connect(_tipoCombo, &QComboBox::activated, this, [this](int i) {
        const QString t = _tipoCombo->itemText(i);
        _tipo = t.isEmpty() ? QStringLiteral("PF") : t;
        _documento->setMask(_tipo == QStringLiteral("PF") ? kMascaraCpf : kMascaraCnpj);
    });

    // The first load comes last because getPessoas reads the filter widgets and the list needs its
    // callbacks.
    _loadMore();
}

QString PessoasList::nomeDoCartao(const Pessoas &p)
{
    // The trade name is used only when the name is absent; a name that is present but empty is
    // shown empty.
    const QString nome = p.nome ? *p.nome : p.nomeFantasia.value_or(QStringLiteral("Nome não encontrado"));
    // A name of 26 characters stays whole, while one of 27 becomes its first 26 plus three dots.
    return nome.size() > 26 ? nome.left(26) + QStringLiteral("...") : nome;
}

bool PessoasList::documentoValido()
{
    // The text is measured with its punctuation. Empty passes and means no document filter;
    // "123.456" has 7 characters, so it fails for either type.
    const QString documento = _documento->text();
    const int tamanho = _tipo == QStringLiteral("PF") ? 14 : 18;
    if (documento.isEmpty() || documento.size() == tamanho)
        return true;
    launch(showErrorModal(this, QStringLiteral("Documento invalido!")));
    return false;
}

void PessoasList::_refreshSearch()
{
    // Emptying the list here keeps results of an earlier search from standing under a document
    // that was never searched.
    if (!documentoValido()) {
        _lista->limpar();
        return;
    }
    _lista->recomecar();
}

void PessoasList::_loadMore() { _lista->carregarMais(); }

QCoro::Task<QList<Pessoas>> PessoasList::getPessoas(int pagina)
{
    ApiQuery consulta(QStringLiteral("pessoas/Pessoas"));
    consulta.add("pagina", pagina).add("numeroPorPagina", numeroPorPagina);
    _filtros->preencher(consulta); // "nomeCliente" when a name is typed
    const QString documento = _documento->text();
    if (!documento.isEmpty())
        consulta.add("cpfCnpj", documento); // as shown, with its mask
    const QString path = consulta.toString();
    // Read into records off the interface thread when the page is large.
    const auto ler = [](const JsonRead::Value &reply) {
        return JsonRead::readList<Pessoas>(reply, "pessoas", &Pessoas::fromJson);
    };
    // The reader captures nothing of the page, so it can run on another thread. A failed request
    // is not caught here and reaches whoever awaits this task.
    auto lidas = co_await HttpService().get(path, ler);
    co_return lidas;
}

QCoro::Task<> PessoasList::abrirForm(std::optional<Pessoas> pessoa)
{
    // The form runs this callback after its sheet closes, on "Cancelar" too, so the search
    // restarts even when nothing was saved. The result of show is therefore not needed.
    QPointer<PessoasList> self(this);
    std::function<void()> refresh = [self] {
        if (self)
            self->_refreshSearch();
    };
    co_await PessoasForm::show(this, std::move(pessoa), std::move(refresh), false);
}

// The person is taken by value because a reference could dangle once the coroutine suspends at the
// question.
QCoro::Task<> PessoasList::deletar(Pessoas pessoa)
{
    QPointer<PessoasList> self(this);
    const QString pergunta = QStringLiteral("Deseja realmente deletar a pessoa ") +
                             pessoa.nome.value_or(pessoa.nomeFantasia.value_or(QString())) + QStringLiteral("?");
    const bool confirmado = co_await askConfirm(this, pergunta);
    // The order matters: the page must still exist before _deletando is touched, and begin runs
    // only after a yes, so a refusal leaves no mark behind. A false from begin ends this call
    // without a second DELETE.
    if (!self || !confirmado || !_deletando.begin(pessoa.idPessoa))
        co_return;
    _lista->setOcupado(true);
    const auto &funcionario = AppController::instance().funcionario;
    // The flag carries the outcome past the try block, so success and failure share the same
    // clean-up below.
    bool ok = false;
    try {
        const QString path = ApiQuery(QStringLiteral("pessoas/Pessoas"))
                                 .add("idPessoa", pessoa.idPessoa)
                                 .add("idFuncionario", funcionario ? funcionario->idFuncionario : 0)
                                 .toString();
        const auto corpo = nlohmann::ordered_json::object();
        co_await HttpService().delete_(path, corpo);
        ok = true;
    } catch (const std::exception &e) {
        qDebug() << "deletar pessoa:" << e.what();
    }
    if (!self)
        co_return;
    // Lifted after success and failure alike; otherwise begin would refuse another attempt on the
    // same person.
    _deletando.end(pessoa.idPessoa);
    if (ok)
        _refreshSearch();
    else
        launch(showErrorModal(this, QStringLiteral("Erro ao deletar Pessoa")));
    _lista->setOcupado(false);
}

QWidget *PessoasList::criarCartao(const Pessoas &p, QWidget *pai)
{
    auto *cartao = new QFrame(pai);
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
        // Without this, QLabel guesses the format, and a name containing markup would be rendered
        // instead of shown as typed.
        label->setTextFormat(Qt::PlainText);
        l->addWidget(label);
    }
    l->addStretch(1);
    auto *botoes = new QHBoxLayout();
    botoes->addStretch(1);
    auto *editar = botaoRedondo(cartao, QStringLiteral("Editar"), QStringLiteral("editar"), Icons::editar());
    auto *deletarButton = botaoRedondo(cartao, QStringLiteral("Deletar"), QStringLiteral("deletar"), Icons::deletar());
    botoes->addWidget(editar);
    botoes->addWidget(deletarButton);
    l->addLayout(botoes);
    // Both handlers copy the person, since the reference received here need not outlive this call
    // while the clicks come later.
    connect(editar, &QPushButton::clicked, this, [this, p] { launch(abrirForm(p)); });
    connect(deletarButton, &QPushButton::clicked, this, [this, p] { launch(deletar(p)); });
    // Links the button to the same id that deletar marks with begin and releases with end.
    _deletando.bind(deletarButton, p.idPessoa);
    return cartao;
}
