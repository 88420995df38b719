#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;

// Shapes what is typed into a line edit by a mask such as "(##) #####-####" or
// "###.###.###-##": each '#' takes one digit, every other mask character is put in by itself
// as soon as a digit follows it. Only digits are kept, so typed letters are dropped and
// pasted text ("11 98765 4321", "(11)98765-4321") comes out in the mask's form; digits past
// the mask's end are dropped. The field keeps the shaped text, as far as it was typed.
class MaskedInput : public QObject
{
    Q_OBJECT
public:
    // Attaches to the field (and lives as long as it does). Text already in the field stays
    // as it is until the user edits it.
    MaskedInput(QLineEdit *field, QString mask);

    const QString &mask() const { return _mask; }

    // The digits of the text (0 to 9), in order.
    static QString digitsOf(const QString &text);
    // The digits of the text laid into the mask, up to the last digit.
    static QString format(const QString &mask, const QString &text);

private:
    void edited(const QString &text);

    QPointer<QLineEdit> _field;
    QString _mask;
    QString _last;
    int _lastCursor = 0;
};
