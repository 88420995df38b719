// The optional facilities (the CUPS spooler, the video player) come from a Qt plugin loaded with
// their first use: without it each use fails with its own text and the loader's reason; with it
// they work.
#include "core/app_error.h"
#include "platform/optional_facilities.h"
#include "platform/spooler.h"
#include "test_support.h"

#include <QTemporaryDir>

class OptionalFacilitiesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // First: once loaded, the plugin stays loaded for the process.
    void missingPluginFailsWhereUsed();
    void pluginFromItsFolder();
};

void OptionalFacilitiesTest::missingPluginFailsWhereUsed()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    OptionalFacilitiesPlugin::setFolderForTesting(empty.path());
    QString error;
    QCOMPARE(OptionalFacilitiesPlugin::get(&error), nullptr);
    QVERIFY2(error.contains(empty.path()), qPrintable(error));

    const auto failureOf = [](const std::function<QCoro::Task<>()> &call) {
        try {
            TestSupport::await(call());
        } catch (const AppError &e) {
            return e.message();
        }
        return QString();
    };
    const auto spooler = RawSpooler::system();
    const QString listing = failureOf([&]() -> QCoro::Task<> { (void)co_await spooler->printers(); });
    QCOMPARE(listing, QStringLiteral("Erro ao listar as impressoras do sistema: ") + error);
    const QString printing = failureOf([&]() -> QCoro::Task<> { co_await spooler->writeRaw(QStringLiteral("fila"), "x", QStringLiteral("job")); });
    QCOMPARE(printing, QStringLiteral("Erro ao imprimir em \"fila\": ") + error);
}

void OptionalFacilitiesTest::pluginFromItsFolder()
{
    OptionalFacilitiesPlugin::setFolderForTesting(QStringLiteral(TARVICO_PLUGIN_DIR));
    QString error;
    OptionalFacilities *facilities = OptionalFacilitiesPlugin::get(&error);
    QVERIFY2(facilities, qPrintable(error));
    // Loaded once for the process. (The player itself is not started here: the test machines'
    // multimedia backend has no video elements.)
    QCOMPARE(OptionalFacilitiesPlugin::get(nullptr), facilities);
}

TARVICO_TEST_MAIN(OptionalFacilitiesTest)
#include "optional_facilities_test.moc"
