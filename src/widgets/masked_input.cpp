#include "widgets/masked_input.h"

#include <QLineEdit>

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

int digitCount(const QString &text, int end)
{
    int n = 0;
    for (int i = 0; i < end && i < text.size(); ++i)
        if (isAsciiDigit(text.at(i)))
            ++n;
    return n;
}

// Position in the shaped text just after its n-th digit (0: the start).
int positionAfterDigits(const QString &shaped, int n)
{
    if (n <= 0)
        return 0;
    int seen = 0;
    for (int i = 0; i < shaped.size(); ++i)
        if (isAsciiDigit(shaped.at(i)) && ++seen == n)
            return i + 1;
    return shaped.size();
}

} // namespace

MaskFormatter::MaskFormatter(QLineEdit *field, QString mask) : QObject(field), _field(field), _mask(std::move(mask))
{
    _last = field->text();
    _lastCursor = field->cursorPosition();
    connect(field, &QLineEdit::textEdited, this, &MaskFormatter::edited);
    // The field itself is read: after a shaping, the edit's own late signals carry the text
    // and position from before it.
    connect(field, &QLineEdit::cursorPositionChanged, this, [this] { _lastCursor = _field->cursorPosition(); });
    // A user's edit reports textEdited before textChanged and cursorPositionChanged, so
    // both still hold the values from before the edit when it is shaped.
    connect(field, &QLineEdit::textChanged, this, [this] { _last = _field->text(); });
}

QString MaskFormatter::digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text)
        if (isAsciiDigit(c))
            digits.append(c);
    return digits;
}

QString MaskFormatter::format(const QString &mask, const QString &text)
{
    const QString digits = digitsOf(text);
    QString out;
    int next = 0;
    for (const QChar m : mask) {
        if (next >= digits.size())
            break;
        if (m == QLatin1Char('#'))
            out.append(digits.at(next++));
        else
            out.append(m);
    }
    return out;
}

void MaskFormatter::edited(const QString &text)
{
    if (!_field)
        return;
    const int cursor = _field->cursorPosition();
    QString digits = digitsOf(text);
    int digitsBefore = digitCount(text, cursor);

    // Only mask characters were deleted: the deletion goes on to the digit next to them,
    // else the mask would put them straight back and the key would do nothing.
    if (text.size() < _last.size() && digits == digitsOf(_last)) {
        const bool forward = cursor == _lastCursor; // Delete rather than Backspace
        if (forward && digitsBefore < digits.size()) {
            digits.remove(digitsBefore, 1);
        } else if (!forward && digitsBefore > 0) {
            digits.remove(digitsBefore - 1, 1);
            --digitsBefore;
        }
    }

    const QString shaped = format(_mask, digits);
    const int place = positionAfterDigits(shaped, qMin(digitsBefore, digitCount(shaped, shaped.size())));
    if (shaped != text)
        _field->setText(shaped);
    _field->setCursorPosition(place);
    _last = shaped;
    _lastCursor = place;
}

QString applyMask(const QString &mask, const QString &input) { return MaskFormatter::format(mask, input); }

MaskedInput::MaskedInput(const QString &mask, QWidget *parent)
    : QLineEdit(parent), _formatter(new MaskFormatter(this, mask))
{
    setInputMethodHints(Qt::ImhDigitsOnly);
}
