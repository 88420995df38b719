#pragma once

#include "models/nfce.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include "models/json_read.h"
#include <optional>

// A finished point-of-sale sale as the list of sales reads it. Many numbers come as text;
// a number or date that merely does not parse reads as none.

// One item line of a sale.
struct ItemCupom
{
    qint64 idItemVendaCupom = 0;
    std::optional<qint64> idOrganizacao;
    std::optional<qint64> idFilial;
    std::optional<qint64> idProduto;
    std::optional<qint64> idPdv;
    std::optional<qint64> idOperador;
    std::optional<qint64> cupomFiscal;
    std::optional<QString> codigoBarras;
    std::optional<QString> codigoNFePersonalizado;
    std::optional<double> qtd;
    std::optional<double> preco;
    std::optional<QString> tipoAliquotaImposto;
    std::optional<double> desconto;
    std::optional<double> valorAliquotaImposto;
    std::optional<qint64> numeroCaixa;
    std::optional<QString> cpfCnpj;
    std::optional<QString> statusItem;
    std::optional<qint64> sequencia;
    std::optional<QString> nomeProduto;
    std::optional<QString> siglaUnidadeVenda;
    std::optional<double> precoCusto;
    std::optional<double> aliquotaIPI;
    std::optional<double> aliquotaIVA;
    std::optional<double> aliquotaICMS;
    std::optional<qint64> idCSOSN;
    std::optional<QString> ncm;
    std::optional<QString> cest;
    std::optional<qint64> idCSTICMS;
    std::optional<qint64> idCofins;
    std::optional<double> aliquotaCOFINS;
    std::optional<qint64> idIpi;
    std::optional<qint64> idPis;
    std::optional<double> aliquotaPIS;
    std::optional<qint64> idOrigemICMS;
    std::optional<qint64> idVendedor;
    std::optional<QString> msgPadraoNFe;
    std::optional<QString> codigoANP;
    std::optional<QString> descricaoANP;
    std::optional<QString> nomeProdutoNota;
    std::optional<QString> cfopEstadual;
    std::optional<QString> cfopInterEstadual;
    std::optional<qint64> sequenciaUnidadeVariacao;
    std::optional<qint64> qtdUnidadeVariacao;
    std::optional<double> pesoLiquido;
    std::optional<double> pesoBruto;
    std::optional<double> percentualGLPNacional;
    std::optional<double> percentualGLPImportado;

    static ItemCupom fromJson(const JsonRead::Value &json);
};

// One payment of a sale. Its four dates always come as text; an empty text is no date.
struct FinalizadoraCupom
{
    qint64 idPagamento = 0;
    std::optional<qint64> idOrganizacao;
    std::optional<qint64> idEmpresa;
    std::optional<qint64> cupom;
    std::optional<QString> formaPagamento;
    std::optional<double> valorPago;
    std::optional<QDateTime> dataPagamento;
    std::optional<qint64> idCliente;
    std::optional<qint64> idOperador;
    std::optional<double> totalCupom;
    std::optional<qint64> idPdv;
    std::optional<qint64> numeroCaixa;
    std::optional<qint64> codigoBandeira;
    std::optional<QString> autorizacaoCartao;
    std::optional<QString> tipoCupom;
    std::optional<qint64> idVendedor;
    std::optional<QString> nomeVendedor;
    std::optional<double> desconto;
    std::optional<qint64> qtdParcelas;
    std::optional<QDateTime> dataRegistroBD;
    std::optional<double> troco;
    std::optional<double> totalGeral;
    std::optional<qint64> qtdItens;
    std::optional<QString> statusCupom;
    std::optional<QString> motivoCancelamento;
    std::optional<QDateTime> dataCancelamento;
    std::optional<qint64> idContaReceberFidelidade;
    std::optional<QString> nomeCliente;
    std::optional<QDateTime> dataPagamentoFormatoDiaMesAno;
    std::optional<QString> macAdressOrigemVenda;
    std::optional<QString> origemCanalVendas;
    std::optional<QString> ipOrigemVenda;
    std::optional<QString> dadosClienteEntrega;
    std::optional<QString> dadosOrcamentoLocal;
    std::optional<qint64> dadosClienteEntregaIdClienteLocal;
    std::optional<qint64> percentualComissaoVendedor;
    std::optional<qint64> idOrcamentoLocal;
    std::optional<QString> dadosClientePontuacao;
    std::optional<qint64> qtdCfeEmitidos;
    std::optional<qint64> sequenciaPagamento;

    static FinalizadoraCupom fromJson(const JsonRead::Value &json);
};

// One instalment of a loyalty instalment book.
struct ParcelaDetalhada
{
    qint64 idParcelaLocal = 0;
    std::optional<qint64> idCupom;
    std::optional<qint64> numeroParcela;
    std::optional<double> valorParcela;
    std::optional<QDateTime> vencimento;

    static ParcelaDetalhada fromJson(const JsonRead::Value &json);
};

// A loyalty instalment book of a sale.
struct CarneCrediarioFidelidade
{
    std::optional<qint64> idCupom;
    std::optional<QString> nomeCliente;
    std::optional<qint64> idCliente;
    std::optional<QDateTime> dataCompra;
    // None when the server sends no list (not replaced by an empty one).
    std::optional<QList<ParcelaDetalhada>> parcelasDetalhadas;

    static CarneCrediarioFidelidade fromJson(const JsonRead::Value &json);
};

struct Cupom
{
    qint64 numeroCupom = 0;
    std::optional<double> valor;
    // The sale's date as the server formats it; shown as received, never parsed.
    std::optional<QString> data;
    std::optional<QString> operador;
    std::optional<QString> documento;
    std::optional<qint64> qtdCfeEmitidos;
    std::optional<QString> nomeVendedor;
    std::optional<double> troco;
    std::optional<qint64> idOperador;
    std::optional<QString> nomeClienteFidelidade;
    std::optional<qint64> codigoClienteFidelidade;
    std::optional<double> desconto;
    std::optional<qint64> numeroCaixa;
    std::optional<qint64> idFilial;
    std::optional<QString> tipoCupom;
    std::optional<qint64> idOrcamentoLocal;
    std::optional<qint64> dadosClienteEntregaIdClienteLocal;
    std::optional<QString> dadosOrcamentoLocal;
    std::optional<QString> dadosClienteEntrega;
    std::optional<QString> dadosClientePontuacao;
    QList<FinalizadoraCupom> finalizadorasCupom;
    QList<ItemCupom> itensCupom;
    QList<CarneCrediarioFidelidade> carneCrediarioFidelidade;
    // The receipts issued for the sale; they sit beside "cupom" in the wrapper.
    QList<NFCe> nfces;

    // Reads the wrapper {"cupom": {...}, "nfces": [...]}.
    static Cupom fromJson(const JsonRead::Value &json);
};
