// The demo's point of sale and receipts (NFC-e), kept in memory for the run: the register
// opens and closes, items and payments posted to the coupon are there when the sale screen
// is opened again, a finished sale joins the list of sales (with its receipt, when one is
// issued) and the next coupon opens; the receipts are those of the fixture, then each one
// issued in this run, and a cancellation marks its receipt, so the lists show what the user did.
#include "demo_fixtures.h"
#include "fake_api.h"

#include <QDateTime>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Issues a receipt from the fixture's reply: numbered after the highest in the list, put
// first in it, and answered with its number and key. None without the fixture.
std::optional<nlohmann::json> emitirNfce(nlohmann::json &nfces, const nlohmann::json &body)
{
    auto reply = fixture(QStringLiteral("Fiscal/NFCe"), "POST");
    if (!reply)
        return std::nullopt;
    qint64 numero = 505;
    for (const auto &n : nfces)
        numero = std::max<qint64>(numero, n.value("numeroNfce", qint64(0)) + 1);
    double total = 0;
    for (const auto &item : body.value("itens", nlohmann::json::array()))
        total += item.value("preco", 0.0) * item.value("quantidade", 0.0) - item.value("deconto", 0.0);
    const auto chave = "352612112223330001816500100000" + std::to_string(10000 + numero) + "100005005";
    nfces.insert(nfces.begin(), nlohmann::json{{"idNfce", numero}, {"idOrganizacao", 3}, {"idFilial", body.value("idFilial", 11)},
                                               {"numeroNfce", numero}, {"chave", chave},
                                               {"dataEmissao", QDateTime::currentDateTime().toString(Qt::ISODate).toStdString()},
                                               {"uuidNfce", "nfce-demo-" + std::to_string(numero)},
                                               {"valorTotalNota", std::round(total * 100) / 100}, {"statusFinal", "Autorizado"},
                                               {"pdfbase64", (*reply)["pdf"]}});
    (*reply)["nfce"] = nlohmann::json{{"numNota", numero}, {"chave", chave}}.dump();
    return reply;
}

// Removes the first line of the coupon whose number under `chave` is `sequencia`; false when
// there is none.
bool apagarLinha(nlohmann::json &linhas, const char *chave, int sequencia)
{
    for (auto it = linhas.begin(); it != linhas.end(); ++it)
        if (it->value(chave, 0) == sequencia) {
            linhas.erase(it);
            return true;
        }
    return false;
}

// The point of sale's register and open coupon; products are found by their EAN in the
// product fixtures.
void registrarPontoDeVenda(FakeApi &api, std::shared_ptr<nlohmann::json> nfces)
{
    struct Caixa
    {
        std::optional<qint64> movimento;
        qint64 proximoMovimento = 500;
        int numCupom = 1046;
        nlohmann::json itens = nlohmann::json::array();
        nlohmann::json pagamentos = nlohmann::json::array();
        nlohmann::json vendas = nlohmann::json::array();
        void proximoCupom()
        {
            itens = nlohmann::json::array();
            pagamentos = nlohmann::json::array();
            ++numCupom;
        }
    };
    auto caixa = std::make_shared<Caixa>();
    caixa->vendas = fixture(QStringLiteral("Cupom/Cupom[mostrarNumUltimoCupom=false]"), "GET").value_or(nlohmann::json::array());
    const auto formas = std::make_shared<nlohmann::json>(
        fixture(QStringLiteral("FormasPagamentos/FormasPagamentos"), "GET").value_or(nlohmann::json::array()));
    auto temItem = [](const FakeApi::Request &r, const char *key) {
        return QUrlQuery(QString::fromLatin1(r.query)).hasQueryItem(QString::fromLatin1(key));
    };
    const QString movimento = QStringLiteral("Cupom/AberturaFechamentoCaixa");
    api.on("GET", movimento, [caixa, temItem, movimento](const FakeApi::Request &r) {
        if (temItem(r, "dataBuscar")) // the day's openings and closings
            return FakeApi::Reply::ok(fixture(movimento, "GET").value_or(nlohmann::json::array()));
        return FakeApi::Reply::ok(caixa->movimento ? nlohmann::json(*caixa->movimento) : nlohmann::json(nullptr));
    });
    api.on("POST", movimento, [caixa](const FakeApi::Request &) {
        caixa->movimento = caixa->proximoMovimento++;
        return FakeApi::Reply::ok(*caixa->movimento);
    });
    api.on("DELETE", movimento, [caixa](const FakeApi::Request &) {
        caixa->movimento.reset();
        return FakeApi::Reply::ok(nullptr);
    });
    api.on("GET", QStringLiteral("Cupom/Cupom"), [caixa, temItem](const FakeApi::Request &r) {
        if (temItem(r, "dataEmissaoDe")) // the list of sales
            return FakeApi::Reply::ok(caixa->vendas);
        return FakeApi::Reply::ok(nlohmann::json{{"numCupom", caixa->numCupom}, {"itensCupons", caixa->itens},
                                                 {"pagamentos", caixa->pagamentos}, {"cliente", nullptr}});
    });
    api.on("POST", QStringLiteral("Cupom/TempPagamentosCupom"), [caixa, formas](const FakeApi::Request &r) {
        const auto body = r.json();
        nlohmann::json metodo = {{"idFormaPagamento", body.value("idFormaPagamento", 0)},
                                 {"idFormaPagamentoFilal", body.value("idFormaPagamentoFilial", 0)}};
        for (const auto &f : *formas)
            if (f.value("idFormaPagamentoFilal", 0) == body.value("idFormaPagamentoFilial", -1))
                metodo = f;
        caixa->pagamentos.push_back({{"pagamento", metodo},
                                     {"sequencia", body.value("sequencia", 0)},
                                     {"valor", body.value("valor", 0.0)},
                                     {"numParcelas", body.value("numParcelas", 1)}});
        return FakeApi::Reply::ok(true);
    });
    api.on("DELETE", QStringLiteral("Cupom/TempPagamentosCupom"), [caixa](const FakeApi::Request &r) {
        if (apagarLinha(caixa->pagamentos, "sequencia", r.json().value("sequencia", -1)))
            return FakeApi::Reply::ok(true);
        return FakeApi::Reply::fail(QStringLiteral("Pagamento não encontrado no cupom"));
    });
    // A finished sale: the first of the list of sales, and the next coupon opens.
    api.on("POST", QStringLiteral("Cupom/Cupom"), [caixa](const FakeApi::Request &r) {
        const auto body = r.json();
        const double total = body.value("totalCupom", 0.0);
        const auto valor = QString::number(total, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
        nlohmann::json venda = {{"numeroCupom", std::to_string(body.value("numCupom", 0))},
                                {"valor", valor.toStdString()},
                                {"data", QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toStdString()},
                                {"operador", "Ana Demonstração"},
                                {"documento", nullptr},
                                {"codigoClienteFidelidade", ""},
                                {"numeroCaixa", body.value("numCaixa", 0)},
                                {"idFilial", std::to_string(body.value("idFilial", 0))},
                                {"tipoCupom", "V"},
                                {"idOperador", body.value("idOperador", 0)}};
        caixa->vendas.insert(caixa->vendas.begin(), nlohmann::json{{"cupom", venda}, {"nfces", nlohmann::json::array()}});
        caixa->proximoCupom();
        return FakeApi::Reply::ok(true);
    });
    // The open coupon cancelled, or (with a reason) a finished sale of the list.
    api.on("DELETE", QStringLiteral("Cupom/Cupom"), [caixa](const FakeApi::Request &r) {
        const auto body = r.json();
        if (body.contains("motivoCancelamento")) {
            const auto numero = std::to_string(body.value("numCupom", 0));
            auto &vendas = caixa->vendas;
            for (auto it = vendas.begin(); it != vendas.end(); ++it)
                if ((*it)["cupom"].value("numeroCupom", std::string()) == numero) {
                    vendas.erase(it);
                    break;
                }
            return FakeApi::Reply::ok(true);
        }
        caixa->proximoCupom();
        return FakeApi::Reply::ok(true);
    });
    // A receipt issued at the register goes with its sale in the list of sales.
    api.on("POST", QStringLiteral("Fiscal/NFCe"), [caixa, nfces](const FakeApi::Request &r) {
        auto reply = emitirNfce(*nfces, r.json());
        if (!reply)
            return FakeApi::Reply::fail(QStringLiteral("Rota não disponível na API de demonstração: Fiscal/NFCe"));
        const auto body = r.json();
        if (body.contains("numeroCupom")) {
            const auto numero = std::to_string(body.value("numeroCupom", 0));
            for (auto &v : caixa->vendas)
                if (v["cupom"].value("numeroCupom", std::string()) == numero) {
                    auto nfce = nfces->front();
                    nfce["numeroCupom"] = body.value("numeroCupom", 0);
                    v["nfces"].push_back(nfce);
                }
        }
        return FakeApi::Reply::ok(*reply);
    });
    api.on("POST", QStringLiteral("Cupom/VendaItem"), [caixa](const FakeApi::Request &r) {
        const auto body = r.json();
        const std::string cpf = body.value("cpfcnpj", "");
        caixa->itens.push_back({{"ean", body.value("codigoBarras", "")},
                                {"sequenciaItem", body.value("sequencia", 0)},
                                {"preco", body.value("precoDoItem", 0.0)},
                                {"qtd", body.value("qtdDoItem", 0.0)},
                                {"documentoCliente", cpf.empty() ? nlohmann::json(nullptr) : nlohmann::json(cpf)}});
        return FakeApi::Reply::ok(true);
    });
    api.on("DELETE", QStringLiteral("Cupom/VendaItem"), [caixa](const FakeApi::Request &r) {
        if (apagarLinha(caixa->itens, "sequenciaItem", r.json().value("sequencia", -1)))
            return FakeApi::Reply::ok(true);
        return FakeApi::Reply::fail(QStringLiteral("Item não encontrado no cupom"));
    });
    // One product by its EAN (or its SKU), from the product search fixtures.
    api.on("GET", QStringLiteral("produtos/Produtos"), [](const FakeApi::Request &r) {
        const QString codigo = QUrlQuery(QString::fromLatin1(r.query)).queryItemValue(QStringLiteral("eanProdutos"),
                                                                                       QUrl::FullyDecoded);
        if (codigo.isEmpty())
            return FakeApi::Reply::fail(QStringLiteral("Rota não disponível na API de demonstração: ") + r.path);
        const auto lista = fixture(QStringLiteral("produtos/ProdutosByEan"), "GET").value_or(nlohmann::json::array());
        for (const auto &p : lista) {
            const auto eans = p.value("eans", nlohmann::json::array());
            const nlohmann::json alvo = codigo.toStdString();
            if (std::find(eans.begin(), eans.end(), alvo) != eans.end()
                || std::to_string(p.value("idProduto", 0)) == codigo.toStdString())
                return FakeApi::Reply::ok(p);
        }
        return FakeApi::Reply::ok(nullptr);
    });
}

} // namespace

void registrarCaixa(FakeApi &api)
{
    auto nfces = std::make_shared<nlohmann::json>(fixture(QStringLiteral("Fiscal/NFCe"), "GET").value_or(nlohmann::json::array()));
    const QString nfcePath = QStringLiteral("Fiscal/NFCe");
    api.on("GET", nfcePath, [nfces](const FakeApi::Request &) { return FakeApi::Reply::ok(*nfces); });
    api.on("DELETE", nfcePath, [nfces](const FakeApi::Request &r) {
        const auto uuid = r.queryValue(QStringLiteral("uuid")).toStdString();
        for (auto &n : *nfces)
            if (n.value("uuidNfce", std::string()) == uuid)
                n["statusFinal"] = "Cancelado";
        return FakeApi::Reply::ok(true);
    });
    registrarPontoDeVenda(api, nfces);
}
