#include "widgets/masked_input.h"

namespace {
bool asciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
} // namespace

QString applyMask(const QString &mask, const QString &input)
{
    QString digits;
    for (const QChar c : input)
        if (asciiDigit(c))
            digits += c;

    QString out;
    qsizetype next = 0;
    for (const QChar m : mask) {
        if (next >= digits.size())
            break;
        if (m == QLatin1Char('#'))
            out += digits.at(next++);
        else
            out += m;
    }
    return out;
}

MaskedInput::MaskedInput(const QString &mask, QWidget *parent) : QLineEdit(parent), _mask(mask)
{
    setInputMethodHints(Qt::ImhDigitsOnly);
    connect(this, &QLineEdit::textEdited, this, &MaskedInput::reformat);
}

void MaskedInput::setMask(const QString &mask) { _mask = mask; }

void MaskedInput::reformat(const QString &edited)
{
    // Keep the cursor after the same number of digits as before the formatting.
    int digitsBefore = 0;
    const int cursor = cursorPosition();
    for (int i = 0; i < cursor && i < edited.size(); ++i)
        if (asciiDigit(edited.at(i)))
            ++digitsBefore;

    const QString formatted = applyMask(_mask, edited);
    if (formatted == edited)
        return;
    setText(formatted);
    int pos = 0;
    for (int seen = 0; pos < formatted.size() && seen < digitsBefore; ++pos)
        if (asciiDigit(formatted.at(pos)))
            ++seen;
    setCursorPosition(pos);
}
