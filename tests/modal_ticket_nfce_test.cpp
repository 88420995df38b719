/*
 * Drives the sale ticket dialog as a cashier would, by clicking its buttons and typing in its
 * fields, and checks what comes out at the far end: HTTP requests at a fake server, bytes in a
 * file, calls on a scripted printer service or data at a printer's socket. Before each row init()
 * installs the fakes and cleanup() takes them away. A test keeps the task it got on opening the
 * dialog, acts while that task is suspended, and awaits it only after a click has closed the
 * dialog. The _data functions supply rows of input with the exact output expected.
 */
#include "fake_save_file.h"
#include "platform/save_file_dialog.h"
#include "providers/app_controller.h"
#include "core/app_error.h"
#include "services/printer_service.h"
#include "printer_fakes.h"
#include "receipt_pdf.h"
#include "recording_printer.h"
#include "test_support.h"
#include "threaded_printer.h"
#include "widgets/definir_impressora_padrao.h"
#include "widgets/message_bar.h"
#include "widgets/modal_dialog.h"
#include "widgets/modal_ticket_nfce.h"

#include <QScrollBar>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QElapsedTimer>

using namespace TestSupport;
using Kind = RecordingPrinter::Kind;

namespace {

// What the fake printer was asked, in order, and how it answers.
struct PrintScript
{
    // Calls are written down before they are answered, so one that fails is in the log too. The
    // fixture and the fake services hold the script together, which lets a test read the log after
    // the service that wrote it is gone.
    QStringList log;
    bool connectAnswer = true;
    // Left empty, nothing fails. One field serves both steps, since the word "connect" is not
    // among the documents the tests print.
    QString failAt;     // "connect" or the document whose print fails
    int made = 0;
    bool loadingOpenAtConnect = false;
};

// Stands in for the printer behind the dialog's print buttons. It keeps no state of its own:
// everything goes to the shared script, so two services made for two presses write one continuous
// log.
class FakePrinterService : public PrinterService
{
public:
    explicit FakePrinterService(std::shared_ptr<PrintScript> script) : _script(std::move(script)) {}
    QCoro::Task<bool> connect() override
    {
        // Looked up at the moment of the call, because the waiting dialog is gone again by the
        // time the test can look. print() later requires this to have been true.
        auto *top = openDialog();
        _script->loadingOpenAtConnect = top && top->objectName() == QStringLiteral("loadingModal");
        _script->log << QStringLiteral("connect");
        // A connection can fail in two ways, and the dialog words them differently: a thrown error
        // is quoted after "Não foi possível imprimir: ", while a plain false gives "Não foi
        // possível conectar à impressora.".
        if (_script->failAt == QStringLiteral("connect"))
            throw AppError(QStringLiteral("porta ocupada"));
        co_return _script->connectAnswer;
    }
    QCoro::Task<> printBase64Pdf(QString base64Pdf) override
    {
        _script->log << QStringLiteral("print ") + base64Pdf;
        // Matched against the whole document text. With failAt "B2==" and a booklet of A1==, B2==
        // and C3==, the first prints, the second is logged and then throws, and the third should
        // never be asked for.
        if (_script->failAt == base64Pdf)
            throw AppError(QStringLiteral("papel acabou"));
        co_return;
    }
    QCoro::Task<> disconnect() override
    {
        _script->log << QStringLiteral("disconnect");
        co_return;
    }
    std::shared_ptr<const Impressora> impressora() const override { return nullptr; }

private:
    std::shared_ptr<PrintScript> _script;
};

// These three values are written out again inside the JSON of share_data(), and save() expects the
// nine decoded bytes of this one. Changing a value here means changing those expectations as well.
const QString pdf = QStringLiteral("JVBERi0xLjQK");       // "%PDF-1.4\n"
const QString contrato = QStringLiteral("Q09OVFJBVE8="); // "CONTRATO"
const QStringList dois{QStringLiteral("Q1JFRDE="), QStringLiteral("Q1JFRDI=")};

// Reads the order of the layout, not the positions on screen, which buttons() checks apart. Items
// that are not push buttons, such as spacers, are skipped, and a dialog without that layout gives
// an empty list, so the comparison fails instead of crashing.
QStringList ticketActionTexts(QDialog *dialog)
{
    QStringList texts;
    auto *row = dialog->findChild<QLayout *>(QStringLiteral("ticketActions"));
    for (int i = 0; row && i < row->count(); ++i)
        if (auto *b = qobject_cast<QPushButton *>(row->itemAt(i)->widget()))
            texts << b->text();
    return texts;
}

// Null means either that no dialog is open or that another one is on top. That makes it fit for
// polling in QTRY_VERIFY while one dialog gives way to the next.
QDialog *topNamed(const QString &name)
{
    auto *d = openDialog();
    return d && d->objectName() == name ? d : nullptr;
}

// Searches the children of the dialog rather than asking for the topmost one, so a waiting dialog
// left open under an error dialog is found too. Visibility decides, because a closed dialog may
// stay a child until its deferred deletion. The argument must not be null.
bool loadingShown(QDialog *over)
{
    for (auto *d : over->findChildren<QDialog *>(QStringLiteral("loadingModal")))
        if (d->isVisible())
            return true;
    return false;
}

} // namespace

class ModalTicketNfceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls these by name: initTestCase once at the start, init and cleanup around every
    // row of every test. A slot ending in _data fills the table for the test of the same name and
    // is not a test itself.
    void initTestCase();
    void init();
    void cleanup();

    void buttons_data();
    void buttons();
    void fecharRunsOnCloseAfterClosing();
    void outsideClosesWithoutOnClose();
    void share_data();
    void share();
    void shareNothingWhenEmptyOrCancelled();
    void shareFailuresAreShown_data();
    void shareFailuresAreShown();
    void shareFailureAfterTheDialogClosed();
    void sharePrompt();
    void save_data();
    void save();
    void saveCancelledWritesNothing();
    void saveFailuresGoToTheConsole_data();
    void saveFailuresGoToTheConsole();
    void nativeSaveDialogDoesNotBlock();
    void print_data();
    void print();
    void printOnNetworkPrinter_data();
    void printOnNetworkPrinter();
    void printBookletOnAPrinterOfOneLinkAtATime();
    void lookAtDialogs();

private:
    // Opens the dialog with the fixture's arguments; `fidelidade` adds the loyalty data.
    QCoro::Task<> open(std::optional<QString> contratoBase64, std::optional<QStringList> crediario, Callback onClose = [] {},
                       std::optional<QString> message = QStringLiteral("Venda finalizada."),
                       QString fileName = QStringLiteral("Cupom_123.pdf"));

    // Made once and shared by all the tests as the parent of the dialogs. It is also where an
    // error dialog goes once the ticket dialog is closed, as shareFailureAfterTheDialogClosed()
    // checks.
    QWidget *_host = nullptr;
    FakeApi _api;
    // The same object is given to SaveFileDialog, so a test sets the answer here and reads back
    // the proposed names and parents. init() makes a new one each time, which empties both lists.
    std::shared_ptr<FakeSaveFile> _save;
    std::shared_ptr<PrintScript> _printer;
};

// A failure here stops the run before any test. Waiting for the window to be exposed matters
// because later tests measure widgets and ask whether they are visible.
void ModalTicketNfceTest::initTestCase()
{
    QVERIFY(_api.start());
    _host = new QWidget();
    _host->resize(1000, 720);
    _host->show();
    QVERIFY(QTest::qWaitForWindowExposed(_host));
}

// Puts every test on the same ground. The two replies are registered anew each time because some
// tests replace them with failing or delayed ones, which must not reach the next row.
void ModalTicketNfceTest::init()
{
    resetState();
    setLoggedIn();
    _api.clear();
    _api.on("POST", QStringLiteral("Email"), FakeApi::Reply::ok(nullptr));
    _api.on("POST", QStringLiteral("wpp/Wpp"), FakeApi::Reply::ok(true));
    _save = std::make_shared<FakeSaveFile>();
    SaveFileDialog::setForTesting(_save);
    _printer = std::make_shared<PrintScript>();
    // The lambda takes its own share of the script instead of capturing the fixture, so a maker
    // still installed goes on writing to the script it was made with even after _printer points to
    // a new one.
    auto script = _printer;
    // The printer passed in is ignored, so the address of the default printer has no effect while
    // this maker is installed. The count tells a test how many services were asked for, including
    // none at all.
    ModalTicketNFCe::setPrinterServiceMakerForTesting([script](std::shared_ptr<const Impressora>) {
        ++script->made;
        return std::make_unique<FakePrinterService>(script);
    });
    QTRY_VERIFY(openDialog() == nullptr);
}

// Also runs after a test that failed halfway and returned with its dialogs still up. Those are
// closed and deleted first, while the fakes are still installed, and only then are the fakes
// removed.
void ModalTicketNfceTest::cleanup()
{
    while (auto *d = openDialog())
        d->done(0);
    // Deletions asked for with deleteLater() normally wait for the event loop. Sending them now
    // keeps dead dialogs from being found as children of the host in the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ModalTicketNFCe::setPrinterServiceMakerForTesting({});
    SaveFileDialog::setForTesting(nullptr);
}

// Not a coroutine itself: it hands on the task of the dialog, which is already on screen when this
// returns, so callers look it up at once. The fixed texts come back in the expectations of
// share(): the subject, the body, the WhatsApp message and the title of the prompt.
QCoro::Task<> ModalTicketNfceTest::open(std::optional<QString> contratoBase64, std::optional<QStringList> crediario,
                                        Callback onClose, std::optional<QString> message, QString fileName)
{
    return showModalTicketNFCe(_host, QStringLiteral("Venda Nº 123"), message, pdf, contratoBase64, crediario, onClose,
                               QStringLiteral("Segue o cupom da sua compra."), QStringLiteral("Segue seu cupom"), fileName,
                               QStringLiteral("Compartilhar cupom"), QStringLiteral("Cupom da venda 123"), QStringLiteral("123"));
}

// The loyalty buttons need both a contract with text and a booklet with at least one document.
// Each row after the second takes one of the two away, either as an absent value or as a present
// but empty one, and the result must be the same as with no loyalty data.
void ModalTicketNfceTest::buttons_data()
{
    QTest::addColumn<std::optional<QString>>("contrato");
    QTest::addColumn<std::optional<QStringList>>("crediario");
    QTest::addColumn<bool>("fidelidade");
    using OS = std::optional<QString>;
    using OL = std::optional<QStringList>;
    QTest::newRow("no loyalty data") << OS() << OL() << false;
    QTest::newRow("loyalty") << OS(contrato) << OL(dois) << true;
    QTest::newRow("contract, no booklet") << OS(contrato) << OL() << false;
    QTest::newRow("contract, empty booklet") << OS(contrato) << OL(QStringList()) << false;
    QTest::newRow("booklet, empty contract") << OS(QString()) << OL(dois) << false;
    QTest::newRow("booklet, no contract") << OS() << OL(dois) << false;
}

void ModalTicketNfceTest::buttons()
{
    // The fetched locals hide the file's constant of the same name, so from here on this is the
    // value of the row, which may be absent or empty.
    QFETCH(std::optional<QString>, contrato);
    QFETCH(std::optional<QStringList>, crediario);
    QFETCH(bool, fidelidade);
    auto task = open(contrato, crediario);
    auto *dialog = topNamed(QStringLiteral("ticketNfceModal"));
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("modalTitle"))->text(), QStringLiteral("Venda Nº 123"));
    QCOMPARE(messageOf(dialog), QStringLiteral("Venda finalizada."));
    QStringList expected{QStringLiteral("Compartilhar Email/Whatsapp"), QStringLiteral("Baixar"), QStringLiteral("Imprimir")};
    if (fidelidade)
        expected << QStringLiteral("Imprimir Contrato Fidelidade") << QStringLiteral("Imprimir Crediario Fidelidade");
    expected << QStringLiteral("Fechar");
    QCOMPARE(ticketActionTexts(dialog), expected);

    // Six buttons do not fit side by side: they stack, the first on top.
    QList<int> tops;
    // Heights are taken in the dialog's coordinates, so they can be compared whatever container
    // each button sits in.
    for (const auto &text : expected)
        tops << findButton(dialog, text)->mapTo(dialog, QPoint(0, 0)).y();
    // Being sorted is not enough, since equal heights are sorted as well. Four buttons at y = 300
    // give a first that is not less than the last, so they count as a row. Six at rising heights
    // count as a stack.
    const bool stacked = std::is_sorted(tops.begin(), tops.end()) && tops.first() < tops.last();
    QCOMPARE(stacked, fidelidade);
    // "Not stacked" would also be true of buttons in a jumbled order, so here all heights must
    // fall together into one value.
    if (!fidelidade)
        QCOMPARE(QSet<int>(tops.begin(), tops.end()).size(), 1);

    QVERIFY(clickButton(dialog, QStringLiteral("Fechar")));
    // The task ends only when the dialog has closed, so the click has to come first. Awaiting it
    // before the test returns also keeps the locals captured by a callback alive for as long as
    // they can be used.
    TestSupport::await(std::move(task));
}

void ModalTicketNfceTest::fecharRunsOnCloseAfterClosing()
{
    QStringList events;
    QPointer<QDialog> dialog;
    // Records what it saw instead of checking on the spot. If the callback ran before the dialog
    // was hidden, the list would begin with "still open" and the last comparison would show it.
    Callback onClose = [&] { events << (dialog && dialog->isVisible() ? QStringLiteral("still open") : QStringLiteral("onClose")); };
    auto task = open(std::nullopt, std::nullopt, onClose, std::nullopt);
    dialog = openDialog();
    QVERIFY(dialog);
    // No message: an empty content, not the word null.
    QCOMPARE(messageOf(dialog), QString());
    // The other buttons leave the dialog open.
    QVERIFY(clickButton(dialog, QStringLiteral("Baixar")));
    // The click only starts the saving, so the fake is polled until it has been asked. The one
    // proposal proves the button did its work before the test looks whether the dialog is still
    // there.
    QTRY_COMPARE(_save->proposed.size(), 1);
    QCOMPARE(openDialog(), dialog.data());

    QVERIFY(clickButton(dialog, QStringLiteral("Fechar")));
    TestSupport::await(std::move(task));
    // Added after the await, so the final order shows that onClose has run by the time the
    // caller's task completes, and that it ran once.
    events << QStringLiteral("finished");
    QCOMPARE(events, (QStringList{QStringLiteral("onClose"), QStringLiteral("finished")}));
}

// Dismissing the dialog ends the task just as "Fechar" does, but the callback belongs to the
// button alone. A caller must not count on it for work that has to happen on every way out.
void ModalTicketNfceTest::outsideClosesWithoutOnClose()
{
    int calls = 0;
    Callback onClose = [&] { ++calls; };
    auto task = open(contrato, dois, onClose);
    auto *dialog = openDialog();
    QVERIFY(dialog);
    TestSupport::tapOutside(dialog);
    TestSupport::await(std::move(task));
    QCOMPARE(calls, 0);
    QVERIFY(openDialog() == nullptr);
}

// The bodies are compared byte for byte, so the order of keys and the lack of blanks count. An
// empty body in a row means that no request of that kind may be sent.
void ModalTicketNfceTest::share_data()
{
    QTest::addColumn<std::optional<QString>>("contrato");
    QTest::addColumn<std::optional<QStringList>>("crediario");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("wpp");
    QTest::addColumn<QByteArray>("emailBody");
    QTest::addColumn<QByteArray>("wppBody");

    // Left open after the first attachment, so that a row can add more before closing with "]}]".
    // The WhatsApp text below is likewise open after its first message and is closed with "]".
    const QByteArray emailHead = R"([{"Tos":["cliente@exemplo.com.br"],"Subject":"Cupom da venda 123",)"
                                 R"("Body":"Segue o cupom da sua compra.","Attachments":[)"
                                 R"({"FileName":"Cupom_123.pdf","Base64Data":"JVBERi0xLjQK","ContentType":"application/pdf"})";
    const QByteArray wppHead = R"([{"numero":"(11) 98765-4321","mensagem":"Segue seu cupom","anexo":"JVBERi0xLjQK",)"
                               R"("mimetype":"application/pdf","filename":"Cupom_123.pdf"})";
    // The loyalty documents go to WhatsApp with a "data:application/pdf;base64," prefix, while the
    // sale document in the first message is bare base64. The e-mail attachments have no prefix at
    // all.
    const QByteArray contratoWpp = R"({"numero":"(11) 98765-4321","mensagem":"Segue contrato da venda N\u00ba 123",)"
                                   R"("anexo":"data:application/pdf;base64,Q09OVFJBVE8=","mimetype":"application/pdf",)"
                                   R"("filename":"Contrato_Fidelidade_Ticket_123.pdf"})";
    // Here pdf is the parameter, a booklet document, and not the constant above.
    const auto crediarioWpp = [](const char *pdf, const char *name) {
        return QByteArray(R"({"numero":"(11) 98765-4321","mensagem":"Segue crediario da venda N\u00ba 123",)"
                          R"("anexo":"data:application/pdf;base64,)") + pdf +
               R"(","mimetype":"application/pdf","filename":")" + name + R"("})";
    };
    const auto utf8 = [](QByteArray json) { return QString::fromStdString(nlohmann::ordered_json::parse(json.toStdString()).dump()).toUtf8(); };
    const QByteArray contratoMail = R"({"FileName":"contrato.pdf","Base64Data":"Q09OVFJBVE8=","ContentType":"application/pdf"})";

    using OS = std::optional<QString>;
    using OL = std::optional<QStringList>;
    // Typed with blanks at both ends, while the expected body has the address without them. The
    // phone number is typed as eleven bare digits and must arrive in the mask's form, "(11)
    // 98765-4321".
    const QString mail = QStringLiteral("  cliente@exemplo.com.br ");
    const QString numero = QStringLiteral("11987654321");

    QTest::newRow("both, no loyalty") << OS() << OL() << mail << numero << emailHead + "]}]" << wppHead + "]";
    QTest::newRow("only e-mail") << OS() << OL() << mail << QString() << emailHead + "]}]" << QByteArray();
    QTest::newRow("only whatsapp") << OS() << OL() << QString() << numero << QByteArray() << wppHead + "]";
    // The two channels order the documents differently: the e-mail attaches the booklet before the
    // contract, WhatsApp sends the contract before the booklet. A booklet of one document gets a
    // file name without a number.
    QTest::newRow("loyalty, one booklet PDF")
        << OS(contrato) << OL(QStringList{QStringLiteral("Q1JFRDE=")}) << mail << numero
        << emailHead + R"(,{"FileName":"crediario.pdf","Base64Data":"Q1JFRDE=","ContentType":"application/pdf"},)" + contratoMail + "]}]"
        << utf8(wppHead + "," + contratoWpp + "," + crediarioWpp("Q1JFRDE=", "Crediario_Fidelidade_Ticket_123.pdf") + "]");
    // From two documents on, the names are numbered from 1: crediario_1.pdf and crediario_2.pdf by
    // e-mail, and the longer names ending in _1 and _2 by WhatsApp.
    QTest::newRow("loyalty, two booklet PDFs")
        << OS(contrato) << OL(dois) << mail << numero
        << emailHead + R"(,{"FileName":"crediario_1.pdf","Base64Data":"Q1JFRDE=","ContentType":"application/pdf"})"
                       R"(,{"FileName":"crediario_2.pdf","Base64Data":"Q1JFRDI=","ContentType":"application/pdf"},)" + contratoMail + "]}]"
        << utf8(wppHead + "," + contratoWpp + "," + crediarioWpp("Q1JFRDE=", "Crediario_Fidelidade_Ticket_123_1.pdf") + "," +
                crediarioWpp("Q1JFRDI=", "Crediario_Fidelidade_Ticket_123_2.pdf") + "]");
    // The contract is given and still not sent: sharing follows the same rule as the buttons, both
    // parts or neither.
    QTest::newRow("contract without booklet: no loyalty attachments")
        << OS(contrato) << OL(QStringList()) << mail << numero << emailHead + "]}]" << wppHead + "]";
}

void ModalTicketNfceTest::share()
{
    QFETCH(std::optional<QString>, contrato);
    QFETCH(std::optional<QStringList>, crediario);
    QFETCH(QString, email);
    QFETCH(QString, wpp);
    QFETCH(QByteArray, emailBody);
    QFETCH(QByteArray, wppBody);

    auto task = open(contrato, crediario);
    // Guarded, because the dialog could be deleted while the test runs the event loop. The
    // comparison at the end would then be against null and not against a stale address.
    QPointer<QDialog> dialog = openDialog();
    QVERIFY(clickButton(dialog, QStringLiteral("Compartilhar Email/Whatsapp")));
    QTRY_VERIFY(topNamed(QStringLiteral("emailWppModal")));
    auto *prompt = openDialog();
    QCOMPARE(prompt->findChild<QLabel *>(QStringLiteral("modalTitle"))->text(), QStringLiteral("Compartilhar cupom"));
    // Typed key by key, as a user would, so that the phone field's mask takes part.
    QTest::keyClicks(prompt->findChild<QLineEdit *>(QStringLiteral("emailField")), email);
    QTest::keyClicks(prompt->findChild<QLineEdit *>(QStringLiteral("wppField")), wpp);
    QVERIFY(clickButton(prompt, QStringLiteral("Confirmar")));

    // One for each channel with an expected body: 2 for both, 1 for a single one. It is compared
    // with all requests to the server, so a stray one to some other address fails the row too.
    const int expected = int(!emailBody.isEmpty()) + int(!wppBody.isEmpty());
    QTRY_COMPARE(_api.apiRequests().size(), expected);
    const auto mails = _api.requestsTo(QStringLiteral("Email"));
    const auto wpps = _api.requestsTo(QStringLiteral("wpp/Wpp"));
    QCOMPARE(mails.size(), int(!emailBody.isEmpty()));
    QCOMPARE(wpps.size(), int(!wppBody.isEmpty()));
    if (!mails.isEmpty()) {
        QCOMPARE(mails[0].method, QByteArray("POST"));
        QCOMPARE(mails[0].body, emailBody);
    }
    if (!wpps.isEmpty()) {
        QCOMPARE(wpps[0].method, QByteArray("POST"));
        QCOMPARE(wpps[0].body, wppBody);
    }
    // The document dialog stays open and shows nothing.
    QTRY_COMPARE(openDialog(), dialog.data());
    QVERIFY(clickButton(dialog, QStringLiteral("Fechar")));
    TestSupport::await(std::move(task));
}

void ModalTicketNfceTest::shareNothingWhenEmptyOrCancelled()
{
    // Replaces the good reply from init(), so that the one send at the end of this test fails and
    // leaves a trace that can be waited for.
    _api.on("POST", QStringLiteral("Email"), FakeApi::Reply::fail(QStringLiteral("caixa cheia")));
    MessageCapture console;
    auto task = open(std::nullopt, std::nullopt);
    QPointer<QDialog> dialog = openDialog();

    // Cancelled, then confirmed with blanks only: nothing is sent.
    QVERIFY(clickButton(dialog, QStringLiteral("Compartilhar Email/Whatsapp")));
    QTRY_VERIFY(topNamed(QStringLiteral("emailWppModal")));
    // An address is typed before cancelling, so an empty field cannot be the reason that nothing
    // is sent.
    QTest::keyClicks(openDialog()->findChild<QLineEdit *>(QStringLiteral("emailField")), QStringLiteral("a@b.com"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Cancelar")));
    QTRY_COMPARE(openDialog(), dialog.data());
    QVERIFY(clickButton(dialog, QStringLiteral("Compartilhar Email/Whatsapp")));
    QTRY_VERIFY(topNamed(QStringLiteral("emailWppModal")));
    QTest::keyClicks(openDialog()->findChild<QLineEdit *>(QStringLiteral("emailField")), QStringLiteral("   "));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(openDialog(), dialog.data());

    // A share that does send comes first to the server: nothing went before it. Its
    // failure goes to the debug console, and is told over the document dialog.
    QVERIFY(clickButton(dialog, QStringLiteral("Compartilhar Email/Whatsapp")));
    QTRY_VERIFY(topNamed(QStringLiteral("emailWppModal")));
    QTest::keyClicks(openDialog()->findChild<QLineEdit *>(QStringLiteral("emailField")), QStringLiteral("a@b.com"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    // The console line carries "Exception: " before the server's words, while the dialog shown to
    // the cashier leaves it out. Both texts are compared in full.
    QTRY_VERIFY(console.contains(QStringLiteral("Erro ao enviar o e-mail: Exception: Erro POST caixa cheia")));
    QCOMPARE(_api.apiRequests().size(), 1);
    QTRY_VERIFY(topNamed(QStringLiteral("errorModal")));
    QCOMPARE(messageOf(openDialog()), QStringLiteral("Não foi possível enviar o e-mail: Erro POST caixa cheia"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_COMPARE(openDialog(), dialog.data());
    QVERIFY(clickButton(dialog, QStringLiteral("Fechar")));
    TestSupport::await(std::move(task));
}

// Covers the four combinations of the two sends. They are independent: when both fail, each gets
// an error dialog of its own.
void ModalTicketNfceTest::shareFailuresAreShown_data()
{
    QTest::addColumn<bool>("emailFails");
    QTest::addColumn<bool>("wppFails");
    QTest::addColumn<QStringList>("shown"); // the error dialogs, the first to come up first

    const QString email = QStringLiteral("Não foi possível enviar o e-mail: Erro POST caixa cheia");
    // A POST's status failure ends in a blank, as the web client words it.
    const QString wpp = QStringLiteral("Não foi possível enviar o WhatsApp: Erro POST 503: Servidor ocupado ");
    QTest::newRow("e-mail refused, WhatsApp sent") << true << false << QStringList{email};
    QTest::newRow("e-mail sent, WhatsApp answered 503") << false << true << QStringList{wpp};
    QTest::newRow("both failed") << true << true << QStringList{email, wpp};
    QTest::newRow("both sent") << false << false << QStringList();
}

// A send that fails is told to the cashier over the document dialog, which stays open; a
// send that succeeds shows nothing.
void ModalTicketNfceTest::shareFailuresAreShown()
{
    QFETCH(bool, emailFails);
    QFETCH(bool, wppFails);
    QFETCH(QStringList, shown);
    // Only the failing case is registered, as init() has already set a good reply for the e-mail.
    if (emailFails)
        _api.on("POST", QStringLiteral("Email"), FakeApi::Reply::fail(QStringLiteral("caixa cheia")));
    // The WhatsApp reply comes later, so the two dialogs come up in a known order.
    _api.on("POST", QStringLiteral("wpp/Wpp"),
            (wppFails ? FakeApi::Reply::raw(503, "Servidor ocupado") : FakeApi::Reply::ok(true)).after(300));

    auto task = open(std::nullopt, std::nullopt);
    QPointer<QDialog> dialog = openDialog();
    QVERIFY(clickButton(dialog, QStringLiteral("Compartilhar Email/Whatsapp")));
    QTRY_VERIFY(topNamed(QStringLiteral("emailWppModal")));
    QTest::keyClicks(openDialog()->findChild<QLineEdit *>(QStringLiteral("emailField")), QStringLiteral("cliente@exemplo.com.br"));
    QTest::keyClicks(openDialog()->findChild<QLineEdit *>(QStringLiteral("wppField")), QStringLiteral("11987654321"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(_api.apiRequests().size(), 2);
    // Two requests at the server say nothing yet about their answers, one of which is held back
    // for 300 ms. The dialogs are read after this, which matters most for the row that expects
    // none.
    QVERIFY(settle());

    // Read from the top down: the last to come up is on top.
    QStringList seen;
    while (auto *erro = topNamed(QStringLiteral("errorModal"))) {
        QCOMPARE(erro->parentWidget(), dialog.data());
        QCOMPARE(erro->findChild<QLabel *>(QStringLiteral("modalTitle"))->text(), QStringLiteral("Erro"));
        // Added at the front to turn the order round. When both failed, the WhatsApp error is read
        // first, then the e-mail error goes before it, giving the order in which they came up.
        seen.prepend(messageOf(erro));
        QVERIFY(clickButton(erro, QStringLiteral("OK")));
        // Without this wait the loop could find the same dialog again before it has closed and
        // count its message twice.
        QTRY_VERIFY(openDialog() != erro);
    }
    QCOMPARE(seen, shown);
    QCOMPARE(openDialog(), dialog.data());
    QVERIFY(clickButton(dialog, QStringLiteral("Fechar")));
    TestSupport::await(std::move(task));
}

// The cashier closes the dialog before the reply: the failure still comes up, over the screen.
void ModalTicketNfceTest::shareFailureAfterTheDialogClosed()
{
    // The delay leaves 400 ms to confirm the prompt and close the ticket dialog before the failure
    // arrives.
    _api.on("POST", QStringLiteral("Email"), FakeApi::Reply::fail(QStringLiteral("caixa cheia")).after(400));
    auto task = open(std::nullopt, std::nullopt);
    QVERIFY(clickButton(openDialog(), QStringLiteral("Compartilhar Email/Whatsapp")));
    QTRY_VERIFY(topNamed(QStringLiteral("emailWppModal")));
    QTest::keyClicks(openDialog()->findChild<QLineEdit *>(QStringLiteral("emailField")), QStringLiteral("cliente@exemplo.com.br"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_VERIFY(topNamed(QStringLiteral("ticketNfceModal")));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    TestSupport::await(std::move(task));
    // Makes sure the failure was still on its way when the dialog closed. Otherwise the test would
    // pass without trying the case it is for.
    QVERIFY(!topNamed(QStringLiteral("errorModal")));

    QTRY_VERIFY(topNamed(QStringLiteral("errorModal")));
    // The usual parent is closed by now, so the error dialog must hang on the window that the
    // ticket dialog was opened over.
    QCOMPARE(openDialog()->parentWidget(), _host);
    QCOMPARE(messageOf(openDialog()), QStringLiteral("Não foi possível enviar o e-mail: Erro POST caixa cheia"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(!openDialog());
}

// Tries the prompt by itself, with no ticket dialog and no server: what it starts with, what keeps
// it open, and what it returns on confirming and on cancelling.
void ModalTicketNfceTest::sharePrompt()
{
    auto task = showEmailWppNfce(_host, QStringLiteral("Enviar OS"), QStringLiteral("ana@x.com"), QStringLiteral("(11) 4444-5555"));
    auto *prompt = topNamed(QStringLiteral("emailWppModal"));
    QVERIFY(prompt);
    QCOMPARE(prompt->findChild<QLabel *>(QStringLiteral("emailWppIntro"))->text(), QStringLiteral("Você pode informar e-mail e/ou whatsapp:"));
    auto *email = prompt->findChild<QLineEdit *>(QStringLiteral("emailField"));
    auto *wpp = prompt->findChild<QLineEdit *>(QStringLiteral("wppField"));
    QCOMPARE(email->accessibleName(), QStringLiteral("Email do cliente"));
    QCOMPARE(wpp->accessibleName(), QStringLiteral("Whatsapp do cliente"));
    QCOMPARE(email->text(), QStringLiteral("ana@x.com"));
    QCOMPARE(wpp->text(), QStringLiteral("(11) 4444-5555"));

    // Not closed by a click outside or Esc.
    TestSupport::tapOutside(prompt);
    QTest::keyClick(prompt, Qt::Key_Escape);
    QVERIFY(prompt->isVisible());

    // The number goes as far as it was typed, in the mask's form.
    wpp->clear();
    // The first two digits go in brackets and the other four follow without a dash, because the
    // number is not complete. The half-typed number is also what the prompt returns; it is not
    // refused.
    QTest::keyClicks(wpp, QStringLiteral("119876"));
    QCOMPARE(wpp->text(), QStringLiteral("(11) 9876"));
    email->setText(QStringLiteral("  ana@x.com  "));
    QVERIFY(clickButton(prompt, QStringLiteral("Confirmar")));
    const auto result = TestSupport::await(std::move(task));
    // Checked before it is dereferenced: a cancelled prompt returns an empty optional, as the
    // second half of the test shows.
    QVERIFY(result);
    QCOMPARE(result->email, QStringLiteral("ana@x.com"));
    QCOMPARE(result->wpp, QStringLiteral("(11) 9876"));

    // Without starting values the fields are empty, so nothing from the first prompt is carried
    // over.
    auto cancelled = showEmailWppNfce(_host, QStringLiteral("Enviar"));
    QTRY_VERIFY(topNamed(QStringLiteral("emailWppModal")));
    QCOMPARE(openDialog()->findChild<QLineEdit *>(QStringLiteral("emailField"))->text(), QString());
    QVERIFY(clickButton(openDialog(), QStringLiteral("Cancelar")));
    QCOMPARE(TestSupport::await(std::move(cancelled)).has_value(), false);
}

// The extension is added even to a name that already has it, hence the doubled .pdf.pdf. In the
// last row the two leading dots are dropped, and the slashes and the blank become underscores, so
// the name cannot point to another folder.
void ModalTicketNfceTest::save_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("name ending in .pdf") << "NFCe_55.pdf" << "NFCe_55.pdf.pdf";
    QTest::newRow("name without extension") << "Fechamento_Caixa_101" << "Fechamento_Caixa_101.pdf";
    QTest::newRow("name with a path") << "../NFCe 5/6" << "_NFCe_5_6.pdf";
}

void ModalTicketNfceTest::save()
{
    QFETCH(QString, fileName);
    QFETCH(QString, proposed);
    QTemporaryDir dir;
    // Written to the path exactly as chosen, replacing what was there.
    const QString path = dir.filePath(QStringLiteral("escolhido"));
    {
        // The old text is longer than the nine bytes of the PDF. A write that did not empty the
        // file first would leave the end of the old text behind and fail the comparison below.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("conteúdo antigo, bem mais longo que o PDF");
    }
    _save->answer = path;
    auto task = open(std::nullopt, std::nullopt, [] {}, QStringLiteral("m"), fileName);
    QPointer<QDialog> dialog = openDialog();
    QVERIFY(clickButton(dialog, QStringLiteral("Baixar")));
    QTRY_COMPARE(_save->proposed, QStringList{proposed});
    QCOMPARE(_save->parents.value(0).data(), dialog.data());
    // Opens the file afresh on each poll. While it cannot be opened the result is empty, which
    // does not match, so the polling simply goes on.
    const auto contents = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTRY_COMPARE(contents(), QByteArray("%PDF-1.4\n"));
    QCOMPARE(openDialog(), dialog.data()); // nothing shown on success
    QVERIFY(clickButton(dialog, QStringLiteral("Fechar")));
    TestSupport::await(std::move(task));
}

void ModalTicketNfceTest::saveCancelledWritesNothing()
{
    // Nothing appears under the proposed name where a relative name would land.
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // Restores the folder even when a check fails and returns early. Being declared after the
    // temporary folder, it runs before that folder is removed, so the process is not standing in
    // it at that moment.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
    MessageCapture console;
    _save->answer = std::nullopt;
    auto task = open(std::nullopt, std::nullopt);
    QVERIFY(clickButton(openDialog(), QStringLiteral("Baixar")));
    QTRY_COMPARE(_save->proposed.size(), 1);
    // The proposal is recorded when the dialog asks, so this gives the code that waits for the
    // answer a chance to run on and write, if it were going to.
    QCoreApplication::processEvents();
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    QVERIFY(!console.contains(QStringLiteral("Erro ao baixar a NFCe")));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    TestSupport::await(std::move(task));
}

// The column "dialogs" counts the save dialogs asked for. Text that is not base64 is found out
// before the user is asked for a place, so it gives 0, while a write error can only come after a
// path was chosen and gives 1.
void ModalTicketNfceTest::saveFailuresGoToTheConsole_data()
{
    QTest::addColumn<QString>("base64");
    QTest::addColumn<bool>("badPath");
    QTest::addColumn<int>("dialogs");
    QTest::addColumn<QString>("shown");
    const QString naoBase64 = QStringLiteral("Não foi possível salvar o arquivo: O documento recebido não é um texto base64 válido.");
    QTest::newRow("not base64") << "isto não é base64" << false << 0 << naoBase64;
    // Eleven characters, one short of a multiple of four. The decoding is strict and refuses this
    // rather than filling in the missing part.
    QTest::newRow("missing padding") << "JVBERi0xLjQ" << false << 0 << naoBase64;
    // The text shown is left empty because the reason after the fixed beginning depends on the
    // system. The test then compares only that beginning.
    QTest::newRow("write error") << pdf << true << 1 << QString();
}

void ModalTicketNfceTest::saveFailuresGoToTheConsole()
{
    QFETCH(QString, base64);
    QFETCH(bool, badPath);
    QFETCH(int, dialogs);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    // The folders in this path do not exist in the new temporary folder, so opening the file for
    // writing fails. In the rows with bad text the answer is never used.
    _save->answer = dir.filePath(QStringLiteral("sem/pasta/x.pdf"));
    MessageCapture console;
    // Called directly because open() passes the good document in every case, and here the document
    // comes from the row.
    auto task = showModalTicketNFCe(_host, QStringLiteral("NFC-e"), std::nullopt, base64, std::nullopt, std::nullopt, [] {},
                                    QString(), QString(), QStringLiteral("NFCe_1"), QString(), QString());
    QPointer<QDialog> dialog = openDialog();
    QVERIFY(clickButton(dialog, QStringLiteral("Baixar")));
    QTRY_VERIFY(console.contains(QStringLiteral("Erro ao baixar a NFCe: Exception: ")));
    QCOMPARE(int(_save->proposed.size()), dialogs); // bad text: no save dialog at all
    if (badPath)
        QVERIFY(!QFile::exists(*_save->answer));
    // Told to the user in the message bar, over the dialog; no other dialog opens.
    if (shown.isEmpty())
        QTRY_VERIFY(messageBarText(dialog).startsWith(QStringLiteral("Não foi possível salvar o arquivo: ")));
    else
        QTRY_COMPARE(messageBarText(dialog), shown);
    QCOMPARE(openDialog(), dialog.data());
    QVERIFY(clickButton(dialog, QStringLiteral("Fechar")));
    TestSupport::await(std::move(task));
}

void ModalTicketNfceTest::nativeSaveDialogDoesNotBlock()
{
    // Takes away the fake that init() installed, so that instance() gives the real dialog.
    SaveFileDialog::setForTesting(nullptr);
    QTemporaryDir dir;
    auto chosen = SaveFileDialog::instance().getSaveFileName(_host, QStringLiteral("Cupom_9.pdf.pdf"));
    QVERIFY(!chosen.isReady()); // open(), not exec(): the call came back with the dialog up
    QFileDialog *files = nullptr;
    // The dialog appears some time after the call, so the lookup and the assignment are repeated
    // together until they give a file dialog.
    QTRY_VERIFY((files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())));
    QCOMPARE(files->acceptMode(), QFileDialog::AcceptSave);
    // The selected file comes with its full path, and only the part after the last slash is the
    // proposed name.
    QCOMPARE(files->selectedFiles().value(0).section(QLatin1Char('/'), -1), QStringLiteral("Cupom_9.pdf.pdf"));
    files->selectFile(dir.filePath(QStringLiteral("novo.pdf")));
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog *>(files)->accept(); // as the "Save" button does
    QCOMPARE(TestSupport::await(std::move(chosen)), std::optional<QString>(dir.filePath(QStringLiteral("novo.pdf"))));

    auto cancelled = SaveFileDialog::instance().getSaveFileName(_host, QStringLiteral("x.pdf"));
    QTRY_VERIFY((files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())));
    files->reject();
    QCOMPARE(TestSupport::await(std::move(cancelled)), std::nullopt);
}

// Each row gives the exact calls expected, in order, and the error shown, empty for none. The log
// tells cases apart that look alike to the user, such as whether the connection was closed after a
// failure.
void ModalTicketNfceTest::print_data()
{
    QTest::addColumn<bool>("printer");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("connectAnswer");
    QTest::addColumn<QString>("failAt");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("error");

    const QString imprimir = QStringLiteral("Imprimir");
    const QString crediario = QStringLiteral("Imprimir Crediario Fidelidade");
    const QString ok;
    // Without a default printer the press ends before any service is made, so the log stays empty
    // and no waiting dialog is expected.
    QTest::newRow("no default printer") << false << imprimir << true << QString() << QStringList()
                                        << QStringLiteral("Nenhuma impressora padrão definida");
    QTest::newRow("document") << true << imprimir << true << QString()
                              << QStringList{"connect", "print " + pdf, "disconnect"} << ok;
    QTest::newRow("contract") << true << QStringLiteral("Imprimir Contrato Fidelidade") << true << QString()
                              << QStringList{"connect", "print " + contrato, "disconnect"} << ok;
    // The whole booklet goes over one connection: connect and disconnect come once, around the
    // three prints.
    QTest::newRow("three booklet PDFs") << true << crediario << true << QString()
                                        << QStringList{"connect", "print A1==", "print B2==", "print C3==", "disconnect"} << ok;
    // No disconnect follows a connection that was never made, whether connect answers false or
    // throws, as in the next row.
    QTest::newRow("connection refused") << true << imprimir << false << QString() << QStringList{"connect"}
                                        << QStringLiteral("Não foi possível conectar à impressora.");
    QTest::newRow("connect throws") << true << imprimir << true << QStringLiteral("connect") << QStringList{"connect"}
                                    << QStringLiteral("Não foi possível imprimir: porta ocupada");
    // A failure in the middle stops the booklet, so C3== is missing, but the connection that was
    // opened is still closed.
    QTest::newRow("second booklet print throws") << true << crediario << true << QStringLiteral("B2==")
                                                 << QStringList{"connect", "print A1==", "print B2==", "disconnect"}
                                                 << QStringLiteral("Não foi possível imprimir: papel acabou");
}

void ModalTicketNfceTest::print()
{
    QFETCH(bool, printer);
    QFETCH(QString, button);
    QFETCH(bool, connectAnswer);
    QFETCH(QString, failAt);
    QFETCH(QStringList, log);
    QFETCH(QString, error);

    // The dialog only needs a default printer to be present. Its address is not used here, since
    // the maker from init() gives the fake whatever it is passed.
    if (printer)
        AppController::instance().impressoraTermicaPadrao =
            std::make_shared<WifiImpressora>(ProtocoloImpressora::escpos, 3, QStringLiteral("127.0.0.1"), 9100);
    _printer->connectAnswer = connectAnswer;
    _printer->failAt = failAt;

    const QStringList booklet{QStringLiteral("A1=="), QStringLiteral("B2=="), QStringLiteral("C3==")};
    auto task = open(contrato, booklet);
    QPointer<QDialog> dialog = openDialog();
    QVERIFY(clickButton(dialog, button));

    if (error.isEmpty()) {
        QTRY_COMPARE(_printer->log, log);
        QTRY_VERIFY(!loadingShown(dialog));
        QCOMPARE(openDialog(), dialog.data());
    } else {
        QTRY_VERIFY(topNamed(QStringLiteral("errorModal")));
        auto *shown = openDialog();
        QCOMPARE(messageOf(shown), error);
        QVERIFY(!loadingShown(dialog)); // closed before the error came up
        // Polled, because the disconnect that belongs to a failed print may be logged after the
        // error dialog is already up.
        QTRY_COMPARE(_printer->log, log);
        QVERIFY(clickButton(shown, QStringLiteral("OK")));
        QTRY_COMPARE(openDialog(), dialog.data()); // the document dialog stays
    }
    QCOMPARE(_printer->made, printer ? 1 : 0);
    if (printer)
        QVERIFY(_printer->loadingOpenAtConnect);

    // A fresh service for every press.
    if (printer && error.isEmpty()) {
        // The second press adds to the same log, so three entries become six, while the count of
        // services made goes from 1 to 2. Reusing the first service would leave it at 1.
        QVERIFY(clickButton(dialog, button));
        QTRY_COMPARE(_printer->log.size(), 2 * log.size());
        QCOMPARE(_printer->made, 2);
    }
    QTRY_VERIFY(!loadingShown(dialog));
    QVERIFY(clickButton(dialog, QStringLiteral("Fechar")));
    TestSupport::await(std::move(task));
}

// The last row accepts either end: a printer that closes in the middle of a job may or may not be
// noticed by the sender, depending on timing.
void ModalTicketNfceTest::printOnNetworkPrinter_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("outcome"); // printed: 0, the failure told: 1, either: -1

    const QString imprimir = QStringLiteral("Imprimir");
    const QString crediario = QStringLiteral("Imprimir Crediario Fidelidade");
    QTest::newRow("status bytes first") << Kind::statusFirst << imprimir << 0;
    QTest::newRow("status bytes after the job, three booklet PDFs") << Kind::statusAfterJob << crediario << 0;
    QTest::newRow("keeps the link open, three booklet PDFs") << Kind::keepsLinkOpen << crediario << 0;
    QTest::newRow("refuses") << Kind::refuses << imprimir << 1;
    QTest::newRow("reads a little, answers, closes") << Kind::readsALittleAnswersAndCloses << imprimir << -1;
}

// The real network service at the default printer's address: a printer that takes the job
// prints every document without a failure told, whatever it sends back, and the waiting dialog
// closes without waiting for the printer; what is no printer ends within the time-outs.
void ModalTicketNfceTest::printOnNetworkPrinter()
{
    QFETCH(Kind, kind);
    QFETCH(QString, button);
    QFETCH(int, outcome);
    // Must exist before the default printer is set, as its port goes into that printer's address.
    RecordingPrinter printer(kind);
    ModalTicketNFCe::setPrinterServiceMakerForTesting({}); // the real network service
    AppController::instance().impressoraTermicaPadrao =
        std::make_shared<WifiImpressora>(ProtocoloImpressora::escpos, 3, QStringLiteral("127.0.0.1"), printer.port());
    const QString venda = DefinirImpressoraPadrao::amostraReciboBase64();
    const QStringList booklet{QString::fromLatin1(ReceiptPdf::receipt(1).toBase64()),
                              QString::fromLatin1(ReceiptPdf::receipt(2).toBase64()),
                              QString::fromLatin1(ReceiptPdf::receipt(3).toBase64())};
    Callback nada = [] {};
    auto task = showModalTicketNFCe(_host, QStringLiteral("Venda Nº 123"), std::nullopt, venda, contrato, booklet, nada,
                                    QString(), QString(), QStringLiteral("Cupom_123.pdf"), QString(), QString(),
                                    QStringLiteral("123"));
    QPointer<QDialog> dialog = openDialog();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(clickButton(dialog, button));
    QTRY_VERIFY_WITH_TIMEOUT(!loadingShown(dialog), 7000);
    const qint64 took = clock.elapsed();
    qInfo("the waiting dialog closed after %lld ms", took);

    // Only the fixed beginning of the message, with the address and port. The cause that follows
    // is left out of the comparison.
    const QString falhaEnvio = QStringLiteral("Não foi possível imprimir: Erro ao enviar à impressora 127.0.0.1:%1: ")
                                   .arg(printer.port());
    if (outcome == 0) {
        // Handed over, not waited for: a few hundred milliseconds for the three documents, where
        // waiting for the printer to end each link took a time-out of 5 s apiece.
        QVERIFY2(took < 2000, qPrintable(QString::number(took)));
        // Built with the service's own converter, so this checks the transport and not the image:
        // every document, one after another, with nothing lost, added or swapped.
        QByteArray expected;
        for (const QString &documento : button == QStringLiteral("Imprimir") ? QStringList{venda} : booklet)
            expected += PrinterService::generatePdfAsEscPosImage(documento);
        // The waiting dialog closes before the printer has necessarily read everything, so the
        // size is polled first. The contents are compared once, when the amount is right.
        QTRY_COMPARE(printer.received.size(), expected.size());
        QCOMPARE(printer.received, expected);
        // Each connection must be ended by the sender in the ordinary way. A reset could throw
        // away data that the printer has not read yet.
        QTRY_COMPARE(printer.clientEnds, printer.connections);
        QCOMPARE(printer.resets, 0);
        QCOMPARE(openDialog(), dialog.data()); // no failure told
    } else {
        QDialog *shown = nullptr;
        // A refused link is worded exactly as when the fake service answers false in print(), so
        // the cashier sees one message for both.
        if (outcome == 1) {
            QTRY_VERIFY(topNamed(QStringLiteral("errorModal")));
            shown = openDialog();
            QCOMPARE(messageOf(shown), QStringLiteral("Não foi possível conectar à impressora."));
        } else if ((shown = topNamed(QStringLiteral("errorModal")))) {
            QVERIFY2(messageOf(shown).startsWith(falhaEnvio), qPrintable(messageOf(shown)));
        } else {
            QCOMPARE(openDialog(), dialog.data());
        }
        if (shown) {
            QVERIFY(clickButton(shown, QStringLiteral("OK")));
            QTRY_COMPARE(openDialog(), dialog.data());
        }
    }
    QVERIFY(clickButton(dialog, QStringLiteral("Fechar")));
    TestSupport::await(std::move(task));
}

// The loyalty booklet's three documents to a printer of one link at a time, in a thread of its
// own, that refuses links while it prints and listens again 30 ms after each: the three reach it
// whole and in order, and no failure is told.
void ModalTicketNfceTest::printBookletOnAPrinterOfOneLinkAtATime()
{
    ThreadedOneLinkPrinter printer({120 * 1024, std::chrono::milliseconds(0), std::chrono::milliseconds(30)});
    ModalTicketNFCe::setPrinterServiceMakerForTesting({}); // the real network service
    AppController::instance().impressoraTermicaPadrao =
        std::make_shared<WifiImpressora>(ProtocoloImpressora::escpos, 3, QStringLiteral("127.0.0.1"), printer.port());
    const QStringList booklet{QString::fromLatin1(ReceiptPdf::receipt(1).toBase64()),
                              QString::fromLatin1(ReceiptPdf::receipt(2).toBase64()),
                              QString::fromLatin1(ReceiptPdf::receipt(3).toBase64())};
    Callback nada = [] {};
    // The sale document and the contract are given but not printed: only the booklet button is
    // pressed, and any other document would show up as an extra link.
    auto task = showModalTicketNFCe(_host, QStringLiteral("Venda Nº 123"), std::nullopt, pdf, contrato, booklet, nada,
                                    QString(), QString(), QStringLiteral("Cupom_123.pdf"), QString(), QString(),
                                    QStringLiteral("123"));
    QPointer<QDialog> dialog = openDialog();
    QVERIFY(clickButton(dialog, QStringLiteral("Imprimir Crediario Fidelidade")));
    // A longer limit than in the test above, because a link may be refused while the printer is
    // busy and has to be tried again.
    QTRY_VERIFY_WITH_TIMEOUT(!loadingShown(dialog), 20000);
    // Kept as a list and not joined, so the comparison with the links also shows that each
    // document had a link to itself, in booklet order.
    QList<QByteArray> expected;
    for (const QString &documento : booklet)
        expected << PrinterService::generatePdfAsEscPosImage(documento);
    // The printer works in its own thread, so its records are read only after it has seen the
    // third link end and has gone idle.
    QTRY_VERIFY_WITH_TIMEOUT(printer.clientEnds() == 3 && printer.idle(), 20000);
    QCOMPARE(printer.links(), expected);
    QCOMPARE(printer.resets(), 0);
    QCOMPARE(openDialog(), dialog.data()); // no failure told
    QVERIFY(clickButton(dialog, QStringLiteral("Fechar")));
    TestSupport::await(std::move(task));
}

// A widget's rectangle in another's coordinates.
static QRect rectIn(QWidget *w, QWidget *outer) { return QRect(w->mapTo(outer, QPoint(0, 0)), w->size()); }

// What the user sees once laid out: the title and the message whole, every button inside the
// card with its text uncut, in the order and arrangement of the dialog.
void ModalTicketNfceTest::lookAtDialogs()
{
    // Gives the rectangles in the order of the texts, or an empty list as soon as one button is
    // missing, hidden, narrower than its text needs or partly outside the card. Callers therefore
    // check the count before using any position.
    const auto buttonsSeen = [](QDialog *dialog, const QStringList &texts) {
        auto *card = static_cast<ModalDialog *>(dialog)->card();
        QList<QRect> rects;
        for (const auto &text : texts) {
            auto *b = findButton(dialog, text);
            if (!b || !b->isVisible() || b->width() < b->sizeHint().width() || !card->rect().contains(rectIn(b, card)))
                return QList<QRect>();
            rects << rectIn(b, card);
        }
        return rects;
    };

    auto plain = open(std::nullopt, std::nullopt);
    auto *dialog = openDialog();
    QVERIFY(!grab(dialog, QStringLiteral("ticket_nfce")).isEmpty());
    auto *card = static_cast<ModalDialog *>(dialog)->card();
    QVERIFY(dialog->rect().contains(rectIn(card, dialog)));
    auto *title = dialog->findChild<QLabel *>(QStringLiteral("modalTitle"));
    QVERIFY(title->isVisible());
    QCOMPARE(title->text(), QStringLiteral("Venda Nº 123"));
    auto *message = dialog->findChild<QLabel *>(QStringLiteral("modalMessage"));
    QVERIFY(message->isVisible());
    QCOMPARE(message->text(), QStringLiteral("Venda finalizada."));
    // A label narrower than its text would be cut, though text() would still return all of it. The
    // width is what shows that the user can read the message.
    QVERIFY(message->width() >= message->fontMetrics().horizontalAdvance(message->text()));
    QVERIFY(rectIn(title, card).bottom() < rectIn(message, card).top());
    // Four buttons on one row under the message, left to right in their order.
    const QStringList four{QStringLiteral("Compartilhar Email/Whatsapp"), QStringLiteral("Baixar"), QStringLiteral("Imprimir"),
                           QStringLiteral("Fechar")};
    const auto row = buttonsSeen(dialog, four);
    QCOMPARE(row.size(), 4);
    // QRect::right() is the last column inside, so a button at 0 with a width of 100 ends at 99
    // and its neighbour may start at 100. Touching is allowed, overlapping is not.
    for (int i = 1; i < row.size(); ++i) {
        QCOMPARE(row.at(i).top(), row.at(0).top());
        QVERIFY(row.at(i).left() > row.at(i - 1).right());
    }
    QVERIFY(row.at(0).top() > rectIn(message, card).bottom());
    QVERIFY(clickButton(dialog, QStringLiteral("Fechar")));
    TestSupport::await(std::move(plain));

    // Six buttons stack, the first on top, none over another.
    auto loyalty = open(contrato, dois);
    dialog = openDialog();
    QVERIFY(!grab(dialog, QStringLiteral("ticket_nfce_fidelidade")).isEmpty());
    // The two loyalty buttons go in before "Fechar", which stays last, rather than at the end.
    const QStringList six{four.at(0), four.at(1), four.at(2), QStringLiteral("Imprimir Contrato Fidelidade"),
                          QStringLiteral("Imprimir Crediario Fidelidade"), four.at(3)};
    const auto column = buttonsSeen(dialog, six);
    QCOMPARE(column.size(), 6);
    for (int i = 1; i < column.size(); ++i)
        QVERIFY(column.at(i).top() > column.at(i - 1).bottom());

    // The prompt: its intro, the two captioned fields with what was typed in the mask's form,
    // "Cancelar" and "Confirmar" side by side under them.
    QVERIFY(clickButton(dialog, QStringLiteral("Compartilhar Email/Whatsapp")));
    QTRY_VERIFY(topNamed(QStringLiteral("emailWppModal")));
    auto *prompt = openDialog();
    auto *email = prompt->findChild<QLineEdit *>(QStringLiteral("emailField"));
    auto *wpp = prompt->findChild<QLineEdit *>(QStringLiteral("wppField"));
    QTest::keyClicks(email, QStringLiteral("cliente@exemplo.com.br"));
    QTest::keyClicks(wpp, QStringLiteral("1198765"));
    // The short content fits: no scroll bar once laid out.
    auto *scroll = prompt->findChild<QScrollArea *>(QStringLiteral("emailWppScroll"));
    QTRY_VERIFY(!scroll->verticalScrollBar()->isVisible());
    QVERIFY(!grab(prompt, QStringLiteral("email_wpp_nfce")).isEmpty());
    QCOMPARE(prompt->findChild<QLabel *>(QStringLiteral("modalTitle"))->text(), QStringLiteral("Compartilhar cupom"));
    auto *intro = prompt->findChild<QLabel *>(QStringLiteral("emailWppIntro"));
    QVERIFY(intro->isVisible());
    QVERIFY(intro->width() >= intro->fontMetrics().horizontalAdvance(intro->text()));
    QStringList captions;
    // The fields' captions share one object name, so all are collected and the hidden ones left
    // out. Their order and number must then match exactly.
    for (auto *caption : prompt->findChildren<QLabel *>(QStringLiteral("caption")))
        if (caption->isVisible())
            captions << caption->text();
    QCOMPARE(captions, (QStringList{QStringLiteral("Email do cliente"), QStringLiteral("Whatsapp do cliente")}));
    QVERIFY(email->isVisible() && wpp->isVisible());
    QCOMPARE(email->text(), QStringLiteral("cliente@exemplo.com.br"));
    // Seven digits were typed: two go in the brackets and five follow. No dash appears yet in a
    // number of this length.
    QCOMPARE(wpp->text(), QStringLiteral("(11) 98765"));
    auto *promptCard = static_cast<ModalDialog *>(prompt)->card();
    QVERIFY(rectIn(email, promptCard).bottom() < rectIn(wpp, promptCard).top());
    const auto pair = buttonsSeen(prompt, {QStringLiteral("Cancelar"), QStringLiteral("Confirmar")});
    QCOMPARE(pair.size(), 2);
    QCOMPARE(pair.at(0).top(), pair.at(1).top());
    QVERIFY(pair.at(0).right() < pair.at(1).left());
    // One pixel of difference is allowed, because an odd width cannot be shared out equally
    // between two buttons.
    QVERIFY(qAbs(pair.at(0).width() - pair.at(1).width()) <= 1);
    QVERIFY(pair.at(0).top() > rectIn(wpp, promptCard).bottom());
    // Cancelled, so the test ends without sending anything and the ticket dialog is on top again
    // to be closed.
    QVERIFY(clickButton(prompt, QStringLiteral("Cancelar")));
    QTRY_VERIFY(topNamed(QStringLiteral("ticketNfceModal")));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    TestSupport::await(std::move(loyalty));
}

// The test class is declared in a .cpp and uses Q_OBJECT, so the code that moc generates for it
// has to be included at the end, after the class is complete.
TARVICO_TEST_MAIN(ModalTicketNfceTest)
#include "modal_ticket_nfce_test.moc"
