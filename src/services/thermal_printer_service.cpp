#include "services/thermal_printer_service.h"

#include "platform/ble_transport.h"
#include "platform/signal_race.h"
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
    const bool conectado = co_await connect();
    if (!conectado)
        throw AppError(QStringLiteral("Não foi possível conectar à impressora %1:%2.").arg(_ip).arg(_port));
    QTcpSocket *socket = _socket.get();
    if (socket->write(bytes) != bytes.size())
        throw AppError(QStringLiteral("Erro ao enviar à impressora %1:%2: %3").arg(_ip).arg(_port).arg(socket->errorString()));
    while (socket->bytesToWrite() > 0) {
        const auto written = co_await qCoro(socket).waitForBytesWritten(_timeout);
        if (!written || socket->state() != QAbstractSocket::ConnectedState) {
            const QString error = socket->errorString();
            socket->abort();
            throw AppError(QStringLiteral("Erro ao enviar à impressora %1:%2: %3").arg(_ip).arg(_port).arg(error));
        }
    }
    co_await disconnect();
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
