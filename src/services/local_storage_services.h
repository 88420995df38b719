#pragma once

#include "platform/secure_store.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

// The per-user key-value store of text values used by AppController. "senha" (and the
// printer's password) live in the OS protected storage, every other key in the settings.
class LocalStorageService
{
public:
    // Yields the stored text, or none when the key is absent or the store fails.
    static QCoro::Task<std::optional<QString>> get(QString key);
    // Starts storing; callers do not wait. A failure goes to the debug console.
    static void set(QString key, QString value);
    // The same write, for whoever needs to know when it is done and whether it was stored
    // (a failure is written to the debug console all the same).
    static QCoro::Task<bool> store(QString key, QString value);
    // The same write, for whoever must tell the user: throws AppError with the store's failure
    // (also written to the debug console).
    static QCoro::Task<> write(QString key, QString value);

    static bool isProtectedKey(const QString &key);

    // Seams: the product uses SettingsStore and KeychainStore.
    static void setStores(std::shared_ptr<KeyValueStore> settings, std::shared_ptr<KeyValueStore> protectedStore);
    static KeyValueStore &settingsStore();
    static KeyValueStore &protectedStore();
};
