/*
 * Tests the service-order form at two levels. The first group calls the OsRegras functions on a
 * plain OsFormState, without a window: section order, line checks, prices, file types, save checks
 * and the request body. The second opens the real form over a FakeApi and a FakeImagePicker,
 * clicks and types like a user, and compares widgets, state and the requests received. init()
 * registers default replies; a test needing others must register them before it opens the form,
 * because loading starts there. cleanup() closes what is left, so no form coroutine runs on into
 * the next test.
 */
#include "pages/erp/os_form.h"
#include "pages/erp/os_form_state.h"
#include "models/equipamento_os.h"
#include "models/veiculo_os.h"
#include "providers/app_controller.h"
#include "services/error_guard.h"
#include "widgets/register_dialog.h"
#include "fake_image_picker.h"
#include "test_support.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace TestSupport;
using Json = nlohmann::json;

namespace {

// The second technician has no name and is inactive. The form still offers this entry, under the
// text "Nome não encontrado", and a line can be given to id 4.
const char *const responsaveisJson = R"([{"idResponsavel": 3, "nome": "Carlos", "status": true},
                                         {"idResponsavel": 4, "nome": null, "status": false}])";
// One service has a price and the other has none. Neither price reaches the value field: choosing
// a service leaves what was typed there.
const char *const servicosJson = R"([{"idServico": 7, "nome": "Troca de tela", "preco": 99.0, "dataCadastro": null},
                                      {"idServico": 8, "nome": "Limpeza", "preco": null, "dataCadastro": null}])";

// Id 11 is the branch that produto() has prices for, and table 1 is the one its price is taken
// from. The profile decides which of the "Carro" and "Equipamento" sections exist; without a
// profile both do.
Filiais filial(std::optional<QString> perfil, std::optional<int> tabela = 1)
{
    Filiais f;
    f.idFilial = 11;
    f.perfilOs = std::move(perfil);
    f.idTabelaPrecoPdv = tabela;
    return f;
}

Pessoas pessoa(int id, const char *nome)
{
    Pessoas p;
    p.idPessoa = id;
    p.nome = QString::fromUtf8(nome);
    return p;
}

Responsavel responsavel(int id, const char *nome)
{
    Responsavel r;
    r.idResponsavel = id;
    r.nome = QString::fromUtf8(nome);
    return r;
}

// The name may be missing because the request body must then carry null as the line's main
// description, not an empty text.
Servico servico(int id, std::optional<QString> nome)
{
    Servico s;
    s.idServico = id;
    s.nome = std::move(nome);
    return s;
}

// A product with blocks for branches 99 and 11 (table 2 at 9,50 before table 1 at 10,90).
Produto produto(std::optional<QString> nome = QStringLiteral("Tela 6\""))
{
    // The order of the blocks is a trap for a lookup that takes the first match: the first block
    // would give 1,25, and the first table of branch 11 would give 9,50. Only matching both the
    // branch and its table gives 10,90.
    Json j = Json::parse(R"({"idProduto": 501, "idOrganizacao": 3, "eans": [],
      "tabelasPreco": [{"idEmpresa": 99, "tabelasPrecos": [{"idTabela": 1, "idFilial": 99, "preco": 1.25}]},
                       {"idEmpresa": 11, "tabelasPrecos": [{"idTabela": 2, "idFilial": 11, "preco": 9.5},
                                                           {"idTabela": 1, "idFilial": 11, "preco": 10.9}]}]})");
    // A missing name is sent as an explicit null, so reading the product has to cope with the key
    // being there without a text.
    j["nomeProduto"] = nome ? Json(nome->toStdString()) : Json(nullptr);
    return Produto::fromJson(j);
}

// An order to edit: branch 11, customer 115, technician 3, a service, two products, a photo.
Json osJson()
{
    // Several values are awkward on purpose: the second product is null in all but its own id, the
    // serial is null, the picture type is in upper case and the service price is a whole number.
    // The form has to turn them into 0, an empty text, "png" and 150.0 before it sends the order
    // back.
    return Json::parse(R"({
      "idOs": 112, "idFilial": 11, "idCliente": 115, "idTecnicoResponsavel": 3, "statusOs": "ANDAMENTO",
      "proximaRevisao": "2025-03-07T00:00:00", "placa": "ABC1D23", "serie": null, "km": "12000",
      "atendimento": "A-9", "descricaoProblemaRelatado": "Tela quebrada", "descricaoProblemaEncontrado": null,
      "obs": "Cliente aguarda",
      "servicos": [{"descricaoServicoAdicional": "com pel\u00edcula", "descricaoServicoPrincipal": null,
                    "idFilial": 11, "idOrganizacao": 3, "idOs": 112, "idOsServico": 501, "idServico": 7,
                    "preco": 150, "sequencia": 1, "tecnicoResponsavel": 3, "servico": "Troca de tela"}],
      "produtos": [{"idOsProduto": 601, "descricao": "Tela", "idProduto": 9, "qtd": 1.0, "preco": 250.0},
                   {"idOsProduto": 602, "descricao": null, "idProduto": null, "qtd": null, "preco": null}],
      "medias": [{"base64Content": "iVBORw0KGgo=", "key": "f1", "mimeType": "IMAGE/PNG"}]})");
}

// The default argument is evaluated at each call, so a test that changes its own copy of the JSON
// does not affect the others.
OS ordem(const Json &j = osJson()) { return OS::fromJson(j); }

// Together with the status a new OsFormState starts with, this is enough to pass the save checks.
// Tests begin here and take away or add the one thing they are about.
OsFormState estadoCompleto()
{
    OsFormState e;
    e.filialSelecionada = filial(QStringLiteral("CARRO"));
    e.cliente = pessoa(101, "Maria");
    e.responsavel = responsavel(3, "Carlos");
    return e;
}

// Lists the start and the section reached by each step, so the result has one name more than there
// are steps.
QString segue(const std::optional<QString> &perfil, QString secao, int passos, bool proxima)
{
    QStringList visitadas{secao};
    for (int i = 0; i < passos; ++i)
        visitadas << (secao = OsRegras::secaoVizinha(secao, perfil, proxima));
    return visitadas.join(QStringLiteral(" > "));
}

} // namespace

// QtTest runs all tests on one object, so the window, the fake API and the temporary folder are
// shared. The picker, _sheetDone and _result are renewed in init(), and _form is set by the tests
// that open the form.
class OsFormTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // Rules on the state alone.
    void sectionCycle_data();
    void sectionCycle();
    void sectionStepAfterBranchChange();
    void serviceLineChecks_data();
    void serviceLineChecks();
    void productLineChecks_data();
    void productLineChecks();
    void productPriceAndSubtotal();
    void mimeTable_data();
    void mimeTable();
    void saveChecks_data();
    void saveChecks();
    void orderBodyBytes();
    void editedOrderState();

    // The sheet.
    void onlyBranchBeforeChoice();
    void failedLoadsShowTheirTexts();
    void customerLockedByPlate();
    void serviceAndProductSections();
    void revisionDatePicker();
    void attachments();
    void unreadableFileReachesGuard();
    void largePhotoKeepsWindowResponsive();
    void createOrderPost();
    void editOrderPut();
    void editedOrderWithoutCustomerCloses();
    void storedTextsLongerThanTheirFields();
    void editedOrderWaitsForItsLoads();
    void customerChosenBeforeTheAnswerStays_data();
    void customerChosenBeforeTheAnswerStays();

private:
    void openSheet(std::optional<OS> os = std::nullopt);
    void chooseBranch(int index = 0);
    void goTo(const QString &secao);
    // Searches start at the page on show, so a name such as "proximaSecao" is resolved within the
    // section the user would see.
    QWidget *page() const { return _form->findChild<QStackedWidget *>(QStringLiteral("secoes"))->currentWidget(); }
    QString sectionTitle() const { return page()->findChild<QLabel *>(QStringLiteral("tituloSecao"))->text(); }
    void choose(QComboBox *combo, int index);
    QString expectDialog(const char *objectName, const QString &button);
    QString expectError() { return expectDialog("errorModal", QStringLiteral("OK")); }
    // The vehicle or equipment dialog on show, if any.
    QDialog *veiculos() const
    {
        // The sheet itself stays open beneath these dialogs, so they are looked for by type among
        // the children of _host. Hidden ones are passed over, since a closed dialog can remain a
        // child until its deletion is carried out.
        for (auto *d : _host.findChildren<RegisterDialog *>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
    void type(QLineEdit *field, const QString &text, bool enter = false);
    void fillForSave();
    QString writeImage(const QString &name, const QSize &size, const char *format, int quality = -1);

    FakeApi _api;
    QWidget _host;
    QTemporaryDir _dir;
    // Shared with ImagePicker through setForTesting(). The test keeps its own pointer to change
    // the answer between picks and to read how often the picker was opened.
    std::shared_ptr<FakeImagePicker> _picker;
    QPointer<OsForm> _form;
    // Tells a closed sheet from an open one. _result alone cannot, as it is empty both while the
    // sheet is open and after it was cancelled.
    bool _sheetDone = false;
    std::optional<bool> _result;
};

void OsFormTest::initTestCase()
{
    QVERIFY(_api.start());
    QVERIFY(_dir.isValid());
    _host.resize(1100, 900);
    _host.show();
    // The isVisible() checks hold only for widgets whose ancestors are shown, and typing needs a
    // window that can become active.
    QVERIFY(QTest::qWaitForWindowExposed(&_host));
}

// Starts a test from a logged-in user, no recorded requests and one default reply for each list
// the form or its dialogs load. A later on() for the same method and path takes the default's
// place, as the tests of failing and late replies rely on.
void OsFormTest::init()
{
    resetState();
    setLoggedIn();
    // Without this, requests of the previous test would be counted by the requestsTo() checks.
    _api.clear();
    _api.on("GET", QStringLiteral("OS/Responsaveis"), FakeApi::Reply::ok(Json::parse(responsaveisJson)));
    _api.on("GET", QStringLiteral("OS/Servicos"), FakeApi::Reply::ok(Json::parse(servicosJson)));
    _api.on("GET", QStringLiteral("pessoas/Pessoas"),
            FakeApi::Reply::ok(Json::parse(R"([{"idPessoa": 115, "nome": "Jo\u00e3o", "documento": "12345678909"}])")));
    _api.on("GET", QStringLiteral("OS/Modelos"), FakeApi::Reply::ok(Json::array()));
    _api.on("GET", QStringLiteral("OS/Fabricante"), FakeApi::Reply::ok(Json::array()));
    // The first plate is in lower case, so customerLockedByPlate can see that the form shows it as
    // received.
    _api.on("GET", QStringLiteral("OS/OSVeiculos"),
            FakeApi::Reply::ok(Json::parse(R"([{"idVeiculo": 1, "placa": "abc1d23", "dataCadastro": null},
                                              {"idVeiculo": 2, "placa": "XYZ9A88", "dataCadastro": null}])")));
    _api.on("GET", QStringLiteral("OS/OSEquipamentos"),
            FakeApi::Reply::ok(Json::parse(R"([{"idEquipamento": 5, "serie": "SN-1", "dataCadastro": null}])")));
    _picker = std::make_shared<FakeImagePicker>();
    ImagePicker::setForTesting(_picker);
    _sheetDone = false;
    _result.reset();
}

// A failed check leaves its dialogs open, so this has to work from any state: first close the
// dialogs, then wait for the form's coroutine, then have the widgets deleted.
void OsFormTest::cleanup()
{
    // A message or picker can lie over the sheet, so closing goes on until no dialog is found.
    while (auto *d = openDialog())
        d->done(0);
    // The coroutine writes to _sheetDone and _result of this shared object. If it were still
    // running, it could change them in the middle of the next test. Tests that opened no sheet
    // pass through the first half of the condition.
    QTRY_VERIFY(!_form || _sheetDone);
    // deleteLater() only posts an event. Sending these events now destroys the closed dialogs
    // before the next test searches the children of _host.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ImagePicker::setForTesting(nullptr);
}

// Launches the form and returns when both lists hold their two default entries, so that combo
// indexes can be used at once. The customer of an edited order may still be on its way then, hence
// the extra wait in the tests that need it. Tests whose lists fail or come late cannot use this
// helper, since its last wait would fail or hide the state they look at.
void OsFormTest::openSheet(std::optional<OS> os)
{
    // Everything goes in as a parameter, since a coroutine keeps its parameters but not the
    // captures of a lambda that has already been destroyed.
    auto runner = [](OsFormTest *t, std::optional<OS> o) -> QCoro::Task<> {
        t->_result = co_await OsForm::show(&t->_host, std::move(o));
        t->_sheetDone = true;
    };
    launch(runner(this, std::move(os)));
    QTRY_VERIFY(openDialog() && openDialog()->findChild<OsForm *>());
    _form = openDialog()->findChild<OsForm *>();
    QTRY_VERIFY(_form->estado().responsaveis.size() == 2 && _form->estado().servicos.size() == 2);
}

// Index 0 is "Loja Centro", whose profile leads to the vehicle section only. Index 1 is "Loja
// Norte", which has no profile and so shows vehicles and equipment.
void OsFormTest::chooseBranch(int index) { choose(_form->findChild<QComboBox *>(QStringLiteral("filial")), index); }

void OsFormTest::goTo(const QString &secao)
{
    // Nine clicks cover the longest cycle, the one without a profile. A title that never turns up
    // is reported by the comparison after the loop.
    for (int i = 0; i < 9 && sectionTitle() != secao; ++i)
        QTest::mouseClick(page()->findChild<QToolButton *>(QStringLiteral("proximaSecao")), Qt::LeftButton);
    QCOMPARE(sectionTitle(), secao);
}

// Acts like a user's choice: setCurrentIndex alone does not emit activated(), so the signal
// follows by hand.
void OsFormTest::choose(QComboBox *combo, int index)
{
    QVERIFY(combo);
    // A list that is shorter than expected, or not yet filled, is reported with the combo's name.
    QVERIFY2(index < combo->count(), qPrintable(combo->objectName()));
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

// Answers the next dialog of the given name and returns its message. On a timeout the returned
// text says which dialog was there instead, so the caller's QCOMPARE shows the cause. The message
// has to be read before the click, since the dialog is deleted afterwards.
QString OsFormTest::expectDialog(const char *objectName, const QString &button)
{
    QDialog *d = nullptr;
    if (!QTest::qWaitFor([&] { return (d = openDialog()) && d->objectName() == QLatin1String(objectName); }))
        return QStringLiteral("<no %1, but %2: %3>").arg(QLatin1String(objectName), openDialog() ? openDialog()->objectName() : QStringLiteral("none"), messageOf(openDialog()));
    const QString text = messageOf(d);
    clickButton(d, button);
    QPointer<QDialog> fechado(d);
    // Closed and gone: whatever awaited it has gone on.
    (void)QTest::qWaitFor([&] { return !fechado; });
    return text;
}

// Replaces the field's text through key events, not setText(), so that the field's validators,
// length limit and textEdited() signal take part as they do for a user. With enter set, Return
// follows, which is what makes the rows of added lines take a new value.
void OsFormTest::type(QLineEdit *field, const QString &text, bool enter)
{
    QVERIFY(field);
    // A widget in an inactive window does not really hold the focus, and the tests on leaving a
    // field depend on it being lost.
    if (!field->window()->isActiveWindow()) {
        field->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(field->window()));
    }
    field->setFocus();
    field->selectAll();
    // Typing an empty text would send no key at all and leave the old value; Backspace deletes the
    // selection instead.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
    if (enter)
        QTest::keyClick(field, Qt::Key_Return);
}

// Returns an empty path when saving fails, which a test can check before it uses the file. A
// quality of -1 means Qt's default for the format.
QString OsFormTest::writeImage(const QString &name, const QSize &size, const char *format, int quality)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(0x33, 0x66, 0x99));
    const QString path = _dir.filePath(name);
    if (!img.save(path, format, quality))
        return QString();
    return path;
}

// --- Rules -------------------------------------------------------------------------------

void OsFormTest::sectionCycle_data()
{
    // Each row walks eight steps from "Cliente". A profile leaves eight sections, so the ninth
    // name is "Cliente" again and proves that the cycle closes. Without a profile there are nine
    // sections, so the walk stops just before it closes: at "Anexos" forward and at "Carro"
    // backward.
    QTest::addColumn<std::optional<QString>>("perfil");
    QTest::addColumn<bool>("proxima");
    QTest::addColumn<QString>("esperado");
    const auto equip = std::optional<QString>(QStringLiteral("EQUIPAMENTO"));
    const auto carro = std::optional<QString>(QStringLiteral("CARRO"));
    const auto outro = std::optional<QString>(QStringLiteral("PADRAO"));
    const std::optional<QString> nenhum;
    QTest::newRow("equipment forward") << equip << true
        << "Cliente > Equipamento > Servi\u00e7os Executados > Produtos Utilizados > Problema Relatado > "
           "Problema Encontrado > Observa\u00e7\u00f5es > Anexos > Cliente";
    QTest::newRow("vehicle forward") << carro << true
        << "Cliente > Carro > Servi\u00e7os Executados > Produtos Utilizados > Problema Relatado > "
           "Problema Encontrado > Observa\u00e7\u00f5es > Anexos > Cliente";
    // A profile that is neither of the two known words must not drop both sections; it is treated
    // like "CARRO". The branch "Loja Centro" used in the sheet tests is such a case.
    QTest::newRow("other text acts as vehicle") << outro << true
        << "Cliente > Carro > Servi\u00e7os Executados > Produtos Utilizados > Problema Relatado > "
           "Problema Encontrado > Observa\u00e7\u00f5es > Anexos > Cliente";
    QTest::newRow("no profile forward") << nenhum << true
        << "Cliente > Carro > Equipamento > Servi\u00e7os Executados > Produtos Utilizados > Problema Relatado > "
           "Problema Encontrado > Observa\u00e7\u00f5es > Anexos";
    QTest::newRow("no profile backward") << nenhum << false
        << "Cliente > Anexos > Observa\u00e7\u00f5es > Problema Encontrado > Problema Relatado > Produtos Utilizados > "
           "Servi\u00e7os Executados > Equipamento > Carro";
    QTest::newRow("equipment backward") << equip << false
        << "Cliente > Anexos > Observa\u00e7\u00f5es > Problema Encontrado > Problema Relatado > Produtos Utilizados > "
           "Servi\u00e7os Executados > Equipamento > Cliente";
    QTest::newRow("vehicle backward") << carro << false
        << "Cliente > Anexos > Observa\u00e7\u00f5es > Problema Encontrado > Problema Relatado > Produtos Utilizados > "
           "Servi\u00e7os Executados > Carro > Cliente";
}

void OsFormTest::sectionCycle()
{
    QFETCH(std::optional<QString>, perfil);
    QFETCH(bool, proxima);
    QFETCH(QString, esperado);
    QCOMPARE(segue(perfil, QStringLiteral("Cliente"), 8, proxima), esperado);
}

void OsFormTest::sectionStepAfterBranchChange()
{
    // Standing on a section that the new branch's profile leaves out.
    const auto equip = std::optional<QString>(QStringLiteral("EQUIPAMENTO"));
    // A section that the profile leaves out stands in the same place as the one it keeps. From
    // "Carro" under "EQUIPAMENTO" the next step is therefore "Serviços Executados", passing over
    // "Equipamento", and the step back is "Cliente".
    const auto carro = std::optional<QString>(QStringLiteral("CARRO"));
    QCOMPARE(OsRegras::secaoVizinha(QStringLiteral("Carro"), equip, true), QStringLiteral("Servi\u00e7os Executados"));
    QCOMPARE(OsRegras::secaoVizinha(QStringLiteral("Carro"), equip, false), QStringLiteral("Cliente"));
    QCOMPARE(OsRegras::secaoVizinha(QStringLiteral("Equipamento"), carro, false), QStringLiteral("Cliente"));
    QCOMPARE(OsRegras::secaoVizinha(QStringLiteral("Equipamento"), carro, true), QStringLiteral("Servi\u00e7os Executados"));
}

void OsFormTest::serviceLineChecks_data()
{
    // The rows fix the order of the checks as well as their texts: value, then service, then
    // technician, then the length of the description. The first row lacks everything and must
    // still name the value.
    QTest::addColumn<QString>("valor");
    QTest::addColumn<bool>("comServico");
    QTest::addColumn<bool>("comResponsavel");
    QTest::addColumn<int>("tamanhoDescricao");
    QTest::addColumn<QString>("esperado"); // the failure, or the line's price
    QTest::newRow("letters first, even with nothing chosen") << "abc" << false << false << 0 << "Valor invalido";
    QTest::newRow("negative") << "-1" << true << true << 0 << "Valor invalido";
    QTest::newRow("empty value") << "" << true << true << 0 << "Valor invalido";
    // A point and a comma together are refused, while either alone is the decimal mark: "1234.50"
    // and "1234,50" both give 1234.5.
    QTest::newRow("thousands point") << "1.234,50" << true << true << 0 << "Valor invalido";
    QTest::newRow("no service") << "10" << false << true << 0 << "Servico nao selecionado";
    QTest::newRow("no technician") << "10" << true << false << 0 << "Responsavel nao selecionado";
    // 401 is the first length refused, and the "comma" row passes with exactly 400. The accents in
    // the expected text are separate combining characters; QString compares code units, so the
    // precomposed letters would not match.
    QTest::newRow("description too long") << "10" << true << true << 401
        << "O campo Descric\u0327a\u0303o Adicional deve ter no ma\u0301ximo 400 caracteres";
    QTest::newRow("comma") << "12,5" << true << true << 400 << "12,50";
    QTest::newRow("point") << "1234.50" << true << true << 0 << "1234,50";
    QTest::newRow("comma decimals") << "1234,50" << true << true << 0 << "1234,50";
    // A service may cost nothing, yet it may not be negative. Product lines differ here: they take
    // negative numbers too.
    QTest::newRow("zero") << "0" << true << true << 0 << "0,00";
}

void OsFormTest::serviceLineChecks()
{
    QFETCH(QString, valor);
    QFETCH(bool, comServico);
    QFETCH(bool, comResponsavel);
    QFETCH(int, tamanhoDescricao);
    QFETCH(QString, esperado);
    OsFormState e;
    e.valorServico = valor;
    if (comServico)
        e.servicoSelecionado = servico(7, QStringLiteral("Troca de tela"));
    if (comResponsavel)
        e.responsavelServico = responsavel(3, "Carlos");
    e.descricaoAdicional = QString(tamanhoDescricao, u'd');
    // novoServico only judges the inputs and gives either a failure text or a finished line. The
    // state changes in adicionarServico, so a refused line leaves what was typed in place.
    auto r = OsRegras::novoServico(e);
    if (const auto *erro = std::get_if<QString>(&r)) {
        QCOMPARE(*erro, esperado);
        return;
    }
    const auto linha = std::get<ServicoOSForm>(r);
    QCOMPARE(OsRegras::numero(linha.preco), esperado);
    OsRegras::adicionarServico(e, linha);
    // The inputs are emptied: the next line needs its value typed again.
    QCOMPARE(e.servicosOs.size(), 1);
    QCOMPARE(e.servicosOs.at(0).servico->idServico, 7);
    QCOMPARE(e.servicosOs.at(0).responsavel->idResponsavel, 3);
    QCOMPARE(e.valorServico, QString());
    QVERIFY(!e.servicoSelecionado && !e.responsavelServico && e.descricaoAdicional.isEmpty());
    // The value is now an empty text, not "0", so pressing the add button twice cannot store the
    // same service a second time.
    QCOMPARE(std::get<QString>(OsRegras::novoServico(e)), QStringLiteral("Valor invalido"));
}

void OsFormTest::productLineChecks_data()
{
    // The quantity is read before the price: the first row has both wrong and must name the
    // quantity. Unlike services, both numbers may be zero or negative here; only text that cannot
    // be read is refused.
    QTest::addColumn<QString>("quantidade");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("esperado"); // the failure, or "qtd x preco"
    QTest::newRow("bad quantity first") << "x" << "y" << "Quantidade inv\u00e1lida";
    QTest::newRow("zero quantity accepted") << "0" << "1" << "0,00 x 1,00";
    QTest::newRow("negative quantity accepted") << "-2" << "1" << "-2,00 x 1,00";
    QTest::newRow("zero price accepted") << "1" << "0" << "1,00 x 0,00";
    QTest::newRow("bad price") << "1" << "1.234,50" << "Pre\u00e7o inv\u00e1lido";
    QTest::newRow("empty price") << "1" << "" << "Pre\u00e7o inv\u00e1lido";
    QTest::newRow("negative price accepted") << "2,5" << "-1" << "2,50 x -1,00";
    QTest::newRow("comma") << "3" << "2,5" << "3,00 x 2,50";
}

void OsFormTest::productLineChecks()
{
    QFETCH(QString, quantidade);
    QFETCH(QString, valor);
    QFETCH(QString, esperado);
    OsFormState e;
    e.filialSelecionada = filial(std::nullopt);
    // Choosing a product sets the quantity and the price itself, so the values of the row have to
    // be written after it or they would be lost.
    OsRegras::escolherProduto(e, produto());
    e.quantidade = quantidade;
    e.valorProduto = valor;
    auto r = OsRegras::novoProduto(e);
    if (const auto *erro = std::get_if<QString>(&r)) {
        QCOMPARE(*erro, esperado);
        return;
    }
    const auto linha = std::get<ProdutoOSForm>(r);
    QCOMPARE(OsRegras::numero(linha.qtd) + QStringLiteral(" x ") + OsRegras::numero(linha.preco), esperado);
    QCOMPARE(linha.idProduto, 501);
    QCOMPARE(linha.descricao, QStringLiteral("Tela 6\""));
    OsRegras::adicionarProduto(e, linha);
    QVERIFY(!e.produtoSelecionado);
    QCOMPARE(e.produto, QString());
    // The fields return to values that can be read, "1" and "0,00". The missing product is what
    // marks the line as not ready, where the service inputs rely on an empty value.
    QCOMPARE(e.quantidade, QStringLiteral("1"));
    QCOMPARE(e.valorProduto, QStringLiteral("0,00"));
}

void OsFormTest::productPriceAndSubtotal()
{
    OsFormState e;
    e.filialSelecionada = filial(std::nullopt);
    // A product without a name gets a placeholder, and the placeholder is also stored as the
    // description of the line.
    OsRegras::escolherProduto(e, produto(std::nullopt));
    // The branch's block, its point-of-sale table (1), not the first table of the block.
    QCOMPARE(e.valorProduto, QStringLiteral("10,90"));
    QCOMPARE(e.quantidade, QStringLiteral("1"));
    QCOMPARE(e.produto, QStringLiteral("Nome n\u00e3o encontrado"));
    QCOMPARE(std::get<ProdutoOSForm>(OsRegras::novoProduto(e)).descricao, QStringLiteral("Nome n\u00e3o encontrado"));
    // From here on one link of the price lookup is missing at a time: the table in the block, the
    // branch's own table, then the branch's block. The result must be "0,00" and not the price of
    // some neighbouring table or of the product chosen before.
    e.filialSelecionada = filial(std::nullopt, 5); // no such table in the block
    OsRegras::escolherProduto(e, produto());
    QCOMPARE(e.valorProduto, QStringLiteral("0,00"));
    e.filialSelecionada = filial(std::nullopt, std::nullopt);
    OsRegras::escolherProduto(e, produto());
    QCOMPARE(e.valorProduto, QStringLiteral("0,00"));
    e.filialSelecionada->idFilial = 12; // no block for the branch
    e.filialSelecionada->idTabelaPrecoPdv = 1;
    OsRegras::escolherProduto(e, produto());
    QCOMPARE(e.valorProduto, QStringLiteral("0,00"));

    // The product is rounded to two decimals, since 0.1 times 0.2 is slightly more than 0.02 in
    // binary. 1000 times 1.5 is written "1500,00" without a thousands point, a mark that the
    // number fields would refuse on reading.
    QCOMPARE(OsRegras::subtotal(ProdutoOSForm{1, QStringLiteral("x"), 3.0, 2.5}), QStringLiteral("7,50"));
    QCOMPARE(OsRegras::subtotal(ProdutoOSForm{1, QStringLiteral("x"), 0.1, 0.2}), QStringLiteral("0,02"));
    QCOMPARE(OsRegras::subtotal(ProdutoOSForm{1, QStringLiteral("x"), 1000, 1.5}), QStringLiteral("1500,00"));
}

void OsFormTest::mimeTable_data()
{
    // The type is found from the path, and the extension to send is found from the type, not from
    // the file name. That is why .JPG and .jpeg both end as "jpe" and .tiff as "tif".
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QString>("extensao");
    QTest::newRow("JPG: the first jpeg extension") << "/fotos/photo.JPG" << "image/jpeg" << "jpe";
    QTest::newRow("jpeg") << "C:/x/a.jpeg" << "image/jpeg" << "jpe";
    QTest::newRow("png") << "/a/b.png" << "image/png" << "png";
    QTest::newRow("no extension") << "/a/foto" << "application/octet-stream" << "bin";
    QTest::newRow("unknown extension") << "/a/foto.xyz" << "application/octet-stream" << "bin";
    // Only the last part of the path may supply the extension; a search for the last point in the
    // whole path would take "d/foto" here.
    QTest::newRow("point only in a folder") << "/a.d/foto" << "application/octet-stream" << "bin";
    QTest::newRow("ends with a point") << "/a/foto." << "application/octet-stream" << "bin";
    QTest::newRow("video") << "/a/v.MOV" << "video/quicktime" << "mov";
    QTest::newRow("tiff") << "/a/scan.tiff" << "image/tiff" << "tif";
}

void OsFormTest::mimeTable()
{
    QFETCH(QString, caminho);
    QFETCH(QString, mime);
    QFETCH(QString, extensao);
    QCOMPARE(OsRegras::mimeDoCaminho(caminho), mime);
    // The extension is looked up from the expected type, so a row tests the two lookups
    // independently of each other.
    QCOMPARE(OsRegras::extensaoDoMime(mime), extensao);
    // A type the table lacks names itself, less its first point, in lower case.
    QCOMPARE(OsRegras::extensaoDoMime(QStringLiteral("Application/X.Custom.Kind")), QStringLiteral("application/xcustom.kind"));
    // Case must not matter: the stored order in osJson() names its picture type "IMAGE/PNG".
    QCOMPARE(OsRegras::extensaoDoMime(QStringLiteral("IMAGE/JPEG")), QStringLiteral("jpe"));
}

void OsFormTest::saveChecks_data()
{
    // "falta" tells saveChecks() what to spoil. The rows follow the order of the checks, since the
    // user sees only the first failure; the "cliente" row also lacks a status to show that the
    // customer is asked for first.
    QTest::addColumn<QString>("falta");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("nothing: branch first") << "tudo" << "Selecione uma filial";
    QTest::newRow("customer") << "cliente" << "Selecione um cliente";
    QTest::newRow("no status") << "status" << "Selecione um status";
    QTest::newRow("empty status") << "statusVazio" << "Selecione um status";
    // The accent is a combining character after a plain "a". The text must be written the same way
    // here, because the comparison does no normalisation.
    QTest::newRow("technician") << "responsavel" << "Selecione um responsa\u0301vel";
    QTest::newRow("km too long") << "km" << "O campo KM deve ter no ma\u0301ximo 50 caracteres";
    QTest::newRow("plate and serial") << "ambos" << "A OS s\u00f3 pode ser criada para veiculo ou equipamentos";
    // The number in the message counts from 1: the incomplete line is appended after a good one,
    // so it is number 2.
    QTest::newRow("line without its service") << "linha"
        << "O servi\u00e7o 2 da OS n\u00e3o foi encontrado entre os servi\u00e7os e respons\u00e1veis cadastrados: "
           "remova-o antes de registrar";
    QTest::newRow("km of 50, plate only: saves") << "nada" << "";
}

void OsFormTest::saveChecks()
{
    QFETCH(QString, falta);
    QFETCH(QString, esperado);
    OsFormState e = estadoCompleto();
    // The base state sits right at the limits: 50 characters of KM, a plate without a serial, one
    // complete service. Each branch below then pushes it over a single edge, such as the 51st
    // character or a serial beside the plate.
    e.km = QString(50, u'9');
    e.placa = QStringLiteral("ABC1D23");
    e.servicosOs = {ServicoOSForm{servico(7, QStringLiteral("Troca")), responsavel(3, "Carlos"), QString(), 1.0}};
    if (falta == QLatin1String("tudo")) {
        e.filialSelecionada.reset();
        e.cliente.reset();
        e.responsavel.reset();
    } else if (falta == QLatin1String("cliente")) {
        e.cliente.reset();
        e.status.reset();
    } else if (falta == QLatin1String("status")) {
        e.status.reset();
    } else if (falta == QLatin1String("statusVazio")) {
        e.status = QString();
    } else if (falta == QLatin1String("responsavel")) {
        e.responsavel.reset();
    } else if (falta == QLatin1String("km")) {
        e.km = QString(51, u'9');
    } else if (falta == QLatin1String("ambos")) {
        e.serie = QStringLiteral("SN1");
    } else if (falta == QLatin1String("linha")) {
        // This line has its service but no technician. The same message covers either half being
        // absent.
        e.servicosOs.append(ServicoOSForm{servico(8, QStringLiteral("Limpeza")), std::nullopt, QString(), 1.0});
    }
    // No failure comes back as an empty optional, which value_or turns into the empty text of the
    // last row.
    QCOMPARE(OsRegras::primeiraFalha(e).value_or(QString()), esperado);
}

// Compares the body as text, so the order of the keys and the written form of the numbers count
// too, not just the values. The edge values are chosen to show how each kind of absence is
// written.
void OsFormTest::orderBodyBytes()
{
    OsFormState e = estadoCompleto();
    e.status = QStringLiteral("ABERTA");
    // KM is free text and goes out as typed, with the space in it.
    e.km = QStringLiteral("12 000");
    e.atendimento = QStringLiteral("A-1");
    e.placa = QStringLiteral("ABC1D23");
    e.observacoes = QStringLiteral("linha 1\nlinha \"2\"");
    e.problemaRelatado = QStringLiteral("N\u00e3o liga");
    e.proximaRevisao = QDateTime(QDate(2026, 12, 14), QTime(0, 0));
    e.produtosOs = {ProdutoOSForm{9, QStringLiteral("Tela"), 3.0, 3.5}, ProdutoOSForm{10, QStringLiteral("Cola"), 0.5, 2.0}};
    // The technicians of the lines are 4 and 3 while the order itself has 3, so a mix-up between
    // the two would show. The second service has no name and must send null, whereas its empty
    // extra description stays an empty text.
    e.servicosOs = {ServicoOSForm{servico(7, QStringLiteral("Troca de tela")), responsavel(4, "Bia"), QStringLiteral("r\u00e1pido"), 150.0},
                    ServicoOSForm{servico(8, std::nullopt), responsavel(3, "Carlos"), QString(), 12.5}};
    ImageData foto;
    foto.bytes = QByteArray("\x89PNG", 4);
    foto.base64 = foto.bytes.toBase64();
    foto.extensao = QStringLiteral("png");
    e.imagens = {foto};
    // "sequencia" starts at 1 in each list, and the 7 passed to corpoOS comes out as
    // "idFuncionarioEmissao". Doubles keep their decimal point, as in 3.0. The mixed capitals of
    // "statusOS", "Serie" and "ProximaRevisao" are part of the expected bytes.
    const std::string esperado =
        R"({"idFilial":11,"idCliente":101,"idTecnicoResponsavel":3,"statusOS":"ABERTA","idTabelaPrecosProdutos":1,)"
        R"("idFuncionarioEmissao":7,"obs":"linha 1\nlinha \"2\"","descricaoProblemaEncontrado":"",)"
        "\"descricaoProblemaRelatado\":\"N\xc3\xa3o liga\","
        R"("placa":"ABC1D23","Serie":"","atendimento":"A-1","km":"12 000","ProximaRevisao":"2026-12-14T00:00:00.000",)"
        R"("produtos":[{"descricao":"Tela","idProduto":9,"preco":3.5,"qtd":3.0,"sequencia":1},)"
        R"({"descricao":"Cola","idProduto":10,"preco":2.0,"qtd":0.5,"sequencia":2}],)"
        "\"servicos\":[{\"descricaoServicoPrincipal\":\"Troca de tela\",\"descricaoServicoAdicional\":\"r\xc3\xa1pido\","
        R"("idServico":7,"preco":150.0,"sequencia":1,"tecnicoResponsavel":4},)"
        R"({"descricaoServicoPrincipal":null,"descricaoServicoAdicional":"","idServico":8,"preco":12.5,"sequencia":2,"tecnicoResponsavel":3}],)"
        R"("imagens":[{"base64":"iVBORw==","extensao":"png"}]})";
    QCOMPARE(QByteArray::fromStdString(OsRegras::corpoOS(e, 7).dump()), QByteArray::fromStdString(esperado));

    // No revision date and a branch without a price table: nulls. A date-time read in UTC keeps its Z.
    e.proximaRevisao.reset();
    // Without a price table the key stays in the body with null, rather than being left out.
    e.filialSelecionada->idTabelaPrecoPdv.reset();
    auto corpo = OsRegras::corpoOS(e, 7);
    QVERIFY(corpo["ProximaRevisao"].is_null());
    QVERIFY(corpo["idTabelaPrecosProdutos"].is_null());
    // The text ends in Z, so the time must be kept as UTC. Written without the Z, the same digits
    // would mean local time to a reader.
    e.proximaRevisao = OsRegras::lerRevisao(QStringLiteral("2025-03-07T03:00:00Z"));
    QCOMPARE(OsRegras::corpoOS(e, 7)["ProximaRevisao"].get<std::string>(), std::string("2025-03-07T03:00:00.000Z"));
    // After the first product is removed, the other goes as the first.
    e.produtosOs.removeFirst();
    // The second product now has "sequencia" 1: the number is worked out from the position when
    // the body is built, so removing a line leaves no gap.
    QCOMPARE(OsRegras::corpoOS(e, 7)["produtos"].dump(),
             std::string(R"([{"descricao":"Cola","idProduto":10,"preco":2.0,"qtd":0.5,"sequencia":1}])"));
    QCOMPARE(OsRegras::caminho(std::nullopt), QStringLiteral("OS/OS"));
    // An edit differs from a new order in its path only by the id in the query.
    QCOMPARE(OsRegras::caminho(ordem()), QStringLiteral("OS/OS?idOS=112"));
}

void OsFormTest::editedOrderState()
{
    OsFormState e;
    // The lists have to be filled before carregarOS, which finds the branch, the technicians and
    // the services by id in them.
    e.filiais = AppController::instance().funcionario->filiais;
    e.responsaveis = {responsavel(3, "Carlos"), responsavel(4, "Bia")};
    e.servicos = {servico(7, QStringLiteral("Troca de tela"))};
    Json j = osJson();
    // The copied line points to service 99, which was not loaded. It is kept, without a service,
    // so that both lines remain visible to the user; the save check then asks for its removal.
    j["servicos"].push_back(j["servicos"][0]);
    j["servicos"][1]["idServico"] = 99; // not among the loaded services
    OsRegras::carregarOS(e, ordem(j));
    QCOMPARE(e.filialSelecionada->idFilial, 11);
    QCOMPARE(e.responsavel->idResponsavel, 3);
    QCOMPARE(e.status, std::optional<QString>(QStringLiteral("ANDAMENTO")));
    // One stored date feeds two fields: a text in day/month/year order to show, and a date-time
    // that is sent back.
    QCOMPARE(e.dataRevisao, QStringLiteral("07/03/2025"));
    QCOMPARE(OsRegras::iso(*e.proximaRevisao), QStringLiteral("2025-03-07T00:00:00.000"));
    QCOMPARE(e.placa, QStringLiteral("ABC1D23"));
    QCOMPARE(e.serie, QString());
    QCOMPARE(e.km, QStringLiteral("12000"));
    QCOMPARE(e.problemaEncontrado, QString());
    QCOMPARE(e.observacoes, QStringLiteral("Cliente aguarda"));
    QCOMPARE(e.servicosOs.size(), 2);
    QCOMPARE(e.servicosOs[0].servico->idServico, 7);
    QCOMPARE(e.servicosOs[0].preco, 150.0);
    QCOMPARE(e.servicosOs[0].descricaoServicoAdicional, QStringLiteral("com pel\u00edcula"));
    QVERIFY(!e.servicosOs[1].servico);
    QCOMPARE(e.produtosOs.size(), 2);
    // The nulls of the second product become 0 and an empty text, since a line of the form has no
    // way to hold "unknown".
    QCOMPARE(e.produtosOs[1].idProduto, 0);
    QCOMPARE(e.produtosOs[1].descricao, QString());
    QCOMPARE(e.produtosOs[1].qtd, 0.0);
    QCOMPARE(e.imagens.size(), 1);
    QCOMPARE(e.imagens[0].extensao, QStringLiteral("png"));
    QCOMPARE(e.imagens[0].bytes, QByteArray("\x89PNG\r\n\x1a\n", 8));
    QCOMPARE(e.imagens[0].base64, QByteArray("iVBORw0KGgo="));

    // No revision date; a status none of the six; a technician and a branch not loaded; a
    // photo that is not base64 is kept as it came.
    j = osJson();
    // The order is loaded into the state that already holds the first one. The empty results below
    // therefore also show that carregarOS clears old values when it finds no new ones.
    j["proximaRevisao"] = nullptr;
    j["statusOs"] = nullptr;
    j["idTecnicoResponsavel"] = 77;
    j["idFilial"] = 99;
    j["medias"][0]["base64Content"] = "***";
    OsRegras::carregarOS(e, ordem(j));
    QVERIFY(!e.proximaRevisao);
    QCOMPARE(e.dataRevisao, QString());
    QVERIFY(!e.status && !e.responsavel && !e.filialSelecionada);
    // The text is held apart from the decoded bytes, so a picture that cannot be decoded is still
    // sent back unchanged when the order is saved.
    QCOMPARE(e.imagens[0].base64, QByteArray("***"));
    QVERIFY(e.imagens[0].bytes.isEmpty());
    // The form in which the date is shown is not a form in which it is read: lerRevisao gives
    // nothing for it.
    QVERIFY(!OsRegras::lerRevisao(QStringLiteral("07/03/2025")));
}

// --- The sheet ---------------------------------------------------------------------------

void OsFormTest::onlyBranchBeforeChoice()
{
    openSheet();
    QVERIFY(!_form->findChild<QStackedWidget *>(QStringLiteral("secoes"))->isVisible());
    QVERIFY(_form->findChild<QComboBox *>(QStringLiteral("filial"))->isVisible());
    auto *sheet = openDialog();
    QVERIFY(findButton(sheet, QStringLiteral("Cancelar"))->isVisible());
    QVERIFY(findButton(sheet, QStringLiteral("Registrar OS"))->isVisible());
    // With no branch and no customer only the first check speaks.
    clickButton(sheet, QStringLiteral("Registrar OS"));
    QCOMPARE(expectError(), QStringLiteral("Selecione uma filial"));
    // A refused save must stop before the network.
    QCOMPARE(_api.requestsTo(QStringLiteral("OS/OS")).size(), 0);

    chooseBranch(0);
    QVERIFY(_form->findChild<QStackedWidget *>(QStringLiteral("secoes"))->isVisible());
    QCOMPARE(sectionTitle(), QStringLiteral("Cliente"));
    QCOMPARE(_form->statusField->currentText(), QStringLiteral("Or\u00e7amento"));
    // The technician without a name appears under a placeholder, and the one marked inactive is
    // offered like the other.
    QStringList tecnicos;
    for (int i = 0; i < _form->responsavelField->count(); ++i)
        tecnicos << _form->responsavelField->itemText(i);
    QCOMPARE(tecnicos, (QStringList{QStringLiteral("Carlos"), QStringLiteral("Nome n\u00e3o encontrado")}));
    // Stepping back from the first section wraps around to the last. Two steps forward from there
    // lead over "Cliente" to "Carro".
    QTest::mouseClick(page()->findChild<QToolButton *>(QStringLiteral("secaoAnterior")), Qt::LeftButton);
    QCOMPARE(sectionTitle(), QStringLiteral("Anexos"));
    QTest::mouseClick(page()->findChild<QToolButton *>(QStringLiteral("proximaSecao")), Qt::LeftButton);
    QTest::mouseClick(page()->findChild<QToolButton *>(QStringLiteral("proximaSecao")), Qt::LeftButton);
    // "Loja Centro" has the profile "PADRAO": vehicles. Without a customer, only the hint.
    QCOMPARE(sectionTitle(), QStringLiteral("Carro"));
    QVERIFY(page()->findChild<QLabel *>(QStringLiteral("selecioneCliente"))->isVisible());
    QVERIFY(!_form->placaField->isVisible());
    // Another branch (no profile) keeps the section; the next step follows its profile.
    chooseBranch(1);
    // "Carro" belongs to both branches' cycles. The difference shows in the next step, which would
    // have skipped "Equipamento" under the first branch.
    QCOMPARE(sectionTitle(), QStringLiteral("Carro"));
    QTest::mouseClick(page()->findChild<QToolButton *>(QStringLiteral("proximaSecao")), Qt::LeftButton);
    QCOMPARE(sectionTitle(), QStringLiteral("Equipamento"));
    QVERIFY(page()->findChild<QLabel *>(QStringLiteral("selecioneCliente"))->isVisible());

    clickButton(openDialog(), QStringLiteral("Cancelar"));
    QTRY_VERIFY(_sheetDone);
    // Cancelling gives no result at all, which a caller can tell from the true of a saved order.
    QVERIFY(!_result);
}

void OsFormTest::failedLoadsShowTheirTexts()
{
    // The two replies fail in different ways, one with a message from the API and one as a plain
    // 500. The user gets the form's own text in both cases, so "sem acesso" must not appear.
    _api.on("GET", QStringLiteral("OS/Responsaveis"), FakeApi::Reply::fail(QStringLiteral("sem acesso")));
    _api.on("GET", QStringLiteral("OS/Servicos"), FakeApi::Reply::raw(500, "erro"));
    // openSheet() would wait here for two lists that never fill, so the form is launched directly.
    auto runner = [](OsFormTest *t) -> QCoro::Task<> {
        t->_result = co_await OsForm::show(&t->_host, std::nullopt);
        t->_sheetDone = true;
    };
    launch(runner(this));
    QCOMPARE(expectError(), QStringLiteral("Ocorreu um erro ao tentar buscar os Responsaveis"));
    // The services are asked only once that dialog has closed.
    QCOMPARE(expectError(), QStringLiteral("Ocorreu um erro ao tentar buscar os Servicos"));
    QTRY_VERIFY(openDialog() && openDialog()->findChild<OsForm *>());
    _form = openDialog()->findChild<OsForm *>();
    // The failed loads do not close a new order's form; it stays open with empty lists. The
    // services were asked for once, so there was no silent second try.
    QVERIFY(_form->estado().responsaveis.isEmpty() && _form->estado().servicos.isEmpty());
    QCOMPARE(_api.requestsTo(QStringLiteral("OS/Servicos")).size(), 1);
}

void OsFormTest::customerLockedByPlate()
{
    openSheet();
    chooseBranch(1); // "Loja Norte": no profile, vehicles and equipment
    _form->definirCliente(pessoa(101, "Maria"));
    QCOMPARE(_form->clienteField->text(), QStringLiteral("Maria"));
    goTo(QStringLiteral("Carro"));
    QVERIFY(_form->placaField->isVisible());
    // The plate comes from the customer's vehicles: the record picked, as received.
    QTest::mouseClick(_form->placaField, Qt::LeftButton);
    QTRY_VERIFY(veiculos() && veiculos()->findChildren<QToolButton *>(QStringLiteral("escolher")).size() == 2);
    // The customer's id limits the search, and the empty plate asks for all of that customer's
    // vehicles.
    QCOMPARE(_api.requestsTo(QStringLiteral("OS/OSVeiculos")).value(0).query, QByteArray("idCliente=101&placa="));
    veiculos()->findChildren<QToolButton *>(QStringLiteral("escolher")).value(0)->click();
    QTRY_COMPARE(_form->placaField->text(), QStringLiteral("abc1d23"));
    QTRY_VERIFY(!veiculos());
    // Found while its section is on show, since page() changes with the section. The pointer is
    // used again further down, after the form has returned to "Carro".
    auto *limpar = page()->findChild<QToolButton *>(QStringLiteral("limpar"));
    QVERIFY(limpar->isVisible());

    // With a plate, tapping "Cliente" does nothing.
    goTo(QStringLiteral("Cliente"));
    QTest::mouseClick(_form->clienteField, Qt::LeftButton);
    // Nothing is expected to happen, so there is no condition to wait for. settle() gives a form
    // that opened by mistake the time to appear before the check.
    QVERIFY(settle());
    QVERIFY(!openDialog()->findChild<QWidget *>(QStringLiteral("pessoasForm")));

    // The equipment dialog closed without a pick leaves the serial empty.
    goTo(QStringLiteral("Equipamento"));
    QTest::mouseClick(_form->serieField, Qt::LeftButton);
    QTRY_COMPARE(_api.requestsTo(QStringLiteral("OS/OSEquipamentos")).size(), 1);
    QCOMPARE(_api.requestsTo(QStringLiteral("OS/OSEquipamentos")).value(0).query, QByteArray("idCliente=101&serie="));
    QTRY_VERIFY(veiculos());
    clickButton(veiculos(), QStringLiteral("Fechar"));
    QTRY_VERIFY(!veiculos());
    QCOMPARE(_form->serieField->text(), QString());
    goTo(QStringLiteral("Carro"));
    // Removing the plate unlocks the customer. While a plate is set, another customer could not be
    // chosen, as the vehicle was picked from the first one's list.
    QTest::mouseClick(limpar, Qt::LeftButton);
    QCOMPARE(_form->placaField->text(), QString());
    QVERIFY(!limpar->isVisible());
    // Cleared: the person form opens, and closing it without a person leaves no customer.
    goTo(QStringLiteral("Cliente"));
    QTest::mouseClick(_form->clienteField, Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->findChild<QWidget *>(QStringLiteral("pessoasForm")));
    clickButton(openDialog(), QStringLiteral("Cancelar"));
    // The form had Maria until now, so an empty customer shows that the cancelled search replaced
    // the value instead of leaving it.
    QTRY_VERIFY(!_form->estado().cliente);
    QCOMPARE(_form->clienteField->text(), QString());
}

void OsFormTest::serviceAndProductSections()
{
    openSheet();
    chooseBranch(0);
    goTo(QStringLiteral("Servi\u00e7os Executados"));
    // A fresh form shows "0", which is a valid price. After a line has been added the field is
    // empty, and the next line needs a value of its own.
    QCOMPARE(_form->valorServicoField->text(), QStringLiteral("0"));
    // Letters: "Valor invalido" before anything else.
    type(_form->valorServicoField, QStringLiteral("abc"));
    QTest::mouseClick(page()->findChild<QToolButton *>(QStringLiteral("adicionarServico")), Qt::LeftButton);
    QCOMPARE(expectError(), QStringLiteral("Valor invalido"));
    choose(_form->servicoField, 0);
    // Index 1 is the technician without a name, so the stored line must carry id 4 and not depend
    // on the shown text.
    choose(_form->responsavelServicoField, 1);
    // Choosing a service leaves the value as typed.
    QCOMPARE(_form->valorServicoField->text(), QStringLiteral("abc"));
    type(_form->valorServicoField, QStringLiteral("12,5"));
    type(_form->descricaoAdicionalField, QStringLiteral("com pelicula"));
    // "com pelicula" has 12 characters with its space.
    QCOMPARE(page()->findChild<QLabel *>(QStringLiteral("contador"))->text(), QStringLiteral("12/400"));
    QTest::mouseClick(page()->findChild<QToolButton *>(QStringLiteral("adicionarServico")), Qt::LeftButton);
    QTRY_COMPARE(_form->estado().servicosOs.size(), 1);
    QCOMPARE(_form->valorServicoField->text(), QString());
    QCOMPARE(_form->servicoField->currentIndex(), -1);
    // The state changes first and the row is built after it, so the row needs its own wait.
    QTRY_VERIFY(page()->findChild<QWidget *>(QStringLiteral("servicoOs")));
    auto *row = page()->findChild<QWidget *>(QStringLiteral("servicoOs"));
    QCOMPARE(row->findChild<QLineEdit *>(QStringLiteral("codigoServico"))->text(), QStringLiteral("7"));
    QCOMPARE(row->findChild<QLineEdit *>(QStringLiteral("precoServico"))->text(), QStringLiteral("12,50"));
    QCOMPARE(row->findChild<QLineEdit *>(QStringLiteral("nomeServico"))->text(), QStringLiteral("Troca de tela"));
    QCOMPARE(row->findChild<QLineEdit *>(QStringLiteral("adicionalServico"))->text(), QStringLiteral("com pelicula"));
    QCOMPARE(_form->estado().servicosOs[0].responsavel->idResponsavel, 4);
    // The edit goes into the state through Return, and the form stores the number 20, not the
    // text.
    type(row->findChild<QLineEdit *>(QStringLiteral("precoServico")), QStringLiteral("20"), true);
    QCOMPARE(_form->estado().servicosOs[0].preco, 20.0);
    QTest::mouseClick(row->findChild<QToolButton *>(QStringLiteral("removerServico")), Qt::LeftButton);
    QCOMPARE(expectDialog("confirmModal", QStringLiteral("Cancelar")), QStringLiteral("Deseja realmente remover o servi\u00e7o Troca de tela ?"));
    QCOMPARE(_form->estado().servicosOs.size(), 1);

    goTo(QStringLiteral("Produtos Utilizados"));
    // Quantity and price appear only while a product is chosen, and they vanish again once the
    // line is added.
    QVERIFY(!_form->quantidadeField->isVisible());
    _form->definirProduto(produto());
    QCOMPARE(_form->produtoField->text(), QStringLiteral("Tela 6\""));
    QCOMPARE(_form->valorProdutoField->text(), QStringLiteral("10,90"));
    QCOMPARE(_form->quantidadeField->text(), QStringLiteral("1"));
    QVERIFY(_form->quantidadeField->isVisible());
    // A quantity of 0 is a line like any other.
    type(_form->quantidadeField, QStringLiteral("0"));
    QTest::mouseClick(page()->findChild<QToolButton *>(QStringLiteral("adicionarProduto")), Qt::LeftButton);
    QTRY_COMPARE(_form->estado().produtosOs.size(), 1);
    QVERIFY(!openDialog() || openDialog()->objectName() != QStringLiteral("errorModal"));
    QCOMPARE(_form->estado().produtosOs[0].qtd, 0.0);
    QVERIFY(!_form->quantidadeField->isVisible());
    QCOMPARE(_form->valorProdutoField->text(), QStringLiteral("0,00"));
    QTRY_VERIFY(page()->findChild<QWidget *>(QStringLiteral("produtoOs")));
    auto *produtoRow = page()->findChild<QWidget *>(QStringLiteral("produtoOs"));
    auto *subtotal = produtoRow->findChild<QLabel *>(QStringLiteral("subtotal"));
    QCOMPARE(subtotal->text(), QStringLiteral("Subtotal: 0,00"));
    // In the row, zero and negative numbers are taken as well; text that does not read is not.
    const struct { const char *digitado; double qtd; const char *subtotal; } edicoes[] = {
        {"-2", -2.0, "Subtotal: -21,80"},
        {"abc", -2.0, "Subtotal: -21,80"},
        {"0", 0.0, "Subtotal: 0,00"},
    };
    // The cases run in order on one row at price 10,90. -2 gives -21,80; "abc" then has to leave
    // that quantity and subtotal in place; 0 brings the subtotal back to 0,00.
    for (const auto &e : edicoes) {
        type(produtoRow->findChild<QLineEdit *>(QStringLiteral("quantidadeProduto")), QString::fromLatin1(e.digitado), true);
        QCOMPARE(_form->estado().produtosOs[0].qtd, e.qtd);
        QCOMPARE(subtotal->text(), QString::fromLatin1(e.subtotal));
    }
    type(produtoRow->findChild<QLineEdit *>(QStringLiteral("precoProduto")), QStringLiteral("-1"), true);
    QCOMPARE(_form->estado().produtosOs[0].preco, -1.0);
    // Typed one after the other, 3 and 2,5 must both count in the subtotal: 7,50.
    type(produtoRow->findChild<QLineEdit *>(QStringLiteral("quantidadeProduto")), QStringLiteral("3"), true);
    type(produtoRow->findChild<QLineEdit *>(QStringLiteral("precoProduto")), QStringLiteral("2,5"), true);
    QCOMPARE(subtotal->text(), QStringLiteral("Subtotal: 7,50"));
    // Typed without Enter, then focus elsewhere: the stored quantity comes back.
    auto *quantidade = produtoRow->findChild<QLineEdit *>(QStringLiteral("quantidadeProduto"));
    type(quantidade, QStringLiteral("9"));
    // Makes sure that the field had the focus; otherwise the next line would take none away, and
    // nothing would bring the old value back.
    QVERIFY(quantidade->hasFocus());
    produtoRow->findChild<QLineEdit *>(QStringLiteral("nomeProduto"))->setFocus();
    QTRY_COMPARE(quantidade->text(), QStringLiteral("3,00"));
    QCOMPARE(subtotal->text(), QStringLiteral("Subtotal: 7,50"));
    QCOMPARE(_form->estado().produtosOs[0].qtd, 3.0);
    type(produtoRow->findChild<QLineEdit *>(QStringLiteral("nomeProduto")), QStringLiteral("Tela nova"), true);
    QCOMPARE(_form->estado().produtosOs[0].descricao, QStringLiteral("Tela nova"));
    // The question must name the edited description, "Tela nova", not the product's original name.
    QTest::mouseClick(produtoRow->findChild<QToolButton *>(QStringLiteral("removerProduto")), Qt::LeftButton);
    QCOMPARE(expectDialog("confirmModal", QStringLiteral("Confirmar")), QStringLiteral("Deseja realmente excluir o produto Tela nova ?"));
    QTRY_COMPARE(_form->estado().produtosOs.size(), 0);
}

void OsFormTest::revisionDatePicker()
{
    openSheet(ordem());
    QTRY_VERIFY(_form->estado().cliente);
    QCOMPARE(_form->dataRevisaoField->text(), QStringLiteral("07/03/2025"));
    QTest::mouseClick(_form->dataRevisaoField, Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("seletorData"));
    auto *calendario = openDialog()->findChild<QCalendarWidget *>();
    // The stored day lies before today: the calendar opens on today, its first day.
    QCOMPARE(calendario->selectedDate(), QDate::currentDate());
    // Days before today cannot be chosen, so a stored day in the past cannot be the calendar's
    // starting point either.
    QCOMPARE(calendario->minimumDate(), QDate::currentDate());
    QCOMPARE(calendario->maximumDate(), QDate(3000, 1, 1));
    // Worked out from today, because a fixed date would one day fall below the calendar's minimum.
    const QDate escolhido = QDate::currentDate().addDays(10);
    calendario->setSelectedDate(escolhido);
    clickButton(openDialog(), QStringLiteral("OK"));
    QTRY_COMPARE(_form->dataRevisaoField->text(), escolhido.toString(QStringLiteral("dd/MM/yyyy")));
    // A day chosen here is midnight without a zone mark, the same form as the dates of stored
    // orders.
    QCOMPARE(OsRegras::iso(*_form->estado().proximaRevisao), escolhido.toString(Qt::ISODate) + QStringLiteral("T00:00:00.000"));
}

void OsFormTest::attachments()
{
    // The two files differ in type, so the later checks can tell by the extension which picture is
    // where in the list.
    const QString png = writeImage(QStringLiteral("a.png"), QSize(300, 200), "PNG");
    const QString jpg = writeImage(QStringLiteral("photo.JPG"), QSize(640, 480), "JPG");
    QVERIFY(!png.isEmpty() && !jpg.isEmpty());
    openSheet();
    chooseBranch(0);
    goTo(QStringLiteral("Anexos"));
    QVERIFY(page()->findChild<QLabel *>(QStringLiteral("aviso"))->isVisible());
    QCOMPARE(page()->findChild<QLabel *>(QStringLiteral("aviso"))->text(), QStringLiteral("Nenhuma imagem selecionada."));

    _picker->answer = {png, jpg};
    clickButton(page(), QStringLiteral("Selecionar Imagens"));
    QTRY_COMPARE(_form->estado().imagens.size(), 2);
    QTRY_VERIFY(!_form->escolhendoImagens());
    QCOMPARE(_form->estado().imagens[0].extensao, QStringLiteral("png"));
    QCOMPARE(_form->estado().imagens[1].extensao, QStringLiteral("jpe"));
    QFile f(jpg);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The photo is sent byte for byte as it lies on disk. Decoding and saving it again would
    // change its bytes, even at the same size.
    QCOMPARE(_form->estado().imagens[1].base64, f.readAll().toBase64());
    QTRY_COMPARE(page()->findChildren<QLabel *>(QStringLiteral("imagem")).size(), 2);
    QVERIFY(!page()->findChild<QLabel *>(QStringLiteral("aviso"))->isVisible());
    QVERIFY(!_form->estado().imagens[1].miniatura.isNull());
    grab(openDialog(), QStringLiteral("os_form_anexos"));

    // Closing the picker without a choice changes nothing; a second pick appends.
    _picker->answer = {};
    clickButton(page(), QStringLiteral("Selecionar Imagens"));
    // The count is awaited before escolhendoImagens(), which can still be false because the pick
    // has not begun. Together the two waits mean begun and finished.
    QTRY_COMPARE(_picker->opened, 2);
    QTRY_VERIFY(!_form->escolhendoImagens());
    QCOMPARE(_form->estado().imagens.size(), 2);

    auto cards = page()->findChildren<QLabel *>(QStringLiteral("imagem"));
    QTest::mouseClick(cards[0]->findChild<QToolButton *>(QStringLiteral("removerImagem")), Qt::LeftButton);
    QCOMPARE(expectDialog("confirmModal", QStringLiteral("Cancelar")), QStringLiteral("Deseja realmente excluir essa imagem?"));
    QCOMPARE(_form->estado().imagens.size(), 2);
    // The cards are looked up again after the first question, so the test does not rely on the old
    // widgets still being there.
    cards = page()->findChildren<QLabel *>(QStringLiteral("imagem"));
    QTest::mouseClick(cards[0]->findChild<QToolButton *>(QStringLiteral("removerImagem")), Qt::LeftButton);
    QCOMPARE(expectDialog("confirmModal", QStringLiteral("Confirmar")), QStringLiteral("Deseja realmente excluir essa imagem?"));
    QTRY_COMPARE(_form->estado().imagens.size(), 1);
    // The first card was removed, so the JPEG, second until now, is the one that remains.
    QCOMPARE(_form->estado().imagens[0].extensao, QStringLiteral("jpe"));
    QTRY_COMPARE(page()->findChildren<QLabel *>(QStringLiteral("imagem")).size(), 1);
}

void OsFormTest::unreadableFileReachesGuard()
{
    const QString png = writeImage(QStringLiteral("b.png"), QSize(20, 20), "PNG");
    openSheet();
    chooseBranch(0);
    goTo(QStringLiteral("Anexos"));
    // The readable file comes first. If pictures were added one by one as they are read, it would
    // already be in the list when the second file fails.
    _picker->answer = {png, _dir.filePath(QStringLiteral("sumiu.jpg"))};
    clickButton(page(), QStringLiteral("Selecionar Imagens"));
    QTRY_COMPARE(_picker->opened, 1);
    QTRY_VERIFY(!_form->escolhendoImagens());
    QVERIFY(settle());
    // None of that pick is kept; the failure is logged as uncaught.
    QCOMPARE(_form->estado().imagens.size(), 0);
    QFile log(ErrorGuard::logFilePath());
    // The picker is opened from a click handler that has no caller to report to, so the log is the
    // place where the failure can be seen.
    QTRY_VERIFY(log.exists());
    ErrorGuard::flushLog();
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(log.readAll());
    QVERIFY2(texto.contains(QStringLiteral("Uncaught Error: Exception: N\u00e3o foi poss\u00edvel ler o arquivo ")), qPrintable(texto));
    QVERIFY(texto.contains(QStringLiteral("sumiu.jpg")));
}

void OsFormTest::largePhotoKeepsWindowResponsive()
{
    // A 20 MB photo: noise does not compress, so the JPEG is as big as a camera's.
    QImage img(5200, 3900, QImage::Format_RGB32);
    // A fixed start value makes the same noise, and so about the same file size, on each run. The
    // sum wraps around as unsigned arithmetic does. Dropping the low 8 bits uses the better mixed
    // upper part of the generator and leaves 24 bits for the colour, beneath a full alpha byte.
    quint32 x = 12345;
    for (int y = 0; y < img.height(); ++y) {
        auto *linha = reinterpret_cast<quint32 *>(img.scanLine(y));
        for (int i = 0; i < img.width(); ++i) {
            x = x * 1664525u + 1013904223u;
            linha[i] = 0xff000000u | (x >> 8);
        }
    }
    const QString caminho = _dir.filePath(QStringLiteral("grande.jpg"));
    QVERIFY(img.save(caminho, "JPG", 95));
    // Frees about 81 MB (5200 x 3900 pixels of 4 bytes) before the form loads its own copy.
    img = QImage();
    const qint64 tamanho = QFileInfo(caminho).size();
    // A smaller file would make the pause limit easy to meet and the test worthless, so the size
    // is a precondition.
    QVERIFY2(tamanho >= 20 * 1000 * 1000, qPrintable(QString::number(tamanho)));

    openSheet();
    chooseBranch(0);
    goTo(QStringLiteral("Anexos"));
    _picker->answer = {caminho};

    // The longest gap between ticks of a 5 ms timer while the photo is read and added.
    QElapsedTimer relogio;
    qint64 ultimo = 0, maiorPausa = 0;
    QTimer tique;
    tique.setInterval(5);
    // While the window's thread is busy no tick arrives, and the whole delay shows as the gap
    // before the next one. Ticks at 100 ms and 340 ms count as a pause of 240 ms, which still
    // passes.
    connect(&tique, &QTimer::timeout, this, [&] {
        const qint64 agora = relogio.elapsed();
        maiorPausa = std::max(maiorPausa, agora - ultimo);
        ultimo = agora;
    });
    relogio.start();
    tique.start();
    clickButton(page(), QStringLiteral("Selecionar Imagens"));
    // The limit is generous because the total time is not what is judged; only the longest pause
    // is.
    QTRY_VERIFY_WITH_TIMEOUT(_form->estado().imagens.size() == 1 && !_form->escolhendoImagens(), 30000);
    // Waiting for the card keeps the making and showing of the small picture inside the measured
    // time.
    QTRY_COMPARE(page()->findChildren<QLabel *>(QStringLiteral("imagem")).size(), 1);
    const qint64 total = relogio.elapsed();
    tique.stop();
    qInfo("20 MB photo (%lld bytes) added in %lld ms; longest event-loop pause %lld ms", tamanho, total, maiorPausa);
    QCOMPARE(_form->estado().imagens[0].bytes.size(), tamanho);
    QVERIFY2(maiorPausa < 250, qPrintable(QString::number(maiorPausa)));
}

// Fills in a complete order by way of the widgets. The values come back in the expected body of
// createOrderPost, so a change here needs the same change there.
void OsFormTest::fillForSave()
{
    chooseBranch(0);
    _form->definirCliente(pessoa(101, "Maria"));
    choose(_form->statusField, 2);   // "Aberta"
    choose(_form->responsavelField, 0);
    type(_form->atendimentoField, QStringLiteral("A-1"));
    goTo(QStringLiteral("Carro"));
    type(_form->kmField, QStringLiteral("12000"));
    goTo(QStringLiteral("Servi\u00e7os Executados"));
    // Index 1 is service 8, "Limpeza", and index 0 below is technician 3.
    choose(_form->servicoField, 1);
    choose(_form->responsavelServicoField, 0);
    type(_form->valorServicoField, QStringLiteral("80"));
    QTest::mouseClick(page()->findChild<QToolButton *>(QStringLiteral("adicionarServico")), Qt::LeftButton);
    QTRY_COMPARE(_form->estado().servicosOs.size(), 1);
    goTo(QStringLiteral("Produtos Utilizados"));
    _form->definirProduto(produto());
    type(_form->quantidadeField, QStringLiteral("3"));
    // Replaces the 10,90 that choosing the product filled in; the body must carry the typed price.
    type(_form->valorProdutoField, QStringLiteral("3,5"));
    QTest::mouseClick(page()->findChild<QToolButton *>(QStringLiteral("adicionarProduto")), Qt::LeftButton);
    QTRY_COMPARE(_form->estado().produtosOs.size(), 1);
    goTo(QStringLiteral("Problema Relatado"));
    _form->problemaRelatadoField->setFocus();
    // Inserts at the cursor like typed text, without depending on a key for the accented letter.
    _form->problemaRelatadoField->insertPlainText(QStringLiteral("N\u00e3o liga"));
    goTo(QStringLiteral("Anexos"));
    _picker->answer = {writeImage(QStringLiteral("c.png"), QSize(2, 1), "PNG")};
    clickButton(page(), QStringLiteral("Selecionar Imagens"));
    QTRY_COMPARE(_form->estado().imagens.size(), 1);
}

void OsFormTest::createOrderPost()
{
    _api.on("POST", QStringLiteral("OS/OS"), FakeApi::Reply::ok(Json::parse(R"({"idOs": 900})")));
    openSheet();
    fillForSave();
    // Both a plate and a serial: refused.
    _form->definirVeiculo([] { VeiculoOs v; v.placa = QStringLiteral("ABC1D23"); return v; }());
    // A plate and a serial exclude each other in the save check, not in these setters, which is
    // why both can be set here.
    _form->definirEquipamento([] { EquipamentoOS e; e.serie = QStringLiteral("SN1"); return e; }());
    clickButton(_form->window(), QStringLiteral("Registrar OS"));
    QCOMPARE(expectError(), QStringLiteral("A OS s\u00f3 pode ser criada para veiculo ou equipamentos"));
    // An equipment without a serial empties the field again, leaving an order for the vehicle
    // alone.
    _form->definirEquipamento(EquipamentoOS{});
    // "Cancelar" on the question sends nothing.
    clickButton(_form->window(), QStringLiteral("Registrar OS"));
    QCOMPARE(expectDialog("confirmModal", QStringLiteral("Cancelar")), QStringLiteral("Deseja realmente registrar a OS ?"));
    QCOMPARE(_api.requestsTo(QStringLiteral("OS/OS")).size(), 0);

    clickButton(_form->window(), QStringLiteral("Registrar OS"));
    expectDialog("confirmModal", QStringLiteral("Confirmar"));
    const QString sucesso = expectDialog("successModal", QStringLiteral("Fechar"));
    QCOMPARE(sucesso, QStringLiteral("OS cadastrada com sucesso"));
    QTRY_VERIFY(_sheetDone);
    QCOMPARE(_result, std::optional<bool>(true));

    const auto pedidos = _api.requestsTo(QStringLiteral("OS/OS"));
    // Four presses of the button gave one request: the refused and the cancelled attempt sent
    // nothing.
    QCOMPARE(pedidos.size(), 1);
    QCOMPARE(pedidos[0].method, QByteArray("POST"));
    QCOMPARE(pedidos[0].query, QByteArray());
    // The ordered form keeps the keys as they were sent; a sorted JSON object would hide a change
    // in their order.
    const auto body = pedidos[0].orderedJson();
    // The expected base64 is taken from the file, since the bytes of a PNG depend on the encoder
    // that wrote it.
    QFile png(_dir.filePath(QStringLiteral("c.png")));
    QVERIFY(png.open(QIODevice::ReadOnly));
    const std::string esperado =
        R"({"idFilial":11,"idCliente":101,"idTecnicoResponsavel":3,"statusOS":"ABERTA","idTabelaPrecosProdutos":1,)"
        R"("idFuncionarioEmissao":7,"obs":"","descricaoProblemaEncontrado":"",)"
        "\"descricaoProblemaRelatado\":\"N\xc3\xa3o liga\","
        R"("placa":"ABC1D23","Serie":"","atendimento":"A-1","km":"12000","ProximaRevisao":null,)"
        R"("produtos":[{"descricao":"Tela 6\"","idProduto":501,"preco":3.5,"qtd":3.0,"sequencia":1}],)"
        R"("servicos":[{"descricaoServicoPrincipal":"Limpeza","descricaoServicoAdicional":"","idServico":8,"preco":80.0,)"
        R"("sequencia":1,"tecnicoResponsavel":3}],"imagens":[{"base64":")"
        + png.readAll().toBase64().toStdString() + R"(","extensao":"png"}]})";
    QCOMPARE(QByteArray::fromStdString(body.dump()), QByteArray::fromStdString(esperado));
}

void OsFormTest::editOrderPut()
{
    // The first save is meant to fail, to show that nothing entered is lost. The reply is replaced
    // before the second try.
    _api.on("PUT", QStringLiteral("OS/OS"), FakeApi::Reply::fail(QStringLiteral("indispon\u00edvel")));
    openSheet(ordem());
    QTRY_VERIFY(_form->estado().cliente);
    // The order stores only the customer's id, so the name needs one request, with that id.
    const auto busca = _api.requestsTo(QStringLiteral("pessoas/Pessoas"));
    QCOMPARE(busca.size(), 1);
    QCOMPARE(busca[0].query, QByteArray("idCliente=115"));
    QCOMPARE(_form->clienteField->text(), QStringLiteral("Jo\u00e3o"));
    QCOMPARE(_form->statusField->currentText(), QStringLiteral("Andamento"));
    QCOMPARE(_form->responsavelField->currentText(), QStringLiteral("Carlos"));
    QCOMPARE(_form->atendimentoField->text(), QStringLiteral("A-9"));
    QCOMPARE(_form->findChild<QComboBox *>(QStringLiteral("filial"))->currentText(), QStringLiteral("Loja Centro"));
    goTo(QStringLiteral("Carro"));
    QCOMPARE(_form->placaField->text(), QStringLiteral("ABC1D23"));
    QCOMPARE(_form->kmField->text(), QStringLiteral("12000"));
    goTo(QStringLiteral("Produtos Utilizados"));
    QCOMPARE(page()->findChildren<QWidget *>(QStringLiteral("produtoOs")).size(), 2);
    goTo(QStringLiteral("Observa\u00e7\u00f5es"));
    QCOMPARE(_form->observacoesField->toPlainText(), QStringLiteral("Cliente aguarda"));
    _form->observacoesField->setFocus();
    // The text is extended and not replaced: "!" must come after the stored words, wherever the
    // cursor was.
    _form->observacoesField->moveCursor(QTextCursor::End);
    QTest::keyClicks(_form->observacoesField, QStringLiteral("!"));
    goTo(QStringLiteral("Anexos"));
    QCOMPARE(page()->findChildren<QLabel *>(QStringLiteral("imagem")).size(), 1);
    // Goes back through several sections to take their pictures. The body compared below shows
    // that walking about changes no data.
    goTo(QStringLiteral("Cliente"));
    grab(_form->window(), QStringLiteral("os_form_cliente"));
    goTo(QStringLiteral("Servi\u00e7os Executados"));
    grab(_form->window(), QStringLiteral("os_form_servicos"));
    goTo(QStringLiteral("Produtos Utilizados"));
    grab(_form->window(), QStringLiteral("os_form_produtos"));

    clickButton(_form->window(), QStringLiteral("Registrar OS"));
    expectDialog("confirmModal", QStringLiteral("Confirmar"));
    QCOMPARE(expectError(), QStringLiteral("Ocorreu um erro ao tentar atualizar a OS"));
    // The sheet stays with everything; a second try sends the same body.
    QVERIFY(!_sheetDone);
    QCOMPARE(_form->estado().imagens.size(), 1);
    _api.on("PUT", QStringLiteral("OS/OS"), FakeApi::Reply::ok(nullptr));
    clickButton(_form->window(), QStringLiteral("Registrar OS"));
    expectDialog("confirmModal", QStringLiteral("Confirmar"));
    QCOMPARE(expectDialog("successModal", QStringLiteral("Fechar")), QStringLiteral("OS atualizada com sucesso"));
    QTRY_VERIFY(_sheetDone);
    QCOMPARE(_result, std::optional<bool>(true));

    const auto pedidos = _api.requestsTo(QStringLiteral("OS/OS"));
    QCOMPARE(pedidos.size(), 2);
    QCOMPARE(pedidos[1].method, QByteArray("PUT"));
    QCOMPARE(pedidos[1].query, QByteArray("idOS=112"));
    // Equal bytes mean that the failed attempt did not add, drop or renumber a line in the state.
    QCOMPARE(pedidos[0].body, pedidos[1].body);
    const auto body = pedidos[1].orderedJson();
    // The literal is split after \xad because a hex escape takes as many hex digits as follow, and
    // the "c" of "cula" is one. The second product goes out with the zeros and the empty text that
    // loading gave it in place of nulls, and the whole price 150 is written 150.0.
    const std::string esperado =
        R"({"idFilial":11,"idCliente":115,"idTecnicoResponsavel":3,"statusOS":"ANDAMENTO","idTabelaPrecosProdutos":1,)"
        R"("idFuncionarioEmissao":7,"obs":"Cliente aguarda!","descricaoProblemaEncontrado":"",)"
        R"("descricaoProblemaRelatado":"Tela quebrada","placa":"ABC1D23","Serie":"","atendimento":"A-9","km":"12000",)"
        R"("ProximaRevisao":"2025-03-07T00:00:00.000",)"
        R"("produtos":[{"descricao":"Tela","idProduto":9,"preco":250.0,"qtd":1.0,"sequencia":1},)"
        R"({"descricao":"","idProduto":0,"preco":0.0,"qtd":0.0,"sequencia":2}],)"
        "\"servicos\":[{\"descricaoServicoPrincipal\":\"Troca de tela\",\"descricaoServicoAdicional\":\"com pel\xc3\xad" "cula\","
        R"("idServico":7,"preco":150.0,"sequencia":1,"tecnicoResponsavel":3}],)"
        R"("imagens":[{"base64":"iVBORw0KGgo=","extensao":"png"}]})";
    QCOMPARE(QByteArray::fromStdString(body.dump()), QByteArray::fromStdString(esperado));
}

void OsFormTest::editedOrderWithoutCustomerCloses()
{
    // An empty list is a successful reply, yet for an order that names a customer it counts as a
    // failed search.
    _api.on("GET", QStringLiteral("pessoas/Pessoas"), FakeApi::Reply::ok(Json::array()));
    openSheet(ordem());
    QCOMPARE(expectError(), QStringLiteral("Ocorreu um erro ao tentar buscar o Cliente"));
    QTRY_VERIFY(_sheetDone);
    // The sheet closed by itself, so there is no result, as after "Cancelar". Only the sheet goes:
    // the window beneath stays.
    QVERIFY(!_result);
    QVERIFY(_host.isVisible());
}

void OsFormTest::storedTextsLongerThanTheirFields()
{
    // Typing stops at 50, but a longer stored KM is shown whole, stops the save at its check
    // and is never sent cut; a long stored "Atendimento" goes back whole.
    Json j = osJson();
    // 51 characters, one above the limit, with a different last digit, so that a text cut at 50 is
    // not mistaken for the whole.
    const QString km = QString(50, u'9') + QStringLiteral("1");
    const QString atendimento = QString(55, u'A');
    j["km"] = km.toStdString();
    j["atendimento"] = atendimento.toStdString();
    _api.on("PUT", QStringLiteral("OS/OS"), FakeApi::Reply::ok(nullptr));
    openSheet(ordem(j));
    QTRY_VERIFY(_form->estado().cliente);
    QCOMPARE(_form->atendimentoField->text(), atendimento);
    goTo(QStringLiteral("Carro"));
    QCOMPARE(_form->kmField->text(), km);
    // type() would select the text and replace it. Here a key must be added to the stored text, so
    // the cursor is put at its end without a selection.
    _form->kmField->setFocus();
    _form->kmField->end(false);
    QTest::keyClicks(_form->kmField, QStringLiteral("7"));
    QCOMPARE(_form->kmField->text(), km);
    clickButton(_form->window(), QStringLiteral("Registrar OS"));
    // Compared as UTF-8 bytes, which makes the combining accent after the plain "a" explicit.
    QCOMPARE(expectError().toUtf8(), QByteArray("O campo KM deve ter no ma\xcc\x81ximo 50 caracteres"));
    QVERIFY(_api.requestsTo(QStringLiteral("OS/OS")).isEmpty());

    // One character less, and the limit holds at 50 from then on.
    QTest::keyClick(_form->kmField, Qt::Key_Backspace);
    QCOMPARE(_form->kmField->text(), QString(50, u'9'));
    // The field is full at exactly 50, so this key is dropped just as it was at 51.
    QTest::keyClicks(_form->kmField, QStringLiteral("7"));
    QCOMPARE(_form->kmField->text(), QString(50, u'9'));
    clickButton(_form->window(), QStringLiteral("Registrar OS"));
    expectDialog("confirmModal", QStringLiteral("Confirmar"));
    QCOMPARE(expectDialog("successModal", QStringLiteral("Fechar")), QStringLiteral("OS atualizada com sucesso"));
    const auto body = _api.requestsTo(QStringLiteral("OS/OS")).last().json();
    QCOMPARE(body["km"], Json(std::string(50, '9')));
    // All 55 characters are sent: the save has no length check for this field as it has for KM.
    QCOMPARE(body["atendimento"], Json(atendimento.toStdString()));
}

void OsFormTest::editedOrderWaitsForItsLoads()
{
    // The technicians come late: until they and the services are in, the order's sections
    // stay away (what was typed there would be overwritten) and the form says it is loading.
    _api.on("GET", QStringLiteral("OS/Responsaveis"), FakeApi::Reply::ok(Json::parse(responsaveisJson)).after(1500));
    // openSheet() returns only when both lists are in, and by then the loading state is over, so
    // the form is launched here and looked at straight away.
    auto runner = [](OsFormTest *t, OS o) -> QCoro::Task<> {
        t->_result = co_await OsForm::show(&t->_host, std::move(o));
        t->_sheetDone = true;
    };
    launch(runner(this, ordem()));
    QTRY_VERIFY(openDialog() && openDialog()->findChild<OsForm *>());
    _form = openDialog()->findChild<OsForm *>();
    auto *aviso = _form->findChild<QWidget *>(QStringLiteral("carregandoOs"));
    QVERIFY(aviso && aviso->isVisible());
    QCOMPARE(aviso->findChild<QLabel *>(QStringLiteral("aviso"))->text(), QStringLiteral("Carregando a OS..."));
    QVERIFY(_form->carregando());
    // The branch is locked along with saving, since loading the order sets it. "Cancelar" stays
    // usable, so a slow server does not hold the user in the form.
    QVERIFY(!_form->findChild<QComboBox *>(QStringLiteral("filial"))->isEnabled());
    QVERIFY(!_form->statusField->isVisible() && !_form->atendimentoField->isVisible());
    QVERIFY(!findButton(_form->window(), QStringLiteral("Registrar OS"))->isEnabled());
    QVERIFY(findButton(_form->window(), QStringLiteral("Cancelar"))->isEnabled());
    grab(_form->window(), QStringLiteral("os_form_carregando"));

    // The reply is held back for 1.5 seconds, well within the 5 seconds that QTRY waits by
    // default.
    QTRY_VERIFY(!_form->carregando());
    QVERIFY(!aviso->isVisible());
    QVERIFY(_form->atendimentoField->isVisible());
    QCOMPARE(_form->statusField->currentText(), QStringLiteral("Andamento"));
    QCOMPARE(_form->atendimentoField->text(), QStringLiteral("A-9"));
    QCOMPARE(_form->responsavelField->currentText(), QStringLiteral("Carlos"));
    QVERIFY(findButton(_form->window(), QStringLiteral("Registrar OS"))->isEnabled());
    // Typing after the load must reach the state and stay there, with no late reply putting "A-9"
    // back.
    type(_form->atendimentoField, QStringLiteral("B-2"));
    QCOMPARE(_form->estado().atendimento, QStringLiteral("B-2"));
}

void OsFormTest::customerChosenBeforeTheAnswerStays_data()
{
    // Both outcomes of the late search are covered, because each could undo the user's choice in
    // its own way: by putting the stored customer back, or by closing the sheet with an error.
    QTest::addColumn<bool>("respostaFalha");
    QTest::newRow("the answer finds the stored customer") << false;
    QTest::newRow("the answer fails") << true;
}

void OsFormTest::customerChosenBeforeTheAnswerStays()
{
    QFETCH(bool, respostaFalha);
    // An order without plate or serial, whose customer answer comes late: the customer that
    // the user chose meanwhile stays, and a failed answer no longer closes the sheet.
    Json j = osJson();
    // With a plate the customer field would be locked, and a user could not choose someone else
    // while the search is running.
    j["placa"] = nullptr;
    _api.on("GET", QStringLiteral("pessoas/Pessoas"),
            (respostaFalha ? FakeApi::Reply::fail(QStringLiteral("fora do ar"))
                           : FakeApi::Reply::ok(Json::parse(R"([{"idPessoa": 115, "nome": "Jo\u00e3o"}])"))).after(800));
    openSheet(ordem(j));
    QTRY_VERIFY(_form->atendimentoField->isVisible());
    // A precondition: if the answer were already in, the rest would prove nothing about the order
    // of events.
    QVERIFY(_form->buscandoCliente());
    _form->definirCliente(pessoa(200, "Outra Pessoa"));
    QCOMPARE(_form->clienteField->text(), QStringLiteral("Outra Pessoa"));
    QTRY_VERIFY(!_form->buscandoCliente());
    QCOMPARE(_form->clienteField->text(), QStringLiteral("Outra Pessoa"));
    // Id 200 and not the stored 115, so the choice holds in the state as well as in the field.
    QCOMPARE(_form->estado().cliente->idPessoa, 200);
    // The sheet may be the dialog on top, but an error message may not: a search that no longer
    // matters fails without a word.
    QVERIFY(!openDialog() || openDialog()->findChild<OsForm *>());
    QVERIFY(!_sheetDone);
}

TARVICO_TEST_MAIN(OsFormTest)
#include "os_form_test.moc"
