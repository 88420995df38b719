#pragma once

#include "models/filiais.h"
#include "models/imposto.h"
#include "models/produto.h"
#include "models/tabela_preco.h"
#include "widgets/modais.h"
#include "widgets/modal_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

class QComboBox;
class QLineEdit;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

// A sales unit as "produtos/UndVendas" lists it.
struct UndVenda
{
    int idUnidade = 0;
    QString unidade;
};

// The product form, shown as a bottom sheet: creates a product (POST) or replaces an
// existing one (PUT). The list is its only caller.
class ProdutoForm : public ModalDialog
{
    Q_OBJECT
public:
    // Opens the sheet and returns at once; onClose runs once after the sheet has closed,
    // however it closed.
    static void show(QWidget *context, std::optional<Produto> produto, Callback onClose);
    // The same, giving the sheet (tests drive it).
    static ProdutoForm *open(QWidget *context, std::optional<Produto> produto, Callback onClose);

    const std::optional<Produto> produto;

    // One price row: a branch and one of its price tables with the product's price there.
    struct PrecoRow
    {
        int idFilial = 0;
        int idTabelaPreco = 0;
        double preco = 0.0;
    };

    // The state, readable by tests.
    QList<Filiais> filiais;
    QList<UndVenda> undVendas;
    Impostos impostos;
    QList<TabelaPreco> tabPrecos;
    std::optional<int> idUndVenda;
    std::optional<QString> cfopEstadual, cfopInterEstadual;
    std::optional<int> idCsosn, idSituacaoIcms, idOrigemIcms, idIpi, idPis, idCofins;
    std::optional<QString> cbsCst, cbsClassificacao;
    std::optional<int> idFilialSelecionada, idTabelaSelecionada;
    QList<PrecoRow> precos; // in insertion order; each (branch, table) pair once

    QList<QLineEdit *> codBarras() const { return _codBarras; }

    // The checks of "Salvar", in their order: the first failure's text, or none. Removes
    // empty bar-code fields and takes "." and "-" out of the NCM, as the save does.
    std::optional<QString> primeiraFalha();
    // The POST/PUT body of what the form holds now.
    nlohmann::ordered_json corpoProduto() const;

    QCoro::Task<> salvar();
    QCoro::Task<> adicionarPreco();

private:
    ProdutoForm(QWidget *context, std::optional<Produto> produto);

    void valoresIniciais();
    QCoro::Task<> getUndVendas();
    QCoro::Task<> getImpostos();
    QCoro::Task<> getTabPrecos();
    QCoro::Task<> validarEan(QLineEdit *field);
    QCoro::Task<> excluirPreco(int idFilial, int idTabelaPreco);

    QWidget *_buildDadosIniciais();
    QWidget *_buildImpostoGeral();
    void _buildCodigosBarras();
    void _buildProdutoFiliais();
    void buildPrecoRows();
    void redrawCombos();

    QLineEdit *addCodBarras(const QString &text);
    void renumberCodBarras();

    QLineEdit *_nome = nullptr, *_icms = nullptr, *_ncm = nullptr, *_iva = nullptr, *_cest = nullptr,
              *_fcp = nullptr, *_reducaoBase = nullptr, *_aliquotaCbs = nullptr, *_aliquotaIbsEstadual = nullptr,
              *_aliquotaIbsMunicipal = nullptr, *_aliquotaIpi = nullptr, *_aliquotaPis = nullptr,
              *_aliquotaCofins = nullptr, *_preco = nullptr;
    QComboBox *_undVenda = nullptr, *_filial = nullptr, *_tabela = nullptr, *_cbsCst = nullptr,
              *_cbsClassificacao = nullptr, *_cfopEstadual = nullptr, *_cfopInterEstadual = nullptr,
              *_csosn = nullptr, *_cstIcms = nullptr, *_origemIcms = nullptr, *_ipi = nullptr, *_pis = nullptr,
              *_cofins = nullptr;
    QList<QLineEdit *> _codBarras;
    QStringList _eansIniciais;
    QVBoxLayout *_codBarrasLayout = nullptr;
    QVBoxLayout *_precoRowsLayout = nullptr;
    QTabWidget *_tabs = nullptr;
    // A save is running while its waiting dialog is up: "Salvar" and "Cancelar" wait for it.
    bool salvando() const { return _esperaSalvar && _esperaSalvar->isVisible(); }
    QPointer<QDialog> _esperaSalvar;
};
