#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>

// A Bluetooth device paired with this computer.
struct BluetoothDevice
{
    QString name;
    QString address;

    // "name" as text ("Dispositivo Desconhecido" when missing or null), "address" as text
    // (empty when missing or null). Throws AppError for an entry that is not a map, or a
    // name or address present with another type.
    static BluetoothDevice fromMap(const QVariant &map);

    // Devices are the same device when their addresses are.
    bool operator==(const BluetoothDevice &other) const { return address == other.address; }

    // "BluetoothDevice(name: …, address: …)".
    QString toString() const;
    // {"name": "…", "address": "…"} with the values put in as they are.
    QString toJson() const;
};

// Client of the classic Bluetooth serial plug-in. Holds no state: every instance talks over
// the same channel, whose native side keeps the link.
class BluetoothClassicPlugin
{
public:
    static QString channelName();

    // The paired devices in the order the native side gives them; none gives an empty list.
    QCoro::Task<QList<BluetoothDevice>> getPairedDevices();
    // Opens the serial link; true when it is open (a null answer gives false).
    QCoro::Task<bool> connect(QString address);
    // Sends the bytes over the link of the last successful connect; completes on the answer.
    QCoro::Task<> sendData(QByteArray data);
};
