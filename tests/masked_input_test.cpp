/*
 * Checks the same kind of digit mask through the free function applyMask() and through the
 * MaskedInput widget. The table covers partial, complete, overlong and pasted input for four
 * masks. The widget tests then type into an unshown MaskedInput to see the shaping follow the
 * keys, and set text from code to see it left alone.
 */
#include "test_support.h"
#include "widgets/masked_input.h"

class MaskedInputTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void applyMaskTable_data();
    void applyMaskTable();
    void typingFormats();
    void programTextStaysUnmasked();
};

void MaskedInputTest::applyMaskTable_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    const QString cpf = QStringLiteral("###.###.###-##");
    const QString cnpj = QStringLiteral("##.###.###/####-##");
    const QString cel = QStringLiteral("(##) #####-####");
    const QString cep = QStringLiteral("#####-###");
    QTest::newRow("vazio") << cpf << "" << "";
    QTest::newRow("cpf 3") << cpf << "123" << "123";
    QTest::newRow("cpf 4") << cpf << "1234" << "123.4";
    QTest::newRow("cpf completo") << cpf << "12345678901" << "123.456.789-01";
    QTest::newRow("cpf excesso") << cpf << "123456789012345" << "123.456.789-01";
    QTest::newRow("cpf colado com pontos") << cpf << "123.456.789-01" << "123.456.789-01";
    // The seven digits 1234567 are gathered first, then spread as 123, 456 and 7; the second dot
    // appears because a seventh digit follows it.
    QTest::newRow("cpf colado com espacos e letras") << cpf << " 123 abc 456-7" << "123.456.7";
    QTest::newRow("cnpj parcial") << cnpj << "1234567800" << "12.345.678/00";
    QTest::newRow("cnpj completo") << cnpj << "12345678000190" << "12.345.678/0001-90";
    QTest::newRow("cnpj colado") << cnpj << "12.345.678/0001-90" << "12.345.678/0001-90";
    QTest::newRow("celular 1") << cel << "1" << "(1";
    QTest::newRow("celular 2") << cel << "11" << "(11";
    QTest::newRow("celular 3") << cel << "119" << "(11) 9";
    QTest::newRow("celular completo") << cel << "11987654321" << "(11) 98765-4321";
    // A country code is not recognised: slots fill from the left with 55, 11987 and 6543, and the
    // last two digits, 21, are dropped.
    QTest::newRow("celular colado") << cel << "+55 (11) 98765-4321" << "(55) 11987-6543";
    QTest::newRow("cep 5") << cep << "01310" << "01310";
    QTest::newRow("cep 6") << cep << "013101" << "01310-1";
    QTest::newRow("digitos nao ascii ignorados") << cep << QStringLiteral("١٢٣12") << "12";
}

void MaskedInputTest::applyMaskTable()
{
    QFETCH(QString, mask);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(applyMask(mask, input), expected);
}

void MaskedInputTest::typingFormats()
{
    MaskedInput edit(QStringLiteral("#####-###"));
    // The letter is skipped and the 9 finds no slot, as the mask holds eight digits.
    QTest::keyClicks(&edit, QStringLiteral("12a3456789"));
    QCOMPARE(edit.text(), QStringLiteral("12345-678"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QStringLiteral("12345-67"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QStringLiteral("12345"));
    // A digit typed in the middle keeps the cursor after it.
    edit.setCursorPosition(2);
    // In 12345 the 9 goes in after 12, giving 129345; the sixth digit brings the hyphen back.
    QTest::keyClicks(&edit, QStringLiteral("9"));
    QCOMPARE(edit.text(), QStringLiteral("12934-5"));
    QCOMPARE(edit.cursorPosition(), 3);
}

void MaskedInputTest::programTextStaysUnmasked()
{
    MaskedInput edit(QStringLiteral("###.###.###-##"));
    // Eleven digits are exactly what this mask holds, so shaping would show as added dots and a
    // hyphen.
    edit.setText(QStringLiteral("12345678901"));
    QCOMPARE(edit.text(), QStringLiteral("12345678901"));
}

TARVICO_TEST_MAIN(MaskedInputTest)
#include "masked_input_test.moc"
