/*
 * Gives the whole process one OptionalFacilities object, cached by the first get() that succeeds.
 * The search tries the plugins linked in statically, then a plugin file in a single folder. One
 * mutex guards both the cached pointer and the test folder.
 */
#include "platform/optional_facilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QPluginLoader>

namespace {

QMutex &lock()
{
    static QMutex mutex;
    return mutex;
}

QString &testFolder()
{
    static QString folder;
    return folder;
}

OptionalFacilities *&loaded()
{
    static OptionalFacilities *facilities = nullptr;
    return facilities;
}

} // namespace

namespace OptionalFacilitiesPlugin {

OptionalFacilities *get(QString *error)
{
    QMutexLocker locker(&lock());
    if (loaded())
        return loaded();
    for (QObject *instance : QPluginLoader::staticInstances()) {
        if (auto *facilities = qobject_cast<OptionalFacilities *>(instance))
            return loaded() = facilities;
    }
    const QString folder = testFolder().isEmpty() ? QCoreApplication::applicationDirPath() : testFolder();
    // An absolute path: the loader adds the platform's prefix and suffix in that folder alone.
    const QString path = QDir(folder).absoluteFilePath(QStringLiteral("tarvico_optional"));
    // Destroying this loader on return does not unload the plugin, so the cached pointer stays
    // valid.
    QPluginLoader loader(path);
    // Loaded once and kept: the libraries it brings do not unload cleanly.
    QObject *instance = loader.instance();
    auto *facilities = qobject_cast<OptionalFacilities *>(instance);
    // The cast is null both when nothing was loaded and when the loaded object lacks this
    // interface; `instance` tells the two apart. A failure is not cached, so the next call tries
    // again.
    if (!facilities) {
        if (error)
            *error = instance ? QStringLiteral("o complemento %1 é de outra versão do programa").arg(loader.fileName())
                              : QStringLiteral("o complemento %1 não pôde ser carregado (%2)").arg(path, loader.errorString());
        return nullptr;
    }
    return loaded() = facilities;
}

// Has no effect after a successful get(), whose cached result is returned whatever the folder.
void setFolderForTesting(const QString &folder)
{
    QMutexLocker locker(&lock());
    testFolder() = folder;
}

} // namespace OptionalFacilitiesPlugin
