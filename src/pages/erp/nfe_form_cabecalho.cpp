// The NF-e form's header tabs: "Dados Básicos", "Destinatário" and "Frete" (the carrier, the
// volumes and the vehicle).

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

// Builds three of the form's tab pages and handles what the user does in them. Choices from lists
// and pickers go into _estado at once, while typed text stays in the line edits until a step such
// as adicionarVolume() or submeterFrete() reads it. The pickers are coroutines: they wait for a
// dialog, check that the form still exists and that something was chosen, then write the state and
// have it redrawn. The redraw methods use the widgets without null checks, so the pages must be
// built before the first redraw.
QWidget *NfeForm::_buildDadosBasicos()
{
    auto *page = _buildVazia(T::abaDadosBasicos());
    // The cast is unchecked and relies on _buildVazia() giving the page a QVBoxLayout; a different
    // layout type there would break the pages that cast it.
    auto *v = static_cast<QVBoxLayout *>(page->layout());
    v->setSpacing(12);

    natOpController = texto(QStringLiteral("natOp"), 60);
    _natOpContador = new QLabel;
    _natOpContador->setObjectName(QStringLiteral("contador"));
    _natOpContador->setAlignment(Qt::AlignRight);
    // The counter uses QString::size(), which counts UTF-16 units, so a character outside the
    // basic plane counts as two. It is also run once by hand below, because textChanged has not
    // fired yet and the label would otherwise start blank instead of showing "0/60".
    auto contarNatOp = [this] { _natOpContador->setText(QStringLiteral("%1/60").arg(natOpController->text().size())); };
    connect(natOpController, &QLineEdit::textChanged, this, contarNatOp);
    contarNatOp();
    v->addWidget(campo(T::natOp(), natOpController));
    v->addWidget(_natOpContador);

    _tpNF = lista(QStringLiteral("tpNF"));
    FormKit::onChosen<int>(_tpNF, this, [this](int tipo) {
        // The operation type is locked while the note has items. By the time this runs the list
        // already shows the new pick, so a refusal has to refresh the list as well as leave
        // _estado.tpNF alone.
        if (!_estado.itens.isEmpty()) {
            mostrarErro(T::tipoTravado());
            preencherTipo();
            return;
        }
        // Reached only with an empty item list, so the redraw brings the items tab in line with
        // the new type without touching any item.
        _estado.tpNF = tipo;
        redesenharItens();
    });
    _finNFe = lista(QStringLiteral("finNFe"));
    FormKit::fill(_finNFe, opcoesFinalidade(), _estado.finNFe);
    FormKit::onChosen<int>(_finNFe, this, [this](int v) { _estado.finNFe = v; });
    v->addWidget(lado({campo(T::tipoOperacao(), _tpNF), campo(T::finalidade(), _finNFe)}));

    _indFinal = lista(QStringLiteral("indFinal"));
    FormKit::fill(_indFinal, opcoesConsumidor(), _estado.indFinal);
    FormKit::onChosen<int>(_indFinal, this, [this](int v) { _estado.indFinal = v; });
    _indPres = lista(QStringLiteral("indPres"));
    FormKit::fill(_indPres, opcoesPresenca(), _estado.indPres);
    FormKit::onChosen<int>(_indPres, this, [this](int v) { _estado.indPres = v; });
    v->addWidget(lado({campo(T::consumidorFinal(), _indFinal), campo(T::vendaPresencial(), _indPres)}));

    // The two dates cannot be typed. A tap starts the picker coroutine through launch(), since a
    // tap handler cannot wait for it, and the picked date reaches the field through the state and
    // redesenhar().
    dhEmiController = somenteLeitura(QStringLiteral("dhEmi"));
    FormKit::onTap(dhEmiController, [this] { launch(escolherDhEmi()); });
    dhSaiEntController = somenteLeitura(QStringLiteral("dhSaiEnt"));
    FormKit::onTap(dhSaiEntController, [this] { launch(escolherDhSaiEnt()); });
    v->addWidget(lado({campo(T::dataEmissao(), dhEmiController), campo(T::dataEmissaoSaida(), dhSaiEntController)}));

    infCplController = new QPlainTextEdit;
    infCplController->setObjectName(QStringLiteral("infCpl"));
    // Tab leaves the field instead of inserting a tab character; otherwise keyboard users could
    // not move on from here with it.
    infCplController->setTabChangesFocus(true);
    // The height follows the font, between three and five lines plus 16 pixels: with a line
    // spacing of 20 the field is 76 to 116 pixels high.
    const int alturaLinha = infCplController->fontMetrics().lineSpacing();
    infCplController->setMinimumHeight(alturaLinha * 3 + 16);
    infCplController->setMaximumHeight(alturaLinha * 5 + 16);
    _infCplContador = new QLabel;
    _infCplContador->setObjectName(QStringLiteral("contador"));
    _infCplContador->setAlignment(Qt::AlignRight);
    connect(infCplController, &QPlainTextEdit::textChanged, this, [this] {
        QString text = infCplController->toPlainText();
        if (text.size() > 5000) {
            // Pasting past the limit keeps the first 5000 characters.
            text.truncate(5000);
            // setPlainText() would emit textChanged and run this handler again from inside itself.
            // With the signal blocked the counter is not refreshed by that second run, which is
            // why the label below uses the already shortened text: 5003 characters end as
            // "5000/5000".
            const QSignalBlocker block(infCplController);
            infCplController->setPlainText(text);
            // setPlainText() puts the cursor back at the start, so without this move further
            // typing would go in front of the text.
            infCplController->moveCursor(QTextCursor::End);
        }
        _infCplContador->setText(QStringLiteral("%1/5000").arg(text.size()));
    });
    // Set by hand because the handler runs only on a change, and the new field is empty.
    _infCplContador->setText(QStringLiteral("0/5000"));
    v->addWidget(campo(T::infCpl(), infCplController));
    v->addWidget(_infCplContador);
    v->addStretch(1);
    return page;
}

// The recipient is picked, not typed: the tap leads to escolherDestinatario(), which refuses while
// the note has items and otherwise passes the chosen person to definirDestinatario().
QWidget *NfeForm::_buildDestinatario()
{
    auto *page = _buildVazia(T::abaDestinatario());
    auto *v = static_cast<QVBoxLayout *>(page->layout());
    destinatarioField = somenteLeitura(QStringLiteral("destinatario"));
    FormKit::onTap(destinatarioField, [this] { launch(escolherDestinatario()); });
    v->addWidget(campo(T::destinatario(), destinatarioField));
    v->addStretch(1);
    return page;
}

// Builds the freight fields, the entry row for volumes and the three alternatives for the means of
// transport: vehicle, wagon or ferry. Which alternatives are visible is not decided here but in
// redesenharTransporte(), so a redraw has to follow before the page looks right.
QWidget *NfeForm::_buildFrete()
{
    auto *page = _buildVazia(T::abaFrete());
    auto *v = static_cast<QVBoxLayout *>(page->layout());
    v->setSpacing(12);

    _modFrete = lista(QStringLiteral("modFrete"));
    _modFrete->setMinimumContentsLength(40);
    FormKit::fill(_modFrete, opcoesFrete(), _estado.modFrete);
    FormKit::onChosen<int>(_modFrete, this, [this](int v) { _estado.modFrete = v; });
    v->addWidget(campo(T::modalidadeFrete(), _modFrete));

    freteController = texto(QStringLiteral("frete"));
    // Enter is what commits the freight from this field; no handler is connected here to the
    // typing itself, so _estado.valorFrete keeps its former value meanwhile.
    connect(freteController, &QLineEdit::returnPressed, this, &NfeForm::submeterFrete);
    transportadoraField = somenteLeitura(QStringLiteral("transportadora"));
    FormKit::onTap(transportadoraField, [this] { launch(escolherTransportadora()); });
    v->addWidget(lado({campo(T::totalFrete(), freteController), campo(T::transportadora(), transportadoraField)}));

    v->addWidget(titulo(T::volumesOpcional(), 16));
    qVolController = texto(QStringLiteral("qVol"));
    espController = texto(QStringLiteral("esp"), 60);
    v->addWidget(lado({campo(T::quantidadeVolumes(), qVolController), campo(T::especie(), espController)}));
    marcaController = texto(QStringLiteral("marca"), 60);
    nVolController = texto(QStringLiteral("nVol"), 60);
    v->addWidget(lado({campo(T::marca(), marcaController), campo(T::numeracao(), nVolController)}));
    pesoLController = texto(QStringLiteral("pesoL"));
    pesoBController = texto(QStringLiteral("pesoB"));
    auto *pesos = new QWidget;
    auto *ph = linha(pesos);
    ph->addWidget(campo(T::pesoLiquido(), pesoLController), 1);
    ph->addWidget(campo(T::pesoBruto(), pesoBController), 1);
    auto *adicionar = FormKit::iconButton(Icons::mais(), T::adicionarVolume(), QStringLiteral("adicionarVolume"), nullptr);
    connect(adicionar, &QToolButton::clicked, this, [this] { launch(adicionarVolume()); });
    ph->addWidget(adicionar, 0, Qt::AlignBottom);
    v->addWidget(pesos);

    // _volumesLista is handed over to receive the layout inside the box. redesenharVolumes() later
    // empties and refills that layout, and hides the whole box when there are no volumes.
    _volumesBox = FormKit::scrollBox(_volumesLista, QStringLiteral("volumes"));
    v->addWidget(_volumesBox);

    _blocoVeiculo = new QWidget;
    auto *bv = new QVBoxLayout(_blocoVeiculo);
    bv->setContentsMargins(0, 0, 0, 0);
    bv->setSpacing(12);
    bv->addWidget(titulo(T::dadosVeiculo(), 16));
    placaController = texto(QStringLiteral("placa"), 7);
    _ufVeiculo = lista(QStringLiteral("ufVeiculo"));
    _ufVeiculo->setMinimumContentsLength(4);
    // A chosen UF alone counts as vehicle data, so the visibility must be worked out again: the
    // wagon and ferry fields disappear even with the plate still empty.
    FormKit::onChosen<int>(_ufVeiculo, this, [this](int id) {
        _estado.idUfVeiculo = id;
        redesenharTransporte();
    });
    bv->addWidget(lado({campo(T::placa(), placaController), campo(T::uf(), _ufVeiculo)}));
    anttController = texto(QStringLiteral("antt"), 20);
    bv->addWidget(campo(T::antt(), anttController));
    v->addWidget(_blocoVeiculo);

    vagaoController = texto(QStringLiteral("vagao"), 20);
    _campoVagao = campo(T::vagao(), vagaoController);
    v->addWidget(_campoVagao);
    balsaController = texto(QStringLiteral("balsa"), 20);
    _campoBalsa = campo(T::balsa(), balsaController);
    v->addWidget(_campoBalsa);
    // Connected only after the four fields exist, because redesenharTransporte() reads each of
    // them whichever one changed.
    for (auto *f : {placaController, anttController, vagaoController, balsaController})
        connect(f, &QLineEdit::textChanged, this, &NfeForm::redesenharTransporte);
    v->addStretch(1);
    return page;
}

// Rebuilds the list from the state instead of patching it, so row numbers and delete buttons match
// the positions in volumesFrete again after an addition or a removal.
void NfeForm::redesenharVolumes()
{
    limpar(_volumesLista);
    _volumesBox->setVisible(!_estado.volumesFrete.isEmpty());
    for (int i = 0; i < _estado.volumesFrete.size(); ++i) {
        const auto &vol = _estado.volumesFrete.at(i);
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("volume"));
        auto *outer = new QVBoxLayout(row);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(divisor());
        auto *h = linha();
        auto *linhas = new QVBoxLayout;
        linhas->setSpacing(2);
        // Numbers follow the position, starting at 1. After the first of three volumes is removed,
        // the former 2 and 3 are shown as 1 and 2.
        linhas->addWidget(titulo(T::volume() + QString::number(i + 1), 14));
        QStringList textos;
        // Each line depends on the value being present, not on its size: a missing value gives no
        // line, while a quantity of 0 would still be shown.
        if (vol.qVol)
            textos << T::linhaQuantidade() + QString::number(*vol.qVol);
        if (vol.esp)
            textos << T::linhaEspecie() + *vol.esp;
        if (vol.marca)
            textos << T::linhaMarca() + *vol.marca;
        if (vol.nVol)
            textos << T::linhaNumeracao() + *vol.nVol;
        if (vol.pesoL)
            textos << T::linhaPesoLiquido() + Money::formatShortest(*vol.pesoL) + T::kg();
        if (vol.pesoB)
            textos << T::linhaPesoBruto() + Money::formatShortest(*vol.pesoB) + T::kg();
        for (const auto &t : textos) {
            auto *l = new QLabel(t);
            l->setObjectName(QStringLiteral("linhaVolume"));
            linhas->addWidget(l);
        }
        h->addLayout(linhas, 1);
        auto *excluir = FormKit::iconButton(Icons::deletar(), T::excluirVolume(), QStringLiteral("excluirVolume"), nullptr);
        // The button keeps its position by value, which is right only until the list changes. Any
        // change to volumesFrete must therefore be followed by a redraw, or a button could remove
        // a neighbouring volume.
        connect(excluir, &QToolButton::clicked, this, [this, i] { excluirVolume(i); });
        h->addWidget(excluir, 0, Qt::AlignTop);
        outer->addLayout(h);
        outer->addSpacing(8);
        // Inserting at position i keeps the rows in order and ahead of anything still left in the
        // layout.
        _volumesLista->insertWidget(i, row);
    }
}

// Offers vehicle, wagon and ferry as alternatives: each is visible only while the other two are
// empty. Typing a plate hides the wagon and ferry fields, and clearing it brings them back if no
// ANTT text or UF is set. Typing a wagon hides the vehicle block and the ferry field.
void NfeForm::redesenharTransporte()
{
    const bool semVagao = vagaoController->text().isEmpty();
    const bool semBalsa = balsaController->text().isEmpty();
    const bool semVeiculo =
        placaController->text().isEmpty() && anttController->text().isEmpty() && !_estado.idUfVeiculo;
    _blocoVeiculo->setVisible(semVagao && semBalsa);
    _campoVagao->setVisible(semBalsa && semVeiculo);
    _campoBalsa->setVisible(semVagao && semVeiculo);
}

// --- Header tabs -------------------------------------------------------------------------

namespace {

// Asks for a time, starting at the current one, and gives none when the dialog is left without OK.
// The title is taken by value so that the coroutine holds its own copy while it waits.
QCoro::Task<std::optional<QTime>> escolherHora(QWidget *context, QString tituloDialogo)
{
    auto *dialog = new ModalDialog(context, true, tituloDialogo);
    dialog->setObjectName(QStringLiteral("seletorHora"));
    auto *relogio = new QTimeEdit(QTime::currentTime(), dialog->card());
    relogio->setObjectName(QStringLiteral("hora"));
    relogio->setDisplayFormat(QStringLiteral("HH:mm"));
    relogio->setAccessibleName(T::hora());
    dialog->contentLayout()->addWidget(relogio);
    // The time is copied out at the moment of OK, because the time field belongs to the dialog and
    // may be gone once the wait ends. The shared pointer keeps the result alive for both the
    // button's handler and this coroutine.
    auto escolhida = std::make_shared<std::optional<QTime>>();
    dialog->addAction(T::cancelar(), [dialog] { dialog->finish(ModalDialog::Dismissed); });
    dialog->addAction(T::ok(), [dialog, relogio, escolhida] {
        *escolhida = relogio->time();
        dialog->finish(QDialog::Accepted);
    });
    co_await ModalDialog::openAndWait(dialog);
    co_return *escolhida;
}

} // namespace

QCoro::Task<> NfeForm::escolherDhEmi()
{
    // The form can be destroyed while the picker is open. The pointer then turns null and must be
    // tested before any member is touched.
    QPointer<NfeForm> self(this);
    const auto dia = co_await escolherDia(this, T::dataEmissao());
    if (!self || !dia)
        co_return;
    // Only the day is asked for, so the time is fixed at midnight: 10 March is stored as 10 March
    // 00:00.
    _estado.dhEmi = QDateTime(*dia, QTime(0, 0));
    redesenhar();
}

// Asks for the day and then for the time, and stores them together. Leaving either dialog without
// a choice keeps the former value, even when a day was already picked.
QCoro::Task<> NfeForm::escolherDhSaiEnt()
{
    QPointer<NfeForm> self(this);
    const auto dia = co_await escolherDia(this, T::dataEmissaoSaida());
    if (!self || !dia)
        co_return;
    const auto hora = co_await escolherHora(this, T::dataEmissaoSaida());
    // Tested a second time because the form may also have gone during the second wait.
    if (!self || !hora)
        co_return;
    // Built from hour and minute alone, so the seconds that the time field took from the current
    // time are dropped: 14:30:45 becomes 14:30:00.
    _estado.dhSaiEnt = QDateTime(*dia, QTime(hora->hour(), hora->minute()));
    redesenhar();
}

QCoro::Task<> NfeForm::escolherDestinatario()
{
    // Refused before the person form opens, so the user does not pick someone in vain.
    // definirDestinatario() makes the same test for callers that come to it directly.
    if (!_estado.itens.isEmpty()) {
        co_await showErrorModal(this, T::destinoTravado());
        co_return;
    }
    QPointer<NfeForm> self(this);
    std::function<void()> nada = [] {};
    const auto pessoa = co_await PessoasForm::show(this, _estado.destinatario, std::move(nada), true);
    // Closing the person form without a choice keeps the recipient already chosen.
    if (!self || !pessoa)
        co_return;
    definirDestinatario(*pessoa);
}

// With items in the note it returns false and changes nothing, without showing a message; telling
// the user is left to the caller.
bool NfeForm::definirDestinatario(const Pessoas &pessoa)
{
    if (!_estado.itens.isEmpty())
        return false;
    _estado.destinatario = pessoa;
    redesenhar();
    return true;
}

void NfeForm::definirTransportadora(const Pessoas &pessoa)
{
    _estado.transportadora = pessoa;
    redesenhar();
}

// Follows the same path as the recipient, but without the lock on items: the carrier can be
// changed at any stage of the note.
QCoro::Task<> NfeForm::escolherTransportadora()
{
    QPointer<NfeForm> self(this);
    std::function<void()> nada = [] {};
    const auto pessoa = co_await PessoasForm::show(this, _estado.transportadora, std::move(nada), true);
    if (!self || !pessoa)
        co_return;
    definirTransportadora(*pessoa);
}

QCoro::Task<> NfeForm::adicionarVolume()
{
    const NfeRegras::EntradaVolume entrada{qVolController->text(), espController->text(),   marcaController->text(),
                                           nVolController->text(), pesoLController->text(), pesoBController->text()};
    // The result holds either an error text or the finished volume. On an error the method ends
    // before the fields are cleared, so the user can correct what was typed.
    auto resultado = NfeRegras::novoVolume(entrada);
    if (const auto *erro = std::get_if<QString>(&resultado)) {
        const QString mensagem = *erro;
        co_await showErrorModal(this, mensagem);
        co_return;
    }
    _estado.volumesFrete.append(std::get<VolumesNfeForm>(resultado));
    // Emptied only after the volume is in the state, ready for the next one.
    for (auto *f : {qVolController, espController, marcaController, nVolController, pesoLController, pesoBController})
        f->clear();
    redesenhar();
}

void NfeForm::excluirVolume(int index)
{
    // A position outside the list is ignored, since removeAt() requires a valid index.
    if (index < 0 || index >= _estado.volumesFrete.size())
        return;
    _estado.volumesFrete.removeAt(index);
    redesenhar();
}

// Reads the typed freight into the state and writes it back in the form's own number format. The
// last recalculation has to come after the assignment, so that the sums are made with the new
// value.
void NfeForm::submeterFrete()
{
    recalcularTotais();
    _estado.valorFrete = NfeRegras::lerFreteDigitado(freteController->text());
    // A freight of zero is shown as an empty field, so typing "0" and pressing Enter clears it.
    freteController->setText(_estado.valorFrete == 0.0 ? QString() : NfeRegras::numero(_estado.valorFrete));
    recalcularTotais();
}
