#include "core/centavos.h"

#include "core/app_error.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace {

[[noreturn]] void foraDoLimite()
{
    throw AppError(QStringLiteral("Valor fora do limite"));
}

} // namespace

std::optional<Centavos> Centavos::fromReais(double reais)
{
    if (!std::isfinite(reais))
        return std::nullopt;
    // Rounded as the decimal number the user sees (2.675 -> 268), not as its binary
    // neighbour (2.67499999...): the product is printed to 15 digits first.
    const double centavos = std::round(QString::number(reais * 100.0, 'g', 15).toDouble());
    // 2^63 is exactly representable: anything at or beyond it does not fit.
    constexpr double limite = 9223372036854775808.0;
    if (!(centavos < limite && centavos > -limite))
        return std::nullopt;
    return Centavos(qint64(centavos));
}

Centavos Centavos::operator+(Centavos other) const
{
    qint64 out = 0;
    if (__builtin_add_overflow(_valor, other._valor, &out))
        foraDoLimite();
    return Centavos(out);
}

Centavos Centavos::operator-(Centavos other) const
{
    qint64 out = 0;
    if (__builtin_sub_overflow(_valor, other._valor, &out))
        foraDoLimite();
    return Centavos(out);
}

Centavos Centavos::operator-() const { return Centavos() - *this; }

QList<Centavos> Centavos::dividir(int partes, Resto resto, qint64 passo) const
{
    QList<Centavos> out;
    if (partes < 1 || passo < 1)
        return out;
    // Whole steps per part, rounded toward zero; the rest is what the parts leave over.
    const qint64 base = _valor / passo / partes * passo;
    const qint64 sobra = _valor - base * partes;
    out.reserve(partes);
    for (int i = 0; i < partes; ++i)
        out.append(Centavos(base));
    (resto == Resto::primeira ? out.first() : out.last())._valor += sobra;
    return out;
}

QString Centavos::texto() const
{
    const bool negativo = _valor < 0;
    const quint64 abs = negativo ? quint64(0) - quint64(_valor) : quint64(_valor);
    static const QLocale ptBr = [] {
        QLocale locale(QLocale::Portuguese, QLocale::Brazil);
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale;
    }();
    return (negativo ? QStringLiteral("-") : QString()) + ptBr.toString(qulonglong(abs / 100)) + ptBr.decimalPoint()
           + QStringLiteral("%1").arg(abs % 100, 2, 10, QLatin1Char('0'));
}

QString Centavos::textoReais() const { return QStringLiteral("R$ ") + texto(); }

Centavos soma(const QList<Centavos> &valores)
{
    Centavos total;
    for (const Centavos v : valores)
        total += v;
    return total;
}
