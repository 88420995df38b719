/*
 * Sets up the fake API with the demo's routes and fixtures, and puts a guard around request
 * handling so that a standard exception from a route is logged and answered as a failure envelope
 * instead of leaving the server.
 */
#include "demo_api.h"

#include "demo_fixtures.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <exception>

DemoApi::DemoApi(QObject *parent) : FakeApi(parent)
{
    registrarModulos(*this);
    setFallback(respostaDaFixture);
}

FakeApi::Reply DemoApi::naoLido(const QByteArray &method, const QString &path, const char *motivo)
{
    return Reply::fail(QStringLiteral("Requisição não lida pela API de demonstração (%1 %2): %3")
                           .arg(QString::fromLatin1(method), path, QString::fromUtf8(motivo)));
}

bool DemoApi::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // A route's handler runs before anything is written to the socket, so a failure thrown
    // from it can still be answered in full.
    try {
        return FakeApi::handleRequest(request, socket);
    } catch (const std::exception &e) {
        // The log and the envelope name the last request recorded; with none recorded, they fall
        // back to "?" and the path of the URL.
        const QByteArray method = requests.isEmpty() ? QByteArray("?") : requests.last().method;
        const QString path = requests.isEmpty() ? request.url().path() : requests.last().path;
        qWarning("demo_api: %s %s: %s", method.constData(), qPrintable(path), e.what());
        const Reply reply = naoLido(method, path, e.what());
        // The failure travels in the envelope, so the HTTP status stays 200.
        makeResponder(request, socket).write(reply.body, reply.contentType, QHttpServerResponder::StatusCode::Ok);
        return true;
    }
}
