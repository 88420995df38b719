/*
 * Answers permission requests through one process-wide service that grants everything until a test
 * installs another; requestAll puts its questions to that same service, one after the other.
 */
#include "platform/permissions.h"

namespace {

class DesktopPermissions : public PermissionService
{
public:
    QCoro::Task<bool> request(Permission) override { co_return true; }
};

std::shared_ptr<PermissionService> &currentService()
{
    static std::shared_ptr<PermissionService> service = std::make_shared<DesktopPermissions>();
    return service;
}

} // namespace

PermissionService &PermissionService::instance()
{
    return *currentService();
}

void PermissionService::setForTesting(std::shared_ptr<PermissionService> service)
{
    currentService() = service ? std::move(service) : std::make_shared<DesktopPermissions>();
}

QCoro::Task<bool> PermissionService::requestAll(QList<Permission> permissions)
{
    // A refusal does not end the loop, so the remaining permissions are still asked for. An empty
    // list yields true.
    bool all = true;
    for (const Permission permission : permissions) {
        const bool granted = co_await instance().request(permission);
        all = all && granted;
    }
    co_return all;
}
