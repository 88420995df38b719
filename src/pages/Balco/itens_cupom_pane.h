#pragma once

#include "pages/Balco/caixa_comum.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

// The items pane of the sale screen: "Código do Produto" and its search, the product list,
// the chosen product's "Qtd" and "R$", and the coupon's lines with their delete buttons.
// Every line is posted the moment it is added and deleted on the server when removed.
class ItensCupomPane : public QWidget
{
    Q_OBJECT
public:
    // `cpf` gives the CPF field's text, which every line carries.
    ItensCupomPane(EstadoCaixa &estado, std::function<QString()> cpf, QWidget *parent);

    QLineEdit *codigoProduto() const { return _codigoProduto; }
    QLineEdit *quantidade() const { return _quantidade; }
    QLineEdit *preco() const { return _preco; }
    bool adicionando() const { return _adicionando; }

    QCoro::Task<> buscarProdutoPorEan();
    QCoro::Task<> escolherProduto();
    QCoro::Task<> adicionarItem();
    QCoro::Task<> removerItem(int index);

    // The fields back as a fresh sale has them.
    void limpar();
    void redesenhar();

    // "#1 - Café - R$ 4,50 x 2,0 = R$ 9,00"
    static QString tituloItem(int posicao, const ItemCupomBalco &item);
    // "Código: 1001 - EAN: 789..." or "... - EAN não encontrado".
    static QString subtituloItem(const ItemCupomBalco &item);
    // A product name for the pane: more than 30 characters show the first 30 and "...".
    static QString nomeCurto(const QString &nome);

Q_SIGNALS:
    // The coupon or the pane's state changed: the screen redraws.
    void mudou();
    // The step is over: the focus goes back where the cashier works next.
    void concluido();

private:
    void redesenharItens();
    void produtoEscolhido(const std::optional<Produto> &produto);
    void dizerProdutoEscolhido();
    // The items' total as screen readers are told it: "R$ 13,50".
    QString textoTotal() const;

    EstadoCaixa &_estado;
    std::function<QString()> _cpf;
    bool _adicionando = false;
    // Counts the products chosen: an item posted meanwhile leaves a newer choice alone.
    quint64 _escolha = 0;
    // What each item row on show says, in order: rows still saying it are kept.
    QStringList _itensDesenhados;

    QLineEdit *_codigoProduto = nullptr;
    QWidget *_selecionado = nullptr;
    QLabel *_nomeProduto = nullptr;
    QLineEdit *_quantidade = nullptr;
    QLineEdit *_preco = nullptr;
    QToolButton *_adicionar = nullptr;
    QVBoxLayout *_listaItens = nullptr;
};
