/*
 * Supplies the terminal's facts and its Wi-Fi facts through two small interfaces, with the
 * implementation chosen at compile time. On Windows the classes convert what the plain Win32
 * functions of WinDeviceFacts return into Qt types; elsewhere they ask Qt and POSIX directly.
 * Failure differs between the two: a Windows facts query that fails throws AppError, while the
 * Unix one leaves a figure it cannot get at its default.
 */
#include "platform/device_facts.h"

#include "core/app_error.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>

#ifdef Q_OS_WIN
#include "platform/device_facts_win.h"
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN

class WinWifi : public WifiFactsSource
{
public:
    std::optional<QString> ipAddress() override
    {
        std::wstring text;
        // The out text means something only when the call returns true, so false becomes nullopt
        // and not an empty address.
        if (!WinDeviceFacts::wifiIpAddress(text))
            return std::nullopt;
        return QString::fromStdWString(text);
    }
    std::optional<QString> bssid() override
    {
        std::wstring text;
        if (!WinDeviceFacts::wifiBssid(text))
            return std::nullopt;
        return QString::fromStdWString(text);
    }
};

class WinDevice : public DeviceFactsSource
{
public:
    DeviceFacts facts() override
    {
        WinDeviceFacts::Facts w;
        std::wstring error;
        // The query stops at its first failure with w partly filled, so nothing is copied from it
        // in that case.
        if (!WinDeviceFacts::deviceFacts(w, error))
            throw AppError(QString::fromStdWString(error));
        DeviceFacts f;
        f.computerName = QString::fromStdWString(w.computerName);
        f.numberOfCores = int(w.numberOfCores);
        f.systemMemoryInMegabytes = qint64(w.systemMemoryInMegabytes);
        f.userName = QString::fromStdWString(w.userName);
        f.majorVersion = w.majorVersion;
        f.minorVersion = w.minorVersion;
        f.buildNumber = w.buildNumber;
        f.platformId = w.platformId;
        f.csdVersion = QString::fromStdWString(w.csdVersion);
        f.servicePackMajor = w.servicePackMajor;
        f.servicePackMinor = w.servicePackMinor;
        f.suitMask = w.suitMask;
        f.productType = w.productType;
        return f;
    }
};

#else

class UnixWifi : public WifiFactsSource
{
public:
    std::optional<QString> ipAddress() override
    {
        for (const auto &iface : QNetworkInterface::allInterfaces()) {
            // An adapter must be both enabled (IsUp) and have its resources allocated (IsRunning);
            // wired and virtual interfaces are passed over by type.
            if (iface.type() != QNetworkInterface::Wifi || !iface.flags().testFlag(QNetworkInterface::IsUp)
                || !iface.flags().testFlag(QNetworkInterface::IsRunning))
                continue;
            // An interface with only IPv6 addresses yields nothing here, and the search moves on
            // to the next one.
            for (const auto &entry : iface.addressEntries())
                if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                    return entry.ip().toString();
        }
        return std::nullopt;
    }
    // The access point's address is asked of the Windows WLAN service only.
    std::optional<QString> bssid() override { return std::nullopt; }
};

class UnixDevice : public DeviceFactsSource
{
public:
    DeviceFacts facts() override
    {
        DeviceFacts f;
        f.computerName = QSysInfo::machineHostName();
        f.numberOfCores = QThread::idealThreadCount();
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        // sysconf gives -1 for a value it cannot tell, and the memory then stays 0. The product is
        // formed in 64 bits before the division: 4194304 pages of 4096 bytes give 16384 megabytes.
        if (pages > 0 && pageSize > 0)
            f.systemMemoryInMegabytes = qint64(pages) * qint64(pageSize) / (1024 * 1024);
        // The account is that of the effective user id; the environment variable serves only when
        // the password database has no entry for it.
        if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
            f.userName = QString::fromLocal8Bit(pw->pw_name);
        else
            f.userName = qEnvironmentVariable("USER");
        // "6.1.0-18-amd64": major, minor and patch numbers.
        static const QRegularExpression numeros(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
        // "6.1.0-18-amd64" gives 6, 1 and 0. Minor and patch are optional: for "6.1" the third
        // capture is empty and converts to 0. The Windows-only fields, such as csdVersion and
        // productType, keep their defaults.
        const auto m = numeros.match(QSysInfo::kernelVersion());
        if (m.hasMatch()) {
            f.majorVersion = m.captured(1).toLongLong();
            f.minorVersion = m.captured(2).toLongLong();
            f.buildNumber = m.captured(3).toLongLong();
        }
        return f;
    }
};

#endif

} // namespace

namespace PlatformFacts {

std::unique_ptr<WifiFactsSource> wifi()
{
#ifdef Q_OS_WIN
    return std::make_unique<WinWifi>();
#else
    return std::make_unique<UnixWifi>();
#endif
}

std::unique_ptr<DeviceFactsSource> device()
{
#ifdef Q_OS_WIN
    return std::make_unique<WinDevice>();
#else
    return std::make_unique<UnixDevice>();
#endif
}

} // namespace PlatformFacts
