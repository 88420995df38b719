/*
 * Keeps a service order in one state object, _estado: input handlers write to it, and redesenhar
 * copies it back into the widgets. show puts the form in a sheet, then initState loads the
 * technicians, the services and, for an existing order, its contents and customer. The sections
 * are pages of one stack, built once in montar, and the arrows only change which one is current.
 * handleCadOS checks the state, asks for confirmation and sends it, and fecharSolicitado tells the
 * sheet to close. Code that resumes after a wait first checks that the form still exists.
 */
#include "pages/erp/os_form.h"

#include "core/app_error.h"
#include "models/json_read.h"
#include "pages/erp/os_form_parts.h"
#include "pages/erp/pessoas_form.h"
#include "pages/form_save.h"
#include "providers/app_controller.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "widgets/adcionar_equipamento_modal.h"
#include "widgets/adicionar_veiculo_modal.h"
#include "widgets/bottom_sheet.h"
#include "widgets/date_picker.h"
#include "widgets/form_kit.h"
#include "widgets/form_kit_sheet.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "models/equipamento_os.h"
#include "models/veiculo_os.h"

#include <QDebug>
#include <QPlainTextEdit>
#include <QScrollArea>
#include "widgets/spinner.h"
#include <QPushButton>
#include <QStackedWidget>

using namespace OsFormParts;
using FormKit::Choices;

namespace {

const QString secaoCliente = QStringLiteral("Cliente");

// Pairs each technician's label with idResponsavel as the value, so a choice comes back as an id
// and is looked up again with primeiroCom. A missing name gets the text of nomeOuAviso, so the
// entry stays selectable.
Choices<int> responsaveis(const QList<Responsavel> &lista)
{
    Choices<int> c;
    for (const auto &r : lista)
        c.append({OsRegras::nomeOuAviso(r.nome), r.idResponsavel});
    return c;
}

// Finds an item by comparing the member that campo points to, so one template serves branches,
// technicians and other lists keyed by id. With duplicate ids the first one wins. The result is a
// copy, so it stays valid when the list is later replaced.
template<class T, class Id>
std::optional<T> primeiroCom(const QList<T> &lista, Id T::*campo, Id valor)
{
    for (const auto &item : lista)
        if (item.*campo == valor)
            return item;
    // An id that is not in the list gives none, which callers store as "nothing chosen" or ignore.
    return std::nullopt;
}

} // namespace

// The member os is declared before _carregando and so is initialised first; has_value() therefore
// reads the stored order, not the moved-from parameter. A new order starts with _carregando false
// and can be filled in at once.
OsForm::OsForm(std::optional<OS> os_, QWidget *parent) : QWidget(parent), os(std::move(os_)), _carregando(os.has_value())
{
    setObjectName(QStringLiteral("osForm"));
    // The branches must be in the state before montar, which fills the branch box only once;
    // redesenhar merely selects an entry in it. Without an employee the box has no branches.
    if (const auto &f = AppController::instance().funcionario)
        _estado.filiais = f->filiais;
    montar();
    redesenhar();
}

QCoro::Task<std::optional<bool>> OsForm::show(QWidget *context, std::optional<OS> os)
{
    auto *form = new OsForm(std::move(os));
    auto *sheet = FormKit::formSheet(context, form, form->acoes(), QStringLiteral("osSheet"), QStringLiteral("Ordem de Servi\u00e7o"));
    // Shared by the lambda and this coroutine: the signal writes the outcome and the last line
    // reads it. It starts as false, so a sheet closed without the signal counts as not saved.
    auto salvo = std::make_shared<bool>(false);
    connect(form, &OsForm::fecharSolicitado, sheet, [sheet, salvo](bool ok) {
        *salvo = ok;
        sheet->finish(ok ? QDialog::Accepted : ModalDialog::Dismissed);
    });
    // Loading starts only after the signal is connected, because a customer that fails to load
    // asks for the sheet to close through that same signal.
    form->initState();
    co_await ModalDialog::openAndWait(sheet);
    co_return *salvo ? std::optional<bool>(true) : std::nullopt;
}

void OsForm::initState() { launch(initBuild()); }

QCoro::Task<> OsForm::initBuild()
{
    // The sheet can be closed while a request is pending. The QPointer turns null when the form is
    // destroyed, so it is tested after each wait before a member is touched.
    QPointer<OsForm> self(this);
    // The two loads run one after the other, so their error dialogs cannot overlap. A failed load
    // does not stop the sequence: its dialog is closed and the next step runs with that list left
    // empty.
    co_await getResponsaveis();
    if (!self)
        co_return;
    co_await getServicos();
    if (!self)
        co_return;
    // Must be cleared before rebuildOS, whose final redraw reads it to reveal the sections and
    // enable the save button. For a new order it was already false, so no redraw is needed here.
    _carregando = false;
    if (os)
        rebuildOS(*os);
}

// --- Loads -------------------------------------------------------------------------------

QCoro::Task<> OsForm::getResponsaveis()
{
    QPointer<OsForm> self(this);
    try {
        const auto reply = co_await HttpService().get(QStringLiteral("OS/Responsaveis"));
        auto lista = JsonRead::readList<Responsavel>(reply, "responsaveis", &Responsavel::fromJson);
        if (!self)
            co_return;
        // The list goes into the state first; the redraw then refills both technician boxes from
        // it, the one for the order and the one for a service line.
        _estado.responsaveis = std::move(lista);
        redesenhar();
        co_return;
    } catch (const std::exception &e) {
        qDebug() << "getResponsaveis:" << e.what();
    }
    // The dialog is awaited here and not in the handler because C++ does not allow co_await inside
    // a catch block. The successful path has already returned, so only a failure gets this far.
    if (self)
        co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao tentar buscar os Responsaveis"));
}

QCoro::Task<> OsForm::getServicos()
{
    QPointer<OsForm> self(this);
    try {
        const auto reply = co_await HttpService().get(QStringLiteral("OS/Servicos"));
        auto lista = JsonRead::readList<Servico>(reply, "servicos", &Servico::fromJson);
        if (!self)
            co_return;
        // As with the technicians, the redraw is what puts the services in their box, since montar
        // runs before they arrive.
        _estado.servicos = std::move(lista);
        redesenhar();
        co_return;
    } catch (const std::exception &e) {
        qDebug() << "getServicos:" << e.what();
    }
    if (self)
        co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao tentar buscar os Servicos"));
}

void OsForm::rebuildOS(const OS &ordem)
{
    // Started without waiting, so the order's own values are filled in while the customer is still
    // on its way. An order with no idCliente asks for id 0.
    launch(buscarCliente(ordem.idCliente.value_or(0)));
    OsRegras::carregarOS(_estado, ordem);
    // The lines and images have their own redraw functions because redesenhar does not rebuild
    // them. It runs last since it also fits the sheet's height, which depends on the rows just
    // created.
    redesenharServicos();
    redesenharProdutos();
    redesenharImagens();
    redesenhar();
}

QCoro::Task<> OsForm::buscarCliente(int idCliente)
{
    QPointer<OsForm> self(this);
    // Remembers how many choices the user had made when the request left. If it was 0 and the user
    // picks a customer before the reply, the counter is 1, the values differ and the reply is
    // dropped.
    const quint64 escolhas = _escolhasCliente;
    _buscandoCliente = true;
    std::optional<Pessoas> cliente;
    try {
        const QString path = ApiQuery(QStringLiteral("pessoas/Pessoas")).add("idCliente", idCliente);
        const auto reply = co_await HttpService().get(path);
        // An empty list leaves cliente unset, so an unknown customer ends in the same error as a
        // failed request.
        auto pessoas = JsonRead::readList<Pessoas>(reply, "pessoas", &Pessoas::fromJson);
        if (!pessoas.isEmpty())
            cliente = pessoas.first();
    } catch (const std::exception &e) {
        qDebug() << "buscarCliente:" << e.what();
    }
    if (!self)
        co_return;
    // Cleared before the outcomes part ways, so it is false whether the answer is applied, dropped
    // or reported as an error.
    _buscandoCliente = false;
    if (escolhas != _escolhasCliente) {
        // The user chose the customer meanwhile: theirs stays, whatever the answer was.
        qDebug() << "buscarCliente: resposta deixada de lado, o cliente foi escolhido antes dela";
        co_return;
    }
    if (cliente) {
        _estado.cliente = std::move(cliente);
        redesenhar();
        co_return;
    }
    // Without its customer the order cannot be edited: "OK" closes the sheet (only it).
    Callback fechar = [self] {
        if (self)
            Q_EMIT self->fecharSolicitado(false);
    };
    co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao tentar buscar o Cliente"), std::move(fechar));
}

// --- Layout ------------------------------------------------------------------------------

void OsForm::montar()
{
    setStyleSheet(folhaDeEstilo());
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 16, 24, 16);
    root->setSpacing(12);

    _filial = lista(QStringLiteral("filial"));
    // Starts with no branch selected. The sections stay hidden until one is chosen, as redesenhar
    // requires filialSelecionada to show the stack.
    FormKit::fill(_filial, escolhasDeFiliais(_estado.filiais), std::optional<int>());
    FormKit::onChosen<int>(_filial, this, [this](int id) { escolherFilial(id); });
    root->addWidget(campo(QStringLiteral("Filial"), _filial));

    // An edited order is shown once its technicians and services are in: what was typed
    // before would be overwritten by the order's own values.
    _aviso = new QWidget(this);
    _aviso->setObjectName(QStringLiteral("carregandoOs"));
    auto *aviso = linha(_aviso);
    aviso->addWidget(new Spinner(_aviso, 24));
    auto *avisoTexto = FormKit::plainLabel(QStringLiteral("Carregando a OS..."), _aviso);
    avisoTexto->setObjectName(QStringLiteral("aviso"));
    aviso->addWidget(avisoTexto, 1);
    root->addWidget(_aviso);

    _secoes = new QStackedWidget(this);
    _secoes->setObjectName(QStringLiteral("secoes"));
    // In the order of OsRegras::secoes().
    _secoes->addWidget(_buildCliente());
    _secoes->addWidget(_buildCarro());
    _secoes->addWidget(_buildEquipamento());
    _secoes->addWidget(_buildServicos());
    _secoes->addWidget(_buildProdutos());
    _secoes->addWidget(_buildTexto(QStringLiteral("Problema Relatado"), "problemaRelatado", &OsFormState::problemaRelatado));
    _secoes->addWidget(
        _buildTexto(QStringLiteral("Problema Encontrado"), "problemaEncontrado", &OsFormState::problemaEncontrado));
    _secoes->addWidget(_buildTexto(QStringLiteral("Observa\u00e7\u00f5es"), "observacoes", &OsFormState::observacoes));
    _secoes->addWidget(_buildImagePickerSection());
    // The indexes follow the order of the addWidget calls above, counted from 0: customer,
    // vehicle, equipment, services and products take 0 to 4, so the three texts are 5, 6 and 7.
    // Inserting or moving a page means changing these numbers too.
    problemaRelatadoField = _secoes->widget(5)->findChild<QPlainTextEdit *>();
    problemaEncontradoField = _secoes->widget(6)->findChild<QPlainTextEdit *>();
    observacoesField = _secoes->widget(7)->findChild<QPlainTextEdit *>();
    root->addWidget(_secoes);
    root->addStretch(1);

    // The two buttons end the sheet: the sheet keeps them in view under the scrolling sections.
    _acoes = new QWidget(this);
    _acoes->setObjectName(QStringLiteral("acoesOs"));
    // The buttons carry the style sheet themselves because the sheet can take them out of this
    // form, and a widget inherits style sheets only from its current parents.
    _acoes->setStyleSheet(folhaDeEstilo());
    auto *acoes = linha(_acoes);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), _acoes);
    cancelar->setObjectName(QStringLiteral("vermelho"));
    // Once saved (its success dialog dismissed by a click outside), the sheet still reports the save.
    connect(cancelar, &QPushButton::clicked, this, [this] { Q_EMIT fecharSolicitado(_salvo); });
    _registrar = new QPushButton(QStringLiteral("Registrar OS"), _acoes);
    _registrar->setObjectName(QStringLiteral("verde"));
    connect(_registrar, &QPushButton::clicked, this, [this] { launch(handleCadOS()); });
    for (auto *b : {cancelar, _registrar}) {
        // Inside a dialog, Qt makes push buttons auto-default, so Enter in a text field could
        // press one of them. Turning that off leaves cancelling and saving to a deliberate press.
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        acoes->addWidget(b, 1);
    }
    root->addWidget(_acoes);
}

QWidget *OsForm::_buildBotoesControle(const QString &secao)
{
    auto *box = new QWidget;
    auto *h = linha(box);
    h->setSpacing(16);
    // Each page has its own title and arrows. The arrows capture the section's name by value, so
    // they always move from the page they sit on.
    auto *t = titulo(secao, 20);
    t->setObjectName(QStringLiteral("tituloSecao"));
    h->addWidget(t, 1);
    auto *anterior = new QToolButton(box);
    anterior->setObjectName(QStringLiteral("secaoAnterior"));
    anterior->setArrowType(Qt::LeftArrow);
    // The buttons show only an arrow, so the accessible name is what a screen reader announces;
    // the tooltip reuses it.
    anterior->setAccessibleName(QStringLiteral("Se\u00e7\u00e3o anterior"));
    anterior->setToolTip(anterior->accessibleName());
    anterior->setAutoRaise(true);
    auto *proxima = new QToolButton(box);
    proxima->setObjectName(QStringLiteral("proximaSecao"));
    proxima->setArrowType(Qt::RightArrow);
    proxima->setAccessibleName(QStringLiteral("Pr\u00f3xima se\u00e7\u00e3o"));
    proxima->setToolTip(proxima->accessibleName());
    proxima->setAutoRaise(true);
    connect(anterior, &QToolButton::clicked, this, [this, secao] { _alterarForms(secao, false); });
    connect(proxima, &QToolButton::clicked, this, [this, secao] { _alterarForms(secao, true); });
    h->addWidget(anterior);
    h->addWidget(proxima);
    return box;
}

// Creates the frame shared by the sections and hands its layout back through conteudo, where the
// caller adds its fields below the divider. The pages share one object name; the "titulo" property
// tells them apart.
QWidget *OsForm::pagina(const QString &secao, QVBoxLayout *&conteudo)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("secao"));
    page->setProperty("titulo", secao);
    conteudo = new QVBoxLayout(page);
    conteudo->setContentsMargins(0, 0, 0, 0);
    conteudo->setSpacing(12);
    conteudo->addWidget(_buildBotoesControle(secao));
    conteudo->addWidget(divisor());
    return page;
}

QWidget *OsForm::_buildCliente()
{
    QVBoxLayout *v = nullptr;
    auto *page = pagina(secaoCliente, v);

    clienteField = somenteLeitura(QStringLiteral("cliente"));
    FormKit::onTap(clienteField, [this] { launch(escolherCliente()); });
    v->addWidget(campo(QStringLiteral("Cliente"), clienteField));

    statusField = lista(QStringLiteral("status"));
    Choices<QString> status;
    for (const auto &[rotulo, valor] : OsRegras::statusOs())
        status.append({rotulo, valor});
    // The statuses are a fixed list, so they are filled in once here and redesenhar only selects
    // the current one. The technician box below is different: its entries arrive later and are
    // refilled on redraw.
    FormKit::fill(statusField, status, _estado.status);
    FormKit::onChosen<QString>(statusField, this, [this](const QString &s) { _estado.status = s; });
    dataRevisaoField = somenteLeitura(QStringLiteral("dataRevisao"));
    FormKit::onTap(dataRevisaoField, [this] { launch(escolherDataRevisao()); });
    v->addWidget(lado({campo(QStringLiteral("Status"), statusField), campo(QStringLiteral("Data Revis\u00e3o"), dataRevisaoField)}));

    responsavelField = lista(QStringLiteral("responsavel"));
    FormKit::onChosen<int>(responsavelField, this, [this](int id) {
        // The box delivers an id, while the state keeps the whole technician; an id missing from
        // the list clears the choice.
        _estado.responsavel = primeiroCom(_estado.responsaveis, &Responsavel::idResponsavel, id);
    });
    atendimentoField = texto(QStringLiteral("atendimento"), 50);
    connect(atendimentoField, &QLineEdit::textChanged, this, [this](const QString &t) { _estado.atendimento = t; });
    v->addWidget(lado({campo(QStringLiteral("Respons\u00e1vel"), responsavelField), campo(QStringLiteral("Atendimento"), atendimentoField)}));
    v->addStretch(1);
    return page;
}

namespace {

// "Selecione um cliente", shown in place of a section's fields until a customer is chosen.
QWidget *semCliente()
{
    auto *l = FormKit::plainLabel(QStringLiteral("Selecione um cliente"), nullptr);
    l->setObjectName(QStringLiteral("selecioneCliente"));
    return l;
}

} // namespace

QWidget *OsForm::_buildCarro()
{
    QVBoxLayout *v = nullptr;
    auto *page = pagina(QStringLiteral("Carro"), v);
    // The notice and the fields both exist from the start, and redesenhar shows one or the other
    // depending on whether a customer is set. Choosing a customer therefore needs no rebuilding of
    // the page.
    _carroSemCliente = semCliente();
    v->addWidget(_carroSemCliente);

    _carroComCliente = new QWidget;
    auto *h = linha(_carroComCliente);
    placaField = somenteLeitura(QStringLiteral("placa"));
    FormKit::onTap(placaField, [this] { launch(escolherVeiculo()); });
    auto *placa = new QWidget;
    auto *ph = linha(placa);
    ph->setSpacing(6);
    ph->addWidget(campo(QStringLiteral("Placa"), placaField), 1);
    _limparPlaca = FormKit::iconButton(Icons::fechar(Qt::white), QStringLiteral("Limpar placa"), QStringLiteral("limpar"), nullptr, 16);
    connect(_limparPlaca, &QToolButton::clicked, this, [this] {
        // Emptying the plate also lifts its hold on the customer, which escolherCliente refuses to
        // change while a plate or serial is present. The redraw then hides this button.
        _estado.placa.clear();
        redesenhar();
    });
    ph->addWidget(_limparPlaca, 0, Qt::AlignBottom);
    h->addWidget(placa, 1);
    kmField = texto(QStringLiteral("km"), 50);
    // Only a hint for on-screen keyboards: it does not reject other characters, and the value is
    // kept as text.
    kmField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(kmField, &QLineEdit::textChanged, this, [this](const QString &t) { _estado.km = t; });
    h->addWidget(campo(QStringLiteral("KM"), kmField), 1);
    v->addWidget(_carroComCliente);
    v->addStretch(1);
    return page;
}

QWidget *OsForm::_buildEquipamento()
{
    QVBoxLayout *v = nullptr;
    auto *page = pagina(QStringLiteral("Equipamento"), v);
    _equipamentoSemCliente = semCliente();
    v->addWidget(_equipamentoSemCliente);

    _equipamentoComCliente = new QWidget;
    auto *h = linha(_equipamentoComCliente);
    h->setSpacing(6);
    serieField = somenteLeitura(QStringLiteral("serie"));
    FormKit::onTap(serieField, [this] { launch(escolherEquipamento()); });
    h->addWidget(campo(QStringLiteral("N\u00ba Serie"), serieField), 1);
    _limparSerie = FormKit::iconButton(Icons::fechar(Qt::white), QStringLiteral("Limpar n\u00famero de s\u00e9rie"), QStringLiteral("limpar"), nullptr, 16);
    connect(_limparSerie, &QToolButton::clicked, this, [this] {
        _estado.serie.clear();
        redesenhar();
    });
    h->addWidget(_limparSerie, 0, Qt::AlignBottom);
    v->addWidget(_equipamentoComCliente);
    v->addStretch(1);
    return page;
}

// Builds the three free-text sections with one function: campoTexto is a pointer to the state
// member that this editor writes to on each change.
QWidget *OsForm::_buildTexto(const QString &secao, const char *nome, QString OsFormState::*campoTexto)
{
    QVBoxLayout *v = nullptr;
    auto *page = pagina(secao, v);
    auto *edit = new QPlainTextEdit;
    edit->setObjectName(QString::fromLatin1(nome));
    edit->setAccessibleName(secao);
    // Tab moves to the next field instead of inserting a tab character, so the keyboard can leave
    // the editor.
    edit->setTabChangesFocus(true);
    // Room for five lines plus 16 pixels: with a line spacing of 17 the height is 17 * 5 + 16 =
    // 101.
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 5 + 16);
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, campoTexto] { _estado.*campoTexto = edit->toPlainText(); });
    v->addWidget(edit);
    v->addStretch(1);
    return page;
}

// --- Drawing the state -------------------------------------------------------------------

void OsForm::redesenhar()
{
    {
        // The selection made here must not be reported as a choice by the user: escolherFilial
        // redraws in turn and would lead back to this point.
        const QSignalBlocker block(_filial);
        FormKit::selectValue(_filial, _estado.filialSelecionada ? QVariant::fromValue(_estado.filialSelecionada->idFilial)
                                                                : QVariant());
    }
    _filial->setEnabled(!_carregando);
    _aviso->setVisible(_carregando);
    // A saved order keeps the button disabled through later redraws. While a save is running it is
    // handleCadOS itself that turns further presses away.
    _registrar->setEnabled(!_carregando && !_salvo);
    // Until an edited order's technicians and services are in, nothing can be typed that their
    // arrival would overwrite.
    FormKit::showStackPage(_secoes, int(OsRegras::secoes().indexOf(_estado.secaoAtual)),
                           _estado.filialSelecionada.has_value() && !_carregando);

    clienteField->setText(OsRegras::nomePessoa(_estado.cliente));
    FormKit::selectValue(statusField, FormKit::asVariant(_estado.status));
    mostrar(dataRevisaoField, _estado.dataRevisao);
    // Refilled on each redraw, because the technicians arrive after the box was built and the
    // selected one can change with the order.
    FormKit::fill(responsavelField, responsaveis(_estado.responsaveis),
                  _estado.responsavel ? std::optional<int>(_estado.responsavel->idResponsavel) : std::nullopt);
    mostrar(atendimentoField, _estado.atendimento);

    const bool comCliente = _estado.cliente.has_value();
    _carroSemCliente->setVisible(!comCliente);
    _carroComCliente->setVisible(comCliente);
    _equipamentoSemCliente->setVisible(!comCliente);
    _equipamentoComCliente->setVisible(comCliente);
    mostrar(placaField, _estado.placa);
    mostrar(kmField, _estado.km);
    mostrar(serieField, _estado.serie);
    _limparPlaca->setVisible(!_estado.placa.isEmpty());
    _limparSerie->setVisible(!_estado.serie.isEmpty());

    Choices<int> servicos;
    for (const auto &s : _estado.servicos)
        servicos.append({OsRegras::nomeOuAviso(s.nome), s.idServico});
    FormKit::fill(servicoField, servicos,
                  _estado.servicoSelecionado ? std::optional<int>(_estado.servicoSelecionado->idServico) : std::nullopt);
    FormKit::fill(responsavelServicoField, responsaveis(_estado.responsaveis),
                  _estado.responsavelServico ? std::optional<int>(_estado.responsavelServico->idResponsavel) : std::nullopt);
    mostrar(descricaoAdicionalField, _estado.descricaoAdicional);
    mostrar(valorServicoField, _estado.valorServico);
    mostrar(produtoField, _estado.produto);
    mostrar(quantidadeField, _estado.quantidade);
    mostrar(valorProdutoField, _estado.valorProduto);
    _entradaProduto->setVisible(_estado.produtoSelecionado.has_value());

    // An editor is rewritten only when its text differs from the state, since setPlainText resets
    // the cursor and the undo history. While the user types, both are already equal and nothing is
    // touched.
    for (auto [edit, valor] : {std::pair{problemaRelatadoField, &_estado.problemaRelatado},
                               std::pair{problemaEncontradoField, &_estado.problemaEncontrado},
                               std::pair{observacoesField, &_estado.observacoes}})
        if (edit->toPlainText() != *valor) {
            // setPlainText triggers textChanged, whose handler assigns to the very string valor
            // points to. The copy keeps the argument independent of that assignment.
            const QString copia = *valor;
            edit->setPlainText(copia);
        }

    _semImagens->setVisible(_estado.imagens.isEmpty());
    _faixaImagens->setVisible(!_estado.imagens.isEmpty());
    _spinner->setVisible(_escolhendo);
    // Comes last because the visibility changes above alter the height the sheet has to fit.
    ajustarAltura();
}

void OsForm::ajustarAltura()
{
    // During construction the form is not in a sheet yet, so the cast gives null and nothing
    // happens. The same holds when the form is used without one.
    if (auto *sheet = qobject_cast<BottomSheet *>(window()))
        sheet->fitContent();
}

// --- Branch, sections, customer, vehicle, equipment, revision ----------------------------

void OsForm::escolherFilial(int idFilial)
{
    // Nothing else follows the branch: lines, prices taken and the section stay.
    if (const auto f = primeiroCom(_estado.filiais, &Filiais::idFilial, idFilial))
        _estado.filialSelecionada = f;
    // An id that is not among the branches leaves the selection as it was, and this redraw puts
    // the box back on it.
    redesenhar();
}

void OsForm::_alterarForms(const QString &secao, bool proxima)
{
    // The branch's profile decides which sections are in the cycle, so the neighbour is worked out
    // at each move and a change of branch counts from the next arrow press. With no branch there
    // is no profile to pass on.
    const auto perfil = _estado.filialSelecionada ? _estado.filialSelecionada->perfilOs : std::nullopt;
    _estado.secaoAtual = OsRegras::secaoVizinha(secao, perfil, proxima);
    redesenhar();
}

QCoro::Task<> OsForm::escolherCliente()
{
    // The customer stays while the order names a vehicle or a piece of equipment of theirs.
    if (!_estado.placa.isEmpty() || !_estado.serie.isEmpty())
        co_return;
    QPointer<OsForm> self(this);
    std::function<void()> nada = [] {};
    const auto pessoa = co_await PessoasForm::show(this, _estado.cliente, std::move(nada), true);
    if (!self)
        co_return;
    definirCliente(pessoa);
}

void OsForm::definirCliente(std::optional<Pessoas> pessoa)
{
    // The count is what makes buscarCliente drop a late reply, so a customer picked by the user
    // has to be set through here. An empty value counts as a choice too and leaves the order
    // without a customer.
    ++_escolhasCliente;
    _estado.cliente = std::move(pessoa);
    redesenhar();
}

QCoro::Task<> OsForm::escolherDataRevisao()
{
    QPointer<OsForm> self(this);
    const QDate hoje = QDate::currentDate();
    // A stored date before today opens the calendar on today, its first selectable day.
    QDate inicial = _estado.proximaRevisao ? _estado.proximaRevisao->date() : hoje;
    if (inicial < hoje)
        inicial = hoje;
    DatePickerOptions opcoes;
    opcoes.objectName = QStringLiteral("seletorData");
    // Days from today up to 1 January 3000 can be chosen. If the stored date is the 10th and today
    // is the 15th, the calendar opens on the 15th, but closing it without a pick keeps the 10th.
    const auto dia = co_await showDatePicker(this, QStringLiteral("Data Revis\u00e3o"), inicial, hoje, QDate(3000, 1, 1), opcoes);
    if (!self || !dia)
        co_return;
    // The date is held twice, as a value that reopens the calendar and as the text shown in the
    // field, so both are set together. The time is midnight because only a day was picked.
    _estado.proximaRevisao = QDateTime(*dia, QTime(0, 0));
    _estado.dataRevisao = OsRegras::data(*_estado.proximaRevisao);
    redesenhar();
}

void OsForm::definirVeiculo(const VeiculoOs &veiculo)
{
    // A vehicle without a plate empties the field, which also hides the clear button and lets the
    // customer be changed again.
    _estado.placa = veiculo.placa.value_or(QString());
    redesenhar();
}

void OsForm::definirEquipamento(const EquipamentoOS &equipamento)
{
    _estado.serie = equipamento.serie.value_or(QString());
    redesenhar();
}

// --- Saving ------------------------------------------------------------------------------

QCoro::Task<> OsForm::handleCadOS()
{
    // A second press is ignored while the question or request is open, after a successful save,
    // and while an existing order is still loading.
    if (_salvando || _salvo || _carregando)
        co_return;
    QPointer<OsForm> self(this);
    // Only the first failed check is reported. This happens before _salvando is set, so the user
    // can correct the value and press again.
    if (const auto falha = OsRegras::primeiraFalha(_estado)) {
        const QString mensagem = *falha;
        co_await showErrorModal(this, mensagem);
        co_return;
    }
    // Set before the question, not just before the request, so another press cannot open a second
    // question. From here on, each way out with the form alive has to clear it.
    _salvando = true;
    const bool confirmado = co_await askConfirm(this, QStringLiteral("Deseja realmente registrar a OS ?"));
    if (!self)
        co_return;
    if (!confirmado) {
        _salvando = false;
        co_return;
    }
    const auto &funcionario = AppController::instance().funcionario;
    // With no employee present the order is sent with id 0.
    const int idFuncionario = funcionario ? funcionario->idFuncionario : 0;
    // The order given to the constructor never changes, so it alone decides between creating with
    // POST and updating with PUT, and which messages are shown.
    const bool novo = !os.has_value();
    // The body is built from the state after the confirmation, so it holds the values as they are
    // when the user agrees.
    FormSave::Request pedido(novo ? FormSave::Method::post : FormSave::Method::put, OsRegras::caminho(os),
                             OsRegras::corpoOS(_estado, idFuncionario),
                             novo ? QStringLiteral("Ocorreu um erro ao tentar cadastrar a OS")
                                  : QStringLiteral("Ocorreu um erro ao tentar atualizar a OS"));
    const auto salvo = co_await FormSave::save(this, std::move(pedido));
    if (!self)
        co_return;
    _salvando = false;
    if (!salvo)
        co_return; // the failure was shown; everything entered stays for another try
    // Marks the order as stored, so it cannot be sent twice even if the success dialog is
    // dismissed and the form stays open.
    _salvo = true;
    _registrar->setEnabled(false);
    Callback fechar = [self] {
        if (self)
            Q_EMIT self->fecharSolicitado(true);
    };
    // Not awaited: the form closes through the callback, which checks that it still exists before
    // emitting the signal.
    showSuccessModal(this, novo ? QStringLiteral("OS cadastrada com sucesso") : QStringLiteral("OS atualizada com sucesso"),
                     std::move(fechar));
}

// --- Vehicle and equipment ---------------------------------------------------------------

QCoro::Task<> OsForm::escolherVeiculo()
{
    // The page hides the plate field when there is no customer, but this method is public and
    // reads the customer's id below, so it checks for itself.
    if (!_estado.cliente)
        co_return;
    QPointer<OsForm> self(this);
    const auto veiculo = co_await showCadastrarVeiculoDialog(this, _estado.cliente->idPessoa);
    // Closed without a pick: the plate stays as it was.
    if (!self || !veiculo)
        co_return;
    definirVeiculo(*veiculo);
}

QCoro::Task<> OsForm::escolherEquipamento()
{
    if (!_estado.cliente)
        co_return;
    QPointer<OsForm> self(this);
    const auto equipamento = co_await showCadastrarEquipamentoDialog(this, _estado.cliente->idPessoa);
    // Closing the dialog without a pick keeps the current serial; clearing it is left to the
    // button beside the field.
    if (!self || !equipamento)
        co_return;
    definirEquipamento(*equipamento);
}
