#pragma once

#include "modules/module_entry.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// QtKeychain, module "keychain": the protected store of the saved password (platform/secure_store.h).
// The login screen shows before it is needed: a saved login reads it, a login writes it.
namespace KeychainModule {

struct Table
{
    int abi;
    // The entry `key` of `service`; none when there is none. Throws AppError with the store's text.
    QCoro::Task<std::optional<QString>> (*read)(QString service, QString key);
    // Writes the entry. Throws AppError with the store's text.
    QCoro::Task<> (*write)(QString service, QString key, QString value);
};

} // namespace KeychainModule

TARVICO_MODULE_ENTRY const KeychainModule::Table tarvico_keychain;
