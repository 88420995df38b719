/*
 * Tests the NF-e sheet at two levels. Rule cases fill an NfeFormState or an input struct and call
 * NfeRegras without a window. Sheet cases open NfeForm over a host window, act through clicks,
 * keys and combo signals, and compare the widgets with estado(). A fake API, started once and set
 * up again for each case, serves the tables the sheet loads. The usual path is openSheet, then
 * chooseBranch, since the sections stay hidden until a branch is chosen; withItem goes on to a
 * note with one product. cleanup waits for the sheet's coroutine, so it cannot run into the next
 * case.
 */
#include "pages/erp/nfe_form.h"
#include "pages/erp/nfe_list.h"
#include "nfe_textos_esperados.h"
#include "providers/app_controller.h"
#include "services/error_guard.h"
#include "test_support.h"
#include "anuncios_ouvidos.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>

using namespace TestSupport;
using Json = nlohmann::json;

namespace {

// The tax tables, small but with awkward rows: a CFOP whose code is null, and a CFOP and a CST
// whose description is null. The CFOP lists are split by entry or exit and by in-state or
// inter-state, and the rule cases pick among these four.
Json impostosReply()
{
    Json j = Json::parse(R"({
      "situacaoTributacaoIcms": [{"idImpostoSituacaoTributacaoIcms": 0, "codigo": "00", "situacaoTributaria": "00 - Tributada"}],
      "impostosOrigemIcms": [{"idOrigemIcms": 0, "codigo": "0", "origem": "Nacional"},
                             {"idOrigemIcms": 1, "codigo": "1", "origem": "Estrangeira"}],
      "ipi": [{"idIpi": 50, "codigo": "50", "ipi": "Sa\u00edda tributada"}, {"idIpi": 53, "codigo": "53", "ipi": "Sa\u00edda n\u00e3o tributada"}],
      "pis": [{"idPis": 1, "codigo": "01", "pis": "Tribut\u00e1vel"}],
      "cofins": [{"idCofins": 1, "codigo": "01", "cofins": "Tribut\u00e1vel"}],
      "csons": [{"idCsosn": 102, "codigo": "102", "csosn": "102"}, {"idCsosn": 500, "codigo": "500", "csosn": "500"}],
      "cfopEntradaEstadual": [{"idCfop": 1, "codigo": "1102", "cfop": "Compra"}, {"idCfop": 9, "codigo": null, "cfop": "Sem c\u00f3digo"}],
      "cfopEntradaInterestadual": [{"idCfop": 2, "codigo": "2102", "cfop": null}],
      "cfopSaidaEstadual": [{"idCfop": 3, "codigo": "5102", "cfop": "Venda"}, {"idCfop": 5, "codigo": "5405", "cfop": "Venda com ST"}],
      "cfopSaidaInterestadual": [{"idCfop": 4, "codigo": "6102", "cfop": "Venda interestadual"}],
      "cbsCsts": [{"idCstcbsibs": 1, "codigoCst": "000", "descricaoCst": "Integral"}, {"idCstcbsibs": 2, "codigoCst": "200", "descricaoCst": null}],
      "cbsClasTrib": [{"idClassTribCbsibs": 1, "codigoCst": "000", "codigoClassificacao": "000001", "descricaoClassificacao": "Integral"}]
    })");
    // Fields shared by the exit rows. They are merged into both exit lists below, so the table
    // above stays short; the entry rows go without them.
    const Json saida = Json::parse(R"({"entradaSaida": "S", "devolucao": 0, "naturezaOperacao": "Venda", "cfopCombustivel": 0,
                                       "cfopExigeChaveReferenciada": 0, "calculaImpostoIbpt": 1})");
    for (const char *lista : {"cfopSaidaEstadual", "cfopSaidaInterestadual"})
        for (auto &row : j[lista])
            row.update(saida);
    return j;
}

// Id 35 comes twice on purpose: the sheet merges the two rows, which is why openSheet waits for
// two states and not three.
Json ufsReply() { return Json::parse(R"([{"idUf": 35, "uf": "SP"}, {"idUf": 33, "uf": "RJ"}, {"idUf": 35, "uf": "S\u00e3o Paulo"}])"); }

Json undReply() { return Json::parse(R"([{"idUnidade": 1, "unidade": "UN"}, {"idUnidade": 2, "unidade": "KG"}])"); }

// A product with a block for branch 11 (table 1 first at 10,90) and one for a branch the
// employee lacks; CFOP 5405 in-state and 6102 inter-state; CSOSN id 500.
Produto produto(int idCsosn = 500, const char *cfopEstadual = "5405")
{
    // The prices tell which table was picked: 10.9 is the first table 1 of branch 11, while 9.5 is
    // another table, 11.0 the repeated row and 1.25 another branch.
    Json j = Json::parse(R"({
      "idProduto": 501, "idOrganizacao": 3, "nomeProduto": "Caf\u00e9 Torrado", "eans": ["7891000100103"],
      "tabelasPreco": [
        {"idEmpresa": 99, "tabelasPrecos": [{"idTabela": 1, "idFilial": 99, "preco": 1.25}]},
        {"idEmpresa": 11, "tabelasPrecos": [{"idTabela": 2, "idFilial": 11, "preco": 9.5},
                                            {"idTabela": 1, "idFilial": 11, "preco": 10.9},
                                            {"idTabela": 1, "idFilial": 11, "preco": 11.0}]}],
      "valorAliquotaICMS": 18.0, "iva": 40.0, "idOrigemICMS": 0, "nomeUnidadeVenda": "KG", "idIPI": 53,
      "aliquotaIPI": 0.0, "idPis": 1, "aliquotaPIS": 1.65, "idCofins": 1, "aliquotaCOFINS": 7.6, "ncm": "09012100",
      "cfopInterEstadual": "6102", "cbsCst": "200", "cbsAliquota": 0.9
    })");
    // Set after parsing so that a case can give the product a CSOSN id or a state CFOP that the
    // tax tables lack.
    j["idCSOSN"] = idCsosn;
    j["cfopEstadual"] = cfopEstadual;
    return Produto::fromJson(j);
}

// Passing std::nullopt gives a person without a state, which the CFOP rules treat as a case of its
// own.
Pessoas pessoa(const char *nome, std::optional<QString> uf)
{
    Pessoas p;
    p.idPessoa = 7;
    p.nome = QString::fromUtf8(nome);
    p.siglaUf = std::move(uf);
    return p;
}

// The point-of-sale price table is 1, so a product from produto() is priced at 10.9 for this
// branch.
Filiais filial(std::optional<QString> uf)
{
    Filiais f;
    f.idFilial = 11;
    f.endUf = std::move(uf);
    f.idTabelaPrecoPdv = 1;
    return f;
}

// Turns the list into "code=description" texts for QCOMPARE. A missing list becomes {"none"},
// which keeps it apart from a list that is present but empty.
QStringList codigos(const std::optional<QList<OpcaoCfop>> &lista)
{
    if (!lista)
        return {QStringLiteral("none")};
    QStringList out;
    for (const auto &o : *lista)
        out << o.codigo + u'=' + o.descricao;
    return out;
}

} // namespace

class NfeFormTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // Rules on the state alone.
    void cfopList_data();
    void cfopList();
    void itemChecks_data();
    void itemChecks();
    void itemFiscalData_data();
    void itemFiscalData();
    void volumeChecks_data();
    void volumeChecks();
    void decomposedTextBytes();

    // The sheet.
    void listOpensForm();
    void loadsAndBranchLock();
    void noBranches();
    void navigationWrapsAndKeepsValues();
    void navigationByKeysKeepsTheButtonAndTellsTheSection_data();
    void navigationByKeysKeepsTheButtonAndTellsTheSection();
    void failedLoadKeepsTypedForm_data();
    void failedLoadKeepsTypedForm();
    void headerDefaultsAndDates();
    void typeAndRecipientLockedByItems();
    void pickerClosedKeepsCarrier();
    void volumesEntry();
    void transportKinds();
    void freightField_data();
    void freightField();
    void itemRowEdits();
    void fiscalDialogCancelAndSave();
    void looks();

private:
    void openSheet(bool waitLoads = true);
    void chooseBranch(int index = 0);
    void goTo(const QString &aba);
    void withItem();
    void openFiscal();
    // Finds a widget by object name below root, or below the form when root is null, and gives
    // null if there is none. Names such as "tituloAba" and "proximaAba" occur in more than one
    // section, so those calls pass page() as the root.
    template<class W = QLineEdit>
    W *in(const char *name, QWidget *root = nullptr) const
    {
        return (root ? root : static_cast<QWidget *>(_form.data()))->findChild<W *>(QLatin1String(name));
    }
    // The section shown now. It changes with each navigation click, so it has to be asked for
    // again after one.
    QWidget *page() const { return _form->findChild<QStackedWidget *>(QStringLiteral("abas"))->currentWidget(); }
    void choose(QComboBox *combo, int index);
    QString expectError();
    void type(QLineEdit *field, const QString &text, bool enter = false);

    FakeApi _api;
    // Parent window of the sheets, kept open for the whole run.
    QWidget _host;
    // Becomes null when the sheet is destroyed; cleanup relies on this for the cases that open
    // none.
    QPointer<NfeForm> _form;
    // Set when the coroutine around NfeForm::show has returned, which is later than the moment the
    // dialog closes.
    bool _sheetDone = false;
};

void NfeFormTest::initTestCase()
{
    QVERIFY(_api.start());
    _host.resize(1100, 900);
    _host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&_host));
}

void NfeFormTest::init()
{
    resetState();
    setLoggedIn();
    // Cases compare request counts with fixed numbers, so records from the case before must not
    // remain.
    _api.clear();
    _api.on("GET", QStringLiteral("pessoas/ListaUfs"), FakeApi::Reply::ok(ufsReply()));
    _api.on("GET", QStringLiteral("Impostos/Impostos"), FakeApi::Reply::ok(impostosReply()));
    _api.on("GET", QStringLiteral("produtos/UndVendas"), FakeApi::Reply::ok(undReply()));
    // Asked for when a branch is chosen, not as one of the tables openSheet waits for.
    _api.on("GET", QStringLiteral("FormasPagamentos/FormasPagamentos"),
            FakeApi::Reply::ok(Json::parse(R"([{"idFormaPagamento": 1, "idFormaPagamentoFilal": 101, "formaPagamento": "PIX"}])")));
    _sheetDone = false;
}

void NfeFormTest::cleanup()
{
    // Dialogs can be stacked, such as the fiscal dialog over the sheet, so the loop closes them
    // one after another.
    while (auto *d = openDialog())
        d->done(0);
    // The coroutine in openSheet still has to write _sheetDone through its pointer after the
    // dialog closes. Waiting here keeps that write out of the next case, where init has already
    // set the flag to false. Rule cases pass at once, as _form is null.
    QTRY_VERIFY(!_form || _sheetDone);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Opens the sheet and points _form at it. With waitLoads it also returns only once the states,
// taxes and units are in, so a case does not race the replies.
void NfeFormTest::openSheet(bool waitLoads)
{
    // The pointer is a parameter, not a capture. A coroutine copies its parameters into its frame,
    // while captures live in the lambda object, which is gone when openSheet returns and the sheet
    // is still open.
    auto runner = [](NfeFormTest *t) -> QCoro::Task<> {
        co_await NfeForm::show(&t->_host, std::nullopt);
        t->_sheetDone = true;
    };
    launch(runner(this));
    QTRY_VERIFY(openDialog() && openDialog()->findChild<NfeForm *>());
    _form = openDialog()->findChild<NfeForm *>();
    // A case in which one of these tables fails has to pass false, since this condition could not
    // become true. Two states are expected because the repeated id is merged.
    if (waitLoads)
        QTRY_VERIFY(_form->estado().ufs.size() == 2 && !_form->estado().impostos.csons.isEmpty()
                    && _form->estado().undVendas.size() == 2);
}

void NfeFormTest::chooseBranch(int index) { choose(in<QComboBox>("filial"), index); }

// Clicks "next" until the title matches. Six clicks are one full round of the sections, so an
// unknown name ends the loop and fails the check below. A branch must have been chosen before, as
// the arrows are hidden until then.
void NfeFormTest::goTo(const QString &aba)
{
    for (int i = 0; i < 6 && in<QLabel>("tituloAba", page())->text() != aba; ++i)
        QTest::mouseClick(in<QToolButton>("proximaAba", page()), Qt::LeftButton);
    QCOMPARE(in<QLabel>("tituloAba", page())->text(), aba);
}

// Leaves an exit note for a recipient in SP with one item: "Café Torrado", quantity 1, price
// 10.90. The branch is the first of the combo, and the form is still on its first section.
void NfeFormTest::withItem()
{
    openSheet();
    chooseBranch();
    // Operation type and recipient come before the product, because NfeRegras::novoItem refuses an
    // item while either is missing.
    choose(in<QComboBox>("tpNF"), 1);
    _form->definirDestinatario(pessoa("Maria", QStringLiteral("SP")));
    _form->definirProduto(produto());
    // Adding is a coroutine, so it is launched and its effect on the state is awaited.
    launch(_form->adicionarProduto());
    QTRY_COMPARE(_form->estado().itens.size(), 1);
}

void NfeFormTest::openFiscal()
{
    QTest::mouseClick(_form->findChild<QToolButton *>(QStringLiteral("dadosFiscais")), Qt::LeftButton);
    // The sheet is an open dialog already, so the wait has to go by the object name.
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("dadosFiscaisDialog"));
}

// Acts as a user's choice. setCurrentIndex alone does not emit activated, which Qt keeps for user
// action, so the signal is emitted by hand. That also covers choosing the current entry again,
// where the index does not change.
void NfeFormTest::choose(QComboBox *combo, int index)
{
    QVERIFY(combo);
    QVERIFY2(index < combo->count(), qPrintable(combo->objectName()));
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

// Waits for an error dialog, closes it and returns its message. If none comes, the returned text
// says so and the caller's QCOMPARE fails with it.
QString NfeFormTest::expectError()
{
    QDialog *d = nullptr;
    if (!QTest::qWaitFor([&] { return (d = openDialog()) && d->objectName() == QStringLiteral("errorModal"); }))
        return QStringLiteral("<no error dialog>");
    // Read before the click, as OK closes the dialog that holds the text.
    const QString text = messageOf(d);
    // After the click the sheet has to be the open dialog again before the case goes on, hence the
    // wait that follows.
    clickButton(d, QStringLiteral("OK"));
    (void)QTest::qWaitFor([&] { return openDialog() && openDialog()->objectName() != QStringLiteral("errorModal"); });
    return text;
}

// Replaces the content through key events, as a user would, so that signals for edited text are
// sent too. Without enter the text is typed but not confirmed, a difference that the price,
// quantity and freight fields depend on.
void NfeFormTest::type(QLineEdit *field, const QString &text, bool enter)
{
    QVERIFY(field);
    field->setFocus();
    field->selectAll();
    // An empty string would send no key at all; Backspace removes the selected text instead.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
    if (enter)
        QTest::keyClick(field, Qt::Key_Return);
}

// --- Rules -------------------------------------------------------------------------------

void NfeFormTest::cfopList_data()
{
    QTest::addColumn<std::optional<int>>("tpNF");
    QTest::addColumn<std::optional<QString>>("ufDestino");
    QTest::addColumn<std::optional<QString>>("ufFilial");
    QTest::addColumn<QStringList>("esperado");
    const auto sp = std::optional<QString>(QStringLiteral("SP"));
    const auto rj = std::optional<QString>(QStringLiteral("RJ"));
    const std::optional<QString> semUf;
    const QStringList saidaEstadual{QStringLiteral("5102=Venda"), QStringLiteral("5405=Venda com ST")};
    const QStringList saidaInter{QStringLiteral("6102=Venda interestadual")};
    // Entry rows without a code are left out; a row without a description shows empty.
    const QStringList entradaEstadual{QStringLiteral("1102=Compra")};
    const QStringList entradaInter{QStringLiteral("2102=")};
    QTest::newRow("exit, same UF") << std::optional<int>(1) << sp << sp << saidaEstadual;
    QTest::newRow("exit, other UF") << std::optional<int>(1) << rj << sp << saidaInter;
    QTest::newRow("entry, same UF") << std::optional<int>(0) << sp << sp << entradaEstadual;
    QTest::newRow("entry, other UF") << std::optional<int>(0) << rj << sp << entradaInter;
    // The two states are compared as optionals. A missing one equals only another missing one, so
    // if just one side has a state the note counts as inter-state.
    QTest::newRow("recipient without UF, branch with") << std::optional<int>(1) << semUf << sp << saidaInter;
    QTest::newRow("branch without UF, recipient with") << std::optional<int>(0) << sp << semUf << entradaInter;
    QTest::newRow("neither has a UF: in-state") << std::optional<int>(1) << semUf << semUf << saidaEstadual;
    // "sp" and "SP" differ, so the inter-state list is offered.
    QTest::newRow("UF compared exactly") << std::optional<int>(1) << std::optional<QString>(QStringLiteral("sp")) << sp
                                         << saidaInter;
    // With no type, or one other than 0 and 1, there is no list at all, which is not the same as
    // an empty list.
    QTest::newRow("no operation type") << std::optional<int>() << sp << sp << QStringList{QStringLiteral("none")};
    QTest::newRow("another type") << std::optional<int>(2) << sp << sp << QStringList{QStringLiteral("none")};
}

void NfeFormTest::cfopList()
{
    QFETCH(std::optional<int>, tpNF);
    QFETCH(std::optional<QString>, ufDestino);
    QFETCH(std::optional<QString>, ufFilial);
    QFETCH(QStringList, esperado);
    NfeFormState estado;
    estado.impostos = Impostos::fromJson(impostosReply());
    estado.tpNF = tpNF;
    estado.destinatario = pessoa("Maria", ufDestino);
    estado.filialSelecionada = filial(ufFilial);
    // The rule reads the state alone, so no sheet and no request is involved.
    QCOMPARE(codigos(NfeRegras::listaCfop(estado)), esperado);
}

void NfeFormTest::itemChecks_data()
{
    QTest::addColumn<bool>("comDestinatario");
    QTest::addColumn<std::optional<int>>("tpNF");
    QTest::addColumn<QString>("quantidade");
    QTest::addColumn<QString>("preco");
    QTest::addColumn<QString>("esperado"); // the failure, or "quantity x price"
    const auto saida = std::optional<int>(1);
    // Quantity and price are wrong here as well. The rows show the order of the checks: recipient,
    // operation type, quantity, price; the first failure is the one reported.
    QTest::newRow("nothing set: recipient first") << false << std::optional<int>() << "x" << "y"
                                                  << NfeTextosEsperados::destinatarioNaoSelecionado();
    QTest::newRow("no type") << true << std::optional<int>() << "x" << "y" << NfeTextosEsperados::tipoNaoSelecionado();
    QTest::newRow("quantity before price") << true << saida << "abc" << "abc" << NfeTextosEsperados::quantidadeInvalida();
    QTest::newRow("empty quantity") << true << saida << "" << "1" << NfeTextosEsperados::quantidadeInvalida();
    // A thousands point is refused here, while the freight field reads the same text as 1234.56.
    QTest::newRow("thousands point") << true << saida << "1.234,56" << "1" << NfeTextosEsperados::quantidadeInvalida();
    QTest::newRow("zero quantity accepted") << true << saida << "0" << "1" << "0 x 1";
    QTest::newRow("negative quantity accepted") << true << saida << "-2" << "1" << "-2 x 1";
    QTest::newRow("bad price") << true << saida << "1" << "1.234,56" << NfeTextosEsperados::precoInvalido();
    QTest::newRow("empty price") << true << saida << "1" << "" << NfeTextosEsperados::precoInvalido();
    QTest::newRow("letters price") << true << saida << "1" << "dez" << NfeTextosEsperados::precoInvalido();
    // Signs and zero are not checked, just whether the text is a number: "-0,01" becomes -0.01.
    QTest::newRow("negative price accepted") << true << saida << "1" << "-0,01" << "1 x -0.01";
    QTest::newRow("comma") << true << saida << "2,5" << "10,90" << "2.5 x 10.9";
    QTest::newRow("point") << true << saida << "2.5" << "3" << "2.5 x 3";
    QTest::newRow("blanks") << true << saida << " 3 " << "0" << "3 x 0";
}

void NfeFormTest::itemChecks()
{
    QFETCH(bool, comDestinatario);
    QFETCH(std::optional<int>, tpNF);
    QFETCH(QString, quantidade);
    QFETCH(QString, preco);
    QFETCH(QString, esperado);
    NfeFormState estado;
    estado.filialSelecionada = filial(QStringLiteral("SP"));
    if (comDestinatario)
        estado.destinatario = pessoa("Maria", QStringLiteral("SP"));
    estado.tpNF = tpNF;
    estado.produtoSelecionado = produto();
    // The result holds either the failure text or the finished item, and the column "esperado"
    // serves both.
    const auto r = NfeRegras::novoItem(estado, quantidade, preco);
    if (const auto *erro = std::get_if<QString>(&r)) {
        QCOMPARE(*erro, esperado);
    } else {
        const auto &item = std::get<ProdutosNfeForm>(r);
        // arg() writes a double without trailing zeros, so "10,90" gives 10.9 and "3" gives 3.
        QCOMPARE(QStringLiteral("%1 x %2").arg(item.quantidade).arg(item.preco), esperado);
    }
}

void NfeFormTest::itemFiscalData_data()
{
    QTest::addColumn<int>("tpNF");
    QTest::addColumn<QString>("ufDestino");
    QTest::addColumn<QString>("cfopEstadual");
    QTest::addColumn<int>("idCsosn");
    QTest::addColumn<QString>("cfop");
    QTest::addColumn<QString>("csosn");
    // The product brings one CFOP for in-state and one for inter-state notes. The one that fits
    // the note is taken if the note's list holds it; otherwise the item starts without a CFOP.
    QTest::newRow("exit in-state: its state CFOP") << 1 << "SP" << "5405" << 500 << "5405" << "500";
    // The branch is in SP, so a recipient in RJ leads to the product's inter-state code 6102, and
    // its 5405 is not used.
    QTest::newRow("exit inter-state: its inter-state CFOP") << 1 << "RJ" << "5405" << 102 << "6102" << "102";
    QTest::newRow("state CFOP not in the list") << 1 << "SP" << "5999" << 500 << "none" << "500";
    // The in-state entry list offers just 1102, so 5405 is dropped although it is the product's
    // state code.
    QTest::newRow("entry in-state: not in the entry list") << 0 << "SP" << "5405" << 500 << "none" << "500";
    QTest::newRow("entry list holds it") << 0 << "SP" << "1102" << 500 << "1102" << "500";
    // The product carries a CSOSN id, and the item needs the code from the matching tax row. Id
    // 101 has no row, so the item has none.
    QTest::newRow("CSOSN id without a row") << 1 << "SP" << "5405" << 101 << "5405" << "none";
}

void NfeFormTest::itemFiscalData()
{
    QFETCH(int, tpNF);
    QFETCH(QString, ufDestino);
    QFETCH(QString, cfopEstadual);
    QFETCH(int, idCsosn);
    QFETCH(QString, cfop);
    QFETCH(QString, csosn);
    NfeFormState estado;
    estado.impostos = Impostos::fromJson(impostosReply());
    estado.filialSelecionada = filial(QStringLiteral("SP"));
    estado.destinatario = pessoa("Maria", ufDestino);
    estado.tpNF = tpNF;
    // Kept in a variable because constData() points into it, and that memory must live until
    // produto() has read it.
    const QByteArray cfopBytes = cfopEstadual.toUtf8();
    estado.produtoSelecionado = produto(idCsosn, cfopBytes.constData());
    const auto r = NfeRegras::novoItem(estado, QStringLiteral("1"), QStringLiteral("2"));
    const auto &item = std::get<ProdutosNfeForm>(r);
    QCOMPARE(item.cfop.value_or(QStringLiteral("none")), cfop);
    QCOMPARE(item.csosn.value_or(QStringLiteral("none")), csosn);
    // Copied from the product; the CBS/IBS values and the shares start empty.
    QCOMPARE(item.idProduto, 501);
    QCOMPARE(item.nomeProduto, QStringLiteral("Caf\u00e9 Torrado"));
    QCOMPARE(item.aliquotaIcms, std::optional<double>(18.0));
    QCOMPARE(item.unidadeVenda, std::optional<QString>(QStringLiteral("KG")));
    QCOMPARE(item.idIPI, std::optional<int>(53));
    QCOMPARE(item.ncm, std::optional<QString>(QStringLiteral("09012100")));
    QCOMPARE(item.eans, QList<QString>{QStringLiteral("7891000100103")});
    // The product does have cbsCst "200" and cbsAliquota 0.9, so these checks prove that the
    // values are left behind and not merely absent.
    QVERIFY(!item.cbsCst && !item.cbsAliquota && !item.cEnqIpi && !item.deconto && !item.vFrete);
}

void NfeFormTest::volumeChecks_data()
{
    QTest::addColumn<QStringList>("entrada"); // qVol, esp, marca, nVol, pesoL, pesoB
    QTest::addColumn<QString>("esperado");
    // One character past the limit of 60; the text in the next line is exactly at it.
    const QString longo(61, u'x');
    const QString limite(60, u'x');
    // The checks run in the order net weight, gross weight, quantity, kind, brand, numbering.
    // Several rows hold more than one wrong value to fix which failure comes first.
    QTest::newRow("all empty: net weight first") << QStringList{"", "", "", "", "", ""} << NfeTextosEsperados::pesoLiquidoInvalido();
    QTest::newRow("gross weight") << QStringList{"x", longo, "", "", "1", "a"} << NfeTextosEsperados::pesoBrutoInvalido();
    QTest::newRow("empty quantity") << QStringList{"", longo, "", "", "1", "2"} << NfeTextosEsperados::quantidadeVolumesInvalida();
    // The number of volumes must be whole, while weights accept a decimal comma.
    QTest::newRow("quantity with decimals") << QStringList{"1,5", "", "", "", "1", "2"}
                                            << NfeTextosEsperados::quantidadeVolumesInvalida();
    QTest::newRow("kind too long") << QStringList{"1", longo, longo, longo, "1", "2"} << NfeTextosEsperados::especieLonga();
    QTest::newRow("brand too long") << QStringList{"1", limite, longo, longo, "1", "2"} << NfeTextosEsperados::marcaLonga();
    QTest::newRow("numbering too long") << QStringList{"1", "", "", longo, "1", "2"} << NfeTextosEsperados::numeracaoLonga();
    // The empty kind leaves nothing in the text, and the empty brand and numbering show as "|",
    // which gives "2 | | 1.5 2".
    QTest::newRow("valid, empty texts") << QStringList{"2", "", "", "", "1,5", "2"} << "2 | | 1.5 2";
    QTest::newRow("negative and zero accepted") << QStringList{"-1", "CX", "M", "1", "0", "-2"} << "-1 CX M 1 0 -2";
}

void NfeFormTest::volumeChecks()
{
    QFETCH(QStringList, entrada);
    QFETCH(QString, esperado);
    // Filled by position, so the column's values must keep the order qVol, esp, marca, nVol,
    // pesoL, pesoB.
    const NfeRegras::EntradaVolume e{entrada[0], entrada[1], entrada[2], entrada[3], entrada[4], entrada[5]};
    const auto r = NfeRegras::novoVolume(e);
    if (const auto *erro = std::get_if<QString>(&r)) {
        QCOMPARE(*erro, esperado);
        return;
    }
    // Empty texts are stored as empty strings, not as missing values, so the optionals can be
    // dereferenced.
    const auto &v = std::get<VolumesNfeForm>(r);
    // The three texts go into one arg() call, so a "%" in one of them is not taken for a
    // placeholder. simplified() then joins the two blanks left by an empty kind.
    QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5 %6")
                 .arg(*v.qVol)
                 .arg(*v.esp, v.marca->isEmpty() ? QStringLiteral("|") : *v.marca, v.nVol->isEmpty() ? QStringLiteral("|") : *v.nVol)
                 .arg(*v.pesoL)
                 .arg(*v.pesoB)
                 .simplified(),
             esperado);
}

// Compares UTF-8 bytes because both forms of "ã" look the same in an editor, where a retyped text
// could change form unseen.
void NfeFormTest::decomposedTextBytes()
{
    // The type refusal keeps its decomposed "ã" (a + combining tilde); the others are
    // precomposed.
    QCOMPARE(NfeTextosEsperados::tipoTravado().toUtf8(),
             QByteArray("Na\xcc\x83o \xc3\xa9 possivel alterar o tipo da NF, pois produtos foram adicionados."));
    QCOMPARE(NfeTextosEsperados::filialTravada().toUtf8(),
             QByteArray("N\xc3\xa3o \xc3\xa9 poss\xc3\xadvel mudar a filial enquanto houver uma NF-e aberta, por favor, "
                        "reinicie a nota para mudar a filial."));
    QCOMPARE(NfeTextosEsperados::destinatarioNaoSelecionado().toUtf8(), QByteArray("Destinatario n\xc3\xa3o selecionado"));
    QCOMPARE(NfeTextosEsperados::perguntaExcluir(QStringLiteral("Caf\u00e9")),
             QStringLiteral("Deseja realmente excluir o produto Caf\u00e9 ?"));
}

// --- The sheet ---------------------------------------------------------------------------

void NfeFormTest::listOpensForm()
{
    // Here the sheet is opened by the list's button and not by openSheet, so _form stays null and
    // the case finds the form through openDialog().
    NfeList lista(&_host);
    lista.resize(_host.size());
    lista.show();
    auto *novo = lista.findChild<QToolButton *>(QStringLiteral("novaNfe"));
    QVERIFY(novo);
    QCOMPARE(novo->accessibleName(), QStringLiteral("Nova NF-e"));
    QTest::mouseClick(novo, Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->findChild<NfeForm *>());
    // Its loads end before it closes, so that none reaches the next case.
    QTRY_VERIFY(!openDialog()->findChild<NfeForm *>()->estado().impostos.csons.isEmpty()
                && openDialog()->findChild<NfeForm *>()->estado().undVendas.size() == 2
                && openDialog()->findChild<NfeForm *>()->estado().ufs.size() == 2);
    QVERIFY(clickButton(openDialog(), NfeTextosEsperados::fechar()));
    QTRY_VERIFY(!openDialog());
    // No runner from openSheet exists in this case to set the flag.
    _sheetDone = true;
}

void NfeFormTest::loadsAndBranchLock()
{
    openSheet();
    // One request for each table: opening the sheet must not load a table twice.
    QCOMPARE(_api.requestsTo(QStringLiteral("pessoas/ListaUfs")).size(), 1);
    QCOMPARE(_api.requestsTo(QStringLiteral("Impostos/Impostos")).size(), 1);
    QCOMPARE(_api.requestsTo(QStringLiteral("produtos/UndVendas")).size(), 1);
    // A repeated UF id keeps its first place and its later abbreviation.
    QCOMPARE(_form->estado().ufs.at(0), (QPair<int, QString>(35, QStringLiteral("S\u00e3o Paulo"))));
    // Before a branch: only "Filial" and the buttons.
    auto *abas = in<QStackedWidget>("abas");
    QVERIFY(!abas->isVisible());
    auto *filial = in<QComboBox>("filial");
    QCOMPARE(filial->count(), 2);
    QCOMPARE(filial->itemText(1), QStringLiteral("Loja Norte"));
    QCOMPARE(filial->accessibleName(), QStringLiteral("Filial"));

    chooseBranch(1);
    QVERIFY(abas->isVisible());
    QCOMPARE(in<QLabel>("tituloAba", page())->text(), NfeTextosEsperados::abaDadosBasicos());
    // The payment forms belong to a branch, so they are requested after the choice, with that
    // branch's id.
    QTRY_COMPARE(_form->estado().formasPagamentosFilial.size(), 1);
    const auto pedidos = _api.requestsTo(QStringLiteral("FormasPagamentos/FormasPagamentos"));
    QCOMPARE(pedidos.size(), 1);
    QCOMPARE(pedidos.at(0).query, QByteArray("idFilial=12"));

    // A second choice, even of the same branch, is refused and loads nothing.
    for (int i : {0, 1}) {
        // The combo has already moved to the new entry when the form refuses, so the form must put
        // it back; index 0 would otherwise leave another branch on show than the one in the state.
        chooseBranch(i);
        QCOMPARE(expectError(), NfeTextosEsperados::filialTravada());
        QCOMPARE(_form->estado().filialSelecionada->idFilial, 12);
        QCOMPARE(filial->currentText(), QStringLiteral("Loja Norte"));
    }
    QCOMPARE(_api.requestsTo(QStringLiteral("FormasPagamentos/FormasPagamentos")).size(), 1);

    // "Fechar" closes the sheet at once.
    QVERIFY(clickButton(openDialog(), NfeTextosEsperados::fechar()));
    QTRY_VERIFY(_sheetDone);
}

void NfeFormTest::noBranches()
{
    // Emptied before the sheet opens, so that the combo is filled from an employee without
    // branches.
    AppController::instance().funcionario->filiais.clear();
    openSheet();
    QCOMPARE(in<QComboBox>("filial")->count(), 0);
    QVERIFY(!in<QStackedWidget>("abas")->isVisible());
    // With no branch to choose the sections cannot appear, but the buttons stay, so the sheet can
    // still be closed.
    QVERIFY(findButton(openDialog(), NfeTextosEsperados::salvarTransmitir())->isVisible());
    QVERIFY(findButton(openDialog(), NfeTextosEsperados::salvarContinuar())->isVisible());
    QVERIFY(findButton(openDialog(), NfeTextosEsperados::fechar())->isVisible());
}

void NfeFormTest::navigationWrapsAndKeepsValues()
{
    openSheet();
    chooseBranch();
    // Typed before the round trip, to be compared after the first section has been left and
    // entered again.
    type(_form->natOpController, QStringLiteral("Venda de mercadoria"));
    QStringList vistos;
    for (int i = 0; i < 6; ++i) {
        vistos << in<QLabel>("tituloAba", page())->text();
        QTest::mouseClick(in<QToolButton>("proximaAba", page()), Qt::LeftButton);
    }
    // Six clicks see each section once, in the order of NfeRegras::abas(), and the sixth leads
    // back to the first.
    QCOMPARE(vistos, NfeRegras::abas());
    QCOMPARE(in<QLabel>("tituloAba", page())->text(), NfeTextosEsperados::abaDadosBasicos());
    // Going back from the first section wraps to the last one.
    QTest::mouseClick(in<QToolButton>("abaAnterior", page()), Qt::LeftButton);
    QCOMPARE(in<QLabel>("tituloAba", page())->text(), NfeTextosEsperados::abaTotais());
    QCOMPARE(_form->estado().abaAtual, NfeTextosEsperados::abaTotais());
    QTest::mouseClick(in<QToolButton>("proximaAba", page()), Qt::LeftButton);
    QCOMPARE(_form->natOpController->text(), QStringLiteral("Venda de mercadoria"));
    QCOMPARE(in<QToolButton>("proximaAba", page())->accessibleName(), NfeTextosEsperados::proximaAba());
}

void NfeFormTest::navigationByKeysKeepsTheButtonAndTellsTheSection_data()
{
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QString>("secao");
    // Both rows start on the first section: "next" leads to the second one, "previous" wraps to
    // the last.
    QTest::newRow("next") << "proximaAba" << NfeTextosEsperados::abaDestinatario();
    QTest::newRow("previous") << "abaAnterior" << NfeTextosEsperados::abaTotais();
}

// Space on a section's arrow: the same arrow of the section shown has the focus, and the
// section's name is told once.
void NfeFormTest::navigationByKeysKeepsTheButtonAndTellsTheSection()
{
    QFETCH(QString, botao);
    QFETCH(QString, secao);
    openSheet();
    chooseBranch();
    QWidget *sheet = _form->window();
    // Keyboard focus is given to the active window, so focusWidget() is of no use until the dialog
    // is active.
    sheet->activateWindow();
    QTRY_VERIFY(sheet->isActiveWindow());
    auto *seta = in<QToolButton>(qPrintable(botao), page());
    seta->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), seta);
    // Created after the focus has settled, so what it collects comes from the key press below.
    AnunciosOuvidos ouvidos;
    QTest::keyClick(seta, Qt::Key_Space);
    QCOMPARE(in<QLabel>("tituloAba", page())->text(), secao);
    // page() is now the new section, so this is another button with the same name: the focus has
    // moved from the arrow pressed to its counterpart. Without that it would stay on a widget no
    // longer shown.
    QCOMPARE(QApplication::focusWidget(), in<QToolButton>(qPrintable(botao), page()));
    QTRY_COMPARE(ouvidos.textos(), QStringList{secao});
    // The expected text is already there; waiting on gives a second announcement the time to
    // appear.
    QTest::qWait(600);
    QCOMPARE(ouvidos.textos(), QStringList{secao});
}

void NfeFormTest::failedLoadKeepsTypedForm_data()
{
    QTest::addColumn<QString>("rota");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("UFs") << "pessoas/ListaUfs" << NfeTextosEsperados::erroUfs();
    QTest::newRow("taxes") << "Impostos/Impostos" << NfeTextosEsperados::erroImpostos();
    QTest::newRow("units") << "produtos/UndVendas" << NfeTextosEsperados::erroUndVendas();
}

void NfeFormTest::failedLoadKeepsTypedForm()
{
    QFETCH(QString, rota);
    QFETCH(QString, mensagem);
    // The failing table answers late, once the user has typed.
    _api.on("GET", rota, FakeApi::Reply::fail(QStringLiteral("fora do ar")).after(300));
    // Opens without waiting for the tables, since one of them is going to fail.
    openSheet(false);
    chooseBranch();
    type(_form->natOpController, QStringLiteral("Remessa"));
    QCOMPARE(expectError(), mensagem);
    // A failed load must not close the sheet or reset it: the text and the branch entered before
    // the error are still there.
    QVERIFY(_form);
    QCOMPARE(_form->natOpController->text(), QStringLiteral("Remessa"));
    QCOMPARE(_form->estado().filialSelecionada->idFilial, 11);
    if (rota == QLatin1String("Impostos/Impostos"))
        QVERIFY(_form->estado().impostos.csons.isEmpty());
}

void NfeFormTest::headerDefaultsAndDates()
{
    openSheet();
    chooseBranch();
    // The operation type and indFinal start without a choice, while finNFe and indPres have a
    // default.
    QCOMPARE(in<QComboBox>("tpNF")->currentIndex(), -1);
    QCOMPARE(in<QComboBox>("finNFe")->currentText(), NfeTextosEsperados::nfeNormal());
    QCOMPARE(in<QComboBox>("indFinal")->currentIndex(), -1);
    QCOMPARE(in<QComboBox>("indPres")->currentText(), QStringLiteral("Opera\u00e7\u00e3o presencial"));
    // Position and stored code differ: the seventh entry carries 9.
    QCOMPARE(in<QComboBox>("indPres")->itemData(6).toInt(), 9);
    QCOMPARE(_form->dhEmiController->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    choose(in<QComboBox>("indFinal"), 1);
    QCOMPARE(_form->estado().indFinal, std::optional<int>(1));
    choose(in<QComboBox>("finNFe"), 1);
    // The state keeps the code and not the position: entry 1 stands for 4.
    QCOMPARE(_form->estado().finNFe, std::optional<int>(4));

    // "Data Emissão": a day at midnight.
    QTest::mouseClick(_form->dhEmiController, Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("seletorData"));
    // A day has to be picked before the choice can be confirmed.
    QVERIFY(!findButton(openDialog(), NfeTextosEsperados::ok())->isEnabled());
    openDialog()->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2027, 3, 3));
    QVERIFY(clickButton(openDialog(), NfeTextosEsperados::ok()));
    QTRY_COMPARE(_form->dhEmiController->text(), QStringLiteral("03/03/2027"));
    QCOMPARE(*_form->estado().dhEmi, QDateTime(QDate(2027, 3, 3), QTime(0, 0)));

    // "Data Emissão/Saida": a day, then a time.
    QTest::mouseClick(_form->dhSaiEntController, Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("seletorData"));
    openDialog()->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2026, 12, 25));
    QVERIFY(clickButton(openDialog(), NfeTextosEsperados::ok()));
    // This field takes two dialogs in turn; the time is asked for after the day has been
    // confirmed.
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("seletorHora"));
    openDialog()->findChild<QTimeEdit *>()->setTime(QTime(14, 5));
    QVERIFY(clickButton(openDialog(), NfeTextosEsperados::ok()));
    QTRY_COMPARE(_form->dhSaiEntController->text(), QStringLiteral("25/12/2026 14:05"));
    QCOMPARE(*_form->estado().dhSaiEnt, QDateTime(QDate(2026, 12, 25), QTime(14, 5)));

    // Cancelling the time picker changes nothing.
    QTest::mouseClick(_form->dhSaiEntController, Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("seletorData"));
    openDialog()->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2026, 1, 2));
    QVERIFY(clickButton(openDialog(), NfeTextosEsperados::ok()));
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("seletorHora"));
    // The new day, 02/01/2026, was already confirmed, but it is dropped together with the time, so
    // the field keeps both old parts.
    QVERIFY(clickButton(openDialog(), NfeTextosEsperados::cancelar()));
    QTRY_VERIFY(openDialog() && openDialog()->findChild<NfeForm *>());
    QCOMPARE(_form->dhSaiEntController->text(), QStringLiteral("25/12/2026 14:05"));

    // The complementary information keeps at most 5000 characters.
    _form->infCplController->setPlainText(QString(5003, u'a'));
    // The limit holds for text set from code as well: of 5003 characters the last three are cut.
    QCOMPARE(_form->infCplController->toPlainText().size(), 5000);
    QCOMPARE(_form->natOpController->maxLength(), 60);
}

void NfeFormTest::typeAndRecipientLockedByItems()
{
    withItem();
    auto *tipo = in<QComboBox>("tpNF");
    // While the note has an item, the combo offers just the note's own type.
    QCOMPARE(tipo->count(), 1);
    QCOMPARE(tipo->currentText(), NfeTextosEsperados::saida());
    // Index 0 is the exit type here, as it is the one entry left. Even choosing the current type
    // again is refused.
    choose(tipo, 0);
    const QString recusa = expectError();
    QCOMPARE(recusa.toUtf8(), NfeTextosEsperados::tipoTravado().toUtf8());
    QCOMPARE(_form->estado().tpNF, std::optional<int>(1));

    // The recipient cannot change, and the person form does not open.
    QVERIFY(!_form->definirDestinatario(pessoa("Outra", QStringLiteral("RJ"))));
    // The attempt through code was refused with false; the click on the field gives the message
    // instead of the person form.
    QTest::mouseClick(_form->destinatarioField, Qt::LeftButton);
    QCOMPARE(expectError(), NfeTextosEsperados::destinoTravado());
    QCOMPARE(_form->destinatarioField->text(), QStringLiteral("Maria"));

    // Deleting the item asks first; then both types are offered again.
    auto *excluir = _form->findChild<QToolButton *>(QStringLiteral("excluirProduto"));
    QTest::mouseClick(excluir, Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("confirmModal"));
    QCOMPARE(openDialog()->findChild<QLabel *>(QStringLiteral("modalTitle"))->text(),
             NfeTextosEsperados::perguntaExcluir(QStringLiteral("Caf\u00e9 Torrado")));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_VERIFY(_form->estado().itens.isEmpty());
    QCOMPARE(tipo->count(), 2);
    // With both types back in the combo, index 0 is the entry type again and is stored as 0.
    choose(tipo, 0);
    QCOMPARE(_form->estado().tpNF, std::optional<int>(0));
}

void NfeFormTest::pickerClosedKeepsCarrier()
{
    openSheet();
    chooseBranch();
    // A carrier needs no state, unlike the recipient, whose state decides the CFOP list.
    _form->definirTransportadora(pessoa("Transportes Rápidos", std::nullopt));
    QCOMPARE(_form->transportadoraField->text(), QStringLiteral("Transportes Rápidos"));
    QTest::mouseClick(_form->transportadoraField, Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->findChild<QWidget *>(QStringLiteral("pessoasForm")));
    // Closing the picker without a choice gives no person, and that must not overwrite the carrier
    // already set.
    QVERIFY(clickButton(openDialog(), QStringLiteral("Cancelar")));
    QTRY_VERIFY(openDialog() && openDialog()->findChild<NfeForm *>());
    QCOMPARE(_form->estado().transportadora->nome, std::optional<QString>(QStringLiteral("Transportes Rápidos")));
    QCOMPARE(_form->transportadoraField->text(), QStringLiteral("Transportes Rápidos"));
}

void NfeFormTest::volumesEntry()
{
    openSheet();
    chooseBranch();
    goTo(NfeTextosEsperados::abaFrete());
    QTest::mouseClick(in<QToolButton>("adicionarVolume"), Qt::LeftButton);
    // With all fields empty the net weight is the first check to fail, as in volumeChecks.
    QCOMPARE(expectError(), NfeTextosEsperados::pesoLiquidoInvalido());
    // The block that lists the volumes stays hidden while there are none. isVisibleTo looks at the
    // state below the form, which is why the freight section has to be the current one.
    QVERIFY(!in<QWidget>("volumes")->isVisibleTo(_form));

    _form->pesoLController->setText(QStringLiteral("1,5"));
    _form->pesoBController->setText(QStringLiteral("2"));
    QTest::mouseClick(in<QToolButton>("adicionarVolume"), Qt::LeftButton);
    QCOMPARE(expectError(), NfeTextosEsperados::quantidadeVolumesInvalida());
    // A refused entry keeps what was typed; the fields are cleared once a volume has been
    // accepted.
    QCOMPARE(_form->pesoLController->text(), QStringLiteral("1,5"));

    _form->qVolController->setText(QStringLiteral("3"));
    QTest::mouseClick(in<QToolButton>("adicionarVolume"), Qt::LeftButton);
    QTRY_COMPARE(_form->estado().volumesFrete.size(), 1);
    QVERIFY(_form->qVolController->text().isEmpty() && _form->pesoLController->text().isEmpty());
    QStringList linhas;
    // Hidden labels are left out, so the comparison covers the lines a user sees.
    for (auto *l : in<QWidget>("volumes")->findChildren<QLabel *>(QStringLiteral("linhaVolume")))
        if (!l->isHidden())
            linhas << l->text();
    // Weights show with a point and at least one decimal: "1,5" as 1.5 kg and "2" as 2.0 kg. Empty
    // texts still get their line.
    QCOMPARE(linhas, (QStringList{QStringLiteral("Quantidade: 3"), QStringLiteral("Esp\u00e9cie: "),
                                  QStringLiteral("Marca: "), QStringLiteral("Numera\u00e7\u00e3o: "),
                                  QStringLiteral("Peso L\u00edquido: 1.5 kg"), QStringLiteral("Peso Bruto: 2.0 kg")}));

    // Unlike a product, a volume is deleted without a question, so the list is empty right after
    // the click.
    QTest::mouseClick(in<QToolButton>("excluirVolume", in<QWidget>("volumes")), Qt::LeftButton);
    QVERIFY(_form->estado().volumesFrete.isEmpty());
    QVERIFY(!in<QWidget>("volumes")->isVisibleTo(_form));
}

void NfeFormTest::transportKinds()
{
    openSheet();
    chooseBranch();
    goTo(NfeTextosEsperados::abaFrete());
    choose(in<QComboBox>("modFrete"), 5);
    // The sixth entry stands for code 9, and the code is what the state keeps.
    QCOMPARE(_form->estado().modFrete, std::optional<int>(9));
    auto *placa = _form->placaController;
    auto *vagao = _form->vagaoController;
    auto *balsa = _form->balsaController;
    // Tells which of the three transport fields show. They exclude each other: text in one hides
    // the other two, and clearing it brings them back.
    auto visiveis = [&] {
        return QStringList{placa->isVisibleTo(_form) ? "placa" : "-", vagao->isVisibleTo(_form) ? "vagao" : "-",
                           balsa->isVisibleTo(_form) ? "balsa" : "-"}
            .join(u' ');
    };
    QCOMPARE(visiveis(), QStringLiteral("placa vagao balsa"));
    QTest::keyClicks(vagao, QStringLiteral("V1"));
    QCOMPARE(visiveis(), QStringLiteral("- vagao -"));
    vagao->clear();
    QCOMPARE(visiveis(), QStringLiteral("placa vagao balsa"));
    QTest::keyClicks(placa, QStringLiteral("ABC"));
    QCOMPARE(visiveis(), QStringLiteral("placa - -"));
    placa->clear();
    // Checked here because the plate has just been cleared; the field takes at most 7 characters.
    QCOMPARE(placa->maxLength(), 7);
    auto *uf = in<QComboBox>("ufVeiculo");
    // Two entries for three rows of the reply, since the two with id 35 share one.
    QCOMPARE(uf->count(), 2);
    QCOMPARE(uf->itemText(1), QStringLiteral("RJ"));
    // A vehicle state belongs to the plate, so choosing one hides the wagon and ferry fields even
    // though the plate is empty.
    choose(uf, 1);
    QCOMPARE(_form->estado().idUfVeiculo, std::optional<int>(33));
    QCOMPARE(visiveis(), QStringLiteral("placa - -"));
}

void NfeFormTest::freightField_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("mostrado");
    QTest::addColumn<double>("valor");
    QTest::newRow("comma") << "12,5" << "12,50" << 12.5;
    // A single point without a comma is the decimal one, so "12.5" is 12.5 and not 125.
    QTest::newRow("point is the decimal one") << "12.5" << "12,50" << 12.5;
    // When both signs occur the point separates thousands and is dropped, and the comma is the
    // decimal one. The result shows without a separator.
    QTest::newRow("thousands point, as the registration reads it") << "1.234,56" << "1234,56" << 1234.56;
    // Text that is no number counts as 0, and a value of 0 leaves the field empty.
    QTest::newRow("letters") << "abc" << "" << 0.0;
    QTest::newRow("zero") << "0" << "" << 0.0;
}

void NfeFormTest::freightField()
{
    QFETCH(QString, digitado);
    QFETCH(QString, mostrado);
    QFETCH(double, valor);
    openSheet();
    chooseBranch();
    goTo(NfeTextosEsperados::abaFrete());
    // Enter confirms the text: the value is stored and the field is written again in its own
    // format, "12,5" as "12,50".
    type(_form->freteController, digitado, true);
    QCOMPARE(_form->freteController->text(), mostrado);
    QCOMPARE(_form->estado().valorFrete, valor);
    // The note has no items, so the freight alone makes up its total.
    QCOMPARE(_form->estado().totalNota, valor);

    // "Totalizar" reads the field the same way when it was typed without Enter.
    type(_form->freteController, digitado);
    goTo(NfeTextosEsperados::abaTotais());
    QVERIFY(clickButton(_form, NfeTextosEsperados::totalizar()));
    QCOMPARE(_form->estado().valorFrete, valor);
    // Totalling reads the field but does not rewrite it, so the text stays as typed.
    QCOMPARE(_form->freteController->text(), digitado);
}

void NfeFormTest::itemRowEdits()
{
    withItem();
    goTo(NfeTextosEsperados::abaItens());
    // Adding an item resets the entry fields to an empty name, one unit and a price of zero, ready
    // for the next product.
    QCOMPARE(_form->produtoController->text(), QString());
    QCOMPARE(_form->quantidadeController->text(), QStringLiteral("1"));
    QCOMPARE(_form->precoController->text(), QStringLiteral("0,00"));
    // This reference serves the checks made before the edits; after each edit the item is fetched
    // from the state again.
    const auto &item = _form->estado().itens.at(0);
    // Priced from the first table 1 of the branch's block; one unit.
    QCOMPARE(item.preco, 10.9);
    QCOMPARE(item.cfop, std::optional<QString>(QStringLiteral("5405")));
    QCOMPARE(_form->estado().totalProdutos, 10.9);

    auto *row = _form->findChild<QWidget *>(QStringLiteral("item"));
    auto *preco = in("precoItem", row);
    auto *subtotal = in<QLabel>("subtotal", row);
    QCOMPARE(preco->text(), QStringLiteral("10,90"));
    // Typed without Enter and left: the old price shows again.
    type(preco, QStringLiteral("20"));
    // Moving the focus away stands for leaving the field without confirming, which discards the
    // typed 20.
    _form->natOpController->setFocus();
    QTRY_COMPARE(preco->text(), QStringLiteral("10,90"));
    QCOMPARE(_form->estado().itens.at(0).preco, 10.9);
    // Enter stores it, and the note's totals follow at once.
    type(in("quantidadeItem", row), QStringLiteral("2,5"), true);
    type(preco, QStringLiteral("4"), true);
    // 2.5 units at 4 make 10,00, and the note's totals change along with the row without a click
    // on "Totalizar".
    QCOMPARE(subtotal->text(), QStringLiteral("Subtotal: 10,00"));
    QCOMPARE(_form->estado().itens.at(0).quantidade, 2.5);
    QCOMPARE(_form->estado().totalProdutos, 10.0);
    QCOMPARE(_form->estado().totalNota, 10.0);
    // Any number is stored as typed, zero and negative ones included; text that is no
    // number is ignored.
    type(in("quantidadeItem", row), QStringLiteral("0"), true);
    QCOMPARE(_form->estado().itens.at(0).quantidade, 0.0);
    QCOMPARE(subtotal->text(), QStringLiteral("Subtotal: 0,00"));
    type(in("quantidadeItem", row), QStringLiteral("abc"), true);
    // The stored 0 stays, because "abc" was not read as a number.
    QCOMPARE(_form->estado().itens.at(0).quantidade, 0.0);
    type(in("quantidadeItem", row), QStringLiteral("2"), true);
    type(preco, QStringLiteral("-1,5"), true);
    QCOMPARE(_form->estado().itens.at(0).preco, -1.5);
    // 2 units at -1.5 make -3,00; the sign is carried through.
    QCOMPARE(subtotal->text(), QStringLiteral("Subtotal: -3,00"));
    type(preco, QStringLiteral("1.234,56"), true);
    // A thousands point makes the text unreadable for this field, so the earlier price stays, and
    // it shows again once the field is left.
    QCOMPARE(_form->estado().itens.at(0).preco, -1.5);
    _form->natOpController->setFocus();
    QTRY_COMPARE(preco->text(), QStringLiteral("-1,50"));

    // The CFOP drop-down offers the note's list.
    auto *cfop = in<QComboBox>("cfopProduto", row);
    // An exit note within SP offers the two in-state exit codes, 5102 and 5405. The combo shows
    // descriptions while the item stores the code.
    QCOMPARE(cfop->count(), 2);
    QCOMPARE(cfop->currentText(), QStringLiteral("Venda com ST"));
    choose(cfop, 0);
    QCOMPARE(_form->estado().itens.at(0).cfop, std::optional<QString>(QStringLiteral("5102")));
    in("nomeProduto", row)->setText(QStringLiteral("Caf\u00e9 especial"));
    QTest::keyClick(in("nomeProduto", row), Qt::Key_Return);
    QCOMPARE(_form->estado().itens.at(0).nomeProduto, QStringLiteral("Caf\u00e9 especial"));
}

void NfeFormTest::fiscalDialogCancelAndSave()
{
    withItem();
    openFiscal();
    QDialog *d = openDialog();
    QCOMPARE(in("aliquotaIcms", d)->text(), QStringLiteral("18,00"));
    QCOMPARE(in("aliquotaIcms", d)->accessibleName(), QStringLiteral("ICMS %"));
    auto *ipi = in<QComboBox>("idIPI", d);
    // "Nenhum" comes first, so the rows of the IPI table start at index 1.
    QCOMPARE(ipi->itemText(0), NfeTextosEsperados::nenhum());
    QCOMPARE(ipi->currentText(), QStringLiteral("Sa\u00edda n\u00e3o tributada"));
    QCOMPARE(in<QComboBox>("csosn", d)->currentText(), QStringLiteral("500"));
    // No CST is selected because adding the item does not copy the product's "200". This combo has
    // no "Nenhum" entry: index 1 is the second table row, whose null description shows as a
    // replacement text.
    QCOMPARE(in<QComboBox>("cbsCst", d)->currentIndex(), -1);
    QCOMPARE(in<QComboBox>("cbsCst", d)->itemText(1), NfeTextosEsperados::semDescricao());
    QCOMPARE(in<QComboBox>("unidadeVenda", d)->currentText(), QStringLiteral("KG"));

    // Every change is stored in the item at once, and "Cancelar" keeps it.
    choose(ipi, 1);
    QVERIFY(_form->estado().itens.at(0).idIPI.has_value());
    QVERIFY(_form->estado().itens.at(0).idIPI != std::optional<int>(53));
    // Remembered so that the check after "Cancelar" compares with the choice made here.
    const auto ipiEscolhido = _form->estado().itens.at(0).idIPI;
    in("aliquotaIcms", d)->clear();
    // The rate is gone from the item as soon as the field is empty, without Enter or "Salvar". An
    // empty field means no rate, not a rate of 0.
    QCOMPARE(_form->estado().itens.at(0).aliquotaIcms, std::optional<double>());
    type(in("aliquotaIva", d), QStringLiteral("4,5"));
    QCOMPARE(_form->estado().itens.at(0).aliquotaIva, std::optional<double>(4.5));
    // Becomes null when the dialog is destroyed, which is a later moment than its closing.
    QPointer<QDialog> cancelado(d);
    QVERIFY(clickButton(d, NfeTextosEsperados::cancelar()));
    QTRY_VERIFY(!cancelado); // the dialog is gone once its step has finished
    QCOMPARE(_form->estado().itens.at(0).idIPI, ipiEscolhido);
    QCOMPARE(_form->estado().itens.at(0).aliquotaIcms, std::optional<double>());
    QCOMPARE(_form->estado().itens.at(0).aliquotaIva, std::optional<double>(4.5));
    // The dialog opens again with what was stored.
    openFiscal();
    d = openDialog();
    // A missing rate shows as an empty field, while the stored 4.5 comes back as "4,50".
    QCOMPARE(in("aliquotaIcms", d)->text(), QString());
    QCOMPARE(in("aliquotaIva", d)->text(), QStringLiteral("4,50"));
    QVERIFY(clickButton(d, NfeTextosEsperados::cancelar()));

    // "Salvar" too: "Nenhum" stores none, a cleared rate none, a cleared text "".
    openFiscal();
    d = openDialog();
    choose(in<QComboBox>("idIPI", d), 0);
    in("aliquotaIcms", d)->clear();
    type(in("cbsAliquota", d), QStringLiteral("0,9"));
    in("ncm", d)->clear();
    // Index 0 is a real table row here, code "000", while in the IPI combo it means none.
    choose(in<QComboBox>("cbsCst", d), 0);
    choose(in<QComboBox>("idOrigemIcms", d), 1);
    QVERIFY(clickButton(d, NfeTextosEsperados::salvar()));
    // The save is awaited through one of its effects; the reference below is taken after that.
    QTRY_VERIFY(!_form->estado().itens.at(0).idIPI);
    const auto &item = _form->estado().itens.at(0);
    QCOMPARE(item.idIPI, std::optional<int>());
    QCOMPARE(item.aliquotaIcms, std::optional<double>());
    QCOMPARE(item.cbsAliquota, std::optional<double>(0.9));
    // A cleared text is stored as an empty string and a cleared rate as no value, so the two must
    // not be compared in the same way.
    QCOMPARE(item.ncm, std::optional<QString>(QString()));
    QCOMPARE(item.cbsCst, std::optional<QString>(QStringLiteral("000")));
    QCOMPARE(item.idOrigemIcms, std::optional<int>(1));
}

void NfeFormTest::looks()
{
    withItem();
    _form->natOpController->setText(QStringLiteral("Venda de mercadoria"));
    // Three steps from the first section lead to the items; the title check below confirms it
    // before the picture is taken.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(in<QToolButton>("proximaAba", page()), Qt::LeftButton);
    QCOMPARE(in<QLabel>("tituloAba", page())->text(), NfeTextosEsperados::abaItens());
    // An empty result would mean that no picture could be taken. How the sheet looks is not
    // compared here.
    QVERIFY(!grab(openDialog(), QStringLiteral("nfe_itens")).isEmpty());
    openFiscal();
    QVERIFY(!grab(openDialog(), QStringLiteral("nfe_dados_fiscais")).isEmpty());
    QVERIFY(clickButton(openDialog(), NfeTextosEsperados::cancelar()));
    QTRY_VERIFY(openDialog() && openDialog()->findChild<NfeForm *>());
    // One step back from the items is the freight section, which holds the volume fields.
    QTest::mouseClick(in<QToolButton>("abaAnterior", page()), Qt::LeftButton);
    _form->pesoLController->setText(QStringLiteral("1,5"));
    _form->pesoBController->setText(QStringLiteral("2"));
    _form->qVolController->setText(QStringLiteral("3"));
    QTest::mouseClick(in<QToolButton>("adicionarVolume"), Qt::LeftButton);
    QTRY_COMPARE(_form->estado().volumesFrete.size(), 1);
    QVERIFY(!grab(openDialog(), QStringLiteral("nfe_frete")).isEmpty());
    // Four steps from the freight section pass the last one and wrap round to the first.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(in<QToolButton>("proximaAba", page()), Qt::LeftButton);
    QVERIFY(!grab(openDialog(), QStringLiteral("nfe_dados_basicos")).isEmpty());
}

// As the class with Q_OBJECT sits in this .cpp file, its moc output is included below, after the
// full declaration.
TARVICO_TEST_MAIN(NfeFormTest)
#include "nfe_form_test.moc"
