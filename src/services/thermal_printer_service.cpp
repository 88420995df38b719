#include "services/thermal_printer_service.h"

#include "platform/ble_transport.h"
#include "platform/signal_race.h"
#include "platform/socket_end.h"
#include "platform/spooler.h"
#include "core/app_error.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace {
// The spooler shows this as the document's name in its queue.
const QString jobName = QStringLiteral("Tarvico");
} // namespace

// ---- network -------------------------------------------------------------------------------

namespace {

// The links let go of and still ending, with the printer each goes to. Many network receipt
// printers serve one link at a time: while they print what came over one, they refuse another
// or leave it unanswered in their queue, and take it once they have ended the one before.
struct EndingLink
{
    QString ip;
    int port;
    QPointer<QTcpSocket> socket;
};

QList<EndingLink> &endingLinks()
{
    static QList<EndingLink> links;
    return links;
}

bool stillOpen(const QPointer<QTcpSocket> &link)
{
    return link && link->state() != QAbstractSocket::UnconnectedState;
}

// The links to this printer that are still ending.
QList<QPointer<QTcpSocket>> endingLinksTo(const QString &ip, int port)
{
    auto &links = endingLinks();
    links.removeIf([](const EndingLink &link) { return !stillOpen(link.socket); });
    QList<QPointer<QTcpSocket>> to;
    for (const auto &link : links)
        if (link.ip == ip && link.port == port)
            to.append(link.socket);
    return to;
}

bool anyStillOpen(const QList<QPointer<QTcpSocket>> &links)
{
    return std::any_of(links.begin(), links.end(), stillOpen);
}

// The race is decided with `outcome` when one of these links ends.
void onEnd(SignalRace &race, const QList<QPointer<QTcpSocket>> &links, int outcome)
{
    for (const auto &link : links) {
        if (!stillOpen(link))
            continue;
        race.on(link.data(), &QTcpSocket::disconnected, outcome);
        race.on(link.data(), &QObject::destroyed, outcome);
    }
}

// Lets go of a link whose every byte was handed over, without making the print wait for it.
// The sending half is ended, so the printer reads the whole ticket and then that end; the link
// stays open, whatever the printer sends read and dropped, until the printer ends it in turn or
// the time-out passes. Closing it earlier, or with bytes unread, would have the system reset the
// link and throw away what the printer has not taken yet. Until it ends, it counts among the
// links still ending to its printer.
void letGo(std::unique_ptr<QTcpSocket> link, std::chrono::milliseconds timeout, const QString &ip, int port)
{
    QTcpSocket *socket = link.release();
    socket->setParent(QCoreApplication::instance()); // so that it goes with the application at the latest
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(timeout, socket, [socket] {
        socket->readAll();
        SocketEnd::discardReceived(socket->socketDescriptor());
        socket->disconnectFromHost();
        socket->deleteLater();
    });
    if (socket->state() == QAbstractSocket::ConnectedState)
        SocketEnd::endSending(socket->socketDescriptor());
    endingLinks().append({ip, port, socket});
}

} // namespace

NetworkPrinterConnection::NetworkPrinterConnection(QString ip, int port, std::chrono::milliseconds timeout)
    : _ip(std::move(ip)), _port(port), _timeout(timeout)
{
}

NetworkPrinterConnection::~NetworkPrinterConnection() = default;

QCoro::Task<bool> NetworkPrinterConnection::connect()
{
    if (_socket && _socket->state() == QAbstractSocket::ConnectedState)
        co_return true;
    if (_port < 1 || _port > 65535)
        co_return false;
    // A printer that still prints what came over a link before this one may refuse this one,
    // or leave it unanswered: then it is tried again when such a link ends, its time-out
    // counted from then. Only the links let go of before this connection began are waited for,
    // and each ends within its own time-out, so the tries come to an end.
    const QList<QPointer<QTcpSocket>> before = endingLinksTo(_ip, _port);
    for (;;) {
        const bool busy = anyStillOpen(before);
        if (_socket) // a try before, or a link that broke: gone once the event loop has it back
            _socket.release()->deleteLater();
        _socket = std::make_unique<QTcpSocket>();
        QTcpSocket *socket = _socket.get();
        // Receipt printers send status bytes of their own accord (on connecting, after a job,
        // when the paper runs out): they tell nothing about the ticket, and are read and dropped.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        // A refused connection fails at once; one that goes unanswered, at the time-out.
        SignalRace race;
        race.on(socket, &QTcpSocket::connected, 0);
        race.on(socket, &QTcpSocket::errorOccurred, 1);
        socket->connectToHost(_ip, quint16(_port));
        auto outcome = co_await race.wait(_timeout);
        if (!outcome && anyStillOpen(before)) {
            // Unanswered while a link before it is open: it goes on until that link ends.
            onEnd(race, before, 2);
            while (!outcome && anyStillOpen(before))
                outcome = co_await race.wait(_timeout);
        }
        if (outcome == 0)
            co_return true;
        if (_socket.get() != socket) // the link was let go of meanwhile
            co_return false;
        const bool refused = outcome == 1 && socket->error() == QAbstractSocket::ConnectionRefusedError;
        socket->abort();
        if (outcome == 1 && !refused)
            co_return false;
        if (!refused) { // unanswered: tried again from now when a link before it was open meanwhile
            if (!busy)
                co_return false;
            continue;
        }
        if (!anyStillOpen(before))
            co_return false;
        // Refused while a link before it is open: tried again once that link ends.
        SignalRace ended;
        onEnd(ended, before, 0);
        for (;;) {
            const auto end = co_await ended.wait(_timeout);
            if (end || !anyStillOpen(before))
                break;
        }
    }
}

QCoro::Task<> NetworkPrinterConnection::printTicket(QByteArray bytes)
{
    const auto falhaEnvio = [this](const QString &error) {
        return AppError(QStringLiteral("Erro ao enviar à impressora %1:%2: %3").arg(_ip).arg(_port).arg(error));
    };
    const bool conectado = co_await connect();
    if (!conectado)
        throw AppError(QStringLiteral("Não foi possível conectar à impressora %1:%2.").arg(_ip).arg(_port));
    QTcpSocket *socket = _socket.get();

    // The ticket is handed over once the system has taken its every byte; the printer reads them
    // at its own pace, and the print does not wait for it.
    qint64 entregues = 0;
    QObject contagem;
    QObject::connect(socket, &QTcpSocket::bytesWritten, &contagem, [&entregues](qint64 n) { entregues += n; });
    const auto entregue = [&] {
        return entregues >= bytes.size()
            || (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() == 0);
    };
    if (socket->write(bytes) != bytes.size()) {
        const QString error = socket->errorString();
        socket->abort();
        throw falhaEnvio(error);
    }
    // Every wait is for an event that comes in any case: bytes taken, the link ended, or the
    // time-out of a printer that takes nothing more.
    while (!entregue() && socket->state() != QAbstractSocket::UnconnectedState) {
        SignalRace progresso;
        progresso.on(socket, &QTcpSocket::bytesWritten, 0);
        progresso.on(socket, &QTcpSocket::disconnected, 1);
        progresso.on(socket, &QTcpSocket::errorOccurred, 1);
        const auto resultado = co_await progresso.wait(_timeout);
        if (!resultado) {
            socket->abort();
            throw falhaEnvio(QStringLiteral("a impressora não recebeu os dados a tempo"));
        }
    }
    if (!entregue()) { // the link broke before the whole ticket was taken
        const QString error = socket->errorString();
        socket->abort();
        throw falhaEnvio(error);
    }
    letGo(std::move(_socket), _timeout, _ip, _port);
}

QCoro::Task<> NetworkPrinterConnection::disconnect()
{
    if (_socket && _socket->state() != QAbstractSocket::UnconnectedState)
        letGo(std::move(_socket), _timeout, _ip, _port);
    _socket.reset();
    co_return;
}

// ---- the service ---------------------------------------------------------------------------

ThermalPrinterService::ThermalPrinterService() = default;

ThermalPrinterService &ThermalPrinterService::instance()
{
    static ThermalPrinterService *service = new ThermalPrinterService; // lives as long as the process
    return *service;
}

RawSpooler &ThermalPrinterService::spooler()
{
    if (!_spooler)
        _spooler = RawSpooler::system();
    return *_spooler;
}

BleTransport &ThermalPrinterService::ble()
{
    if (!_ble) {
        _ble = makeQtBleTransport();
        _bleFound = QObject::connect(_ble.get(), &BleTransport::deviceFound, this,
                                     &ThermalPrinterService::bleDeviceFound);
    }
    return *_ble;
}

void ThermalPrinterService::setSpooler(std::shared_ptr<RawSpooler> spooler)
{
    _spooler = std::move(spooler);
}

void ThermalPrinterService::setBleTransport(std::shared_ptr<BleTransport> transport)
{
    QObject::disconnect(_bleFound);
    _ble = std::move(transport);
    if (_ble)
        _bleFound = QObject::connect(_ble.get(), &BleTransport::deviceFound, this,
                                     &ThermalPrinterService::bleDeviceFound);
}

void ThermalPrinterService::resetForTesting()
{
    if (_ble)
        _ble->stopScan();
    setSpooler(nullptr);
    setBleTransport(nullptr);
    _usb.clear();
    _bluetooth.clear();
    _searched = false;
}

QList<PrinterData> ThermalPrinterService::printers() const
{
    return _usb + _bluetooth;
}

void ThermalPrinterService::publish()
{
    _searched = true;
    Q_EMIT printersChanged(printers());
}

void ThermalPrinterService::bleDeviceFound(const PrinterData &printer)
{
    for (auto &known : _bluetooth) {
        if (known.address == printer.address) {
            known = printer;
            publish();
            return;
        }
    }
    _bluetooth.append(printer);
    publish();
}

QCoro::Task<> ThermalPrinterService::getPrinters(QList<ConnectionTypeImpressora> connectionTypes)
{
    if (connectionTypes.contains(ConnectionTypeImpressora::usb)) {
        _usb = co_await spooler().printers();
        publish();
    }
    if (connectionTypes.contains(ConnectionTypeImpressora::bluetooth)) {
        _bluetooth.clear();
        publish();
        ble().startScan();
    }
}

void ThermalPrinterService::stopScan()
{
    if (_ble)
        _ble->stopScan();
}

QMetaObject::Connection ThermalPrinterService::subscribe(QObject *context,
                                                         std::function<void(const QList<PrinterData> &)> receiver)
{
    if (_searched)
        receiver(printers());
    return QObject::connect(this, &ThermalPrinterService::printersChanged, context, receiver);
}

QCoro::Task<bool> ThermalPrinterService::connectPrinter(PrinterData printer)
{
    if (printer.connectionType == ConnectionTypeImpressora::bluetooth)
        co_return co_await ble().connectTo(printer.address);
    co_return printer.connectionType == ConnectionTypeImpressora::usb;
}

QCoro::Task<> ThermalPrinterService::printData(PrinterData printer, QByteArray bytes, bool longData)
{
    switch (printer.connectionType) {
    case ConnectionTypeImpressora::usb:
        co_await spooler().writeRaw(printer.name, bytes, jobName);
        co_return;
    case ConnectionTypeImpressora::bluetooth:
        co_await ble().write(printer.address, bytes, longData);
        co_return;
    default:
        throw AppError(QStringLiteral("Tipo de impressora não suportado"));
    }
}
