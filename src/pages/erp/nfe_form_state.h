#pragma once

// The NF-e form's values and the rules that work on them alone (no widgets): the volumes,
// the items and the payments of the note, the CFOP list of the note, the checks of a new
// volume and of a new item, and the note's sums.

#include "models/filiais.h"
#include "models/formas_pagamentos.h"
#include "models/imposto.h"
#include "models/nfe.h"
#include "models/pessoas.h"
#include "models/produto.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

// One transported volume of the note.
struct VolumesNfeForm
{
    std::optional<qint64> qVol;
    std::optional<QString> esp;
    std::optional<QString> marca;
    std::optional<QString> nVol;
    std::optional<double> pesoL;
    std::optional<double> pesoB;
};

// One item of the note; the fields carry the names of the keys the registration sends.
struct ProdutosNfeForm
{
    int idProduto = 0;
    QString nomeProduto;
    double quantidade = 0.0;
    double preco = 0.0;
    // The item's shares of the note-level discount, other expenses, freight and insurance.
    std::optional<double> deconto;
    std::optional<double> vOutros;
    std::optional<double> vFrete;
    std::optional<double> vSeg;
    std::optional<QString> cfop;
    std::optional<double> aliquotaIcms;
    std::optional<double> aliquotaIva;
    std::optional<QString> csosn;
    std::optional<int> idOrigemIcms;
    std::optional<QString> unidadeVenda;
    std::optional<int> idIPI;
    std::optional<double> aliquotaIpi;
    std::optional<QString> cEnqIpi;
    std::optional<int> idPis;
    std::optional<double> aliquotaPis;
    std::optional<int> idCofins;
    std::optional<double> aliquotaCofins;
    std::optional<QString> ncm;
    std::optional<QString> cbsCst;
    std::optional<QString> cbsClassificacao;
    std::optional<double> cbsAliquota;
    std::optional<double> ibsEstadualAliquota;
    std::optional<double> ibsMunicipalAliquota;
    std::optional<double> pDevol;
    std::optional<double> vIPIDevol;
    QList<QString> eans;
};

// One payment of the note; no method (none) marks "SEM PAGAMENTO".
struct FormaPagamentoNfeForm
{
    std::optional<QString> formaPagamento;
    double valor = 0.0;
    std::optional<QDateTime> dataPagamento;
};

// A code of the note's CFOP list and the text it shows.
struct OpcaoCfop
{
    QString codigo;
    QString descricao;
};

// The form's plain values (the typed texts live in the form's fields).
struct NfeFormState
{
    QList<Filiais> filiais;
    std::optional<Filiais> filialSelecionada;
    QString abaAtual;
    std::optional<QString> uuidNfeLocal;
    Impostos impostos;
    QList<nlohmann::json> undVendas;
    // UF id to abbreviation, in the order of the reply.
    QList<QPair<int, QString>> ufs;
    QList<FormasPagamentos> formasPagamentosFilial;

    std::optional<int> tpNF;
    std::optional<int> finNFe = 1;
    std::optional<int> indFinal;
    std::optional<int> indPres = 1;
    std::optional<QDateTime> dhEmi;
    std::optional<QDateTime> dhSaiEnt;

    std::optional<Pessoas> destinatario;
    std::optional<int> modFrete;
    std::optional<Pessoas> transportadora;
    QList<VolumesNfeForm> volumesFrete;
    std::optional<int> idUfVeiculo;

    std::optional<Produto> produtoSelecionado;
    QList<ProdutosNfeForm> itens;
    std::optional<FormasPagamentos> formaPagamentoSelecionada;
    std::optional<QDate> dataPagamentoSelecionada;
    QList<FormaPagamentoNfeForm> pagamentos;

    double totalProdutos = 0.0;
    double valorDesconto = 0.0;
    double valorFrete = 0.0;
    double valorSeguro = 0.0;
    double valorOutros = 0.0;
    double totalPagamentos = 0.0;
    double totalNota = 0.0;
    double valorRestante = 0.0;
};

namespace NfeRegras {

// The six tabs, in their order.
const QList<QString> &abas();
// The tab after (or before) this one, wrapping around.
QString abaVizinha(const QString &aba, bool proxima);

// In-state when the recipient's UF equals the branch's as text (two missing UFs are equal).
bool operacaoEstadual(const std::optional<Pessoas> &destinatario, const std::optional<Filiais> &filial);

// The CFOP list of the note: by operation type (0 entry, 1 exit) and scope; none for any other
// type. Entry rows without a code cannot be chosen and are left out.
std::optional<QList<OpcaoCfop>> listaCfop(const NfeFormState &estado);

// The price a picked product is offered at: its point-of-sale price in the branch, else 0.
double precoSugerido(const Produto &produto, const std::optional<Filiais> &filial);

// A number typed in the items (and the note's amounts): commas read as points, blanks around
// allowed; none for any other text (a thousands point included).
std::optional<double> lerNumero(const QString &texto);

// The checks of a new item, in their order; the first failure's text, or the item to append.
std::variant<QString, ProdutosNfeForm> novoItem(const NfeFormState &estado, const QString &quantidade,
                                                const QString &preco);

// The entry of a new volume as typed.
struct EntradaVolume
{
    QString qVol, esp, marca, nVol, pesoL, pesoB;
};
// The checks of a new volume, in their order; the first failure's text, or the volume.
std::variant<QString, VolumesNfeForm> novoVolume(const EntradaVolume &entrada);

// The note's sums: the products (quantity × price, each line to the centavo), the payments,
// the note total and what remains to pay.
void recalcularTotais(NfeFormState &estado);

// Two decimals, decimal comma, no thousands separator.
QString numero(double valor);
// "dd/MM/yyyy" and "dd/MM/yyyy HH:mm".
QString data(const QDateTime &quando);
QString dataHora(const QDateTime &quando);
// The name a person is shown by: the name, else the trade name, else nothing.
QString nomePessoa(const std::optional<Pessoas> &pessoa);

} // namespace NfeRegras
