#pragma once

#include "modules/module_entry.h"

#include <QString>

// The facilities that the login screen never needs (the print spooler, the PDF and video
// viewers, Bluetooth) pull in large libraries whose loading costs start-up time and memory. On
// Linux each one is a module of its own, libtarvico_<name>.so beside the core library, loaded on
// its first use. TARVICO_LOADABLE_MODULES is defined there; without it (Windows, where the core is
// static) the tables are linked in and used directly.
namespace Modules {

// The table `symbol` of module `name`. A module is only ever loaded from the folder of the core
// library itself, by absolute path: never from the current folder or a search path. Null, with
// the reason in `error`, when the module is missing, cannot be loaded or belongs to another build.
const void *find(const char *name, const char *symbol, QString *error);

template<typename Table>
const Table *table(const char *name, const char *symbol, QString *error)
{
    const auto *found = static_cast<const Table *>(find(name, symbol, error));
    if (found && found->abi != abi) {
        if (error)
            *error = QStringLiteral("o módulo %1 é de outra versão do programa").arg(QString::fromLatin1(name));
        return nullptr;
    }
    return found;
}

// The folder modules are loaded from, instead of the core library's (empty: that one again).
void setFolderForTesting(const QString &folder);

} // namespace Modules
