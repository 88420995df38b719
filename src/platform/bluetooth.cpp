// The core's side of Bluetooth: QtBluetooth itself is in the Bluetooth module, loaded when a
// Bluetooth printer is first looked for or written to.
#include "core/app_error.h"
#include "modules/bluetooth.h"
#include "platform/ble_transport.h"
#include "platform/bluetooth_serial_channel.h"
#include "platform/modules.h"

#include <QDebug>

namespace {

// Null (the reason in error) when the module cannot be had.
const BluetoothModule::Table *bluetooth(QString &error)
{
#ifdef TARVICO_LOADABLE_MODULES
    return Modules::table<BluetoothModule::Table>("bluetooth", "tarvico_bluetooth", &error);
#else
    Q_UNUSED(error);
    return &tarvico_bluetooth;
#endif
}

// Without QtBluetooth: no device is ever found and none can be reached.
class NoBleTransport : public BleTransport
{
public:
    void startScan() override {}
    void stopScan() override {}
    QCoro::Task<bool> connectTo(QString) override { co_return false; }
    QCoro::Task<> write(QString address, QByteArray, bool) override
    {
        throw AppError(QStringLiteral("Impressora Bluetooth %1 não conectada.").arg(address));
        co_return;
    }
};

} // namespace

std::unique_ptr<BleTransport> makeQtBleTransport()
{
    QString error;
    if (const auto *table = bluetooth(error))
        return std::unique_ptr<BleTransport>(table->bleTransport());
    qDebug().noquote() << QStringLiteral("Bluetooth indisponível: ") + error;
    return std::make_unique<NoBleTransport>();
}

BluetoothSerialChannel::BluetoothSerialChannel() = default;
BluetoothSerialChannel::~BluetoothSerialChannel() = default;

QString BluetoothSerialChannel::channelName()
{
    return QStringLiteral("pontessa/bluetooth_serial");
}

QCoro::Task<QVariant> BluetoothSerialChannel::invokeMethod(QString method, QVariant arguments)
{
    if (!_native) {
        QString error;
        const auto *table = bluetooth(error);
        if (!table) {
            qDebug().noquote() << QStringLiteral("Bluetooth indisponível: ") + error;
            throw AppError(QStringLiteral("Nenhum adaptador Bluetooth disponível neste computador."));
        }
        _native.reset(table->serialChannel());
    }
    co_return co_await _native->invokeMethod(std::move(method), std::move(arguments));
}
