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

// The access key of a manifest of the demo's branch: 43 digits and the check digit (modulo
// 11, weights 2 to 9 from the right).
std::string chaveMdfe(qint64 numero)
{
    const QString n = QString::number(numero).rightJustified(9, QLatin1Char('0'));
    const QString base = QStringLiteral("41261211222333000181") + QStringLiteral("58001") + n + QStringLiteral("1")
                         + QString::number(numero % 100000000).rightJustified(8, QLatin1Char('0'));
    int soma = 0, peso = 2;
    for (auto i = base.size(); i-- > 0; peso = peso == 9 ? 2 : peso + 1)
        soma += base.at(i).digitValue() * peso;
    const int resto = soma % 11;
    return (base + QString::number(resto < 2 ? 0 : 11 - resto)).toStdString();
}

// The manifest as the list reads it, from the body the form posts: what the body holds of
// the wrong kind is listed as none, as the list's reader allows. Not issued yet: no number,
// key or documents.
json manifestoDoCorpo(const json &corpo, const std::string &local)
{
    json descarrega = json::array();
    for (const auto &d : listaDe(corpo, "municipiosDescarrega"))
        descarrega.push_back({{"idCidade", inteiroOuNulo(d, "idMunicipio")},
                              {"chCtes", listaDe(d, "chCTes")},
                              {"chNFes", listaDe(d, "chNFes")},
                              {"chMDFes", listaDe(d, "chMDFes")}});
    const json rodo = campo(corpo, "rodo");
    json condutores = json::array();
    for (const auto &c : listaDe(rodo, "condutores"))
        condutores.push_back({{"nome", textoOuNulo(c, "xNome")}, {"cpf", textoOuNulo(c, "CPF")}});
    const json unidade = inteiroOuNulo(corpo, "unidadeCarga");
    json m = {{"idMdfeNuvemFiscal", nullptr},
              {"uuidMdfe", nullptr},
              {"uuidMdfeLocal", local},
              {"idOrg", 3},
              {"idFilial", inteiro(corpo, "idFilial").value_or(11)},
              {"origem", textoOuNulo(corpo, "origem")},
              {"dataRegistroBd", QDateTime::currentDateTime().toString(Qt::ISODate).toStdString()},
              {"serieMdfe", 1},
              {"numeroMdFe", nullptr},
              {"chave", nullptr},
              {"statusFinal", nullptr},
              {"base64PdfDanfe", nullptr},
              {"base64pdfEnceramento", nullptr},
              {"base64pdfCancelamento", nullptr},
              {"dataEmissao", textoOuNulo(corpo, "dhEmi")},
              {"modal", inteiroOuNulo(corpo, "modal")},
              {"ufIni", textoOuNulo(corpo, "ufIni")},
              {"ufFim", textoOuNulo(corpo, "ufFim")},
              {"totVCarga", numeroOuNulo(corpo, "valorTotalcarga")},
              {"totCUnid", unidade.is_null() ? json() : json(std::to_string(unidade.get<qint64>()))},
              {"totQCarga", numeroOuNulo(corpo, "quantidadeTotalCarga")},
              {"infModalRodoPlaca", textoOuNulo(rodo, "placa")},
              {"infModalRodoTara", inteiroOuNulo(rodo, "tara")},
              {"infModalRodoTpRod", textoOuNulo(rodo, "tpRod")},
              {"infModalRodoTpCar", textoOuNulo(rodo, "tpCar")}};
    json carrega = json::array();
    for (const auto &id : listaDe(corpo, "municipiosCarrega"))
        if (id.is_number_integer())
            carrega.push_back(id);
    return json{{"mdfe", m}, {"condutores", condutores}, {"municipioDescarrega", descarrega}, {"municipioCarrega", carrega}};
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
        const json corpo = r.json();
        if (!corpo.is_object())
            return FakeApi::Reply::fail(QStringLiteral("Corpo inválido"));
        std::string local = r.queryValue(QStringLiteral("uuidNfeLocal")).toStdString();
        json *antes = local.empty() ? nullptr : documentoPor(*lista, "mdfe", "uuidMdfeLocal", local);
        if (local.empty())
            local = "local-demo-" + std::to_string((*proximoLocal)++);
        json manifesto = manifestoDoCorpo(corpo, local);
        if (r.queryValue(QStringLiteral("emiteMDFe")) == QStringLiteral("true")) {
            // Numbered after the highest number listed (a manifest kept for later has none).
            qint64 numero = 43;
            for (const auto &m : *lista)
                if (const auto n = inteiro(campo(m, "mdfe"), "numeroMdFe"))
                    numero = std::max(numero, *n + 1);
            auto &h = manifesto["mdfe"];
            h["idMdfeNuvemFiscal"] = 3100 + numero;
            h["uuidMdfe"] = "mdfe-demo-" + std::to_string(numero);
            h["numeroMdFe"] = numero;
            h["chave"] = chaveMdfe(numero);
            h["statusFinal"] = "Autorizado";
            h["base64PdfDanfe"] = pdfDemo("danfe");
        }
        if (antes)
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
