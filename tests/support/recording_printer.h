#pragma once
// A network printer on loopback that keeps every byte it is sent.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

class RecordingPrinter : public QObject
{
public:
    RecordingPrinter()
    {
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { received += socket->readAll(); });
                QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    received += socket->readAll();
                    ++closed;
                    socket->deleteLater();
                });
            }
        });
        server.listen(QHostAddress::LocalHost);
    }
    int port() const { return server.serverPort(); }

    QTcpServer server;
    QByteArray received;
    int connections = 0;
    int closed = 0;
};
