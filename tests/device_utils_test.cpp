#include "core/app_error.h"
#include "providers/device_utils.h"
#include "test_support.h"

#include <QJsonDocument>

using namespace TestSupport;

namespace {

struct FakeWifi : WifiFactsSource
{
    // Both start empty, which stands for a fact that is not known; that is different from an empty
    // string.
    std::optional<QString> ip;
    std::optional<QString> ap;
    std::optional<QString> ipAddress() override { return ip; }
    std::optional<QString> bssid() override { return ap; }
};

struct FakeDevice : DeviceFactsSource
{
    // Makes facts() throw, so a test can follow the error from the source out through the awaited
    // call.
    bool falha = false;
    DeviceFacts facts() override
    {
        if (falha)
            throw AppError(QStringLiteral("sem acesso ao sistema"));
        DeviceFacts f;
        // The quotes and the accented letter are here for the JSON test: the quotes have to come
        // out escaped and the ã as it is.
        f.computerName = QStringLiteral("CAIXA-\"01\" São");
        f.numberOfCores = 8;
        f.systemMemoryInMegabytes = 16384;
        f.userName = QStringLiteral("operador");
        f.majorVersion = 10;
        f.minorVersion = 0;
        f.buildNumber = 19045;
        f.platformId = 2;
        // A null QString, which must become "" in the JSON and not null.
        f.csdVersion = QString();
        f.servicePackMajor = 0;
        f.servicePackMinor = 0;
        f.suitMask = 256;
        f.productType = 1;
        return f;
    }
};

} // namespace

class DeviceUtilsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs this after each test function and each data row, failed ones too, so a fake
    // cannot reach the next test.
    void cleanup() { DeviceUtils::setSourcesForTesting(nullptr, nullptr); }

    void deviceInfoJsonByteForByte();
    void deviceSourceFailureReachesTheCaller();
    void wifiFactsFromTheSource_data();
    void wifiFactsFromTheSource();
    void thisMachinesOwnFacts();
    void publicAddress_data();
    void publicAddress();
    void publicAddressUnreachableIsNone();
    void publicAddressServiceMustBeHttpsOrLoopback();
};

void DeviceUtilsTest::deviceInfoJsonByteForByte()
{
    DeviceUtils::setSourcesForTesting(nullptr, std::make_shared<FakeDevice>());
    const QString json = await(DeviceUtils::getDeviceInfoJson());
    // Compared as text and not as parsed JSON, so the key order, the missing spaces and the
    // escaping all count.
    const QString esperado = QStringLiteral("{\"platform\":\"windows\",\"computerName\":\"CAIXA-\\\"01\\\" São\",")
        + QStringLiteral("\"numberOfCores\":8,\"systemMemoryInMegabytes\":16384,\"userName\":\"operador\",")
        + QStringLiteral("\"majorVersion\":10,\"minorVersion\":0,\"buildNumber\":19045,\"platformId\":2,")
        + QStringLiteral("\"csdVersion\":\"\",\"servicePackMajor\":0,\"servicePackMinor\":0,\"suitMask\":256,")
        + QStringLiteral("\"productType\":1}");
    QCOMPARE(json, esperado);
}

void DeviceUtilsTest::deviceSourceFailureReachesTheCaller()
{
    auto device = std::make_shared<FakeDevice>();
    device->falha = true;
    DeviceUtils::setSourcesForTesting(nullptr, device);
    // Relies on await throwing the task's exception again here, with the message of the source
    // unchanged.
    try {
        await(DeviceUtils::getDeviceInfoJson());
        // Without this line the test would pass if the error were swallowed and some JSON
        // returned.
        QFAIL("no failure");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), QStringLiteral("sem acesso ao sistema"));
    }
}

void DeviceUtilsTest::wifiFactsFromTheSource_data()
{
    QTest::addColumn<std::optional<QString>>("ip");
    QTest::addColumn<std::optional<QString>>("ap");
    QTest::newRow("wi-fi") << std::optional<QString>(QStringLiteral("192.168.0.23"))
                           << std::optional<QString>(QStringLiteral("a4:2b:b0:11:22:33"));
    // With both facts unknown the getters must give an empty optional, not an empty string and not
    // an error.
    QTest::newRow("wired only") << std::optional<QString>() << std::optional<QString>();
}

void DeviceUtilsTest::wifiFactsFromTheSource()
{
    QFETCH(std::optional<QString>, ip);
    QFETCH(std::optional<QString>, ap);
    auto wifi = std::make_shared<FakeWifi>();
    wifi->ip = ip;
    wifi->ap = ap;
    DeviceUtils::setSourcesForTesting(wifi, nullptr);
    QCOMPARE(await(DeviceUtils::getIpAddress()), ip);
    QCOMPARE(await(DeviceUtils::getMacAddress()), ap);
}

void DeviceUtilsTest::thisMachinesOwnFacts()
{
    // No source is installed at this point, so the values differ from machine to machine and are
    // checked by loose bounds; the key order is fixed and is checked exactly.
    const QString text = await(DeviceUtils::getDeviceInfoJson());
    QVERIFY(text.startsWith(QStringLiteral("{\"platform\":\"windows\",")));
    // ordered_json keeps the keys in the order of the text. Plain nlohmann::json sorts them, which
    // would break the comparison below.
    const auto json = nlohmann::ordered_json::parse(text.toStdString());
    QStringList keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys << QString::fromStdString(it.key());
    QCOMPARE(keys, (QStringList{"platform", "computerName", "numberOfCores", "systemMemoryInMegabytes", "userName",
                                "majorVersion", "minorVersion", "buildNumber", "platformId", "csdVersion",
                                "servicePackMajor", "servicePackMinor", "suitMask", "productType"}));
    QVERIFY(json["numberOfCores"].get<int>() >= 1);
    QVERIFY(json["systemMemoryInMegabytes"].get<qint64>() > 0);
    QVERIFY(!json["computerName"].get<std::string>().empty());
    QVERIFY(json["majorVersion"].get<int>() > 0);
    // No access point is known outside Windows.
    QCOMPARE(await(DeviceUtils::getMacAddress()), std::optional<QString>());
}

void DeviceUtilsTest::publicAddress_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<std::optional<QString>>("ip");
    const auto none = std::optional<QString>();
    QTest::newRow("v4") << 200 << QByteArray(R"({"ip":"203.0.113.7"})") << std::optional<QString>(QStringLiteral("203.0.113.7"));
    QTest::newRow("v6") << 200 << QByteArray(R"({"ip":"2001:db8::1"})") << std::optional<QString>(QStringLiteral("2001:db8::1"));
    // The body is a good one here, so the status alone must lead to the empty result.
    QTest::newRow("500") << 500 << QByteArray(R"({"ip":"203.0.113.7"})") << none;
    QTest::newRow("array") << 200 << QByteArray("[]") << none;
    // The text is an address, but without quotes and an object around it it is not JSON, so it
    // does not count.
    QTest::newRow("not json") << 200 << QByteArray("203.0.113.7") << none;
    QTest::newRow("ip null") << 200 << QByteArray(R"({"ip":null})") << none;
    QTest::newRow("ip number") << 200 << QByteArray(R"({"ip":5})") << none;
    QTest::newRow("ip missing") << 200 << QByteArray(R"({"addr":"203.0.113.7"})") << none;
    // A string under "ip" is not enough, it has to be an address itself: a host name and a URL
    // with an address inside are both turned down.
    QTest::newRow("ip a host name") << 200 << QByteArray(R"({"ip":"evil.example.com"})") << none;
    QTest::newRow("ip a url") << 200 << QByteArray(R"({"ip":"http://203.0.113.7/x"})") << none;
}

void DeviceUtilsTest::publicAddress()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(std::optional<QString>, ip);
    FakeApi service;
    QVERIFY(service.start(0, false));
    service.on("GET", QString(), FakeApi::Reply::raw(status, body, "application/json"));
    const QString antes = DeviceUtils::publicIpUrl();
    QVERIFY(DeviceUtils::setPublicIpUrl(service.baseUrl()));
    const auto result = await(DeviceUtils::getExternalIpAddress());
    // Put back before the first comparison: a failed QCOMPARE leaves the function at once, and
    // later tests would then use the URL of a stopped server.
    DeviceUtils::setPublicIpUrl(antes);
    QCOMPARE(result, ip);
    // One request and no retry, for the 500 row and the bad bodies as well.
    QCOMPARE(service.requests.size(), qsizetype(1));
    const auto &r = service.requests.first();
    QCOMPARE(r.method, QByteArray("GET"));
    // The base URL was given without a query, so DeviceUtils adds ?format=json itself.
    QCOMPARE(r.target, QByteArray("/?format=json"));
    QVERIFY(!r.hasHeader("Authorization"));
}

void DeviceUtilsTest::publicAddressUnreachableIsNone()
{
    quint16 port = 0;
    {
        // Started just to get a port number. The server is destroyed at the end of the block, so
        // nothing is expected to listen there when the call is made.
        FakeApi closed;
        QVERIFY(closed.start(0, false));
        port = closed.port();
    }
    const QString antes = DeviceUtils::publicIpUrl();
    // Plain http is accepted because the host is loopback; the next test shows it refused for
    // another host.
    QVERIFY(DeviceUtils::setPublicIpUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    const auto result = await(DeviceUtils::getExternalIpAddress());
    DeviceUtils::setPublicIpUrl(antes);
    QCOMPARE(result, std::optional<QString>());
}

void DeviceUtilsTest::publicAddressServiceMustBeHttpsOrLoopback()
{
    const QString antes = DeviceUtils::publicIpUrl();
    QVERIFY(antes.startsWith(QStringLiteral("https://")));
    QVERIFY(!DeviceUtils::setPublicIpUrl(QStringLiteral("http://ip.example.com")));
    // The scheme is right here, so it is the query that gets this URL refused.
    QVERIFY(!DeviceUtils::setPublicIpUrl(QStringLiteral("https://ip.example.com/?format=xml")));
    // A refused URL must leave the current one in place.
    QCOMPARE(DeviceUtils::publicIpUrl(), antes);
    QVERIFY(DeviceUtils::setPublicIpUrl(QStringLiteral("https://ip.example.com")));
    DeviceUtils::setPublicIpUrl(antes);
}

TARVICO_TEST_MAIN(DeviceUtilsTest)
#include "device_utils_test.moc"
