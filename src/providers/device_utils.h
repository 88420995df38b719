#pragma once

#include "platform/device_facts.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

// Where a sale comes from: the terminal's Wi-Fi address, the access point it is connected
// to, its public internet address and a description of the computer. The first three never
// fail (every failure gives none); the description fails when the computer cannot be asked.
class DeviceUtils
{
public:
    static QCoro::Task<std::optional<QString>> getIpAddress();
    static QCoro::Task<std::optional<QString>> getMacAddress();
    static QCoro::Task<std::optional<QString>> getExternalIpAddress();
    static QCoro::Task<QString> getDeviceInfoJson();

    // The fourteen keys, in their order, as compact JSON text.
    static QString deviceInfoJson(const DeviceFacts &facts);
    // The public address in the service's answer: the "ip" text when it is an IP address.
    static std::optional<QString> ipPublicoDaResposta(int status, const QByteArray &body);

    // Tests replace the facts sources (null gives the platform's back) and point the
    // public-address service elsewhere (https, or http on loopback; false when refused).
    static void setSourcesForTesting(std::shared_ptr<WifiFactsSource> wifi, std::shared_ptr<DeviceFactsSource> device);
    static bool setPublicIpUrl(const QString &url);
    static QString publicIpUrl();

    // A public-address answer slower than this gives none.
    static constexpr int publicIpTimeoutMs = 15000;

private:
    static WifiFactsSource &_networkInfo();
    static DeviceFactsSource &_deviceInfo();
};
