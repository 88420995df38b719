// The print services: which one a printer gets, and what reaches each channel.
#include "test_support.h"
#include "printer_fakes.h"
#include "receipt_pdf.h"
#include "recording_printer.h"
#include "services/printer_service.h"
#include "threaded_printer.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using TestSupport::failureOf;

namespace {

QString base64(const QByteArray &pdf)
{
    return QString::fromLatin1(pdf.toBase64());
}


std::shared_ptr<WifiImpressora> wifi(ProtocoloImpressora protocolo, int port)
{
    return std::make_shared<WifiImpressora>(protocolo, 3, QStringLiteral("127.0.0.1"), port);
}

std::shared_ptr<BluetoothImpressora> bluetooth(ProtocoloImpressora protocolo)
{
    return std::make_shared<BluetoothImpressora>(protocolo, 2, QStringLiteral("00:11:22:33:44:55"),
                                                 QStringLiteral("MPT-II"));
}

std::shared_ptr<UsbImpressora> usb(ProtocoloImpressora protocolo)
{
    return std::make_shared<UsbImpressora>(protocolo, 1, QStringLiteral("0x0416"), QStringLiteral("0x5011"),
                                           QStringLiteral("POS58"), QStringLiteral("usb://POS58"));
}

using Kind = RecordingPrinter::Kind;

} // namespace

class PrinterServicesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void factory_data();
    void factory();
    void factoryRefusesMismatchedRecords();

    void networkEscPos();
    void networkZpl();
    void networkPrinterThatIsOff();
    void networkPrinterThatDoesNotAnswer();
    void networkNeedsConnect();
    void networkPrintToEachKindOfPeer_data();
    void networkPrintToEachKindOfPeer();
    void networkPrintDoesNotWaitForThePrinter_data();
    void networkPrintDoesNotWaitForThePrinter();
    void networkPrinterAnswersWhileTheTicketIsOnItsWay();
    void networkPeerThatNeverReadsTimesOut();
    void networkDocumentsToAPrinterOfOneLinkAtATime_data();
    void networkDocumentsToAPrinterOfOneLinkAtATime();
    void networkTriesAgainOnlyUntilTheLinkBeforeEnds();
    void networkDocumentsToAPrinterThatStopsListening_data();
    void networkDocumentsToAPrinterThatStopsListening();
    void networkDocumentThrownAwayAndNotTakenFailsThePrint();
    void networkZplConversionFailureSendsNothing();

    void usbThroughSpooler();
    void usbSpoolerFailureReachesCaller();
    void searchStreamAndStop();

    void bluetoothLePieces();
    void bluetoothLeEmptyTextSendsNothing();
    void bluetoothLePrintsWholeLabel();

    void bluetoothLeRealTransportWithoutLink();

    void bluetoothClassicPermissionRefused();
    void bluetoothClassicPrints();

    void elginCalls();
    void elginWithoutNativeSideFails();

private:
    QString receipt = base64(ReceiptPdf::receipt(4));
};

void PrinterServicesTest::init()
{
    ThermalPrinterService::instance().resetForTesting();
    PermissionService::setForTesting(nullptr);
    PauseClock::setForTesting(nullptr);
    MethodChannel::setForTesting(BluetoothClassicPlugin::channelName(), nullptr);
    MethodChannel::setForTesting(ImpressoraEmbarcadaElginPrinterService::channelName(), nullptr);
}

void PrinterServicesTest::factory_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("protocolo");
    QTest::addColumn<QString>("service");
    const int zpl = int(ProtocoloImpressora::zpl), escpos = int(ProtocoloImpressora::escpos);
    QTest::newRow("network zpl") << "network" << zpl << "WifiZpl";
    QTest::newRow("network escpos") << "network" << escpos << "WifiEscPos";
    QTest::newRow("bluetooth zpl") << "bluetooth" << zpl << "BluetoothZpl";
    QTest::newRow("bluetooth escpos") << "bluetooth" << escpos << "BluetoothEscPos";
    QTest::newRow("usb zpl") << "usb" << zpl << "UsbZpl";
    QTest::newRow("usb escpos") << "usb" << escpos << "UsbEscPos";
    QTest::newRow("elgin") << "elgin" << escpos << "Elgin";
    QTest::newRow("elgin zpl") << "elgin" << zpl << "Elgin";
}

void PrinterServicesTest::factory()
{
    QFETCH(QString, kind);
    QFETCH(int, protocolo);
    QFETCH(QString, service);
    const auto p = ProtocoloImpressora(protocolo);
    std::shared_ptr<Impressora> record;
    if (kind == "network") record = wifi(p, 9100);
    if (kind == "bluetooth") record = bluetooth(p);
    if (kind == "usb") record = usb(p);
    if (kind == "elgin") {
        record = std::make_shared<ImpressoraEmbarcadaElgin>();
        record->protocolo = p;
    }
    const auto made = PrinterServiceFactory::create(record);
    PrinterService *s = made.get();
    const QString got = dynamic_cast<WifiZplPrinterService *>(s) ? "WifiZpl"
        : dynamic_cast<WifiEscPosPrinterService *>(s) ? "WifiEscPos"
        : dynamic_cast<BluetoothZplPrinterService *>(s) ? "BluetoothZpl"
        : dynamic_cast<BluetoothEscPosPrinterService *>(s) ? "BluetoothEscPos"
        : dynamic_cast<UsbZplPrinterService *>(s) ? "UsbZpl"
        : dynamic_cast<UsbEscPosPrinterService *>(s) ? "UsbEscPos"
        : dynamic_cast<ImpressoraEmbarcadaElginPrinterService *>(s) ? "Elgin" : "?";
    QCOMPARE(got, service);
    // The service holds the very record it was given (none for the Elgin terminal).
    QCOMPARE(s->impressora().get(), kind == "elgin" ? nullptr : record.get());
}

void PrinterServicesTest::factoryRefusesMismatchedRecords()
{
    QList<std::shared_ptr<Impressora>> records;
    records << wifi(ProtocoloImpressora::escpos, 9100) << usb(ProtocoloImpressora::zpl)
            << bluetooth(ProtocoloImpressora::zpl) << std::make_shared<ImpressoraEmbarcadaElgin>();
    records[0]->conexao = ConnectionTypeImpressora::usb;
    records[1]->conexao = ConnectionTypeImpressora::network;
    records[2]->conexao = ConnectionTypeImpressora::embarcada_elgin;
    records[3]->conexao = ConnectionTypeImpressora::bluetooth;
    records << nullptr;
    for (const auto &record : records) {
        QString failure;
        try {
            PrinterServiceFactory::create(record);
        } catch (const AppError &e) {
            failure = e.message();
        }
        QCOMPARE(failure, QStringLiteral("Tipo de impressora não suportado"));
    }
}

void PrinterServicesTest::networkEscPos()
{
    RecordingPrinter printer;
    WifiEscPosPrinterService service(wifi(ProtocoloImpressora::escpos, printer.port()));
    QVERIFY(TestSupport::await(service.connect()));
    TestSupport::await(service.printBase64Pdf(receipt));
    TestSupport::await(service.disconnect());
    const QByteArray expected = PrinterService::generatePdfAsEscPosImage(receipt);
    QTRY_COMPARE(printer.closed, 1); // the link ends after the bytes, not with a reset
    QCOMPARE(printer.received.size(), expected.size());
    QCOMPARE(printer.received, expected);
    QCOMPARE(printer.clientEnds, 1);
    QCOMPARE(printer.resets, 0);
    QCOMPARE(printer.connections, 1);

    // A second document on the same service opens the link again.
    TestSupport::await(service.printBase64Pdf(receipt));
    QTRY_COMPARE(printer.closed, 2);
    QCOMPARE(printer.received, expected + expected);
    QCOMPARE(printer.clientEnds, 2);
    QCOMPARE(printer.connections, 2);
}

void PrinterServicesTest::networkZpl()
{
    RecordingPrinter printer;
    const auto record = wifi(ProtocoloImpressora::zpl, printer.port());
    WifiZplPrinterService service(record);
    QVERIFY(TestSupport::await(service.connect()));
    TestSupport::await(service.printBase64Pdf(receipt));
    TestSupport::await(service.disconnect());
    QTRY_COMPARE(printer.closed, 1);
    const QByteArray expected = service.generatePdfAsZplImage(receipt).toLatin1();
    QVERIFY(expected.startsWith("^XA\n~DGR:LABEL.GRF,"));
    QCOMPARE(printer.received, expected);
    QCOMPARE(printer.clientEnds, 1);
    QCOMPARE(printer.resets, 0);
}

void PrinterServicesTest::networkPrinterThatIsOff()
{
    const int port = RecordingPrinter(Kind::refuses).port();
    WifiEscPosPrinterService service(wifi(ProtocoloImpressora::escpos, port));
    QVERIFY(!TestSupport::await(service.connect()));
    // A caller that prints anyway learns that nothing was printed.
    QCOMPARE(failureOf(service.printBase64Pdf(receipt)),
             QStringLiteral("Não foi possível conectar à impressora 127.0.0.1:%1.").arg(port));

    WifiZplPrinterService zpl(wifi(ProtocoloImpressora::zpl, port));
    QVERIFY(!TestSupport::await(zpl.connect()));
}

void PrinterServicesTest::networkPrinterThatDoesNotAnswer()
{
    // A listener whose accept queue is full: the kernel drops further connection requests,
    // as a printer that is off the network leaves them unanswered.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    QCOMPARE(::listen(fd, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    const quint16 port = ntohs(address.sin_port);
    QList<std::shared_ptr<QTcpSocket>> fillers;
    for (int i = 0; i < 2; ++i) {
        fillers.append(std::make_shared<QTcpSocket>());
        fillers.last()->connectToHost(QHostAddress::LocalHost, port);
    }
    QTRY_VERIFY(fillers.first()->state() == QAbstractSocket::ConnectedState);

    QElapsedTimer clock;
    clock.start();
    NetworkPrinterConnection connection(QStringLiteral("127.0.0.1"), port, std::chrono::milliseconds(400));
    const bool connected = TestSupport::await(connection.connect());
    const qint64 waited = clock.elapsed();
    ::close(fd);
    if (connected)
        QSKIP("this kernel accepts connections past a full queue");
    QVERIFY2(waited >= 350, qPrintable(QString::number(waited)));
}

void PrinterServicesTest::networkPrintToEachKindOfPeer_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("protocolo");
    QTest::addColumn<bool>("connects"); // what connect gives
    QTest::addColumn<int>("outcome");   // the print succeeds: 0, fails: 1, either: -1
    for (const auto protocolo : {ProtocoloImpressora::escpos, ProtocoloImpressora::zpl}) {
        const char *p = protocolo == ProtocoloImpressora::escpos ? "escpos" : "zpl";
        const int l = int(protocolo);
        // Printers that take the whole job: the print is a success whatever they send.
        QTest::addRow("%s, ends after the client", p) << Kind::closesOnClientEnd << l << true << 0;
        QTest::addRow("%s, status bytes first", p) << Kind::statusFirst << l << true << 0;
        QTest::addRow("%s, status bytes after the job", p) << Kind::statusAfterJob << l << true << 0;
        QTest::addRow("%s, keeps the link open", p) << Kind::keepsLinkOpen << l << true << 0;
        QTest::addRow("%s, refuses", p) << Kind::refuses << l << false << 1;
        // Peers that end the link at once: the bytes may be handed over before the end is known.
        QTest::addRow("%s, closes at once", p) << Kind::closesAtOnce << l << true << -1;
        QTest::addRow("%s, answers at once and closes", p) << Kind::answersAtOnceAndCloses << l << true << -1;
        QTest::addRow("%s, reads a little, answers, closes", p) << Kind::readsALittleAnswersAndCloses << l << true << -1;
        // Its buffers may take the whole receipt (handed over) or not (the time-out).
        QTest::addRow("%s, never reads", p) << Kind::silent << l << true << -1;
    }
}

// A print as the callers make it (connect; print; disconnect), against whatever is at the
// address: it ends within the time-outs, a printer that takes the job gets every byte and the
// client's end (no reset) without the print waiting for it, and a failure is told only where
// the link itself failed.
void PrinterServicesTest::networkPrintToEachKindOfPeer()
{
    QFETCH(Kind, kind);
    QFETCH(int, protocolo);
    QFETCH(bool, connects);
    QFETCH(int, outcome);
    RecordingPrinter at(kind);
    const auto record = wifi(ProtocoloImpressora(protocolo), at.port());
    std::unique_ptr<PrinterService> service;
    QByteArray expected;
    QElapsedTimer conversion; // the print converts the document as well
    conversion.start();
    if (ProtocoloImpressora(protocolo) == ProtocoloImpressora::zpl) {
        service = std::make_unique<WifiZplPrinterService>(record);
        expected = service->generatePdfAsZplImage(receipt).toLatin1();
    } else {
        service = std::make_unique<WifiEscPosPrinterService>(record);
        expected = PrinterService::generatePdfAsEscPosImage(receipt);
    }
    const qint64 converting = conversion.elapsed();

    QElapsedTimer clock;
    clock.start();
    const bool connected = TestSupport::await(service->connect());
    QCOMPARE(connected, connects);
    const QString printed = failureOf(service->printBase64Pdf(receipt));
    const QString released = failureOf(service->disconnect());
    const qint64 took = clock.elapsed();
    qInfo("%s after %lld ms (%lld ms of them converting)", qPrintable(printed), took, converting);
    QCOMPARE(released, QStringLiteral("(no failure)"));
    QVERIFY2(took < 5000 + 1500, qPrintable(QString::number(took)));

    const QString noPrinter = QStringLiteral("Não foi possível conectar à impressora 127.0.0.1:%1.").arg(at.port());
    const QString sendFailed = QStringLiteral("Erro ao enviar à impressora 127.0.0.1:%1: ").arg(at.port());
    if (outcome == 0) {
        QCOMPARE(printed, QStringLiteral("(no failure)"));
        // Handed over: the print does not wait for the printer, nor for the end of the link.
        QVERIFY2(took < converting + 1000, qPrintable(QString::number(took)));
        QTRY_COMPARE(at.received.size(), expected.size());
        QCOMPARE(at.received, expected);
        QTRY_COMPARE(at.clientEnds, 1);
        QCOMPARE(at.resets, 0);
        QCOMPARE(at.connections, 1);
    } else if (outcome == 1) {
        QCOMPARE(printed, noPrinter);
    } else {
        QVERIFY2(printed == QStringLiteral("(no failure)") || printed == noPrinter
                     || (printed.startsWith(sendFailed) && printed.size() > sendFailed.size()),
                 qPrintable(printed));
    }
}

void PrinterServicesTest::networkPrintDoesNotWaitForThePrinter_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("keeps the link open") << Kind::keepsLinkOpen;
    QTest::newRow("status bytes first") << Kind::statusFirst;
}

// Three documents in a row, each handed over at once: the next one does not wait for the
// printer, nor for the link before it to end (a printer that keeps it open would hold each
// document for the time-out), and each goes over one link of its own.
void PrinterServicesTest::networkPrintDoesNotWaitForThePrinter()
{
    QFETCH(Kind, kind);
    RecordingPrinter printer(kind);
    const QByteArray ticket = PrinterService::generatePdfAsEscPosImage(receipt);
    NetworkPrinterConnection connection(QStringLiteral("127.0.0.1"), printer.port(), std::chrono::seconds(5));
    QElapsedTimer clock;
    clock.start();
    for (int document = 0; document < 3; ++document) // as a loyalty sale prints its three documents
        QCOMPARE(failureOf(connection.printTicket(ticket)), QStringLiteral("(no failure)"));
    const qint64 took = clock.elapsed();
    qInfo("three documents in %lld ms", took);
    QVERIFY2(took < 500, qPrintable(QString::number(took)));
    QTRY_COMPARE(printer.received, ticket + ticket + ticket);
    QTRY_COMPARE(printer.clientEnds, 3);
    QCOMPARE(printer.connections, 3);
    QCOMPARE(printer.resets, 0);
}

// The printer takes its time: when the print ends, most of the ticket still waits in the
// system's buffers. A status byte that the printer sends meanwhile is read and dropped, and
// the rest of the ticket still reaches it, with the client's end after it and no reset.
void PrinterServicesTest::networkPrinterAnswersWhileTheTicketIsOnItsWay()
{
    RecordingPrinter printer(Kind::closesOnClientEnd, 4096);
    printer.setReading(false);
    QByteArray ticket(256 * 1024, '\0');
    for (qsizetype i = 0; i < ticket.size(); ++i)
        ticket[i] = char(i * 7 % 251);
    NetworkPrinterConnection connection(QStringLiteral("127.0.0.1"), printer.port(), std::chrono::seconds(2));
    QCOMPARE(failureOf(connection.printTicket(ticket)), QStringLiteral("(no failure)"));
    QTRY_COMPARE(printer.connections, 1);
    QCOMPARE(printer.received.size(), 0);

    // The status reaches the client while the ticket is still on its way; a client that had
    // closed the link would answer it with a reset and drop the rest.
    printer.sendStatus();
    printer.setReading(true);
    QTRY_COMPARE(printer.received.size(), ticket.size());
    QCOMPARE(printer.received, ticket);
    QTRY_COMPARE(printer.closed, 1);
    QCOMPARE(printer.clientEnds, 1);
    QCOMPARE(printer.resets, 0);
}

// A peer that takes the connection and never reads: once the kernel's buffers are full, the
// ticket write gives up at the time-out and says so.
void PrinterServicesTest::networkPeerThatNeverReadsTimesOut()
{
    RecordingPrinter at(Kind::silent);
    NetworkPrinterConnection connection(QStringLiteral("127.0.0.1"), at.port(), std::chrono::milliseconds(400));
    QVERIFY(TestSupport::await(connection.connect()));
    QElapsedTimer clock;
    clock.start();
    const QString failure = failureOf(connection.printTicket(QByteArray(64 * 1024 * 1024, 'x')));
    const qint64 took = clock.elapsed();
    QCOMPARE(failure, QStringLiteral("Erro ao enviar à impressora 127.0.0.1:%1: a impressora não recebeu os dados a tempo")
                          .arg(at.port()));
    QVERIFY2(took < 3000, qPrintable(QString::number(took)));
}

void PrinterServicesTest::networkDocumentsToAPrinterOfOneLinkAtATime_data()
{
    QTest::addColumn<OneLinkPrinter::WhileBusy>("whileBusy");
    QTest::addColumn<int>("itemLines"); // of the first document; each next one has a line more
    // About 60 KB a document: each is printed in some 3 s, within the time-out.
    QTest::newRow("refuses another link while it prints") << OneLinkPrinter::WhileBusy::refuses << 14;
    // About 120 KB: the printer takes longer than the connection time-out over each.
    QTest::newRow("leaves links in a one-place queue") << OneLinkPrinter::WhileBusy::queues << 33;
}

// The three documents of one print, as the document dialog prints them (connect; each in turn;
// disconnect), to a printer that serves one link at a time and prints at 20 KB/s: each reaches
// it whole and in order, though it still prints the one before when the next is handed over.
void PrinterServicesTest::networkDocumentsToAPrinterOfOneLinkAtATime()
{
    QFETCH(OneLinkPrinter::WhileBusy, whileBusy);
    QFETCH(int, itemLines);
    OneLinkPrinter printer(whileBusy, 20 * 1024);
    QStringList documents;
    QByteArray expected;
    for (int i = 0; i < 3; ++i) {
        documents << base64(ReceiptPdf::receipt(itemLines + i));
        expected += PrinterService::generatePdfAsEscPosImage(documents.last());
    }

    WifiEscPosPrinterService service(wifi(ProtocoloImpressora::escpos, printer.port()));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(TestSupport::await(service.connect()));
    QStringList printed;
    for (const QString &document : documents)
        printed << failureOf(service.printBase64Pdf(document));
    QCOMPARE(failureOf(service.disconnect()), QStringLiteral("(no failure)"));
    qInfo("%lld bytes handed over in %lld ms", qint64(expected.size()), clock.elapsed());
    QCOMPARE(printed, QStringList(3, QStringLiteral("(no failure)")));

    QTRY_COMPARE_WITH_TIMEOUT(printer.clientEnds, 3, 30000);
    QCOMPARE(printer.received.size(), expected.size());
    QCOMPARE(printer.received, expected);
    QCOMPARE(printer.connections, 3);
    QCOMPARE(printer.resets, 0);
}

// A printer that holds the link it took, reading nothing, and refuses every other: the next
// document, of another print as two test prints in a row make, is tried again once the link
// before it is let go of at the time-out, and then fails as for a printer that refuses.
void PrinterServicesTest::networkTriesAgainOnlyUntilTheLinkBeforeEnds()
{
    OneLinkPrinter printer(OneLinkPrinter::WhileBusy::refuses, 0);
    const std::chrono::milliseconds timeout(400);
    NetworkPrinterConnection first(QStringLiteral("127.0.0.1"), printer.port(), timeout);
    QCOMPARE(failureOf(first.printTicket(QByteArray("\x1b@first\n"))), QStringLiteral("(no failure)"));
    NetworkPrinterConnection second(QStringLiteral("127.0.0.1"), printer.port(), timeout);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(failureOf(second.printTicket(QByteArray("\x1b@second\n"))),
             QStringLiteral("Não foi possível conectar à impressora 127.0.0.1:%1.").arg(printer.port()));
    const qint64 took = clock.elapsed();
    QVERIFY2(took >= 300 && took < 1500, qPrintable(QString::number(took)));
    QCOMPARE(printer.connections, 1);
}

namespace {
// Documents of about 60 KB, each of its own bytes, so that what the printer read shows which
// came, whole, and in which order.
QList<QByteArray> documentsOf(int count, int size)
{
    QList<QByteArray> documents;
    for (int d = 0; d < count; ++d) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = char(d * 31 + i % 251);
        documents << bytes;
    }
    return documents;
}
} // namespace

void PrinterServicesTest::networkDocumentsToAPrinterThatStopsListening_data()
{
    QTest::addColumn<int>("stopsListening"); // ms after it takes a link
    QTest::addColumn<int>("listensAgain");   // ms after it ends one
    QTest::newRow("stops and listens again at once") << 0 << 0;
    QTest::newRow("listens again 30 ms after a link") << 0 << 30;
    // The next documents reach its queue while it has taken the one before: thrown away.
    QTest::newRow("stops listening 20 ms after taking a link") << 20 << 0;
}

// Three documents in a row, as fast as the client hands them over, to a printer of one link at
// a time in a thread of its own, which stops listening while it prints: the system resets the
// links it left in its queue. Every document reaches it whole and in order, over a link of its
// own, and none is told printed that it did not take.
void PrinterServicesTest::networkDocumentsToAPrinterThatStopsListening()
{
    QFETCH(int, stopsListening);
    QFETCH(int, listensAgain);
    ThreadedOneLinkPrinter printer({120 * 1024, std::chrono::milliseconds(stopsListening),
                                    std::chrono::milliseconds(listensAgain)});
    const QList<QByteArray> documents = documentsOf(3, 60 * 1024);
    NetworkPrinterConnection connection(QStringLiteral("127.0.0.1"), printer.port(), std::chrono::seconds(5));
    QStringList printed;
    for (const QByteArray &document : documents)
        printed << failureOf(connection.printTicket(document));
    QCOMPARE(failureOf(connection.disconnect()), QStringLiteral("(no failure)"));
    QCOMPARE(printed, QStringList(3, QStringLiteral("(no failure)")));

    QTRY_VERIFY_WITH_TIMEOUT(printer.clientEnds() == 3 && printer.idle(), 20000);
    QCOMPARE(printer.links(), documents);
    QCOMPARE(printer.resets(), 0);
}

// A printer that throws the second document away and does not listen again after the first:
// the print fails there, saying which document did not reach it, and sends nothing after it.
void PrinterServicesTest::networkDocumentThrownAwayAndNotTakenFailsThePrint()
{
    using ms = std::chrono::milliseconds;
    ThreadedOneLinkPrinter printer({120 * 1024, ms(200), ms(60000)});
    const QList<QByteArray> documents = documentsOf(3, 6 * 1024);
    NetworkPrinterConnection connection(QStringLiteral("127.0.0.1"), printer.port(), ms(400));
    QCOMPARE(failureOf(connection.printTicket(documents[0])), QStringLiteral("(no failure)"));
    QCOMPARE(failureOf(connection.printTicket(documents[1])), QStringLiteral("(no failure)"));
    QTRY_VERIFY(!printer.listening()); // the second document, in its queue, was reset
    QTest::qWait(50);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(failureOf(connection.printTicket(documents[2])),
             QStringLiteral("Erro ao enviar à impressora 127.0.0.1:%1: o 2º documento não chegou à impressora")
                 .arg(printer.port()));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE(printer.clientEnds(), 1);
    QCOMPARE(printer.links(), documents.mid(0, 1));
}

void PrinterServicesTest::networkNeedsConnect()
{
    RecordingPrinter printer;
    WifiEscPosPrinterService escpos(wifi(ProtocoloImpressora::escpos, printer.port()));
    WifiZplPrinterService zpl(wifi(ProtocoloImpressora::zpl, printer.port()));
    const QString text = QStringLiteral("Impressora de rede não conectada: chame connect antes de imprimir.");
    QCOMPARE(failureOf(escpos.printBase64Pdf(receipt)), text);
    QCOMPARE(failureOf(zpl.printBase64Pdf(receipt)), text);
    QCOMPARE(failureOf(zpl.disconnect()), text);
    QCOMPARE(failureOf(escpos.disconnect()), QStringLiteral("(no failure)"));
    QCOMPARE(printer.connections, 0);
}

void PrinterServicesTest::networkZplConversionFailureSendsNothing()
{
    RecordingPrinter printer;
    WifiZplPrinterService service(wifi(ProtocoloImpressora::zpl, printer.port()));
    QVERIFY(TestSupport::await(service.connect()));
    QCOMPARE(failureOf(service.printBase64Pdf(base64(ReceiptPdf::withoutPages()))),
             QStringLiteral("Não foi possível gerar a imagem do PDF."));
    TestSupport::await(service.disconnect());
    QTRY_COMPARE(printer.closed, 1);
    QCOMPARE(printer.received, QByteArray());
}

void PrinterServicesTest::usbThroughSpooler()
{
    auto spooler = std::make_shared<FakeSpooler>();
    ThermalPrinterService::instance().setSpooler(spooler);

    UsbEscPosPrinterService escpos(usb(ProtocoloImpressora::escpos));
    QVERIFY(TestSupport::await(escpos.connect()));
    TestSupport::await(escpos.printBase64Pdf(receipt));
    TestSupport::await(escpos.disconnect());

    const auto zplRecord = usb(ProtocoloImpressora::zpl);
    UsbZplPrinterService zpl(zplRecord);
    QVERIFY(TestSupport::await(zpl.connect()));
    TestSupport::await(zpl.printBase64Pdf(receipt));

    QCOMPARE(spooler->jobs.size(), 2);
    QCOMPARE(spooler->jobs[0].printer, QStringLiteral("POS58"));
    QCOMPARE(spooler->jobs[0].jobName, QStringLiteral("Tarvico"));
    QCOMPARE(spooler->jobs[0].data, PrinterService::generatePdfAsEscPosImage(receipt));
    QCOMPARE(spooler->jobs[1].printer, QStringLiteral("POS58"));
    QCOMPARE(spooler->jobs[1].data, zpl.generatePdfAsZplImage(receipt).toLatin1());
    // 58 mm paper: 464 dots, 58 bytes a row.
    QVERIFY(spooler->jobs[1].data.contains(",58,\n"));
}

void PrinterServicesTest::usbSpoolerFailureReachesCaller()
{
    auto spooler = std::make_shared<FakeSpooler>();
    spooler->failure = QStringLiteral("Erro ao imprimir em \"POS58\": impressora parada");
    ThermalPrinterService::instance().setSpooler(spooler);
    UsbEscPosPrinterService escpos(usb(ProtocoloImpressora::escpos));
    QCOMPARE(failureOf(escpos.printBase64Pdf(receipt)), spooler->failure);
    UsbZplPrinterService zpl(usb(ProtocoloImpressora::zpl));
    QCOMPARE(failureOf(zpl.printBase64Pdf(base64(ReceiptPdf::withoutPages()))),
             QStringLiteral("Não foi possível gerar a imagem do PDF."));
}

void PrinterServicesTest::searchStreamAndStop()
{
    auto &service = ThermalPrinterService::instance();
    auto spooler = std::make_shared<FakeSpooler>();
    PrinterData pos58;
    pos58.name = QStringLiteral("POS58");
    pos58.address = QStringLiteral("usb://POS58");
    spooler->list = {pos58};
    QStringList log;
    auto radio = std::make_shared<FakeBleTransport>(&log);
    service.setSpooler(spooler);
    service.setBleTransport(radio);

    QObject context;
    QList<QList<PrinterData>> lists;
    const auto receive = [&lists](const QList<PrinterData> &list) { lists.append(list); };

    // Nothing searched yet: a subscriber gets nothing until a list comes.
    auto subscription = service.subscribe(&context, receive);
    QCOMPARE(lists.size(), 0);
    QObject::disconnect(subscription);

    // The USB list is read whole during the search; a later subscriber still gets it.
    const QList<ConnectionTypeImpressora> usbOnly{ConnectionTypeImpressora::usb};
    TestSupport::await(service.getPrinters(usbOnly));
    subscription = service.subscribe(&context, receive);
    QCOMPARE(lists.size(), 1);
    QCOMPARE(lists[0].size(), 1);
    QCOMPARE(lists[0][0].name, QStringLiteral("POS58"));

    // Bluetooth LE devices arrive one by one; each arrival sends the whole list.
    const QList<ConnectionTypeImpressora> ble{ConnectionTypeImpressora::bluetooth};
    TestSupport::await(service.getPrinters(ble));
    QVERIFY(radio->scanning);
    PrinterData le;
    le.address = QStringLiteral("AA:BB:CC:DD:EE:FF");
    le.name = QStringLiteral("ZQ220");
    le.connectionType = ConnectionTypeImpressora::bluetooth;
    radio->found(le);
    radio->found(le); // the same device again replaces itself
    QCOMPARE(lists.last().size(), 2);
    QCOMPARE(lists.last()[1].name, QStringLiteral("ZQ220"));

    service.stopScan();
    QVERIFY(!radio->scanning);
    QCOMPARE(service.printers().size(), 2); // the lists found stay

    const auto count = lists.size();
    QObject::disconnect(subscription);
    radio->found(le);
    QCOMPARE(lists.size(), count);

    spooler->failure = QStringLiteral("Erro ao listar as impressoras do sistema: serviço parado");
    QCOMPARE(failureOf(service.getPrinters(usbOnly)), spooler->failure);
}

void PrinterServicesTest::bluetoothLePieces()
{
    QStringList log;
    ThermalPrinterService::instance().setBleTransport(std::make_shared<FakeBleTransport>(&log));
    PauseClock::setForTesting(std::make_shared<FakeClock>(&log));

    BluetoothZplPrinterService service(bluetooth(ProtocoloImpressora::zpl));
    QVERIFY(TestSupport::await(service.connect()));
    TestSupport::await(service.sendInPieces(QByteArray(245, 'Z')));
    const QStringList expected{
        "connect 00:11:22:33:44:55",
        "write 00:11:22:33:44:55 244 long", "pause 50",
        "write 00:11:22:33:44:55 1 long", "pause 50",
    };
    QCOMPARE(log, expected);
}

void PrinterServicesTest::bluetoothLeEmptyTextSendsNothing()
{
    QStringList log;
    ThermalPrinterService::instance().setBleTransport(std::make_shared<FakeBleTransport>(&log));
    PauseClock::setForTesting(std::make_shared<FakeClock>(&log));
    BluetoothZplPrinterService service(bluetooth(ProtocoloImpressora::zpl));
    TestSupport::await(service.sendInPieces(QByteArray()));
    QCOMPARE(log, QStringList());
    // A page that cannot be made into a label fails before anything is sent.
    QCOMPARE(failureOf(service.printBase64Pdf(base64(ReceiptPdf::withoutPages()))),
             QStringLiteral("Não foi possível gerar a imagem do PDF."));
    QCOMPARE(log, QStringList());
}

void PrinterServicesTest::bluetoothLePrintsWholeLabel()
{
    QStringList log;
    auto radio = std::make_shared<FakeBleTransport>(&log);
    ThermalPrinterService::instance().setBleTransport(radio);
    PauseClock::setForTesting(std::make_shared<FakeClock>(&log));
    BluetoothZplPrinterService service(bluetooth(ProtocoloImpressora::zpl));
    TestSupport::await(service.printBase64Pdf(receipt));

    const QByteArray zpl = service.generatePdfAsZplImage(receipt).toLatin1();
    QCOMPARE(radio->written, zpl);
    const int pieces = int((zpl.size() + 243) / 244);
    QCOMPARE(log.size(), 2 * pieces);
    for (int i = 0; i < pieces; ++i) {
        const int size = i + 1 < pieces ? 244 : int(zpl.size() - 244 * (pieces - 1));
        QCOMPARE(log[2 * i], QStringLiteral("write 00:11:22:33:44:55 %1 long").arg(size));
        QCOMPARE(log[2 * i + 1], QStringLiteral("pause 50"));
    }
}

void PrinterServicesTest::bluetoothLeRealTransportWithoutLink()
{
    const auto radio = makeQtBleTransport();
    QVERIFY(!TestSupport::await(radio->connectTo(QStringLiteral("não é um endereço"))));
    QCOMPARE(failureOf(radio->write(QStringLiteral("00:11:22:33:44:55"), "^XA^XZ", true)),
             QStringLiteral("Impressora Bluetooth 00:11:22:33:44:55 não conectada."));
}

void PrinterServicesTest::bluetoothClassicPermissionRefused()
{
    auto channel = std::make_shared<FakeMethodChannel>(BluetoothClassicPlugin::channelName());
    channel->answer = [](const QString &, const QVariant &) { return QVariant(true); };
    MethodChannel::setForTesting(channel->name(), channel);
    auto permissions = std::make_shared<FakePermissions>();
    permissions->refused = {Permission::bluetoothConnect};
    PermissionService::setForTesting(permissions);

    BluetoothEscPosPrinterService service(bluetooth(ProtocoloImpressora::escpos));
    QVERIFY(!TestSupport::await(service.connect()));
    const QList<Permission> asked{Permission::bluetoothScan, Permission::bluetoothConnect};
    QCOMPARE(permissions->asked, asked);
    QCOMPARE(channel->calls.size(), 0);
}

void PrinterServicesTest::bluetoothClassicPrints()
{
    auto channel = std::make_shared<FakeMethodChannel>(BluetoothClassicPlugin::channelName());
    channel->answer = [](const QString &method, const QVariant &) {
        return method == "connect" ? QVariant(true) : QVariant();
    };
    MethodChannel::setForTesting(channel->name(), channel);

    BluetoothEscPosPrinterService service(bluetooth(ProtocoloImpressora::escpos));
    QVERIFY(TestSupport::await(service.connect()));
    TestSupport::await(service.printBase64Pdf(receipt));
    TestSupport::await(service.disconnect());

    QCOMPARE(channel->calls.size(), 2);
    QCOMPARE(channel->calls[0].method, QStringLiteral("connect"));
    QCOMPARE(channel->calls[0].arguments.toMap(), (QVariantMap{{"address", "00:11:22:33:44:55"}}));
    QCOMPARE(channel->calls[1].method, QStringLiteral("sendData"));
    const QVariant data = channel->calls[1].arguments.toMap().value("data");
    QCOMPARE(data.typeId(), int(QMetaType::QByteArray));
    QCOMPARE(data.toByteArray(), PrinterService::generatePdfAsEscPosImage(receipt));

    // A failing native side reaches the caller.
    channel->answer = [](const QString &, const QVariant &) -> QVariant {
        throw AppError(QStringLiteral("Nenhuma conexão Bluetooth aberta com a impressora."));
    };
    QCOMPARE(failureOf(service.printBase64Pdf(receipt)),
             QStringLiteral("Nenhuma conexão Bluetooth aberta com a impressora."));
}

void PrinterServicesTest::elginCalls()
{
    auto channel = std::make_shared<FakeMethodChannel>(ImpressoraEmbarcadaElginPrinterService::channelName());
    channel->answer = [](const QString &method, const QVariant &) {
        return method == "printerInternalImpStart" ? QVariant(true) : QVariant();
    };
    MethodChannel::setForTesting(channel->name(), channel);

    const auto service = PrinterServiceFactory::create(std::make_shared<ImpressoraEmbarcadaElgin>());
    QVERIFY(TestSupport::await(service->connect()));
    TestSupport::await(service->printBase64Pdf(receipt));
    TestSupport::await(service->disconnect());

    QCOMPARE(channel->calls.size(), 3);
    QCOMPARE(channel->calls[0].method, QStringLiteral("printerInternalImpStart"));
    QVERIFY(!channel->calls[0].arguments.isValid());
    QCOMPARE(channel->calls[1].method, QStringLiteral("imprimeImagemBase64"));
    QCOMPARE(channel->calls[1].arguments.toMap(), (QVariantMap{{"base64", receipt}})); // the PDF itself
    QCOMPARE(channel->calls[2].method, QStringLiteral("printerStop"));
    QVERIFY(!channel->calls[2].arguments.isValid());

    channel->answer = [](const QString &, const QVariant &) { return QVariant(false); };
    QVERIFY(!TestSupport::await(service->connect()));
}

void PrinterServicesTest::elginWithoutNativeSideFails()
{
    ImpressoraEmbarcadaElginPrinterService service;
    const QString channel = ImpressoraEmbarcadaElginPrinterService::channelName();
    QCOMPARE(failureOf(service.connect()), missingNativeSideText("printerInternalImpStart", channel));
    QCOMPARE(failureOf(service.printBase64Pdf(receipt)), missingNativeSideText("imprimeImagemBase64", channel));
    QCOMPARE(failureOf(service.disconnect()), missingNativeSideText("printerStop", channel));
}

TARVICO_TEST_MAIN(PrinterServicesTest)
#include "printer_services_test.moc"
