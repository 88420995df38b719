/*
 * Converts between typed text, real numbers and centavos. Parsing trims, checks the shape with a
 * pattern and only then converts; the two-decimal formatters go through Centavos, so what is shown
 * is rounded exactly as amounts are.
 */
#include "core/money.h"

#include "core/centavos.h"

#include <QLocale>
#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace Money {

std::optional<double> parseDecimal(const QString &text)
{
    QString t = text.trimmed();
    // "1.234,50" becomes "1.234.50", which the pattern refuses, so grouped thousands give none
    // rather than a wrong amount.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty())
        return std::nullopt;
    // Plain decimal notation (an exponent allowed); no hex, no "inf"/"nan", no grouping.
    static const QRegularExpression form(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!form.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    // The pattern admits an exponent of any size, so "1e999" gets this far and is stopped here as
    // out of range.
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
    // The pattern sets no length limit; the conversion refuses 9223372036854775808, one above the
    // largest qint64.
    bool ok = false;
    (void)t.toLongLong(&ok, 10);
    return ok;
}

qint64 toCentavos(double reais)
{
    // A value that no amount can hold (not finite, beyond the range) counts as none.
    return Centavos::fromReaisOr(reais).valor();
}

double fromCentavos(qint64 centavos) { return Centavos(centavos).reais(); }

QString formatDecimal(double value) { return Centavos(toCentavos(value)).texto(); }

QString formatReais(double value) { return QStringLiteral("R$ ") + formatDecimal(value); }

QString formatReaisCentavos(qint64 centavos) { return Centavos(centavos).textoReais(); }

QString formatRate(double value) { return formatDecimal(value); }

QString formatShortest(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // 40 prints as "40" and gains ".0"; exponent forms, "inf" and "nan" are left as they are.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n'))
        && !text.contains(QLatin1Char('i')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace Money
