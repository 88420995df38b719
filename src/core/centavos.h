#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <compare>
#include <optional>

// An amount of money as a whole number of centavos. Amounts that are added, subtracted or
// split are kept in this type, so 0,10 + 0,20 is 0,30 and a split always adds back up to
// the whole. A real amount (from a record or a typed field) becomes Centavos once, at the
// edge, through fromReais; it goes back to a real number only where a body asks for one.
// A sum or difference beyond the 64-bit range throws AppError instead of wrapping round.
class Centavos
{
public:
    constexpr Centavos() = default;
    constexpr explicit Centavos(qint64 centavos) : _valor(centavos) {}

    // The real amount rounded to the centavo, halves away from zero as the decimal the user
    // sees (2.675 -> 268, -1.005 -> -101); none when it is not finite or beyond the range.
    static std::optional<Centavos> fromReais(double reais);
    // The same, with `otherwise` (zero unless given) for what no amount can hold: for amounts
    // read from records, where such a value counts for nothing.
    static Centavos fromReaisOr(double reais);
    static Centavos fromReaisOr(double reais, Centavos otherwise);

    constexpr qint64 valor() const { return _valor; }
    double reais() const { return double(_valor) / 100.0; }
    constexpr bool isZero() const { return _valor == 0; }

    Centavos operator+(Centavos other) const;
    Centavos operator-(Centavos other) const;
    Centavos operator-() const;
    Centavos &operator+=(Centavos other) { return *this = *this + other; }
    Centavos &operator-=(Centavos other) { return *this = *this - other; }
    constexpr auto operator<=>(const Centavos &) const = default;

    // Where the rest of a split goes: all of it into the first part or into the last.
    enum class Resto { primeira, ultima };
    // The amount in `partes` parts of whole multiples of `passo` centavos (1: to the centavo;
    // 100: whole reais), each the amount divided by the count and rounded toward zero, with
    // the whole rest in one part: 100,00 in 3 -> 33,34 33,33 33,33 (rest first). The parts
    // always add up to the amount. An empty list for fewer than one part or a step below 1.
    QList<Centavos> dividir(int partes, Resto resto, qint64 passo = 1) const;

    // Two decimals, decimal comma, no thousands separator: "1234,50", "-0,05", "0,00"
    // (never "-0,00").
    QString texto() const;
    // "R$ " + texto(): "R$ 1234,50".
    QString textoReais() const;

private:
    qint64 _valor = 0;
};

inline Centavos Centavos::fromReaisOr(double reais, Centavos otherwise) { return fromReais(reais).value_or(otherwise); }
inline Centavos Centavos::fromReaisOr(double reais) { return fromReaisOr(reais, Centavos()); }

// Sum of a list of amounts.
Centavos soma(const QList<Centavos> &valores);
