#include "pages/erp/empresa_form.h"

#include "models/json_read.h"
#include "providers/app_controller.h"
#include "core/app_error.h"
#include "services/email_wpp_services.h"
#include "services/error_guard.h"
#include "pages/form_save.h"
#include "services/api_query.h"
#include "services/http_services.h"
#include "widgets/combos_impostos.h"
#include "widgets/form_kit.h"
#include "widgets/definir_impressora_padrao.h"
#include "widgets/icons.h"
#include "widgets/masked_input.h"
#include "widgets/modais.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

using namespace JsonRead;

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

QString L(const char *utf8) { return QString::fromUtf8(utf8); }

// Usuario, Senha
const char *const kNovoLogin = "Novo Login";
const char *const kNovoLogin2 = "Novo Login Novamente";
// Written with decomposed accents (base letter + combining mark), as this system has always
// written it; the same holds for a few of the messages below.
const char *const kCodigo = "Co\u0301digo de Validac\u0327a\u0303o";
const char *const kSenha = "Senha";
const char *const kNovaSenha = "Nova Senha";
const char *const kNovaSenha2 = "Nova Senha Novamente";

// The eight rate fields of the taxes tab.
const char *const kAliqCbs = "Aliquota Cbs";
const char *const kAliqIbsEst = "Aliquota Ibs Estadual";
const char *const kAliqIbsMun = "Aliquota Ibs Municipal";
const char *const kAliqIcms = "Aliquota de ICMS %";
const char *const kIva = "IVA %";
const char *const kAliqIpi = "Alíquota de IPI (%)";
const char *const kAliqPis = "Alíquota de PIS (%)";
const char *const kAliqCofins = "Alíquota de COFINS (%)";

// The ten choices of the taxes tab.
const char *const kCstCbs = "CST CBS";
const char *const kCbsClass = "CBS Classificação";
const char *const kCfopEst = "CFOP Estadual";
const char *const kCfopInter = "CFOP Interestadual";
const char *const kCsosn = "CSOSN";
const char *const kCstIcms = "CST ICMS";
const char *const kOrigemIcms = "Origem do ICMS";
const char *const kSitIpi = "Situação Tributária do IPI";
const char *const kSitPis = "Situação Tributária do PIS";
const char *const kSitCofins = "Situação Tributária do COFINS";

QString duasCasas(const std::optional<double> &valor)
{
    return QString::number(valor.value_or(0.0), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}


std::string s(const QString &t) { return t.toStdString(); }

// A code or a number as the body sends it: null when there is none.
nlohmann::ordered_json comoJson(const std::optional<QString> &v) { return v ? nlohmann::ordered_json(v->toStdString()) : nullptr; }
nlohmann::ordered_json comoJson(const std::optional<int> &v) { return v ? nlohmann::ordered_json(*v) : nullptr; }

// "0" among the organisation's defaults stands for none.
std::optional<QString> zeroENenhum(const std::optional<QString> &v)
{
    if (v && *v == QStringLiteral("0"))
        return std::nullopt;
    return v;
}

QPushButton *botao(const QString &texto, Icons::Kind icone, QWidget *parent)
{
    auto *b = new QPushButton(Icons::icon(icone, parent->palette().color(QPalette::ButtonText)), texto, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(36);
    return b;
}

// A label above a field, as every tab shows it.
QWidget *comRotulo(const QString &label, QWidget *campo, QWidget *parent)
{
    auto *field = new FormKit::LabelledField(label, campo, parent);
    field->caption()->setStyleSheet(QStringLiteral("color: palette(text); font-size: 12px;"));
    return field;
}

QComboBox *escolha(const QString &label, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(label);
    box->setAccessibleName(label);
    box->setPlaceholderText(QString());
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(10);
    box->view()->setTextElideMode(Qt::ElideRight);
    return box;
}


QScrollArea *rolavel(QWidget *page)
{
    auto *scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    return scroll;
}


} // namespace

// ---------------------------------------------------------------- The page

ConfigTarvicoForm::ConfigTarvicoForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("configTarvicoForm"));

    auto *v = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout();
    _versao = new QLabel(this);
    _versao->setObjectName(QStringLiteral("versao"));
    _versao->setAlignment(Qt::AlignCenter);
    QFont f = _versao->font();
    f.setPixelSize(15);
    _versao->setFont(f);
    auto *impressora = botao(QStringLiteral("Definir Impressora"), Icons::printer, this);
    impressora->setObjectName(QStringLiteral("definirImpressora"));
    connect(impressora, &QPushButton::clicked, this, [this] { DefinirImpressoraPadrao::show(this); });
    topo->addStretch();
    topo->addWidget(_versao, 1);
    topo->addWidget(impressora);
    v->addLayout(topo);

    _filial = new ConfigFilialTab();
    _usuario = new ConfigUsuarioTab();
    _senha = new ConfigSenhaTab();
    _imposto = new ConfigImpostoTab();
    _tabs = new QTabWidget(this);
    _tabs->setObjectName(QStringLiteral("abasConfiguracao"));
    const QColor corIcone = palette().color(QPalette::WindowText);
    _tabs->addTab(rolavel(_filial), Icons::icon(Icons::home, corIcone), QStringLiteral("Filial"));
    _tabs->addTab(rolavel(_usuario), Icons::icon(Icons::person, corIcone), QStringLiteral("Usuario"));
    _tabs->addTab(rolavel(_senha), Icons::icon(Icons::lock, corIcone), QStringLiteral("Senha"));
    _tabs->addTab(rolavel(_imposto), Icons::icon(Icons::apps, corIcone),
                  QStringLiteral("Config Padão de Imposto"));
    v->addWidget(_tabs, 1);

    loadAppVersion();
    launch(_filial->getUfs());
    launch(_imposto->carregarImpostos());
}

void ConfigTarvicoForm::loadAppVersion()
{
    _versao->setText(QStringLiteral("Versão do app: ") + QCoreApplication::applicationVersion());
}

QLineEdit *ConfigTarvicoForm::campo(const QString &label) const { return findChild<QLineEdit *>(label); }

QWidget *ConfigTarvicoForm::_buildTextField(const QString &label, QLineEdit *field, const CampoOpcoes &opcoes)
{
    field->setObjectName(label);
    field->setMinimumHeight(34);
    if (opcoes.keyboardType != Qt::ImhNone)
        field->setInputMethodHints(opcoes.keyboardType);
    if (opcoes.obscureText)
        field->setEchoMode(QLineEdit::Password);
    field->setReadOnly(opcoes.readOnly);
    if (!opcoes.formatter.isEmpty())
        new MaskFormatter(field, opcoes.formatter);
    return comRotulo(label, field, field->parentWidget());
}

namespace {

using CampoOpcoes = ConfigTarvicoForm::CampoOpcoes;

QWidget *campoTexto(const char *label, QLineEdit *&campo, QWidget *parent, const CampoOpcoes &opcoes = {})
{
    campo = new QLineEdit(parent);
    return ConfigTarvicoForm::_buildTextField(L(label), campo, opcoes);
}

} // namespace

// ---------------------------------------------------------------- Filial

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
    FormKit::onChosen<QString>(_perfilBox, this, [this](QString perfil) {
        _perfilOS = perfil.isEmpty() ? std::nullopt : std::optional<QString>(perfil);
    });
    g->addWidget(comRotulo(QStringLiteral("Perfil OS"), _perfilBox, w), row++, 0, 1, 2);

    _ufBox = escolha(QStringLiteral("UF"), w);
    FormKit::onChosen<int>(_ufBox, this, [this](int idUf) { launch(escolherUf(idUf)); });
    g->addWidget(comRotulo(QStringLiteral("UF"), _ufBox, w), row++, 0, 1, 2);
    _cidadeBox = escolha(QStringLiteral("Cidade"), w);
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
    mostrarFiliais();
}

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

void ConfigFilialTab::mostrarFiliais()
{
    FormKit::Choices<int> filiais;
    const auto &app = AppController::instance();
    if (app.funcionario)
        for (const auto &f : app.funcionario->filiais)
            filiais.append({f.nomeFantasia.value_or(QString()), f.idFilial});
    FormKit::fill(_filialBox, filiais, _filialSelecionada);
    _filialCampos->setVisible(_filialSelecionada.has_value());
}

void ConfigFilialTab::mostrarEscolhas()
{
    FormKit::selectValue(_perfilBox, QVariant(_perfilOS.value_or(QString())));
    const auto entradas = [](const EnderecoServices::Tabela &tabela) {
        FormKit::Choices<int> e;
        for (const auto &[id, nome] : tabela)
            e.append({nome, id});
        return e;
    };
    FormKit::fill(_ufBox, entradas(_ufs), _idUf);
    FormKit::fill(_cidadeBox, entradas(_cidades), _idCidade);
}

QCoro::Task<> ConfigFilialTab::getUfs()
{
    QPointer<ConfigFilialTab> self(this);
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

QCoro::Task<> ConfigFilialTab::_carregarCidades()
{
    if (!_idUf)
        co_return;
    const QString sigla = EnderecoServices::textoDe(_ufs, _idUf).value_or(QString());
    QPointer<ConfigFilialTab> self(this);
    auto cidades = co_await EnderecoServices::listaCidades(sigla);
    if (!self)
        co_return;
    _cidades = std::move(cidades);
    mostrarEscolhas();
}

QCoro::Task<> ConfigFilialTab::getCidades()
{
    QPointer<ConfigFilialTab> self(this);
    bool falhou = false;
    try {
        co_await _carregarCidades();
    } catch (const AppError &e) {
        qDebug().noquote() << e.textForm();
        falhou = true;
    }
    if (self && falhou)
        co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao buscar as cidades"));
}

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
    _filialSelecionada = filial->idFilial;
    for (const auto &c : camposFilial())
        c.campo->setText((filial->*c.membro).value_or(QString()));
    _perfilOS = filial->perfilOs;
    const std::optional<QString> endUf = filial->endUf;
    const std::optional<int> idMunicipio = filial->idMunicipio;
    mostrarFiliais();
    mostrarEscolhas();

    QPointer<ConfigFilialTab> self(this);
    if (!endUf)
        co_return;
    for (const auto &[id, uf] : EnderecoServices::Tabela(_ufs))
        if (uf == *endUf) {
            _idUf = id;
            mostrarEscolhas();
            co_await getCidades();
            if (!self)
                co_return;
            _idCidade = idMunicipio;
            mostrarEscolhas();
        }
}

QCoro::Task<> ConfigFilialTab::escolherUf(int idUf)
{
    _idUf = idUf;
    mostrarEscolhas();
    co_await getCidades();
}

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
        co_await getCidades();
        if (!self)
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

QCoro::Task<> ConfigFilialTab::_cidadeDoCnpj(std::optional<QString> nomeCidade)
{
    QPointer<ConfigFilialTab> self(this);
    bool falhou = false;
    try {
        co_await _carregarCidades();
        if (!self)
            co_return;
        if (nomeCidade) {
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

std::optional<QString> ConfigFilialTab::primeiraFalha() const
{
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

QCoro::Task<> ConfigFilialTab::salvarFilial()
{
    if (const auto erro = primeiraFalha()) {
        co_await showErrorModal(this, *erro);
        co_return;
    }
    if (!_filialSelecionada)
        co_return;

    // What is saved, taken now: the fields may change while the request runs.
    QList<QPair<std::optional<QString> Filiais::*, QString>> enviados;
    nlohmann::ordered_json corpo = nlohmann::ordered_json::object();
    for (const auto &c : camposFilial()) {
        corpo[c.chave] = s(c.campo->text());
        enviados.append({c.membro, c.campo->text()});
    }
    corpo["idCidade"] = comoJson(_idCidade);
    corpo["idUf"] = comoJson(_idUf);
    corpo["perfilOS"] = comoJson(_perfilOS);
    const int idFilial = *_filialSelecionada;
    const std::optional<int> idCidade = _idCidade;
    const std::optional<QString> siglaUf = EnderecoServices::textoDe(_ufs, _idUf);
    const std::optional<QString> perfil = _perfilOS;

    QPointer<ConfigFilialTab> self(this);
    FormSave::Request pedido(FormSave::Method::put, ApiQuery(QStringLiteral("Filial/Filial")).add("idFilial", idFilial),
                             std::move(corpo), QStringLiteral("Ocorreu um erro ao salvar a empresa"),
                             QStringLiteral("Filial atualizada com sucesso!"));
    const auto salvo = co_await FormSave::save(this, std::move(pedido));
    if (!self || !salvo)
        co_return;
    auto &app = AppController::instance();
    if (app.funcionario) {
        for (auto &f : app.funcionario->filiais) {
            if (f.idFilial != idFilial)
                continue;
            for (const auto &[membro, texto] : enviados)
                f.*membro = texto;
            f.idMunicipio = idCidade;
            f.endUf = siglaUf;
            f.perfilOs = perfil;
            break;
        }
    }
    _filialSelecionada.reset();
    mostrarFiliais();
}

// ---------------------------------------------------------------- Usuario

ConfigUsuarioTab::ConfigUsuarioTab(QWidget *parent) : QWidget(parent)
{
    _codigoValidacao = QRandomGenerator::system()->bounded(10000, 100000);
    auto *v = new QVBoxLayout(this);
    v->addWidget(campoTexto(kNovoLogin, _novoLogin, this, {QString(), Qt::ImhEmailCharactersOnly}));
    v->addWidget(campoTexto(kNovoLogin2, _novoLogin2, this, {QString(), Qt::ImhEmailCharactersOnly}));
    auto *h = new QHBoxLayout();
    h->addWidget(campoTexto(kCodigo, _codigo, this, {QString(), Qt::ImhDigitsOnly}), 1);
    auto *enviar = botao(QStringLiteral("Enviar Código"), Icons::send, this);
    connect(enviar, &QPushButton::clicked, this, [this] { launch(enviarCod()); });
    h->addWidget(enviar, 0, Qt::AlignBottom);
    v->addLayout(h);
    connect(_codigo, &QLineEdit::textChanged, this, &ConfigUsuarioTab::codigoEditado);
    _codigoValidadoLinha = new QLabel(QStringLiteral("O codigo foi validado com sucesso!"), this);
    _codigoValidadoLinha->setObjectName(QStringLiteral("codigoValidado"));
    _codigoValidadoLinha->setStyleSheet(QStringLiteral("color: #2E7D32; font-weight: 600;"));
    _codigoValidadoLinha->setVisible(false);
    v->addWidget(_codigoValidadoLinha);
    auto *salvar = botao(QStringLiteral("Salvar"), Icons::save, this);
    salvar->setObjectName(QStringLiteral("salvarLogin"));
    connect(salvar, &QPushButton::clicked, this, [this] { launch(handleSalvar()); });
    v->addWidget(salvar);
    v->addStretch();
}

void ConfigUsuarioTab::codigoEditado(const QString &texto)
{
    if (texto == QString::number(_codigoValidacao))
        _codigoValidado = true;
    else if (_codigoValidado)
        _codigoValidado = false;
    _codigoValidadoLinha->setVisible(_codigoValidado);
}

std::optional<QString> ConfigUsuarioTab::loginFalha() const
{
    return FormKit::Checks()
        .require([this] { return _novoLogin->text() == _novoLogin2->text(); }, QStringLiteral("O login deve ser igual!"))
        .require([this] { return !_novoLogin->text().isEmpty(); }, QStringLiteral("O login deve ser preenchido!"))
        .firstFailure();
}

QCoro::Task<> ConfigUsuarioTab::enviarCod()
{
    if (const auto erro = loginFalha()) {
        co_await showErrorModal(this, *erro);
        co_return;
    }
    const QString novo = _novoLogin->text();
    QPointer<ConfigUsuarioTab> self(this);
    auto espera = showLoadingModal(this);
    bool falhou = false;
    try {
        auto corpo = EmailWpp::corpoCodigoValidacao(novo, _codigoValidacao);
        co_await EmailWpp::enviarEmail(std::move(corpo));
    } catch (const AppError &e) {
        qDebug().noquote() << e.textForm();
        falhou = true;
    }
    espera.close();
    if (!self)
        co_return;
    if (falhou) {
        co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao tentar enviar o email"));
        co_return;
    }
    _loginCodigoEnviado = novo;
    showSuccessModal(this, QStringLiteral("Codigo enviado com sucesso!"));
}

QCoro::Task<> ConfigUsuarioTab::handleSalvar()
{
    const QString novo = _novoLogin->text();
    // The code must have been sent to this very login and typed back.
    const auto erro = FormKit::Checks()
                          .add([this] { return loginFalha(); })
                          .require([&] { return _codigoValidado && _loginCodigoEnviado && novo == *_loginCodigoEnviado; },
                                   QStringLiteral("O codigo de validac\u0327a\u0303o na\u0303o foi validado!"))
                          .firstFailure();
    if (erro) {
        co_await showErrorModal(this, *erro);
        co_return;
    }
    auto &app = AppController::instance();
    if (!app.funcionario)
        co_return;
    nlohmann::ordered_json corpo = nlohmann::ordered_json::object();
    corpo["loginAntigo"] = s(app.funcionario->login);
    corpo["loginNovo"] = s(novo);

    QPointer<ConfigUsuarioTab> self(this);
    FormSave::Request pedido(FormSave::Method::put,
                             ApiQuery(QStringLiteral("Funcionarios/Funcionarios")).add("idFuncionario", app.funcionario->idFuncionario),
                             std::move(corpo), QStringLiteral("Ocorreu um erro ao tentar atualizar o funcionario"),
                             QStringLiteral("Funcionario atualizado com sucesso!"));
    const auto salvo = co_await FormSave::save(this, std::move(pedido));
    if (!self || !salvo)
        co_return;
    if (auto &funcionario = AppController::instance().funcionario)
        funcionario->login = novo;
    _novoLogin->clear();
    _novoLogin2->clear();
    _codigo->clear();
    _codigoValidacao = QRandomGenerator::system()->bounded(10000, 100000);
    _codigoValidado = false;
    _codigoValidadoLinha->setVisible(false);
}

// ---------------------------------------------------------------- Senha

ConfigSenhaTab::ConfigSenhaTab(QWidget *parent) : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    const CampoOpcoes oculto{QString(), Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText, true, false};
    v->addWidget(campoTexto(kSenha, _senha, this, oculto));
    auto *divisor = new QFrame(this);
    divisor->setFrameShape(QFrame::HLine);
    v->addWidget(divisor);
    auto *h = new QHBoxLayout();
    h->addWidget(campoTexto(kNovaSenha, _novaSenha, this, oculto));
    h->addWidget(campoTexto(kNovaSenha2, _novaSenha2, this, oculto));
    v->addLayout(h);
    auto *salvar = botao(QStringLiteral("Salvar"), Icons::save, this);
    salvar->setObjectName(QStringLiteral("salvarSenha"));
    connect(salvar, &QPushButton::clicked, this, [this] { launch(handleSalvar()); });
    v->addWidget(salvar);
    v->addStretch();
}

QCoro::Task<> ConfigSenhaTab::handleSalvar()
{
    const QString senha = _senha->text();
    const QString nova = _novaSenha->text();
    const auto erro = FormKit::Checks()
                          .require([&] { return _novaSenha2->text() == nova; }, QStringLiteral("A nova senha deve ser igual!"))
                          .require([&] { return !senha.isEmpty(); }, QStringLiteral("A senha deve ser preenchida!"))
                          .require([&] { return nova.size() >= 3; }, QStringLiteral("A nova senha deve ter pelo menos 3 caracteres!"))
                          .firstFailure();
    if (erro) {
        co_await showErrorModal(this, *erro);
        co_return;
    }
    auto &app = AppController::instance();
    if (!app.funcionario)
        co_return;
    // Carries passwords: HttpService leaves such bodies out of the debug console.
    nlohmann::ordered_json corpo = nlohmann::ordered_json::object();
    corpo["loginAntigo"] = s(app.funcionario->login);
    corpo["senhaAntiga"] = s(senha);
    corpo["novaSenha"] = s(nova);

    QPointer<ConfigSenhaTab> self(this);
    FormSave::Request pedido(FormSave::Method::put,
                             ApiQuery(QStringLiteral("Funcionarios/Funcionarios")).add("idFuncionario", app.funcionario->idFuncionario),
                             std::move(corpo), QStringLiteral("Ocorreu um erro ao tentar atualizar o funcionario"),
                             QStringLiteral("Funcionario atualizado com sucesso!"));
    const auto salvo = co_await FormSave::save(this, std::move(pedido));
    if (!self || !salvo)
        co_return;
    _senha->clear();
    _novaSenha->clear();
    _novaSenha2->clear();
}

// ---------------------------------------------------------------- Impostos

ConfigImpostoTab::ConfigImpostoTab(QWidget *parent) : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    const auto texto = [this, v](const char *label, QComboBox *&box, std::optional<QString> &valor) {
        box = escolha(L(label), this);
        // An entry without its code stands for none.
        FormKit::onChosen<QString>(box, this, [&valor](QString codigo) {
            valor = codigo.isEmpty() ? std::nullopt : std::optional<QString>(codigo);
        });
        v->addWidget(comRotulo(L(label), box, this));
    };
    const auto numero = [this, v](const char *label, QComboBox *&box, std::optional<int> &valor) {
        box = escolha(L(label), this);
        FormKit::onChosen<int>(box, this, [&valor](int id) { valor = id; });
        v->addWidget(comRotulo(L(label), box, this));
    };
    const auto taxa = [this](const char *label, QLineEdit *&campo, Qt::InputMethodHints teclado) {
        return campoTexto(label, campo, this, {QString(), teclado});
    };
    const auto titulo = [this, v](const QString &t) {
        auto *l = new QLabel(t, this);
        QFont f = l->font();
        f.setBold(true);
        f.setPixelSize(15);
        l->setFont(f);
        v->addWidget(l);
    };
    texto(kCstCbs, _cstCbsBox, _cstCbs);
    texto(kCbsClass, _cbsClassBox, _cbsClass);
    v->addWidget(taxa(kAliqCbs, _aliqCbs, Qt::ImhFormattedNumbersOnly));
    v->addWidget(taxa(kAliqIbsEst, _aliqIbsEst, Qt::ImhFormattedNumbersOnly));
    v->addWidget(taxa(kAliqIbsMun, _aliqIbsMun, Qt::ImhFormattedNumbersOnly));
    auto *h = new QHBoxLayout();
    h->addWidget(taxa(kAliqIcms, _aliqIcms, Qt::ImhDigitsOnly));
    h->addWidget(taxa(kIva, _iva, Qt::ImhDigitsOnly));
    v->addLayout(h);
    texto(kCfopEst, _cfopEstBox, _cfopEst);
    texto(kCfopInter, _cfopInterBox, _cfopInter);
    numero(kCsosn, _csosnBox, _csosn);
    numero(kCstIcms, _cstIcmsBox, _cstIcms);
    numero(kOrigemIcms, _origemIcmsBox, _origemIcms);
    titulo(QStringLiteral("IPI"));
    numero(kSitIpi, _sitIpiBox, _sitIpi);
    v->addWidget(taxa(kAliqIpi, _aliqIpi, Qt::ImhNone));
    titulo(QStringLiteral("PIS / COFINS"));
    numero(kSitPis, _sitPisBox, _sitPis);
    v->addWidget(taxa(kAliqPis, _aliqPis, Qt::ImhNone));
    numero(kSitCofins, _sitCofinsBox, _sitCofins);
    v->addWidget(taxa(kAliqCofins, _aliqCofins, Qt::ImhNone));
    auto *salvar = botao(QStringLiteral("Salvar"), Icons::save, this);
    salvar->setObjectName(QStringLiteral("salvarImpostos"));
    connect(salvar, &QPushButton::clicked, this, [this] { launch(salvarImpostos()); });
    v->addWidget(salvar);
    v->addStretch();
    copiarPadroesImposto();
}

void ConfigImpostoTab::copiarPadroesImposto()
{
    const auto &app = AppController::instance();
    const Organizacao org = app.funcionario ? app.funcionario->organizacao : Organizacao{};
    _aliqCbs->setText(duasCasas(org.padraoCbsibsaliquotaCbs));
    _aliqIbsEst->setText(duasCasas(org.padraoCbsibsaliquotaIbsestadual));
    _aliqIbsMun->setText(duasCasas(org.padraoCbsibsaliquotaIbsmunicipal));
    _aliqIcms->setText(duasCasas(org.padraoImpostoValorAliquotaIcms));
    _iva->setText(duasCasas(org.padraoImpostoIva));
    _aliqIpi->setText(duasCasas(org.padraoImpostoAliquotaIpi));
    _aliqPis->setText(duasCasas(org.padraoAliquotaPis));
    _aliqCofins->setText(duasCasas(org.padraoAliquotaCofins));
    _cstCbs = zeroENenhum(org.padraoCbsibscst);
    _cbsClass = zeroENenhum(org.padraoCbsibsclassificacao);
    _cfopEst = org.padraoCfopestadual;
    _cfopInter = org.padraoCfopinterEstadual;
    _csosn = org.padraoImpostoCsosn;
    _cstIcms = org.padraoImpostoCst;
    _origemIcms = org.padraoImpostoOrigemIcms;
    _sitIpi = org.padraoImpostoIpi;
    _sitPis = org.padraoImpostoPis;
    _sitCofins = org.padraoImpostoCofins;
    mostrarEntradasImposto();
}

QCoro::Task<> ConfigImpostoTab::carregarImpostos()
{
    QPointer<ConfigImpostoTab> self(this);
    bool falhou = false;
    try {
        auto impostos = co_await Impostos::load();
        if (!self)
            co_return;
        _impostos = std::move(impostos);
        mostrarEntradasImposto();
    } catch (const std::exception &e) {
        qDebug().noquote() << errorText(e);
        falhou = true;
    }
    if (self && falhou)
        co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao buscar os impostos"));
}

void ConfigImpostoTab::mostrarEntradasImposto()
{
    const FormKit::FillOptions dicas{true};
    const QString semDescricao = QStringLiteral("Sem Descricao");
    FormKit::Choices<QString> e;
    for (const auto &r : _impostos.cbsCts)
        e.append({r.descricaoCst.value_or(semDescricao), r.codigoCst.value_or(QString())});
    FormKit::fill(_cstCbsBox, e, _cstCbs, dicas);
    e.clear();
    for (const auto &r : _impostos.cbsClassTrib)
        e.append({r.descricaoClassificacao.value_or(semDescricao), r.codigoClassificacao.value_or(QString())});
    FormKit::fill(_cbsClassBox, e, _cbsClass, dicas);
    const CombosImpostos::Combos combos{_cfopEstBox, _cfopInterBox, _csosnBox, _cstIcmsBox,
                                        _origemIcmsBox, _sitIpiBox, _sitPisBox, _sitCofinsBox};
    CombosImpostos::preencher(combos, _impostos, {_cfopEst, _cfopInter, _csosn, _cstIcms, _origemIcms, _sitIpi, _sitPis, _sitCofins},
                              dicas);
}

QCoro::Task<> ConfigImpostoTab::salvarImpostos()
{
    // A rate is typed with a decimal comma. An empty field clears the default (null); any
    // other text that is no number is refused rather than sent as null, which would wipe
    // the saved rate without the user meaning to.
    std::optional<QString> invalido;
    const auto taxa = [&invalido](const QLineEdit *campo) -> nlohmann::ordered_json {
        const QString t = campo->text();
        if (t.isEmpty())
            return nullptr;
        QString normal = t;
        normal.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double v = normal.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v)) {
            if (!invalido)
                invalido = campo->accessibleName();
            return nullptr;
        }
        return v;
    };

    nlohmann::ordered_json corpo = nlohmann::ordered_json::object();
    corpo["aliquotaIcms"] = taxa(_aliqIcms);
    corpo["iva"] = taxa(_iva);
    corpo["cfopEstadual"] = comoJson(_cfopEst);
    corpo["cfopInterestadual"] = comoJson(_cfopInter);
    corpo["csosn"] = comoJson(_csosn);
    corpo["cstIcms"] = comoJson(_cstIcms);
    corpo["origemIcms"] = comoJson(_origemIcms);
    corpo["sitIpi"] = comoJson(_sitIpi);
    corpo["aliquotaIpi"] = taxa(_aliqIpi);
    corpo["sitPis"] = comoJson(_sitPis);
    corpo["aliquotaPis"] = taxa(_aliqPis);
    corpo["sitCofins"] = comoJson(_sitCofins);
    corpo["aliquotaCofins"] = taxa(_aliqCofins);
    corpo["cstCbs"] = comoJson(_cstCbs);
    corpo["cbsClassTrib"] = comoJson(_cbsClass);
    corpo["cbsAliquota"] = taxa(_aliqCbs);
    corpo["ibsEstadualAliquota"] = taxa(_aliqIbsEst);
    corpo["ibsMunicipalAliquota"] = taxa(_aliqIbsMun);

    QPointer<ConfigImpostoTab> self(this);
    if (invalido) {
        co_await showErrorModal(this, QStringLiteral("O campo '") + *invalido + QStringLiteral("' não contém um número válido"));
        co_return;
    }
    const bool confirmado =
        co_await askConfirm(this, QStringLiteral("Deseja realmente salvar as configurac\u0327o\u0303es de imposto padra\u0303o?"));
    if (!self || !confirmado)
        co_return;

    const QString caminho = QStringLiteral("Organizacao/OrganizacaoPadraoImposto");
    FormSave::Request pedido(FormSave::Method::put, caminho, std::move(corpo),
                             QStringLiteral("Ocorreu um erro ao salvar as configurac\u0327o\u0303es de imposto padra\u0303o"));
    const auto salvo = co_await FormSave::save(this, std::move(pedido));
    if (!self || !salvo)
        co_return;

    // The save is done; the refresh only brings the defaults the server keeps back into memory.
    bool refreshFalhou = false;
    try {
        const auto reply = co_await HttpService().get(caminho);
        if (!self)
            co_return;
        const auto &o = object(reply);
        auto &app = AppController::instance();
        if (app.funcionario) {
            auto &org = app.funcionario->organizacao;
            org.padraoImpostoValorAliquotaIcms = optReal(o, "padraoImpostoValorAliquotaIcms");
            org.padraoImpostoIva = optReal(o, "padraoImpostoIva");
            org.padraoCfopestadual = optText(o, "padraoCfopestadual");
            org.padraoCfopinterEstadual = optText(o, "padraoCfopinterEstadual");
            org.padraoImpostoCsosn = optInt(o, "padraoImpostoCsosn");
            org.padraoImpostoCst = optInt(o, "padraoImpostoCst");
            org.padraoImpostoOrigemIcms = optInt(o, "padraoImpostoOrigemIcms");
            org.padraoImpostoIpi = optInt(o, "padraoImpostoIpi");
            org.padraoImpostoAliquotaIpi = optReal(o, "padraoImpostoAliquotaIpi");
            org.padraoImpostoPis = optInt(o, "padraoImpostoPis");
            org.padraoAliquotaPis = optReal(o, "padraoAliquotaPis");
            org.padraoImpostoCofins = optInt(o, "padraoImpostoCofins");
            org.padraoAliquotaCofins = optReal(o, "padraoAliquotaCofins");
        }
    } catch (const std::exception &e) {
        qDebug().noquote() << errorText(e);
        refreshFalhou = true;
    }
    if (!self)
        co_return;
    if (refreshFalhou) {
        co_await showErrorModal(this, QStringLiteral("As configurações de imposto padrão foram salvas, mas ocorreu um erro ao "
                                                     "recarregá-las. Abra a página novamente para ver os valores salvos."));
        co_return;
    }
    showSuccessModal(this, QStringLiteral("Configurac\u0327o\u0303es salvas com sucesso!"));
}
