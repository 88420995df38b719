/*
 * Searches recorded stock movements by branch and period, shows them as cards and deletes them,
 * with one template for entries and withdrawals. The filters are read when a search builds its
 * path; the list control asks for rows through buscar and for their widgets through criarCartao. A
 * deletion goes from the card's button through excluir, which asks, to deletar, which sends the
 * request. The _excluindo tracker is shared by the cards and both of these steps, so that one
 * movement is not deleted twice. After a deletion or a closed form, the list is searched again
 * rather than edited in place.
 */
#include "pages/erp/estoque_movimento_list.h"

#include "core/app_error.h"
#include "models/estoque_movimento.h"
#include "models/json_read.h"
#include "pages/erp/estoque_movimento_form.h"
#include "providers/app_controller.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "widgets/filter_bar.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/modais.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace CartaoEstoque {

QString qtd(std::optional<double> qtd)
{
    // Tests for presence, not for the value: a recorded 0 shows "Qtd: 0", 2.5 shows "Qtd: 2,500",
    // and only a missing quantity gets the other text.
    return qtd ? QStringLiteral("Qtd: ") + QuantidadeEstoque::exibir(*qtd) : QStringLiteral("Qtd não encontrada");
}

QString nomeProduto(const std::optional<QString> &nome)
{
    // Names longer than 25 characters are cut without an ellipsis; shorter ones are kept whole.
    return QStringLiteral("Nome Produto: ") + (nome ? nome->left(25) : QStringLiteral("Nome não encontrado"));
}

} // namespace CartaoEstoque

namespace {

// Used both for the period filter and for the request path, so the two agree. The quoted T is a
// literal letter, not a format code.
const QString kFormatoData = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss");

} // namespace

template<class Registro>
EstoqueMovimentoList<Registro>::EstoqueMovimentoList(MovimentoEstoqueLista<Registro> tabela, QWidget *parent)
    : QWidget(parent), _tabela(std::move(tabela))
{
    // Reads the member, because the parameter has already been moved from.
    setObjectName(_tabela.objectName);
    setStyleSheet(QStringLiteral("QDateEdit { border: 1px solid #79747E; border-radius: 6px; padding: 0 10px;"
                                 " min-height: 38px; font-size: 14px; }") +
                  FormKit::cardStyle(QStringLiteral("cartaoEstoque"), 12));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    _filtros = new FilterBar(this);
    _filtros->addFiliais(FilterBar::Filiais::Varias, "idFiliaisIN");
    // These lists start with no branch chosen, not even the employee's default one.
    _filtros->setFiliaisSelecionadas({});
    _filtros->novaLinha();
    _filtros->addPeriodo(QStringLiteral("Data de"), QStringLiteral("Data até"), "dataDe", "dataAte", kFormatoData);
    auto *novo = _filtros->addAcao(FilterBar::botaoIcone(Icons::mais(), _tabela.nomeNovo, QStringLiteral("novo")));
    _filtros->addBuscar(FilterBar::botaoIcone(Icons::busca(), QStringLiteral("Buscar"), QStringLiteral("buscar")));
    root->addWidget(_filtros);

    auto *traco = new QFrame(this);
    traco->setFrameShape(QFrame::HLine);
    traco->setStyleSheet(QStringLiteral("color: #BDBDBD;"));
    root->addWidget(traco);

    // Cells at most 300 px wide (400 in a window narrower than 600 px), 1.2 times as wide as high.
    PagedCardList::Grade grade{300, 400, 1.2, 1.2, 12, 0};
    // The page number is ignored, since the request path has no page in it and a reply holds the
    // whole result.
    typename PagedCards<Registro>::Buscar pedir = [this](int) { return buscar(); };
    typename PagedCards<Registro>::Criar criar = [this](const Registro &r, QWidget *pai) { return criarCartao(r, pai); };
    _lista = new PagedCards<Registro>(PagedCardList::Modo::Rolagem, grade, std::move(pedir), std::move(criar), this);
    _lista->area()->setObjectName(QStringLiteral("gradeEstoque"));
    // One search is one page: scrolling asks for nothing more, and a new search waits for
    // the one under way, whose reply is dropped.
    _lista->setPedirAoRolar(false);
    _lista->setUmPedidoPorVez(true);
    root->addWidget(_lista, 1);

    QObject::connect(_filtros, &FilterBar::buscar, this, [this] { _refreshSearch(); });
    QObject::connect(novo, &QAbstractButton::clicked, this, [this] { launch(abrirForm()); });

    // Must stay last: the first search reads the filters and fills the list, both created above.
    _refreshSearch();
}

template<class Registro>
void EstoqueMovimentoList<Registro>::_refreshSearch()
{
    _lista->recomecar();
}

template<class Registro>
QString EstoqueMovimentoList<Registro>::caminhoDaBusca() const
{
    QList<qint64> ids;
    for (const int id : _filtros->filiaisSelecionadas())
        ids << id;
    // The branches go even when none is chosen (an empty value); both bounds always go.
    return ApiQuery(_tabela.caminho)
        .addList("idFiliaisIN", ids)
        .add("dataDe", _filtros->inicio().toString(kFormatoData))
        .add("dataAte", _filtros->fim().toString(kFormatoData))
        .toString();
}

template<class Registro>
QCoro::Task<QList<Registro>> EstoqueMovimentoList<Registro>::buscar()
{
    // Built before the wait, so a filter changed during the request does not affect it.
    const QString path = caminhoDaBusca();
    const auto ler = [](const JsonRead::Value &content) {
        // Null content counts as an empty result and is not passed to the list reader. Failures
        // are not caught here; they reach whoever awaits the search.
        if (content.isNull())
            return QList<Registro>();
        return JsonRead::readList<Registro>(content, "movimentos de estoque", &Registro::fromJson);
    };
    auto lidos = co_await HttpService().get(path, ler);
    co_return lidos;
}

template<class Registro>
QWidget *EstoqueMovimentoList<Registro>::criarCartao(const Registro &r, QWidget *pai)
{
    auto *cartao = new QFrame(pai);
    cartao->setObjectName(QStringLiteral("cartaoEstoque"));
    auto *l = new QVBoxLayout(cartao);
    l->setContentsMargins(12, 10, 8, 8);
    l->setSpacing(4);
    // Captures by reference, which is fine because it is used only while this function runs.
    auto linha = [&](const char *nome, const QString &texto, bool negrito = false) {
        l->addWidget(FormKit::plainLabel(texto, cartao, {.objectName = QString::fromLatin1(nome), .bold = negrito, .wordWrap = true}));
    };
    linha("qtd", CartaoEstoque::qtd(r.qtd), true);
    linha("nomeProduto", CartaoEstoque::nomeProduto(r.nomeProduto));
    linha("dataLancamento", QStringLiteral("Data Lançamento: ")
                                + (r.dataLancamento ? r.dataLancamento->toString(QStringLiteral("dd/MM/yyyy"))
                                                    : QStringLiteral("Data nao encontrada")));
    linha("codigoEan", QStringLiteral("Ean Produto: ") + r.codigoEan.value_or(QStringLiteral("Ean não encontrado")));
    linha("sku", QStringLiteral("Sku Produto: ") + (r.sku ? QString::number(*r.sku) : QStringLiteral("Sku não encontrado")));
    l->addStretch(1);
    auto *rodape = new QHBoxLayout();
    rodape->addStretch(1);
    auto *excluirBotao = FormKit::cardButton(Icons::deletar(), QStringLiteral("Excluir"), QStringLiteral("excluir"), cartao);
    rodape->addWidget(excluirBotao);
    l->addLayout(rodape);
    // The table's member pointer picks the key, idEntradaManual or idBaixaManual. The id is copied
    // so that the click handler does not depend on the record r.
    const int id = r.*(_tabela.id);
    QObject::connect(excluirBotao, &QToolButton::clicked, this, [this, id] { launch(excluir(id)); });
    _excluindo.bind(excluirBotao, id);
    return cartao;
}

template<class Registro>
QCoro::Task<> EstoqueMovimentoList<Registro>::excluir(int id)
{
    // A movement whose deletion runs, or succeeded, is not asked about again.
    if (!_excluindo.isFree(id))
        co_return;
    // The page may be closed while the question is open. The check above reserves nothing; the
    // reservation is made by begin in deletar, which can also be called without this question.
    QPointer<QWidget> self(this);
    const bool confirmado = co_await askConfirm(this, _tabela.perguntaExcluir);
    if (!self || !confirmado)
        co_return;
    co_await deletar(id);
}

template<class Registro>
QCoro::Task<> EstoqueMovimentoList<Registro>::deletar(int id)
{
    // One DELETE of a movement at a time, and none once one succeeded: the card stays until
    // the search that follows the success dialog's "Fechar", which may never come.
    if (!_excluindo.begin(id))
        co_return;
    QPointer<QWidget> self(this);
    // Carries the outcome out of the try block, because C++ does not allow co_await inside a catch
    // handler and the error dialog below is awaited.
    bool excluido = false;
    try {
        // The employee's id goes with the deletion; without a logged employee an empty optional is
        // passed instead of dereferencing.
        const auto &funcionario = AppController::instance().funcionario;
        const QString path = ApiQuery(_tabela.caminho)
                                 .add(_tabela.chaveId, id)
                                 .add("idFuncionarioExclusao", funcionario ? std::optional<int>(funcionario->idFuncionario)
                                                                           : std::optional<int>())
                                 .toString();
        const HttpService::Body semCorpo(nullptr);
        co_await HttpService().delete_(path, semCorpo);
        excluido = true;
    } catch (const std::exception &e) {
        qDebug().noquote() << _tabela.caminho << errorText(e);
    }
    if (!self)
        co_return;
    // Pairs with begin above. A failure frees the id for another try, while a success keeps it
    // blocked; a new early exit between the two would leave the id taken.
    _excluindo.end(id, excluido);
    if (!excluido) {
        Callback nada = [] {};
        co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao tentar deletar o estoque"), std::move(nada));
        co_return;
    }
    // The card goes only with the search that follows, when the dialog is closed with "Fechar".
    Callback buscarDeNovo = [this, self] {
        if (self)
            _refreshSearch();
    };
    // Not awaited: the coroutine ends here and the new search depends on the callback, which
    // checks self before using this.
    showSuccessModal(this, _tabela.sucessoExcluir, std::move(buscarDeNovo));
}

template<class Registro>
QCoro::Task<> EstoqueMovimentoList<Registro>::abrirForm()
{
    QPointer<QWidget> self(this);
    co_await _tabela.abrirForm(this);
    // The form reports no result, so the search runs after every closing, even a cancelled one.
    if (self)
        _refreshSearch();
}

// The member definitions are in this source file, so each record type has to be instantiated here;
// another type without such a line would fail to link.
template class EstoqueMovimentoList<EstoqueEntrada>;
template class EstoqueMovimentoList<EstoqueBaixa>;
