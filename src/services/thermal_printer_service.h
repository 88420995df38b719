#pragma once

#include "models/impressora.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class BleTransport;
class QTcpSocket;
class RawSpooler;

// A raw TCP link to a network receipt printer (port 9100 by default).
class NetworkPrinterConnection
{
public:
    NetworkPrinterConnection(QString ip, int port, std::chrono::milliseconds timeout);
    ~NetworkPrinterConnection();

    // Opens the link; false when the printer cannot be reached within the time-out. While a link
    // to the same printer let go of before is still ending (the printer may still be printing
    // what came over it), a refused or unanswered link is tried again when that one ends, its
    // time-out counted from then.
    QCoro::Task<bool> connect();
    // Writes the ticket, first opening the link again when it is not open, and ends once the
    // system has taken every byte, without waiting for the printer; the link then closes on its
    // own, after the bytes. What the printer sends is read and dropped. Throws AppError when the
    // printer cannot be reached, or the link breaks or takes nothing more for the time-out before
    // every byte was taken.
    QCoro::Task<> printTicket(QByteArray bytes);
    // Closes the link after what is queued on it, without waiting; nothing when it is not open.
    QCoro::Task<> disconnect();

    QString ip() const { return _ip; }
    int port() const { return _port; }

private:
    QString _ip;
    int _port;
    std::chrono::milliseconds _timeout;
    std::unique_ptr<QTcpSocket> _socket;
};

// The thermal-printer service: one instance for the run, shared by the print services and
// the default-printer dialog. Finds printers (USB ones through the spooler, Bluetooth LE
// ones by radio), keeps the lists it found, and writes bytes to USB and Bluetooth LE printers.
class ThermalPrinterService : public QObject
{
    Q_OBJECT
public:
    static ThermalPrinterService &instance();

    // Starts a search for printers of these connection types (usb, bluetooth) and returns
    // once it runs: the USB list is read whole; Bluetooth LE devices keep coming while the
    // radio searches. Every change sends the whole list on printersChanged(). Throws
    // AppError when the spooler cannot be asked.
    QCoro::Task<> getPrinters(QList<ConnectionTypeImpressora> connectionTypes);
    // Stops the radio search; the lists found stay.
    void stopScan();
    // The printers found so far, USB ones first.
    QList<PrinterData> printers() const;
    // Delivers the list found so far (when a search has run) at once, then every new list,
    // until the returned connection is broken or `context` is destroyed.
    QMetaObject::Connection subscribe(QObject *context, std::function<void(const QList<PrinterData> &)> receiver);

    // Opens the link to a Bluetooth LE printer; true for a USB printer, whose spooler needs none.
    QCoro::Task<bool> connectPrinter(PrinterData printer);
    // Writes the bytes: a USB printer gets them as one raw job of the spooler's printer
    // `name`; a Bluetooth LE printer on its link at `address`, as long data when asked.
    // Throws AppError when the bytes were not taken.
    QCoro::Task<> printData(PrinterData printer, QByteArray bytes, bool longData = false);

    // Seams: the spooler and the Bluetooth LE transport (null gives the real ones back).
    void setSpooler(std::shared_ptr<RawSpooler> spooler);
    void setBleTransport(std::shared_ptr<BleTransport> transport);
    // Forgets the lists and gives the real seams back.
    void resetForTesting();

Q_SIGNALS:
    void printersChanged(const QList<PrinterData> &printers);

private:
    ThermalPrinterService();
    RawSpooler &spooler();
    BleTransport &ble();
    void publish();
    void bleDeviceFound(const PrinterData &printer);

    std::shared_ptr<RawSpooler> _spooler;
    std::shared_ptr<BleTransport> _ble;
    QMetaObject::Connection _bleFound;
    QList<PrinterData> _usb;
    QList<PrinterData> _bluetooth;
    bool _searched = false;
};
