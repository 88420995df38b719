/*
 * Checks printer configurations as JSON in both directions: objects are dumped and compared byte
 * for byte, while stored entries go through Impressora::fromJson and are then dumped again or
 * condensed into a short text. A method ending in _data fills a table, and QtTest runs the method
 * of the same name without the suffix once per row. The rows share no state, so one can be added
 * or dropped without touching the others. The last two tests cover printerData() of the USB
 * printer and the text form of the enums, which the condensed text in read() is cut from.
 */
#include "models/impressora.h"
#include "core/app_error.h"
#include "test_support.h"

using Json = nlohmann::json;
// Test columns carry their values in a QVariant, so this pointer type has to be a declared
// metatype before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(std::shared_ptr<Impressora>)

class ImpressoraTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void settingsEntryBytes_data();
    void settingsEntryBytes();
    void roundTrip_data();
    void roundTrip();
    void read_data();
    void read();
    void usbPrinterData();
    void textForms();
};

// The expected text is compared as bytes, so key order, spacing and the misspelt key names
// "paperSizer" and "adress" are all part of the stored format.
void ImpressoraTest::settingsEntryBytes_data()
{
    QTest::addColumn<std::shared_ptr<Impressora>>("printer");
    QTest::addColumn<QByteArray>("expected");
    // The enums are written as numbers: a network printer gives conexao 0 and escpos gives
    // protocolo 1. The cast to the base pointer is needed because a value streamed into a row must
    // have exactly the column's type.
    QTest::newRow("network defaults") << std::shared_ptr<Impressora>(std::make_shared<WifiImpressora>(ProtocoloImpressora::escpos, 3, "192.168.0.100", 9100))
        << QByteArray(R"({"type":"WifiImpressora","conexao":0,"protocolo":1,"paperSizer":3,"ip":"192.168.0.100","porta":9100,"senha":null})");
    // The password "segredo" is set on the object, yet the key "senha" is written as null rather
    // than dropped.
    QTest::newRow("network password stays out") << std::shared_ptr<Impressora>(std::make_shared<WifiImpressora>(ProtocoloImpressora::zpl, 1, "10.0.0.2", 9101, QString("segredo")))
        << QByteArray(R"({"type":"WifiImpressora","conexao":0,"protocolo":0,"paperSizer":1,"ip":"10.0.0.2","porta":9101,"senha":null})");
    QTest::newRow("bluetooth") << std::shared_ptr<Impressora>(std::make_shared<BluetoothImpressora>(ProtocoloImpressora::zpl, 2, "AA:BB:CC:DD:EE:FF", "ZQ220"))
        << QByteArray(R"({"type":"BluetoothImpressora","conexao":1,"protocolo":0,"paperSizer":2,"macAddress":"AA:BB:CC:DD:EE:FF","nomeImpressora":"ZQ220"})");
    QTest::newRow("usb") << std::shared_ptr<Impressora>(std::make_shared<UsbImpressora>(ProtocoloImpressora::escpos, 3, "0x0416", "0x5011", "POS-80", "usb://1"))
        << QByteArray(R"({"type":"UsbImpressora","conexao":2,"protocolo":1,"paperSizer":3,"vendorId":"0x0416","productId":"0x5011","name":"POS-80","adress":"usb://1"})");
    QTest::newRow("elgin") << std::shared_ptr<Impressora>(std::make_shared<ImpressoraEmbarcadaElgin>()) << QByteArray(R"({"type":"ImpressoraEmbarcadaElgin"})");
}

void ImpressoraTest::settingsEntryBytes()
{
    QFETCH(std::shared_ptr<Impressora>, printer);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(printer->toJson().dump()), expected);
}

void ImpressoraTest::roundTrip_data()
{
    QTest::addColumn<QString>("entry");
    for (int code : {1, 2, 3})
        QTest::addRow("network paper %d", code) << QString(R"({"type":"WifiImpressora","conexao":0,"protocolo":1,"paperSizer":%1,"ip":"1.2.3.4","porta":9100,"senha":null})").arg(code);
    QTest::newRow("bluetooth") << R"({"type":"BluetoothImpressora","conexao":1,"protocolo":0,"paperSizer":2,"macAddress":"AA","nomeImpressora":"B"})";
    QTest::newRow("usb") << R"({"type":"UsbImpressora","conexao":2,"protocolo":1,"paperSizer":1,"vendorId":"v","productId":"p","name":"n","adress":"a"})";
}

// The entry is compared with its own dump, so a row must already be in the written form, with
// every key present and in order. An entry without "porta" would come back with 9100 filled in and
// not match.
void ImpressoraTest::roundTrip()
{
    QFETCH(QString, entry);
    const auto printer = Impressora::fromJson(Json::parse(entry.toStdString()));
    QVERIFY(printer);
    QCOMPARE(QString::fromStdString(printer->toJson().dump()), entry);
    // The entries hold no dpi, so 203 has to come from the object itself.
    QCOMPARE(printer->dpi, 203);
}

// Optional values fall back and required ones fail. A missing or unusable paper code gives 3 and a
// missing or null porta gives 9100, but a porta given as text is an error.
void ImpressoraTest::read_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("expected"); // "FAIL", "none", or kind/protocolo/paper/extra

    QTest::newRow("no porta") << R"({"type":"WifiImpressora","protocolo":1,"ip":"1.2.3.4"})" << "network/escpos/3/9100/none";
    QTest::newRow("porta null, senha null") << R"({"type":"WifiImpressora","protocolo":0,"paperSizer":2,"ip":"1.2.3.4","porta":null,"senha":null})" << "network/zpl/2/9100/none";
    // A stored password is still read, although toJson() writes null in its place.
    QTest::newRow("old entry with a password") << R"({"type":"WifiImpressora","protocolo":1,"ip":"1.2.3.4","porta":9200,"senha":"x"})" << "network/escpos/3/9200/x";
    QTest::newRow("paper 7 gives 80mm") << R"({"type":"WifiImpressora","protocolo":1,"paperSizer":7,"ip":"1.2.3.4"})" << "network/escpos/3/9100/none";
    QTest::newRow("paper text gives 80mm") << R"({"type":"WifiImpressora","protocolo":1,"paperSizer":"1","ip":"1.2.3.4"})" << "network/escpos/3/9100/none";
    QTest::newRow("protocolo 2 fails") << R"({"type":"WifiImpressora","protocolo":2,"ip":"1.2.3.4"})" << "FAIL";
    QTest::newRow("protocolo missing fails") << R"({"type":"BluetoothImpressora","macAddress":"A","nomeImpressora":"B"})" << "FAIL";
    QTest::newRow("ip missing fails") << R"({"type":"WifiImpressora","protocolo":1})" << "FAIL";
    QTest::newRow("porta text fails") << R"({"type":"WifiImpressora","protocolo":1,"ip":"1.2.3.4","porta":"9100"})" << "FAIL";
    QTest::newRow("usb name null fails") << R"({"type":"UsbImpressora","protocolo":1,"vendorId":"v","productId":"p","name":null,"adress":"a"})" << "FAIL";
    // The type decides and conexao is ignored: 0 would mean network, yet the result is a USB
    // printer.
    QTest::newRow("conexao contradicts type") << R"({"type":"UsbImpressora","conexao":0,"protocolo":1,"vendorId":"v","productId":"p","name":"n","adress":"a"})" << "usb/escpos/3";
    // The stored protocolo 0 and paper 3 are ignored as well; this printer reports escpos and 1.
    QTest::newRow("elgin") << R"({"type":"ImpressoraEmbarcadaElgin","protocolo":0,"paperSizer":3})" << "embarcada_elgin/escpos/1";
    QTest::newRow("unknown type") << R"({"type":"Impressora"})" << "none";
    QTest::newRow("no type") << R"({"protocolo":1})" << "none";
}

void ImpressoraTest::read()
{
    QFETCH(QString, entry);
    QFETCH(QString, expected);
    QString got;
    try {
        const auto p = Impressora::fromJson(Json::parse(entry.toStdString()));
        if (!p) {
            got = "none";
        } else {
            // toString() gives "ProtocoloImpressora.escpos" and section('.', 1) keeps what follows
            // the dot, so a network printer on paper 3 starts as "network/escpos/3".
            got = toString(p->conexao).section('.', 1) + '/' + toString(p->protocolo).section('.', 1) + '/'
                + QString::number(p->paperSize);
            if (const auto *w = dynamic_cast<const WifiImpressora *>(p.get()))
                got += '/' + QString::number(w->porta) + '/' + w->senha.value_or("none");
        }
    } catch (const AppError &) {
        // AppError alone counts as the expected failure; an exception of another type leaves the
        // method and fails the test.
        got = "FAIL";
    }
    QCOMPARE(got, expected);
}

void ImpressoraTest::usbPrinterData()
{
    // The arguments are all different, so two swapped fields would show up below.
    const UsbImpressora usb(ProtocoloImpressora::escpos, 3, "v", "p", "POS-80", "addr");
    const auto d = usb.printerData();
    QCOMPARE(d.address, QStringLiteral("addr"));
    QCOMPARE(d.vendorId, QStringLiteral("v"));
    QCOMPARE(d.productId, QStringLiteral("p"));
    QCOMPARE(d.name, QStringLiteral("POS-80"));
    QVERIFY(d.connectionType == ConnectionTypeImpressora::usb);
    QVERIFY(!d.isConnected);
}

void ImpressoraTest::textForms()
{
    QCOMPARE(toString(ProtocoloImpressora::escpos), QStringLiteral("ProtocoloImpressora.escpos"));
    QCOMPARE(toString(ConnectionTypeImpressora::embarcada_elgin), QStringLiteral("ConnectionTypeImpressora.embarcada_elgin"));
}

TARVICO_TEST_MAIN(ImpressoraTest)
#include "impressora_test.moc"
