// What the service-order list needs of the demo API beyond the orders themselves: deleting an
// order (DELETE "OS/OS?idOs="), its ticket as a PDF (GET "OS/TicketOS") and sent to the
// customer (POST "OS/TicketOS"), and an NFS-e issued from it (POST "Fiscal/EmitirNfse_OS"),
// which then stands in the NFS-e list.
#include "demo_fixtures.h"
#include "fake_api.h"

#include <QUrlQuery>
#include <memory>

void registrarOsList(FakeApi &api)
{
    using Json = nlohmann::json;
    auto ordens = ordensDemo();
    api.on("DELETE", QStringLiteral("OS/OS"), [ordens](const FakeApi::Request &r) {
        bool ok = false;
        const qint64 id = QUrlQuery(QString::fromLatin1(r.query)).queryItemValue(QStringLiteral("idOs")).toLongLong(&ok);
        for (auto it = ordens->begin(); ok && it != ordens->end(); ++it)
            if (inteiro(*it, "idOs") == id) {
                ordens->erase(it);
                return FakeApi::Reply::ok(true);
            }
        return FakeApi::Reply::fail(QStringLiteral("OS não encontrada"));
    });
    const Json ticket = fixture(QStringLiteral("OS/TicketOS"), "GET").value_or(Json());
    api.on("GET", QStringLiteral("OS/TicketOS"), [ticket](const FakeApi::Request &) { return FakeApi::Reply::ok(ticket); });
    api.on("POST", QStringLiteral("OS/TicketOS"), [](const FakeApi::Request &r) {
        const auto corpo = r.json();
        return corpo.is_array() && !corpo.empty() ? FakeApi::Reply::ok(true) : FakeApi::Reply::fail(QStringLiteral("Corpo inválido"));
    });
    api.on("POST", QStringLiteral("Fiscal/EmitirNfse_OS"), [ordens](const FakeApi::Request &r) {
        const auto corpo = r.json();
        const auto idOs = inteiro(corpo, "idOs");
        for (const auto &os : *ordens)
            if (idOs && inteiro(os, "idOs") == idOs) {
                if (const auto recusa = emitirNfseDaOs(os, corpo))
                    return FakeApi::Reply::fail(*recusa);
                return FakeApi::Reply::ok(true);
            }
        return FakeApi::Reply::fail(QStringLiteral("OS não encontrada"));
    });
}
