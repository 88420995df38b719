/*
 * Drives the correction letter sheet of showCartaCorrecaoModal by clicks and keys, with FakeApi
 * answering the posts and FakeSaveFile answering for the save dialog. A test opens the sheet
 * through abrir, which keeps the coroutine in _tarefa and lets it set _fechou once the sheet has
 * closed. The test then reads widgets by object name, the requests recorded and the file names
 * proposed. The host window and the server are made once and shared, while init and cleanup renew
 * the session, the reply and the save fake around each test. cleanup waits for _fechou, so a new
 * test has to open the sheet through abrir.
 */
#include "fake_save_file.h"
#include "platform/save_file_dialog.h"
#include "test_support.h"
#include "widgets/cartas_correcao_nfe_list.h"
#include "widgets/message_bar.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTemporaryDir>

using namespace TestSupport;
using json = nlohmann::json;

namespace {

// Takes the fields as optionals so that a test can tell a value that is absent (nullopt) from one
// that is there but empty; semDocumentoNadaSalva needs both.
NFeCartaDeCorrecao carta(std::optional<QString> id, std::optional<QString> correcao, std::optional<QString> status,
                         std::optional<QString> pdf, std::optional<QString> xml)
{
    NFeCartaDeCorrecao c;
    c.uuidCartaCorrecaoNfeAssinador = std::move(id);
    c.correcao = std::move(correcao);
    c.statusFinal = std::move(status);
    c.base64PdfCartaCorrecao = std::move(pdf);
    c.xmlCartaCorrecao = std::move(xml);
    return c;
}

// Gives an empty string for a null dialog or one without the label, so it can be polled in
// QTRY_COMPARE while one dialog closes and the next opens.
QString mensagem(QDialog *d)
{
    auto *m = d ? d->findChild<QLabel *>(QStringLiteral("modalMessage")) : nullptr;
    return m ? m->text() : QString();
}

// An empty result means no dialog, no title label or a blank title; the callers that wait for a
// given title need not tell these apart.
QString titulo(QDialog *d)
{
    auto *t = d ? d->findChild<QLabel *>(QStringLiteral("modalTitle")) : nullptr;
    return t ? t->text() : QString();
}

// The marker text keeps a file that cannot be opened apart from one that is empty, so polling with
// QTRY_COMPARE goes on until the expected bytes are there.
QByteArray lerArquivo(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

} // namespace

class CartasCorrecaoNfeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void listaAsCartas();
    void semCartas();
    void enviaCorrecaoAparada();
    void fecharNaoEnvia();
    void falhaMantemAFolha();
    void salvarPdfEXml();
    void nomesPropostos_data();
    void nomesPropostos();
    void semDocumentoNadaSalva();
    void cliqueForaFecha();
    void olharFolha();

private:
    // Opens the sheet over the host; the task finishes when it closes.
    void abrir(QList<NFeCartaDeCorrecao> cartas)
    {
        // Cleared before the task starts: cliqueForaFecha opens three sheets in one test, and a
        // flag left true by the last one would satisfy the next wait at once.
        _fechou = false;
        // The lambda captures nothing on purpose. Coroutine parameters are copied into the
        // coroutine frame, but captures live in the lambda object, which is gone when abrir
        // returns while the sheet is still open.
        auto tarefa = [](QWidget *host, QList<NFeCartaDeCorrecao> lista, bool *fechou) -> QCoro::Task<> {
            co_await showCartaCorrecaoModal(host, std::move(lista), 11, 1001, QStringLiteral("uuid-1001"));
            *fechou = true;
        };
        // Held in a member because the sheet stays open after this call; emplace drops the
        // finished task of an earlier sheet.
        _tarefa.emplace(tarefa(_host, std::move(cartas), &_fechou));
        QTRY_VERIFY(folha());
    }
    // Null while another dialog, such as the prompt or a message, is the one openDialog gives.
    // Tests therefore wait on it to know that the sheet is the current dialog again.
    QDialog *folha() const
    {
        auto *d = openDialog();
        return d && d->objectName() == QStringLiteral("cartasCorrecaoSheet") ? d : nullptr;
    }
    // Needs the sheet to be open, as the lookup result is used unchecked. Tests index the cards in
    // the order of the letters given to abrir.
    QList<QWidget *> cartoes() const { return _sheetAberta()->findChildren<QWidget *>(QStringLiteral("cartaCorrecao")); }
    // Searches the children of the host's window, so unlike folha it does not depend on which
    // dialog is current.
    QWidget *_sheetAberta() const { return _host->window()->findChild<QDialog *>(QStringLiteral("cartasCorrecaoSheet")); }
    // Waits for the prompt's title first, because the click on the sheet's button may return
    // before the prompt is up. The 1001 in it is the number abrir passes.
    void digitarCorrecao(const QString &texto)
    {
        QTRY_COMPARE(titulo(openDialog()), QStringLiteral("Digite a correção da Nfe Nº 1001"));
        QTest::keyClicks(openDialog()->findChild<QLineEdit *>(QStringLiteral("inputField")), texto);
        QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    }

    FakeApi _api;
    QWidget *_host = nullptr;
    // Shared with SaveFileDialog, so a test can change the answer and read the proposed names
    // after the fake is installed.
    std::shared_ptr<FakeSaveFile> _save;
    std::optional<QCoro::Task<>> _tarefa;
    bool _fechou = false;
    // One folder for all the tests of this object, so each test uses file names of its own; a
    // shared name would upset the checks that no file was written.
    QTemporaryDir _dir;
};

// Runs once, before the first init. The window has to be exposed before the tests send clicks to
// dialogs over it.
void CartasCorrecaoNfeTest::initTestCase()
{
    QVERIFY(_api.start());
    _host = new QWidget();
    _host->resize(1000, 720);
    _host->show();
    QVERIFY(QTest::qWaitForWindowExposed(_host));
}

void CartasCorrecaoNfeTest::init()
{
    resetState();
    setLoggedIn();
    // The server outlives the single test, so requests left from the one before would spoil the
    // counts and the isEmpty checks.
    _api.clear();
    // Set again for each test because falhaMantemAFolha swaps this reply for a failure.
    _api.on("POST", QStringLiteral("Fiscal/NFe/CartaCorrecao"), FakeApi::Reply::ok(true));
    _save = std::make_shared<FakeSaveFile>();
    SaveFileDialog::setForTesting(_save);
}

void CartasCorrecaoNfeTest::cleanup()
{
    // Dialogs can be stacked, a message over the sheet for instance. They are closed one at a
    // time, and the events run in between let the code that awaited the closed one go on.
    while (auto *d = openDialog()) {
        d->done(0);
        QCoreApplication::processEvents();
    }
    // The coroutine writes through a pointer to _fechou, so it has to reach its end before the
    // task is dropped.
    QTRY_VERIFY(_fechou);
    _tarefa.reset();
    // Runs pending deleteLater calls now, so that the next test does not find widgets of this one
    // by name under the shared host.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SaveFileDialog::setForTesting(nullptr);
}

// One full letter and one with nothing in it: a missing correction shows as an empty text, while a
// missing status or id shows as "-".
void CartasCorrecaoNfeTest::listaAsCartas()
{
    abrir({carta(QStringLiteral("abc"), QStringLiteral("Endereço do destinatário corrigido"), QStringLiteral("Autorizado"),
                 QStringLiteral("JVBERi0xLjQK"), QStringLiteral("<xml/>")),
           carta(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt)});
    QCOMPARE(titulo(folha()), QString()); // the sheet's own title is in its body
    QCOMPARE(folha()->findChild<QLabel *>(QStringLiteral("tituloCartas"))->text(), QStringLiteral("Cartas de Correção"));
    const auto lista = cartoes();
    QCOMPARE(lista.size(), 2);
    QStringList textos;
    for (auto *c : lista)
        for (const char *nome : {"correcao", "status", "id"})
            textos << c->findChild<QLabel *>(QString::fromLatin1(nome))->text();
    // Three texts per card in the order correcao, status, id, so the last three belong to the
    // empty letter.
    QCOMPARE(textos, (QStringList{QStringLiteral("Endereço do destinatário corrigido"), QStringLiteral("Status: Autorizado"),
                                  QStringLiteral("ID: abc"), QString(), QStringLiteral("Status: -"), QStringLiteral("ID: -")}));
    QVERIFY(lista.at(0)->findChild<QLabel *>(QStringLiteral("correcao"))->font().bold());
    // The buttons are there even on the card without documents; what they do then is checked in
    // semDocumentoNadaSalva.
    for (auto *c : lista) {
        QVERIFY(findButton(c, QStringLiteral("PDF")));
        QVERIFY(findButton(c, QStringLiteral("XML")));
    }
    QVERIFY(clickButton(folha(), QStringLiteral("Sair")));
    QTRY_VERIFY(_fechou);
    // Showing the list and leaving it sends nothing to the server.
    QVERIFY(_api.apiRequests().isEmpty());
}

// The height check allows two pixels for rounding: a sheet 720 high asks for int(612.0), so a list
// of 610 to 614 passes.
void CartasCorrecaoNfeTest::semCartas()
{
    abrir({});
    QCOMPARE(cartoes().size(), 0);
    QVERIFY(findButton(folha(), QStringLiteral("Adicionar Carta de Correção")));
    QVERIFY(findButton(folha(), QStringLiteral("Sair")));
    // The sheet takes 85 % of the window's height even with nothing to list.
    QVERIFY(qAbs(folha()->findChild<QWidget *>(QStringLiteral("cartasCorrecao"))->height() - int(folha()->height() * 0.85)) <= 2);
}

// The text typed has 21 characters and 15 once trimmed, which is exactly the minimum the prompt
// accepts.
void CartasCorrecaoNfeTest::enviaCorrecaoAparada()
{
    abrir({});
    QVERIFY(clickButton(folha(), QStringLiteral("Adicionar Carta de Correção")));
    // Fifteen characters once the blanks round them go.
    digitarCorrecao(QStringLiteral("   Rua corrigida 1   "));
    QTRY_COMPARE(mensagem(openDialog()), QStringLiteral("Carta de correção enviada com sucesso!"));
    const auto pedidos = _api.requestsTo(QStringLiteral("Fiscal/NFe/CartaCorrecao"));
    QCOMPARE(pedidos.size(), 1);
    QCOMPARE(pedidos.at(0).method, QByteArray("POST"));
    // Compared as bytes, so the key order, the trimmed text and the lack of spaces between tokens
    // are all fixed. 11 and uuid-1001 are the values abrir passes.
    QCOMPARE(pedidos.at(0).body, QByteArray(R"({"idFilial":11,"uuidNfe":"uuid-1001","correcao":"Rua corrigida 1"})"));
    // The success message comes up while the sheet is still open under it.
    QVERIFY(!_fechou);
    // "Fechar" of the success message also closes the sheet.
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_VERIFY(_fechou);
}

// "curto demais" has 12 characters, under the minimum of 15.
void CartasCorrecaoNfeTest::fecharNaoEnvia()
{
    abrir({});
    QVERIFY(clickButton(folha(), QStringLiteral("Adicionar Carta de Correção")));
    QTRY_COMPARE(titulo(openDialog()), QStringLiteral("Digite a correção da Nfe Nº 1001"));
    // Too short: the prompt refuses it itself and stays.
    QTest::keyClicks(openDialog()->findChild<QLineEdit *>(QStringLiteral("inputField")), QStringLiteral("curto demais"));
    // Kept to check below that the same prompt comes back after the warning, and not a new one.
    auto *prompt = openDialog();
    QVERIFY(clickButton(prompt, QStringLiteral("OK")));
    QTRY_COMPARE(mensagem(openDialog()), QStringLiteral("Digite ao menos 15 caracteres"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_COMPARE(openDialog(), prompt);
    QVERIFY(clickButton(prompt, QStringLiteral("Fechar")));
    QTRY_VERIFY(folha());
    // Gives pending work a turn, so that a request started by the closing could show up in the
    // check that follows.
    QCoreApplication::processEvents();
    QVERIFY(_api.apiRequests().isEmpty());
    QVERIFY(!_fechou);
}

// The message is a prefix with the invoice number, then "Erro POST " and the text of the server's
// failure.
void CartasCorrecaoNfeTest::falhaMantemAFolha()
{
    _api.on("POST", QStringLiteral("Fiscal/NFe/CartaCorrecao"), FakeApi::Reply::fail(QStringLiteral("Evento rejeitado")));
    abrir({});
    QVERIFY(clickButton(folha(), QStringLiteral("Adicionar Carta de Correção")));
    digitarCorrecao(QStringLiteral("Correcao do CFOP do item 1"));
    QTRY_COMPARE(mensagem(openDialog()), QStringLiteral("Ocorreu um erro ao tentar corrigir a Nfe Nº 1001: Erro POST Evento rejeitado"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(folha());
    QVERIFY(!_fechou);
    // It can be tried again.
    _api.on("POST", QStringLiteral("Fiscal/NFe/CartaCorrecao"), FakeApi::Reply::ok(true));
    QVERIFY(clickButton(folha(), QStringLiteral("Adicionar Carta de Correção")));
    digitarCorrecao(QStringLiteral("Correcao do CFOP do item 1"));
    // The message and the sheet under it are left open here; cleanup closes both.
    QTRY_COMPARE(mensagem(openDialog()), QStringLiteral("Carta de correção enviada com sucesso!"));
}

void CartasCorrecaoNfeTest::salvarPdfEXml()
{
    // The accented letters take two bytes in UTF-8 and one in Latin-1, so the byte comparison
    // below would catch a file written in the wrong encoding.
    const QString xml = QStringLiteral("<evento><xCorrecao>Endereço São João</xCorrecao></evento>");
    abrir({carta(QStringLiteral("abc"), QStringLiteral("x"), QStringLiteral("Autorizado"), QStringLiteral("JVBERi0xLjQKJUNDZQo="), xml)});
    const QString pdfPath = _dir.filePath(QStringLiteral("carta.pdf"));
    // The answer has to be set before the click, as it is the path the save dialog gives back.
    _save->answer = pdfPath;
    QVERIFY(clickButton(cartoes().at(0), QStringLiteral("PDF")));
    QTRY_COMPARE(lerArquivo(pdfPath), QByteArray("%PDF-1.4\n%CCe\n"));
    const QString xmlPath = _dir.filePath(QStringLiteral("carta.xml"));
    _save->answer = xmlPath;
    QVERIFY(clickButton(cartoes().at(0), QStringLiteral("XML")));
    QTRY_COMPARE(lerArquivo(xmlPath), xml.toUtf8());
}

// Each slash in the id becomes an underscore while dots stay, so "../x/y" gives ".._x_y". A
// missing id leaves nothing between the last underscore and the extension.
void CartasCorrecaoNfeTest::nomesPropostos_data()
{
    QTest::addColumn<std::optional<QString>>("id");
    QTest::addColumn<QStringList>("nomes");
    QTest::newRow("abc") << std::optional<QString>(QStringLiteral("abc"))
                         << QStringList{QStringLiteral("carta_correcao_abc.pdf"), QStringLiteral("carta_correcao_abc.xml")};
    QTest::newRow("sem id") << std::optional<QString>()
                            << QStringList{QStringLiteral("carta_correcao_.pdf"), QStringLiteral("carta_correcao_.xml")};
    // An id from the server never climbs out of the folder the user chose.
    QTest::newRow("caminho") << std::optional<QString>(QStringLiteral("../x/y"))
                             << QStringList{QStringLiteral("carta_correcao_.._x_y.pdf"), QStringLiteral("carta_correcao_.._x_y.xml")};
}

void CartasCorrecaoNfeTest::nomesPropostos()
{
    QFETCH(std::optional<QString>, id);
    QFETCH(QStringList, nomes);
    abrir({carta(id, std::nullopt, std::nullopt, QStringLiteral("JVBERi0xLjQK"), QStringLiteral("<x/>"))});
    QVERIFY(clickButton(cartoes().at(0), QStringLiteral("PDF")));
    // Waits until the PDF's name is recorded before asking for the XML, because the list is
    // compared in order.
    QTRY_COMPARE(_save->proposed.size(), 1);
    QVERIFY(clickButton(cartoes().at(0), QStringLiteral("XML")));
    QTRY_COMPARE(_save->proposed, nomes);
}

void CartasCorrecaoNfeTest::semDocumentoNadaSalva()
{
    // No PDF, no XML (or an empty one): nothing is asked and no empty file is written.
    abrir({carta(QStringLiteral("a"), std::nullopt, std::nullopt, std::nullopt, std::nullopt),
           carta(QStringLiteral("b"), std::nullopt, std::nullopt, QString(), QString())});
    // A path is ready, so a save asked for by mistake would leave a file behind for the check
    // below to find.
    _save->answer = _dir.filePath(QStringLiteral("vazio.xml"));
    for (auto *c : cartoes()) {
        QVERIFY(clickButton(c, QStringLiteral("PDF")));
        QVERIFY(clickButton(c, QStringLiteral("XML")));
    }
    QCoreApplication::processEvents();
    QVERIFY(_save->proposed.isEmpty());
    QVERIFY(!QFile::exists(_dir.filePath(QStringLiteral("vazio.xml"))));
    // No message was opened over the sheet either.
    QCOMPARE(openDialog(), folha());

    // A PDF that is not base64 is told in the message bar.
    cleanup();
    // Called by hand, after cleanup, to get a fresh save fake and no open sheet within the same
    // test. The framework's own cleanup later closes the second sheet.
    init();
    abrir({carta(QStringLiteral("a"), std::nullopt, std::nullopt, QStringLiteral("***"), std::nullopt)});
    _save->answer = _dir.filePath(QStringLiteral("ruim.pdf"));
    // Has to exist before the click whose message it is to catch. Only the prefix is compared, so
    // the detail after it may vary.
    MessageCapture console;
    QVERIFY(clickButton(cartoes().at(0), QStringLiteral("PDF")));
    QTRY_VERIFY(console.contains(QStringLiteral("Erro ao baixar a NFe: ")));
    QVERIFY(!QFile::exists(_dir.filePath(QStringLiteral("ruim.pdf"))));
}

void CartasCorrecaoNfeTest::cliqueForaFecha()
{
    // A double-click time long enough for a busy machine to bring the first click within it.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(1000);
    // -1 hands the interval back to the platform's default, and the scope guard does so even when
    // a failed check returns early.
    const auto restaurar = qScopeGuard([] { QGuiApplication::styleHints()->setMouseDoubleClickInterval(-1); });
    abrir({});
    // Above the sheet, on the dimmed strip. Right after the sheet shows, a click there is the
    // rest of the double click that opened it and leaves it open; a tap later closes it.
    const QPoint fora(folha()->width() / 2, 5);
    QTest::mouseClick(folha(), Qt::LeftButton, {}, fora);
    QVERIFY(settle());
    QVERIFY(folha() && !_fechou);
    tapOutside(folha(), fora);
    QTRY_VERIFY(_fechou);
    // abrir sets _fechou back to false, so each of the three ways to close is checked on a sheet
    // of its own.
    abrir({});
    QTest::keyClick(folha(), Qt::Key_Escape);
    QTRY_VERIFY(_fechou);

    // A drag of the top edge down: a short one gives the sheet its height back, a long one
    // closes it.
    abrir({});
    auto *alca = folha()->findChild<QWidget *>(QStringLiteral("bottomSheetHandle"));
    QVERIFY(alca);
    // The cast is unchecked: it relies on the sheet being a ModalDialog, whose card is the part
    // that changes height.
    auto *cartao = static_cast<ModalDialog *>(folha())->card();
    // The card has to reach a real height before it is measured, since both drags are fractions of
    // it.
    QTRY_VERIFY(cartao->height() > 300);
    const int altura = cartao->height();
    // The handle moves with the card during a drag, so a fixed point in its own coordinates would
    // drift. Each position is worked out in the sheet's coordinates and mapped to the handle just
    // before it is sent.
    auto arrastar = [&](int dy) {
        const QPoint inicio = alca->mapTo(folha(), alca->rect().center());
        const auto naAlca = [&](int y) { return alca->mapFrom(folha(), inicio + QPoint(0, y)); };
        QTest::mousePress(alca, Qt::LeftButton, {}, naAlca(0));
        QTest::mouseMove(alca, naAlca(dy));
        QTest::mouseRelease(alca, Qt::LeftButton, {}, naAlca(dy));
    };
    // For a card 612 high this drag is 122 pixels and the long one below 306.
    arrastar(altura / 5);
    QVERIFY(folha());
    QTRY_COMPARE(cartao->height(), altura);
    arrastar(altura / 2);
    QTRY_VERIFY(_fechou);
}

// Two letters with long ids and texts; the check is on the layout of the buttons and on a picture
// of the sheet, which must not come out empty.
void CartasCorrecaoNfeTest::olharFolha()
{
    abrir({carta(QStringLiteral("3f2a9c1e-cce-0001"), QStringLiteral("Correção do endereço de entrega do destinatário"),
                 QStringLiteral("Autorizado"), QStringLiteral("JVBERi0xLjQK"), QStringLiteral("<x/>")),
           carta(QStringLiteral("3f2a9c1e-cce-0002"), QStringLiteral("Correção do CFOP do item 2"), QStringLiteral("Autorizado"),
                 QStringLiteral("JVBERi0xLjQK"), QStringLiteral("<x/>"))});
    auto *sair = findButton(folha(), QStringLiteral("Sair"));
    auto *adicionar = findButton(folha(), QStringLiteral("Adicionar Carta de Correção"));
    QVERIFY(sair->isVisible() && adicionar->isVisible());
    // On a sheet 1000 wide the button has to be more than 500 wide.
    QVERIFY(sair->width() > folha()->width() / 2);
    QVERIFY(!grab(folha(), QStringLiteral("cartas_correcao")).isEmpty());
}

// The .moc include after this line supplies the meta-object code of the test class, which is
// needed here because the Q_OBJECT class is declared in a source and not in a header.
TARVICO_TEST_MAIN(CartasCorrecaoNfeTest)
#include "cartas_correcao_nfe_test.moc"
