/*
 * Checks how digits are poured into a mask, where # takes a digit and other characters are
 * literals. The first table calls MaskFormatter::format() directly with text in and text out. The
 * second attaches a formatter to a real QLineEdit, sends one edit and checks both text and cursor.
 * The last test chains typing, deleting, pasting and setText() on one field. Throughout, a literal
 * appears only once a digit follows it, which is why deleting a digit can shorten the text by
 * several characters.
 */
#include "test_support.h"
#include "widgets/masked_input.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

namespace {
// Eleven digit slots and four literals, so a full text has 15 characters; the cursor positions
// below count on that.
const QString wpp = QStringLiteral("(##) #####-####");
}

class MaskFormatterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void format_data();
    void format();
    void editing_data();
    void editing();
    void typingAndPasting();
};

void MaskFormatterTest::format_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << wpp << "" << "";
    QTest::newRow("one digit opens the parenthesis") << wpp << "1" << "(1";
    QTest::newRow("area code, no closing yet") << wpp << "11" << "(11";
    QTest::newRow("third digit closes it") << wpp << "119" << "(11) 9";
    QTest::newRow("before the hyphen") << wpp << "1198765" << "(11) 98765";
    QTest::newRow("hyphen with the next digit") << wpp << "11987654" << "(11) 98765-4";
    QTest::newRow("full") << wpp << "11987654321" << "(11) 98765-4321";
    QTest::newRow("digits past the end dropped") << wpp << "1198765432199" << "(11) 98765-4321";
    QTest::newRow("already shaped") << wpp << "(11) 98765-4321" << "(11) 98765-4321";
    QTest::newRow("pasted with blanks") << wpp << " 11 98765 4321 " << "(11) 98765-4321";
    QTest::newRow("letters dropped") << wpp << "ab11x9" << "(11) 9";
    QTest::newRow("no digit at all") << wpp << "(-) " << "";
    // These are Arabic-Indic digits, which QChar::isDigit() accepts, so the formatter has to test
    // for 0 to 9 itself.
    QTest::newRow("other scripts' digits are no digits") << wpp << QStringLiteral("\u0661\u0662") << "";
    QTest::newRow("cpf") << "###.###.###-##" << "12345678909" << "123.456.789-09";
    QTest::newRow("cpf partial") << "###.###.###-##" << "1234" << "123.4";
    QTest::newRow("cep") << "#####-###" << "01310-100" << "01310-100";
    QTest::newRow("cnpj") << "##.###.###/####-##" << "11222333000181" << "11.222.333/0001-81";
}

void MaskFormatterTest::format()
{
    QFETCH(QString, mask);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(MaskFormatter::format(mask, text), expected);
}

void MaskFormatterTest::editing_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCursor");
    // Zero marks a row without a special key: editing() then sends the typed characters instead.
    const int none = 0;
    QTest::newRow("type into empty") << "" << 0 << none << "1" << "(1" << 2;
    QTest::newRow("third digit") << "(11" << 3 << none << "9" << "(11) 9" << 6;
    QTest::newRow("letter ignored") << "(11" << 3 << none << "a" << "(11" << 3;
    QTest::newRow("full, more ignored") << "(11) 98765-4321" << 15 << none << "5" << "(11) 98765-4321" << 15;
    QTest::newRow("digit in the middle") << "(11) 9876" << 5 << none << "1" << "(11) 19876" << 6;
    // The cursor follows the digit, not the column: 1198 stands before it and 765 after, so 0
    // gives 11980765, shaped (11) 98076-5, with the cursor at 8, just after the 0.
    QTest::newRow("digit in the middle moves the rest on") << "(11) 98765" << 7 << none << "0" << "(11) 98076-5" << 8;
    QTest::newRow("backspace last digit") << "(11) 98765-4321" << 15 << int(Qt::Key_Backspace) << "" << "(11) 98765-432" << 14;
    QTest::newRow("backspace drops the blank too") << "(11) 9" << 6 << int(Qt::Key_Backspace) << "" << "(11" << 3;
    QTest::newRow("backspace over the hyphen takes the digit before")
        << "(11) 98765-4321" << 11 << int(Qt::Key_Backspace) << "" << "(11) 98764-321" << 9;
    QTest::newRow("delete over the hyphen takes the digit after")
        << "(11) 98765-4321" << 10 << int(Qt::Key_Delete) << "" << "(11) 98765-321" << 10;
    // No digit stands before the cursor, so nothing is removed and just the cursor steps back over
    // the literal.
    QTest::newRow("backspace over the parenthesis") << "(1" << 1 << int(Qt::Key_Backspace) << "" << "(1" << 0;
}

void MaskFormatterTest::editing()
{
    QFETCH(QString, start);
    QFETCH(int, cursor);
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(int, expectedCursor);

    QLineEdit field;
    new MaskFormatter(&field, wpp);
    field.show();
    // setText() leaves the cursor at the end, so the position has to be set after it. It also
    // bypasses the mask, so the start texts are written already shaped.
    field.setText(start);
    field.setCursorPosition(cursor);
    if (key)
        QTest::keyClick(&field, Qt::Key(key));
    else
        QTest::keyClicks(&field, typed);
    QCOMPARE(field.text(), expected);
    QCOMPARE(field.cursorPosition(), expectedCursor);
}

void MaskFormatterTest::typingAndPasting()
{
    QLineEdit field;
    new MaskFormatter(&field, wpp);
    field.show();
    QTest::keyClicks(&field, QStringLiteral("11987654321"));
    QCOMPARE(field.text(), QStringLiteral("(11) 98765-4321"));
    // Eleven presses empty 15 characters, because the literals go along with the digits that
    // needed them.
    for (int i = 0; i < 11; ++i)
        QTest::keyClick(&field, Qt::Key_Backspace);
    QCOMPARE(field.text(), QString());

    // Pasted text comes out shaped, wherever it came from.
    QGuiApplication::clipboard()->setText(QStringLiteral("+ 11 98765.4321"));
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field.text(), QStringLiteral("(11) 98765-4321"));
    QCOMPARE(field.cursorPosition(), 15);

    // Text set by the program stays as it is until the user edits it.
    field.setText(QStringLiteral("5511987654321"));
    QCOMPARE(field.text(), QStringLiteral("5511987654321"));
}

TARVICO_TEST_MAIN(MaskFormatterTest)
#include "mask_formatter_test.moc"
