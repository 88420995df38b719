/*
 * Turns the base64 text of a PDF into the bytes a receipt printer takes and delivers them over the
 * network, Bluetooth or USB, or hands the text to a terminal's built-in printer. The factory picks
 * the service from the printer record's connection and language. The services for external
 * printers share documentBytes, which draws the first page as ESC/POS or ZPL, and differ in how
 * they carry the result. The network service holds the connection made by connect(), so printing
 * without that call throws, while the USB service has nothing to open.
 */
#include "services/printer_service.h"

#include "platform/escpos.h"
#include "platform/method_channel.h"
#include "platform/pause_clock.h"
#include "platform/pdf_raster.h"
#include "platform/permissions.h"
#include "platform/zpl.h"
#include "core/app_error.h"
#include "services/file_output.h"

using namespace std::chrono_literals;

namespace {

// Used for every ESC/POS printer; the dpi of the printer record counts only for ZPL.
constexpr int escPosDpi = 200;
constexpr auto networkTimeout = 5s;

QString notConnectedText()
{
    return QStringLiteral("Impressora de rede não conectada: chame connect antes de imprimir.");
}

// The ZPL text as the printer takes it: one byte per character.
QByteArray zplBytes(const QString &zpl)
{
    return zpl.toLatin1();
}

} // namespace

// ---- conversions ---------------------------------------------------------------------------

QByteArray PrinterService::generatePdfAsEscPosImage(const QString &base64Pdf)
{
    const QByteArray pdf = FileOutput::decodeBase64(base64Pdf);
    QByteArray bytes;
    // An empty result means that the PDF has no page, a null image that the page could not be
    // drawn. Only the second is an error here, while the ZPL conversion refuses both.
    if (const auto page = PdfRaster::firstPage(pdf, escPosDpi)) {
        if (page->isNull())
            throw AppError(QStringLiteral("Erro ao converter PDF em imagem."));
        bytes += EscPos::image(*page);
    }
    // Stands outside the condition, so a PDF without pages still gives a cut.
    bytes += EscPos::cut();
    return bytes;
}

QString PrinterService::generatePdfAsZplImage(const QString &base64Pdf) const
{
    const QByteArray pdf = FileOutput::decodeBase64(base64Pdf);
    // A service may have no record, as the Elgin one does; 203 dpi and paper code 3 then stand in
    // for its values.
    const auto record = impressora();
    const int dpi = record ? record->dpi : 203;
    const int labelWidth = Zpl::labelWidthDots(record ? record->paperSize : 3, dpi);

    const auto page = PdfRaster::firstPage(pdf, dpi);
    if (!page)
        throw AppError(QStringLiteral("Não foi possível gerar a imagem do PDF."));
    // The width check also protects the division below.
    if (page->isNull() || page->width() <= 0)
        throw AppError(QStringLiteral("Erro ao converter PDF em imagem."));
    // Keeps the page's proportions at the label's width: a page of 1000 x 1500 dots on a label 600
    // wide becomes 900 high. The double keeps the fraction until qRound.
    const int height = qRound(double(page->height()) * labelWidth / page->width());
    // The height already holds the proportions, so the aspect ratio need not be kept again. The
    // fast transformation picks existing pixels and does not blend neighbours into new greys.
    const QImage label = page->scaled(labelWidth, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The hex and the dimensions must come from the same image, since the stored graphic declares
    // the size of the data it carries.
    return _convertImageToZpl(label, convertImageToHex(label));
}

QString PrinterService::convertImageToHex(const QImage &image)
{
    return Zpl::imageToHex(image);
}

QString PrinterService::_convertImageToZpl(const QImage &image, const QString &hex)
{
    return Zpl::storedGraphic(image.width(), image.height(), hex);
}

QByteArray PrinterService::documentBytes(ProtocoloImpressora language, const QString &base64Pdf) const
{
    // Any language other than ZPL is printed as ESC/POS. Only the ZPL branch reads the printer
    // record, which is why this method is not static.
    if (language == ProtocoloImpressora::zpl)
        return zplBytes(generatePdfAsZplImage(base64Pdf));
    return generatePdfAsEscPosImage(base64Pdf);
}

// ---- network -------------------------------------------------------------------------------

template<ProtocoloImpressora Language>
QCoro::Task<bool> WifiPrinterService<Language>::connect()
{
    // Each call replaces the previous connection object. A set _connection shows only that
    // connect() was called; whether it succeeded is told by the returned value.
    _connection = std::make_unique<NetworkPrinterConnection>(_impressora->ip, _impressora->porta, networkTimeout);
    co_return co_await _connection->connect();
}

template<ProtocoloImpressora Language>
QCoro::Task<> WifiPrinterService<Language>::printBase64Pdf(QString base64Pdf)
{
    // Checked before the conversion, so a forgotten connect() fails without drawing the page.
    if (!_connection)
        throw AppError(notConnectedText());
    const QByteArray bytes = documentBytes(Language, base64Pdf);
    co_await _connection->printTicket(bytes);
}

// The ESC/POS printer keeps its connection; only the ZPL one is closed, and it must have been opened.
template<ProtocoloImpressora Language>
QCoro::Task<> WifiPrinterService<Language>::disconnect()
{
    // Decided at compile time, so the ESC/POS variant contains neither the check nor the call. Its
    // connection object lives until the next connect() or the end of the service.
    if constexpr (Language == ProtocoloImpressora::zpl) {
        if (!_connection)
            throw AppError(notConnectedText());
        co_await _connection->disconnect();
    }
    co_return;
}

// The member definitions are in this file and the header declares these instantiations extern, so
// a further language needs a line in both places.
template class WifiPrinterService<ProtocoloImpressora::escpos>;
template class WifiPrinterService<ProtocoloImpressora::zpl>;

// ---- Bluetooth -----------------------------------------------------------------------------

QCoro::Task<bool> BluetoothEscPosPrinterService::connect()
{
    const QList<Permission> needed{Permission::bluetoothScan, Permission::bluetoothConnect};
    const bool permitido = co_await PermissionService::requestAll(needed);
    // A refused permission is answered with false, not an exception, and no connection is tried.
    if (!permitido)
        co_return false;
    co_return co_await _bluetoothClassic.connect(_impressora->macAddress);
}

QCoro::Task<> BluetoothEscPosPrinterService::printBase64Pdf(QString base64Pdf)
{
    const QByteArray bytes = documentBytes(ProtocoloImpressora::escpos, base64Pdf);
    co_await _bluetoothClassic.sendData(bytes);
}

QCoro::Task<> BluetoothEscPosPrinterService::disconnect()
{
    co_return;
}

// Built from the record on each call, so connecting and printing address the same device.
PrinterData BluetoothZplPrinterService::printer() const
{
    PrinterData printer;
    printer.address = _impressora->macAddress;
    printer.name = _impressora->nomeImpressora;
    printer.connectionType = ConnectionTypeImpressora::bluetooth;
    return printer;
}

QCoro::Task<bool> BluetoothZplPrinterService::connect()
{
    co_return co_await _thermalPrinter.connectPrinter(printer());
}

QCoro::Task<> BluetoothZplPrinterService::printBase64Pdf(QString base64Pdf)
{
    const QByteArray bytes = documentBytes(ProtocoloImpressora::zpl, base64Pdf);
    co_await sendInPieces(bytes);
}

QCoro::Task<> BluetoothZplPrinterService::sendInPieces(QByteArray bytes)
{
    const PrinterData target = printer();
    // 600 bytes go out as 244, 244 and 112, since mid() stops at the end of the data; an empty
    // array sends nothing. Each write and its pause are awaited before the next piece, which keeps
    // the order, and the last piece is followed by a pause too.
    for (qsizetype start = 0; start < bytes.size(); start += pieceSize) {
        const QByteArray piece = bytes.mid(start, pieceSize);
        co_await _thermalPrinter.printData(target, piece, true);
        co_await PauseClock::instance().pause(pieceGap);
    }
}

QCoro::Task<> BluetoothZplPrinterService::disconnect()
{
    co_return;
}

// ---- USB -----------------------------------------------------------------------------------

template<ProtocoloImpressora Language>
QCoro::Task<bool> UsbPrinterService<Language>::connect()
{
    // Answers true without touching the printer, so a printer problem can only show when printing.
    co_return true;
}

template<ProtocoloImpressora Language>
QCoro::Task<> UsbPrinterService<Language>::printBase64Pdf(QString base64Pdf)
{
    const QByteArray bytes = documentBytes(Language, base64Pdf);
    co_await _thermalPrinter.printData(_impressora->printerData(), bytes);
}

template<ProtocoloImpressora Language>
QCoro::Task<> UsbPrinterService<Language>::disconnect()
{
    co_return;
}

template class UsbPrinterService<ProtocoloImpressora::escpos>;
template class UsbPrinterService<ProtocoloImpressora::zpl>;

// ---- Elgin terminal ------------------------------------------------------------------------

QString ImpressoraEmbarcadaElginPrinterService::channelName()
{
    return QStringLiteral("elgin/impressora_embarcada");
}

ImpressoraEmbarcadaElginPrinterService::ImpressoraEmbarcadaElginPrinterService()
    : _channel(MethodChannel::named(channelName()))
{
}

QCoro::Task<bool> ImpressoraEmbarcadaElginPrinterService::connect()
{
    const QVariant answer = co_await _channel->invokeMethod(QStringLiteral("printerInternalImpStart"));
    // QVariant would convert numbers and strings to bool as well, and a missing answer to false;
    // the type check turns those into an error.
    if (answer.typeId() != QMetaType::Bool)
        throw AppError(QStringLiteral("Resposta inválida da impressora embarcada ao iniciar."));
    co_return answer.toBool();
}

QCoro::Task<> ImpressoraEmbarcadaElginPrinterService::printBase64Pdf(QString base64Pdf)
{
    QVariantMap arguments;
    // The text goes on undecoded, so documentBytes and the record's language play no part here.
    arguments.insert(QStringLiteral("base64"), base64Pdf);
    co_await _channel->invokeMethod(QStringLiteral("imprimeImagemBase64"), arguments);
}

QCoro::Task<> ImpressoraEmbarcadaElginPrinterService::disconnect()
{
    co_await _channel->invokeMethod(QStringLiteral("printerStop"));
}

// ---- factory -------------------------------------------------------------------------------

std::unique_ptr<PrinterService> PrinterServiceFactory::create(std::shared_ptr<const Impressora> impressora)
{
    // One error serves a null record, a record whose class does not fit its conexao, and a
    // connection value outside the cases.
    const auto unsupported = [] { return AppError(QStringLiteral("Tipo de impressora não suportado")); };
    if (!impressora)
        throw unsupported();
    const bool zpl = impressora->protocolo == ProtocoloImpressora::zpl;
    switch (impressora->conexao) {
    case ConnectionTypeImpressora::network:
        // The cast checks that the record's class agrees with conexao; when it does not, the break
        // leads to the final throw. The cast pointer shares ownership, so the service keeps the
        // record alive.
        if (auto wifi = std::dynamic_pointer_cast<const WifiImpressora>(impressora)) {
            if (zpl)
                return std::make_unique<WifiZplPrinterService>(wifi);
            return std::make_unique<WifiEscPosPrinterService>(wifi);
        }
        break;
    case ConnectionTypeImpressora::bluetooth:
        if (auto bluetooth = std::dynamic_pointer_cast<const BluetoothImpressora>(impressora)) {
            if (zpl)
                return std::make_unique<BluetoothZplPrinterService>(bluetooth);
            return std::make_unique<BluetoothEscPosPrinterService>(bluetooth);
        }
        break;
    case ConnectionTypeImpressora::usb:
        if (auto usb = std::dynamic_pointer_cast<const UsbImpressora>(impressora)) {
            if (zpl)
                return std::make_unique<UsbZplPrinterService>(usb);
            return std::make_unique<UsbEscPosPrinterService>(usb);
        }
        break;
    case ConnectionTypeImpressora::embarcada_elgin:
        // Only the record's class matters: the service is built without the record, and its
        // language is ignored.
        if (std::dynamic_pointer_cast<const ImpressoraEmbarcadaElgin>(impressora))
            return std::make_unique<ImpressoraEmbarcadaElginPrinterService>();
        break;
    }
    throw unsupported();
}
