#pragma once

#include "models/impressora.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

// Bluetooth LE printers: finding them, opening a link, writing to their write characteristic.
// The real one speaks QtBluetooth; tests install a transport that records the writes.
class BleTransport : public QObject
{
    Q_OBJECT
public:
    // Starts looking for LE devices; each one is reported by deviceFound().
    virtual void startScan() = 0;
    virtual void stopScan() = 0;
    // Opens the link to the device and finds a characteristic that takes writes. False when
    // the device cannot be reached or offers none.
    virtual QCoro::Task<bool> connectTo(QString address) = 0;
    // Writes the bytes to the connected device; as long data, the write is acknowledged and
    // may exceed one packet. Throws AppError when the device is not connected or refuses.
    virtual QCoro::Task<> write(QString address, QByteArray data, bool longData) = 0;

Q_SIGNALS:
    void deviceFound(const PrinterData &printer);
};

// QtBluetooth's LE central role.
std::unique_ptr<BleTransport> makeQtBleTransport();
