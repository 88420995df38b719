// The core's side of the network: QtNetwork and QtWebSockets are in the network module, loaded
// with the first request, so that the login screen shows without them.
#include "platform/net.h"

#include "core/app_error.h"
#include "platform/modules.h"

namespace Net {

const Table *find(QString *error)
{
#ifdef TARVICO_LOADABLE_MODULES
    return Modules::table<Table>("net", "tarvico_net", error);
#else
    Q_UNUSED(error);
    return &tarvico_net;
#endif
}

const Table &module()
{
    QString error;
    const Table *table = find(&error);
    if (!table)
        throw AppError(error);
    return *table;
}

bool isIpAddress(const QString &text)
{
    const Table *table = find(nullptr);
    return table && table->isIpAddress(text);
}

bool isLoopbackAddress(const QString &text)
{
    const Table *table = find(nullptr);
    return table && table->isLoopbackAddress(text);
}

} // namespace Net
