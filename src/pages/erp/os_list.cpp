/*
 * Shows the service orders as a page of filters over a grid of cards, and runs what a card's
 * buttons ask for. A search goes from getOs to the card list, which calls buscar; that builds the
 * query from the filters' current state, and criarCartao turns the returned orders into cards. A
 * saved form and a finished delete go back through getOs, so the grid is read again instead of
 * being patched. The work runs in coroutines started with launch. The page or sheet may be
 * destroyed while one waits, so QPointer guards are tested after an await before the widget is
 * used again.
 */
#include "pages/erp/os_list.h"

#include "core/app_error.h"
#include "models/json_read.h"
#include "pages/erp/os_form.h"
#include "pages/erp/pessoas_form.h"
#include "providers/app_controller.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/file_output.h"
#include "services/http_services.h"
#include "widgets/bottom_sheet.h"
#include "widgets/cadastrar_fabricante_modal.h"
#include "widgets/cadastrar_modelo_modal.h"
#include "widgets/cadastrar_responsavel_modal.h"
#include "widgets/cadastrar_servico_modal.h"
#include "widgets/date_picker.h"
#include "widgets/filter_bar.h"
#include "widgets/plain_controls.h"
#include "widgets/gerar_nfse_os.h"
#include "widgets/icons.h"
#include "widgets/media_gallery_modal.h"
#include "widgets/modais.h"
#include "widgets/modal_ticket_nfce.h"
#include "widgets/save_failure.h"

#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Holds the opener of the order form in a function-local static, created at the first call and
// shared by the whole process. Returning a reference lets setAbrirOsForm replace it in place;
// abrirForm copies it before use.
OsList::AbrirOsForm &abrirOsForm()
{
    static OsList::AbrirOsForm abrir = &OsForm::show;
    return abrir;
}

// Adapts PessoasForm::show to the two-argument shape of AbrirPessoasForm, with a callback that
// does nothing. The result is passed on as it came, so an empty optional reaches escolherCliente.
QCoro::Task<std::optional<Pessoas>> pessoasFormPadrao(QWidget *context, std::optional<Pessoas> pessoa)
{
    std::function<void()> nada = [] {};
    auto pedido = PessoasForm::show(context, std::move(pessoa), std::move(nada), true);
    auto escolhida = co_await std::move(pedido);
    co_return escolhida;
}

// Works like abrirOsForm, for the customer picker: one shared opener, replaced through the
// returned reference.
OsList::AbrirPessoasForm &abrirPessoasForm()
{
    static OsList::AbrirPessoasForm abrir = &pessoasFormPadrao;
    return abrir;
}

// Gives a plain call the task type the other card actions have, so criarCartao can keep them in
// one std::function. Nothing is awaited here: the task ends as soon as the call returns.
QCoro::Task<> abrirAnexos(QWidget *context, QList<Media> medias)
{
    showMediaViewerModal(context, std::move(medias));
    co_return;
}

// The query writes its date bounds as "2025-03-07 00:00:00.000" (local time, no zone).
const QString formatoData = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

QComboBox *comboDe(const QList<std::pair<QString, QString>> &entradas, QWidget *pai)
{
    auto *combo = new QComboBox(pai);
    for (const auto &[rotulo, valor] : entradas)
        combo->addItem(rotulo, valor.isEmpty() ? QVariant() : QVariant(valor));
    return combo;
}

} // namespace

// An empty function restores the default, so the opener can be called without a test. The change
// reaches every OsList of the process, but not a form already being opened, which runs on its own
// copy.
void OsList::setAbrirOsForm(AbrirOsForm abrir) { abrirOsForm() = abrir ? std::move(abrir) : AbrirOsForm(&OsForm::show); }

void OsList::setAbrirPessoasForm(AbrirPessoasForm abrir)
{
    abrirPessoasForm() = abrir ? std::move(abrir) : AbrirPessoasForm(&pessoasFormPadrao);
}

// The order here is the order of the buttons on the card, left to right. An order with attachments
// gets six, starting with the one that opens them; one without gets five.
QList<OsList::Acao> OsList::acoesDaOs(const OS &os)
{
    QList<Acao> acoes;
    if (!os.medias.isEmpty())
        acoes.append(Acao::anexos);
    acoes << Acao::nfse << Acao::editar << Acao::imprimir << Acao::compartilhar << Acao::excluir;
    return acoes;
}

// Cuts by QString's UTF-16 units: 20 stay as they are, while 21 become the first 20 and "...", 23
// in total. No name gives an empty text, so the card keeps its "Cliente: " line.
QString OsList::nomeDoCartao(const std::optional<QString> &nome)
{
    if (!nome)
        return QString();
    return nome->size() > 20 ? nome->left(20) + QStringLiteral("...") : *nome;
}

// A missing part counts as zero: products of 1234.5 and no services give "1234,50".
// QString::number writes no thousands separator, so the one point replaced is the decimal one.
QString OsList::totalDoCartao(const OS &os)
{
    const double total = os.totalprodutos.value_or(0.0) + os.totalservicos.value_or(0.0);
    return QString::number(total, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Builds the widgets first, then connects them and starts loading the technicians. The order
// matters at the end: preencherResponsaveis needs _responsavelField to exist. getOs is not called
// here.
OsList::OsList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OsList"));
    if (const auto &funcionario = AppController::instance().funcionario)
        _filiais = funcionario->filiais;
    setStyleSheet(QStringLiteral("QLineEdit, QDateEdit, QComboBox { border: 1px solid #79747E; border-radius: 6px; padding: 0 10px;"
                                 " min-height: 38px; font-size: 14px; }") +
                  FormKit::cardStyle(QStringLiteral("cartaoOs"), 12) + QStringLiteral(" QLabel#numero { font-weight: 600; font-size: 13px; }"));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *rolagem = new QScrollArea(this);
    // Its content takes the focus, not the area itself: a Tab stop without a name.
    rolagem->setFocusPolicy(Qt::NoFocus);
    rolagem->setObjectName(QStringLiteral("paginaOs"));
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    root->addWidget(rolagem);
    auto *conteudo = new QWidget(rolagem);
    rolagem->setWidget(conteudo);
    auto *l = new QVBoxLayout(conteudo);
    l->setContentsMargins(0, 0, 0, 8);
    l->setSpacing(4);

    // The page's own bar: an empty title and the registers' menu at its right.
    _menu = new QMenu(this);
    _menu->setObjectName(QStringLiteral("menuOs"));
    // One entry of the registers' menu: the text shown, a value kept as the action's data, and the
    // function that opens the dialog.
    struct Registro
    {
        QString rotulo;
        QString valor;
        std::function<QCoro::Task<>(QWidget *)> abrir;
    };
    const QList<Registro> registros = {
        {QStringLiteral("Responsável"), QStringLiteral("Adicionar Responsável"), showCadastrarResponsavelDialog},
        {QStringLiteral("Serviço"), QStringLiteral("Adicionar Serviço"), showCadastrarServicoDialog},
        {QStringLiteral("Fabricante"), QStringLiteral("Adicionar Fabricante"), showCadastrarFabricanteDialog},
        {QStringLiteral("Modelo"), QStringLiteral("Adicionar Modelo"), showCadastrarModelosDialog},
    };
    for (const auto &r : registros) {
        // Copied because r refers into a local list that is gone by the time the menu entry is
        // clicked. The action's lambda keeps the copy.
        const auto abrir = r.abrir;
        auto *acao = _menu->addAction(Icons::mais(), r.rotulo, this, [this, abrir] { launch(abrir(this)); });
        acao->setData(r.valor);
    }
    auto *botaoMenu = FormKit::iconButton(Icons::icon(Icons::menu, QColor(0x49, 0x45, 0x4f)), QStringLiteral("Menu"), conteudo);
    botaoMenu->setObjectName(QStringLiteral("menuOsBotao"));
    // The application bar has a "Menu" too: this one opens the registers of the orders.
    botaoMenu->setAccessibleName(QStringLiteral("Menu de cadastros da OS"));
    botaoMenu->setMenu(_menu);
    // A click opens the menu at once, since the button has no action of its own. The style below
    // hides the small arrow Qt would draw for it.
    botaoMenu->setPopupMode(QToolButton::InstantPopup);
    botaoMenu->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto *barra = new QHBoxLayout();
    barra->setContentsMargins(8, 4, 8, 0);
    barra->addStretch(1);
    barra->addWidget(botaoMenu);
    l->addLayout(barra);

    _filtros = new FilterBar(conteudo);
    _filtros->addFiliais(FilterBar::Filiais::Varias, "idsFiliaisIN");
    _filtros->novaLinha();
    // Whole days: the from-day from its first millisecond, the to-day to its last.
    _filtros->addPeriodo(QStringLiteral("Data Emissão de"), QStringLiteral("Data Emissão ate"), "dataDe", "dateAte", formatoData,
                         QDate(2000, 1, 1), QDate::currentDate());
    auto *nova = _filtros->addAcao(FilterBar::botaoIcone(Icons::mais(), QStringLiteral("Nova OS"), QStringLiteral("novaOs")));
    _filtros->addBuscar(FilterBar::botaoIcone(Icons::busca(), QStringLiteral("Buscar"), QStringLiteral("buscar")));
    _filtros->novaLinha();
    _clienteField = new QLineEdit();
    _clienteField->setObjectName(QStringLiteral("filtroCliente"));
    // The field cannot be typed in: it works as a button. The event filter installed below sees
    // the mouse release on it and opens the customer picker, and mostrarCliente writes the chosen
    // name.
    _clienteField->setReadOnly(true);
    _clienteField->setCursor(Qt::PointingHandCursor);
    _clienteField->installEventFilter(this);
    _filtros->addCampo(QStringLiteral("Cliente"), _clienteField, 2);
    _numeroField = new QLineEdit();
    _numeroField->setObjectName(QStringLiteral("filtroNumero"));
    _filtros->addCampo(QStringLiteral("Nº OS"), _numeroField);
    _serieField = new QLineEdit();
    _serieField->setObjectName(QStringLiteral("filtroSerie"));
    _filtros->addCampo(QStringLiteral("Nº Serie"), _serieField);
    l->addWidget(_filtros);
    // textEdited fires for typing and not for setText, so _serie stays unset until the user
    // touches the field. caminhoDaBusca looks at whether a value is present. The service and plate
    // fields further down work the same way.
    connect(_serieField, &QLineEdit::textEdited, this, [this](const QString &t) { _serie = t; });

    // The more filters: they go with the search whether shown or hidden.
    _maisFiltros = new QWidget(conteudo);
    _maisFiltros->setObjectName(QStringLiteral("maisFiltros"));
    auto *extra = new FilterBar(_maisFiltros);
    _atendimentoField = new QLineEdit();
    _atendimentoField->setObjectName(QStringLiteral("filtroAtendimento"));
    extra->addCampo(QStringLiteral("Atendimento"), _atendimentoField);
    _placaField = new QLineEdit();
    _placaField->setObjectName(QStringLiteral("filtroPlaca"));
    extra->addCampo(QStringLiteral("Placa"), _placaField);
    extra->novaLinha();
    _responsavelField = new QComboBox();
    _responsavelField->setObjectName(QStringLiteral("filtroResponsavel"));
    extra->addCampo(QStringLiteral("Responsável"), _responsavelField);
    extra->novaLinha();
    _statusField = comboDe({{QStringLiteral("Todos"), QString()},
                            {QStringLiteral("Aprovada"), QStringLiteral("APROVADA")},
                            {QStringLiteral("Orçamento"), QStringLiteral("ORCAMENTO")},
                            {QStringLiteral("Aberta"), QStringLiteral("ABERTA")},
                            {QStringLiteral("Andamento"), QStringLiteral("ANDAMENTO")},
                            {QStringLiteral("Reprovada"), QStringLiteral("REPROVADA")},
                            {QStringLiteral("Finalizada"), QStringLiteral("FINALIZADA")}},
                           nullptr);
    _statusField->setObjectName(QStringLiteral("filtroStatus"));
    extra->addCampo(QStringLiteral("Status"), _statusField);
    _faturadaField = comboDe({{QStringLiteral("Todas"), QString()},
                              {QStringLiteral("Só Faturas"), QStringLiteral("SIM")},
                              {QStringLiteral("Não Faturas"), QStringLiteral("NAO")}},
                             nullptr);
    _faturadaField->setObjectName(QStringLiteral("filtroFaturada"));
    extra->addCampo(QStringLiteral("Faturada"), _faturadaField);
    extra->novaLinha();
    _revisaoDe = new QLineEdit();
    _revisaoDe->setObjectName(QStringLiteral("filtroRevisaoDe"));
    _revisaoAte = new QLineEdit();
    _revisaoAte->setObjectName(QStringLiteral("filtroRevisaoAte"));
    // Both date fields are read-only and share the event filter with the customer field;
    // eventFilter tells them apart by comparing the watched object.
    for (auto *campo : {_revisaoDe, _revisaoAte}) {
        campo->setReadOnly(true);
        campo->setCursor(Qt::PointingHandCursor);
        campo->installEventFilter(this);
    }
    extra->addCampo(QStringLiteral("Data Revisão de"), _revisaoDe);
    extra->addCampo(QStringLiteral("Data Revisão ate"), _revisaoAte);
    auto *lm = new QVBoxLayout(_maisFiltros);
    lm->setContentsMargins(0, 0, 0, 0);
    lm->addWidget(extra);
    _maisFiltros->hide();
    l->addWidget(_maisFiltros);
    connect(_atendimentoField, &QLineEdit::textEdited, this, [this](const QString &t) { _atendimento = t; });
    connect(_placaField, &QLineEdit::textEdited, this, [this](const QString &t) { _placa = t; });
    // The second bar has no search button here, but its search signal leads to the same getOs as
    // the first bar's, so both start one search with the filters of both.
    connect(extra, &FilterBar::buscar, this, &OsList::getOs);

    _alternar = new QToolButton(conteudo);
    _alternar->setObjectName(QStringLiteral("alternarFiltros"));
    _alternar->setAccessibleName(QStringLiteral("Mais filtros"));
    _alternar->setToolTip(QStringLiteral("Mais filtros"));
    _alternar->setArrowType(Qt::DownArrow);
    _alternar->setAutoRaise(true);
    connect(_alternar, &QToolButton::clicked, this, [this] {
        // isHidden tells whether this widget itself was hidden, whatever its parents' state;
        // isVisible would also be false while the page is not on screen. The bar starts hidden, so
        // the first click shows it and turns the arrow up.
        const bool mostrar = _maisFiltros->isHidden();
        _maisFiltros->setVisible(mostrar);
        _alternar->setArrowType(mostrar ? Qt::UpArrow : Qt::DownArrow);
    });
    l->addWidget(_alternar, 0, Qt::AlignHCenter);

    // Cells at most 300 px wide (400 in a window narrower than 600 px), 1.3 times as wide as high.
    PagedCardList::Grade grade{300, 400, 1.3, 1.3, 12, 0};
    PagedCards<OS>::Buscar busca = [this](int pagina) { return buscar(pagina); };
    PagedCards<OS>::Criar criar = [this](const OS &os, QWidget *pai) { return criarCartao(os, pai); };
    _lista = new PagedCards<OS>(PagedCardList::Modo::PorPagina, grade, std::move(busca), std::move(criar), conteudo);
    _lista->area()->setObjectName(QStringLiteral("gradeOs"));
    // One request asks for up to 99999 orders and buscar ignores the page number it is given, so
    // there are no pages to move between.
    _lista->setMostrarPaginador(false);
    // Receives the failure that buscar throws on after closing its waiting dialog. The details go
    // to the debug output and the user gets a fixed text.
    _lista->setAoFalhar([this](std::exception_ptr falha) {
        qDebug().noquote() << QStringLiteral("Erro ao buscar as OS: ") + PagedCardList::textoDaFalha(falha);
        launch(mostrarFalha(QStringLiteral("Ocorreu um erro ao tentar buscar as OS")));
    });
    l->addWidget(_lista);
    l->addStretch(1);

    connect(_filtros, &FilterBar::buscar, this, &OsList::getOs);
    connect(nova, &QAbstractButton::clicked, this, [this] { launch(abrirForm(std::nullopt)); });
    // Filled once before the request, so the box offers "Todas" while the technicians load and
    // also when loading them fails.
    preencherResponsaveis();
    launch(getResponsaveis());
}

void OsList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The grid takes 70% of the window's height and scrolls by itself.
    const int altura = window() ? window()->height() : height();
    // A window 1000 px high gives a grid of 700. One of 250 would give 175, so the floor of 200
    // applies.
    _lista->setFixedHeight(qMax(200, int(altura * 0.7)));
}

// Acts on the release of the mouse button and does not consume the event: it goes on to the base
// class, so the line edits still handle it themselves. launch returns without waiting for the
// picker to close.
bool OsList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == _clienteField)
            launch(escolherCliente());
        else if (watched == _revisaoDe || watched == _revisaoAte)
            launch(escolherRevisao(watched == _revisaoAte));
    }
    return QWidget::eventFilter(watched, event);
}

// The text is taken by value because it has to live in the coroutine's frame for as long as the
// modal is open; a reference to a caller's temporary could dangle.
QCoro::Task<> OsList::mostrarFalha(QString texto)
{
    Callback nada = [] {};
    co_await showErrorModal(this, texto, std::move(nada));
}

// Refills the box and keeps the choice by id, not by position. "Todas" carries no data, so it maps
// back to index 0. An id that is no longer in the list makes findData return -1, which qMax turns
// into 0, again "Todas".
void OsList::preencherResponsaveis()
{
    const QVariant atual = _responsavelField->currentData();
    _responsavelField->clear();
    _responsavelField->addItem(QStringLiteral("Todas"));
    for (const auto &r : _responsaveis)
        _responsavelField->addItem(r.nome.value_or(QStringLiteral("Nome não encontrado")), r.idResponsavel);
    const int i = atual.isValid() ? _responsavelField->findData(atual) : 0;
    _responsavelField->setCurrentIndex(qMax(0, i));
}

// Success returns from inside the try, so what follows the catch runs after a failure alone. The
// modal is opened there because C++ does not allow co_await inside a catch block.
QCoro::Task<> OsList::getResponsaveis()
{
    QPointer<OsList> self(this);
    try {
        const auto reply = co_await HttpService().get(QStringLiteral("OS/Responsaveis"));
        auto lista = JsonRead::readList<Responsavel>(reply, "responsaveis", &Responsavel::fromJson);
        if (!self)
            co_return;
        _responsaveis = std::move(lista);
        preencherResponsaveis();
        co_return;
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Erro ao buscar os Responsaveis: ") + QString::fromUtf8(e.what());
    }
    if (self)
        co_await mostrarFalha(QStringLiteral("Ocorreu um erro ao tentar buscar os Responsaveis"));
}

// The name comes first, then the trade name, then nothing. Without a chosen customer the text is
// empty, which also clears what an earlier choice had written.
void OsList::mostrarCliente()
{
    QString nome;
    if (_cliente)
        nome = _cliente->nome ? *_cliente->nome : _cliente->nomeFantasia.value_or(QString());
    _clienteField->setText(nome);
}

QCoro::Task<> OsList::escolherCliente()
{
    QPointer<OsList> self(this);
    // Works on a copy, so replacing the shared opener while the picker is open does not destroy
    // the function that is running.
    const AbrirPessoasForm abrir = abrirPessoasForm();
    auto escolhida = co_await abrir(this, _cliente);
    if (!self)
        co_return;
    // The result replaces the filter even when it is empty, so an empty answer clears the
    // customer. The current one was handed to the picker by value above.
    _cliente = std::move(escolhida);
    mostrarCliente();
}

// One method serves both ends of the period: ate selects the title before the picker opens and the
// field after it closes. Closing the picker without a day leaves the field's text as it was.
QCoro::Task<> OsList::escolherRevisao(bool ate)
{
    QPointer<OsList> self(this);
    const QString titulo = ate ? QStringLiteral("Data Revisão ate") : QStringLiteral("Data Revisão de");
    const auto dia = co_await showDatePicker(this, titulo, QDate::currentDate(), QDate(2000, 1, 1), QDate(3000, 1, 1));
    if (!self || !dia)
        co_return;
    (ate ? _revisaoAte : _revisaoDe)->setText(dia->toString(QStringLiteral("dd/MM/yyyy")));
}

// Reads the widgets and members at the moment of the call, so edits made later wait for the next
// search. Optional filters are added when they have a value; otherwise their parameter is left out
// instead of being sent as a neutral one.
QString OsList::caminhoDaBusca() const
{
    ApiQuery q(QStringLiteral("OS/OS"));
    q.add("numeroPorPagina", 99999);
    _filtros->preencher(q); // "idsFiliaisIN" when a branch is ticked, then "dataDe" and "dateAte"
    // The filter goes by the customer's id. The text shown in the field is for display and is not
    // read here.
    if (_cliente)
        q.add("idCliente", qint64(_cliente->idPessoa));
    if (const QVariant r = _responsavelField->currentData(); r.isValid())
        q.add("idResponsavel", qint64(r.toInt()));
    if (const QVariant s = _statusField->currentData(); s.isValid())
        q.add("status", s.toString());
    if (const QVariant f = _faturadaField->currentData(); f.isValid())
        q.add("faturada", f.toString());
    bool ok = false;
    // Text that is not a whole decimal number leaves the filter out: "123" adds numeroOS 123,
    // while an empty field or "12a" adds nothing.
    const qint64 numero = _numeroField->text().toLongLong(&ok, 10);
    if (ok)
        q.add("numeroOS", numero);
    if (_atendimento)
        q.add("atendimento", *_atendimento);
    if (_serie)
        q.add("num_serie", *_serie);
    if (_placa)
        q.add("placa", *_placa);
    return q.toString();
}

// Goes to the first page, through which the list asks buscar for the orders again. This is the
// common entry for both filter bars, a saved form and a deleted order.
void OsList::getOs() { _lista->irPara(1); }

// The path is built before the waiting dialog opens and before the first await, so it reflects the
// filters as they were when the search began. No member is used after the await. The dialog is
// closed on both ways out.
QCoro::Task<QList<OS>> OsList::buscar(int)
{
    const QString path = caminhoDaBusca();
    auto espera = showLoadingModal(this);
    try {
        // Orders carry their attachments: the answer is read into records off the interface thread.
        const auto ler = [](const JsonRead::Value &reply) { return JsonRead::readList<OS>(reply, "ordens", &OS::fromJson); };
        auto ordens = co_await HttpService().get(path, ler);
        espera.close();
        co_return ordens;
    } catch (...) {
        espera.close();
        // Thrown on so that the list learns of the failure; the handler given to setAoFalhar
        // reports it. Swallowing it here would make a failed search look like an empty one.
        throw;
    }
}

// Builds one card from an order that is passed by reference, so whatever a button needs later is
// copied into its lambda.
QWidget *OsList::criarCartao(const OS &os, QWidget *pai)
{
    auto *cartao = new QFrame(pai);
    cartao->setObjectName(QStringLiteral("cartaoOs"));
    auto *l = new QVBoxLayout(cartao);
    l->setContentsMargins(12, 8, 8, 4);
    l->setSpacing(2);
    // The first argument becomes the label's object name, which the page's style sheet uses to set
    // "numero" in bold. The lambda captures by reference and is used within this function alone.
    auto linha = [&](const QString &nome, const QString &texto) { l->addWidget(FormKit::plainLabel(texto, cartao, {nome})); };
    linha(QStringLiteral("numero"), QStringLiteral("Nº ") + QString::number(os.idOs));
    linha(QStringLiteral("status"), QStringLiteral("Status: ") + os.statusOs.value_or(QString()));
    linha(QStringLiteral("cliente"), QStringLiteral("Cliente: ") + nomeDoCartao(os.nome));
    linha(QStringLiteral("total"), QStringLiteral("Total: ") + totalDoCartao(os));
    linha(QStringLiteral("dataEmissao"),
          QStringLiteral("Data Emissão: ") +
              (os.dataEmissao ? os.dataEmissao->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Data nao encontrada")));
    l->addStretch(1);

    auto *botoes = new QHBoxLayout();
    botoes->setSpacing(2);
    botoes->addStretch(1);
    for (const Acao acao : acoesDaOs(os)) {
        QToolButton *b = nullptr;
        std::function<QCoro::Task<>()> tarefa;
        // A case has to set both b and tarefa, because the code after the switch adds and connects
        // them without a test. A new Acao needs its case here as well as its place in acoesDaOs.
        switch (acao) {
        case Acao::anexos:
            b = FormKit::cardButton(Icons::imagem(), QStringLiteral("Ver anexos"), QStringLiteral("anexos"), cartao);
            tarefa = [this, os] { return abrirAnexos(this, os.medias); };
            break;
        case Acao::nfse:
            b = FormKit::cardButton(Icons::icon(Icons::receipt, QColor(0x49, 0x45, 0x4f), 20), QStringLiteral("Gerar NFS-e"),
                                    QStringLiteral("gerarNfse"), cartao);
            tarefa = [this, os] { return showGerarNfseOSDialog(this, os); };
            break;
        case Acao::editar:
            b = FormKit::cardButton(Icons::editar(), QStringLiteral("Editar OS"), QStringLiteral("editar"), cartao);
            tarefa = [this, os] { return abrirForm(os); };
            break;
        case Acao::imprimir:
            b = FormKit::cardButton(Icons::icon(Icons::printer, QColor(0x49, 0x45, 0x4f), 20), QStringLiteral("Imprimir OS"),
                                    QStringLiteral("imprimir"), cartao);
            tarefa = [this, os] { return showPrintTypeModal(this, os); };
            break;
        case Acao::compartilhar:
            b = FormKit::cardButton(Icons::compartilhar(), QStringLiteral("Compartilhar OS"), QStringLiteral("compartilhar"), cartao);
            tarefa = [this, os] { return compartilharOs(this, os); };
            break;
        case Acao::excluir:
            b = FormKit::cardButton(Icons::cancelar(), QStringLiteral("Excluir OS"), QStringLiteral("excluir"), cartao);
            tarefa = [this, os] { return excluir(os); };
            // Ties the button to the order's id, the same key that excluir uses with contains,
            // begin and end.
            _excluindo.bind(b, os.idOs);
            break;
        }
        botoes->addWidget(b);
        // The task is copied into the connection. abrirForm, excluir, compartilharOs and
        // showPrintTypeModal take the order by value, so a running one keeps its own copy even
        // when a new search deletes this card and its lambda.
        connect(b, &QToolButton::clicked, this, [tarefa] { launch(tarefa()); });
    }
    l->addLayout(botoes);
    return cartao;
}

// nullopt opens the form for a new order, an order opens it for editing. The grid is read again
// when the form answers true; a form closed without a result leaves it alone.
QCoro::Task<> OsList::abrirForm(std::optional<OS> os)
{
    QPointer<OsList> self(this);
    const AbrirOsForm abrir = abrirOsForm();
    const auto salvo = co_await abrir(this, std::move(os));
    if (self && salvo == true)
        getOs();
}

QCoro::Task<> OsList::excluir(OS os)
{
    // One DELETE of an order at a time: no waiting dialog covers the card while it runs.
    if (_excluindo.contains(os.idOs))
        co_return;
    QPointer<OsList> self(this);
    const bool confirmado = co_await askConfirm(this, QStringLiteral("Deseja realmente excluir a OS ?"));
    // begin stands last on purpose: a refused question stops the test before the order is marked
    // as being deleted. It is asked again after the question because two of them for one order
    // could have been open, and the first to get here wins.
    if (!self || !confirmado || !_excluindo.begin(os.idOs))
        co_return;
    try {
        const auto &funcionario = AppController::instance().funcionario;
        const QString path = ApiQuery(QStringLiteral("OS/OS"))
                                 .add("idOs", qint64(os.idOs))
                                 .add("idFuncionario", funcionario ? std::optional<qint64>(funcionario->idFuncionario) : std::nullopt)
                                 .toString();
        const HttpService::Body corpo = HttpService::Body::object();
        co_await HttpService().delete_(path, corpo);
        if (self) {
            getOs(); // its waiting dialog covers the card from now on
            _excluindo.end(os.idOs);
        }
        co_return;
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Erro ao excluir a OS: ") + QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    // Releases the order before the error is shown, so the deletion can be tried again. On success
    // the release is done above, after the new search has started.
    _excluindo.end(os.idOs);
    co_await mostrarFalha(QStringLiteral("Ocorreu um erro ao tentar excluir a OS"));
}

// --- Printing and sharing ----------------------------------------------------------------

namespace {

// Fetches the order's document in the chosen format and saves it as a file. A failed request or an
// empty answer returns with the sheet still open, so the other format can be picked; once saving
// has been tried, the sheet closes.
QCoro::Task<> imprimir(BottomSheet *sheet, OS os, QString formato)
{
    QPointer<BottomSheet> self(sheet);
    auto espera = showLoadingModal(sheet);
    HttpService::Json conteudo;
    // Tells a failed request from an answer of null: both leave conteudo null, but they get
    // different messages below.
    bool recebido = false;
    try {
        const QString path = ApiQuery(QStringLiteral("OS/TicketOS"))
                                 .add("idOs", qint64(os.idOs))
                                 .add("idFilial", os.idFilial)
                                 .add("formato", formato)
                                 .toString();
        conteudo = co_await HttpService().get(path);
        recebido = true;
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Erro ao buscar o ticket da OS: ") + QString::fromUtf8(e.what());
    }
    // Closed before the guard is tested, so the waiting dialog goes away on failure and also when
    // the sheet no longer exists.
    espera.close();
    if (!self)
        co_return;
    if (!recebido) {
        Callback nada = [] {};
        co_await showErrorModal(sheet, QStringLiteral("Ocorreu um erro ao tentar compartilhar o PDF"), std::move(nada));
        co_return;
    }
    if (conteudo.is_null() || (conteudo.is_string() && conteudo.get<std::string>().empty())) {
        Callback nada = [] {};
        co_await showErrorModal(sheet, QStringLiteral("Pdf não encontrado"), std::move(nada));
        co_return;
    }
    // Taken before the save, while the sheet is known to exist: it may be gone when the save ends.
    // The failure message belongs to the parent, since the sheet closes right after.
    QPointer<QWidget> dono(sheet->parentWidget());
    try {
        // Caught just below, so an answer of another JSON type is told to the user in the same way
        // as a failed save.
        if (!conteudo.is_string())
            throw AppError(QStringLiteral("O documento recebido não é um texto base64 válido."));
        const QString base64 = QString::fromStdString(conteudo.get<std::string>());
        // Order 12 is suggested as "OS_12" with the extension ".pdf".
        co_await FileOutput::saveBase64As(sheet, QStringLiteral("OS_") + QString::number(os.idOs), QStringLiteral(".pdf"), base64);
    } catch (const std::exception &e) {
        // Written to the debug console and told in the message bar: a file asked for is not lost in silence.
        showSaveFailure(dono, QStringLiteral("Erro ao baixar o PDF: "), e);
    }
    if (self)
        sheet->finish(QDialog::Accepted);
}

} // namespace

// Ends when the sheet does: imprimir finishes it as accepted after a save was tried, and "Fechar"
// finishes it as dismissed. The format buttons start their task without closing the sheet.
QCoro::Task<> showPrintTypeModal(QWidget *context, OS os)
{
    auto *sheet = new BottomSheet(context, 16);
    sheet->setObjectName(QStringLiteral("tipoImpressao"));
    auto *corpo = new QWidget();
    auto *l = new QVBoxLayout(corpo);
    l->setContentsMargins(16, 16, 16, 16);
    l->setSpacing(10);
    l->addWidget(FormKit::plainLabel(QStringLiteral("Selecione o tipo de impressão"), corpo, {QStringLiteral("titulo"), true}));
    const QList<std::pair<QString, QString>> formatos = {{QStringLiteral("A4"), QStringLiteral("A4")},
                                                         {QStringLiteral("Térmica"), QStringLiteral("TERMICA")}};
    for (const auto &[rotulo, formato] : formatos) {
        auto *b = new QPushButton(rotulo, corpo);
        // Push buttons in a dialog are auto-default, so Enter could press one of them; this turns
        // that off.
        b->setAutoDefault(false);
        b->setMinimumHeight(40);
        // formato is a structured binding, which C++17 cannot capture by name, hence the capture
        // with an initializer. The order is copied too, since the click comes after the loop has
        // ended.
        QObject::connect(b, &QPushButton::clicked, sheet, [sheet, os, formato = formato] { launch(imprimir(sheet, os, formato)); });
        l->addWidget(b);
    }
    auto *fechar = new QPushButton(QStringLiteral("Fechar"), corpo);
    fechar->setObjectName(QStringLiteral("fechar"));
    fechar->setAutoDefault(false);
    fechar->setMinimumHeight(40);
    fechar->setStyleSheet(QStringLiteral("QPushButton { background: #C62828; color: white; border: none; border-radius: 6px; }"));
    QObject::connect(fechar, &QPushButton::clicked, sheet, [sheet] { sheet->finish(ModalDialog::Dismissed); });
    l->addWidget(fechar);
    sheet->setBody(corpo);
    co_await ModalDialog::openAndWait(sheet);
}

// Runs in three steps: looks up the customer's contacts, lets the user confirm or change them, and
// posts the request. The lookup merely prefills the dialog: when it fails or finds nothing, the
// fields start empty and sharing goes on.
QCoro::Task<> compartilharOs(QWidget *context, OS os)
{
    QPointer<QWidget> self(context);
    QString email, wpp;
    if (os.idCliente) {
        try {
            const QString path = ApiQuery(QStringLiteral("pessoas/Pessoas")).add("idCliente", qint64(*os.idCliente)).toString();
            const auto pessoas = co_await HttpService().get(path);
            // The shape is tested before it is read, because front on an empty array is undefined
            // and get throws on another type. A null or missing field leaves its text empty, and
            // the other one can still be filled.
            if (pessoas.is_array() && !pessoas.empty() && pessoas.front().is_object()) {
                const auto &p = pessoas.front();
                if (p.contains("email") && p["email"].is_string())
                    email = QString::fromStdString(p["email"].get<std::string>());
                if (p.contains("telefoneCelular") && p["telefoneCelular"].is_string())
                    wpp = QString::fromStdString(p["telefoneCelular"].get<std::string>());
            }
        } catch (const std::exception &e) {
            qDebug().noquote() << QStringLiteral("Erro ao buscar o cliente da OS: ") + QString::fromUtf8(e.what());
        }
        // Needed after the request alone: without a customer nothing has been awaited yet and the
        // context cannot have gone.
        if (!self)
            co_return;
    }
    // Closing the dialog without an answer ends here, before anything is sent.
    const auto contatos = co_await showEmailWppNfce(context, QStringLiteral("Compartilhar OS Nº ") + QString::number(os.idOs), email, wpp);
    if (!self || !contatos)
        co_return;
    auto espera = showLoadingModal(context);
    try {
        HttpService::Body item = HttpService::Body::object();
        item["idOs"] = os.idOs;
        // An order without a branch sends an explicit null, so the key is present either way.
        item["idFilial"] = os.idFilial ? HttpService::Body(*os.idFilial) : HttpService::Body();
        item["email"] = contatos->email.toStdString();
        item["telefone"] = contatos->wpp.toStdString();
        // The body is an array with this one order, for example
        // [{"idOs":12,"idFilial":3,"email":"","telefone":""}] when both contacts were left empty.
        HttpService::Body corpo = HttpService::Body::array();
        corpo.push_back(std::move(item));
        co_await HttpService().post(QStringLiteral("OS/TicketOS"), corpo);
        espera.close();
        // The order has been posted by now; if the context is gone, just the message is dropped.
        if (self)
            showSuccessModal(context, QStringLiteral("OS compartilhada com sucesso!"));
        co_return;
    } catch (const std::exception &e) {
        espera.close();
        qDebug().noquote() << QStringLiteral("Erro ao compartilhar a OS: ") + QString::fromUtf8(e.what());
    }
    // Reached after a failed post alone, as success has returned above. The error is shown outside
    // the catch because it has to be awaited.
    if (self) {
        Callback nada = [] {};
        co_await showErrorModal(context, QStringLiteral("Ocorreu um erro ao tentar compartilhar a OS"), std::move(nada));
    }
}
