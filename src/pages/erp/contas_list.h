#pragma once

// The account list, once for both twins (contasPagar_list, contasReceber_list): the accounts
// of the chosen branches launched within a range of days (and, once set, due within another),
// one card each, with the form for a new account or to edit one, and the payment dialog that
// pays the whole account or chosen instalments. The list searches again whenever the form or
// the dialog closes.

#include "pages/erp/contas_tipo.h"
#include "widgets/paged_card_list.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class FilterBar;
class QLineEdit;

// The payment dialog of one account over the context; finishes when it has closed.
QCoro::Task<> abrirModalDataPagamento(QWidget *context, const ContaTipo &tipo, ContaDados conta);

class ContaListPage : public QWidget
{
    Q_OBJECT
public:
    ContaListPage(ContaTipo tipo, QWidget *parent = nullptr);

    // What opens the form and the payment dialog: the twin's own, unless a test puts plain
    // functions in their place; empty restores them.
    using AbrirForm = std::function<QCoro::Task<>(QWidget *context, std::optional<ContaDados> conta)>;
    using AbrirPagamento = std::function<QCoro::Task<>(QWidget *context, const ContaTipo &tipo, ContaDados conta)>;
    static void setAbrirForm(AbrirForm abrir);
    static void setAbrirPagamento(AbrirPagamento abrir);

    const ContaTipo &tipo() const { return _tipo; }

    // Empties the cards and searches with the filters as they stand now.
    void _refreshSearch();
    QCoro::Task<QList<ContaDados>> buscar();
    // The search path with the filters as they stand now.
    QString caminhoDaBusca() const;

    const QList<ContaDados> &contas() const { return _lista->itens(); }
    bool carregando() const { return _lista->carregando(); }
    FilterBar *filtros() const { return _filtros; }
    PagedCardList *lista() const { return _lista; }

    QDate lancamentoDe() const { return _lancamentoDe; }
    QDate lancamentoAte() const { return _lancamentoAte; }
    std::optional<QDate> vencimentoDe() const { return _vencimentoDe; }
    std::optional<QDate> vencimentoAte() const { return _vencimentoAte; }
    void setLancamento(QDate de, QDate ate);
    void setVencimento(std::optional<QDate> de, std::optional<QDate> ate);

    QCoro::Task<> abrirForm(std::optional<ContaDados> conta);
    QCoro::Task<> pagar(ContaDados conta);

private:
    QWidget *criarCartao(const ContaDados &conta, QWidget *pai);
    QCoro::Task<> escolherData(QLineEdit *campo, QString titulo);
    void mostrarDatas();

    ContaTipo _tipo;
    FilterBar *_filtros = nullptr;
    QDate _lancamentoDe;
    QDate _lancamentoAte;
    std::optional<QDate> _vencimentoDe;
    std::optional<QDate> _vencimentoAte;
    QLineEdit *_campoLancamentoDe = nullptr;
    QLineEdit *_campoLancamentoAte = nullptr;
    QLineEdit *_campoVencimentoDe = nullptr;
    QLineEdit *_campoVencimentoAte = nullptr;
    PagedCards<ContaDados> *_lista = nullptr;
};
