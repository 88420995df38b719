// The tax code tables are a record of their own, but loading them is a web call: it lives with
// the services, so that the records stay below the web API client.
#include "models/imposto.h"
#include "services/http_services.h"

QCoro::Task<Impostos> Impostos::load()
{
    co_return co_await HttpService().get(QStringLiteral("Impostos/Impostos"), &Impostos::fromJson);
}
