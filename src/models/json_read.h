#pragma once

// The reading rules of every record, written once. A reader is a straight list of calls,
// key by key; the first key that breaks its rule throws AppError and nothing is kept.
//
// Number kinds: an integer key takes a JSON number written without fraction or exponent;
// a real key takes any JSON number and keeps a real (a whole number reads as a real: the
// server writes 18 for 18.0). Text takes a JSON string only, truth takes true/false only.
//
// The rules read a Value: a node of a reply parsed by simdjson (Document), or a nlohmann
// value, which converts to a Value by itself. Both give the same records and the same
// failures; the first is what large replies go through, many times faster.

#include "core/app_error.h"
#include "models/json_value.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace JsonRead {

// The object itself must be a JSON object.
const Json &object(const Json &value, const char *what = "registro");
Value object(const Value &value, const char *what = "registro");

// Present and not null.
bool has(const Value &o, Key key);

// Integers (the value must fit in an int; *64 variants for larger numbers).
int reqInt(const Value &o, Key key);
std::optional<int> optInt(const Value &o, Key key);
qint64 reqInt64(const Value &o, Key key);
std::optional<qint64> optInt64(const Value &o, Key key);

// Reals: any JSON number (written with a fraction, an exponent, or whole), kept as a real.
double reqReal(const Value &o, Key key);
std::optional<double> optReal(const Value &o, Key key);

QString reqText(const Value &o, Key key);
std::optional<QString> optText(const Value &o, Key key);

bool reqBool(const Value &o, Key key);
std::optional<bool> optBool(const Value &o, Key key);

// Dropped keys: the kind is checked, the value is not kept (nor turned into text). Absent or
// null pass.
void dropText(const Value &o, Key key);
void dropInt(const Value &o, Key key);
void dropReal(const Value &o, Key key);
void dropBool(const Value &o, Key key);

// Dates. Lenient: absent, null or unparsable text gives none (a non-text value also gives none).
// Strict: null or absent gives none; anything else must be text that parses.
std::optional<QDateTime> lenientDate(const Value &o, Key key);
std::optional<QDateTime> strictDate(const Value &o, Key key);
// Parses an ISO-8601 date or date-time ("2024-05-01", "2024-05-01T10:00:00", with
// fractions and zone designators). Returns an invalid QDateTime when it does not parse.
QDateTime parseIsoDateTime(const QString &text);

// Text numbers: a number sent as JSON text. With replaceComma every "," becomes "."
// before parsing; a text that does not parse gives none. A non-text value fails the read;
// absent or null gives none.
std::optional<double> textNumber(const Value &o, Key key, bool replaceComma = true);
// A whole number sent as text ("12"); a text that is not a whole number gives none.
std::optional<int> textInt(const Value &o, Key key);

// Text-typed dates, lenient: the value must be JSON text when present; a text that does not
// parse (an empty text too) gives none. optDateText: absent or null gives none;
// reqDateText: the key must be present with a text.
std::optional<QDateTime> optDateText(const Value &o, Key key);
std::optional<QDateTime> reqDateText(const Value &o, Key key);

// A text number whose key must be present with a text (unparsable still gives none).
std::optional<double> reqTextNumber(const Value &o, Key key, bool replaceComma = true);
// A number in any form: a JSON number gives its value, a JSON text is parsed as a text number,
// anything else (absent, null, bool, object, array) gives none. Never fails.
std::optional<double> anyNumber(const Value &o, Key key, bool replaceComma = true);
// Whole numbers sent as text, 64-bit. textInt64: absent or null gives none, a text that
// does not parse gives none. reqTextInt64: the key must be present with a text.
// reqTextInt64Strict: present with a text that parses, or the read fails.
std::optional<qint64> textInt64(const Value &o, Key key);
std::optional<qint64> reqTextInt64(const Value &o, Key key);
qint64 reqTextInt64Strict(const Value &o, Key key);

// A flag sent loosely: true only when the value is the text "True"; never fails.
bool textTrue(const Value &o, Key key);

// Lists of plain values; every element must have the kind.
QList<int> intListOrEmpty(const Value &o, Key key);
QList<qint64> int64ListOrEmpty(const Value &o, Key key);
QList<QString> reqTextList(const Value &o, Key key);
QList<QString> textListOrEmpty(const Value &o, Key key);

// Objects.
const Json &reqObject(const Json &o, Key key);
const Json *optObject(const Json &o, Key key);
Value reqObject(const Value &o, Key key);
std::optional<Value> optObject(const Value &o, Key key);

namespace detail {
[[noreturn]] void failList(Key key, bool ofObjects);
[[noreturn]] void failMissing(Key key);
// The value under the key, present and not null.
inline const Json *present(const Json &o, Key key)
{
    const auto it = o.find(key.name());
    return it == o.end() || it->is_null() ? nullptr : &*it;
}
std::optional<Value> present(const Value &o, Key key);
} // namespace detail

// A nested record: the object under the key read by its reader. optRecord: absent or
// null gives none; any other non-object value fails the read.
template<class T, class Node, class Reader>
std::optional<T> optRecord(const Node &o, Key key, Reader &&reader)
{
    if (auto v = optObject(o, key))
        return reader(*v);
    return std::nullopt;
}

template<class T, class Node, class Reader>
T reqRecord(const Node &o, Key key, Reader &&reader)
{
    return reader(reqObject(o, key));
}

namespace detail {
// A record as its reader makes it, for a list to construct in its own place: the list's
// emplaceBack turns it into the record, which the reader then builds where it stays, instead
// of building it aside and moving it in.
template<class T, class Reader, class Element>
struct ReadInPlace
{
    Reader &reader;
    const Element &element;
    operator T() const { return reader(element); } // NOLINT: converts on purpose
};
} // namespace detail

// Lists of objects, read element by element in order; one bad element fails the read. A
// nlohmann list hands its readers nlohmann elements, a Value list hands them Values.
template<class T, class Reader>
QList<T> readList(const Json &list, Key key, Reader &&reader)
{
    if (!list.is_array())
        detail::failList(key, false);
    QList<T> out;
    out.reserve(qsizetype(list.size()));
    for (const auto &element : list) {
        if (!element.is_object())
            detail::failList(key, true);
        out.emplaceBack(detail::ReadInPlace<T, Reader, Json>{reader, element});
    }
    return out;
}

template<class T, class Reader>
QList<T> readList(const Value &list, Key key, Reader &&reader)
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
        out.emplaceBack(detail::ReadInPlace<T, Reader, Value>{reader, element});
    }
    return out;
}

template<class T, class Node, class Reader>
QList<T> reqList(const Node &o, Key key, Reader &&reader)
{
    const auto v = detail::present(o, key);
    if (!v)
        detail::failMissing(key);
    return readList<T>(*v, key, std::forward<Reader>(reader));
}

// Absent or null gives none.
template<class T, class Node, class Reader>
std::optional<QList<T>> optList(const Node &o, Key key, Reader &&reader)
{
    const auto v = detail::present(o, key);
    if (!v)
        return std::nullopt;
    return readList<T>(*v, key, std::forward<Reader>(reader));
}

// Absent or null gives the empty list.
template<class T, class Node, class Reader>
QList<T> listOrEmpty(const Node &o, Key key, Reader &&reader)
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
