#pragma once

#include "models/filiais.h"
#include "models/imposto.h"
#include "services/endereco_services.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

// The "Filial" tab: the data of one of the employee's branches. Once saved, the branch's
// record held by AppController takes in what was saved.
class ConfigFilialTab : public QWidget
{
    Q_OBJECT
public:
    explicit ConfigFilialTab(QWidget *parent = nullptr);

    QCoro::Task<> getUfs();
    QCoro::Task<> getCidades();

    std::optional<int> filialSelecionada() const { return _filialSelecionada; }
    std::optional<int> idUf() const { return _idUf; }
    std::optional<int> idCidade() const { return _idCidade; }
    std::optional<QString> perfilOS() const { return _perfilOS; }

private:
    // One text field of the tab, the branch field it shows and the body key it is saved under.
    struct CampoFilial
    {
        const char *chave;
        std::optional<QString> Filiais::*membro;
        QLineEdit *campo;
    };
    // The eighteen text fields, in the order the body sends them.
    QList<CampoFilial> camposFilial() const;

    void mostrarFiliais();
    void mostrarEscolhas();
    QCoro::Task<> escolherFilial(int idFilial);
    QCoro::Task<> escolherUf(int idUf);
    QCoro::Task<> _carregarCidades();
    QCoro::Task<> buscarCep();
    QCoro::Task<> buscarCnpj();
    QCoro::Task<> _cidadeDoCnpj(std::optional<QString> nomeCidade);
    std::optional<QString> primeiraFalha() const;
    QCoro::Task<> salvarFilial();

    std::optional<int> _filialSelecionada;
    std::optional<QString> _perfilOS;
    std::optional<int> _idUf;
    std::optional<int> _idCidade;
    EnderecoServices::Tabela _ufs;
    EnderecoServices::Tabela _cidades;

    QComboBox *_filialBox = nullptr;
    QComboBox *_perfilBox = nullptr;
    QComboBox *_ufBox = nullptr;
    QComboBox *_cidadeBox = nullptr;
    QWidget *_filialCampos = nullptr;
    QLineEdit *_razao = nullptr, *_fantasia = nullptr, *_identificacao = nullptr, *_cnpj = nullptr, *_ie = nullptr,
              *_im = nullptr, *_fone = nullptr, *_celular = nullptr, *_emailDocs = nullptr, *_emailContato = nullptr,
              *_emailContador = nullptr, *_docContador = nullptr, *_website = nullptr, *_cep = nullptr,
              *_endereco = nullptr, *_numero = nullptr, *_bairro = nullptr, *_complemento = nullptr;
};

// The "Usuario" tab: a new login, confirmed by a code sent to it by e-mail.
class ConfigUsuarioTab : public QWidget
{
    Q_OBJECT
public:
    explicit ConfigUsuarioTab(QWidget *parent = nullptr);

    bool codigoValidado() const { return _codigoValidado; }
    int codigoValidacao() const { return _codigoValidacao; }

private:
    std::optional<QString> loginFalha() const;
    void codigoEditado(const QString &texto);
    QCoro::Task<> enviarCod();
    QCoro::Task<> handleSalvar();

    int _codigoValidacao = 0;
    bool _codigoValidado = false;
    std::optional<QString> _loginCodigoEnviado;
    QLineEdit *_novoLogin = nullptr;
    QLineEdit *_novoLogin2 = nullptr;
    QLineEdit *_codigo = nullptr;
    QLabel *_codigoValidadoLinha = nullptr;
};

// The "Senha" tab: the employee's password change.
class ConfigSenhaTab : public QWidget
{
    Q_OBJECT
public:
    explicit ConfigSenhaTab(QWidget *parent = nullptr);

private:
    QCoro::Task<> handleSalvar();

    QLineEdit *_senha = nullptr;
    QLineEdit *_novaSenha = nullptr;
    QLineEdit *_novaSenha2 = nullptr;
};

// The default taxes tab: the organisation's default tax codes and rates. Once saved, the
// defaults the web API keeps are read back into the organisation held by AppController.
class ConfigImpostoTab : public QWidget
{
    Q_OBJECT
public:
    explicit ConfigImpostoTab(QWidget *parent = nullptr);

    QCoro::Task<> carregarImpostos();

private:
    void copiarPadroesImposto();
    void mostrarEntradasImposto();
    QCoro::Task<> salvarImpostos();

    Impostos _impostos;

    // The ten choices, none when nothing is chosen.
    std::optional<QString> _cstCbs, _cbsClass, _cfopEst, _cfopInter;
    std::optional<int> _csosn, _cstIcms, _origemIcms, _sitIpi, _sitPis, _sitCofins;
    QComboBox *_cstCbsBox = nullptr, *_cbsClassBox = nullptr, *_cfopEstBox = nullptr, *_cfopInterBox = nullptr,
              *_csosnBox = nullptr, *_cstIcmsBox = nullptr, *_origemIcmsBox = nullptr, *_sitIpiBox = nullptr,
              *_sitPisBox = nullptr, *_sitCofinsBox = nullptr;

    // The eight rates.
    QLineEdit *_aliqCbs = nullptr, *_aliqIbsEst = nullptr, *_aliqIbsMun = nullptr, *_aliqIcms = nullptr, *_iva = nullptr,
              *_aliqIpi = nullptr, *_aliqPis = nullptr, *_aliqCofins = nullptr;
};

// The company configuration page ("Configurações"): the version, the default receipt
// printer, and one tab per part of the configuration. The tabs live as long as the page, so
// switching tabs keeps whatever was typed in the others. What a save writes goes into the
// logged employee's records held by AppController at once, without notifying its observers.
class ConfigTarvicoForm : public QWidget
{
    Q_OBJECT
public:
    explicit ConfigTarvicoForm(QWidget *parent = nullptr);

    // The options of _buildTextField.
    struct CampoOpcoes
    {
        QString formatter; // the mask, "#" standing for a digit (see MaskFormatter); none when empty
        Qt::InputMethodHints keyboardType = Qt::ImhNone;
        bool obscureText = false;
        bool readOnly = false;
    };

    // The labelled one-line text field of every tab; the field takes the label as its
    // accessible name and object name.
    static QWidget *_buildTextField(const QString &label, QLineEdit *field, const CampoOpcoes &opcoes);

    // The text field with this label (any tab), or null: how tests and screen readers find it.
    QLineEdit *campo(const QString &label) const;

    ConfigFilialTab *filialTab() const { return _filial; }
    ConfigUsuarioTab *usuarioTab() const { return _usuario; }
    ConfigSenhaTab *senhaTab() const { return _senha; }
    ConfigImpostoTab *impostoTab() const { return _imposto; }

    // The state the tabs show, for the checks of a test.
    std::optional<int> filialSelecionada() const { return _filial->filialSelecionada(); }
    std::optional<int> idUf() const { return _filial->idUf(); }
    std::optional<int> idCidade() const { return _filial->idCidade(); }
    std::optional<QString> perfilOS() const { return _filial->perfilOS(); }
    bool codigoValidado() const { return _usuario->codigoValidado(); }
    int codigoValidacao() const { return _usuario->codigoValidacao(); }

private:
    void loadAppVersion();

    QLabel *_versao = nullptr;
    QTabWidget *_tabs = nullptr;
    ConfigFilialTab *_filial = nullptr;
    ConfigUsuarioTab *_usuario = nullptr;
    ConfigSenhaTab *_senha = nullptr;
    ConfigImpostoTab *_imposto = nullptr;
};
