#pragma once

// The test bed of the point of sale's screens: the stored state reset and nobody logged into
// the point of sale, a fake web API with its WebSocket channel, and (unless the test wants
// to set its routes first) an employee logged into the ERP. A test class takes it as a base,
// so `api` and `ws` stand as its own members.
//
//     void init() { QVERIFY(iniciarPontoDeVenda()); ... }
//     void cleanup() { ...; encerrarPontoDeVenda(); }

#include "fake_api.h"
#include "fake_ws.h"
#include "providers/balco_controller.h"
#include "test_support.h"

#include <QTest>
#include <memory>

namespace TestSupport {

struct PontoDeVendaFixture
{
    std::unique_ptr<FakeApi> api;
    std::unique_ptr<FakeWs> ws;

    // False when the fake web API did not start.
    [[nodiscard]] bool iniciarPontoDeVenda(bool logado = true)
    {
        resetState();
        BalcoController::instance().deslogar();
        api = std::make_unique<FakeApi>();
        if (!api->start())
            return false;
        ws = std::make_unique<FakeWs>(*api);
        if (logado)
            setLoggedIn();
        return true;
    }

    // Logs the point of sale out, waits for its channel to be closed, and drops the fakes.
    void encerrarPontoDeVenda()
    {
        BalcoController::instance().deslogar();
        if (ws)
            QTRY_COMPARE(ws->openCount(), 0);
        ws.reset();
        api.reset();
    }
};

} // namespace TestSupport
