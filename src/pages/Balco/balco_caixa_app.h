#pragma once

#include "core/centavos.h"
#include "models/filiais.h"
#include "models/formas_pagamentos.h"
#include "models/pessoas.h"
#include "models/produto.h"
#include "pages/Balco/adicionar_parcelas_fidelidade_modal.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <nlohmann/json.hpp>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class MaskedInput;

// One line of the open coupon, kept only once the web API accepted it.
struct ItemCupomBalco
{
    Produto produto;
    // The line's number in the coupon, as sent to the web API.
    int sequencia = 0;
    double preco = 0.0;
    double qtd = 0.0;
};

// One payment of the open coupon.
struct PagamentoCupomBalco
{
    FormasPagamentos pagamento;
    int sequencia = 0;
    double valor = 0.0;
    // The instalment count: as the web API returned it for a restored payment, as it was
    // posted for one added here (a loyalty payment's count of instalments); none for cash
    // added here.
    std::optional<int> numParcelas;
    // Empty for a posted payment that is not loyalty; none for a cash line and a restored one.
    std::optional<QList<PagamentoFidelidadeBalco>> parcelasFidelidade;
    // The numbers under which the web API holds this line: its own for a posted or restored
    // payment, every one merged into it for the cash line; empty for cash typed here, which
    // is sent only with the finished sale.
    QList<int> sequenciasRegistradas;
};

// Opens "Abertura de caixa" and finishes with the float typed, or none ("Fechar", the cross,
// Esc, or a text that is not a number).
QCoro::Task<std::optional<double>> showAbrirCaixaModal(QWidget *context);

// The sale screen of the point of sale: finds or opens the cash register movement of the
// operator, restores the coupon open on the register and sells items into it. The coupon
// lives on the server; every line is posted the moment it is added.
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

    // The whole screen's data (the text fields are the widgets below).
    struct State
    {
        // The open movement; none or 0 is no open movement.
        std::optional<qint64> idAberturaFechamentoCaixa;
        QList<ItemCupomBalco> itens;
        QList<PagamentoCupomBalco> pagamentos;
        QList<FormasPagamentos> formasPagamentos;
        std::optional<Pessoas> cliente;
        std::optional<Produto> produtoSelecionado;
        std::optional<FormasPagamentos> formaPagamentoSelecionada;
        // None until the coupon lookup answers.
        std::optional<int> numCupom;
        int abaAtual = 0;
        int numParcelas = 1;
        bool carregando = true;
    };
    const State &state() const { return _state; }

    QLineEdit *cpfController() const;
    QLineEdit *valorPagamentoController() const { return _valorPagamento; }
    QLineEdit *codigoProdutoController() const { return _codigoProduto; }
    QLineEdit *quantidadeController() const { return _quantidade; }
    QLineEdit *precoController() const { return _preco; }

    bool movimentoAberto() const;
    // False while the coupon on show may disagree with the server's (its lookup or one of its
    // lines or payments failed): nothing is sold on it until it is loaded again.
    bool cupomConfere() const { return _cupomConfere; }
    bool adicionando() const { return _adicionando; }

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
    bool pagando() const { return _pagando; }

    // Ending the sale: each asks first, and ends with a fresh sale or the coupon unchanged.
    QCoro::Task<> finalizarCompra();
    QCoro::Task<> cancelarCupom();

    // Totals of the open coupon: each line counts as its rounded amount on show.
    double total() const;
    double totalPagamentos() const;
    double troco() const;
    static bool ehFidelidade(const FormasPagamentos &forma);
    static bool ehDinheiro(const FormasPagamentos &forma);

    // The product's price in table `tabela` of the point-of-sale branch; 0 when the product
    // has no block for the branch, the block no such table, or there is no table.
    static double precoTabela(const Produto &produto, const std::optional<Filiais> &filial, std::optional<int> tabela);
    // "#1 - Café - R$ 4,50 x 2,0 = R$ 9,00"
    static QString tituloItem(int posicao, const ItemCupomBalco &item);
    // "Código: 1001 - EAN: 789..." or "... - EAN não encontrado".
    static QString subtituloItem(const ItemCupomBalco &item);
    // A product name for the pane: more than 30 characters show the first 30 and "...".
    static QString nomeCurto(const QString &nome);

    static QString textoCpfInvalido();
    static QString textoCupomIncompleto();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildAbrirCaixa();
    QWidget *buildVenda();
    QWidget *buildItens();
    QWidget *buildPagamentos();
    void redesenhar();
    void redesenharItens();
    void redesenharPagamentos();
    void ajustarLarguraCpf();
    // Puts the focus where the cashier works next, unless a dialog is open.
    void focarCodigo();
    void focar(QWidget *campo);

    void cpfEditado(const QString &texto);
    QCoro::Task<> recusarCpf();
    void cpfConcluido();

    // The open coupon's GET content read step by step; see buscarNumCupom.
    QCoro::Task<> restaurarCupom(nlohmann::json content);
    void preencherFormasPagamento();
    int proximaSequenciaPagamento() const;
    // The first cash line, into which every cash amount goes; null when there is none.
    PagamentoCupomBalco *linhaDinheiro();
    // The totals in centavos, as every check and body takes them.
    Centavos centavosItens() const;
    Centavos centavosPagos() const;
    Centavos centavosTroco() const;

    struct Ocupado;

    State _state;
    bool _cupomConfere = false;
    bool _adicionando = false;
    bool _pagando = false;
    // What each item row on show says, in order: rows still saying it are kept.
    QStringList _itensDesenhados;
    // Counts reloads: a load that a newer one replaced changes nothing.
    quint64 _geracao = 0;

    QStackedWidget *_paginas = nullptr;
    QPushButton *_abrirCaixa = nullptr;
    QLabel *_titulo = nullptr;
    QToolButton *_menu = nullptr;
    QStackedWidget *_corpo = nullptr;
    QWidget *_linhaCpf = nullptr;
    MaskedInput *_cpf = nullptr;
    QToolButton *_buscarCliente = nullptr;
    QStackedWidget *_abas = nullptr;
    QLineEdit *_codigoProduto = nullptr;
    QToolButton *_buscarProduto = nullptr;
    QToolButton *_listaProdutos = nullptr;
    QWidget *_selecionado = nullptr;
    QLabel *_nomeProduto = nullptr;
    QLineEdit *_quantidade = nullptr;
    QLineEdit *_preco = nullptr;
    QToolButton *_adicionar = nullptr;
    QVBoxLayout *_listaItens = nullptr;
    QVBoxLayout *_listaPagamentos = nullptr;
    QLineEdit *_valorPagamento = nullptr;
    QComboBox *_formaPagamento = nullptr;
    QComboBox *_parcelas = nullptr;
    QToolButton *_adicionarPagamento = nullptr;
    QLabel *_totalItens = nullptr;
    QLabel *_totalPagamentos = nullptr;
    QLabel *_troco = nullptr;
    QPushButton *_cancelarCupom = nullptr;
    QPushButton *_pagamentosBotao = nullptr;
    QPushButton *_voltar = nullptr;
    QPushButton *_finalizar = nullptr;
};
