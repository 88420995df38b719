#pragma once

#include <QString>
#include <memory>
#include <optional>

// What the point of sale tells the web API about the terminal a sale comes from.
struct DeviceFacts
{
    QString computerName;
    int numberOfCores = 0;
    qint64 systemMemoryInMegabytes = 0;
    QString userName;
    qint64 majorVersion = 0;
    qint64 minorVersion = 0;
    qint64 buildNumber = 0;
    qint64 platformId = 0;
    QString csdVersion;
    qint64 servicePackMajor = 0;
    qint64 servicePackMinor = 0;
    qint64 suitMask = 0;
    qint64 productType = 0;
};

// The Wi-Fi interface's address and the BSSID of its access point; none when unknown.
class WifiFactsSource
{
public:
    virtual ~WifiFactsSource() = default;
    virtual std::optional<QString> ipAddress() = 0;
    virtual std::optional<QString> bssid() = 0;
};

// The computer's facts; throws AppError when they cannot be asked.
class DeviceFactsSource
{
public:
    virtual ~DeviceFactsSource() = default;
    virtual DeviceFacts facts() = 0;
};

namespace PlatformFacts {
// On Windows the WLAN API and the system's version query. Elsewhere the Wi-Fi address of
// the first wireless interface that is up (no BSSID) and this machine's own figures, with
// the kernel's version numbers in the version fields.
std::unique_ptr<WifiFactsSource> wifi();
std::unique_ptr<DeviceFactsSource> device();
} // namespace PlatformFacts
