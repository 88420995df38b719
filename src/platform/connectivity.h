#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>

// The kinds of link that the operating system reports as up.
enum class LinkKind { wifi, ethernet, mobile, vpn, bluetooth, other, none };
using ConnectivityReport = QList<LinkKind>;

// Up when at least one link is neither "none" nor Bluetooth: a link through Bluetooth
// alone does not reach the web API.
bool isLinkUp(const ConnectivityReport &report);

// The platform's connectivity monitor: the current report, and a report on every change.
class Connectivity : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~Connectivity() override = default;

    virtual QCoro::Task<ConnectivityReport> checkConnectivity() = 0;

Q_SIGNALS:
    void connectivityChanged(const ConnectivityReport &report);
};

using ConnectivityFactory = std::function<std::unique_ptr<Connectivity>()>;

// A new monitor: the product's (QNetworkInformation), or what a test installed.
std::unique_ptr<Connectivity> makeConnectivity();
// Replaces how monitors are made; an empty factory restores the product's.
void setConnectivityFactory(ConnectivityFactory factory);
