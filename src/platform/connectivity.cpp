/*
 * Translates Qt's network information into connectivity reports and decides whether a report
 * counts as a usable link. reportOf does the translation for both the direct query and the change
 * signals, so the two agree. When the state cannot be told it reports "other", which isLinkUp
 * accepts, so doubt does not block requests. makeConnectivity asks the installed factory first and
 * otherwise builds the QNetworkInformation monitor.
 */
#include "platform/connectivity.h"

#include <QDebug>
#include <QNetworkInformation>

bool isLinkUp(const ConnectivityReport &report)
{
    // One usable link is enough: {bluetooth, wifi} is up, while {bluetooth} and an empty report
    // are down.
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

// Loads the platform backend once per run. Without one (as on a build server) the monitor
// cannot tell, and the guard lets the page try its requests.
QNetworkInformation *networkInformation()
{
    // The static's initialiser runs once, so a failed load is remembered as null and not tried
    // again.
    static QNetworkInformation *info = [] {
        if (!QNetworkInformation::loadDefaultBackend()) {
            qDebug() << "Conectividade: nenhum monitor de rede disponível; as páginas tentam as requisições";
            return static_cast<QNetworkInformation *>(nullptr);
        }
        return QNetworkInformation::instance();
    }();
    return info;
}

ConnectivityReport reportOf(const QNetworkInformation *info)
{
    if (!info)
        return {LinkKind::other};
    using R = QNetworkInformation::Reachability;
    switch (info->reachability()) {
    case R::Disconnected: return {LinkKind::none};
    case R::Unknown: return {LinkKind::other};
    case R::Local:
    case R::Site:
    case R::Online: break;
    }
    using T = QNetworkInformation::TransportMedium;
    // Some link exists at this point; a backend that cannot name its medium still has to count as
    // up.
    if (!info->supports(QNetworkInformation::Feature::TransportMedium))
        return {LinkKind::other};
    switch (info->transportMedium()) {
    case T::Ethernet: return {LinkKind::ethernet};
    case T::WiFi: return {LinkKind::wifi};
    case T::Cellular: return {LinkKind::mobile};
    case T::Bluetooth: return {LinkKind::bluetooth};
    case T::Unknown: break;
    }
    return {LinkKind::other};
}

class NetworkInformationConnectivity final : public Connectivity
{
public:
    NetworkInformationConnectivity()
    {
        if (auto *info = networkInformation()) {
            // Either signal re-reads the whole state, so a change of both may emit two reports.
            // With this as context object, the connections end when the monitor is destroyed.
            connect(info, &QNetworkInformation::reachabilityChanged, this,
                    [this, info] { Q_EMIT connectivityChanged(reportOf(info)); });
            connect(info, &QNetworkInformation::transportMediumChanged, this,
                    [this, info] { Q_EMIT connectivityChanged(reportOf(info)); });
        }
    }

    QCoro::Task<ConnectivityReport> checkConnectivity() override { co_return reportOf(networkInformation()); }
};

} // namespace

std::unique_ptr<Connectivity> makeConnectivity()
{
    if (factoryOverride())
        return factoryOverride()();
    return std::make_unique<NetworkInformationConnectivity>();
}

// Affects monitors made from now on; those already handed out stay as they are.
void setConnectivityFactory(ConnectivityFactory factory) { factoryOverride() = std::move(factory); }
