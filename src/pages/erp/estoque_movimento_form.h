#pragma once

// The one form of manual stock movements, of which the entry and the withdrawal forms are
// twins (estoque_entrada_form, estoque_baixa_form): a branch, a pending list of products
// with their quantities, and one request that sends the whole list. The twins differ only
// in the table below.

#include "models/filiais.h"
#include "models/produto.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// One pending row: the product exactly as the picker gave it, and how much of it moves.
// Rows are never merged: the same product twice is two rows.
struct ProdutoEstoque
{
    Produto produto;
    double quantidade = 0; // always above 0
};

// What tells one twin from the other.
struct MovimentoEstoqueForm
{
    QString objectName;      // the form's, for style sheets and look-ups
    QString nome;            // the sheet's accessible name
    QString caminho;         // POSTed with the whole list
    std::string chaveLinhas; // the body's key of the row array
    QString perguntaRemover; // asked before a row leaves the list
    QString falhaEnvio;      // shown when the request fails
};

namespace QuantidadeEstoque {

// What the quantity field keeps of a typed or pasted text: its longest leading part made
// of digits, at most one comma and at most four digits after it ("1,23456" keeps "1,2345",
// "12a" keeps "12"); empty when the text does not begin with a digit.
QString filtrar(const QString &texto);
// The quantity typed (a trailing comma allowed: "12," is 12); none when the text is not a
// number or the number is not above 0.
std::optional<double> ler(const QString &texto);
// A quantity as the rows and the lists show it: three decimals (rounded) with a decimal
// comma, ",000" left out: 2.5 -> "2,500", 3 -> "3", 0.25 -> "0,250", 1.0004 -> "1".
QString exibir(double quantidade);

} // namespace QuantidadeEstoque

// The body of the request: the branch, the employee and one object per row, in order.
nlohmann::ordered_json corpoMovimentoEstoque(const std::string &chaveLinhas, int idFilial, int idFuncionario,
                                             const QList<ProdutoEstoque> &linhas);

// The form's state and its widgets; the twins give it their table.
class _EstoqueMovimentoFormState : public QWidget
{
    Q_OBJECT
public:
    explicit _EstoqueMovimentoFormState(MovimentoEstoqueForm movimento, QWidget *parent = nullptr);

    // Opens the form as a bottom sheet over the calling screen that fills the window's height
    // and that only "Cancelar" or the success dialog's "Fechar" close; finishes when it closed.
    static QCoro::Task<> show(QWidget *context, _EstoqueMovimentoFormState *form);

    const MovimentoEstoqueForm &movimento() const { return _movimento; }
    // The logged employee's branches when the sheet opened.
    const QList<Filiais> &filiais() const { return _filiais; }
    const std::optional<Filiais> &filialSelecionada() const { return _filialSelecionada; }
    const std::optional<Produto> &produtoSelecionado() const { return _produtoSelecionado; }
    // The pending rows, in the order they were added.
    const QList<ProdutoEstoque> &produtos() const { return _produtos; }

    // The first branch offered with this id; the product and the rows stay.
    void escolherFilial(int idFilial);
    // The product picker; a product picked becomes the chosen one and empties the quantity.
    QCoro::Task<> escolherProduto();
    // The chosen product with the typed quantity joins the pending rows.
    QCoro::Task<> adicionar();
    // Asks, then takes this very row out of the list.
    QCoro::Task<> remover(int indice);
    // Sends the pending rows in one request ("Confirmar").
    QCoro::Task<> syncEstoque();

    QLineEdit *campoProduto() const { return _campoProduto; }
    QLineEdit *campoQuantidade() const { return _quantidade; }
    // "Confirmar" and "Cancelar", which the sheet keeps in view under the content.
    QWidget *acoes() const { return _acoes; }

Q_SIGNALS:
    void fecharSolicitado();

private:
    void montar();
    void redesenhar();
    void redesenharLinhas();

    MovimentoEstoqueForm _movimento;
    QList<Filiais> _filiais;
    std::optional<Filiais> _filialSelecionada;
    std::optional<Produto> _produtoSelecionado;
    QList<ProdutoEstoque> _produtos;

    QComboBox *_filial = nullptr;
    QWidget *_linhaProduto = nullptr;
    QLineEdit *_campoProduto = nullptr;
    QWidget *_linhaQuantidade = nullptr;
    QLineEdit *_quantidade = nullptr;
    QWidget *_pendentes = nullptr;
    QVBoxLayout *_linhas = nullptr;
    QWidget *_acoes = nullptr;
    QPushButton *_confirmar = nullptr;
};
