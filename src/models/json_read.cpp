/*
 * Reads typed values out of JSON objects and turns a key that breaks its rule into an AppError
 * naming that key. A read looks the key up, treats null as absent, checks the kind and then
 * converts. Texts and local date-times go through a scratch reached from the value, when it has
 * one, so that repeats are shared. The nlohmann parse first measures the nesting, then feeds the
 * parser through an iterator that shortens runs of blanks.
 */
#include "models/json_read.h"

#include "core/text_cap.h"
#include "models/json_scratch.h"

#include <QRegularExpression>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>

namespace JsonRead {

// ---------------------------------------------------------------------------------------
// The rules.

namespace {

QString k(Key key) { return QString::fromUtf8(key.name(), qsizetype(key.size())); }

// Never returns, so the code after a failed check may rely on the check, and asInt64 needs no
// value for its default case.
[[noreturn]] void fail(Key key, const char *expected)
{
    throw AppError(QStringLiteral("Campo \"%1\": esperado %2").arg(k(key), QString::fromUtf8(expected)));
}

[[noreturn]] void missing(Key key) { throw AppError(QStringLiteral("Campo \"%1\" ausente").arg(k(key))); }

// The value under key into v, when present and not null.
inline bool presentInto(const Value &o, Key key, Value &v) { return o.find(key, v) && !v.isNull(); }

Value required(const Value &o, Key key)
{
    // The copy of o is only a starting value for presentInto to overwrite; missing throws before
    // it could be returned.
    Value v = o;
    if (!presentInto(o, key, v))
        missing(key);
    return v;
}

qint64 asInt64(const Value &v, Key key)
{
    switch (v.kind()) {
    case Value::Kind::Int: return v.int64();
    case Value::Kind::UInt: {
        const std::uint64_t u = v.uint64();
        // An unsigned number can lie beyond the signed range: 9223372036854775807 passes,
        // 9223372036854775808 fails instead of wrapping to a negative number.
        if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
            fail(key, "inteiro");
        return qint64(u);
    }
    default: fail(key, "inteiro");
    }
}

int asInt(const Value &v, Key key)
{
    // Read in 64 bits first, so that 2147483648 fails with the key's name instead of being cut to
    // 32 bits.
    const qint64 n = asInt64(v, key);
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        fail(key, "inteiro");
    return int(n);
}

double asReal(const Value &v, Key key)
{
    if (!v.isNumber())
        fail(key, "número");
    return v.number();
}

// The size is passed along, so the view need not end in a zero byte.
QString toQString(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The texts that records keep repeat from record to record (a unit, a code, a city, a branch's
// name): within one reply, a short one is made once and shared by the records that hold it,
// which spares each of them an allocation and a conversion.
QString keptText(const Value &v, std::string_view text)
{
    using detail::SharedTexts;
    // The copy into entry.bytes further down relies on this limit. Longer texts, and values
    // without a scratch, are converted on their own.
    detail::ReadScratch *scratch = text.size() <= SharedTexts::maxBytes ? v.scratch() : nullptr;
    if (!scratch)
        return toQString(text);
    if (!scratch->shared) {
        // Counts the short texts first, so that a small reply never pays for the table. With a
        // threshold of 3, two texts are converted directly and the third creates the table.
        if (++scratch->texts < detail::ReadScratch::textsBeforeSharing)
            return toQString(text);
        scratch->shared = std::make_unique<SharedTexts>();
    }
    SharedTexts &shared = *scratch->shared;
    // The hash only picks a set of two entries; size and bytes are then compared in full, so two
    // texts with the same hash are never mixed up.
    const std::uint32_t set = detail::keyHash(text.data(), text.size()) % SharedTexts::sets;
    SharedTexts::Entry *ways = shared.entries[set];
    for (int way = 0; way < 2; ++way)
        if (ways[way].size == text.size() && std::memcmp(ways[way].bytes, text.data(), text.size()) == 0) {
            // older holds the way to overwrite next: a hit on way 0 stores 1, so the text just
            // used survives the next miss in its set.
            shared.older[set] = std::uint8_t(1 - way);
            return ways[way].text;
        }
    SharedTexts::Entry &entry = ways[shared.older[set]];
    // Flipped after the entry is chosen: a miss that fills way 1 leaves way 0 as the next to go.
    shared.older[set] = std::uint8_t(1 - shared.older[set]);
    entry.text = toQString(text);
    entry.size = std::uint32_t(text.size());
    std::memcpy(entry.bytes, text.data(), text.size());
    // Copying a QString shares its buffer and raises a reference count, which is how later records
    // get the text without an allocation.
    return entry.text;
}

// Checks the kind without making a QString, which lets the date readers work on the bytes
// directly.
std::string_view asTextView(const Value &v, Key key)
{
    if (!v.isText())
        fail(key, "texto");
    return v.text();
}

QString asText(const Value &v, Key key) { return keptText(v, asTextView(v, key)); }

bool asBool(const Value &v, Key key)
{
    if (v.kind() != Value::Kind::Bool)
        fail(key, "verdadeiro ou falso");
    return v.boolean();
}

} // namespace

namespace detail {

// Serves the list templates of the header: false for a value that is no array, true for an element
// that is no object. The message names the list's key, not the element's position.
void failList(Key key, bool ofObjects)
{
    if (ofObjects)
        throw AppError(QStringLiteral("Campo \"%1\": esperado lista de objetos").arg(k(key)));
    throw AppError(QStringLiteral("Campo \"%1\": esperado lista").arg(k(key)));
}

void failMissing(Key key) { missing(key); }

// Folds null into absent, so that callers have one case to test.
std::optional<Value> present(const Value &o, Key key)
{
    auto v = o.find(key);
    if (v && v->isNull())
        return std::nullopt;
    return v;
}

} // namespace detail

using detail::present;

// Hands back its own argument, so the result lives only as long as value does. The message uses
// what because there is no key at this level.
const Json &object(const Json &value, const char *what)
{
    if (!value.is_object())
        throw AppError(QStringLiteral("%1: esperado objeto JSON").arg(QString::fromUtf8(what)));
    return value;
}

Value object(const Value &value, const char *what)
{
    if (!value.isObject())
        throw AppError(QStringLiteral("%1: esperado objeto JSON").arg(QString::fromUtf8(what)));
    return value;
}

bool has(const Value &o, Key key) { return present(o, key).has_value(); }

// required throws first for an absent or null key, which leaves asInt to judge only kind and
// range.
int reqInt(const Value &o, Key key) { return asInt(required(o, key), key); }
std::optional<int> optInt(const Value &o, Key key)
{
    // Only absence and null give none; a present value of the wrong kind or out of range still
    // throws in asInt.
    if (Value v = o; presentInto(o, key, v))
        return asInt(v, key);
    return std::nullopt;
}
qint64 reqInt64(const Value &o, Key key) { return asInt64(required(o, key), key); }
std::optional<qint64> optInt64(const Value &o, Key key)
{
    if (Value v = o; presentInto(o, key, v))
        return asInt64(v, key);
    return std::nullopt;
}

double reqReal(const Value &o, Key key) { return asReal(required(o, key), key); }
std::optional<double> optReal(const Value &o, Key key)
{
    if (Value v = o; presentInto(o, key, v))
        return asReal(v, key);
    return std::nullopt;
}

QString reqText(const Value &o, Key key) { return asText(required(o, key), key); }
std::optional<QString> optText(const Value &o, Key key)
{
    if (Value v = o; presentInto(o, key, v))
        return asText(v, key);
    return std::nullopt;
}

bool reqBool(const Value &o, Key key) { return asBool(required(o, key), key); }
std::optional<bool> optBool(const Value &o, Key key)
{
    if (Value v = o; presentInto(o, key, v))
        return asBool(v, key);
    return std::nullopt;
}

void dropText(const Value &o, Key key)
{
    // Tests the kind alone instead of calling asText, so no QString is made and the count of
    // shared texts stays as it was.
    if (Value v = o; presentInto(o, key, v) && !v.isText())
        fail(key, "texto");
}
// Checked as a 64-bit integer, so a dropped number too large for int still passes.
void dropInt(const Value &o, Key key) { (void)optInt64(o, key); }
void dropReal(const Value &o, Key key)
{
    if (Value v = o; presentInto(o, key, v) && !v.isNumber())
        fail(key, "número");
}
void dropBool(const Value &o, Key key) { (void)optBool(o, key); }

// ---------------------------------------------------------------------------------------
// Dates.

namespace {

// The reading for text with a non-ASCII character, where trimmed also takes off blanks such as the
// no-break space. It has to accept the same forms as isoDateTimeAscii, so a change to one belongs
// in both.
QDateTime isoDateTimeByPattern(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // A date alone.
    static const QRegularExpression dateOnly(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    if (dateOnly.match(t).hasMatch()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        // The right shape is not yet a date: 2024-02-30 matches the pattern and still gives an
        // invalid QDateTime.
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
    // Pads, then cuts to three digits, so the fraction becomes milliseconds without rounding: "5"
    // gives 500 and "1239" gives 123.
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
    // With the colon gone, +0330 and +03:30 are read from the same positions. The sign covers
    // hours and minutes together: -03:30 gives -(10800 + 1800) = -12600 seconds.
    QString digits = zone.mid(1);
    digits.remove(QLatin1Char(':'));
    const int zh = digits.left(2).toInt();
    const int zm = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
    return QDateTime(date, time, Qt::OffsetFromUTC, sign * (zh * 3600 + zm * 60));
}

// A local date-time costs a look at the system's time zone rules, dearly, and the dates of a
// reply repeat (days without a time above all): within one reply each is worked out once. Not
// from one reply to the next: the system's zone may change in between.
QDateTime localDateTime(QDate date, QTime time, detail::ReadScratch *scratch)
{
    if (!scratch)
        return QDateTime(date, time);
    using detail::LocalTimes;
    if (!scratch->localTimes)
        scratch->localTimes = std::make_unique<LocalTimes>();
    const qint64 day = date.toJulianDay();
    const int msecs = time.msecsSinceStartOfDay();
    // Unsigned on purpose: these products overflow, which wraps by definition for unsigned
    // numbers.
    const std::uint64_t h = (std::uint64_t(day) * 0x9E3779B97F4A7C15ull) ^ (std::uint64_t(msecs) * 0xC2B2AE3D27D4EB4Full);
    // Each date-time has one possible entry. Day and time are compared in full below, so a clash
    // overwrites the entry and costs a recomputation, never a wrong date.
    LocalTimes::Entry &entry = scratch->localTimes->entries[(h >> 32) % LocalTimes::size];
    if (entry.day != day || entry.msecs != msecs) {
        entry.value = QDateTime(date, time);
        entry.day = day;
        entry.msecs = msecs;
    }
    return entry.value;
}

// 9 to 13 are tab, line feed, vertical tab, form feed and carriage return.
bool isAsciiSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The same reading as isoDateTimeByPattern, for ASCII text, without building a QString:
// the dates of a page of records are read by the thousand. Local times are kept in the
// scratch of the reply read, if any.
QDateTime isoDateTimeAscii(std::string_view t, detail::ReadScratch *scratch)
{
    while (!t.empty() && isAsciiSpace(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && isAsciiSpace(t.back()))
        t.remove_suffix(1);
    std::size_t i = 0;
    // Reads exactly count digits at i. On failure neither i nor out changes.
    const auto digits = [&](std::size_t count, int &out) {
        if (i + count > t.size())
            return false;
        int n = 0;
        for (std::size_t j = 0; j < count; ++j) {
            if (!isDigit(t[i + j]))
                return false;
            n = n * 10 + (t[i + j] - '0');
        }
        out = n;
        i += count;
        return true;
    };
    // Steps over c only if it comes next, so the same call serves for a required separator and for
    // an optional one.
    const auto literal = [&](char c) {
        if (i < t.size() && t[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    int y, mo, d;
    if (!digits(4, y) || !literal('-') || !digits(2, mo) || !literal('-') || !digits(2, d))
        return {};
    // Digits alone let 2024-13-01 through; isValid turns it away, here for a lone date or at the
    // end for a date-time.
    const QDate date(y, mo, d);
    if (i == t.size())
        return date.isValid() ? localDateTime(date, QTime(0, 0), scratch) : QDateTime();
    if (!literal('T') && !literal(' '))
        return {};
    int h, mi, s = 0, ms = 0;
    if (!digits(2, h) || !literal(':') || !digits(2, mi))
        return {};
    // A fraction is looked for only after seconds: in "10:00.5" the dot stays unread, and the
    // check for the end of the text refuses it.
    if (literal(':')) {
        if (!digits(2, s))
            return {};
        if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
            ++i;
            const std::size_t from = i;
            while (i < t.size() && isDigit(t[i]))
                ++i;
            if (i == from)
                return {};
            // Takes three digits, 0 for those not written, and ignores the rest: ".5" gives 500,
            // ".1239" gives 123. A fraction of any length therefore cannot overflow ms.
            for (std::size_t j = 0; j < 3; ++j)
                ms = ms * 10 + (from + j < i ? t[from + j] - '0' : 0);
        }
    }
    enum { Local, Utc, Offset } zone = Local;
    int offset = 0;
    if (literal('Z')) {
        zone = Utc;
    } else if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        const int sign = t[i] == '-' ? -1 : 1;
        ++i;
        int zh, zm = 0;
        if (!digits(2, zh))
            return {};
        // Whatever follows the zone's hours must be its minutes: "+03", "+0330" and "+03:30" are
        // read, "+03:" is not.
        if (i < t.size()) {
            literal(':');
            if (!digits(2, zm))
                return {};
        }
        zone = Offset;
        offset = sign * (zh * 3600 + zm * 60);
    }
    // Leftover characters refuse the whole text, so "2024-05-01T10:00Zx" is not read up to the Z.
    if (i != t.size())
        return {};
    const QTime time(h, mi, s, ms);
    if (!date.isValid() || !time.isValid())
        return {};
    switch (zone) {
    case Utc: return QDateTime(date, time, Qt::UTC);
    case Offset: return QDateTime(date, time, Qt::OffsetFromUTC, offset);
    // Only local times use the scratch; UTC and fixed offsets need no look at the system's zone
    // rules.
    default: return localDateTime(date, time, scratch);
    }
}

bool isAscii(std::string_view text)
{
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // for ASCII.
    for (const char c : text)
        if (std::uint8_t(c) >= 0x80)
            return false;
    return true;
}

QDateTime isoDateTime(std::string_view text, detail::ReadScratch *scratch)
{
    if (isAscii(text))
        return isoDateTimeAscii(text, scratch);
    return isoDateTimeByPattern(toQString(text));
}

} // namespace

QDateTime parseIsoDateTime(const QString &text)
{
    // Settled before the conversion, since toLatin1 is sure to lose nothing only when each
    // character is below 0x80. There is no reply here, hence no scratch.
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return isoDateTimeByPattern(text);
    return isoDateTimeAscii(text.toLatin1().toStdString(), nullptr);
}

std::optional<QDateTime> lenientDate(const Value &o, Key key)
{
    const auto v = present(o, key);
    // The kind is tested here because asTextView would throw for a value that is not text.
    if (!v || !v->isText())
        return std::nullopt;
    const QDateTime dt = isoDateTime(v->text(), v->scratch());
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

std::optional<QDateTime> strictDate(const Value &o, Key key)
{
    const auto v = present(o, key);
    if (!v)
        return std::nullopt;
    const QDateTime dt = isoDateTime(asTextView(*v, key), v->scratch());
    // An empty text counts as present, so it fails here, where optDateText gives none.
    if (!dt.isValid())
        fail(key, "data ISO 8601");
    return dt;
}

namespace {

// A decimal number written as text; "nan", "inf" and the like are no decimal number.
std::optional<double> parseTextNumber(QString text, bool replaceComma)
{
    text = text.trimmed();
    // "12,5" becomes 12.5, but "1.234,5" becomes "1.234.5", which does not parse and gives none.
    if (replaceComma)
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace

std::optional<double> textNumber(const Value &o, Key key, bool replaceComma)
{
    const auto v = present(o, key);
    if (!v)
        return std::nullopt;
    return parseTextNumber(asText(*v, key), replaceComma);
}

std::optional<int> textInt(const Value &o, Key key)
{
    const auto v = present(o, key);
    if (!v)
        return std::nullopt;
    bool ok = false;
    // toInt also refuses numbers beyond int: "3000000000" gives none here, while textInt64 reads
    // it.
    const int n = asText(*v, key).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

namespace {

std::optional<QDateTime> dateFromText(std::string_view text, detail::ReadScratch *scratch)
{
    const QDateTime dt = isoDateTime(text, scratch);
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

Value requiredList(const Value &o, Key key)
{
    const Value v = required(o, key);
    if (!v.isArray())
        fail(key, "lista");
    return v;
}

// Each element is read under the list's own key, so a bad one fails with that name. The throw
// discards the elements read before it.
template<class T, class Element>
QList<T> plainList(const Value &list, Key key, Element &&element)
{
    if (!list.isArray())
        fail(key, "lista");
    QList<T> out;
    out.reserve(qsizetype(list.size()));
    for (const Value v : list)
        out.append(element(v, key));
    return out;
}

} // namespace

std::optional<QDateTime> optDateText(const Value &o, Key key)
{
    if (const auto v = present(o, key))
        return dateFromText(asTextView(*v, key), v->scratch());
    return std::nullopt;
}

std::optional<QDateTime> reqDateText(const Value &o, Key key)
{
    const Value v = required(o, key);
    return dateFromText(asTextView(v, key), v.scratch());
}

std::optional<double> reqTextNumber(const Value &o, Key key, bool replaceComma)
{
    return parseTextNumber(asText(required(o, key), key), replaceComma);
}

std::optional<double> anyNumber(const Value &o, Key key, bool replaceComma)
{
    const auto v = present(o, key);
    if (!v)
        return std::nullopt;
    if (v->isNumber())
        return v->number();
    // Uses toQString, not asText: this text is dropped once parsed, so it should take no place
    // among the shared ones.
    if (v->isText())
        return parseTextNumber(toQString(v->text()), replaceComma);
    return std::nullopt;
}

std::optional<qint64> textInt64(const Value &o, Key key)
{
    if (const auto v = present(o, key))
        return parseTextInt64(asText(*v, key));
    return std::nullopt;
}

std::optional<qint64> reqTextInt64(const Value &o, Key key)
{
    return parseTextInt64(asText(required(o, key), key));
}

qint64 reqTextInt64Strict(const Value &o, Key key)
{
    // An absent key or a value that is not text has already thrown in here; none now means a text
    // that does not parse, such as "12a" or an empty one.
    const auto n = reqTextInt64(o, key);
    if (!n)
        fail(key, "número inteiro em texto");
    return *n;
}

// The comparison is exact: "true", "TRUE" and a JSON true all give false.
bool textTrue(const Value &o, Key key)
{
    const auto v = o.find(key);
    return v && v->isText() && v->text() == "True";
}

QList<int> intListOrEmpty(const Value &o, Key key)
{
    // Only absence and null give the empty list; a present value that is no array fails in
    // plainList.
    const auto v = present(o, key);
    if (!v)
        return {};
    return plainList<int>(*v, key, [](const Value &e, Key k) { return asInt(e, k); });
}

QList<qint64> int64ListOrEmpty(const Value &o, Key key)
{
    const auto v = present(o, key);
    if (!v)
        return {};
    return plainList<qint64>(*v, key, [](const Value &e, Key k) { return asInt64(e, k); });
}

QList<QString> reqTextList(const Value &o, Key key)
{
    return plainList<QString>(requiredList(o, key), key, [](const Value &e, Key k) { return asText(e, k); });
}

QList<QString> textListOrEmpty(const Value &o, Key key)
{
    const auto v = present(o, key);
    if (!v)
        return {};
    return plainList<QString>(*v, key, [](const Value &e, Key k) { return asText(e, k); });
}

// The reference points into o, so it is good only while o lives unchanged.
const Json &reqObject(const Json &o, Key key)
{
    const Json *v = detail::present(o, key);
    if (!v)
        missing(key);
    if (!v->is_object())
        fail(key, "objeto");
    return *v;
}

// A null pointer means absent or null. Otherwise the pointer leads into o and must not outlive it.
const Json *optObject(const Json &o, Key key)
{
    const Json *v = detail::present(o, key);
    if (v && !v->is_object())
        fail(key, "objeto");
    return v;
}

Value reqObject(const Value &o, Key key)
{
    const Value v = required(o, key);
    if (!v.isObject())
        fail(key, "objeto");
    return v;
}

std::optional<Value> optObject(const Value &o, Key key)
{
    auto v = present(o, key);
    if (v && !v->isObject())
        fail(key, "objeto");
    return v;
}

// ---------------------------------------------------------------------------------------
// nlohmann parsing.

namespace {

// Follows a JSON text in and out of its strings, a character at a time: true for a character
// outside every string (the quotes that open and close one are inside).
class OutsideStrings
{
public:
    // Keeps state between calls, so it must get the characters in order, once each. After a
    // backslash inside a string, a quote only clears _escaped and the string stays open.
    bool operator()(char c)
    {
        if (_inString) {
            if (_escaped)
                _escaped = false;
            else if (c == '\\')
                _escaped = true;
            else if (c == '"')
                _inString = false;
            return false;
        }
        if (c == '"') {
            _inString = true;
            return false;
        }
        return true;
    }

private:
    bool _inString = false;
    // Lasts for one character, so the second of two backslashes is used up and a quote after them
    // closes the string.
    bool _escaped = false;
};

// Copying, dumping or comparing a JSON value recurses once per level, so a hostile reply
// nested thousands of levels deep would overflow the stack. No record of the API comes near.
bool nestedTooDeep(const QByteArray &text)
{
    // Counts open brackets outside strings and gives up at the first one beyond maxDepth. Whether
    // brackets match is left to the parser.
    int depth = 0;
    OutsideStrings outside;
    for (const char c : text) {
        if (!outside(c))
            continue;
        if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return true;
        } else if (c == ']' || c == '}')
            --depth;
    }
    return false;
}

// The text as the parser reads it, each run of blanks between tokens read as one blank. The
// parser keeps every character since the last token it began (to quote it in a failure text):
// megabytes of blanks would be held, then copied into the failure text several times over.
// A run becomes one blank, not none, so that tokens the blanks part ("1 2") stay apart.
class BlankRunsAsOne
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = const char &;

    BlankRunsAsOne(const char *at, const char *end) : _at(at), _end(end) {}

    reference operator*() const { return *_at; }
    // Steps over one character and, if it was a blank outside strings, over the rest of its run.
    // On "1", three blanks and "2" it stops at the 1, the first blank and the 2.
    BlankRunsAsOne &operator++()
    {
        const char c = *_at++;
        if (_outside(c) && isBlank(c)) {
            // The skipped blanks need not pass through _outside, as they cannot open a string.
            // Stopping at _end lets a text with trailing blanks land exactly on the end iterator.
            while (_at != _end && isBlank(*_at))
                ++_at;
        }
        return *this;
    }
    // The copy takes the string state along, so both iterators can go on independently.
    BlankRunsAsOne operator++(int)
    {
        BlankRunsAsOne before = *this;
        ++*this;
        return before;
    }
    // Position alone decides: the end iterator starts with a fresh string state and must still be
    // met when the text stops inside a string.
    bool operator==(const BlankRunsAsOne &other) const { return _at == other._at; }
    bool operator!=(const BlankRunsAsOne &other) const { return _at != other._at; }

private:
    // The four characters that JSON itself counts as blank. Any other would be skipped in a run,
    // although the parser has to refuse it.
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    const char *_at;
    const char *_end;
    OutsideStrings _outside;
};

} // namespace

Json parse(const QByteArray &utf8)
{
    // Runs on the raw bytes, so a text nested too deep never becomes a tree.
    if (nestedTooDeep(utf8))
        throw AppError(QStringLiteral("JSON inválido: aninhamento acima de %1 níveis").arg(maxDepth));
    try {
        // The first iterator needs the end too, to stop its skipping of blanks there.
        const char *end = utf8.constEnd();
        return Json::parse(BlankRunsAsOne(utf8.constBegin(), end), BlankRunsAsOne(end, end));
    } catch (const nlohmann::json::exception &e) {
        // The parser's text quotes the input it stopped at, which may be megabytes of it.
        const std::string_view what(e.what());
        // A UTF-8 character takes at most four bytes, so this holds more than maxChars characters
        // whenever the text does, and capped still sees that it is too long. Only this part is
        // converted.
        const auto quoted = qsizetype(std::min<std::size_t>(what.size(), TextCap::maxChars * 4 + 4));
        throw AppError(QStringLiteral("JSON inválido: ") + TextCap::capped(QString::fromUtf8(what.data(), quoted)));
    }
}

Json parse(const QString &text) { return parse(text.toUtf8()); }

} // namespace JsonRead
