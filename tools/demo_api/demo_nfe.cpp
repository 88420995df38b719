// The demo's NF-e, kept in memory for the run: those of the fixture, then each note the NF-e
// form registers in this run. A note kept for later is listed without a status and saved
// again under its local id; one transmitted gets its number, key, DANFE and XML, as
// "Autorizado"; a correction letter joins its note's letters and a cancellation marks it, so
// the list shows what the user did. Every note is on the first page, whatever the filters; no
// more pages after it.
#include "demo_fixtures.h"
#include "fake_api.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using Json = nlohmann::json;

// A one-page PDF with these lines of text (plain ASCII).
std::string pdfDeUmaPagina(const QList<QByteArray> &linhas)
{
    // The content stream: 14 point text with a line step of 18. The ' operator steps down before
    // it shows its text, so the first line lands at 762, not 780. The texts go in unescaped, so
    // they must hold no unbalanced parenthesis and no backslash.
    QByteArray texto = "BT /F1 14 Tf 50 780 Td 18 TL";
    for (const auto &linha : linhas)
        texto += " (" + linha + ") '";
    texto += " ET\n";
    // The position in this list gives the object number, the first being 1, and references such as
    // "5 0 R" rely on it: reordering the entries means renumbering the references.
    const QList<QByteArray> objetos{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + QByteArray::number(texto.size()) + " >>\nstream\n" + texto + "endstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> posicoes;
    for (qsizetype i = 0; i < objetos.size(); ++i) {
        // The offset is taken before the object is appended, as the cross-reference table needs
        // the byte where it starts. The first is 9, the length of the header line.
        posicoes.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objetos[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Entry 0 is the head of the free list, so five objects make six entries. The format wants
    // exactly 20 bytes an entry, hence the ten padded digits and the space before each line break.
    pdf += "xref\n0 " + QByteArray::number(objetos.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype p : posicoes)
        pdf += QByteArray::number(p).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objetos.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref)
           + "\n%%EOF\n";
    return pdf.toBase64().toStdString();
}

// The DANFE: a page that names the note.
std::string danfe(qint64 numero)
{
    return pdfDeUmaPagina({"DANFE - NF-e demonstracao", "Numero " + QByteArray::number(numero), "Status Autorizado"});
}

// The person a note names, as the register holds it (found by document), or as the note
// itself gives it.
Json pessoaDaNota(const Json &doc, const Json &nome, const Json &resto)
{
    // The register wins over what the note says; a document it does not know falls through to the
    // note's own data.
    if (doc.is_string())
        if (Json p = pessoaDaDemoPorDocumento(QString::fromStdString(doc.get<std::string>())); p.is_object())
            return p;
    // With neither document nor name the note has no such person, and the list gets null instead
    // of an empty record.
    if (doc.is_null() && nome.is_null())
        return nullptr;
    Json p = resto;
    // A person known only from the note has no register id, so it carries 0.
    p["idPessoa"] = 0;
    p["documento"] = doc;
    p["nome"] = nome;
    return p;
}

// The note as the list reads it, from the body the NF-e form posts.
Json notaDoCorpo(const Json &corpo, const std::string &local, qint64 id)
{
    const Json nfe = corpo.value("nfe", Json::object());
    const Json frete = nfe.value("frete", Json::object());
    const Json dest = nfe.value("destinatario", Json::object());
    const int idFilial = corpo.value("idFilial", 11);
    // The fields that payments and volumes share, under the id field each of them uses.
    const auto comum = [&](const char *chaveId, qint64 n) {
        return Json{{chaveId, n}, {"idNfe", id}, {"idOrg", 3}, {"idFilial", idFilial}};
    };
    double total = 0;
    Json itens = Json::array();
    qint64 n = 0;
    for (const auto &i : nfe.value("itens", Json::array())) {
        // A missing, null or non-numeric amount counts as zero, so one blank field does not spoil
        // the total.
        const auto real = [&i](const char *chave) { return i.value(chave, Json()).is_number() ? i[chave].get<double>() : 0.0; };
        // For instance, a price of 10 times 3, less a discount of 2, plus 5 of freight adds 33.
        // The discount is taken once from the line, not from each unit.
        total += real("preco") * real("quantidade") - real("deconto") + real("vFrete") + real("vSeg") + real("vOutros");
        const Json ean = i.value("ean", Json());
        // Line ids are built from the note's id: note 7 gets 701, 702 and so on. They stay apart
        // from the next note's up to 100 lines. Payments and volumes count the same way from 1
        // again, each under an id field of its own.
        Json item = {{"idItensNfeNuvemFiscal", id * 100 + ++n}, {"idNfeNuvemFiscal", id}, {"idOrg", 3}, {"idFilial", idFilial},
                     {"cProd", std::to_string(i.value("idProduto", 0))}, {"cEan", ean}, {"xProd", i.value("nomeProduto", "")},
                     {"unidade", i.value("unidadeVenda", Json()).is_string() ? i["unidadeVenda"] : Json("UN")},
                     {"quant", i.value("quantidade", 0.0)}, {"valor", i.value("preco", 0.0)},
                     {"cEanTrib", ean.is_string() ? ean : Json("")}, {"indTot", 1}, {"vDesc", i.value("deconto", Json())},
                     {"vOutro", i.value("vOutros", Json())}, {"vIpidevol", i.value("vIPIDevol", Json())},
                     {"idIpi", i.value("idIPI", Json())}};
        // These keep their name from body to list, null when missing. The fields set above are
        // those that change name, such as `deconto` to `vDesc`, or need a fallback.
        for (const char *chave : {"ncm", "cfop", "vFrete", "vSeg", "pDevol", "aliquotaIcms", "aliquotaIva", "csosn", "idOrigemIcms",
                                  "unidadeVenda", "aliquotaIpi", "cEnqIpi", "idPis", "aliquotaPis", "idCofins", "aliquotaCofins",
                                  "cbsCst", "cbsClassificacao", "cbsAliquota", "ibsEstadualAliquota", "ibsMunicipalAliquota"})
            item[chave] = i.value(chave, Json());
        itens.push_back(item);
    }
    Json pagamentos = Json::array();
    n = 0;
    for (const auto &p : nfe.value("formas_pagamentos", Json::array())) {
        Json pagamento = comum("idPagamentosNfeNuvemFiscal", id * 100 + ++n);
        pagamento["formaPagamento"] = p.value("formaPagamento", Json());
        pagamento["vPag"] = p.value("valor", Json());
        pagamentos.push_back(pagamento);
    }
    Json volumes = Json::array();
    n = 0;
    // The form may send null or leave the key out; the type test turns both into no volumes.
    for (const auto &v : frete.value("volumesFrete", Json()).is_array() ? frete["volumesFrete"] : Json::array()) {
        Json volume = comum("idVolumesNfeNuvemFiscal", id * 100 + ++n);
        for (const char *chave : {"qVol", "esp", "marca", "nVol", "pesoL", "pesoB"})
            volume[chave] = v.value(chave, Json());
        volumes.push_back(volume);
    }
    // The `Json` of address fields is used only when the register does not have the recipient; it
    // renames the form's fields to those of a register person.
    const Json destinatario = pessoaDaNota(
        dest.value("documentoDestinatario", Json()), dest.value("nomeDestinatario", Json()),
        Json{{"ie", dest.value("ieDestinatario", Json())}, {"logradouroCorrespondencia", dest.value("logradouroDestinatario", Json())},
             {"numeroCorrespondencia", dest.value("numeroDestinatario", Json())},
             {"bairroCorrespondencia", dest.value("bairroDestinatario", Json())},
             {"codCidadeIbgeCidadeCorrespondencia", dest.value("cMunicipioDestinatario", Json())},
             {"nomeCidadeCorrespondencia", dest.value("nomeMunicipioDestinatario", Json())},
             {"siglaUfCorrespondia", dest.value("ufDestinatario", Json())}, {"cepCorrespondencia", dest.value("cepDestinatario", Json())},
             {"codigoPaisIbge", dest.value("codigoIbgePais", Json())}});
    const Json transportadora = pessoaDaNota(
        frete.value("documentoTransportadora", Json()), frete.value("xNome", Json()),
        Json{{"ie", frete.value("ie", Json())}, {"logradouroCorrespondencia", frete.value("xEnder", Json())},
             {"nomeCidadeCorrespondencia", frete.value("xMun", Json())}, {"siglaUfCorrespondia", frete.value("uf", Json())}});
    // Hides the function of the same name from demo_fixtures.h until this function ends. This one
    // takes the value itself and also turns an empty text into null.
    const auto textoOuNulo = [](const Json &v) { return v.is_string() && !v.get<std::string>().empty() ? v : Json(); };
    // Number, key, status, `uuidNfe` and the two documents start as null; the POST handler fills
    // them in when the note is transmitted. The total is rounded to cents, so 12.3456 is listed as
    // 12.35.
    Json nota = {{"idNfeNuvemFiscal", id},
                 {"uuidNfe", nullptr},
                 {"uuidNfeLocal", local},
                 {"idOrg", 3},
                 {"idFilial", idFilial},
                 {"origem", nfe.value("origem", Json())},
                 {"valorTotal", std::round(total * 100) / 100},
                 {"dataRegistroBd", QDateTime::currentDateTime().toString(Qt::ISODate).toStdString()},
                 {"numeroNfe", nullptr},
                 {"chave", nullptr},
                 {"statusFinal", nullptr},
                 {"base64PdfDanfe", nullptr},
                 {"xmlNfeProcessada", nullptr},
                 {"natOp", nfe.value("natOp", "")},
                 {"dhEmi", nfe.value("dhEmi", Json())},
                 {"dhSaiEnt", nfe.value("dhSaiEnt", Json())},
                 {"tpNf", nfe.value("tpNF", 1)},
                 {"idDest", 1},
                 {"tpEmis", nfe.value("tpEmis", 1)},
                 {"finNfe", nfe.value("finNFe", 1)},
                 {"indFinal", nfe.value("indFinal", 1)},
                 {"indPres", nfe.value("indPres", 1)},
                 {"procEmi", 0},
                 {"modFrete", frete.value("modFrete", 9)},
                 {"infCpl", nfe.value("infCpl", Json())},
                 {"placaVeiculoFrete", textoOuNulo(frete.value("placaVeiculoFrete", Json()))},
                 {"siglaUfVeiculoFrete", frete.value("siglaUfVeiculoFrete", Json())},
                 {"codAnttveiculoFrete", textoOuNulo(frete.value("codANTTVeiculoFrete", Json()))},
                 {"vagaoFrete", frete.value("vagao", Json())},
                 {"balsaFrete", frete.value("balsa", Json())}};
    return Json{{"nfe", nota},          {"destinatario", destinatario}, {"transportadora", transportadora},
                {"itens", itens},       {"pagamentos", pagamentos},     {"volumes", volumes},
                {"cartasDeCorrecao", Json::array()}};
}

} // namespace

// The handlers share one list and one counter of local ids through the pointers they capture, so a
// note saved by one is at once seen by the others.
void registrarNfe(FakeApi &api)
{
    auto lista = std::make_shared<Json>(fixture(QStringLiteral("Fiscal/NFe[pagina=1]"), "GET").value_or(Json::array()));
    auto proximoLocal = std::make_shared<int>(1);
    const QString caminho = QStringLiteral("Fiscal/NFe");

    api.on("GET", caminho, [lista](const FakeApi::Request &r) {
        return FakeApi::Reply::ok(r.queryValue(QStringLiteral("pagina")) == QStringLiteral("1") ? *lista : Json::array());
    });

    api.on("POST", caminho, [lista, proximoLocal](const FakeApi::Request &r) {
        const Json corpo = r.json();
        std::string local = r.queryValue(QStringLiteral("uuidNfeLocal")).toStdString();
        // A request without a local id is a new note and gets one, the first being
        // "local-demo-1001". An id that is sent but not listed is kept and the note is added as
        // new.
        if (local.empty())
            local = "local-demo-" + std::to_string(1000 + (*proximoLocal)++);
        // Points into the list, so nothing may be inserted or removed before the write through it
        // at the end of this handler.
        Json *antes = documentoPor(*lista, "nfe", "uuidNfeLocal", local);
        qint64 id = 1;
        // One above the highest id listed, or 1 for an empty list. A note saved again keeps the id
        // it had, and its line ids, built from it, start from the same base.
        for (const auto &n : *lista)
            id = std::max<qint64>(id, n["nfe"].value("idNfeNuvemFiscal", qint64(0)) + 1);
        if (antes)
            id = (*antes)["nfe"].value("idNfeNuvemFiscal", id);
        Json nota = notaDoCorpo(corpo, local, id);
        if (corpo.value("emiteNFe", false)) {
            // Numbering starts at 1001 and goes on after the highest number listed: with 1040 in
            // the list the next is 1041. Notes kept for later have a null number and are passed
            // over.
            qint64 numero = 1001;
            for (const auto &n : *lista)
                if (n["nfe"].value("numeroNfe", Json()).is_number_integer())
                    numero = std::max<qint64>(numero, n["nfe"]["numeroNfe"].get<qint64>() + 1);
            auto &h = nota["nfe"];
            const std::string numeroTexto = std::to_string(numero);
            h["numeroNfe"] = numero;
            h["uuidNfe"] = "nfe-demo-" + numeroTexto;
            // 25 fixed digits, the number padded to nine and ten more fixed digits make the 44 of
            // an access key. Only the middle part differs from note to note: 1001 goes in as
            // 000001001.
            h["chave"] = "3526121122233300018155001" + QString::number(numero).rightJustified(9, QLatin1Char('0')).toStdString()
                         + "1000070070";
            h["statusFinal"] = "Autorizado";
            h["base64PdfDanfe"] = danfe(numero);
            h["xmlNfeProcessada"] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\"><NFe><infNFe><ide><nNF>"
                                    + numeroTexto + "</nNF><natOp>" + h.value("natOp", "") + "</natOp></ide></infNFe></NFe></nfeProc>";
        }
        // A note saved again is replaced whole and keeps its place in the list; a new one goes to
        // the front.
        if (antes)
            *antes = nota;
        else
            lista->insert(lista->begin(), nota);
        return FakeApi::Reply::ok(true);
    });

    // A correction letter joins the letters of its note, after those it has: the letters'
    // sheet lists it when it is opened again from the list.
    api.on("POST", QStringLiteral("Fiscal/NFe/CartaCorrecao"), [lista](const FakeApi::Request &r) {
        const Json corpo = r.json();
        const Json uuid = textoOuNulo(corpo, "uuidNfe");
        const Json correcao = textoOuNulo(corpo, "correcao");
        // `documentoPor` matches texts only, so a note kept for later, whose `uuidNfe` is null, is
        // not found and gets the same answer as an unknown one.
        Json *n = uuid.is_string() ? documentoPor(*lista, "nfe", "uuidNfe", uuid.get<std::string>()) : nullptr;
        if (!n)
            return FakeApi::Reply::fail(QStringLiteral("NF-e não encontrada"));
        // A cancelled note is refused here too, as its status is then "Cancelado".
        if (textoOuNulo((*n)["nfe"], "statusFinal") != Json("Autorizado"))
            return FakeApi::Reply::fail(QStringLiteral("Carta de correção só para NF-e autorizada"));
        if (!correcao.is_string() || QString::fromStdString(correcao.get<std::string>()).trimmed().isEmpty())
            return FakeApi::Reply::fail(QStringLiteral("Informe a correção"));
        // A reference, so the letter pushed below lands in the listed note. A note without this
        // key gets a null here, which then becomes an empty array.
        Json &cartas = (*n)["cartasDeCorrecao"];
        if (!cartas.is_array())
            cartas = Json::array();
        // The id is unique over the letters of all notes, while the sequence below counts within
        // this note alone. If the highest id anywhere is 8 and this note has two letters, the new
        // one gets id 9 and sequence 3.
        qint64 id = 1;
        for (const auto &notaListada : *lista)
            for (const auto &c : listaDe(notaListada, "cartasDeCorrecao"))
                id = std::max(id, inteiro(c, "idNfeNuvemFiscalCartaCorrecao").value_or(0) + 1);
        const QByteArray sequencia = QByteArray::number(qsizetype(cartas.size()) + 1);
        const QByteArray numero = QByteArray::number(inteiro((*n)["nfe"], "numeroNfe").value_or(0));
        const Json chave = textoOuNulo((*n)["nfe"], "chave");
        // The correction is free text, so it is escaped to keep the XML well formed. The three
        // values go into a single `arg` call, which fills them in one pass: a "%1" typed by the
        // user stays as typed.
        const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe versao=\"1.00\"><evento><infEvento>"
                                           "<chNFe>%1</chNFe><tpEvento>110110</tpEvento><nSeqEvento>%2</nSeqEvento><detEvento>"
                                           "<descEvento>Carta de Correcao</descEvento><xCorrecao>%3</xCorrecao></detEvento>"
                                           "</infEvento></evento></procEventoNFe>")
                                .arg(QString::fromStdString(chave.is_string() ? chave.get<std::string>() : std::string()),
                                     QString::fromLatin1(sequencia),
                                     QString::fromStdString(correcao.get<std::string>()).toHtmlEscaped());
        // For note 1001 and its third letter the uuid is "cce-demo-1001-3".
        cartas.push_back({{"idNfeNuvemFiscalCartaCorrecao", id},
                          {"uuidCartaCorrecaoNfeAssinador", "cce-demo-" + numero.toStdString() + "-" + sequencia.toStdString()},
                          {"correcao", correcao},
                          {"statusFinal", "Autorizado"},
                          {"base64PdfCartaCorrecao", pdfDeUmaPagina({"Carta de Correcao - NF-e demonstracao", "NF-e " + numero,
                                                                     "Sequencia " + sequencia})},
                          {"xmlCartaCorrecao", xml.toStdString()}});
        // The letter is already stored; the fixture only shapes the answer, and plain true stands
        // in when there is none.
        return FakeApi::Reply::ok(fixture(QStringLiteral("Fiscal/NFe/CartaCorrecao"), "POST").value_or(Json(true)));
    });

    api.on("DELETE", caminho, [lista](const FakeApi::Request &r) {
        // Only the status changes: the note stays listed with its number, so later notes are still
        // numbered after it.
        Json *n = documentoPor(*lista, "nfe", "uuidNfe", r.queryValue(QStringLiteral("uuid")).toStdString());
        if (!n)
            return FakeApi::Reply::fail(QStringLiteral("NF-e não encontrada"));
        (*n)["nfe"]["statusFinal"] = "Cancelado";
        return FakeApi::Reply::ok(true);
    });
}
