#pragma once

#include "models/imposto.h"
#include "services/endereco_services.h"
#include "widgets/modais.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <nlohmann/json.hpp>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

// The company configuration page ("Configurações"): the data of one of the employee's
// branches, the employee's login and password, the organisation's default taxes, and the
// default receipt printer. What a save writes goes into the logged employee's records held
// by AppController at once, without notifying its observers.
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
    QWidget *_buildTextField(const QString &label, QLineEdit *field, const CampoOpcoes &opcoes);

    // The text field with this label (any tab), or null.
    QLineEdit *campo(const QString &label) const;

    QCoro::Task<> getUfs();
    QCoro::Task<> getCidades();

    // The state the tabs show, for the checks of a test.
    std::optional<int> filialSelecionada() const { return _filialSelecionada; }
    std::optional<int> idUf() const { return _idUf; }
    std::optional<int> idCidade() const { return _idCidade; }
    std::optional<QString> perfilOS() const { return _perfilOS; }
    bool codigoValidado() const { return _codigoValidado; }
    int codigoValidacao() const { return _codigoValidacao; }

private:
    void loadAppVersion();
    QWidget *_buildFilialConfig();
    QWidget *_buildFuncionarioConfig();
    QWidget *_buildSenhaConfig();
    QWidget *_buildConfigImpostoPadrao();

    // The end of every tab's save: the waiting dialog while the PUT runs, then on a failure
    // the error text; once saved, `salvo` takes in what was saved and the success text (none
    // when empty) shows. True when saved.
    QCoro::Task<bool> salvarAba(QString caminho, nlohmann::ordered_json corpo, QString textoErro,
                                QString textoSucesso = QString(), Callback salvo = Callback());

    // Filial
    void mostrarFiliais();
    void mostrarEscolhas();
    QCoro::Task<> escolherFilial(int idFilial);
    QCoro::Task<> escolherUf(int idUf);
    QCoro::Task<> _carregarCidades();
    QCoro::Task<> buscarCep();
    QCoro::Task<> buscarCnpj();
    QCoro::Task<> _cidadeDoCnpj(std::optional<QString> nomeCidade);
    QCoro::Task<> salvarFilial();

    // Usuario, Senha
    void codigoEditado(const QString &texto);
    QCoro::Task<> enviarCod();
    QCoro::Task<> handleSalvarLogin();
    QCoro::Task<> handleSalvarSenha();

    // Impostos
    void copiarPadroesImposto();
    QCoro::Task<> carregarImpostos();
    void mostrarEntradasImposto();
    QCoro::Task<> salvarImpostos();

    QLabel *_versao = nullptr;
    QTabWidget *_tabs = nullptr;
    QHash<QString, QLineEdit *> _campos;

    // Filial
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

    // Usuario
    int _codigoValidacao = 0;
    bool _codigoValidado = false;
    std::optional<QString> _loginCodigoEnviado;
    QLabel *_codigoValidadoLinha = nullptr;

    // Impostos
    Impostos _impostos;
    // The ten choices by label: a QString or int value, invalid for none.
    QHash<QString, QVariant> _valoresImposto;
    QHash<QString, QComboBox *> _escolhasImposto;
};
