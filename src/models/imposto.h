#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include "models/json_read.h"
#include <optional>

// The tax code tables that the fiscal forms offer as choices; the client keeps no code
// table of its own. Every row is built by its reader only.

struct SituacaoTributacaoIcms
{
    int idImpostoSituacaoTributacaoIcms = 0;
    QString situacaoTributaria;
    static SituacaoTributacaoIcms fromJson(const JsonRead::Value &json);
};

struct ImpostoOrigemIcms
{
    int idOrigemIcms = 0;
    QString origem;
    static ImpostoOrigemIcms fromJson(const JsonRead::Value &json);
};

struct Ipi
{
    int idIpi = 0;
    QString ipi;
    static Ipi fromJson(const JsonRead::Value &json);
};

struct Pis
{
    int idPis = 0;
    QString pis;
    static Pis fromJson(const JsonRead::Value &json);
};

struct Cofins
{
    int idCofins = 0;
    QString cofins;
    static Cofins fromJson(const JsonRead::Value &json);
};

struct Csons
{
    int idCsosn = 0;
    QString csosn;
    static Csons fromJson(const JsonRead::Value &json);
};

// Entry CFOPs: only the id is required, so their texts may be none.
struct CfopEntradaEstadual
{
    std::optional<QString> codigo;
    std::optional<QString> cfop;
    static CfopEntradaEstadual fromJson(const JsonRead::Value &json);
};

struct CfopEntradaInterestadual
{
    std::optional<QString> codigo;
    std::optional<QString> cfop;
    static CfopEntradaInterestadual fromJson(const JsonRead::Value &json);
};

// Exit CFOPs: every key is required.
struct CfopSaidaEstadual
{
    QString codigo;
    QString cfop;
    static CfopSaidaEstadual fromJson(const JsonRead::Value &json);
};

struct CfopSaidaInterestadual
{
    QString codigo;
    QString cfop;
    static CfopSaidaInterestadual fromJson(const JsonRead::Value &json);
};

struct CbsCts
{
    std::optional<QString> codigoCst;
    std::optional<QString> descricaoCst;
    static CbsCts fromJson(const JsonRead::Value &json);
};

// A CBS/IBS classification, tied to its situation by codigoCst.
struct CbsClassTrib
{
    std::optional<QString> codigoCst;
    std::optional<QString> codigoClassificacao;
    std::optional<QString> descricaoClassificacao;
    static CbsClassTrib fromJson(const JsonRead::Value &json);
};

// The twelve tables. A list not given is empty: the forms start with `Impostos{}` and
// replace it by the loaded one.
struct Impostos
{
    QList<SituacaoTributacaoIcms> situacaoTributacaoIcms;
    QList<ImpostoOrigemIcms> impostosOrigemIcms;
    QList<Ipi> ipi;
    QList<Pis> pis;
    QList<Cofins> cofins;
    QList<Csons> csons;
    QList<CfopEntradaEstadual> cfopEntradaEstadual;
    QList<CfopEntradaInterestadual> cfopEntradaInterestadual;
    QList<CfopSaidaEstadual> cfopSaidaEstadual;
    QList<CfopSaidaInterestadual> cfopSaidaInterestadual;
    QList<CbsCts> cbsCts;
    QList<CbsClassTrib> cbsClassTrib;

    // Reads the reply's content: the twelve lists, each required.
    static Impostos fromJson(const JsonRead::Value &json);
    // GET "Impostos/Impostos"; fails with the request's error or the first bad row.
    static QCoro::Task<Impostos> load();
};
