#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>

// Shapes what is typed into a line edit by a mask such as "(##) #####-####" or
// "###.###.###-##": each '#' takes one digit, every other mask character is put in by itself
// as soon as a digit follows it. Only ASCII digits are kept, so typed letters are dropped and
// pasted text ("11 98765 4321", "(11)98765-4321") comes out in the mask's form; digits past
// the mask's end are dropped. applyMask("###.###.###-##", "1234") == "123.4".
QString applyMask(const QString &mask, const QString &input);

// Attaches the mask to an existing field (and lives as long as it does). Text the program
// puts into the field stays as it is until the user edits it.
class MaskFormatter : public QObject
{
    Q_OBJECT
public:
    MaskFormatter(QLineEdit *field, QString mask);
    const QString &mask() const { return _mask; }
    // Changes the mask for what is typed from now on; the text shown stays as it is.
    void setMask(const QString &mask) { _mask = mask; }

    // The digits of the text (0 to 9), in order.
    static QString digitsOf(const QString &text);
    // The digits of the text laid into the mask, up to the last digit (same as applyMask).
    static QString format(const QString &mask, const QString &text);

private:
    void edited(const QString &text);

    QPointer<QLineEdit> _field;
    QString _mask;
    QString _last;
    int _lastCursor = 0;
};

// A line edit with its own mask.
class MaskedInput : public QLineEdit
{
    Q_OBJECT
public:
    explicit MaskedInput(const QString &mask, QWidget *parent = nullptr);
    QString mask() const { return _formatter->mask(); }
    void setMask(const QString &mask) { _formatter->setMask(mask); }

private:
    MaskFormatter *_formatter;
};
