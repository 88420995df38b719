#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// Amounts and rates as the user types and reads them: typed with a decimal comma, shown in
// the pt-BR locale with two decimals. Amounts that are added, split or rounded are kept in
// integer centavos (core/centavos.h).
namespace Money {

// The typed text with every "," replaced by "." and read as a decimal number (blanks
// around it allowed); none for empty text, text that does not parse and non-finite values.
std::optional<double> parseDecimal(const QString &text);

// Optional sign and decimal digits within the signed 64-bit range, blanks around allowed.
bool isWholeNumber(const QString &text);

// A real amount in centavos, rounded half away from zero (0 for a value that no amount can
// hold: not finite, beyond the 64-bit range); and back.
qint64 toCentavos(double reais);
double fromCentavos(qint64 centavos);

// Two decimals, decimal comma, no thousands separator: 1234.5 -> "1234,50".
QString formatDecimal(double value);
// "R$ " + formatDecimal: 12.5 -> "R$ 12,50".
QString formatReais(double value);
QString formatReaisCentavos(qint64 centavos);

// A rate written into a field that is read back by parseDecimal: as formatDecimal
// (18 -> "18,00", 1.65 -> "1,65", 1234.5 -> "1234,50").
QString formatRate(double value);

// The shortest decimal form that reads back as the same number, with a decimal point and
// at least one decimal (40 -> "40.0", 12.5 -> "12.5").
QString formatShortest(double value);

} // namespace Money
