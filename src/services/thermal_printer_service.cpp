#include "services/thermal_printer_service.h"

#include "platform/ble_transport.h"
#include "platform/signal_race.h"
#include "platform/socket_end.h"
#include "platform/spooler.h"
#include "core/app_error.h"

#include <QCoro/QCoroAbstractSocket>
#include <QCoro/QCoroIODevice>
#include <QTcpSocket>

namespace {
// The spooler shows this as the document's name in its queue.
const QString jobName = QStringLiteral("Tarvico");
} // namespace

// ---- network -------------------------------------------------------------------------------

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
    _socket = std::make_unique<QTcpSocket>();
    QTcpSocket *socket = _socket.get();
    // A refused connection fails at once; one that goes unanswered, at the time-out.
    SignalRace race;
    race.on(socket, &QTcpSocket::connected, 0);
    race.on(socket, &QTcpSocket::errorOccurred, 1);
    socket->connectToHost(_ip, quint16(_port));
    const bool connected = co_await race.wait(_timeout) == 0;
    if (!connected && _socket.get() == socket)
        socket->abort();
    co_return connected;
}

QCoro::Task<> NetworkPrinterConnection::printTicket(QByteArray bytes)
{
    const QString semImpressora = QStringLiteral("Não foi possível conectar à impressora %1:%2.").arg(_ip).arg(_port);
    const auto falhaEnvio = [this](const QString &error) {
        return AppError(QStringLiteral("Erro ao enviar à impressora %1:%2: %3").arg(_ip).arg(_port).arg(error));
    };
    const bool conectado = co_await connect();
    if (!conectado)
        throw AppError(semImpressora);
    QTcpSocket *socket = _socket.get();
    // A receipt printer takes the job in silence and ends the link only after the client has
    // ended it. Whatever answers, or ends the link first, is no printer that took the job.
    bool respondeu = false;
    if (socket->write(bytes) != bytes.size())
        throw falhaEnvio(socket->errorString());
    // Every wait is for an event that comes in any case: a byte taken, the link ended, or the
    // time-out of a peer that takes nothing more.
    while (socket->bytesToWrite() > 0 && socket->state() == QAbstractSocket::ConnectedState) {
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
    if (socket->state() != QAbstractSocket::ConnectedState) {
        const QString error = socket->errorString();
        socket->abort();
        throw falhaEnvio(error);
    }

    // Everything is handed over. A peer that has answered or ended the link by now did not
    // take the job; otherwise the sending half is ended, and the peer, having read it all, ends
    // the link in turn (a peer that keeps it open is left at the time-out).
    const bool calado = socket->bytesAvailable() == 0
        && SocketEnd::peerSoFar(socket->socketDescriptor()) == SocketEnd::Peer::silent;
    if (!calado) {
        socket->abort();
        throw AppError(semImpressora);
    }
    SocketEnd::endSending(socket->socketDescriptor());
    if (socket->state() == QAbstractSocket::ConnectedState) {
        SignalRace fim;
        fim.on(socket, &QTcpSocket::disconnected, 0);
        fim.on(socket, &QTcpSocket::errorOccurred, 0);
        QObject::connect(socket, &QTcpSocket::readyRead, &fim, [&respondeu, socket] {
            respondeu = true;
            socket->readAll();
        });
        co_await fim.wait(_timeout);
    }
    respondeu = respondeu || socket->bytesAvailable() > 0;
    socket->readAll(); // nothing unread left behind, so that closing does not reset the link
    co_await disconnect();
    if (respondeu)
        throw AppError(semImpressora);
}

QCoro::Task<> NetworkPrinterConnection::disconnect()
{
    if (!_socket || _socket->state() == QAbstractSocket::UnconnectedState)
        co_return;
    QTcpSocket *socket = _socket.get();
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState) {
        const bool closed = co_await qCoro(socket).waitForDisconnected(_timeout);
        if (!closed)
            socket->abort();
    }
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
