// The demo's manual stock movements: the entries and the withdrawals of the fixtures, then
// each one recorded in this run, first in its list; a deletion takes its movement out. The
// lists keep to the branches chosen, whatever the dates.
#include "demo_fixtures.h"
#include "fake_api.h"

#include <QDateTime>
#include <QUrlQuery>

namespace {

using Json = nlohmann::json;

// The product names of the picker's fixture, by product id.
std::optional<std::string> nomeDoProduto(int sku)
{
    // The fixture is read and parsed again on each call, so once for each line of a posted
    // movement. Without the file the loop runs over an empty array and no name is found.
    for (const auto &p : fixture(QStringLiteral("produtos/ProdutosByEan"), "GET").value_or(Json::array()))
        if (p.value("idProduto", 0) == sku && p.contains("nomeProduto") && p["nomeProduto"].is_string())
            return p["nomeProduto"].get<std::string>();
    return std::nullopt;
}

// Puts GET, POST and DELETE of one path over one list. `chaveId` is the id field of a listed
// movement, and also the query item a deletion reads; `chaveLinhas` is the array of lines in the
// posted body.
void registrarMovimentos(FakeApi &api, const QString &caminho, const std::string &chaveId, const std::string &chaveLinhas)
{
    // The handlers copy the shared pointers, not the list, so all three work on the same
    // movements, which live on after this function returns.
    auto movimentos = std::make_shared<Json>(fixture(caminho, "GET").value_or(Json::array()));
    // Ends one above the highest fixture id: 4 and 9 give 10, an empty list leaves 1. It only
    // grows afterwards, so a deleted id is not given out again.
    auto proximoId = std::make_shared<int>(1);
    for (const auto &m : *movimentos)
        *proximoId = std::max(*proximoId, m.value(chaveId, 0) + 1);

    api.on("GET", caminho, [movimentos](const FakeApi::Request &r) {
        const QString filiais = QUrlQuery(QString::fromLatin1(r.query)).queryItemValue(QStringLiteral("idFiliaisIN"));
        // "11,12" becomes two ids; a missing or empty item leaves the list empty, which below
        // means no filter.
        QList<int> ids;
        for (const auto &id : filiais.split(QLatin1Char(','), Qt::SkipEmptyParts))
            ids << id.toInt();
        auto lista = Json::array();
        for (const auto &m : *movimentos)
            if (ids.isEmpty() || ids.contains(m.value("idFilial", 0)))
                lista.push_back(m);
        return FakeApi::Reply::ok(lista);
    });

    api.on("POST", caminho, [movimentos, proximoId, chaveId, chaveLinhas](const FakeApi::Request &r) {
        const Json corpo = r.json();
        // `is_object` has to come first, since `value` throws on anything else. A missing key
        // yields null, which fails the type test like a wrong kind does.
        if (!corpo.is_object() || !corpo.value("idFilial", Json()).is_number_integer()
            || !corpo.value("idFuncionario", Json()).is_number_integer() || !corpo.value(chaveLinhas, Json()).is_array()
            || corpo[chaveLinhas].empty())
            return FakeApi::Reply::fail(QStringLiteral("Movimento de estoque incompleto"));
        const QString agora = QDateTime::currentDateTime().toString(Qt::ISODate);
        // Gathered aside and listed only when every line has passed, so a refused line leaves the
        // list as it was. Ids taken by the lines before it stay used: if the first got 10 and the
        // second is refused, the next movement gets 11.
        Json novos = Json::array();
        for (const auto &linha : corpo[chaveLinhas]) {
            if (!linha.value("sku", Json()).is_number_integer() || !linha.value("quantidade", Json()).is_number()
                || !(linha["quantidade"].get<double>() > 0))
                return FakeApi::Reply::fail(QStringLiteral("Produto ou quantidade inválidos no movimento de estoque"));
            const int sku = linha["sku"].get<int>();
            const auto nome = nomeDoProduto(sku);
            novos.push_back({{chaveId, (*proximoId)++},
                             {"idFilial", corpo["idFilial"]},
                             {"codigoEan", linha.value("ean", Json())},
                             {"dataLancamento", agora.toStdString()},
                             {"nomeProduto", nome ? Json(*nome) : Json()},
                             {"sku", sku},
                             {"qtd", linha["quantidade"].get<double>()}});
        }
        // The batch goes in front in the body's own order: lines numbered 10 and 11 are listed as
        // 10, 11, then the older ones.
        movimentos->insert(movimentos->begin(), novos.begin(), novos.end());
        return FakeApi::Reply::ok(true);
    });

    api.on("DELETE", caminho, [movimentos, chaveId](const FakeApi::Request &r) {
        const QUrlQuery query(QString::fromLatin1(r.query));
        bool ok = false;
        const int id = query.queryItemValue(QString::fromStdString(chaveId)).toInt(&ok);
        // The employee item must be present, but its value is not read. `ok` keeps text that is no
        // number from being searched as id 0.
        if (ok && query.hasQueryItem(QStringLiteral("idFuncionarioExclusao")))
            for (auto it = movimentos->begin(); it != movimentos->end(); ++it)
                if (it->value(chaveId, 0) == id) {
                    // Erasing invalidates the iterator, so the handler returns before the loop can
                    // advance it.
                    movimentos->erase(it);
                    return FakeApi::Reply::ok(true);
                }
        return FakeApi::Reply::fail(QStringLiteral("Movimento de estoque não encontrado"));
    });
}

} // namespace

void registrarEstoque(FakeApi &api)
{
    // Each call makes its own list and counter, so an entry and a withdrawal may carry the same
    // id.
    registrarMovimentos(api, QStringLiteral("Estoque/InsereEstoque"), "idEntradaManual", "insercoesEstoque");
    registrarMovimentos(api, QStringLiteral("Estoque/BaixaEstoque"), "idBaixaManual", "baixasEstoque");
}
