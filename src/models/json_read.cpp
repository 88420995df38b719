#include "models/json_read.h"

#include <cmath>

#include <QRegularExpression>
#include <QTimeZone>
#include <limits>

namespace JsonRead {

namespace {

QString k(const char *key) { return QString::fromUtf8(key); }

[[noreturn]] void fail(const char *key, const char *expected)
{
    throw AppError(QStringLiteral("Campo \"%1\": esperado %2").arg(k(key), QString::fromUtf8(expected)));
}

[[noreturn]] void missing(const char *key)
{
    throw AppError(QStringLiteral("Campo \"%1\" ausente").arg(k(key)));
}

const Json *present(const Json &o, const char *key)
{
    const auto it = o.find(key);
    if (it == o.end() || it->is_null())
        return nullptr;
    return &*it;
}

const Json &required(const Json &o, const char *key)
{
    const Json *v = present(o, key);
    if (!v)
        missing(key);
    return *v;
}

qint64 asInt64(const Json &v, const char *key)
{
    if (v.is_number_integer())
        return v.get<qint64>();
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
            fail(key, "inteiro");
        return qint64(u);
    }
    fail(key, "inteiro");
}

int asInt(const Json &v, const char *key)
{
    const qint64 n = asInt64(v, key);
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        fail(key, "inteiro");
    return int(n);
}

double asReal(const Json &v, const char *key)
{
    if (!v.is_number())
        fail(key, "número");
    return v.get<double>();
}

QString asText(const Json &v, const char *key)
{
    if (!v.is_string())
        fail(key, "texto");
    return QString::fromStdString(v.get_ref<const std::string &>());
}

bool asBool(const Json &v, const char *key)
{
    if (!v.is_boolean())
        fail(key, "verdadeiro ou falso");
    return v.get<bool>();
}

} // namespace

const Json &object(const Json &value, const char *what)
{
    if (!value.is_object())
        throw AppError(QStringLiteral("%1: esperado objeto JSON").arg(QString::fromUtf8(what)));
    return value;
}

bool has(const Json &o, const char *key) { return present(o, key) != nullptr; }

int reqInt(const Json &o, const char *key) { return asInt(required(o, key), key); }
std::optional<int> optInt(const Json &o, const char *key)
{
    if (const Json *v = present(o, key))
        return asInt(*v, key);
    return std::nullopt;
}
qint64 reqInt64(const Json &o, const char *key) { return asInt64(required(o, key), key); }
std::optional<qint64> optInt64(const Json &o, const char *key)
{
    if (const Json *v = present(o, key))
        return asInt64(*v, key);
    return std::nullopt;
}

double reqReal(const Json &o, const char *key) { return asReal(required(o, key), key); }
std::optional<double> optReal(const Json &o, const char *key)
{
    if (const Json *v = present(o, key))
        return asReal(*v, key);
    return std::nullopt;
}
double reqNum(const Json &o, const char *key) { return asReal(required(o, key), key); }
std::optional<double> optNum(const Json &o, const char *key) { return optReal(o, key); }

QString reqText(const Json &o, const char *key) { return asText(required(o, key), key); }
std::optional<QString> optText(const Json &o, const char *key)
{
    if (const Json *v = present(o, key))
        return asText(*v, key);
    return std::nullopt;
}

bool reqBool(const Json &o, const char *key) { return asBool(required(o, key), key); }
std::optional<bool> optBool(const Json &o, const char *key)
{
    if (const Json *v = present(o, key))
        return asBool(*v, key);
    return std::nullopt;
}

void dropText(const Json &o, const char *key) { (void)optText(o, key); }
void dropInt(const Json &o, const char *key) { (void)optInt64(o, key); }
void dropReal(const Json &o, const char *key) { (void)optReal(o, key); }
void dropNum(const Json &o, const char *key) { (void)optNum(o, key); }
void dropBool(const Json &o, const char *key) { (void)optBool(o, key); }

QDateTime parseIsoDateTime(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // A date alone.
    static const QRegularExpression dateOnly(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    if (dateOnly.match(t).hasMatch()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }
    // Date-time with "T" or a blank, seconds and fraction optional, zone optional.
    static const QRegularExpression full(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2})[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?(Z|[+-]\\d{2}(?::?\\d{2})?)?$"));
    const auto m = full.match(t);
    if (!m.hasMatch())
        return {};
    const QDate date = QDate::fromString(m.captured(1), Qt::ISODate);
    const int h = m.captured(2).toInt();
    const int mi = m.captured(3).toInt();
    const int s = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    int ms = 0;
    if (!m.captured(5).isEmpty())
        ms = (m.captured(5) + QStringLiteral("00")).left(3).toInt();
    const QTime time(h, mi, s, ms);
    if (!date.isValid() || !time.isValid())
        return {};
    const QString zone = m.captured(6);
    if (zone.isEmpty())
        return QDateTime(date, time);
    if (zone == QLatin1String("Z"))
        return QDateTime(date, time, Qt::UTC);
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    QString digits = zone.mid(1);
    digits.remove(QLatin1Char(':'));
    const int zh = digits.left(2).toInt();
    const int zm = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
    return QDateTime(date, time, Qt::OffsetFromUTC, sign * (zh * 3600 + zm * 60));
}

std::optional<QDateTime> lenientDate(const Json &o, const char *key)
{
    const Json *v = present(o, key);
    if (!v || !v->is_string())
        return std::nullopt;
    const QDateTime dt = parseIsoDateTime(QString::fromStdString(v->get_ref<const std::string &>()));
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

std::optional<QDateTime> strictDate(const Json &o, const char *key)
{
    const Json *v = present(o, key);
    if (!v)
        return std::nullopt;
    const QString text = asText(*v, key);
    const QDateTime dt = parseIsoDateTime(text);
    if (!dt.isValid())
        fail(key, "data ISO 8601");
    return dt;
}

namespace {

// A decimal number written as text; "nan", "inf" and the like are no decimal number.
std::optional<double> parseTextNumber(QString text, bool replaceComma)
{
    text = text.trimmed();
    if (replaceComma)
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace

std::optional<double> textNumber(const Json &o, const char *key, bool replaceComma)
{
    const Json *v = present(o, key);
    if (!v)
        return std::nullopt;
    return parseTextNumber(asText(*v, key), replaceComma);
}

std::optional<int> textInt(const Json &o, const char *key)
{
    const Json *v = present(o, key);
    if (!v)
        return std::nullopt;
    bool ok = false;
    const int n = asText(*v, key).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

namespace {

std::optional<QDateTime> dateFromText(const QString &text)
{
    const QDateTime dt = parseIsoDateTime(text);
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}


std::optional<qint64> parseTextInt64(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

const Json &requiredList(const Json &o, const char *key)
{
    const Json &v = required(o, key);
    if (!v.is_array())
        fail(key, "lista");
    return v;
}

template<class T, class Element>
QList<T> plainList(const Json &list, const char *key, Element &&element)
{
    if (!list.is_array())
        fail(key, "lista");
    QList<T> out;
    out.reserve(qsizetype(list.size()));
    for (const auto &v : list)
        out.append(element(v, key));
    return out;
}

} // namespace

std::optional<QDateTime> optDateText(const Json &o, const char *key)
{
    if (const Json *v = present(o, key))
        return dateFromText(asText(*v, key));
    return std::nullopt;
}

std::optional<QDateTime> reqDateText(const Json &o, const char *key)
{
    return dateFromText(asText(required(o, key), key));
}

std::optional<double> reqTextNumber(const Json &o, const char *key, bool replaceComma)
{
    return parseTextNumber(asText(required(o, key), key), replaceComma);
}

std::optional<double> anyNumber(const Json &o, const char *key, bool replaceComma)
{
    const Json *v = present(o, key);
    if (!v)
        return std::nullopt;
    if (v->is_number())
        return v->get<double>();
    if (v->is_string())
        return parseTextNumber(QString::fromStdString(v->get_ref<const std::string &>()), replaceComma);
    return std::nullopt;
}

std::optional<qint64> textInt64(const Json &o, const char *key)
{
    if (const Json *v = present(o, key))
        return parseTextInt64(asText(*v, key));
    return std::nullopt;
}

std::optional<qint64> reqTextInt64(const Json &o, const char *key)
{
    return parseTextInt64(asText(required(o, key), key));
}

qint64 reqTextInt64Strict(const Json &o, const char *key)
{
    const auto n = reqTextInt64(o, key);
    if (!n)
        fail(key, "número inteiro em texto");
    return *n;
}

bool textTrue(const Json &o, const char *key)
{
    const auto it = o.find(key);
    return it != o.end() && it->is_string() && it->get_ref<const std::string &>() == "True";
}

QList<int> intListOrEmpty(const Json &o, const char *key)
{
    const Json *v = present(o, key);
    if (!v)
        return {};
    return plainList<int>(*v, key, [](const Json &e, const char *k) { return asInt(e, k); });
}

QList<qint64> int64ListOrEmpty(const Json &o, const char *key)
{
    const Json *v = present(o, key);
    if (!v)
        return {};
    return plainList<qint64>(*v, key, [](const Json &e, const char *k) { return asInt64(e, k); });
}

QList<QString> reqTextList(const Json &o, const char *key)
{
    return plainList<QString>(requiredList(o, key), key, [](const Json &e, const char *k) { return asText(e, k); });
}

QList<QString> textListOrEmpty(const Json &o, const char *key)
{
    const Json *v = present(o, key);
    if (!v)
        return {};
    return plainList<QString>(*v, key, [](const Json &e, const char *k) { return asText(e, k); });
}

const Json &reqObject(const Json &o, const char *key)
{
    const Json &v = required(o, key);
    if (!v.is_object())
        fail(key, "objeto");
    return v;
}

const Json *optObject(const Json &o, const char *key)
{
    const Json *v = present(o, key);
    if (v && !v->is_object())
        fail(key, "objeto");
    return v;
}

namespace {

// Copying, dumping or comparing a JSON value recurses once per level, so a hostile reply
// nested thousands of levels deep would overflow the stack. No record of the API comes near.
constexpr int maxDepth = 512;

bool nestedTooDeep(const QByteArray &text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return true;
        } else if (c == ']' || c == '}')
            --depth;
    }
    return false;
}

} // namespace

Json parse(const QByteArray &utf8)
{
    if (nestedTooDeep(utf8))
        throw AppError(QStringLiteral("JSON inválido: aninhamento acima de %1 níveis").arg(maxDepth));
    try {
        return Json::parse(utf8.constBegin(), utf8.constEnd());
    } catch (const nlohmann::json::exception &e) {
        throw AppError(QStringLiteral("JSON inválido: ") + QString::fromUtf8(e.what()));
    }
}

Json parse(const QString &text) { return parse(text.toUtf8()); }

} // namespace JsonRead
