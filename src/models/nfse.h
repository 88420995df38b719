/*
 * Describes one service invoice as a flat set of values, filled by fromJson and holding no logic
 * of its own. Apart from idNfse the members are optionals, so a record may be incomplete and still
 * load.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include "models/json_read.h"
#include <optional>

// A service invoice (NFS-e) as its list reads it.
struct NFSe
{
    // Zero until fromJson sets it; a successful read has taken the value from the JSON.
    qint64 idNfse = 0;
    std::optional<qint64> idFilial;
    std::optional<qint64> idOrganizacao;
    // Still base64 text; decode it before using it as a PDF.
    std::optional<QString> base64Pdf;
    std::optional<QString> clienteEndBairro;
    std::optional<QString> clienteEndComplemento;
    std::optional<QString> clienteEndEmitenteCep;
    std::optional<QString> clienteEndLogradouro;
    std::optional<QString> clienteEndMunicipioIbge;
    std::optional<QString> clienteEndNumero;
    std::optional<QString> cnpjfilialEmitente;
    std::optional<QString> codigoCnae;
    std::optional<QString> codigoIssqn;
    std::optional<QString> codigoNbs;
    std::optional<QString> codigoTribNac;
    std::optional<QDateTime> dataAutorizacao;
    std::optional<QDateTime> dataEmissao;
    std::optional<QDateTime> dataInicioServico;
    std::optional<QDateTime> dataRegistroBd;
    std::optional<QString> descricaoServicos;
    std::optional<QString> xInfComp;
    std::optional<QString> documentoClienteTomador;
    std::optional<QString> emailEnvioAutorizacao;
    std::optional<qint64> idClienteTomador;
    std::optional<QString> idDps;
    std::optional<qint64> numNota;
    std::optional<qint64> idResponsavel;
    std::optional<QString> nomeClienteTomador;
    std::optional<qint64> numeroOs;
    std::optional<QString> serieNfseEmpresa;
    std::optional<qint64> statusAutorizacao;
    std::optional<qint64> statusCancelamento;
    std::optional<QString> statusFinal;
    std::optional<QString> uuid;
    std::optional<double> valorTotal;
    std::optional<QString> wppEnvioAutorizacao;
    std::optional<QString> xmlProc;
    std::optional<QString> motivoRejeicao;
    // Has three states: none, false and true. A bare if (emitido) tests only that a value came, so
    // false would pass; test the value itself, as with value_or(false).
    std::optional<bool> emitido;

    static NFSe fromJson(const JsonRead::Value &json);
};
