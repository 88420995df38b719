/*
 * Turns a parsed JSON value into a manifest record, with its drivers and unloading places.
 * Mdfe::fromJson works on two levels of the reply: the manifest's own fields sit in the object
 * under "mdfe", while the lists sit beside that object. It hands the other two types' fromJson to
 * the list reader as the element reader. The records keep no JsonRead::Value, which would be valid
 * only as long as the JSON it points into.
 */
#include "models/mdfe.h"

#include "models/json_read.h"

using namespace JsonRead;

// The three lists have the same type, so swapped arguments still compile: the order is CTe, NFe,
// MDFe keys.
MdfeMunicipioDescarrega::MdfeMunicipioDescarrega(qint64 idCidade_, QList<QString> chCtes_, QList<QString> chNFes_,
                                                 QList<QString> chMDFes_)
    : idCidade(idCidade_), chCtes(std::move(chCtes_)), chNFes(std::move(chNFes_)), chMDFes(std::move(chMDFes_))
{
}

MdfeMunicipioDescarrega MdfeMunicipioDescarrega::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "municipioDescarrega");
    MdfeMunicipioDescarrega m;
    m.idCidade = reqInt64(o, "idCidade");
    m.chCtes = textListOrEmpty(o, "chCtes");
    m.chNFes = textListOrEmpty(o, "chNFes");
    m.chMDFes = textListOrEmpty(o, "chMDFes");
    return m;
}

MdfeRodoCondutor::MdfeRodoCondutor(QString nome_, QString cpf_) : nome(std::move(nome_)), cpf(std::move(cpf_)) {}

MdfeRodoCondutor MdfeRodoCondutor::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "condutores");
    MdfeRodoCondutor c;
    c.nome = reqText(o, "nome");
    c.cpf = reqText(o, "cpf");
    return c;
}

Mdfe Mdfe::fromJson(const JsonRead::Value &json)
{
    // The expected shape is {"mdfe": {...}, "condutores": [...], "municipioDescarrega": [...],
    // "municipioCarrega": [...]}, so a list looked up in o instead of top would not be found.
    const auto &top = object(json, "mdfe");
    const auto &o = reqObject(top, "mdfe");
    Mdfe m;
    m.condutores = reqList<MdfeRodoCondutor>(top, "condutores", MdfeRodoCondutor::fromJson);
    m.municipioDescarrega =
        reqList<MdfeMunicipioDescarrega>(top, "municipioDescarrega", MdfeMunicipioDescarrega::fromJson);
    m.idMdfeNuvemFiscal = optInt64(o, "idMdfeNuvemFiscal");
    m.uuidMdfe = optText(o, "uuidMdfe");
    m.uuidMdfeLocal = optText(o, "uuidMdfeLocal");
    (void)reqInt64(o, "idOrg");
    m.idFilial = reqInt64(o, "idFilial");
    // Like idOrg above, the keys given to the drop calls have no member in Mdfe, and nothing read
    // from them is kept.
    dropText(o, "origem");
    (void)reqDateText(o, "dataRegistroBd");
    dropInt(o, "serieMdfe");
    m.numeroMdFe = optInt64(o, "numeroMdFe");
    dropText(o, "idUnicoNfeNuvemFiscal");
    m.chave = optText(o, "chave");
    m.statusFinal = optText(o, "statusFinal");
    // Value::find matches keys byte for byte, so the uneven case (base64Pdf here, base64pdf below)
    // must stay as it is.
    m.base64PdfDanfe = optText(o, "base64PdfDanfe");
    m.base64pdfEnceramento = optText(o, "base64pdfEnceramento");
    dropText(o, "xmlEnceramento");
    dropText(o, "xmlMdfeProcessada");
    dropText(o, "xmlMdfe");
    dropText(o, "xmlProtocolo");
    dropText(o, "xmlCancelamento");
    m.base64pdfCancelamento = optText(o, "base64pdfCancelamento");
    dropText(o, "xmlInutiliacao");
    dropText(o, "protocoloAutorizacao");
    dropText(o, "email");
    dropText(o, "wpp");
    m.dataEmissao = optDateText(o, "dataEmissao");
    m.modal = optInt64(o, "modal");
    m.ufIni = optText(o, "ufIni");
    m.ufFim = optText(o, "ufFim");
    m.totVCarga = optReal(o, "totVCarga");
    m.totCUnid = optText(o, "totCUnid");
    m.totQCarga = optReal(o, "totQCarga");
    dropText(o, "infModalVersaoModal");
    m.infModalRodoPlaca = optText(o, "infModalRodoPlaca");
    m.infModalRodoTara = optInt64(o, "infModalRodoTara");
    m.infModalRodoTpRod = optText(o, "infModalRodoTpRod");
    m.infModalRodoTpCar = optText(o, "infModalRodoTpCar");
    // Unlike municipioDescarrega, this list holds plain integers, so it needs no element reader.
    m.municipioCarrega = int64ListOrEmpty(top, "municipioCarrega");
    return m;
}
