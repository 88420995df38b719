/*
 * Takes the coupon's payments and lets them be removed. Choosing a method proposes what is left to
 * pay; adicionarPagamento then checks the amount and either keeps cash on the screen or posts the
 * payment and records it once accepted. The drop-downs mirror _estado: a choice is written there,
 * mudou is emitted, and redesenhar sets the controls from it again. The methods' entries are
 * positions in _estado.formasPagamentos, so preencherFormasPagamento has to run again whenever
 * that list changes. _pagando is shared by adding and removing, which keeps the two from
 * overlapping.
 */
#include "pages/Balco/pagamentos_cupom_pane.h"

#include "core/money.h"
#include "pages/form_save.h"
#include "services/error_guard.h"
#include "widgets/focus_rows.h"
#include "widgets/form_kit.h"
#include "widgets/labelled_field.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/screen_reader.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace CaixaComum;

namespace {

const QColor kVerde(0x2e, 0x7d, 0x32);

QString textoFalhaAdicionarPagamento() { return QStringLiteral("Ocorreu um erro ao tentar adicionar uma forma de pagamento"); }

// The highest count of instalments a method offers: at least 1, at most 999.
int parcelasMaximas(const std::optional<FormasPagamentos> &forma)
{
    if (!forma)
        return 1;
    // The limits are applied in 64 bits before narrowing to int. No maximum or a maximum of 0
    // gives 1, 12 stays 12, and 1200 gives 999.
    return int(std::max<qint64>(1, std::min<qint64>(forma->qtdParcelamentoMaximo.value_or(1), 999)));
}

} // namespace

// Keeps a reference to the state, which must outlive the pane. Both drop-downs start empty: the
// methods come from preencherFormasPagamento and the instalments from redesenhar.
PagamentosCupomPane::PagamentosCupomPane(EstadoCaixa &estado, QWidget *parent) : QWidget(parent), _estado(estado)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 8, 0, 0);

    auto *linha = new QHBoxLayout();
    _formaPagamento = new QComboBox(this);
    _formaPagamento->setObjectName(QStringLiteral("formaPagamento"));
    linha->addWidget(new FormKit::LabelledField(QStringLiteral("Forma de pagamento"), _formaPagamento, this), 1);
    _adicionarPagamento =
        botaoDaTela(Icons::mais(kVerde), QStringLiteral("Adicionar pagamento"), QStringLiteral("adicionarPagamento"), this, 32);
    linha->addWidget(_adicionarPagamento, 0, Qt::AlignBottom);
    v->addLayout(linha);

    auto *linha2 = new QHBoxLayout();
    _parcelas = new QComboBox(this);
    _parcelas->setObjectName(QStringLiteral("parcelas"));
    linha2->addWidget(new FormKit::LabelledField(QStringLiteral("Parcelas"), _parcelas, this), 1);
    _valorPagamento = new QLineEdit(this);
    _valorPagamento->setObjectName(QStringLiteral("valorPagamento"));
    _valorPagamento->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // As tall as the drop-down beside it, so both rows line up.
    _valorPagamento->setMinimumHeight(_parcelas->sizeHint().height());
    linha2->addWidget(new FormKit::LabelledField(QStringLiteral("Valor"), _valorPagamento, this), 1);
    v->addLayout(linha2);
    v->addWidget(divisor(this));

    FormKit::onChosen<int>(_formaPagamento, this, [this](int index) { escolherFormaPagamento(index); });
    FormKit::onChosen<int>(_parcelas, this, [this](int n) { escolherParcelas(n); });
    connect(_valorPagamento, &QLineEdit::returnPressed, this, [this] { launch(adicionarPagamento()); });
    connect(_adicionarPagamento, &QToolButton::clicked, this, [this] { launch(adicionarPagamento()); });

    auto *scroll = new QScrollArea(this);
    // Its content takes the focus, not the area itself: a Tab stop without a name.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *lista = new QWidget(scroll);
    lista->setObjectName(QStringLiteral("pagamentosCupom"));
    _listaPagamentos = new QVBoxLayout(lista);
    _listaPagamentos->setContentsMargins(0, 0, 0, 0);
    _listaPagamentos->addStretch();
    scroll->setWidget(lista);
    v->addWidget(scroll, 1);
}

void PagamentosCupomPane::preencherFormasPagamento()
{
    // Each entry carries its place in the coupon's list of methods.
    FormKit::Choices<int> entradas;
    // A method without a name still gets an entry, with empty text, so that no method is left out
    // of the choice.
    for (int i = 0; i < _estado.formasPagamentos.size(); ++i)
        entradas.append({_estado.formasPagamentos.at(i).formaPagamento.value_or(QString()), i});
    FormKit::fill<int>(_formaPagamento, entradas, std::nullopt);
}

// Only the amount lives in the pane; the chosen method and the count are in _estado and are reset
// there.
void PagamentosCupomPane::limpar() { _valorPagamento->clear(); }

void PagamentosCupomPane::redesenhar()
{
    // The chosen method and count as the state holds them; the entries stay as filled.
    std::optional<int> indice;
    // The selection is a copy of a method, not a position, so its place is looked up by both ids,
    // and the first match wins. Without a match the index stays empty.
    if (const auto &f = _estado.formaPagamentoSelecionada) {
        for (int i = 0; i < _estado.formasPagamentos.size(); ++i) {
            const auto &o = _estado.formasPagamentos.at(i);
            if (o.idFormaPagamento == f->idFormaPagamento && o.idFormaPagamentoFilal == f->idFormaPagamentoFilal) {
                indice = i;
                break;
            }
        }
    }
    {
        // Signals are held back so that setting the control is not taken for a choice by the
        // cashier, which would overwrite the amount and start another redraw from within this one.
        const QSignalBlocker b(_formaPagamento);
        FormKit::selectValue(_formaPagamento, FormKit::asVariant(indice));
    }
    const int maximo = parcelasMaximas(_estado.formaPagamentoSelecionada);
    // std::clamp needs its upper bound to be no lower than 1, which parcelasMaximas ensures. The
    // result is only for show; the count in the state is left alone.
    const int escolhidas = std::clamp(_estado.numParcelas, 1, maximo);
    // The entries run from 1 to the maximum without gaps, so the same count means the same entries
    // and only the selection has to be set. A maximum of 3 gives 1x, 2x and 3x.
    if (_parcelas->count() != maximo) {
        FormKit::Choices<int> entradas;
        for (int n = 1; n <= maximo; ++n)
            entradas.append({QString::number(n) + QLatin1Char('x'), n});
        FormKit::fill<int>(_parcelas, entradas, escolhidas);
    } else {
        const QSignalBlocker b(_parcelas);
        FormKit::selectValue(_parcelas, QVariant::fromValue(escolhidas));
    }
    _adicionarPagamento->setEnabled(!_pagando);

    // The lines are made before the old ones go, so that the focus on a line goes straight to
    // its place in the new ones (see FocusRows), never along the window as the old ones hide.
    const auto foco = FocusRows::withFocus(_listaPagamentos);
    // New cards go in at the front and push the old ones back. With two old cards and three new
    // ones the layout holds five for a moment; after the focus is handed over, those from index 3
    // on are cleared.
    for (int i = 0; i < _estado.pagamentos.size(); ++i) {
        const auto &p = _estado.pagamentos.at(i);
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
        auto *remover = botaoDaTela(Icons::deletar(),
                                    ScreenReader::Venda::daLinha(QStringLiteral("Remover pagamento"), i + 1,
                                                                 p.pagamento.formaPagamento.value_or(QString())),
                                    QStringLiteral("removerPagamento"), card);
        h->addWidget(remover);
        // The position stays valid because every redraw makes all the cards again, so each button
        // carries its card's current place.
        connect(remover, &QToolButton::clicked, this, [this, i] { launch(removerPagamento(i)); });
        _listaPagamentos->insertWidget(i, card);
    }
    FocusRows::giveBack(_listaPagamentos, int(_estado.pagamentos.size()), foco, _formaPagamento);
    esvaziarLista(_listaPagamentos, int(_estado.pagamentos.size()));
}

void PagamentosCupomPane::escolherFormaPagamento(int index)
{
    // Also covers -1, which QComboBox uses for no selection.
    if (index < 0 || index >= _estado.formasPagamentos.size())
        return;
    // Back to one instalment, since a count chosen for the earlier method may be more than this
    // one offers: 10x must not carry over to a method with a maximum of 1.
    _estado.numParcelas = 1;
    _estado.formaPagamentoSelecionada = _estado.formasPagamentos.at(index);
    // What is left to pay, as it is: 0,00 or less once the payments reach the items.
    _valorPagamento->setText(_estado.centavosRestantes().texto());
    emit mudou();
    focar(this, _valorPagamento);
}

void PagamentosCupomPane::escolherParcelas(int numParcelas)
{
    // Only the lower bound is kept here; the upper one comes from the entries that redesenhar
    // offers.
    _estado.numParcelas = std::max(1, numParcelas);
    emit mudou();
}

// The common end of a cash and a posted payment, called once the payment is in the state so that
// the redraw shows it. With the method cleared, another Enter on the amount adds nothing until a
// method is chosen again.
void PagamentosCupomPane::pagamentoConcluido()
{
    _estado.formaPagamentoSelecionada.reset();
    _valorPagamento->clear();
    _estado.numParcelas = 1;
    emit mudou();
    focar(this, _formaPagamento);
}

QCoro::Task<> PagamentosCupomPane::adicionarPagamento()
{
    if (_pagando || !_estado.formaPagamentoSelecionada)
        co_return;
    QPointer<PagamentosCupomPane> self(this);
    // Method and count are copied before the first wait, so what the cashier changes while a
    // dialog or the post is open does not reach this payment.
    const FormasPagamentos forma = *_estado.formaPagamentoSelecionada;
    const int numParcelas = std::max(1, _estado.numParcelas);

    // Taken before the checks, so it also covers the error messages and the instalments dialog;
    // every return below releases it and redraws.
    const Ocupado ocupado(this, _pagando, [this] { emit mudou(); });

    // Text that does not read as an amount is refused; any amount that reads is taken as it
    // stands, zero and negative ones included.
    const auto digitado = Money::parseDecimal(_valorPagamento->text());
    // From here on the amount is in whole cents, so the comparison with the totals is exact. A
    // number that does not convert to cents is refused just like unreadable text.
    const auto valor = digitado ? Centavos::fromReais(*digitado) : std::nullopt;
    if (!valor) {
        co_await showErrorModal(this, QStringLiteral("Valor invalido!"));
        co_return;
    }
    // Applies to cash as well, although cash is not posted here.
    if (!_estado.cupomConfere || !_estado.numCupom) {
        co_await showErrorModal(this, CupomAberto::textoCupomIncompleto());
        co_return;
    }

    QList<PagamentoFidelidadeBalco> parcelas;
    // The conditions known beforehand are checked before the dialog opens, so nobody splits an
    // amount that would then be refused: one loyalty payment per coupon, and a customer to charge
    // it to.
    if (CupomAberto::ehFidelidade(forma)) {
        if (_estado.temFidelidade()) {
            co_await showErrorModal(this, QStringLiteral("Apenas uma forma de pagamento fidelidade pode ser adicionada"));
            co_return;
        }
        if (!_estado.cliente) {
            co_await showErrorModal(this, QStringLiteral("Para pagamento fidelidade e necessario selecionar um cliente"));
            co_return;
        }
        std::optional<QList<PagamentoFidelidadeBalco>> escolhidas;
        std::optional<QString> falhaDialogo;
        try {
            const int maximo = int(std::clamp<qint64>(forma.qtdParcelamentoMaximo.value_or(1), 0, 999));
            escolhidas = co_await showAdicionarParcelasModal(this, valor->reais(), maximo, numParcelas);
        } catch (const std::exception &e) {
            // The message is only stored here, because C++ forbids co_await in a catch block; it
            // is shown after the pane is known to be alive.
            falhaDialogo = QStringLiteral("Erro ao adicionar pagamento: ") + errorText(e);
        }
        if (!self)
            co_return;
        if (falhaDialogo) {
            co_await showErrorModal(this, *falhaDialogo);
            co_return;
        }
        // A dialog left without a choice and one that returns no instalments end the same way,
        // since the payment cannot be made without them.
        if (!escolhidas || escolhidas->isEmpty()) {
            co_await showErrorModal(this, QStringLiteral("O metodo de pagamento fidelidade deve conter as parcelas!"));
            co_return;
        }
        parcelas = *escolhidas;
    }

    if (CupomAberto::ehDinheiro(forma)) {
        if (numParcelas > 1) {
            co_await showErrorModal(this, QStringLiteral("Dinheiro so pode ser pago em 1 parcela"));
            co_return;
        }
        // Cash stays on the screen, one line, until the sale is finished; it may exceed the
        // items: the excess is the change.
        _estado.adicionarDinheiro(forma, *valor);
        pagamentoConcluido();
        anunciar(ScreenReader::Venda::pagamentoAdicionado(forma.formaPagamento.value_or(QString()),
                                                          QStringLiteral("R$ ") + duasCasas(valor->reais())));
        co_return;
    }

    // Cash has already returned above, so this limit holds for the other methods alone. With items
    // of 50,00 and 30,00 paid, 20,00 is accepted and 20,01 refused.
    if (*valor + _estado.centavosPagos() > _estado.centavosItens()) {
        co_await showErrorModal(this, QStringLiteral(u"O valor de pagamento n\u00e3o pode superar o valor dos itens!"));
        co_return;
    }

    PagamentoCupomBalco p;
    p.pagamento = forma;
    p.valor = valor->reais();
    // Fixed before the wait, so the posted payment and the recorded one carry the same number,
    // which removerPagamento uses to find the line.
    p.sequencia = _estado.proximaSequenciaPagamento();
    // A loyalty payment goes with as many instalments as it was split into.
    p.numParcelas = CupomAberto::ehFidelidade(forma) ? int(parcelas.size()) : numParcelas;
    p.parcelasFidelidade = parcelas;
    // Marks the line as held by the server. removerPagamento takes an empty list to mean that the
    // payment was never sent, so a posted payment must carry its number here.
    p.sequenciasRegistradas = {p.sequencia};

    // Both optionals were filled just above, so dereferencing them holds. The amount is captured
    // in cents and not taken back from the line's floating-point value.
    std::function<nlohmann::ordered_json()> corpo = [this, p, valor = *valor] {
        return _estado.corpoPagamento(loginAtual(), p.pagamento, valor, *p.numParcelas, *p.parcelasFidelidade, p.sequencia);
    };
    FormSave::Request pedido(FormSave::Method::post, CupomAberto::caminhoPagamento(), nlohmann::ordered_json::object(),
                             textoFalhaAdicionarPagamento());
    pedido.makeBody = std::move(corpo);
    pedido.awaitFailure = false;
    const auto resposta = co_await FormSave::save(this, std::move(pedido));
    // On failure no line is added, and method, count and amount stay in place for another try.
    if (!resposta || !self)
        co_return;
    // Recorded before pagamentoConcluido, whose redraw reads the list, and before the
    // announcement, which tells the new balance.
    _estado.pagamentos.append(p);
    pagamentoConcluido();
    anunciar(ScreenReader::Venda::pagamentoAdicionado(forma.formaPagamento.value_or(QString()),
                                                      QStringLiteral("R$ ") + duasCasas(p.valor)));
}

void PagamentosCupomPane::anunciar(const QString &mudanca)
{
    // Told after the focus has gone back to the method, or its name would cut this off.
    const Centavos troco = _estado.centavosTroco();
    const Centavos restante = _estado.centavosRestantes();
    const auto emReais = [](Centavos c) { return QStringLiteral("R$ ") + duasCasas(c.reais()); };
    // Change is told only when there is some, and what is left never goes below zero. With items
    // of 30,00 and 50,00 in cash, the change is 20,00 and the rest, 20,00 below zero, is told as
    // R$ 0,00.
    ScreenReader::announce(this, ScreenReader::Venda::comSaldo(mudanca,
                                                               troco > Centavos() ? std::optional(emReais(troco)) : std::nullopt,
                                                               emReais(std::max(restante, Centavos()))));
}

QCoro::Task<> PagamentosCupomPane::removerPagamento(int index)
{
    // Refused while another payment is being added or removed, and for a position that is no
    // longer in the list.
    if (_pagando || index < 0 || index >= _estado.pagamentos.size())
        co_return;
    QPointer<PagamentosCupomPane> self(this);
    // A copy is needed: the loop below walks its numbers while the same numbers are struck from
    // the line in the state, which is looked up again after each reply because the list may have
    // changed.
    const PagamentoCupomBalco pagamento = _estado.pagamentos.at(index);
    // Cash typed here was never sent: it goes from the screen alone.
    const QString removido = ScreenReader::Venda::pagamentoRemovido(pagamento.pagamento.formaPagamento.value_or(QString()));
    if (pagamento.sequenciasRegistradas.isEmpty()) {
        _estado.retirarPagamento(pagamento.sequencia);
        emit mudou();
        anunciar(removido);
        co_return;
    }

    // Held in an optional so that it can be released before the final redraw and message, not only
    // at the end of the coroutine.
    std::optional<Ocupado> ocupado(std::in_place, this, _pagando, [this] { emit mudou(); });
    auto espera = showLoadingModal(this);
    bool retirado = true;
    // A cash line restored from several payments is every one of them on the server.
    for (int sequencia : pagamento.sequenciasRegistradas) {
        std::function<nlohmann::ordered_json()> corpo = [this, pagamento, sequencia] {
            return _estado.corpoRemoverPagamento(loginAtual(), pagamento, sequencia);
        };
        FormSave::Request pedido(FormSave::Method::del, CupomAberto::caminhoPagamento(), nlohmann::ordered_json::object(),
                                 QStringLiteral("Erro ao excluir pagamento"));
        pedido.makeBody = std::move(corpo);
        const auto resposta = co_await FormSave::send(std::move(pedido));
        if (!self)
            co_return;
        // Stops at the first failure. With numbers 3, 4 and 5 where 4 fails, 3 is already struck
        // off, so the line stays with 4 and 5 and the next attempt sends only those.
        if (!resposta) {
            retirado = false;
            break;
        }
        // What the server no longer holds is no longer this line's.
        for (auto &p : _estado.pagamentos)
            if (p.sequencia == pagamento.sequencia)
                p.sequenciasRegistradas.removeAll(sequencia);
    }
    // The waiting dialog and the busy mark go before the outcome is shown, so an error message
    // does not open beneath the one or leave the add button disabled.
    espera.close();
    ocupado.reset();
    // The line leaves the coupon only when all its numbers were deleted; retirarPagamento comes
    // before the signal and the announcement so that both see the new balance.
    if (retirado) {
        _estado.retirarPagamento(pagamento.sequencia);
        emit mudou();
        anunciar(removido);
    } else {
        emit mudou();
        co_await showErrorModal(this, QStringLiteral("Erro ao excluir pagamento"));
    }
}
