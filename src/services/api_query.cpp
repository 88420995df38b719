/*
 * Collects finished key=value pieces in _items and joins them behind the path only in toString().
 * The single-value overloads for numbers and booleans go through the text overload, which encodes
 * the value.
 */
#include "services/api_query.h"

#include "core/app_error.h"

#include <QUrl>

ApiQuery::ApiQuery(QString path) : _path(std::move(path)) {}

QString ApiQuery::encode(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

ApiQuery &ApiQuery::add(const char *key, const QString &value)
{
    // The key is written as given, so it must need no encoding; a repeated key is kept twice.
    _items.append(QString::fromLatin1(key) + QLatin1Char('=') + encode(value));
    return *this;
}

ApiQuery &ApiQuery::add(const char *key, qint64 value) { return add(key, QString::number(value)); }

ApiQuery &ApiQuery::add(const char *key, bool value)
{
    return add(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

ApiQuery &ApiQuery::addList(const char *key, const QList<qint64> &values)
{
    QStringList parts;
    parts.reserve(values.size());
    for (const qint64 v : values)
        parts.append(QString::number(v));
    // Skips encode(), which would turn the separating commas into %2C; digits and minus signs need
    // no encoding.
    _items.append(QString::fromLatin1(key) + QLatin1Char('=') + parts.join(QLatin1Char(',')));
    return *this;
}

QString ApiQuery::toString() const
{
    if (_items.isEmpty())
        return _path;
    return _path + QLatin1Char('?') + _items.join(QLatin1Char('&'));
}

void ApiQuery::missing(const char *key)
{
    throw AppError(QStringLiteral("Consulta sem o valor obrigatório \"%1\"").arg(QString::fromLatin1(key)));
}
