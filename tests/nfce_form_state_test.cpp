// The NFC-e form's state without its sheet: the amounts in centavos, cash and the checks.

#include "pages/erp/nfce_form_state.h"

#include "test_support.h"

#include <QTest>

namespace {

// Sets nothing but the name, read as UTF-8 for "Cartão". The name alone settles whether the method
// is cash.
FormasPagamentos forma(const char *nome)
{
    FormasPagamentos f;
    f.formaPagamento = QString::fromUtf8(nome);
    return f;
}

// The texts are kept as typed, with a decimal comma. Every row has product 1, so two calls give
// two lines of one product, which must stay apart in the totals.
NFCeItem linha(const char *qtd, const char *preco, const char *desconto)
{
    NFCeItem i;
    i.produto.idProduto = 1;
    i.quantidade = QString::fromLatin1(qtd);
    i.preco = QString::fromLatin1(preco);
    i.desconto = QString::fromLatin1(desconto);
    return i;
}

} // namespace

class NfceFormStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Two items of 10,00 x 1 and 5,00 x 2 with discounts of 1,00 and 0,50.
    void workedExample()
    {
        // The lines give 1 x 10,00 + 2 x 5,00 = 20,00. A discount is taken once per line and not
        // per unit, so they add up to 1,50 and leave 18,50.
        NfceFormDados d;
        d.itens = {linha("1", "10,00", "1,00"), linha("2", "5,00", "0,50")};
        d.recalcular();
        QCOMPARE(d.totais.subtotal.texto(), QStringLiteral("20,00"));
        QCOMPARE(d.totais.totalDesconto.texto(), QStringLiteral("1,50"));
        QCOMPARE(d.totais.totalNota.texto(), QStringLiteral("18,50"));
        QCOMPARE(d.totais.valorRestante.texto(), QStringLiteral("18,50"));
    }

    // 0,10 + 0,20 pays 0,30 exactly: nothing is left, so the receipt may be issued.
    void paymentsAddUpInCentavos()
    {
        // As doubles, 0.1 + 0.2 is slightly more than 0.3; as centavos it is 10 + 20 = 30, which
        // leaves exactly zero.
        NfceFormDados d;
        d.filialSelecionada = Filiais();
        d.itens = {linha("1", "0,30", "0,00")};
        // The rest to pay must be known before a payment is offered against it.
        // adicionarPagamento() then brings the totals up to date itself.
        d.recalcular();
        d.formaPagamentoSelecionada = forma("PIX");
        // No value means that the payment was accepted; otherwise the result is the message for
        // the user.
        QCOMPARE(d.adicionarPagamento(0.1), std::nullopt);
        d.formaPagamentoSelecionada = forma("Cartão");
        QCOMPARE(d.adicionarPagamento(0.2), std::nullopt);
        QVERIFY(d.totais.valorRestante.isZero());
        QCOMPARE(d.primeiraFalha(), std::nullopt);
    }

    // Cash joins one row and may pay beyond the total: the excess is the change.
    void cashAndChange()
    {
        NfceFormDados d;
        // Three times 0,10 makes a total of 0,30.
        d.itens = {linha("3", "0,10", "0,00")};
        d.recalcular();
        d.formaPagamentoSelecionada = forma("DINHEIRO");
        QCOMPARE(d.adicionarPagamento(0.1), std::nullopt);
        d.formaPagamentoSelecionada = forma("Dinheiro");
        QCOMPARE(d.adicionarPagamento(0.7), std::nullopt);
        // "DINHEIRO" and "Dinheiro" are both cash, so the second amount joins the first row: 0,10
        // + 0,70 = 0,80, of which 0,50 is change.
        QCOMPARE(d.pagamentos.size(), qsizetype(1));
        // QCOMPARE allows doubles a tiny difference; the change below holds the sum to the
        // centavo.
        QCOMPARE(d.pagamentos.first().valor, 0.8);
        QCOMPARE(d.totais.troco.texto(), QStringLiteral("0,50"));
        QVERIFY(d.totais.valorRestante.isZero());
        d.formaPagamentoSelecionada = forma("PIX");
        // Zero is refused on its own account, even with the receipt paid and cash on it.
        QCOMPARE(d.adicionarPagamento(0), std::optional<QString>(QStringLiteral("O valor da forma de pagamento deve ser maior que zero")));
    }

    // One centavo above the rest is enough for a refusal when no cash is involved.
    void overpayingWithoutCashIsRefused()
    {
        NfceFormDados d;
        d.itens = {linha("1", "5,00", "0,00")};
        d.recalcular();
        d.formaPagamentoSelecionada = forma("PIX");
        QCOMPARE(d.adicionarPagamento(5.01),
                 std::optional<QString>(QStringLiteral("O valor da forma de pagamento nao pode ser maior que o restante faltando")));
        QVERIFY(d.pagamentos.isEmpty());
        // The refusal adds no row and keeps the chosen method, so the user has only to correct the
        // amount.
        QVERIFY(d.formaPagamentoSelecionada);
    }

    // An empty field holds no value and counts as 0; text that does not read is refused.
    void textosDosItens_data()
    {
        // The first three columns are the texts as typed. The expected item is compared as exact
        // text, so the order of the keys and the spelling "deconto" count.
        QTest::addColumn<QString>("qtd");
        QTest::addColumn<QString>("preco");
        QTest::addColumn<QString>("desconto");
        QTest::addColumn<QString>("falha"); // empty: the receipt may go
        QTest::addColumn<QString>("item");  // the item as sent
        QTest::newRow("desconto vazio") << "2" << "10,00" << "" << ""
                                        << R"({"idProduto":1,"quantidade":2.0,"preco":10.0,"ean":null,"deconto":0.0})";
        QTest::newRow("desconto em branco") << "2" << "10,00" << "  " << ""
                                            << R"({"idProduto":1,"quantidade":2.0,"preco":10.0,"ean":null,"deconto":0.0})";
        QTest::newRow("quantidade vazia") << "" << "10,00" << "1,00" << ""
                                          << R"({"idProduto":1,"quantidade":0.0,"preco":10.0,"ean":null,"deconto":1.0})";
        QTest::newRow("preço vazio") << "2" << "" << "0,00" << ""
                                     << R"({"idProduto":1,"quantidade":2.0,"preco":0.0,"ean":null,"deconto":0.0})";
        // One stray letter makes the whole text unreadable; it is not cut down to 1,0.
        QTest::newRow("desconto ilegível") << "2" << "10,00" << "1,0x" << "O desconto do item 1 deve ser um número válido!" << "";
        QTest::newRow("quantidade ilegível") << "dois" << "10,00" << "0,00" << "A quantidade do item 1 deve ser um número válido!"
                                             << "";
        // A point for thousands is refused rather than taken as a decimal point, which would turn
        // the price into 1,234.
        QTest::newRow("preço com milhar") << "1" << "1.234,56" << "0,00" << "O preço do item 1 deve ser um número válido!" << "";
    }

    void textosDosItens()
    {
        QFETCH(QString, qtd);
        QFETCH(QString, preco);
        QFETCH(QString, desconto);
        QFETCH(QString, falha);
        QFETCH(QString, item);
        NfceFormDados d;
        d.filialSelecionada = Filiais();
        NFCeItem i;
        i.produto.idProduto = 1;
        i.quantidade = qtd;
        i.preco = preco;
        i.desconto = desconto;
        d.itens = {i};
        d.recalcular();
        // Cash covers any of these totals: what is paid beyond them is change.
        d.formaPagamentoSelecionada = forma("Dinheiro");
        // The payment is accepted even in the rows with unreadable text: the totals tolerate such
        // a text, and primeiraFalha() is what reports it.
        QCOMPARE(d.adicionarPagamento(50), std::nullopt);
        QCOMPARE(d.primeiraFalha(), falha.isEmpty() ? std::nullopt : std::optional<QString>(falha));
        // The rows that fail leave the item column empty, as no body is compared for them.
        if (falha.isEmpty())
            QCOMPARE(QString::fromStdString(d.corpoNfce(QString()).at("itens").at(0).dump()), item);
    }
};

TARVICO_QTEST_MAIN(NfceFormStateTest)
#include "nfce_form_state_test.moc"
