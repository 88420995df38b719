// The demo's cargo manifests (MDF-e), kept in memory for the run: those of the fixture, then
// each one saved in this run. A manifest kept for later is saved again under its local id; one
// issued at once gets its number, key and PDF; closing and cancelling mark it and attach the
// PDF of that event, so the list shows what the user did.
#include "demo_fixtures.h"
#include "fake_api.h"

#include <QDateTime>
#include <memory>

namespace {

using nlohmann::json;

std::string pdfDemo(const char *qual)
{
    const auto pdfs = fixture(QStringLiteral("Fiscal/MDFe"), "PDFS").value_or(json::object());
    return pdfs.value(qual, std::string());
}

// The manifest as the list reads it, from the body the form posts.
json manifestoDoCorpo(const json &corpo, const std::string &local)
{
    json descarrega = json::array();
    for (const auto &d : corpo.value("municipiosDescarrega", json::array()))
        descarrega.push_back({{"idCidade", d.value("idMunicipio", 0)},
                              {"chCtes", d.value("chCTes", json::array())},
                              {"chNFes", d.value("chNFes", json::array())},
                              {"chMDFes", d.value("chMDFes", json::array())}});
    const json rodo = corpo.value("rodo", json());
    json condutores = json::array();
    if (rodo.is_object())
        for (const auto &c : rodo.value("condutores", json::array()))
            condutores.push_back({{"nome", c.value("xNome", "")}, {"cpf", c.value("CPF", "")}});
    json m = {{"uuidMdfeLocal", local},
              {"idOrg", 3},
              {"idFilial", corpo.value("idFilial", 11)},
              {"origem", corpo.value("origem", "")},
              {"dataRegistroBd", QDateTime::currentDateTime().toString(Qt::ISODate).toStdString()},
              {"statusFinal", nullptr},
              {"dataEmissao", corpo.value("dhEmi", "")},
              {"modal", corpo.value("modal", 1)},
              {"ufIni", corpo.value("ufIni", "")},
              {"ufFim", corpo.value("ufFim", "")},
              {"totVCarga", corpo.value("valorTotalcarga", 0.0)},
              {"totCUnid", std::to_string(corpo.value("unidadeCarga", 1))},
              {"totQCarga", corpo.value("quantidadeTotalCarga", 0.0)}};
    if (rodo.is_object()) {
        m["infModalRodoPlaca"] = rodo.value("placa", "");
        m["infModalRodoTara"] = rodo.value("tara", 0);
        m["infModalRodoTpRod"] = rodo.value("tpRod", "");
        m["infModalRodoTpCar"] = rodo.value("tpCar", "");
    }
    return json{{"mdfe", m}, {"condutores", condutores}, {"municipioDescarrega", descarrega},
                {"municipioCarrega", corpo.value("municipiosCarrega", json::array())}};
}

} // namespace

void registrarMdfe(FakeApi &api)
{
    auto lista = std::make_shared<json>(fixture(QStringLiteral("Fiscal/MDFe"), "GET").value_or(json::array()));
    auto proximoLocal = std::make_shared<int>(1);
    const QString caminho = QStringLiteral("Fiscal/MDFe");

    // Every manifest on the first page, whatever the filters; no more pages after it.
    api.on("GET", caminho, [lista](const FakeApi::Request &r) {
        return FakeApi::Reply::ok(r.queryValue(QStringLiteral("pagina")) == QStringLiteral("1") ? *lista : json::array());
    });

    api.on("POST", caminho, [lista, proximoLocal](const FakeApi::Request &r) {
        std::string local = r.queryValue(QStringLiteral("uuidNfeLocal")).toStdString();
        if (local.empty())
            local = "local-demo-" + std::to_string((*proximoLocal)++);
        json manifesto = manifestoDoCorpo(r.json(), local);
        if (r.queryValue(QStringLiteral("emiteMDFe")) == QStringLiteral("true")) {
            qint64 numero = 43;
            for (const auto &m : *lista)
                numero = std::max<qint64>(numero, m["mdfe"].value("numeroMdFe", json(0)).is_number_integer()
                                                      ? m["mdfe"]["numeroMdFe"].get<qint64>() + 1
                                                      : 0);
            auto &h = manifesto["mdfe"];
            h["idMdfeNuvemFiscal"] = 3100 + numero;
            h["uuidMdfe"] = "mdfe-demo-" + std::to_string(numero);
            h["numeroMdFe"] = numero;
            h["chave"] = "4126121122233300018158001" + std::to_string(1000000000 + numero) + "10000500";
            h["statusFinal"] = "Autorizado";
            h["base64PdfDanfe"] = pdfDemo("danfe");
        }
        if (json *antes = documentoPor(*lista, "mdfe", "uuidMdfeLocal", local))
            *antes = manifesto;
        else
            lista->insert(lista->begin(), manifesto);
        return FakeApi::Reply::ok(json{{"uuidMdfeLocal", local}});
    });

    api.on("DELETE", caminho, [lista](const FakeApi::Request &r) {
        json *m = documentoPor(*lista, "mdfe", "uuidMdfe", r.queryValue(QStringLiteral("uuid")).toStdString());
        if (!m)
            return FakeApi::Reply::fail(QStringLiteral("MDF-e não encontrado"));
        (*m)["mdfe"]["statusFinal"] = "Cancelado";
        (*m)["mdfe"]["base64pdfCancelamento"] = pdfDemo("cancelamento");
        return FakeApi::Reply::ok(true);
    });

    api.on("GET", QStringLiteral("Fiscal/EncerarMDFe"), [lista](const FakeApi::Request &r) {
        json *m = documentoPor(*lista, "mdfe", "uuidMdfe", r.queryValue(QStringLiteral("uuid")).toStdString());
        if (!m || r.queryValue(QStringLiteral("idMunicipio")).isEmpty())
            return FakeApi::Reply::fail(QStringLiteral("MDF-e não encontrado"));
        (*m)["mdfe"]["statusFinal"] = "Encerrado";
        (*m)["mdfe"]["base64pdfEnceramento"] = pdfDemo("encerramento");
        return FakeApi::Reply::ok(true);
    });
}
