// The service orders themselves in the demo API: "OS/OS" lists the orders kept for the run
// (from their fixture), a POST adds one and a PUT (?idOS=) replaces one, each stored as the
// list gives it back, with the customer's name copied in as the web API does, so that an
// order created in the form shows its customer and can be edited again.
#include "demo_fixtures.h"
#include "fake_api.h"

#include <QDateTime>
#include <QUrlQuery>
#include <cmath>
#include <memory>

namespace {

using Json = nlohmann::json;

std::string textoOuVazio(const Json &objeto, const char *chave)
{
    // Gives a plain string whatever the field holds, for values that are joined to other text or
    // must not be null in the record.
    const Json v = textoOuNulo(objeto, chave);
    return v.is_string() ? v.get<std::string>() : std::string();
}

double real(const Json &objeto, const char *chave)
{
    // A missing or non-numeric value counts as 0, so an incomplete line adds nothing to the
    // totals.
    const Json v = numeroOuNulo(objeto, chave);
    return v.is_number() ? v.get<double>() : 0.0;
}

// The customer's name as the web API copies it into the order: the person's "nome", none
// without a customer or a name.
Json nomeDoCliente(const Json &idCliente)
{
    // The name is looked up among the people of the run, so a person saved a moment ago is found.
    // It is a copy: a later change of the person's name reaches the order only when the order is
    // saved again.
    const Json pessoa = pessoaDaDemo(idCliente);
    return textoOuNulo(pessoa, "nome");
}

// The order as the list sends it, from the body the form saved.
Json registroDe(const Json &corpo, qint64 idOs)
{
    const Json idCliente = inteiroOuNulo(corpo, "idCliente");
    // Several keys change spelling between the form's body and the list, such as "statusOS" to
    // "statusOs" and "Serie" to "serie", so the body cannot be stored as it came.
    Json os = {{"idOs", idOs},
               {"idFilial", inteiroOuNulo(corpo, "idFilial")},
               {"idCliente", idCliente},
               {"nome", nomeDoCliente(idCliente)},
               {"idTecnicoResponsavel", inteiroOuNulo(corpo, "idTecnicoResponsavel")},
               {"statusOs", textoOuNulo(corpo, "statusOS")},
               {"dataEmissao", QDateTime::currentDateTime().toString(Qt::ISODate).toStdString()},
               {"proximaRevisao", textoOuNulo(corpo, "ProximaRevisao")},
               {"placa", textoOuNulo(corpo, "placa")},
               {"serie", textoOuNulo(corpo, "Serie")},
               {"km", textoOuNulo(corpo, "km")},
               {"atendimento", textoOuNulo(corpo, "atendimento")},
               {"descricaoProblemaRelatado", textoOuNulo(corpo, "descricaoProblemaRelatado")},
               {"descricaoProblemaEncontrado", textoOuNulo(corpo, "descricaoProblemaEncontrado")},
               {"obs", textoOuNulo(corpo, "obs")}};
    Json servicos = Json::array();
    double totalServicos = 0;
    for (const auto &s : listaDe(corpo, "servicos")) {
        const double preco = real(s, "preco");
        totalServicos += preco;
        const qint64 sequencia = inteiro(s, "sequencia").value_or(qint64(servicos.size()) + 1);
        // Kept as null here when absent, but "servico" gets an empty string instead; that second
        // field is what emitirNfseDaOs puts in the note's description.
        const Json principal = textoOuNulo(s, "descricaoServicoPrincipal");
        servicos.push_back({{"descricaoServicoAdicional", textoOuVazio(s, "descricaoServicoAdicional")},
                            {"descricaoServicoPrincipal", principal},
                            {"idFilial", os["idFilial"]}, {"idOrganizacao", 3}, {"idOs", idOs},
                            {"idOsServico", idOs * 100 + sequencia},
                            {"idServico", inteiro(s, "idServico").value_or(0)}, {"preco", preco},
                            {"sequencia", sequencia},
                            {"tecnicoResponsavel", inteiro(s, "tecnicoResponsavel").value_or(0)},
                            {"servico", principal.is_string() ? principal : Json("")}});
    }
    Json produtos = Json::array();
    double totalProdutos = 0;
    for (const auto &p : listaDe(corpo, "produtos")) {
        // Quantity times unit price, so 2 at 10.50 adds 21; the record itself keeps only the two
        // factors.
        totalProdutos += real(p, "qtd") * real(p, "preco");
        const qint64 sequencia = inteiro(p, "sequencia").value_or(qint64(produtos.size()) + 1);
        // Product ids follow the same formula as service ids, so both can hold 100001 in one
        // order; the differing key names tell them apart.
        produtos.push_back({{"idOsProduto", idOs * 100 + sequencia}, {"descricao", textoOuNulo(p, "descricao")},
                            {"idProduto", inteiroOuNulo(p, "idProduto")}, {"qtd", real(p, "qtd")},
                            {"preco", real(p, "preco")}, {"sequencia", sequencia}});
    }
    Json medias = Json::array();
    int n = 0;
    for (const auto &i : listaDe(corpo, "imagens")) {
        const std::string informada = textoOuVazio(i, "extensao");
        // Without an extension the file becomes "bin", which falls through to the generic binary
        // type below.
        const std::string extensao = informada.empty() ? "bin" : informada;
        const std::string tipo = extensao == "jpe" || extensao == "jpg" || extensao == "jpeg" ? "image/jpeg"
                                 : extensao == "png"                                          ? "image/png"
                                                                                              : "application/octet-stream";
        // The counter rises before use, so the first PNG of order 1000 gets the key
        // "os1000-1.png". Numbering restarts at each save.
        medias.push_back({{"base64Content", textoOuVazio(i, "base64")}, {"mimeType", tipo},
                          {"key", "os" + std::to_string(idOs) + "-" + std::to_string(++n) + "." + extensao}});
    }
    os["servicos"] = std::move(servicos);
    os["produtos"] = std::move(produtos);
    os["medias"] = std::move(medias);
    // Rounded to cents to drop the residue of adding doubles: 0.1 + 0.2 would otherwise be sent as
    // 0.30000000000000004.
    os["totalservicos"] = std::round(totalServicos * 100) / 100;
    os["totalprodutos"] = std::round(totalProdutos * 100) / 100;
    return os;
}

// Null until registrarOsForm runs. registrarOsList copies the pointer while registering its
// routes, so registrarOsForm must be called first.
std::shared_ptr<Json> ordens;

} // namespace

std::shared_ptr<Json> ordensDemo()
{
    // Hands out the shared list, not a copy, so an order erased through it also disappears from
    // the GET here.
    return ordens;
}

void registrarOsForm(FakeApi &api)
{
    const QString caminho = QStringLiteral("OS/OS");
    ordens = std::make_shared<Json>(fixture(caminho, "GET").value_or(Json::array()));
    // Orders added in the run are numbered 1000, 1001 and so on, apart from the fixture's as long
    // as those stay below 1000.
    auto proximo = std::make_shared<qint64>(1000);
    api.on("GET", caminho, [lista = ordens](const FakeApi::Request &) { return FakeApi::Reply::ok(*lista); });
    api.on("POST", caminho, [lista = ordens, proximo](const FakeApi::Request &r) {
        const auto corpo = r.json();
        if (!corpo.is_object())
            return FakeApi::Reply::fail(QStringLiteral("Corpo inválido"));
        // New orders go to the front, so the list shows the latest first and front() is the record
        // just stored.
        lista->insert(lista->begin(), registroDe(corpo, (*proximo)++));
        return FakeApi::Reply::ok(lista->front());
    });
    api.on("PUT", caminho, [lista = ordens](const FakeApi::Request &r) {
        const auto corpo = r.json();
        bool ok = false;
        // Query keys are case-sensitive: the PUT reads "idOS", whereas the DELETE in
        // demo_os_list.cpp reads "idOs".
        const qint64 id = QUrlQuery(QString::fromLatin1(r.query)).queryItemValue(QStringLiteral("idOS")).toLongLong(&ok);
        if (!ok || !corpo.is_object())
            return FakeApi::Reply::fail(QStringLiteral("OS inválida"));
        for (auto &o : *lista)
            if (inteiro(o, "idOs") == id) {
                // registroDe stamps the current time, so the original issue date is set aside and
                // put back after the replacement. The rest is rebuilt from the body: a field the
                // form does not send is not carried over from the old order.
                const Json emitida = o["dataEmissao"];
                o = registroDe(corpo, id);
                o["dataEmissao"] = emitida;
                return FakeApi::Reply::ok(o);
            }
        // An unknown id is refused; a PUT does not create an order.
        return FakeApi::Reply::fail(QStringLiteral("OS não encontrada"));
    });
}
