#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketProtocol>

class FakeApi;

// The WebSocket endpoint of the fake API: handshakes that reach the FakeApi's port are taken
// by the socket server of its HTTP server (on the same 127.0.0.1 host and port), and a test
// then scripts the server's side message by message. Every connection is kept, in order of
// arrival, with the address and headers of its handshake.
class FakeWs : public QObject
{
    Q_OBJECT
public:
    struct Connection
    {
        QUrl url;             // as the client asked for it
        QString path;         // without the query, without the leading "/"
        QByteArray query;     // encoded, without "?"
        QByteArray authorization;
        QPointer<QWebSocket> socket;
        QStringList received; // text messages from the client
    };

    explicit FakeWs(FakeApi &api, QObject *parent = nullptr);
    ~FakeWs() override;

    QList<Connection> connections;

    // The last connection, or null when none came yet.
    Connection *last();
    // How many connections are still open.
    int openCount() const;

    // On the last connection: a text message, a binary one, the server's close, a drop.
    bool send(const QString &text);
    bool sendBinary(const QByteArray &bytes);
    void close(QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal);
    void abort();

Q_SIGNALS:
    void connected(int index);
    void clientClosed(int index);
    void messageReceived(int index, const QString &text);

private:
    void aceitar();
    FakeApi &_api;
};
