#pragma once

#include "models/pessoas.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include "models/json_read.h"
#include <optional>

// An NF-e as its list reads it. The readers type-test many keys whose values they drop, so a
// wrong type there still fails the read.

struct NFeItem
{
    QString cProd;
    // The form sends "ean" null for a product without bar codes and "cfop"/"ncm" null when
    // unset, and a note kept for later comes back so: these three may be absent or null.
    std::optional<QString> cEan;
    QString xProd;
    std::optional<QString> ncm;
    std::optional<QString> cfop;
    double quant = 0.0;
    double valor = 0.0;
    std::optional<double> vDesc;
    std::optional<double> vOutro;
    std::optional<double> vFrete;
    std::optional<double> vSeg;
    std::optional<double> pDevol;
    std::optional<double> vIpidevol;
    std::optional<double> aliquotaIcms;
    std::optional<double> aliquotaIva;
    std::optional<QString> csosn;
    std::optional<qint64> idOrigemIcms;
    std::optional<QString> unidadeVenda;
    std::optional<qint64> idIpi;
    std::optional<double> aliquotaIpi;
    std::optional<QString> cEnqIpi;
    std::optional<qint64> idPis;
    std::optional<double> aliquotaPis;
    std::optional<qint64> idCofins;
    std::optional<double> aliquotaCofins;
    std::optional<QString> cbsCst;
    std::optional<QString> cbsClassificacao;
    std::optional<double> cbsAliquota;
    std::optional<double> ibsEstadualAliquota;
    std::optional<double> ibsMunicipalAliquota;

    static NFeItem fromJson(const JsonRead::Value &json);
};

// A transported volume.
struct NFeVolume
{
    std::optional<qint64> qVol;
    std::optional<QString> esp;
    std::optional<QString> marca;
    std::optional<QString> nVol;
    std::optional<double> pesoL;
    std::optional<double> pesoB;

    static NFeVolume fromJson(const JsonRead::Value &json);
};

struct NFePagamento
{
    std::optional<QString> formaPagamento;
    std::optional<double> vPag;

    static NFePagamento fromJson(const JsonRead::Value &json);
};

struct NFeCartaDeCorrecao
{
    std::optional<QString> uuidCartaCorrecaoNfeAssinador;
    std::optional<QString> correcao;
    std::optional<QString> base64PdfCartaCorrecao;
    std::optional<QString> xmlCartaCorrecao;
    std::optional<QString> statusFinal;

    static NFeCartaDeCorrecao fromJson(const JsonRead::Value &json);
};

struct NFe
{
    std::optional<QString> uuidNfe;
    QString uuidNfeLocal;
    qint64 idFilial = 0;
    double valorTotal = 0.0;
    std::optional<qint64> numeroNfe;
    std::optional<QString> chave;
    std::optional<QString> statusFinal;
    std::optional<QString> base64PdfDanfe;
    std::optional<QString> xmlNfeProcessada;
    QString natOp;
    std::optional<QDateTime> dhEmi;
    qint64 tpNf = 0;
    qint64 finNfe = 0;
    qint64 indFinal = 0;
    qint64 indPres = 0;
    std::optional<QDateTime> dhSaiEnt;
    std::optional<QString> infCpl;
    std::optional<Pessoas> destinatario;
    std::optional<Pessoas> transportadora;
    qint64 modFrete = 0;
    std::optional<QString> placaVeiculoFrete;
    std::optional<QString> siglaUfVeiculoFrete;
    std::optional<QString> codAnttveiculoFrete;
    std::optional<QString> vagaoFrete;
    std::optional<QString> balsaFrete;
    // The four lists are none, not empty, when the server sends none.
    std::optional<QList<NFeVolume>> volumes;
    std::optional<QList<NFeItem>> itens;
    std::optional<QList<NFePagamento>> pagamentos;
    std::optional<QList<NFeCartaDeCorrecao>> cartasDeCorrecao;

    // Reads the people and the lists at the top level and the note itself under "nfe".
    static NFe fromJson(const JsonRead::Value &json);
};
