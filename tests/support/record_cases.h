#pragma once

// Helpers for the tables of record-reading cases: a fixture changed by a patch, the outcome
// of a read as one text, a value shown as text, and the data-driven check of one field.

#include "core/app_error.h"
#include "models/json_read.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

namespace RecordCases {

using Json = nlohmann::json;

// A patch is a JSON object of JSON pointers to values: {"/cupom/valor": "10,50"}.
// The text "$absent" removes the key; a pointer into a missing parent creates it.
inline Json patched(Json base, const QString &patch)
{
    if (patch.isEmpty())
        return base;
    const Json p = Json::parse(patch.toStdString());
    for (const auto &[pointer, value] : p.items()) {
        const Json::json_pointer ptr(pointer);
        if (value.is_string() && value.get<std::string>() == "$absent") {
            Json &parent = base.at(ptr.parent_pointer());
            if (parent.is_object())
                parent.erase(ptr.back());
            else
                parent.erase(std::stoul(ptr.back()));
        } else {
            base[ptr] = value;
        }
    }
    return base;
}

inline QString show(const QString &v) { return v; }
inline QString show(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
inline QString show(int v) { return QString::number(v); }
inline QString show(qint64 v) { return QString::number(v); }
inline QString show(double v) { return QString::number(v, 'g', 15); }
inline QString show(const QDateTime &v) { return v.toString(Qt::ISODate); }
template<class T>
QString show(const QList<T> &list)
{
    QStringList parts;
    for (const auto &v : list)
        parts << show(v);
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}
template<class T>
QString show(const std::optional<T> &v)
{
    return v ? show(*v) : QStringLiteral("none");
}

// Runs the read and shows what it gave, or "FAIL" when it threw AppError. Any other
// exception escapes and fails the test.
template<class F>
QString outcome(F &&read)
{
    try {
        return read();
    } catch (const AppError &) {
        return QStringLiteral("FAIL");
    }
}

// A record's fields by name, each shown as text.
template<class R>
using Fields = QHash<QString, std::function<QString(const R &)>>;

// The entry of Fields for the record's member of that name.
#define FIELD(name) {QStringLiteral(#name), [](const auto &r) { return RecordCases::show(r.name); }}

// The columns of a table of cases: a patch to the fixture, the field read, what it shows.
inline void addColumns()
{
    QTest::addColumn<QString>("patch");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
}

// The same JSON as a simdjson document, as replies are read.
inline JsonRead::Document document(const Json &json)
{
    auto parsed = JsonRead::Document::tryParse(QByteArray::fromStdString(json.dump()));
    if (!parsed)
        throw std::runtime_error("simdjson refused " + json.dump().substr(0, 80));
    return std::move(*parsed);
}

// Reads the patched fixture with reader, as a nlohmann value and as a simdjson document,
// and compares the outcome of the row's field.
template<class R, class Reader>
void check(const Json &base, const Fields<R> &fields, Reader reader)
{
    QFETCH(QString, patch);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QVERIFY2(fields.contains(field), qPrintable(field));
    const Json input = patched(base, patch);
    const QString got = outcome([&] { return fields.value(field)(reader(input)); });
    QCOMPARE(got, expected);
    const JsonRead::Document doc = document(input);
    const QString gotFromDocument = outcome([&] { return fields.value(field)(reader(doc.root())); });
    QCOMPARE(gotFromDocument, expected);
}

} // namespace RecordCases
