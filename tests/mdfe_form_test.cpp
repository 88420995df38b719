/*
 * Tests the manifest form at two levels. The rule tests build an MdfeFormState, pass it through
 * the MdfeRegras functions and compare messages, paths and request bodies, with no window. The
 * sheet tests open MdfeForm over a shared host window, work its widgets by object name, and check
 * both the form's state and the POSTs recorded by a fake server. That server, the host, the form
 * pointer and the done flag are shared, so init() resets the replies and state before a test, and
 * cleanup() closes the dialogs and waits for the sheet's coroutine to end.
 */
#include "pages/erp/mdfe_form.h"
#include "pages/erp/mdfe_form_state.h"
#include "providers/app_controller.h"
#include "services/error_guard.h"
#include "test_support.h"
#include "widgets/multi_select_field.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QUrlQuery>

using namespace TestSupport;
using Json = nlohmann::json;

namespace {

// openSheet() waits until exactly three UFs have loaded, and tabelas() and falhaTabelas_data()
// count on three as well, so a UF added here has to be added there.
Json ufsReply() { return Json::parse(R"([{"idUf": 41, "uf": "PR"}, {"idUf": 35, "uf": "SP"}, {"idUf": 33, "uf": "RJ"}])"); }

// Two cities for each UF the fake server lists, none for another. The first city matters: tests
// poll its name to learn that the table of a newly chosen UF has arrived, so keep the order.
Json cidades(const QString &uf)
{
    if (uf == QStringLiteral("PR"))
        return Json::parse(R"([{"idCidade": 4106902, "cidade": "Curitiba"}, {"idCidade": 4113700, "cidade": "Londrina"}])");
    if (uf == QStringLiteral("SP"))
        return Json::parse(R"([{"idCidade": 3550308, "cidade": "S\u00e3o Paulo"}, {"idCidade": 3509502, "cidade": "Campinas"}])");
    if (uf == QStringLiteral("RJ"))
        return Json::parse(R"([{"idCidade": 3304557, "cidade": "Rio de Janeiro"}, {"idCidade": 3303302, "cidade": "Niter\u00f3i"}])");
    return Json::array();
}

// A manifest kept for later, as the list reads it.
Json guardadoJson()
{
    // The values serve the comparisons below. The id holds a blank and an ampersand to exercise
    // URL encoding, branch 11 has to be one of the logged-in employee's, and Curitiba (4106902)
    // and São Paulo (3550308) belong to the UFs PR and SP given as ends of the trip.
    return Json::parse(R"({
      "mdfe": {"uuidMdfeLocal": "loc 7&x", "idOrg": 3, "idFilial": 11, "dataRegistroBd": "2026-12-10T08:00:00",
               "dataEmissao": "2026-12-10T08:30:00", "modal": 1, "ufIni": "PR", "ufFim": "SP", "totVCarga": 1234.5,
               "totCUnid": "1", "totQCarga": 800.0, "infModalRodoPlaca": "ABC1D23", "infModalRodoTara": 5000,
               "infModalRodoTpRod": "01", "infModalRodoTpCar": "02"},
      "condutores": [{"nome": "Jos\u00e9", "cpf": "12345678909"}],
      "municipioDescarrega": [{"idCidade": 3550308, "chNFes": ["3524"]}],
      "municipioCarrega": [4106902]})");
}

// The patch reaches the fields of the inner mdfe object alone, not the drivers or cities. update()
// overwrites key by key, so a null in the patch stays in the JSON as null instead of removing the
// key; several tests use that for a missing value.
Mdfe guardado(Json patch = Json::object())
{
    Json j = guardadoJson();
    j["mdfe"].update(patch);
    return Mdfe::fromJson(j);
}

// Every check passes.
MdfeFormState completo()
{
    // Takes the branches of the logged-in employee, so it can be called only after init() has
    // logged in. novo() supplies the branch list first, because carregar() selects the manifest's
    // branch from those known, as manifestoDeOutraFilial() shows.
    MdfeFormState e = MdfeRegras::novo(AppController::instance().funcionario->filiais, QDateTime(QDate(2026, 12, 10), QTime(8, 30)));
    MdfeRegras::carregar(e, guardado());
    return e;
}

} // namespace

class MdfeFormTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // Rules on the state alone.
    void checks_data();
    void checks();
    void caminho_data();
    void caminho();
    void ufTrocadaGuardaCidades();
    void cidadesConfirmadasGuardamChaves();
    void manifestoDeOutraFilial();

    // The sheet.
    void novoSoFilial();
    void registraGuardado();
    void falhaMantemForm_data();
    void falhaMantemForm();
    void tabelas();
    void falhaTabelas_data();
    void falhaTabelas();
    void condutores();
    void cidadesEChavesNaTela();
    void outraUfConfirmadaSoCidadesVistas_data();
    void outraUfConfirmadaSoCidadesVistas();
    void dataEmissao();
    void guardadoSemDataEmissao();

private:
    void openSheet(std::optional<Mdfe> mdfe);
    // Looks a widget up by type and object name together. The type matters: cpfCondutor names both
    // the input and the label on an added driver's card. It needs openSheet() to have set the
    // form, and gives null when nothing matches.
    template<class W = QLineEdit>
    W *in(const char *name) const
    {
        return _form->findChild<W *>(QLatin1String(name));
    }
    void choose(QComboBox *combo, const QString &text);
    QString expectError();
    QList<FakeApi::Request> posts() const
    {
        // Counts POSTs alone, so that a read of the same route would not pass for a submission.
        QList<FakeApi::Request> out;
        for (const auto &r : _api.requestsTo(QStringLiteral("Fiscal/MDFe")))
            if (r.method == "POST")
                out << r;
        return out;
    }
    // Ticks the chips of the field's dialog whose labels are given (toggling them), then confirms.
    void marcarCidades(MultiSelectField *campo, const QStringList &rotulos);

    FakeApi _api;
    QWidget _host;
    // Becomes null by itself when the form is destroyed, which lets cleanup() tell a form that is
    // gone from one still open.
    QPointer<MdfeForm> _form;
    // Set when the awaited MdfeForm::show() has returned. A sheet hidden behind a message dialog
    // has not ended yet, and this flag tells the two apart.
    bool _sheetDone = false;
};

// Runs once: the fake server and the host window serve every test, while init() renews what a test
// may change.
void MdfeFormTest::initTestCase()
{
    QVERIFY(_api.start());
    _host.resize(1000, 900);
    _host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&_host));
}

// These are the replies of the good case. A test that wants a failure registers another reply for
// the same route afterwards, before the request in question is sent.
void MdfeFormTest::init()
{
    resetState();
    setLoggedIn();
    _api.clear();
    _api.on("GET", QStringLiteral("pessoas/ListaUfs"), FakeApi::Reply::ok(ufsReply()));
    // Answered per request from the uf in the query, so choosing another UF in a test really
    // brings other cities.
    _api.on("GET", QStringLiteral("pessoas/ListaCidades"), [](const FakeApi::Request &r) {
        return FakeApi::Reply::ok(cidades(QUrlQuery(QString::fromLatin1(r.query)).queryItemValue(QStringLiteral("uf"))));
    });
    _api.on("POST", QStringLiteral("Fiscal/MDFe"), FakeApi::Reply::ok(Json{{"uuidMdfeLocal", "loc-1"}}));
    _sheetDone = false;
}

// Dialogs may be stacked, so they are closed one after another until none is open. The sheet goes
// through its own Cancelar button, which lets show() return in the ordinary way; any other dialog
// is simply ended.
void MdfeFormTest::cleanup()
{
    while (auto *d = openDialog()) {
        if (d->findChild<MdfeForm *>())
            QVERIFY(clickButton(d, QStringLiteral("Cancelar")));
        else
            d->done(0);
        QCoreApplication::processEvents();
    }
    // The coroutine started by openSheet() writes to this object, so it has to finish before
    // init() clears the flag for the next test.
    QTRY_VERIFY(!_form || _sheetDone);
    // processEvents() leaves objects marked with deleteLater() alone; they are destroyed here, so
    // that no old widget is found by the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Opens the form, empty or with a kept manifest, and returns once it is on screen with its UFs
// loaded. The city tables of a kept manifest may still be on their way, so tests that need them
// wait themselves.
void MdfeFormTest::openSheet(std::optional<Mdfe> mdfe)
{
    // The test and the manifest are parameters, not captures: parameters are copied into the
    // coroutine's frame, whereas captures live in the lambda object, which is gone when this
    // function returns while the sheet is still open.
    auto runner = [](MdfeFormTest *t, std::optional<Mdfe> m) -> QCoro::Task<> {
        co_await MdfeForm::show(&t->_host, std::move(m));
        t->_sheetDone = true;
    };
    launch(runner(this, std::move(mdfe)));
    QTRY_VERIFY(openDialog() && openDialog()->findChild<MdfeForm *>());
    _form = openDialog()->findChild<MdfeForm *>();
    QTRY_COMPARE(_form->estado().ufs.size(), 3);
}

// Picks an entry as a user would. A failing check inside this helper leaves the helper only, and
// the calling test goes on, already marked as failed.
void MdfeFormTest::choose(QComboBox *combo, const QString &text)
{
    QVERIFY(combo);
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    // setCurrentIndex() does not emit activated(), which Qt keeps for choices by the user, so the
    // signal is sent by hand. The index is set first, so a slot that reads the combo sees the new
    // entry.
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

// Waits for the error dialog, closes it and returns its message. The QVERIFY macros need a void
// function, so a missing dialog is reported as a marker text, which then shows up in the caller's
// comparison.
QString MdfeFormTest::expectError()
{
    QDialog *d = nullptr;
    // The sheet is an open dialog too, so the name has to be checked as well.
    if (!QTest::qWaitFor([&] { return (d = openDialog()) && d->objectName() == QStringLiteral("errorModal"); }))
        return QStringLiteral("<no error dialog>");
    const QString text = messageOf(d);
    // After the click it waits until another dialog, or none, is in front; otherwise a second call
    // could read the same message again, as falhaTabelas() expects two in a row.
    clickButton(d, QStringLiteral("OK"));
    (void)QTest::qWaitFor([&] { return openDialog() != d; });
    return text;
}

void MdfeFormTest::marcarCidades(MultiSelectField *campo, const QStringList &rotulos)
{
    QVERIFY(campo && campo->isVisible());
    QTest::mouseClick(campo->botao(), Qt::LeftButton);
    // The sheet is itself the open dialog at first, so the wait is for one that does not contain
    // the form.
    QTRY_VERIFY(openDialog() && !openDialog()->findChild<MdfeForm *>());
    QDialog *d = openDialog();
    for (const auto &rotulo : rotulos) {
        QPushButton *chip = nullptr;
        // Chips are matched by their accessible name. The click toggles, so naming a city already
        // chosen takes it out; cidadesEChavesNaTela() removes São Paulo that way.
        for (auto *b : d->findChildren<QPushButton *>(QStringLiteral("chip")))
            if (b->accessibleName() == rotulo)
                chip = b;
        QVERIFY2(chip, qPrintable(rotulo));
        QTest::mouseClick(chip, Qt::LeftButton);
    }
    // The spy has to exist before the button is clicked, or the signal could pass unseen. Callers
    // read the state right after this returns and rely on the confirmation having been delivered.
    QSignalSpy confirmado(campo, &MultiSelectField::confirmado);
    QVERIFY(clickButton(d, QStringLiteral("CONFIRMAR")));
    QTRY_COMPARE(confirmado.size(), 1);
}

// --- Rules -------------------------------------------------------------------------------

void MdfeFormTest::checks_data()
{
    // Numbers 1 to 15 follow the order in which the rules are checked. 91 and 121 are second ways
    // to fail checks 9 and 12, 100 and 101 are odd inputs that have to pass, and 0 changes
    // nothing.
    QTest::addColumn<int>("caso");
    QTest::addColumn<QString>("mensagem");
    // One change to a manifest that passes every check; the first failing check speaks.
    QTest::newRow("1 branch") << 1 << QStringLiteral("Selecione uma filial");
    QTest::newRow("2 loading UF") << 2 << QStringLiteral("Selecione uma UF de origem");
    QTest::newRow("3 unloading UF") << 3 << QStringLiteral("Selecione uma UF de destino");
    QTest::newRow("4 loading city") << 4 << QStringLiteral("Selecione uma cidade de origem");
    QTest::newRow("5 unloading city") << 5 << QStringLiteral("Selecione uma cidade de destino");
    QTest::newRow("6 cargo unit") << 6 << QStringLiteral("Selecione uma unidade de carga");
    QTest::newRow("7 modal") << 7 << QStringLiteral("Selecione um modal");
    // The letter a and U+0303 COMBINING TILDE, byte for byte.
    QTest::newRow("8 issue date") << 8 << QString::fromUtf8("Selecione uma data de emissa\xcc\x83o");
    QTest::newRow("9 value") << 9 << QStringLiteral("Selecione um valor total de carga");
    QTest::newRow("9 thousands separator") << 91 << QStringLiteral("Selecione um valor total de carga");
    QTest::newRow("10 weight") << 10 << QStringLiteral("Selecione um peso total de carga");
    QTest::newRow("11 plate") << 11 << QStringLiteral("Selecione uma placa");
    QTest::newRow("12 tare") << 12 << QStringLiteral("Selecione uma tara");
    QTest::newRow("12 tare with decimals") << 121 << QStringLiteral("Selecione uma tara");
    QTest::newRow("13 vehicle type") << 13 << QStringLiteral("Selecione um tipo de veiculo");
    QTest::newRow("14 body type") << 14 << QStringLiteral("Selecione um tipo de carroceria");
    QTest::newRow("15 driver") << 15 << QStringLiteral("Selecione um condutor");
    QTest::newRow("blank plate passes") << 100 << QString();
    QTest::newRow("comma value passes") << 101 << QString();
    QTest::newRow("everything") << 0 << QString();
}

void MdfeFormTest::checks()
{
    QFETCH(int, caso);
    QFETCH(QString, mensagem);
    // Each row starts from a fresh valid state and spoils one thing, so the message can come from
    // that check alone.
    MdfeFormState e = completo();
    switch (caso) {
    case 1: e.filialSelecionada.reset(); break;
    case 2: e.ufIni.reset(); break;
    case 3: e.ufFim.reset(); break;
    case 4: e.municipiosCarrega.clear(); break;
    case 5: e.municipiosDescarrega.clear(); break;
    case 6: e.unidadeCarga.reset(); break;
    case 7: e.modal.reset(); break;
    case 8: e.dhEmi.reset(); break;
    case 9: e.valorTotalTexto = QStringLiteral("abc"); break;
    // A point for thousands together with a decimal comma is refused, while case 101, the same
    // amount as 1234,56, is accepted.
    case 91: e.valorTotalTexto = QStringLiteral("1.234,56"); break;
    case 10: e.pesoBrutoTexto = QString(); break;
    case 11: e.placaTexto.clear(); break;
    case 12: e.taraTexto = QStringLiteral("cinco"); break;
    case 121: e.taraTexto = QStringLiteral("5000,5"); break;
    case 13: e.tpRod.reset(); break;
    case 14: e.tpCar.reset(); break;
    case 15: e.condutores.clear(); break;
    case 100: e.placaTexto = QStringLiteral("   "); break;
    case 101: e.valorTotalTexto = QStringLiteral("1234,56"); break;
    default: break;
    }
    // No failure is an empty optional, turned into an empty string here so that the passing rows
    // can share the comparison.
    QCOMPARE(MdfeRegras::primeiraFalha(e).value_or(QString()), mensagem);
    // Only an empty plate fails the check; one made of three blanks passes and is sent as it is,
    // untrimmed.
    if (caso == 100)
        QCOMPARE(MdfeRegras::corpo(e)["rodo"]["placa"], nlohmann::ordered_json("   "));
    // The comma of the typed text becomes the decimal point of a JSON number: 1234,56 is sent as
    // 1234.56, without quotes.
    if (caso == 101)
        QCOMPARE(MdfeRegras::corpo(e)["valorTotalcarga"].dump(), std::string("1234.56"));
}

void MdfeFormTest::caminho_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<bool>("emite");
    QTest::addColumn<QString>("esperado");
    // A null string means a manifest never saved, so the path has no id but keeps its question
    // mark. The ampersand before emiteMDFe is there even when nothing precedes it, and the
    // expected texts pin that down.
    QTest::newRow("new, later") << QString() << false << QStringLiteral("Fiscal/MDFe?");
    QTest::newRow("new, issue") << QString() << true << QStringLiteral("Fiscal/MDFe?&emiteMDFe=true");
    QTest::newRow("kept, issue") << QStringLiteral("X") << true << QStringLiteral("Fiscal/MDFe?uuidNfeLocal=X&emiteMDFe=true");
    // Blank and ampersand have to be escaped: left bare, the ampersand would end the id and begin
    // another parameter.
    QTest::newRow("kept, later, encoded") << QStringLiteral("a b&c") << false << QStringLiteral("Fiscal/MDFe?uuidNfeLocal=a%20b%26c");
    QTest::newRow("empty id") << QStringLiteral("") << true << QStringLiteral("Fiscal/MDFe?&emiteMDFe=true");
}

void MdfeFormTest::caminho()
{
    QFETCH(QString, uuid);
    QFETCH(bool, emite);
    QFETCH(QString, esperado);
    MdfeFormState e;
    // isNull() separates the rows with no id from the one with an empty id, which isEmpty() would
    // not. The empty id is really stored, and the path has to come out as if there were none.
    if (!uuid.isNull())
        e.uuidMdfeLocal = uuid;
    QCOMPARE(MdfeRegras::caminhoRegistro(e, emite), esperado);
}

void MdfeFormTest::ufTrocadaGuardaCidades()
{
    MdfeFormState e = completo();
    // Another UF on either side: the cities chosen before stay, with their keys, and are sent.
    MdfeRegras::escolherUfIni(e, QStringLiteral("SC"));
    // Neither call empties the chosen cities. SC is not even among the fake server's UFs, which
    // does not matter here, since no table is loaded.
    MdfeRegras::escolherUfFim(e, QStringLiteral("RJ"));
    QCOMPARE(e.ufIni, std::optional<QString>(QStringLiteral("SC")));
    QCOMPARE(e.ufFim, std::optional<QString>(QStringLiteral("RJ")));
    // A chosen city that lies outside the chosen UF is no failure, so such a manifest can be sent.
    QCOMPARE(MdfeRegras::primeiraFalha(e), std::nullopt);
    const auto corpo = MdfeRegras::corpo(e);
    // Four parts are joined into one text, so a single comparison covers the UFs, the cities, the
    // keys and the order of the fields within a city.
    QCOMPARE(QString::fromStdString(corpo.at("ufIni").dump() + corpo.at("municipiosCarrega").dump() + corpo.at("ufFim").dump() +
                                    corpo.at("municipiosDescarrega").dump()),
             QStringLiteral(R"("SC"[4106902]"RJ"[{"idMunicipio":3550308,"chCTes":[],"chNFes":["3524"],"chMDFes":[]}])"));
}

void MdfeFormTest::cidadesConfirmadasGuardamChaves()
{
    MdfeFormState e = completo();
    // Gives São Paulo an empty CT-e key beside its NF-e key 3524, to see that confirming does not
    // tidy empty keys away.
    e.municipiosDescarrega[0].chCtes = {QStringLiteral("")};
    // Confirming takes the complete new choice. 3550308 was there and keeps its keys, 3509502 is
    // new and starts without any, and the result stands in the order confirmed, with the new city
    // first.
    MdfeRegras::confirmarCidadesFim(e, {3509502, 3550308});
    QCOMPARE(e.municipiosDescarrega.size(), 2);
    QCOMPARE(e.municipiosDescarrega.at(0).idCidade, 3509502);
    QVERIFY(e.municipiosDescarrega.at(0).chNFes.isEmpty());
    QCOMPARE(e.municipiosDescarrega.at(1).idCidade, 3550308);
    QCOMPARE(e.municipiosDescarrega.at(1).chNFes, QList<QString>{QStringLiteral("3524")});
    QCOMPARE(e.municipiosDescarrega.at(1).chCtes, QList<QString>{QString()}); // an empty key stays
    MdfeRegras::confirmarCidadesFim(e, {3509502});
    QCOMPARE(e.municipiosDescarrega.size(), 1);
    MdfeRegras::confirmarCidadesFim(e, {3509502, 3550308});
    QVERIFY(e.municipiosDescarrega.at(1).chNFes.isEmpty()); // dropped, then chosen again: a new entry
    const auto body = MdfeRegras::corpo(e);
    QCOMPARE(body["municipiosDescarrega"].dump(),
             std::string(R"([{"idMunicipio":3509502,"chCTes":[],"chNFes":[],"chMDFes":[]},)"
                         R"({"idMunicipio":3550308,"chCTes":[],"chNFes":[],"chMDFes":[]}])"));
}

void MdfeFormTest::manifestoDeOutraFilial()
{
    MdfeFormState e = MdfeRegras::novo(AppController::instance().funcionario->filiais, QDateTime::currentDateTime());
    // Each patched field takes a fallback: branch 99 is not among the employee's, so none is
    // selected; a null value or tare gives an empty text, not a zero; and unit 2.5 matches no
    // known unit. The untouched weight 800.0 is shown as 800,00.
    MdfeRegras::carregar(e, guardado({{"idFilial", 99}, {"totVCarga", nullptr}, {"totCUnid", "2.5"}, {"infModalRodoTara", nullptr}}));
    QVERIFY(!e.filialSelecionada);
    QCOMPARE(e.ufIni, std::optional<QString>(QStringLiteral("PR")));
    QCOMPARE(e.valorTotalTexto, QString());
    QCOMPARE(e.pesoBrutoTexto, QStringLiteral("800,00"));
    QCOMPARE(e.taraTexto, QString());
    QVERIFY(!e.unidadeCarga);
    QCOMPARE(e.dataEmissaoTexto, QStringLiteral("10/12/2026"));
}

// --- The sheet -------------------------------------------------------------------------

void MdfeFormTest::novoSoFilial()
{
    // A new manifest is revealed in stages: just the branch at first, the general fields once a
    // branch is chosen, the vehicle's fields with the road modal, and the loading cities not
    // before their UF is chosen.
    openSheet(std::nullopt);
    QVERIFY(in<QComboBox>("filial")->isVisible());
    QVERIFY(!in<QComboBox>("modal")->isVisible());
    QVERIFY(!in<QLineEdit>("dataEmissao")->isVisible());
    for (const char *b : {"Salvar e Transmitir Agora", "Salvar e Continuar Depois", "Cancelar"})
        QVERIFY(findButton(openDialog(), QString::fromUtf8(b))->isVisible());
    QVERIFY(clickButton(openDialog(), QStringLiteral("Salvar e Continuar Depois")));
    // The hidden fields are unset as well, but the branch check comes first, so its message is the
    // one shown.
    QCOMPARE(expectError(), QStringLiteral("Selecione uma filial"));
    choose(in<QComboBox>("filial"), QStringLiteral("Loja Centro"));
    QVERIFY(in<QComboBox>("modal")->isVisible());
    QVERIFY(!in<QLineEdit>("placa")->isVisible());
    QCOMPARE(in<QLineEdit>("dataEmissao")->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    // The starting value is written with a point, whereas a loaded one is shown with a comma, as
    // 1234,50 in registraGuardado().
    QCOMPARE(in<QLineEdit>("valorTotal")->text(), QStringLiteral("0.00"));
    QVERIFY(!in<MultiSelectField>("cidadesCarregamento")->isVisible());
    choose(in<QComboBox>("modal"), QStringLiteral("Rodoviário"));
    QVERIFY(in<QLineEdit>("placa")->isVisible());
    // Now the branch is set and the loading UF is the next check to fail. The save that transmits
    // passes through the same checks as the one for later, and neither has sent a request.
    QVERIFY(clickButton(openDialog(), QStringLiteral("Salvar e Transmitir Agora")));
    QCOMPARE(expectError(), QStringLiteral("Selecione uma UF de origem"));
    QVERIFY(posts().isEmpty());
    grab(openDialog(), QStringLiteral("mdfe_form_novo"));
}

void MdfeFormTest::registraGuardado()
{
    openSheet(guardado());
    // openSheet() waits for the UFs alone. The city's name on the card comes from the table of the
    // unloading UF, so that has to be loaded before the label is read.
    QTRY_COMPARE(_form->estado().cidadesFim.size(), 2);
    QTRY_COMPARE(_form->estado().cidadesIni.size(), 2);
    QCOMPARE(in<QLineEdit>("valorTotal")->text(), QStringLiteral("1234,50"));
    QCOMPARE(in<QLineEdit>("tara")->text(), QStringLiteral("5000"));
    QCOMPARE(in<QComboBox>("tpCar")->currentText(), QStringLiteral("Fechada/Baú"));
    QCOMPARE(in<QComboBox>("ufFim")->currentText(), QStringLiteral("SP"));
    QCOMPARE(in<QLabel>("nomeCidade")->text(), QStringLiteral("Cidade: São Paulo"));
    grab(openDialog(), QStringLiteral("mdfe_form_guardado"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Salvar e Transmitir Agora")));
    QTRY_COMPARE(posts().size(), 1);
    // The blank and the ampersand of the kept id arrive as %20 and %26, and the transmit button
    // adds emiteMDFe=true; saving for later leaves that part out.
    QCOMPARE(posts().at(0).target, QByteArray("/Fiscal/MDFe?uuidNfeLocal=loc%207%26x&emiteMDFe=true"));
    // The body is compared byte for byte, so the order of the keys counts, as do the milliseconds
    // in dhEmi, the 800.0 with its decimal and the unit, read as the text "1" and sent as the
    // number 1.
    QCOMPARE(posts().at(0).body,
             QByteArray(R"({"origem":"TARVICO_DESKTOP","idFilial":11,"ufIni":"PR","municipiosCarrega":[4106902],"ufFim":"SP",)"
                        R"("municipiosDescarrega":[{"idMunicipio":3550308,"chCTes":[],"chNFes":["3524"],"chMDFes":[]}],)"
                        R"("unidadeCarga":1,"modal":1,"dhEmi":"2026-12-10T08:30:00.000","valorTotalcarga":1234.5,)"
                        R"("quantidadeTotalCarga":800.0,"rodo":{"placa":"ABC1D23","tara":5000,"tpRod":"01","tpCar":"02",)"
                        R"("condutores":[{"xNome":"José","CPF":"12345678909"}]}})"));
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("successModal"));
    QCOMPARE(messageOf(openDialog()), QStringLiteral("MDFe registrado com sucesso!"));
    // The sheet's coroutine is still waiting while the success message is open; show() returns
    // after that message has been closed.
    QVERIFY(!_sheetDone);
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_VERIFY(_sheetDone);
}

void MdfeFormTest::falhaMantemForm_data()
{
    QTest::addColumn<bool>("semConteudo");
    QTest::newRow("refused") << false;
    QTest::newRow("no content") << true;
}

void MdfeFormTest::falhaMantemForm()
{
    QFETCH(bool, semConteudo);
    // A successful reply without content counts as a failure just like a refusal. In both rows the
    // user reads the same general message, and the server's own text is not shown in it.
    _api.on("POST", QStringLiteral("Fiscal/MDFe"),
            semConteudo ? FakeApi::Reply::ok(nullptr) : FakeApi::Reply::fail(QStringLiteral("Rejeição: placa inválida")));
    openSheet(guardado());
    QVERIFY(clickButton(openDialog(), QStringLiteral("Salvar e Continuar Depois")));
    QCOMPARE(expectError(), QStringLiteral("Ocorreu um erro ao registrar o MDFe"));
    QCOMPARE(posts().size(), 1);
    QCOMPARE(posts().at(0).target, QByteArray("/Fiscal/MDFe?uuidNfeLocal=loc%207%26x"));
    // The form stays, with what was typed, for another try.
    QVERIFY(_form && !_sheetDone);
    QCOMPARE(in<QLineEdit>("placa")->text(), QStringLiteral("ABC1D23"));
    // The form is still the same one, but the server now accepts. A plain true is content enough
    // for success, unlike the null above.
    _api.on("POST", QStringLiteral("Fiscal/MDFe"), FakeApi::Reply::ok(true));
    // The button may still be disabled just after the error is closed, and a click on it would
    // then do nothing, so the second try waits for it.
    QTRY_VERIFY(findButton(openDialog(), QStringLiteral("Salvar e Continuar Depois"))->isEnabled());
    QVERIFY(clickButton(openDialog(), QStringLiteral("Salvar e Continuar Depois")));
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("successModal"));
}

void MdfeFormTest::tabelas()
{
    openSheet(std::nullopt);
    choose(in<QComboBox>("filial"), QStringLiteral("Loja Centro"));
    // Exactly the three UFs, with no extra entry standing for no choice.
    QCOMPARE(in<QComboBox>("ufIni")->count(), 3);
    choose(in<QComboBox>("ufIni"), QStringLiteral("PR"));
    QTRY_COMPARE(_form->estado().cidadesIni.size(), 2);
    auto *carrega = in<MultiSelectField>("cidadesCarregamento");
    QVERIFY(carrega->isVisible());
    QCOMPARE(carrega->botao()->text(), QStringLiteral("Cidades"));
    marcarCidades(carrega, {QStringLiteral("Londrina")});
    QCOMPARE(_form->estado().municipiosCarrega, QList<qint64>{4113700});
    // Another UF: the cities chosen stay chosen, and the new one's load.
    choose(in<QComboBox>("ufIni"), QStringLiteral("SP"));
    QCOMPARE(_form->estado().municipiosCarrega, QList<qint64>{4113700});
    QTRY_COMPARE(_form->estado().cidadesIni.value(0).second, QStringLiteral("São Paulo"));
    QList<QByteArray> queries;
    for (const auto &r : _api.requestsTo(QStringLiteral("pessoas/ListaCidades")))
        queries << r.query;
    // One request for each UF chosen, in that order: neither confirming cities nor opening their
    // dialog asks again.
    QCOMPARE(queries, (QList<QByteArray>{"uf=PR", "uf=SP"}));
}

void MdfeFormTest::falhaTabelas_data()
{
    QTest::addColumn<QString>("rota");
    QTest::addColumn<QStringList>("mensagens");
    // The rows of the UFs, and of the cities of the kept manifest's two UFs, that are shown.
    QTest::addColumn<QList<int>>("linhas");
    // The last column gives the sizes of the UF table, the loading cities and the unloading
    // cities. Without UFs the cities still come, two on each side, as the kept manifest already
    // names its UFs.
    QTest::newRow("UFs") << QStringLiteral("pessoas/ListaUfs") << QStringList{QStringLiteral("Ocorreu um erro ao buscar as UFs")}
                         << QList<int>{0, 2, 2};
    // Both UFs of the kept manifest load their cities.
    QTest::newRow("cities") << QStringLiteral("pessoas/ListaCidades")
                            << QStringList{QStringLiteral("Ocorreu um erro ao buscar as cidades"),
                                           QStringLiteral("Ocorreu um erro ao buscar as cidades")}
                            << QList<int>{3, 0, 0};
}

void MdfeFormTest::falhaTabelas()
{
    QFETCH(QString, rota);
    QFETCH(QStringList, mensagens);
    QFETCH(QList<int>, linhas);
    // Replaces the good reply from init() before the sheet opens, since the tables are requested
    // on opening.
    _api.on("GET", rota, FakeApi::Reply::fail(QStringLiteral("fora do ar")));
    // openSheet() cannot be used here: it waits for three UFs, which never come in the first row,
    // and the errors have to be closed before the sheet is in front again.
    auto runner = [](MdfeFormTest *t) -> QCoro::Task<> {
        co_await MdfeForm::show(&t->_host, guardado());
        t->_sheetDone = true;
    };
    launch(runner(this));
    QStringList vistas;
    // One dialog for each failed request, even when the texts are equal: with the city route down,
    // the loading and the unloading UF both report.
    for (int i = 0; i < mensagens.size(); ++i)
        vistas << expectError();
    QCOMPARE(vistas, mensagens);
    QTRY_VERIFY(openDialog() && openDialog()->findChild<MdfeForm *>());
    _form = openDialog()->findChild<MdfeForm *>();
    // The form stays usable; the table concerned stays empty.
    QVERIFY(settle());
    const auto &e = _form->estado();
    QCOMPARE((QList<int>{int(e.ufs.size()), int(e.cidadesIni.size()), int(e.cidadesFim.size())}), linhas);
}

void MdfeFormTest::condutores()
{
    openSheet(std::nullopt);
    choose(in<QComboBox>("filial"), QStringLiteral("Loja Centro"));
    choose(in<QComboBox>("modal"), QStringLiteral("Rodoviário"));
    auto *mais = in<QToolButton>("adicionarCondutor");
    // A name of blanks counts as no name, so the click adds nobody. The typed text stays in both
    // inputs and the next keys are added to it.
    QTest::keyClicks(in<QLineEdit>("nomeCondutor"), QStringLiteral("   "));
    QTest::keyClicks(in<QLineEdit>("cpfCondutor"), QStringLiteral("123"));
    QTest::mouseClick(mais, Qt::LeftButton);
    QVERIFY(_form->estado().condutores.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(openDialog()->objectName(), QStringLiteral("mdfeSheet")); // nothing is said
    QTest::keyClicks(in<QLineEdit>("nomeCondutor"), QStringLiteral("Ana Lima "));
    QTest::keyClicks(in<QLineEdit>("cpfCondutor"), QStringLiteral("45 "));
    // The inputs now hold three blanks before Ana Lima with one after, and 12345 with a blank
    // after. Both are trimmed on adding, and the inputs are cleared for the next driver.
    QTest::mouseClick(mais, Qt::LeftButton);
    QCOMPARE(_form->estado().condutores.size(), 1);
    QCOMPARE(_form->estado().condutores.at(0).nome, QStringLiteral("Ana Lima"));
    QCOMPARE(_form->estado().condutores.at(0).cpf, QStringLiteral("12345"));
    QCOMPARE(in<QLineEdit>("nomeCondutor")->text(), QString());
    QCOMPARE(in<QLineEdit>("cpfCondutor")->text(), QString());
    // The state changes at once, but the driver's card may appear a little later, so the card is
    // waited for.
    QTRY_COMPARE(_form->findChildren<QFrame *>(QStringLiteral("condutor")).size(), 1);
    QCOMPARE(_form->findChild<QFrame *>(QStringLiteral("condutor"))->findChild<QLabel *>(QStringLiteral("cpfCondutor"))->text(),
             QStringLiteral("12345"));
    QTest::mouseClick(_form->findChild<QToolButton *>(QStringLiteral("excluirCondutor")), Qt::LeftButton);
    QVERIFY(_form->estado().condutores.isEmpty());
}

void MdfeFormTest::cidadesEChavesNaTela()
{
    openSheet(guardado());
    QTRY_COMPARE(_form->estado().cidadesFim.size(), 2);
    auto *descarrega = in<MultiSelectField>("cidadesDescarregamento");
    QCOMPARE(descarrega->botao()->text(), QStringLiteral("Selecionar Cidades"));
    marcarCidades(descarrega, {QStringLiteral("Campinas")});
    QTRY_COMPARE(_form->findChildren<QFrame *>(QStringLiteral("cidadeDescarrega")).size(), 2);
    // Looks the cards up anew on every call, as confirming cities or choosing a UF may replace
    // them and leave old pointers dangling. Hidden frames are left out, since findChildren()
    // returns those too.
    auto cards = [this] {
        QList<QFrame *> out;
        for (auto *f : _form->findChildren<QFrame *>(QStringLiteral("cidadeDescarrega")))
            if (f->isVisible())
                out << f;
        return out;
    };
    QTRY_COMPARE(cards().size(), 2);
    QCOMPARE(cards().at(1)->findChild<QLabel *>(QStringLiteral("nomeCidade"))->text(), QStringLiteral("Cidade: Campinas"));
    // São Paulo kept its NF-e key; Campinas gets a CT-e key.
    QCOMPARE(_form->estado().municipiosDescarrega.at(0).chNFes, QList<QString>{QStringLiteral("3524")});
    // This adds the first CT-e key, as the placeholder shows. The field may be created after the
    // click, so it is looked for repeatedly.
    QVERIFY(clickButton(cards().at(1), QStringLiteral("Adicionar")));
    QLineEdit *chave = nullptr;
    QTRY_VERIFY((chave = cards().at(1)->findChild<QLineEdit *>(QStringLiteral("chave"))) && chave->isVisible());
    QCOMPARE(chave->placeholderText(), QStringLiteral("Chaves CTes #1"));
    QTRY_COMPARE(chave->window()->focusWidget(), chave); // the new key is typed at once
    QTest::keyClicks(chave, QStringLiteral("4324 1"));
    // The state follows the typing without any confirmation, and the blank inside the key is kept
    // as typed.
    QCOMPARE(_form->estado().municipiosDescarrega.at(1).chCtes, QList<QString>{QStringLiteral("4324 1")});
    grab(_form, QStringLiteral("mdfe_form_chaves"));
    // Confirmed again without São Paulo: Campinas keeps what was typed for it.
    marcarCidades(descarrega, {QStringLiteral("São Paulo")});
    QCOMPARE(_form->estado().municipiosDescarrega.size(), 1);
    QCOMPARE(_form->estado().municipiosDescarrega.at(0).idCidade, 3509502);
    QCOMPARE(_form->estado().municipiosDescarrega.at(0).chCtes, QList<QString>{QStringLiteral("4324 1")});
    QTRY_COMPARE(cards().size(), 1);
    QCOMPARE(cards().at(0)->findChild<QLineEdit *>(QStringLiteral("chave"))->text(), QStringLiteral("4324 1"));
    // Another unloading UF, then back: the city and the key typed for it are still there.
    choose(in<QComboBox>("ufFim"), QStringLiteral("PR"));
    // Polling the first city's name shows that PR's table has replaced SP's; comparing sizes would
    // not, since both have two entries.
    QTRY_COMPARE(_form->estado().cidadesFim.value(0).second, QStringLiteral("Curitiba"));
    QCOMPARE(_form->estado().municipiosDescarrega.size(), 1);
    QCOMPARE(_form->estado().municipiosDescarrega.at(0).chCtes, QList<QString>{QStringLiteral("4324 1")});
    QTRY_COMPARE(cards().size(), 1);
    QCOMPARE(cards().at(0)->findChild<QLineEdit *>(QStringLiteral("chave"))->text(), QStringLiteral("4324 1"));
    choose(in<QComboBox>("ufFim"), QStringLiteral("SP"));
    QTRY_COMPARE(_form->estado().cidadesFim.value(0).second, QStringLiteral("São Paulo"));
    QTRY_COMPARE(cards().size(), 1);
    // Campinas is in SP's table and not in PR's, so its name is checked again only once SP is
    // back. The key, which belongs to the city's entry, is checked in between as well.
    QTRY_COMPARE(cards().at(0)->findChild<QLabel *>(QStringLiteral("nomeCidade"))->text(), QStringLiteral("Cidade: Campinas"));
    QCOMPARE(cards().at(0)->findChild<QLineEdit *>(QStringLiteral("chave"))->text(), QStringLiteral("4324 1"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Salvar e Continuar Depois")));
    QTRY_COMPARE(posts().size(), 1);
    // The ordered form keeps the keys as they were sent, so the dumped text can be compared as a
    // whole.
    const auto corpo = posts().at(0).orderedJson();
    QCOMPARE(QString::fromStdString(corpo.at("ufFim").dump() + corpo.at("municipiosDescarrega").dump()),
             QStringLiteral(R"("SP"[{"idMunicipio":3509502,"chCTes":["4324 1"],"chNFes":[],"chMDFes":[]}])"));
}

void MdfeFormTest::outraUfConfirmadaSoCidadesVistas_data()
{
    QTest::addColumn<QString>("uf");     // the drop-down of the UF
    QTest::addColumn<QString>("campo");  // the multi-select of its cities
    QTest::addColumn<QString>("chave");  // the body's key of those cities
    QTest::addColumn<QString>("depois"); // what the body carries at the end
    // Both sides follow the same rule but differ in the body: loading cities are bare ids,
    // unloading cities are objects that carry their key lists.
    QTest::newRow("carregamento") << QStringLiteral("ufIni") << QStringLiteral("cidadesCarregamento")
                                  << QStringLiteral("municipiosCarrega") << QStringLiteral("[3509502]");
    QTest::newRow("descarregamento") << QStringLiteral("ufFim") << QStringLiteral("cidadesDescarregamento")
                                     << QStringLiteral("municipiosDescarrega")
                                     << QStringLiteral(R"([{"idMunicipio":3509502,"chCTes":[],"chNFes":[],"chMDFes":[]}])");
}

// RJ with Rio de Janeiro, then SP: Rio de Janeiro is still chosen (and sent) until the cities
// are confirmed again; confirmed with Campinas, only Campinas is chosen, since Rio de Janeiro
// was neither shown nor removable in that dialog.
void MdfeFormTest::outraUfConfirmadaSoCidadesVistas()
{
    QFETCH(QString, uf);
    QFETCH(QString, campo);
    QFETCH(QString, chave);
    QFETCH(QString, depois);
    openSheet(guardado());
    const bool inicio = uf == QStringLiteral("ufIni");
    // Reads the state again on each call and returns a copy, which is what the polling below needs
    // while the reply is still on its way.
    const auto tabela = [&] { return inicio ? _form->estado().cidadesIni : _form->estado().cidadesFim; };
    auto *cidades = _form->findChild<MultiSelectField *>(campo);
    choose(_form->findChild<QComboBox *>(uf), QStringLiteral("RJ"));
    QTRY_COMPARE(tabela().value(0).second, QStringLiteral("Rio de Janeiro"));
    marcarCidades(cidades, {QStringLiteral("Rio de Janeiro")});
    QCOMPARE(cidades->selecionados(), QList<int>{3304557}); // the kept manifest's city of the old UF went too
    choose(_form->findChild<QComboBox *>(uf), QStringLiteral("SP"));
    QTRY_COMPARE(tabela().value(0).second, QStringLiteral("São Paulo"));
    // Choosing SP alone changes nothing: Rio de Janeiro (3304557) remains chosen until the next
    // confirmation, after which Campinas (3509502) stands alone.
    QCOMPARE(cidades->selecionados(), QList<int>{3304557});
    marcarCidades(cidades, {QStringLiteral("Campinas")});
    QCOMPARE(cidades->selecionados(), QList<int>{3509502});
    QVERIFY(clickButton(openDialog(), QStringLiteral("Salvar e Continuar Depois")));
    QTRY_COMPARE(posts().size(), 1);
    const auto corpo = posts().at(0).orderedJson();
    QCOMPARE(QString::fromStdString(corpo.at(chave.toStdString()).dump()), depois);
}

void MdfeFormTest::dataEmissao()
{
    openSheet(guardado());
    QTest::mouseClick(in<QLineEdit>("dataEmissao"), Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("seletorData"));
    auto *seletor = openDialog();
    auto *calendario = seletor->findChild<QCalendarWidget *>();
    QCOMPARE(calendario->minimumDate(), QDate(2000, 1, 1));
    QCOMPARE(calendario->maximumDate(), QDate(3000, 1, 1));
    // Selecting a date in code does not emit clicked(), so the signal is sent by hand to imitate
    // the mouse.
    calendario->setSelectedDate(QDate(2027, 3, 5));
    Q_EMIT calendario->clicked(QDate(2027, 3, 5));
    QVERIFY(clickButton(seletor, QStringLiteral("OK")));
    QTRY_COMPARE(in<QLineEdit>("dataEmissao")->text(), QStringLiteral("05/03/2027"));
    // The picker yields a day without a time, so the kept 08:30 is replaced by midnight.
    QCOMPARE(_form->estado().dhEmi, std::optional<QDateTime>(QDateTime(QDate(2027, 3, 5), QTime(0, 0))));
}

void MdfeFormTest::guardadoSemDataEmissao()
{
    // Kept without an issue date: none is shown or sent until the user picks one.
    openSheet(guardado({{"dataEmissao", nullptr}}));
    QTRY_COMPARE(_form->estado().cidadesFim.size(), 2);
    QCOMPARE(in<QLineEdit>("dataEmissao")->text(), QString());
    QVERIFY(clickButton(openDialog(), QStringLiteral("Salvar e Continuar Depois")));
    // Compared as UTF-8 bytes: the message has an a followed by the combining tilde, and the
    // single character ã would not match. The second escape ends at the o, which is no hex digit.
    QCOMPARE(expectError().toUtf8(), QByteArray("Selecione uma data de emissa\xcc\x83o"));
    QVERIFY(posts().isEmpty());

    QTest::mouseClick(in<QLineEdit>("dataEmissao"), Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("seletorData"));
    auto *seletor = openDialog();
    // No clicked() is sent this time: selecting a date and pressing OK is enough for the picker to
    // return it.
    seletor->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2027, 3, 5));
    QVERIFY(clickButton(seletor, QStringLiteral("OK")));
    QTRY_COMPARE(in<QLineEdit>("dataEmissao")->text(), QStringLiteral("05/03/2027"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Salvar e Continuar Depois")));
    QTRY_COMPARE(posts().size(), 1);
    // The picked day goes out as local midnight, with milliseconds and without a time zone.
    QCOMPARE(posts().at(0).json()["dhEmi"], Json("2027-03-05T00:00:00.000"));
}

TARVICO_TEST_MAIN(MdfeFormTest)
#include "mdfe_form_test.moc"
