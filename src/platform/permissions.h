#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <memory>

enum class Permission { bluetoothScan, bluetoothConnect };

// Asks the user or the system for a run-time permission. A desktop grants Bluetooth to every
// program; tests install a service that refuses.
class PermissionService
{
public:
    virtual ~PermissionService() = default;
    // True when the permission is granted.
    virtual QCoro::Task<bool> request(Permission permission) = 0;

    static PermissionService &instance();
    static void setForTesting(std::shared_ptr<PermissionService> service);

    // Asks for each permission in turn; true when every one is granted.
    static QCoro::Task<bool> requestAll(QList<Permission> permissions);
};
