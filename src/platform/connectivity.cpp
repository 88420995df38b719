#include "platform/connectivity.h"

#include "platform/net.h"

#include <QDebug>

bool isLinkUp(const ConnectivityReport &report)
{
    for (const auto kind : report)
        if (kind != LinkKind::none && kind != LinkKind::bluetooth)
            return true;
    return false;
}

namespace {

ConnectivityFactory &factoryOverride()
{
    static ConnectivityFactory factory;
    return factory;
}

// Without the network module the monitor cannot tell, as without a platform backend: the
// guard lets the page try its requests (which say why they fail).
class UnknownConnectivity final : public Connectivity
{
public:
    QCoro::Task<ConnectivityReport> checkConnectivity() override { co_return ConnectivityReport{LinkKind::other}; }
};

} // namespace

std::unique_ptr<Connectivity> makeConnectivity()
{
    if (factoryOverride())
        return factoryOverride()();
    QString error;
    if (const Net::Table *net = Net::find(&error))
        return std::unique_ptr<Connectivity>(net->connectivity());
    qDebug().noquote() << QStringLiteral("Conectividade: ") + error;
    return std::make_unique<UnknownConnectivity>();
}

void setConnectivityFactory(ConnectivityFactory factory) { factoryOverride() = std::move(factory); }
