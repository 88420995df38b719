#pragma once

#include "models/paises.h"
#include "models/pessoas.h"
#include "services/endereco_services.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QWidget>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

class MaskedInput;
class MultiSelectField;
class QComboBox;
class QLineEdit;
class QPushButton;
class QLabel;

// The person form: creates or changes one person, and through show() it is how every module
// picks a person. It lives in a bottom sheet; the person is returned only once saved.
class PessoasForm : public QWidget
{
    Q_OBJECT
public:
    PessoasForm(std::optional<Pessoas> pessoa, bool habilitarBuscaPessoa, QWidget *parent = nullptr);

    // Opens the form as a bottom sheet over the context, filled with the person (or empty).
    // Finishes once the sheet has closed, with the person as the web API saved it, or none
    // after "Cancelar"; onClose runs once, after the sheet closed, before the result is given.
    static QCoro::Task<std::optional<Pessoas>> show(QWidget *context, std::optional<Pessoas> pessoa,
                                                    std::function<void()> onClose, bool habilitarBuscaPessoa);

    const std::optional<Pessoas> pessoa;
    const bool habilitarBuscaPessoa;

    // The four tables. Each finishes after its reply or its failure was handled.
    QCoro::Task<> getPaises();
    QCoro::Task<> getUfs();
    QCoro::Task<> getCidades();
    QCoro::Task<> getTiposPessoas();
    // Fills the form from a person, who becomes the person being edited.
    QCoro::Task<> setPessoas(Pessoas pessoa);
    // The look-up by document.
    QCoro::Task<> buscarCliente();
    QCoro::Task<> buscarCep();
    QCoro::Task<> buscarCnpj();
    QCoro::Task<> confirmar();

    // The first failing check of "Confirmar", in order, or none.
    std::optional<QString> primeiraFalha() const;
    // The body that "Confirmar" sends (without "idPessoa").
    nlohmann::ordered_json corpoPessoa() const;

    const std::optional<Pessoas> &pessoaEditada() const { return _editando; }
    const std::optional<Pessoas> &resultado() const { return _resultado; }

private:
    void iniciar();
    void montar();
    void redesenhar();
    void escolherUf(std::optional<int> idUf);
    // Loads the cities of the chosen UF; false when nothing was loaded (no UF, or a newer
    // request superseded this one). Throws on failure.
    QCoro::Task<bool> carregarCidades();
    QCoro::Task<> escolherData();
    QCoro::Task<> abrirBuscaPessoa();
    void fechar(std::optional<Pessoas> resultado);

    // State of the form.
    std::optional<Pessoas> _editando;
    std::optional<Pessoas> _resultado;
    std::optional<QString> _tipo = QStringLiteral("PF");
    std::optional<int> _uf;
    std::optional<int> _cidade;
    // The UF under which the chosen city was chosen: a UF changed by hand keeps the city, so
    // the two can differ.
    std::optional<int> _ufDaCidade;
    std::optional<QString> _pais = QStringLiteral("1058");
    QList<int> _classificacoes;
    std::optional<QDate> _dataNascimento;
    EnderecoServices::Tabela _ufs;
    EnderecoServices::Tabela _cidades;
    std::optional<int> _cidadesUf; // the UF whose cities _cidades holds
    QList<Paises> _paises;
    EnderecoServices::Tabela _tiposClassificacao;
    int _cidadesPedido = 0;

    // Fields.
    MaskedInput *_documento = nullptr;
    QComboBox *_tipoCombo = nullptr;
    QLineEdit *_nome = nullptr;
    QLineEdit *_nomeFantasia = nullptr;
    QLineEdit *_razaoSocial = nullptr;
    QLineEdit *_ie = nullptr;
    QLineEdit *_email = nullptr;
    MaskedInput *_celular = nullptr;
    QLineEdit *_dataField = nullptr;
    MaskedInput *_cep = nullptr;
    QLineEdit *_endereco = nullptr;
    QLineEdit *_numero = nullptr;
    QLineEdit *_bairro = nullptr;
    QComboBox *_ufCombo = nullptr;
    QComboBox *_cidadeCombo = nullptr;
    QComboBox *_paisCombo = nullptr;
    MultiSelectField *_classificacaoField = nullptr;
    QPushButton *_buscarClienteButton = nullptr;
    QPushButton *_listaButton = nullptr;
    QWidget *_linhaPj = nullptr;
    QWidget *_linhaIe = nullptr;
    QWidget *_linhaNome = nullptr;
};
