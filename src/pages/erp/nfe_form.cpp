/*
 * Fills in one NF-e across six sections of a sheet and posts it. Choices and lists live in
 * _estado, the free texts stay in their inputs until registrarNFe reads them, and NfeRegras holds
 * the checks, the amounts and the request body. Handlers change _estado and then call redesenhar,
 * which writes it back to the widgets. The constructor builds and draws the widgets; initState
 * comes after it, starting the loads and filling in a given note. The coroutines that wait on the
 * server watch the form through a QPointer, because the sheet may close before the reply.
 */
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
#include "widgets/screen_reader.h"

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

// ---------------------------------------------------------------------------------------

NfeForm::NfeForm(std::optional<NFe> nfe_, QWidget *parent) : QWidget(parent), nfe(std::move(nfe_))
{
    setObjectName(QStringLiteral("nfeForm"));
    if (const auto &f = AppController::instance().funcionario)
        _estado.filiais = f->filiais;
    // Has to be set before redesenhar, which looks up the page to show by this name.
    _estado.abaAtual = T::abaDadosBasicos();
    // Read once, so that emission and departure start at the very same moment.
    const QDateTime agora = QDateTime::currentDateTime();
    _estado.dhEmi = agora;
    _estado.dhSaiEnt = agora;
    montar();
    redesenhar();
}

QCoro::Task<> NfeForm::show(QWidget *context, std::optional<NFe> nfe)
{
    auto *form = new NfeForm(std::move(nfe));
    co_await FormKit::showInSheet(context, form, QStringLiteral("nfeSheet"), QStringLiteral("NF-e"));
}

// The loads are launched, not awaited, so they may finish in any order and a given note is filled
// in without waiting for them. ufDaNota looks the vehicle's UF up again once the table is in.
void NfeForm::initState()
{
    launch(getUfs());
    launch(getImpostos());
    launch(getUndVendas());
    if (nfe)
        setNfe(*nfe);
}

// --- Loads -------------------------------------------------------------------------------

QCoro::Task<> NfeForm::getUfs()
{
    QPointer<NfeForm> self(this);
    try {
        const auto tabela = co_await EnderecoServices::listaUfs();
        if (!self)
            co_return;
        // A repeated id keeps its first place and its later abbreviation.
        QList<QPair<int, QString>> ufs;
        for (const auto &[id, sigla] : tabela) {
            // The pairs (1, A), (2, B), (1, C) become (1, C), (2, B). The capture is written id =
            // id because C++17 does not let a lambda capture a structured binding by name.
            auto it = std::find_if(ufs.begin(), ufs.end(), [id = id](const auto &p) { return p.first == id; });
            if (it != ufs.end())
                it->second = sigla;
            else
                ufs.append({id, sigla});
        }
        _estado.ufs = std::move(ufs);
        redesenhar();
        co_return;
    } catch (const std::exception &e) {
        qDebug() << "getUfs:" << e.what();
    }
    // The dialog is awaited here, after the handler, because C++ does not allow co_await inside a
    // catch block. The success path has already returned.
    if (self)
        co_await showErrorModal(this, T::erroUfs());
}

QCoro::Task<> NfeForm::getImpostos()
{
    QPointer<NfeForm> self(this);
    try {
        auto impostos = co_await Impostos::load();
        if (!self)
            co_return;
        // Only the item rows are drawn again after this load, not the whole form.
        _estado.impostos = std::move(impostos);
        redesenharItens();
        co_return;
    } catch (const std::exception &e) {
        qDebug() << "getImpostos:" << e.what();
    }
    if (self)
        co_await showErrorModal(this, T::erroImpostos());
}

QCoro::Task<> NfeForm::getUndVendas()
{
    QPointer<NfeForm> self(this);
    try {
        const auto reply = co_await HttpService().get(QStringLiteral("produtos/UndVendas"));
        // Checked explicitly because the iterators of a JSON object would also run, over its
        // values, and these would pass for units.
        if (!reply.is_array())
            throw AppError(QStringLiteral("Campo \"undVendas\": esperado lista"));
        if (!self)
            co_return;
        _estado.undVendas = QList<nlohmann::json>(reply.begin(), reply.end());
        co_return;
    } catch (const std::exception &e) {
        qDebug() << "getUndVendas:" << e.what();
    }
    if (self)
        co_await showErrorModal(this, T::erroUndVendas());
}

// Loads the payment methods of the chosen branch; without a branch it does nothing. There is no
// catch here, unlike in the other loads: a failure leaves as an exception, and since the list is
// assigned last, the methods held before stay.
QCoro::Task<> NfeForm::getFormasPagamentos()
{
    QPointer<NfeForm> self(this);
    if (!_estado.filialSelecionada)
        co_return;
    const QString path =
        ApiQuery(QStringLiteral("FormasPagamentos/FormasPagamentos")).add("idFilial", _estado.filialSelecionada->idFilial);
    const auto reply = co_await HttpService().get(path);
    auto formas = JsonRead::readList<FormasPagamentos>(reply, "formasPagamentos", &FormasPagamentos::fromJson);
    if (!self)
        co_return;
    _estado.formasPagamentosFilial = std::move(formas);
    redesenhar();
}

// --- Layout ------------------------------------------------------------------------------

void NfeForm::montar()
{
    setStyleSheet(folhaDaNfe());
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 16, 24, 24);
    root->setSpacing(12);

    _filial = lista(QStringLiteral("filial"));
    // Starts with no branch chosen; redesenhar selects one once _estado has it.
    FormKit::fill(_filial, escolhasDeFiliais(_estado.filiais), std::optional<int>());
    FormKit::onChosen<int>(_filial, this, [this](int id) { escolherFilial(id); });
    root->addWidget(campo(T::filial(), _filial));

    _abas = new QStackedWidget(this);
    _abas->setObjectName(QStringLiteral("abas"));
    // The pages must be added in the order of NfeRegras::abas(): redesenhar and _alterarForms use
    // a section's position in that list as its index in this stack.
    _abas->addWidget(_buildDadosBasicos());
    _abas->addWidget(_buildDestinatario());
    _abas->addWidget(_buildFrete());
    _abas->addWidget(_buildItens());
    _abas->addWidget(_buildPagamentos());
    _abas->addWidget(_buildTotais());
    root->addWidget(_abas);

    root->addStretch(1);

    // The three buttons end the sheet: the sheet keeps them in view under the scrolling tabs.
    _acoes = new QWidget(this);
    _acoes->setObjectName(QStringLiteral("acoesNfe"));
    // A style sheet reaches only a widget and its descendants, so the bar carries its own copy and
    // keeps its look even if the sheet places it outside the form.
    _acoes->setStyleSheet(folhaDaNfe());
    auto *acoes = new QVBoxLayout(_acoes);
    acoes->setContentsMargins(0, 0, 0, 0);
    acoes->setSpacing(12);
    acoes->addWidget(divisor());
    _transmitir = new QPushButton(T::salvarTransmitir(), _acoes);
    _transmitir->setObjectName(QStringLiteral("verde"));
    // Both green buttons run the same registration; only the flag that ends up in the posted body
    // differs.
    connect(_transmitir, &QPushButton::clicked, this, [this] { launch(registrarNFe(true)); });
    _continuar = new QPushButton(T::salvarContinuar(), _acoes);
    _continuar->setObjectName(QStringLiteral("verde"));
    connect(_continuar, &QPushButton::clicked, this, [this] { launch(registrarNFe(false)); });
    auto *fechar = new QPushButton(T::fechar(), _acoes);
    fechar->setObjectName(QStringLiteral("vermelho"));
    connect(fechar, &QPushButton::clicked, this, &NfeForm::fecharSolicitado);
    for (auto *b : {_transmitir, _continuar, fechar}) {
        // In a dialog, an auto-default button can be pressed by Enter from a field, which here
        // could post the note by accident.
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        acoes->addWidget(b);
    }
    root->addWidget(_acoes);
}

// Builds the heading row of a section. The buttons capture their own section's name and move from
// there, whatever _estado.abaAtual says. The object names are the same in every section, and
// _alterarForms relies on that to find the matching button in the next one.
QWidget *NfeForm::_buildBotoesControle(const QString &aba)
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    auto *h = linha();
    h->setSpacing(16);
    auto *t = titulo(aba, 20);
    t->setObjectName(QStringLiteral("tituloAba"));
    h->addWidget(t, 1);
    auto *anterior = new QToolButton(box);
    anterior->setObjectName(QStringLiteral("abaAnterior"));
    anterior->setArrowType(Qt::LeftArrow);
    // The button shows only an arrow, so a screen reader needs this name to tell it from the other
    // one.
    anterior->setAccessibleName(T::abaAnterior());
    anterior->setToolTip(T::abaAnterior());
    anterior->setAutoRaise(true);
    auto *proxima = new QToolButton(box);
    proxima->setObjectName(QStringLiteral("proximaAba"));
    proxima->setArrowType(Qt::RightArrow);
    proxima->setAccessibleName(T::proximaAba());
    proxima->setToolTip(T::proximaAba());
    proxima->setAutoRaise(true);
    connect(anterior, &QToolButton::clicked, this, [this, aba] { _alterarForms(aba, false); });
    connect(proxima, &QToolButton::clicked, this, [this, aba] { _alterarForms(aba, true); });
    h->addWidget(anterior);
    h->addWidget(proxima);
    v->addLayout(h);
    v->addWidget(divisor());
    return box;
}

// Gives a page with its heading row and nothing below it. The section's name is also kept in the
// "titulo" property, so it can be read from the page itself.
QWidget *NfeForm::_buildVazia(const QString &aba)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("aba"));
    page->setProperty("titulo", aba);
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(_buildBotoesControle(aba));
    return page;
}

// --- Drawing the state -------------------------------------------------------------------

void NfeForm::redesenhar()
{
    const auto idFilial = _estado.filialSelecionada ? std::optional<int>(_estado.filialSelecionada->idFilial) : std::nullopt;
    // abaAtual must be one of the names in abas(); for another name indexOf gives -1, which is no
    // page.
    FormKit::showBranchPage(_filial, idFilial, _abas, int(NfeRegras::abas().indexOf(_estado.abaAtual)));

    preencherTipo();
    for (const auto &[combo, valor] : {std::pair{_finNFe, _estado.finNFe}, std::pair{_indFinal, _estado.indFinal},
                                       std::pair{_indPres, _estado.indPres}, std::pair{_modFrete, _estado.modFrete}})
        FormKit::selectValue(combo, FormKit::asVariant(valor));
    dhEmiController->setText(_estado.dhEmi ? NfeRegras::data(*_estado.dhEmi) : QString());
    dhSaiEntController->setText(_estado.dhSaiEnt ? NfeRegras::dataHora(*_estado.dhSaiEnt) : QString());
    destinatarioField->setText(NfeRegras::nomePessoa(_estado.destinatario));
    transportadoraField->setText(NfeRegras::nomePessoa(_estado.transportadora));

    Choices<int> ufs;
    for (const auto &[id, sigla] : _estado.ufs)
        ufs.append({sigla, id});
    // The list is rebuilt at each draw, so the chosen UF is passed along from the state to be
    // selected again.
    FormKit::fill(_ufVeiculo, ufs, _estado.idUfVeiculo);
    redesenharTransporte();
    redesenharVolumes();

    _entradaProduto->setVisible(_estado.produtoSelecionado.has_value());
    redesenharPagamentos();
    redesenharTotais();
    // The constructor also draws, before the form is in a sheet; the cast then gives null and no
    // fitting takes place.
    if (auto *sheet = qobject_cast<BottomSheet *>(window()))
        sheet->fitContent();
}

// Once there are items, the list offers only the current type, so it cannot be switched under
// them. With items and tpNF 1 the single choice is saida with 1; a missing tpNF gives that same
// choice, as it does not equal 0 and value_or supplies 1.
void NfeForm::preencherTipo()
{
    Choices<int> tipos;
    if (_estado.itens.isEmpty())
        tipos = {{T::entrada(), 0}, {T::saida(), 1}};
    else
        tipos = {{_estado.tpNF == 0 ? T::entrada() : T::saida(), _estado.tpNF.value_or(1)}};
    FormKit::fill(_tpNF, tipos, _estado.tpNF);
}

// Lets handlers that are not coroutines show an error: the dialog is launched and the caller goes
// on without waiting for it to close.
void NfeForm::mostrarErro(const QString &mensagem) { launch(showErrorModal(this, mensagem)); }

// --- Branch and navigation ---------------------------------------------------------------

void NfeForm::escolherFilial(int idFilial)
{
    // The branch is chosen only once per form. The combo box already shows the new pick at this
    // point, so the redraw puts it back to the branch held in the state.
    if (_estado.filialSelecionada) {
        mostrarErro(T::filialTravada());
        redesenhar();
        return;
    }
    for (const auto &f : _estado.filiais)
        if (f.idFilial == idFilial) {
            _estado.filialSelecionada = f;
            break;
        }
    // An id that matches no branch leaves the selection empty, and then no methods are asked for.
    if (_estado.filialSelecionada)
        launch(getFormasPagamentos());
    redesenhar();
}

void NfeForm::_alterarForms(const QString &aba, bool proxima)
{
    _estado.abaAtual = NfeRegras::abaVizinha(aba, proxima);
    // Pressed from the keys, the button keeps the focus: the same button of the section shown
    // takes it before the section left hides (hidden, it would send the focus along the window,
    // to "Aba anterior" of the next section). The section's name is told as it shows.
    const QString botao = proxima ? QStringLiteral("proximaAba") : QStringLiteral("abaAnterior");
    QWidget *foco = window()->focusWidget();
    // The name alone does not tell which section the focused button belongs to, so it must also
    // lie inside the page now shown.
    if (foco && foco->objectName() == botao && _abas->currentWidget() && _abas->currentWidget()->isAncestorOf(foco))
        if (QWidget *secao = _abas->widget(int(NfeRegras::abas().indexOf(_estado.abaAtual))))
            if (auto *mesmo = secao->findChild<QToolButton *>(botao))
                mesmo->setFocus(Qt::OtherFocusReason);
    // Switches the page, so it has to come after the focus has been moved.
    redesenhar();
    ScreenReader::announce(this, _estado.abaAtual);
}

// --- Registration ------------------------------------------------------------------------

NfeRegras::TextosNota NfeForm::textosNota() const
{
    // The braces fill TextosNota by position. All six values are QString, so two of them swapped
    // would still compile and land in the wrong place.
    return {natOpController->text(),   infCplController->toPlainText(), placaController->text(),
            anttController->text(),    vagaoController->text(),         balsaController->text()};
}

// Checks, computes, asks if needed and then posts, in that order; a failed check returns before
// anything is sent. _registrando holds while the request is out, _registrada bars this form from
// posting again, and _registroIncerto makes the next attempt ask first. emiteNFe only reaches the
// body, so both buttons pass the same checks and use the same path.
QCoro::Task<> NfeForm::registrarNFe(bool emiteNFe)
{
    if (_registrando || _registrada)
        co_return;
    QPointer<NfeForm> self(this);
    // Taken once, so the texts that were checked are the ones posted, even if an input changes
    // while the question below is open.
    const auto textos = textosNota();
    if (const auto falha = NfeRegras::primeiraFalha(_estado, textos)) {
        const QString mensagem = *falha;
        co_await showErrorModal(this, mensagem);
        co_return;
    }
    NfeRegras::limparPartes(_estado);
    // A freight that cannot be read is refused here rather than sent as some other amount.
    const auto frete = NfeRegras::lerFrete(freteController->text());
    if (!frete) {
        co_await showErrorModal(this, T::freteInvalido());
        co_return;
    }
    // The freight goes into the state before the amounts are distributed and the totals
    // recomputed, and the payments are compared last, so the comparison works with the freight as
    // just typed.
    _estado.valorFrete = *frete;
    NfeRegras::distribuirValores(_estado);
    recalcularTotais();
    if (!NfeRegras::pagamentosConferem(_estado)) {
        co_await showErrorModal(this, T::pagamentosDiferentes());
        co_return;
    }

    // The server keeps a refused note, so one that may have reached it is sent again only
    // when the user, told to look at the list first, asks for it.
    if (_registroIncerto) {
        const bool reenviar = co_await askConfirm(this, T::perguntaReenviar());
        if (!self || !reenviar)
            co_return;
        // Checked again because another registration may have started or finished while the
        // question was open.
        if (_registrando || _registrada)
            co_return;
    }

    // Set before the request is awaited, so a second click meanwhile returns at the top of the
    // method.
    _registrando = true;
    auto espera = showLoadingModal(this);
    FormSave::Request pedido(FormSave::Method::post, NfeRegras::caminhoRegistro(_estado),
                             NfeRegras::corpoNFe(_estado, textos, emiteNFe), T::erroRegistrar());
    pedido.appendFailure = true;
    const FormSave::Outcome resultado = co_await FormSave::send(std::move(pedido));
    // The waiting dialog is closed before looking at self, so it goes away even when the form is
    // already gone.
    espera.close();
    if (!self)
        co_return;
    _registrando = false;
    // Captures the QPointer rather than this, as the dialog may call it after the form has been
    // destroyed.
    Callback fechar = [self] {
        if (self)
            Q_EMIT self->fecharSolicitado();
    };
    if (!resultado) {
        const QString falha = resultado.failure;
        switch (resultado.delivery) {
        case FormSave::Delivery::answered:
            // The server answered and keeps the note as it judged it: it goes on from its card
            // in the list, with its own id, never as a second note from this sheet.
            _registrada = true;
            _transmitir->setEnabled(false);
            _continuar->setEnabled(false);
            co_await showErrorModal(this, falha, std::move(fechar));
            co_return;
        case FormSave::Delivery::notSent:
            // Nothing reached the server: everything typed stays for another try.
            co_await showErrorModal(this, falha);
            co_return;
        case FormSave::Delivery::uncertain: {
            // No answer came: the note may be registered. What was typed stays.
            _registroIncerto = true;
            const QString mensagem = falha + QStringLiteral("\n\n") + T::registroIncerto();
            co_await showErrorModal(this, mensagem);
            co_return;
        }
        }
        co_return;
    }
    // Registered: the note is not posted again from this sheet, which closes with the dialog.
    _registrada = true;
    _transmitir->setEnabled(false);
    _continuar->setEnabled(false);
    // Not awaited: the registration ends here, and the dialog asks for the sheet to close through
    // fechar.
    showSuccessModal(this, T::registrada(), std::move(fechar));
}

// Loads the note into _estado first, then fills the inputs. The four amounts are read back from
// _estado rather than from the note, so the inputs agree with what the calculations use. An
// optional text that is missing clears its input.
void NfeForm::setNfe(const NFe &nota)
{
    NfeRegras::carregarNota(_estado, nota);
    // The note brings its branch without passing through escolherFilial, so the payment methods
    // have to be asked for here.
    if (_estado.filialSelecionada)
        launch(getFormasPagamentos());
    natOpController->setText(nota.natOp);
    infCplController->setPlainText(nota.infCpl.value_or(QString()));
    anttController->setText(nota.codAnttveiculoFrete.value_or(QString()));
    placaController->setText(nota.placaVeiculoFrete.value_or(QString()));
    vagaoController->setText(nota.vagaoFrete.value_or(QString()));
    balsaController->setText(nota.balsaFrete.value_or(QString()));
    descontoController->setText(NfeRegras::dinheiro(_estado.valorDesconto));
    outrosController->setText(NfeRegras::dinheiro(_estado.valorOutros));
    freteController->setText(NfeRegras::dinheiro(_estado.valorFrete));
    seguroController->setText(NfeRegras::dinheiro(_estado.valorSeguro));
    // The note holds the UF's abbreviation but the state needs its id, which comes from the loaded
    // table. That table may still be empty now, so ufDaNota repeats the lookup after a load.
    _estado.idUfVeiculo = NfeRegras::idUf(_estado, nota.siglaUfVeiculoFrete);
    launch(ufDaNota(nota.siglaUfVeiculoFrete));
    // redesenhar does not call redesenharItens itself, so the rows are drawn separately.
    redesenharItens();
    redesenhar();
}

// Takes the abbreviation by value, since it is needed again after the wait for the table.
QCoro::Task<> NfeForm::ufDaNota(std::optional<QString> sigla)
{
    QPointer<NfeForm> self(this);
    // Carries the failure out of the handler, where the dialog cannot be awaited.
    bool falhou = false;
    try {
        co_await getUfs(); // shows its own failure; the UFs loaded before then stay
        if (!self)
            co_return;
        // Also runs when the load failed, because getUfs handles its own errors; the lookup then
        // uses whatever table was there before.
        _estado.idUfVeiculo = NfeRegras::idUf(_estado, sigla);
        redesenhar();
    } catch (const std::exception &e) {
        qDebug() << "ufDaNota:" << e.what();
        falhou = true;
    }
    if (falhou && self)
        co_await showErrorModal(this, T::erroUfsNota());
}
