#pragma once

#include "models/filiais.h"
#include "services/endereco_services.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <optional>

class QComboBox;
class QLineEdit;

// The "Filial" tab: the data of one of the employee's branches. Once saved, the branch's
// record held by AppController takes in what was saved.
class ConfigFilialTab : public QWidget
{
    Q_OBJECT
public:
    explicit ConfigFilialTab(QWidget *parent = nullptr);

    QCoro::Task<> getUfs();
    // Loads the cities of the chosen UF (nothing while none is chosen). False when a newer
    // request was sent meanwhile: that one's reply, not this one's, makes the table.
    QCoro::Task<bool> getCidades();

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
    // As getCidades, but a failure of the latest request is thrown.
    QCoro::Task<bool> _carregarCidades();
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
    // Overlapping choices: only the latest city request and the latest branch choice apply.
    int _pedidoCidades = 0;
    int _escolhaFilial = 0;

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
