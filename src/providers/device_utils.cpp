/*
 * Collects facts about the machine and its network for callers that must cope without them. Local
 * facts come from two replaceable sources, taken from PlatformFacts on first use and then kept.
 * The public address comes from an HTTP request to a configurable URL, and ipPublicoDaResposta()
 * decides whether the reply holds one. The local address lookups turn exceptions into an empty
 * optional, whereas getDeviceInfoJson() lets them reach whoever awaits it.
 */
#include "providers/device_utils.h"

#include "core/build_settings.h"
#include "services/http_services.h"

#include <QCoro/QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

namespace {

std::shared_ptr<WifiFactsSource> &wifiSource()
{
    static std::shared_ptr<WifiFactsSource> source;
    return source;
}

std::shared_ptr<DeviceFactsSource> &deviceSource()
{
    static std::shared_ptr<DeviceFactsSource> source;
    return source;
}

QString &publicIpUrlSetting()
{
    // The build's URL is taken on first use without a check, which is why getExternalIpAddress()
    // checks the current one again.
    static QString url = BuildSettings::publicIpUrl();
    return url;
}

bool acceptablePublicIpUrl(const QString &url)
{
    const QUrl u(url, QUrl::StrictMode);
    // A query is refused because getExternalIpAddress() sets its own, which would replace it.
    if (!u.isValid() || u.host().isEmpty() || u.hasQuery() || u.hasFragment() || !u.userInfo().isEmpty())
        return false;
    if (u.scheme() == QLatin1String("https"))
        return true;
    // QHostAddress resolves no names, so plain http passes only with a literal loopback address;
    // http with the host name localhost is refused.
    const QHostAddress address(u.host());
    return u.scheme() == QLatin1String("http") && !address.isNull() && address.isLoopback();
}

} // namespace

WifiFactsSource &DeviceUtils::_networkInfo()
{
    auto &source = wifiSource();
    if (!source)
        source = PlatformFacts::wifi();
    return *source;
}

DeviceFactsSource &DeviceUtils::_deviceInfo()
{
    auto &source = deviceSource();
    if (!source)
        source = PlatformFacts::device();
    return *source;
}

void DeviceUtils::setSourcesForTesting(std::shared_ptr<WifiFactsSource> wifi, std::shared_ptr<DeviceFactsSource> device)
{
    // A null source makes the next use fetch the platform's own again.
    wifiSource() = std::move(wifi);
    deviceSource() = std::move(device);
}

bool DeviceUtils::setPublicIpUrl(const QString &url)
{
    // A refused URL leaves the earlier setting in place.
    if (!acceptablePublicIpUrl(url))
        return false;
    publicIpUrlSetting() = url;
    return true;
}

QString DeviceUtils::publicIpUrl() { return publicIpUrlSetting(); }

QCoro::Task<std::optional<QString>> DeviceUtils::getIpAddress()
{
    try {
        co_return _networkInfo().ipAddress();
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> DeviceUtils::getMacAddress()
{
    try {
        co_return _networkInfo().bssid();
    } catch (...) {
        co_return std::nullopt;
    }
}

std::optional<QString> DeviceUtils::ipPublicoDaResposta(int status, const QByteArray &body)
{
    if (status != 200)
        return std::nullopt;
    // With exceptions turned off, malformed or cut-off text gives a discarded value instead of a
    // throw.
    const auto json = nlohmann::json::parse(body.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    const auto ip = json.find("ip");
    if (ip == json.end() || !ip->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(ip->get<std::string>());
    // Whatever is not an address (a host name, a URL, a script) is no public address.
    QHostAddress address;
    // Accepts IPv4 and IPv6 literals without any lookup; the text is then returned as received,
    // not normalised.
    if (!address.setAddress(text))
        return std::nullopt;
    return text;
}

QCoro::Task<std::optional<QString>> DeviceUtils::getExternalIpAddress()
{
    if (!acceptablePublicIpUrl(publicIpUrl()))
        co_return std::nullopt;
    QUrl url(publicIpUrl());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
    url.setQuery(query);
    // A plain request: none of the web API's headers, and no redirect followed.
    QNetworkRequest request(url);
    request.setTransferTimeout(publicIpTimeoutMs);
    // A redirect therefore ends the reply with its own 3xx status, which ipPublicoDaResposta()
    // rejects as not 200.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(HttpService::network().get(request),
                                                                     [](QNetworkReply *r) { r->deleteLater(); });
    // The -1 sets no limit on this wait. It still ends for a stalled request, because the transfer
    // timeout aborts it and an aborted reply also counts as finished.
    co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP answer arrived, as after a failed connection.
    if (!status.isValid())
        co_return std::nullopt;
    co_return ipPublicoDaResposta(status.toInt(), reply->readAll());
}

QString DeviceUtils::deviceInfoJson(const DeviceFacts &f)
{
    // The ordered type writes the keys in the order of these assignments; plain nlohmann::json
    // would sort them by name.
    nlohmann::ordered_json json;
    json["platform"] = "windows";
    json["computerName"] = f.computerName.toStdString();
    json["numberOfCores"] = f.numberOfCores;
    json["systemMemoryInMegabytes"] = f.systemMemoryInMegabytes;
    json["userName"] = f.userName.toStdString();
    json["majorVersion"] = f.majorVersion;
    json["minorVersion"] = f.minorVersion;
    json["buildNumber"] = f.buildNumber;
    json["platformId"] = f.platformId;
    json["csdVersion"] = f.csdVersion.toStdString();
    json["servicePackMajor"] = f.servicePackMajor;
    json["servicePackMinor"] = f.servicePackMinor;
    json["suitMask"] = f.suitMask;
    json["productType"] = f.productType;
    return QString::fromStdString(json.dump());
}

QCoro::Task<QString> DeviceUtils::getDeviceInfoJson()
{
    const DeviceFacts facts = _deviceInfo().facts();
    co_return deviceInfoJson(facts);
}
