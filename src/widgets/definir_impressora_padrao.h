#pragma once

#include "models/impressora.h"
#include "platform/bluetooth_classic_serial.h"
#include "widgets/modal_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <memory>

class QComboBox;
class QLineEdit;
class QTabWidget;
class QVBoxLayout;
class ThermalPrinterService;

// The sheet in which the user finds a receipt printer (network, USB, paired Bluetooth),
// prints a test receipt on it and saves it as this computer's default printer.
class DefinirImpressoraPadrao : public ModalDialog
{
    Q_OBJECT
public:
    // Opens the sheet over the caller's screen and returns at once.
    static void show(QWidget *context);

    explicit DefinirImpressoraPadrao(QWidget *context);
    ~DefinirImpressoraPadrao() override;

    // The built-in sample receipt: a one-page PDF 80 mm wide, as base64 text.
    static QString amostraReciboBase64();

    ProtocoloImpressora protocolo() const { return _protocolo; }
    PaperSize paperSize() const { return _paperSize; }
    const QList<PrinterData> &usbPrinters() const { return _usbPrinters; }
    const QList<PrinterData> &pairedDevices() const { return _pairedDevices; }
    // The network printer of the "Wi-fi" tab as its fields hold it now.
    std::shared_ptr<WifiImpressora> networkPrinter() const;

    QCoro::Task<> startScanEscPos();
    void stopScanEscPos();
    QCoro::Task<> startScanEscPosBluetooth();
    QCoro::Task<> _handlePrint(PrinterData printer);

private:
    QWidget *networkPage();
    QWidget *usbBluePage();
    QWidget *bluePage();
    QWidget *configImpressao();
    QWidget *printerCard(const PrinterData &printer, QWidget *parent);
    void redraw();
    void cancelSubscription();

    QCoro::Task<> _testNetwork();
    QCoro::Task<> _salvarNetwork();
    QCoro::Task<> _salvarPrinter(PrinterData printer);
    // Hands the record to the application state and says so; a failure is shown.
    QCoro::Task<> _definirPadrao(std::shared_ptr<Impressora> impressora);

    BluetoothClassicPlugin _bluetoothClassic;
    ThermalPrinterService &_thermalPrinter;
    ProtocoloImpressora _protocolo = ProtocoloImpressora::escpos;
    PaperSize _paperSize = 3;
    QString _ip = QStringLiteral("192.168.0.100");
    QString _porta = QStringLiteral("9100");
    QList<PrinterData> _usbPrinters;
    QList<PrinterData> _pairedDevices;
    QMetaObject::Connection _subscription;

    QTabWidget *_tabs = nullptr;
    QList<QComboBox *> _protocoloBoxes;
    QList<QComboBox *> _papelBoxes;
    QVBoxLayout *_usbList = nullptr;
    QVBoxLayout *_blueList = nullptr;
};
