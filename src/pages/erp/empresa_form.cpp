#include "pages/erp/empresa_form.h"

#include "models/json_read.h"
#include "providers/app_controller.h"
#include "core/app_error.h"
#include "services/email_wpp_services.h"
#include "services/error_guard.h"
#include "services/http_services.h"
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
#include <QStyle>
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

QVariant texto(const std::optional<QString> &v, bool zeroENenhum = false)
{
    if (!v || (zeroENenhum && *v == QStringLiteral("0")))
        return {};
    return *v;
}

QVariant inteiro(const std::optional<int> &v) { return v ? QVariant(*v) : QVariant(); }

nlohmann::ordered_json comoJson(const QVariant &v)
{
    if (!v.isValid())
        return nullptr;
    if (v.typeId() == QMetaType::Int)
        return v.toInt();
    return v.toString().toStdString();
}

nlohmann::ordered_json comoJson(const std::optional<int> &v) { return v ? nlohmann::ordered_json(*v) : nullptr; }

std::string s(const QString &t) { return t.toStdString(); }

QPushButton *botao(const QString &texto, QStyle::StandardPixmap icone, QWidget *parent)
{
    auto *b = new QPushButton(parent->style()->standardIcon(icone), texto, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(36);
    return b;
}

QLabel *rotulo(const QString &t, QWidget *parent)
{
    auto *l = new QLabel(t, parent);
    l->setStyleSheet(QStringLiteral("color: palette(text); font-size: 12px;"));
    return l;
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

QWidget *comRotulo(const QString &label, QWidget *campo, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addWidget(rotulo(label, w));
    v->addWidget(campo);
    return w;
}

QScrollArea *rolavel(QWidget *page)
{
    auto *scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    return scroll;
}

// Selects the entry whose value equals `valor`; none selected when no entry has it.
void selecionar(QComboBox *box, const QVariant &valor)
{
    int index = -1;
    if (valor.isValid())
        for (int i = 0; i < box->count(); ++i)
            if (box->itemData(i) == valor) {
                index = i;
                break;
            }
    box->setCurrentIndex(index);
}

} // namespace

ConfigTarvicoForm::ConfigTarvicoForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("configTarvicoForm"));
    _codigoValidacao = QRandomGenerator::system()->bounded(10000, 100000);

    auto *v = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout();
    _versao = new QLabel(this);
    _versao->setObjectName(QStringLiteral("versao"));
    _versao->setAlignment(Qt::AlignCenter);
    QFont f = _versao->font();
    f.setPixelSize(15);
    _versao->setFont(f);
    auto *impressora = botao(QStringLiteral("Definir Impressora"), QStyle::SP_ComputerIcon, this);
    impressora->setObjectName(QStringLiteral("definirImpressora"));
    impressora->setIcon(Icons::icon(Icons::printer, palette().color(QPalette::ButtonText)));
    connect(impressora, &QPushButton::clicked, this, [this] { DefinirImpressoraPadrao::show(this); });
    topo->addStretch();
    topo->addWidget(_versao, 1);
    topo->addWidget(impressora);
    v->addLayout(topo);

    _tabs = new QTabWidget(this);
    _tabs->setObjectName(QStringLiteral("abasConfiguracao"));
    const QColor corIcone = palette().color(QPalette::WindowText);
    _tabs->addTab(rolavel(_buildFilialConfig()), Icons::icon(Icons::home, corIcone), QStringLiteral("Filial"));
    _tabs->addTab(rolavel(_buildFuncionarioConfig()), Icons::icon(Icons::person, corIcone), QStringLiteral("Usuario"));
    _tabs->addTab(rolavel(_buildSenhaConfig()), Icons::icon(Icons::lock, corIcone), QStringLiteral("Senha"));
    _tabs->addTab(rolavel(_buildConfigImpostoPadrao()), Icons::icon(Icons::apps, corIcone),
                  QStringLiteral("Config Padão de Imposto"));
    v->addWidget(_tabs, 1);

    loadAppVersion();
    launch(getUfs());
    launch(carregarImpostos());
    copiarPadroesImposto();
}

void ConfigTarvicoForm::loadAppVersion()
{
    _versao->setText(QStringLiteral("Versão do app: ") + QCoreApplication::applicationVersion());
}

QLineEdit *ConfigTarvicoForm::campo(const QString &label) const { return _campos.value(label); }

QWidget *ConfigTarvicoForm::_buildTextField(const QString &label, QLineEdit *field, const CampoOpcoes &opcoes)
{
    field->setObjectName(label);
    field->setAccessibleName(label);
    field->setMinimumHeight(34);
    if (opcoes.keyboardType != Qt::ImhNone)
        field->setInputMethodHints(opcoes.keyboardType);
    if (opcoes.obscureText)
        field->setEchoMode(QLineEdit::Password);
    field->setReadOnly(opcoes.readOnly);
    if (!opcoes.formatter.isEmpty())
        new MaskFormatter(field, opcoes.formatter);
    _campos.insert(label, field);
    return comRotulo(label, field, field->parentWidget());
}

QCoro::Task<bool> ConfigTarvicoForm::salvarAba(QString caminho, nlohmann::ordered_json corpo, QString textoErro,
                                              QString textoSucesso, Callback salvo)
{
    QPointer<ConfigTarvicoForm> self(this);
    auto espera = showLoadingModal(this);
    bool falhou = false;
    try {
        co_await HttpService().put(caminho, std::move(corpo));
    } catch (const AppError &e) {
        qDebug().noquote() << e.textForm();
        falhou = true;
    }
    espera.close();
    if (!self)
        co_return false;
    if (falhou) {
        co_await showErrorModal(this, textoErro);
        co_return false;
    }
    if (salvo)
        salvo();
    if (!textoSucesso.isEmpty())
        showSuccessModal(this, textoSucesso);
    co_return true;
}

// ---------------------------------------------------------------- Filial

QWidget *ConfigTarvicoForm::_buildFilialConfig()
{
    auto *page = new QWidget();
    auto *v = new QVBoxLayout(page);
    _filialBox = escolha(QStringLiteral("Filial"), page);
    v->addWidget(comRotulo(QStringLiteral("Filial"), _filialBox, page));
    connect(_filialBox, &QComboBox::activated, this, [this](int index) {
        launch(escolherFilial(_filialBox->itemData(index).toInt()));
    });

    _filialCampos = new QWidget(page);
    auto *g = new QGridLayout(_filialCampos);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(12);
    auto *w = _filialCampos;
    const auto campoDe = [this, w](const char *label, CampoOpcoes o = {}) {
        return _buildTextField(L(label), new QLineEdit(w), o);
    };
    int row = 0;
    g->addWidget(campoDe(kRazao, {QString(), Qt::ImhNone, false, true}), row++, 0, 1, 2);
    g->addWidget(campoDe(kFantasia, {QString(), Qt::ImhNone, false, true}), row++, 0, 1, 2);
    g->addWidget(campoDe(kIdentificacao), row++, 0, 1, 2);
    {
        auto *h = new QHBoxLayout();
        h->addWidget(campoDe(kCnpj, {QStringLiteral("##.###.###/####-##"), Qt::ImhDigitsOnly}), 1);
        auto *b = botao(QStringLiteral("Buscar CNPJ"), QStyle::SP_FileDialogContentsView, w);
        connect(b, &QPushButton::clicked, this, [this] { launch(buscarCnpj()); });
        h->addWidget(b, 0, Qt::AlignBottom);
        g->addLayout(h, row++, 0, 1, 2);
    }
    g->addWidget(campoDe(kIe, {QString(), Qt::ImhDigitsOnly}), row, 0);
    g->addWidget(campoDe(kIm, {QString(), Qt::ImhDigitsOnly}), row++, 1);
    g->addWidget(campoDe(kFone, {QString(), Qt::ImhDialableCharactersOnly}), row, 0);
    g->addWidget(campoDe(kCelular, {QString(), Qt::ImhDialableCharactersOnly}), row++, 1);
    g->addWidget(campoDe(kEmailDocs, {QString(), Qt::ImhEmailCharactersOnly}), row++, 0, 1, 2);
    g->addWidget(campoDe(kEmailContato, {QString(), Qt::ImhEmailCharactersOnly}), row++, 0, 1, 2);
    g->addWidget(campoDe(kEmailContador, {QString(), Qt::ImhEmailCharactersOnly}), row++, 0, 1, 2);
    g->addWidget(campoDe(kDocContador, {QString(), Qt::ImhDigitsOnly}), row, 0);
    g->addWidget(campoDe(kWebsite, {QString(), Qt::ImhUrlCharactersOnly}), row++, 1);
    {
        auto *h = new QHBoxLayout();
        h->addWidget(campoDe(kCep, {QStringLiteral("#####-###"), Qt::ImhDigitsOnly}), 1);
        auto *b = botao(QStringLiteral("Buscar CEP"), QStyle::SP_FileDialogContentsView, w);
        connect(b, &QPushButton::clicked, this, [this] { launch(buscarCep()); });
        h->addWidget(b, 0, Qt::AlignBottom);
        g->addLayout(h, row++, 0, 1, 2);
    }
    g->addWidget(campoDe(kEndereco), row, 0);
    g->addWidget(campoDe(kNumero), row++, 1);
    g->addWidget(campoDe(kBairro), row, 0);
    g->addWidget(campoDe(kComplemento), row++, 1);

    _perfilBox = escolha(QStringLiteral("Perfil OS"), w);
    _perfilBox->addItem(QStringLiteral("Todas"), QVariant());
    _perfilBox->addItem(QStringLiteral("Carro"), QStringLiteral("CARRO"));
    _perfilBox->addItem(QStringLiteral("Equipamento"), QStringLiteral("EQUIPAMENTO"));
    connect(_perfilBox, &QComboBox::activated, this, [this](int index) {
        const QVariant v = _perfilBox->itemData(index);
        _perfilOS = v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
    });
    g->addWidget(comRotulo(QStringLiteral("Perfil OS"), _perfilBox, w), row++, 0, 1, 2);

    _ufBox = escolha(QStringLiteral("UF"), w);
    connect(_ufBox, &QComboBox::activated, this, [this](int index) { launch(escolherUf(_ufBox->itemData(index).toInt())); });
    g->addWidget(comRotulo(QStringLiteral("UF"), _ufBox, w), row++, 0, 1, 2);
    _cidadeBox = escolha(QStringLiteral("Cidade"), w);
    connect(_cidadeBox, &QComboBox::activated, this, [this](int index) { _idCidade = _cidadeBox->itemData(index).toInt(); });
    g->addWidget(comRotulo(QStringLiteral("Cidade"), _cidadeBox, w), row++, 0, 1, 2);

    auto *salvar = botao(QStringLiteral("Salvar"), QStyle::SP_DialogSaveButton, w);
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
    return page;
}

void ConfigTarvicoForm::mostrarFiliais()
{
    _filialBox->clear();
    const auto &app = AppController::instance();
    if (app.funcionario)
        for (const auto &f : app.funcionario->filiais)
            _filialBox->addItem(f.nomeFantasia.value_or(QString()), f.idFilial);
    selecionar(_filialBox, _filialSelecionada ? QVariant(*_filialSelecionada) : QVariant());
    _filialCampos->setVisible(_filialSelecionada.has_value());
}

void ConfigTarvicoForm::mostrarEscolhas()
{
    // "Todas" stands for no profile.
    _perfilBox->setCurrentIndex(_perfilOS ? _perfilBox->findData(*_perfilOS) : 0);
    _ufBox->clear();
    for (const auto &[id, uf] : _ufs)
        _ufBox->addItem(uf, id);
    selecionar(_ufBox, inteiro(_idUf));
    _cidadeBox->clear();
    for (const auto &[id, cidade] : _cidades)
        _cidadeBox->addItem(cidade, id);
    selecionar(_cidadeBox, inteiro(_idCidade));
}

QCoro::Task<> ConfigTarvicoForm::getUfs()
{
    QPointer<ConfigTarvicoForm> self(this);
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

QCoro::Task<> ConfigTarvicoForm::_carregarCidades()
{
    if (!_idUf)
        co_return;
    const QString sigla = EnderecoServices::textoDe(_ufs, _idUf).value_or(QString());
    QPointer<ConfigTarvicoForm> self(this);
    auto cidades = co_await EnderecoServices::listaCidades(sigla);
    if (!self)
        co_return;
    _cidades = std::move(cidades);
    mostrarEscolhas();
}

QCoro::Task<> ConfigTarvicoForm::getCidades()
{
    QPointer<ConfigTarvicoForm> self(this);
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

QCoro::Task<> ConfigTarvicoForm::escolherFilial(int idFilial)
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
    const auto set = [this](const char *label, const std::optional<QString> &v) { campo(L(label))->setText(v.value_or(QString())); };
    set(kRazao, filial->razaoSocial);
    set(kFantasia, filial->nomeFantasia);
    set(kIdentificacao, filial->nomeIdentificacao);
    set(kCnpj, filial->cnpj);
    set(kIe, filial->inscricaoEstadual);
    set(kIm, filial->inscricaoMunicipal);
    set(kFone, filial->fone);
    set(kCelular, filial->celular);
    set(kEmailDocs, filial->emailDocs);
    set(kEmailContato, filial->emailContato);
    set(kEmailContador, filial->emailContador);
    set(kDocContador, filial->docContador);
    set(kWebsite, filial->website);
    set(kCep, filial->endCep);
    set(kEndereco, filial->endLogradouro);
    set(kNumero, filial->endNumero);
    set(kBairro, filial->endBairro);
    set(kComplemento, filial->endComplemento);
    _perfilOS = filial->perfilOs;
    const std::optional<QString> endUf = filial->endUf;
    const std::optional<int> idMunicipio = filial->idMunicipio;
    mostrarFiliais();
    mostrarEscolhas();

    QPointer<ConfigTarvicoForm> self(this);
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

QCoro::Task<> ConfigTarvicoForm::escolherUf(int idUf)
{
    _idUf = idUf;
    mostrarEscolhas();
    co_await getCidades();
}

QCoro::Task<> ConfigTarvicoForm::buscarCep()
{
    QPointer<ConfigTarvicoForm> self(this);
    bool falhou = false;
    try {
        const auto cep = co_await EnderecoServices::consultaCep(campo(L(kCep))->text());
        if (!self)
            co_return;
        campo(L(kEndereco))->setText(cep.logradouro);
        campo(L(kBairro))->setText(cep.bairro);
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

QCoro::Task<> ConfigTarvicoForm::buscarCnpj()
{
    QPointer<ConfigTarvicoForm> self(this);
    EnderecoServices::DadosCnpj d;
    QString falha;
    try {
        const auto reply = co_await EnderecoServices::consultarCnpj(campo(L(kCnpj))->text());
        if (!self)
            co_return;
        EnderecoServices::lerDadosCnpj(reply, d, EnderecoServices::LeituraCnpj::Estrita);
    } catch (const std::exception &e) {
        falha = errorText(e);
    }
    if (self) {
        // What was read before a failure is shown.
        const auto mostrar = [this](const char *label, const std::optional<QString> &v) {
            if (v)
                campo(L(label))->setText(*v);
        };
        mostrar(kRazao, d.razaoSocial);
        mostrar(kFantasia, d.nomeFantasia);
        mostrar(kEndereco, d.endereco);
        mostrar(kNumero, d.numero);
        mostrar(kComplemento, d.complemento);
        mostrar(kBairro, d.bairro);
        mostrar(kCep, d.cep);
        mostrar(kEmailContato, d.email);
        if (d.siglaEstado)
            for (const auto &[id, uf] : _ufs)
                if (uf == *d.siglaEstado) {
                    _idUf = id;
                    mostrarEscolhas();
                    launch(_cidadeDoCnpj(d.nomeCidade));
                }
        if (d.inscricaoEstadual) {
            auto *f = campo(L(kIe));
            f->setText(*d.inscricaoEstadual);
            f->setCursorPosition(f->text().size());
        }
    }
    if (!falha.isEmpty()) {
        qDebug().noquote() << falha;
        if (self)
            co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao buscar o CNPJ"));
    }
}

QCoro::Task<> ConfigTarvicoForm::_cidadeDoCnpj(std::optional<QString> nomeCidade)
{
    QPointer<ConfigTarvicoForm> self(this);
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

QCoro::Task<> ConfigTarvicoForm::salvarFilial()
{
    const auto vazio = [this](const char *label) { return campo(L(label))->text().isEmpty(); };
    std::optional<QString> erro;
    if (vazio(kRazao))
        erro = QStringLiteral("Preencha o campo 'Razão Social'");
    else if (vazio(kFantasia))
        erro = QStringLiteral("Preencha o campo 'Nome Fantasia'");
    else if (vazio(kCnpj))
        erro = QStringLiteral("Preencha o campo 'CNPJ'");
    else if (vazio(kIe))
        erro = QStringLiteral("Preencha o campo 'Inscricao Estadual'");
    else if (vazio(kCep))
        erro = QStringLiteral("Preencha o campo 'CEP'");
    else if (vazio(kEndereco))
        erro = QStringLiteral("Preencha o campo 'Endereço'");
    else if (vazio(kBairro))
        erro = QStringLiteral("Preencha o campo 'Bairro'");
    else if (!_idUf)
        erro = QStringLiteral("Selecione uma UF");
    else if (!_idCidade)
        erro = QStringLiteral("Selecione uma cidade");
    else if (vazio(kNumero))
        erro = QStringLiteral("Preencha o campo 'Número'");
    if (erro) {
        co_await showErrorModal(this, *erro);
        co_return;
    }
    if (!_filialSelecionada)
        co_return;

    const auto t = [this](const char *label) { return campo(L(label))->text(); };
    nlohmann::ordered_json corpo = nlohmann::ordered_json::object();
    corpo["razaoSocial"] = s(t(kRazao));
    corpo["nomeFantasia"] = s(t(kFantasia));
    corpo["nomeIdentificacao"] = s(t(kIdentificacao));
    corpo["cnpj"] = s(t(kCnpj));
    corpo["ie"] = s(t(kIe));
    corpo["im"] = s(t(kIm));
    corpo["fone"] = s(t(kFone));
    corpo["celular"] = s(t(kCelular));
    corpo["emailDocs"] = s(t(kEmailDocs));
    corpo["emailContato"] = s(t(kEmailContato));
    corpo["emailContador"] = s(t(kEmailContador));
    corpo["docContador"] = s(t(kDocContador));
    corpo["website"] = s(t(kWebsite));
    corpo["cep"] = s(t(kCep));
    corpo["logradouro"] = s(t(kEndereco));
    corpo["numero"] = s(t(kNumero));
    corpo["complemento"] = s(t(kComplemento));
    corpo["bairro"] = s(t(kBairro));
    corpo["idCidade"] = comoJson(_idCidade);
    corpo["idUf"] = comoJson(_idUf);
    corpo["perfilOS"] = _perfilOS ? nlohmann::ordered_json(s(*_perfilOS)) : nlohmann::ordered_json(nullptr);

    // What is saved, taken now: the fields may change while the request runs.
    const int idFilial = *_filialSelecionada;
    QHash<QString, QString> enviados;
    for (const char *label : {kRazao, kFantasia, kIdentificacao, kCnpj, kIe, kIm, kFone, kCelular, kEmailDocs, kEmailContato,
                              kEmailContador, kDocContador, kWebsite, kCep, kEndereco, kNumero, kBairro, kComplemento})
        enviados.insert(L(label), t(label));
    const std::optional<int> idCidade = _idCidade;
    std::optional<QString> siglaUf;
    for (const auto &[id, uf] : _ufs)
        if (id == *_idUf)
            siglaUf = uf;
    const std::optional<QString> perfil = _perfilOS;

    Callback salvo = [this, idFilial, enviados, idCidade, siglaUf, perfil] {
        auto &app = AppController::instance();
        if (app.funcionario) {
            for (auto &f : app.funcionario->filiais) {
                if (f.idFilial != idFilial)
                    continue;
                const auto e = [&enviados](const char *label) { return std::optional<QString>(enviados.value(L(label))); };
                f.razaoSocial = e(kRazao);
                f.nomeFantasia = e(kFantasia);
                f.nomeIdentificacao = e(kIdentificacao);
                f.cnpj = e(kCnpj);
                f.inscricaoEstadual = e(kIe);
                f.inscricaoMunicipal = e(kIm);
                f.fone = e(kFone);
                f.celular = e(kCelular);
                f.emailDocs = e(kEmailDocs);
                f.emailContato = e(kEmailContato);
                f.emailContador = e(kEmailContador);
                f.docContador = e(kDocContador);
                f.website = e(kWebsite);
                f.endCep = e(kCep);
                f.endLogradouro = e(kEndereco);
                f.endNumero = e(kNumero);
                f.endComplemento = e(kComplemento);
                f.endBairro = e(kBairro);
                f.idMunicipio = idCidade;
                f.endUf = siglaUf;
                f.perfilOs = perfil;
                break;
            }
        }
        _filialSelecionada.reset();
        mostrarFiliais();
    };
    co_await salvarAba(QStringLiteral("Filial/Filial?idFilial=") + QString::number(idFilial), std::move(corpo),
                       QStringLiteral("Ocorreu um erro ao salvar a empresa"), QStringLiteral("Filial atualizada com sucesso!"),
                       std::move(salvo));
}

// ---------------------------------------------------------------- Usuario

QWidget *ConfigTarvicoForm::_buildFuncionarioConfig()
{
    auto *page = new QWidget();
    auto *v = new QVBoxLayout(page);
    v->addWidget(_buildTextField(L(kNovoLogin), new QLineEdit(page), {QString(), Qt::ImhEmailCharactersOnly}));
    v->addWidget(_buildTextField(L(kNovoLogin2), new QLineEdit(page), {QString(), Qt::ImhEmailCharactersOnly}));
    auto *h = new QHBoxLayout();
    auto *codigo = new QLineEdit(page);
    h->addWidget(_buildTextField(L(kCodigo), codigo, {QString(), Qt::ImhDigitsOnly}), 1);
    auto *enviar = botao(QStringLiteral("Enviar Código"), QStyle::SP_ArrowForward, page);
    connect(enviar, &QPushButton::clicked, this, [this] { launch(enviarCod()); });
    h->addWidget(enviar, 0, Qt::AlignBottom);
    v->addLayout(h);
    connect(codigo, &QLineEdit::textChanged, this, &ConfigTarvicoForm::codigoEditado);
    _codigoValidadoLinha = new QLabel(QStringLiteral("O codigo foi validado com sucesso!"), page);
    _codigoValidadoLinha->setObjectName(QStringLiteral("codigoValidado"));
    _codigoValidadoLinha->setStyleSheet(QStringLiteral("color: #2E7D32; font-weight: 600;"));
    _codigoValidadoLinha->setVisible(false);
    v->addWidget(_codigoValidadoLinha);
    auto *salvar = botao(QStringLiteral("Salvar"), QStyle::SP_DialogSaveButton, page);
    salvar->setObjectName(QStringLiteral("salvarLogin"));
    connect(salvar, &QPushButton::clicked, this, [this] { launch(handleSalvarLogin()); });
    v->addWidget(salvar);
    v->addStretch();
    return page;
}

void ConfigTarvicoForm::codigoEditado(const QString &texto)
{
    if (texto == QString::number(_codigoValidacao))
        _codigoValidado = true;
    else if (_codigoValidado)
        _codigoValidado = false;
    _codigoValidadoLinha->setVisible(_codigoValidado);
}

QCoro::Task<> ConfigTarvicoForm::enviarCod()
{
    const QString novo = campo(L(kNovoLogin))->text();
    std::optional<QString> erro;
    if (novo != campo(L(kNovoLogin2))->text())
        erro = QStringLiteral("O login deve ser igual!");
    else if (novo.isEmpty())
        erro = QStringLiteral("O login deve ser preenchido!");
    if (erro) {
        co_await showErrorModal(this, *erro);
        co_return;
    }
    QPointer<ConfigTarvicoForm> self(this);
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

QCoro::Task<> ConfigTarvicoForm::handleSalvarLogin()
{
    const QString novo = campo(L(kNovoLogin))->text();
    std::optional<QString> erro;
    if (novo != campo(L(kNovoLogin2))->text())
        erro = QStringLiteral("O login deve ser igual!");
    else if (novo.isEmpty())
        erro = QStringLiteral("O login deve ser preenchido!");
    else if (!_codigoValidado || !_loginCodigoEnviado || novo != *_loginCodigoEnviado)
        erro = QStringLiteral("O codigo de validac\u0327a\u0303o na\u0303o foi validado!");
    if (erro) {
        co_await showErrorModal(this, *erro);
        co_return;
    }
    auto &app = AppController::instance();
    if (!app.funcionario)
        co_return;
    const int idFuncionario = app.funcionario->idFuncionario;
    nlohmann::ordered_json corpo = nlohmann::ordered_json::object();
    corpo["loginAntigo"] = s(app.funcionario->login);
    corpo["loginNovo"] = s(novo);

    Callback salvo = [this, novo] {
        auto &app = AppController::instance();
        if (app.funcionario)
            app.funcionario->login = novo;
        campo(L(kNovoLogin))->clear();
        campo(L(kNovoLogin2))->clear();
        campo(L(kCodigo))->clear();
        _codigoValidacao = QRandomGenerator::system()->bounded(10000, 100000);
        _codigoValidado = false;
        _codigoValidadoLinha->setVisible(false);
    };
    co_await salvarAba(QStringLiteral("Funcionarios/Funcionarios?idFuncionario=") + QString::number(idFuncionario),
                       std::move(corpo), QStringLiteral("Ocorreu um erro ao tentar atualizar o funcionario"),
                       QStringLiteral("Funcionario atualizado com sucesso!"), std::move(salvo));
}

// ---------------------------------------------------------------- Senha

QWidget *ConfigTarvicoForm::_buildSenhaConfig()
{
    auto *page = new QWidget();
    auto *v = new QVBoxLayout(page);
    const CampoOpcoes oculto{QString(), Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText, true, false};
    v->addWidget(_buildTextField(L(kSenha), new QLineEdit(page), oculto));
    auto *divisor = new QFrame(page);
    divisor->setFrameShape(QFrame::HLine);
    v->addWidget(divisor);
    auto *h = new QHBoxLayout();
    h->addWidget(_buildTextField(L(kNovaSenha), new QLineEdit(page), oculto));
    h->addWidget(_buildTextField(L(kNovaSenha2), new QLineEdit(page), oculto));
    v->addLayout(h);
    auto *salvar = botao(QStringLiteral("Salvar"), QStyle::SP_DialogSaveButton, page);
    salvar->setObjectName(QStringLiteral("salvarSenha"));
    connect(salvar, &QPushButton::clicked, this, [this] { launch(handleSalvarSenha()); });
    v->addWidget(salvar);
    v->addStretch();
    return page;
}

QCoro::Task<> ConfigTarvicoForm::handleSalvarSenha()
{
    const QString senha = campo(L(kSenha))->text();
    const QString nova = campo(L(kNovaSenha))->text();
    std::optional<QString> erro;
    if (campo(L(kNovaSenha2))->text() != nova)
        erro = QStringLiteral("A nova senha deve ser igual!");
    else if (senha.isEmpty())
        erro = QStringLiteral("A senha deve ser preenchida!");
    else if (nova.size() < 3)
        erro = QStringLiteral("A nova senha deve ter pelo menos 3 caracteres!");
    if (erro) {
        co_await showErrorModal(this, *erro);
        co_return;
    }
    auto &app = AppController::instance();
    if (!app.funcionario)
        co_return;
    const int idFuncionario = app.funcionario->idFuncionario;
    // Carries passwords: HttpService leaves such bodies out of the debug console.
    nlohmann::ordered_json corpo = nlohmann::ordered_json::object();
    corpo["loginAntigo"] = s(app.funcionario->login);
    corpo["senhaAntiga"] = s(senha);
    corpo["novaSenha"] = s(nova);

    Callback salvo = [this] {
        campo(L(kSenha))->clear();
        campo(L(kNovaSenha))->clear();
        campo(L(kNovaSenha2))->clear();
    };
    co_await salvarAba(QStringLiteral("Funcionarios/Funcionarios?idFuncionario=") + QString::number(idFuncionario),
                       std::move(corpo), QStringLiteral("Ocorreu um erro ao tentar atualizar o funcionario"),
                       QStringLiteral("Funcionario atualizado com sucesso!"), std::move(salvo));
}

// ---------------------------------------------------------------- Impostos

QWidget *ConfigTarvicoForm::_buildConfigImpostoPadrao()
{
    auto *page = new QWidget();
    auto *v = new QVBoxLayout(page);
    const auto escolhaDe = [this, page, v](const char *label) {
        auto *box = escolha(L(label), page);
        const QString nome = L(label);
        connect(box, &QComboBox::activated, this, [this, box, nome](int index) { _valoresImposto[nome] = box->itemData(index); });
        _escolhasImposto.insert(nome, box);
        v->addWidget(comRotulo(nome, box, page));
    };
    const auto taxa = [this, page](const char *label, Qt::InputMethodHints teclado) {
        return _buildTextField(L(label), new QLineEdit(page), {QString(), teclado});
    };
    const auto titulo = [page, v](const QString &t) {
        auto *l = new QLabel(t, page);
        QFont f = l->font();
        f.setBold(true);
        f.setPixelSize(15);
        l->setFont(f);
        v->addWidget(l);
    };
    escolhaDe(kCstCbs);
    escolhaDe(kCbsClass);
    v->addWidget(taxa(kAliqCbs, Qt::ImhFormattedNumbersOnly));
    v->addWidget(taxa(kAliqIbsEst, Qt::ImhFormattedNumbersOnly));
    v->addWidget(taxa(kAliqIbsMun, Qt::ImhFormattedNumbersOnly));
    auto *h = new QHBoxLayout();
    h->addWidget(taxa(kAliqIcms, Qt::ImhDigitsOnly));
    h->addWidget(taxa(kIva, Qt::ImhDigitsOnly));
    v->addLayout(h);
    escolhaDe(kCfopEst);
    escolhaDe(kCfopInter);
    escolhaDe(kCsosn);
    escolhaDe(kCstIcms);
    escolhaDe(kOrigemIcms);
    titulo(QStringLiteral("IPI"));
    escolhaDe(kSitIpi);
    v->addWidget(taxa(kAliqIpi, Qt::ImhNone));
    titulo(QStringLiteral("PIS / COFINS"));
    escolhaDe(kSitPis);
    v->addWidget(taxa(kAliqPis, Qt::ImhNone));
    escolhaDe(kSitCofins);
    v->addWidget(taxa(kAliqCofins, Qt::ImhNone));
    auto *salvar = botao(QStringLiteral("Salvar"), QStyle::SP_DialogSaveButton, page);
    salvar->setObjectName(QStringLiteral("salvarImpostos"));
    connect(salvar, &QPushButton::clicked, this, [this] { launch(salvarImpostos()); });
    v->addWidget(salvar);
    v->addStretch();
    return page;
}

void ConfigTarvicoForm::copiarPadroesImposto()
{
    const auto &app = AppController::instance();
    const Organizacao org = app.funcionario ? app.funcionario->organizacao : Organizacao{};
    campo(L(kAliqCbs))->setText(duasCasas(org.padraoCbsibsaliquotaCbs));
    campo(L(kAliqIbsEst))->setText(duasCasas(org.padraoCbsibsaliquotaIbsestadual));
    campo(L(kAliqIbsMun))->setText(duasCasas(org.padraoCbsibsaliquotaIbsmunicipal));
    campo(L(kAliqIcms))->setText(duasCasas(org.padraoImpostoValorAliquotaIcms));
    campo(L(kIva))->setText(duasCasas(org.padraoImpostoIva));
    campo(L(kAliqIpi))->setText(duasCasas(org.padraoImpostoAliquotaIpi));
    campo(L(kAliqPis))->setText(duasCasas(org.padraoAliquotaPis));
    campo(L(kAliqCofins))->setText(duasCasas(org.padraoAliquotaCofins));
    _valoresImposto[L(kCstCbs)] = texto(org.padraoCbsibscst, true);
    _valoresImposto[L(kCbsClass)] = texto(org.padraoCbsibsclassificacao, true);
    _valoresImposto[L(kCfopEst)] = texto(org.padraoCfopestadual);
    _valoresImposto[L(kCfopInter)] = texto(org.padraoCfopinterEstadual);
    _valoresImposto[L(kCsosn)] = inteiro(org.padraoImpostoCsosn);
    _valoresImposto[L(kCstIcms)] = inteiro(org.padraoImpostoCst);
    _valoresImposto[L(kOrigemIcms)] = inteiro(org.padraoImpostoOrigemIcms);
    _valoresImposto[L(kSitIpi)] = inteiro(org.padraoImpostoIpi);
    _valoresImposto[L(kSitPis)] = inteiro(org.padraoImpostoPis);
    _valoresImposto[L(kSitCofins)] = inteiro(org.padraoImpostoCofins);
    mostrarEntradasImposto();
}

QCoro::Task<> ConfigTarvicoForm::carregarImpostos()
{
    QPointer<ConfigTarvicoForm> self(this);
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

void ConfigTarvicoForm::mostrarEntradasImposto()
{
    const auto preencher = [this](const char *label, const QList<QPair<QVariant, QString>> &entradas) {
        auto *box = _escolhasImposto.value(L(label));
        box->clear();
        for (const auto &[valor, rotuloEntrada] : entradas) {
            box->addItem(rotuloEntrada, valor);
            box->setItemData(box->count() - 1, rotuloEntrada, Qt::ToolTipRole);
        }
        selecionar(box, _valoresImposto.value(L(label)));
    };
    const QString semDescricao = QStringLiteral("Sem Descricao");
    QList<QPair<QVariant, QString>> e;
    for (const auto &r : _impostos.cbsCts)
        e.append({texto(r.codigoCst), r.descricaoCst.value_or(semDescricao)});
    preencher(kCstCbs, e);
    e.clear();
    for (const auto &r : _impostos.cbsClassTrib)
        e.append({texto(r.codigoClassificacao), r.descricaoClassificacao.value_or(semDescricao)});
    preencher(kCbsClass, e);
    // The other tables: each row carries one field as its value and shows another.
    const auto preencherCom = [&preencher](const char *label, const auto &linhas, auto valor, auto rotulo) {
        QList<QPair<QVariant, QString>> entradas;
        for (const auto &r : linhas)
            entradas.append({QVariant::fromValue(r.*valor), r.*rotulo});
        preencher(label, entradas);
    };
    preencherCom(kCfopEst, _impostos.cfopSaidaEstadual, &CfopSaidaEstadual::codigo, &CfopSaidaEstadual::cfop);
    preencherCom(kCfopInter, _impostos.cfopSaidaInterestadual, &CfopSaidaInterestadual::codigo,
                 &CfopSaidaInterestadual::cfop);
    preencherCom(kCsosn, _impostos.csons, &Csons::idCsosn, &Csons::csosn);
    preencherCom(kCstIcms, _impostos.situacaoTributacaoIcms, &SituacaoTributacaoIcms::idImpostoSituacaoTributacaoIcms,
                 &SituacaoTributacaoIcms::situacaoTributaria);
    preencherCom(kOrigemIcms, _impostos.impostosOrigemIcms, &ImpostoOrigemIcms::idOrigemIcms, &ImpostoOrigemIcms::origem);
    preencherCom(kSitIpi, _impostos.ipi, &Ipi::idIpi, &Ipi::ipi);
    preencherCom(kSitPis, _impostos.pis, &Pis::idPis, &Pis::pis);
    preencherCom(kSitCofins, _impostos.cofins, &Cofins::idCofins, &Cofins::cofins);
}

QCoro::Task<> ConfigTarvicoForm::salvarImpostos()
{
    // A rate is typed with a decimal comma. An empty field clears the default (null); any
    // other text that is no number is refused rather than sent as null, which would wipe
    // the saved rate without the user meaning to.
    std::optional<QString> invalido;
    const auto taxa = [this, &invalido](const char *label) -> nlohmann::ordered_json {
        const QString t = campo(L(label))->text();
        if (t.isEmpty())
            return nullptr;
        QString normal = t;
        normal.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double v = normal.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v)) {
            if (!invalido)
                invalido = L(label);
            return nullptr;
        }
        return v;
    };
    const auto valor = [this](const char *label) { return comoJson(_valoresImposto.value(L(label))); };

    nlohmann::ordered_json corpo = nlohmann::ordered_json::object();
    corpo["aliquotaIcms"] = taxa(kAliqIcms);
    corpo["iva"] = taxa(kIva);
    corpo["cfopEstadual"] = valor(kCfopEst);
    corpo["cfopInterestadual"] = valor(kCfopInter);
    corpo["csosn"] = valor(kCsosn);
    corpo["cstIcms"] = valor(kCstIcms);
    corpo["origemIcms"] = valor(kOrigemIcms);
    corpo["sitIpi"] = valor(kSitIpi);
    corpo["aliquotaIpi"] = taxa(kAliqIpi);
    corpo["sitPis"] = valor(kSitPis);
    corpo["aliquotaPis"] = taxa(kAliqPis);
    corpo["sitCofins"] = valor(kSitCofins);
    corpo["aliquotaCofins"] = taxa(kAliqCofins);
    corpo["cstCbs"] = valor(kCstCbs);
    corpo["cbsClassTrib"] = valor(kCbsClass);
    corpo["cbsAliquota"] = taxa(kAliqCbs);
    corpo["ibsEstadualAliquota"] = taxa(kAliqIbsEst);
    corpo["ibsMunicipalAliquota"] = taxa(kAliqIbsMun);

    QPointer<ConfigTarvicoForm> self(this);
    if (invalido) {
        co_await showErrorModal(this, QStringLiteral("O campo '") + *invalido + QStringLiteral("' não contém um número válido"));
        co_return;
    }
    bool confirmado = false;
    Callback confirmar = [&confirmado] { confirmado = true; };
    co_await showConfirmModal(this, QStringLiteral("Deseja realmente salvar as configurac\u0327o\u0303es de imposto padra\u0303o?"),
                              std::move(confirmar));
    if (!self || !confirmado)
        co_return;

    const QString caminho = QStringLiteral("Organizacao/OrganizacaoPadraoImposto");
    const bool salvo = co_await salvarAba(caminho, std::move(corpo),
                                          QStringLiteral("Ocorreu um erro ao salvar as configurac\u0327o\u0303es de imposto padra\u0303o"));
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
