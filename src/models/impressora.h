#pragma once

#include <QString>
#include <memory>
#include "models/json_read.h"
#include <optional>

enum class ConnectionTypeImpressora { network = 0, bluetooth = 1, usb = 2, embarcada_elgin = 3 };
enum class ProtocoloImpressora { zpl = 0, escpos = 1 };

QString toString(ConnectionTypeImpressora value);
QString toString(ProtocoloImpressora value);

// Paper codes: 1 = 58 mm, 2 = 72 mm, 3 = 80 mm.
using PaperSize = int;

// What the thermal-printer service knows of a USB printer.
struct PrinterData
{
    QString address;
    QString vendorId;
    QString productId;
    QString name;
    ConnectionTypeImpressora connectionType = ConnectionTypeImpressora::usb;
    std::optional<bool> isConnected;
};

// A receipt printer. A plain value: held by the application state and the print services.
class Impressora
{
public:
    virtual ~Impressora() = default;

    ConnectionTypeImpressora conexao;
    ProtocoloImpressora protocolo;
    int dpi = 203;
    PaperSize paperSize = 3;

    // The settings entry "impressoraTermicaPadrao" of this printer, keys in their order.
    virtual nlohmann::ordered_json toJson() const = 0;

    // Reads a settings entry: none for an unknown "type", throws AppError for a broken entry.
    static std::shared_ptr<Impressora> fromJson(const JsonRead::Value &json);

protected:
    Impressora(ConnectionTypeImpressora conexao, ProtocoloImpressora protocolo, PaperSize paperSize)
        : conexao(conexao), protocolo(protocolo), paperSize(paperSize)
    {
    }
    nlohmann::ordered_json commonJson(const char *type) const;
};

class WifiImpressora : public Impressora
{
public:
    WifiImpressora(ProtocoloImpressora protocolo, PaperSize paperSize, QString ip, int porta,
                   std::optional<QString> senha = std::nullopt);
    const QString ip;
    const int porta;
    // Kept in protected storage by whoever saves the entry; the entry itself carries null.
    const std::optional<QString> senha;
    nlohmann::ordered_json toJson() const override;
};

class BluetoothImpressora : public Impressora
{
public:
    BluetoothImpressora(ProtocoloImpressora protocolo, PaperSize paperSize, QString macAddress, QString nomeImpressora);
    const QString macAddress;
    const QString nomeImpressora;
    nlohmann::ordered_json toJson() const override;
};

class UsbImpressora : public Impressora
{
public:
    UsbImpressora(ProtocoloImpressora protocolo, PaperSize paperSize, QString vendorId, QString productId,
                  QString name, QString adress);
    const QString vendorId;
    const QString productId;
    const QString name;
    const QString adress;
    PrinterData printerData() const;
    nlohmann::ordered_json toJson() const override;
};

class ImpressoraEmbarcadaElgin : public Impressora
{
public:
    ImpressoraEmbarcadaElgin();
    nlohmann::ordered_json toJson() const override;
};
