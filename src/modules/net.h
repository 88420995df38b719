#pragma once

#include "modules/module_entry.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

class Connectivity;
class QNetworkAccessManager;
class QObject;
class TcpLink;
class WebSocketLink;

// QtNetwork and QtWebSockets, module "net": the web API's exchanges, the point of sale's
// WebSocket, the raw TCP link of network printers, the connectivity monitor and the interface
// facts. The login screen shows before any of it is needed: the first request loads it.
namespace Net {

// One HTTP exchange with a server, as the client's own code asks for it.
struct Request
{
    QUrl url;
    QByteArray verb;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;
};

// Its outcome: a status and a body, or (status empty) why the transfer failed, in the user's words.
struct Response
{
    std::optional<int> status;
    QByteArray body;
    QByteArray contentType;
    QString transportError;
};

struct Table
{
    int abi;
    // The one network access manager of the process.
    QNetworkAccessManager *(*network)();
    // The exchange, bounded by HttpService::limits(): the body is taken a slice at a time,
    // inflated when compressed, and never held past the size limit.
    QCoro::Task<Response> (*exchange)(Request request);
    // A GET with no header of the client's own and no redirect followed; the status is empty
    // when no reply came (or none within the transfer time-out).
    QCoro::Task<Response> (*plainGet)(QUrl url, int transferTimeoutMs);
    // Whether the text is an IP address (IPv4 or IPv6), and whether it is one of the loopback.
    bool (*isIpAddress)(const QString &text);
    bool (*isLoopbackAddress)(const QString &text);
    // The platform's connectivity monitor (QNetworkInformation). The caller owns it.
    Connectivity *(*connectivity)();
    // The IPv4 address of the first wireless interface that is up, if any.
    std::optional<QString> (*wifiIpv4Address)();
    // A raw TCP link and a WebSocket channel, not yet connected. The caller owns them.
    TcpLink *(*tcpLink)();
    WebSocketLink *(*webSocket)(QObject *parent);
};

} // namespace Net

TARVICO_MODULE_ENTRY const Net::Table tarvico_net;
