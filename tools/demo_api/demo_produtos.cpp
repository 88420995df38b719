// The products of the demo, kept in memory for the run: those of the fixture, then each
// product saved by the product form (new ones first, an edited one in its place) until it
// is deleted, so the product list shows what the user did. The list pages as it asks and
// ends: past the last product a page is empty. The searches answer every product whatever
// the text.
#include "demo_fixtures.h"
#include "fake_api.h"

#include <algorithm>
#include <memory>

namespace {

using Json = nlohmann::json;

// The names that the product record carries beside the ids the form sends.
Json nomeDaUnidade(const Json &idUnidade)
{
    // The integer test comes before get<int>(), which would throw on the null that an absent id
    // becomes. A unit without "idUnidade" reads as -1.
    for (const auto &u : fixture(QStringLiteral("produtos/UndVendas"), "GET").value_or(Json::array()))
        if (idUnidade.is_number_integer() && u.value("idUnidade", -1) == idUnidade.get<int>())
            return u.value("unidade", Json());
    // This nullptr becomes a JSON null, so an unknown unit leaves the name null in the record.
    return nullptr;
}

Json nomeDaTabela(const Json &idTabela)
{
    for (const auto &t : fixture(QStringLiteral("TabelaPreco/TabelaPreco"), "GET").value_or(Json::array()))
        if (idTabela.is_number_integer() && t.value("idTabela", -1) == idTabela.get<int>())
            return t.value("nomeTabela", Json());
    return nullptr;
}

// Branch names have no list of their own here: they are taken from the "empresas" of the login
// reply's fixture. An unknown branch gives null.
Json nomeDaFilial(int idFilial)
{
    const auto login = fixture(QStringLiteral("AuthApi/LoginFuncionario"), "POST").value_or(Json::object());
    for (const auto &f : login.value("empresas", Json::array()))
        if (f.value("idEmpresa", -1) == idFilial)
            return f.value("empresaFantasia", Json());
    return nullptr;
}

// The product as the list reads it, from the body the product form sends: its prices in
// one block per branch, in the order the branches first come.
Json produtoDoCorpo(const Json &c, int id)
{
    // Prices for branches 2, 1, 2 give two blocks: branch 2 with two entries, then branch 1 with
    // one.
    Json blocos = Json::array();
    for (const auto &preco : c.value("precoFilial", Json::array())) {
        // An absent "idFilial" counts as branch 0, but one present with a non-numeric value, null
        // included, makes value() throw.
        const int idFilial = preco.value("idFilial", 0);
        auto bloco = std::find_if(blocos.begin(), blocos.end(), [idFilial](const Json &b) { return b.value("idEmpresa", -1) == idFilial; });
        if (bloco == blocos.end()) {
            blocos.push_back({{"tabelasPrecos", Json::array()}, {"idEmpresa", idFilial}, {"nomeFantasia", nomeDaFilial(idFilial)}});
            // push_back may move the array's storage, so the iterator is taken again from the new
            // end before it is used below.
            bloco = std::prev(blocos.end());
        }
        // Kept as Json, not int, so that an absent id passes through as null. A table whose name
        // is not found gets "" as its name, unlike units and branches, which get null.
        const Json idTabela = preco.value("idTabelaPreco", Json());
        (*bloco)["tabelasPrecos"].push_back({{"idTabela", idTabela},
                                              {"idFilial", idFilial},
                                              {"nomeTabela", nomeDaTabela(idTabela).is_string() ? nomeDaTabela(idTabela) : Json("")},
                                              {"preco", preco.value("preco", 0.0)}});
    }
    // Empty strings and non-strings are dropped, while repeats stay: ["12", "", null, "12"] gives
    // ["12", "12"].
    Json eans = Json::array();
    for (const auto &e : c.value("codBarras", Json::array()))
        if (e.is_string() && !e.get<std::string>().empty())
            eans.push_back(e);
    // Copies a field with whatever type it has; an absent one becomes null.
    const auto v = [&c](const char *chave) { return c.value(chave, Json()); };
    // Several keys change name on the way, such as "idUndVenda" to "idUnd". The record is built
    // whole from the body, so an edit that omits a field sets it to null instead of keeping the
    // old value.
    return Json{{"tabelasPreco", blocos},
                {"eans", eans},
                {"idProduto", id},
                {"idOrganizacao", 3},
                {"nomeProduto", v("nomeProduto")},
                {"valorAliquotaICMS", v("valorAliquotaIcms")},
                {"idUnd", v("idUndVenda")},
                {"nomeUnidadeVenda", nomeDaUnidade(v("idUndVenda"))},
                {"idCSOSN", v("idCsosn")},
                {"idPis", v("idPis")},
                {"idCofins", v("idCofins")},
                {"idIPI", v("idIpi")},
                {"ncm", v("ncm")},
                {"idOrigemICMS", v("idOrigemIcms")},
                {"iva", v("iva")},
                {"idSituacaoICMS", v("idSituacaoIcms")},
                {"aliquotaIPI", v("aliquotaIpi")},
                {"cfopEstadual", v("cfopEstadual")},
                {"cfopInterEstadual", v("cfopInterEstadual")},
                {"aliquotaPIS", v("aliquotaPis")},
                {"aliquotaCOFINS", v("aliquotaCofins")},
                {"cest", v("cest")},
                {"aliquotaFundoCombatePobreza", v("aliquotaFundoCombatePobreza")},
                {"percentualReducaoBaseCalculoICMS", v("aliquotaReducaoBaseIcms")},
                {"cbsCst", v("cbsCst")},
                {"cbsClassificacao", v("cbsClassificacao")},
                {"cbsAliquota", v("cbsAliquota")},
                {"ibsEstadualAliquota", v("ibsEstadualAliquota")},
                {"ibsMunicipalAliquota", v("ibsMunicipalAliquota")}};
}

// Ids are compared as text: "7" finds product 7, "07" does not. Callers must test the result
// against end() before using it, and changing the array may invalidate it.
Json::iterator acharProduto(Json &lista, const QString &id)
{
    return std::find_if(lista.begin(), lista.end(), [&id](const Json &p) { return QString::number(p.value("idProduto", -1)) == id; });
}

} // namespace

// The handlers outlive this call, so they hold the list and the id counter through shared
// pointers; a change made by one route is seen by the others.
void registrarProdutos(FakeApi &api)
{
    auto lista = std::make_shared<Json>(fixture(QStringLiteral("Produtos/ProdutosByEan"), "GET").value_or(Json::array()));
    // 1013 is the lowest id given out. If the fixture's highest id is 1020, the next is 1021. The
    // counter only rises, so a deleted product's id is not given again.
    auto proximoId = std::make_shared<int>(1013);
    for (const auto &p : *lista)
        *proximoId = std::max(*proximoId, p.value("idProduto", 0) + 1);

    api.on("GET", QStringLiteral("Produtos/ProdutosByEan"), [lista](const FakeApi::Request &r) {
        // toInt() gives 0 for missing or unreadable text, which max raises to 1: without
        // parameters the reply is page 1 with one product.
        const int pagina = std::max(1, r.queryValue(QStringLiteral("pagina")).toInt());
        const int porPagina = std::max(1, r.queryValue(QStringLiteral("numeroPorPagina")).toInt());
        Json pedaco = Json::array();
        // With 13 products and 10 per page, page 2 covers indexes 10 to 12 and page 3 starts at
        // 20, past the end. The casts widen the operands before multiplying, so large page numbers
        // do not overflow int.
        for (qsizetype i = qsizetype(pagina - 1) * porPagina; i < qsizetype(lista->size()) && i < qsizetype(pagina) * porPagina; ++i)
            pedaco.push_back((*lista)[size_t(i)]);
        return FakeApi::Reply::ok(pedaco);
    });

    const QString caminho = QStringLiteral("produtos/Produtos");
    api.on("POST", caminho, [lista, proximoId](const FakeApi::Request &r) {
        // The record is built before the insert, so a body that makes it throw leaves the list
        // unchanged, though its id is already spent.
        lista->insert(lista->begin(), produtoDoCorpo(r.json(), (*proximoId)++));
        return FakeApi::Reply::ok(nullptr);
    });
    api.on("PUT", caminho, [lista](const FakeApi::Request &r) {
        // The product is chosen by the id in the query; the replacement keeps the stored id,
        // whatever the body says.
        const auto it = acharProduto(*lista, r.queryValue(QStringLiteral("idProduto")));
        if (it == lista->end())
            return FakeApi::Reply::fail(QStringLiteral("Produto não encontrado"));
        *it = produtoDoCorpo(r.json(), (*it)["idProduto"].get<int>());
        return FakeApi::Reply::ok(nullptr);
    });
    api.on("DELETE", caminho, [lista](const FakeApi::Request &r) {
        const auto it = acharProduto(*lista, r.queryValue(QStringLiteral("idProduto")));
        if (it == lista->end())
            return FakeApi::Reply::fail(QStringLiteral("Produto não encontrado"));
        // Later products move up one place, and a second DELETE of the same id gets the failure
        // above.
        lista->erase(it);
        return FakeApi::Reply::ok(nullptr);
    });
}
