#include "platform/secure_store.h"

#include "core/app_error.h"

#include "modules/keychain.h"
#include "platform/modules.h"

#include <QSettings>

QCoro::Task<std::optional<QString>> SettingsStore::read(QString key)
{
    QSettings settings;
    const QVariant value = settings.value(key);
    if (settings.status() != QSettings::NoError)
        throw AppError(QStringLiteral("falha ao ler as configurações"));
    if (!value.isValid())
        co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<> SettingsStore::write(QString key, QString value)
{
    QSettings settings;
    settings.setValue(key, value);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw AppError(QStringLiteral("falha ao gravar as configurações"));
    co_return;
}

KeychainStore::KeychainStore(QString service) : _service(std::move(service)) {}

namespace {

// QtKeychain is a module of its own, loaded with the first read or write of the store.
const KeychainModule::Table &keychain()
{
#ifdef TARVICO_LOADABLE_MODULES
    QString error;
    const auto *table = Modules::table<KeychainModule::Table>("keychain", "tarvico_keychain", &error);
    if (!table)
        throw AppError(error);
    return *table;
#else
    return tarvico_keychain;
#endif
}

} // namespace

QCoro::Task<std::optional<QString>> KeychainStore::read(QString key)
{
    const auto &store = keychain();
    co_return co_await store.read(_service, std::move(key));
}

QCoro::Task<> KeychainStore::write(QString key, QString value)
{
    const auto &store = keychain();
    co_await store.write(_service, std::move(key), std::move(value));
}

QCoro::Task<std::optional<QString>> MemoryStore::read(QString key)
{
    if (failReads)
        throw AppError(QStringLiteral("falha simulada de leitura"));
    const auto it = values.constFind(key);
    if (it == values.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemoryStore::write(QString key, QString value)
{
    if (failWrites)
        throw AppError(QStringLiteral("falha simulada de gravação"));
    values.insert(key, value);
    co_return;
}
