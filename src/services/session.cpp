#include "services/session.h"

#include "core/secrets.h"

namespace {
std::optional<QString> &current()
{
    static std::optional<QString> key;
    return key;
}
} // namespace

std::optional<QString> Session::clientKey() { return current(); }

void Session::setClientKey(std::optional<QString> clientKey)
{
    Secrets::set(QStringLiteral("clientKey"), clientKey);
    current() = std::move(clientKey);
}
