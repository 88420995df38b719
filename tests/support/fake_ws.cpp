/*
 * Drains the HTTP server's queue of WebSocket handshakes into Connection records and relays each
 * socket's signals tagged with its record's position in `connections`. The sending and closing
 * calls act on the newest record and do nothing when it has no socket left.
 */
#include "fake_ws.h"

#include "fake_api.h"


FakeWs::FakeWs(FakeApi &api, QObject *parent) : QObject(parent), _api(api)
{
    connect(&_api, &QAbstractHttpServer::newWebSocketConnection, this, &FakeWs::aceitar);
}

FakeWs::~FakeWs()
{
    // Disconnecting first keeps the abort from running the lambdas below, which would emit from an
    // object being destroyed.
    for (auto &c : connections)
        if (c.socket) {
            c.socket->disconnect(this);
            c.socket->abort();
            delete c.socket.data();
        }
}

void FakeWs::aceitar()
{
    // Loops because several handshakes may be queued by the time the slot runs.
    while (_api.hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = _api.nextPendingWebSocketConnection();
        if (!socket)
            return;
        Connection c;
        c.url = socket->requestUrl();
        c.path = c.url.path(QUrl::FullyDecoded);
        // Drops one slash: "/a/b" is kept as "a/b".
        if (c.path.startsWith(QLatin1Char('/')))
            c.path.remove(0, 1);
        c.query = c.url.query(QUrl::FullyEncoded).toUtf8();
        c.authorization = socket->request().rawHeader("Authorization");
        // Ownership passes from the unique_ptr to the QObject parent; the record holds only a
        // guarded pointer.
        QWebSocket *raw = socket.release();
        raw->setParent(this);
        c.socket = raw;
        // Taken before the append, so the first connection gets 0. The lambdas keep this index,
        // not a reference, since a later append may move the records.
        const int index = int(connections.size());
        connections.append(c);
        connect(raw, &QWebSocket::textMessageReceived, this, [this, index](const QString &text) {
            connections[index].received.append(text);
            Q_EMIT messageReceived(index, text);
        });
        connect(raw, &QWebSocket::disconnected, this, [this, index] { Q_EMIT clientClosed(index); });
        Q_EMIT connected(index);
    }
}

FakeWs::Connection *FakeWs::last() { return connections.isEmpty() ? nullptr : &connections.last(); }

int FakeWs::openCount() const
{
    int n = 0;
    for (const auto &c : connections)
        if (c.socket && c.socket->state() == QAbstractSocket::ConnectedState)
            ++n;
    return n;
}

bool FakeWs::send(const QString &text)
{
    auto *c = last();
    return c && c->socket && c->socket->sendTextMessage(text) >= 0;
}

bool FakeWs::sendBinary(const QByteArray &bytes)
{
    auto *c = last();
    return c && c->socket && c->socket->sendBinaryMessage(bytes) >= 0;
}

void FakeWs::close(QWebSocketProtocol::CloseCode code)
{
    if (auto *c = last(); c && c->socket)
        c->socket->close(code);
}

void FakeWs::abort()
{
    if (auto *c = last(); c && c->socket)
        c->socket->abort();
}
