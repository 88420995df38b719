#pragma once

#include "pages/erp/nfe_form_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The NF-e form: the branch that issues the note, then six tabs (basic data, recipient,
// freight, items, payments, totals) over one state. It lives in a bottom sheet opened by
// show(); every value lives in the state, so moving between tabs keeps everything.
class NfeForm : public QWidget
{
    Q_OBJECT
public:
    explicit NfeForm(std::optional<NFe> nfe, QWidget *parent = nullptr);

    // Opens the form in a bottom sheet over the context; finishes once the sheet has closed.
    static QCoro::Task<> show(QWidget *context, std::optional<NFe> nfe);

    // The note kept for later that the form continues, or none for a new note.
    const std::optional<NFe> nfe;
    const NfeFormState &estado() const { return _estado; }
    // "Salvar e Transmitir Agora", "Salvar e Continuar Depois" and "Fechar": under the tabs,
    // or in the sheet's action row once show() put them there.
    QWidget *acoes() const { return _acoes; }

    // Starts the three table loads without waiting for them, then fills the form from the
    // kept note, when there is one.
    void initState();
    // Fills every tab from a kept note and keeps its id, so that the next registration saves
    // or transmits that same note.
    void setNfe(const NFe &nota);
    // "Salvar e Transmitir Agora" (true) and "Salvar e Continuar Depois" (false): the checks,
    // the note-level values spread over the items, the payments check, then the post. The
    // form closes after a success; after a failure it stays open with everything typed.
    QCoro::Task<> registrarNFe(bool emiteNFe);
    // The loads; each finishes after its result was applied or its failure shown.
    QCoro::Task<> getUfs();
    QCoro::Task<> getImpostos();
    QCoro::Task<> getUndVendas();
    // A failure is not shown: it reaches the error guard.
    QCoro::Task<> getFormasPagamentos();

    // Chooses the issuing branch (refused once one is chosen).
    void escolherFilial(int idFilial);
    // Moves from this tab to the next or the previous one.
    void _alterarForms(const QString &aba, bool proxima);

    // The product search, then the entry filled from the picked product.
    QCoro::Task<> selecionarProduto();
    // Checks the entry and appends the item.
    QCoro::Task<> adicionarProduto();
    // Opens "Dados Fiscais" for the item at this position.
    QCoro::Task<> showFiscalModal(QWidget *context, int index);
    // Asks, then removes the item at this position.
    QCoro::Task<> excluirProduto(int index);

    // Picks the recipient or the carrier with the person form.
    QCoro::Task<> escolherDestinatario();
    QCoro::Task<> escolherTransportadora();
    // What a pick does once a person or a product was chosen. The recipient stays while the
    // note has items (false then).
    bool definirDestinatario(const Pessoas &pessoa);
    void definirTransportadora(const Pessoas &pessoa);
    void definirProduto(const Produto &produto);
    // The date pickers of "Dados Básicos".
    QCoro::Task<> escolherDhEmi();
    QCoro::Task<> escolherDhSaiEnt();

    QCoro::Task<> adicionarVolume();
    void excluirVolume(int index);
    // Enter in "Total Frete".
    void submeterFrete();

    // The note's sums, and the lines of "Pagamentos" and "Totais" that show them.
    void recalcularTotais();

    // "Pagamentos": the method of the next payment (none: "SEM PAGAMENTO"), its date, the
    // add buttons (with a method, and "SEM PAGAMENTO" alone) and a card's delete button.
    void escolherFormaPagamento(const std::optional<FormasPagamentos> &forma);
    QCoro::Task<> escolherDataPagamento();
    QCoro::Task<> adicionarPagamento();
    void adicionarSemPagamento();
    void excluirPagamento(int index);
    // "Totais": Enter in one of its three amounts, and "Totalizar".
    void submeterTotal(QLineEdit *campo, double NfeFormState::*valor);
    void totalizar();

Q_SIGNALS:
    // The sheet is to close.
    void fecharSolicitado();

private:
    void montar();
    QWidget *_buildBotoesControle(const QString &aba);
    QWidget *_buildDadosBasicos();
    QWidget *_buildDestinatario();
    QWidget *_buildFrete();
    QWidget *_buildItens();
    QWidget *_buildPagamentos();
    QWidget *_buildTotais();
    // A tab's page: its control buttons on top of a column that the tab fills in.
    QWidget *_buildVazia(const QString &aba);
    QWidget *_buildProdutoItem(int index);
    // Shows the state: tab, drop-downs, read-only fields, lists and what is shown or hidden.
    void redesenhar();
    void redesenharItens();
    void redesenharVolumes();
    void redesenharTransporte();
    void redesenharPagamentos();
    void redesenharTotais();
    void preencherTipo();
    NfeRegras::TextosNota textosNota() const;
    // Loads the UFs again for a kept note, then finds its vehicle's UF among them.
    QCoro::Task<> ufDaNota(std::optional<QString> sigla);
    void mostrarErro(const QString &mensagem);

    NfeFormState _estado;

    QComboBox *_filial = nullptr;
    QWidget *_acoes = nullptr;
    QStackedWidget *_abas = nullptr;

public:
    // The typed texts (the state's "controllers").
    QLineEdit *natOpController = nullptr;
    QLineEdit *dhEmiController = nullptr;
    QLineEdit *dhSaiEntController = nullptr;
    QPlainTextEdit *infCplController = nullptr;
    QLineEdit *destinatarioField = nullptr;
    QLineEdit *freteController = nullptr;
    QLineEdit *transportadoraField = nullptr;
    QLineEdit *qVolController = nullptr;
    QLineEdit *espController = nullptr;
    QLineEdit *marcaController = nullptr;
    QLineEdit *nVolController = nullptr;
    QLineEdit *pesoLController = nullptr;
    QLineEdit *pesoBController = nullptr;
    QLineEdit *placaController = nullptr;
    QLineEdit *anttController = nullptr;
    QLineEdit *vagaoController = nullptr;
    QLineEdit *balsaController = nullptr;
    QLineEdit *produtoController = nullptr;
    QLineEdit *quantidadeController = nullptr;
    QLineEdit *precoController = nullptr;
    QLineEdit *valorPagamentoController = nullptr;
    QLineEdit *dataPagamentoController = nullptr;
    QLineEdit *descontoController = nullptr;
    QLineEdit *seguroController = nullptr;
    QLineEdit *outrosController = nullptr;

private:
    QComboBox *_tpNF = nullptr;
    QComboBox *_finNFe = nullptr;
    QComboBox *_indFinal = nullptr;
    QComboBox *_indPres = nullptr;
    QComboBox *_modFrete = nullptr;
    QComboBox *_ufVeiculo = nullptr;
    QLabel *_natOpContador = nullptr;
    QLabel *_infCplContador = nullptr;
    QWidget *_volumesBox = nullptr;
    QVBoxLayout *_volumesLista = nullptr;
    QWidget *_blocoVeiculo = nullptr;
    QWidget *_campoVagao = nullptr;
    QWidget *_campoBalsa = nullptr;
    QWidget *_entradaProduto = nullptr;
    QVBoxLayout *_itensLista = nullptr;
    QComboBox *_formaPagamento = nullptr;
    QWidget *_entradaPagamento = nullptr;
    QWidget *_linhaSemPagamento = nullptr;
    QLabel *_restante = nullptr;
    QVBoxLayout *_pagamentosLista = nullptr;
    QLabel *_totalProdutos = nullptr;
    QLabel *_totalFrete = nullptr;
    QLabel *_totalNota = nullptr;
    QPushButton *_transmitir = nullptr;
    QPushButton *_continuar = nullptr;
    // A registration is running, or has ended with the server's answer: the note is not
    // posted a second time from this sheet.
    bool _registrando = false;
    bool _registrada = false;
    // A registration got no answer: the note may be on the server, and is sent again only
    // on the user's explicit choice.
    bool _registroIncerto = false;
};
