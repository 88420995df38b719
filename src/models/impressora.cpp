/*
 * Saves the configured thermal printer as JSON and rebuilds it. Each toJson writes a "type" name,
 * and Impressora::fromJson picks the class from that name, so the two must agree on it and on key
 * spellings such as "paperSizer" and "adress". The connection kind may be written too but is not
 * read back: each class's constructor sets it.
 */
#include "models/impressora.h"

#include "models/json_read.h"

using namespace JsonRead;

QString toString(ConnectionTypeImpressora value)
{
    static const char *names[] = {"network", "bluetooth", "usb", "embarcada_elgin"};
    // The enumerator's number is the index, unchecked, so the table must keep the enum's order and
    // gain an entry with each new enumerator; 2 gives "ConnectionTypeImpressora.usb".
    return QStringLiteral("ConnectionTypeImpressora.") + QLatin1String(names[int(value)]);
}

QString toString(ProtocoloImpressora value)
{
    return QStringLiteral("ProtocoloImpressora.")
        + (value == ProtocoloImpressora::zpl ? QStringLiteral("zpl") : QStringLiteral("escpos"));
}

nlohmann::ordered_json Impressora::commonJson(const char *type) const
{
    nlohmann::ordered_json j;
    j["type"] = type;
    // Both enums are stored as numbers, so renumbering their enumerators would change what an
    // already saved file means.
    j["conexao"] = int(conexao);
    j["protocolo"] = int(protocolo);
    j["paperSizer"] = paperSize;
    return j;
}

WifiImpressora::WifiImpressora(ProtocoloImpressora protocolo, PaperSize paperSize, QString ip, int porta,
                               std::optional<QString> senha)
    : Impressora(ConnectionTypeImpressora::network, protocolo, paperSize), ip(std::move(ip)), porta(porta),
      senha(std::move(senha))
{
}

nlohmann::ordered_json WifiImpressora::toJson() const
{
    auto j = commonJson("WifiImpressora");
    j["ip"] = ip.toStdString();
    j["porta"] = porta;
    // A printer password never goes into the settings file in the clear.
    j["senha"] = nullptr;
    return j;
}

BluetoothImpressora::BluetoothImpressora(ProtocoloImpressora protocolo, PaperSize paperSize, QString macAddress,
                                         QString nomeImpressora)
    : Impressora(ConnectionTypeImpressora::bluetooth, protocolo, paperSize), macAddress(std::move(macAddress)),
      nomeImpressora(std::move(nomeImpressora))
{
}

nlohmann::ordered_json BluetoothImpressora::toJson() const
{
    auto j = commonJson("BluetoothImpressora");
    j["macAddress"] = macAddress.toStdString();
    j["nomeImpressora"] = nomeImpressora.toStdString();
    return j;
}

UsbImpressora::UsbImpressora(ProtocoloImpressora protocolo, PaperSize paperSize, QString vendorId, QString productId,
                             QString name, QString adress)
    : Impressora(ConnectionTypeImpressora::usb, protocolo, paperSize), vendorId(std::move(vendorId)),
      productId(std::move(productId)), name(std::move(name)), adress(std::move(adress))
{
}

PrinterData UsbImpressora::printerData() const
{
    PrinterData d;
    d.address = adress;
    d.vendorId = vendorId;
    d.productId = productId;
    d.name = name;
    d.connectionType = ConnectionTypeImpressora::usb;
    return d;
}

nlohmann::ordered_json UsbImpressora::toJson() const
{
    auto j = commonJson("UsbImpressora");
    j["vendorId"] = vendorId.toStdString();
    j["productId"] = productId.toStdString();
    j["name"] = name.toStdString();
    j["adress"] = adress.toStdString();
    return j;
}

ImpressoraEmbarcadaElgin::ImpressoraEmbarcadaElgin()
    : Impressora(ConnectionTypeImpressora::embarcada_elgin, ProtocoloImpressora::escpos, 1)
{
}

nlohmann::ordered_json ImpressoraEmbarcadaElgin::toJson() const
{
    nlohmann::ordered_json j;
    // The constructor fixes everything else, and the reader returns on this type before asking for
    // a protocol.
    j["type"] = "ImpressoraEmbarcadaElgin";
    return j;
}

namespace {

ProtocoloImpressora readProtocolo(const JsonRead::Value &o)
{
    const int index = reqInt(o, "protocolo");
    // Checked before the cast, since casting an int such as 2 to the enum would not fail by
    // itself.
    if (index != 0 && index != 1)
        throw AppError(QStringLiteral("Campo \"protocolo\": índice inválido %1").arg(index));
    return ProtocoloImpressora(index);
}

PaperSize readPaperSize(const JsonRead::Value &o)
{
    const auto v = o.find("paperSizer");
    if (v && v->isNumber()) {
        const double code = v->number();
        // Compared as a double before the conversion, so 2 is kept while 2.5 falls through to 3.
        if (code == 1 || code == 2 || code == 3)
            return PaperSize(code);
    }
    // A missing key, a non-number or an unknown code ends here, so unlike a bad protocol, a bad
    // paper size does not stop the printer from loading.
    return 3;
}

} // namespace

std::shared_ptr<Impressora> Impressora::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "impressoraTermicaPadrao");
    const auto typeIt = o.find("type");
    // A missing or non-text "type" matches no branch below and so ends in nullptr, like an unknown
    // name.
    const QString type = (typeIt && typeIt->isText()) ? QString::fromUtf8(typeIt->text()) : QString();

    if (type == QLatin1String("ImpressoraEmbarcadaElgin"))
        return std::make_shared<ImpressoraEmbarcadaElgin>();
    if (type == QLatin1String("WifiImpressora")) {
        const auto protocolo = readProtocolo(o);
        const QString ip = reqText(o, "ip");
        // The address must be given, but a port left out becomes 9100.
        const int porta = optInt(o, "porta").value_or(9100);
        // Takes a password present in the JSON, though toJson itself writes only null under this
        // key.
        const auto senha = optText(o, "senha");
        return std::make_shared<WifiImpressora>(protocolo, readPaperSize(o), ip, porta, senha);
    }
    if (type == QLatin1String("BluetoothImpressora")) {
        const auto protocolo = readProtocolo(o);
        const QString mac = reqText(o, "macAddress");
        const QString nome = reqText(o, "nomeImpressora");
        return std::make_shared<BluetoothImpressora>(protocolo, readPaperSize(o), mac, nome);
    }
    if (type == QLatin1String("UsbImpressora")) {
        const auto protocolo = readProtocolo(o);
        const QString vendorId = reqText(o, "vendorId");
        const QString productId = reqText(o, "productId");
        const QString name = reqText(o, "name");
        const QString adress = reqText(o, "adress");
        return std::make_shared<UsbImpressora>(protocolo, readPaperSize(o), vendorId, productId, name, adress);
    }
    // An unknown type raises no exception: callers must test the pointer before use.
    return nullptr;
}
