// The service orders' registers in the demo API: technicians, services, manufacturers,
// models, and the customers' equipment and vehicles, kept in memory for the run from their
// fixtures. Each lists, adds and deletes as the web API does; the manufacturers and models
// are filtered by kind (1 equipment, 2 vehicle) when one is asked for, the equipment and
// vehicles by customer and by the serial or plate searched for.
#include "demo_fixtures.h"
#include "fake_api.h"

#include <QDateTime>
#include <QUrlQuery>
#include <memory>

namespace {

using Json = nlohmann::json;

// A key missing from the query gives an empty string, the same as a key sent empty, and the
// filters below rely on that. FullyDecoded turns percent escapes back into characters, so "%20" in
// a serial is compared as a space.
QString item(const FakeApi::Request &r, const QString &chave)
{
    return QUrlQuery(QString::fromLatin1(r.query)).queryItemValue(chave, QUrl::FullyDecoded);
}

std::string agora()
{
    // Local time to the second, with no offset in the text.
    return QDateTime::currentDateTime().toString(Qt::ISODate).toStdString();
}

std::string tipoTexto(int tipo)
{
    // Anything but 2 counts as equipment, including the 0 that toInt gives for text that is not a
    // number.
    return tipo == 2 ? "VEICULO" : "EQUIPAMENTO";
}

// One register: its records and how a record is made from an add's body.
struct Cadastro
{
    // Serves both as the API route and as the name of the fixture the records start from.
    QString caminho;
    const char *chaveId;             // the record's id
    // Left empty for a register without deletion. It can differ from chaveId: a manufacturer holds
    // "idOsFabricante" but is deleted by "idFabricante".
    QString chaveExclusao;           // the id's key in a delete's query
    std::function<bool(const Json &, const FakeApi::Request &)> listado; // none: every record
    std::function<Json(const Json &corpo, qint64 id)> novo;
};

// The handlers outlive this call, so the records, the counter and the description sit in shared
// pointers held by the lambdas: what a POST adds, the next GET lists and a DELETE can remove. Each
// call makes its own set, so two registers can give out the same id.
void registrar(FakeApi &api, Cadastro c)
{
    auto registros = std::make_shared<Json>(fixture(c.caminho, "GET").value_or(Json::array()));
    // The first add takes 100, the next 101, and a delete does not give its number back. New ids
    // stay distinct from the fixture's only while those are below 100.
    auto proximo = std::make_shared<qint64>(100);
    const auto cadastro = std::make_shared<Cadastro>(std::move(c));
    api.on("GET", cadastro->caminho, [registros, cadastro](const FakeApi::Request &r) {
        Json lista = Json::array();
        for (const auto &reg : *registros)
            if (!cadastro->listado || cadastro->listado(reg, r))
                lista.push_back(reg);
        return FakeApi::Reply::ok(lista);
    });
    api.on("POST", cadastro->caminho, [registros, cadastro, proximo](const FakeApi::Request &r) {
        const auto corpo = r.json();
        // The novo functions read the body with value(), which throws on anything but an object,
        // so other bodies are refused here, before an id is used up.
        if (!corpo.is_object())
            return FakeApi::Reply::fail(QStringLiteral("Corpo inválido"));
        auto novo = cadastro->novo(corpo, (*proximo)++);
        registros->push_back(novo);
        return FakeApi::Reply::ok(novo);
    });
    // Stopping here leaves the register with its GET and POST routes only.
    if (cadastro->chaveExclusao.isEmpty())
        return;
    api.on("DELETE", cadastro->caminho, [registros, cadastro](const FakeApi::Request &r) {
        bool ok = false;
        // An id that does not parse leaves ok false, which keeps the loop from starting and ends
        // in the same failure as an unknown id.
        const qint64 id = item(r, cadastro->chaveExclusao).toLongLong(&ok);
        for (auto it = registros->begin(); ok && it != registros->end(); ++it)
            if (it->value(cadastro->chaveId, qint64(-1)) == id) {
                // Erasing invalidates the iterator, so the handler must return here instead of
                // going on with the loop.
                registros->erase(it);
                return FakeApi::Reply::ok(true);
            }
        return FakeApi::Reply::fail(QStringLiteral("Registro não encontrado"));
    });
}

// Kept by kind: with "tipo..." in the query, only the records of that kind.
std::function<bool(const Json &, const FakeApi::Request &)> doTipo(QString chave)
{
    // The key is captured by value because the function is kept long after doTipo returns.
    // "tipoModelo=2" keeps the records whose "tipo" is "VEICULO"; a record without "tipo" shows
    // only when no kind is asked for.
    return [chave](const Json &reg, const FakeApi::Request &r) {
        const QString tipo = item(r, chave);
        return tipo.isEmpty() || reg.value("tipo", std::string()) == tipoTexto(tipo.toInt());
    };
}

// A customer's object: of that customer, and holding the text searched for (any case).
std::function<bool(const Json &, const FakeApi::Request &)> doCliente(const char *chave)
{
    // The same key names the record's field and the query's search text, and its pointer is kept,
    // so it must be a string literal or live as long as the handlers.
    return [chave](const Json &reg, const FakeApi::Request &r) {
        const QString texto = QString::fromStdString(reg.value(chave, std::string()));
        // Unlike the kind filter, a missing "idCliente" does not list everything: it reads as 0
        // and matches only records stored with customer 0, the default of an add without one. An
        // empty search text is contained in every string, so it lists all the customer's records.
        return reg.value("idCliente", qint64(-1)) == item(r, QStringLiteral("idCliente")).toLongLong()
            && texto.contains(item(r, QString::fromLatin1(chave)), Qt::CaseInsensitive);
    };
}

} // namespace

void registrarOs(FakeApi &api)
{
    registrar(api, {QStringLiteral("OS/Responsaveis"), "idResponsavel", QStringLiteral("idResponsavel"), {},
                    [](const Json &b, qint64 id) {
                        return Json{{"idResponsavel", id}, {"nome", b.value("nome", "")}, {"status", "True"}};
                    }});
    registrar(api, {QStringLiteral("OS/Servicos"), "idServico", QStringLiteral("idServico"), {},
                    [](const Json &b, qint64 id) {
                        // The default 0.0 makes value() read a double; an integer default would
                        // cut a price of 49.9 to 49.
                        return Json{{"idServico", id}, {"idOrganizacao", 3}, {"nome", b.value("nome", "")},
                                    {"preco", b.value("preco", 0.0)}, {"dataCadastro", agora()},
                                    {"idFuncionarioCadastro", b.value("idFuncionario", 0)}, {"status", "A"}};
                    }});
    registrar(api, {QStringLiteral("OS/Fabricante"), "idOsFabricante", QStringLiteral("idFabricante"),
                    doTipo(QStringLiteral("tipoFabricante")), [](const Json &b, qint64 id) {
                        // The add's body spells the kind "TipoFabricante", with a capital, while
                        // the list's query uses "tipoFabricante". The kind is stored as text
                        // because doTipo compares it with tipoTexto's result; without one the
                        // record is equipment.
                        return Json{{"idOsFabricante", id}, {"fabricante", b.value("nome", "")}, {"idOrganizacao", 3},
                                    {"tipo", tipoTexto(b.value("TipoFabricante", 1))}, {"status", "True"},
                                    {"idFuncionarioCadastro", b.value("idFuncionario", 0)}, {"dataCadastro", agora()}};
                    }});
    registrar(api, {QStringLiteral("OS/Modelos"), "idOsmodelo", QStringLiteral("idModelo"),
                    doTipo(QStringLiteral("tipoModelo")), [](const Json &b, qint64 id) {
                        return Json{{"idOsmodelo", id}, {"idOrganizacao", 3}, {"modelo", b.value("nome", "")},
                                    {"dataRegistroBd", agora()}, {"status", "True"},
                                    {"idFuncionarioCadastro", b.value("idFuncionario", 0)},
                                    {"tipo", tipoTexto(b.value("TipoModelo", 1))}};
                    }});
    // The empty QString means no DELETE route for equipment; vehicles below do the same.
    registrar(api, {QStringLiteral("OS/OSEquipamentos"), "idEquipamento", QString(), doCliente("serie"),
                    [](const Json &b, qint64 id) {
                        return Json{{"idEquipamento", id}, {"serie", b.value("serie", "")},
                                    {"idFabricante", b.value("idFabricante", 0)}, {"dataCadastro", agora()},
                                    {"idFuncionarioCadastro", b.value("idFuncionarioCadastrado", 0)}, {"status", "A"},
                                    {"idCliente", b.value("idCliente", 0)}, {"idOrganizacao", 3}};
                    }});
    registrar(api, {QStringLiteral("OS/OSVeiculos"), "idVeiculo", QString(), doCliente("placa"),
                    [](const Json &b, qint64 id) {
                        return Json{{"idVeiculo", id}, {"placa", b.value("placa", "")},
                                    {"idFabricante", b.value("idFabricante", 0)}, {"dataCadastro", agora()},
                                    {"idFuncionarioCadastro", b.value("idFuncionarioCadastro", 0)}, {"status", "A"},
                                    {"idCliente", b.value("idCliente", 0)}, {"idOrganizacao", 3}};
                    }});
}
