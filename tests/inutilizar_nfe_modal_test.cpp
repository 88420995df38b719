/*
 * Drives the dialog that voids a block of invoice numbers, through real key presses and clicks
 * against a fake API server. One table calls InutilizarNfe::verificar directly; the other tests
 * open the dialog with abrir(), fill it with preencher() and then look at the widgets, the
 * recorded requests and whether the dialog's coroutine has ended. The host window and the server
 * live for the whole run, while init() restores login, request log and default reply before each
 * test. cleanup() closes what a test left open, so no dialog or pending task reaches the next one.
 */
#include "providers/app_controller.h"
#include "test_support.h"
#include "widgets/inutilizar_nfe_modal.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace TestSupport;

namespace {

// A missing dialog or label gives an empty text, so QTRY_COMPARE can keep polling until the
// message box appears.
QString mensagem(QDialog *d)
{
    auto *m = d ? d->findChild<QLabel *>(QStringLiteral("modalMessage")) : nullptr;
    return m ? m->text() : QString();
}

QString titulo(QDialog *d)
{
    auto *t = d ? d->findChild<QLabel *>(QStringLiteral("modalTitle")) : nullptr;
    return t ? t->text() : QString();
}

} // namespace

class InutilizarNfeModalTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void verificar_data();
    void verificar();
    void dialogoComAsFiliais();
    void incompletoNaoFazNada_data();
    void incompletoNaoFazNada();
    void numerosComoDigitados_data();
    void numerosComoDigitados();
    void okDesativadoDuranteOEnvio();
    void falhaMantemOsDados();
    void cancelarNaoEnvia();
    void semFiliaisNuncaEnvia();
    void olharDialogo();

private:
    void abrir()
    {
        // Reset here and not in init(), because a test may open the dialog twice.
        _fechou = false;
        // The host and the flag are passed as parameters, which the coroutine frame copies.
        // Captures would live in the lambda object, which is gone once abrir() returns while the
        // coroutine is still waiting.
        auto tarefa = [](QWidget *host, bool *fechou) -> QCoro::Task<> {
            co_await showInutilizarNfeModal(host);
            *fechou = true;
        };
        _tarefa.emplace(tarefa(_host, &_fechou));
        QTRY_VERIFY(dialogo());
    }
    // A closed dialog can stay a child of the host until its deferred deletion runs, so the name
    // is not enough and visibility is checked too.
    QDialog *dialogo() const
    {
        for (auto *d : _host->findChildren<QDialog *>(QStringLiteral("inutilizarNfeModal")))
            if (d->isVisible())
                return d;
        return nullptr;
    }
    // The first argument is a position in the combo box, not a branch id; -1 leaves the branch
    // unchosen. The texts are typed after whatever the fields already hold, so this expects a
    // freshly opened dialog.
    void preencher(int filial, const QString &de, const QString &ate, const QString &justificativa)
    {
        auto *d = dialogo();
        auto *combo = d->findChild<QComboBox *>(QStringLiteral("filial"));
        if (filial >= 0) {
            combo->setCurrentIndex(filial);
            // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
            // user, so it is emitted by hand.
            Q_EMIT combo->activated(filial);
        }
        // Key presses pass through the field's input limits, which setText() would skip.
        QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("numeroDe")), de);
        QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("numeroAte")), ate);
        QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("justificativa")), justificativa);
    }
    void ok() { QVERIFY(clickButton(dialogo(), QStringLiteral("OK"))); }

    FakeApi _api;
    QWidget *_host = nullptr;
    std::optional<QCoro::Task<>> _tarefa;
    bool _fechou = false;
};

void InutilizarNfeModalTest::initTestCase()
{
    QVERIFY(_api.start());
    _host = new QWidget();
    _host->resize(900, 700);
    _host->show();
    // Widgets inside the host count as visible only when the host itself is shown, and dialogo()
    // relies on that.
    QVERIFY(QTest::qWaitForWindowExposed(_host));
}

// Success is the default reply; a test that needs a delay or a failure registers its own for the
// same path afterwards.
void InutilizarNfeModalTest::init()
{
    resetState();
    setLoggedIn();
    _api.clear();
    _api.on("POST", QStringLiteral("Fiscal/InutilizarBlocoNotas"), FakeApi::Reply::ok(true));
}

// The order matters: closing the dialogs lets the waiting coroutine run to its end, and only then
// is its task dropped.
void InutilizarNfeModalTest::cleanup()
{
    while (auto *d = openDialog()) {
        d->done(0);
        QCoreApplication::processEvents();
    }
    // Tests that never call abrir() have no task, so they pass here at once.
    QTRY_VERIFY(!_tarefa || _fechou);
    _tarefa.reset();
    // processEvents() does not carry out deferred deletions, so they are sent explicitly;
    // otherwise old dialogs would remain children of the host.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Covers the check without the dialog, so it can be given texts the number fields would refuse,
// such as "-3" or "1a".
void InutilizarNfeModalTest::verificar_data()
{
    QTest::addColumn<std::optional<qint64>>("filial");
    QTest::addColumn<QString>("de");
    QTest::addColumn<QString>("ate");
    QTest::addColumn<QString>("justificativa");
    QTest::addColumn<bool>("pronto");
    const std::optional<qint64> f(11);
    const QString j = QStringLiteral("Falha no sistema");
    QTest::newRow("pronto") << f << QStringLiteral("100") << QStringLiteral("120") << j << true;
    QTest::newRow("um numero") << f << QStringLiteral("7") << QStringLiteral("7") << j << true;
    // The numbers are not compared nor held to a range: they go as typed.
    QTest::newRow("invertido") << f << QStringLiteral("120") << QStringLiteral("100") << j << true;
    QTest::newRow("zero") << f << QStringLiteral("0") << QStringLiteral("5") << j << true;
    QTest::newRow("negativo") << f << QStringLiteral("-3") << QStringLiteral("5") << j << true;
    // 99999999999 does not fit in 32 bits, so this row fails if the numbers are read as plain int.
    QTest::newRow("grande") << f << QStringLiteral("1") << QStringLiteral("99999999999") << j << true;
    QTest::newRow("brancos em volta") << f << QStringLiteral(" 4 ") << QStringLiteral("5") << j << true;
    // Missing or unreadable: nothing is done, silently.
    QTest::newRow("sem filial") << std::optional<qint64>() << QStringLiteral("1") << QStringLiteral("2") << j << false;
    QTest::newRow("sem de") << f << QString() << QStringLiteral("2") << j << false;
    QTest::newRow("sem ate") << f << QStringLiteral("1") << QString() << j << false;
    QTest::newRow("justificativa em branco") << f << QStringLiteral("1") << QStringLiteral("2") << QStringLiteral("   ") << false;
    QTest::newRow("nao numero") << f << QStringLiteral("1a") << QStringLiteral("5") << j << false;
    QTest::newRow("decimal") << f << QStringLiteral("1") << QStringLiteral("5,0") << j << false;
}

void InutilizarNfeModalTest::verificar()
{
    QFETCH(std::optional<qint64>, filial);
    QFETCH(QString, de);
    QFETCH(QString, ate);
    QFETCH(QString, justificativa);
    QFETCH(bool, pronto);
    const auto v = InutilizarNfe::verificar({filial, de, ate, justificativa});
    QCOMPARE(v.pronto, pronto);
    // The parsed values are compared for accepted input alone; for a refused row nothing is
    // expected of them.
    if (pronto) {
        QCOMPARE(v.numDe, de.trimmed().toLongLong());
        QCOMPARE(v.numAte, ate.trimmed().toLongLong());
        QCOMPARE(v.justificativa, justificativa.trimmed());
    }
}

void InutilizarNfeModalTest::dialogoComAsFiliais()
{
    abrir();
    QCOMPARE(titulo(dialogo()), QStringLiteral("Inutilizar bloco de NFe"));
    auto *combo = dialogo()->findChild<QComboBox *>(QStringLiteral("filial"));
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("Loja Centro"));
    QCOMPARE(combo->itemText(1), QStringLiteral("Loja Norte"));
    QCOMPARE(combo->currentIndex(), -1); // nothing chosen at first
    QCOMPARE(combo->accessibleName(), QStringLiteral("Filial"));
    QCOMPARE(dialogo()->findChild<QLineEdit *>(QStringLiteral("numeroDe"))->accessibleName(), QStringLiteral("Numero de"));
    QCOMPARE(dialogo()->findChild<QLineEdit *>(QStringLiteral("numeroAte"))->accessibleName(), QStringLiteral("Numero até"));
    QCOMPARE(dialogo()->findChild<QLineEdit *>(QStringLiteral("justificativa"))->accessibleName(), QStringLiteral("Justificativa"));
    // The numbers take digits only.
    QTest::keyClicks(dialogo()->findChild<QLineEdit *>(QStringLiteral("numeroDe")), QStringLiteral("1a2-3"));
    // Refused keys are dropped one at a time: "a" and "-" vanish while the digits typed after them
    // still arrive.
    QCOMPARE(dialogo()->findChild<QLineEdit *>(QStringLiteral("numeroDe"))->text(), QStringLiteral("123"));
    // A click outside does not close it.
    tapOutside(dialogo(), QPoint(5, 5));
    QCoreApplication::processEvents();
    QVERIFY(dialogo() && dialogo()->isVisible());
}

void InutilizarNfeModalTest::incompletoNaoFazNada_data()
{
    QTest::addColumn<int>("filial");
    QTest::addColumn<QString>("justificativa");
    QTest::newRow("sem filial") << -1 << QStringLiteral("Falha no sistema");
    QTest::newRow("justificativa so de brancos") << 0 << QStringLiteral("    ");
}

void InutilizarNfeModalTest::incompletoNaoFazNada()
{
    QFETCH(int, filial);
    QFETCH(QString, justificativa);
    abrir();
    preencher(filial, QStringLiteral("100"), QStringLiteral("120"), justificativa);
    QVERIFY(clickButton(dialogo(), QStringLiteral("OK")));
    QCoreApplication::processEvents();
    QCOMPARE(openDialog(), dialogo()); // no message, no question
    QVERIFY(_api.apiRequests().isEmpty());
}

// The bodies are compared as bytes, so key order counts. Position 1 in the combo box is "Loja
// Norte", which is sent as idFilial 12.
void InutilizarNfeModalTest::numerosComoDigitados_data()
{
    QTest::addColumn<QString>("de");
    QTest::addColumn<QString>("ate");
    QTest::addColumn<QByteArray>("corpo");
    QTest::newRow("em ordem") << QStringLiteral("100") << QStringLiteral("120")
                              << QByteArray(R"({"idFilial":12,"numDe":100,"numAte":120,"justificativa":"Falha no sistema"})");
    QTest::newRow("invertidos") << QStringLiteral("120") << QStringLiteral("100")
                                << QByteArray(R"({"idFilial":12,"numDe":120,"numAte":100,"justificativa":"Falha no sistema"})");
    QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("0")
                          << QByteArray(R"({"idFilial":12,"numDe":0,"numAte":0,"justificativa":"Falha no sistema"})");
}

void InutilizarNfeModalTest::numerosComoDigitados()
{
    QFETCH(QString, de);
    QFETCH(QString, ate);
    QFETCH(QByteArray, corpo);
    abrir();
    // Typed with blanks on both sides, while the expected body holds the trimmed text.
    preencher(1, de, ate, QStringLiteral("  Falha no sistema  "));
    // "OK" posts at once: no question first, no waiting dialog.
    ok();
    // The coroutine ends while the success message is still on screen, so the caller does not wait
    // for the user to dismiss it. cleanup() closes the message.
    QTRY_VERIFY(_fechou);
    QTRY_COMPARE(mensagem(openDialog()), QStringLiteral("Notas inutilizadas com sucesso!"));
    QVERIFY(!_host->findChild<QDialog *>(QStringLiteral("confirmModal")));
    QVERIFY(!_host->findChild<QDialog *>(QStringLiteral("loadingModal")));
    const auto pedidos = _api.requestsTo(QStringLiteral("Fiscal/InutilizarBlocoNotas"));
    QCOMPARE(pedidos.size(), 1);
    QCOMPARE(pedidos.at(0).method, QByteArray("POST"));
    QCOMPARE(pedidos.at(0).body, corpo);
}

void InutilizarNfeModalTest::okDesativadoDuranteOEnvio()
{
    // The 400 ms delay keeps the request under way long enough to inspect the button.
    _api.on("POST", QStringLiteral("Fiscal/InutilizarBlocoNotas"), FakeApi::Reply::ok(true).after(400));
    abrir();
    preencher(0, QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("Falha no sistema"));
    ok();
    // Waiting for the request to reach the server proves that sending has begun before the button
    // is examined.
    QTRY_COMPARE(_api.requestsTo(QStringLiteral("Fiscal/InutilizarBlocoNotas")).size(), 1);
    auto *ok = findButton(dialogo(), QStringLiteral("OK"));
    QVERIFY(!ok->isEnabled());
    // A click on the disabled button must have no effect; the count is taken again after closing,
    // when a second request would have been recorded.
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(_fechou);
    QCOMPARE(_api.requestsTo(QStringLiteral("Fiscal/InutilizarBlocoNotas")).size(), 1);
}

void InutilizarNfeModalTest::falhaMantemOsDados()
{
    _api.on("POST", QStringLiteral("Fiscal/InutilizarBlocoNotas"), FakeApi::Reply::fail(QStringLiteral("Faixa já utilizada")));
    abrir();
    preencher(0, QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("Falha no sistema"));
    // Has to exist before the click, since it captures what is logged from then on. The server's
    // reason goes to the log, while the user sees a general message.
    MessageCapture console;
    ok();
    QTRY_COMPARE(mensagem(openDialog()), QStringLiteral("Erro ao inutilizar notas"));
    QVERIFY(console.contains(QStringLiteral("Faixa já utilizada")));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    // Once the error message is dismissed, the form must be the front dialog again, with its
    // coroutine still waiting.
    QTRY_COMPARE(openDialog(), dialogo());
    QVERIFY(!_fechou);
    QCOMPARE(dialogo()->findChild<QLineEdit *>(QStringLiteral("justificativa"))->text(), QStringLiteral("Falha no sistema"));
    // "OK" works again.
    _api.on("POST", QStringLiteral("Fiscal/InutilizarBlocoNotas"), FakeApi::Reply::ok(true));
    ok();
    QTRY_VERIFY(_fechou);
    // The log is not cleared between the two attempts, so it holds the failed request and the
    // successful one.
    QCOMPARE(_api.requestsTo(QStringLiteral("Fiscal/InutilizarBlocoNotas")).size(), 2);
}

void InutilizarNfeModalTest::cancelarNaoEnvia()
{
    abrir();
    preencher(0, QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("Falha no sistema"));
    QVERIFY(clickButton(dialogo(), QStringLiteral("Cancelar")));
    QTRY_VERIFY(_fechou);
    QVERIFY(_api.apiRequests().isEmpty());
    // Nothing is kept for the next opening.
    abrir();
    QCOMPARE(dialogo()->findChild<QLineEdit *>(QStringLiteral("numeroDe"))->text(), QString());
    QCOMPARE(dialogo()->findChild<QComboBox *>(QStringLiteral("filial"))->currentIndex(), -1);
}

void InutilizarNfeModalTest::semFiliaisNuncaEnvia()
{
    // Undoes the login made by init(), which is where the two branches of the other tests come
    // from.
    resetState(); // nobody logged in: no branches
    abrir();
    QCOMPARE(dialogo()->findChild<QComboBox *>(QStringLiteral("filial"))->count(), 0);
    // With an empty combo box there is no position to choose; the other fields are filled so that
    // the missing branch is the sole reason for nothing being sent.
    preencher(-1, QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("Falha no sistema"));
    QVERIFY(clickButton(dialogo(), QStringLiteral("OK")));
    QCoreApplication::processEvents();
    QCOMPARE(openDialog(), dialogo());
    QVERIFY(_api.apiRequests().isEmpty());
}

void InutilizarNfeModalTest::olharDialogo()
{
    abrir();
    preencher(0, QStringLiteral("100"), QStringLiteral("120"), QStringLiteral("Falha no sistema"));
    // These are the object names preencher() looks up too, so renaming a field in the dialog
    // breaks both.
    for (const char *nome : {"filial", "numeroDe", "numeroAte", "justificativa"}) {
        auto *campo = dialogo()->findChild<QWidget *>(QString::fromLatin1(nome));
        QVERIFY(campo->isVisible());
        QVERIFY(campo->height() >= 30);
    }
    QVERIFY(!grab(dialogo(), QStringLiteral("inutilizar_nfe")).isEmpty());
}

TARVICO_TEST_MAIN(InutilizarNfeModalTest)
#include "inutilizar_nfe_modal_test.moc"
