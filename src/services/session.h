#pragma once

#include <QString>
#include <optional>

// Who is logged in, as far as the web API client needs to know: the client key of the
// logged employee. The application state sets it at login and clears it at logout; each
// HttpService takes it when it is made. The key is a secret in play while it is set.
class Session
{
public:
    static std::optional<QString> clientKey();
    static void setClientKey(std::optional<QString> clientKey);
};
