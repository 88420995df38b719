/*
 * Drives the receipt sheet through its own widgets against a fake API, and checks what it shows,
 * posts and announces. init() logs in and registers the answers; abrir() then opens the sheet, and
 * a branch is chosen before any item or payment, since prices and payment methods come from it.
 * Errors, questions and the issued document open over the sheet, so the tests ask openDialog()
 * which one is on top and wait for the sheet to return before they type again. A few tests call
 * NFCeCalculo directly and open no sheet.
 */
#include "core/app_error.h"
#include "pages/erp/nfce_form.h"
#include "models/impressora.h"
#include "providers/app_controller.h"
#include "services/error_guard.h"
#include "services/printer_service.h"
#include "widgets/modal_ticket_nfce.h"
#include "anuncios_ouvidos.h"
#include "test_support.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrlQuery>

using namespace TestSupport;
using json = nlohmann::json;

namespace {

// Builds a product whose price lists are laid out to catch a wrong lookup. Branch 12 comes first
// with 99.0, and within branch 11 table 2 comes before table 1. Taking the first entry would give
// 99.0, and taking the first of branch 11 would give precoAtacado; only a match on both branch and
// table gives precoPdv.
json produto(int id, const char *nome, json eans, double precoPdv, double precoAtacado = 1.0)
{
    return {{"idProduto", id},
            {"idOrganizacao", 3},
            {"nomeProduto", nome},
            {"eans", eans},
            {"tabelasPreco", json::array({{{"idEmpresa", 12}, {"tabelasPrecos", json::array({{{"idTabela", 2}, {"idFilial", 12}, {"preco", 99.0}}})}},
                                          {{"idEmpresa", 11},
                                           {"tabelasPrecos", json::array({{{"idTabela", 2}, {"idFilial", 11}, {"preco", precoAtacado}},
                                                                          {{"idTabela", 1}, {"idFilial", 11}, {"preco", precoPdv}}})}}})}};
}

// A null name leaves the field unset, which is not the same as an empty name: dinheiro() expects
// an exception for the first and a plain false for the second.
FormasPagamentos formaDePagamento(const char *nome)
{
    FormasPagamentos f;
    f.idFormaPagamento = 1;
    f.idFormaPagamentoFilal = 1;
    if (nome)
        f.formaPagamento = QString::fromUtf8(nome);
    return f;
}

// A line with only its three typed texts, enough for NFCeCalculo::calcular(), whose result does
// not depend on the product here.
NFCeItem item(const char *quantidade, const char *preco, const char *desconto)
{
    NFCeItem i;
    i.quantidade = QString::fromUtf8(quantidade);
    i.preco = QString::fromUtf8(preco);
    i.desconto = QString::fromUtf8(desconto);
    return i;
}

// Reads a label by its object name. A missing root or label gives a marker text instead of a null
// pointer, so a comparison fails with a readable message, and an absent label is told from an
// empty one.
QString texto(QWidget *raiz, const char *nome)
{
    auto *l = raiz ? raiz->findChild<QLabel *>(QString::fromLatin1(nome)) : nullptr;
    return l ? l->text() : QStringLiteral("<ausente>");
}

// The default printer as the document dialog reaches it: keeps every document it is given.
class ImpressoraGravada : public PrinterService
{
public:
    // The list is shared because the dialog owns the printer it is given, while the test has to
    // read the list whether or not that printer still exists.
    explicit ImpressoraGravada(std::shared_ptr<QStringList> impressos) : _impressos(std::move(impressos)) {}
    // Reports a connection at once, so printing goes straight on to printBase64Pdf().
    QCoro::Task<bool> connect() override { co_return true; }
    QCoro::Task<> printBase64Pdf(QString base64Pdf) override
    {
        _impressos->append(base64Pdf);
        co_return;
    }
    QCoro::Task<> disconnect() override { co_return; }
    std::shared_ptr<const Impressora> impressora() const override { return nullptr; }

private:
    std::shared_ptr<QStringList> _impressos;
};

using Itens = QList<NFCeItem>;
using Pagamentos = QList<NFCEFormaPagamento>;

// What the form says when the server took the receipt but its answer cannot be read.
const QString kNfceEmissaoIncerta = QStringLiteral(
    "A NFC-e pode ter sido emitida, mas a resposta do servidor não pôde ser lida. Confira a lista de cupons fiscais "
    "antes de emitir esta venda novamente.");

} // namespace

// Each test row has its own server, login and sheet, made in init() and abrir() and taken down in
// cleanup(), so no row sees the requests of another.
class NfceFormTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void dinheiro_data();
    void dinheiro();
    void totais_data();
    void totais();
    void precoDaFilial();
    void semFilial();
    void itemPorCodigo();
    void todaParadaDoTabTemNome();
    void itemPorCodigoFalhas_data();
    void itemPorCodigoFalhas();
    void exemploCompleto();
    void pagamentos();
    void itensEPagamentosOuvidos();
    void itemRemovidoOuvido();
    void checagens_data();
    void checagens();
    void numerosComoDigitados();
    void emissaoFalha();
    void duploCliqueNaEmissaoNaoImprime();
    void emissaoIlegivel_data();
    void emissaoIlegivel();
    void cancelar();
    void focoFicaNaListaAoRemover_data();
    void focoFicaNaListaAoRemover();

private:
    // Opens the sheet as the list does and gives its state.
    _NFCeFormState *abrir()
    {
        // Made with new and kept in a member, since the sheet must outlive this helper; cleanup()
        // deletes it.
        _host = new QWidget();
        _host->resize(1000, 900);
        _host->show();
        if (!QTest::qWaitForWindowExposed(_host))
            return nullptr;
        // Started without waiting for its end, because the test has to go on while the sheet is
        // open. The loop below waits for the sheet instead, for 100 rounds of 10 ms, about a
        // second.
        launch(NFCeForm::show(_host));
        for (int i = 0; i < 100 && !(openDialog() && openDialog()->findChild<_NFCeFormState *>()); ++i)
            QTest::qWait(10);
        // Null if the sheet did not come, so that QVERIFY(abrir()) stops the test before anything
        // uses _form.
        _form = openDialog() ? openDialog()->findChild<_NFCeFormState *>() : nullptr;
        return _form;
    }
    // The sheet's buttons under its content.
    QPushButton *acao(const char *nome) const
    {
        return _form->acoes()->findChild<QPushButton *>(QString::fromLatin1(nome));
    }
    // Chooses a branch and waits for its three payment methods. Use it for the first branch only:
    // on a later one the list already has three entries and the wait would pass before the new
    // answer came.
    void escolherFilial(int indice = 0)
    {
        auto *combo = _form->findChild<QComboBox *>(QStringLiteral("filial"));
        combo->setCurrentIndex(indice);
        // Qt emits activated() only when a user picks an entry, not on setCurrentIndex(), so it is
        // emitted by hand.
        Q_EMIT combo->activated(indice);
        QTRY_COMPARE(_form->formasPagamentos.size(), 3);
    }
    // Adds one item with the Return key and comes back once the sheet is ready for input. It waits
    // for a new item, so it does not suit a code that fails.
    void adicionarPorCodigo(const QString &codigo)
    {
        const auto antes = _form->itens.size();
        // The field keeps the last code after an item is added, so without this the next code
        // would be typed behind it.
        _form->codigoProdutoController->clear();
        QTest::keyClicks(_form->codigoProdutoController, codigo);
        QTest::keyClick(_form->codigoProdutoController, Qt::Key_Return);
        QTRY_COMPARE(_form->itens.size(), antes + 1);
        // Waits until nothing lies over the sheet any more; otherwise the next key or click of the
        // test could miss it.
        QTRY_VERIFY(!openDialog() || openDialog()->findChild<_NFCeFormState *>());
    }
    // Gives a field of the i-th item as seen on the screen, counted from 0, or null when there is
    // no such item; digitar() checks for that.
    QLineEdit *campoDoItem(int i, const char *nome)
    {
        auto cards = _form->findChildren<QFrame *>(QStringLiteral("itemNfce"));
        // findChildren() follows the order of the object tree, which need not be the order on the
        // screen, so the cards are sorted by height.
        std::sort(cards.begin(), cards.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
        return cards.value(i) ? cards.value(i)->findChild<QLineEdit *>(QString::fromLatin1(nome)) : nullptr;
    }
    // Replaces the text by key events, as a user does, so that the reactions to editing run too;
    // setText() does not emit textEdited(). An empty text just clears the field.
    void digitar(QLineEdit *campo, const QString &t)
    {
        QVERIFY(campo);
        campo->selectAll();
        QTest::keyClick(campo, Qt::Key_Backspace);
        QTest::keyClicks(campo, t);
    }
    // The index follows the answer set in init(): 0 is DINHEIRO, 1 is CARTAO DE CREDITO and 2 is
    // "Dinheiro em espécie". It does not wait for a result, because the caller expects either a
    // new row or an error.
    void pagar(int indiceForma, const QString &valor)
    {
        auto *combo = _form->findChild<QComboBox *>(QStringLiteral("formaPagamento"));
        combo->setCurrentIndex(indiceForma);
        Q_EMIT combo->activated(indiceForma);
        // Choosing a method fills in the rest to pay, so the amount is written after it and
        // replaces that proposal.
        digitar(_form->valorController, valor);
        QTest::mouseClick(_form->findChild<QToolButton *>(QStringLiteral("adicionarPagamento")), Qt::LeftButton);
    }
    // The message of the error on top, or an empty text when no dialog is open or another one is.
    // That makes it fit for QTRY_COMPARE, which asks again until the error is there.
    QString erroAberto()
    {
        auto *d = openDialog();
        return d && texto(d, "modalTitle") == QStringLiteral("Erro") ? texto(d, "modalMessage") : QString();
    }
    void fecharErro()
    {
        // The sheet has to be on top again before the test goes on, or the next input would go to
        // the closing error.
        QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
        QTRY_VERIFY(openDialog() && openDialog()->findChild<_NFCeFormState *>());
    }
    // The worked example: 10,00 x 1 - 1,00 and 5,00 x 2 - 0,50.
    void exemplo()
    {
        escolherFilial();
        adicionarPorCodigo(QStringLiteral("111"));
        adicionarPorCodigo(QStringLiteral("222"));
        digitar(campoDoItem(0, "desconto"), QStringLiteral("1,00"));
        digitar(campoDoItem(1, "quantidade"), QStringLiteral("2"));
        digitar(campoDoItem(1, "desconto"), QStringLiteral("0,50"));
    }
    QList<FakeApi::Request> posts() const
    {
        // Only the requests that issue a receipt are kept, so that a test can count receipts
        // whatever else was asked of the same path.
        QList<FakeApi::Request> out;
        for (const auto &r : _api->requestsTo(QStringLiteral("Fiscal/NFCe")))
            if (r.method == "POST")
                out << r;
        return out;
    }

    std::unique_ptr<FakeApi> _api;
    // Both pointers turn null when their object is deleted: cleanup() may then delete _host in any
    // state, and cancelar() can see by _form that the sheet is gone.
    QPointer<QWidget> _host;
    QPointer<_NFCeFormState> _form;
};

// Runs before every test row. State is reset before the login, as the other way round the login
// would be lost. The answers are in place before a sheet is opened, and a test may register its
// own over them.
void NfceFormTest::init()
{
    resetState();
    setLoggedIn();
    _api = std::make_unique<FakeApi>();
    QVERIFY(_api->start());
    // Two of the three methods are cash, so pagamentos() can pay with different cash methods and
    // expect a single row.
    _api->on("GET", QStringLiteral("FormasPagamentos/FormasPagamentos"),
             FakeApi::Reply::ok(json::array(
                 {{{"idFormaPagamento", 1}, {"idFormaPagamentoFilal", 101}, {"formaPagamento", "DINHEIRO"}},
                  {{"idFormaPagamento", 3}, {"idFormaPagamentoFilal", 103}, {"formaPagamento", "CARTAO DE CREDITO"}},
                  {{"idFormaPagamento", 6}, {"idFormaPagamentoFilal", 106}, {"formaPagamento", "Dinheiro em espécie"}}})));
    // The code asked for picks the case: 111 and 222 are plain products, 333 has no EAN and a
    // price above a thousand, 404 answers with nothing and 500 fails. Another code, such as 999,
    // gets a product without an id, which the form cannot read.
    _api->on("GET", QStringLiteral("produtos/Produtos"), [](const FakeApi::Request &r) {
        const QString ean = QUrlQuery(QString::fromLatin1(r.query)).queryItemValue(QStringLiteral("eanProdutos"));
        if (ean == QStringLiteral("111"))
            return FakeApi::Reply::ok(produto(1, "Café", json::array({"111", "112"}), 10.0));
        if (ean == QStringLiteral("222"))
            return FakeApi::Reply::ok(produto(2, "Açúcar", json::array({"222"}), 5.0));
        if (ean == QStringLiteral("333"))
            return FakeApi::Reply::ok(produto(3, "Sem EAN", json::array(), 1234.5));
        if (ean == QStringLiteral("404"))
            return FakeApi::Reply::ok(nullptr);
        if (ean == QStringLiteral("500"))
            return FakeApi::Reply::fail(QStringLiteral("fora do ar"));
        return FakeApi::Reply::ok(json{{"nomeProduto", "sem id"}});
    });
    // The nfce member is itself a text that holds JSON, so the form has to parse twice;
    // emissaoIlegivel_data() breaks each level in turn.
    _api->on("POST", QStringLiteral("Fiscal/NFCe"),
             FakeApi::Reply::ok(json{{"nfce", R"({"numNota": 505, "serie": 1})"}, {"pdf", "JVBERi0xLjQK"}}));
}

// Closes from the top down: first the dialogs, then the host window, and the server last, so that
// nothing of the sheet is still alive when the server goes.
void NfceFormTest::cleanup()
{
    while (auto *d = openDialog()) {
        // Events are processed after each dialog because closing one lets the code that waited for
        // it go on, and this may close or open another.
        d->done(0);
        QCoreApplication::processEvents();
    }
    // Tests that open no sheet leave this null, and deleting null does nothing.
    delete _host;
    // Objects marked with deleteLater() are destroyed now and not in the middle of the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    _api.reset();
    // The maker is shared by all dialogs and would otherwise stay in force for the tests that
    // follow.
    ModalTicketNFCe::setPrinterServiceMakerForTesting({});
}

// The word may stand anywhere in the name and in either case, so "Pagamento em Dinheiro vivo" is
// cash. An empty name is simply not cash.
void NfceFormTest::dinheiro_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("ehDinheiro");
    QTest::newRow("DINHEIRO") << QStringLiteral("DINHEIRO") << true;
    QTest::newRow("dinheiro") << QStringLiteral("dinheiro") << true;
    QTest::newRow("no meio") << QStringLiteral("Pagamento em Dinheiro vivo") << true;
    QTest::newRow("PIX") << QStringLiteral("PIX") << false;
    QTest::newRow("vazio") << QString() << false;
}

void NfceFormTest::dinheiro()
{
    QFETCH(QString, nome);
    QFETCH(bool, ehDinheiro);
    // The bytes of the name live until the end of this statement, long enough for the helper to
    // turn them into its own text.
    const auto f = formaDePagamento(nome.toUtf8().constData());
    // With a name present both functions must agree; they part only when it is missing.
    QCOMPARE(NFCeCalculo::ehDinheiro(f), ehDinheiro);
    QCOMPARE(NFCeCalculo::ehDinheiroOuNao(f), ehDinheiro);
    // Without a name the cash test cannot be told when adding; in the totals it is not cash.
    QVERIFY_THROWS_EXCEPTION(AppError, NFCeCalculo::ehDinheiro(formaDePagamento(nullptr)));
    QCOMPARE(NFCeCalculo::ehDinheiroOuNao(formaDePagamento(nullptr)), false);
}

// Each row lists the lines, the payments and six amounts in the order in which totais() puts them
// together. Most rows start from the worked example, with a total of 18,50.
void NfceFormTest::totais_data()
{
    QTest::addColumn<Itens>("itens");
    QTest::addColumn<Pagamentos>("pagamentos");
    QTest::addColumn<QStringList>("esperado"); // subtotal, desconto, total, pagos, restante, troco
    const Itens exemplo{item("1", "10,00", "1,00"), item("2", "5,00", "0,50")};
    QTest::newRow("exemplo") << exemplo << Pagamentos{}
                             << QStringList{"20,00", "1,50", "18,50", "0,00", "18,50", "0,00"};
    QTest::newRow("dinheiro 20") << exemplo << Pagamentos{{formaDePagamento("DINHEIRO"), 20}}
                                 << QStringList{"20,00", "1,50", "18,50", "20,00", "0,00", "1,50"};
    // Without cash there is no change: the excess of 1,50 stays as a negative rest.
    QTest::newRow("cartao a mais sem dinheiro") << exemplo << Pagamentos{{formaDePagamento("CARTAO"), 20}}
                                                << QStringList{"20,00", "1,50", "18,50", "20,00", "-1,50", "0,00"};
    // The same 20,00 with some cash in it: the rest stops at zero and the 1,50 becomes change.
    QTest::newRow("cartao a mais com dinheiro") << exemplo << Pagamentos{{formaDePagamento("DINHEIRO"), 5}, {formaDePagamento("CARTAO"), 15}}
                                                << QStringList{"20,00", "1,50", "18,50", "20,00", "0,00", "1,50"};
    // With cash on the receipt, the whole excess is change, even beyond the cash handed over.
    QTest::newRow("troco alem do dinheiro") << exemplo << Pagamentos{{formaDePagamento("DINHEIRO"), 1}, {formaDePagamento("CARTAO"), 20}}
                                            << QStringList{"20,00", "1,50", "18,50", "21,00", "0,00", "2,50"};
    // Texts that do not read count as 0 in the totals: "x" as a quantity and "1.234,56" as a price
    // add nothing, so only 2,5 x 2 = 5,00 is left.
    QTest::newRow("textos") << Itens{item("2,5", "2", "0"), item("x", "3", "0"), item("1", "1.234,56", "0")} << Pagamentos{}
                            << QStringList{"5,00", "0,00", "5,00", "0,00", "5,00", "0,00"};
    // 3 x 0,1 + 0,2 must come to exactly 0,50, with nothing lost to binary fractions.
    QTest::newRow("centavos") << Itens{item("3", "0,1", "0"), item("1", "0,2", "0")} << Pagamentos{{formaDePagamento("PIX"), 0.5}}
                              << QStringList{"0,50", "0,00", "0,50", "0,50", "0,00", "0,00"};
}

void NfceFormTest::totais()
{
    QFETCH(Itens, itens);
    QFETCH(Pagamentos, pagamentos);
    QFETCH(QStringList, esperado);
    const auto t = NFCeCalculo::calcular(itens, pagamentos);
    // The extra parentheses keep the commas inside the braces from being taken as separate
    // arguments of the macro.
    QCOMPARE((QStringList{t.subtotal.texto(), t.totalDesconto.texto(), t.totalNota.texto(), t.totalPagamentos.texto(),
                          t.valorRestante.texto(), t.troco.texto()}),
             esperado);
}

// A price is found only where branch and table both match. Every miss gives 0.0, with no fallback
// to another table or branch.
void NfceFormTest::precoDaFilial()
{
    const auto p = Produto::fromJson(produto(1, "Café", json::array({"111"}), 4.5));
    // A copy, so the changes below do not reach the logged-in employee.
    auto filial = AppController::instance().funcionario->filiais.at(0); // 11, table 1
    QCOMPARE(NFCeCalculo::precoNaFilial(p, filial), 4.5);
    // The product has no table 7 for branch 11, although it has others.
    filial.idTabelaPrecoPdv = 7;
    QCOMPARE(NFCeCalculo::precoNaFilial(p, filial), 0.0);
    filial.idTabelaPrecoPdv.reset();
    QCOMPARE(NFCeCalculo::precoNaFilial(p, filial), 0.0);
    // Table 1 is set again, but the product lists nothing for branch 13.
    filial.idFilial = 13;
    filial.idTabelaPrecoPdv = 1;
    QCOMPARE(NFCeCalculo::precoNaFilial(p, filial), 0.0);
}

// Until a branch is chosen, the sheet shows only a hint and asks the server for nothing.
void NfceFormTest::semFilial()
{
    QVERIFY(abrir());
    auto *corpo = _form->findChild<QStackedWidget *>();
    QCOMPARE(corpo->currentWidget()->objectName(), QStringLiteral("semFilial"));
    QCOMPARE(texto(_form, "semFilial"), QStringLiteral("Selecione uma filial para continuar ..."));
    QVERIFY(_api->apiRequests().isEmpty());
    auto *combo = _form->findChild<QComboBox *>(QStringLiteral("filial"));
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(1), QStringLiteral("Loja Norte"));
    // Even with two branches on offer, none is chosen for the user.
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(_form->cpfController->accessibleName(), QStringLiteral("CPF"));
    grab(openDialog(), QStringLiteral("nfce_form_sem_filial"));
}

// The form walked with Tab with an item on it, past its last "Desconto": each stop is heard
// with its name.
void NfceFormTest::todaParadaDoTabTemNome()
{
    QVERIFY(abrir());
    escolherFilial();
    // An item is added because its own fields and buttons are stops as well.
    adicionarPorCodigo(QStringLiteral("111"));
    QCOMPARE(_form->itens.size(), 1);
    // Comparing the list itself makes a failure print the stops that have no name.
    QCOMPARE(unnamedTabStops(_form->window()), QStringList());
}

// Follows items added by code through a change of branch, checking the requests sent as well as
// the lines.
void NfceFormTest::itemPorCodigo()
{
    QVERIFY(abrir());
    escolherFilial();
    QCOMPARE(QString::fromLatin1(_api->requestsTo(QStringLiteral("FormasPagamentos/FormasPagamentos")).at(0).query),
             QStringLiteral("idFilial=11"));
    QVERIFY(_form->findChild<QComboBox *>(QStringLiteral("filial"))->isEnabled());
    adicionarPorCodigo(QStringLiteral("111"));
    const auto pedidos = _api->requestsTo(QStringLiteral("produtos/Produtos"));
    QCOMPARE(pedidos.last().query, QByteArray("unico=true&eanProdutos=111&buscaEan=true"));
    QCOMPARE(_form->itens.at(0).preco, QStringLiteral("10,00"));
    QCOMPARE(_form->itens.at(0).quantidade, QStringLiteral("1"));
    QCOMPARE(_form->itens.at(0).desconto, QStringLiteral("0,00"));
    QCOMPARE(_form->codigoProdutoController->text(), QStringLiteral("111")); // the code stays
    QCOMPARE(texto(_form, "totalNota"), QStringLiteral("Total: 10,00"));
    // The same product again is a row of its own.
    adicionarPorCodigo(QStringLiteral("111"));
    QCOMPARE(_form->itens.size(), 2);
    adicionarPorCodigo(QStringLiteral("333"));
    // The price is written without a point for thousands, the only form that the check before
    // issuing reads back.
    QCOMPARE(_form->itens.at(2).preco, QStringLiteral("1234,50"));

    // Another branch may be chosen with items on the receipt: they stay with their prices,
    // the new branch's methods are asked for, and what is added next takes its prices.
    auto *combo = _form->findChild<QComboBox *>(QStringLiteral("filial"));
    QVERIFY(combo->isEnabled());
    combo->setCurrentIndex(1);
    Q_EMIT combo->activated(1);
    // Waits for the second request, since the count of methods is three both before and after the
    // change.
    QTRY_COMPARE(_api->requestsTo(QStringLiteral("FormasPagamentos/FormasPagamentos")).size(), 2);
    QCOMPARE(QString::fromLatin1(_api->requestsTo(QStringLiteral("FormasPagamentos/FormasPagamentos")).at(1).query),
             QStringLiteral("idFilial=12"));
    QCOMPARE(_form->filialSelecionada->idFilial, 12);
    QCOMPARE(_form->itens.size(), 3);
    QCOMPARE(_form->itens.at(0).preco, QStringLiteral("10,00"));
    // Two lines of 10,00 and one of 1234,50, none of them priced again for the new branch.
    QCOMPARE(texto(_form, "totalNota"), QStringLiteral("Total: 1254,50"));
    QVERIFY(combo->isEnabled());
    adicionarPorCodigo(QStringLiteral("111"));
    // The price listed for branch 12, while the first line of the same product keeps 10,00.
    QCOMPARE(_form->itens.at(3).preco, QStringLiteral("99,00"));
}

// The last column is what the code field holds after the error. A code that was answered with no
// product is cleared; one whose lookup failed or could not be read stays, ready to be tried again.
void NfceFormTest::itemPorCodigoFalhas_data()
{
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("erro");
    QTest::addColumn<QString>("campoDepois");
    // The two check texts keep their accents decomposed (a + U+0301, e + U+0301).
    QTest::newRow("vazio") << QString() << QStringLiteral(u"EAN inva\u0301lido") << QString();
    QTest::newRow("nao encontrado") << QStringLiteral("404") << QStringLiteral("Produto nao encontrado") << QString();
    QTest::newRow("falha") << QStringLiteral("500") << QStringLiteral("Erro ao buscar o produto") << QStringLiteral("500");
    QTest::newRow("ilegivel") << QStringLiteral("999") << QStringLiteral("Erro ao buscar o produto") << QStringLiteral("999");
}

// Uses the search button, where adicionarPorCodigo() presses Return, so both ways of asking are
// covered. An empty code types nothing and fails the check of the field.
void NfceFormTest::itemPorCodigoFalhas()
{
    QFETCH(QString, codigo);
    QFETCH(QString, erro);
    QFETCH(QString, campoDepois);
    QVERIFY(abrir());
    escolherFilial();
    QTest::keyClicks(_form->codigoProdutoController, codigo);
    QTest::mouseClick(_form->findChild<QToolButton *>(QStringLiteral("buscarProduto")), Qt::LeftButton);
    QTRY_COMPARE(erroAberto(), erro);
    QCOMPARE(_form->itens.size(), 0);
    QCOMPARE(_form->codigoProdutoController->text(), campoDepois);
}

// Takes one sale from the first item to the issued document, and then checks that the sheet is
// ready for the next sale.
void NfceFormTest::exemploCompleto()
{
    QVERIFY(abrir());
    exemplo();
    QCOMPARE(texto(_form, "subtotal"), QStringLiteral("Subtotal: 20,00"));
    QCOMPARE(texto(_form, "totalDesconto"), QStringLiteral("Desconto: 1,50"));
    QCOMPARE(texto(_form, "totalNota"), QStringLiteral("Total: 18,50"));
    QTest::keyClicks(_form->cpfController, QStringLiteral("12345678909"));
    // Only digits were typed; the field adds the punctuation, and the body below carries it as
    // well.
    QCOMPARE(_form->cpfController->text(), QStringLiteral("123.456.789-09"));

    // Choosing the method proposes what is left to pay; cash may exceed it.
    auto *combo = _form->findChild<QComboBox *>(QStringLiteral("formaPagamento"));
    combo->setCurrentIndex(0);
    Q_EMIT combo->activated(0);
    QCOMPARE(_form->valorController->text(), QStringLiteral("18,50"));
    // 20,00 in cash against 18,50 is accepted, and the 1,50 above it is change.
    pagar(0, QStringLiteral("20"));
    QTRY_COMPARE(_form->pagamentos.size(), 1);
    QCOMPARE(texto(_form, "troco"), QStringLiteral("Troco: 1,50"));
    QCOMPARE(texto(_form, "valorRestante"), QStringLiteral("Restante a pagar: 0,00"));
    QCOMPARE(texto(_form, "totalPagamentos"), QStringLiteral("Total dos pagamentos: 20,00"));
    QCOMPARE(texto(_form, "valorForma"), QStringLiteral("R$ 20,00"));
    // An accepted payment clears both the amount and the method, so another payment starts with a
    // fresh choice.
    QVERIFY(_form->valorController->text().isEmpty());
    QVERIFY(!_form->formaPagamentoSelecionada);
    grab(openDialog(), QStringLiteral("nfce_form_exemplo"));

    QTest::mouseClick(acao("emitir"), Qt::LeftButton);
    // Issuing asks first; nothing is posted before "Confirmar".
    QTRY_VERIFY(openDialog() && texto(openDialog(), "modalTitle") == QStringLiteral("Deseja realmente emitir o cupom fiscal?"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(posts().size(), 1);
    // Compared byte for byte, order of keys included. The payment goes with the full 20.0 handed
    // over, and the change is not a field of the body.
    QCOMPARE(posts().at(0).body,
             QByteArray(R"({"idFilial":11,"documentoCliente":"123.456.789-09","itens":[)"
                        R"({"idProduto":1,"quantidade":1.0,"preco":10.0,"ean":"111","deconto":1.0},)"
                        R"({"idProduto":2,"quantidade":2.0,"preco":5.0,"ean":"222","deconto":0.5}],)"
                        R"("formasPagamentos":[{"formaPagamento":"DINHEIRO","valor":20.0}],"origem":"TARVICO_DESKTOP"})"));
    QCOMPARE(posts().at(0).header("Authorization"), QByteArray("Bearer tok-1"));

    // The document dialog, and behind it an empty form with the same branch.
    QTRY_VERIFY(openDialog() && texto(openDialog(), "modalTitle") == QStringLiteral("A NFC-e foi emitida com sucesso"));
    QVERIFY(findButton(openDialog(), QStringLiteral("Imprimir")));
    // The sheet was emptied in place and not reopened: the same object now holds no items and no
    // payments, but keeps the branch and its methods.
    QVERIFY(_form);
    QCOMPARE(_form->itens.size(), 0);
    QCOMPARE(_form->pagamentos.size(), 0);
    QCOMPARE(_form->filialSelecionada->idFilial, 11);
    QCOMPARE(_form->formasPagamentos.size(), 3);
    QVERIFY(_form->cpfController->text().isEmpty());
    QVERIFY(_form->codigoProdutoController->text().isEmpty());
    QCOMPARE(texto(_form, "totalNota"), QStringLiteral("Total: 0,00"));
    QCOMPARE(texto(_form, "troco"), QStringLiteral("Troco: 0,00"));
    QVERIFY(_form->findChild<QComboBox *>(QStringLiteral("filial"))->isEnabled());
}

// What the sheet adds or removes is told to a screen reader with the total or what is left.
void NfceFormTest::itensEPagamentosOuvidos()
{
    QVERIFY(abrir());
    escolherFilial();
    // Made after the branch is chosen, so the counts start with the first item.
    AnunciosOuvidos ouvidos;
    adicionarPorCodigo(QStringLiteral("111"));
    QTRY_COMPARE(ouvidos.textos(), QStringList{QStringLiteral("Item adicionado: Café, quantidade 1, R$ 10,00. Total R$ 10,00")});
    adicionarPorCodigo(QStringLiteral("222"));
    QTRY_COMPARE(ouvidos.ultimo(), QStringLiteral("Item adicionado: Açúcar, quantidade 1, R$ 5,00. Total R$ 15,00"));
    pagar(1, QStringLiteral("5,00"));
    QTRY_COMPARE(ouvidos.ultimo(), QStringLiteral("Pagamento adicionado: CARTAO DE CREDITO, R$ 5,00. Restante a pagar R$ 10,00"));
    pagar(0, QStringLiteral("20,00"));
    // 15,00 less the 5,00 by card left 10,00, so 20,00 in cash gives 10,00 of change. With the
    // rest at zero, the change is what is told.
    QTRY_COMPARE(ouvidos.ultimo(), QStringLiteral("Pagamento adicionado: DINHEIRO, R$ 20,00. Troco R$ 10,00"));
    _form->removerPagamento(1); // as its row's button does
    QTRY_COMPARE(ouvidos.ultimo(), QStringLiteral("Pagamento removido: DINHEIRO. Restante a pagar R$ 10,00"));
    // Two items added, two payments added and one removed.
    QCOMPARE(ouvidos.textos().size(), qsizetype(5));
    // A refused payment is told by its error, not as a payment.
    pagar(1, QStringLiteral("0"));
    QTRY_COMPARE(erroAberto(), QStringLiteral("O valor da forma de pagamento deve ser maior que zero"));
    fecharErro();
    QCOMPARE(ouvidos.textos().size(), qsizetype(5));
    // Every announcement went to the sheet's own window, the one with the focus.
    QCOMPARE(ouvidos.focos().size(), qsizetype(5));
    QVERIFY(_form->window()->findChild<QWidget *>(QString::fromLatin1(ScreenReader::kCarrierName)));
    // The totals are text a reader reads again at will.
    QAccessibleInterface *total = QAccessible::queryAccessibleInterface(_form->findChild<QLabel *>(QStringLiteral("totalNota")));
    QCOMPARE(total->role(), QAccessible::StaticText);
    QCOMPARE(total->text(QAccessible::Name), QStringLiteral("Total: 15,00"));
}

// An item removed once its question is confirmed is told with the new total; a question
// declined tells nothing.
void NfceFormTest::itemRemovidoOuvido()
{
    QVERIFY(abrir());
    escolherFilial();
    AnunciosOuvidos ouvidos;
    adicionarPorCodigo(QStringLiteral("111"));
    // Each announcement is waited for before the next step, so the question is asked with exactly
    // two on record.
    QTRY_COMPARE(ouvidos.textos().size(), qsizetype(1));
    adicionarPorCodigo(QStringLiteral("222"));
    QTRY_COMPARE(ouvidos.textos().size(), qsizetype(2));
    // Presses the remove button of the topmost item and returns with the question open. A failed
    // check in here ends only the lambda and not the test.
    const auto remover = [this] {
        auto cartoes = _form->findChildren<QFrame *>(QStringLiteral("itemNfce"));
        std::sort(cartoes.begin(), cartoes.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
        auto *botao = cartoes.first()->findChild<QToolButton *>(QStringLiteral("removerItem"));
        QVERIFY(botao);
        QTest::mouseClick(botao, Qt::LeftButton);
        QTRY_VERIFY(openDialog() && texto(openDialog(), "modalTitle") == QStringLiteral("Deseja realmente remover o item?"));
    };
    remover();
    QVERIFY(clickButton(openDialog(), QStringLiteral("Cancelar")));
    QTRY_VERIFY(openDialog() && openDialog()->findChild<_NFCeFormState *>());
    // The absence of an announcement cannot be waited for, so a wrong one is given time to arrive
    // before the count.
    QTest::qWait(600);
    QCOMPARE(ouvidos.textos().size(), qsizetype(2));
    remover();
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(_form->itens.size(), 1);
    QTRY_COMPARE(ouvidos.textos().size(), qsizetype(3));
    // 15,00 less the 10,00 of the Café.
    QCOMPARE(ouvidos.ultimo(), QStringLiteral("Item removido: Café. Total R$ 5,00"));
}

// Builds up the payments of one receipt, which starts with 18,50 to pay, and follows the change
// through each step.
void NfceFormTest::pagamentos()
{
    QVERIFY(abrir());
    exemplo();
    // A card above the rest is refused while no cash row exists.
    pagar(1, QStringLiteral("20,00"));
    QTRY_COMPARE(erroAberto(), QStringLiteral("O valor da forma de pagamento nao pode ser maior que o restante faltando"));
    fecharErro();
    QCOMPARE(_form->pagamentos.size(), 0);
    pagar(1, QStringLiteral("0"));
    QTRY_COMPARE(erroAberto(), QStringLiteral("O valor da forma de pagamento deve ser maior que zero"));
    fecharErro();
    // An amount that does not read is treated as zero and gets the same message.
    pagar(1, QStringLiteral("abc"));
    QTRY_COMPARE(erroAberto(), QStringLiteral("O valor da forma de pagamento deve ser maior que zero"));
    fecharErro();
    // Two cash payments make one row, whichever cash method the second is.
    pagar(0, QStringLiteral("5,00"));
    QTRY_COMPARE(_form->pagamentos.size(), 1);
    pagar(2, QStringLiteral("3,00"));
    QTRY_COMPARE(_form->pagamentos.at(0).valor, 8.0);
    QCOMPARE(_form->pagamentos.size(), 1);
    // The joined row keeps the name of the first cash method, although the second amount came
    // under another: 5,00 + 3,00 = 8,00.
    QCOMPARE(_form->pagamentos.at(0).formaPagamento.formaPagamento, QStringLiteral("DINHEIRO"));
    // With a cash row, a card may exceed the rest; the excess is change.
    pagar(1, QStringLiteral("12,00"));
    QTRY_COMPARE(_form->pagamentos.size(), 2);
    // 8,00 + 12,00 = 20,00 paid against 18,50.
    QCOMPARE(texto(_form, "troco"), QStringLiteral("Troco: 1,50"));
    QCOMPARE(texto(_form, "valorRestante"), QStringLiteral("Restante a pagar: 0,00"));
    // A lower quantity afterwards: more change.
    digitar(campoDoItem(1, "quantidade"), QStringLiteral("1"));
    // The total falls to 9,00 + 4,50 = 13,50 while 20,00 stay paid.
    QCOMPARE(texto(_form, "troco"), QStringLiteral("Troco: 6,50"));
    QCOMPARE(texto(_form, "valorRestante"), QStringLiteral("Restante a pagar: 0,00"));
    // Another card with nothing left to pay: all of it is change too, beyond the 8,00 of cash.
    pagar(1, QStringLiteral("10,00"));
    QTRY_COMPARE(_form->pagamentos.size(), 3);
    // 30,00 paid against 13,50.
    QCOMPARE(texto(_form, "troco"), QStringLiteral("Troco: 16,50"));
    QCOMPARE(texto(_form, "valorRestante"), QStringLiteral("Restante a pagar: 0,00"));
    QCOMPARE(texto(_form, "totalPagamentos"), QStringLiteral("Total dos pagamentos: 30,00"));
    // A payment row goes at once, without asking.
    auto *remover = _form->findChildren<QToolButton *>(QStringLiteral("removerPagamento")).value(1);
    QVERIFY(remover);
    QTest::mouseClick(remover, Qt::LeftButton);
    QTRY_COMPARE(_form->pagamentos.size(), 2);
    // The sheet itself is still on top, where the removal of an item would have put a question.
    QCOMPARE(openDialog(), _form->window()); // nothing was asked
}

// The number picks the steps taken in checagens(); each case is built to reach one particular
// check.
void NfceFormTest::checagens_data()
{
    QTest::addColumn<int>("caso");
    QTest::addColumn<QString>("erro");
    QTest::newRow("sem itens") << 0 << QStringLiteral("Nenhum item foi adicionado!");
    QTest::newRow("sem pagamento") << 1 << QStringLiteral("Nenhuma forma de pagamento foi selecionada!");
    // The accent is a character of its own here (e + U+0301); the usual single é would not compare
    // equal.
    QTest::newRow("diferente") << 2 << QStringLiteral(u"O valor total dos pagamentos e\u0301 diferente que o total da compra!");
    QTest::newRow("quantidade ilegivel") << 3 << QStringLiteral("A quantidade do item 2 deve ser um número válido!");
    QTest::newRow("preco ilegivel") << 4 << QStringLiteral("O preço do item 1 deve ser um número válido!");
    QTest::newRow("desconto ilegivel") << 5 << QStringLiteral("O desconto do item 1 deve ser um número válido!");
}

// The two items make 15,00. Case 1 pays nothing, case 2 pays 10,00, and the later cases pay in
// full before a number is spoiled.
void NfceFormTest::checagens()
{
    QFETCH(int, caso);
    QFETCH(QString, erro);
    QVERIFY(abrir());
    escolherFilial();
    if (caso == 0) {
        // Paid in cash, since with no items nothing is left to pay and a card would be refused.
        pagar(0, QStringLiteral("5"));
        QTRY_COMPARE(_form->pagamentos.size(), 1);
    } else {
        adicionarPorCodigo(QStringLiteral("111"));
        adicionarPorCodigo(QStringLiteral("222"));
        if (caso >= 2) {
            pagar(1, caso == 2 ? QStringLiteral("10") : QStringLiteral("15"));
            QTRY_COMPARE(_form->pagamentos.size(), 1);
        }
        // The unreadable quantity counts as 0, so the total drops to 10,00 against 15,00 paid. The
        // message must still be about the number, which means that numbers are checked before the
        // sums are compared.
        if (caso == 3)
            digitar(campoDoItem(1, "quantidade"), QStringLiteral("dois"));
        if (caso == 4)
            digitar(campoDoItem(0, "preco"), QStringLiteral("1.234,56"));
        if (caso == 5)
            digitar(campoDoItem(0, "desconto"), QStringLiteral("um real"));
    }
    QTest::mouseClick(acao("emitir"), Qt::LeftButton);
    QTRY_COMPARE(erroAberto(), erro);
    // A failed check stops the receipt before it reaches the server.
    QCOMPARE(posts().size(), 0);
}

void NfceFormTest::numerosComoDigitados()
{
    // A zero or negative number is no reason to refuse the receipt: it goes as typed; an
    // empty field counts as 0.
    QVERIFY(abrir());
    escolherFilial();
    adicionarPorCodigo(QStringLiteral("111"));
    adicionarPorCodigo(QStringLiteral("222"));
    // With a discount of -1 this line comes to 2,5 x 10,00 + 1,00 = 26,00. The other line has
    // quantity 0 and a price of -3, so it adds nothing and the total is 26,00.
    digitar(campoDoItem(0, "quantidade"), QStringLiteral("2,5"));
    digitar(campoDoItem(0, "desconto"), QStringLiteral("-1"));
    digitar(campoDoItem(1, "quantidade"), QStringLiteral("0"));
    digitar(campoDoItem(1, "preco"), QStringLiteral("-3"));
    // An emptied discount is no discount.
    digitar(campoDoItem(1, "desconto"), QString());
    QCOMPARE(campoDoItem(1, "desconto")->text(), QString());
    QCOMPARE(texto(_form, "totalNota"), QStringLiteral("Total: 26,00"));
    pagar(1, QStringLiteral("26,00"));
    QTRY_COMPARE(_form->pagamentos.size(), 1);
    QTest::mouseClick(acao("emitir"), Qt::LeftButton);
    QTRY_VERIFY(openDialog() && findButton(openDialog(), QStringLiteral("Confirmar")));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(posts().size(), 1);
    // The numbers go out with the signs typed, and the emptied discount goes as 0.0 and not as
    // null.
    QCOMPARE(posts().at(0).body,
             QByteArray(R"({"idFilial":11,"documentoCliente":"","itens":[)"
                        R"({"idProduto":1,"quantidade":2.5,"preco":10.0,"ean":"111","deconto":-1.0},)"
                        R"({"idProduto":2,"quantidade":0.0,"preco":-3.0,"ean":"222","deconto":0.0}],)"
                        R"("formasPagamentos":[{"formaPagamento":"CARTAO DE CREDITO","valor":26.0}],"origem":"TARVICO_DESKTOP"})"));
}

void NfceFormTest::emissaoFalha()
{
    // Registered after init(), so this answer takes the place of the successful one.
    _api->on("POST", QStringLiteral("Fiscal/NFCe"), FakeApi::Reply::fail(QStringLiteral("SEFAZ fora do ar")));
    QVERIFY(abrir());
    exemplo();
    pagar(0, QStringLiteral("18,50"));
    QTRY_COMPARE(_form->pagamentos.size(), 1);
    QTest::mouseClick(acao("emitir"), Qt::LeftButton);
    QTRY_VERIFY(openDialog() && findButton(openDialog(), QStringLiteral("Confirmar")));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(erroAberto(), QStringLiteral("Ocorreu um erro ao tentar emitir a NFCe"));
    // After a plain failure the whole sale is still there, so the user can try again.
    // emissaoIlegivel() covers the answer that forbids a second try.
    QCOMPARE(_form->itens.size(), 2);
    QCOMPARE(_form->pagamentos.size(), 1);
}

// "Confirmar" of the emit question double clicked: the receipt dialog opens where the question
// was, and its "Imprimir" takes nothing of the second click; the receipt prints only when the
// user presses it later.
void NfceFormTest::duploCliqueNaEmissaoNaoImprime()
{
    // Shared with every printer the maker builds, so the test sees each document however many
    // printers are made.
    auto impressos = std::make_shared<QStringList>();
    ModalTicketNFCe::setPrinterServiceMakerForTesting(
        [impressos](std::shared_ptr<const Impressora>) { return std::make_unique<ImpressoraGravada>(impressos); });
    // With a default printer set, "Imprimir" goes straight to printing. The printer that does the
    // work is still the recording one from the maker.
    AppController::instance().impressoraTermicaPadrao =
        std::make_shared<WifiImpressora>(ProtocoloImpressora::escpos, 3, QStringLiteral("127.0.0.1"), 9100);
    QVERIFY(abrir());
    exemplo();
    pagar(0, QStringLiteral("18,50"));
    QTRY_COMPARE(_form->pagamentos.size(), 1);
    QTest::mouseClick(acao("emitir"), Qt::LeftButton);
    QTRY_VERIFY(openDialog() && findButton(openDialog(), QStringLiteral("Confirmar")));
    // Asks anew each time which dialog is on top, as it changes while the test waits.
    const auto documento = [] { return openDialog() ? texto(openDialog(), "modalTitle") : QString(); };
    // The function names the target of the second click: null until the receipt dialog is up, then
    // its "Imprimir".
    QWidget *imprimir = doubleClickAcross(findButton(openDialog(), QStringLiteral("Confirmar")), [&]() -> QWidget * {
        return documento() == QStringLiteral("A NFC-e foi emitida com sucesso") ? findButton(openDialog(), QStringLiteral("Imprimir"))
                                                                                : nullptr;
    });
    QVERIFY(imprimir);
    // Lets pending work finish, so that a wrongly started print would already be in the list.
    QVERIFY(settle());
    QCOMPARE(posts().size(), 1);
    QCOMPARE(*impressos, QStringList());
    QCOMPARE(documento(), QStringLiteral("A NFC-e foi emitida com sucesso"));

    // Presses that come this soon after the dialog appears are ignored, so the wanted one has to
    // wait.
    pastDoubleClickTime();
    QVERIFY(clickButton(openDialog(), QStringLiteral("Imprimir")));
    QTRY_COMPARE(*impressos, QStringList{QStringLiteral("JVBERi0xLjQK")});
    QTRY_COMPARE(documento(), QStringLiteral("A NFC-e foi emitida com sucesso"));
}

// Each body is valid JSON in a successful answer, but one of the two parts cannot be had from it:
// nothing at all, an nfce text that does not parse, a missing pdf, a pdf that is a number, or a
// list in place of an object.
void NfceFormTest::emissaoIlegivel_data()
{
    QTest::addColumn<QByteArray>("conteudo");
    QTest::newRow("sem conteúdo") << QByteArray("null");
    QTest::newRow("nfce que não é JSON") << QByteArray(R"({"nfce": "<xml/>", "pdf": "JVBERi0="})");
    QTest::newRow("sem pdf") << QByteArray(R"({"nfce": "{\"numNota\": 12}"})");
    QTest::newRow("pdf que não é texto") << QByteArray(R"({"nfce": "{\"numNota\": 12}", "pdf": 7})");
    QTest::newRow("uma lista") << QByteArray(R"([1, 2])");
}

// Answered 200 with a body it cannot read, the receipt may have been issued: the form says so,
// keeps the sale on show, and issues nothing more.
void NfceFormTest::emissaoIlegivel()
{
    QFETCH(QByteArray, conteudo);
    _api->on("POST", QStringLiteral("Fiscal/NFCe"), FakeApi::Reply::ok(nlohmann::json::parse(conteudo)));
    QVERIFY(abrir());
    exemplo();
    pagar(0, QStringLiteral("18,50"));
    QTRY_COMPARE(_form->pagamentos.size(), 1);
    QTest::mouseClick(acao("emitir"), Qt::LeftButton);
    QTRY_VERIFY(openDialog() && findButton(openDialog(), QStringLiteral("Confirmar")));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    // The message differs from the plain failure of emissaoFalha(), because here the server did
    // answer with success.
    QTRY_COMPARE(erroAberto(), kNfceEmissaoIncerta);
    fecharErro();
    QCOMPARE(_form->itens.size(), 2);
    QCOMPARE(posts().size(), 1);

    // No second receipt from this form: the button is off, and the step itself refuses.
    QVERIFY(!acao("emitir")->isEnabled());
    QTest::mouseClick(acao("emitir"), Qt::LeftButton);
    // Called directly because a disabled button swallows the click: this shows that emitir() has a
    // guard of its own.
    launch(_form->emitir());
    QTRY_COMPARE(erroAberto(), kNfceEmissaoIncerta);
    fecharErro();
    QVERIFY(openDialog()->findChild<_NFCeFormState *>());
    // Still the one request from the first attempt.
    QCOMPARE(posts().size(), 1);
}

// With an item on it the sheet asks before it closes; once the item is removed it closes at once.
// Both are checked on the same sheet.
void NfceFormTest::cancelar()
{
    QVERIFY(abrir());
    // Kept to check later that this very sheet is on top again, and not a new one.
    auto *sheet = openDialog();
    // Without items the sheet closes at once.
    escolherFilial();
    adicionarPorCodigo(QStringLiteral("111"));
    QTest::mouseClick(acao("cancelar"), Qt::LeftButton);
    QTRY_VERIFY(openDialog() && texto(openDialog(), "modalTitle") == QStringLiteral("Deseja realmente cancelar o cupom fiscal ?"));
    // "Cancelar" here declines the question, so the receipt is not abandoned.
    QVERIFY(clickButton(openDialog(), QStringLiteral("Cancelar")));
    QTRY_COMPARE(openDialog(), sheet);
    auto *remover = _form->findChild<QToolButton *>(QStringLiteral("removerItem"));
    QTest::mouseClick(remover, Qt::LeftButton);
    QTRY_VERIFY(openDialog() && texto(openDialog(), "modalTitle") == QStringLiteral("Deseja realmente remover o item?"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(_form->itens.size(), 0);
    QTest::mouseClick(acao("cancelar"), Qt::LeftButton);
    // The pointer turns null once the sheet is deleted, which shows that it is gone and not merely
    // hidden.
    QTRY_VERIFY(!_form);
    QVERIFY(!openDialog());
}

void NfceFormTest::focoFicaNaListaAoRemover_data()
{
    QTest::addColumn<QString>("botao");  // the remove button pressed
    QTest::addColumn<int>("linha");       // of this line
    QTest::addColumn<QString>("foco");    // where the focus lands: a line's control by the
    QTest::addColumn<QString>("daLinha"); // text on that line, or a field of the sheet
    QTest::newRow("first item: the next one") << "removerItem" << 0 << "removerItem" << "Açúcar";
    QTest::newRow("last item: the code") << "removerItem" << 1 << "codigoProduto" << "";
    // The card was paid first, so once it is removed the cash row takes its place.
    QTest::newRow("first payment: the next one") << "removerPagamento" << 0 << "removerPagamento" << "DINHEIRO";
    QTest::newRow("last payment: the method") << "removerPagamento" << 1 << "formaPagamento" << "";
}

// A line removed by its button (Space), the focus stays in the list: on the same button of the
// line now in its place, or, with none there, on the field that adds lines.
void NfceFormTest::focoFicaNaListaAoRemover()
{
    QFETCH(QString, botao);
    QFETCH(int, linha);
    QFETCH(QString, foco);
    QFETCH(QString, daLinha);
    QVERIFY(abrir());
    escolherFilial();
    adicionarPorCodigo(QStringLiteral("111"));
    adicionarPorCodigo(QStringLiteral("222"));
    // The card comes first because 20,00 is more than the 10,00 then left, which only cash may
    // exceed.
    pagar(1, QStringLiteral("5,00"));
    QTRY_COMPARE(_form->pagamentos.size(), 1);
    pagar(0, QStringLiteral("20,00"));
    QTRY_COMPARE(_form->pagamentos.size(), 2);
    QWidget *sheet = _form->window();
    // Keyboard focus is given only within the active window, so the sheet has to be active before
    // setFocus().
    sheet->activateWindow();
    QTRY_VERIFY(sheet->isActiveWindow());
    // Rows replaced by earlier updates may still wait for deletion and would be found as children.
    // Clearing them leaves exactly two buttons.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto botoes = _form->findChildren<QToolButton *>(botao);
    // Each button sits in its own row, so its own y says nothing about the order; the global
    // position does.
    std::sort(botoes.begin(), botoes.end(), [](auto *a, auto *b) { return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y(); });
    QCOMPARE(botoes.size(), qsizetype(2));
    botoes.at(linha)->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), botoes.at(linha));
    QTest::keyClick(botoes.at(linha), Qt::Key_Space);
    if (botao == QLatin1String("removerItem")) {
        // Only items ask before they go; a payment is removed by the key itself.
        QTRY_VERIFY(openDialog() && texto(openDialog(), "modalTitle") == QStringLiteral("Deseja realmente remover o item?"));
        QTRY_VERIFY(openDialog()->isActiveWindow());
        QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
        QTRY_COMPARE(_form->itens.size(), 1);
    } else {
        QTRY_COMPARE(_form->pagamentos.size(), 1);
    }
    // The sheet must be on top again before the focus is read, as until then it may belong to the
    // question.
    QTRY_COMPARE(openDialog(), sheet);
    QTRY_VERIFY(QApplication::focusWidget());
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), foco);
    // Where the focus went to a field that adds lines there is no row to compare. Otherwise the
    // name beside the button tells that it belongs to the line that moved up.
    if (!daLinha.isEmpty())
        QCOMPARE(texto(QApplication::focusWidget()->parentWidget(), botao == QLatin1String("removerItem") ? "nomeProduto" : "nomeForma"),
                 daLinha);
}

TARVICO_TEST_MAIN(NfceFormTest)
#include "nfce_form_test.moc"
