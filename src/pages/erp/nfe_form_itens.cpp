// The NF-e form's items: the product entry, the item rows and their removal.

#include "pages/erp/nfe_form.h"
#include "pages/erp/nfe_form_parts.h"

#include "core/app_error.h"
#include "core/centavos.h"
#include "core/money.h"
#include "pages/form_save.h"
#include "pages/erp/nfe_textos.h"
#include "pages/erp/pessoas_form.h"
#include "providers/app_controller.h"
#include "services/api_query.h"
#include "services/endereco_services.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "models/json_read.h"
#include "widgets/bottom_sheet.h"
#include "widgets/buscar_produto_modal.h"
#include "widgets/date_picker.h"
#include "widgets/form_kit.h"
#include "widgets/form_kit_sheet.h"
#include "widgets/labelled_field.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/modal_dialog.h"

#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace NfeFormParts;
namespace T = NfeTextos;

// Works in two stages: the search fills produtoController through selecionarProduto(), and the
// quantity and price row turns that choice into an item through adicionarProduto(). The item rows
// are not made here; redesenharItens() puts them in _itensLista.
QWidget *NfeForm::_buildItens()
{
    auto *page = _buildVazia(T::abaItens());
    // The cast is unchecked, so _buildVazia() has to hand back a page whose layout is a
    // QVBoxLayout.
    auto *v = static_cast<QVBoxLayout *>(page->layout());
    v->setSpacing(12);

    auto *produtoLinha = new QWidget;
    auto *h = linha(produtoLinha);
    produtoController = somenteLeitura(QStringLiteral("produto"));
    h->addWidget(campo(T::produto(), produtoController), 1);
    auto *buscar = FormKit::iconButton(Icons::lista(), T::buscarProduto(), QStringLiteral("buscarProduto"), nullptr);
    connect(buscar, &QToolButton::clicked, this, [this] { launch(selecionarProduto()); });
    h->addWidget(buscar, 0, Qt::AlignBottom);
    v->addWidget(produtoLinha);

    _entradaProduto = new QWidget;
    auto *e = linha(_entradaProduto);
    quantidadeController = texto(QStringLiteral("quantidade"));
    precoController = texto(QStringLiteral("preco"));
    e->addWidget(campo(T::quantidade(), quantidadeController), 1);
    e->addWidget(campo(T::valor(), precoController), 1);
    auto *adicionar = FormKit::iconButton(Icons::mais(), T::adicionarProduto(), QStringLiteral("adicionarProduto"), nullptr);
    connect(adicionar, &QToolButton::clicked, this, [this] { launch(adicionarProduto()); });
    e->addWidget(adicionar, 0, Qt::AlignBottom);
    v->addWidget(_entradaProduto);

    v->addWidget(FormKit::scrollBox(_itensLista, QStringLiteral("itens")));
    v->addStretch(1);
    return page;
}

// The handlers capture the row's index by value, so a row is good only while the list keeps its
// order. With items 0, 1 and 2, removing item 1 leaves the old row 2 pointing past the end, where
// its edits are ignored. That is why a removal is followed by redesenharItens().
QWidget *NfeForm::_buildProdutoItem(int index)
{
    const ProdutosNfeForm &item = _estado.itens.at(index);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("item"));
    auto *v = new QVBoxLayout(row);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);

    auto *nome = texto(QStringLiteral("nomeProduto"));
    nome->setText(item.nomeProduto);
    // On Enter, QLineEdit emits returnPressed before editingFinished, so the name is stored first
    // and the second handler then writes back the same value. Leaving the field without Enter runs
    // just the second one, which puts the stored name back. The size test keeps a late signal from
    // indexing past the end of a shortened list.
    connect(nome, &QLineEdit::returnPressed, this, [this, index, nome] {
        if (index < _estado.itens.size())
            _estado.itens[index].nomeProduto = nome->text();
    });
    connect(nome, &QLineEdit::editingFinished, this, [this, index, nome] {
        if (index < _estado.itens.size())
            nome->setText(_estado.itens[index].nomeProduto);
    });
    v->addWidget(campo(T::nomeProduto(), nome));

    // Without a note type of 0 or 1 there is no list, and the row gets no CFOP field. An empty
    // list still gives the field, with nothing to choose.
    if (const auto cfops = NfeRegras::listaCfop(_estado)) {
        auto *cfop = lista(QStringLiteral("cfopProduto"));
        Choices<QString> opcoes;
        for (const auto &o : *cfops)
            opcoes.append({o.descricao, o.codigo});
        FormKit::fill(cfop, opcoes, item.cfop);
        // Connected after the fill, so filling the drop-down cannot write back into the item.
        FormKit::onChosen<QString>(cfop, this, [this, index](const QString &codigo) {
            if (index < _estado.itens.size())
                _estado.itens[index].cfop = codigo;
        });
        v->addWidget(campo(T::cfopProduto(), cfop));
    }

    auto *numeros = new QWidget;
    auto *h = linha(numeros);
    auto *quantidade = texto(QStringLiteral("quantidadeItem"));
    quantidade->setText(NfeRegras::numero(item.quantidade));
    auto *preco = texto(QStringLiteral("precoItem"));
    preco->setText(NfeRegras::numero(item.preco));
    auto *subtotal = titulo(T::subtotal() + NfeRegras::numero(item.quantidade * item.preco), 14);
    subtotal->setObjectName(QStringLiteral("subtotal"));
    // Reads the item again by index, since the item reference above may dangle once the list grows
    // or shrinks. It has no bounds test of its own; both callers check index first.
    auto mostrarSubtotal = [this, index, subtotal] {
        const auto &i = _estado.itens.at(index);
        subtotal->setText(T::subtotal() + NfeRegras::numero(i.quantidade * i.preco));
    };
    // Enter stores any number that reads, as typed; leaving the field shows the stored value
    // again, so text typed without Enter is dropped.
    connect(quantidade, &QLineEdit::returnPressed, this, [this, index, quantidade, mostrarSubtotal] {
        // Text that does not read as a number changes nothing, and editingFinished then shows the
        // old quantity again.
        const auto n = NfeRegras::lerNumero(quantidade->text());
        if (!n || index >= _estado.itens.size())
            return;
        _estado.itens[index].quantidade = *n;
        mostrarSubtotal();
        recalcularTotais();
    });
    connect(quantidade, &QLineEdit::editingFinished, this, [this, index, quantidade] {
        if (index < _estado.itens.size())
            quantidade->setText(NfeRegras::numero(_estado.itens[index].quantidade));
    });
    connect(preco, &QLineEdit::returnPressed, this, [this, index, preco, mostrarSubtotal] {
        const auto n = NfeRegras::lerNumero(preco->text());
        if (!n || index >= _estado.itens.size())
            return;
        _estado.itens[index].preco = *n;
        mostrarSubtotal();
        recalcularTotais();
    });
    connect(preco, &QLineEdit::editingFinished, this, [this, index, preco] {
        if (index < _estado.itens.size())
            preco->setText(NfeRegras::numero(_estado.itens[index].preco));
    });
    h->addWidget(campo(T::quantidade(), quantidade), 1);
    h->addWidget(campo(T::preco(), preco), 1);
    h->addWidget(subtotal, 1, Qt::AlignBottom);
    auto *fiscal = FormKit::iconButton(Icons::editar(), T::dadosFiscais(), QStringLiteral("dadosFiscais"), nullptr);
    connect(fiscal, &QToolButton::clicked, this, [this, index] { launch(showFiscalModal(this, index)); });
    auto *excluir = FormKit::iconButton(Icons::deletar(), T::excluirProduto(), QStringLiteral("excluirProduto"), nullptr);
    connect(excluir, &QToolButton::clicked, this, [this, index] { launch(excluirProduto(index)); });
    h->addWidget(fiscal, 0, Qt::AlignBottom);
    h->addWidget(excluir, 0, Qt::AlignBottom);
    v->addWidget(numeros);
    v->addSpacing(4);
    v->addWidget(divisor());
    return row;
}

// Rebuilds the whole list, since the index held by a row's handlers goes stale when an item before
// it leaves.
void NfeForm::redesenharItens()
{
    limpar(_itensLista);
    for (int i = 0; i < _estado.itens.size(); ++i)
        _itensLista->insertWidget(i, _buildProdutoItem(i));
}

// --- Items -------------------------------------------------------------------------------

QCoro::Task<> NfeForm::selecionarProduto()
{
    // The form may be destroyed while the search is open. The QPointer is null then, and it is
    // tested before the form is used again.
    QPointer<NfeForm> self(this);
    const auto produto = co_await showBuscarProdutoByEan(this);
    if (!self || !produto)
        co_return;
    definirProduto(*produto);
}

// Only stages the product: the item list is untouched until adicionarProduto(). The quantity and
// price fields are overwritten, so a new choice drops what was typed for the previous one.
void NfeForm::definirProduto(const Produto &produto)
{
    _estado.produtoSelecionado = produto;
    // The fallback text is for display; novoItem() gives the item of a nameless product an empty
    // name.
    produtoController->setText(produto.nomeProduto.value_or(T::nomeNaoEncontrado()));
    precoController->setText(NfeRegras::numero(NfeRegras::precoSugerido(produto, _estado.filialSelecionada)));
    quantidadeController->setText(QStringLiteral("1"));
    redesenhar();
}

QCoro::Task<> NfeForm::adicionarProduto()
{
    // Holds either a refusal text or a finished item. On refusal the staged product and the typed
    // fields stay as they are, so the user can correct them and add again.
    auto resultado = NfeRegras::novoItem(_estado, quantidadeController->text(), precoController->text());
    if (const auto *erro = std::get_if<QString>(&resultado)) {
        const QString mensagem = *erro;
        // Nothing touches the form after this wait, so no QPointer is needed here.
        co_await showErrorModal(this, mensagem);
        co_return;
    }
    _estado.itens.append(std::get<ProdutosNfeForm>(resultado));
    _estado.produtoSelecionado.reset();
    produtoController->clear();
    quantidadeController->setText(QStringLiteral("1"));
    precoController->setText(NfeRegras::numero(0.0));
    recalcularTotais();
    redesenharItens();
    redesenhar();
}

QCoro::Task<> NfeForm::excluirProduto(int index)
{
    if (index < 0 || index >= _estado.itens.size())
        co_return;
    QPointer<NfeForm> self(this);
    const QString pergunta = T::perguntaExcluir(_estado.itens.at(index).nomeProduto);
    const bool confirmado = co_await askConfirm(this, pergunta);
    // The list may have changed while the question was open, so the upper bound is tested again;
    // removeAt() needs a valid index.
    if (!self || !confirmado || index >= _estado.itens.size())
        co_return;
    _estado.itens.removeAt(index);
    recalcularTotais();
    redesenharItens();
    redesenhar();
}
