/*
 * Routes each text value by its key to one of two replaceable stores shared by the whole process.
 * Reads and writes pick theirs through storeFor. Writing is layered: set launches store, store
 * awaits write, and write alone reaches the backend and logs a failure.
 */
#include "services/local_storage_services.h"

#include "core/app_error.h"
#include "services/error_guard.h"

#include <QDebug>

namespace {

// Returns a reference to the slot itself, so setStores can replace its content; the default is
// built on first use.
std::shared_ptr<KeyValueStore> &settingsSlot()
{
    static std::shared_ptr<KeyValueStore> store = std::make_shared<SettingsStore>();
    return store;
}

std::shared_ptr<KeyValueStore> &protectedSlot()
{
    static std::shared_ptr<KeyValueStore> store = std::make_shared<KeychainStore>();
    return store;
}

std::shared_ptr<KeyValueStore> storeFor(const QString &key)
{
    return LocalStorageService::isProtectedKey(key) ? protectedSlot() : settingsSlot();
}

} // namespace

bool LocalStorageService::isProtectedKey(const QString &key)
{
    // The match is exact and case-sensitive: "Senha" would go to the settings.
    return key == QLatin1String("senha") || key == QLatin1String("impressoraTermicaPadraoSenha");
}

void LocalStorageService::setStores(std::shared_ptr<KeyValueStore> settings, std::shared_ptr<KeyValueStore> protectedStore)
{
    settingsSlot() = std::move(settings);
    protectedSlot() = std::move(protectedStore);
}

// The reference is valid only until setStores replaces the store, unless someone else still shares
// it.
KeyValueStore &LocalStorageService::settingsStore() { return *settingsSlot(); }
KeyValueStore &LocalStorageService::protectedStore() { return *protectedSlot(); }

QCoro::Task<std::optional<QString>> LocalStorageService::get(QString key)
{
    const auto store = storeFor(key); // keeps the store alive across the wait
    try {
        co_return co_await store->read(key);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("LocalStorageService: falha ao ler do %1: %2")
                                  .arg(store->name(), errorText(e));
    }
    co_return std::nullopt;
}

QCoro::Task<> LocalStorageService::write(QString key, QString value)
{
    const auto store = storeFor(key); // keeps the store alive across the wait
    try {
        co_await store->write(key, value);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("LocalStorageService: falha ao gravar no %1: %2")
                                  .arg(store->name(), errorText(e));
        throw AppError(QString::fromUtf8(e.what())); // an AppError's own message, without "Exception: "
    }
}

QCoro::Task<bool> LocalStorageService::store(QString key, QString value)
{
    // Catching AppError is enough for store failures, since write turns every std::exception into
    // one.
    try {
        co_await write(std::move(key), std::move(value));
        co_return true;
    } catch (const AppError &) {
        // Already on the debug console.
    }
    co_return false;
}

void LocalStorageService::set(QString key, QString value)
{
    // The strings go in as parameters, not captures: the coroutine keeps its parameters, while the
    // lambda object dies when this statement ends.
    launch([](QString k, QString v) -> QCoro::Task<> { co_await store(std::move(k), std::move(v)); }(std::move(key), std::move(value)));
}
