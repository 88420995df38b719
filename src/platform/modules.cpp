#include "platform/modules.h"

#ifdef TARVICO_LOADABLE_MODULES

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <dlfcn.h>

namespace {

// Any object of the core library: dladdr() names the file it was loaded from.
const char coreAnchor = 0;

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

// Loaded modules stay loaded: the libraries they bring (Qt's among them) do not unload cleanly.
QHash<QByteArray, void *> &loaded()
{
    static QHash<QByteArray, void *> handles;
    return handles;
}

QString coreFolder(QString *error)
{
    Dl_info info{};
    if (dladdr(&coreAnchor, &info) == 0 || !info.dli_fname) {
        *error = QStringLiteral("não foi possível localizar a biblioteca do programa");
        return {};
    }
    const QString file = QFile::decodeName(info.dli_fname);
    // A relative name would be resolved against the current folder, which anyone may choose.
    if (!QDir::isAbsolutePath(file)) {
        *error = QStringLiteral("a biblioteca do programa não tem caminho absoluto (%1)").arg(file);
        return {};
    }
    return QFileInfo(file).absolutePath();
}

} // namespace

const void *Modules::find(const char *name, const char *symbol, QString *error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    QMutexLocker locker(&lock());
    const QByteArray key(name);
    void *handle = loaded().value(key);
    if (!handle) {
        const QString folder = testFolder().isEmpty() ? coreFolder(error) : testFolder();
        if (folder.isEmpty())
            return nullptr;
        const QString path = QDir(folder).absoluteFilePath(QStringLiteral("libtarvico_%1.so").arg(QString::fromLatin1(name)));
        if (!QFileInfo::exists(path)) {
            *error = QStringLiteral("o módulo %1 não está instalado (%2)").arg(QString::fromLatin1(name), path);
            return nullptr;
        }
        handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            *error = QStringLiteral("não foi possível carregar o módulo %1: %2")
                         .arg(QString::fromLatin1(name), QString::fromLocal8Bit(dlerror()));
            return nullptr;
        }
        loaded().insert(key, handle);
    }
    const void *found = dlsym(handle, symbol);
    if (!found)
        *error = QStringLiteral("o módulo %1 não oferece %2").arg(QString::fromLatin1(name), QString::fromLatin1(symbol));
    return found;
}

void Modules::setFolderForTesting(const QString &folder)
{
    QMutexLocker locker(&lock());
    testFolder() = folder;
    loaded().clear(); // forgotten, not unloaded: the next use looks in the new folder
}

#else

const void *Modules::find(const char *, const char *, QString *error)
{
    if (error)
        *error = QStringLiteral("este programa não carrega módulos");
    return nullptr;
}

void Modules::setFolderForTesting(const QString &) {}

#endif
