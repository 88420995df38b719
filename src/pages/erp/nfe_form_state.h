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
#include "core/centavos.h"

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
    std::optional<QDateTime> dataPagamentoSelecionada;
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

// --- Payments and totals ---

// A typed amount: commas read as points; text that is not a number counts as 0.
double lerValor(const QString &texto);
// "Total Frete" as the registration reads it: points are thousands separators and the comma
// the decimal one (1.234,56 is 1234.56, 12,5 is 12.5); the empty text is 0; none for text
// that is not a number.
std::optional<double> lerFrete(const QString &texto);
// "Total Frete" as Enter and "Totalizar" read it: commas read as points (12.5 and 12,5 are
// 12.5); a text that does not read so but does as the registration reads it (1.234,56) takes
// that value, so the field keeps what was typed; anything else is 0.
double lerFreteDigitado(const QString &texto);
// What the input filter of the note-level amounts keeps: the leading digits, then at most one
// comma and two decimals; nothing when the text does not start with a digit.
QString filtrarValor(const QString &texto);

// Money on these tabs: two decimals, decimal comma, a minus when negative, never "-0,00".
QString dinheiro(double reais);

// The checks of a payment with a method, in their order; the first failure's text, or the
// payment to append. The amount is compared in centavos with what the note still lacks, so
// the remainder offered when a method is chosen is always accepted.
std::variant<QString, FormaPagamentoNfeForm> novoPagamento(const NfeFormState &estado, const QString &valor);
// The entry "SEM PAGAMENTO" (no method, no amount) with the chosen date.
FormaPagamentoNfeForm semPagamento(const NfeFormState &estado);
bool temSemPagamento(const NfeFormState &estado);

// --- Registration ---

// The typed texts that the registration checks and sends.
struct TextosNota
{
    QString natOp, infCpl, placa, antt, vagao, balsa;
};

// The sixteen checks, in their order; the first failure's text, or none.
std::optional<QString> primeiraFalha(const NfeFormState &estado, const TextosNota &textos);

// A note-level value spread over n items: whole reais to each, the rest (to the centavo) to
// the first (10,00 over 3: 4,00 3,00 3,00; 5,55 over 2: 3,55 2,00). Empty for n < 1.
QList<double> espalhar(double valor, int n);
// Every item's shares become none.
void limparPartes(NfeFormState &estado);
// Clears every item's shares, then spreads the discount, freight, other expenses and
// insurance over the items (each only when above 0).
void distribuirValores(NfeFormState &estado);
// The note as its items add up: each line (quantity × price) to the centavo, less its
// discount, plus its freight, insurance and other expenses.
Centavos totalItens(const NfeFormState &estado);
// The payments equal the note, or the note has no payment ("SEM PAGAMENTO").
bool pagamentosConferem(const NfeFormState &estado);

// "Fiscal/NFe", with the kept note's id when one is continued (percent-encoded).
QString caminhoRegistro(const NfeFormState &estado);
// The registration body.
nlohmann::ordered_json corpoNFe(const NfeFormState &estado, const TextosNota &textos, bool emiteNFe);
// A moment as the body writes it: local time to the millisecond, without a zone.
QString isoLocal(const QDateTime &quando);

// The plain values of a kept note, as the form continues it (the typed texts are the form's):
// id, branch (among the employee's), indicators, dates (kept as they are when the note has
// none), people, freight, volumes, items, payments (one "SEM PAGAMENTO" when it has none) and
// the note-level values summed from the items' shares. The totals are recomputed.
void carregarNota(NfeFormState &estado, const NFe &nota);
// The UF id whose abbreviation is this one, or none.
std::optional<int> idUf(const NfeFormState &estado, const std::optional<QString> &sigla);

// Two decimals, decimal comma, no thousands separator.
QString numero(double valor);
// "dd/MM/yyyy" and "dd/MM/yyyy HH:mm".
QString data(const QDateTime &quando);
QString dataHora(const QDateTime &quando);
// The name a person is shown by: the name, else the trade name, else nothing.
QString nomePessoa(const std::optional<Pessoas> &pessoa);

} // namespace NfeRegras
