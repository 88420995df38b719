/*
 * Finds Bluetooth LE devices and sends bytes to them through Qt's low-energy classes. A scan emits
 * deviceFound for each LE device; connectTo opens a link and stores it in _links under the
 * address, and write looks it up there, so connecting must come first. Each wait is a SignalRace
 * in which 0 marks the awaited signal and 1 an error.
 */
#include "platform/ble_transport.h"

#include "platform/signal_race.h"
#include "core/app_error.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QDebug>
#include <QHash>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QPointer>

namespace {

using namespace std::chrono_literals;
// Applies to each wait separately, not to a whole connection: connecting, listing the services and
// reading the details of each service get up to 15 seconds apiece.
constexpr auto linkTimeout = 15s;

// An open link: the controller, the service and the characteristic that takes writes.
struct Link
{
    // Members are destroyed in reverse order, so the service goes before the controller that
    // created it. Keep the controller declared first.
    std::unique_ptr<QLowEnergyController> controller;
    std::unique_ptr<QLowEnergyService> service;
    QLowEnergyCharacteristic characteristic;
};

// Either kind of write will do; the write method later picks the mode from the same properties.
bool takesWrites(const QLowEnergyCharacteristic &c)
{
    return c.properties() & (QLowEnergyCharacteristic::Write | QLowEnergyCharacteristic::WriteNoResponse);
}

class QtBleTransport : public BleTransport
{
public:
    void startScan() override
    {
        // The agent is created on the first scan and reused, so its signals are connected once and
        // a repeated scan does not report each device twice.
        if (!_agent) {
            _agent = std::make_unique<QBluetoothDeviceDiscoveryAgent>();
            QObject::connect(_agent.get(), &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
                             [this](const QBluetoothDeviceInfo &info) {
                                 if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration))
                                     return;
                                 PrinterData printer;
                                 // Some platforms, such as macOS, hide the hardware address and
                                 // identify a device by a UUID instead.
                                 printer.address = info.address().isNull() ? info.deviceUuid().toString()
                                                                           : info.address().toString();
                                 printer.name = info.name();
                                 printer.connectionType = ConnectionTypeImpressora::bluetooth;
                                 printer.isConnected = _links.contains(printer.address);
                                 Q_EMIT deviceFound(printer);
                             });
            QObject::connect(_agent.get(), &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
                             [this](QBluetoothDeviceDiscoveryAgent::Error) {
                                 qDebug().noquote() << QStringLiteral("Busca Bluetooth LE: ") + _agent->errorString();
                             });
        }
        _agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    }

    void stopScan() override
    {
        if (_agent && _agent->isActive())
            _agent->stop();
    }

    // Connects, lists the services, then looks for a characteristic that takes writes. Failures
    // come back as false, and a link enters _links only once it is complete.
    QCoro::Task<bool> connectTo(QString address) override
    {
        QPointer<QtBleTransport> self(this);
        const QBluetoothAddress bt(address);
        if (bt.isNull())
            co_return false;
        // Drops an earlier link to the same address first; a write still using it keeps it alive
        // through its own shared pointer.
        _links.remove(address);

        auto link = std::make_shared<Link>();
        link->controller.reset(QLowEnergyController::createCentral(QBluetoothDeviceInfo(bt, QString(), 0)));
        {
            SignalRace race;
            race.on(link->controller.get(), &QLowEnergyController::connected, 0);
            race.on(link->controller.get(), &QLowEnergyController::errorOccurred, 1);
            // Started only after both signals are connected, so that an early answer cannot be
            // missed.
            link->controller->connectToDevice();
            const auto ligou = co_await race.wait(linkTimeout);
            // The transport may have been destroyed during the wait, so self is tested after every
            // wait before members are used.
            if (ligou != 0 || !self)
                co_return false;
        }
        {
            SignalRace race;
            race.on(link->controller.get(), &QLowEnergyController::discoveryFinished, 0);
            race.on(link->controller.get(), &QLowEnergyController::errorOccurred, 1);
            link->controller->discoverServices();
            const auto descobriu = co_await race.wait(linkTimeout);
            if (descobriu != 0 || !self)
                co_return false;
        }
        // The first service with a writable characteristic wins. One that cannot be created or
        // whose details fail is passed over: if the first fails and the second has no writable
        // characteristic, the third is still tried.
        for (const QBluetoothUuid &uuid : link->controller->services()) {
            std::unique_ptr<QLowEnergyService> service(link->controller->createServiceObject(uuid));
            if (!service)
                continue;
            SignalRace race;
            QObject::connect(service.get(), &QLowEnergyService::stateChanged, &race,
                             [&race](QLowEnergyService::ServiceState state) {
                                 // This signal also fires for intermediate states such as the
                                 // start of discovery, so only the final state settles the race.
                                 if (state == QLowEnergyService::RemoteServiceDiscovered)
                                     race.settle(0);
                             });
            race.on(service.get(), &QLowEnergyService::errorOccurred, 1);
            service->discoverDetails();
            const auto outcome = co_await race.wait(linkTimeout);
            if (!self)
                co_return false;
            if (outcome != 0)
                continue;
            for (const auto &c : service->characteristics()) {
                if (takesWrites(c)) {
                    link->characteristic = c;
                    // Moves the service out of the loop's local variable, which would otherwise
                    // destroy it on return and leave the link without it.
                    link->service = std::move(service);
                    _links.insert(address, link);
                    co_return true;
                }
            }
        }
        link->controller->disconnectFromDevice();
        co_return false;
    }

    QCoro::Task<> write(QString address, QByteArray data, bool longData) override
    {
        // This copy of the shared pointer keeps the link alive across the wait below, even if
        // connectTo removes it from _links meanwhile.
        const auto link = _links.value(address);
        if (!link || link->controller->state() == QLowEnergyController::UnconnectedState)
            throw AppError(QStringLiteral("Impressora Bluetooth %1 não conectada.").arg(address));
        // Long data is always acknowledged; short data only when the characteristic lacks
        // WriteNoResponse. With both properties present, a short write returns at once, without
        // confirmation that it arrived.
        const bool acknowledged = longData || !(link->characteristic.properties() & QLowEnergyCharacteristic::WriteNoResponse);
        if (!acknowledged) {
            link->service->writeCharacteristic(link->characteristic, data, QLowEnergyService::WriteWithoutResponse);
            co_return;
        }
        SignalRace race;
        race.on(link->service.get(), &QLowEnergyService::characteristicWritten, 0);
        race.on(link->service.get(), &QLowEnergyService::errorOccurred, 1);
        link->service->writeCharacteristic(link->characteristic, data, QLowEnergyService::WriteWithResponse);
        const auto escreveu = co_await race.wait(linkTimeout);
        if (escreveu != 0)
            throw AppError(QStringLiteral("Falha ao enviar dados à impressora Bluetooth %1.").arg(address));
    }

private:
    std::unique_ptr<QBluetoothDeviceDiscoveryAgent> _agent;
    QHash<QString, std::shared_ptr<Link>> _links;
};

} // namespace

std::unique_ptr<BleTransport> makeQtBleTransport()
{
    return std::make_unique<QtBleTransport>();
}
