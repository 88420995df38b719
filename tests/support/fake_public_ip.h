#pragma once
// The public-address service of the point of sale on loopback: it answers {"ip": ip} to every
// request and is the service the terminal asks for as long as this object lives.

#include "fake_api.h"
#include "providers/device_utils.h"

class FakePublicIp : public FakeApi
{
public:
    explicit FakePublicIp(const QString &ip = QStringLiteral("203.0.113.7")) : _antes(DeviceUtils::publicIpUrl())
    {
        start(0, false);
        on("GET", QString(), Reply::raw(200, QByteArray(R"({"ip":")") + ip.toUtf8() + QByteArray(R"("})"), "application/json"));
        _apontado = DeviceUtils::setPublicIpUrl(baseUrl());
    }
    ~FakePublicIp() override { DeviceUtils::setPublicIpUrl(_antes); }

    // Whether the terminal asks this service now.
    bool apontado() const { return _apontado; }

private:
    QString _antes;
    bool _apontado = false;
};
