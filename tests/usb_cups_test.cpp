// USB printing through the real print spooler: a raw CUPS queue whose device is a file.
#include "test_support.h"
#include "platform/spooler.h"
#include "receipt_pdf.h"
#include "core/app_error.h"
#include "services/printer_service.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <unistd.h>


// Sends jobs through the printer services into one queue shared by the whole run, then compares
// the captured bytes with what the generators give for the same PDF. initTestCase() must have
// added the queue, and captured() empties the file after each job so that the next test starts
// from nothing.
class UsbCupsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void queueIsListed();
    void escPosJobArrivesUntouched();
    void zplJobArrivesUntouched();
    void unknownQueueFails();

private:
    // The bytes the queue's device received, once there are at least this many; then empties the file.
    QByteArray captured(qsizetype expectedSize);
    QString script;
    // The process id in the name keeps runs at the same time from sharing a queue.
    QString queue = QStringLiteral("tarvico_test_%1").arg(getpid());
    QTemporaryDir dir{QStringLiteral("/tmp/tarvico-cups-XXXXXX")};
    QString capture;
    // Set only after the script succeeded, so that a skipped or failed setup does not try to
    // remove a queue.
    bool added = false;
};

void UsbCupsTest::initTestCase()
{
    script = QFINDTESTDATA("support/cups_raw_queue.sh");
    QVERIFY(!script.isEmpty());
    QVERIFY(dir.isValid());
    // The backend runs as the spooler's own user: it must be able to write here.
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    capture = dir.filePath("capture.bin");
    // Creates the file empty, so it exists with its permissions before the queue is pointed at it.
    QFile file(capture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Qt's permission flags are hexadecimal, one digit each for owner, user, group and others.
    // 0x6666 therefore means read and write for all four, and 0x7777 above adds execute, which a
    // directory needs to be entered.
    QFile::setPermissions(capture, QFileDevice::Permissions(0x6666));

    QProcess setup;
    setup.start(script, {"add", queue, capture});
    QVERIFY(setup.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(setup.readAllStandardOutput()).trimmed();
    // Exit code 77 skips instead of failing, and a skip in initTestCase() skips all the test
    // functions of the class.
    if (setup.exitCode() == 77)
        QSKIP(qPrintable(QStringLiteral("no CUPS scheduler here: ") + output));
    QVERIFY2(setup.exitCode() == 0, qPrintable(output));
    added = true;
}

void UsbCupsTest::cleanupTestCase()
{
    if (added)
        QProcess::execute(script, {"remove", queue});
}

QByteArray UsbCupsTest::captured(qsizetype expectedSize)
{
    QFile file(capture);
    // A new QFileInfo for each call, since one object may keep the size it read first.
    const auto size = [&] { return QFileInfo(capture).size(); };
    // The spooler hands the job to the device in the background.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(size() >= expectedSize, 30000); }();
    // The wait sits in a void lambda because its macro returns without a value on failure. After a
    // timeout the code therefore goes on here with whatever has arrived, and the test is already
    // marked as failed.
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    file.close();
    file.open(QIODevice::WriteOnly | QIODevice::Truncate); // empty for the next job
    return bytes;
}

void UsbCupsTest::queueIsListed()
{
    const auto printers = TestSupport::await(RawSpooler::system()->printers());
    const auto it = std::find_if(printers.begin(), printers.end(), [&](const PrinterData &p) { return p.name == queue; });
    QVERIFY(it != printers.end());
    // The address is the device's scheme followed by the path of the capture file, which shows
    // that the listed queue is the one added here.
    QCOMPARE(it->address, QStringLiteral("tarvico-capture:") + capture);
    QVERIFY(it->connectionType == ConnectionTypeImpressora::usb);
}

void UsbCupsTest::escPosJobArrivesUntouched()
{
    const QString pdf = QString::fromLatin1(ReceiptPdf::receipt(6).toBase64());
    UsbEscPosPrinterService service(std::make_shared<UsbImpressora>(ProtocoloImpressora::escpos, 3, "0x0416",
                                                                    "0x5011", queue, "usb://test"));
    QVERIFY(TestSupport::await(service.connect()));
    TestSupport::await(service.printBase64Pdf(pdf));
    TestSupport::await(service.disconnect());
    // Generated again from the same PDF, so the comparison holds only if the generator gives the
    // same bytes each time. Hex keeps binary data readable in a failure message.
    const QByteArray expected = PrinterService::generatePdfAsEscPosImage(pdf);
    QCOMPARE(captured(expected.size()).toHex(), expected.toHex());
}

void UsbCupsTest::zplJobArrivesUntouched()
{
    const QString pdf = QString::fromLatin1(ReceiptPdf::receipt(3).toBase64());
    UsbZplPrinterService service(std::make_shared<UsbImpressora>(ProtocoloImpressora::zpl, 2, "0x0a5f", "0x0164",
                                                                 queue, "usb://test"));
    TestSupport::await(service.printBase64Pdf(pdf));
    // The job is text, and Latin-1 gives one byte for each character, so the size to wait for is
    // its length.
    const QByteArray expected = service.generatePdfAsZplImage(pdf).toLatin1();
    QCOMPARE(captured(expected.size()), expected);
}

void UsbCupsTest::unknownQueueFails()
{
    UsbEscPosPrinterService service(std::make_shared<UsbImpressora>(ProtocoloImpressora::escpos, 3, "1", "2",
                                                                    "tarvico_sem_fila", "usb://none"));
    // Stays empty if nothing is thrown, so the check on the prefix fails then too. Only the prefix
    // is compared; the reason after the colon is left open.
    QString failure;
    try {
        TestSupport::await(service.printBase64Pdf(QString::fromLatin1(ReceiptPdf::blank().toBase64())));
    } catch (const AppError &e) {
        failure = e.message();
    }
    QVERIFY2(failure.startsWith(QStringLiteral("Erro ao imprimir em \"tarvico_sem_fila\": ")), qPrintable(failure));
}

TARVICO_TEST_MAIN(UsbCupsTest)
#include "usb_cups_test.moc"
