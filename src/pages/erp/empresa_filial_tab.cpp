/*
 * Edits one branch of the logged employee: choosing it copies its record into the fields, lookups
 * by CEP or CNPJ can overwrite some of them, and saving sends a PUT and then writes the sent
 * values back into the record in AppController. The chosen ids and the UF and city tables are the
 * state, and the combo boxes are redrawn from it after a change. Cities depend on the UF, so a
 * city id is set after its table has been asked for. The requests are coroutines that may outlive
 * the tab, hence the QPointer tests after a wait, and counters tell an outdated reply from the
 * current one.
 */
#include "pages/erp/empresa_filial_tab.h"

#include "pages/erp/empresa_form_parts.h"
#include "models/json_read.h"
#include "models/json_write.h"
#include "providers/app_controller.h"
#include "core/app_error.h"
#include "services/error_guard.h"
#include "pages/form_save.h"
#include "services/api_query.h"
#include "services/http_services.h"
#include "widgets/form_checks.h"
#include "widgets/form_kit.h"
#include "widgets/icons.h"
#include "widgets/modais.h"

#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace EmpresaForm;
using namespace JsonRead;
using CampoOpcoes = ConfigTarvicoForm::CampoOpcoes;

namespace {


// The eighteen text fields of the "Filial" tab, in the order the tab shows them.
const char *const kRazao = "Razão Social";
const char *const kFantasia = "Nome Fantasia";
const char *const kIdentificacao = "Nome de Identificação";
const char *const kCnpj = "CNPJ";
const char *const kIe = "Inscrição Estadual";
const char *const kIm = "Inscrição Municipal";
const char *const kFone = "Fone";
const char *const kCelular = "Celular";
const char *const kEmailDocs = "E-mail para docs";
const char *const kEmailContato = "E-mail para contato filial";
const char *const kEmailContador = "E-mail do contador";
const char *const kDocContador = "CNPJ/CPF do contador";
const char *const kWebsite = "Website";
const char *const kCep = "CEP";
const char *const kEndereco = "Endereço";
const char *const kNumero = "Número";
const char *const kBairro = "Bairro";
const char *const kComplemento = "Complemento";

} // namespace

// Creates the widgets once; choosing a branch later only fills and shows them. The UF and city
// boxes start without entries, which arrive through getUfs and _carregarCidades.
ConfigFilialTab::ConfigFilialTab(QWidget *parent) : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    _filialBox = escolha(QStringLiteral("Filial"), this);
    v->addWidget(comRotulo(QStringLiteral("Filial"), _filialBox, this));
    FormKit::onChosen<int>(_filialBox, this, [this](int idFilial) { launch(escolherFilial(idFilial)); });

    _filialCampos = new QWidget(this);
    auto *g = new QGridLayout(_filialCampos);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(12);
    auto *w = _filialCampos;
    // By position: no mask, no keyboard hint, not obscured, read-only. The two names shown with it
    // cannot be typed; they change through a chosen branch or a CNPJ lookup.
    const CampoOpcoes leitura{QString(), Qt::ImhNone, false, true};
    int row = 0;
    g->addWidget(campoTexto(kRazao, _razao, w, leitura), row++, 0, 1, 2);
    g->addWidget(campoTexto(kFantasia, _fantasia, w, leitura), row++, 0, 1, 2);
    g->addWidget(campoTexto(kIdentificacao, _identificacao, w), row++, 0, 1, 2);
    {
        auto *h = new QHBoxLayout();
        h->addWidget(campoTexto(kCnpj, _cnpj, w, {QStringLiteral("##.###.###/####-##"), Qt::ImhDigitsOnly}), 1);
        auto *b = botao(QStringLiteral("Buscar CNPJ"), Icons::search, w);
        connect(b, &QPushButton::clicked, this, [this] { launch(buscarCnpj()); });
        h->addWidget(b, 0, Qt::AlignBottom);
        g->addLayout(h, row++, 0, 1, 2);
    }
    // Where two fields share a grid row, only the second one advances the counter: this one takes
    // column 0 of the current row, the next takes column 1 and then moves on.
    g->addWidget(campoTexto(kIe, _ie, w, {QString(), Qt::ImhDigitsOnly}), row, 0);
    g->addWidget(campoTexto(kIm, _im, w, {QString(), Qt::ImhDigitsOnly}), row++, 1);
    g->addWidget(campoTexto(kFone, _fone, w, {QString(), Qt::ImhDialableCharactersOnly}), row, 0);
    g->addWidget(campoTexto(kCelular, _celular, w, {QString(), Qt::ImhDialableCharactersOnly}), row++, 1);
    g->addWidget(campoTexto(kEmailDocs, _emailDocs, w, {QString(), Qt::ImhEmailCharactersOnly}), row++, 0, 1, 2);
    g->addWidget(campoTexto(kEmailContato, _emailContato, w, {QString(), Qt::ImhEmailCharactersOnly}), row++, 0, 1, 2);
    g->addWidget(campoTexto(kEmailContador, _emailContador, w, {QString(), Qt::ImhEmailCharactersOnly}), row++, 0, 1, 2);
    g->addWidget(campoTexto(kDocContador, _docContador, w, {QString(), Qt::ImhDigitsOnly}), row, 0);
    g->addWidget(campoTexto(kWebsite, _website, w, {QString(), Qt::ImhUrlCharactersOnly}), row++, 1);
    {
        auto *h = new QHBoxLayout();
        h->addWidget(campoTexto(kCep, _cep, w, {QStringLiteral("#####-###"), Qt::ImhDigitsOnly}), 1);
        auto *b = botao(QStringLiteral("Buscar CEP"), Icons::search, w);
        connect(b, &QPushButton::clicked, this, [this] { launch(buscarCep()); });
        h->addWidget(b, 0, Qt::AlignBottom);
        g->addLayout(h, row++, 0, 1, 2);
    }
    g->addWidget(campoTexto(kEndereco, _endereco, w), row, 0);
    g->addWidget(campoTexto(kNumero, _numero, w), row++, 1);
    g->addWidget(campoTexto(kBairro, _bairro, w), row, 0);
    g->addWidget(campoTexto(kComplemento, _complemento, w), row++, 1);

    // "Todas" stands for no profile.
    _perfilBox = escolha(QStringLiteral("Perfil OS"), w);
    FormKit::fill(_perfilBox,
                  FormKit::Choices<QString>{{QStringLiteral("Todas"), QString()},
                                            {QStringLiteral("Carro"), QStringLiteral("CARRO")},
                                            {QStringLiteral("Equipamento"), QStringLiteral("EQUIPAMENTO")}},
                  std::optional<QString>(QString()));
    // The box needs a value for each entry, so "Todas" carries an empty string, turned into
    // nullopt here; mostrarEscolhas makes the opposite conversion when it selects the entry.
    FormKit::onChosen<QString>(_perfilBox, this, [this](QString perfil) {
        _perfilOS = perfil.isEmpty() ? std::nullopt : std::optional<QString>(perfil);
    });
    g->addWidget(comRotulo(QStringLiteral("Perfil OS"), _perfilBox, w), row++, 0, 1, 2);

    _ufBox = escolha(QStringLiteral("UF"), w);
    FormKit::onChosen<int>(_ufBox, this, [this](int idUf) { launch(escolherUf(idUf)); });
    g->addWidget(comRotulo(QStringLiteral("UF"), _ufBox, w), row++, 0, 1, 2);
    _cidadeBox = escolha(QStringLiteral("Cidade"), w);
    // A city only needs its id recorded, as nothing else in the tab depends on it; a UF, by
    // contrast, starts a request for its cities.
    FormKit::onChosen<int>(_cidadeBox, this, [this](int idCidade) { _idCidade = idCidade; });
    g->addWidget(comRotulo(QStringLiteral("Cidade"), _cidadeBox, w), row++, 0, 1, 2);

    auto *salvar = botao(QStringLiteral("Salvar"), Icons::save, w);
    salvar->setObjectName(QStringLiteral("salvarFilial"));
    connect(salvar, &QPushButton::clicked, this, [this] { launch(salvarFilial()); });
    auto *h = new QHBoxLayout();
    h->addStretch();
    h->addWidget(salvar);
    g->addLayout(h, row++, 0, 1, 2);

    v->addWidget(_filialCampos);
    v->addStretch();
    _filialCampos->setVisible(false);
    // Must follow the creation of both the branch box and the fields' container, since it fills
    // the one and sets the visibility of the other.
    mostrarFiliais();
}

// Ties each key of the body to a member of Filiais and to its line edit, so that loading and
// saving walk the same table: a text field added here is shown, sent and written back without
// further code. Profile, UF and city are not plain text and are handled separately. The line edits
// must exist before the call, because their pointers are copied into the rows.
QList<ConfigFilialTab::CampoFilial> ConfigFilialTab::camposFilial() const
{
    return {
        {"razaoSocial", &Filiais::razaoSocial, _razao},
        {"nomeFantasia", &Filiais::nomeFantasia, _fantasia},
        {"nomeIdentificacao", &Filiais::nomeIdentificacao, _identificacao},
        {"cnpj", &Filiais::cnpj, _cnpj},
        {"ie", &Filiais::inscricaoEstadual, _ie},
        {"im", &Filiais::inscricaoMunicipal, _im},
        {"fone", &Filiais::fone, _fone},
        {"celular", &Filiais::celular, _celular},
        {"emailDocs", &Filiais::emailDocs, _emailDocs},
        {"emailContato", &Filiais::emailContato, _emailContato},
        {"emailContador", &Filiais::emailContador, _emailContador},
        {"docContador", &Filiais::docContador, _docContador},
        {"website", &Filiais::website, _website},
        {"cep", &Filiais::endCep, _cep},
        {"logradouro", &Filiais::endLogradouro, _endereco},
        {"numero", &Filiais::endNumero, _numero},
        {"complemento", &Filiais::endComplemento, _complemento},
        {"bairro", &Filiais::endBairro, _bairro},
    };
}

// Refills the branch box from the logged employee, or with no entries when nobody is logged in,
// and shows the fields only while a branch is selected. Call it after any change to
// _filialSelecionada.
void ConfigFilialTab::mostrarFiliais()
{
    const auto &app = AppController::instance();
    FormKit::fill(_filialBox, app.funcionario ? escolhasDeFiliais(app.funcionario->filiais) : FormKit::Choices<int>(),
        _filialSelecionada);
    _filialCampos->setVisible(_filialSelecionada.has_value());
}

// Redraws the profile, UF and city boxes from the members. Code that changes _perfilOS, _idUf,
// _idCidade or a table calls this afterwards, or the boxes would go on showing the earlier state.
void ConfigFilialTab::mostrarEscolhas()
{
    FormKit::selectValue(_perfilBox, QVariant(_perfilOS.value_or(QString())));
    const auto entradas = [](const EnderecoServices::Tabela &tabela) {
        // The tables hold id then name, while the choices want the visible text first and the
        // value second, so each pair is turned round.
        FormKit::Choices<int> e;
        for (const auto &[id, nome] : tabela)
            e.append({nome, id});
        return e;
    };
    FormKit::fill(_ufBox, entradas(_ufs), _idUf);
    FormKit::fill(_cidadeBox, entradas(_cidades), _idCidade);
}

// Loads the UF table that the other steps search to turn a UF's letters into its id and back.
QCoro::Task<> ConfigFilialTab::getUfs()
{
    QPointer<ConfigFilialTab> self(this);
    // The failure is only noted in the handler and reported after it, because C++ does not allow
    // co_await inside a catch block. The other coroutines here follow the same pattern.
    bool falhou = false;
    try {
        auto ufs = co_await EnderecoServices::listaUfs();
        if (!self)
            co_return;
        _ufs = std::move(ufs);
        mostrarEscolhas();
    } catch (const AppError &e) {
        qDebug().noquote() << e.textForm();
        falhou = true;
    }
    if (self && falhou)
        co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao buscar as UFs"));
}

// Each call takes the next number, and only the holder of the latest may touch _cidades. If
// request 1 is still waiting when another UF starts request 2, the reply to 1 finds 1 != 2 and
// returns false, leaving the table to request 2, whichever reply comes first.
QCoro::Task<bool> ConfigFilialTab::_carregarCidades()
{
    // Even a UF of none supersedes the requests before it.
    const int pedido = ++_pedidoCidades;
    // Without a UF nothing is asked for and the city table is left as it is; true, because no
    // newer request has taken over.
    if (!_idUf)
        co_return true;
    // Read before the wait, as _idUf may be another one by the time the reply arrives.
    const QString sigla = EnderecoServices::textoDe(_ufs, _idUf).value_or(QString());
    QPointer<ConfigFilialTab> self(this);
    EnderecoServices::Tabela cidades;
    try {
        cidades = co_await EnderecoServices::listaCidades(sigla);
    } catch (const AppError &e) {
        // Only the latest request may report its failure; an outdated one is just logged. The
        // pointer is tested first because the counter belongs to the tab: if that is gone, the
        // exception goes up to the callers, which test their own pointer before showing a message.
        if (!self || pedido == _pedidoCidades)
            throw;
        qDebug().noquote() << "cidades de" << sigla << "descartadas:" << e.textForm();
        co_return false;
    }
    // The reply to an earlier UF, arriving after a newer request was sent, is dropped.
    if (!self || pedido != _pedidoCidades)
        co_return false;
    _cidades = std::move(cidades);
    mostrarEscolhas();
    co_return true;
}

// Wraps _carregarCidades for callers that want failures reported here. True also follows a failure
// already shown to the user: false is kept for a request that was superseded, so the caller can
// tell the two apart. Callers test their own pointer to the tab before trusting the result.
QCoro::Task<bool> ConfigFilialTab::getCidades()
{
    QPointer<ConfigFilialTab> self(this);
    bool falhou = false;
    try {
        const bool atual = co_await _carregarCidades();
        co_return atual;
    } catch (const AppError &e) {
        qDebug().noquote() << e.textForm();
        falhou = true;
    }
    if (self && falhou)
        co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao buscar as cidades"));
    co_return true;
}

// Copies the branch's record into the fields at once, then waits for the cities of its UF before
// choosing the city. An id that is not among the employee's branches changes nothing.
QCoro::Task<> ConfigFilialTab::escolherFilial(int idFilial)
{
    auto &app = AppController::instance();
    if (!app.funcionario)
        co_return;
    const Filiais *filial = nullptr;
    for (const auto &f : app.funcionario->filiais)
        if (f.idFilial == idFilial) {
            filial = &f;
            break;
        }
    if (!filial)
        co_return;
    // Counted only once the branch is found, so an unknown id does not cancel the choice in
    // progress.
    const int escolha = ++_escolhaFilial;
    _filialSelecionada = filial->idFilial;
    // A member without a value empties its field; otherwise the text of the branch shown before
    // would remain and be saved into this one.
    for (const auto &c : camposFilial())
        c.campo->setText((filial->*c.membro).value_or(QString()));
    _perfilOS = filial->perfilOs;
    // Copied because filial points into the employee's list, which may change during the wait
    // below.
    const std::optional<QString> endUf = filial->endUf;
    const std::optional<int> idMunicipio = filial->idMunicipio;
    mostrarFiliais();
    mostrarEscolhas();

    QPointer<ConfigFilialTab> self(this);
    if (!endUf)
        co_return;
    // Loops over a copy of the table: the body suspends, and a reply arriving in getUfs may
    // replace _ufs meanwhile, which would invalidate the iteration.
    for (const auto &[id, uf] : EnderecoServices::Tabela(_ufs))
        if (uf == *endUf) {
            _idUf = id;
            mostrarEscolhas();
            const bool atual = co_await getCidades();
            // Another branch chosen, or other cities asked for, meanwhile: that choice stands.
            if (!self || !atual || escolha != _escolhaFilial)
                co_return;
            // Set after the load, so that the box already holds this UF's cities when it is asked
            // to select one.
            _idCidade = idMunicipio;
            mostrarEscolhas();
        }
}

// The result is ignored because nothing follows the load: _carregarCidades has already shown the
// new table if this request was still the latest.
QCoro::Task<> ConfigFilialTab::escolherUf(int idUf)
{
    _idUf = idUf;
    mostrarEscolhas();
    (void)co_await getCidades();
}

// Street and district are shown as soon as the lookup answers; the city waits for the table of its
// UF and is dropped if a newer city request was sent meanwhile. A failure to load the cities has
// its own message inside getCidades, so the one below is not shown for it.
QCoro::Task<> ConfigFilialTab::buscarCep()
{
    QPointer<ConfigFilialTab> self(this);
    bool falhou = false;
    try {
        const auto cep = co_await EnderecoServices::consultaCep(_cep->text());
        if (!self)
            co_return;
        _endereco->setText(cep.logradouro);
        _bairro->setText(cep.bairro);
        _idUf = cep.idUf;
        mostrarEscolhas();
        const bool atual = co_await getCidades();
        if (!self || !atual)
            co_return;
        _idCidade = cep.idCidade;
        mostrarEscolhas();
    } catch (const std::exception &e) {
        qDebug().noquote() << errorText(e);
        falhou = true;
    }
    if (self && falhou)
        co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao buscar o cep"));
}

// Fills the fields from the company's registration. The data is declared outside the try block so
// that whatever was read before an exception survives it; the fields are filled first and the
// error shown last.
QCoro::Task<> ConfigFilialTab::buscarCnpj()
{
    QPointer<ConfigFilialTab> self(this);
    EnderecoServices::DadosCnpj d;
    QString falha;
    try {
        const auto reply = co_await EnderecoServices::consultarCnpj(_cnpj->text());
        if (!self)
            co_return;
        EnderecoServices::lerDadosCnpj(reply, d, EnderecoServices::LeituraCnpj::Estrita);
    } catch (const std::exception &e) {
        falha = errorText(e);
    }
    if (self) {
        // What was read before a failure is shown.
        const auto mostrar = [](QLineEdit *campo, const std::optional<QString> &v) {
            // A value missing from the reply leaves the field as it is, unlike the choice of a
            // branch, which empties it.
            if (v)
                campo->setText(*v);
        };
        mostrar(_razao, d.razaoSocial);
        mostrar(_fantasia, d.nomeFantasia);
        mostrar(_endereco, d.endereco);
        mostrar(_numero, d.numero);
        mostrar(_complemento, d.complemento);
        mostrar(_bairro, d.bairro);
        mostrar(_cep, d.cep);
        mostrar(_emailContato, d.email);
        if (d.siglaEstado)
            for (const auto &[id, uf] : _ufs)
                if (uf == *d.siglaEstado) {
                    _idUf = id;
                    mostrarEscolhas();
                    // Started without being awaited, so the remaining fields are filled at once
                    // and the loop over _ufs never suspends.
                    launch(_cidadeDoCnpj(d.nomeCidade));
                }
        if (d.inscricaoEstadual) {
            _ie->setText(*d.inscricaoEstadual);
            _ie->setCursorPosition(_ie->text().size());
        }
    }
    if (!falha.isEmpty()) {
        qDebug().noquote() << falha;
        if (self)
            co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao buscar o CNPJ"));
    }
}

// Takes the name by value: the caller does not wait, so its own data may be gone while the cities
// are loading. It uses _carregarCidades directly in order to give a message of its own.
QCoro::Task<> ConfigFilialTab::_cidadeDoCnpj(std::optional<QString> nomeCidade)
{
    QPointer<ConfigFilialTab> self(this);
    bool falhou = false;
    try {
        const bool atual = co_await _carregarCidades();
        if (!self || !atual)
            co_return;
        if (nomeCidade) {
            // The name must equal the table's exactly, including case and accents, for its id to
            // be taken.
            for (const auto &[id, cidade] : _cidades)
                if (cidade == *nomeCidade)
                    _idCidade = id;
            mostrarEscolhas();
        }
    } catch (const AppError &e) {
        qDebug().noquote() << e.textForm();
        falhou = true;
    }
    if (self && falhou)
        co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao tentar setar a cidade"));
}

// Returns the message of the first check that fails, in the order written here, or nothing when
// the form can be sent. The remaining text fields, such as the e-mails and the phones, are
// optional.
std::optional<QString> ConfigFilialTab::primeiraFalha() const
{
    // Makes a test that reads the field when it is run, not when it is built. A text made only of
    // spaces counts as filled.
    const auto preenchido = [](const QLineEdit *campo) { return [campo] { return !campo->text().isEmpty(); }; };
    return FormKit::Checks()
        .require(preenchido(_razao), QStringLiteral("Preencha o campo 'Razão Social'"))
        .require(preenchido(_fantasia), QStringLiteral("Preencha o campo 'Nome Fantasia'"))
        .require(preenchido(_cnpj), QStringLiteral("Preencha o campo 'CNPJ'"))
        .require(preenchido(_ie), QStringLiteral("Preencha o campo 'Inscricao Estadual'"))
        .require(preenchido(_cep), QStringLiteral("Preencha o campo 'CEP'"))
        .require(preenchido(_endereco), QStringLiteral("Preencha o campo 'Endereço'"))
        .require(preenchido(_bairro), QStringLiteral("Preencha o campo 'Bairro'"))
        .require([this] { return _idUf.has_value(); }, QStringLiteral("Selecione uma UF"))
        .require([this] { return _idCidade.has_value(); }, QStringLiteral("Selecione uma cidade"))
        .require(preenchido(_numero), QStringLiteral("Preencha o campo 'Número'"))
        .firstFailure();
}

// Validates, takes a snapshot of the form, sends it and, if that succeeds, applies the same
// snapshot to the branch in AppController, so that memory holds what was sent even if the fields
// changed during the request.
QCoro::Task<> ConfigFilialTab::salvarFilial()
{
    if (const auto erro = primeiraFalha()) {
        co_await showErrorModal(this, *erro);
        co_return;
    }
    // Guards the dereference of _filialSelecionada further down.
    if (!_filialSelecionada)
        co_return;

    // What is saved, taken now: the fields may change while the request runs.
    QList<QPair<std::optional<QString> Filiais::*, QString>> enviados;
    // An ordered object keeps the keys in insertion order, so the body follows camposFilial and
    // ends with city, UF and profile.
    nlohmann::ordered_json corpo = nlohmann::ordered_json::object();
    for (const auto &c : camposFilial()) {
        corpo[c.chave] = s(c.campo->text());
        enviados.append({c.membro, c.campo->text()});
    }
    corpo["idCidade"] = JsonWrite::orNull(_idCidade);
    corpo["idUf"] = JsonWrite::orNull(_idUf);
    corpo["perfilOS"] = JsonWrite::orNull(_perfilOS);
    const int idFilial = *_filialSelecionada;
    const std::optional<int> idCidade = _idCidade;
    // The body carries the UF's id, but the record keeps its letters, so they are looked up now,
    // while _ufs and _idUf still match what is sent.
    const std::optional<QString> siglaUf = EnderecoServices::textoDe(_ufs, _idUf);
    const std::optional<QString> perfil = _perfilOS;

    QPointer<ConfigFilialTab> self(this);
    FormSave::Request pedido(FormSave::Method::put, ApiQuery(QStringLiteral("Filial/Filial")).add("idFilial", idFilial),
                             std::move(corpo), QStringLiteral("Ocorreu um erro ao salvar a empresa"),
                             QStringLiteral("Filial atualizada com sucesso!"));
    const auto salvo = co_await FormSave::save(this, std::move(pedido));
    if (!self || !salvo)
        co_return;
    // The branch is searched for again by id after the wait, as a pointer taken before it might no
    // longer be valid; if the employee has logged out, there is nothing to update.
    auto &app = AppController::instance();
    if (app.funcionario) {
        for (auto &f : app.funcionario->filiais) {
            if (f.idFilial != idFilial)
                continue;
            // An empty field is stored as an empty string, even where the record had no value
            // before; both are shown as an empty field.
            for (const auto &[membro, texto] : enviados)
                f.*membro = texto;
            f.idMunicipio = idCidade;
            f.endUf = siglaUf;
            f.perfilOs = perfil;
            break;
        }
    }
    // Ends the edit: with no branch selected, mostrarFiliais hides the fields until one is chosen
    // again.
    _filialSelecionada.reset();
    mostrarFiliais();
}
