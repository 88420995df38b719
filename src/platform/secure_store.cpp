/*
 * Keeps text values by key in three places: QSettings, the system keychain through QtKeychain, and
 * a hash in memory. In each, a missing key is an empty optional and a failure is an AppError, so
 * callers can tell the two apart. Only the keychain calls really wait: each starts a job and
 * suspends until its finished signal, while the other two complete without suspending.
 */
#include "platform/secure_store.h"

#include "core/app_error.h"

#include <QCoro/QCoroSignal>
#include <QSettings>
#include <qt6keychain/keychain.h>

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
    // setValue alone only changes what QSettings holds in memory; sync writes it out now, so that
    // the status checked next covers this write.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw AppError(QStringLiteral("falha ao gravar as configurações"));
    co_return;
}

KeychainStore::KeychainStore(QString service) : _service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(_service);
    // The job frees itself after finishing, so nothing here deletes it. Its error and text must be
    // read straight after the wait, before control returns to the event loop.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw AppError(job->errorString());
    co_return job->textData();
}

QCoro::Task<> KeychainStore::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(value);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError)
        throw AppError(job->errorString());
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
