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
class NetworkPrinterLine;
class QTcpSocket;
class RawSpooler;

// A raw TCP link to a network receipt printer (port 9100 by default), one for each print: every
// document goes over a link of its own.
class NetworkPrinterConnection
{
public:
    NetworkPrinterConnection(QString ip, int port, std::chrono::milliseconds timeout);
    ~NetworkPrinterConnection();

    // Opens the link; false when the printer cannot be reached within the time-out. A printer
    // that refuses a link, or leaves it unanswered, while a link to it let go of before is still
    // ending (it may still be printing what came over it) serves one link at a time: it gets no
    // new link until that one has ended, and is tried again for a time-out from then while it
    // refuses, as it listens again a moment after.
    QCoro::Task<bool> connect();
    // Writes the ticket, first opening the link again when it is not open, and ends once the
    // system has taken every byte, without waiting for the printer; the link then closes on its
    // own, after the bytes. What the printer sends is read and dropped. A ticket sent while a
    // link before it to the same printer is still ending is kept until its link ends: when the
    // printer resets it, having thrown it away from its queue, it is sent again in its place.
    // Throws AppError when the printer cannot be reached, when the link breaks or takes nothing
    // more for the time-out before every byte was taken, or when a ticket before this one of the
    // same print was thrown away and not taken when sent again.
    QCoro::Task<> printTicket(QByteArray bytes);
    // Closes the link after what is queued on it, without waiting; nothing when it is not open.
    QCoro::Task<> disconnect();

    QString ip() const { return _ip; }
    int port() const { return _port; }

private:
    friend class NetworkPrinterLine;
    QCoro::Task<bool> open(quint64 order);
    QCoro::Task<bool> send(QByteArray bytes, int number, int sends);
    QCoro::Task<bool> sendAgain(QByteArray bytes, quint64 print, int number, quint64 order, int sends);
    void letGo(const QByteArray *document, int number, int sends);

    QString _ip;
    int _port;
    std::chrono::milliseconds _timeout;
    std::unique_ptr<QTcpSocket> _socket;
    quint64 _print;        // tells this print's documents from those of other prints
    int _documents = 0;    // tickets printed so far
    quint64 _order = 0;    // the place of the open link's document among those to its printer
    bool _beside = false;  // the open link was opened while another to its printer was ending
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
