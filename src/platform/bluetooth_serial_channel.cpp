/*
 * Serves the serial channel's calls on top of QtBluetooth's signals, turning each wait for a
 * signal into a co_await with a time limit. invokeMethod picks the operation by name and unpacks
 * its arguments. connectTo leaves an open socket in _socket and send writes to that socket, so a
 * send without an earlier successful connect throws. Listing the devices uses its own discovery
 * agent and does not touch the link.
 */
#include "platform/bluetooth_serial_channel.h"

#include "platform/signal_race.h"
#include "core/app_error.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <QPointer>

using namespace std::chrono_literals;

namespace {
constexpr auto searchTimeout = 20s;
constexpr auto linkTimeout = 15s;
} // namespace

BluetoothSerialChannel::BluetoothSerialChannel() = default;
BluetoothSerialChannel::~BluetoothSerialChannel() = default;

QString BluetoothSerialChannel::channelName()
{
    return QStringLiteral("pontessa/bluetooth_serial");
}

QCoro::Task<QVariant> BluetoothSerialChannel::invokeMethod(QString method, QVariant arguments)
{
    // Arguments that are not a map give an empty one, and a missing key an empty value; a
    // "connect" without an address therefore ends as false in connectTo.
    const QVariantMap args = arguments.toMap();
    if (method == QLatin1String("getPairedDevices"))
        co_return co_await pairedDevices();
    if (method == QLatin1String("connect"))
        co_return co_await connectTo(args.value(QStringLiteral("address")).toString());
    if (method == QLatin1String("sendData"))
        co_return co_await send(args.value(QStringLiteral("data")).toByteArray());
    throw AppError(missingNativeSideText(method, channelName()));
}

QCoro::Task<QVariant> BluetoothSerialChannel::pairedDevices()
{
    QBluetoothLocalDevice local;
    if (!local.isValid())
        throw AppError(QStringLiteral("Nenhum adaptador Bluetooth disponível neste computador."));

    // The stack reports the devices it already knows (the paired ones among them) as it searches.
    QBluetoothDeviceDiscoveryAgent agent;
    // The signals are hooked up before start(), so one emitted early is not missed. Outcome 1 is
    // the error; any other goes on with the devices the agent has gathered by then.
    SignalRace race;
    race.on(&agent, &QBluetoothDeviceDiscoveryAgent::finished, 0);
    race.on(&agent, &QBluetoothDeviceDiscoveryAgent::canceled, 0);
    race.on(&agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, 1);
    agent.start(QBluetoothDeviceDiscoveryAgent::ClassicMethod);
    const auto outcome = co_await race.wait(searchTimeout);
    if (outcome == 1)
        throw AppError(QStringLiteral("Erro ao listar os dispositivos Bluetooth: ") + agent.errorString());
    // Ends a search that may still be running when the wait is over.
    agent.stop();

    QVariantList devices;
    for (const QBluetoothDeviceInfo &info : agent.discoveredDevices()) {
        if (local.pairingStatus(info.address()) == QBluetoothLocalDevice::Unpaired)
            continue;
        QVariantMap device;
        // The key is left out for a nameless device, which lets BluetoothDevice::fromMap put in
        // its default name.
        if (!info.name().isEmpty())
            device.insert(QStringLiteral("name"), info.name());
        device.insert(QStringLiteral("address"), info.address().toString());
        devices.append(device);
    }
    co_return devices;
}

QCoro::Task<QVariant> BluetoothSerialChannel::connectTo(QString address)
{
    const QBluetoothAddress bt(address);
    if (bt.isNull())
        co_return false;
    // The old link is dropped before the new attempt, so a failed connect leaves no link at all.
    // An address that does not parse has already returned above and leaves the old link open.
    _socket.reset();
    auto socket = std::make_unique<QBluetoothSocket>(QBluetoothServiceInfo::RfcommProtocol);
    SignalRace race;
    race.on(socket.get(), &QBluetoothSocket::connected, 0);
    race.on(socket.get(), &QBluetoothSocket::errorOccurred, 1);
    socket->connectToService(bt, QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
    const auto outcome = co_await race.wait(linkTimeout);
    if (outcome != 0)
        co_return false;
    // Only a connected socket reaches the member; on the failure path the local unique_ptr
    // destroys it.
    _socket = std::move(socket);
    co_return true;
}

QCoro::Task<QVariant> BluetoothSerialChannel::send(QByteArray data)
{
    if (!_socket || _socket->state() != QBluetoothSocket::SocketState::ConnectedState)
        throw AppError(QStringLiteral("Nenhuma conexão Bluetooth aberta com a impressora."));
    // While send is suspended, another connectTo may reset _socket and destroy the object. The
    // QPointer then turns null, which is checked after each wait before the socket is used again.
    QPointer<QBluetoothSocket> socket = _socket.get();
    if (socket->write(data) != data.size())
        throw AppError(QStringLiteral("Erro ao enviar à impressora Bluetooth: ") + socket->errorString());
    // write() may only have queued the bytes, so the call completes once the queue is empty. Each
    // pass has a new race, so the 15 seconds limit one wait for progress, not the whole transfer.
    while (socket->bytesToWrite() > 0) {
        SignalRace race;
        race.on(socket.data(), &QBluetoothSocket::bytesWritten, 0);
        race.on(socket.data(), &QBluetoothSocket::errorOccurred, 1);
        race.on(socket.data(), &QBluetoothSocket::disconnected, 1);
        const auto outcome = co_await race.wait(linkTimeout);
        if (!socket)
            throw AppError(QStringLiteral("A conexão Bluetooth com a impressora foi fechada durante o envio."));
        if (outcome != 0)
            throw AppError(QStringLiteral("Erro ao enviar à impressora Bluetooth: ") + socket->errorString());
    }
    co_return QVariant();
}
