// The demo API's service orders: an order with a service, a product and a photo is created in
// the form, comes back from the order list, and is edited in the same form; its card names its
// customer, and an NFS-e issued from the card joins the NFS-e list.

#include "demo_api.h"
#include "demo_fixtures.h"
#include "pages/erp/nfse_list.h"
#include "pages/erp/os_form.h"
#include "pages/erp/os_list.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "fake_image_picker.h"
#include "test_support.h"
#include "widgets/gerar_nfse_os.h"
#include "widgets/paged_card_list.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace TestSupport;
using Json = nlohmann::json;

// One DemoApi serves both tests, so an order registered by the first is still there in the second.
// The tests therefore look at the first entry of a list, where the newest one is expected, and not
// at list sizes. The form runs in a launched coroutine that reports its end through _done and
// _result.
class OsFormDemoTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void createThenEdit();
    void cardNamesCustomerAndNfseJoinsItsList();

private:
    QPointer<OsForm> open(std::optional<OS> os);
    void registrarOrdem(OS &criada);
    // Lookups of names such as "proximaSecao" start from the page on show, so they follow the form
    // from section to section.
    QWidget *page() const { return _form->findChild<QStackedWidget *>(QStringLiteral("secoes"))->currentWidget(); }
    void goTo(const QString &secao);
    QString answer(const char *objectName, const QString &button);
    QList<OS> orders();

    std::unique_ptr<DemoApi> _api;
    QWidget _host;
    QTemporaryDir _dir;
    // The form goes away with its dialog; the QPointer then turns null instead of dangling.
    QPointer<OsForm> _form;
    bool _done = false;
    // Empty while the form is open, so a saved order is recognised by an explicit true.
    std::optional<bool> _result;
};

void OsFormDemoTest::initTestCase()
{
    resetState();
    setLoggedIn();
    setFixturesDir(QStringLiteral(TARVICO_DEMO_FIXTURES));
    _api = std::make_unique<DemoApi>();
    QVERIFY(_api->start());
    QVERIFY(_dir.isValid());
    _host.resize(1100, 900);
    _host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&_host));
}

// OsForm::show ends only when the form closes, so it is launched and not awaited. This method
// returns once the form is up and its lists are loaded, or null when no form appeared in time,
// which the callers' QVERIFY reports.
QPointer<OsForm> OsFormDemoTest::open(std::optional<OS> os)
{
    // The test object is the same for all tests: a _done left true by an earlier form would end
    // the next wait for it at once.
    _done = false;
    _result.reset();
    // The lambda captures nothing. Its parameters are copied into the coroutine's frame, while
    // captures would live in the lambda object, which is gone when this method returns with the
    // coroutine still suspended.
    auto runner = [](OsFormDemoTest *t, std::optional<OS> o) -> QCoro::Task<> {
        t->_result = co_await OsForm::show(&t->_host, std::move(o));
        t->_done = true;
    };
    launch(runner(this, std::move(os)));
    (void)QTest::qWaitFor([] { return openDialog() && openDialog()->findChild<OsForm *>(); });
    _form = openDialog() ? openDialog()->findChild<OsForm *>() : nullptr;
    // Three services and two technicians are what the demo data is expected to give. Choosing an
    // index in a combo box before they arrive would choose nothing.
    if (_form)
        (void)QTest::qWaitFor([this] { return _form->estado().servicos.size() == 3 && _form->estado().responsaveis.size() == 2; });
    return _form;
}

// Steps forward only, with at most nine clicks, enough for a whole round of the sections. An
// unknown title therefore ends in the comparison below and not in an endless loop.
void OsFormDemoTest::goTo(const QString &secao)
{
    for (int i = 0; i < 9 && page()->findChild<QLabel *>(QStringLiteral("tituloSecao"))->text() != secao; ++i)
        QTest::mouseClick(page()->findChild<QToolButton *>(QStringLiteral("proximaSecao")), Qt::LeftButton);
    QCOMPARE(page()->findChild<QLabel *>(QStringLiteral("tituloSecao"))->text(), secao);
}

QString OsFormDemoTest::answer(const char *objectName, const QString &button)
{
    QDialog *d = nullptr;
    if (!QTest::qWaitFor([&] { return (d = openDialog()) && d->objectName() == QLatin1String(objectName); }))
        return QStringLiteral("<none>");
    const QString text = messageOf(d);
    clickButton(d, button);
    QPointer<QDialog> gone(d);
    (void)QTest::qWaitFor([&] { return !gone; });
    return text;
}

QList<OS> OsFormDemoTest::orders()
{
    const auto reply = await(HttpService().get(QStringLiteral("OS/OS")));
    QList<OS> list;
    for (const auto &o : reply)
        list.append(OS::fromJson(o));
    return list;
}

// Writes a new order in the form, for Maria Aparecida Souza, with a service of 120,00, a
// product and a photo, registers it, and gives it as the order list returns it.
void OsFormDemoTest::registrarOrdem(OS &criada)
{
    QImage foto(40, 30, QImage::Format_RGB32);
    foto.fill(Qt::darkCyan);
    const QString caminho = _dir.filePath(QStringLiteral("foto.JPG"));
    // The upper-case suffix is deliberate input: createThenEdit expects image/jpeg for it, so the
    // type must be found without regard to case.
    QVERIFY(foto.save(caminho, "JPG"));
    auto picker = std::make_shared<FakeImagePicker>();
    picker->answer = {caminho};
    ImagePicker::setForTesting(picker);
    // A failed check returns from the middle of this method; the guard takes the fake picker away
    // on that path too.
    const auto semPicker = qScopeGuard([] { ImagePicker::setForTesting(nullptr); });

    QVERIFY(open(std::nullopt));
    auto *filial = _form->findChild<QComboBox *>(QStringLiteral("filial"));
    filial->setCurrentIndex(0);
    // setCurrentIndex does not emit activated(), which Qt keeps for a choice made by the user, so
    // the signal is emitted by hand.
    Q_EMIT filial->activated(0);
    Pessoas maria;
    maria.idPessoa = 101;
    maria.nome = QStringLiteral("Maria Aparecida Souza");
    _form->definirCliente(maria);
    _form->responsavelField->setCurrentIndex(0);
    Q_EMIT _form->responsavelField->activated(0);
    goTo(QStringLiteral("Servi\u00e7os Executados"));
    for (auto *combo : {_form->servicoField, _form->responsavelServicoField}) {
        combo->setCurrentIndex(0);
        Q_EMIT combo->activated(0);
    }
    _form->valorServicoField->setText(QStringLiteral("120"));
    QTest::mouseClick(page()->findChild<QToolButton *>(QStringLiteral("adicionarServico")), Qt::LeftButton);
    // Adding a line finishes later than the click, so the state is polled before the form moves
    // on.
    QTRY_COMPARE(_form->estado().servicosOs.size(), 1);
    goTo(QStringLiteral("Produtos Utilizados"));
    const auto produtos = *fixture(QStringLiteral("Produtos/ProdutosByEan"), "GET");
    _form->definirProduto(Produto::fromJson(produtos.at(0)));
    QCOMPARE(_form->valorProdutoField->text(), QStringLiteral("4,50"));
    _form->quantidadeField->setText(QStringLiteral("2"));
    QTest::mouseClick(page()->findChild<QToolButton *>(QStringLiteral("adicionarProduto")), Qt::LeftButton);
    QTRY_COMPARE(_form->estado().produtosOs.size(), 1);
    goTo(QStringLiteral("Anexos"));
    clickButton(page(), QStringLiteral("Selecionar Imagens"));
    QTRY_COMPARE(_form->estado().imagens.size(), 1);
    clickButton(_form->window(), QStringLiteral("Registrar OS"));
    QCOMPARE(answer("confirmModal", QStringLiteral("Confirmar")), QStringLiteral("Deseja realmente registrar a OS ?"));
    QCOMPARE(answer("successModal", QStringLiteral("Fechar")), QStringLiteral("OS cadastrada com sucesso"));
    QTRY_VERIFY(_done);
    QCOMPARE(_result, std::optional<bool>(true));

    const auto lista = orders();
    QVERIFY(!lista.isEmpty());
    criada = lista.first();
    QCOMPARE(criada.servicos.size(), 1);
}

void OsFormDemoTest::createThenEdit()
{
    OS criada;
    registrarOrdem(criada);
    // A failed check inside registrarOrdem leaves only that method. Without this question the test
    // would go on with an empty order.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(criada.produtos.size(), 1);
    QCOMPARE(criada.medias.size(), 1);
    QCOMPARE(criada.medias[0].mimeType, QStringLiteral("image/jpeg"));

    QVERIFY(open(criada));
    // The customer is looked up by a request of its own, which open() does not wait for.
    QTRY_VERIFY(_form->estado().cliente);
    QCOMPARE(_form->estado().servicosOs.size(), 1);
    QCOMPARE(_form->estado().imagens.size(), 1);
    // The extension is derived from the stored type image/jpeg and not from the name foto.JPG,
    // hence "jpe".
    QCOMPARE(_form->estado().imagens[0].extensao, QStringLiteral("jpe"));
    goTo(QStringLiteral("Observa\u00e7\u00f5es"));
    _form->observacoesField->setPlainText(QStringLiteral("Pronta para retirada"));
    clickButton(_form->window(), QStringLiteral("Registrar OS"));
    answer("confirmModal", QStringLiteral("Confirmar"));
    QCOMPARE(answer("successModal", QStringLiteral("Fechar")), QStringLiteral("OS atualizada com sucesso"));
    QTRY_VERIFY(_done);
    // Creating, listing and editing all go to this path; the edit is the last request so far and
    // carries the order's id in its query.
    QCOMPARE(_api->requestsTo(QStringLiteral("OS/OS")).last().query, QByteArray("idOS=") + QByteArray::number(criada.idOs));

    const auto lista = orders();
    QCOMPARE(lista.first().idOs, criada.idOs);
    QCOMPARE(lista.first().obs, std::optional<QString>(QStringLiteral("Pronta para retirada")));
    // The edit sends the photo again, so equal content shows that a round trip through the form
    // does not change it.
    QCOMPARE(lista.first().medias[0].base64Content, criada.medias[0].base64Content);
}

// The web API copies the customer's name into the order, and the demo does as well: the new
// order's card names its customer (cut at 20 characters). An NFS-e issued from that card for
// its service is then in the NFS-e list, with the order's number, customer and amount.
void OsFormDemoTest::cardNamesCustomerAndNfseJoinsItsList()
{
    OS criada;
    registrarOrdem(criada);
    if (QTest::currentTestFailed())
        return;
    auto *lista = new OsList(&_host);
    lista->resize(1100, 800);
    lista->show();
    lista->findChild<QToolButton *>(QStringLiteral("buscar"))->click();
    // Three waits in a row: the cards are there, the list has stopped loading, and no dialog is
    // left open, so that the next openDialog() can only be the one the card opens.
    QTRY_VERIFY(!lista->lista()->cartoes().isEmpty());
    QTRY_VERIFY(!lista->lista()->carregando());
    QTRY_VERIFY(!openDialog());
    QWidget *cartao = lista->lista()->cartoes().first();
    QCOMPARE(cartao->findChild<QLabel *>(QStringLiteral("numero"))->text(), QStringLiteral("Nº %1").arg(criada.idOs));
    // "Maria Aparecida Souz" is exactly 20 characters, spaces included; the dots come after the
    // cut.
    QCOMPARE(cartao->findChild<QLabel *>(QStringLiteral("cliente"))->text(), QStringLiteral("Cliente: Maria Aparecida Souz..."));

    cartao->findChild<QToolButton *>(QStringLiteral("gerarNfse"))->click();
    QTRY_VERIFY(qobject_cast<GerarNfseOs *>(openDialog()));
    auto *gerar = qobject_cast<GerarNfseOs *>(openDialog());
    QCOMPARE(gerar->servicosTable->rowCount(), 1);
    gerar->servicosTable->item(0, 0)->setCheckState(Qt::Checked);
    QVERIFY(clickButton(gerar, QStringLiteral("Gerar NFSe")));
    // From here openDialog() gives the question lying over the NFS-e dialog, which is why that
    // dialog is kept in its own pointer.
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Deseja gerar uma NFSe para essa OS ?"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("NFSe gerada com sucesso"));
    // Closing the success message also ends the NFS-e dialog. The QPointer is taken before that
    // click and shows when the dialog is really gone, so the list beneath it can be deleted.
    QPointer<QDialog> dialogo(gerar);
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_VERIFY(!dialogo);
    delete lista;

    auto *notas = new NfseList(&_host);
    notas->resize(1100, 800);
    notas->show();
    QTRY_VERIFY(!notas->lista()->cartoes().isEmpty());
    QTRY_VERIFY(!notas->lista()->carregando());
    // Reads a label of the first card, where the new note is expected. The marker text keeps a
    // card without that label apart from one whose label is empty.
    const auto linha = [notas](const char *nome) {
        auto *l = notas->lista()->cartoes().first()->findChild<QLabel *>(QString::fromLatin1(nome));
        return l ? l->text() : QStringLiteral("(sem linha)");
    };
    QCOMPARE(linha("numero"), QStringLiteral("Nº NFS-e: 126"));
    QCOMPARE(linha("numeroOs"), QStringLiteral("Nº OS: %1").arg(criada.idOs));
    QCOMPARE(linha("statusVerde"), QStringLiteral("Autorizado"));
    // Only the service counts: the two units of the product at 4,50 would have made it 129,00.
    QCOMPARE(linha("total"), QStringLiteral("Total: R$ 120,00"));
    // The form was given only an id and a name for the customer, so the document number has to
    // come from the demo's own record of person 101.
    QCOMPARE(linha("docCliente"), QStringLiteral("Doc client: 39053344705"));
    QCOMPARE(linha("nomeCliente"), QStringLiteral("Nome cliente: Maria Aparecida Souza"));
    delete notas;
}

TARVICO_TEST_MAIN(OsFormDemoTest)
#include "os_form_demo_test.moc"
