#include "core/money.h"
#include "test_support.h"

#include <QTest>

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
};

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
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blank") << "   " << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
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
    QTest::newRow("thousands") << 1234.5 << "1234,50" << "R$ 1234,50" << "1234.5";
    QTest::newRow("zero") << 0.0 << "0,00" << "R$ 0,00" << "0.0";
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
    QTest::newRow("signed, blanks") << " -12 " << true;
    QTest::newRow("int64 max") << "9223372036854775807" << true;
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
    QCOMPARE(Money::toCentavos(0.1 + 0.2), qint64(30));
    QCOMPARE(Money::toCentavos(-1.005), qint64(-101)); // half away from zero, on the decimal value
    QCOMPARE(Money::toCentavos(19.99) * 3, qint64(5997));
    QCOMPARE(Money::formatReaisCentavos(123456), QStringLiteral("R$ 1234,56"));
    QCOMPARE(Money::formatReaisCentavos(-5), QStringLiteral("R$ -0,05"));
    QCOMPARE(Money::fromCentavos(1250), 12.5);
}

TARVICO_TEST_MAIN(MoneyTest)
#include "money_test.moc"
