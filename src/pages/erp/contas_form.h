#pragma once

// The account form, once for both twins (contasPagar_form, contasReceber_form): the branch,
// the counterpart person, the amount, the description and either one due date or a set of
// instalments (split from the amount, added one by one, edited, removed). The whole account
// goes to the web API in one POST, new or edited alike. ContaFormDados is its state, checks
// and body, apart from the widgets of ContaFormState.

#include "core/centavos.h"
#include "models/filiais.h"
#include "pages/erp/contas_tipo.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

// One instalment as the form edits it: its number, amount and due date are all that is sent,
// for a row loaded from the server as for a new one.
struct ParcelaContaForm
{
    int numero = 0;
    Centavos valor;
    QDateTime vencimento;
};

namespace ContasCalculo {

// `meses` months after `dia`, the day kept: months past December carry into the next years
// and a day past the end of its month into the following month (31/01/2026 + 1 = 03/03/2026).
QDate mesesAdiante(QDate dia, int meses);
// Local date and time to the millisecond, without a zone: "2026-03-03T00:00:00.000".
QString isoLocal(const QDateTime &quando);
// A typed amount: "," read as "."; none when it does not read as a finite number that a
// count of centavos can hold. Whether it is above zero is the caller's concern.
std::optional<double> valorDigitado(const QString &texto);
// The amount split into `quantidade` instalments (the whole rest on the first), due month
// after month from `hoje` at midnight; empty when the amount or the count does not read as
// a number above zero.
QList<ParcelaContaForm> dividir(const QString &valorTexto, const QString &quantidadeTexto, QDate hoje);

} // namespace ContasCalculo

struct ContaFormDados
{
    QList<Filiais> filiais;
    std::optional<Filiais> filial;
    std::optional<Pessoas> pessoa;
    QString valorTexto = QStringLiteral("0,00");
    QString descricao;
    std::optional<QDateTime> vencimento;
    QString quantidadeTexto;
    QList<ParcelaContaForm> parcelas;
    // The account being edited; none for a new one.
    std::optional<int> idConta;

    // Takes the account over (the branch only when the employee has it).
    void preencher(const ContaDados &conta, const QDateTime &agora);
    // Replaces every row by the split of the amount.
    void regenerarParcelas(QDate hoje);
    // One more row of 0,00, due a month after the last (now, when there is none).
    void adicionarParcela(const QDateTime &agora);
    // Removes the row and numbers the rest 1, 2, 3…
    void removerParcela(int posicao);

    // The first failing check of a save, in order, or none.
    std::optional<QString> primeiraFalha() const;
    nlohmann::ordered_json corpo(const ContaTipo &tipo, int idFuncionario) const;
};

// The sheet's content. It asks its twin's table for names and texts.
class ContaFormState : public QWidget
{
    Q_OBJECT
public:
    ContaFormState(ContaTipo tipo, QWidget *parent = nullptr);

    // Opens the form as a bottom sheet over the context and finishes when it has closed.
    static QCoro::Task<> abrir(QWidget *context, ContaFormState *form);

    // Picks the counterpart: PessoasForm::show with the look-up, unless a test puts a plain
    // function in its place; empty restores it.
    using EscolherPessoa = std::function<QCoro::Task<std::optional<Pessoas>>(QWidget *context, std::optional<Pessoas> atual)>;
    static void setEscolherPessoa(EscolherPessoa escolher);

    const ContaTipo &tipo() const { return _tipo; }
    const ContaFormDados &dados() const { return _dados; }

    void setContaPagar(const ContaDados &conta);
    void regenerarParcelas();
    void adicionarParcela();
    QCoro::Task<> removerParcela(int posicao);
    QCoro::Task<> excluirTodas();
    QCoro::Task<> escolherPessoa();
    QCoro::Task<> escolherVencimento();
    QCoro::Task<> escolherVencimentoParcela(int posicao);
    QCoro::Task<> cadastrar();

    QWidget *acoes() const { return _acoes; }

Q_SIGNALS:
    void fecharSolicitado();

private:
    void montar();
    void redesenhar();
    void redesenharParcelas();

    ContaTipo _tipo;
    ContaFormDados _dados;
    int _geracaoParcelas = 0;
    // Once the account is on the server, "Salvar" sends nothing more: its success dialog may
    // be closed by Esc or a click outside with the sheet still open.
    bool _salvo = false;

    QComboBox *_filial = nullptr;
    QLineEdit *_pessoa = nullptr;
    QLineEdit *_valor = nullptr;
    QWidget *_caixaVencimento = nullptr;
    QLineEdit *_vencimento = nullptr;
    QPlainTextEdit *_descricao = nullptr;
    QLineEdit *_quantidade = nullptr;
    QPushButton *_excluirTodas = nullptr;
    QVBoxLayout *_parcelas = nullptr;
    QPushButton *_salvar = nullptr;
    QWidget *_acoes = nullptr;
};
