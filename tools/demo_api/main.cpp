// The demo web API: the tests' fake server serving fixture files on 127.0.0.1.
//
// A file fixtures/<path>.<METHOD>.json holds the "content" that <METHOD> <path> answers
// (the query is ignored, but for "<path>[key=value].<METHOD>.json", which answers the
// requests carrying that query item). The login checks the demo employee's credentials itself.
//
// "--fault NAME" makes the demo misbehave, to see what the client does with a bad server:
// close-mid-body, stall, dribble, oversized, streamed (200 MB without a length, made as the
// client takes it) or gzip-bomb (1 GB packed in about 1 MB) on the dashboard's reply, token-crlf
// on the token, echo on the login (a refusal that quotes the body it got).
#include "demo_fixtures.h"
#include "fake_api.h"
#include "fake_ws.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QUrlQuery>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cmath>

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

// The point of sale's register and open coupon, kept in memory for the run: the register
// opens and closes, items and payments posted to the coupon are there when the sale screen
// is opened again, a finished sale joins the list of sales (with its receipt, when one is
// issued) and the next coupon opens, and products are found by their EAN in the product
// fixtures.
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

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port on 127.0.0.1"), QStringLiteral("port"),
                                  QStringLiteral("8765"));
    QCommandLineOption fixturesOption(QStringLiteral("fixtures"), QStringLiteral("fixture directory"),
                                      QStringLiteral("dir"), QStringLiteral(TARVICO_DEMO_FIXTURES));
    QCommandLineOption faultOption(QStringLiteral("fault"),
                                   QStringLiteral("close-mid-body, stall, dribble, oversized, streamed, gzip-bomb, "
                                                  "token-crlf or echo"),
                                   QStringLiteral("name"));
    parser.addOption(portOption);
    parser.addOption(fixturesOption);
    parser.addOption(faultOption);
    parser.process(app);
    setFixturesDir(parser.value(fixturesOption));
    const QString fault = parser.value(faultOption);
    const QStringList faults{QStringLiteral("close-mid-body"), QStringLiteral("stall"), QStringLiteral("dribble"),
                             QStringLiteral("oversized"), QStringLiteral("streamed"), QStringLiteral("gzip-bomb"),
                             QStringLiteral("token-crlf"), QStringLiteral("echo")};
    if (!fault.isEmpty() && !faults.contains(fault)) {
        qCritical("demo_api: unknown fault '%s'", qPrintable(fault));
        return 2;
    }

    FakeApi api;
    api.setToken(QStringLiteral("demo-token"));
    api.on("POST", QStringLiteral("AuthApi/LoginFuncionario"), [](const FakeApi::Request &r) {
        const auto demo = fixture(QStringLiteral("demo_login"), "CREDENTIALS");
        const auto body = r.json();
        if (demo && body.value("login", "") == demo->value("login", "") && body.value("senha", "") == demo->value("senha", ""))
            if (const auto content = fixture(QStringLiteral("AuthApi/LoginFuncionario"), "POST"))
                return FakeApi::Reply::ok(*content);
        return FakeApi::Reply::fail(QStringLiteral("Login ou senha inválidos"));
    });
    // The configuration reads the default taxes back right after saving them: answer with
    // the last ones saved in this run, so the demo shows what the user saved.
    auto impostosPadrao = std::make_shared<std::optional<nlohmann::json>>();
    const QString padraoImposto = QStringLiteral("Organizacao/OrganizacaoPadraoImposto");
    api.on("PUT", padraoImposto, [impostosPadrao](const FakeApi::Request &r) {
        *impostosPadrao = r.json();
        return FakeApi::Reply::ok(true);
    });
    api.on("GET", padraoImposto, [impostosPadrao, padraoImposto](const FakeApi::Request &) {
        if (*impostosPadrao)
            return FakeApi::Reply::ok(**impostosPadrao);
        if (const auto content = fixture(padraoImposto, "GET"))
            return FakeApi::Reply::ok(*content);
        return FakeApi::Reply::fail(QStringLiteral("Rota não disponível na API de demonstração: ") + padraoImposto);
    });

    // The receipts of the demo: those of the fixture, then each one issued in this run; a
    // cancellation marks its receipt, so the list shows what the user did.
    auto nfces = std::make_shared<nlohmann::json>(fixture(QStringLiteral("Fiscal/NFCe"), "GET").value_or(nlohmann::json::array()));
    const QString nfcePath = QStringLiteral("Fiscal/NFCe");
    api.on("GET", nfcePath, [nfces](const FakeApi::Request &) { return FakeApi::Reply::ok(*nfces); });
    api.on("DELETE", nfcePath, [nfces](const FakeApi::Request &r) {
        const auto uuid = QUrlQuery(QString::fromLatin1(r.query)).queryItemValue(QStringLiteral("uuid")).toStdString();
        for (auto &n : *nfces)
            if (n.value("uuidNfce", std::string()) == uuid)
                n["statusFinal"] = "Cancelado";
        return FakeApi::Reply::ok(true);
    });
    registrarPontoDeVenda(api, nfces);
    // Each module of the demo registers its own routes (demo_<module>.cpp).
    registrarModulos(api);

    api.setFallback(respostaDaFixture);
    const QString dashboard = QStringLiteral("Tarvico/Dashboard");
    if (fault == QLatin1String("close-mid-body"))
        api.on("GET", dashboard, FakeApi::Reply::closeMidBody(500));
    else if (fault == QLatin1String("stall"))
        api.on("GET", dashboard, FakeApi::Reply::stallAfterHeaders());
    else if (fault == QLatin1String("dribble"))
        api.on("GET", dashboard, FakeApi::Reply::dribble(1000));
    else if (fault == QLatin1String("oversized"))
        api.on("GET", dashboard, FakeApi::Reply::oversized(65LL * 1024 * 1024, true));
    else if (fault == QLatin1String("streamed"))
        api.on("GET", dashboard, FakeApi::Reply::streamed(200LL * 1024 * 1024));
    else if (fault == QLatin1String("gzip-bomb"))
        api.on("GET", dashboard, FakeApi::Reply::gzipBomb(1024LL * 1024 * 1024));
    else if (fault == QLatin1String("token-crlf"))
        api.setTokenReply(FakeApi::Reply::ok("demo-token\r\nX-Injected: 1"));
    else if (fault == QLatin1String("echo"))
        api.on("POST", QStringLiteral("AuthApi/LoginFuncionario"), FakeApi::Reply::echo(400));

    QObject::connect(&api, &FakeApi::requestReceived, [](const FakeApi::Request &r) {
        QTextStream(stdout) << r.method << ' ' << r.target << Qt::endl;
    });

    // The point of sale's channel: connections are taken and kept, and nothing is ever sent,
    // so a logged operator stays logged in.
    FakeWs ws(api);
    QObject::connect(&ws, &FakeWs::connected, [&ws](int index) {
        QTextStream(stdout) << "WS /" << ws.connections.at(index).path << Qt::endl;
    });

    if (!api.start(quint16(parser.value(portOption).toUInt()), false)) {
        qCritical("demo_api: cannot listen on 127.0.0.1:%s", qPrintable(parser.value(portOption)));
        return 1;
    }
    QTextStream(stdout) << "demo_api on " << api.baseUrl() << " serving " << parser.value(fixturesOption) << Qt::endl;
    return app.exec();
}
