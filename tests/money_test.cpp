/*
 * Checks the arithmetic and texts of money held as whole centavos, and its conversion from and to
 * doubles in reais. The tests are mostly table-driven: a function ending in _data fills rows, and
 * QtTest runs the function of the same name once per row. Decimal input is rounded half away from
 * zero on the number as typed, not on its binary value. Amounts beyond a 64-bit count of centavos
 * give an empty result, a zero or an AppError, depending on the operation, and the rows near the
 * limits pin down which.
 */
#include "core/app_error.h"
#include "core/centavos.h"
#include "core/money.h"
#include "test_support.h"

#include <QTest>
#include <functional>
#include <limits>

class MoneyTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parseDecimal_data();
    void parseDecimal();
    void formats_data();
    void formats();
    void wholeNumber_data();
    void wholeNumber();
    void centavos();
    void split_data();
    void split();
    void sumsAndComparisons();
    void fromReais_data();
    void fromReais();
    void texto_data();
    void texto();
};

// Makes the enum known to the meta-type system, so that split_data() can have a column of it. It
// has to stand at namespace scope, ahead of that use.
Q_DECLARE_METATYPE(Centavos::Resto)

void MoneyTest::parseDecimal_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<double>("value");
    QTest::newRow("decimal comma") << "12,5" << true << 12.5;
    QTest::newRow("decimal point") << "12.5" << true << 12.5;
    QTest::newRow("shown rate read back") << "18,00" << true << 18.0;
    QTest::newRow("blanks around") << " 1,65 " << true << 1.65;
    QTest::newRow("negative") << "-1" << true << -1.0;
    QTest::newRow("leading comma") << ",5" << true << 0.5;
    // In the refused rows the value column is only a filler, since parseDecimal() compares it just
    // when the text parses.
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blank") << "   " << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    // A text with both separators is refused, not interpreted, so grouped amounts cannot be typed.
    QTest::newRow("grouped pt-BR") << "1.234,50" << false << 0.0;
    QTest::newRow("two commas") << "1,2,3" << false << 0.0;
    QTest::newRow("infinity") << "inf" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("hex") << "0x10" << false << 0.0;
    QTest::newRow("currency sign") << "R$ 10" << false << 0.0;
}

void MoneyTest::parseDecimal()
{
    QFETCH(QString, typed);
    QFETCH(bool, parses);
    QFETCH(double, value);
    const auto got = Money::parseDecimal(typed);
    // A mismatch ends the test here, so the dereference below never meets an empty optional.
    QCOMPARE(got.has_value(), parses);
    if (parses)
        QCOMPARE(*got, value);
}

void MoneyTest::formats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("reais");
    QTest::addColumn<QString>("shortest");
    QTest::newRow("18") << 18.0 << "18,00" << "R$ 18,00" << "18.0";
    QTest::newRow("1.65") << 1.65 << "1,65" << "R$ 1,65" << "1.65";
    QTest::newRow("0.65") << 0.65 << "0,65" << "R$ 0,65" << "0.65";
    QTest::newRow("12.5") << 12.5 << "12,50" << "R$ 12,50" << "12.5";
    QTest::newRow("40") << 40.0 << "40,00" << "R$ 40,00" << "40.0";
    // Thousands are not grouped. A grouped text would be refused by parseDecimal() and break the
    // round trip checked in formats().
    QTest::newRow("thousands") << 1234.5 << "1234,50" << "R$ 1234,50" << "1234.5";
    QTest::newRow("zero") << 0.0 << "0,00" << "R$ 0,00" << "0.0";
    // The double nearest to 2.675 lies slightly below it, so rounding the binary value would give
    // 2,67. Expecting 2,68 forces the rounding to work on the decimal digits; 1.005 below is the
    // same case.
    QTest::newRow("half rounds up as typed") << 2.675 << "2,68" << "R$ 2,68" << "2.675";
    QTest::newRow("1.005") << 1.005 << "1,01" << "R$ 1,01" << "1.005";
}

void MoneyTest::formats()
{
    QFETCH(double, value);
    QFETCH(QString, rate);
    QFETCH(QString, reais);
    QFETCH(QString, shortest);
    QCOMPARE(Money::formatRate(value), rate);
    QCOMPARE(Money::formatReais(value), reais);
    QCOMPARE(Money::formatShortest(value), shortest);
    // What a field shows reads back as the same number, to the centavo.
    QCOMPARE(Money::toCentavos(*Money::parseDecimal(Money::formatRate(value))), Money::toCentavos(value));
}

void MoneyTest::wholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    QTest::newRow("ncm") << "12345678" << true;
    QTest::newRow("ean 13") << "7891000100103" << true;
    // A sign and surrounding blanks are accepted, so a true result does not mean the text holds
    // digits only.
    QTest::newRow("signed, blanks") << " -12 " << true;
    QTest::newRow("int64 max") << "9223372036854775807" << true;
    // One above the largest qint64, the first value that no longer fits.
    QTest::newRow("beyond int64") << "9223372036854775808" << false;
    QTest::newRow("20 digits") << "12345678901234567890" << false;
    QTest::newRow("letters") << "12a" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("decimal") << "1.5" << false;
}

void MoneyTest::wholeNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QCOMPARE(Money::isWholeNumber(text), whole);
}

void MoneyTest::centavos()
{
    // The sum is 0.30000000000000004 as a double, and rounding to whole centavos removes the
    // excess.
    QCOMPARE(Money::toCentavos(0.1 + 0.2), qint64(30));
    QCOMPARE(Money::toCentavos(-1.005), qint64(-101)); // half away from zero, on the decimal value
    // Multiplying after the conversion stays exact: 1999 * 3 is 5997.
    QCOMPARE(Money::toCentavos(19.99) * 3, qint64(5997));
    QCOMPARE(Money::formatReaisCentavos(123456), QStringLiteral("R$ 1234,56"));
    // The minus sign goes between the currency sign and the digits, and the centavos are padded to
    // two places.
    QCOMPARE(Money::formatReaisCentavos(-5), QStringLiteral("R$ -0,05"));
    QCOMPARE(Money::fromCentavos(1250), 12.5);
}

void MoneyTest::split_data()
{
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<int>("parts");
    QTest::addColumn<Centavos::Resto>("rest");
    QTest::addColumn<qint64>("step");
    QTest::addColumn<QStringList>("split");
    const auto first = Centavos::Resto::primeira;
    const auto last = Centavos::Resto::ultima;
    QTest::newRow("100,00 in 3, rest first") << qint64(10000) << 3 << first << qint64(1)
                                             << QStringList{"33,34", "33,33", "33,33"};
    QTest::newRow("100,00 in 3, rest last") << qint64(10000) << 3 << last << qint64(1)
                                            << QStringList{"33,33", "33,33", "33,34"};
    // 5 / 3 gives 1 each and leaves 2. Both go to the first part, 0,03, instead of being spread
    // one by one.
    QTest::newRow("the whole rest in one part") << qint64(5) << 3 << first << qint64(1) << QStringList{"0,03", "0,01", "0,01"};
    QTest::newRow("0,05 in 10") << qint64(5) << 10 << first << qint64(1)
                                << QStringList{"0,05", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00"};
    QTest::newRow("even") << qint64(9000) << 3 << first << qint64(1) << QStringList{"30,00", "30,00", "30,00"};
    QTest::newRow("one part") << qint64(1234) << 1 << last << qint64(1) << QStringList{"12,34"};
    // With a step of 100, each part is cut down to whole reais: 10050 / 3 is 3350, cut to 3300.
    // The remaining 150 joins the first part, giving 3450, so that part need not be a whole number
    // of reais.
    QTest::newRow("whole reais: 100,50 in 3") << qint64(10050) << 3 << first << qint64(100)
                                              << QStringList{"34,50", "33,00", "33,00"};
    QTest::newRow("whole reais: 10,00 in 3") << qint64(1000) << 3 << first << qint64(100) << QStringList{"4,00", "3,00", "3,00"};
    // Half of 50 is below one step, so the even share is zero and the first part takes the whole
    // amount.
    QTest::newRow("whole reais: 0,50 in 2") << qint64(50) << 2 << first << qint64(100) << QStringList{"0,50", "0,00"};
    // Division truncates toward zero: -10000 / 3 is -3333, and the remaining -1 makes the first
    // part -3334.
    QTest::newRow("negative, toward zero") << qint64(-10000) << 3 << first << qint64(1)
                                           << QStringList{"-33,34", "-33,33", "-33,33"};
    // A count of zero or less gives an empty list, with no division and no exception.
    QTest::newRow("no parts") << qint64(10000) << 0 << first << qint64(1) << QStringList{};
    QTest::newRow("negative count") << qint64(10000) << -2 << first << qint64(1) << QStringList{};
    // The largest qint64 is odd, so one part carries the extra centavo. Adding the parts back must
    // reach exactly that limit without being refused as an overflow.
    QTest::newRow("largest amount") << std::numeric_limits<qint64>::max() << 2 << first << qint64(1)
                                    << QStringList{"46116860184273879,04", "46116860184273879,03"};
}

void MoneyTest::split()
{
    QFETCH(qint64, amount);
    QFETCH(int, parts);
    QFETCH(Centavos::Resto, rest);
    QFETCH(qint64, step);
    QFETCH(QStringList, split);
    const auto got = Centavos(amount).dividir(parts, rest, step);
    QStringList texts;
    for (const Centavos c : got)
        texts << c.texto();
    QCOMPARE(texts, split);
    // An empty list sums to zero, which would not match the 100,00 of the rows without parts.
    if (!got.isEmpty())
        QCOMPARE(soma(got), Centavos(amount)); // the parts add back up to the whole
}

void MoneyTest::sumsAndComparisons()
{
    const auto dez = *Centavos::fromReais(0.1);
    const auto vinte = *Centavos::fromReais(0.2);
    QCOMPARE(dez + vinte, Centavos(30));
    QCOMPARE((dez - vinte).texto(), QStringLiteral("-0,10"));
    QCOMPARE(-dez, Centavos(-10));
    QVERIFY(dez < vinte && vinte > dez && dez != vinte && dez == Centavos(10));
    // Exact only because the amounts are integers; the same steps on doubles leave a tiny residue.
    QVERIFY((dez + vinte - vinte - dez).isZero());
    QCOMPARE(soma({}), Centavos());
    QCOMPARE(soma({Centavos(1999), Centavos(1999), Centavos(1999)}).textoReais(), QStringLiteral("R$ 59,97"));
    QCOMPARE(Centavos(1250).reais(), 12.5);
    // Never "-0,00", also for an amount that rounds to zero from below.
    QCOMPARE(Money::formatDecimal(-0.004), QStringLiteral("0,00"));

    // Beyond the range is a failure, never a wrapped-round amount.
    const Centavos maior(std::numeric_limits<qint64>::max());
    const Centavos menor(std::numeric_limits<qint64>::min());
    // Each sum is wrapped in a function so that it is evaluated inside the try. Negating the
    // smallest value belongs here because its magnitude, 2^63, is one more than the largest
    // qint64.
    for (const auto &conta : std::initializer_list<std::function<Centavos()>>{
             [&] { return maior + Centavos(1); }, [&] { return menor - Centavos(1); }, [&] { return -menor; }}) {
        try {
            conta();
            QFAIL("an overflow must be refused");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("Valor fora do limite"));
        }
    }
}

void MoneyTest::fromReais_data()
{
    QTest::addColumn<double>("reais");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<qint64>("centavos");
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << true << qint64(30);
    QTest::newRow("half up as typed") << 2.675 << true << qint64(268);
    QTest::newRow("half away from zero") << -1.005 << true << qint64(-101);
    QTest::newRow("tiny negative") << -0.004 << true << qint64(0);
    // 1e15 reais are 1e17 centavos, well within the limit of about 9.22e18. The next row needs
    // 1e19 and no longer fits.
    QTest::newRow("large") << 1e15 << true << qint64(100000000000000000);
    QTest::newRow("beyond the range") << 1e17 << false << qint64(0);
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false << qint64(0);
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << false << qint64(0);
}

void MoneyTest::fromReais()
{
    QFETCH(double, reais);
    QFETCH(bool, fits);
    QFETCH(qint64, centavos);
    const auto got = Centavos::fromReais(reais);
    QCOMPARE(got.has_value(), fits);
    if (fits)
        QCOMPARE(got->valor(), centavos);
    // toCentavos() gives 0 where fromReais() gives an empty result, so a caller that must tell
    // zero from an amount out of range needs fromReais().
    QCOMPARE(Money::toCentavos(reais), centavos); // what cannot be held counts as none
}

void MoneyTest::texto_data()
{
    QTest::addColumn<qint64>("centavos");
    QTest::addColumn<QString>("texto");
    QTest::newRow("zero") << qint64(0) << "0,00";
    QTest::newRow("centavos") << qint64(5) << "0,05";
    // -5 / 100 is 0 and carries no sign, so the minus has to be taken from the whole amount.
    QTest::newRow("negative centavos") << qint64(-5) << "-0,05";
    QTest::newRow("no grouping") << qint64(123456789) << "1234567,89";
    // This value has no positive counterpart in qint64, so the text cannot be made by simply
    // negating the amount first.
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-92233720368547758,08";
}

void MoneyTest::texto()
{
    QFETCH(qint64, centavos);
    QFETCH(QString, texto);
    QCOMPARE(Centavos(centavos).texto(), texto);
    QCOMPARE(Centavos(centavos).textoReais(), QStringLiteral("R$ ") + texto);
}

TARVICO_TEST_MAIN(MoneyTest)
#include "money_test.moc"
