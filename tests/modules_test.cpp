// The facilities loaded on first use: a module that is missing, broken or of the wrong kind
// gives the facility's own failure, never a crash; the real ones are found beside the core.
#include "test_support.h"
#include "core/app_error.h"
#include "platform/connectivity.h"
#include "platform/modules.h"
#include "platform/pdf_raster.h"
#include "platform/secure_store.h"
#include "platform/spooler.h"
#include "providers/app_controller.h"
#include "screens/my_app.h"
#include "services/http_services.h"
#include "services/thermal_printer_service.h"
#include "widgets/icons.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

// The folder override set through Modules::setFolderForTesting is shared by the whole process. A
// test that needs a module to be absent points it at a temporary folder before using the facility.
class ModulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls cleanup() after each test function and each data row, also when a check has
    // ended the test early. Without the reset, later tests would look for the real modules in a
    // temporary folder that is already deleted.
    void cleanup() { Modules::setFolderForTesting({}); }
    void realModulesAreFoundBesideTheCore_data();
    void realModulesAreFoundBesideTheCore();
    void missingModuleFailsAsTheSpooler();
    void brokenModuleFailsAsThePdfRaster();
    void unknownTableIsRefused();
    void iconsAreDrawnByTheSvgModule();
    void missingNetworkModuleFailsEachUse();
    void missingPagesLibrarySaysSoInsteadOfTheHomeScreen();
    void missingKeychainModuleFailsTheProtectedStore();
};

void ModulesTest::realModulesAreFoundBesideTheCore_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("spooler") << QByteArray("spooler_cups");
    QTest::newRow("pdf and video") << QByteArray("media_pdf");
    QTest::newRow("bluetooth") << QByteArray("bluetooth");
    QTest::newRow("svg icons") << QByteArray("svg");
    QTest::newRow("network") << QByteArray("net");
    QTest::newRow("pages") << QByteArray("pages");
    QTest::newRow("keychain") << QByteArray("keychain");
}

void ModulesTest::realModulesAreFoundBesideTheCore()
{
    QFETCH(QByteArray, name);
    QString error;
    // The table name is derived from the module name, so the row "svg" asks module svg for table
    // tarvico_svg. A new module that breaks this pattern needs a column of its own.
    QVERIFY2(Modules::find(name.constData(), ("tarvico_" + name).constData(), &error), qPrintable(error));
}

void ModulesTest::missingModuleFailsAsTheSpooler()
{
    QTemporaryDir empty;
    Modules::setFolderForTesting(empty.path());
    try {
        TestSupport::await(RawSpooler::system()->printers());
        // Reached only when no exception came out. QFAIL records the failure and returns, so the
        // catch below does not swallow it.
        QFAIL("listed printers without the spooler module");
    } catch (const AppError &e) {
        // Only the start is compared, because the rest of the text is not fixed here. The prefix
        // shows that the spooler wraps the module's reason in its own sentence.
        QVERIFY2(e.message().startsWith(QStringLiteral("Erro ao listar as impressoras do sistema: o módulo spooler_cups não está instalado")),
                 qPrintable(e.message()));
    }
    try {
        TestSupport::await(RawSpooler::system()->writeRaw(QStringLiteral("fila"), "x", QStringLiteral("job")));
        QFAIL("printed without the spooler module");
    } catch (const AppError &e) {
        // Printing has a different prefix from listing and names the queue, while the reason after
        // the colon is the same.
        QVERIFY2(e.message().startsWith(QStringLiteral("Erro ao imprimir em \"fila\": o módulo spooler_cups")), qPrintable(e.message()));
    }
}

void ModulesTest::brokenModuleFailsAsThePdfRaster()
{
    QTemporaryDir folder;
    // The name must match what the lookup expects, lib + tarvico_ + module + .so. Otherwise the
    // module would count as not installed and the load failure would go untested.
    QFile planted(folder.filePath(QStringLiteral("libtarvico_media_pdf.so")));
    QVERIFY(planted.open(QIODevice::WriteOnly));
    planted.write("not a library");
    // QFile buffers its writes, so the file is closed to put the bytes on disk before the loader
    // opens it.
    planted.close();
    Modules::setFolderForTesting(folder.path());
    try {
        PdfRaster::firstPage("%PDF-1.4", 203);
        QFAIL("rendered without the module");
    } catch (const AppError &e) {
        // The loader's own explanation follows the colon and varies with the system, so the
        // comparison stops there.
        QVERIFY2(e.message().startsWith(QStringLiteral("Não foi possível abrir o PDF (não foi possível carregar o módulo media_pdf: ")),
                 qPrintable(e.message()));
    }
}

void ModulesTest::unknownTableIsRefused()
{
    QString error;
    // No folder is overridden here: the module must really load, so that the refusal is about the
    // table and not about a missing file.
    QVERIFY(!Modules::find("spooler_cups", "tarvico_no_such_table", &error));
    QCOMPARE(error, QStringLiteral("o módulo spooler_cups não oferece tarvico_no_such_table"));
}

void ModulesTest::iconsAreDrawnByTheSvgModule()
{
    // Counts the pixels that are not fully transparent. It asks for a new pixmap on each call, so
    // the second count must follow the changed folder and not return an icon kept from the first.
    const auto inkedPixels = [] {
        const QImage image = Icons::pixmap(Icons::home, Qt::black, 24).toImage();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(image.pixel(x, y)) > 0;
        return inked;
    };
    QVERIFY(inkedPixels() > 100); // the house, drawn by the module beside the core
    QTemporaryDir empty;
    Modules::setFolderForTesting(empty.path());
    QCOMPARE(inkedPixels(), 0); // without it: a transparent icon of the same size, no crash
    // A null pixmap would also count zero inked pixels, so the size is what proves a blank icon
    // was returned. The device-independent size stays 24 by 24 on a scaled screen, where a ratio
    // of 2 means 48 by 48 real pixels.
    QCOMPARE(Icons::pixmap(Icons::home, Qt::black, 24).deviceIndependentSize(), QSizeF(24, 24));
}

void ModulesTest::missingNetworkModuleFailsEachUse()
{
    QTemporaryDir empty;
    Modules::setFolderForTesting(empty.path());
    const QString missing = QStringLiteral("o módulo net não está instalado (%1/libtarvico_net.so)").arg(empty.path());
    // A request fails as a transfer does, with the reason for its text.
    try {
        // The temporary HttpService lives until the end of the full expression, so it outlasts the
        // wait.
        TestSupport::await(HttpService().get(QStringLiteral("pessoas/Pessoas")));
        QFAIL("a request went out without the network module");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), missing);
    }
    // A loopback address can no longer be told from another: only https is accepted then.
    QVERIFY(!HttpService::isAcceptableBaseUrl(QStringLiteral("http://127.0.0.1:8765")));
    QVERIFY(HttpService::isAcceptableBaseUrl(QStringLiteral("https://api.exemplo.com.br")));
    // The monitor cannot tell, and lets the pages try.
    const auto monitor = makeConnectivity();
    QCOMPARE(TestSupport::await(monitor->checkConnectivity()), ConnectivityReport{LinkKind::other});
    // A network printer cannot be reached.
    NetworkPrinterConnection printer(QStringLiteral("127.0.0.1"), 9100, std::chrono::milliseconds(200));
    // connect() reports the failure as a false result, whereas printTicket() below throws. Its
    // message names the address and port, not the module.
    QVERIFY(!TestSupport::await(printer.connect()));
    try {
        TestSupport::await(printer.printTicket("x"));
        QFAIL("printed without the network module");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), QStringLiteral("Não foi possível conectar à impressora 127.0.0.1:9100."));
    }
}

void ModulesTest::missingPagesLibrarySaysSoInsteadOfTheHomeScreen()
{
    auto &app = AppController::instance();
    app.inicializando = false;
    QTemporaryDir empty;
    Modules::setFolderForTesting(empty.path());
    MyApp root;
    root.show();
    TestSupport::setLoggedIn();
    auto *falha = root.findChild<QLabel *>(QStringLiteral("homeScreenFailure"));
    // The pointer is tested first so that a missing label fails the check and is not dereferenced.
    // isVisible() also needs every ancestor to be shown, hence root.show() above.
    QVERIFY(falha && falha->isVisible());
    QCOMPARE(falha->text(), QStringLiteral("Não foi possível abrir a tela inicial: o módulo pages não está instalado (%1/libtarvico_pages.so)")
                                .arg(empty.path()));
    // Logging out still brings the login screen back.
    app.deslogar();
    // QTRY_COMPARE keeps running the event loop until the page matches or time runs out, so the
    // change may arrive after deslogar() returns.
    QTRY_COMPARE(root.currentPageName(), QStringLiteral("login"));
}

void ModulesTest::missingKeychainModuleFailsTheProtectedStore()
{
    QTemporaryDir empty;
    Modules::setFolderForTesting(empty.path());
    const QString missing = QStringLiteral("o módulo keychain não está instalado (%1/libtarvico_keychain.so)").arg(empty.path());
    KeychainStore store;
    try {
        TestSupport::await(store.read(QStringLiteral("senha")));
        QFAIL("read the protected store without its module");
    } catch (const AppError &e) {
        // Compared whole: the store passes on the module's reason with no sentence of its own,
        // unlike the spooler.
        QCOMPARE(e.message(), missing);
    }
    try {
        TestSupport::await(store.write(QStringLiteral("senha"), QStringLiteral("\"x\"")));
        QFAIL("wrote the protected store without its module");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), missing);
    }
}

// The moc include below must stay in this file: the class carries Q_OBJECT inside a .cpp, and its
// meta-object code would otherwise be missing at link time.
TARVICO_TEST_MAIN(ModulesTest)
#include "modules_test.moc"
