// The service orders themselves in the demo API: "OS/OS" lists the orders kept for the run
// (from their fixture), a POST adds one and a PUT (?idOS=) replaces one, each stored as the
// list gives it back, so that an order created in the form can be edited again.
#include "demo_fixtures.h"
#include "fake_api.h"

#include <QDateTime>
#include <QUrlQuery>
#include <memory>

namespace {

using Json = nlohmann::json;

// The order as the list sends it, from the body the form saved.
Json registroDe(const Json &corpo, qint64 idOs)
{
    Json os = {{"idOs", idOs},
               {"idFilial", corpo.value("idFilial", 0)},
               {"idCliente", corpo.value("idCliente", 0)},
               {"idTecnicoResponsavel", corpo.value("idTecnicoResponsavel", 0)},
               {"statusOs", corpo.value("statusOS", "")},
               {"dataEmissao", QDateTime::currentDateTime().toString(Qt::ISODate).toStdString()},
               {"proximaRevisao", corpo.value("ProximaRevisao", Json())},
               {"placa", corpo.value("placa", "")},
               {"serie", corpo.value("Serie", "")},
               {"km", corpo.value("km", "")},
               {"atendimento", corpo.value("atendimento", "")},
               {"descricaoProblemaRelatado", corpo.value("descricaoProblemaRelatado", "")},
               {"descricaoProblemaEncontrado", corpo.value("descricaoProblemaEncontrado", "")},
               {"obs", corpo.value("obs", "")}};
    Json servicos = Json::array();
    double totalServicos = 0;
    for (const auto &s : corpo.value("servicos", Json::array())) {
        const double preco = s.value("preco", 0.0);
        totalServicos += preco;
        const Json principal = s.value("descricaoServicoPrincipal", Json());
        servicos.push_back({{"descricaoServicoAdicional", s.value("descricaoServicoAdicional", "")},
                            {"descricaoServicoPrincipal", principal},
                            {"idFilial", os["idFilial"]}, {"idOrganizacao", 3}, {"idOs", idOs},
                            {"idOsServico", idOs * 100 + s.value("sequencia", 0)},
                            {"idServico", s.value("idServico", 0)}, {"preco", preco},
                            {"sequencia", s.value("sequencia", 0)},
                            {"tecnicoResponsavel", s.value("tecnicoResponsavel", 0)},
                            {"servico", principal.is_string() ? principal : Json("")}});
    }
    Json produtos = Json::array();
    double totalProdutos = 0;
    for (const auto &p : corpo.value("produtos", Json::array())) {
        totalProdutos += p.value("qtd", 0.0) * p.value("preco", 0.0);
        produtos.push_back({{"idOsProduto", idOs * 100 + p.value("sequencia", 0)}, {"descricao", p.value("descricao", "")},
                            {"idProduto", p.value("idProduto", 0)}, {"qtd", p.value("qtd", 0.0)},
                            {"preco", p.value("preco", 0.0)}, {"sequencia", p.value("sequencia", 0)}});
    }
    Json medias = Json::array();
    int n = 0;
    for (const auto &i : corpo.value("imagens", Json::array())) {
        const std::string extensao = i.value("extensao", "bin");
        const std::string tipo = extensao == "jpe" || extensao == "jpg" || extensao == "jpeg" ? "image/jpeg"
                                 : extensao == "png"                                          ? "image/png"
                                                                                              : "application/octet-stream";
        medias.push_back({{"base64Content", i.value("base64", "")}, {"mimeType", tipo},
                          {"key", "os" + std::to_string(idOs) + "-" + std::to_string(++n) + "." + extensao}});
    }
    os["servicos"] = std::move(servicos);
    os["produtos"] = std::move(produtos);
    os["medias"] = std::move(medias);
    os["totalservicos"] = totalServicos;
    os["totalprodutos"] = totalProdutos;
    return os;
}

} // namespace

// The orders of the run, shared with the list's own routes (deletion).
std::shared_ptr<Json> ordensDemo()
{
    static auto ordens = std::make_shared<Json>(fixture(QStringLiteral("OS/OS"), "GET").value_or(Json::array()));
    return ordens;
}

void registrarOsForm(FakeApi &api)
{
    const QString caminho = QStringLiteral("OS/OS");
    auto ordens = ordensDemo();
    auto proximo = std::make_shared<qint64>(1000);
    api.on("GET", caminho, [ordens](const FakeApi::Request &) { return FakeApi::Reply::ok(*ordens); });
    api.on("POST", caminho, [ordens, proximo](const FakeApi::Request &r) {
        const auto corpo = r.json();
        if (!corpo.is_object())
            return FakeApi::Reply::fail(QStringLiteral("Corpo inválido"));
        ordens->insert(ordens->begin(), registroDe(corpo, (*proximo)++));
        return FakeApi::Reply::ok(ordens->front());
    });
    api.on("PUT", caminho, [ordens](const FakeApi::Request &r) {
        const auto corpo = r.json();
        bool ok = false;
        const qint64 id = QUrlQuery(QString::fromLatin1(r.query)).queryItemValue(QStringLiteral("idOS")).toLongLong(&ok);
        if (!ok || !corpo.is_object())
            return FakeApi::Reply::fail(QStringLiteral("OS inválida"));
        for (auto &o : *ordens)
            if (o.value("idOs", qint64(-1)) == id) {
                o = registroDe(corpo, id);
                return FakeApi::Reply::ok(o);
            }
        return FakeApi::Reply::fail(QStringLiteral("OS não encontrada"));
    });
}
