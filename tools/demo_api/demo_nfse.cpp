// The NFS-e of the demo: the service tax code tables and their links to each branch, the
// notes (those of the fixture, then each one saved or issued in this run, from the NFS-e form
// or from a service order), their issue and their cancellation with a coded reason. Loja
// Centro (11) uses provider 1 (ISSQN and CNAE), Loja Norte (12) provider 2 (NBS and the
// national code).

#include "demo_fixtures.h"
#include "fake_api.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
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

using Json = nlohmann::json;

std::string texto(const Json &corpo, const char *chave)
{
    const Json v = textoOuNulo(corpo, chave);
    return v.is_string() ? v.get<std::string>() : std::string();
}

// The notes of the run: those of the fixture, then each one saved or issued.
std::shared_ptr<Json> notas;

// The id and the number the next note takes: after the highest of the list.
std::pair<qint64, qint64> proximos()
{
    qint64 maiorId = 500, maiorNumero = 125;
    for (const auto &n : *notas) {
        maiorId = std::max(maiorId, inteiro(n, "idNfse").value_or(0));
        maiorNumero = std::max(maiorNumero, inteiro(n, "numNota").value_or(0));
    }
    return {maiorId + 1, maiorNumero + 1};
}

// A note as the list shows it, with the values every note has; authorised with its PDF and
// XML when issued.
Json notaBase(qint64 idNfse, qint64 numero, bool emitir, const std::string &descricao)
{
    Json n = {
        {"idNfse", idNfse},
        {"uuid", emitir ? Json("demo-nfse-" + std::to_string(numero)) : Json()},
        {"numNota", emitir ? Json(numero) : Json()},
        {"numeroOs", nullptr},
        {"idDps", QStringLiteral("DPS%1").arg(numero, 12, 10, QLatin1Char('0')).toStdString()},
        {"statusFinal", emitir ? Json("Autorizado") : Json()},
        {"statusAutorizacao", emitir ? Json(2) : Json()},
        {"emitido", emitir},
        {"motivoRejeicao", nullptr},
        {"dataEmissao", QDateTime::currentDateTime().toString(Qt::ISODate).toStdString()},
        {"base64Pdf", nullptr},
        {"xmlProc", nullptr},
    };
    if (emitir) {
        n["base64Pdf"] = fixture(QStringLiteral("Fiscal/NFSe"), "POST").value_or(Json::object()).value("base64Pdf", "");
        n["xmlProc"] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFSe><infNFSe><nNFSe>" + std::to_string(numero) + "</nNFSe><xServ>"
                       + QString::fromStdString(descricao).toHtmlEscaped().toStdString() + "</xServ></infNFSe></NFSe>";
    }
    return n;
}

// A note from the body of the NFS-e form's save.
Json nota(const Json &corpo, qint64 idNfse, bool emitir, qint64 numero)
{
    Json n = notaBase(idNfse, numero, emitir, texto(corpo, "descricaoServico"));
    const auto dia = QDate::fromString(QString::fromStdString(texto(corpo, "dataInicioServico")), Qt::ISODate);
    n["idFilial"] = inteiroOuNulo(corpo, "idFilial");
    n["dataInicioServico"] = dia.isValid() ? Json(dia.toString(Qt::ISODate).toStdString() + "T00:00:00") : Json();
    n["valorTotal"] = numeroOuNulo(corpo, "valorTotal");
    n["idClienteTomador"] = inteiroOuNulo(corpo, "idClienteTomador");
    n["documentoClienteTomador"] = textoOuNulo(corpo, "documentoClienteTomador");
    n["nomeClienteTomador"] = textoOuNulo(corpo, "nomeClienteTomador");
    n["clienteEndBairro"] = textoOuNulo(corpo, "clienteEndBairro");
    n["clienteEndEmitenteCep"] = textoOuNulo(corpo, "clienteEndEmitCep");
    n["clienteEndLogradouro"] = textoOuNulo(corpo, "clienteEndLogradouro");
    n["clienteEndMunicipioIbge"] = textoOuNulo(corpo, "clienteEndMunicipio");
    n["clienteEndNumero"] = textoOuNulo(corpo, "clienteEndNumero");
    n["codigoIssqn"] = textoOuNulo(corpo, "codIssqn");
    n["codigoCnae"] = textoOuNulo(corpo, "codigoCnae");
    n["codigoNbs"] = textoOuNulo(corpo, "codigoNbs");
    n["codigoTribNac"] = textoOuNulo(corpo, "codigoNacionalTributacao");
    n["descricaoServicos"] = textoOuNulo(corpo, "descricaoServico");
    n["xInfComp"] = textoOuNulo(corpo, "xInfComp");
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

    notas = std::make_shared<Json>(fixture(QStringLiteral("Fiscal/NFSe"), "GET").value_or(Json::array()));
    const QString caminho = QStringLiteral("Fiscal/NFSe");
    // Every note of the demo whatever the filters: a first page, then nothing.
    api.on("GET", caminho, [lista = notas](const FakeApi::Request &r) {
        return FakeApi::Reply::ok(r.queryValue(QStringLiteral("pagina")) == QStringLiteral("1") ? *lista : Json::array());
    });
    api.on("POST", caminho, [lista = notas](const FakeApi::Request &r) {
        const auto corpo = r.json();
        if (!corpo.is_object())
            return FakeApi::Reply::fail(QStringLiteral("Corpo inválido"));
        const bool emitir = r.queryValue(QStringLiteral("emitir")) == QStringLiteral("true");
        const auto [id, numero] = proximos();
        // A note edited is saved again in its place, under its id.
        if (const auto editada = inteiro(corpo, "idNFSe"))
            for (auto &n : *lista)
                if (inteiro(n, "idNfse") == editada) {
                    n = nota(corpo, *editada, emitir, numero);
                    return FakeApi::Reply::ok(n);
                }
        lista->insert(lista->begin(), nota(corpo, id, emitir, numero));
        return FakeApi::Reply::ok(lista->front());
    });
    api.on("DELETE", caminho, [lista = notas](const FakeApi::Request &r) {
        const auto uuid = r.queryValue(QStringLiteral("uuid")).toStdString();
        if (r.queryValue(QStringLiteral("codigoMotivoCancelamento")).isEmpty())
            return FakeApi::Reply::fail(QStringLiteral("Informe o código do motivo de cancelamento"));
        for (auto &n : *lista)
            if (textoOuNulo(n, "uuid") == Json(uuid))
                n["statusFinal"] = "Cancelado";
        return FakeApi::Reply::ok(true);
    });
}

std::optional<QString> emitirNfseDaOs(const nlohmann::json &os, const nlohmann::json &corpo)
{
    // The order's service lines that the body names, in the body's order.
    const Json ids = campo(corpo, "idOsServicos");
    if (!ids.is_array() || ids.empty())
        return QStringLiteral("Nenhum serviço informado");
    double total = 0;
    QStringList servicos;
    const Json linhas = listaDe(os, "servicos");
    for (const auto &id : ids) {
        const auto linha = std::find_if(linhas.begin(), linhas.end(), [&id](const Json &s) {
            return id.is_number_integer() && inteiro(s, "idOsServico") == id.get<qint64>();
        });
        if (linha == linhas.end())
            return QStringLiteral("Serviço não encontrado na OS");
        const Json preco = numeroOuNulo(*linha, "preco");
        total += preco.is_number() ? preco.get<double>() : 0.0;
        servicos << QString::fromStdString(texto(*linha, "servico"));
    }
    // The start day as sent, with milliseconds and a "Z" when it is in UTC; shown in local time.
    QDateTime inicio = QDateTime::fromString(QString::fromStdString(texto(corpo, "dataInicioServico")), Qt::ISODateWithMs);
    if (!inicio.isValid())
        return QStringLiteral("Informe a data de início do serviço");
    const auto [id, numero] = proximos();
    const std::string descricao = servicos.join(QStringLiteral(", ")).toStdString();
    Json n = notaBase(id, numero, true, descricao);
    const Json tomador = pessoaDaDemo(campo(os, "idCliente"));
    const auto doTomador = [&tomador](const char *chave) { return textoOuNulo(tomador, chave); };
    n["idFilial"] = inteiroOuNulo(os, "idFilial");
    n["numeroOs"] = inteiroOuNulo(os, "idOs");
    n["dataInicioServico"] = inicio.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toStdString();
    n["valorTotal"] = std::round(total * 100) / 100;
    n["idClienteTomador"] = inteiroOuNulo(os, "idCliente");
    n["documentoClienteTomador"] = doTomador("documento");
    n["nomeClienteTomador"] = doTomador("nome").is_string() ? doTomador("nome") : doTomador("razaoSocial");
    n["clienteEndBairro"] = doTomador("bairroCorrespondencia");
    n["clienteEndEmitenteCep"] = doTomador("cepCorrespondencia");
    n["clienteEndLogradouro"] = doTomador("logradouroCorrespondencia");
    n["clienteEndMunicipioIbge"] = doTomador("codCidadeIbgeCidadeCorrespondencia");
    n["clienteEndNumero"] = doTomador("numeroCorrespondencia");
    n["codigoIssqn"] = textoOuNulo(corpo, "issqn");
    n["codigoCnae"] = textoOuNulo(corpo, "cnae");
    n["codigoNbs"] = textoOuNulo(corpo, "codigoNbs");
    n["codigoTribNac"] = textoOuNulo(corpo, "codigoNacionalTributacao");
    n["descricaoServicos"] = descricao;
    n["xInfComp"] = nullptr;
    notas->insert(notas->begin(), n);
    return std::nullopt;
}
