#include "core/money.h"

#include <QLocale>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <limits>

namespace Money {

namespace {

const QLocale &ptBr()
{
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

} // namespace

std::optional<double> parseDecimal(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty())
        return std::nullopt;
    // Plain decimal notation (an exponent allowed); no hex, no "inf"/"nan", no grouping.
    static const QRegularExpression form(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!form.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool isWholeNumber(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?\\d+$"));
    const QString t = text.trimmed();
    if (!form.match(t).hasMatch())
        return false;
    bool ok = false;
    (void)t.toLongLong(&ok, 10);
    return ok;
}

qint64 toCentavos(double reais)
{
    // Rounded as the decimal number the user sees (2.675 -> 268), not as its binary
    // neighbour (2.67499999...): the product is printed to 15 digits first.
    return qint64(std::llround(QString::number(reais * 100.0, 'g', 15).toDouble()));
}

double fromCentavos(qint64 centavos) { return double(centavos) / 100.0; }

namespace {

// Whole and cents parts of an amount in centavos, with the pt-BR decimal comma and no
// thousands separator: amounts are shown as 1234,50, never 1.234,50.
QString fromCentavosText(qint64 centavos)
{
    const bool negative = centavos < 0;
    const quint64 abs = negative ? quint64(0) - quint64(centavos) : quint64(centavos);
    QLocale locale = ptBr();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return (negative ? QStringLiteral("-") : QString()) + locale.toString(qulonglong(abs / 100)) + locale.decimalPoint()
           + QStringLiteral("%1").arg(abs % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

QString formatDecimal(double value) { return fromCentavosText(toCentavos(value)); }

QString formatReais(double value) { return QStringLiteral("R$ ") + formatDecimal(value); }

QString formatReaisCentavos(qint64 centavos) { return QStringLiteral("R$ ") + fromCentavosText(centavos); }

QString formatRate(double value) { return formatDecimal(value); }

QString formatShortest(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n'))
        && !text.contains(QLatin1Char('i')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace Money
