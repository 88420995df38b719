#pragma once

#include "pages/Balco/caixa_comum.h"
#include "pages/Balco/movimento_caixa.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <nlohmann/json.hpp>
#include <optional>

class ItensCupomPane;
class PagamentosCupomPane;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class MaskedInput;

// The sale screen of the point of sale: finds or opens the cash register movement of the
// operator, restores the coupon open on the register and sells items into it. The coupon
// lives on the server; every line is posted the moment it is added.
//
// Where things live: the coupon itself (its restore, totals and bodies) in cupom_aberto, the
// movement in movimento_caixa, the items and the payments in their panes, the finishing and
// cancelling of a sale in fim_da_venda; the screen holds the loads, the customer and the
// layout around them.
//
// Keyboard first: "Código do Produto" holds the focus while the screen is idle; a scanner's
// code and Enter search the product, the focus then goes to "R$", whose Enter adds the item
// and sends the focus back to the code.
class BalcoCaixaApp : public QWidget
{
    Q_OBJECT
public:
    explicit BalcoCaixaApp(QWidget *parent = nullptr);
    ~BalcoCaixaApp() override;

    // The whole screen's data: the open coupon and what the cashier chose on it (the text
    // fields are the widgets below).
    using State = EstadoCaixa;
    const State &state() const { return _state; }

    QLineEdit *cpfController() const;
    QLineEdit *valorPagamentoController() const;
    QLineEdit *codigoProdutoController() const;
    QLineEdit *quantidadeController() const;
    QLineEdit *precoController() const;

    bool movimentoAberto() const;
    // False while the coupon on show may disagree with the server's (its lookup or one of its
    // lines or payments failed): nothing is sold on it until it is loaded again.
    bool cupomConfere() const { return _state.cupomConfere; }
    bool adicionando() const;

    // The loads. Each finishes once its reply and its failure handling are done; the error
    // dialogs of a load are left open, not awaited.
    QCoro::Task<> init();
    QCoro::Task<> rebuildCaixaApp();
    QCoro::Task<> buscarAberturaFechamento();
    QCoro::Task<> buscarNumCupom();
    QCoro::Task<> getFormasPagamentos();
    QCoro::Task<> abrirAberturaFechamento();
    QCoro::Task<> fecharAberturaFechamento();
    // "Fechar Movimento": asks first, then closes.
    QCoro::Task<> confirmarFecharMovimento();

    // The customer's CPF: the person form, and the checks of the field.
    QCoro::Task<> buscarCliente();

    // The items.
    QCoro::Task<> buscarProdutoPorEan();
    QCoro::Task<> escolherProduto();
    QCoro::Task<> adicionarItem();
    QCoro::Task<> removerItem(int index);

    // The payments.
    QCoro::Task<> adicionarPagamento();
    QCoro::Task<> removerPagamento(int index);
    // Choosing in "Forma de pagamento" and "Parcelas", as the drop-downs do.
    void escolherFormaPagamento(int index);
    void escolherParcelas(int numParcelas);
    bool pagando() const;

    // Ending the sale: each asks first, and ends with a fresh sale or the coupon unchanged.
    QCoro::Task<> finalizarCompra();
    QCoro::Task<> cancelarCupom();

    // Totals of the open coupon: each line counts as its rounded amount on show.
    double total() const { return _state.centavosItens().reais(); }
    double totalPagamentos() const { return _state.centavosPagos().reais(); }
    double troco() const { return _state.centavosTroco().reais(); }
    static bool ehFidelidade(const FormasPagamentos &forma) { return CupomAberto::ehFidelidade(forma); }
    static bool ehDinheiro(const FormasPagamentos &forma) { return CupomAberto::ehDinheiro(forma); }

    static double precoTabela(const Produto &produto, const std::optional<Filiais> &filial, std::optional<int> tabela)
    {
        return CupomAberto::precoTabela(produto, filial, tabela);
    }
    static QString tituloItem(int posicao, const ItemCupomBalco &item);
    static QString subtituloItem(const ItemCupomBalco &item);
    static QString nomeCurto(const QString &nome);

    static QString textoCpfInvalido();
    static QString textoCupomIncompleto();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildVenda();
    void redesenhar();
    void ajustarLarguraCpf();
    // Puts the focus where the cashier works next, unless a dialog is open.
    void focarCodigo();
    // Tells screen readers of the coupon the screen has open (see the definition).
    void anunciarCupom();

    void cpfEditado(const QString &texto);
    // A CPF field that holds an invalid text is refused (and emptied), read-only or hidden too.
    void verificarCpfAoSair();
    QCoro::Task<> recusarCpf();
    void cpfConcluido();

    // Runs a restore of the open coupon's GET content; see buscarNumCupom.
    QCoro::Task<> restaurarCupom(nlohmann::json content);

    State _state;
    // Counts reloads: a load that a newer one replaced changes nothing.
    quint64 _geracao = 0;
    // How the last sale ended, to be told with the next coupon; whether the open one was told.
    QString _fimAnunciado;
    bool _cupomAnunciado = false;

    QStackedWidget *_paginas = nullptr;
    MovimentoCaixa *_movimento = nullptr;
    QLabel *_titulo = nullptr;
    QToolButton *_menu = nullptr;
    QAction *_fecharMovimento = nullptr;
    QStackedWidget *_corpo = nullptr;
    QFrame *_cupomIncompleto = nullptr;
    QPushButton *_recarregar = nullptr;
    QWidget *_linhaCpf = nullptr;
    MaskedInput *_cpf = nullptr;
    QToolButton *_buscarCliente = nullptr;
    QStackedWidget *_abas = nullptr;
    ItensCupomPane *_itens = nullptr;
    PagamentosCupomPane *_pagamentos = nullptr;
    QLabel *_totalItens = nullptr;
    QLabel *_totalPagamentos = nullptr;
    QLabel *_troco = nullptr;
    QPushButton *_cancelarCupom = nullptr;
    QPushButton *_pagamentosBotao = nullptr;
    QPushButton *_voltar = nullptr;
    QPushButton *_finalizar = nullptr;
};
