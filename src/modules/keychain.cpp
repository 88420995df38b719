/*
 * Reads and writes a saved password in the system's keychain through jobs awaited in coroutines,
 * offered to the core as a function table.
 */
#include "modules/keychain.h"

#include "core/app_error.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

namespace {

QCoro::Task<std::optional<QString>> read(QString service, QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->start();
    // The job deletes itself after finished, so its error and text must be read before any further
    // await.
    co_await qCoro(job, &QKeychain::Job::finished);
    // A missing entry is a normal answer, so it is tested before the general error check, which
    // would throw.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw AppError(job->errorString());
    co_return job->textData();
}

QCoro::Task<> write(QString service, QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(value);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError)
        throw AppError(job->errorString());
}

} // namespace

const KeychainModule::Table tarvico_keychain = {Modules::abi, &read, &write};
