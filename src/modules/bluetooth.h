#pragma once

#include "modules/module_entry.h"

class BleTransport;
class MethodChannel;

// QtBluetooth, module "bluetooth": the LE transport of the thermal printers
// (platform/ble_transport.h) and the native side of the classic serial channel
// (platform/bluetooth_serial_channel.h). The caller owns what the makers return.
namespace BluetoothModule {

struct Table
{
    int abi;
    BleTransport *(*bleTransport)();
    MethodChannel *(*serialChannel)();
};

BleTransport *makeBleTransport();
MethodChannel *makeSerialChannel();

} // namespace BluetoothModule

TARVICO_MODULE_ENTRY const BluetoothModule::Table tarvico_bluetooth;
