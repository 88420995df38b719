#pragma once

#include "platform/method_channel.h"

#include <memory>

class QBluetoothSocket;

// The native side of the classic Bluetooth serial channel, on QtBluetooth: lists the paired
// devices, opens an RFCOMM link with the serial port profile and writes to it.
// Calls: "getPairedDevices" → list of {"name", "address"}; "connect" {"address"} → bool;
// "sendData" {"data": bytes} → none, written to the link of the last successful "connect".
class BluetoothSerialChannel : public MethodChannel
{
public:
    BluetoothSerialChannel();
    ~BluetoothSerialChannel() override;
    static QString channelName();
    QString name() const override { return channelName(); }
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) override;

private:
    QCoro::Task<QVariant> pairedDevices();
    QCoro::Task<QVariant> connectTo(QString address);
    QCoro::Task<QVariant> send(QByteArray data);

    std::unique_ptr<QBluetoothSocket> _socket;
};
