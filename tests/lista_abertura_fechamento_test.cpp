/*
 * Drives the list of cash register openings and closings through its widgets, with a fake server
 * answering the search and a fake save dialog taking the download. A test registers a reply for
 * the search route, shows the list with abrir() or inside its bottom sheet, chooses a day, and
 * starts the search by a click on "buscar" or a direct call to buscar(). Results are read from two
 * places: the card widgets, and whatever openDialog() reports as the dialog now in front. Signing
 * in, the branch and the fakes are prepared in init() and undone in cleanup(), so the tests don't
 * depend on their order.
 */
#include "fake_save_file.h"
#include "core/app_error.h"
#include "fake_ws.h"
#include "services/error_guard.h"
#include "platform/save_file_dialog.h"
#include "providers/balco_controller.h"
#include "ponto_de_venda_fixture.h"
#include "test_support.h"
#include "widgets/bottom_sheet.h"
#include "widgets/lista_abertura_fechamento.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace TestSupport;

namespace {

// Tests address these rows by position. Row 0 is complete and has a receipt; row 1 has a null
// operator, a register id and a supply given as text, a null closing time and a null receipt; row
// 2 has a zero supply and an empty receipt. Changing the order or the count breaks the index-based
// tests and the comparisons with 3.
nlohmann::json linhas()
{
    return nlohmann::json::parse(R"([
        {"content": {"nomeOperador": "Ana Caixa", "idPdv": 101, "suprimento": 150.5,
                     "dataHoraAbertura": "2024-03-05T08:00:00", "dataHoraFechamento": "2024-03-05T18:30:00"},
         "base64Pdf": "JVBERi0xLjQK"},
        {"content": {"nomeOperador": null, "idPdv": "PDV-2", "suprimento": "1234.5",
                     "dataHoraAbertura": "2024-03-05T19:00:00", "dataHoraFechamento": null},
         "base64Pdf": null},
        {"content": {"nomeOperador": "Bia", "idPdv": 103, "suprimento": 0,
                     "dataHoraAbertura": "2024-03-05T20:00:00", "dataHoraFechamento": "2024-03-05T21:00:00"},
         "base64Pdf": ""}
    ])");
}

// Gives an empty string while no dialog is open, or when the open one has no message label, so
// QTRY_COMPARE can poll it before the dialog appears.
QString mensagemAberta()
{
    auto *d = openDialog();
    if (!d)
        return QString();
    auto *m = d->findChild<QLabel *>(QStringLiteral("modalMessage"));
    return m ? m->text() : QString();
}

// Returns the label texts in the order findChildren() visits them, so a comparison with a full
// list also fixes how many labels a card has and how they follow one another.
QStringList textosDoCartao(QWidget *card)
{
    QStringList out;
    for (auto *l : card->findChildren<QLabel *>())
        out << l->text();
    return out;
}

} // namespace

// QObject has to stay the first base, as moc requires it of a class that inherits from several.
class ListaAberturaFechamentoTest : public QObject, public PontoDeVendaFixture
{
    Q_OBJECT
private Q_SLOTS:
    // The branch 11 and operator 9 set here are the values that the expected search paths contain,
    // so they must change together with those strings.
    void init()
    {
        QVERIFY(iniciarPontoDeVenda());
        auto &b = BalcoController::instance();
        Operador op;
        op.idOperador = 9;
        b.setOperador(op);
        b.setCaixa(101);
        Filiais filial;
        filial.idFilial = 11;
        b.setFilialSelecionada(filial);
        // Start-up has to reach its one socket connection before the recorded requests are
        // dropped; otherwise a late start-up request could be counted by a test that expects none
        // or exactly one.
        QTRY_COMPARE(ws->connections.size(), qsizetype(1));
        api->clear();
        saveFile = std::make_shared<FakeSaveFile>();
        SaveFileDialog::setForTesting(saveFile);
    }
    void cleanup()
    {
        // A check that fails returns from its test at once and may leave several dialogs stacked,
        // such as the date picker over the sheet, hence a loop and not a single close.
        while (auto *d = openDialog())
            d->close();
        // The list goes before the host: it is also a child widget of the host, so deleting the
        // host first would delete the list and leave the unique_ptr to delete it a second time.
        lista.reset();
        host.reset();
        SaveFileDialog::setForTesting(nullptr);
        encerrarPontoDeVenda();
    }

    void searchPathOfADay();
    void searchWithoutADaySendsNothing();
    void searchListsTheDayInCards();
    void nullContentKeepsTheListAnEmptyOneEmptiesIt();
    void failedSearchKeepsTheRows_data();
    void failedSearchKeepsTheRows();
    void rowWithoutReceiptCannotBeShared_data();
    void rowWithoutReceiptCannotBeShared();
    void closingReceiptGoesToTheDocumentDialog();
    void fileNames_data();
    void fileNames();
    void sheetPicksADayAndStartsEmptyEachTime();
    void dateOpensByKeyboard_data();
    void dateOpensByKeyboard();

private:
    // Builds a host window and puts the list inside it, owned both by the Qt parent and by the
    // unique_ptr. Call it once per test and leave the release to cleanup(), which keeps the
    // deletion order right.
    ListaAberturaFechamento *abrir()
    {
        host = std::make_unique<QWidget>();
        host->resize(900, 700);
        host->show();
        lista = std::make_unique<ListaAberturaFechamento>();
        lista->setParent(host.get());
        lista->resize(900, 700);
        lista->show();
        return lista.get();
    }
    // Needs abrir() first, since it searches under lista. isHidden() is true for a widget that was
    // hidden explicitly, not for one that is merely scrolled out of view, so cards below the
    // visible area still count.
    QList<QWidget *> cartoes() const
    {
        QList<QWidget *> out;
        for (auto *w : lista->findChildren<QWidget *>(QStringLiteral("aberturaFechamento")))
            if (!w->isHidden())
                out << w;
        return out;
    }

    std::shared_ptr<FakeSaveFile> saveFile;
    // Declared before lista because members are destroyed in reverse order: the child list must go
    // before its parent here too.
    std::unique_ptr<QWidget> host;
    std::unique_ptr<ListaAberturaFechamento> lista;
};

void ListaAberturaFechamentoTest::searchPathOfADay()
{
    // The day is sent as midnight with milliseconds, and its colons are percent-encoded: 5 March
    // 2024 becomes 2024-03-05T00%3A00%3A00.000.
    QCOMPARE(ListaAberturaFechamento::caminhoBusca(QDate(2024, 3, 5)),
             QStringLiteral("Cupom/AberturaFechamentoCaixa?idFilial=11&idOperador=9&dataBuscar=2024-03-05T00%3A00%3A00.000"
                            "&buscarUltimoCupom=false"));
    // A login without the operator's id has no search to send.
    Operador semId;
    BalcoController::instance().operador = semId;
    // The missing id is reported by throwing AppError, so no path with a blank idOperador is ever
    // returned here.
    QVERIFY_THROWS_EXCEPTION(AppError, ListaAberturaFechamento::caminhoBusca(QDate(2024, 3, 5)));
}

void ListaAberturaFechamentoTest::searchWithoutADaySendsNothing()
{
    abrir();
    QTest::mouseClick(lista->findChild<QToolButton *>(QStringLiteral("buscar")), Qt::LeftButton);
    // The checks below are about things that must not happen, and polling for those would succeed
    // at once. Running the pending events first gives a wrongly started search the chance to show
    // itself.
    QCoreApplication::processEvents();
    QVERIFY(!openDialog());
    QCOMPARE(api->apiRequests().size(), qsizetype(0));
}

void ListaAberturaFechamentoTest::searchListsTheDayInCards()
{
    // The delayed reply keeps the loading dialog open long enough for the polling below to see it;
    // an immediate answer could close it between two polls.
    api->on("GET", QStringLiteral("Cupom/AberturaFechamentoCaixa"), FakeApi::Reply::ok(linhas()).after(100));
    abrir();
    lista->escolherDia(QDate(2024, 3, 5));
    QCOMPARE(lista->findChild<QLineEdit *>(QStringLiteral("data"))->text(), QStringLiteral("05/03/2024"));
    QTest::mouseClick(lista->findChild<QToolButton *>(QStringLiteral("buscar")), Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QLatin1String("loadingModal"));
    QTRY_COMPARE(cartoes().size(), 3);
    QVERIFY(!openDialog());
    const auto gets = api->requestsTo(QStringLiteral("Cupom/AberturaFechamentoCaixa"));
    QCOMPARE(gets.size(), qsizetype(1));
    QCOMPARE(gets.first().target, QByteArray("/Cupom/AberturaFechamentoCaixa?idFilial=11&idOperador=9&dataBuscar="
                                             "2024-03-05T00%3A00%3A00.000&buscarUltimoCupom=false"));
    // Amounts are shown with a decimal comma and two digits, so 150.5 reads 150,50, while the
    // times are shown just as the server sent them.
    QCOMPARE(textosDoCartao(cartoes().at(0)),
             (QStringList{"Ana Caixa", "Caixa: 101", "Suprimento: 150,50", "Abertura: 2024-03-05T08:00:00",
                          "Fechamento: 2024-03-05T18:30:00"}));
    // A null operator gives an empty label, but a null closing time is written out as the word
    // "null". The supply "1234.5", sent as text, is still read as a number and shown as 1234,50,
    // without a thousands separator.
    QCOMPARE(textosDoCartao(cartoes().at(1)),
             (QStringList{"", "Caixa: PDV-2", "Suprimento: 1234,50", "Abertura: 2024-03-05T19:00:00", "Fechamento: null"}));
    QCOMPARE(cartoes().at(0)->findChild<QToolButton *>(QStringLiteral("compartilhar"))->accessibleName(),
             QStringLiteral("Compartilhar"));
}

// Registers three replies in turn for one route, each replacing the one before: a list gives 3
// cards, null content leaves those 3, and an empty array brings them to 0. None of them counts as
// an error, so no dialog may be open at the end.
void ListaAberturaFechamentoTest::nullContentKeepsTheListAnEmptyOneEmptiesIt()
{
    api->on("GET", QStringLiteral("Cupom/AberturaFechamentoCaixa"), FakeApi::Reply::ok(linhas()));
    abrir();
    lista->escolherDia(QDate(2024, 3, 5));
    await(lista->buscar());
    QTRY_COMPARE(cartoes().size(), 3);
    api->on("GET", QStringLiteral("Cupom/AberturaFechamentoCaixa"), FakeApi::Reply::ok(nullptr));
    await(lista->buscar());
    // The count was already 3 before this search, so the comparison means something only because
    // await() has let the search finish first.
    QTRY_COMPARE(cartoes().size(), 3);
    api->on("GET", QStringLiteral("Cupom/AberturaFechamentoCaixa"), FakeApi::Reply::ok(nlohmann::json::array()));
    await(lista->buscar());
    QTRY_COMPARE(cartoes().size(), 0);
    QVERIFY(!openDialog());
}

// Each body arrives with HTTP status 200, so the failure has to be found in the envelope's code or
// in the shape of the content. One bad row is enough to refuse the whole answer.
void ListaAberturaFechamentoTest::failedSearchKeepsTheRows_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("envelope failure") << QByteArray(R"({"code":1,"content":null,"msg":"falhou"})");
    QTest::newRow("not a list") << QByteArray(R"({"code":0,"content":{"a":1},"msg":"ok"})");
    QTest::newRow("suprimento missing")
        << QByteArray(R"({"code":0,"content":[{"content":{"idPdv":1,"dataHoraAbertura":"x"},"base64Pdf":null}],"msg":"ok"})");
    // Text as such is accepted for the supply, as "1234.5" in linhas() shows; it is refused here
    // because "abc" can't be read as a number.
    QTest::newRow("suprimento not a number")
        << QByteArray(R"({"code":0,"content":[{"content":{"idPdv":1,"suprimento":"abc"},"base64Pdf":null}],"msg":"ok"})");
    QTest::newRow("no content object") << QByteArray(R"({"code":0,"content":[{"base64Pdf":null}],"msg":"ok"})");
}

void ListaAberturaFechamentoTest::failedSearchKeepsTheRows()
{
    QFETCH(QByteArray, body);
    api->on("GET", QStringLiteral("Cupom/AberturaFechamentoCaixa"), FakeApi::Reply::ok(linhas()));
    abrir();
    lista->escolherDia(QDate(2024, 3, 5));
    await(lista->buscar());
    QTRY_COMPARE(cartoes().size(), 3);
    api->on("GET", QStringLiteral("Cupom/AberturaFechamentoCaixa"), FakeApi::Reply::raw(200, body, "application/json"));
    lista->escolherDia(QDate(2024, 3, 6));
    // Started without waiting, so the test stays free to poll for the error message and press its
    // OK button.
    launch(lista->buscar());
    QTRY_COMPARE(mensagemAberta(), QStringLiteral("Ocorreu um erro ao buscar a abertura/fechamento"));
    QCOMPARE(cartoes().size(), 3);
    // The chosen day moves on to the 6th although the cards still show the 5th: a failed search
    // undoes neither the choice nor the rows.
    QCOMPARE(*lista->diaEscolhido(), QDate(2024, 3, 6));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(!openDialog());
}

// The numbers are positions in linhas(): row 1 has a null receipt and row 2 an empty string, and
// both must be refused in the same way.
void ListaAberturaFechamentoTest::rowWithoutReceiptCannotBeShared_data()
{
    QTest::addColumn<int>("indice");
    QTest::newRow("null receipt (register still open)") << 1;
    QTest::newRow("empty receipt") << 2;
}

void ListaAberturaFechamentoTest::rowWithoutReceiptCannotBeShared()
{
    QFETCH(int, indice);
    api->on("GET", QStringLiteral("Cupom/AberturaFechamentoCaixa"), FakeApi::Reply::ok(linhas()));
    abrir();
    lista->escolherDia(QDate(2024, 3, 5));
    await(lista->buscar());
    QTRY_COMPARE(cartoes().size(), 3);
    QTest::mouseClick(cartoes().at(indice)->findChild<QToolButton *>(QStringLiteral("compartilhar")), Qt::LeftButton);
    // The accents are written as a plain letter followed by a combining mark. QString compares
    // code units, so the same words with precomposed letters would look identical and still fail.
    QTRY_COMPARE(mensagemAberta(), QStringLiteral(u"Na\u0303o foi possi\u0301vel gerar o comprovante"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(!openDialog());
    QCOMPARE(cartoes().size(), 3);
}

void ListaAberturaFechamentoTest::closingReceiptGoesToTheDocumentDialog()
{
    api->on("GET", QStringLiteral("Cupom/AberturaFechamentoCaixa"), FakeApi::Reply::ok(linhas()));
    abrir();
    lista->escolherDia(QDate(2024, 3, 5));
    await(lista->buscar());
    QTRY_COMPARE(cartoes().size(), 3);
    QTest::mouseClick(cartoes().at(0)->findChild<QToolButton *>(QStringLiteral("compartilhar")), Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QLatin1String("ticketNfceModal"));
    auto *dialog = openDialog();
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("modalTitle"))->text(),
             QStringLiteral("Fechamento de caixa 2024-03-05T08:00:00 - 2024-03-05T18:30:00"));
    QCOMPARE(mensagemAberta(), QStringLiteral("Comprovante do fechamento de caixa gerado com sucesso"));
    // The dialog must not offer the loyalty contract button when it is opened for a closing
    // receipt.
    QVERIFY(!findButton(dialog, QStringLiteral("Imprimir Contrato Fidelidade")));
    QVERIFY(clickButton(dialog, QStringLiteral("Baixar")));
    QTRY_COMPARE(saveFile->proposed.size(), qsizetype(1));
    // The name is built from both times with the colons replaced, so 08:00:00 turns into 08_00_00,
    // and the .pdf ending is added on top of what nomeArquivo() returns.
    QCOMPARE(saveFile->proposed.first(),
             QStringLiteral("Comprovante_de_fechamento_de_caixa_2024-03-05T08_00_00_2024-03-05T18_30_00.pdf"));
    QVERIFY(clickButton(dialog, QStringLiteral("Fechar")));
    QTRY_VERIFY(!openDialog());
}

void ListaAberturaFechamentoTest::fileNames_data()
{
    QTest::addColumn<QString>("abertura");
    QTest::addColumn<QString>("fechamento");
    QTest::addColumn<QString>("nome");
    QTest::newRow("dates") << QStringLiteral("05/03/2024 08:00") << QStringLiteral("05/03/2024 18:30")
                           << QStringLiteral("Comprovante_de_fechamento_de_caixa_05_03_2024_08_00_05_03_2024_18_30");
    QTest::newRow("still open") << QStringLiteral("2024-03-05T19:00:00") << QStringLiteral("null")
                                << QStringLiteral("Comprovante_de_fechamento_de_caixa_2024-03-05T19_00_00_null");
    // Backslashes and the tab become underscores while dots stay: ..\..\x gives .._.._x, which no
    // longer holds a path separator.
    QTest::newRow("path tricks") << QStringLiteral("..\\..\\x") << QStringLiteral("a\tb")
                                 << QStringLiteral("Comprovante_de_fechamento_de_caixa_.._.._x_a_b");
}

void ListaAberturaFechamentoTest::fileNames()
{
    QFETCH(QString, abertura);
    QFETCH(QString, fechamento);
    QFETCH(QString, nome);
    const QString gerado = ListaAberturaFechamento::nomeArquivo(abertura, fechamento);
    QCOMPARE(gerado, nome);
    // Checked apart from the expected column, so a new data row with a badly chosen expected name
    // is still caught.
    QVERIFY(!gerado.contains(QLatin1Char(' ')) && !gerado.contains(QLatin1Char(':')) && !gerado.contains(QLatin1Char('/')));
}

// Runs the whole path twice on the same host: open the sheet, drag it, cancel the picker, pick a
// day, search, close. The second round shows that neither the day nor the rows of the first one
// survive.
void ListaAberturaFechamentoTest::sheetPicksADayAndStartsEmptyEachTime()
{
    api->on("GET", QStringLiteral("Cupom/AberturaFechamentoCaixa"), FakeApi::Reply::ok(linhas()));
    host = std::make_unique<QWidget>();
    host->resize(1000, 800);
    host->show();
    for (int vez = 0; vez < 2; ++vez) {
        launch(showModalListaAberturaFechamento(host.get()));
        QTRY_VERIFY(openDialog() && openDialog()->objectName() == QLatin1String("bottomSheet"));
        auto *sheet = openDialog();
        auto *corpo = sheet->findChild<ListaAberturaFechamento *>();
        QVERIFY(corpo);
        QVERIFY(!corpo->diaEscolhido());
        QCOMPARE(corpo->linhas().size(), qsizetype(0));
        QTRY_VERIFY(corpo->height() >= int(sheet->height() * 0.6));
        // The top edge drags the sheet between 40 % and 95 % of the window, from 70 %;
        // however far it goes down, the sheet stays open.
        auto *folha = qobject_cast<BottomSheet *>(sheet);
        QCOMPARE(folha->heightFraction(), std::optional<double>(0.70));
        auto *alca = folha->dragHandle();
        QVERIFY(alca);
        // The drag is measured in the sheet's coordinates from where it began, then mapped to the
        // handle anew for each event. The handle moves with the sheet's edge, so a position mapped
        // only once would no longer match at the release.
        const auto arrastar = [&](int dy) {
            const QPoint inicio = alca->mapTo(folha, alca->rect().center());
            const auto naAlca = [&](int y) { return alca->mapFrom(folha, inicio + QPoint(0, y)); };
            QTest::mousePress(alca, Qt::LeftButton, {}, naAlca(0));
            QTest::mouseMove(alca, naAlca(dy));
            QTest::mouseRelease(alca, Qt::LeftButton, {}, naAlca(dy));
        };
        // A drag by the sheet's full height overshoots on purpose, so the result shows the limit
        // and not the distance moved.
        arrastar(-folha->height());
        QCOMPARE(folha->heightFraction(), std::optional<double>(0.95));
        arrastar(folha->height());
        QCOMPARE(folha->heightFraction(), std::optional<double>(0.40));
        QCOMPARE(openDialog(), sheet);

        auto *data = corpo->findChild<QLineEdit *>(QStringLiteral("data"));
        QVERIFY(data->isReadOnly());
        // Cancelling the picker changes nothing.
        QTest::mouseClick(data, Qt::LeftButton);
        QTRY_VERIFY(openDialog() && openDialog()->objectName() == QLatin1String("dataPicker"));
        auto *ok = findButton(openDialog(), QStringLiteral("OK"));
        // No day is picked yet, so there is nothing that OK could confirm.
        QVERIFY(!ok->isEnabled());
        QVERIFY(clickButton(openDialog(), QStringLiteral("Cancelar")));
        QTRY_COMPARE(openDialog(), sheet);
        QVERIFY(data->text().isEmpty());

        QTest::mouseClick(data, Qt::LeftButton);
        QTRY_VERIFY(openDialog() && openDialog()->objectName() == QLatin1String("dataPicker"));
        auto *calendario = openDialog()->findChild<QCalendarWidget *>();
        QCOMPARE(calendario->minimumDate(), QDate(2000, 1, 1));
        QCOMPARE(calendario->maximumDate(), QDate::currentDate());
        // setSelectedDate() does not emit clicked(), so the signal is emitted by hand, as a user's
        // click on the day would do.
        calendario->setSelectedDate(QDate(2024, 3, 5));
        Q_EMIT calendario->clicked(QDate(2024, 3, 5));
        QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
        QTRY_COMPARE(openDialog(), sheet);
        QTRY_COMPARE(data->text(), QStringLiteral("05/03/2024"));
        QTest::mouseClick(corpo->findChild<QToolButton *>(QStringLiteral("buscar")), Qt::LeftButton);
        QTRY_COMPARE(corpo->linhas().size(), qsizetype(3));
        QTRY_COMPARE(openDialog(), sheet);
        if (vez == 0)
            grab(sheet, QStringLiteral("lista_abertura_fechamento"));
        QTest::mouseClick(corpo->findChild<QToolButton *>(QStringLiteral("fechar")), Qt::LeftButton);
        QTRY_VERIFY(!openDialog());
    }
}

// Qt has separate codes for the main Enter key and the one on the keypad, so both need a row.
void ListaAberturaFechamentoTest::dateOpensByKeyboard_data()
{
    QTest::addColumn<int>("tecla");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Enter do teclado numérico") << int(Qt::Key_Enter);
    QTest::newRow("Espaço") << int(Qt::Key_Space);
}

// "Data" opens its picker from the keyboard as a tap does; other keys leave it closed.
void ListaAberturaFechamentoTest::dateOpensByKeyboard()
{
    QFETCH(int, tecla);
    auto *l = abrir();
    auto *data = l->findChild<QLineEdit *>(QStringLiteral("data"));
    QVERIFY(data->focusPolicy() & Qt::TabFocus);
    data->setFocus(Qt::TabFocusReason);
    QTest::keyClick(data, Qt::Key_A);
    QVERIFY(!openDialog());
    QTest::keyClick(data, Qt::Key(tecla));
    // The picker is left open here; cleanup() closes it.
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QLatin1String("dataPicker"));
}

TARVICO_TEST_MAIN(ListaAberturaFechamentoTest)
#include "lista_abertura_fechamento_test.moc"
