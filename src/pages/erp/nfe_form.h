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

    // Starts the three table loads without waiting for them.
    void initState();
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

    void recalcularTotais();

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
    QWidget *_buildVazia(const QString &aba);
    QWidget *_buildProdutoItem(int index);
    // Shows the state: tab, drop-downs, read-only fields, lists and what is shown or hidden.
    void redesenhar();
    void redesenharItens();
    void redesenharVolumes();
    void redesenharTransporte();
    void preencherTipo();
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
};
