#pragma once

// The demo web API as one server: the fake API with every module's routes and the fixture
// fallback. No request ends it: a route that cannot read what it was sent (a body that is not
// JSON, or not of the shape it expects) answers the failure envelope, as the web API refuses
// a request, and the demo goes on serving.

#include "fake_api.h"

class DemoApi : public FakeApi
{
    Q_OBJECT
public:
    explicit DemoApi(QObject *parent = nullptr);

    // The envelope a request that the demo could not read is answered with.
    static Reply naoLido(const QByteArray &method, const QString &path, const char *motivo);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
};
