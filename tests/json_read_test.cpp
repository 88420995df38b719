/*
 * Holds the two JSON readings, nlohmann and simdjson, to one behaviour: the same typed values, the
 * same absences and the same AppError refusals. Most checks are written once against Value and go
 * through a helper that runs them on both. Data tables supply the JSON and an expected outcome
 * flattened to text, so a value, "none" and "FAIL" are compared alike. The login reply tests go
 * through Funcionario::fromJson instead, and a few tests use Document alone to check threads, the
 * time zone and reuse between replies. The zone test changes TZ for the whole process and must put
 * it back before it compares.
 */
#include "models/funcionario.h"
#include "models/json_read.h"
#include "test_support.h"

#include <ctime>
#include <thread>

using namespace JsonRead;
using Json = nlohmann::json;

namespace {

// Runs a check on the text read both ways: as a nlohmann value and as a simdjson document.
template<class Check>
void onBoth(const QString &json, Check &&check)
{
    // The nlohmann parse throws on malformed text, so cases handed to this helper must be
    // well-formed JSON. Refused documents have their own test.
    const Json parsed = Json::parse(json.toStdString());
    // A failed QVERIFY2 or QCOMPARE inside check returns from check alone, so the simdjson pass
    // still runs. The name passed along tells in the message which reading went wrong.
    check(Value(parsed), "nlohmann");
    // The bytes and the document are named locals, so both outlive the check that reads from the
    // root.
    const QByteArray bytes = json.toUtf8();
    const auto document = Document::tryParse(bytes);
    // Stops before root() is taken from an empty optional, and prints the JSON that simdjson would
    // not parse.
    QVERIFY2(document, qPrintable(json));
    check(document->root(), "simdjson");
}

} // namespace

// Qt Test finds the tests through these private slots. A slot ending in _data fills the table for
// its namesake, which then runs once for each row.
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
    void keysAlike_data();
    void keysAlike();
    void keyWrittenTwiceReadsAsTheLast();
    void aValueGivenAnotherObject();
    void recordsOfAList_data();
    void recordsOfAList();
    void nestedObjectsBetweenAParentsKeys();
    void readOnAnotherThread();
    void textsWithinAReply();
    void localTimesAcrossDaylightSaving();
    void localTimesFollowTheZoneFromReplyToReply();
    void nothingKeptFromTheLastDocument();
};

void JsonReadTest::deepNestingRefused()
{
    // One hundred thousand open lists must end in an AppError and not in exhausted stack. The 500
    // levels below must still parse, so a change to the limit has to stay between the two.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    QVERIFY_THROWS_EXCEPTION(AppError, JsonRead::parse(deep));
    const QByteArray ok = QByteArray(500, '[') + QByteArray(500, ']');
    QCOMPARE(JsonRead::parse(ok).is_array(), true);
    // Brackets inside texts do not count.
    const QByteArray quoted = "{\"k\":\"" + QByteArray(5000, '[') + "\\\"\"}";
    // The text holds 5000 brackets and then an escaped quote before the closing one. Counting
    // depth rightly therefore means following escapes as well as quotes; outside the text the
    // depth is one.
    QVERIFY(JsonRead::parse(quoted).is_object());
}

// kind: int | int64 | real | text | bool; rule: req | opt | drop
// expected: the value read as text, "none", or "FAIL".
void JsonReadTest::numberKinds_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("expected");

    QTest::newRow("int 5") << R"({"k":5})" << "int" << "req" << "5";
    // The way the number is written decides, not its value: 5.0 and 1e2 are whole, yet both are
    // refused as integers.
    QTest::newRow("int 5.0 fails") << R"({"k":5.0})" << "int" << "req" << "FAIL";
    QTest::newRow("int 1e2 fails") << R"({"k":1e2})" << "int" << "req" << "FAIL";
    QTest::newRow("int text fails") << R"({"k":"5"})" << "int" << "req" << "FAIL";
    QTest::newRow("int null required fails") << R"({"k":null})" << "int" << "req" << "FAIL";
    QTest::newRow("int absent required fails") << R"({})" << "int" << "req" << "FAIL";
    QTest::newRow("int null optional") << R"({"k":null})" << "int" << "opt" << "none";
    QTest::newRow("int absent optional") << R"({})" << "int" << "opt" << "none";
    QTest::newRow("int optional wrong type fails") << R"({"k":true})" << "int" << "opt" << "FAIL";
    // 99999999999 fits in 64 bits but is past 2147483647, the top of a 32-bit int, so it must fail
    // and not be cut down.
    QTest::newRow("int too large fails") << R"({"k":99999999999})" << "int" << "req" << "FAIL";
    // This is 2^64 - 1: it parses as an unsigned integer but lies above the int64 maximum of
    // 9223372036854775807. A plain cast would turn it into -1.
    QTest::newRow("int64 above its range fails") << R"({"k":18446744073709551615})" << "int64" << "req" << "FAIL";
    // The lowest int64 has no positive counterpart, so code that reads the digits first and
    // negates afterwards would overflow here.
    QTest::newRow("int64 lowest") << R"({"k":-9223372036854775808})" << "int64" << "req" << "-9223372036854775808";
    QTest::newRow("real 1.65") << R"({"k":1.65})" << "real" << "req" << "1.65";
    // The rule runs one way: an integer is accepted where a real is asked for, but a real is not
    // accepted where an integer is.
    QTest::newRow("real whole number accepted") << R"({"k":18})" << "real" << "req" << "18";
    QTest::newRow("real exponent") << R"({"k":1e2})" << "real" << "opt" << "100";
    QTest::newRow("real text fails") << R"({"k":"1.5"})" << "real" << "opt" << "FAIL";
    QTest::newRow("real optional from an integer") << R"({"k":3})" << "real" << "opt" << "3";
    QTest::newRow("real optional 3.5") << R"({"k":3.5})" << "real" << "opt" << "3.5";
    QTest::newRow("text") << R"({"k":"olá"})" << "text" << "req" << "olá";
    QTest::newRow("text number fails") << R"({"k":5})" << "text" << "opt" << "FAIL";
    QTest::newRow("truth") << R"({"k":true})" << "bool" << "req" << "true";
    QTest::newRow("truth from text fails") << R"({"k":"true"})" << "bool" << "opt" << "FAIL";
    QTest::newRow("truth from 1 fails") << R"({"k":1})" << "bool" << "opt" << "FAIL";
    // A dropped field is still checked for type, although its value goes nowhere.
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
    // Brings optional results to the table's text form. QString::number writes a double with up to
    // six significant digits and no trailing zeros, so 100.0 shows as "100" and 18.0 as "18", as
    // the rows expect.
    const auto show = [](auto opt) -> QString {
        if (!opt)
            return QStringLiteral("none");
        using T = std::decay_t<decltype(*opt)>;
        // The bool branch must come before the numeric one, since a bool would otherwise convert
        // to int and show as "1" instead of "true".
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
            // dropText gives nothing to compare, so "none" here means only that it did not throw.
            // A wrong type throws before got is set and ends as "FAIL".
            if (kind == "text") dropText(o, "k");
            got = "none";
        } else if (kind == "int") {
            // The required readers return a plain value, and the optional ones a std::optional
            // that show has to unwrap. The branches below follow the same pattern.
            got = rule == "req" ? QString::number(reqInt(o, "k")) : show(optInt(o, "k"));
        } else if (kind == "int64") {
            got = rule == "req" ? QString::number(reqInt64(o, "k")) : show(optInt64(o, "k"));
        } else if (kind == "real") {
            got = rule == "req" ? QString::number(reqReal(o, "k")) : show(optReal(o, "k"));
        } else if (kind == "text") {
            got = rule == "req" ? reqText(o, "k") : show(optText(o, "k"));
        } else if (kind == "bool") {
            got = rule == "req" ? (reqBool(o, "k") ? "true" : "false") : show(optBool(o, "k"));
        }
    } catch (const AppError &) {
        // Only AppError counts as a refusal. Another exception type is not caught here, so it
        // cannot pass for an expected "FAIL".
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
    // The expected text has no milliseconds because Qt::ISODate does not print them. The row
    // proves that a fraction is accepted, not that it is kept.
    QTest::newRow("lenient fraction") << R"({"d":"2024-05-01T10:20:30.123"})" << false << "2024-05-01T10:20:30";
    QTest::newRow("lenient date only") << R"({"d":"2024-05-01"})" << false << "2024-05-01T00:00:00";
    QTest::newRow("lenient garbage gives none") << R"({"d":"ontem"})" << false << "none";
    QTest::newRow("lenient null") << R"({"d":null})" << false << "none";
    QTest::newRow("lenient absent") << R"({})" << false << "none";
    // 30 February must give none and not roll over into March.
    QTest::newRow("lenient bad day gives none") << R"({"d":"2024-02-30T00:00:00"})" << false << "none";
    // Strict concerns bad content, not absence: a null is still none, while text that is no date
    // fails.
    QTest::newRow("strict null") << R"({"d":null})" << true << "none";
    QTest::newRow("strict garbage fails") << R"({"d":"ontem"})" << true << "FAIL";
    QTest::newRow("strict number fails") << R"({"d":20240501})" << true << "FAIL";
    // The Z in the expected text shows that the value stayed in UTC; a local time prints without a
    // suffix, as in the lenient rows.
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
    // With replaceComma off the comma stays in the text, and "12,5" is then not a number. That is
    // none, not a failure.
    QTest::newRow("comma kept does not parse") << R"({"n":"12,5"})" << false << "none";
    QTest::newRow("not a number gives none") << R"({"n":"abc"})" << true << "none";
    QTest::newRow("empty gives none") << R"({"n":""})" << true << "none";
    // Number parsers often accept "nan" and "inf" as doubles. These rows hold the rule that a
    // result which is not finite counts as no number.
    QTest::newRow("nan gives none") << R"({"n":"nan"})" << true << "none";
    QTest::newRow("inf gives none") << R"({"n":"-inf"})" << true << "none";
    QTest::newRow("null gives none") << R"({"n":null})" << true << "none";
    // Text that holds no number gives none, but a value that is not text at all is a failure, even
    // when it is a perfectly good number.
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
    // The two forgiving readers differ in their result: optList tells an absent list apart as an
    // empty optional, while listOrEmpty turns a null into an empty list.
    onBoth(R"({})", [&](const Value &o, const char *) { QVERIFY(!optList<int>(o, "l", reader).has_value()); });
    onBoth(R"({"l":null})", [&](const Value &o, const char *) { QVERIFY(listOrEmpty<int>(o, "l", reader).isEmpty()); });
    // Three ways to be wrong: an element with a bad field, an element that is no object, and an
    // object in place of the list. One bad element fails the whole list; it is not skipped to
    // return the rest.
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
    // The depth limit is exact: 512 nested lists pass and one more is refused.
    QTest::newRow("512 levels") << QByteArray(512, '[') + QByteArray(512, ']') << true;
    QTest::newRow("513 levels") << QByteArray(513, '[') + QByteArray(513, ']') << false;
    // The first three bytes are the UTF-8 byte order mark, which stands before the opening brace
    // and must not make the document fail.
    QTest::newRow("byte order mark skipped") << QByteArray("\xEF\xBB\xBF{\"k\":1}") << true;
    // The byte C3 opens a two-byte sequence, but a closing quote follows where the second byte
    // belongs.
    QTest::newRow("invalid UTF-8") << QByteArray("{\"k\":\"\xC3\"}") << false;
    // 18446744073709551616 is 2^64, one more than the largest unsigned 64-bit integer.
    QTest::newRow("integer beyond 64 bits") << QByteArray("{\"k\":18446744073709551616}") << false;
    QTest::newRow("truncated") << QByteArray("{\"k\":") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void JsonReadTest::documentRefusals()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, parsed);
    // A refusal is an empty optional and not an exception, which leaves the caller free to turn to
    // the other reading.
    QCOMPARE(Document::tryParse(bytes).has_value(), parsed);
}

// Keys asked for in another order than the object's, and keys it does not have.
void JsonReadTest::keysInAnyOrder()
{
    QString text = QStringLiteral("{");
    // Each of the eighty keys has its own number as value, so "k40" reads 40 and a lookup that
    // lands on a neighbour shows at once.
    for (int i = 0; i < 80; ++i)
        text += QStringLiteral("%1\"k%2\":%2").arg(i ? "," : "").arg(i);
    text += QStringLiteral(",\"l\":[1,{\"a\":[]},\"x\",2.5,null],\"t\":\"fim\"}");
    onBoth(text, [](const Value &o, const char *how) {
        // The order mixes steps forward, jumps, steps back and repeats, so a lookup that goes on
        // from the last key found has to wrap around and still be right.
        for (const int i : {0, 1, 2, 40, 3, 79, 78, 41, 0, 79, 5}) {
            const std::string key = "k" + std::to_string(i);
            QVERIFY2(reqInt(o, key.c_str()) == i, how);
        }
        // Near misses: one past the last key, another letter case, a bare prefix, the empty key, a
        // longer form of "l", and the start of "fim", which is a value and not a key.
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
        // Asks the object again after its list has been walked, since walking a child must not
        // disturb the parent's lookups.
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
    // Comparing with a whole std::optional makes a missing value a plain test failure, with no
    // empty optional dereferenced.
    QCOMPARE(f.cxOperador, std::optional<int>(101));
    QCOMPARE(f.organizacao.padraoAliquotaPis, std::optional<double>(1.65));
    QCOMPARE(f.organizacao.padraoImpostoValorAliquotaIcms, std::optional<double>(18.0));
    QCOMPARE(f.organizacao.tarvicoNotificacaoTexto, std::optional<QString>(QStringLiteral("Bem-vindo")));
    // The size check comes first because QCOMPARE returns on a mismatch, so the indexing below is
    // not reached with fewer branches.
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
    // A null list fails just as a missing one does, while an empty list is a valid reply with no
    // branches.
    QTest::newRow("empresas null") << "/empresas" << "null" << true;
    QTest::newRow("empresas empty") << "/empresas" << "[]" << false;
    QTest::newRow("pis integer accepted as real") << "/organizacao/padraoAliquotaPis" << "2" << false;
    QTest::newRow("pis null") << "/organizacao/padraoAliquotaPis" << "null" << false;
    QTest::newRow("pis text fails") << "/organizacao/padraoAliquotaPis" << "\"1,65\"" << true;
    QTest::newRow("cst real fails") << "/organizacao/padraoImpostoCst" << "0.0" << true;
    QTest::newRow("branch without idEmpresa") << "/empresas/0/idEmpresa" << "DELETE" << true;
    QTest::newRow("obrigaCnae text fails") << "/empresas/1/obrigaCnae" << "\"S\"" << true;
    // Even a field whose value is dropped must have the right type, or the whole login fails.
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
    // Each row changes its own copy of the reply, so one row's edit does not carry over to the
    // next.
    Json reply = TestSupport::loginReply();
    const Json::json_pointer ptr(pointer.toStdString());
    // A JSON pointer cannot delete by itself, so the key is erased from its parent:
    // "/empresas/0/idEmpresa" erases "idEmpresa" in "/empresas/0". The rows that delete all name
    // an object key, not a list index.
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
    // The first two share both ids and differ only in name; the third differs in idOrganizacao.
    // Equality must follow the ids and ignore the name.
    Filiais a = Filiais::fromJson(Json::parse(R"({"idEmpresa":1,"idOrganizacao":2,"empresaFantasia":"A"})"));
    Filiais b = Filiais::fromJson(Json::parse(R"({"idEmpresa":1,"idOrganizacao":2,"empresaFantasia":"B"})"));
    Filiais c = Filiais::fromJson(Json::parse(R"({"idEmpresa":1,"idOrganizacao":3})"));
    QVERIFY(a == b);
    // Equal values must hash alike, or a hash container could hold the same branch twice.
    QCOMPARE(qHash(a), qHash(b));
    QVERIFY(!(a == c));
}

// Keys that share a length and their first and last bytes, keys that are prefixes of one
// another, the empty key: each is found as itself and no other.
void JsonReadTest::keysAlike_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QStringList>("present"); // key=value, asked in this order
    QTest::addColumn<QStringList>("absent");
    QString prefixes = QStringLiteral("{");
    QStringList asked;
    const QString all = QStringLiteral("abcdefghijklmnopqrst");
    // Writes 21 keys, from the empty one with value 0 to the full 20 letters with value 20. They
    // are asked in steps of 8 modulo 21 (0, 8, 16, 3, 11, ...); as 8 and 21 share no factor, each
    // key is asked once.
    for (int n = 0; n <= all.size(); ++n) {
        prefixes += QStringLiteral("%1\"%2\":%3").arg(n ? "," : "", all.left(n)).arg(n);
        asked << QStringLiteral("%1=%2").arg(all.left((n * 8) % (all.size() + 1))).arg((n * 8) % (all.size() + 1));
    }
    prefixes += QStringLiteral("}");
    // The absent keys are one letter longer than the longest key, two pieces from inside it, and
    // one of its exact length that differs only in the last letter.
    QTest::newRow("prefixes, the empty key too") << prefixes << asked << QStringList{"abcdefghijklmnopqrstu", "b", "bcd", "abcdefghijklmnopqrsu"};
    // All of these keys begin with "abcdefgh" and end with "ijklmnop", so comparing eight bytes at
    // either end cannot tell them apart. Only the length or the middle can.
    QTest::newRow("same length, head and tail")
        << R"({"abcdefgh_1_ijklmnop":1,"abcdefgh_2_ijklmnop":2,"abcdefgh__ijklmnop":3,"abcdefghijklmnop":4})"
        << QStringList{"abcdefgh_2_ijklmnop=2", "abcdefgh_1_ijklmnop=1", "abcdefghijklmnop=4", "abcdefgh__ijklmnop=3"}
        << QStringList{"abcdefgh_3_ijklmnop", "abcdefgh_ijklmnop", "abcdefgh___ijklmnop"};
    QTest::newRow("short keys of one length") << R"({"ie":1,"ei":2,"i":3,"e":4})"
                                             << QStringList{"ei=2", "e=4", "ie=1", "i=3"} << QStringList{"ii", "ee", "IE"};
}

void JsonReadTest::keysAlike()
{
    QFETCH(QString, json);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    onBoth(json, [&](const Value &o, const char *how) {
        for (const QString &pair : present) {
            // The empty key appears here as "=0": the part before the sign is empty and the part
            // after it is 0. The std::string is named so that the pointer from c_str() stays valid
            // through the read.
            const std::string key = pair.section('=', 0, 0).toStdString();
            QVERIFY2(reqInt(o, key.c_str()) == pair.section('=', 1).toInt(), qPrintable(QStringLiteral("%1: %2").arg(how, pair)));
        }
        for (const QString &key : absent)
            QVERIFY2(!o.find(key.toStdString().c_str()), qPrintable(QStringLiteral("%1: %2").arg(how, key)));
    });
}

// The records of a list are read from what the reading learnt of the records before them (the
// keys they share, the answers to the reader's questions): records that only look alike, that
// are asked other questions, or a key whose text changes under the same pointer, still read as
// nlohmann reads them.
void JsonReadTest::recordsOfAList_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("read"); // by record, the keys found
    // In the first record x is 2, ab is 1 and the question r asks for "x", hence r=2. In the
    // second r asks for "y", which is missing, so no r is listed.
    QTest::newRow("alike, a byte apart") << R"([{"ab":1,"x":2},{"ac":3,"x":4},{"ab":5,"x":6},{"ab":7,"y":8}])"
                                         << "x=2 ab=1 r=2|x=4 ac=3|x=6 ab=5 r=6|y=8 ab=7 r=8";
    // Against the key asked as M, record two differs in the last byte, record three in the
    // sixteenth and record four in the twelfth. Only record one may answer, and the others read
    // "-".
    QTest::newRow("long keys apart in the head, the middle, the tail")
        << R"([{"abcdefghijklmnopqrstuvw1":1},{"abcdefghijklmnopqrstuvw2":2},{"abcdefghijklmnoXqrstuvw1":3},)"
           R"({"abcdefghijkXmnopqrstuvw1":4},{"abcdefgh_1_ijklmnop":5},{"abcdefgh_2_ijklmnop":6},{"abcdefgh_1_ijklmnop":7}])"
        << "M=1|-|-|-|L=5|-|L=7";
    QTest::newRow("asked in another order by record")
        << R"([{"kind":1,"x":1,"y":2},{"kind":2,"x":3,"y":4},{"kind":1,"x":5,"y":6},{"kind":2,"y":8,"x":7}])"
        << "x=1 y=2 r=1|y=4 x=3 r=4|x=5 y=6 r=5|y=8 x=7 r=8";
    QString many = QStringLiteral("[");
    QStringList read;
    for (int i = 0; i < 70; ++i) { // more shapes than a reply keeps
        many += QStringLiteral("%1{\"pad%2\":0,\"x\":%2}").arg(i ? "," : "").arg(i);
        // Every record has a pad key of its own, so no two share a shape. Odd records lack r
        // because the question then is "y", which none of them has.
        read << QStringLiteral("x=%1").arg(i) + (i % 2 ? QString() : QStringLiteral(" r=%1").arg(i));
    }
    QTest::newRow("a shape for each record") << many + "]" << read.join('|');
}

void JsonReadTest::recordsOfAList()
{
    QFETCH(QString, json);
    QFETCH(QString, read);
    onBoth(json, [&](const Value &list, const char *how) {
        int index = 0;
        // The second byte stays zero and ends the string; only the first is written over.
        char buffer[2] = {};
        const auto reader = [&](const Value &o) {
            QStringList found;
            const auto ask = [&](const char *name, std::optional<int> v) {
                if (v)
                    found << QStringLiteral("%1=%2").arg(name).arg(*v);
            };
            // The answer to "kind" sets the order of the next two questions, so the sequence
            // learnt from one record does not fit the next. An absent kind compares unequal to 2
            // and takes the other branch.
            if (optInt(o, "kind") == 2) {
                ask("y", optInt(o, "y"));
                ask("x", optInt(o, "x"));
            } else {
                ask("x", optInt(o, "x"));
                ask("y", optInt(o, "y"));
            }
            ask("ab", optInt(o, "ab"));
            ask("ac", optInt(o, "ac"));
            ask("L", optInt(o, "abcdefgh_1_ijklmnop"));
            ask("M", optInt(o, "abcdefghijklmnopqrstuvw1"));
            // One buffer, written over from record to record.
            buffer[0] = index++ % 2 ? 'y' : 'x';
            const char *name = buffer;
            ask("r", optInt(o, name));
            return found.isEmpty() ? QStringLiteral("-") : found.join(' ');
        };
        const QString got = readList<QString>(list, "registros", reader).join('|');
        QVERIFY2(got == read, qPrintable(QStringLiteral("%1: %2").arg(how, got)));
    });
}

// nlohmann keeps the last value of a key written twice; the simdjson reading does the same,
// whatever was asked before.
void JsonReadTest::keyWrittenTwiceReadsAsTheLast()
{
    onBoth(R"({"a":1,"b":2,"a":3})", [](const Value &o, const char *how) {
        // Asked before and after "b", so both a first search and a repeated one must pass over the
        // earlier value 1.
        QVERIFY2(reqInt(o, "a") == 3, how);
        QVERIFY2(reqInt(o, "b") == 2, how);
        QVERIFY2(reqInt(o, "a") == 3, how);
    });
    onBoth(R"({"b":2,"a":"x","a":null})", [](const Value &o, const char *how) {
        QVERIFY2(reqInt(o, "b") == 2, how);
        // The last value also wins when it is null: the result is none, not the earlier "x".
        QVERIFY2(!optText(o, "a"), how);
    });
}

// A Value given another object, by assignment or as the place a key is read into, answers
// for that object only, never from the keys of the one it held before.
void JsonReadTest::aValueGivenAnotherObject()
{
    onBoth(R"({"a":{"x":1,"y":2},"b":{"x":3,"z":4}})", [](const Value &root, const char *how) {
        Value v = reqObject(root, "a");
        QVERIFY2(reqInt(v, "x") == 1 && reqInt(v, "y") == 2, how);
        // The second object shares the key "x" with another value, lacks "y" and adds "z", so
        // anything left over from the first would show as x=1 or as a y that is present.
        v = reqObject(root, "b");
        QVERIFY2(reqInt(v, "x") == 3 && reqInt(v, "z") == 4, how);
        QVERIFY2(!has(v, "y"), how);
        const Value copy = v;
        QVERIFY2(reqInt(copy, "x") == 3 && !has(copy, "y"), how);
        Value w = reqObject(root, "a");
        QVERIFY2(reqInt(w, "y") == 2, how);
        // This form of find writes into an existing Value and returns whether the key was there.
        // Here w still holds object "a" and must be wholly replaced.
        QVERIFY2(root.find("b", w), how);
        QVERIFY2(reqInt(w, "z") == 4 && !has(w, "y"), how);
        // Reads a number into v, which held an object until now, so the change of kind is covered
        // too.
        QVERIFY2(w.find("x", v) && v.int64() == 3, how);
    });
}

// A record's keys asked before and after the records nested in it, more of them than the
// reading keeps tables for at once, and deeper than that.
void JsonReadTest::nestedObjectsBetweenAParentsKeys()
{
    QString kids;
    for (int i = 0; i < 20; ++i)
        kids += QStringLiteral("%1{\"name\":\"k%2\",\"id\":%2,\"sub\":{\"v\":%3}}").arg(i ? "," : "").arg(i).arg(i * 10);
    QString deep = QStringLiteral("{\"v\":12}");
    // Builds from the inside out, wrapping the innermost object twelve times. The result is
    // thirteen nested objects whose v equals their depth, 0 outside and 12 inside.
    for (int level = 11; level >= 0; --level)
        deep = QStringLiteral("{\"v\":%1,\"in\":%2}").arg(level).arg(deep);
    const QString json = QStringLiteral(R"({"head":1,"kids":[%1],"deep":%2,"tail":2})").arg(kids, deep);
    onBoth(json, [](const Value &o, const char *how) {
        QVERIFY2(reqInt(o, "tail") == 2, how);
        // Each kid is asked for "id" before its nested record and for "name" after it. A mismatch
        // returns -1, which matches no index from 0 to 19 and so fails in the loop below.
        const auto kidsRead = reqList<int>(o, "kids", [](const Value &kid) {
            const int id = reqInt(kid, "id");
            const int sub = reqRecord<int>(kid, "sub", [](const Value &s) { return reqInt(s, "v"); });
            if (reqText(kid, "name") != QStringLiteral("k%1").arg(id) || sub != id * 10)
                return -1;
            return id;
        });
        QCOMPARE(kidsRead.size(), 20);
        for (int i = 0; i < 20; ++i)
            QVERIFY2(kidsRead[i] == i, how);
        QVERIFY2(reqInt(o, "head") == 1, how);
        // Down twelve levels, then each level's own key on the way back up.
        QList<Value> chain{reqObject(o, "deep")};
        // Ends at the innermost object, which has no "in" and gives an empty optional.
        while (const auto in = optObject(chain.last(), "in"))
            chain << *in;
        QCOMPARE(chain.size(), 13);
        // Starts at the deepest level and works up, so each object is asked after all those nested
        // in it have been opened and read.
        for (qsizetype level = chain.size() - 1; level >= 0; --level)
            QVERIFY2(reqInt(chain[level], "v") == int(level), how);
        QVERIFY2(!has(o, "kid") && reqInt(o, "tail") == 2, how);
    });
}

// A document read on another thread than the one that parsed it gives the same reading.
void JsonReadTest::readOnAnotherThread()
{
    const auto document = Document::tryParse(QByteArray(R"({"a":1,"t":"texto","a":2,"d":"2024-05-01T10:00:00","l":[{"x":1}]})"));
    QVERIFY(document);
    // The thread only fills these locals; the comparisons wait for the main thread.
    int a = 0;
    QString t;
    QDateTime d;
    int x = 0;
    bool absent = false;
    std::thread reader([&] {
        const Value o = document->root();
        a = reqInt(o, "a");
        t = reqText(o, "t");
        d = optDateText(o, "d").value_or(QDateTime());
        x = reqList<int>(o, "l", [](const Value &e) { return reqInt(e, "x"); }).value(0);
        absent = !has(o, "z");
    });
    // The join must come before the comparisons, which would otherwise race with the thread's
    // writes.
    reader.join();
    // The key "a" is written twice in this document, so 2 also shows that the last value wins on
    // another thread.
    QCOMPARE(a, 2);
    QCOMPARE(t, QStringLiteral("texto"));
    QCOMPARE(d, QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
    QCOMPARE(x, 1);
    QVERIFY(absent);
}

// The texts of a large reply, repeated ones and others, short and long, empty, accented.
void JsonReadTest::textsWithinAReply()
{
    QStringList expected;
    QString json = QStringLiteral("[");
    for (int i = 0; i < 600; ++i) {
        QString text;
        switch (i % 5) {
        // Multiples of five taken modulo 37 give 37 different texts over 120 records, so a text
        // that was read earlier keeps coming back.
        case 0: text = QStringLiteral("código %1").arg(i % 37); break;       // repeats
        case 1: text = QStringLiteral("código %1").arg(i); break;            // does not
        // This puts a null QString in the expected list. Comparison treats null and empty as
        // equal, so the separate isNull check below is what tells them apart.
        case 2: text = QString(); break;                                    // empty
        case 3: text = QStringLiteral("São Paulo, %1 de maio de 2024 - %2").arg(i % 3).arg(i % 2); break; // long
        default: text = QStringLiteral("%1 %2").arg(QChar(u'A' + i % 26)).arg(i % 11); break;
        }
        expected << text;
        json += QStringLiteral("%1{\"t\":\"%2\"}").arg(i ? "," : "", text);
    }
    json += QStringLiteral("]");
    onBoth(json, [&](const Value &list, const char *how) {
        const auto texts = readList<QString>(list, "l", [](const Value &o) { return reqText(o, "t"); });
        QCOMPARE(texts.size(), expected.size());
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QVERIFY2(texts[i] == expected[i], qPrintable(QStringLiteral("%1: %2").arg(how, texts[i])));
            QVERIFY2(!texts[i].isNull(), how); // an empty text is an empty QString, not a null one
        }
    });
}

namespace {

// Every way one local date-time may tell itself apart.
QString localTimeFacts(const QDateTime &d)
{
    // The clock reading alone is not enough: in the hour that happened twice, two moments print
    // the same date and time and differ only in offset, epoch milliseconds and daylight flag.
    return QStringLiteral("%1 kind %2 offset %3 ms %4 dst %5")
        .arg(d.toString(Qt::ISODateWithMs))
        .arg(int(d.timeSpec()))
        .arg(d.offsetFromUtc())
        .arg(d.toMSecsSinceEpoch())
        .arg(d.isDaylightTime());
}

} // namespace

// In America/Sao_Paulo (the tests' zone) daylight saving began on 2018-11-04 at midnight
// (00:00 to 00:59 never happened) and ended on 2019-02-17 at midnight (23:00 to 23:59 of the
// 16th happened twice). A text without a zone is a local time: read many times in one reply,
// each reads as the QDateTime built from its date and time (a time that never happened is no
// date: none for the lenient rules, a failure for the strict one).
void JsonReadTest::localTimesAcrossDaylightSaving()
{
    const QStringList texts{"2018-11-03T23:30:00", "2018-11-04T00:30:00", "2018-11-04", "2018-11-04T01:30:00",
                            "2019-02-16T22:30:00", "2019-02-16T23:30:00", "2019-02-17T00:00:00", "2019-02-16",
                            "2024-05-01T10:20:30.250", "2024-05-01 10:20"};
    QStringList expected;
    QString json = QStringLiteral("[");
    // Three rounds repeat every text within one reply, so a result remembered from the first round
    // must equal a fresh one.
    for (int round = 0; round < 3; ++round)
        for (const QString &text : texts) {
            const QString date = text.left(10);
            // Skips the separator at position ten, be it "T" or a space. A text with a date only
            // stands for midnight, which on 2018-11-04 did not exist.
            const QString time = text.size() > 10 ? text.mid(11) : QStringLiteral("00:00");
            const QDateTime built(QDate::fromString(date, Qt::ISODate), QTime::fromString(time, Qt::ISODateWithMs));
            const QString facts = built.isValid() ? localTimeFacts(built) : QString();
            // The three entries follow the order of the reader below: lenient, strict, then
            // optDateText. For "2018-11-04T00:30:00" they are none, FAIL and none.
            expected << (built.isValid() ? QStringList{facts, facts, facts} : QStringList{"none", "FAIL", "none"}).join(" | ");
            json += QStringLiteral("%1{\"d\":\"%2\"}").arg(json.size() > 1 ? "," : "", text);
        }
    json += QStringLiteral("]");
    // Two hours behind UTC is the summer offset of this zone; its standard offset is three. Run
    // under another zone, the test stops here before it compares anything.
    QCOMPARE(QDateTime(QDate(2018, 11, 4), QTime(1, 30)).offsetFromUtc(), -2 * 3600); // the zone is the tests'
    QVERIFY(expected.contains(QStringLiteral("none | FAIL | none"))); // the gap is one
    onBoth(json, [&](const Value &list, const char *how) {
        const auto read = readList<QString>(list, "l", [](const Value &o) {
            const auto show = [](const std::optional<QDateTime> &d) { return d ? localTimeFacts(*d) : QStringLiteral("none"); };
            QString strict;
            try {
                strict = show(strictDate(o, "d"));
            } catch (const AppError &) {
                strict = QStringLiteral("FAIL");
            }
            return QStringList{show(lenientDate(o, "d")), strict, show(optDateText(o, "d"))}.join(" | ");
        });
        QCOMPARE(read.size(), expected.size());
        for (qsizetype i = 0; i < read.size(); ++i)
            QVERIFY2(read[i] == expected[i], qPrintable(QStringLiteral("%1: %2 / %3").arg(how, read[i], expected[i])));
    });
}

// A local time is the one of the zone in force when the reply is read.
void JsonReadTest::localTimesFollowTheZoneFromReplyToReply()
{
    const QByteArray zone = qgetenv("TZ");
    const auto offsetRead = [] {
        const auto document = Document::tryParse(QByteArray(R"({"d":"2024-05-01T10:00:00"})"));
        // An offset of one second equals neither value compared below, so a document that failed
        // to parse cannot pass for a good reading.
        return document ? optDateText(document->root(), "d").value_or(QDateTime()).offsetFromUtc() : 1;
    };
    const int before = offsetRead();
    qputenv("TZ", "UTC");
    // tzset makes the C library take up the changed TZ; setting the variable alone need not change
    // the zone in use.
    tzset();
    const int utc = offsetRead();
    // The zone is put back before the first QCOMPARE, because a failed comparison returns at once
    // and would leave the later tests in UTC.
    qputenv("TZ", zone);
    tzset();
    QCOMPARE(before, -3 * 3600);
    QCOMPARE(utc, 0);
    // Reads once more after the return to the first zone, so neither the UTC result nor its offset
    // may linger.
    QCOMPARE(offsetRead(), -3 * 3600);
}

// Parsers reuse their buffers: what was learnt of one reply's objects must not answer for
// the next reply's objects in the same place.
void JsonReadTest::nothingKeptFromTheLastDocument()
{
    for (int round = 0; round < 3; ++round) {
        {
            // The inner scope destroys this document before the next one is parsed, which is what
            // lets the second take over its place.
            const auto first = Document::tryParse(QByteArray(R"({"a":1,"b":2,"c":3})"));
            QVERIFY(first);
            // Makes the reading learn that "z" is absent. The next reply has "z" where this one
            // has "a", so a remembered answer would wrongly give none instead of 7.
            QVERIFY(!has(first->root(), "z"));
            QCOMPARE(reqInt(first->root(), "b"), 2);
        }
        const auto second = Document::tryParse(QByteArray(R"({"z":7,"b":2,"c":3})"));
        QVERIFY(second);
        QCOMPARE(optInt(second->root(), "z"), std::optional<int>(7));
        QVERIFY(!has(second->root(), "a"));
    }
}

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included here as
// well for the meta-object to be defined.
TARVICO_TEST_MAIN(JsonReadTest)
#include "json_read_test.moc"
