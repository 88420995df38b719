// The NFS-e of the demo: the service tax code tables and their links to each branch, the
// notes (those of the fixture, then each one saved or issued in this run), their issue and
// their cancellation with a coded reason. Loja Centro (11) uses provider 1 (ISSQN and CNAE),
// Loja Norte (12) provider 2 (NBS and the national code).

#include "demo_fixtures.h"
#include "fake_api.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <memory>

namespace {

struct Codigos
{
    QString recurso;      // "Impostos/Cnae"
    std::string chaveId;  // the id key of a record
    QString chaveVinculo; // the query key of a link or unlink
    QMap<int, QSet<qint64>> vinculos;
};

void registrarCodigos(FakeApi &api, std::shared_ptr<Codigos> c)
{
    api.on("GET", c->recurso, [c](const FakeApi::Request &r) {
        const auto tabela = fixture(c->recurso, "GET").value_or(nlohmann::json::array());
        const QString filial = r.queryValue(QStringLiteral("idFilial"));
        if (filial.isEmpty())
            return FakeApi::Reply::ok(tabela);
        auto ligados = nlohmann::json::array();
        const auto ids = c->vinculos.value(filial.toInt());
        for (const auto &codigo : tabela)
            if (ids.contains(codigo.value(c->chaveId, qint64(0))))
                ligados.push_back(codigo);
        return FakeApi::Reply::ok(ligados);
    });
    api.on("POST", c->recurso, [c](const FakeApi::Request &r) {
        c->vinculos[r.queryValue(QStringLiteral("idFilial")).toInt()].insert(r.queryValue(c->chaveVinculo).toLongLong());
        return FakeApi::Reply::ok(true);
    });
    api.on("DELETE", c->recurso, [c](const FakeApi::Request &r) {
        c->vinculos[r.queryValue(QStringLiteral("idFilial")).toInt()].remove(r.queryValue(c->chaveVinculo).toLongLong());
        return FakeApi::Reply::ok(true);
    });
}

std::string texto(const nlohmann::json &corpo, const char *chave)
{
    const auto it = corpo.find(chave);
    return it != corpo.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A note as the list shows it, from the body of a save; issued at once when asked.
nlohmann::json nota(const nlohmann::json &corpo, qint64 idNfse, bool emitir, int numero)
{
    const auto agora = QDateTime::currentDateTime().toString(Qt::ISODate).toStdString();
    const auto dps = QStringLiteral("DPS%1").arg(numero, 12, 10, QLatin1Char('0')).toStdString();
    nlohmann::json n = {
        {"idNfse", idNfse},
        {"idFilial", corpo.value("idFilial", 0)},
        {"uuid", emitir ? nlohmann::json("demo-nfse-" + std::to_string(numero)) : nlohmann::json(nullptr)},
        {"numNota", emitir ? nlohmann::json(numero) : nlohmann::json(nullptr)},
        {"numeroOs", nullptr},
        {"idDps", dps},
        {"statusFinal", emitir ? nlohmann::json("Autorizado") : nlohmann::json(nullptr)},
        {"statusAutorizacao", emitir ? nlohmann::json(2) : nlohmann::json(nullptr)},
        {"emitido", emitir},
        {"motivoRejeicao", nullptr},
        {"dataEmissao", agora},
        {"dataInicioServico", texto(corpo, "dataInicioServico") + "T00:00:00"},
        {"valorTotal", corpo.value("valorTotal", 0.0)},
        {"idClienteTomador", corpo.value("idClienteTomador", 0)},
        {"documentoClienteTomador", corpo.value("documentoClienteTomador", nlohmann::json(nullptr))},
        {"nomeClienteTomador", corpo.value("nomeClienteTomador", nlohmann::json(nullptr))},
        {"clienteEndBairro", corpo.value("clienteEndBairro", nlohmann::json(nullptr))},
        {"clienteEndEmitenteCep", corpo.value("clienteEndEmitCep", nlohmann::json(nullptr))},
        {"clienteEndLogradouro", corpo.value("clienteEndLogradouro", nlohmann::json(nullptr))},
        {"clienteEndMunicipioIbge", corpo.value("clienteEndMunicipio", nlohmann::json(nullptr))},
        {"clienteEndNumero", corpo.value("clienteEndNumero", nlohmann::json(nullptr))},
        {"codigoIssqn", corpo.value("codIssqn", nlohmann::json(nullptr))},
        {"codigoCnae", corpo.value("codigoCnae", nlohmann::json(nullptr))},
        {"codigoNbs", corpo.value("codigoNbs", nlohmann::json(nullptr))},
        {"codigoTribNac", corpo.value("codigoNacionalTributacao", nlohmann::json(nullptr))},
        {"descricaoServicos", corpo.value("descricaoServico", nlohmann::json(nullptr))},
        {"xInfComp", corpo.value("xInfComp", nlohmann::json(nullptr))},
        {"base64Pdf", nullptr},
        {"xmlProc", nullptr},
    };
    if (emitir) {
        n["base64Pdf"] = fixture(QStringLiteral("Fiscal/NFSe"), "POST").value_or(nlohmann::json::object()).value("base64Pdf", "");
        n["xmlProc"] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFSe><infNFSe><nNFSe>" + std::to_string(numero)
            + "</nNFSe><xServ>" + texto(corpo, "descricaoServico") + "</xServ></infNFSe></NFSe>";
    }
    return n;
}

} // namespace

void registrarNfse(FakeApi &api)
{
    auto cnae = std::make_shared<Codigos>(Codigos{QStringLiteral("Impostos/Cnae"), "idCnae", QStringLiteral("idCnae"), {{11, {1}}}});
    auto issqn = std::make_shared<Codigos>(
        Codigos{QStringLiteral("Impostos/Issqn"), "idRetaImpostoIssqnNfse", QStringLiteral("idIssqn"), {{11, {2}}}});
    auto nbs = std::make_shared<Codigos>(Codigos{QStringLiteral("Impostos/Nbs"), "idNbs", QStringLiteral("idNbs"), {{12, {2}}}});
    // The national code's links carry its id under "idNbs".
    auto nacional = std::make_shared<Codigos>(Codigos{QStringLiteral("Impostos/CodTribNac"), "idNfseCodigoTributacaoNacional",
                                                      QStringLiteral("idNbs"), {{12, {2}}}});
    for (const auto &c : {cnae, issqn, nbs, nacional})
        registrarCodigos(api, c);

    auto notas = std::make_shared<nlohmann::json>(fixture(QStringLiteral("Fiscal/NFSe"), "GET").value_or(nlohmann::json::array()));
    const QString caminho = QStringLiteral("Fiscal/NFSe");
    // Every note of the demo whatever the filters: a first page, then nothing.
    api.on("GET", caminho, [notas](const FakeApi::Request &r) {
        return FakeApi::Reply::ok(r.queryValue(QStringLiteral("pagina")) == QStringLiteral("1") ? *notas : nlohmann::json::array());
    });
    api.on("POST", caminho, [notas](const FakeApi::Request &r) {
        const auto corpo = r.json();
        const bool emitir = r.queryValue(QStringLiteral("emitir")) == QStringLiteral("true");
        qint64 maiorId = 500;
        int maiorNumero = 125;
        for (const auto &n : *notas) {
            maiorId = std::max(maiorId, n.value("idNfse", qint64(0)));
            if (n.contains("numNota") && n["numNota"].is_number_integer())
                maiorNumero = std::max(maiorNumero, n["numNota"].get<int>());
        }
        const auto id = corpo.contains("idNFSe") && corpo["idNFSe"].is_number_integer() ? corpo["idNFSe"].get<qint64>() : 0;
        for (auto it = notas->begin(); it != notas->end(); ++it)
            if (id && it->value("idNfse", qint64(0)) == id) {
                *it = nota(corpo, id, emitir, maiorNumero + 1);
                return FakeApi::Reply::ok(*it);
            }
        notas->insert(notas->begin(), nota(corpo, maiorId + 1, emitir, maiorNumero + 1));
        return FakeApi::Reply::ok(notas->front());
    });
    api.on("DELETE", caminho, [notas](const FakeApi::Request &r) {
        const auto uuid = r.queryValue(QStringLiteral("uuid")).toStdString();
        if (r.queryValue(QStringLiteral("codigoMotivoCancelamento")).isEmpty())
            return FakeApi::Reply::fail(QStringLiteral("Informe o código do motivo de cancelamento"));
        for (auto &n : *notas)
            if (n.value("uuid", nlohmann::json(nullptr)) == uuid)
                n["statusFinal"] = "Cancelado";
        return FakeApi::Reply::ok(true);
    });
}
