#pragma once

#include "models/impressora.h"
#include "platform/bluetooth_classic_serial.h"
#include "services/thermal_printer_service.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>
#include <memory>

class MethodChannel;

// Prints one document, the base64 text of a PDF, on one receipt printer. Callers call
// connect(), then printBase64Pdf() only when it gave true, then disconnect().
class PrinterService
{
public:
    virtual ~PrinterService() = default;

    virtual QCoro::Task<bool> connect() = 0;
    virtual QCoro::Task<> printBase64Pdf(QString base64Pdf) = 0;
    virtual QCoro::Task<> disconnect() = 0;

    // The printer the service was made for; none for the Elgin terminal's own printer.
    virtual std::shared_ptr<const Impressora> impressora() const = 0;

    // The ESC/POS bit image of the PDF's first page at 200 dpi, followed by the full cut;
    // the cut alone when the PDF has no page. Throws AppError when the PDF cannot be read.
    static QByteArray generatePdfAsEscPosImage(const QString &base64Pdf);
    // The ZPL stored graphic of the PDF's first page at 203 dpi, scaled to the label width of
    // impressora()'s paper code. Throws AppError "Não foi possível gerar a imagem do PDF."
    // when it has no page and "Erro ao converter PDF em imagem." when the page cannot be drawn.
    QString generatePdfAsZplImage(const QString &base64Pdf) const;
    static QString convertImageToHex(const QImage &image);
    static QString _convertImageToZpl(const QImage &image, const QString &hex);

protected:
    // The PDF in the printer's language: the ESC/POS image or the ZPL stored graphic as bytes.
    QByteArray documentBytes(ProtocoloImpressora language, const QString &base64Pdf) const;

    ThermalPrinterService &_thermalPrinter = ThermalPrinterService::instance();
};

// What every service made for one printer record shares: the record it prints on.
template<class Record>
class PrinterServiceFor : public PrinterService
{
public:
    explicit PrinterServiceFor(std::shared_ptr<const Record> impressora) : _impressora(std::move(impressora)) {}
    std::shared_ptr<const Impressora> impressora() const override { return _impressora; }

protected:
    std::shared_ptr<const Record> _impressora;
};

// A printer on the network, reached over TCP at its ip and porta; connect() opens the
// connection that printing needs.
template<ProtocoloImpressora Language>
class WifiPrinterService : public PrinterServiceFor<WifiImpressora>
{
public:
    using PrinterServiceFor::PrinterServiceFor;
    QCoro::Task<bool> connect() override;
    QCoro::Task<> printBase64Pdf(QString base64Pdf) override;
    QCoro::Task<> disconnect() override;

private:
    std::unique_ptr<NetworkPrinterConnection> _connection;
};

// A printer on a USB port, printed on through the system's raw queue; nothing to open or close.
template<ProtocoloImpressora Language>
class UsbPrinterService : public PrinterServiceFor<UsbImpressora>
{
public:
    using PrinterServiceFor::PrinterServiceFor;
    QCoro::Task<bool> connect() override;
    QCoro::Task<> printBase64Pdf(QString base64Pdf) override;
    QCoro::Task<> disconnect() override;
};

extern template class WifiPrinterService<ProtocoloImpressora::escpos>;
extern template class WifiPrinterService<ProtocoloImpressora::zpl>;
extern template class UsbPrinterService<ProtocoloImpressora::escpos>;
extern template class UsbPrinterService<ProtocoloImpressora::zpl>;

using WifiEscPosPrinterService = WifiPrinterService<ProtocoloImpressora::escpos>;
using WifiZplPrinterService = WifiPrinterService<ProtocoloImpressora::zpl>;
using UsbEscPosPrinterService = UsbPrinterService<ProtocoloImpressora::escpos>;
using UsbZplPrinterService = UsbPrinterService<ProtocoloImpressora::zpl>;

// Bluetooth Classic, after the scan and connect permissions are granted.
class BluetoothEscPosPrinterService : public PrinterServiceFor<BluetoothImpressora>
{
public:
    using PrinterServiceFor::PrinterServiceFor;
    QCoro::Task<bool> connect() override;
    QCoro::Task<> printBase64Pdf(QString base64Pdf) override;
    QCoro::Task<> disconnect() override;

private:
    BluetoothClassicPlugin _bluetoothClassic;
};

// Bluetooth LE through the thermal printer service, in small timed pieces.
class BluetoothZplPrinterService : public PrinterServiceFor<BluetoothImpressora>
{
public:
    // Bytes per Bluetooth LE write, and the pause after each.
    static constexpr int pieceSize = 244;
    static constexpr std::chrono::milliseconds pieceGap{50};

    using PrinterServiceFor::PrinterServiceFor;
    QCoro::Task<bool> connect() override;
    QCoro::Task<> printBase64Pdf(QString base64Pdf) override;
    QCoro::Task<> disconnect() override;

    // Sends the bytes in pieces of pieceSize, each followed by a pause of pieceGap.
    QCoro::Task<> sendInPieces(QByteArray bytes);

private:
    PrinterData printer() const;
};

// The built-in printer of an Elgin terminal, reached through the terminal's own channel; it
// takes the PDF itself. A desktop has no such channel: every call fails.
class ImpressoraEmbarcadaElginPrinterService : public PrinterService
{
public:
    static QString channelName();

    ImpressoraEmbarcadaElginPrinterService();
    QCoro::Task<bool> connect() override;
    QCoro::Task<> printBase64Pdf(QString base64Pdf) override;
    QCoro::Task<> disconnect() override;
    std::shared_ptr<const Impressora> impressora() const override { return nullptr; }

private:
    std::shared_ptr<MethodChannel> _channel;
};

class PrinterServiceFactory
{
public:
    // A new service for the printer, by its connection and language. Throws AppError
    // "Tipo de impressora não suportado" when the record's kind does not match its conexao.
    static std::unique_ptr<PrinterService> create(std::shared_ptr<const Impressora> impressora);
};
