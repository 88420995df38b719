#pragma once

#include "models/impressora.h"
#include "pontessa/bluetooth_classic_plugin.h"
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
    ThermalPrinterService &_thermalPrinter = ThermalPrinterService::instance();
};

class WifiEscPosPrinterService : public PrinterService
{
public:
    explicit WifiEscPosPrinterService(std::shared_ptr<const WifiImpressora> impressora);
    QCoro::Task<bool> connect() override;
    QCoro::Task<> printBase64Pdf(QString base64Pdf) override;
    QCoro::Task<> disconnect() override;
    std::shared_ptr<const Impressora> impressora() const override { return _impressora; }

private:
    std::shared_ptr<const WifiImpressora> _impressora;
    std::unique_ptr<NetworkPrinterConnection> _connection;
};

class WifiZplPrinterService : public PrinterService
{
public:
    explicit WifiZplPrinterService(std::shared_ptr<const WifiImpressora> impressora);
    QCoro::Task<bool> connect() override;
    QCoro::Task<> printBase64Pdf(QString base64Pdf) override;
    QCoro::Task<> disconnect() override;
    std::shared_ptr<const Impressora> impressora() const override { return _impressora; }

private:
    std::shared_ptr<const WifiImpressora> _impressora;
    std::unique_ptr<NetworkPrinterConnection> _connection;
};

class BluetoothEscPosPrinterService : public PrinterService
{
public:
    explicit BluetoothEscPosPrinterService(std::shared_ptr<const BluetoothImpressora> impressora);
    QCoro::Task<bool> connect() override;
    QCoro::Task<> printBase64Pdf(QString base64Pdf) override;
    QCoro::Task<> disconnect() override;
    std::shared_ptr<const Impressora> impressora() const override { return _impressora; }

private:
    std::shared_ptr<const BluetoothImpressora> _impressora;
    BluetoothClassicPlugin _bluetoothClassic;
};

class BluetoothZplPrinterService : public PrinterService
{
public:
    // Bytes per Bluetooth LE write, and the pause after each.
    static constexpr int pieceSize = 244;
    static constexpr std::chrono::milliseconds pieceGap{50};

    explicit BluetoothZplPrinterService(std::shared_ptr<const BluetoothImpressora> impressora);
    QCoro::Task<bool> connect() override;
    QCoro::Task<> printBase64Pdf(QString base64Pdf) override;
    QCoro::Task<> disconnect() override;
    std::shared_ptr<const Impressora> impressora() const override { return _impressora; }

    // Sends the bytes in pieces of pieceSize, each followed by a pause of pieceGap.
    QCoro::Task<> sendInPieces(QByteArray bytes);

private:
    PrinterData printer() const;
    std::shared_ptr<const BluetoothImpressora> _impressora;
};

class UsbEscPosPrinterService : public PrinterService
{
public:
    explicit UsbEscPosPrinterService(std::shared_ptr<const UsbImpressora> impressora);
    QCoro::Task<bool> connect() override;
    QCoro::Task<> printBase64Pdf(QString base64Pdf) override;
    QCoro::Task<> disconnect() override;
    std::shared_ptr<const Impressora> impressora() const override { return _impressora; }

private:
    std::shared_ptr<const UsbImpressora> _impressora;
};

class UsbZplPrinterService : public PrinterService
{
public:
    explicit UsbZplPrinterService(std::shared_ptr<const UsbImpressora> impressora);
    QCoro::Task<bool> connect() override;
    QCoro::Task<> printBase64Pdf(QString base64Pdf) override;
    QCoro::Task<> disconnect() override;
    std::shared_ptr<const Impressora> impressora() const override { return _impressora; }

private:
    std::shared_ptr<const UsbImpressora> _impressora;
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
