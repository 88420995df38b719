#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A request path with its query, built key by key in the order the web API documents them.
// Every value is percent-encoded (a blank becomes %20, "&" %26, "#" %23, "+" %2B, "/" %2F,
// accents their UTF-8 bytes), so text typed by the user can never add a key or end the query.
// A required value that is missing is an error (AppError) when it is added: a query never
// carries the text "null" for it.
//
//     const auto path = ApiQuery(QStringLiteral("pessoas/Pessoas"))
//                           .add("pagina", pagina)
//                           .add("nomeCliente", busca)
//                           .toString();   // "pessoas/Pessoas?pagina=1&nomeCliente=Jo%C3%A3o"
class ApiQuery
{
public:
    explicit ApiQuery(QString path);

    ApiQuery &add(const char *key, const QString &value);
    ApiQuery &add(const char *key, const char *value) = delete; // say QStringLiteral: no hidden Latin-1
    ApiQuery &add(const char *key, qint64 value);
    ApiQuery &add(const char *key, int value) { return add(key, qint64(value)); }
    // "true" or "false".
    ApiQuery &add(const char *key, bool value);

    // A value the request cannot go without: a missing one throws AppError naming the key.
    template<typename T>
    ApiQuery &add(const char *key, const std::optional<T> &value)
    {
        if (!value)
            missing(key);
        return add(key, *value);
    }

    // A value that is left out of the query when it is missing.
    template<typename T>
    ApiQuery &addIfPresent(const char *key, const std::optional<T> &value)
    {
        return value ? add(key, *value) : *this;
    }

    // Several numbers as one comma-joined value ("1,2,3"); an empty list is an empty value.
    ApiQuery &addList(const char *key, const QList<qint64> &values);

    // "path?k=v&k2=v2", or the bare path when no value was added.
    QString toString() const;
    operator QString() const { return toString(); }

    // One value as it goes into a query.
    static QString encode(const QString &value);

private:
    [[noreturn]] static void missing(const char *key);

    QString _path;
    QStringList _items;
};
