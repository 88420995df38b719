/*
 * Drives the printer settings sheet through its tabs as a user would, with fakes for the spooler,
 * the permissions and the Bluetooth channel, and local listeners standing in for network printers.
 * The services are process-wide, so init() plants the fakes before a test opens the sheet, and
 * cleanup() closes the dialogs before it takes the fakes out again. A test sets what a fake will
 * answer, opens the sheet, scans or clicks, then polls the open dialog, because the work goes on
 * through the event loop. Results are read at the far end: the job the spooler got, the bytes a
 * listener received, or the JSON text kept in the settings store.
 */
#include "platform/method_channel.h"
#include "platform/permissions.h"
#include "platform/secure_store.h"
#include "platform/bluetooth_classic_serial.h"
#include "printer_fakes.h"
#include "recording_printer.h"
#include "threaded_printer.h"
#include "providers/app_controller.h"
#include "services/error_guard.h"
#include "services/printer_service.h"
#include "services/thermal_printer_service.h"
#include "test_support.h"
#include "widgets/definir_impressora_padrao.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QBuffer>
#include <QTabWidget>
#include <QToolButton>

using namespace TestSupport;

namespace {

// Builds one entry of the spooler's list. The address is derived from the name, so "TM-T20" gets
// "addr-TM-T20", which usbSaveStoresEntry() expects in the saved JSON. Passing an empty vendor
// makes a printer without full identification.
PrinterData usb(const QString &name, const QString &vendor = QStringLiteral("EPSON TM-T20"),
                const QString &product = QStringLiteral("usb://EPSON/TM-T20"))
{
    PrinterData p;
    p.address = QStringLiteral("addr-") + name;
    p.vendorId = vendor;
    p.productId = product;
    p.name = name;
    p.connectionType = ConnectionTypeImpressora::usb;
    // The USB card prints this flag, so the scan test reads "Connected: false".
    p.isConnected = false;
    return p;
}

// Collects the names on the printer cards anywhere below `root`, in the order of the widget tree.
// Called on the whole sheet it takes in the USB and the Bluetooth cards alike, so a test that
// compares the list exactly must have scanned just one of the two.
QStringList cardNames(QWidget *root)
{
    QStringList names;
    for (auto *l : root->findChildren<QLabel *>(QStringLiteral("printerName")))
        names.append(l->text());
    return names;
}

// Chooses an entry of every drop-down of this name, as the user does on one tab.
void choose(QWidget *page, const char *name, const QString &text)
{
    auto *box = page->findChild<QComboBox *>(QLatin1String(name));
    QVERIFY(box);
    const int index = box->findText(text);
    // findText() gives -1 for a text that is not in the list; setting that index would clear the
    // box instead of choosing.
    QVERIFY(index >= 0);
    box->setCurrentIndex(index);
    // QComboBox emits activated() for a user's choice but not for setCurrentIndex(), so the signal
    // is sent by hand for slots that listen to it.
    Q_EMIT box->activated(index);
}

} // namespace

// Qt Test runs init() and cleanup() around each test, and once around each data row of a test that
// has a _data() slot, so the rows do not share fakes or stored settings.
class DefinirImpressoraPadraoTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void opensWithDefaults();
    void sampleReceiptIsOnePage80mm();
    void usbScanListsNamedPrintersAndClosingCancels();
    void usbTestPrintSendsSampleReceipt();
    void usbSaveStoresEntry();
    void usbSaveWithoutIdentificationRefused();
    void usbScanFailureShown();
    void networkSaveUsesDefaultPortForBadText();
    void saveQuestionDoubleClickedShowsTheSuccess();
    void saveThatCannotBeStoredSaysSo_data();
    void saveThatCannotBeStoredSaysSo();
    void networkTestPrintSendsBytes_data();
    void networkTestPrintSendsBytes();
    void networkTestPrintUnreachable();
    void networkTwoTestPrintsToAPrinterOfOneLinkAtATime();
    void bluetoothPairedDevicesListedAndSaved();
    void bluetoothPermissionRefused();

private:
    DefinirImpressoraPadrao *open();
    // Parent of the sheets. It belongs to the test object and lives through the whole run, so a
    // sheet left behind by one test would still be there for the next; cleanup() sees to that.
    QWidget _window;
    // What resetState() handed out for the current test: `settings->values` is where a saved
    // printer is looked up, and `settings->failWrites` makes a write fail.
    Stores _stores;
    // Held here as well as by the service, so that a test can change `list` or `failure` between
    // scans and read `jobs` afterwards.
    std::shared_ptr<FakeSpooler> _spooler;
    std::shared_ptr<FakePermissions> _permissions;
    std::shared_ptr<FakeMethodChannel> _bluetooth;
    // A QPointer, as the sheet may be deleted elsewhere first: it then turns null and the delete
    // in cleanup() does nothing.
    QPointer<DefinirImpressoraPadrao> _dialog;
};

// Puts the fakes in place before a sheet exists, so that no scan or print of a test starts on the
// real spooler, permissions or Bluetooth channel.
void DefinirImpressoraPadraoTest::init()
{
    _stores = resetState();
    ThermalPrinterService::instance().resetForTesting();
    _spooler = std::make_shared<FakeSpooler>();
    ThermalPrinterService::instance().setSpooler(_spooler);
    _permissions = std::make_shared<FakePermissions>();
    PermissionService::setForTesting(_permissions);
    // Registered under the plugin's own channel name, since the channel is looked up by name;
    // cleanup() clears the same name.
    _bluetooth = std::make_shared<FakeMethodChannel>(BluetoothClassicPlugin::channelName());
    MethodChannel::setForTesting(_bluetooth->name(), _bluetooth);
    _window.resize(900, 800);
    _window.show();
}

// Runs after a failed test too, so it cannot count on the sheet being closed or on a single dialog
// being open.
void DefinirImpressoraPadraoTest::cleanup()
{
    // An error or a question may lie over the sheet, so dialogs are ended one by one until none is
    // open.
    while (auto *d = openDialog())
        d->done(0);
    delete _dialog;
    // Objects given to deleteLater() go now, while the fakes are still set, and not in the middle
    // of the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ThermalPrinterService::instance().resetForTesting();
    PermissionService::setForTesting(nullptr);
    MethodChannel::setForTesting(BluetoothClassicPlugin::channelName(), nullptr);
}

// Opens a sheet without blocking: QDialog::open() returns at once, so the test goes on and plays
// the user. The window owns the sheet and `_dialog` just watches it.
DefinirImpressoraPadrao *DefinirImpressoraPadraoTest::open()
{
    _dialog = new DefinirImpressoraPadrao(&_window);
    _dialog->open();
    return _dialog;
}

void DefinirImpressoraPadraoTest::opensWithDefaults()
{
    // A printer saved before does not show in a new opening.
    AppController::instance().setImpressoraTermicaPadrao(
        std::make_shared<WifiImpressora>(ProtocoloImpressora::zpl, 1, QStringLiteral("10.0.0.9"), 9200));
    // Goes through the static show() and not through open(), so `_dialog` stays null in this test;
    // if a check fails, cleanup() still finds the sheet through openDialog().
    DefinirImpressoraPadrao::show(&_window);
    QTRY_VERIFY(openDialog());
    auto *d = qobject_cast<DefinirImpressoraPadrao *>(openDialog());
    QVERIFY(d);
    auto *tabs = d->findChild<QTabWidget *>(QStringLiteral("abasImpressao"));
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Wi-fi"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("USB/Bluetooth"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Bluetooth"));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("ip"))->text(), QStringLiteral("192.168.0.100"));
    QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("porta"))->text(), QStringLiteral("9100"));
    const auto protocolos = d->findChildren<QComboBox *>(QStringLiteral("protocolo"));
    const auto papeis = d->findChildren<QComboBox *>(QStringLiteral("tamanhoPapel"));
    QCOMPARE(protocolos.size(), 3);
    for (auto *b : protocolos)
        QCOMPARE(b->currentText(), QStringLiteral("escpos"));
    for (auto *b : papeis) {
        QCOMPARE(b->currentText(), QStringLiteral("80mm"));
        QCOMPARE(b->itemText(1), QStringLiteral("72mm"));
        QCOMPARE(b->itemText(2), QStringLiteral("58mm"));
    }
    QCOMPARE(d->titleLabel()->text(), QStringLiteral("Configurações de impressão"));
    grab(d, QStringLiteral("definir_impressora_wifi"));

    // Choosing 58mm on one tab shows it on the others too.
    choose(tabs->widget(1), "tamanhoPapel", QStringLiteral("58mm"));
    for (auto *b : papeis)
        QCOMPARE(b->currentText(), QStringLiteral("58mm"));
    // The paper code runs against the list position: entry 0 (80mm) is 3, entry 1 (72mm) is 2 and
    // entry 2 (58mm) is 1. The save tests rely on it: an untouched sheet stores 3, and 72mm stores
    // 2.
    QCOMPARE(d->paperSize(), 1);

    // The close button ends the sheet.
    QTest::mouseClick(d->findChild<QToolButton *>(QStringLiteral("fecharImpressao")), Qt::LeftButton);
    QTRY_VERIFY(openDialog() == nullptr);
}

void DefinirImpressoraPadraoTest::sampleReceiptIsOnePage80mm()
{
    // The buffer reads from this array without copying it and the document reads from the buffer,
    // so the three are declared in this order and destroyed in reverse.
    QByteArray pdf = QByteArray::fromBase64(DefinirImpressoraPadrao::amostraReciboBase64().toLatin1());
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    QCOMPARE(doc.pageCount(), 1);
    const QSizeF points = doc.pagePointSize(0);
    // A PDF point is 1/72 inch: an 80 mm page is about 226.8 points wide, and 226.8 / 72 * 25.4
    // gives 80 again. Half a millimetre, some 1.4 points, is left for rounding.
    QVERIFY(qAbs(points.width() / 72.0 * 25.4 - 80.0) < 0.5);
    QVERIFY(qAbs(points.height() / 72.0 * 25.4 - 102.7) < 0.5);
}

void DefinirImpressoraPadraoTest::usbScanListsNamedPrintersAndClosingCancels()
{
    // Three printers, the middle one without a name: two cards are expected, in the spooler's
    // order.
    _spooler->list = {usb(QStringLiteral("TM-T20")), usb(QString()), usb(QStringLiteral("Elgin i9"))};
    auto *d = open();
    d->findChild<QTabWidget *>(QStringLiteral("abasImpressao"))->setCurrentIndex(1);
    QVERIFY(clickButton(d, QStringLiteral("Get Printers")));
    QTRY_COMPARE(d->usbPrinters().size(), 2);
    QTRY_COMPARE(cardNames(d), (QStringList{QStringLiteral("TM-T20"), QStringLiteral("Elgin i9")}));
    auto *connected = d->findChild<QLabel *>(QStringLiteral("printerConnected"));
    QCOMPARE(connected->text(), QStringLiteral("Connected: false"));
    grab(d, QStringLiteral("definir_impressora_usb"));

    // A new list replaces the old one while the sheet is open...
    _spooler->list = {usb(QStringLiteral("Outra"))};
    const QList<ConnectionTypeImpressora> tipos{ConnectionTypeImpressora::usb};
    // The test asks the service itself, not the sheet, so the new list can reach the sheet only
    // because it listens to the service.
    await(ThermalPrinterService::instance().getPrinters(tipos));
    QTRY_COMPARE(d->usbPrinters().size(), 1);

    // ...and after closing, no list reaches the dialog any more.
    d->done(0);
    // Three entries, a count the sheet has not held before: the size would jump from 1 to 3 if a
    // closed sheet were still listening.
    _spooler->list = {usb(QStringLiteral("A")), usb(QStringLiteral("B")), usb(QStringLiteral("C"))};
    await(ThermalPrinterService::instance().getPrinters(tipos));
    QCoreApplication::processEvents();
    QCOMPARE(d->usbPrinters().size(), 1);
}

void DefinirImpressoraPadraoTest::usbTestPrintSendsSampleReceipt()
{
    _spooler->list = {usb(QStringLiteral("TM-T20"))};
    auto *d = open();
    await(d->startScanEscPos());
    QTRY_COMPARE(d->usbPrinters().size(), 1);
    d->findChild<QTabWidget *>(QStringLiteral("abasImpressao"))->setCurrentIndex(1);
    QTest::mouseClick(d->findChild<QToolButton *>(QStringLiteral("imprimirTeste")), Qt::LeftButton);
    QTRY_COMPARE(_spooler->jobs.size(), 1);
    QCOMPARE(_spooler->jobs.at(0).printer, QStringLiteral("TM-T20"));
    // The sample receipt as an ESC/POS bit image: its 80 mm page comes out of the rasteriser at
    // 200 dpi 631 dots (77 02) wide, and its 102.7 mm are 809 dot rows, 34 bands of 24; then the cut.
    const QByteArray job = _spooler->jobs.at(0).data;
    // The length is given because the last byte is zero: read as a plain C string, the array would
    // end after four bytes.
    const QByteArray inicio("\x1c\x2e\x1b\x33\x00", 5);
    // The last two bytes are the width in dots, low byte first: 0x77 + 2 * 256 = 119 + 512 = 631.
    const QByteArray faixa("\x1b\x2a\x21\x77\x02", 5);
    const QByteArray fim("\x1b\x32\x0a\x0a\x0a\x0a\x0a\x1d\x56\x30", 10);
    // A band is 5 bytes of header, 3 bytes (24 dots) for each of the 631 columns and a line feed:
    // 5 + 1893 + 1 = 1899. 809 rows need 34 bands, the last one partly filled, so the job is 5 +
    // 34 * 1899 + 10 = 64581 bytes.
    QCOMPARE(job.size(), 5 + 34 * (5 + 3 * 631 + 1) + 10);
    QCOMPARE(job.left(5), inicio);
    QCOMPARE(job.right(10), fim);
    int pontos = 0;
    for (int band = 0; band < 34; ++band) {
        // Start of the band: 5 for the first, 1904 for the second. The fixed stride holds because
        // each band has the full width, blank columns included.
        const qsizetype at = 5 + band * (5 + 3 * 631 + 1);
        QCOMPARE(job.mid(at, 5), faixa);
        QCOMPARE(job.at(at + 5 + 3 * 631), '\x0a');
        for (qsizetype i = at + 5; i < at + 5 + 3 * 631; ++i)
            pontos += qPopulationCount(quint8(job.at(i)));
    }
    // The bands hold 631 * 816 = 514896 dots, so 2000 is a low bar: it tells print from blank
    // paper and does not check the picture.
    QVERIFY2(pontos > 2000, qPrintable(QString::number(pontos))); // the receipt's text, not a blank page
    QVERIFY(openDialog() == d);
}

void DefinirImpressoraPadraoTest::usbSaveStoresEntry()
{
    _spooler->list = {usb(QStringLiteral("TM-T20"))};
    auto *d = open();
    auto *tabs = d->findChild<QTabWidget *>(QStringLiteral("abasImpressao"));
    tabs->setCurrentIndex(1);
    // Both choices differ from the defaults (escpos, 80mm), so the saved entry shows that they
    // were read from the sheet.
    choose(tabs->widget(1), "protocolo", QStringLiteral("zpl"));
    choose(tabs->widget(1), "tamanhoPapel", QStringLiteral("72mm"));
    await(d->startScanEscPos());
    QTRY_COMPARE(d->usbPrinters().size(), 1);
    QTest::mouseClick(d->findChild<QToolButton *>(QStringLiteral("salvarImpressora")), Qt::LeftButton);
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Deseja definir a impressora TM-T20 como padrao?"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    // The "ã" here is a plain "a" followed by the combining tilde U+0303. QString compares code
    // units, so the same text with a precomposed "ã" would not match.
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Impressora Padra\u0303o Definida"));

    const UsbImpressora expected(ProtocoloImpressora::zpl, 2, QStringLiteral("EPSON TM-T20"),
                                 QStringLiteral("usb://EPSON/TM-T20"), QStringLiteral("TM-T20"), QStringLiteral("addr-TM-T20"));
    QTRY_VERIFY(_stores.settings->values.contains(QStringLiteral("impressoraTermicaPadrao")));
    // Compared as text, so the order and format of the JSON count too, not just the values.
    QCOMPARE(_stores.settings->values.value(QStringLiteral("impressoraTermicaPadrao")),
             QString::fromStdString(expected.toJson().dump()));
    auto *saved = dynamic_cast<UsbImpressora *>(AppController::instance().impressoraTermicaPadrao.get());
    QVERIFY(saved);
    QCOMPARE(saved->paperSize, 2);
    QVERIFY(saved->protocolo == ProtocoloImpressora::zpl);
}

void DefinirImpressoraPadraoTest::usbSaveWithoutIdentificationRefused()
{
    auto before = std::make_shared<WifiImpressora>(ProtocoloImpressora::escpos, 3, QStringLiteral("10.0.0.2"), 9100);
    AppController::instance().setImpressoraTermicaPadrao(before);
    // Just the vendor is missing; the product is the helper's default. One missing identifier is
    // enough for the refusal.
    _spooler->list = {usb(QStringLiteral("Sem vendor"), QString())};
    auto *d = open();
    await(d->startScanEscPos());
    QTRY_COMPARE(d->usbPrinters().size(), 1);
    QTest::mouseClick(d->findChild<QToolButton *>(QStringLiteral("salvarImpressora")), Qt::LeftButton);
    QTRY_VERIFY(findButton(openDialog(), QStringLiteral("Confirmar")));
    clickButton(openDialog(), QStringLiteral("Confirmar"));
    QTRY_COMPARE(openDialog()->objectName(), QStringLiteral("errorModal"));
    QVERIFY(messageOf(openDialog()).startsWith(QStringLiteral("Exception: ")));
    // Compares pointers: the very object set before must still be the default, not an equal copy.
    QCOMPARE(AppController::instance().impressoraTermicaPadrao, before);
}

void DefinirImpressoraPadraoTest::usbScanFailureShown()
{
    _spooler->failure = QStringLiteral("spooler fora do ar");
    auto *d = open();
    // Started and not awaited, so the test can look for the error dialog while the scan may still
    // be under way.
    launch(d->startScanEscPos());
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Exception: spooler fora do ar"));
    QVERIFY(d->usbPrinters().isEmpty());
}

void DefinirImpressoraPadraoTest::networkSaveUsesDefaultPortForBadText()
{
    auto *d = open();
    auto *ip = d->findChild<QLineEdit *>(QStringLiteral("ip"));
    auto *porta = d->findChild<QLineEdit *>(QStringLiteral("porta"));
    ip->clear();
    QTest::keyClicks(ip, QStringLiteral("10.1.2.3"));
    porta->clear();
    // Digits with a letter after them: the whole text is turned down and 9100 is used, rather than
    // 91 from its start.
    QTest::keyClicks(porta, QStringLiteral("91a"));
    QVERIFY(clickButton(d, QStringLiteral("Salvar")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Deseja salvar essa impressora como padrao?"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Impressora Padra\u0303o Definida"));
    const WifiImpressora expected(ProtocoloImpressora::escpos, 3, QStringLiteral("10.1.2.3"), 9100);
    QTRY_COMPARE(_stores.settings->values.value(QStringLiteral("impressoraTermicaPadrao")),
                 QString::fromStdString(expected.toJson().dump()));

    // An empty port falls back in the same way; networkPrinter() reads the fields anew, so no
    // second save is needed.
    porta->clear();
    QCOMPARE(d->networkPrinter()->porta, 9100);
}

// "Confirmar" of the save question double clicked: the success message opens where the question
// was and the second click closes nothing of it; "Fechar" pressed later closes it.
void DefinirImpressoraPadraoTest::saveQuestionDoubleClickedShowsTheSuccess()
{
    auto *d = open();
    QVERIFY(clickButton(d, QStringLiteral("Salvar")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Deseja salvar essa impressora como padrao?"));
    const QString sucesso = QStringLiteral("Impressora Padra\u0303o Definida");
    // The function names the target of the second click. It gives null until the success message
    // is up, so that a button of the question still open is not taken for it.
    QWidget *fechar = doubleClickAcross(findButton(openDialog(), QStringLiteral("Confirmar")), [&]() -> QWidget * {
        return messageOf(openDialog()) == sucesso ? findButton(openDialog(), QStringLiteral("Fechar")) : nullptr;
    });
    QVERIFY(fechar);
    QVERIFY(settle());
    QCOMPARE(messageOf(openDialog()), sucesso);
    const WifiImpressora expected(ProtocoloImpressora::escpos, 3, QStringLiteral("192.168.0.100"), 9100);
    QCOMPARE(_stores.settings->values.value(QStringLiteral("impressoraTermicaPadrao")),
             QString::fromStdString(expected.toJson().dump()));

    // Without this pause the next click could still count as part of the double click.
    pastDoubleClickTime();
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_COMPARE(openDialog(), static_cast<QDialog *>(d));
}

void DefinirImpressoraPadraoTest::saveThatCannotBeStoredSaysSo_data()
{
    QTest::addColumn<bool>("usb"); // the USB tab's card, else the Wi-fi tab's "Salvar"
    QTest::newRow("Wi-fi") << false;
    QTest::newRow("USB") << true;
}

// The settings refuse the write: no success is shown, the failure is, and nothing is stored.
void DefinirImpressoraPadraoTest::saveThatCannotBeStoredSaysSo()
{
    QFETCH(bool, usb);
    _stores.settings->failWrites = true;
    // The fetched bool `usb` hides the helper of the same name, hence the `::`.
    _spooler->list = {::usb(QStringLiteral("TM-T20"))};
    auto *d = open();
    if (usb) {
        d->findChild<QTabWidget *>(QStringLiteral("abasImpressao"))->setCurrentIndex(1);
        await(d->startScanEscPos());
        QTRY_COMPARE(d->usbPrinters().size(), 1);
        QTest::mouseClick(d->findChild<QToolButton *>(QStringLiteral("salvarImpressora")), Qt::LeftButton);
    } else {
        QVERIFY(clickButton(d, QStringLiteral("Salvar")));
    }
    QTRY_VERIFY(findButton(openDialog(), QStringLiteral("Confirmar")));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(openDialog()->objectName(), QStringLiteral("errorModal"));
    QCOMPARE(messageOf(openDialog()), QStringLiteral("Não foi possível salvar a impressora padrão: "
                                                     "Exception: falha simulada de gravação"));
    QVERIFY(!_stores.settings->values.contains(QStringLiteral("impressoraTermicaPadrao")));

    // Once the error is closed no success follows it.
    openDialog()->done(0);
    // Lets a success message that was already queued appear; it would then be the open dialog in
    // place of the sheet.
    QCoreApplication::processEvents();
    QVERIFY(openDialog() == d);
}

void DefinirImpressoraPadraoTest::networkTestPrintSendsBytes_data()
{
    QTest::addColumn<RecordingPrinter::Kind>("kind");
    QTest::newRow("ends after the client") << RecordingPrinter::Kind::closesOnClientEnd;
    QTest::newRow("status bytes first") << RecordingPrinter::Kind::statusFirst;
    QTest::newRow("status bytes after the job") << RecordingPrinter::Kind::statusAfterJob;
    QTest::newRow("keeps the link open") << RecordingPrinter::Kind::keepsLinkOpen;
}

// The sample receipt reaches the printer whole, the link ends after it without a reset, and
// no failure is told, whatever the printer sends back.
void DefinirImpressoraPadraoTest::networkTestPrintSendsBytes()
{
    QFETCH(RecordingPrinter::Kind, kind);
    RecordingPrinter printer(kind);
    auto *d = open();
    d->findChild<QLineEdit *>(QStringLiteral("ip"))->setText(QStringLiteral("127.0.0.1"));
    d->findChild<QLineEdit *>(QStringLiteral("porta"))->setText(QString::number(printer.port()));
    QVERIFY(clickButton(d, QStringLiteral("Test network printer")));
    const QByteArray expected = PrinterService::generatePdfAsEscPosImage(DefinirImpressoraPadrao::amostraReciboBase64());
    // The bytes arrive in pieces, so the size is waited for first and the content is compared
    // once.
    QTRY_COMPARE(printer.received.size(), expected.size());
    QCOMPARE(printer.received, expected);
    // The test print is over by the time its end reaches the printer.
    QTRY_COMPARE(printer.clientEnds, 1);
    QCOMPARE(printer.resets, 0);
    QCOMPARE(printer.connections, 1);
    // The sheet is still the open dialog, so no error was put over it.
    QCOMPARE(openDialog(), d);
}

void DefinirImpressoraPadraoTest::networkTestPrintUnreachable()
{
    // A port nobody listens on: the connection is refused, and the test print says so once.
    const int port = RecordingPrinter(RecordingPrinter::Kind::refuses).port();
    auto *d = open();
    d->findChild<QLineEdit *>(QStringLiteral("ip"))->setText(QStringLiteral("127.0.0.1"));
    d->findChild<QLineEdit *>(QStringLiteral("porta"))->setText(QString::number(port));
    QVERIFY(clickButton(d, QStringLiteral("Test network printer")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Exception: Não foi possível conectar à impressora."));
}

// Two test prints a second apart to a printer of one link at a time, in a thread of its own:
// it still prints the first when the second comes, refuses it, and listens again 30 ms after it
// ended the first. Both samples reach it, whole and in turn, and no failure is told.
void DefinirImpressoraPadraoTest::networkTwoTestPrintsToAPrinterOfOneLinkAtATime()
{
    ThreadedOneLinkPrinter printer({40 * 1024, std::chrono::milliseconds(0), std::chrono::milliseconds(30)});
    auto *d = open();
    d->findChild<QLineEdit *>(QStringLiteral("ip"))->setText(QStringLiteral("127.0.0.1"));
    d->findChild<QLineEdit *>(QStringLiteral("porta"))->setText(QString::number(printer.port()));
    QVERIFY(clickButton(d, QStringLiteral("Test network printer")));
    // qWait() keeps the event loop running, so the first job goes on being sent meanwhile.
    QTest::qWait(1000);
    QVERIFY(clickButton(d, QStringLiteral("Test network printer")));
    const QByteArray sample = PrinterService::generatePdfAsEscPosImage(DefinirImpressoraPadrao::amostraReciboBase64());
    // Guards the test itself: a smaller sample could be finished within the second's wait, and the
    // two jobs would then never meet.
    QVERIFY2(sample.size() > 50 * 1024, "the first sample is still printing when the second comes");
    // Two jobs in turn, with a refused attempt between them, may outlast the usual five seconds of
    // QTRY_VERIFY.
    QTRY_VERIFY_WITH_TIMEOUT(printer.clientEnds() == 2 && printer.idle(), 20000);
    // The list is compared whole, so a cut sample, a repeated one or two mixed in one link would
    // fail here.
    QCOMPARE(printer.links(), QList<QByteArray>({sample, sample}));
    QCOMPARE(printer.resets(), 0);
    QCOMPARE(openDialog(), d);
}

void DefinirImpressoraPadraoTest::bluetoothPairedDevicesListedAndSaved()
{
    _bluetooth->answer = [](const QString &method, const QVariant &) -> QVariant {
        if (method != QStringLiteral("getPairedDevices"))
            return {};
        QVariantMap a{{QStringLiteral("name"), QStringLiteral("MPT-II")}, {QStringLiteral("address"), QStringLiteral("AA:BB")}};
        // No name in this entry: the card shows "Dispositivo Desconhecido", and that text is also
        // what gets saved as the name.
        QVariantMap b{{QStringLiteral("address"), QStringLiteral("CC:DD")}};
        return QVariantList{a, b};
    };
    auto *d = open();
    auto *tabs = d->findChild<QTabWidget *>(QStringLiteral("abasImpressao"));
    tabs->setCurrentIndex(2);
    // The USB tab has a button with this caption too, so the search is kept to the Bluetooth page.
    QVERIFY(clickButton(tabs->widget(2), QStringLiteral("Get Printers")));
    QTRY_COMPARE(cardNames(d), (QStringList{QStringLiteral("MPT-II"), QStringLiteral("Dispositivo Desconhecido")}));
    QCOMPARE(d->findChild<QLabel *>(QStringLiteral("printerConnected"))->text(), QStringLiteral("Connected: null"));
    // Both permissions are asked for, scan before connect, and each one once.
    QVERIFY(_permissions->asked == (QList<Permission>{Permission::bluetoothScan, Permission::bluetoothConnect}));
    grab(d, QStringLiteral("definir_impressora_bluetooth"));

    const auto saves = d->findChildren<QToolButton *>(QStringLiteral("salvarImpressora"));
    QCOMPARE(saves.size(), 2);
    // The second card, for the device at "CC:DD". No USB scan was made, so the two save buttons
    // found are those of the Bluetooth cards.
    QTest::mouseClick(saves.at(1), Qt::LeftButton);
    QTRY_VERIFY(findButton(openDialog(), QStringLiteral("Confirmar")));
    clickButton(openDialog(), QStringLiteral("Confirmar"));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Impressora Padra\u0303o Definida"));
    const BluetoothImpressora expected(ProtocoloImpressora::escpos, 3, QStringLiteral("CC:DD"),
                                       QStringLiteral("Dispositivo Desconhecido"));
    QTRY_COMPARE(_stores.settings->values.value(QStringLiteral("impressoraTermicaPadrao")),
                 QString::fromStdString(expected.toJson().dump()));
}

void DefinirImpressoraPadraoTest::bluetoothPermissionRefused()
{
    _bluetooth->answer = [](const QString &, const QVariant &) -> QVariant {
        QVariantMap a{{QStringLiteral("name"), QStringLiteral("MPT-II")}, {QStringLiteral("address"), QStringLiteral("AA:BB")}};
        return QVariantList{a};
    };
    auto *d = open();
    await(d->startScanEscPosBluetooth());
    // A first scan with both permissions granted fills the list, so that the check at the end can
    // tell a kept list from one that was never filled.
    QCOMPARE(d->pairedDevices().size(), 1);
    // Refusing one of the two permissions is enough to stop the scan.
    _permissions->refused = {Permission::bluetoothConnect};
    launch(d->startScanEscPosBluetooth());
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Permissa\u0303o negada"));
    // The refused scan leaves the devices of the earlier one in place.
    QCOMPARE(d->pairedDevices().size(), 1);
}

TARVICO_TEST_MAIN(DefinirImpressoraPadraoTest)
#include "definir_impressora_padrao_test.moc"
