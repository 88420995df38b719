// The NF-e form's "Pagamentos": the entry, the payment cards and what remains to be paid.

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

// The pane has two alternative entry rows, _entradaPagamento for a chosen method and
// _linhaSemPagamento for none. Both are built here, and redesenharPagamentos() decides which one
// shows, so it has to run before the pane is of use.
QWidget *NfeForm::_buildPagamentos()
{
    auto *page = _buildVazia(T::abaPagamentos());
    auto *v = static_cast<QVBoxLayout *>(page->layout());
    v->setSpacing(12);

    _formaPagamento = lista(QStringLiteral("formaPagamento"));
    _formaPagamento->setMinimumContentsLength(24);
    // Entries carry their place in the branch's list; "SEM PAGAMENTO" carries -1.
    FormKit::onChosen<int>(_formaPagamento, this, [this](int indice) {
        // The place is looked up in the branch's list as it is now, so a change to that list calls
        // for a refill of the drop-down. The range test turns -1, or a place beyond the end, into
        // "no method".
        if (indice >= 0 && indice < _estado.formasPagamentosFilial.size())
            escolherFormaPagamento(_estado.formasPagamentosFilial.at(indice));
        else
            escolherFormaPagamento(std::nullopt);
    });
    v->addWidget(campo(T::formaPagamento(), _formaPagamento));

    _entradaPagamento = new QWidget;
    auto *e = linha(_entradaPagamento);
    valorPagamentoController = texto(QStringLiteral("valorPagamento"));
    // A hint to on-screen keyboards; it does not reject text, which is left to novoPagamento().
    valorPagamentoController->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    dataPagamentoController = somenteLeitura(QStringLiteral("dataPagamento"));
    FormKit::onTap(dataPagamentoController, [this] { launch(escolherDataPagamento()); });
    e->addWidget(campo(T::valor(), valorPagamentoController), 1);
    e->addWidget(campo(T::dataPagamento(), dataPagamentoController), 1);
    auto *adicionar = FormKit::iconButton(Icons::mais(), T::adicionarPagamento(), QStringLiteral("adicionarPagamento"), nullptr);
    connect(adicionar, &QToolButton::clicked, this, [this] { launch(adicionarPagamento()); });
    e->addWidget(adicionar, 0, Qt::AlignBottom);
    v->addWidget(_entradaPagamento);

    _linhaSemPagamento = new QWidget;
    auto *sp = linha(_linhaSemPagamento);
    auto *adicionarSem = FormKit::iconButton(Icons::mais(), T::adicionarPagamento(), QStringLiteral("adicionarSemPagamento"), nullptr);
    connect(adicionarSem, &QToolButton::clicked, this, &NfeForm::adicionarSemPagamento);
    sp->addWidget(adicionarSem);
    sp->addStretch(1);
    v->addWidget(_linhaSemPagamento);

    _restante = new QLabel;
    _restante->setObjectName(QStringLiteral("restante"));
    _restante->setAlignment(Qt::AlignRight);
    v->addWidget(_restante);
    v->addWidget(divisor());

    // The cards grow with the sheet, which scrolls them with everything else.
    auto *cards = new QWidget;
    _pagamentosLista = new QVBoxLayout(cards);
    _pagamentosLista->setContentsMargins(0, 0, 0, 0);
    _pagamentosLista->setSpacing(8);
    _pagamentosLista->addStretch(1);
    v->addWidget(cards);
    v->addStretch(1);
    return page;
}

// --- Payments and totals -----------------------------------------------------------------

void NfeForm::redesenharPagamentos()
{
    Choices<int> formas;
    // -1 is the value of the "SEM PAGAMENTO" entry added last, and it stands unless the selected
    // method is found in the branch's list by its id.
    std::optional<int> atual = -1;
    for (int i = 0; i < _estado.formasPagamentosFilial.size(); ++i) {
        const auto &f = _estado.formasPagamentosFilial.at(i);
        formas.append({f.formaPagamento.value_or(QString()), i});
        if (_estado.formaPagamentoSelecionada
            && _estado.formaPagamentoSelecionada->idFormaPagamentoFilal == f.idFormaPagamentoFilal)
            atual = i;
    }
    formas.append({T::semPagamento(), -1});
    FormKit::fill(_formaPagamento, formas, atual);

    const bool comForma = _estado.formaPagamentoSelecionada.has_value();
    _entradaPagamento->setVisible(comForma);
    // The "SEM PAGAMENTO" entry has to be alone in the list, so its row is offered just while the
    // list is empty, the same test adicionarSemPagamento() makes.
    _linhaSemPagamento->setVisible(!comForma && _estado.pagamentos.isEmpty());
    // Compared in cents. A negative remainder hides the label, as when an item is removed after it
    // was paid for: a note of 80.00 with 100.00 paid gives -20.00.
    const Centavos restante = Centavos::fromReaisOr(_estado.valorRestante);
    _restante->setVisible(restante > Centavos());
    _restante->setText(T::restanteAPagar() + restante.texto());

    limpar(_pagamentosLista);
    for (int i = 0; i < _estado.pagamentos.size(); ++i) {
        const auto &p = _estado.pagamentos.at(i);
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("pagamento"));
        auto *h = linha(card);
        h->setContentsMargins(16, 10, 8, 10);
        auto *linhas = new QVBoxLayout;
        linhas->setSpacing(2);
        auto *nome = titulo(p.formaPagamento.value_or(T::semPagamento()), 14);
        nome->setObjectName(QStringLiteral("nomePagamento"));
        linhas->addWidget(nome);
        // A payment without a method is the "SEM PAGAMENTO" entry, whose card shows neither value
        // nor date.
        if (p.formaPagamento) {
            auto *valor = new QLabel(T::reais() + NfeRegras::dinheiro(p.valor));
            valor->setObjectName(QStringLiteral("valorPagamento"));
            linhas->addWidget(valor);
            if (p.dataPagamento) {
                auto *data = new QLabel(T::linhaDataPagamento() + NfeRegras::data(*p.dataPagamento));
                data->setObjectName(QStringLiteral("dataPagamento"));
                linhas->addWidget(data);
            }
        }
        h->addLayout(linhas, 1);
        auto *excluir = FormKit::iconButton(Icons::deletar(), T::excluirPagamento(), QStringLiteral("excluirPagamento"), nullptr);
        // The handler keeps the card's place in the list, so the cards must be rebuilt after the
        // list changes.
        connect(excluir, &QToolButton::clicked, this, [this, i] { excluirPagamento(i); });
        h->addWidget(excluir, 0, Qt::AlignVCenter);
        _pagamentosLista->insertWidget(i, card);
        card->show(); // counted in the sheet's height at once
    }
    // Comes after the loop so that the new cards count. When the window is not a BottomSheet the
    // cast gives null and nothing is resized.
    if (auto *sheet = qobject_cast<BottomSheet *>(window()))
        sheet->fitContent();
}

// Choosing a method overwrites the value and date fields. Choosing none leaves their text, which
// goes out of sight because redesenharPagamentos() hides that row.
void NfeForm::escolherFormaPagamento(const std::optional<FormasPagamentos> &forma)
{
    _estado.formaPagamentoSelecionada = forma;
    if (forma) {
        // What the note still lacks is offered; the add accepts it as it stands.
        valorPagamentoController->setText(NfeRegras::dinheiro(_estado.valorRestante));
        // The current moment is the default, time of day included; a day picked later replaces it
        // with midnight of that day.
        _estado.dataPagamentoSelecionada = QDateTime::currentDateTime();
        dataPagamentoController->setText(NfeRegras::data(*_estado.dataPagamentoSelecionada));
    }
    redesenharPagamentos();
}

QCoro::Task<> NfeForm::escolherDataPagamento()
{
    // The form may be gone once the picker closes, and a cancelled picker leaves the earlier date
    // standing.
    QPointer<NfeForm> self(this);
    const auto dia = co_await escolherDia(this, T::dataPagamento());
    if (!self || !dia)
        co_return;
    _estado.dataPagamentoSelecionada = QDateTime(*dia, QTime(0, 0));
    dataPagamentoController->setText(NfeRegras::data(*_estado.dataPagamentoSelecionada));
}

namespace {
// Drops the chosen method along with the fields, so the next payment starts with picking a method
// again. novoPagamento() and semPagamento() read that selection from the state, so this must come
// after them.
void limparEntradaPagamento(NfeFormState &estado, QLineEdit *valor, QLineEdit *data)
{
    estado.formaPagamentoSelecionada.reset();
    estado.dataPagamentoSelecionada.reset();
    valor->clear();
    data->clear();
}
} // namespace

QCoro::Task<> NfeForm::adicionarPagamento()
{
    // The message is carried out of the try block because C++ does not allow co_await inside a
    // catch handler. A refusal or an exception ends in the same dialog, and a refusal leaves the
    // entry as typed.
    QString erro;
    try {
        auto resultado = NfeRegras::novoPagamento(_estado, valorPagamentoController->text());
        if (const auto *recusa = std::get_if<QString>(&resultado)) {
            erro = *recusa;
        } else {
            _estado.pagamentos.append(std::get<FormaPagamentoNfeForm>(resultado));
            limparEntradaPagamento(_estado, valorPagamentoController, dataPagamentoController);
            recalcularTotais();
        }
    } catch (const std::exception &e) {
        erro = T::erroAdicionarPagamento() + errorText(e);
    }
    if (!erro.isEmpty())
        co_await showErrorModal(this, erro);
}

void NfeForm::adicionarSemPagamento()
{
    if (!_estado.pagamentos.isEmpty())
        return;
    _estado.pagamentos.append(NfeRegras::semPagamento(_estado));
    limparEntradaPagamento(_estado, valorPagamentoController, dataPagamentoController);
    recalcularTotais();
}

// Removes at once, without the question excluirProduto() asks, and ignores an index outside the
// list. Removing the "SEM PAGAMENTO" entry is what lets other payments in again, since
// novoPagamento() refuses them beside it.
void NfeForm::excluirPagamento(int index)
{
    if (index < 0 || index >= _estado.pagamentos.size())
        return;
    _estado.pagamentos.removeAt(index);
    recalcularTotais();
}
