#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include "models/json_read.h"
#include <optional>

// A municipality where the cargo is unloaded, with the access keys of the documents
// unloaded there. The form replaces the key lists as the user edits them.
struct MdfeMunicipioDescarrega
{
    qint64 idCidade = 0;
    QList<QString> chCtes;
    QList<QString> chNFes;
    QList<QString> chMDFes;

    MdfeMunicipioDescarrega() = default;
    MdfeMunicipioDescarrega(qint64 idCidade, QList<QString> chCtes, QList<QString> chNFes, QList<QString> chMDFes);

    static MdfeMunicipioDescarrega fromJson(const JsonRead::Value &json);
};

// A road driver of the manifest.
struct MdfeRodoCondutor
{
    QString nome;
    QString cpf;

    MdfeRodoCondutor() = default;
    MdfeRodoCondutor(QString nome, QString cpf);

    static MdfeRodoCondutor fromJson(const JsonRead::Value &json);
};

// A cargo manifest (MDF-e) as its list reads it.
struct Mdfe
{
    // The issuing service's id: a manifest kept for later has none yet.
    std::optional<qint64> idMdfeNuvemFiscal;
    std::optional<QString> uuidMdfe;
    std::optional<QString> uuidMdfeLocal;
    qint64 idFilial = 0;
    std::optional<qint64> numeroMdFe;
    std::optional<QString> chave;
    std::optional<QString> statusFinal;
    std::optional<QString> base64PdfDanfe;
    std::optional<QString> base64pdfEnceramento;
    std::optional<QString> base64pdfCancelamento;
    std::optional<QDateTime> dataEmissao;
    std::optional<qint64> modal;
    std::optional<QString> ufIni;
    std::optional<QString> ufFim;
    std::optional<double> totVCarga;
    std::optional<QString> totCUnid;
    std::optional<double> totQCarga;
    std::optional<QString> infModalRodoPlaca;
    std::optional<qint64> infModalRodoTara;
    std::optional<QString> infModalRodoTpRod;
    std::optional<QString> infModalRodoTpCar;
    QList<MdfeRodoCondutor> condutores;
    QList<qint64> municipioCarrega;
    QList<MdfeMunicipioDescarrega> municipioDescarrega;

    // Reads the manifest under "mdfe" and its lists at the top level.
    static Mdfe fromJson(const JsonRead::Value &json);
};
