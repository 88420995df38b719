// The real protected storage: runs inside its own D-Bus session with an unlocked keyring.
#include "platform/secure_store.h"
#include "providers/app_controller.h"
#include "services/local_storage_services.h"
#include "test_support.h"

class KeychainTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void passwordGoesToTheKeychain();
};

void KeychainTest::passwordGoesToTheKeychain()
{
    auto keychain = std::make_shared<KeychainStore>(QStringLiteral("TarvicoTest"));
    auto settings = std::make_shared<MemoryStore>();
    LocalStorageService::setStores(settings, keychain);

    QVERIFY(!TestSupport::await(LocalStorageService::get("senha")).has_value());
    TestSupport::await(LocalStorageService::store("senha", "\"s3nh@\""));
    QCOMPARE(TestSupport::await(LocalStorageService::get("senha")), std::optional<QString>("\"s3nh@\""));
    QVERIFY(settings->values.isEmpty()); // never the settings store

    // A second store object reads what the first wrote: it really is the OS keychain.
    QCOMPARE(TestSupport::await(KeychainStore(QStringLiteral("TarvicoTest")).read("senha")), std::optional<QString>("\"s3nh@\""));

    // Other keys go to the settings store.
    TestSupport::await(LocalStorageService::store("login", "\"ana\""));
    QCOMPARE(settings->values.value("login"), QStringLiteral("\"ana\""));
}

TARVICO_TEST_MAIN(KeychainTest)
#include "keychain_test.moc"
