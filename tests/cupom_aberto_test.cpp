// The open coupon of the point of sale without a window: totals, numbering, cash, bodies and
// the restore rule against the fake API.

#include "fake_api.h"
#include "pages/Balco/cupom_aberto.h"
#include "test_support.h"

using namespace TestSupport;
using Json = nlohmann::json;

namespace {

// The branch id is id + 10, so a body that swaps the two ids is noticed: forma(2) has 2 and 12. It
// is read here under idFormaPagamentoFilal, but the removal body writes it as
// idFormaPagamentoFilial.
FormasPagamentos forma(int id, const char *nome)
{
    return FormasPagamentos::fromJson(Json{{"idFormaPagamento", id}, {"idFormaPagamentoFilal", id + 10}, {"formaPagamento", nome}});
}

// The product id is 1000 + sequencia, so item(1, ...) is product 1001, the number bodiesExact()
// expects in the NFC-e body.
ItemCupomBalco item(int sequencia, double preco, double qtd)
{
    ItemCupomBalco i;
    i.produto.idProduto = 1000 + sequencia;
    i.produto.nomeProduto = QStringLiteral("x");
    i.produto.eans = {QStringLiteral("789")};
    i.sequencia = sequencia;
    i.preco = preco;
    i.qtd = qtd;
    return i;
}

LoginBalco login()
{
    LoginBalco l;
    l.idFilial = 11;
    l.idOperador = 5;
    l.caixa = 101;
    l.nomeOperador = QStringLiteral("Ana");
    return l;
}

struct Restaurado
{
    bool confere = false;
    QStringList falhasCupom;
    int falhasElemento = 0;
    QString documento;
};

// Runs the restore to its end and gathers what it reported. The callbacks hold r by reference, so
// await() has to finish before r is returned. vigente answers true throughout, so the restore is
// never told that its coupon is out of date.
Restaurado restaurar(CupomAberto &cupom, const Json &content)
{
    Restaurado r;
    CupomAberto::Restauro obs;
    obs.mudou = [] {};
    obs.vigente = [] { return true; };
    obs.falhaCupom = [&r](const QString &motivo) { r.falhasCupom << motivo; };
    obs.falhaElemento = [&r](const std::exception &) { ++r.falhasElemento; };
    obs.documentoCliente = [&r](const QString &d) { r.documento = d; };
    r.confere = await(cupom.restaurar(content, obs));
    return r;
}

} // namespace

class CupomAbertoTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each test gets its own FakeApi, so requestsTo() counts only the requests of that test.
    void init()
    {
        resetState();
        api = std::make_unique<FakeApi>();
        QVERIFY(api->start());
        setLoggedIn();
    }
    void cleanup() { api.reset(); }

    // Each line counts as its amount rounded to the centavo: 3 x 0,333 is 1,00, not 0,999.
    void totalsInCentavos()
    {
        CupomAberto c;
        c.itens = {item(1, 0.333, 3.0), item(2, 7.65, 1.5)};
        // 3 x 0.333 = 0.999 counts as 100 centavos and 1.5 x 7.65 = 11.475 as 1148, so the half
        // centavo goes up. Rounding happens per line, before the sum of 1248.
        QCOMPARE(c.centavosItens().valor(), qint64(100 + 1148));
        c.adicionarDinheiro(forma(1, "Dinheiro"), Centavos(1000));
        // The same form with its name in capitals joins the first cash line instead of opening a
        // second one: 1000 + 500 centavos become 15.0.
        c.adicionarDinheiro(forma(1, "DINHEIRO"), Centavos(500));
        QCOMPARE(c.pagamentos.size(), qsizetype(1));
        QCOMPARE(c.pagamentos.first().valor, 15.0);
        // 1248 - 1500 = -252: the remainder goes below zero when too much is paid, and the change
        // is the same amount with the sign turned.
        QCOMPARE(c.centavosRestantes().valor(), qint64(-252));
        QCOMPARE(c.centavosTroco().valor(), qint64(252));
    }

    // The next number is the highest in use + 1, also after a removal and with merged cash.
    void numbering()
    {
        CupomAberto c;
        c.itens = {item(1, 1, 1), item(2, 1, 1), item(3, 1, 1)};
        QVERIFY(c.retirarItem(2));
        // Removing a number that is already gone answers false and leaves the list alone. Items 1
        // and 3 remain, so the next number is 4; counting the lines would give 3, which is in use.
        QVERIFY(!c.retirarItem(2));
        QCOMPARE(c.proximaSequenciaItem(), 4);
        PagamentoCupomBalco p;
        p.sequencia = 1;
        // A merged cash line stands for several registered payments. The highest of them, 7,
        // decides the next number, not the line's own sequencia of 1.
        p.sequenciasRegistradas = {1, 7};
        c.pagamentos = {p};
        QCOMPARE(c.proximaSequenciaPagamento(), 8);
    }

    void bodiesExact()
    {
        CupomAberto c;
        c.numCupom = 42;
        c.itens = {item(1, 4.5, 2.0)};
        PagamentoCupomBalco p;
        p.pagamento = forma(2, "Cartão");
        p.sequencia = 1;
        p.valor = 10.0;
        c.pagamentos = {p};
        // The dumped texts are compared, so the order of the keys and the form of the numbers
        // count as well as the values. The sequence sent is the argument 3, not the payment's own
        // 1.
        QCOMPARE(QString::fromStdString(c.corpoRemoverPagamento(login(), p, 3).dump()),
                 QStringLiteral(R"({"idFilial":11,"numeroCaixa":101,"numeroCupom":42,"idFormaPagamento":2,)"
                                R"("idFormaPagamentoFilial":12,"sequencia":3})"));
        QCOMPARE(QString::fromStdString(c.corpoNfce(login(), QStringLiteral("52998224725"), QStringLiteral("ORIGEM")).dump()),
                 QStringLiteral(R"({"idFilial":11,"documentoCliente":"52998224725","itens":[{"idProduto":1001,"quantidade":2.0,)"
                                R"("preco":4.5,"ean":"789","deconto":0}],"formasPagamentos":[{"formaPagamento":"Cartão","valor":10.0}],)"
                                R"("numeroCupom":42,"numeroCaixa":101,"idOperador":5,"nomeOperador":"Ana","origem":"ORIGEM"})"));
        CupomAberto semMovimento;
        // With no movement open the key stays in the body with null; it is not left out.
        QCOMPARE(QString::fromStdString(semMovimento.corpoFecharMovimento().dump()),
                 QStringLiteral(R"({"idAberturaFechamentoCaixa":null})"));
        // A screen left without its register sends nothing.
        LoginBalco semCaixa = login();
        semCaixa.caixa.reset();
        QVERIFY_THROWS_EXCEPTION(AppError, c.corpoCancelar(semCaixa, FatosDispositivo()));
    }

    void readsTheMovement()
    {
        // Null means that no movement is open, and a number is its id. The text "77" is refused,
        // not converted.
        QCOMPARE(CupomAberto::lerMovimento(Json(nullptr)), std::optional<qint64>());
        QCOMPARE(CupomAberto::lerMovimento(Json(77)), std::optional<qint64>(77));
        QVERIFY_THROWS_EXCEPTION(AppError, CupomAberto::lerMovimento(Json("77")));
    }

    // Lines come back with their products, cash payments merge into one line, and a line
    // that fails is reported while the next one is restored.
    void restoresStepByStep()
    {
        // EAN 000 is answered with null content, which makes the second line of the coupon fail.
        // Any other EAN gets product 1001.
        api->on("GET", QStringLiteral("produtos/Produtos"), [](const FakeApi::Request &r) {
            if (r.query.contains("eanProdutos=000"))
                return FakeApi::Reply::ok(nullptr);
            return FakeApi::Reply::ok(Json::parse(R"({"idProduto": 1001, "nomeProduto": "Café", "eans": ["789"],
                "tabelasPreco": [], "valorAliquotaICMS": 18.0, "tipoAliquotaICMS": "T", "ncm": "21069090",
                "qtdParaPrecoAtacado": 10.0, "idOrganizacao": 3})"));
        });
        const Json dinheiro = {{"idFormaPagamento", 1}, {"idFormaPagamentoFilal", 11}, {"formaPagamento", "Dinheiro"}};
        const Json content = {
            {"numCupom", 42},
            {"itensCupons", Json::array({Json{{"ean", "789"}, {"sequenciaItem", 1}, {"preco", 4.5}, {"qtd", 2.0},
                                              {"documentoCliente", "52998224725"}},
                                         Json{{"ean", "000"}, {"sequenciaItem", 2}, {"preco", 1.0}, {"qtd", 1.0}},
                                         Json{{"ean", "789"}, {"sequenciaItem", 3}, {"preco", 1.1}, {"qtd", 1.0}}})},
            {"cliente", nullptr},
            {"pagamentos", Json::array({Json{{"pagamento", dinheiro}, {"sequencia", 1}, {"valor", 0.1}},
                                        Json{{"pagamento", dinheiro}, {"sequencia", 4}, {"valor", 0.2}}})}};
        CupomAberto c;
        const auto r = restaurar(c, content);
        // confere is false although falhaCupom was never called: here only an element failed, and
        // the rest of the coupon was still filled in.
        QVERIFY(!r.confere);
        QCOMPARE(r.falhasElemento, 1);
        QVERIFY(r.falhasCupom.isEmpty());
        QCOMPARE(c.numCupom, std::optional<int>(42));
        QCOMPARE(c.itens.size(), qsizetype(2));
        // The line after the failed one keeps its registered number 3; it does not move up to 2.
        QCOMPARE(c.itens.at(1).sequencia, 3);
        // The document written on an item is not passed on when cliente is null.
        QCOMPARE(r.documento, QString());
        QCOMPARE(c.pagamentos.size(), qsizetype(1));
        QCOMPARE(c.pagamentos.first().valor, 0.3);
        // Both registered numbers stay with the merged line, so the next payment would be 5.
        QCOMPARE(c.pagamentos.first().sequenciasRegistradas, (QList<int>{1, 4}));
        QCOMPARE(api->requestsTo(QStringLiteral("produtos/Produtos")).first().target,
                 QByteArray("/produtos/Produtos?unico=true&eanProdutos=789"));
    }

    void wholeCouponFailures_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("motivo");
        // Each row is valid up to one point, in the order number, items, client, payments. An
        // empty client object is accepted, so the last row gets as far as the payments.
        QTest::newRow("sem número") << QByteArray(R"({"itensCupons": []})") << "numCupom ausente";
        QTest::newRow("sem itens") << QByteArray(R"({"numCupom": 1})") << "itensCupons ausente";
        QTest::newRow("cliente texto") << QByteArray(R"({"numCupom": 1, "itensCupons": [], "cliente": "x"})")
                                       << "cliente não é um objeto";
        QTest::newRow("sem pagamentos") << QByteArray(R"({"numCupom": 1, "itensCupons": [], "cliente": {}})")
                                        << "pagamentos ausente";
    }
    void wholeCouponFailures()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, motivo);
        CupomAberto c;
        const auto r = restaurar(c, Json::parse(content.toStdString()));
        QVERIFY(!r.confere);
        // The whole list is compared: exactly one reason is reported, and nothing after the first
        // failure adds another.
        QCOMPARE(r.falhasCupom, QStringList{motivo});
    }

private:
    std::unique_ptr<FakeApi> api;
};

TARVICO_QTEST_MAIN(CupomAbertoTest)
#include "cupom_aberto_test.moc"
