/*
 * Client half of the classic Bluetooth serial channel: each call becomes a method name, with a map
 * of arguments where it needs one, and the QVariant that a query or connect brings back is checked
 * for type before it turns into a C++ value. A missing or null answer there means an empty list or
 * false, while one of the wrong type throws AppError. No link is held here, so connect has to
 * succeed before sendData has anything to write to.
 */
#include "platform/bluetooth_classic_serial.h"

#include "platform/bluetooth_serial_channel.h"
#include "platform/method_channel.h"
#include "core/app_error.h"

namespace {

// A QVariant without any value and one that has a type but holds null both count as absent.
bool isNone(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// A text entry of the map: its text, `fallback` when missing or null, an error otherwise.
QString textEntry(const QVariantMap &map, const QString &key, const QString &fallback)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd() || isNone(*it))
        return fallback;
    // No conversion is tried: a number 5 under the key throws, although QVariant could turn it
    // into "5".
    if (it->typeId() != QMetaType::QString)
        throw AppError(QStringLiteral("Dispositivo Bluetooth com \"%1\" que não é texto.").arg(key));
    return it->toString();
}

std::shared_ptr<MethodChannel> channel()
{
    // The returned shared_ptr lives until the caller's whole co_await expression ends, which keeps
    // the channel alive while the call is suspended.
    return MethodChannel::named(BluetoothClassicPlugin::channelName());
}

} // namespace

BluetoothDevice BluetoothDevice::fromMap(const QVariant &map)
{
    if (map.typeId() != QMetaType::QVariantMap)
        throw AppError(QStringLiteral("Dispositivo Bluetooth em formato inválido."));
    const QVariantMap m = map.toMap();
    BluetoothDevice device;
    device.name = textEntry(m, QStringLiteral("name"), QStringLiteral("Dispositivo Desconhecido"));
    device.address = textEntry(m, QStringLiteral("address"), QString());
    return device;
}

QString BluetoothDevice::toString() const
{
    return QStringLiteral("BluetoothDevice(name: ") + name + QStringLiteral(", address: ") + address
        + QStringLiteral(")");
}

QString BluetoothDevice::toJson() const
{
    return QStringLiteral("{\"name\": \"") + name + QStringLiteral("\", \"address\": \"") + address
        + QStringLiteral("\"}");
}

QString BluetoothClassicPlugin::channelName()
{
    return BluetoothSerialChannel::channelName();
}

QCoro::Task<QList<BluetoothDevice>> BluetoothClassicPlugin::getPairedDevices()
{
    const QVariant answer = co_await channel()->invokeMethod(QStringLiteral("getPairedDevices"));
    QList<BluetoothDevice> devices;
    if (isNone(answer))
        co_return devices;
    if (answer.typeId() != QMetaType::QVariantList)
        throw AppError(QStringLiteral("Lista de dispositivos Bluetooth em formato inválido."));
    // One malformed entry throws out of the loop, so the caller gets the complete list or an
    // error, not a shortened list.
    for (const QVariant &entry : answer.toList())
        devices.append(BluetoothDevice::fromMap(entry));
    co_return devices;
}

QCoro::Task<bool> BluetoothClassicPlugin::connect(QString address)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("address"), address);
    const QVariant answer = co_await channel()->invokeMethod(QStringLiteral("connect"), arguments);
    if (isNone(answer))
        co_return false;
    if (answer.typeId() != QMetaType::Bool)
        throw AppError(QStringLiteral("Resposta inválida ao conectar ao dispositivo Bluetooth."));
    co_return answer.toBool();
}

QCoro::Task<> BluetoothClassicPlugin::sendData(QByteArray data)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("data"), data);
    // The answer is dropped, so a failed send reaches the caller only as an exception.
    co_await channel()->invokeMethod(QStringLiteral("sendData"), arguments);
}
