#include "models/json_read.h"

#include "core/text_cap.h"

#include <cmath>
#include <cstring>

#include <QRegularExpression>
#include <QTimeZone>
#include <limits>
#include <atomic>
#include <string_view>
#include <simdjson.h>

namespace JsonRead {

// ---------------------------------------------------------------------------------------
// Values. A simdjson document is a tape of 64-bit words: the top byte gives the kind, the
// rest a payload (for a list or an object, the index just past its end word; for a text,
// its place in the text buffer, a 32-bit length and the bytes). Integers and reals take
// the word that follows.

namespace {

constexpr std::uint64_t payloadMask = (std::uint64_t(1) << 56) - 1;

inline char tapeKind(std::uint64_t word) { return char(word >> 56); }

// The index just past the value at i.
inline std::uint32_t tapeAfter(const std::uint64_t *words, std::uint32_t i)
{
    const std::uint64_t w = words[i];
    switch (tapeKind(w)) {
    case '{':
    case '[': return std::uint32_t(w);
    case 'l':
    case 'u':
    case 'd': return i + 2;
    default: return i + 1;
    }
}

inline std::string_view tapeText(const std::uint64_t *words, const std::uint8_t *strings, std::uint32_t i)
{
    const std::uint8_t *p = strings + (words[i] & payloadMask);
    std::uint32_t size;
    std::memcpy(&size, p, sizeof size);
    return {reinterpret_cast<const char *>(p + sizeof size), size};
}

} // namespace

Value::Kind Value::jsonKind() const noexcept
{
    switch (_json->type()) {
    case Json::value_t::boolean: return Kind::Bool;
    case Json::value_t::number_integer: return Kind::Int;
    case Json::value_t::number_unsigned: return Kind::UInt;
    case Json::value_t::number_float: return Kind::Real;
    case Json::value_t::string: return Kind::Text;
    case Json::value_t::array: return Kind::Array;
    case Json::value_t::object: return Kind::Object;
    default: return Kind::Null;
    }
}

bool Value::boolean() const noexcept { return _json ? _json->get<bool>() : tapeKind(word(_at)) == 't'; }

qint64 Value::int64() const noexcept
{
    if (_json)
        return _json->get<qint64>();
    return qint64(word(_at + 1));
}

std::uint64_t Value::uint64() const noexcept
{
    if (_json)
        return _json->get<std::uint64_t>();
    return word(_at + 1);
}

double Value::number() const noexcept
{
    if (_json)
        return _json->get<double>();
    const std::uint64_t bits = word(_at + 1);
    switch (tapeKind(word(_at))) {
    case 'l': return double(qint64(bits));
    case 'u': return double(bits);
    default: {
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    }
}

std::string_view Value::textAt(std::uint32_t i) const noexcept { return tapeText(_tape->words, _tape->strings, i); }

std::string_view Value::text() const noexcept
{
    if (_json)
        return _json->get_ref<const std::string &>();
    return textAt(_at);
}

std::uint32_t Value::after(std::uint32_t i) const noexcept { return tapeAfter(_tape->words, i); }

std::size_t Value::size() const noexcept
{
    if (_json)
        return _json->size();
    const std::uint64_t w = word(_at);
    const char k = tapeKind(w);
    if (k != '[' && k != '{')
        return 1;
    const std::size_t count = (w >> 32) & 0xFFFFFF;
    if (count < 0xFFFFFF)
        return count;
    std::size_t n = 0; // the count saturates: walk the elements
    for (std::uint32_t i = _at + 1, e = std::uint32_t(w) - 1; i < e; i = after(k == '{' ? i + 1 : i))
        ++n;
    return n;
}

Value::Iterator Value::begin() const noexcept
{
    Iterator it;
    if (_json) {
        if (_json->is_array())
            it._json = _json->get_ref<const Json::array_t &>().data();
        return it;
    }
    it._tape = _tape;
    if (tapeKind(word(_at)) == '[')
        it._at = _at + 1;
    return it;
}

Value::Iterator Value::end() const noexcept
{
    Iterator it;
    if (_json) {
        if (_json->is_array()) {
            const auto &list = _json->get_ref<const Json::array_t &>();
            it._json = list.data() + list.size();
        }
        return it;
    }
    it._tape = _tape;
    if (tapeKind(word(_at)) == '[')
        it._at = std::uint32_t(word(_at)) - 1;
    return it;
}

namespace {

// Two of 256 bits per key, from its length and its first and last bytes.
struct KeyBits
{
    unsigned a, b;
};

inline KeyBits keyBits(const char *p, std::size_t n)
{
    std::uint64_t head = 0, tail = 0;
    if (n >= 8) {
        std::memcpy(&head, p, 8);
        std::memcpy(&tail, p + n - 8, 8);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            head |= std::uint64_t(std::uint8_t(p[i])) << (8 * i);
    }
    const std::uint64_t h = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ (n * 0x165667B19E3779F9ull);
    const std::uint64_t m = h ^ (h >> 29);
    return {unsigned(m >> 56), unsigned(m >> 48) & 255u};
}

// The keys that an object has, as a filter: a key whose bits are not all set is absent, found
// so without a walk through every key. Built on an object's first miss and kept for the
// few objects that a reader has open at once (a record and the one nested in it).
struct KeyFilter
{
    std::uint64_t generation = 0;
    std::uint32_t at = 0;
    std::uint64_t bits[4] = {};

    bool has(KeyBits k) const
    {
        return (bits[k.a >> 6] >> (k.a & 63) & 1) && (bits[k.b >> 6] >> (k.b & 63) & 1);
    }
};

const KeyFilter &filterOf(const std::uint64_t *words, const std::uint8_t *strings, std::uint64_t generation,
                          std::uint32_t at)
{
    constexpr unsigned kept = 4;
    thread_local KeyFilter filters[kept];
    thread_local unsigned next = 0;
    for (const KeyFilter &f : filters)
        if (f.generation == generation && f.at == at)
            return f;
    KeyFilter &f = filters[next++ % kept];
    f.generation = generation;
    f.at = at;
    std::memset(f.bits, 0, sizeof f.bits);
    const std::uint32_t last = std::uint32_t(words[at]) - 1;
    for (std::uint32_t k = at + 1; k < last; k = tapeAfter(words, k + 1)) {
        const std::string_view name = tapeText(words, strings, k);
        const KeyBits b = keyBits(name.data(), name.size());
        f.bits[b.a >> 6] |= std::uint64_t(1) << (b.a & 63);
        f.bits[b.b >> 6] |= std::uint64_t(1) << (b.b & 63);
    }
    return f;
}

} // namespace

std::uint32_t Value::findTape(const char *key) const noexcept
{
    const std::uint64_t *words = _tape->words;
    const std::uint8_t *strings = _tape->strings;
    if (tapeKind(words[_at]) != '{')
        return 0;
    const std::uint32_t first = _at + 1;
    const std::uint32_t last = std::uint32_t(words[_at]) - 1; // the end word
    const std::size_t n = std::strlen(key);
    const auto matches = [&](std::uint32_t k) {
        const std::string_view name = tapeText(words, strings, k);
        return name.size() == n && std::memcmp(name.data(), key, n) == 0;
    };
    const auto found = [&](std::uint32_t k) {
        _cursor = tapeAfter(words, k + 1);
        return k + 1;
    };
    const std::uint32_t start = _cursor;
    if (start < last && matches(start))
        return found(start);
    if (!filterOf(words, strings, _tape->generation, _at).has(keyBits(key, n)))
        return 0;
    for (std::uint32_t k = start; k < last; k = tapeAfter(words, k + 1))
        if (matches(k))
            return found(k);
    for (std::uint32_t k = first; k < start && k < last; k = tapeAfter(words, k + 1))
        if (matches(k))
            return found(k);
    return 0;
}

std::optional<Value> Value::find(const char *key) const
{
    if (_json) {
        const auto it = _json->find(key);
        if (it == _json->end())
            return std::nullopt;
        return Value(*it);
    }
    if (const std::uint32_t at = findTape(key))
        return Value(_tape, at);
    return std::nullopt;
}

bool Value::find(const char *key, Value &out) const
{
    if (_json) {
        const auto it = _json->find(key);
        if (it == _json->end())
            return false;
        out = Value(*it);
        return true;
    }
    const std::uint32_t at = findTape(key);
    if (!at)
        return false;
    out = Value(_tape, at);
    return true;
}

// ---------------------------------------------------------------------------------------
// Documents.

namespace {

// Nests deeper than this are refused (see parse below); simdjson counts as we do.
constexpr int maxDepth = 512;

// Above this size a reply gets a parser of its own, whose memory goes with it.
constexpr std::size_t keptParserBytes = 16 * 1024 * 1024;

// One parser, with its buffers and its document, is kept for the next reply: a fresh one
// costs more in fresh memory than the parse itself. A reply that finds it busy (a read
// under way on another thread) takes a parser of its own.
struct SharedParser
{
    std::atomic<bool> busy = false;
    simdjson::dom::parser parser;
    bool ready = false;
};

SharedParser &sharedParser()
{
    static SharedParser shared;
    return shared;
}

} // namespace

struct Document::Parsed
{
    bool shared = false; // holds the shared parser until destroyed
    std::unique_ptr<simdjson::dom::parser> own;
    simdjson::dom::parser *parser = nullptr;

    Parsed() = default;
    Parsed(const Parsed &) = delete;
    Parsed &operator=(const Parsed &) = delete;
    ~Parsed()
    {
        if (shared)
            sharedParser().busy.store(false, std::memory_order_release);
    }
};

Document::Document(std::unique_ptr<Parsed> parsed) : _parsed(std::move(parsed)), _tape(std::make_unique<Value::Tape>())
{
    _tape->words = _parsed->parser->doc.tape.get();
    _tape->strings = _parsed->parser->doc.string_buf.get();
    static std::atomic<std::uint64_t> parses = 0;
    _tape->generation = ++parses;
}

Document::Document(Document &&) noexcept = default;
Document &Document::operator=(Document &&) noexcept = default;
Document::~Document() = default;

std::optional<Document> Document::tryParse(const char *data, std::size_t size)
{
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        data += 3;
        size -= 3;
    }
    auto parsed = std::make_unique<Parsed>();
    auto &shared = sharedParser();
    if (size <= keptParserBytes && !shared.busy.exchange(true, std::memory_order_acquire))
        parsed->shared = true;
    if (parsed->shared) {
        if (!shared.ready) {
            if (shared.parser.allocate(std::max<std::size_t>(size, 1 << 16), maxDepth) != simdjson::SUCCESS)
                return std::nullopt;
            shared.ready = true;
        }
        parsed->parser = &shared.parser;
    } else {
        parsed->own = std::make_unique<simdjson::dom::parser>();
        if (parsed->own->allocate(std::max<std::size_t>(size, 1 << 16), maxDepth) != simdjson::SUCCESS)
            return std::nullopt;
        parsed->parser = parsed->own.get();
    }
    if (parsed->parser->parse(data, size, true).error())
        return std::nullopt;
    return Document(std::move(parsed));
}

// ---------------------------------------------------------------------------------------
// The rules.

namespace {

QString k(const char *key) { return QString::fromUtf8(key); }

[[noreturn]] void fail(const char *key, const char *expected)
{
    throw AppError(QStringLiteral("Campo \"%1\": esperado %2").arg(k(key), QString::fromUtf8(expected)));
}

[[noreturn]] void missing(const char *key) { throw AppError(QStringLiteral("Campo \"%1\" ausente").arg(k(key))); }

// The value under key into v, when present and not null.
inline bool presentInto(const Value &o, const char *key, Value &v) { return o.find(key, v) && !v.isNull(); }

Value required(const Value &o, const char *key)
{
    Value v = o;
    if (!presentInto(o, key, v))
        missing(key);
    return v;
}

qint64 asInt64(const Value &v, const char *key)
{
    switch (v.kind()) {
    case Value::Kind::Int: return v.int64();
    case Value::Kind::UInt: {
        const std::uint64_t u = v.uint64();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
            fail(key, "inteiro");
        return qint64(u);
    }
    default: fail(key, "inteiro");
    }
}

int asInt(const Value &v, const char *key)
{
    const qint64 n = asInt64(v, key);
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        fail(key, "inteiro");
    return int(n);
}

double asReal(const Value &v, const char *key)
{
    if (!v.isNumber())
        fail(key, "número");
    return v.number();
}

QString toQString(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

std::string_view asTextView(const Value &v, const char *key)
{
    if (!v.isText())
        fail(key, "texto");
    return v.text();
}

QString asText(const Value &v, const char *key) { return toQString(asTextView(v, key)); }

bool asBool(const Value &v, const char *key)
{
    if (v.kind() != Value::Kind::Bool)
        fail(key, "verdadeiro ou falso");
    return v.boolean();
}

} // namespace

namespace detail {

void failList(const char *key, bool ofObjects)
{
    if (ofObjects)
        throw AppError(QStringLiteral("Campo \"%1\": esperado lista de objetos").arg(k(key)));
    throw AppError(QStringLiteral("Campo \"%1\": esperado lista").arg(k(key)));
}

void failMissing(const char *key) { missing(key); }

std::optional<Value> present(const Value &o, const char *key)
{
    auto v = o.find(key);
    if (v && v->isNull())
        return std::nullopt;
    return v;
}

} // namespace detail

using detail::present;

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

bool has(const Value &o, const char *key) { return present(o, key).has_value(); }

int reqInt(const Value &o, const char *key) { return asInt(required(o, key), key); }
std::optional<int> optInt(const Value &o, const char *key)
{
    if (Value v = o; presentInto(o, key, v))
        return asInt(v, key);
    return std::nullopt;
}
qint64 reqInt64(const Value &o, const char *key) { return asInt64(required(o, key), key); }
std::optional<qint64> optInt64(const Value &o, const char *key)
{
    if (Value v = o; presentInto(o, key, v))
        return asInt64(v, key);
    return std::nullopt;
}

double reqReal(const Value &o, const char *key) { return asReal(required(o, key), key); }
std::optional<double> optReal(const Value &o, const char *key)
{
    if (Value v = o; presentInto(o, key, v))
        return asReal(v, key);
    return std::nullopt;
}
double reqNum(const Value &o, const char *key) { return asReal(required(o, key), key); }
std::optional<double> optNum(const Value &o, const char *key) { return optReal(o, key); }

QString reqText(const Value &o, const char *key) { return asText(required(o, key), key); }
std::optional<QString> optText(const Value &o, const char *key)
{
    if (Value v = o; presentInto(o, key, v))
        return asText(v, key);
    return std::nullopt;
}

bool reqBool(const Value &o, const char *key) { return asBool(required(o, key), key); }
std::optional<bool> optBool(const Value &o, const char *key)
{
    if (Value v = o; presentInto(o, key, v))
        return asBool(v, key);
    return std::nullopt;
}

void dropText(const Value &o, const char *key)
{
    if (Value v = o; presentInto(o, key, v))
        (void)asTextView(v, key);
}
void dropInt(const Value &o, const char *key) { (void)optInt64(o, key); }
void dropReal(const Value &o, const char *key)
{
    if (Value v = o; presentInto(o, key, v) && !v.isNumber())
        fail(key, "número");
}
void dropNum(const Value &o, const char *key) { dropReal(o, key); }
void dropBool(const Value &o, const char *key) { (void)optBool(o, key); }

// ---------------------------------------------------------------------------------------
// Dates.

namespace {

QDateTime isoDateTimeByPattern(const QString &text)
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

bool isAsciiSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The same reading as isoDateTimeByPattern, for ASCII text, without building a QString:
// the dates of a page of records are read by the thousand.
QDateTime isoDateTimeAscii(std::string_view t)
{
    while (!t.empty() && isAsciiSpace(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && isAsciiSpace(t.back()))
        t.remove_suffix(1);
    std::size_t i = 0;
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
    const QDate date(y, mo, d);
    if (i == t.size())
        return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
    if (!literal('T') && !literal(' '))
        return {};
    int h, mi, s = 0, ms = 0;
    if (!digits(2, h) || !literal(':') || !digits(2, mi))
        return {};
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
        if (i < t.size()) {
            literal(':');
            if (!digits(2, zm))
                return {};
        }
        zone = Offset;
        offset = sign * (zh * 3600 + zm * 60);
    }
    if (i != t.size())
        return {};
    const QTime time(h, mi, s, ms);
    if (!date.isValid() || !time.isValid())
        return {};
    switch (zone) {
    case Utc: return QDateTime(date, time, Qt::UTC);
    case Offset: return QDateTime(date, time, Qt::OffsetFromUTC, offset);
    default: return QDateTime(date, time);
    }
}

bool isAscii(std::string_view text)
{
    for (const char c : text)
        if (std::uint8_t(c) >= 0x80)
            return false;
    return true;
}

QDateTime isoDateTime(std::string_view text)
{
    if (isAscii(text))
        return isoDateTimeAscii(text);
    return isoDateTimeByPattern(toQString(text));
}

} // namespace

QDateTime parseIsoDateTime(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return isoDateTimeByPattern(text);
    return isoDateTimeAscii(text.toLatin1().toStdString());
}

std::optional<QDateTime> lenientDate(const Value &o, const char *key)
{
    const auto v = present(o, key);
    if (!v || !v->isText())
        return std::nullopt;
    const QDateTime dt = isoDateTime(v->text());
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

std::optional<QDateTime> strictDate(const Value &o, const char *key)
{
    const auto v = present(o, key);
    if (!v)
        return std::nullopt;
    const QDateTime dt = isoDateTime(asTextView(*v, key));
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

std::optional<double> textNumber(const Value &o, const char *key, bool replaceComma)
{
    const auto v = present(o, key);
    if (!v)
        return std::nullopt;
    return parseTextNumber(asText(*v, key), replaceComma);
}

std::optional<int> textInt(const Value &o, const char *key)
{
    const auto v = present(o, key);
    if (!v)
        return std::nullopt;
    bool ok = false;
    const int n = asText(*v, key).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

namespace {

std::optional<QDateTime> dateFromText(std::string_view text)
{
    const QDateTime dt = isoDateTime(text);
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

Value requiredList(const Value &o, const char *key)
{
    const Value v = required(o, key);
    if (!v.isArray())
        fail(key, "lista");
    return v;
}

template<class T, class Element>
QList<T> plainList(const Value &list, const char *key, Element &&element)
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

std::optional<QDateTime> optDateText(const Value &o, const char *key)
{
    if (const auto v = present(o, key))
        return dateFromText(asTextView(*v, key));
    return std::nullopt;
}

std::optional<QDateTime> reqDateText(const Value &o, const char *key)
{
    return dateFromText(asTextView(required(o, key), key));
}

std::optional<double> reqTextNumber(const Value &o, const char *key, bool replaceComma)
{
    return parseTextNumber(asText(required(o, key), key), replaceComma);
}

std::optional<double> anyNumber(const Value &o, const char *key, bool replaceComma)
{
    const auto v = present(o, key);
    if (!v)
        return std::nullopt;
    if (v->isNumber())
        return v->number();
    if (v->isText())
        return parseTextNumber(toQString(v->text()), replaceComma);
    return std::nullopt;
}

std::optional<qint64> textInt64(const Value &o, const char *key)
{
    if (const auto v = present(o, key))
        return parseTextInt64(asText(*v, key));
    return std::nullopt;
}

std::optional<qint64> reqTextInt64(const Value &o, const char *key)
{
    return parseTextInt64(asText(required(o, key), key));
}

qint64 reqTextInt64Strict(const Value &o, const char *key)
{
    const auto n = reqTextInt64(o, key);
    if (!n)
        fail(key, "número inteiro em texto");
    return *n;
}

bool textTrue(const Value &o, const char *key)
{
    const auto v = o.find(key);
    return v && v->isText() && v->text() == "True";
}

QList<int> intListOrEmpty(const Value &o, const char *key)
{
    const auto v = present(o, key);
    if (!v)
        return {};
    return plainList<int>(*v, key, [](const Value &e, const char *k) { return asInt(e, k); });
}

QList<qint64> int64ListOrEmpty(const Value &o, const char *key)
{
    const auto v = present(o, key);
    if (!v)
        return {};
    return plainList<qint64>(*v, key, [](const Value &e, const char *k) { return asInt64(e, k); });
}

QList<QString> reqTextList(const Value &o, const char *key)
{
    return plainList<QString>(requiredList(o, key), key, [](const Value &e, const char *k) { return asText(e, k); });
}

QList<QString> textListOrEmpty(const Value &o, const char *key)
{
    const auto v = present(o, key);
    if (!v)
        return {};
    return plainList<QString>(*v, key, [](const Value &e, const char *k) { return asText(e, k); });
}

const Json &reqObject(const Json &o, const char *key)
{
    const Json *v = detail::present(o, key);
    if (!v)
        missing(key);
    if (!v->is_object())
        fail(key, "objeto");
    return *v;
}

const Json *optObject(const Json &o, const char *key)
{
    const Json *v = detail::present(o, key);
    if (v && !v->is_object())
        fail(key, "objeto");
    return v;
}

Value reqObject(const Value &o, const char *key)
{
    const Value v = required(o, key);
    if (!v.isObject())
        fail(key, "objeto");
    return v;
}

std::optional<Value> optObject(const Value &o, const char *key)
{
    auto v = present(o, key);
    if (v && !v->isObject())
        fail(key, "objeto");
    return v;
}

// ---------------------------------------------------------------------------------------
// nlohmann parsing.

namespace {

// Copying, dumping or comparing a JSON value recurses once per level, so a hostile reply
// nested thousands of levels deep would overflow the stack. No record of the API comes near.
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
        // The parser's text quotes the input it stopped at, which may be megabytes of it.
        const std::string_view what(e.what());
        const auto quoted = qsizetype(std::min<std::size_t>(what.size(), TextCap::maxChars * 4 + 4));
        throw AppError(QStringLiteral("JSON inválido: ") + TextCap::capped(QString::fromUtf8(what.data(), quoted)));
    }
}

Json parse(const QString &text) { return parse(text.toUtf8()); }

} // namespace JsonRead
