#pragma once

#include "modules/net.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>

class QWebSocket;

// The network module's table (modules/net.h): loaded on first use on Linux, linked in elsewhere.
namespace Net {

// Null, with the reason in `error`, when the module cannot be had.
const Table *find(QString *error);
// The table; throws AppError with the reason when the module cannot be had.
const Table &module();
// Whether the text is an IP address (IPv4 or IPv6), and whether it is a loopback one: neither
// when the module cannot be had.
bool isIpAddress(const QString &text);
bool isLoopbackAddress(const QString &text);

} // namespace Net

// A raw TCP connection, as QTcpSocket keeps one (a network receipt printer's port).
class TcpLink : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void connectToHost(const QString &host, quint16 port) = 0;
    virtual bool isConnected() const = 0;
    virtual bool isUnconnected() const = 0;
    virtual qint64 write(const QByteArray &bytes) = 0;
    virtual qint64 bytesToWrite() const = 0;
    virtual QString errorString() const = 0;
    virtual void disconnectFromHost() = 0;
    virtual void abort() = 0;
    virtual QCoro::Task<bool> waitForBytesWritten(std::chrono::milliseconds timeout) = 0;
    virtual QCoro::Task<bool> waitForDisconnected(std::chrono::milliseconds timeout) = 0;

Q_SIGNALS:
    void connected();
    void errorOccurred();
};

// A WebSocket channel, as QWebSocket keeps one: its events in the order the socket reports them.
class WebSocketLink : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens the channel with this "Authorization" header value (none when empty).
    virtual void open(const QUrl &url, const QByteArray &authorization) = 0;
    virtual bool isConnected() const = 0;
    virtual bool isUnconnected() const = 0;
    virtual void close() = 0;
    virtual void abort() = 0;
    virtual QString errorString() const = 0;
    // The socket itself, for tests that watch it.
    virtual QWebSocket *socket() const = 0;

Q_SIGNALS:
    void textMessageReceived(const QString &message);
    void errorOccurred();
    void disconnected();
};
