/*
 * Carries one consumer receipt as plain data filled by fromJson. Only the three leading ids are
 * plain numbers; the rest are optionals, so test a member before reading it.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include "models/json_read.h"
#include <optional>

// A consumer receipt (NFC-e) as the web API returns it.
struct NFCe
{
    // The 0 is just the value of an NFCe not yet read, since fromJson requires this key.
    qint64 idNfce = 0;
    qint64 idOrganizacao = 0;
    qint64 idFilial = 0;
    std::optional<QString> origemVenda;
    std::optional<qint64> numeroNfce;
    std::optional<QString> chave;
    std::optional<QString> cpfcnpj;
    std::optional<QString> autorizacaoProtocolo;
    std::optional<QDateTime> autorizacaoData;
    std::optional<QDateTime> dataEmissao;
    std::optional<QDateTime> dataRegistroBd;
    std::optional<QString> jsonItens;
    std::optional<qint64> statusAutorizacao;
    std::optional<qint64> statusCancelamento;
    std::optional<qint64> caixa;
    std::optional<qint64> idOperador;
    std::optional<QString> nomeOperador;
    std::optional<QString> email;
    std::optional<QString> uuidNfce;
    std::optional<QString> xmlproc;
    std::optional<QString> xmlprocCancelamento;
    // A double holds decimal amounts only approximately: 0.1 + 0.2 is not exactly 0.3, so round
    // before comparing totals.
    std::optional<double> valorTotalNota;
    std::optional<QString> statusFinal;
    std::optional<qint64> numeroCupom;
    std::optional<qint64> numeroMesa;
    std::optional<qint64> numeroDelivery;
    std::optional<QString> pdfbase64;
    std::optional<QString> xmlInutilizacao;
    std::optional<QDateTime> dataInutilizacao;
    std::optional<qint64> idPedidoErp;
    std::optional<qint64> idOs;

    static NFCe fromJson(const JsonRead::Value &json);
};
