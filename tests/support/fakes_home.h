#pragma once

// Test doubles of the connectivity monitor and of the desktop notification facility.

#include "platform/connectivity.h"
#include "services/notification_services.h"

#include <QList>
#include <QPointer>

namespace TestSupport {

// Every monitor made while it is installed reports what the test sets here.
class FakeNetwork : public QObject
{
    Q_OBJECT
public:
    ConnectivityReport current{LinkKind::wifi};
    int monitorsMade = 0;
    int live = 0; // monitors that exist now

    // Changes the link and reports it on every live monitor.
    void report(const ConnectivityReport &report);

Q_SIGNALS:
    void reported(const ConnectivityReport &report);
};

// Installs the fake network for every new monitor; uninstall with setConnectivityFactory({}).
FakeNetwork &installFakeNetwork(ConnectivityReport initial = {LinkKind::wifi});

// Records what the dashboard hands to the notification facility.
struct FakeNotifications
{
    int initializeCalls = 0;
    QList<NotificationIdentity> identities;
    QList<NotificationToast> toasts;
    bool refuse = false;
};

// Installs a fresh fake facility and returns its record (valid until the next install).
FakeNotifications &installFakeNotifications();

} // namespace TestSupport
