#pragma once

// The reading rules of every record, written once. A reader is a straight list of calls,
// key by key; the first key that breaks its rule throws AppError and nothing is kept.
//
// Number kinds: an integer key takes a JSON number written without fraction or exponent;
// a real key takes any JSON number (a whole number reads as a real: the server writes 18
// for 18.0); an any-number key takes both and keeps a real. Text takes a JSON string only,
// truth takes true/false only.

#include "core/app_error.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace JsonRead {

using Json = nlohmann::json;

// The object itself must be a JSON object.
const Json &object(const Json &value, const char *what = "registro");

// Present and not null.
bool has(const Json &o, const char *key);

// Integers (the value must fit in an int; *64 variants for larger numbers).
int reqInt(const Json &o, const char *key);
std::optional<int> optInt(const Json &o, const char *key);
qint64 reqInt64(const Json &o, const char *key);
std::optional<qint64> optInt64(const Json &o, const char *key);

// Reals, strictly: a number written with a fraction or an exponent (or a whole number).
double reqReal(const Json &o, const char *key);
std::optional<double> optReal(const Json &o, const char *key);

// Any number, kept as a real.
double reqNum(const Json &o, const char *key);
std::optional<double> optNum(const Json &o, const char *key);

QString reqText(const Json &o, const char *key);
std::optional<QString> optText(const Json &o, const char *key);

bool reqBool(const Json &o, const char *key);
std::optional<bool> optBool(const Json &o, const char *key);

// Dropped keys: the type is checked, the value is not kept. Absent or null pass.
void dropText(const Json &o, const char *key);
void dropInt(const Json &o, const char *key);
void dropReal(const Json &o, const char *key);
void dropNum(const Json &o, const char *key);
void dropBool(const Json &o, const char *key);

// Dates. Lenient: absent, null or unparsable text gives none (a non-text value also gives none).
// Strict: null or absent gives none; anything else must be text that parses.
std::optional<QDateTime> lenientDate(const Json &o, const char *key);
std::optional<QDateTime> strictDate(const Json &o, const char *key);
// Parses an ISO-8601 date or date-time ("2024-05-01", "2024-05-01T10:00:00", with
// fractions and zone designators). Returns an invalid QDateTime when it does not parse.
QDateTime parseIsoDateTime(const QString &text);

// Text numbers: a number sent as JSON text. With replaceComma every "," becomes "."
// before parsing; a text that does not parse gives none. A non-text value fails the read;
// absent or null gives none.
std::optional<double> textNumber(const Json &o, const char *key, bool replaceComma = true);
// A whole number sent as text ("12"); a text that is not a whole number gives none.
std::optional<int> textInt(const Json &o, const char *key);

// Text-typed dates, lenient: the value must be JSON text when present; a text that does not
// parse (an empty text too) gives none. optDateText: absent or null gives none;
// reqDateText: the key must be present with a text.
std::optional<QDateTime> optDateText(const Json &o, const char *key);
std::optional<QDateTime> reqDateText(const Json &o, const char *key);

// A text number whose key must be present with a text (unparsable still gives none).
std::optional<double> reqTextNumber(const Json &o, const char *key, bool replaceComma = true);
// A number in any form: a JSON number gives its value, a JSON text is parsed as a text number,
// anything else (absent, null, bool, object, array) gives none. Never fails.
std::optional<double> anyNumber(const Json &o, const char *key, bool replaceComma = true);
// Whole numbers sent as text, 64-bit. textInt64: absent or null gives none, a text that
// does not parse gives none. reqTextInt64: the key must be present with a text.
// reqTextInt64Strict: present with a text that parses, or the read fails.
std::optional<qint64> textInt64(const Json &o, const char *key);
std::optional<qint64> reqTextInt64(const Json &o, const char *key);
qint64 reqTextInt64Strict(const Json &o, const char *key);

// A flag sent loosely: true only when the value is the text "True"; never fails.
bool textTrue(const Json &o, const char *key);

// Lists of plain values; every element must have the kind.
QList<int> intListOrEmpty(const Json &o, const char *key);
QList<qint64> int64ListOrEmpty(const Json &o, const char *key);
QList<QString> reqTextList(const Json &o, const char *key);
QList<QString> textListOrEmpty(const Json &o, const char *key);

// Objects.
const Json &reqObject(const Json &o, const char *key);
const Json *optObject(const Json &o, const char *key);

// A nested record: the object under the key read by its reader. optRecord: absent or
// null gives none; any other non-object value fails the read.
template<class T, class Reader>
std::optional<T> optRecord(const Json &o, const char *key, Reader &&reader)
{
    if (const Json *v = optObject(o, key))
        return reader(*v);
    return std::nullopt;
}

template<class T, class Reader>
T reqRecord(const Json &o, const char *key, Reader &&reader)
{
    return reader(reqObject(o, key));
}

// Lists of objects, read element by element in order; one bad element fails the read.
template<class T, class Reader>
QList<T> readList(const Json &list, const char *key, Reader &&reader)
{
    if (!list.is_array())
        throw AppError(QStringLiteral("Campo \"%1\": esperado lista").arg(QString::fromUtf8(key)));
    QList<T> out;
    out.reserve(qsizetype(list.size()));
    for (const auto &element : list) {
        if (!element.is_object())
            throw AppError(QStringLiteral("Campo \"%1\": esperado lista de objetos").arg(QString::fromUtf8(key)));
        out.append(reader(element));
    }
    return out;
}

template<class T, class Reader>
QList<T> reqList(const Json &o, const char *key, Reader &&reader)
{
    if (!has(o, key))
        throw AppError(QStringLiteral("Campo \"%1\" ausente").arg(QString::fromUtf8(key)));
    return readList<T>(o.at(key), key, std::forward<Reader>(reader));
}

// Absent or null gives none.
template<class T, class Reader>
std::optional<QList<T>> optList(const Json &o, const char *key, Reader &&reader)
{
    if (!has(o, key))
        return std::nullopt;
    return readList<T>(o.at(key), key, std::forward<Reader>(reader));
}

// Absent or null gives the empty list.
template<class T, class Reader>
QList<T> listOrEmpty(const Json &o, const char *key, Reader &&reader)
{
    if (!has(o, key))
        return {};
    return readList<T>(o.at(key), key, std::forward<Reader>(reader));
}

// Parses JSON text; throws AppError when it is not JSON.
Json parse(const QByteArray &utf8);
Json parse(const QString &text);

} // namespace JsonRead
