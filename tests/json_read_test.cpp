#include "models/funcionario.h"
#include "models/json_read.h"
#include "test_support.h"

using namespace JsonRead;
using Json = nlohmann::json;

namespace {

// Runs a check on the text read both ways: as a nlohmann value and as a simdjson document.
template<class Check>
void onBoth(const QString &json, Check &&check)
{
    const Json parsed = Json::parse(json.toStdString());
    check(Value(parsed), "nlohmann");
    const QByteArray bytes = json.toUtf8();
    const auto document = Document::tryParse(bytes);
    QVERIFY2(document, qPrintable(json));
    check(document->root(), "simdjson");
}

} // namespace

class JsonReadTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void numberKinds_data();
    void numberKinds();
    void dates_data();
    void dates();
    void textNumbers_data();
    void textNumbers();
    void lists();
    void loginReplyReadWhole();
    void loginReplyFailures_data();
    void loginReplyFailures();
    void filiaisIdentity();
    void deepNestingRefused();
    void documentRefusals_data();
    void documentRefusals();
    void keysInAnyOrder();
    void nothingKeptFromTheLastDocument();
};

void JsonReadTest::deepNestingRefused()
{
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    QVERIFY_THROWS_EXCEPTION(AppError, JsonRead::parse(deep));
    const QByteArray ok = QByteArray(500, '[') + QByteArray(500, ']');
    QCOMPARE(JsonRead::parse(ok).is_array(), true);
    // Brackets inside texts do not count.
    const QByteArray quoted = "{\"k\":\"" + QByteArray(5000, '[') + "\\\"\"}";
    QVERIFY(JsonRead::parse(quoted).is_object());
}

// kind: int | real | num | text | bool; rule: req | opt | drop
// expected: the value read as text, "none", or "FAIL".
void JsonReadTest::numberKinds_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("expected");

    QTest::newRow("int 5") << R"({"k":5})" << "int" << "req" << "5";
    QTest::newRow("int 5.0 fails") << R"({"k":5.0})" << "int" << "req" << "FAIL";
    QTest::newRow("int 1e2 fails") << R"({"k":1e2})" << "int" << "req" << "FAIL";
    QTest::newRow("int text fails") << R"({"k":"5"})" << "int" << "req" << "FAIL";
    QTest::newRow("int null required fails") << R"({"k":null})" << "int" << "req" << "FAIL";
    QTest::newRow("int absent required fails") << R"({})" << "int" << "req" << "FAIL";
    QTest::newRow("int null optional") << R"({"k":null})" << "int" << "opt" << "none";
    QTest::newRow("int absent optional") << R"({})" << "int" << "opt" << "none";
    QTest::newRow("int optional wrong type fails") << R"({"k":true})" << "int" << "opt" << "FAIL";
    QTest::newRow("int too large fails") << R"({"k":99999999999})" << "int" << "req" << "FAIL";
    QTest::newRow("int64 above its range fails") << R"({"k":18446744073709551615})" << "int64" << "req" << "FAIL";
    QTest::newRow("int64 lowest") << R"({"k":-9223372036854775808})" << "int64" << "req" << "-9223372036854775808";
    QTest::newRow("real 1.65") << R"({"k":1.65})" << "real" << "req" << "1.65";
    QTest::newRow("real whole number accepted") << R"({"k":18})" << "real" << "req" << "18";
    QTest::newRow("real exponent") << R"({"k":1e2})" << "real" << "opt" << "100";
    QTest::newRow("real text fails") << R"({"k":"1.5"})" << "real" << "opt" << "FAIL";
    QTest::newRow("any number int") << R"({"k":3})" << "num" << "req" << "3";
    QTest::newRow("any number real") << R"({"k":3.5})" << "num" << "req" << "3.5";
    QTest::newRow("text") << R"({"k":"olá"})" << "text" << "req" << "olá";
    QTest::newRow("text number fails") << R"({"k":5})" << "text" << "opt" << "FAIL";
    QTest::newRow("truth") << R"({"k":true})" << "bool" << "req" << "true";
    QTest::newRow("truth from text fails") << R"({"k":"true"})" << "bool" << "opt" << "FAIL";
    QTest::newRow("truth from 1 fails") << R"({"k":1})" << "bool" << "opt" << "FAIL";
    QTest::newRow("dropped text of wrong type fails") << R"({"k":5})" << "text" << "drop" << "FAIL";
    QTest::newRow("dropped text kept nothing") << R"({"k":"x"})" << "text" << "drop" << "none";
}

void JsonReadTest::numberKinds()
{
    QFETCH(QString, json);
    QFETCH(QString, kind);
    QFETCH(QString, rule);
    QFETCH(QString, expected);
    onBoth(json, [&](const Value &o, const char *how) {
    const auto show = [](auto opt) -> QString {
        if (!opt)
            return QStringLiteral("none");
        using T = std::decay_t<decltype(*opt)>;
        if constexpr (std::is_same_v<T, QString>)
            return *opt;
        else if constexpr (std::is_same_v<T, bool>)
            return *opt ? QStringLiteral("true") : QStringLiteral("false");
        else
            return QString::number(*opt);
    };
    QString got;
    try {
        if (rule == "drop") {
            if (kind == "text") dropText(o, "k");
            got = "none";
        } else if (kind == "int") {
            got = rule == "req" ? QString::number(reqInt(o, "k")) : show(optInt(o, "k"));
        } else if (kind == "int64") {
            got = rule == "req" ? QString::number(reqInt64(o, "k")) : show(optInt64(o, "k"));
        } else if (kind == "real") {
            got = rule == "req" ? QString::number(reqReal(o, "k")) : show(optReal(o, "k"));
        } else if (kind == "num") {
            got = rule == "req" ? QString::number(reqNum(o, "k")) : show(optNum(o, "k"));
        } else if (kind == "text") {
            got = rule == "req" ? reqText(o, "k") : show(optText(o, "k"));
        } else if (kind == "bool") {
            got = rule == "req" ? (reqBool(o, "k") ? "true" : "false") : show(optBool(o, "k"));
        }
    } catch (const AppError &) {
        got = "FAIL";
    }
    QVERIFY2(got == expected, qPrintable(QStringLiteral("%1: %2").arg(how, got)));
    });
}

void JsonReadTest::dates_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<QString>("expected"); // ISO text, "none" or "FAIL"

    QTest::newRow("lenient date-time") << R"({"d":"2024-05-01T10:20:30"})" << false << "2024-05-01T10:20:30";
    QTest::newRow("lenient fraction") << R"({"d":"2024-05-01T10:20:30.123"})" << false << "2024-05-01T10:20:30";
    QTest::newRow("lenient date only") << R"({"d":"2024-05-01"})" << false << "2024-05-01T00:00:00";
    QTest::newRow("lenient garbage gives none") << R"({"d":"ontem"})" << false << "none";
    QTest::newRow("lenient null") << R"({"d":null})" << false << "none";
    QTest::newRow("lenient absent") << R"({})" << false << "none";
    QTest::newRow("lenient bad day gives none") << R"({"d":"2024-02-30T00:00:00"})" << false << "none";
    QTest::newRow("strict null") << R"({"d":null})" << true << "none";
    QTest::newRow("strict garbage fails") << R"({"d":"ontem"})" << true << "FAIL";
    QTest::newRow("strict number fails") << R"({"d":20240501})" << true << "FAIL";
    QTest::newRow("strict zone") << R"({"d":"2024-05-01T10:20:30Z"})" << true << "2024-05-01T10:20:30Z";
}

void JsonReadTest::dates()
{
    QFETCH(QString, json);
    QFETCH(bool, strict);
    QFETCH(QString, expected);
    onBoth(json, [&](const Value &o, const char *how) {
        QString got;
        try {
            const auto d = strict ? strictDate(o, "d") : lenientDate(o, "d");
            got = d ? d->toString(Qt::ISODate) : QStringLiteral("none");
        } catch (const AppError &) {
            got = "FAIL";
        }
        QVERIFY2(got == expected, qPrintable(QStringLiteral("%1: %2").arg(how, got)));
    });
}

void JsonReadTest::textNumbers_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("replaceComma");
    QTest::addColumn<QString>("expected");

    QTest::newRow("comma replaced") << R"({"n":"12,5"})" << true << "12.5";
    QTest::newRow("point") << R"({"n":"12.5"})" << true << "12.5";
    QTest::newRow("comma kept does not parse") << R"({"n":"12,5"})" << false << "none";
    QTest::newRow("not a number gives none") << R"({"n":"abc"})" << true << "none";
    QTest::newRow("empty gives none") << R"({"n":""})" << true << "none";
    QTest::newRow("nan gives none") << R"({"n":"nan"})" << true << "none";
    QTest::newRow("inf gives none") << R"({"n":"-inf"})" << true << "none";
    QTest::newRow("null gives none") << R"({"n":null})" << true << "none";
    QTest::newRow("number instead of text fails") << R"({"n":12.5})" << true << "FAIL";
}

void JsonReadTest::textNumbers()
{
    QFETCH(QString, json);
    QFETCH(bool, replaceComma);
    QFETCH(QString, expected);
    onBoth(json, [&](const Value &o, const char *how) {
        QString got;
        try {
            const auto n = textNumber(o, "n", replaceComma);
            got = n ? QString::number(*n) : QStringLiteral("none");
        } catch (const AppError &) {
            got = "FAIL";
        }
        QVERIFY2(got == expected, qPrintable(QStringLiteral("%1: %2").arg(how, got)));
    });
}

void JsonReadTest::lists()
{
    const auto reader = [](const Value &o) { return reqInt(o, "id"); };
    onBoth(R"({"l":[{"id":1},{"id":2}]})", [&](const Value &good, const char *) {
        QCOMPARE(reqList<int>(good, "l", reader), (QList<int>{1, 2}));
    });
    onBoth(R"({})", [&](const Value &o, const char *) { QVERIFY(!optList<int>(o, "l", reader).has_value()); });
    onBoth(R"({"l":null})", [&](const Value &o, const char *) { QVERIFY(listOrEmpty<int>(o, "l", reader).isEmpty()); });
    for (const char *bad : {R"({"l":[{"id":1},{"id":"2"}]})", R"({"l":[{"id":1}, 5]})", R"({"l":{"id":1}})"})
        onBoth(QString::fromUtf8(bad), [&](const Value &o, const char *how) {
            QVERIFY_THROWS_EXCEPTION(AppError, reqList<int>(o, "l", reader));
            Q_UNUSED(how);
        });
    // A nlohmann list still hands nlohmann elements to a reader that takes them.
    const Json good = Json::parse(R"({"l":[{"id":1},{"id":2}]})");
    QCOMPARE(reqList<int>(good, "l", [](const Json &o) { return o.at("id").get<int>(); }), (QList<int>{1, 2}));
}

// What simdjson refuses, the nlohmann reading decides (and words the failure).
void JsonReadTest::documentRefusals_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("parsed");
    QTest::newRow("512 levels") << QByteArray(512, '[') + QByteArray(512, ']') << true;
    QTest::newRow("513 levels") << QByteArray(513, '[') + QByteArray(513, ']') << false;
    QTest::newRow("byte order mark skipped") << QByteArray("\xEF\xBB\xBF{\"k\":1}") << true;
    QTest::newRow("invalid UTF-8") << QByteArray("{\"k\":\"\xC3\"}") << false;
    QTest::newRow("integer beyond 64 bits") << QByteArray("{\"k\":18446744073709551616}") << false;
    QTest::newRow("truncated") << QByteArray("{\"k\":") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void JsonReadTest::documentRefusals()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, parsed);
    QCOMPARE(Document::tryParse(bytes).has_value(), parsed);
}

// Keys asked for in another order than the object's, and keys it does not have.
void JsonReadTest::keysInAnyOrder()
{
    QString text = QStringLiteral("{");
    for (int i = 0; i < 80; ++i)
        text += QStringLiteral("%1\"k%2\":%2").arg(i ? "," : "").arg(i);
    text += QStringLiteral(",\"l\":[1,{\"a\":[]},\"x\",2.5,null],\"t\":\"fim\"}");
    onBoth(text, [](const Value &o, const char *how) {
        for (const int i : {0, 1, 2, 40, 3, 79, 78, 41, 0, 79, 5}) {
            const std::string key = "k" + std::to_string(i);
            QVERIFY2(reqInt(o, key.c_str()) == i, how);
        }
        for (const char *absent : {"k80", "K1", "k", "", "l0", "fi"})
            QVERIFY2(!has(o, absent), absent);
        QCOMPARE(reqText(o, "t"), QStringLiteral("fim"));
        const Value list = *o.find("l");
        QCOMPARE(list.size(), std::size_t(5));
        QList<Value::Kind> kinds;
        for (const Value v : list)
            kinds << v.kind();
        QVERIFY(kinds.value(0) == Value::Kind::Int || kinds.value(0) == Value::Kind::UInt); // nlohmann: unsigned
        QCOMPARE(kinds.mid(1), (QList<Value::Kind>{Value::Kind::Object, Value::Kind::Text, Value::Kind::Real, Value::Kind::Null}));
        QCOMPARE(reqInt(o, "k7"), 7);
    });
}

void JsonReadTest::loginReplyReadWhole()
{
    const auto f = Funcionario::fromJson(TestSupport::loginReply());
    QCOMPARE(f.idFuncionario, 7);
    QCOMPARE(f.login, QStringLiteral("ana@demo.com.br"));
    QCOMPARE(f.clientKey, QStringLiteral("ck-demo"));
    QCOMPARE(f.idFilialDefault, 11);
    QCOMPARE(f.idOrg, 3);
    QCOMPARE(f.cxOperador, std::optional<int>(101));
    QCOMPARE(f.organizacao.padraoAliquotaPis, std::optional<double>(1.65));
    QCOMPARE(f.organizacao.padraoImpostoValorAliquotaIcms, std::optional<double>(18.0));
    QCOMPARE(f.organizacao.tarvicoNotificacaoTexto, std::optional<QString>(QStringLiteral("Bem-vindo")));
    QCOMPARE(f.filiais.size(), 2);
    QCOMPARE(f.filiais[0].nomeFantasia, std::optional<QString>(QStringLiteral("Loja Centro")));
    QCOMPARE(f.filiais[0].endUf, std::optional<QString>(QStringLiteral("SP")));
    QCOMPARE(f.filiais[0].obrigaCnae, std::optional<bool>(false));
    QCOMPARE(f.filiais[1].idTabelaPrecoPdv, std::optional<int>(2));
    QVERIFY(!f.filiais[1].perfilOs);
}

void JsonReadTest::loginReplyFailures_data()
{
    QTest::addColumn<QString>("pointer"); // JSON pointer to change
    QTest::addColumn<QString>("value");   // new JSON value, or "DELETE"
    QTest::addColumn<bool>("fails");

    QTest::newRow("no empresas") << "/empresas" << "DELETE" << true;
    QTest::newRow("empresas null") << "/empresas" << "null" << true;
    QTest::newRow("empresas empty") << "/empresas" << "[]" << false;
    QTest::newRow("pis integer accepted as real") << "/organizacao/padraoAliquotaPis" << "2" << false;
    QTest::newRow("pis null") << "/organizacao/padraoAliquotaPis" << "null" << false;
    QTest::newRow("pis text fails") << "/organizacao/padraoAliquotaPis" << "\"1,65\"" << true;
    QTest::newRow("cst real fails") << "/organizacao/padraoImpostoCst" << "0.0" << true;
    QTest::newRow("branch without idEmpresa") << "/empresas/0/idEmpresa" << "DELETE" << true;
    QTest::newRow("obrigaCnae text fails") << "/empresas/1/obrigaCnae" << "\"S\"" << true;
    QTest::newRow("dropped nomeOrganizacao number fails") << "/empresas/0/nomeOrganizacao" << "5" << true;
    QTest::newRow("no clientKey") << "/clientKey" << "DELETE" << true;
    QTest::newRow("idFuncionario real fails") << "/idFuncionario" << "7.0" << true;
    QTest::newRow("organizacao not object") << "/organizacao" << "[]" << true;
    QTest::newRow("cxOperador absent") << "/cxOperador" << "DELETE" << false;
}

void JsonReadTest::loginReplyFailures()
{
    QFETCH(QString, pointer);
    QFETCH(QString, value);
    QFETCH(bool, fails);
    Json reply = TestSupport::loginReply();
    const Json::json_pointer ptr(pointer.toStdString());
    if (value == "DELETE")
        reply[ptr.parent_pointer()].erase(ptr.back());
    else
        reply[ptr] = Json::parse(value.toStdString());
    bool failed = false;
    try {
        (void)Funcionario::fromJson(reply);
    } catch (const AppError &) {
        failed = true;
    }
    QCOMPARE(failed, fails);
}

void JsonReadTest::filiaisIdentity()
{
    Filiais a = Filiais::fromJson(Json::parse(R"({"idEmpresa":1,"idOrganizacao":2,"empresaFantasia":"A"})"));
    Filiais b = Filiais::fromJson(Json::parse(R"({"idEmpresa":1,"idOrganizacao":2,"empresaFantasia":"B"})"));
    Filiais c = Filiais::fromJson(Json::parse(R"({"idEmpresa":1,"idOrganizacao":3})"));
    QVERIFY(a == b);
    QCOMPARE(qHash(a), qHash(b));
    QVERIFY(!(a == c));
}

// Parsers reuse their buffers: what was learnt of one reply's objects must not answer for
// the next reply's objects in the same place.
void JsonReadTest::nothingKeptFromTheLastDocument()
{
    for (int round = 0; round < 3; ++round) {
        {
            const auto first = Document::tryParse(QByteArray(R"({"a":1,"b":2,"c":3})"));
            QVERIFY(first);
            QVERIFY(!has(first->root(), "z"));
            QCOMPARE(reqInt(first->root(), "b"), 2);
        }
        const auto second = Document::tryParse(QByteArray(R"({"z":7,"b":2,"c":3})"));
        QVERIFY(second);
        QCOMPARE(optInt(second->root(), "z"), std::optional<int>(7));
        QVERIFY(!has(second->root(), "a"));
    }
}

TARVICO_TEST_MAIN(JsonReadTest)
#include "json_read_test.moc"
