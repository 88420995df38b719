/*
 * Shows a bottom-sheet form that registers a person or edits one, and hands back the saved person,
 * or nothing when it is dismissed. The choices live in members such as _tipo, _uf, _cidade and
 * _pais; redesenhar copies them into the widgets, so code that changes one of them calls it
 * afterwards, while typed text stays in the line edits. The tables and lookups run as coroutines
 * on the same form, and each checks that the form still exists after a wait. The UF table has to
 * arrive before cities can be requested, because the request needs the UF's abbreviation. Saving
 * runs primeiraFalha, corpoPessoa and FormSave in that order, and fechar then stores the result
 * and closes the sheet.
 */
#include "pages/erp/pessoas_form.h"
#include "pages/escolher_pessoa.h"

#include "models/json_read.h"
#include "pages/form_save.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "widgets/bottom_sheet.h"
#include "widgets/buscar_pessoa.h"
#include "widgets/date_picker.h"
#include "widgets/form_checks.h"
#include "widgets/form_kit.h"
#include "widgets/labelled_field.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/masked_input.h"
#include "widgets/modais.h"
#include "widgets/multi_select_field.h"

#include <QComboBox>
#include <QDebug>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// Each # stands for one digit, so the CPF mask takes 11 digits and the CNPJ mask 14. The 14 is the
// length primeiraFalha demands of a company once the punctuation has been removed.
const QString kMascaraCpf = QStringLiteral("###.###.###-##");
const QString kMascaraCnpj = QStringLiteral("##.###.###/####-##");
const QString kMascaraCelular = QStringLiteral("(##) #####-####");
const QString kMascaraCep = QStringLiteral("#####-###");

// The rules pick widgets by object name, so a button made here must be named "acao", "icone",
// "cancelar" or "confirmar" to get its look. %1 to %4 are text, field, border and focus colour. A
// focused field has a 2px border and 9px padding in place of 1px and 10px: both add up to 11px, so
// the text does not shift sideways.
QString folhaDeEstilo()
{
    const auto c = ModalDialog::coresCampos();
    const QString &text = c.texto, &field = c.campo, &border = c.borda, &focus = c.foco;
    return QStringLiteral(
               "QLabel { color: %1; background: transparent; }"
               " QLabel#caption { font-size: 12px; color: %3; }"
               " QLineEdit, QPushButton#campoMultiplo { background: %2; color: %1; border: 1px solid %3;"
               " border-radius: 6px; padding: 0 10px; text-align: left; }"
               " QLineEdit, QComboBox, QPushButton#campoMultiplo { font-size: 14px; }"
               " QLineEdit:focus { border: 2px solid %4; padding: 0 9px; }"
               " QPushButton#acao { background: transparent; color: %4; border: 1px solid %3; border-radius: 19px;"
               " padding: 0 14px; min-height: 38px; font-weight: 600; }"
               " QPushButton#icone { background: transparent; border: none; min-width: 38px; min-height: 38px; }"
               " QPushButton#icone:hover, QPushButton#acao:hover { background: rgba(103,80,164,0.10); }"
               " QPushButton#cancelar { background: #C62828; color: white; border: none; border-radius: 19px;"
               " min-height: 40px; padding: 0 24px; font-weight: 600; }"
               " QPushButton#confirmar { background: #2E7D32; color: white; border: none; border-radius: 19px;"
               " min-height: 40px; padding: 0 24px; font-weight: 600; }")
        .arg(text, field, border, focus);
}

// An input with its visible label above it; the label is also its accessible name.
QWidget *campo(QWidget *parent, const QString &rotulo, QWidget *input)
{
    auto *box = new FormKit::LabelledField(rotulo, input, parent);
    // The same 40px for each input lines up fields that share a row, and the box's fixed vertical
    // policy keeps spare height from stretching it.
    input->setFixedHeight(40);
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return box;
}

QLineEdit *texto(QWidget *parent, const QString &objectName)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    return edit;
}

QPushButton *botaoAcao(QWidget *parent, const QString &rotulo, const QIcon &icone = QIcon())
{
    auto *b = new QPushButton(icone, rotulo, parent);
    b->setObjectName(QStringLiteral("acao"));
    b->setAccessibleName(rotulo);
    b->setCursor(Qt::PointingHandCursor);
    // Inside a dialog, Enter presses an auto-default button. With that left on, Enter in a field
    // could also start one of these lookups.
    b->setAutoDefault(false);
    return b;
}

QHBoxLayout *linha()
{
    auto *l = new QHBoxLayout();
    // A layout set directly on a widget, as for the company row and the action row, would
    // otherwise get the style's own margins and sit out of line with the other rows.
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(12);
    return l;
}

// The modal is launched, not awaited, so the caller carries on at once. That also lets it be used
// inside a catch block, where C++ does not allow co_await.
void mostrarErro(QWidget *context, const QString &mensagem) { launch(showErrorModal(context, mensagem)); }

} // namespace

// montar must run first, since redesenhar uses the widgets it creates. No request starts here:
// that is left to iniciar, so a form can be built without touching the network.
PessoasForm::PessoasForm(std::optional<Pessoas> pessoa_, bool habilitarBuscaPessoa_, QWidget *parent)
    : QWidget(parent), pessoa(std::move(pessoa_)), habilitarBuscaPessoa(habilitarBuscaPessoa_)
{
    setObjectName(QStringLiteral("pessoasForm"));
    montar();
    redesenhar();
}

// The sheet is awaited until it closes. Each way of closing it ends here, so onClose runs for a
// cancel as well as for a save, and before the caller gets the result.
QCoro::Task<std::optional<Pessoas>> PessoasForm::show(QWidget *context, std::optional<Pessoas> pessoa,
                                                     std::function<void()> onClose, bool habilitarBuscaPessoa)
{
    auto *sheet = new BottomSheet(context);
    sheet->setAccessibleName(QStringLiteral("Cliente"));
    auto *form = new PessoasForm(std::move(pessoa), habilitarBuscaPessoa);
    sheet->setBody(form);
    // The search looks at direct children only, so it depends on montar creating "acoes" with the
    // form itself as parent. Nested any deeper, the row would not be found and null would be
    // passed.
    sheet->setActions(form->findChild<QWidget *>(QStringLiteral("acoes"), Qt::FindDirectChildrenOnly));
    // The result outlives the sheet, which is deleted once it has closed.
    auto resultado = std::make_shared<std::optional<Pessoas>>();
    // The result is copied at the moment the dialog finishes, while the form is still there to be
    // read. The shared pointer is held by both the handler and this coroutine.
    connect(sheet, &QDialog::finished, form, [form, resultado] { *resultado = form->resultado(); });
    form->iniciar();
    co_await ModalDialog::openAndWait(sheet);
    if (onClose)
        onClose();
    co_return *resultado;
}

// The loads start side by side and nobody waits for them; each redraws the form when it is done.
// setPessoas awaits its own load of the UFs and countries, so it does not depend on these
// finishing first.
void PessoasForm::iniciar()
{
    launch(getPaises());
    launch(getUfs());
    launch(getTiposPessoas());
    if (pessoa)
        launch(setPessoas(*pessoa));
}

// Builds the widgets once and wires them up. Which rows are visible, what the drop-downs offer and
// what is selected are left to redesenhar.
void PessoasForm::montar()
{
    setStyleSheet(folhaDeEstilo());
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 8, 24, 24);
    root->setSpacing(12);

    // Title.
    auto *titulo = linha();
    auto *icone = new QLabel(this);
    icone->setPixmap(Icons::pessoa().pixmap(28, 28));
    titulo->addWidget(icone);
    auto *cliente = new QLabel(QStringLiteral("Cliente"), this);
    cliente->setObjectName(QStringLiteral("tituloCliente"));
    QFont f = cliente->font();
    f.setPixelSize(20);
    f.setWeight(QFont::DemiBold);
    cliente->setFont(f);
    titulo->addWidget(cliente, 1);
    root->addLayout(titulo);
    auto *divisor = new QFrame(this);
    divisor->setFrameShape(QFrame::HLine);
    divisor->setStyleSheet(QStringLiteral("color: #CAC4D0;"));
    root->addWidget(divisor);

    // Document row.
    auto *doc = linha();
    // The CPF mask is just a starting value; redesenhar sets the one that fits _tipo.
    _documento = new MaskedInput(kMascaraCpf);
    _documento->setObjectName(QStringLiteral("documento"));
    doc->addWidget(campo(this, QStringLiteral("CPF/CNPJ"), _documento), 3);
    connect(_documento, &QLineEdit::returnPressed, this, [this] { launch(buscarCliente()); });
    _buscarClienteButton = FormKit::iconButton<QPushButton>(Icons::busca(), QStringLiteral("Buscar cliente pelo documento"), QStringLiteral("icone"), this, 22);
    connect(_buscarClienteButton, &QPushButton::clicked, this, [this] { launch(buscarCliente()); });
    doc->addWidget(_buscarClienteButton, 0, Qt::AlignBottom);
    _tipoCombo = new QComboBox();
    _tipoCombo->setObjectName(QStringLiteral("tipoPessoa"));
    _tipoCombo->addItem(QStringLiteral("PF"), QStringLiteral("PF"));
    _tipoCombo->addItem(QStringLiteral("PJ"), QStringLiteral("PJ"));
    // Changing the type swaps rows and mask but clears no text. What was typed in a row now hidden
    // is still there when the user switches back, and corpoPessoa still sends it.
    FormKit::onChosen<QString>(_tipoCombo, this, [this](QString tipo) {
        _tipo = tipo;
        redesenhar();
    });
    doc->addWidget(campo(this, QStringLiteral("Tipo pessoa"), _tipoCombo), 1);
    _listaButton = FormKit::iconButton<QPushButton>(Icons::lista(), QStringLiteral("Buscar pessoa"), QStringLiteral("icone"), this, 22);
    connect(_listaButton, &QPushButton::clicked, this, [this] { launch(abrirBuscaPessoa()); });
    doc->addWidget(_listaButton, 0, Qt::AlignBottom);
    root->addLayout(doc);

    // Company rows, or the name of an individual.
    _linhaPj = new QWidget(this);
    auto *pj = linha();
    _linhaPj->setLayout(pj);
    _nomeFantasia = texto(this, QStringLiteral("nomeFantasia"));
    pj->addWidget(campo(_linhaPj, QStringLiteral("Nome Fantasia"), _nomeFantasia), 1);
    _razaoSocial = texto(this, QStringLiteral("razaoSocial"));
    pj->addWidget(campo(_linhaPj, QStringLiteral("Razão Social"), _razaoSocial), 1);
    auto *buscarCnpjButton = botaoAcao(_linhaPj, QStringLiteral("Buscar CNPJ"), Icons::busca());
    buscarCnpjButton->setObjectName(QStringLiteral("acao"));
    connect(buscarCnpjButton, &QPushButton::clicked, this, [this] { launch(buscarCnpj()); });
    pj->addWidget(buscarCnpjButton, 0, Qt::AlignBottom);
    root->addWidget(_linhaPj);
    // IE stands in a row of its own, outside _linhaPj, so redesenhar has to show and hide it
    // separately.
    _ie = texto(this, QStringLiteral("ie"));
    _linhaIe = campo(this, QStringLiteral("IE"), _ie);
    root->addWidget(_linhaIe);
    _nome = texto(this, QStringLiteral("nome"));
    _linhaNome = campo(this, QStringLiteral("Nome"), _nome);
    root->addWidget(_linhaNome);

    _email = texto(this, QStringLiteral("email"));
    root->addWidget(campo(this, QStringLiteral("Email"), _email));

    auto *contato = linha();
    _celular = new MaskedInput(kMascaraCelular);
    _celular->setObjectName(QStringLiteral("celular"));
    contato->addWidget(campo(this, QStringLiteral("Celular"), _celular), 1);
    _dataField = texto(this, QStringLiteral("dataNascimento"));
    // Typing is blocked so that the text shown and _dataNascimento cannot drift apart: both are
    // set together, in escolherData and in setPessoas.
    _dataField->setReadOnly(true);
    _dataField->setCursor(Qt::PointingHandCursor);
    FormKit::onTap(_dataField, [this] { launch(escolherData()); });
    contato->addWidget(campo(this, QStringLiteral("Data de Nascimento"), _dataField), 1);
    root->addLayout(contato);

    auto *cepLinha = linha();
    _cep = new MaskedInput(kMascaraCep);
    _cep->setObjectName(QStringLiteral("cep"));
    cepLinha->addWidget(campo(this, QStringLiteral("CEP"), _cep), 1);
    auto *buscarCepButton = botaoAcao(this, QStringLiteral("Buscar CEP"), Icons::busca());
    connect(buscarCepButton, &QPushButton::clicked, this, [this] { launch(buscarCep()); });
    cepLinha->addWidget(buscarCepButton, 0, Qt::AlignBottom);
    root->addLayout(cepLinha);

    auto *endereco = linha();
    _endereco = texto(this, QStringLiteral("endereco"));
    endereco->addWidget(campo(this, QStringLiteral("Endereço"), _endereco), 3);
    _numero = texto(this, QStringLiteral("numero"));
    // This is a hint for on-screen keyboards and not a validator: letters from a physical keyboard
    // still get in, and the number is sent as text.
    _numero->setInputMethodHints(Qt::ImhDigitsOnly);
    endereco->addWidget(campo(this, QStringLiteral("Número"), _numero), 1);
    root->addLayout(endereco);

    _bairro = texto(this, QStringLiteral("bairro"));
    root->addWidget(campo(this, QStringLiteral("Bairro"), _bairro));

    _ufCombo = new QComboBox();
    _ufCombo->setObjectName(QStringLiteral("uf"));
    FormKit::onChosen<int>(_ufCombo, this, [this](int idUf) { escolherUf(idUf); });
    root->addWidget(campo(this, QStringLiteral("UF"), _ufCombo));
    _cidadeCombo = new QComboBox();
    _cidadeCombo->setObjectName(QStringLiteral("cidade"));
    FormKit::onChosen<int>(_cidadeCombo, this, [this](int idCidade) {
        _cidade = idCidade;
        _ufDaCidade = _cidadesUf; // the drop-down offers the cities of the chosen UF only
    });
    root->addWidget(campo(this, QStringLiteral("Cidade"), _cidadeCombo));
    _paisCombo = new QComboBox();
    _paisCombo->setObjectName(QStringLiteral("pais"));
    // A country without its IBGE code is offered with an empty code: choosing it leaves none.
    FormKit::onChosen<QString>(_paisCombo, this, [this](QString codigo) {
        _pais = codigo.isEmpty() ? std::nullopt : std::optional<QString>(codigo);
    });
    root->addWidget(campo(this, QStringLiteral("Paises"), _paisCombo));

    // The field reads its name; the chosen classifications stand as chips under it.
    MultiSelectConfig classificacao;
    classificacao.titulo = QStringLiteral("Selecione ");
    classificacao.textoBotao = QStringLiteral("Tipo Clasificação");
    classificacao.pesquisavel = true;
    classificacao.objectName = QStringLiteral("classificacaoPicker");
    // A person's classification that the dialog could not offer (the table has not come, has
    // failed, or lacks it) was not unticked: a confirm keeps it.
    classificacao.manterNaoOferecidos = true;
    _classificacaoField = new MultiSelectField(classificacao, this);
    _classificacaoField->botao()->setObjectName(QStringLiteral("campoMultiplo"));
    _classificacaoField->botao()->setFixedHeight(40);
    // The signal carries the complete list of ids, so it replaces _classificacoes instead of being
    // added to it.
    connect(_classificacaoField, &MultiSelectField::confirmado, this, [this](const QList<int> &ids) {
        _classificacoes = ids;
        redesenhar();
    });
    root->addWidget(_classificacaoField);

    auto *botoes = linha();
    botoes->addStretch(1);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("cancelar"));
    cancelar->setAutoDefault(false);
    // An empty result is how the caller learns that nothing was saved; text typed so far is
    // dropped with the form.
    connect(cancelar, &QPushButton::clicked, this, [this] { fechar(std::nullopt); });
    botoes->addWidget(cancelar);
    auto *confirmarButton = new QPushButton(QStringLiteral("Confirmar"), this);
    confirmarButton->setObjectName(QStringLiteral("confirmar"));
    confirmarButton->setAutoDefault(false);
    connect(confirmarButton, &QPushButton::clicked, this, [this] { launch(confirmar()); });
    botoes->addWidget(confirmarButton);
    // The sheet keeps this row in view under the fields.
    auto *acoes = new QWidget(this);
    // show looks this row up by this name to hand it to the sheet, so the two strings must match.
    acoes->setObjectName(QStringLiteral("acoes"));
    acoes->setLayout(botoes);
    root->addWidget(acoes);
    root->addStretch(1);
}

// Makes the widgets match the members and can be called any number of times. It leaves the line
// edits' text alone, so a table that arrives late does not wipe what the user is typing.
void PessoasForm::redesenhar()
{
    const bool pj = _tipo == QStringLiteral("PJ");
    _linhaPj->setVisible(pj);
    _linhaIe->setVisible(pj);
    _linhaNome->setVisible(!pj);
    // The two tests differ when no type is set: the rows are shown as for an individual, with
    // "Nome" visible, but the mask is the 14-digit one, since anything other than PF gets it.
    _documento->setMask(_tipo == QStringLiteral("PF") ? kMascaraCpf : kMascaraCnpj);
    _buscarClienteButton->setVisible(habilitarBuscaPessoa);
    _listaButton->setVisible(habilitarBuscaPessoa);
    FormKit::selectValue(_tipoCombo, FormKit::asVariant(_tipo));

    // The tables hold (id, name) pairs while the drop-down wants the label first and the value
    // second, so the pair is turned round here.
    const auto preencher = [](QComboBox *combo, const EnderecoServices::Tabela &tabela, std::optional<int> escolhido) {
        FormKit::Choices<int> entradas;
        for (const auto &[id, nome] : tabela)
            entradas.append({nome, id});
        FormKit::fill(combo, entradas, escolhido);
    };
    preencher(_ufCombo, _ufs, _uf);
    // A city table counts only for the UF it was loaded for: another UF's cities are not offered.
    preencher(_cidadeCombo, _cidadesUf == _uf ? _cidades : EnderecoServices::Tabela(), _cidade);
    FormKit::Choices<QString> paises;
    for (const auto &p : _paises)
        paises.append({p.pais.value_or(QString()), p.codigoIbge.value_or(QString())});
    FormKit::fill(_paisCombo, paises, _pais);
    QList<OpcaoMulti> tipos;
    for (const auto &[id, descricao] : _tiposClassificacao)
        tipos.append({id, descricao});
    _classificacaoField->setOpcoes(tipos);
    _classificacaoField->setSelecionados(_classificacoes);
    // Rows shown or hidden change the form's height, so the sheet is fitted again. While show is
    // still constructing the form it has no sheet; the cast then gives null and the step is
    // skipped.
    if (auto *sheet = qobject_cast<BottomSheet *>(window()))
        sheet->fitContent();
}

void PessoasForm::escolherUf(std::optional<int> idUf)
{
    // The chosen city stays: when the new UF's cities do not hold it, the drop-down shows no
    // city and its id is still sent.
    _uf = idUf;
    // This redraw empties the city list straight away. With cities loaded for UF 1 and UF 2 just
    // chosen, _cidadesUf no longer equals _uf, so none is offered until getCidades brings the new
    // table.
    redesenhar();
    launch(getCidades());
}

// The result is stored before finish is called, because the handler connected in show copies it
// when the dialog finishes. In the other order the caller would get the old value.
void PessoasForm::fechar(std::optional<Pessoas> resultado)
{
    _resultado = std::move(resultado);
    if (auto *sheet = qobject_cast<ModalDialog *>(window()))
        sheet->finish(_resultado ? QDialog::Accepted : ModalDialog::Dismissed);
}

// The form can be deleted during the wait, and a coroutine does not keep it alive, so no member
// may be touched until self has been checked. Errors are reported here and do not reach the
// caller, which lets setPessoas carry on after a failed load. A failure leaves the earlier table
// in place.
QCoro::Task<> PessoasForm::getPaises()
{
    QPointer<PessoasForm> self(this);
    try {
        auto paises = co_await EnderecoServices::listaPaises();
        if (!self)
            co_return;
        _paises = std::move(paises);
        redesenhar();
    } catch (const std::exception &e) {
        qDebug() << "getPaises:" << e.what();
        if (self)
            mostrarErro(this, QStringLiteral("Ocorreu um erro ao buscar Paises"));
    }
}

// Besides filling the drop-down, this table turns a UF id into the abbreviation carregarCidades
// asks with, and an abbreviation back into an id for buscarCnpj.
QCoro::Task<> PessoasForm::getUfs()
{
    QPointer<PessoasForm> self(this);
    try {
        auto ufs = co_await EnderecoServices::listaUfs();
        if (!self)
            co_return;
        _ufs = std::move(ufs);
        redesenhar();
    } catch (const std::exception &e) {
        qDebug() << "getUfs:" << e.what();
        if (self)
            mostrarErro(this, QStringLiteral("Ocorreu um erro ao buscar as UFs"));
    }
}

// Gives true when a new city table has been stored. No UF, a UF outside the table, an overtaken
// reply or a deleted form give false. A failed request throws instead, so that getCidades and
// buscarCnpj can each report it in their own words.
QCoro::Task<bool> PessoasForm::carregarCidades()
{
    if (!_uf)
        co_return false;
    const auto sigla = EnderecoServices::textoDe(_ufs, _uf);
    if (!sigla) {
        // The UF is not in the table (it failed to load): there is no abbreviation to ask for.
        qDebug() << "getCidades: UF" << *_uf << "fora da tabela de UFs";
        co_return false;
    }
    QPointer<PessoasForm> self(this);
    // Each request takes the next number. If UF 1 was asked for as request 5 and UF 2 as request
    // 6, a late reply to 5 finds 6 in _cidadesPedido and is ignored, whatever order the two arrive
    // in.
    const int pedido = ++_cidadesPedido;
    // The UF is copied before the wait because _uf can change meanwhile. _cidadesUf must name the
    // UF these cities were requested for, not the one selected when they arrive.
    const int uf = *_uf;
    auto cidades = co_await EnderecoServices::listaCidades(*sigla);
    // A reply to an earlier UF that arrives after a newer request is dropped.
    if (!self || pedido != _cidadesPedido)
        co_return false;
    _cidades = std::move(cidades);
    _cidadesUf = uf;
    redesenhar();
    co_return true;
}

// The form of the load for callers that need no answer: it shows a failure and ignores whether a
// table was stored.
QCoro::Task<> PessoasForm::getCidades()
{
    QPointer<PessoasForm> self(this);
    try {
        co_await carregarCidades();
    } catch (const std::exception &e) {
        qDebug() << "getCidades:" << e.what();
        if (self)
            mostrarErro(this, QStringLiteral("Ocorreu um erro ao buscar as cidades"));
    }
}

QCoro::Task<> PessoasForm::getTiposPessoas()
{
    QPointer<PessoasForm> self(this);
    try {
        const auto reply = co_await HttpService().get(QStringLiteral("pessoas/TipoClassificacao"));
        // The rows go into a local list first. If one of them cannot be read, the exception leaves
        // _tiposClassificacao as it was, not half filled.
        const auto pares = JsonRead::readList<QPair<int, QString>>(reply, "classificacoes", [](const nlohmann::json &o) {
            const int id = JsonRead::reqInt(o, "idClassificacao");
            return qMakePair(id, JsonRead::reqText(o, "descricao"));
        });
        if (!self)
            co_return;
        _tiposClassificacao = EnderecoServices::Tabela(pares.begin(), pares.end());
        redesenhar();
    } catch (const std::exception &e) {
        qDebug() << "getTiposPessoas:" << e.what();
        if (self)
            mostrarErro(this, QStringLiteral("Ocorreu um erro ao buscar as clasificações de pessoas"));
    }
}

// Used for the person passed to show and for one found by either search. The fields are filled at
// once, then the tables are awaited and the city and country checked against them. The person is
// taken by value because it is still needed after those waits, when the caller's copy may be gone.
QCoro::Task<> PessoasForm::setPessoas(Pessoas p)
{
    QPointer<PessoasForm> self(this);
    // The person's own city and country are held while the tables load, so that a
    // "Confirmar" before they arrive updates this person with its own data; once the tables
    // are in, each is kept only when its table holds it.
    // A city chosen under another UF is never kept: it would be sent with this person's UF
    // (the city of the person shown before, kept by a UF changed by hand, included).
    const auto cidadeAntes = _ufDaCidade == p.idUf ? _cidade : std::nullopt;
    // Kept as the fallback for a person whose country code turns out not to be in the loaded list.
    const auto paisAntes = _pais;
    // From here on confirmar updates this person with a PUT; without it, it would register a new
    // one.
    _editando = p;
    _tipo = p.tipoPessoa;
    _uf = p.idUf;
    // A person without a city keeps the one already chosen if the UF is the same. With city 10
    // chosen under UF 1, a person of UF 1 keeps 10, while a person of UF 2 ends up with no city.
    _cidade = p.idCidade ? p.idCidade : cidadeAntes;
    _ufDaCidade = p.idUf;
    // A person without a country code does not clear the country already chosen.
    if (p.codigoPaisIbge)
        _pais = p.codigoPaisIbge;
    // Missing values are written as empty text, so nothing of a person shown earlier stays behind
    // in the fields.
    _nome->setText(p.nome.value_or(QString()));
    _razaoSocial->setText(p.razaoSocial.value_or(QString()));
    _nomeFantasia->setText(p.nomeFantasia.value_or(QString()));
    _ie->setText(p.ie.value_or(QString()));
    _email->setText(p.email.value_or(QString()));
    _documento->setText(p.documento.value_or(QString()));
    _celular->setText(p.celular.value_or(QString()));
    _cep->setText(p.cep.value_or(QString()));
    _numero->setText(p.numero.value_or(QString()));
    _endereco->setText(p.logradouro.value_or(QString()));
    _bairro->setText(p.bairro.value_or(QString()));
    _dataNascimento = p.dataNascimento ? std::optional<QDate>(p.dataNascimento->date()) : std::nullopt;
    _dataField->setText(_dataNascimento ? _dataNascimento->toString(QStringLiteral("dd/MM/yyyy")) : QString());
    _classificacoes = p.idsClassificacao;
    redesenhar();

    // The UFs come first, since getCidades finds no abbreviation without them. Each load handles
    // its own errors, so a failed one does not stop those after it.
    co_await getUfs();
    if (!self)
        co_return;
    co_await getPaises();
    if (!self)
        co_return;
    co_await getCidades();
    if (!self)
        co_return;
    // A table that did not load cannot tell: the person's own value is kept then, rather
    // than a default that would overwrite it. Nor can the cities of another UF (this
    // person's failed to load). A choice made meanwhile is left alone.
    const bool tabelaDaUf = _cidadesUf && _cidadesUf == p.idUf && !_cidades.isEmpty();
    const bool cidadeNaTabela = p.idCidade && std::any_of(_cidades.begin(), _cidades.end(), [&](const auto &c) {
        return c.first == *p.idCidade;
    });
    // Suppose the person's city is 10, the table for that UF lacks it, and 7 had been chosen
    // before under the same UF: the city goes back to 7. If the user picked another city during
    // the waits, _cidade is no longer 10 and stays as picked.
    if (p.idCidade && _cidade == p.idCidade && tabelaDaUf && !cidadeNaTabela)
        _cidade = cidadeAntes;
    const bool paisNaLista = p.codigoPaisIbge && std::any_of(_paises.begin(), _paises.end(), [&](const Paises &pais) {
        return pais.codigoIbge == p.codigoPaisIbge;
    });
    // The country follows the same rule: it is replaced only if it is still the person's own, the
    // list did load, and the code is not in it.
    if (p.codigoPaisIbge && _pais == p.codigoPaisIbge && !_paises.isEmpty() && !paisNaLista)
        _pais = paisAntes;
    redesenhar();
}

// Looks the document up as the field shows it and fills the form with the person found. An empty
// field does nothing, without a message.
QCoro::Task<> PessoasForm::buscarCliente()
{
    const QString documento = _documento->text();
    if (documento.isEmpty())
        co_return;
    QPointer<PessoasForm> self(this);
    auto espera = showLoadingModal(this);
    // The outcome is carried out of the try block, so an empty answer can get its own message and
    // filling the form is not covered by the error text of the search.
    std::optional<Pessoas> encontrada;
    bool vazia = false;
    try {
        const auto reply = co_await HttpService().get(ApiQuery(QStringLiteral("pessoas/Pessoas")).add("cpfCnpj", documento));
        espera.close();
        if (!reply.is_array())
            throw AppError(QStringLiteral("Resposta não é uma lista"));
        // An empty list is a valid answer meaning nobody was found, not an error. If several
        // people come back, the first is used.
        if (reply.empty())
            vazia = true;
        else
            encontrada = Pessoas::fromJson(reply.front());
    } catch (const std::exception &e) {
        espera.close();
        qDebug() << "buscarCliente:" << e.what();
        if (self)
            mostrarErro(this, QStringLiteral("Ocorreu um erro ao buscar cliente pelo documento"));
        co_return;
    }
    if (!self)
        co_return;
    if (vazia) {
        mostrarErro(this, QStringLiteral("Nenhum cliente encontrado"));
        co_return;
    }
    co_await setPessoas(*encontrada);
}

// Closing the search without a choice leaves the form as it was.
QCoro::Task<> PessoasForm::abrirBuscaPessoa()
{
    QPointer<PessoasForm> self(this);
    const auto escolhida = co_await showBuscarPessoa(this);
    if (!self || !escolhida)
        co_return;
    co_await setPessoas(*escolhida);
}

QCoro::Task<> PessoasForm::buscarCep()
{
    QPointer<PessoasForm> self(this);
    auto espera = showLoadingModal(this);
    EnderecoServices::Cep cep;
    try {
        cep = co_await EnderecoServices::consultaCep(_cep->text());
        espera.close();
    } catch (const std::exception &e) {
        espera.close();
        qDebug() << "buscarCep:" << e.what();
        if (self)
            mostrarErro(this, QStringLiteral("Ocorreu um erro ao buscar o cep"));
        co_return;
    }
    if (!self)
        co_return;
    // Street and district are overwritten even when the lookup returns them empty; the house
    // number is not touched.
    _endereco->setText(cep.logradouro);
    _bairro->setText(cep.bairro);
    _uf = cep.idUf;
    redesenhar();
    co_await getCidades();
    if (!self)
        co_return;
    // The city is set after its table was requested, so that the last redraw can select it by
    // name. It is set even if that load failed: the drop-down then shows no city, but the id is
    // still sent.
    _cidade = cep.idCidade;
    _ufDaCidade = cep.idUf;
    redesenhar();
}

QCoro::Task<> PessoasForm::buscarCnpj()
{
    QPointer<PessoasForm> self(this);
    // Declared outside the try block because lerDadosCnpj fills it in place: if reading throws
    // halfway, the values read up to then are still here to be used.
    EnderecoServices::DadosCnpj d;
    bool falhou = false;
    try {
        const auto reply = co_await EnderecoServices::consultarCnpj(_documento->text());
        EnderecoServices::lerDadosCnpj(reply, d);
    } catch (const std::exception &e) {
        falhou = true;
        // Dumping the message as a JSON string escapes quotes and line breaks, which keeps it on a
        // single log line.
        qDebug().noquote() << QString::fromStdString(nlohmann::json(std::string(e.what())).dump());
    }
    if (!self)
        co_return;
    // What was read before a failure is kept.
    if (d.razaoSocial)
        _razaoSocial->setText(*d.razaoSocial);
    // Stays false when the reply has no state or its abbreviation is not in _ufs. The city step is
    // then skipped, as the name would otherwise be looked up among another UF's cities.
    bool ufAchada = false;
    if (d.estabelecimento) {
        // Unlike setPessoas, a missing value leaves the field alone, so the lookup adds to what
        // was typed without blanking it.
        auto aplicar = [](QLineEdit *field, const std::optional<QString> &v) {
            if (v)
                field->setText(*v);
        };
        aplicar(_nomeFantasia, d.nomeFantasia);
        aplicar(_endereco, d.endereco);
        aplicar(_numero, d.numero);
        aplicar(_bairro, d.bairro);
        aplicar(_cep, d.cep);
        aplicar(_email, d.email);
        if (d.siglaEstado) {
            for (const auto &[id, sigla] : _ufs) {
                if (sigla == *d.siglaEstado) {
                    // The chosen city stays until a city of the new UF's table has the
                    // establishment's city name.
                    _uf = id;
                    ufAchada = true;
                }
            }
        }
        if (d.inscricaoEstadual)
            _ie->setText(*d.inscricaoEstadual);
    }
    redesenhar();
    // The failure is reported after the redraw, so whatever was read is already visible behind the
    // message. The city is not attempted.
    if (falhou) {
        mostrarErro(this, QStringLiteral("Ocorreu um erro ao buscar o CNPJ"));
        co_return;
    }
    if (!ufAchada)
        co_return;
    try {
        // Called directly and not through getCidades, for two reasons: a failure gets the message
        // below, and a false result, such as a reply overtaken by a newer UF, stops before the
        // name is compared with the wrong table.
        const bool carregou = co_await carregarCidades();
        if (!self || !carregou)
            co_return;
        // Checked after the load, so the UF's cities are on offer for choosing by hand even though
        // the name could not be read.
        if (d.cidadeIlegivel)
            throw AppError(QStringLiteral("cidade do CNPJ ilegível"));
        if (d.nomeCidade)
            for (const auto &[id, nome] : _cidades)
                if (nome == *d.nomeCidade) {
                    // The names must be equal exactly, case and accents included. Without a match
                    // the city chosen before stays.
                    _cidade = id;
                    _ufDaCidade = _cidadesUf;
                }
        redesenhar();
    } catch (const std::exception &e) {
        qDebug() << "buscarCnpj, cidades:" << e.what();
        if (self)
            mostrarErro(this, QStringLiteral("Ocorreu um erro ao tentar setar a cidade"));
    }
}

// Gives the message of the first rule broken, in the order listed, or nothing when the form may be
// saved. Rules of the form "!pj || ..." apply to companies only. With no type set, the name rule
// passes because pf is false, and the second rule then asks for the type.
std::optional<QString> PessoasForm::primeiraFalha() const
{
    // The field's text includes the mask's punctuation: a full CNPJ is 18 characters long and
    // comes down to the 14 digits tested below.
    const QString documento = _documento->text().remove(QLatin1Char('.')).remove(QLatin1Char('-')).remove(QLatin1Char('/'));
    const bool pf = _tipo == QStringLiteral("PF");
    const bool pj = _tipo == QStringLiteral("PJ");
    return FormKit::Checks()
        .require([&] { return !pf || !_nome->text().isEmpty(); }, QStringLiteral("Informe o nome"))
        .require([&] { return pf || pj; }, QStringLiteral("Selecione o tipo de pessoa"))
        .require([&] { return !pj || documento.size() == 14; }, QStringLiteral("Informe um CNPJ valido"))
        .require([&] { return !pj || !_nomeFantasia->text().isEmpty(); }, QStringLiteral("Informe o nome fantasia"))
        .require([&] { return !pj || !_razaoSocial->text().isEmpty(); }, QStringLiteral("Informe a Razão Social"))
        .require([&] { return !pj || !_ie->text().isEmpty(); }, QStringLiteral("Informe a inscrição estadual"))
        .require([&] { return _pais.has_value(); }, QStringLiteral("Selecione o pais"))
        .firstFailure();
}

// Builds the fields shared by creating and updating; confirmar adds idPessoa for an update. Empty
// text is sent as "", whereas an unset date, UF, city, country or type is sent as null. The
// document loses its punctuation, but the mobile number and the CEP go as their fields give them.
nlohmann::ordered_json PessoasForm::corpoPessoa() const
{
    auto t = [](const QString &s) { return s.toStdString(); };
    const QString documento = _documento->text().remove(QLatin1Char('.')).remove(QLatin1Char('-')).remove(QLatin1Char('/'));
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["nomeCliente"] = t(_nome->text());
    body["nomeFantasia"] = t(_nomeFantasia->text());
    body["razaoSocial"] = t(_razaoSocial->text());
    body["documento"] = t(documento);
    body["inscricaoEstadual"] = t(_ie->text());
    body["email"] = t(_email->text());
    body["celular"] = t(_celular->text());
    body["endereco"] = t(_endereco->text());
    body["enderecoNumero"] = t(_numero->text());
    body["enderecoBairro"] = t(_bairro->text());
    body["enderecoCep"] = t(_cep->text());
    // The date is sent as year-month-day, not in the dd/MM/yyyy shown in the field: 05/03/1990 on
    // screen goes out as 1990-03-05.
    body["dataNascimento"] = _dataNascimento ? nlohmann::ordered_json(t(_dataNascimento->toString(QStringLiteral("yyyy-MM-dd"))))
                                             : nlohmann::ordered_json(nullptr);
    body["idUf"] = _uf ? nlohmann::ordered_json(*_uf) : nlohmann::ordered_json(nullptr);
    body["idCidadeIBGE"] = _cidade ? nlohmann::ordered_json(*_cidade) : nlohmann::ordered_json(nullptr);
    body["codPaisIbge"] = _pais ? nlohmann::ordered_json(t(*_pais)) : nlohmann::ordered_json(nullptr);
    body["TipoPessoa"] = _tipo ? nlohmann::ordered_json(t(*_tipo)) : nlohmann::ordered_json(nullptr);
    // Starting from an explicit array makes a person without classifications send [] and not null.
    auto ids = nlohmann::ordered_json::array();
    for (int id : _classificacoes)
        ids.push_back(id);
    body["idClassificacao"] = ids;
    return body;
}

// Validates, saves and closes, in that order. After a failed check or a failed save the sheet
// stays open with everything typed still in it.
QCoro::Task<> PessoasForm::confirmar()
{
    QPointer<PessoasForm> self(this);
    if (const auto erro = primeiraFalha()) {
        co_await showErrorModal(this, *erro);
        co_return;
    }
    // Taken from _editando and not from the person given to show, so someone found through a
    // search in an empty form is updated and not registered twice.
    const bool novo = !_editando;
    auto corpo = corpoPessoa();
    if (!novo)
        corpo["idPessoa"] = _editando->idPessoa;
    FormSave::Request pedido(novo ? FormSave::Method::post : FormSave::Method::put, QStringLiteral("pessoas/Pessoas"),
                             std::move(corpo),
                             novo ? QStringLiteral("Ocorreu um erro ao tentar cadastrar o cliente")
                                  : QStringLiteral("Ocorreu um erro ao tentar atualizar o cliente"));
    // A reply that is no person counts as a failed save: the sheet stays open.
    std::optional<Pessoas> salvo;
    // The reader writes to salvo by reference. That holds because save is awaited right below, so
    // this coroutine's variables outlive the call.
    FormSave::Reader ler = [&salvo](const nlohmann::json &reply) { salvo = Pessoas::fromJson(reply); };
    const auto resposta = co_await FormSave::save(this, std::move(pedido), std::move(ler));
    // self is tested first because the form may have gone during the save, and fechar would then
    // run on a deleted object.
    if (self && resposta && salvo)
        fechar(std::move(salvo));
}

QCoro::Task<> PessoasForm::escolherData()
{
    QPointer<PessoasForm> self(this);
    DatePickerOptions opcoes;
    opcoes.objectName = QStringLiteral("dataNascimentoPicker");
    // The picker opens on the current birth date, or on today if none is set, and accepts days
    // from 1 January 1900 up to today. Dismissing it keeps the date there was.
    const auto escolhida = co_await showDatePicker(this, QStringLiteral("Data de Nascimento"),
                                                   _dataNascimento.value_or(QDate::currentDate()), QDate(1900, 1, 1),
                                                   QDate::currentDate(), opcoes);
    if (!self || !escolhida)
        co_return;
    _dataNascimento = *escolhida;
    _dataField->setText(_dataNascimento->toString(QStringLiteral("dd/MM/yyyy")));
}

// Opens the form with both person searches enabled, so the user can pick someone existing as well
// as type a new one. The result is still a person that was saved: picking one only fills the form.
QCoro::Task<std::optional<Pessoas>> escolherPessoa(QWidget *context, std::optional<Pessoas> pessoa)
{
    // An empty lambda still counts as a set function, so show calls it on closing and nothing
    // happens.
    const std::function<void()> aoFechar = [] {};
    const auto escolhida = co_await PessoasForm::show(context, std::move(pessoa), aoFechar, true);
    co_return escolhida;
}
