/*
 * Collects what the server needs to issue an NFSe for an order (contact details, codes, start
 * date, services) and posts it. showGerarNfseOSDialog builds the dialog, gives up when the order's
 * branch is not found, and otherwise starts the code loads once the event loop runs. The branch's
 * provider decides which code drop-downs exist; the list, choice and load counter of each kind sit
 * in its entry of _codigos, which the drop-downs, getCodigos and corpo share. gerar checks the
 * input, builds the body, asks for confirmation and posts. The dialog can be gone when a wait
 * ends, so its coroutines check a QPointer before they touch it again.
 */
#include "widgets/gerar_nfse_os.h"

#include "models/cnae.h"
#include "models/cod_trib_nac.h"
#include "models/issqn.h"
#include "models/json_read.h"
#include "models/nbs.h"
#include "providers/app_controller.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "widgets/date_picker.h"
#include "widgets/form_kit.h"
#include "widgets/labelled_field.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/masked_input.h"
#include "widgets/modais.h"

#include <QBrush>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Codigo = GerarNfseOs::Codigo;
using Tipo = CodigosServico::Tipo;

// What differs between the four kinds of code.
struct Tabela
{
    const char *caminho;
    // Shown to the user as it stands; the log gets it with the exception's text added.
    QString falha;
    // A failed CNAE or ISSQN load closes the dialog once its message is closed.
    bool fechaAoFalhar;
    // The kind that cadastrarCodigos passes on to the CodigosServico dialog.
    Tipo tipo;
    std::function<QList<Codigo>(const JsonRead::Json &)> ler;
};

// Makes a reader for one kind of reply; `codigo` says which member of T holds the code. A row
// without a code is kept, so that list and drop-down have the same indexes, and corpo sends null
// for it. `chave` is kept as a bare pointer, so it must be a string literal or live as long.
template<class T>
std::function<QList<Codigo>(const JsonRead::Json &)> leitor(const char *chave, std::optional<QString> T::*codigo)
{
    return [chave, codigo](const JsonRead::Json &reply) {
        QList<Codigo> out;
        for (const auto &r : JsonRead::readList<T>(reply, chave, &T::fromJson))
            out.append({r.descricao.value_or(QString()), r.*codigo});
        return out;
    };
}

const Tabela &tabela(GerarNfseOs::Kind k)
{
    // Picked by the numeric value of the Kind, so the rows must stay in the order of that enum.
    // Being static, the table is built once and getCodigos can keep a reference to a row across
    // its waits.
    static const std::array<Tabela, 4> tabelas = {{
        {"Impostos/Cnae", QStringLiteral("Ocorreu um erro ao tentar buscar os CNAEs"), true, Tipo::cnae,
         leitor<Cnae>("cnaes", &Cnae::codigo)},
        {"Impostos/Issqn", QStringLiteral("Ocorreu um erro ao tentar buscar os ISSQNs"), true, Tipo::issqn,
         leitor<Issqn>("issqns", &Issqn::codIssqn)},
        {"Impostos/Nbs", QStringLiteral("Ocorreu um erro ao tentar buscar os NBSs"), false, Tipo::nbs,
         leitor<Nbs>("nbss", &Nbs::codigo)},
        {"Impostos/CodTribNac", QStringLiteral("Ocorreu um erro ao tentar buscar os Codigos de tributação nacional"), false,
         Tipo::codTribNac, leitor<CodTribNac>("codigos", &CodTribNac::codTributacao)},
    }};
    return tabelas[k];
}

// pt-BR currency: "R$", a no-break space, "." between thousands, "," before two decimals.
QString moeda(double valor) { return QStringLiteral("R$\u00A0") + QLocale(QLocale::Portuguese, QLocale::Brazil).toString(valor, 'f', 2); }

} // namespace

GerarNfseOs::GerarNfseOs(QWidget *context, OS ordem)
    : ModalDialog(context, true, QStringLiteral("Gerar NFSe a partir da OS")), os(std::move(ordem))
{
    setObjectName(QStringLiteral("gerarNfseOs"));
    // The branch is looked up among those of the signed-in employee and copied. Without an
    // employee, a branch id in the order or a match, _filial stays empty.
    if (const auto &funcionario = AppController::instance().funcionario)
        for (const auto &f : funcionario->filiais)
            if (os.idFilial && f.idFilial == *os.idFilial) {
                _filial = f;
                break;
            }
    _dataInicio = os.dataEmissao;
    // One flag per service, at the same index as in os.servicos and as the table row. marcarLinha
    // writes the flags and corpo reads them by that index, so the rows must not be reordered.
    _selecionados = QList<bool>(os.servicos.size(), false);

    auto *rolagem = new QScrollArea(card());
    // Its content takes the focus, not the area itself: a Tab stop without a name.
    rolagem->setFocusPolicy(Qt::NoFocus);
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setMinimumSize(520, 420);
    auto *conteudo = new QWidget(rolagem);
    rolagem->setWidget(conteudo);
    auto *l = new QVBoxLayout(conteudo);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);

    celularField = new MaskedInput(QStringLiteral("(##) #####-####"), conteudo);
    celularField->setObjectName(QStringLiteral("celular"));
    celularField->setInputMethodHints(Qt::ImhDigitsOnly);
    l->addWidget(new FormKit::LabelledField(QStringLiteral("Celular"), celularField, conteudo));
    emailField = new QLineEdit(conteudo);
    emailField->setObjectName(QStringLiteral("email"));
    l->addWidget(new FormKit::LabelledField(QStringLiteral("Email"), emailField, conteudo));

    // No branch, or a branch without a provider, counts as 0. With any value but 1 and 2 no code
    // row is made; preencherCombo and corpo both test for a kind without a drop-down.
    const int provedor = _filial ? _filial->provedorNfse.value_or(0) : 0;
    const auto adicionar = [&](Kind k, const QString &rotulo, const QString &nome) {
        auto *linha = linhaCodigo(k, rotulo, nome);
        linha->setParent(conteudo);
        l->addWidget(linha);
    };
    if (provedor == 1) {
        adicionar(issqn, QStringLiteral("ISSQN"), QStringLiteral("issqn"));
        adicionar(cnae, QStringLiteral("CNAE"), QStringLiteral("cnae"));
    } else if (provedor == 2) {
        adicionar(nbs, QStringLiteral("NBS"), QStringLiteral("nbs"));
        adicionar(codTribNac, QStringLiteral("Codigo Tributario Nacional"), QStringLiteral("codTribNac"));
    }

    dataField = new QLineEdit(conteudo);
    dataField->setObjectName(QStringLiteral("dataInicioServico"));
    dataField->setReadOnly(true);
    // One picker per click: this dialog also sees every event of the application while it is
    // shown (to keep its backdrop fresh), so a filter of its own would open two.
    FormKit::onTap(dataField, [this] { launch(escolherData()); });
    // Only the day is shown, but _dataInicio keeps the order's time too, and corpo sends it unless
    // another day is picked.
    if (_dataInicio)
        dataField->setText(_dataInicio->toString(QStringLiteral("dd/MM/yyyy")));
    l->addWidget(new FormKit::LabelledField(QStringLiteral("Data do inicio do serviço"), dataField, conteudo));

    servicosTable = new QTableWidget(int(os.servicos.size()), 3, conteudo);
    servicosTable->setObjectName(QStringLiteral("servicos"));
    servicosTable->setHorizontalHeaderLabels({QString(), QStringLiteral("Serviço"), QStringLiteral("Valor")});
    servicosTable->verticalHeader()->hide();
    servicosTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    servicosTable->setSelectionMode(QAbstractItemView::NoSelection);
    servicosTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    servicosTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    servicosTable->setMinimumHeight(160);
    for (int i = 0; i < os.servicos.size(); ++i) {
        auto *marca = new QTableWidgetItem();
        // Leaving out the editable and selectable flags lets the user tick the box and nothing
        // else.
        marca->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        marca->setCheckState(Qt::Unchecked);
        servicosTable->setItem(i, 0, marca);
        servicosTable->setItem(i, 1, new QTableWidgetItem(os.servicos[i].servico));
        servicosTable->setItem(i, 2, new QTableWidgetItem(moeda(os.servicos[i].preco)));
    }
    // Connected after the rows are filled, because marcarLinha touches the items of all three
    // columns of a row and they must exist by then.
    connect(servicosTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() == 0)
            marcarLinha(item->row());
    });
    l->addWidget(servicosTable);
    contentLayout()->addWidget(rolagem);

    addAction(QStringLiteral("Cancelar"), [this] { finish(Dismissed); });
    _gerarBotao = addAction(QStringLiteral("Gerar NFSe"), [this] { launch(gerar()); });
    _gerarBotao->setObjectName(QStringLiteral("gerarNfse"));
}

// Returns the row without a parent, so the caller must give it one. It also registers the
// drop-down in _codigos, which is how preencherCombo finds it.
QWidget *GerarNfseOs::linhaCodigo(Kind k, const QString &rotulo, const QString &nome)
{
    auto *linha = new QWidget();
    auto *h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    auto *combo = new QComboBox(linha);
    combo->setObjectName(nome);
    // The width follows a minimum of ten characters instead of the longest entry, so a long
    // description does not widen the dialog.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(10);
    combo->setPlaceholderText(QStringLiteral(" "));
    h->addWidget(new FormKit::LabelledField(rotulo, combo, linha), 1);
    auto *mais = FormKit::iconButton(Icons::mais(), QStringLiteral("Cadastrar ") + rotulo, linha, 26);
    mais->setObjectName(nome + QStringLiteral("Mais"));
    h->addWidget(mais, 0, Qt::AlignBottom);
    _codigos[k].combo = combo;
    // `activated` is emitted for the user's choices only, so refilling the drop-down leaves
    // `escolhido` alone.
    connect(combo, &QComboBox::activated, this, [this, k](int i) { _codigos[k].escolhido = i; });
    connect(mais, &QToolButton::clicked, this, [this, k] { launch(cadastrarCodigos(k)); });
    return linha;
}

void GerarNfseOs::preencherCombo(Kind k)
{
    auto &e = _codigos[k];
    if (!e.combo)
        return;
    const QSignalBlocker bloqueio(e.combo);
    e.combo->clear();
    for (const auto &c : e.lista)
        e.combo->addItem(c.descricao);
    // `escolhido` is a position in `lista`, not a code: when a different list is loaded it must be
    // reset first, as cadastrarCodigos does. Without a choice, -1 leaves the drop-down empty.
    e.combo->setCurrentIndex(e.escolhido ? *e.escolhido : -1);
}

void GerarNfseOs::marcarLinha(int linha)
{
    const bool marcada = servicosTable->item(linha, 0)->checkState() == Qt::Checked;
    _selecionados[linha] = marcada;
    // Setting a background counts as a change of the item, so without the block the one in column
    // 0 would call this method again through itemChanged.
    const QSignalBlocker bloqueio(servicosTable);
    for (int c = 0; c < 3; ++c)
        servicosTable->item(linha, c)->setBackground(marcada ? QBrush(QColor(0xE8, 0xDE, 0xF8)) : QBrush());
}

// Starts the four loads without waiting for one another; each reports its own failure. Kinds
// without a drop-down are loaded too, and preencherCombo passes over them.
void GerarNfseOs::carregarCodigos()
{
    for (Kind k : {cnae, issqn, nbs, codTribNac})
        launch(getCodigos(k));
}

QCoro::Task<> GerarNfseOs::getCodigos(Kind k)
{
    QPointer<GerarNfseOs> self(this);
    // Numbers this load so that a late reply can be told apart. If the first load is number 1 and
    // a reload after cadastrarCodigos is number 2, reply 1 no longer matches the counter and is
    // dropped, whichever comes first.
    const quint64 geracao = ++_codigos[k].geracao;
    const Tabela &t = tabela(k);
    try {
        const QString path = ApiQuery(QString::fromLatin1(t.caminho)).add("idFilial", qint64(_filial ? _filial->idFilial : 0)).toString();
        const auto reply = co_await HttpService().get(path);
        // Read inside the try, so that a reply that cannot be parsed ends in the same message as a
        // failed request.
        auto lista = t.ler(reply);
        // `self` is tested first, since the counter lives in the dialog and cannot be read once
        // that is gone.
        if (!self || geracao != _codigos[k].geracao)
            co_return;
        _codigos[k].lista = std::move(lista);
        preencherCombo(k);
        co_return;
    } catch (const std::exception &e) {
        // Only logged here: a coroutine cannot co_await inside a catch block, so the message is
        // shown below, where only failures arrive because success has already returned. The old
        // list stays in place.
        qDebug().noquote() << t.falha + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
    if (!self || geracao != _codigos[k].geracao)
        co_return;
    // Runs when the message is closed. It holds the QPointer and a copy of the flag, not `this`,
    // because the dialog may be gone by then.
    Callback aoFechar = [self, fecha = t.fechaAoFalhar] {
        if (fecha && self)
            self->finish(Dismissed);
    };
    co_await showErrorModal(this, t.falha, std::move(aoFechar));
}

QCoro::Task<> GerarNfseOs::cadastrarCodigos(Kind k)
{
    if (!_filial)
        co_return;
    QPointer<GerarNfseOs> self(this);
    co_await CodigosServico::show(this, tabela(k).tipo, _filial->idFilial);
    if (!self)
        co_return;
    // The list may come back changed, and the old position could then mean another code. The
    // drop-down shows no choice while the reload runs.
    _codigos[k].escolhido.reset();
    preencherCombo(k);
    co_await getCodigos(k);
}

QCoro::Task<> GerarNfseOs::escolherData()
{
    QPointer<GerarNfseOs> self(this);
    const QDate inicial = _dataInicio ? _dataInicio->date() : QDate::currentDate();
    const auto dia = co_await showDatePicker(this, QStringLiteral("Data do inicio do serviço"), inicial, QDate(2000, 1, 1),
                                             QDate(3000, 1, 1));
    // Without a picked day the date stays as it was.
    if (self && dia)
        definirData(*dia);
}

void GerarNfseOs::definirData(QDate dia)
{
    // Midnight in local time, so corpo adds no "Z": 5 March 2024 is sent as
    // "2024-03-05T00:00:00.000".
    _dataInicio = QDateTime(dia, QTime(0, 0));
    dataField->setText(dia.toString(QStringLiteral("dd/MM/yyyy")));
}

nlohmann::ordered_json GerarNfseOs::corpo() const
{
    using J = nlohmann::ordered_json;
    const auto codigo = [this](Kind k) -> J {
        const auto &e = _codigos[k];
        // The code is sent as null when the kind has no drop-down, nothing is chosen or the
        // position is outside the list: with three entries only 0 to 2 are accepted. A chosen
        // entry without a code gives null as well.
        if (!e.combo || !e.escolhido || *e.escolhido < 0 || *e.escolhido >= e.lista.size())
            return J();
        const auto &c = e.lista[*e.escolhido].codigo;
        return c ? J(c->toStdString()) : J();
    };
    J ids = J::array();
    for (int i = 0; i < os.servicos.size(); ++i)
        if (_selecionados[i])
            ids.push_back(os.servicos[i].idOsServico);
    QString data;
    if (_dataInicio) {
        data = _dataInicio->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        // An order's date held in UTC is marked as such: 14:30 becomes "T14:30:00.000Z". A date in
        // any other time spec goes without a suffix.
        if (_dataInicio->timeSpec() == Qt::UTC)
            data += QLatin1Char('Z');
    }
    J corpo = J::object();
    corpo["idOs"] = os.idOs;
    corpo["idOsServicos"] = std::move(ids);
    // The four code keys are in the body even when their value is null.
    corpo["issqn"] = codigo(issqn);
    corpo["cnae"] = codigo(cnae);
    corpo["codigoNbs"] = codigo(nbs);
    corpo["codigoNacionalTributacao"] = codigo(codTribNac);
    corpo["dataInicioServico"] = data.toStdString();
    corpo["emailEnvioNota"] = emailField->text().toStdString();
    corpo["WppEnvioNota"] = celularField->text().toStdString();
    return corpo;
}

QCoro::Task<> GerarNfseOs::gerar()
{
    // Once issued, the order's note is not asked for again: the dialog stays open when the
    // success message is closed otherwise than by "Fechar".
    if (_gerando || _gerada)
        co_return;
    QPointer<GerarNfseOs> self(this);
    std::optional<QString> falha;
    // Only the first problem is told, the date before the services. corpo runs after both checks,
    // so its date and its list of ids are not empty.
    if (!_dataInicio)
        falha = QStringLiteral("Selecione uma data de ini\u0301cio de servic\u0327o");
    else if (!_selecionados.contains(true))
        falha = QStringLiteral("Selecione pelo menos um servic\u0327o");
    if (falha) {
        co_await showErrorModal(this, *falha);
        co_return;
    }
    // Built before the waits, so what is posted is what the form held when the button was pressed.
    const auto body = corpo();
    // Set before the first wait of this path, so a second click meanwhile returns at the guard
    // above.
    _gerando = true;
    auto espera = showLoadingModal(this);
    const bool confirmado = co_await askConfirm(this, QStringLiteral("Deseja gerar uma NFSe para essa OS ?"));
    // Cancelled, or the dialog is gone: the loading message is closed in both cases, but the flag
    // can be reset only while the dialog exists.
    if (!confirmado || !self) {
        espera.close();
        if (self)
            _gerando = false;
        co_return;
    }
    bool ok = false;
    try {
        co_await HttpService().post(QStringLiteral("Fiscal/EmitirNfse_OS"), body);
        ok = true;
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Erro ao gerar NFSe: ") + QString::fromUtf8(e.what());
    }
    // Closed before `self` is tested, so the loading message does not outlive the request when the
    // dialog is already gone.
    espera.close();
    if (!self)
        co_return;
    // After a failure this lets the user try again; after a success _gerada takes over as the
    // guard.
    _gerando = false;
    if (ok) {
        _gerada = true;
        _gerarBotao->setEnabled(false);
        Callback fechar = [self] {
            if (self)
                self->finish(QDialog::Accepted);
        };
        // Not awaited: the coroutine ends here, and `fechar` finishes the dialog later if it still
        // exists.
        showSuccessModal(this, QStringLiteral("NFSe gerada com sucesso"), std::move(fechar));
        co_return;
    }
    co_await showErrorModal(this, QStringLiteral("Erro ao gerar NFSe"));
}

QCoro::Task<> showGerarNfseOSDialog(QWidget *context, OS os)
{
    QPointer<QWidget> self(context);
    auto *dialogo = new GerarNfseOs(context, std::move(os));
    // This dialog is never opened, so it is deleted here, and the message goes over `context`
    // instead.
    if (!dialogo->filialSelecionada()) {
        // The provider and every code request need the order's branch.
        delete dialogo;
        co_await showErrorModal(context, QStringLiteral("Filial da OS não encontrada"));
        co_return;
    }
    // The loads start once the dialog is up, so that a failure's message stands over it.
    QTimer::singleShot(0, dialogo, [dialogo] { dialogo->carregarCodigos(); });
    // The timer above can fire only when control is back in the event loop, which happens during
    // this wait. With the dialog as its context, the call is dropped if the dialog is destroyed
    // first.
    co_await ModalDialog::openAndWait(dialogo);
}
