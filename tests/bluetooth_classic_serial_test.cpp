// The classic Bluetooth serial client over its method channel, and its QtBluetooth native side.
#include "test_support.h"
#include "platform/bluetooth_serial_channel.h"
#include "printer_fakes.h"
#include "platform/bluetooth_classic_serial.h"

#include <QJsonObject>
#include <QJsonDocument>
#include <QBluetoothLocalDevice>


using TestSupport::failureOf;

namespace {

// Builds one device as the native side would send it. An invalid QVariant leaves its key out of
// the map, while a null value is inserted, so the tests can tell a missing key from a null one.
QVariantMap device(const QVariant &name, const QVariant &address)
{
    QVariantMap m;
    if (name.isValid())
        m.insert("name", name);
    if (address.isValid())
        m.insert("address", address);
    return m;
}

// A QVariant holding nullptr still counts as valid, so `device()` keeps it as a present key with a
// null value; a default QVariant() would drop the key.
const QVariant null = QVariant::fromValue(nullptr);

} // namespace

// Most tests put a fake channel in place of the native side, set its answer and read the calls it
// recorded; the last one removes the fake. The `_data` slots feed rows to the tests of the same
// name.
class BluetoothClassicSerialTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void fromMap_data();
    void fromMap();
    void deviceIdentityAndText();
    void pairedDevices();
    void pairedDevicesRefusesBrokenAnswers();
    void connectAnswers_data();
    void connectAnswers();
    void sendData();
    void nativeSideWithoutLinkOrAdapter();

private:
    // Shared with the channel registry, so a test can read the recorded calls or swap the answer
    // after registration.
    std::shared_ptr<FakeMethodChannel> channel;
    QVariant nextAnswer;
};

// QtTest runs this before each test function and each data row, so recorded calls, a replaced
// answer or a removed fake don't carry over to the next.
void BluetoothClassicSerialTest::init()
{
    channel = std::make_shared<FakeMethodChannel>(BluetoothClassicPlugin::channelName());
    // Reads `nextAnswer` at call time, so a test may change it between two calls on the same
    // plugin.
    channel->answer = [this](const QString &, const QVariant &) { return nextAnswer; };
    nextAnswer = QVariant();
    MethodChannel::setForTesting(channel->name(), channel);
}

void BluetoothClassicSerialTest::fromMap_data()
{
    QTest::addColumn<QVariant>("map");
    QTest::addColumn<QString>("expected"); // name|address, or FAIL
    QTest::newRow("both") << QVariant(device("MPT-II", "00:11:22:33:44:55")) << "MPT-II|00:11:22:33:44:55";
    QTest::newRow("neither") << QVariant(QVariantMap()) << "Dispositivo Desconhecido|";
    QTest::newRow("both null") << QVariant(device(null, null)) << "Dispositivo Desconhecido|";
    // Only a missing or null name takes the default text; an empty string is a value and stays.
    QTest::newRow("empty name kept") << QVariant(device("", "AA")) << "|AA";
    QTest::newRow("name not text") << QVariant(device(5, "AA")) << "FAIL";
    QTest::newRow("address not text") << QVariant(device("X", true)) << "FAIL";
    QTest::newRow("not a map") << QVariant(QStringLiteral("MPT-II")) << "FAIL";
}

void BluetoothClassicSerialTest::fromMap()
{
    QFETCH(QVariant, map);
    QFETCH(QString, expected);
    QString got;
    // Turning the refusal into the text FAIL lets good and bad rows share one comparison. Another
    // exception type would not be caught here.
    try {
        const auto d = BluetoothDevice::fromMap(map);
        got = d.name + "|" + d.address;
    } catch (const AppError &) {
        got = "FAIL";
    }
    QCOMPARE(got, expected);
}

void BluetoothClassicSerialTest::deviceIdentityAndText()
{
    const BluetoothDevice a{"MPT-II", "00:11:22:33:44:55"};
    const BluetoothDevice b{"Outro nome", "00:11:22:33:44:55"};
    const BluetoothDevice c{"MPT-II", "66:77:88:99:AA:BB"};
    // Identity follows the address alone: `a` and `b` differ in name yet are equal, while `a` and
    // `c` share a name and are not.
    QVERIFY(a == b);
    QVERIFY(!(a == c));
    QCOMPARE(a.toString(), QStringLiteral("BluetoothDevice(name: MPT-II, address: 00:11:22:33:44:55)"));
    QCOMPARE(a.toJson(), QStringLiteral("{\"name\": \"MPT-II\", \"address\": \"00:11:22:33:44:55\"}"));
    const auto parsed = QJsonDocument::fromJson(a.toJson().toUtf8()).object();
    QCOMPARE(parsed.value("name").toString(), a.name);
    QCOMPARE(parsed.value("address").toString(), a.address);
}

void BluetoothClassicSerialTest::pairedDevices()
{
    BluetoothClassicPlugin plugin;
    QCOMPARE(TestSupport::await(plugin.getPairedDevices()).size(), 0); // a null answer
    QCOMPARE(channel->calls.size(), 1);
    QCOMPARE(channel->calls[0].method, QStringLiteral("getPairedDevices"));
    // The call carries no arguments at all, not even an empty map.
    QVERIFY(!channel->calls[0].arguments.isValid());

    nextAnswer = QVariantList{device("MPT-II", "00:11"), device(QVariant(), "22:33"), device("Sem endereço", null)};
    const auto devices = TestSupport::await(plugin.getPairedDevices());
    QCOMPARE(devices.size(), 3);
    QCOMPARE(devices[0].toString(), QStringLiteral("BluetoothDevice(name: MPT-II, address: 00:11)"));
    QCOMPARE(devices[1].toString(), QStringLiteral("BluetoothDevice(name: Dispositivo Desconhecido, address: 22:33)"));
    QCOMPARE(devices[2].toString(), QStringLiteral("BluetoothDevice(name: Sem endereço, address: )"));
}

void BluetoothClassicSerialTest::pairedDevicesRefusesBrokenAnswers()
{
    BluetoothClassicPlugin plugin;
    // One bad entry refuses the whole list, even though the entry before it is good.
    nextAnswer = QVariantList{device("MPT-II", "00:11"), QStringLiteral("00:22")};
    QCOMPARE(failureOf(plugin.getPairedDevices()), QStringLiteral("Dispositivo Bluetooth em formato inválido."));
    nextAnswer = QVariantList{device("MPT-II", 7)};
    QCOMPARE(failureOf(plugin.getPairedDevices()),
             QStringLiteral("Dispositivo Bluetooth com \"address\" que não é texto."));
    // An error raised by the channel must reach the caller with its text unchanged. The return
    // type is spelled out because a lambda that only throws would deduce void.
    channel->answer = [](const QString &, const QVariant &) -> QVariant {
        throw AppError(QStringLiteral("Nenhum adaptador Bluetooth disponível neste computador."));
    };
    QCOMPARE(failureOf(plugin.getPairedDevices()),
             QStringLiteral("Nenhum adaptador Bluetooth disponível neste computador."));
}

void BluetoothClassicSerialTest::connectAnswers_data()
{
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<QString>("expected");
    QTest::newRow("true") << QVariant(true) << "true";
    QTest::newRow("false") << QVariant(false) << "false";
    QTest::newRow("none") << QVariant() << "false";
    QTest::newRow("null") << null << "false";
    // Text is refused, not converted: QVariant's own toBool() would have read "true" as true.
    QTest::newRow("text") << QVariant(QStringLiteral("true")) << "FAIL";
}

void BluetoothClassicSerialTest::connectAnswers()
{
    QFETCH(QVariant, answer);
    QFETCH(QString, expected);
    nextAnswer = answer;
    BluetoothClassicPlugin plugin;
    QString got;
    try {
        got = TestSupport::await(plugin.connect("00:11:22:33:44:55")) ? "true" : "false";
    } catch (const AppError &) {
        got = "FAIL";
    }
    QCOMPARE(got, expected);
    QCOMPARE(channel->calls.last().method, QStringLiteral("connect"));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(channel->calls.last().arguments.toMap(), (QVariantMap{{"address", "00:11:22:33:44:55"}}));
}

void BluetoothClassicSerialTest::sendData()
{
    BluetoothClassicPlugin plugin;
    // The explicit length is needed because of the zero byte inside: 2 escapes, "ol", 2 bytes for
    // "á" in UTF-8, then 00 and ff make 8.
    const QByteArray bytes("\x1b\x40olá\x00\xff", 8);
    TestSupport::await(plugin.sendData(bytes));
    QCOMPARE(channel->calls.last().method, QStringLiteral("sendData"));
    const QVariant data = channel->calls.last().arguments.toMap().value("data");
    // toByteArray() would also convert a string, so the type is checked apart from the content.
    QCOMPARE(data.typeId(), int(QMetaType::QByteArray));
    QCOMPARE(data.toByteArray(), bytes);
}

void BluetoothClassicSerialTest::nativeSideWithoutLinkOrAdapter()
{
    // Must come before the plugin is used, or its calls would still reach the fake.
    MethodChannel::setForTesting(channel->name(), nullptr);
    BluetoothClassicPlugin plugin; // now on the QtBluetooth native side
    // A malformed address gives false, not an error, and leaves no link open for the `sendData`
    // check that follows.
    QVERIFY(!TestSupport::await(plugin.connect("não é um endereço")));
    QCOMPARE(failureOf(plugin.sendData("x")), QStringLiteral("Nenhuma conexão Bluetooth aberta com a impressora."));
    QCOMPARE(failureOf(MethodChannel::named(channel->name())->invokeMethod("disconnect")),
             missingNativeSideText("disconnect", channel->name()));
    // Comes after the checks that need no adapter, since QSKIP leaves the function and would drop
    // whatever follows.
    if (QBluetoothLocalDevice().isValid())
        QSKIP("this computer has a Bluetooth adapter: its paired devices are not the test's to list");
    QCOMPARE(failureOf(plugin.getPairedDevices()),
             QStringLiteral("Nenhum adaptador Bluetooth disponível neste computador."));
}

TARVICO_TEST_MAIN(BluetoothClassicSerialTest)
#include "bluetooth_classic_serial_test.moc"
