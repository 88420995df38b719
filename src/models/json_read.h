#pragma once

// The reading rules of every record, written once. A reader is a straight list of calls,
// key by key; the first key that breaks its rule throws AppError and nothing is kept.
//
// Number kinds: an integer key takes a JSON number written without fraction or exponent;
// a real key takes any JSON number (a whole number reads as a real: the server writes 18
// for 18.0); an any-number key takes both and keeps a real. Text takes a JSON string only,
// truth takes true/false only.
//
// The rules read a Value: a node of a reply parsed by simdjson (Document), or a nlohmann
// value, which converts to a Value by itself. Both give the same records and the same
// failures; the first is what large replies go through, many times faster.

#include "core/app_error.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace JsonRead {

using Json = nlohmann::json;

class Document;

// One JSON value to read. Cheap to copy; it points into the Document or the nlohmann value
// it came from, which must outlive it.
class Value
{
public:
    enum class Kind : std::uint8_t { Null, Bool, Int, UInt, Real, Text, Array, Object };

    Value(const Json &json) noexcept : _json(&json) {} // NOLINT: converts on purpose

    Kind kind() const noexcept
    {
        if (_json)
            return jsonKind();
        switch (char(word(_at) >> 56)) {
        case 't':
        case 'f': return Kind::Bool;
        case 'l': return Kind::Int;
        case 'u': return Kind::UInt;
        case 'd': return Kind::Real;
        case '"': return Kind::Text;
        case '[': return Kind::Array;
        case '{': return Kind::Object;
        default: return Kind::Null;
        }
    }
    bool isNull() const noexcept { return kind() == Kind::Null; }
    bool isObject() const noexcept { return kind() == Kind::Object; }
    bool isArray() const noexcept { return kind() == Kind::Array; }
    bool isText() const noexcept { return kind() == Kind::Text; }
    bool isNumber() const noexcept
    {
        const Kind k = kind();
        return k == Kind::Int || k == Kind::UInt || k == Kind::Real;
    }

    // The scalar itself; the kind must be the one asked for.
    bool boolean() const noexcept;
    qint64 int64() const noexcept;
    std::uint64_t uint64() const noexcept;
    double number() const noexcept; // any number kind, as a real
    std::string_view text() const noexcept;

    // An object's key: absent gives none (a present null gives a null Value).
    std::optional<Value> find(const char *key) const;
    // The same into out; false when absent.
    bool find(const char *key, Value &out) const;

    // A list's elements, in order.
    class Iterator;
    Iterator begin() const noexcept;
    Iterator end() const noexcept;
    std::size_t size() const noexcept;

    // The nlohmann value behind this one, if it is one.
    const Json *json() const noexcept { return _json; }

private:
    friend class Document;
    friend class Iterator;
    struct Tape
    {
        const std::uint64_t *words = nullptr;
        const std::uint8_t *strings = nullptr;
        std::uint64_t generation = 0; // one per parse: parsers reuse their buffers
    };
    Value(const Tape *tape, std::uint32_t at) noexcept : _tape(tape), _at(at), _cursor(at + 1) {}
    std::uint64_t word(std::uint32_t i) const noexcept { return _tape->words[i]; }
    Kind jsonKind() const noexcept;
    std::uint32_t after(std::uint32_t i) const noexcept;
    std::string_view textAt(std::uint32_t i) const noexcept;
    // The index of the value under key, 0 when absent (0 is the document's root word).
    std::uint32_t findTape(const char *key) const noexcept;

    const Json *_json = nullptr;
    const Tape *_tape = nullptr;
    std::uint32_t _at = 0;
    // Objects: where the next key is looked for first. Readers ask for keys in the order the
    // server writes them, so each key is mostly found at once.
    mutable std::uint32_t _cursor = 0;
};

class Value::Iterator
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Value;

    Value operator*() const noexcept { return _json ? Value(*_json) : Value(_tape, _at); }
    Iterator &operator++() noexcept
    {
        if (_json)
            ++_json;
        else
            _at = Value(_tape, _at).after(_at);
        return *this;
    }
    bool operator==(const Iterator &o) const noexcept { return _json == o._json && _at == o._at; }
    bool operator!=(const Iterator &o) const noexcept { return !(*this == o); }

private:
    friend class Value;
    const Json *_json = nullptr; // nlohmann lists: the element (their elements lie in a row)
    const Tape *_tape = nullptr;
    std::uint32_t _at = 0;
};

// A reply parsed by simdjson: it owns what its Values point into.
class Document
{
public:
    // Parses UTF-8 JSON text (a leading byte order mark is skipped). None when simdjson
    // refuses it: not JSON, invalid UTF-8, nested deeper than the reading rules allow, or a
    // number out of its range. The nlohmann reading (parse) gives the failure text then.
    static std::optional<Document> tryParse(const char *data, std::size_t size);
    static std::optional<Document> tryParse(const QByteArray &utf8) { return tryParse(utf8.constData(), std::size_t(utf8.size())); }

    Document(Document &&) noexcept;
    Document &operator=(Document &&) noexcept;
    ~Document();

    Value root() const noexcept { return Value(_tape.get(), 1); }

private:
    struct Parsed;
    explicit Document(std::unique_ptr<Parsed> parsed);
    std::unique_ptr<Parsed> _parsed;
    std::unique_ptr<Value::Tape> _tape;
};

// The object itself must be a JSON object.
const Json &object(const Json &value, const char *what = "registro");
Value object(const Value &value, const char *what = "registro");

// Present and not null.
bool has(const Value &o, const char *key);

// Integers (the value must fit in an int; *64 variants for larger numbers).
int reqInt(const Value &o, const char *key);
std::optional<int> optInt(const Value &o, const char *key);
qint64 reqInt64(const Value &o, const char *key);
std::optional<qint64> optInt64(const Value &o, const char *key);

// Reals, strictly: a number written with a fraction or an exponent (or a whole number).
double reqReal(const Value &o, const char *key);
std::optional<double> optReal(const Value &o, const char *key);

// Any number, kept as a real.
double reqNum(const Value &o, const char *key);
std::optional<double> optNum(const Value &o, const char *key);

QString reqText(const Value &o, const char *key);
std::optional<QString> optText(const Value &o, const char *key);

bool reqBool(const Value &o, const char *key);
std::optional<bool> optBool(const Value &o, const char *key);

// Dropped keys: the kind is checked, the value is not kept (nor turned into text). Absent or
// null pass.
void dropText(const Value &o, const char *key);
void dropInt(const Value &o, const char *key);
void dropReal(const Value &o, const char *key);
void dropNum(const Value &o, const char *key);
void dropBool(const Value &o, const char *key);

// Dates. Lenient: absent, null or unparsable text gives none (a non-text value also gives none).
// Strict: null or absent gives none; anything else must be text that parses.
std::optional<QDateTime> lenientDate(const Value &o, const char *key);
std::optional<QDateTime> strictDate(const Value &o, const char *key);
// Parses an ISO-8601 date or date-time ("2024-05-01", "2024-05-01T10:00:00", with
// fractions and zone designators). Returns an invalid QDateTime when it does not parse.
QDateTime parseIsoDateTime(const QString &text);

// Text numbers: a number sent as JSON text. With replaceComma every "," becomes "."
// before parsing; a text that does not parse gives none. A non-text value fails the read;
// absent or null gives none.
std::optional<double> textNumber(const Value &o, const char *key, bool replaceComma = true);
// A whole number sent as text ("12"); a text that is not a whole number gives none.
std::optional<int> textInt(const Value &o, const char *key);

// Text-typed dates, lenient: the value must be JSON text when present; a text that does not
// parse (an empty text too) gives none. optDateText: absent or null gives none;
// reqDateText: the key must be present with a text.
std::optional<QDateTime> optDateText(const Value &o, const char *key);
std::optional<QDateTime> reqDateText(const Value &o, const char *key);

// A text number whose key must be present with a text (unparsable still gives none).
std::optional<double> reqTextNumber(const Value &o, const char *key, bool replaceComma = true);
// A number in any form: a JSON number gives its value, a JSON text is parsed as a text number,
// anything else (absent, null, bool, object, array) gives none. Never fails.
std::optional<double> anyNumber(const Value &o, const char *key, bool replaceComma = true);
// Whole numbers sent as text, 64-bit. textInt64: absent or null gives none, a text that
// does not parse gives none. reqTextInt64: the key must be present with a text.
// reqTextInt64Strict: present with a text that parses, or the read fails.
std::optional<qint64> textInt64(const Value &o, const char *key);
std::optional<qint64> reqTextInt64(const Value &o, const char *key);
qint64 reqTextInt64Strict(const Value &o, const char *key);

// A flag sent loosely: true only when the value is the text "True"; never fails.
bool textTrue(const Value &o, const char *key);

// Lists of plain values; every element must have the kind.
QList<int> intListOrEmpty(const Value &o, const char *key);
QList<qint64> int64ListOrEmpty(const Value &o, const char *key);
QList<QString> reqTextList(const Value &o, const char *key);
QList<QString> textListOrEmpty(const Value &o, const char *key);

// Objects.
const Json &reqObject(const Json &o, const char *key);
const Json *optObject(const Json &o, const char *key);
Value reqObject(const Value &o, const char *key);
std::optional<Value> optObject(const Value &o, const char *key);

namespace detail {
[[noreturn]] void failList(const char *key, bool ofObjects);
[[noreturn]] void failMissing(const char *key);
// The value under the key, present and not null.
inline const Json *present(const Json &o, const char *key)
{
    const auto it = o.find(key);
    return it == o.end() || it->is_null() ? nullptr : &*it;
}
std::optional<Value> present(const Value &o, const char *key);
} // namespace detail

// A nested record: the object under the key read by its reader. optRecord: absent or
// null gives none; any other non-object value fails the read.
template<class T, class Node, class Reader>
std::optional<T> optRecord(const Node &o, const char *key, Reader &&reader)
{
    if (auto v = optObject(o, key))
        return reader(*v);
    return std::nullopt;
}

template<class T, class Node, class Reader>
T reqRecord(const Node &o, const char *key, Reader &&reader)
{
    return reader(reqObject(o, key));
}

// Lists of objects, read element by element in order; one bad element fails the read. A
// nlohmann list hands its readers nlohmann elements, a Value list hands them Values.
template<class T, class Reader>
QList<T> readList(const Json &list, const char *key, Reader &&reader)
{
    if (!list.is_array())
        detail::failList(key, false);
    QList<T> out;
    out.reserve(qsizetype(list.size()));
    for (const auto &element : list) {
        if (!element.is_object())
            detail::failList(key, true);
        out.append(reader(element));
    }
    return out;
}

template<class T, class Reader>
QList<T> readList(const Value &list, const char *key, Reader &&reader)
{
    if (const Json *json = list.json())
        return readList<T>(*json, key, std::forward<Reader>(reader));
    if (!list.isArray())
        detail::failList(key, false);
    QList<T> out;
    out.reserve(qsizetype(list.size()));
    for (const Value element : list) {
        if (!element.isObject())
            detail::failList(key, true);
        out.append(reader(element));
    }
    return out;
}

template<class T, class Node, class Reader>
QList<T> reqList(const Node &o, const char *key, Reader &&reader)
{
    const auto v = detail::present(o, key);
    if (!v)
        detail::failMissing(key);
    return readList<T>(*v, key, std::forward<Reader>(reader));
}

// Absent or null gives none.
template<class T, class Node, class Reader>
std::optional<QList<T>> optList(const Node &o, const char *key, Reader &&reader)
{
    const auto v = detail::present(o, key);
    if (!v)
        return std::nullopt;
    return readList<T>(*v, key, std::forward<Reader>(reader));
}

// Absent or null gives the empty list.
template<class T, class Node, class Reader>
QList<T> listOrEmpty(const Node &o, const char *key, Reader &&reader)
{
    const auto v = detail::present(o, key);
    if (!v)
        return {};
    return readList<T>(*v, key, std::forward<Reader>(reader));
}

// Parses JSON text; throws AppError when it is not JSON.
Json parse(const QByteArray &utf8);
Json parse(const QString &text);

} // namespace JsonRead
